// The client's check of the version a ServerHello or HelloRetryRequest
// answers, with the downgrade sentinels of RFC 8446 in the server random.
#include <cstring>

#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_clienthello.h"
#include "ssl/statem/statem_version_local.h"

// The row order matters: tls12downgrade is bound to row 0, ending in 0x01, and tls11downgrade to
// row 1, ending in 0x00.
const unsigned char tls_downgrade_sentinels[2][TLS_DOWNGRADE_SENTINEL_LEN] = {
    {'D', 'O', 'W', 'N', 'G', 'R', 'D', 0x01}, {'D', 'O', 'W', 'N', 'G', 'R', 'D', 0x00}};

namespace {

constexpr const char* source_path = "ssl/statem/statem_version_client";

constexpr int alert_illegal_parameter = 47;
constexpr int alert_protocol_version = 70;
// Both contexts are given because the extension is parsed before it is settled which of the two
// kinds of ServerHello this is.
constexpr int server_hello_contexts = SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_3_SERVER_HELLO;

// Fails the handshake; the connection keeps the version it had.
int fail(SSL* s, int previous_version, int alert, int reason) {
  // Restored before ssl_fatal runs, so the error is raised with the old version in place.
  s->version = previous_version;
  ssl_fatal(s, alert, SSL_F_SSL_CHOOSE_CLIENT_VERSION, reason, source_path);
  return 0;
}

bool random_ends_with(const SSL* s, const unsigned char* sentinel) {
  return std::memcmp(s->s3->server_random + SSL3_RANDOM_SIZE - TLS_DOWNGRADE_SENTINEL_LEN,
                     sentinel, TLS_DOWNGRADE_SENTINEL_LEN) == 0;
}

// The supported_versions extension of the answer overrides its version.
bool parse_supported_versions(SSL* s, RAW_EXTENSION* extensions) {
  if (extensions == nullptr || !extensions[TLSEXT_IDX_supported_versions].present) return true;
  return tls_parse_extension(s, TLSEXT_IDX_supported_versions, server_hello_contexts,
                             extensions, nullptr, 0) != 0;
}

}  // namespace

extern "C" int ssl_choose_client_version(SSL* s, int version, RAW_EXTENSION* extensions) {
  const int previous = s->version;
  // Set before the extension is parsed, so that supported_versions can replace it and an answer
  // without the extension keeps it.
  s->version = version;
  if (!parse_supported_versions(s, extensions)) {
    s->version = previous;
    // Returns without calling fail, which would raise a second error on top of the parser's.
    return 0;
  }
  if (s->hello_retry_request != SSL_HRR_NONE && s->version != TLS1_3_VERSION) {
    return fail(s, previous, alert_protocol_version, SSL_R_WRONG_SSL_VERSION);
  }
  // A method fixed to one version needs an exact match and skips the range and sentinel checks
  // below. This also keeps fixed methods away from ssl_get_min_max_version, which refuses them
  // when real_max is asked for.
  if (ssl_method_is_fixed(s->method)) {
    if (s->version != s->method->version) {
      return fail(s, previous, alert_protocol_version, SSL_R_WRONG_SSL_VERSION);
    }
    return 1;
  }
  int min_version = 0;
  int max_version = 0;
  int real_max = 0;
  const int ret = ssl_get_min_max_version(s, &min_version, &max_version, &real_max);
  if (ret != 0) return fail(s, previous, alert_protocol_version, ret);
  if (ssl_version_cmp(s, s->version, min_version) < 0 ||
      ssl_version_cmp(s, s->version, max_version) > 0) {
    return fail(s, previous, alert_protocol_version, SSL_R_UNSUPPORTED_PROTOCOL);
  }
  // Only a fallback retry knows that newer versions were offered before.
  if ((s->mode & SSL_MODE_SEND_FALLBACK_SCSV) == 0) real_max = max_version;
  // With TLS 1.3 disabled and 1.2 enabled, max_version is 0x303 and real_max 0x304. An answer of
  // 1.2 then counts as a possible downgrade on a fallback retry, but not otherwise, since real_max
  // was lowered to 0x303.
  const bool newer_was_possible = ssl_version_cmp(s, real_max, s->version) > 0;
  if (newer_was_possible && s->version == TLS1_2_VERSION && random_ends_with(s, tls12downgrade)) {
    return fail(s, previous, alert_illegal_parameter, SSL_R_INAPPROPRIATE_FALLBACK);
  }
  // The datagram test matters for DTLS1_BAD_VER: 0x100 is numerically below TLS1_2_VERSION.
  if (newer_was_possible && !SSL_IS_DTLS(s) && s->version < TLS1_2_VERSION &&
      random_ends_with(s, tls11downgrade)) {
    return fail(s, previous, alert_illegal_parameter, SSL_R_INAPPROPRIATE_FALLBACK);
  }
  for (const version_info& row : ssl_version_table(s)) {
    if (row.cmeth == nullptr || row.version != s->version) continue;
    // The method changes only after every check has passed; the failing paths leave it as it was.
    s->method = row.cmeth();
    return 1;
  }
  return fail(s, previous, alert_protocol_version, SSL_R_UNSUPPORTED_PROTOCOL);
}
