// What the key records of the MACs whose key is a raw byte string (HMAC,
// Poly1305, SipHash) share: the key material is an ASN1_OCTET_STRING, and
// the key method holds the bytes set by its key control in one of its own
// until key generation copies them into a key object.
#pragma once

#include <cstddef>
#include <string_view>

#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace mac_key {

inline ASN1_OCTET_STRING* octets(const EVP_PKEY* pkey) {
  return static_cast<ASN1_OCTET_STRING*>(pkey->pkey);
}

// The inline octet string of a method state: typed at creation, its bytes
// wiped when released.
inline void init_octets(ASN1_OCTET_STRING* s) { s->type = V_ASN1_OCTET_STRING; }

inline void release_octets(ASN1_OCTET_STRING* s, const char* path) {
  CRYPTO_clear_free(s->data, static_cast<std::size_t>(s->length), path, __LINE__);
  s->data = nullptr;
  s->length = 0;
}

// A key object of the given type holding a copy of the method's key bytes.
inline int keygen(const ASN1_OCTET_STRING* ktmp, EVP_PKEY* pkey, int type) {
  if (ktmp->data == nullptr) return 0;
  ASN1_OCTET_STRING* key = ASN1_OCTET_STRING_dup(ktmp);
  if (key == nullptr) return 0;
  if (!EVP_PKEY_assign(pkey, type, key)) {
    ASN1_OCTET_STRING_free(key);
    return 0;
  }
  return 1;
}

inline int pub_cmp(const EVP_PKEY* a, const EVP_PKEY* b) {
  return ASN1_OCTET_STRING_cmp(octets(a), octets(b)) == 0 ? 1 : 0;
}

inline void free_key(EVP_PKEY* pkey) {
  ASN1_OCTET_STRING* s = octets(pkey);
  if (s == nullptr) return;
  if (s->data != nullptr) TOLVANE_cleanse(s->data, static_cast<std::size_t>(s->length));
  ASN1_OCTET_STRING_free(s);
}

// The raw key setter: len_required 0 accepts any length.
inline int set_priv_key(EVP_PKEY* pkey, const unsigned char* priv, std::size_t len,
                        std::size_t len_required) {
  if (pkey->pkey != nullptr || (len_required != 0 && len != len_required)) return 0;
  if (len > 0x7fffffff) return 0;
  ASN1_OCTET_STRING* s = ASN1_OCTET_STRING_new();
  if (s == nullptr) return 0;
  if (!ASN1_OCTET_STRING_set(s, priv, static_cast<int>(len))) {
    ASN1_OCTET_STRING_free(s);
    return 0;
  }
  pkey->pkey = s;
  return 1;
}

// The raw key getter of a fixed-length key: the length is known without a
// key.
inline int get_fixed_priv_key(const EVP_PKEY* pkey, unsigned char* priv, std::size_t* len,
                              std::size_t key_len) {
  if (priv == nullptr) {
    *len = key_len;
    return 1;
  }
  const ASN1_OCTET_STRING* s = octets(pkey);
  if (s == nullptr || *len < key_len) return 0;
  for (std::size_t i = 0; i < key_len; ++i) priv[i] = s->data[i];
  *len = key_len;
  return 1;
}

}  // namespace mac_key

namespace mac_key {

template <std::size_t KeySize>
int set_fixed_priv_key(EVP_PKEY* pkey, const unsigned char* priv, std::size_t len) {
  return set_priv_key(pkey, priv, len, KeySize);
}

template <std::size_t KeySize>
int get_fixed_priv_key(const EVP_PKEY* pkey, unsigned char* priv, std::size_t* len) {
  return get_fixed_priv_key(pkey, priv, len, KeySize);
}

template <int TagSize>
int tag_size(const EVP_PKEY*) {
  return TagSize;
}

// No default digest.
inline int no_pkey_ctrl(EVP_PKEY*, int, long, void*) { return -2; }

// The key-encoding record of a MAC whose key has a fixed length.
template <std::size_t KeySize, int TagSize>
constexpr EVP_PKEY_ASN1_METHOD fixed_key_record(int type, const char* pem_str, const char* info) {
  EVP_PKEY_ASN1_METHOD r{};
  r.pkey_id = type;
  r.pkey_base_id = type;
  r.pem_str = pem_str;
  r.info = info;
  r.pub_cmp = pub_cmp;
  r.pkey_size = tag_size<TagSize>;
  r.pkey_free = free_key;
  r.pkey_ctrl = no_pkey_ctrl;
  r.set_priv_key = set_fixed_priv_key<KeySize>;
  r.get_priv_key = get_fixed_priv_key<KeySize>;
  return r;
}

}  // namespace mac_key

