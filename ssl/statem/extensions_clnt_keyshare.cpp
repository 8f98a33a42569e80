// The client's TLS 1.3 key_share: one share for the group it expects the
// server to take, the server's share in ServerHello, and the group a
// HelloRetryRequest asks for.
#include "ssl/cert_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/extensions_clnt.h"
#include "ssl/statem/extensions_clnt_local.h"
#include "ssl/t1_groups_local.h"
#include "ssl/wpacket.h"
#include "tolvane/evp.h"

using namespace ext_clnt;

namespace {

// Builds the client's single share and reads the server's answer, with s3->tmp.pkey and
// s3->group_id carrying the state between the two. The construct handler settles the group, and
// add_key_share stores key and group once the share is written. The parser, which needs that
// stored key, takes one of two paths. For a HelloRetryRequest it replaces the group and drops the
// key, so that the next construct call generates a new one. For a ServerHello it passes the stored
// key and the server's to ssl_derive and leaves the latter in s3->peer_tmp.
constexpr const char* source_path = "ssl/statem/extensions_clnt_keyshare";

constexpr unsigned int type_key_share = 51;
// A HelloRetryRequest that did not ask for another group.
constexpr int hrr_pending = 1;

// The default argument is evaluated at the call, so the reported line is the caller's.
int fail(SSL* s, int al, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, al, func, reason, source_path, line);
  return 0;
}

// The share of one group: the key kept from a HelloRetryRequest that kept
// the group, or a new one.
bool add_key_share(SSL* s, WPACKET* pkt, std::uint16_t group_id) {
  constexpr int func = SSL_F_ADD_KEY_SHARE;
  EVP_PKEY* key = s->s3->tmp.pkey;
  if (key != nullptr) {
    // Outside a pending retry a leftover key is a state error, and the call fails rather than send
    // it again.
    if (s->hello_retry_request != hrr_pending) {
      fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
      return false;
    }
  } else {
    key = ssl_generate_pkey_group(s, group_id);
    if (key == nullptr) return false;
  }
  unsigned char* encoded = nullptr;
  const std::size_t encoded_len = EVP_PKEY_get1_tls_encodedpoint(key, &encoded);
  bool ok = false;
  if (encoded_len == 0) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_EC_LIB);
  } else if (!WPACKET_put_bytes_u16(pkt, group_id) ||
             !WPACKET_sub_memcpy_u16(pkt, encoded, encoded_len)) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
  } else {
    ok = true;
  }
  CRYPTO_free(encoded, source_path, __LINE__);
  if (!ok) {
    // Only a key generated in this call is freed. One that was already in tmp.pkey still belongs
    // to the connection, and freeing it would leave a dangling pointer there.
    if (key != s->s3->tmp.pkey) EVP_PKEY_free(key);
    return false;
  }
  // The connection takes ownership only now, so a failed write never leaves a new key behind.
  s->s3->tmp.pkey = key;
  s->s3->group_id = group_id;
  return true;
}

// Being in the list is not enough: the group must also pass the security check. A group that is
// not listed gives false.
bool is_own_allowed_group(SSL* s, std::uint16_t group_id) {
  const std::uint16_t* groups = nullptr;
  std::size_t count = 0;
  tls1_get_supported_groups(s, &groups, &count);
  for (std::size_t i = 0; i < count; ++i) {
    if (groups[i] == group_id)
      return tls_curve_allowed(s, group_id, SSL_SECOP_CURVE_SUPPORTED) != 0;
  }
  return false;
}

}  // namespace

EXT_RETURN tls_construct_ctos_key_share(SSL* s, WPACKET* pkt, unsigned int, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CTOS_KEY_SHARE;
  // Two nested 2-byte lengths, the extension's and the share list's. A 32-byte X25519 key makes an
  // entry of 2 + 2 + 32 = 36 bytes, so the list length is 36 and the extension length 38.
  if (!WPACKET_put_bytes_u16(pkt, type_key_share) || !WPACKET_start_sub_packet_u16(pkt) ||
      !WPACKET_start_sub_packet_u16(pkt)) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return ext_failed;
  }
  // After a HelloRetryRequest the group is the one the server asked for.
  std::uint16_t group_id = s->s3->group_id;
  if (group_id == 0) {
    const std::uint16_t* groups = nullptr;
    std::size_t count = 0;
    tls1_get_supported_groups(s, &groups, &count);
    // List order is the preference: the first allowed group wins, and 0 stands for none found yet.
    for (std::size_t i = 0; i < count && group_id == 0; ++i) {
      if (tls_curve_allowed(s, groups[i], SSL_SECOP_CURVE_SUPPORTED) != 0) group_id = groups[i];
    }
  }
  if (group_id == 0) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_NO_SUITABLE_KEY_SHARE);
    return ext_failed;
  }
  if (!add_key_share(s, pkt, group_id)) return ext_failed;
  if (!WPACKET_close(pkt) || !WPACKET_close(pkt)) {
    fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return ext_failed;
  }
  return ext_sent;
}

int tls_parse_stoc_key_share(SSL* s, PACKET* pkt, unsigned int context, X509*, std::size_t) {
  constexpr int func = SSL_F_TLS_PARSE_STOC_KEY_SHARE;
  EVP_PKEY* own_key = s->s3->tmp.pkey;
  // Without an own key there is nothing to combine the answer with. A peer key already present
  // means a share was processed before, and storing another would leak it.
  if (own_key == nullptr || s->s3->peer_tmp != nullptr) {
    return fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
  }
  unsigned int group_id = 0;
  if (!PACKET_get_net_2(pkt, &group_id)) {
    return fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
  }

  if ((context & SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST) != 0) {
    if (PACKET_remaining(pkt) != 0) {
      return fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    }
    // Asking for the group already sent, or one never offered, would not
    // change the second ClientHello.
    const auto requested = static_cast<std::uint16_t>(group_id);
    if (requested == s->s3->group_id || !is_own_allowed_group(s, requested)) {
      return fail(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_BAD_KEY_SHARE);
    }
    // The key must be cleared together with the group change. Were it left, add_key_share would
    // take it for a kept key and send it under the new group's number.
    s->s3->group_id = requested;
    EVP_PKEY_free(s->s3->tmp.pkey);
    s->s3->tmp.pkey = nullptr;
    return 1;
  }

  // The own key belongs to the group that was sent, so a share for another group cannot be
  // combined with it.
  if (group_id != s->s3->group_id) {
    return fail(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_BAD_KEY_SHARE);
  }
  PACKET encoded;
  // The length-prefixed key must fill the rest of the extension exactly and must not be empty.
  if (!PACKET_as_length_prefixed_2(pkt, &encoded) || PACKET_remaining(&encoded) == 0) {
    return fail(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
  }
  EVP_PKEY* server_key = EVP_PKEY_new();
  // The parameters come from the own key, so that the server's bytes are decoded as a point of the
  // same group.
  if (server_key == nullptr || EVP_PKEY_copy_parameters(server_key, own_key) <= 0) {
    EVP_PKEY_free(server_key);
    return fail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE);
  }
  if (!EVP_PKEY_set1_tls_encodedpoint(server_key, PACKET_data(&encoded),
                                      PACKET_remaining(&encoded))) {
    EVP_PKEY_free(server_key);
    return fail(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_BAD_ECPOINT);
  }
  // Derives the handshake secret as well.
  if (ssl_derive(s, own_key, server_key, 1) == 0) {
    EVP_PKEY_free(server_key);
    return 0;
  }
  // The connection owns the server's key from here; each earlier exit frees it.
  s->s3->peer_tmp = server_key;
  return 1;
}
