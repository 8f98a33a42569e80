// The CMS key agreement of X9.42 DH keys, started by the "X9.42 DH"
// record's envelope control: the recipient takes the originator's public
// key as its peer and the derivation settings from the recipient info; the
// originator publishes its public key and writes those settings there.
#include <cstring>

#include "crypto/dh/dh_local.h"
#include "crypto/evp/pkey_local.h"
#include "tolvane/asn1.h"
#include "tolvane/cms.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

// Feeds the DH derivation context of a CMS key-agreement recipient. dh_cms_decrypt and
// dh_cms_encrypt are the entry points and return 1 or 0. Decryption sets a peer key unless the
// context already has one, then set_shared_info reads the derivation settings out of the recipient
// info. Encryption publishes the public value if the originator's algorithm is still undefined,
// then settle_derivation fixes KDF and digest before set_agreement_algorithm writes the wrap
// algorithm. Both directions must give the context the same KDF type, digest, wrap OID, output
// length and ukm, or the two parties derive different keys.
constexpr const char source_path[] = "crypto/dh/dh_cms";

// Restricts a control to DHX contexts set up for derivation. Callers compare the result with 0,
// because a failure may be negative and a plain truth test would take it for success.
int derive_ctrl(EVP_PKEY_CTX* pctx, int command, int p1, void* p2) {
  return EVP_PKEY_CTX_ctrl(pctx, EVP_PKEY_DHX, EVP_PKEY_OP_DERIVE, command, p1, p2);
}

// The keying material handed to the context, which takes the copy over.
bool set_keying_material(EVP_PKEY_CTX* pctx, const ASN1_OCTET_STRING* ukm) {
  unsigned char* copy = nullptr;
  int len = 0;
  // A missing ukm is still sent to the context, as a null pointer with length 0.
  if (ukm != nullptr) {
    len = ASN1_STRING_length(ukm);
    copy = static_cast<unsigned char*>(CRYPTO_memdup(ASN1_STRING_get0_data(ukm),
                                                     static_cast<size_t>(len), source_path,
                                                     __LINE__));
    if (copy == nullptr) return false;
  }
  if (derive_ctrl(pctx, EVP_PKEY_CTRL_DH_KDF_UKM, len, copy) > 0) return true;
  // The context owns the copy only after a successful control; after a refusal it still belongs to
  // this function.
  CRYPTO_free(copy, source_path, __LINE__);
  return false;
}

// The peer combines a copy of the recipient's own domain parameters with the public value from the
// message, which is a DER INTEGER wrapped in the bit string. Only that value is taken from the
// originator.
bool set_peer_key(EVP_PKEY_CTX* pctx, const X509_ALGOR* alg, const ASN1_BIT_STRING* pubkey) {
  const ASN1_OBJECT* aoid = nullptr;
  int atype = V_ASN1_UNDEF;
  X509_ALGOR_get0(&aoid, &atype, nullptr, alg);
  if (OBJ_obj2nid(aoid) != EVP_PKEY_DHX || atype == V_ASN1_NULL) return false;
  EVP_PKEY* pk = EVP_PKEY_CTX_get0_pkey(pctx);
  if (pk == nullptr || pk->type != EVP_PKEY_DHX || pk->pkey == nullptr) return false;
  DH* peer = DHparams_dup(static_cast<DH*>(pk->pkey));
  if (peer == nullptr) return false;
  const unsigned char* p = ASN1_STRING_get0_data(pubkey);
  const int plen = ASN1_STRING_length(pubkey);
  ASN1_INTEGER* public_key = p != nullptr && plen > 0 ? d2i_ASN1_INTEGER(nullptr, &p, plen) : nullptr;
  bool ok = false;
  if (public_key == nullptr) {
    dh_raise(DH_F_DH_CMS_SET_PEERKEY, DH_R_DECODE_ERROR, source_path);
  } else if ((peer->pub_key = ASN1_INTEGER_to_BN(public_key, nullptr)) == nullptr) {
    dh_raise(DH_F_DH_CMS_SET_PEERKEY, DH_R_BN_DECODE_ERROR, source_path);
  } else if (EVP_PKEY* pkpeer = EVP_PKEY_new()) {
    if (EVP_PKEY_assign(pkpeer, pk->ameth->pkey_id, peer)) {
      // The assignment made pkpeer the owner, so peer is cleared to keep the DH_free below from
      // releasing the same key twice.
      peer = nullptr;
      ok = EVP_PKEY_derive_set_peer(pctx, pkpeer) > 0;
    }
    // A context that accepted the peer holds its own reference, so the local one is dropped on
    // success and failure alike.
    EVP_PKEY_free(pkpeer);
  }
  ASN1_INTEGER_free(public_key);
  DH_free(peer);
  return ok;
}

