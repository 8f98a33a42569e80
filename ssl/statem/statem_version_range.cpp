// The version tables, the enabled range of a connection, the bounds the
// control commands store, the version a client offers, and whether a
// version is enabled.
#include <array>

#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_later.h"
#include "ssl/statem/statem_version_local.h"
#include "ssl/t1_groups_suiteb.h"

namespace {

// The loops rely on the newest-first order: the first allowed row is the newest, and a search may
// stop at the first older row. The SSL3 row has no getters, so it can be recognised but not used.
constexpr std::array<version_info, 5> tls_version_table{{
    {TLS1_3_VERSION, tlsv1_3_client_method, tlsv1_3_server_method},
    {TLS1_2_VERSION, tlsv1_2_client_method, tlsv1_2_server_method},
    {TLS1_1_VERSION, tlsv1_1_client_method, tlsv1_1_server_method},
    {TLS1_VERSION, SSLv3_client_method, SSLv3_server_method},
    {SSL3_VERSION, nullptr, nullptr},
}};

// DTLS1_BAD_VER comes last because it ranks as the oldest. It has only a client getter, so the
// server loops pass over it.
constexpr std::array<version_info, 3> dtls_version_table{{
    {DTLS1_2_VERSION, dtlsv1_2_client_method, dtlsv1_2_server_method},
    {DTLS1_VERSION, dtlsv1_client_method, dtlsv1_server_method},
    {DTLS1_BAD_VER, dtls_bad_ver_client_method, nullptr},
}};

bool is_dtls_method(const SSL_METHOD* method) {
  return (method->ssl3_enc->enc_flags & SSL_ENC_FLAG_DTLS) != 0;
}

// Without this mapping 0x100 would be the smallest number and so compare as the newest datagram
// version.
int dtls_rank(int v) { return v == DTLS1_BAD_VER ? 0xff00 : v; }

bool is_tls_version(int v) { return v >= SSL3_VERSION && v <= TLS1_3_VERSION; }
bool is_dtls_version(int v) { return v == DTLS1_BAD_VER || (v >= DTLS1_2_VERSION && v <= 0xff00); }

// The first handshake: no Finished has been exchanged yet.
bool first_handshake(const SSL* s) {
  // Either length being zero is enough, so a handshake in which only one side's Finished is
  // recorded still counts as the first.
  return s->s3->tmp.finish_md_len == 0 || s->s3->tmp.peer_finish_md_len == 0;
}

}  // namespace

std::span<const version_info> ssl_version_table_of(const SSL_METHOD* method) {
  if (is_dtls_method(method)) return dtls_version_table;
  return tls_version_table;
}

std::span<const version_info> ssl_version_table(const SSL* s) {
  return ssl_version_table_of(s->method);
}

int ssl_version_cmp(const SSL* s, int a, int b) {
  if (!SSL_IS_DTLS(s)) return a == b ? 0 : (a < b ? -1 : 1);
  const int ra = dtls_rank(a);
  const int rb = dtls_rank(b);
  // The signs are reversed against the stream case: for 0xfefd (DTLS 1.2) and 0xfeff (DTLS 1.0),
  // ra is smaller and the result is 1, newer.
  return ra == rb ? 0 : (ra < rb ? 1 : -1);
}

bool ssl_method_allowed(const SSL* s, const SSL_METHOD* method) {
  const int version = method->version;
  // A bound of 0 means no bound, here and for the maximum below.
  if (s->min_proto_version != 0 && ssl_version_cmp(s, version, s->min_proto_version) < 0) {
    return false;
  }
  // When ssl_security is not there, no version is allowed, and a version-flexible connection ends
  // with SSL_R_NO_PROTOCOLS_AVAILABLE.
  if (ssl_security == nullptr || !ssl_security(s, SSL_SECOP_VERSION, 0, version, nullptr)) {
    return false;
  }
  if (s->max_proto_version != 0 && ssl_version_cmp(s, version, s->max_proto_version) > 0) {
    return false;
  }
  if ((s->options & method->mask) != 0) return false;
  if ((method->flags & SSL_METHOD_NO_SUITEB) != 0 && tls1_suiteb(s) != 0) return false;
  return true;
}

