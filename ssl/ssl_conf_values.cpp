// Actions of the commands whose value is text: algorithm and group lists,
// the temporary curve, cipher strings, version bounds, padding and tickets.
#include <array>
#include <cstring>

#include "crypto/ctype.h"
#include "ssl/ssl_conf_local.h"
#include "ssl/statem/statem_version.h"
#include "tolvane/ec.h"
#include "tolvane/objects.h"

namespace {

// A list control: the connection's when one is bound, else the context's,
// which checks the syntax alone when no context is bound either.
int list_ctrl(const SSL_CONF_CTX* cctx, int cmd, const char* value) {
  // The control interface takes a plain void pointer, so the const has to be cast away.
  void* text = const_cast<char*>(value);
  if (cctx->ssl != nullptr) return static_cast<int>(SSL_ctrl(cctx->ssl, cmd, 0, text));
  return static_cast<int>(SSL_CTX_ctrl(cctx->ctx, cmd, 0, text));
}

// The spelling depends on where the command came from: a file may say "Automatic" in any case,
// with or without "+", while the command line accepts exactly "auto".
bool is_automatic_curve(const SSL_CONF_CTX* cctx, const char* value) {
  if ((cctx->flags & SSL_CONF_FROM_FILE) != 0 && (tolv_equal_ignoring_case(value, "+automatic") ||
                                                  tolv_equal_ignoring_case(value, "automatic"))) {
    return true;
  }
  return (cctx->flags & SSL_CONF_FROM_CMDLINE) != 0 && std::strcmp(value, "auto") == 0;
}

struct version_name {
  const char* name;
  int version;
};
// Names are compared with case, so "tlsv1.2" is refused, unlike the words of the "Protocol" list.
// DTLS numbers run downwards: 0xFEFD is a later version than 0xFEFF.
constexpr std::array<version_name, 8> version_names = {{
    {"None", 0},
    {"SSLv3", 0x300},
    {"TLSv1", 0x301},
    {"TLSv1.1", 0x302},
    {"TLSv1.2", 0x303},
    {"TLSv1.3", 0x304},
    {"DTLSv1", 0xFEFF},
    {"DTLSv1.2", 0xFEFD},
}};

int set_version_bound(const SSL_CONF_CTX* cctx, std::int32_t* bound, const char* value) {
  const SSL_METHOD* method = nullptr;
  if (cctx->ctx != nullptr) {
    method = cctx->ctx->method;
  } else if (cctx->ssl != nullptr) {
    method = cctx->ssl->ctx->method;
  } else {
    // A bound needs a method to be checked against, so with nothing bound the command fails rather
    // than passing as a syntax check.
    return 0;
  }
  for (const version_name& v : version_names) {
    if (std::strcmp(v.name, value) != 0) continue;
    // Working on a copy leaves the stored bound unchanged when the version is refused.
    int result = *bound;
    if (!ssl_set_version_bound(method->version, v.version, &result)) return 0;
    *bound = result;
    return 1;
  }
  return 0;
}

}  // namespace