// The ESDH algorithm carries a second algorithm, the key wrap, as its parameter. That inner one
// selects the cipher of the recipient's context, and the cipher in turn gives the KDF its output
// length and OID: with AES-128 key wrap, 16 bytes and the OID of that wrap.
bool set_shared_info(EVP_PKEY_CTX* pctx, CMS_RecipientInfo* ri) {
  X509_ALGOR* alg = nullptr;
  ASN1_OCTET_STRING* ukm = nullptr;
  if (!CMS_RecipientInfo_kari_get0_alg(ri, &alg, &ukm)) return false;
  if (OBJ_obj2nid(alg->algorithm) != NID_id_smime_alg_ESDH) {
    dh_raise(DH_F_DH_CMS_SET_SHARED_INFO, DH_R_KDF_PARAMETER_ERROR, source_path);
    return false;
  }
  if (derive_ctrl(pctx, EVP_PKEY_CTRL_DH_KDF_TYPE, EVP_PKEY_DH_KDF_X9_42, nullptr) <= 0 ||
      derive_ctrl(pctx, EVP_PKEY_CTRL_DH_KDF_MD, 0, const_cast<EVP_MD*>(EVP_sha1())) <= 0)
    return false;
  // The sequence's data is the complete DER of the inner algorithm, header included, so it can be
  // parsed directly.
  if (alg->parameter == nullptr || alg->parameter->type != V_ASN1_SEQUENCE) return false;
  const unsigned char* p = alg->parameter->value.sequence->data;
  X509_ALGOR* kekalg = d2i_X509_ALGOR(nullptr, &p, alg->parameter->value.sequence->length);
  EVP_CIPHER_CTX* kekctx = CMS_RecipientInfo_kari_get0_ctx(ri);
  const EVP_CIPHER* kekcipher =
      kekalg != nullptr ? EVP_get_cipherbyname(OBJ_nid2sn(OBJ_obj2nid(kekalg->algorithm)))
                        : nullptr;
  // The order counts: the cipher has to be selected, still without a key, before its parameters
  // are loaded and its key length is asked for. A cipher that is not in wrap mode ends the chain
  // before the context is touched.
  const bool ok =
      kekctx != nullptr && kekcipher != nullptr &&
      EVP_CIPHER_mode(kekcipher) == EVP_CIPH_WRAP_MODE &&
      EVP_EncryptInit_ex(kekctx, kekcipher, nullptr, nullptr, nullptr) &&
      EVP_CIPHER_asn1_to_param(kekctx, kekalg->parameter) > 0 &&
      derive_ctrl(pctx, EVP_PKEY_CTRL_DH_KDF_OUTLEN, EVP_CIPHER_CTX_key_length(kekctx), nullptr) >
          0 &&
      derive_ctrl(pctx, EVP_PKEY_CTRL_DH_KDF_OID, 0,
                  OBJ_nid2obj(EVP_CIPHER_type(kekcipher))) > 0 &&
      set_keying_material(pctx, ukm);
  X509_ALGOR_free(kekalg);
  return ok;
}

