// The protocol lists a client offers through ALPN (RFC 7301), the choice of
// a protocol from two lists, and what the handshake selected.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_local.h"

namespace {

constexpr const char* source_path = "ssl/ssl_alpn";

// A wire-format list: non-empty elements with a 1-byte length that end
// exactly at the end of the list.
bool alpn_list_ok(const unsigned char* list, std::size_t len) {
  if (len < 2) return false;
  std::size_t at = 0;
  while (at < len) {
    if (list[at] == 0) return false;
    at += std::size_t{list[at]} + 1;
  }
  return at == len;
}

// 0 on success; 1 keeps the old list.
int replace_alpn(unsigned char** stored, std::size_t* stored_len, const unsigned char* protos,
                 unsigned int protos_len, int func) {
  if (protos == nullptr || protos_len == 0) {
    CRYPTO_free(*stored, source_path, __LINE__);
    *stored = nullptr;
    *stored_len = 0;
    return 0;
  }
  if (!alpn_list_ok(protos, protos_len)) return 1;
  auto* copy =
      static_cast<unsigned char*>(CRYPTO_memdup(protos, protos_len, source_path, __LINE__));
  if (copy == nullptr) {
    err_raise(ERR_LIB_SSL, func, ERR_R_MALLOC_FAILURE, source_path);
    return 1;
  }
  CRYPTO_free(*stored, source_path, __LINE__);
  *stored = copy;
  *stored_len = protos_len;
  return 0;
}

// The element at `at` of a list, when it lies wholly inside it.
bool element_at(const unsigned char* list, std::size_t len, std::size_t at, std::size_t* elen) {
  if (at >= len) return false;
  *elen = list[at];
  return *elen <= len - at - 1;
}

}  // namespace

int SSL_CTX_set_alpn_protos(SSL_CTX* ctx, const unsigned char* protos, unsigned int protos_len) {
  std::size_t len = ctx->alpn_len;
  const int ret = replace_alpn(&ctx->alpn, &len, protos, protos_len, SSL_F_SSL_CTX_SET_ALPN_PROTOS);
  ctx->alpn_len = static_cast<std::uint32_t>(len);
  return ret;
}

int SSL_set_alpn_protos(SSL* s, const unsigned char* protos, unsigned int protos_len) {
  return replace_alpn(&s->ext.alpn, &s->ext.alpn_len, protos, protos_len,
                      SSL_F_SSL_SET_ALPN_PROTOS);
}

void SSL_get0_alpn_selected(const SSL* s, const unsigned char** data, unsigned int* len) {
  *data = s->s3 != nullptr ? s->s3->alpn_selected : nullptr;
  *len = *data != nullptr ? static_cast<unsigned int>(s->s3->alpn_selected_len) : 0;
}

int SSL_select_next_proto(unsigned char** out, unsigned char* outlen, const unsigned char* server,
                          unsigned int server_len, const unsigned char* client,
                          unsigned int client_len) {
  // Without a client list there is nothing to fall back to.
  if (client == nullptr || !alpn_list_ok(client, client_len)) {
    *out = nullptr;
    *outlen = 0;
    return OPENSSL_NPN_NO_OVERLAP;
  }
  std::size_t slen = 0;
  for (std::size_t i = 0; server != nullptr && element_at(server, server_len, i, &slen);
       i += slen + 1) {
    std::size_t clen = 0;
    for (std::size_t j = 0; element_at(client, client_len, j, &clen); j += clen + 1) {
      if (slen == clen && std::memcmp(server + i + 1, client + j + 1, slen) == 0) {
        *out = const_cast<unsigned char*>(server + i + 1);
        *outlen = static_cast<unsigned char>(slen);
        return OPENSSL_NPN_NEGOTIATED;
      }
    }
  }
  *out = const_cast<unsigned char*>(client + 1);
  *outlen = client[0];
  return OPENSSL_NPN_NO_OVERLAP;
}

void SSL_get0_next_proto_negotiated(const SSL* s, const unsigned char** data, unsigned* len) {
  *data = s->ext.npn;
  *len = s->ext.npn != nullptr ? static_cast<unsigned>(s->ext.npn_len) : 0;
}
