// PKCS#5 v1.5 parameters and the algorithm identifiers built from them.
#include <cstddef>
#include <cstring>

#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/rand.h"
#include "tolvane/x509.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/p5_pbe";

// Neither field is optional, so PBEPARAM_new allocates both and the code below can fill pbe->salt
// and pbe->iter directly.
constexpr ASN1_TEMPLATE pbe_fields[] = {
    asn1::field(offsetof(PBEPARAM, salt), "salt", ASN1_OCTET_STRING_item),
    asn1::field(offsetof(PBEPARAM, iter), "iter", ASN1_INTEGER_item),
};
constexpr ASN1_ITEM pbe_item = asn1::sequence<PBEPARAM>("PBEPARAM", pbe_fields);

}  // namespace

extern "C" const ASN1_ITEM* PBEPARAM_item(void) { return &pbe_item; }
extern "C" PBEPARAM* PBEPARAM_new(void) { return asn1::make<PBEPARAM>(&pbe_item); }
extern "C" void PBEPARAM_free(PBEPARAM* a) { asn1::release(a, &pbe_item); }
extern "C" PBEPARAM* d2i_PBEPARAM(PBEPARAM** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &pbe_item);
}
extern "C" int i2d_PBEPARAM(PBEPARAM* a, unsigned char** out) { return asn1::i2d(a, out, &pbe_item); }

// Builds the salt and iteration count as a PBEPARAM, encodes it to DER and stores that as the
// parameter of algor under the algorithm alg. Returns 1, or 0 on failure. An iter of zero or less
// selects the default count, and a null salt asks for a random one.
extern "C" int PKCS5_pbe_set0_algor(X509_ALGOR* algor, int alg, int iter, const unsigned char* salt,
                                    int saltlen) {
  PBEPARAM* pbe = PBEPARAM_new();
  unsigned char* sstr = nullptr;
  ASN1_STRING* pbe_str = nullptr;
  // With a saltlen of 0, a salt that is passed in must hold PKCS5_SALT_LEN bytes, because that
  // many are copied below.
  if (saltlen == 0) saltlen = PKCS5_SALT_LEN;
  // The order matters: pbe is tested before its iter is used, and a negative saltlen is turned
  // away before the cast to size_t. On this failure path no salt buffer exists, so only pbe is
  // freed.
  if (pbe == nullptr || !ASN1_INTEGER_set(pbe->iter, iter <= 0 ? PKCS5_DEFAULT_ITER : iter) || saltlen < 0 ||
      (sstr = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(saltlen), source_path, __LINE__))) ==
          nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_PKCS5_PBE_SET0_ALGOR, ERR_R_MALLOC_FAILURE, source_path);
    PBEPARAM_free(pbe);
    return 0;
  }
  if (salt != nullptr) {
    std::memcpy(sstr, salt, static_cast<size_t>(saltlen));
  } else if (RAND_bytes(sstr, saltlen) <= 0) {
    // The buffer is not attached to pbe yet, so it needs its own free.
    CRYPTO_free(sstr, source_path, __LINE__);
    PBEPARAM_free(pbe);
    return 0;
  }
  // Hands sstr to the salt field without copying. From here PBEPARAM_free releases it as well.
  ASN1_STRING_set0(pbe->salt, sstr, saltlen);
  if (ASN1_item_pack(pbe, &pbe_item, &pbe_str) == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_PKCS5_PBE_SET0_ALGOR, ERR_R_MALLOC_FAILURE, source_path);
    PBEPARAM_free(pbe);
    return 0;
  }
  // pbe_str now holds the complete encoding, so the structure is no longer needed.
  PBEPARAM_free(pbe);
  // The parameter is typed as a SEQUENCE because the string holds the whole DER sequence. algor
  // takes over pbe_str only on success, so a failure leaves it to be freed here.
  if (X509_ALGOR_set0(algor, OBJ_nid2obj(alg), V_ASN1_SEQUENCE, pbe_str)) return 1;
  ASN1_STRING_free(pbe_str);
  return 0;
}

extern "C" X509_ALGOR* PKCS5_pbe_set(int alg, int iter, const unsigned char* salt, int saltlen) {
  X509_ALGOR* ret = X509_ALGOR_new();
  if (ret == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_PKCS5_PBE_SET, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // On success the caller owns the new identifier. On failure it is freed here, and no second
  // error is raised on top of what the call reported.
  if (PKCS5_pbe_set0_algor(ret, alg, iter, salt, saltlen)) return ret;
  X509_ALGOR_free(ret);
  return nullptr;
}