// The public value as a DER INTEGER in the originator's key bits.
bool publish_public_key(const EVP_PKEY* pkey, X509_ALGOR* talg, ASN1_BIT_STRING* pubkey) {
  ASN1_INTEGER* pub = BN_to_ASN1_INTEGER(static_cast<const DH*>(pkey->pkey)->pub_key, nullptr);
  if (pub == nullptr) return false;
  unsigned char* penc = nullptr;
  const int penclen = i2d_ASN1_INTEGER(pub, &penc);
  ASN1_INTEGER_free(pub);
  if (penclen <= 0) return false;
  // The bit string takes over penc, so it is not freed here.
  ASN1_STRING_set0(pubkey, penc, penclen);
  // The low three flag bits hold the number of unused bits. Zero there, together with BITS_LEFT,
  // makes the encoder keep each bit; otherwise it would work the count out from trailing zeros,
  // and a last byte of 0x08 would lose three bits.
  pubkey->flags &= ~(ASN1_STRING_FLAG_BITS_LEFT | 0x07);
  pubkey->flags |= ASN1_STRING_FLAG_BITS_LEFT;
  X509_ALGOR_set0(talg, OBJ_nid2obj(EVP_PKEY_DHX), V_ASN1_UNDEF, nullptr);
  return true;
}

// The derivation settings: X9.42 with SHA-1, as CMS asks.
bool settle_derivation(EVP_PKEY_CTX* pctx) {
  // The argument -2 asks for the current type and sets nothing. A caller's own choice is respected
  // only if it is X9.42; an unset type is changed to it.
  int kdf_type = derive_ctrl(pctx, EVP_PKEY_CTRL_DH_KDF_TYPE, -2, nullptr);
  const EVP_MD* kdf_md = nullptr;
  if (kdf_type <= 0 || derive_ctrl(pctx, EVP_PKEY_CTRL_GET_DH_KDF_MD, 0, &kdf_md) <= 0)
    return false;
  if (kdf_type == EVP_PKEY_DH_KDF_NONE) {
    kdf_type = EVP_PKEY_DH_KDF_X9_42;
    if (derive_ctrl(pctx, EVP_PKEY_CTRL_DH_KDF_TYPE, kdf_type, nullptr) <= 0) return false;
  } else if (kdf_type != EVP_PKEY_DH_KDF_X9_42) {
    return false;
  }
  if (kdf_md == nullptr)
    return derive_ctrl(pctx, EVP_PKEY_CTRL_DH_KDF_MD, 0, const_cast<EVP_MD*>(EVP_sha1())) > 0;
  // A digest chosen beforehand must be SHA-1, since set_shared_info uses no other when decrypting.
  return EVP_MD_type(kdf_md) == NID_sha1;
}