namespace mac_key {

// The "key" and "hexkey" string controls of the MAC key methods; -2 for
// any other name.
inline int key_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value) {
  if (value == nullptr) return 0;
  const std::string_view name(type);
  if (name == "key") return EVP_PKEY_CTX_str2ctrl(ctx, EVP_PKEY_CTRL_SET_MAC_KEY, value);
  if (name == "hexkey") return EVP_PKEY_CTX_hex2ctrl(ctx, EVP_PKEY_CTRL_SET_MAC_KEY, value);
  return -2;
}

// The state slots of a key method that keeps its own MAC state beside the
// key bytes (Poly1305, SipHash): State holds ktmp and ctx, made zeroed,
// copied whole and wiped when released.
template <class State, int KeyType, int InitFunction, const char* SourcePath>
struct own_state_method {
  static State* state(EVP_PKEY_CTX* ctx) { return static_cast<State*>(ctx->data); }

  static int init(EVP_PKEY_CTX* ctx) {
    auto* s = static_cast<State*>(CRYPTO_zalloc(sizeof(State), SourcePath, __LINE__));
    if (s == nullptr) {
      err_raise(ERR_LIB_CRYPTO, InitFunction, ERR_R_MALLOC_FAILURE, SourcePath);
      return 0;
    }
    init_octets(&s->ktmp);
    ctx->data = s;
    EVP_PKEY_CTX_set0_keygen_info(ctx, nullptr, 0);
    return 1;
  }

  static void cleanup(EVP_PKEY_CTX* ctx) {
    State* s = state(ctx);
    if (s == nullptr) return;
    release_octets(&s->ktmp, SourcePath);
    CRYPTO_clear_free(s, sizeof *s, SourcePath, __LINE__);
    ctx->data = nullptr;
  }

  static int copy(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src) {
    if (!init(dst)) return 0;
    State* s = state(src);
    State* d = state(dst);
    if (s->ktmp.data != nullptr && !ASN1_STRING_copy(&d->ktmp, &s->ktmp)) {
      cleanup(dst);
      return 0;
    }
    d->ctx = s->ctx;
    return 1;
  }

  static int keygen(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey) { return mac_key::keygen(&state(ctx)->ktmp, pkey, KeyType); }

  // The record with these slots, the flag of a method that keeps its own
  // signing context, and the method's own signing slots.
  static constexpr EVP_PKEY_METHOD record(int (*signctx_init)(EVP_PKEY_CTX*, EVP_MD_CTX*),
                                          int (*signctx)(EVP_PKEY_CTX*, unsigned char*, size_t*, EVP_MD_CTX*),
                                          int (*ctrl)(EVP_PKEY_CTX*, int, int, void*),
                                          int (*ctrl_str)(EVP_PKEY_CTX*, const char*, const char*)) {
    EVP_PKEY_METHOD r{};
    r.pkey_id = KeyType;
    r.flags = EVP_PKEY_FLAG_SIGCTX_CUSTOM;
    r.init = init;
    r.copy = copy;
    r.cleanup = cleanup;
    r.keygen = keygen;
    r.signctx_init = signctx_init;
    r.signctx = signctx;
    r.ctrl = ctrl;
    r.ctrl_str = ctrl_str;
    return r;
  }
};

}  // namespace mac_key
