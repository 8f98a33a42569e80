// scrypt parameters (RFC 7914) for PBES2: the identifiers built from them
// and the key derivation they drive.
#include <cstddef>
#include <cstring>

#include "crypto/asn1/item.h"
#include "crypto/asn1/p5_pbe_local.h"
#include "crypto/err/err_raise.h"
#include "crypto/evp/pbe_pass.h"
#include "crypto/evp/wiped_buffer.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/rand.h"
#include "tolvane/x509.h"

namespace {

// Handles scrypt in PBES2 in both directions. PKCS5_pbe2_set_scrypt checks the cost numbers, then
// chains pbe2_start, pkcs5_scrypt_set and pbe2_finish into one identifier.
// PKCS5_v2_scrypt_keyivgen goes the other way: it unpacks such parameters, checks them again,
// derives the key and loads it into a cipher context. Both share scrypt_item for the coding and
// test N, r and p by calling EVP_PBE_scrypt without an output buffer.
constexpr const char source_path[] = "crypto/asn1/p5_scrypt";

constexpr ASN1_TEMPLATE scrypt_fields[] = {
    asn1::field(offsetof(SCRYPT_PARAMS, salt), "salt", ASN1_OCTET_STRING_item),
    asn1::field(offsetof(SCRYPT_PARAMS, costParameter), "costParameter", ASN1_INTEGER_item),
    asn1::field(offsetof(SCRYPT_PARAMS, blockSize), "blockSize", ASN1_INTEGER_item),
    asn1::field(offsetof(SCRYPT_PARAMS, parallelizationParameter), "parallelizationParameter",
                ASN1_INTEGER_item),
    asn1::field(offsetof(SCRYPT_PARAMS, keyLength), "keyLength", ASN1_INTEGER_item).optional(),
};
constexpr ASN1_ITEM scrypt_item = asn1::sequence<SCRYPT_PARAMS>("SCRYPT_PARAMS", scrypt_fields);

void raise(int func, int reason) { err_raise(ERR_LIB_ASN1, func, reason, source_path); }

// The key-derivation identifier: id-scrypt with its parameters.
X509_ALGOR* pkcs5_scrypt_set(const unsigned char* salt, int saltlen, size_t keylen, uint64_t N, uint64_t r,
                             uint64_t p) {
  SCRYPT_PARAMS* sparam = SCRYPT_PARAMS_new();
  X509_ALGOR* keyfunc = nullptr;
  if (saltlen == 0) saltlen = PKCS5_SALT_LEN;
  // A given salt is copied, while a null one only makes room, which the random bytes fill next. As
  // in PBKDF2, length 0 means PKCS5_SALT_LEN, also for a given salt.
  bool ok = sparam != nullptr && saltlen > 0 && ASN1_STRING_set(sparam->salt, salt, saltlen);
  if (ok && salt == nullptr && RAND_bytes(sparam->salt->data, saltlen) <= 0) {
    // Raises nothing here; pbe2_finish still reports the null it receives.
    SCRYPT_PARAMS_free(sparam);
    return nullptr;
  }
  ok = ok && ASN1_INTEGER_set_uint64(sparam->costParameter, N) &&
       ASN1_INTEGER_set_uint64(sparam->blockSize, r) &&
       ASN1_INTEGER_set_uint64(sparam->parallelizationParameter, p);
  // keylen is 0 except for RC2, and then the optional keyLength stays null and is not encoded.
  if (ok && keylen > 0) {
    sparam->keyLength = ASN1_INTEGER_new();
    ok = sparam->keyLength != nullptr && ASN1_INTEGER_set_int64(sparam->keyLength, static_cast<int64_t>(keylen));
  }
  if (ok) {
    keyfunc = X509_ALGOR_new();
    ok = keyfunc != nullptr;
  }
  if (ok) {
    ASN1_OBJECT_free(keyfunc->algorithm);
    keyfunc->algorithm = OBJ_nid2obj(nid_id_scrypt);
    ok = ASN1_TYPE_pack_sequence(&scrypt_item, sparam, &keyfunc->parameter) != nullptr;
  }
  SCRYPT_PARAMS_free(sparam);
  if (ok) return keyfunc;
  raise(ASN1_F_PKCS5_SCRYPT_SET, ERR_R_MALLOC_FAILURE);
  X509_ALGOR_free(keyfunc);
  return nullptr;
}

// False for a missing number as well as for one that is negative or wider than 64 bits, so callers
// need a single test.
bool read_uint64(uint64_t* out, const ASN1_INTEGER* a) { return a != nullptr && ASN1_INTEGER_get_uint64(out, a); }

}  // namespace

