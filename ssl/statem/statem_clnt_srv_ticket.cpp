// The client's side of NewSessionTicket: the ticket goes into a copy of the
// session (a session that may be cached is never changed in place), with
// the digest of the ticket as its id and, in TLS 1.3, the resumption key.
#include <ctime>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/extensions_raw.h"
#include "ssl/statem/statem_clnt_msg.h"
#include "ssl/tls13_enc_local.h"
#include "tolvane/evp.h"

namespace {

// Splits the message into fields, then fills a session in a fixed order: replace, store the
// ticket, parse the extensions, set the id, derive the key. Each step works on s->session as the
// previous one left it, so the replacement has to come first and the id can be computed only from
// the stored ticket. TLS 1.2 and below stop after the id, while TLS 1.3 goes on to the key and
// offers the finished session to the cache.
constexpr const char* source_path = "ssl/statem/statem_clnt_srv_ticket";

// Spelled as single characters so that there is no terminating zero, and sizeof gives 10, the
// length that goes into the key derivation.
constexpr unsigned char resumption_label[] = {'r', 'e', 's', 'u', 'm', 'p', 't', 'i', 'o', 'n'};

void fatal(SSL* s, int al, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, al, SSL_F_TLS_PROCESS_NEW_SESSION_TICKET, reason, source_path, line);
}

// The PACKET members are views into the received message and own nothing, so they are valid only
// while that buffer is. The members that only TLS 1.3 sends keep their zero defaults otherwise.
struct ticket_fields {
  unsigned long lifetime_hint = 0;
  unsigned long age_add = 0;
  PACKET nonce{};
  PACKET ticket{};
  PACKET extensions{};  // TLS 1.3
};

bool read_fields(SSL* s, PACKET* pkt, ticket_fields* t) {
  const bool tls13 = SSL_IS_TLS13(s);
  unsigned int ticklen = 0;
  // The order of the conditions is the order on the wire. Below TLS 1.3 the ticket must be all
  // that is left, so a length of 0 with nothing behind it is valid. In TLS 1.3 an empty ticket is
  // refused, and the bytes after the ticket must form exactly one extension block.
  if (!PACKET_get_net_4(pkt, &t->lifetime_hint) ||
      (tls13 &&
       (!PACKET_get_net_4(pkt, &t->age_add) || !PACKET_get_length_prefixed_1(pkt, &t->nonce))) ||
      !PACKET_get_net_2(pkt, &ticklen) ||
      (tls13 ? ticklen == 0 || PACKET_remaining(pkt) < ticklen
             : PACKET_remaining(pkt) != ticklen) ||
      !PACKET_get_sub_packet(pkt, &t->ticket, ticklen) ||
      (tls13 && !PACKET_as_length_prefixed_2(pkt, &t->extensions))) {
    fatal(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return false;
  }
  return true;
}

// The session the ticket goes into: a copy without ticket where the
// current one may be shared.
bool replace_session(SSL* s) {
  // Below TLS 1.3 a session without an id can take the ticket in place. With an id it may sit in a
  // cache under that id, which set_id_from_ticket is about to change.
  if (!SSL_IS_TLS13(s) && s->session->session_id_length == 0) return true;
  if (!SSL_IS_TLS13(s) && (s->session_ctx->session_cache_mode & SSL_SESS_CACHE_CLIENT) != 0) {
    // A failure only means it was not cached.
    SSL_CTX_drop_session(s->session_ctx, s->session);
  }
  SSL_SESSION* copy = ssl_session_dup(s->session, 0);
  if (copy == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_MALLOC_FAILURE);
    return false;
  }
  // The old session is released only after the copy exists, so a failed copy leaves s->session
  // valid.
  SSL_SESSION_free(s->session);
  s->session = copy;
  return true;
}

