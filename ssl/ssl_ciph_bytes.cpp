// A received cipher-suite vector, split into the suites we know and the
// signalling values.
#include "ssl/ssl_cipher_local.h"
#include "tolvane/err.h"

namespace {

// Checks the vector's length, looks up each element and sorts the known suites into two lists by
// their valid flag. Failures come back as an alert and a reason, leaving the caller to raise them.
constexpr int alert_illegal_parameter = 47;
constexpr int alert_decode_error = 50;
constexpr int alert_internal_error = 80;

int fail(int* alert, int* reason, int a, int r) {
  *alert = a;
  *reason = r;
  return 0;
}

}  // namespace

int ssl_parse_cipher_vector(const unsigned char* bytes, std::size_t len, int sslv2,
                            const SSL_CIPHER* (*by_wire)(const unsigned char* bytes),
                            STACK_OF(SSL_CIPHER) * *suites, STACK_OF(SSL_CIPHER) * *scsvs,
                            int* alert, int* reason) {
  const std::size_t n = sslv2 ? 3 : 2;
  if (len == 0) return fail(alert, reason, alert_illegal_parameter, SSL_R_NO_CIPHERS_SPECIFIED);
  if (len % n != 0) {
    return fail(alert, reason, alert_decode_error, SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST);
  }
  // The lists hold borrowed pointers to suite records, so dropping a list frees only the stack.
  STACK_OF(SSL_CIPHER)* sk = sk_SSL_CIPHER_new_null();
  STACK_OF(SSL_CIPHER)* scsv = sk_SSL_CIPHER_new_null();
  const auto drop = [&](int a, int r) {
    sk_SSL_CIPHER_free(sk);
    sk_SSL_CIPHER_free(scsv);
    return fail(alert, reason, a, r);
  };
  if (sk == nullptr || scsv == nullptr) return drop(alert_internal_error, ERR_R_MALLOC_FAILURE);

  for (std::size_t off = 0; off + n <= len; off += n) {
    const unsigned char* element = bytes + off;
    // An SSL 2.0 suite has a non-zero first byte: none of ours.
    if (sslv2 && element[0] != 0) continue;
    // The lookup takes two bytes: the SSL 2.0 form 00 C0 2F is passed on as C0 2F. Unknown suites
    // are skipped without an error.
    const SSL_CIPHER* c = by_wire(sslv2 ? element + 1 : element);
    if (c == nullptr) continue;
    STACK_OF(SSL_CIPHER)* target = c->valid ? sk : scsv;
    if (!sk_SSL_CIPHER_push(target, const_cast<SSL_CIPHER*>(c))) {
      return drop(alert_internal_error, ERR_R_MALLOC_FAILURE);
    }
  }

  // Outputs are written only here, so a failure leaves them untouched. A list the caller did not
  // ask for is freed.
  if (suites != nullptr) {
    *suites = sk;
  } else {
    sk_SSL_CIPHER_free(sk);
  }
  if (scsvs != nullptr) {
    *scsvs = scsv;
  } else {
    sk_SSL_CIPHER_free(scsv);
  }
  return 1;
}
