// RSASSA-PSS parameters: reading them with their defaults, building them
// without the defaults, and moving them to and from public-key contexts.
#include "crypto/rsa/rsa_params.h"

#include <climits>

#include "crypto/rsa/rsa_local.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

// Converts between encoded RSASSA-PSS parameters and the digest, MGF1 digest and salt length of a
// key context. When reading, rsa_pss_to_ctx decodes the identifier, resolves defaults through
// rsa_pss_get_param and applies the result to a context. When writing, rsa_ctx_to_pss queries a
// context, turns special salt codes into a byte count and builds the parameters, which
// rsa_ctx_to_pss_string packs. An absent field stands for its default in both directions, so the
// two sides must agree on SHA-1 and a salt of 20.
constexpr const char* source_path = "crypto/rsa/rsa_params";

constexpr int default_salt_length = 20;

// No digest counts as SHA-1, because both are written as an absent field.
bool is_sha1(const EVP_MD* md) { return md == nullptr || EVP_MD_type(md) == rsa_nid::sha1; }

}  // namespace

RSA_PSS_PARAMS* rsa_pss_decode(const X509_ALGOR* alg) {
  auto* pss = static_cast<RSA_PSS_PARAMS*>(ASN1_TYPE_unpack_sequence(RSA_PSS_PARAMS_item(), alg->parameter));
  if (pss == nullptr) return nullptr;
  if (pss->maskGenAlgorithm != nullptr) {
    if (OBJ_obj2nid(pss->maskGenAlgorithm->algorithm) == rsa_nid::mgf1)
      pss->maskHash = static_cast<X509_ALGOR*>(
          ASN1_TYPE_unpack_sequence(X509_ALGOR_item(), pss->maskGenAlgorithm->parameter));
    // Reached with null either when the mask function is not MGF1 or when its parameter does not
    // unpack; both reject the parameters. A missing maskGenAlgorithm is accepted and leaves
    // maskHash alone.
    if (pss->maskHash == nullptr) {
      RSA_PSS_PARAMS_free(pss);
      return nullptr;
    }
  }
  return pss;
}

const EVP_MD* rsa_algor_to_md(const X509_ALGOR* alg) {
  if (alg == nullptr) return EVP_sha1();
  const EVP_MD* md = EVP_get_digestbyname(OBJ_nid2sn(OBJ_obj2nid(alg->algorithm)));
  if (md == nullptr) rsa_raise(RSA_F_RSA_ALGOR_TO_MD, RSA_R_UNKNOWN_DIGEST, source_path);
  return md;
}

// Outputs are written as they are resolved, so on a 0 return some may already be set and none
// should be used. Null parameters give 0 without raising an error here.
int rsa_pss_get_param(const RSA_PSS_PARAMS* pss, const EVP_MD** pmd, const EVP_MD** pmgf1md,
                      int* psaltlen) {
  if (pss == nullptr) return 0;
  *pmd = rsa_algor_to_md(pss->hashAlgorithm);
  if (*pmd == nullptr) return 0;
  *pmgf1md = rsa_algor_to_md(pss->maskHash);
  if (*pmgf1md == nullptr) return 0;
  if (pss->saltLength != nullptr) {
    long salt = ASN1_INTEGER_get(pss->saltLength);
    // The range check comes before the narrowing cast, which could otherwise change the value
    // where long is wider than int.
    if (salt < 0 || salt > INT_MAX) {
      rsa_raise(RSA_F_RSA_PSS_GET_PARAM, RSA_R_INVALID_SALT_LENGTH, source_path);
      return 0;
    }
    *psaltlen = static_cast<int>(salt);
  } else {
    *psaltlen = default_salt_length;
  }
  // Only the trailer 0xBC (field value 1) exists.
  if (pss->trailerField != nullptr && ASN1_INTEGER_get(pss->trailerField) != 1) {
    rsa_raise(RSA_F_RSA_PSS_GET_PARAM, RSA_R_INVALID_TRAILER, source_path);
    return 0;
  }
  return 1;
}

// For SHA-1 this returns success without touching *palg, so the caller must have set it to null
// beforehand.
int rsa_md_to_algor(X509_ALGOR** palg, const EVP_MD* md) {
  if (is_sha1(md)) return 1;
  *palg = X509_ALGOR_new();
  if (*palg == nullptr) return 0;
  X509_ALGOR_set_md(*palg, md);
  return 1;
}

int rsa_md_to_mgf1(X509_ALGOR** palg, const EVP_MD* mgf1md) {
  *palg = nullptr;
  if (is_sha1(mgf1md)) return 1;
  X509_ALGOR* digest = nullptr;
  if (!rsa_md_to_algor(&digest, mgf1md)) return 0;
  // MGF1 carries its digest as a nested identifier, so that one is packed first and becomes the
  // parameter of the outer one. SHA-1 has already returned, so digest is not null here.
  ASN1_STRING* packed = ASN1_item_pack(digest, X509_ALGOR_item(), nullptr);
  X509_ALGOR_free(digest);
  if (packed == nullptr) return 0;
  *palg = X509_ALGOR_new();
  if (*palg == nullptr) {
    ASN1_STRING_free(packed);
    return 0;
  }
  // Packed passes to the identifier here, which is why only the failure path above frees it.
  X509_ALGOR_set0(*palg, OBJ_nid2obj(rsa_nid::mgf1), V_ASN1_SEQUENCE, packed);
  return 1;
}