extern "C" const ASN1_ITEM* SCRYPT_PARAMS_item(void) { return &scrypt_item; }
extern "C" SCRYPT_PARAMS* SCRYPT_PARAMS_new(void) { return asn1::make<SCRYPT_PARAMS>(&scrypt_item); }
extern "C" void SCRYPT_PARAMS_free(SCRYPT_PARAMS* a) { asn1::release(a, &scrypt_item); }
extern "C" SCRYPT_PARAMS* d2i_SCRYPT_PARAMS(SCRYPT_PARAMS** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &scrypt_item);
}
extern "C" int i2d_SCRYPT_PARAMS(SCRYPT_PARAMS* a, unsigned char** out) { return asn1::i2d(a, out, &scrypt_item); }

extern "C" X509_ALGOR* PKCS5_pbe2_set_scrypt(const EVP_CIPHER* cipher, const unsigned char* salt, int saltlen,
                                             unsigned char* aiv, uint64_t N, uint64_t r, uint64_t p) {
  if (cipher == nullptr) {
    raise(ASN1_F_PKCS5_PBE2_SET_SCRYPT, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  // With a null key buffer EVP_PBE_scrypt derives nothing and only judges N, r and p. Testing
  // first means that bad numbers are refused before anything is allocated.
  if (EVP_PBE_scrypt(nullptr, 0, nullptr, 0, N, r, p, 0, nullptr, 0) == 0) {
    raise(ASN1_F_PKCS5_PBE2_SET_SCRYPT, ASN1_R_INVALID_SCRYPT_PARAMETERS);
    return nullptr;
  }
  int rc2_keylen;
  // scrypt parameters have no PRF field, so a null prf_nid skips the query for one.
  PBE2PARAM* pbe2 = pbe2_start(cipher, aiv, nullptr, ASN1_F_PKCS5_PBE2_SET_SCRYPT, &rc2_keylen);
  if (pbe2 == nullptr) return nullptr;
  return pbe2_finish(pbe2, pkcs5_scrypt_set(salt, saltlen, static_cast<size_t>(rc2_keylen), N, r, p),
                     ASN1_F_PKCS5_PBE2_SET_SCRYPT);
}

// Returns nonzero once the key is in ctx, 0 on failure. The cipher and digest arguments are
// ignored: the cipher is the one already set in ctx.
extern "C" int PKCS5_v2_scrypt_keyivgen(EVP_CIPHER_CTX* ctx, const char* pass, int passlen, ASN1_TYPE* param,
                                        const EVP_CIPHER*, const EVP_MD*, int en_de) {
  auto fail = [](int reason) {
    err_raise(ERR_LIB_EVP, EVP_F_PKCS5_V2_SCRYPT_KEYIVGEN, reason, source_path);
    return 0;
  };
  if (EVP_CIPHER_CTX_cipher(ctx) == nullptr) return fail(EVP_R_NO_CIPHER_SET);
  std::optional<size_t> plen = pbe_pass_length(pass, passlen);
  if (!plen) return fail(ERR_R_PASSED_INVALID_ARGUMENT);
  // Allocates the record, so from here on every path must reach the free at the end. The branches
  // below therefore call fail only to raise the error and let rv stay 0.
  auto* sparam = static_cast<SCRYPT_PARAMS*>(ASN1_TYPE_unpack_sequence(&scrypt_item, param));
  if (sparam == nullptr) return fail(EVP_R_DECODE_ERROR);
  wiped_buffer<EVP_MAX_KEY_LENGTH> key;
  int rv = 0;
  // The context decides the key length, and a keyLength in the parameters can only confirm it.
  // With a 32-byte cipher key, an encoded 16 is refused and an absent field is accepted.
  int keylen = EVP_CIPHER_CTX_key_length(ctx);
  uint64_t spkeylen, N, r, p;
  if (keylen < 0 || keylen > static_cast<int>(key.size())) {
    // Our buffer holds the longest key of the cipher records.
    fail(EVP_R_UNSUPPORTED_KEYLENGTH);
  } else if (sparam->keyLength != nullptr &&
             (!read_uint64(&spkeylen, sparam->keyLength) || spkeylen != static_cast<uint64_t>(keylen))) {
    fail(EVP_R_UNSUPPORTED_KEYLENGTH);
  } else if (!read_uint64(&N, sparam->costParameter) || !read_uint64(&r, sparam->blockSize) ||
             !read_uint64(&p, sparam->parallelizationParameter) ||
             EVP_PBE_scrypt(nullptr, 0, nullptr, 0, N, r, p, 0, nullptr, 0) == 0) {
    fail(EVP_R_ILLEGAL_SCRYPT_PARAMETERS);
  } else if (EVP_PBE_scrypt(pass, *plen, sparam->salt->data,
                            static_cast<size_t>(sparam->salt->length), N, r, p, 0, key.bytes,
                            static_cast<size_t>(keylen)) != 0) {
    // The null cipher and IV leave those of ctx as they are; only the key and the direction are
    // set.
    rv = EVP_CipherInit_ex(ctx, nullptr, nullptr, key.bytes, nullptr, en_de);
  }
  SCRYPT_PARAMS_free(sparam);
  return rv;
}