bool ssl_conf_read_count(const char* value, std::uint64_t max, std::uint64_t* out) {
  const char* p = value;
  while (tolv_isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  std::uint64_t n = 0;
  // Stops at the first character that is not a digit: "12abc" gives 12, and a value without digits
  // gives 0.
  for (; tolv_isdigit(static_cast<unsigned char>(*p)); ++p) {
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    // Tests n * 10 + digit <= max without overflowing. For max 4294967295 and n 429496729, digit 5
    // passes and digit 6 fails, since (max - 6) / 10 is 429496728. The subtraction needs max to be
    // at least 9.
    if (n > (max - digit) / 10) return false;
    n = n * 10 + digit;
  }
  // "-0" is still accepted as 0.
  if (negative && n != 0) return false;
  *out = n;
  return true;
}

int ssl_conf_cmd_sigalgs(SSL_CONF_CTX* cctx, const char* value) {
  return list_ctrl(cctx, SSL_CTRL_SET_SIGALGS_LIST, value);
}

int ssl_conf_cmd_client_sigalgs(SSL_CONF_CTX* cctx, const char* value) {
  return list_ctrl(cctx, SSL_CTRL_SET_CLIENT_SIGALGS_LIST, value);
}

int ssl_conf_cmd_groups(SSL_CONF_CTX* cctx, const char* value) {
  return list_ctrl(cctx, SSL_CTRL_SET_GROUPS_LIST, value);
}

int ssl_conf_cmd_ecdh_parameters(SSL_CONF_CTX* cctx, const char* value) {
  // The automatic choice succeeds without setting a curve.
  if (is_automatic_curve(cctx, value)) return 1;
  int nid = EC_curve_nist2nid(value);
  // NIST names such as "P-256" are tried first, then object short names such as "prime256v1".
  if (nid == NID_undef) nid = OBJ_sn2nid(value);
  if (nid == NID_undef) return 0;
  // Placed after the lookup, so an unknown name fails even when nothing is bound.
  if (cctx->ctx == nullptr && cctx->ssl == nullptr) return 1;
  EC_KEY* ecdh = EC_KEY_new_by_curve_name(nid);
  if (ecdh == nullptr) return 0;
  long rv = 0;
  if (cctx->ctx != nullptr) {
    rv = SSL_CTX_ctrl(cctx->ctx, SSL_CTRL_SET_TMP_ECDH, 0, ecdh);
  } else {
    rv = SSL_ctrl(cctx->ssl, SSL_CTRL_SET_TMP_ECDH, 0, ecdh);
  }
  // The local key is released on success and on failure alike.
  EC_KEY_free(ecdh);
  return rv > 0;
}

int ssl_conf_cmd_cipher_string(SSL_CONF_CTX* cctx, const char* value) {
  if (cctx->ctx != nullptr) return SSL_CTX_set_cipher_list(cctx->ctx, value);
  if (cctx->ssl != nullptr) return SSL_set_cipher_list(cctx->ssl, value);
  // With nothing bound the string is accepted without being parsed.
  return 1;
}

int ssl_conf_cmd_ciphersuites(SSL_CONF_CTX* cctx, const char* value) {
  if (cctx->ctx != nullptr) return SSL_CTX_set_ciphersuites(cctx->ctx, value);
  if (cctx->ssl != nullptr) return SSL_set_ciphersuites(cctx->ssl, value);
  return 1;
}

int ssl_conf_cmd_min_protocol(SSL_CONF_CTX* cctx, const char* value) {
  return set_version_bound(cctx, cctx->min_version, value);
}

int ssl_conf_cmd_max_protocol(SSL_CONF_CTX* cctx, const char* value) {
  return set_version_bound(cctx, cctx->max_version, value);
}

int ssl_conf_cmd_record_padding(SSL_CONF_CTX* cctx, const char* value) {
  std::uint64_t n = 0;
  if (!ssl_conf_read_count(value, UINT32_MAX, &n)) return 0;
  // The count is at most UINT32_MAX, so it fits a 32-bit size_t too.
  const auto size = static_cast<std::size_t>(n);
  if (cctx->ctx != nullptr) return SSL_CTX_set_block_padding(cctx->ctx, size);
  if (cctx->ssl != nullptr) return SSL_set_block_padding(cctx->ssl, size);
  // Unlike the cipher commands, a valid number with nothing bound still fails.
  return 0;
}

int ssl_conf_cmd_num_tickets(SSL_CONF_CTX* cctx, const char* value) {
  std::uint64_t n = 0;
  if (!ssl_conf_read_count(value, UINT32_MAX, &n)) return 0;
  const auto count = static_cast<std::size_t>(n);
  if (cctx->ctx != nullptr) return SSL_CTX_set_num_tickets(cctx->ctx, count);
  if (cctx->ssl != nullptr) return SSL_set_num_tickets(cctx->ssl, count);
  return 0;
}
