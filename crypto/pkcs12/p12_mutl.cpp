// The MAC over the authenticated safe: computing, checking and installing
// it.
#include <cstring>

#include "crypto/getenv.h"
#include "crypto/pkcs12/p12_local.h"
#include "tolvane/crypto.h"
#include "tolvane/hmac.h"
#include "tolvane/objects.h"
#include "tolvane/rand.h"

namespace {

// Computes an HMAC over the authenticated safe's content octets, with a key derived from the pass
// phrase and the salt, iteration count and digest stored in the MAC data. pkcs12_gen_mac does this
// work for both directions: PKCS12_verify_mac compares its result with the stored value, and
// PKCS12_set_mac stores it. Since the parameters are read from the structure, PKCS12_set_mac must
// run PKCS12_setup_mac before computing. The content must be in place by then as well, because a
// later change to it makes the MAC stale.
constexpr const char source_path[] = "crypto/pkcs12/p12_mutl";

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  pkcs12_raise(func, reason, source_path, line);
}

bool is_gost(int md_nid) {
  return md_nid == NID_GOST_R_34_11_94 || md_nid == NID_GOST_R_34_11_2012_with_256_bit_hash ||
         md_nid == NID_GOST_R_34_11_2012_with_512_bit_hash;
}

// The GOST MAC key: the last 32 of 96 bytes of PBKDF2 over the digest.
bool gost_mac_key(const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter,
                  const EVP_MD* md, unsigned char* key) {
  unsigned char out[96];
  const bool ok = PKCS5_PBKDF2_HMAC(pass, passlen, salt, saltlen, iter, md, sizeof out, out) != 0;
  if (ok) std::memcpy(key, out + 64, 32);
  // The whole block is derived from the pass phrase, so it is wiped whether or not the derivation
  // succeeded.
  TOLVANE_cleanse(out, sizeof out);
  return ok;
}

}  // namespace

// The buffer behind mac must hold the longest digest; callers here pass EVP_MAX_MD_SIZE bytes. The
// length actually written comes back in *maclen.
int pkcs12_gen_mac(PKCS12* p12, const char* pass, int passlen, unsigned char* mac, unsigned int* maclen,
                   pkcs12_key_gen_fn pkcs12_key_gen) {
  if (pkcs12_key_gen == nullptr) pkcs12_key_gen = PKCS12_key_gen_utf8;
  if (OBJ_obj2nid(p12->authsafes->type) != NID_pkcs7_data) {
    raise(PKCS12_F_PKCS12_GEN_MAC, PKCS12_R_CONTENT_TYPE_NOT_DATA);
    return 0;
  }
  // Absent contents or MAC data leave nothing to compute over or with.
  if (p12->authsafes->d.data == nullptr) {
    raise(PKCS12_F_PKCS12_GEN_MAC, PKCS12_R_DECODE_ERROR);
    return 0;
  }
  if (p12->mac == nullptr) {
    raise(PKCS12_F_PKCS12_GEN_MAC, PKCS12_R_MAC_ABSENT);
    return 0;
  }
  unsigned char* salt = p12->mac->salt->data;
  const int saltlen = p12->mac->salt->length;
  // The iteration count is left out of the structure when it is 1, so absence has to be read as 1
  // and not as an error.
  const int iter = p12->mac->iter != nullptr ? static_cast<int>(ASN1_INTEGER_get(p12->mac->iter)) : 1;
  const X509_ALGOR* macalg = nullptr;
  X509_SIG_get0(p12->mac->dinfo, &macalg, nullptr);
  const ASN1_OBJECT* macoid = nullptr;
  X509_ALGOR_get0(&macoid, nullptr, nullptr, macalg);
  const int md_nid = OBJ_obj2nid(macoid);
  const EVP_MD* md = EVP_get_digestbyname(OBJ_nid2sn(md_nid));
  if (md == nullptr) {
    raise(PKCS12_F_PKCS12_GEN_MAC, PKCS12_R_UNKNOWN_DIGEST_ALGORITHM);
    return 0;
  }
  int md_size = EVP_MD_size(md);
  if (md_size < 0) return 0;
  unsigned char key[EVP_MAX_MD_SIZE];
  bool keyed;
  // GOST digests have their own key derivation, unless the environment variable LEGACY_GOST_PKCS12
  // is set; then they take the general one like any other digest.
  if (is_gost(md_nid) && tolv_safe_getenv("LEGACY_GOST_PKCS12") == nullptr) {
    // This is the length of the HMAC key, not of the MAC. With the 512-bit GOST digest the key is
    // 32 bytes while HMAC_Final still reports the full digest length.
    md_size = 32;
    keyed = gost_mac_key(pass, passlen, salt, saltlen, iter, md, key);
  } else {
    // A digest of an engine may be longer than the key buffer.
    keyed = md_size <= EVP_MAX_MD_SIZE &&
            pkcs12_key_gen(pass, passlen, salt, saltlen, PKCS12_MAC_ID, iter, md_size, key, md);
  }
  if (!keyed) {
    raise(PKCS12_F_PKCS12_GEN_MAC, PKCS12_R_KEY_GEN_ERROR);
    TOLVANE_cleanse(key, sizeof key);
    return 0;
  }
  HMAC_CTX* hmac = HMAC_CTX_new();
  const ASN1_OCTET_STRING* data = p12->authsafes->d.data;
  const int ret = hmac != nullptr && HMAC_Init_ex(hmac, key, md_size, md, nullptr) &&
                  HMAC_Update(hmac, data->data, static_cast<size_t>(data->length)) &&
                  HMAC_Final(hmac, mac, maclen);
  // The key is wiped on success and failure alike, after HMAC_Final has had its last use of it.
  TOLVANE_cleanse(key, sizeof key);
  HMAC_CTX_free(hmac);
  return ret;
}

