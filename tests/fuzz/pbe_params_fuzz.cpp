// Fuzz target of the password-based-encryption parameters: the input is an
// algorithm identifier as an encrypted key or PKCS#12 bag carries it; its
// scheme sets up a decryption with a fixed password, which then runs over a
// few blocks. Parameter sets that ask for much work (iteration counts,
// scrypt cost) are passed over: they are valid, only slow.
#include <cstddef>
#include <cstdint>

#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

constexpr long most_iterations = 4096;

bool cheap_iterations(const ASN1_INTEGER* iter) { return iter == nullptr || ASN1_INTEGER_get(iter) <= most_iterations; }

bool cheap_kdf(const X509_ALGOR* keyfunc) {
  bool cheap = true;
  if (OBJ_obj2nid(keyfunc->algorithm) == 69) {
    if (auto* kdf = static_cast<PBKDF2PARAM*>(ASN1_TYPE_unpack_sequence(PBKDF2PARAM_item(), keyfunc->parameter))) {
      cheap = cheap_iterations(kdf->iter);
      PBKDF2PARAM_free(kdf);
    }
  } else if (OBJ_obj2nid(keyfunc->algorithm) == 973) {
    if (auto* sp = static_cast<SCRYPT_PARAMS*>(ASN1_TYPE_unpack_sequence(SCRYPT_PARAMS_item(), keyfunc->parameter))) {
      uint64_t n = 0, r = 0, p = 0;
      cheap = ASN1_INTEGER_get_uint64(&n, sp->costParameter) && ASN1_INTEGER_get_uint64(&r, sp->blockSize) &&
              ASN1_INTEGER_get_uint64(&p, sp->parallelizationParameter) && n <= 1024 && r <= 8 && p <= 2;
      SCRYPT_PARAMS_free(sp);
    }
  }
  return cheap;
}

bool cheap(const X509_ALGOR* alg) {
  const int nid = OBJ_obj2nid(alg->algorithm);
  if (nid == 161) {
    auto* pbe2 = static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(PBE2PARAM_item(), alg->parameter));
    if (pbe2 == nullptr) return true;
    bool ok = cheap_kdf(pbe2->keyfunc);
    PBE2PARAM_free(pbe2);
    return ok;
  }
  if (nid == 69) return cheap_kdf(alg);
  auto* pbe = static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(PBEPARAM_item(), alg->parameter));
  if (pbe == nullptr) return true;
  bool ok = cheap_iterations(pbe->iter);
  PBEPARAM_free(pbe);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = [] {
    auto* o = new qz_test::opener_copy();
    frame::opener_data_scope scope(o->base());
    TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr);
    return o;
  }();
  frame::opener_data_scope scope(opener->base());
  const unsigned char* p = data;
  X509_ALGOR* alg = d2i_X509_ALGOR(nullptr, &p, static_cast<long>(size));
  if (alg != nullptr && cheap(alg)) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // A bare PBKDF2 scheme derives into a context whose cipher is set.
    if (OBJ_obj2nid(alg->algorithm) == 69) EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, nullptr, nullptr, 0);
    if (EVP_PBE_CipherInit(alg->algorithm, "pw", 2, alg->parameter, ctx, 0)) {
      unsigned char in[48] = {}, out[48 + 32];
      int n = 0;
      EVP_CipherUpdate(ctx, out, &n, in, sizeof in);
      EVP_CipherFinal_ex(ctx, out + n, &n);
    }
    EVP_CIPHER_CTX_free(ctx);
  }
  X509_ALGOR_free(alg);
  ERR_clear_error();
  return 0;
}