// The key-wrap algorithm, inside the parameter of id-smime-alg-ESDH.
bool set_agreement_algorithm(EVP_PKEY_CTX* pctx, CMS_RecipientInfo* ri) {
  X509_ALGOR* talg = nullptr;
  ASN1_OCTET_STRING* ukm = nullptr;
  if (!CMS_RecipientInfo_kari_get0_alg(ri, &talg, &ukm)) return false;
  EVP_CIPHER_CTX* ctx = CMS_RecipientInfo_kari_get0_ctx(ri);
  if (ctx == nullptr) return false;
  // The wrap cipher must already be in the recipient's context at this point; the OID and the key
  // length both come from it.
  const int wrap_nid = EVP_CIPHER_type(EVP_CIPHER_CTX_cipher(ctx));
  if (derive_ctrl(pctx, EVP_PKEY_CTRL_DH_KDF_OID, 0, OBJ_nid2obj(wrap_nid)) <= 0) return false;
  X509_ALGOR* wrap_alg = X509_ALGOR_new();
  unsigned char* penc = nullptr;
  int penclen = 0;
  bool ok = wrap_alg != nullptr && (wrap_alg->parameter = ASN1_TYPE_new()) != nullptr;
  if (ok) {
    wrap_alg->algorithm = OBJ_nid2obj(wrap_nid);
    ok = EVP_CIPHER_param_to_asn1(ctx, wrap_alg->parameter) > 0;
  }
  // A cipher without parameters leaves the type undefined. Removing it makes the encoding omit the
  // optional field.
  if (ok && ASN1_TYPE_get(wrap_alg->parameter) == NID_undef) {
    ASN1_TYPE_free(wrap_alg->parameter);
    wrap_alg->parameter = nullptr;
  }
  ok = ok &&
       derive_ctrl(pctx, EVP_PKEY_CTRL_DH_KDF_OUTLEN, EVP_CIPHER_CTX_key_length(ctx), nullptr) >
           0 &&
       set_keying_material(pctx, ukm) && (penclen = i2d_X509_ALGOR(wrap_alg, &penc)) > 0;
  ASN1_STRING* wrap_str = ok ? ASN1_STRING_new() : nullptr;
  if (wrap_str != nullptr) {
    ASN1_STRING_set0(wrap_str, penc, penclen);
    // Ownership moves from penc to wrap_str and then to talg. Clearing penc makes the CRYPTO_free
    // below matter only when the string could not be allocated.
    penc = nullptr;
    X509_ALGOR_set0(talg, OBJ_nid2obj(NID_id_smime_alg_ESDH), V_ASN1_SEQUENCE, wrap_str);
  }
  CRYPTO_free(penc, source_path, __LINE__);
  X509_ALGOR_free(wrap_alg);
  return wrap_str != nullptr;
}

}  // namespace

int dh_cms_decrypt(void* recipient_info) {
  auto* ri = static_cast<CMS_RecipientInfo*>(recipient_info);
  if (ri == nullptr) return 0;
  EVP_PKEY_CTX* pctx = CMS_RecipientInfo_get0_pkey_ctx(ri);
  if (pctx == nullptr) return 0;
  // A peer set by the caller beforehand is kept, and the originator's key is then not read at all.
  if (EVP_PKEY_CTX_get0_peerkey(pctx) == nullptr) {
    X509_ALGOR* alg = nullptr;
    ASN1_BIT_STRING* pubkey = nullptr;
    if (!CMS_RecipientInfo_kari_get0_orig_id(ri, &alg, &pubkey, nullptr, nullptr, nullptr) ||
        alg == nullptr || pubkey == nullptr || !set_peer_key(pctx, alg, pubkey)) {
      dh_raise(DH_F_DH_CMS_DECRYPT, DH_R_PEER_KEY_ERROR, source_path);
      return 0;
    }
  }
  if (!set_shared_info(pctx, ri)) {
    dh_raise(DH_F_DH_CMS_DECRYPT, DH_R_SHARED_INFO_ERROR, source_path);
    return 0;
  }
  return 1;
}

int dh_cms_encrypt(void* recipient_info) {
  auto* ri = static_cast<CMS_RecipientInfo*>(recipient_info);
  if (ri == nullptr) return 0;
  EVP_PKEY_CTX* pctx = CMS_RecipientInfo_get0_pkey_ctx(ri);
  if (pctx == nullptr) return 0;
  EVP_PKEY* pkey = EVP_PKEY_CTX_get0_pkey(pctx);
  X509_ALGOR* talg = nullptr;
  ASN1_BIT_STRING* pubkey = nullptr;
  if (pkey == nullptr ||
      !CMS_RecipientInfo_kari_get0_orig_id(ri, &talg, &pubkey, nullptr, nullptr, nullptr))
    return 0;
  const ASN1_OBJECT* aoid = nullptr;
  X509_ALGOR_get0(&aoid, nullptr, nullptr, talg);
  // A new algorithm points at the shared undefined object, so comparing pointers is enough. If the
  // originator's fields were filled in earlier, they stay as they are.
  if (aoid == OBJ_nid2obj(NID_undef) && !publish_public_key(pkey, talg, pubkey)) return 0;
  return settle_derivation(pctx) && set_agreement_algorithm(pctx, ri) ? 1 : 0;
}