// The enabled range is the run of enabled versions that starts at the
// newest enabled one: a disabled version below it ends the range.
extern "C" int ssl_get_min_max_version(const SSL* s, int* min_version, int* max_version,
                                       int* real_max) {
  if (ssl_method_is_fixed(s->method)) {
    *min_version = *max_version = s->version;
    // A fixed method has no table range to look above, so asking for real_max is an error,
    // although both bounds have been written by then.
    return real_max != nullptr ? ERR_R_INTERNAL_ERROR : 0;
  }
  // hole is true while no enabled row directly precedes the current one. candidate remembers the
  // newest usable row of the run being looked at, enabled or not, and becomes real_max once an
  // enabled row is found.
  bool hole = true;
  int candidate = 0;
  int version = 0;
  *min_version = 0;
  if (real_max != nullptr) *real_max = 0;
  for (const version_info& row : ssl_version_table(s)) {
    if (row.cmeth == nullptr) {
      // Once a maximum is known, an unusable row ends the range just as a disabled one does.
      // Before that, candidate starts afresh below it.
      if (version != 0) break;
      hole = true;
      candidate = 0;
      continue;
    }
    if (hole && candidate == 0) candidate = row.version;
    if (!ssl_method_allowed(s, row.cmeth())) {
      // With 1.3 and 1.1 enabled but 1.2 disabled, the loop stops here at 1.2 and the range is 1.3
      // alone; 1.1 is not reached.
      if (version != 0) break;
      hole = true;
    } else if (!hole) {
      *min_version = row.version;
    } else {
      if (real_max != nullptr && candidate != 0) *real_max = candidate;
      // Runs once, at the newest enabled row. Later enabled rows only lower min_version, and
      // version is kept as the maximum.
      version = *min_version = row.version;
      hole = false;
    }
  }
  *max_version = version;
  return version == 0 ? SSL_R_NO_PROTOCOLS_AVAILABLE : 0;
}

extern "C" int ssl_set_version_bound(int method_version, int version, int* bound) {
  if (version == 0) {
    *bound = 0;
    return 1;
  }
  const bool tls = is_tls_version(version);
  const bool dtls = is_dtls_version(version);
  if (!tls && !dtls) return 0;
  // A valid version of the other family, or a fixed method, gives 1 but leaves the bound alone:
  // 0x303 on a DTLS_ANY_VERSION method changes nothing.
  if ((method_version == TLS_ANY_VERSION && tls) ||
      (method_version == DTLS_ANY_VERSION && dtls)) {
    *bound = version;
  }
  return 1;
}

extern "C" int ssl_set_client_hello_version(SSL* s) {
  // In a renegotiation the versions already agreed stay as they are, and this counts as success.
  if (!first_handshake(s)) return 0;
  int min_version = 0;
  int max_version = 0;
  const int ret = ssl_get_min_max_version(s, &min_version, &max_version, nullptr);
  if (ret != 0) return ret;
  // With TLS 1.3 as the maximum, version becomes 0x304 while client_version becomes 0x303.
  s->version = max_version;
  // TLS 1.3 sends the legacy version of TLS 1.2.
  s->client_version = !SSL_IS_DTLS(s) && max_version > TLS1_2_VERSION ? TLS1_2_VERSION
                                                                       : max_version;
  return 0;
}

extern "C" int ssl_version_supported(const SSL* s, int version, const SSL_METHOD** meth) {
  // For a fixed method the answer rests on the current version alone, and meth is not written.
  if (ssl_method_is_fixed(s->method)) return version == s->version ? 1 : 0;
  for (const version_info& row : ssl_version_table(s)) {
    // The rows only get older from here, so the version asked for is not in the table.
    if (ssl_version_cmp(s, row.version, version) < 0) break;
    if (row.version != version) continue;
    if (row.cmeth == nullptr) return 0;
    const SSL_METHOD* method = row.cmeth();
    if (!ssl_method_allowed(s, method)) return 0;
    if (s->server && !SSL_IS_DTLS(s) && version == TLS1_3_VERSION &&
        !ssl_server_tls13_capable(s)) {
      return 0;
    }
    if (meth != nullptr) *meth = method;
    return 1;
  }
  return 0;
}

extern "C" int ssl_check_version_downgrade(SSL* s) {
  const SSL_METHOD* ctx_method = s->ctx->method;
  if (s->version == ctx_method->version) return 1;
  if (ssl_method_is_fixed(ctx_method)) return 0;
  // The table comes from the context's method, because the connection's own may be fixed by now.
  // The bounds and options tested are still the connection's.
  for (const version_info& row : ssl_version_table_of(ctx_method)) {
    if (row.smeth != nullptr && ssl_method_allowed(s, row.smeth())) {
      // The first allowed row decides: with 1.3 enabled, a connection at 1.2 gets 0 even though
      // 1.2 is enabled too.
      return s->version == row.version ? 1 : 0;
    }
  }
  return 0;
}
