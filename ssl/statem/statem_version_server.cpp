// The server's version choice from a ClientHello: from its supported_versions
// list when a stream client sends one, else from its legacy version; and
// the downgrade the choice signals in the server random.
#include "ssl/statem/hello_records.h"
#include "ssl/statem/statem_version_local.h"

namespace {

// Must run while the connection still has its flexible method, since ssl_version_supported answers
// for a fixed one from the current version only. Choosing 1.1 with 1.2 enabled gives
// DOWNGRADE_TO_1_1.
DOWNGRADE downgrade_for(const SSL* s, int version) {
  if (version == TLS1_2_VERSION && ssl_version_supported(s, TLS1_3_VERSION, nullptr)) {
    return DOWNGRADE_TO_1_2;
  }
  if (!SSL_IS_DTLS(s) && version < TLS1_2_VERSION &&
      ssl_version_supported(s, TLS1_2_VERSION, nullptr)) {
    return DOWNGRADE_TO_1_1;
  }
  return DOWNGRADE_NONE;
}

int choose_from_supported_versions(SSL* s, const CLIENTHELLO_MSG* hello,
                                   RAW_EXTENSION* suppversions, DOWNGRADE* dgrd) {
  suppversions->parsed = 1;
  PACKET body = suppversions->data;
  PACKET versions;
  if (!PACKET_as_length_prefixed_1(&body, &versions)) return SSL_R_LENGTH_MISMATCH;
  if (hello->legacy_version <= SSL3_VERSION) return SSL_R_BAD_LEGACY_VERSION;

  // Zero is older than any stream version. It would not do for datagram versions, where smaller is
  // newer, but those connections do not come here.
  int best = 0;
  const SSL_METHOD* best_method = nullptr;
  unsigned int candidate = 0;
  while (PACKET_get_net_2(&versions, &candidate)) {
    const int v = static_cast<int>(candidate);
    // The client's order has no weight: for 0x303, 0x304, 0x303 best becomes 1.2, then 1.3, and
    // the last entry is skipped. Unknown values fail the support test and are ignored.
    if (ssl_version_cmp(s, v, best) <= 0) continue;
    if (ssl_version_supported(s, v, &best_method)) best = v;
  }
  // A single byte left over means the list had an odd length.
  if (PACKET_remaining(&versions) != 0) return SSL_R_LENGTH_MISMATCH;
  if (best == 0) return SSL_R_UNSUPPORTED_PROTOCOL;

  // Returns before version and method are assigned: with a fixed method best_method is still null
  // here.
  if (s->hello_retry_request != SSL_HRR_NONE) {
    // The second ClientHello must keep to TLS 1.3.
    return best == TLS1_3_VERSION ? 0 : SSL_R_UNSUPPORTED_PROTOCOL;
  }
  *dgrd = downgrade_for(s, best);
  s->version = best;
  s->method = best_method;
  return 0;
}

int choose_from_legacy_version(SSL* s, DOWNGRADE* dgrd) {
  int client_version = s->client_version;
  // A stream client can reach TLS 1.3 only through supported_versions, so a legacy version of
  // 0x304 or above counts as 1.2.
  if (!SSL_IS_DTLS(s) && client_version >= TLS1_3_VERSION) client_version = TLS1_2_VERSION;
  bool disabled = false;
  for (const version_info& row : ssl_version_table(s)) {
    if (row.smeth == nullptr || ssl_version_cmp(s, client_version, row.version) < 0) continue;
    const SSL_METHOD* method = row.smeth();
    if (ssl_method_allowed(s, method)) {
      *dgrd = downgrade_for(s, row.version);
      s->version = row.version;
      s->method = method;
      return 0;
    }
    // Remembers that a version the client could speak was switched off. A client at 0x302 with 1.1
    // and 1.0 disabled gets SSL_R_UNSUPPORTED_PROTOCOL; one at 0x300 matches no usable row and
    // gets SSL_R_VERSION_TOO_LOW.
    disabled = true;
  }
  return disabled ? SSL_R_UNSUPPORTED_PROTOCOL : SSL_R_VERSION_TOO_LOW;
}

}  // namespace

extern "C" int ssl_choose_server_version(SSL* s, CLIENTHELLO_MSG* hello, DOWNGRADE* dgrd) {
  // Stored first because choose_from_legacy_version reads it from the connection.
  s->client_version = static_cast<int>(hello->legacy_version);
  // A fixed TLS 1.3 method is only reached after a HelloRetryRequest; it
  // goes on with the table.
  if (ssl_method_is_fixed(s->method) && !SSL_IS_TLS13(s)) {
    // A client that offers a newer version than the fixed one is accepted and the connection's
    // version stays; only an older offer is refused.
    if (ssl_version_cmp(s, s->client_version, s->version) < 0) return SSL_R_WRONG_SSL_VERSION;
    *dgrd = DOWNGRADE_NONE;
    return 0;
  }
  RAW_EXTENSION* suppversions = hello->pre_proc_exts_len > TLSEXT_IDX_supported_versions
                                    ? &hello->pre_proc_exts[TLSEXT_IDX_supported_versions]
                                    : nullptr;
  const bool present = suppversions != nullptr && suppversions->present;
  // After a HelloRetryRequest the legacy version cannot stand in for a missing list, as it would
  // lead to 1.2 at most.
  if (!present && s->hello_retry_request != SSL_HRR_NONE) return SSL_R_UNSUPPORTED_PROTOCOL;
  if (present && !SSL_IS_DTLS(s)) return choose_from_supported_versions(s, hello, suppversions, dgrd);
  return choose_from_legacy_version(s, dgrd);
}