RSA_PSS_PARAMS* rsa_pss_params_create(const EVP_MD* md, const EVP_MD* mgf1md, int saltlen) {
  RSA_PSS_PARAMS* pss = RSA_PSS_PARAMS_new();
  if (pss == nullptr) return nullptr;
  bool ok = true;
  // A salt of 20 is left out of the encoding; 32, for example, is written.
  if (saltlen != default_salt_length) {
    pss->saltLength = ASN1_INTEGER_new();
    ok = pss->saltLength != nullptr && ASN1_INTEGER_set(pss->saltLength, saltlen);
  }
  // Without a separate mask digest, MGF1 uses the message digest. It is also stored in maskHash,
  // so rsa_pss_get_param can read these parameters without a decode first.
  const EVP_MD* mask_md = mgf1md != nullptr ? mgf1md : md;
  ok = ok && rsa_md_to_algor(&pss->hashAlgorithm, md) && rsa_md_to_mgf1(&pss->maskGenAlgorithm, mask_md) &&
       rsa_md_to_algor(&pss->maskHash, mask_md);
  if (!ok) {
    RSA_PSS_PARAMS_free(pss);
    return nullptr;
  }
  return pss;
}

RSA_PSS_PARAMS* rsa_ctx_to_pss(EVP_PKEY_CTX* pkctx) {
  const EVP_MD* md = nullptr;
  const EVP_MD* mgf1md = nullptr;
  int saltlen = 0;
  if (EVP_PKEY_CTX_ctrl(pkctx, -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_GET_MD, 0, &md) <= 0 ||
      EVP_PKEY_CTX_get_rsa_mgf1_md(pkctx, &mgf1md) <= 0 || EVP_PKEY_CTX_get_rsa_pss_saltlen(pkctx, &saltlen) <= 0)
    return nullptr;
  if (saltlen == PSS_SALT_DIGEST) {
    saltlen = EVP_MD_size(md);
  } else if (saltlen == PSS_SALT_AUTO || saltlen == PSS_SALT_MAX) {
    const EVP_PKEY* pk = EVP_PKEY_CTX_get0_pkey(pkctx);
    // The largest salt that fits: a 2048-bit key with SHA-256 gives 256 - 32 - 2 = 222. A 2049-bit
    // key has size 257 and gives 223, which the next step lowers to 222.
    saltlen = EVP_PKEY_size(pk) - EVP_MD_size(md) - 2;
    // A modulus one bit past a byte boundary loses its top byte to the encoding.
    if ((EVP_PKEY_bits(pk) & 0x7) == 1) saltlen--;
    // The digest is too large for the modulus, so no salt length can work.
    if (saltlen < 0) return nullptr;
  }
  return rsa_pss_params_create(md, mgf1md, saltlen);
}

ASN1_STRING* rsa_ctx_to_pss_string(EVP_PKEY_CTX* pkctx) {
  RSA_PSS_PARAMS* pss = rsa_ctx_to_pss(pkctx);
  if (pss == nullptr) return nullptr;
  ASN1_STRING* packed = ASN1_item_pack(pss, RSA_PSS_PARAMS_item(), nullptr);
  RSA_PSS_PARAMS_free(pss);
  return packed;
}

int rsa_pss_to_ctx(EVP_MD_CTX* cctx, EVP_PKEY_CTX* pkctx, const X509_ALGOR* sigalg, EVP_PKEY* pkey) {
  if (OBJ_obj2nid(sigalg->algorithm) != rsa_nid::rsassa_pss) {
    rsa_raise(RSA_F_RSA_PSS_TO_CTX, RSA_R_UNSUPPORTED_SIGNATURE_TYPE, source_path);
    return -1;
  }
  RSA_PSS_PARAMS* pss = rsa_pss_decode(sigalg);
  const EVP_MD* md = nullptr;
  const EVP_MD* mgf1md = nullptr;
  int saltlen = 0;
  int ret = -1;
  // A failed decode arrives here as null and is reported the same way as bad values.
  if (!rsa_pss_get_param(pss, &md, &mgf1md, &saltlen)) {
    rsa_raise(RSA_F_RSA_PSS_TO_CTX, RSA_R_INVALID_PSS_PARAMETERS, source_path);
    RSA_PSS_PARAMS_free(pss);
    return -1;
  }
  bool ready;
  if (pkey != nullptr) {
    // This replaces the local pkctx with the context made for cctx, so the settings below land on
    // that one.
    ready = EVP_DigestVerifyInit(cctx, &pkctx, md, nullptr, pkey) != 0;
  } else {
    const EVP_MD* checkmd = nullptr;
    ready = EVP_PKEY_CTX_ctrl(pkctx, -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_GET_MD, 0, &checkmd) > 0;
    // The context already has a digest chosen by its user; a signature naming another one is
    // refused instead of changing it.
    if (ready && EVP_MD_type(md) != EVP_MD_type(checkmd)) {
      rsa_raise(RSA_F_RSA_PSS_TO_CTX, RSA_R_DIGEST_DOES_NOT_MATCH, source_path);
      ready = false;
    }
  }
  // PSS padding is selected first, since the salt length and mask digest are settings of that
  // mode.
  if (ready && EVP_PKEY_CTX_set_rsa_padding(pkctx, RSA_PAD_PSS) > 0 &&
      EVP_PKEY_CTX_set_rsa_pss_saltlen(pkctx, saltlen) > 0 &&
      EVP_PKEY_CTX_set_rsa_mgf1_md(pkctx, mgf1md) > 0)
    ret = 1;
  RSA_PSS_PARAMS_free(pss);
  return ret;
}
