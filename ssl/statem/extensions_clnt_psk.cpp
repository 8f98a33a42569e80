// The last two extensions of ClientHello: padding (RFC 7685) and the TLS
// 1.3 pre_shared_key with its binders, and the server's choice of PSK.
#include <cstring>
#include <ctime>

#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_clnt.h"
#include "ssl/statem/extensions_clnt_local.h"
#include "ssl/wpacket.h"
#include "tolvane/evp.h"

using namespace ext_clnt;

namespace {

// Ends the ClientHello with optional padding and then up to two PSK identities, the session's
// ticket and an external PSK, each proved by a binder. Padding has to run just before the PSK
// handler, because it measures the message so far and adds the size it expects the ticket's part
// to take. The PSK handler writes the identities, reserves room for the binders and computes them
// over the finished bytes before them. It counts the identities in ext.tick_identity, which the
// parser uses to check the server's index and to tell which PSK was chosen.
constexpr const char* source_path = "ssl/statem/extensions_clnt_psk";

constexpr unsigned int type_padding = 21;
constexpr unsigned int type_psk = 41;
// The bytes of a one-ticket pre_shared_key besides the ticket and binder:
// type, length, identities length, ticket length, age, binders length,
// binder length.
constexpr std::size_t psk_pre_binder_overhead = 2 + 2 + 2 + 2 + 4 + 2 + 1;
// ClientHellos of 256 to 511 bytes upset some servers: pad them to 512.
constexpr std::size_t padding_window_low = 0x100;
constexpr std::size_t padding_target = 0x200;
constexpr std::size_t extension_header_len = 4;
constexpr int hrr_pending = 1;

// Returns the construct handlers' failure value; the parser returns its own 0.
EXT_RETURN fail(SSL* s, int al, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, al, func, reason, source_path, line);
  return ext_failed;
}

// The digest is the one tied to the session's cipher, selected by the low byte of digest_flags.
// The result is null when the session has no cipher.
const EVP_MD* session_digest(const SSL_SESSION* sess) {
  if (sess->cipher == nullptr) return nullptr;
  return ssl_digest_by_index(static_cast<int>(sess->cipher->digest_flags & 0xff));
}

// The obfuscated age of a ticket in milliseconds; false when the ticket is
// too old to offer.
bool ticket_age(const SSL_SESSION* sess, std::uint32_t* obfuscated) {
  // Both times are cut to 32 bits and subtracted unsigned. If the clock was set back behind the
  // session's time, the difference wraps to a huge age, which the checks below refuse.
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  std::uint32_t agesec = now - static_cast<std::uint32_t>(sess->time);
  // Rather under- than overestimate the age.
  if (agesec > 0) --agesec;
  // With a lifetime of 7200 s, a ticket 7201 s old counts as 7200 and passes, while one 7202 s old
  // counts as 7201 and is refused.
  if (sess->ext.tick_lifetime_hint < agesec) return false;
  // Multiplied in 64 bits so that the overflow can be seen: 4294967 s still fits into 32 bits as
  // milliseconds, 4294968 s does not. Adding tick_age_add afterwards may wrap; the server undoes
  // it by subtracting modulo 2^32.
  const std::uint64_t agems = static_cast<std::uint64_t>(agesec) * 1000;
  if (agems > UINT32_MAX) return false;
  *obfuscated = static_cast<std::uint32_t>(agems) + sess->ext.tick_age_add;
  return true;
}

}  // namespace

EXT_RETURN tls_construct_ctos_padding(SSL* s, WPACKET* pkt, unsigned int, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CTOS_PADDING;
  if ((s->options & SSL_OP_TLSEXT_PADDING) == 0) return ext_not_sent;
  std::size_t hlen = 0;
  if (!WPACKET_get_total_written(pkt, &hlen)) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return ext_failed;
  }
  // Count the pre_shared_key that follows.
  const SSL_SESSION* sess = s->session;
  if (sess != nullptr && sess->ssl_version == TLS1_3_VERSION && sess->ext.ticklen != 0) {
    const EVP_MD* md = session_digest(sess);
    if (md != nullptr) {
      // A 200-byte ticket with SHA-256 adds 15 + 200 + 32 = 247 bytes.
      hlen +=
          psk_pre_binder_overhead + sess->ext.ticklen + static_cast<std::size_t>(EVP_MD_size(md));
    }
  }
  // Outside the window nothing is written, though the result is still ext_sent.
  if (hlen < padding_window_low || hlen >= padding_target) return ext_sent;
  std::size_t pad = padding_target - hlen;
  // The extension's own header counts towards the target: at 300 bytes, pad is 212 - 4 = 208, and
  // 300 + 4 + 208 = 512. Close to the target one byte is the least, so 510 grows to 515, which is
  // past the window as well.
  pad = pad > extension_header_len ? pad - extension_header_len : 1;
  unsigned char* padbytes = nullptr;
  if (!WPACKET_put_bytes_u16(pkt, type_padding) ||
      !WPACKET_sub_allocate_bytes_u16(pkt, pad, &padbytes)) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return ext_failed;
  }
  // The reserved bytes have no defined content, and padding must be zero.
  std::memset(padbytes, 0, pad);
  return ext_sent;
}