bool store_ticket(SSL* s, const ticket_fields& t) {
  SSL_SESSION* sess = s->session;
  // The session's age counts from the arrival of the ticket, not from the handshake it was copied
  // from.
  sess->time = static_cast<std::int32_t>(std::time(nullptr));
  CRYPTO_free(sess->ext.tick, source_path, __LINE__);
  sess->ext.tick = nullptr;
  sess->ext.ticklen = 0;
  // Not zero here, as the caller returns early for an empty ticket.
  const std::size_t ticklen = PACKET_remaining(&t.ticket);
  sess->ext.tick = static_cast<unsigned char*>(CRYPTO_malloc(ticklen, source_path, __LINE__));
  if (sess->ext.tick == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_MALLOC_FAILURE);
    return false;
  }
  // Copying advances a PACKET and t is const, so a local view is consumed instead.
  PACKET ticket = t.ticket;
  PACKET_copy_bytes(&ticket, sess->ext.tick, ticklen);
  sess->ext.tick_lifetime_hint = static_cast<std::uint32_t>(t.lifetime_hint);
  sess->ext.tick_age_add = static_cast<std::uint32_t>(t.age_add);
  // Written after the bytes are in place. When the allocation fails, the pointer is null and the
  // length is still 0.
  sess->ext.ticklen = static_cast<std::uint32_t>(ticklen);
  return true;
}

// Takes the PACKET by value, because collecting consumes it and the caller's fields stay
// unchanged.
bool parse_ticket_extensions(SSL* s, PACKET extensions) {
  RAW_EXTENSION* raw = nullptr;
  const bool ok =
      tls_collect_extensions(s, &extensions, SSL_EXT_TLS1_3_NEW_SESSION_TICKET, &raw, nullptr, 1) &&
      tls_parse_all_extensions(s, SSL_EXT_TLS1_3_NEW_SESSION_TICKET, raw, nullptr, 0, 1);
  CRYPTO_free(raw, source_path, __LINE__);
  return ok;
}

// The id a later ServerHello echoes to accept the ticket.
bool set_id_from_ticket(SSL* s) {
  SSL_SESSION* sess = s->session;
  unsigned int id_len = 0;
  // SHA-256 always yields 32 bytes, so id_len becomes 32 whatever the ticket's length. The ticket
  // must already be stored, since it is read from the session.
  if (!EVP_Digest(sess->ext.tick, sess->ext.ticklen, sess->session_id, &id_len, EVP_sha256(),
                  nullptr)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    return false;
  }
  sess->session_id_length = id_len;
  sess->not_resumable = 0;
  return true;
}

bool derive_resumption_key(SSL* s, const PACKET& nonce) {
  const EVP_MD* md = ssl_transcript_digest(s);
  // A missing digest is turned into -1, so the one test below covers it and a failing size lookup.
  const int hashsize = md == nullptr ? -1 : EVP_MD_size(md);
  if (hashsize < 0) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  const auto hashlen = static_cast<std::size_t>(hashsize);
  // The nonce is mixed in so that several tickets from one connection, which share the resumption
  // master secret, each give a different key. The output has the digest's length, for example 48
  // bytes with SHA-384, and replaces the master key in the copied session.
  if (!tls13_hkdf_expand(s, md, s->resumption_master_secret, resumption_label,
                         sizeof(resumption_label), PACKET_data(&nonce), PACKET_remaining(&nonce),
                         s->session->master_key, hashlen, 1)) {
    return false;
  }
  s->session->master_key_length = static_cast<std::uint32_t>(hashlen);
  return true;
}

}  // namespace

// A failure after replace_session leaves the partly filled copy as the current session, but the
// ssl_update_cache call below is not reached.
extern "C" MSG_PROCESS_RETURN tls_process_new_session_ticket(SSL* s, PACKET* pkt) {
  ticket_fields t;
  if (!read_fields(s, pkt, &t)) return MSG_PROCESS_ERROR;
  // Below TLS 1.3 the server may change its mind and send none.
  if (PACKET_remaining(&t.ticket) == 0) return MSG_PROCESS_CONTINUE_READING;

  if (!replace_session(s) || !store_ticket(s, t)) return MSG_PROCESS_ERROR;
  if (SSL_IS_TLS13(s) && !parse_ticket_extensions(s, t.extensions)) return MSG_PROCESS_ERROR;
  if (!set_id_from_ticket(s)) return MSG_PROCESS_ERROR;
  // Older versions keep the master key of the handshake, so the ticket and its id are all they
  // need. The server still has messages to send, hence reading goes on.
  if (!SSL_IS_TLS13(s)) return MSG_PROCESS_CONTINUE_READING;

  if (!derive_resumption_key(s, t.nonce)) return MSG_PROCESS_ERROR;
  // Comes last so that the session offered to the cache already has its ticket, id and key.
  ssl_update_cache(s, SSL_SESS_CACHE_CLIENT);
  return MSG_PROCESS_FINISHED_READING;
}
