// Lists of certificate-authority names in CertificateRequest and the
// certificate_authorities extension: which list this side sends, its
// encoding, and the parsing of the peer's.
#include "crypto/err/err_raise.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_lib_cert.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"

namespace {

// Sending and receiving are separate paths here. get_ca_names lends out a configured list, which
// construct_ca_names can encode through put_name, while parse_ca_names decodes the peer's list and
// stores it in the connection's handshake state. Both directions use a 16-bit length around the
// list and another around each name.
constexpr const char* source_path = "ssl/statem/statem_lib_cert_names";

constexpr int alert_decode_error = 50;
constexpr int alert_internal_error = 80;

void fatal(SSL* s, int alert, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert, func, reason, source_path, line);
}

// Measures the name, reserves that many bytes, then encodes into them; the order matters because
// namebytes is set by the reservation. It raises no error itself, leaving that to the caller.
bool put_name(WPACKET* pkt, X509_NAME* name) {
  if (name == nullptr) return false;
  const int namelen = i2d_X509_NAME(name, nullptr);
  unsigned char* namebytes = nullptr;
  return namelen >= 0 &&
         WPACKET_sub_allocate_bytes_u16(pkt, static_cast<std::size_t>(namelen), &namebytes) &&
         i2d_X509_NAME(name, &namebytes) == namelen;
}

}  // namespace

extern "C" {

// Stack comparison functions receive pointers to the elements, hence the double indirection.
int ca_name_compare(const X509_NAME* const* a, const X509_NAME* const* b) {
  return X509_NAME_cmp(*a, *b);
}

const STACK_OF(X509_NAME) * get_ca_names(SSL* s) {
  // A connection's own list when it has one, else its context's.
  if (s->server) {
    const STACK_OF(X509_NAME)* client_cas =
        s->client_ca_names != nullptr ? s->client_ca_names : s->ctx->client_ca_names;
    // A null stack counts as -1, so null and empty lists both fall through. An empty list on the
    // connection still hides the context's client list.
    if (sk_X509_NAME_num(client_cas) > 0) return client_cas;
  }
  return s->ca_names != nullptr ? s->ca_names : s->ctx->ca_names;
}

// A null or empty ca_sk yields just two zero bytes. Names of 60 and 80 bytes give a list length of
// 2 + 60 + 2 + 80 = 144.
int construct_ca_names(SSL* s, const STACK_OF(X509_NAME) * ca_sk, WPACKET* pkt) {
  if (!WPACKET_start_sub_packet_u16(pkt)) {
    fatal(s, alert_internal_error, SSL_F_CONSTRUCT_CA_NAMES, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  for (int i = 0; i < sk_X509_NAME_num(ca_sk); ++i) {
    if (!put_name(pkt, sk_X509_NAME_value(ca_sk, i))) {
      fatal(s, alert_internal_error, SSL_F_CONSTRUCT_CA_NAMES, ERR_R_INTERNAL_ERROR);
      return 0;
    }
  }
  if (!WPACKET_close(pkt)) {
    fatal(s, alert_internal_error, SSL_F_CONSTRUCT_CA_NAMES, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

int parse_ca_names(SSL* s, PACKET* pkt) {
  // The comparison function does not order the list here: pushing appends, so names keep the
  // peer's order, duplicates included.
  STACK_OF(X509_NAME)* ca_sk = sk_X509_NAME_new(ca_name_compare);
  if (ca_sk == nullptr) {
    fatal(s, alert_internal_error, SSL_F_PARSE_CA_NAMES, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  PACKET cadns;
  if (!PACKET_get_length_prefixed_2(pkt, &cadns)) {
    fatal(s, alert_decode_error, SSL_F_PARSE_CA_NAMES, SSL_R_LENGTH_MISMATCH);
    sk_X509_NAME_pop_free(ca_sk, X509_NAME_free);
    return 0;
  }
  // An empty list is accepted and stored as an empty stack.
  while (PACKET_remaining(&cadns) > 0) {
    unsigned int name_len = 0;
    const unsigned char* namebytes = nullptr;
    if (!PACKET_get_net_2(&cadns, &name_len) || !PACKET_get_bytes(&cadns, &namebytes, name_len)) {
      fatal(s, alert_decode_error, SSL_F_PARSE_CA_NAMES, SSL_R_LENGTH_MISMATCH);
      sk_X509_NAME_pop_free(ca_sk, X509_NAME_free);
      return 0;
    }
    // d2i_X509_NAME advances namebytes past what it consumed, so the start is kept for the length
    // check.
    const unsigned char* namestart = namebytes;
    X509_NAME* xn = d2i_X509_NAME(nullptr, &namebytes, name_len);
    if (xn == nullptr) {
      fatal(s, alert_decode_error, SSL_F_PARSE_CA_NAMES, ERR_R_ASN1_LIB);
      sk_X509_NAME_pop_free(ca_sk, X509_NAME_free);
      return 0;
    }
    // The name must fill its length exactly: a 58-byte encoding under a length of 60 is rejected.
    if (namebytes != namestart + name_len) {
      fatal(s, alert_decode_error, SSL_F_PARSE_CA_NAMES, SSL_R_CA_DN_LENGTH_MISMATCH);
      // Until the push succeeds, xn is not in the stack and needs its own free.
      X509_NAME_free(xn);
      sk_X509_NAME_pop_free(ca_sk, X509_NAME_free);
      return 0;
    }
    if (!sk_X509_NAME_push(ca_sk, xn)) {
      fatal(s, alert_internal_error, SSL_F_PARSE_CA_NAMES, ERR_R_MALLOC_FAILURE);
      X509_NAME_free(xn);
      sk_X509_NAME_pop_free(ca_sk, X509_NAME_free);
      return 0;
    }
  }
  // The old list is replaced only after every name has parsed, so a failure leaves it untouched.
  // Ownership of ca_sk passes to the connection.
  sk_X509_NAME_pop_free(s->s3->tmp.peer_ca_names, X509_NAME_free);
  s->s3->tmp.peer_ca_names = ca_sk;
  return 1;
}

}  // extern "C"