EXT_RETURN tls_construct_ctos_psk(SSL* s, WPACKET* pkt, unsigned int, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CTOS_PSK;
  // Reset first, so that no index is accepted when this handler offers nothing.
  s->ext.tick_identity = 0;
  SSL_SESSION* sess = s->session;
  SSL_SESSION* psksess = s->psksession;
  if (sess == nullptr || sess->ssl_version != TLS1_3_VERSION ||
      (sess->ext.ticklen == 0 && psksess == nullptr)) {
    return ext_not_sent;
  }
  // After a HelloRetryRequest both PSKs must fit the transcript's digest.
  const EVP_MD* handmd = s->hello_retry_request == hrr_pending ? ssl_transcript_digest(s) : nullptr;

  const EVP_MD* mdres = nullptr;
  std::uint32_t agems = 0;
  if (sess->ext.ticklen != 0) {
    if (sess->cipher == nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    mdres = session_digest(sess);
    // A ticket that is too old or has the wrong digest is dropped without an error. From here on a
    // non-null mdres means that the ticket is offered.
    if (mdres != nullptr && ((handmd != nullptr && mdres != handmd) || !ticket_age(sess, &agems))) {
      mdres = nullptr;
    }
  }
  if (mdres == nullptr && psksess == nullptr) return ext_not_sent;

  const EVP_MD* mdpsk = nullptr;
  if (psksess != nullptr) {
    mdpsk = session_digest(psksess);
    // Unlike the ticket, an external PSK that does not fit fails the handshake.
    if (mdpsk == nullptr || (handmd != nullptr && handmd != mdpsk)) {
      fail(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_BAD_PSK);
      return ext_failed;
    }
  }

  if (!WPACKET_put_bytes_u16(pkt, type_psk) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_start_sub_packet_u16(pkt)) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return ext_failed;
  }
  // The ticket goes before the external PSK. The parser relies on this order, and the binders
  // below must follow it too.
  if (mdres != nullptr) {
    if (!WPACKET_sub_memcpy_u16(pkt, sess->ext.tick, sess->ext.ticklen) ||
        !WPACKET_put_bytes_u32(pkt, agems)) {
      fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
      return ext_failed;
    }
    ++s->ext.tick_identity;
  }
  if (psksess != nullptr) {
    // External identities have no age.
    if (!WPACKET_sub_memcpy_u16(pkt, s->psksession_id, s->psksession_id_len) ||
        !WPACKET_put_bytes_u32(pkt, 0)) {
      fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
      return ext_failed;
    }
    ++s->ext.tick_identity;
  }

  std::size_t binderoffset = 0;
  std::size_t msglen = 0;
  unsigned char* resbinder = nullptr;
  unsigned char* pskbinder = nullptr;
  // binderoffset is taken after the identities are closed and before the binder list is opened, so
  // the hashed part stops ahead of that list's length. The room for the binders is reserved before
  // hashing because the enclosing lengths count it. WPACKET_fill_lengths then writes the lengths
  // of the sub-packets still open, such as the message's own, which would otherwise be filled in
  // too late for the binders.
  if (!WPACKET_close(pkt) || !WPACKET_get_total_written(pkt, &binderoffset) ||
      !WPACKET_start_sub_packet_u16(pkt) ||
      (mdres != nullptr && !WPACKET_sub_allocate_bytes_u8(
                               pkt, static_cast<std::size_t>(EVP_MD_size(mdres)), &resbinder)) ||
      (mdpsk != nullptr && !WPACKET_sub_allocate_bytes_u8(
                               pkt, static_cast<std::size_t>(EVP_MD_size(mdpsk)), &pskbinder)) ||
      !WPACKET_close(pkt) || !WPACKET_close(pkt) || !WPACKET_get_total_written(pkt, &msglen) ||
      !WPACKET_fill_lengths(pkt)) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return ext_failed;
  }
  // The binders sign the message up to themselves, lengths included.
  const unsigned char* msgstart = WPACKET_get_curr(pkt) - msglen;
  if (mdres != nullptr &&
      tls_psk_do_binder(s, mdres, msgstart, binderoffset, nullptr, resbinder, sess, 1, 0) != 1) {
    return ext_failed;
  }
  if (mdpsk != nullptr &&
      tls_psk_do_binder(s, mdpsk, msgstart, binderoffset, nullptr, pskbinder, psksess, 1, 1) != 1) {
    return ext_failed;
  }
  return ext_sent;
}

int tls_parse_stoc_psk(SSL* s, PACKET* pkt, unsigned int, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_PARSE_STOC_PSK;
  unsigned int identity = 0;
  if (!PACKET_get_net_2(pkt, &identity) || PACKET_remaining(pkt) != 0) {
    fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  // With one identity sent only index 0 is valid, with two 0 and 1.
  if (identity >= static_cast<unsigned int>(s->ext.tick_identity)) {
    fail(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_BAD_PSK_IDENTITY);
    return 0;
  }
  // The ticket, when one was sent, is always the first identity.
  if (identity == 0 && (s->psksession == nullptr || s->ext.tick_identity == 2)) {
    s->hit = 1;
    // The server chose the ticket, so the external PSK is no longer needed.
    SSL_SESSION_free(s->psksession);
    s->psksession = nullptr;
    return 1;
  }
  if (s->psksession == nullptr) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // Early data written under the external PSK has its early secret in the
  // connection already.
  const bool early_data_under_psk = (s->early_data_state == SSL_EARLY_DATA_WRITE_RETRY ||
                                     s->early_data_state == SSL_EARLY_DATA_FINISHED_WRITING) &&
                                    s->session->ext.max_early_data == 0 &&
                                    s->psksession->ext.max_early_data != 0;
  // In all other cases the connection needs the chosen PSK's early secret, as later secrets are
  // derived from it.
  if (!early_data_under_psk) {
    std::memcpy(s->early_secret, s->psksession->early_secret, sizeof s->psksession->early_secret);
  }
  // The reference moves from psksession to session without a new count. psksession must therefore
  // be cleared, or the same session would be freed twice.
  SSL_SESSION_free(s->session);
  s->session = s->psksession;
  s->psksession = nullptr;
  s->hit = 1;
  // Early data is only allowed with the first identity.
  if (identity != 0) s->ext.early_data_ok = 0;
  return 1;
}