extern "C" int PKCS12_gen_mac(PKCS12* p12, const char* pass, int passlen, unsigned char* mac,
                              unsigned int* maclen) {
  return pkcs12_gen_mac(p12, pass, passlen, mac, maclen, nullptr);
}

extern "C" int PKCS12_mac_present(const PKCS12* p12) { return p12->mac != nullptr ? 1 : 0; }

// Hands out pointers into p12, which the caller must not free. Without MAC data each requested
// output becomes NULL; with it, *piter may still be NULL, which stands for one iteration.
extern "C" void PKCS12_get0_mac(const ASN1_OCTET_STRING** pmac, const X509_ALGOR** pmacalg,
                                const ASN1_OCTET_STRING** psalt, const ASN1_INTEGER** piter, const PKCS12* p12) {
  if (p12->mac != nullptr) {
    X509_SIG_get0(p12->mac->dinfo, pmacalg, pmac);
    if (psalt != nullptr) *psalt = p12->mac->salt;
    if (piter != nullptr) *piter = p12->mac->iter;
    return;
  }
  if (pmac != nullptr) *pmac = nullptr;
  if (pmacalg != nullptr) *pmacalg = nullptr;
  if (psalt != nullptr) *psalt = nullptr;
  if (piter != nullptr) *piter = nullptr;
}

extern "C" int PKCS12_verify_mac(PKCS12* p12, const char* pass, int passlen) {
  if (p12->mac == nullptr) {
    raise(PKCS12_F_PKCS12_VERIFY_MAC, PKCS12_R_MAC_ABSENT);
    return 0;
  }
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int maclen = 0;
  if (!pkcs12_gen_mac(p12, pass, passlen, mac, &maclen, PKCS12_key_gen_utf8)) {
    raise(PKCS12_F_PKCS12_VERIFY_MAC, PKCS12_R_MAC_GENERATION_ERROR);
    return 0;
  }
  const ASN1_OCTET_STRING* stored = nullptr;
  X509_SIG_get0(p12->mac->dinfo, nullptr, &stored);
  // The lengths are compared first, so a shortened stored MAC is refused and the comparison cannot
  // read past its end. CRYPTO_memcmp takes the same time wherever the bytes differ.
  return static_cast<int>(maclen) == stored->length && CRYPTO_memcmp(mac, stored->data, maclen) == 0 ? 1 : 0;
}

// Replaces any earlier MAC data with fresh parameters but leaves the MAC value itself to be filled
// in by PKCS12_set_mac.
extern "C" int PKCS12_setup_mac(PKCS12* p12, int iter, unsigned char* salt, int saltlen, const EVP_MD* md_type) {
  PKCS12_MAC_DATA_free(p12->mac);
  if ((p12->mac = PKCS12_MAC_DATA_new()) == nullptr) return 0;
  // A count of 1 or less is not written, which pkcs12_gen_mac reads back as 1; a count of 2048 is
  // stored as it is.
  if (iter > 1) {
    if ((p12->mac->iter = ASN1_INTEGER_new()) == nullptr || !ASN1_INTEGER_set(p12->mac->iter, iter)) {
      raise(PKCS12_F_PKCS12_SETUP_MAC, ERR_R_MALLOC_FAILURE);
      return 0;
    }
  }
  if (saltlen == 0) saltlen = PKCS12_SALT_LEN;
  // Passing no data only reserves saltlen bytes; they are filled just below, at random or from the
  // caller's salt.
  if (saltlen < 0 || !ASN1_STRING_set(p12->mac->salt, nullptr, saltlen)) {
    raise(PKCS12_F_PKCS12_SETUP_MAC, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  if (salt == nullptr) {
    if (RAND_bytes(p12->mac->salt->data, saltlen) <= 0) return 0;
  } else {
    std::memcpy(p12->mac->salt->data, salt, static_cast<size_t>(saltlen));
  }
  X509_ALGOR* macalg = nullptr;
  X509_SIG_getm(p12->mac->dinfo, &macalg, nullptr);
  if (!X509_ALGOR_set0(macalg, OBJ_nid2obj(EVP_MD_type(md_type)), V_ASN1_NULL, nullptr)) {
    raise(PKCS12_F_PKCS12_SETUP_MAC, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;
}

extern "C" int PKCS12_set_mac(PKCS12* p12, const char* pass, int passlen, unsigned char* salt, int saltlen,
                              int iter, const EVP_MD* md_type) {
  if (md_type == nullptr) md_type = EVP_sha1();
  if (!PKCS12_setup_mac(p12, iter, salt, saltlen, md_type)) {
    raise(PKCS12_F_PKCS12_SET_MAC, PKCS12_R_MAC_SETUP_ERROR);
    return 0;
  }
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int maclen = 0;
  // This reads the salt, count and digest that PKCS12_setup_mac has just stored, so verification
  // later derives the same key.
  if (!pkcs12_gen_mac(p12, pass, passlen, mac, &maclen, PKCS12_key_gen_utf8)) {
    raise(PKCS12_F_PKCS12_SET_MAC, PKCS12_R_MAC_GENERATION_ERROR);
    return 0;
  }
  ASN1_OCTET_STRING* stored = nullptr;
  X509_SIG_getm(p12->mac->dinfo, nullptr, &stored);
  if (!ASN1_OCTET_STRING_set(stored, mac, static_cast<int>(maclen))) {
    raise(PKCS12_F_PKCS12_SET_MAC, PKCS12_R_MAC_STRING_SET_ERROR);
    return 0;
  }
  return 1;
}
