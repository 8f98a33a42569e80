// ECDH key agreement in CMS: the recipient side sets the originator's key
// as the peer and the X9.63 derivation from the key-encryption algorithm;
// the originator side writes its public key and that algorithm.
#include "crypto/ec/ec_ameth_local.h"

#include "crypto/evp/pkey_local.h"
#include "tolvane/cms.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

// Prepares a key-agreement context for a CMS recipient in either direction, without deriving a key
// itself. Both paths leave the context with X9.63 selected, a digest, a cofactor mode, an output
// length and the encoded shared information. The two sides must arrive at identical settings, so
// what the originator writes into the recipient info is what the recipient reads back.
// eckey_cms_envelope chooses the direction.
constexpr const char source_path[] = "crypto/ec/ec_ameth_cms";

// The originator's key as the context's peer: its parameters from the
// algorithm, or the recipient's own when absent or NULL.
bool set_peer_key(EVP_PKEY_CTX* pctx, const X509_ALGOR* alg, const ASN1_BIT_STRING* pubkey) {
  const ASN1_OBJECT* aoid = nullptr;
  int atype = V_ASN1_UNDEF;
  const void* aval = nullptr;
  X509_ALGOR_get0(&aoid, &atype, &aval, alg);
  if (OBJ_obj2nid(aoid) != EVP_PKEY_EC) return false;
  EC_KEY* peer = nullptr;
  // Without explicit parameters the originator is taken to use the recipient's curve, so a context
  // lacking an own key with a group cannot proceed.
  if (atype == V_ASN1_UNDEF || atype == V_ASN1_NULL) {
    const EVP_PKEY* own = EVP_PKEY_CTX_get0_pkey(pctx);
    const EC_GROUP* group = own == nullptr || own->pkey == nullptr
                                ? nullptr
                                : EC_KEY_get0_group(static_cast<const EC_KEY*>(own->pkey));
    if (group == nullptr || (peer = EC_KEY_new()) == nullptr) return false;
    if (!EC_KEY_set_group(peer, group)) {
      EC_KEY_free(peer);
      return false;
    }
  } else if ((peer = eckey_type2param(atype, aval)) == nullptr) {
    return false;
  }
  const unsigned char* p = pubkey->data;
  // The point can be decoded just because peer already carries a group, which is why the
  // parameters are settled first. An empty bit string is refused here.
  if (p == nullptr || pubkey->length <= 0 || o2i_ECPublicKey(&peer, &p, pubkey->length) == nullptr) {
    EC_KEY_free(peer);
    return false;
  }
  EVP_PKEY* peer_pkey = EVP_PKEY_new();
  // Once assigned, peer belongs to peer_pkey and must not be freed separately; until then both
  // need their own release, as in this failure branch.
  if (peer_pkey == nullptr || !EVP_PKEY_assign(peer_pkey, EVP_PKEY_EC, peer)) {
    EVP_PKEY_free(peer_pkey);
    EC_KEY_free(peer);
    return false;
  }
  const bool ok = EVP_PKEY_derive_set_peer(pctx, peer_pkey) > 0;
  // The context takes its own reference to the peer, so the local one is dropped on success and
  // failure alike.
  EVP_PKEY_free(peer_pkey);
  return ok;
}

// The KDF identifier names the digest and the scheme, which picks the
// cofactor mode.
bool set_kdf_parameters(EVP_PKEY_CTX* pctx, int kdf_nid) {
  int md_nid = NID_undef, scheme = NID_undef;
  // For example, the standard single-pass scheme with SHA-256 splits into the SHA-256 digest and
  // NID_dh_std_kdf, which becomes cofactor mode 0.
  if (kdf_nid == NID_undef || !OBJ_find_sigid_algs(kdf_nid, &md_nid, &scheme)) return false;
  int cofactor_mode;
  if (scheme == NID_dh_std_kdf)
    cofactor_mode = 0;
  else if (scheme == NID_dh_cofactor_kdf)
    cofactor_mode = 1;
  else
    return false;
  // An unavailable digest gives null here and is caught in the chain below before it is used.
  const EVP_MD* md = EVP_get_digestbyname(OBJ_nid2sn(md_nid));
  return EVP_PKEY_CTX_set_ecdh_cofactor_mode(pctx, cofactor_mode) > 0 &&
         EVP_PKEY_CTX_set_ecdh_kdf_type(pctx, EVP_PKEY_ECDH_KDF_X9_63) > 0 && md != nullptr &&
         EVP_PKEY_CTX_set_ecdh_kdf_md(pctx, md) > 0;
}

// The derivation's output length and shared information come from the key
// wrap: its cipher, its key length and the recipient's keying material.
bool set_wrap_shared_info(EVP_PKEY_CTX* pctx, X509_ALGOR* wrap_alg, ASN1_OCTET_STRING* ukm, int keylen) {
  unsigned char* der = nullptr;
  const int len = CMS_SharedInfo_encode(&der, wrap_alg, ukm, keylen);
  // keylen is in bytes, so a 256-bit wrapping key asks the KDF for 32 bytes. The set0 call comes
  // last because its success hands der to the context; an earlier failure leaves the buffer to be
  // freed here.
  if (len <= 0 || EVP_PKEY_CTX_set_ecdh_kdf_outlen(pctx, keylen) <= 0 ||
      EVP_PKEY_CTX_set0_ecdh_kdf_ukm(pctx, der, len) <= 0) {
    CRYPTO_free(der, source_path, __LINE__);
    return false;
  }
  return true;
}

bool set_shared_info(EVP_PKEY_CTX* pctx, CMS_RecipientInfo* ri) {
  X509_ALGOR* alg = nullptr;
  ASN1_OCTET_STRING* ukm = nullptr;
  if (!CMS_RecipientInfo_kari_get0_alg(ri, &alg, &ukm) || alg == nullptr) return false;
  // The algorithm identifier is nested: its OID names the KDF scheme, and its parameter is a
  // SEQUENCE holding the wrap algorithm decoded further down.
  if (!set_kdf_parameters(pctx, OBJ_obj2nid(alg->algorithm))) {
    ec_raise(EC_F_ECDH_CMS_SET_SHARED_INFO, EC_R_KDF_PARAMETER_ERROR, source_path, __LINE__);
    return false;
  }
  if (alg->parameter == nullptr || alg->parameter->type != V_ASN1_SEQUENCE) return false;
  const ASN1_STRING* seq = alg->parameter->value.sequence;
  // The decoder advances the pointer it is given, so a copy is passed and the string's own data
  // pointer stays intact.
  const unsigned char* p = seq->data;
  X509_ALGOR* wrap_alg = d2i_X509_ALGOR(nullptr, &p, seq->length);
  if (wrap_alg == nullptr) return false;
  EVP_CIPHER_CTX* kekctx = CMS_RecipientInfo_kari_get0_ctx(ri);
  const EVP_CIPHER* cipher = EVP_get_cipherbyname(OBJ_nid2sn(OBJ_obj2nid(wrap_alg->algorithm)));
  // A cipher not in wrap mode is refused. It is initialised without a key, which is still to be
  // derived, but this has to come before the parameters are loaded and the key length is read from
  // kekctx.
  const bool ok = kekctx != nullptr && cipher != nullptr && EVP_CIPHER_mode(cipher) == EVP_CIPH_WRAP_MODE &&
                  EVP_EncryptInit_ex(kekctx, cipher, nullptr, nullptr, nullptr) &&
                  EVP_CIPHER_asn1_to_param(kekctx, wrap_alg->parameter) > 0 &&
                  set_wrap_shared_info(pctx, wrap_alg, ukm, EVP_CIPHER_CTX_key_length(kekctx));
  X509_ALGOR_free(wrap_alg);
  return ok;
}

int ecdh_cms_decrypt(CMS_RecipientInfo* ri) {
  EVP_PKEY_CTX* pctx = CMS_RecipientInfo_get0_pkey_ctx(ri);
  if (pctx == nullptr) return 0;
  // A peer set beforehand is kept and the originator field is not consulted. Otherwise the message
  // must carry the originator's public key itself, since other identifier forms leave alg or
  // pubkey null.
  if (EVP_PKEY_CTX_get0_peerkey(pctx) == nullptr) {
    X509_ALGOR* alg = nullptr;
    ASN1_BIT_STRING* pubkey = nullptr;
    if (!CMS_RecipientInfo_kari_get0_orig_id(ri, &alg, &pubkey, nullptr, nullptr, nullptr) || alg == nullptr ||
        pubkey == nullptr || !set_peer_key(pctx, alg, pubkey)) {
      ec_raise(EC_F_ECDH_CMS_DECRYPT, EC_R_PEER_KEY_ERROR, source_path, __LINE__);
      return 0;
    }
  }
  if (!set_shared_info(pctx, ri)) {
    ec_raise(EC_F_ECDH_CMS_DECRYPT, EC_R_SHARED_INFO_ERROR, source_path, __LINE__);
    return 0;
  }
  return 1;
}

// The originator's public point, when the recipient info has none yet.
bool set_originator_key(EVP_PKEY* pkey, X509_ALGOR* talg, ASN1_BIT_STRING* pubkey) {
  const ASN1_OBJECT* aoid = nullptr;
  X509_ALGOR_get0(&aoid, nullptr, nullptr, talg);
  // An algorithm already filled in means the key was written earlier, so it is left alone and
  // counts as success.
  if (OBJ_obj2nid(aoid) != NID_undef) return true;
  const auto* ec = static_cast<const EC_KEY*>(pkey->pkey);
  unsigned char* penc = nullptr;
  const size_t penclen = EC_KEY_key2buf(ec, EC_KEY_get_conv_form(ec), &penc, nullptr);
  if (penclen == 0) return false;
  // The bit string takes over penc, so there is no free here.
  ASN1_STRING_set0(pubkey, penc, static_cast<int>(penclen));
  // Clears the unused-bits count and then marks it as explicit, so zero unused bits are encoded.
  // Otherwise the encoder would derive the count from trailing zero bits, and a point ending in
  // byte 0x40 would be written with 6 unused bits.
  pubkey->flags &= ~(ASN1_STRING_FLAG_BITS_LEFT | 0x07);
  pubkey->flags |= ASN1_STRING_FLAG_BITS_LEFT;
  // The parameters are left out, which set_peer_key reads as the recipient's own curve.
  return X509_ALGOR_set0(talg, OBJ_nid2obj(EVP_PKEY_EC), V_ASN1_UNDEF, nullptr) != 0;
}

// The key-wrap algorithm of the recipient's wrap context, with its
// parameters (none when they come out empty).
X509_ALGOR* wrap_algorithm(EVP_CIPHER_CTX* kekctx) {
  X509_ALGOR* wrap_alg = X509_ALGOR_new();
  if (wrap_alg == nullptr) return nullptr;
  wrap_alg->algorithm = OBJ_nid2obj(EVP_CIPHER_type(EVP_CIPHER_CTX_cipher(kekctx)));
  wrap_alg->parameter = ASN1_TYPE_new();
  if (wrap_alg->parameter == nullptr || EVP_CIPHER_param_to_asn1(kekctx, wrap_alg->parameter) <= 0) {
    X509_ALGOR_free(wrap_alg);
    return nullptr;
  }
  // A value that was not filled in has type 0, which equals NID_undef. The pointer must be null
  // for the encoder to omit the field.
  if (ASN1_TYPE_get(wrap_alg->parameter) == NID_undef) {
    ASN1_TYPE_free(wrap_alg->parameter);
    wrap_alg->parameter = nullptr;
  }
  return wrap_alg;
}

// The recipient's wrap context must already have its cipher, since the wrap algorithm and key
// length are read from it. The originator key is written first, and the steps after it may still
// fail.
int ecdh_cms_encrypt(CMS_RecipientInfo* ri) {
  EVP_PKEY_CTX* pctx = CMS_RecipientInfo_get0_pkey_ctx(ri);
  if (pctx == nullptr) return 0;
  EVP_PKEY* pkey = EVP_PKEY_CTX_get0_pkey(pctx);
  X509_ALGOR* talg = nullptr;
  ASN1_BIT_STRING* pubkey = nullptr;
  if (pkey == nullptr || !CMS_RecipientInfo_kari_get0_orig_id(ri, &talg, &pubkey, nullptr, nullptr, nullptr) ||
      talg == nullptr || pubkey == nullptr || !set_originator_key(pkey, talg, pubkey))
    return 0;
  // Only the plain agreement can be turned into X9.63 here.
  if (EVP_PKEY_CTX_get_ecdh_kdf_type(pctx) != EVP_PKEY_ECDH_KDF_NONE ||
      EVP_PKEY_CTX_set_ecdh_kdf_type(pctx, EVP_PKEY_ECDH_KDF_X9_63) <= 0)
    return 0;
  const EVP_MD* kdf_md = nullptr;
  if (EVP_PKEY_CTX_get_ecdh_kdf_md(pctx, &kdf_md) <= 0) return 0;
  // SHA-1 is the default when the caller chose no digest, and it is stored in the context so that
  // the derivation matches the identifier written below.
  if (kdf_md == nullptr && ((kdf_md = EVP_sha1()) == nullptr || EVP_PKEY_CTX_set_ecdh_kdf_md(pctx, kdf_md) <= 0))
    return 0;
  const int cofactor_mode = EVP_PKEY_CTX_get_ecdh_cofactor_mode(pctx);
  if (cofactor_mode < 0) return 0;
  int kdf_nid = NID_undef;
  // The reverse of the lookup in set_kdf_parameters: digest and cofactor mode together select one
  // scheme identifier, and a pair without one fails.
  if (!OBJ_find_sigid_by_algs(&kdf_nid, EVP_MD_type(kdf_md), cofactor_mode == 0 ? NID_dh_std_kdf : NID_dh_cofactor_kdf))
    return 0;
  X509_ALGOR* alg = nullptr;
  ASN1_OCTET_STRING* ukm = nullptr;
  EVP_CIPHER_CTX* kekctx = CMS_RecipientInfo_kari_get0_ctx(ri);
  if (!CMS_RecipientInfo_kari_get0_alg(ri, &alg, &ukm) || alg == nullptr || kekctx == nullptr) return 0;
  X509_ALGOR* wrap_alg = wrap_algorithm(kekctx);
  if (wrap_alg == nullptr) return 0;
  int ok = 0;
  unsigned char* der = nullptr;
  int len = 0;
  ASN1_STRING* wrap_str = nullptr;
  if (set_wrap_shared_info(pctx, wrap_alg, ukm, EVP_CIPHER_CTX_key_length(kekctx)) &&
      (len = i2d_X509_ALGOR(wrap_alg, &der)) > 0 && (wrap_str = ASN1_STRING_new()) != nullptr) {
    ASN1_STRING_set0(wrap_str, der, len);
    // wrap_str now owns the buffer, and clearing der keeps the common free below from releasing it
    // twice.
    der = nullptr;
    ok = X509_ALGOR_set0(alg, OBJ_nid2obj(kdf_nid), V_ASN1_SEQUENCE, wrap_str);
    // alg takes wrap_str just when the call succeeds, so a failure leaves it to be freed here.
    if (!ok) ASN1_STRING_free(wrap_str);
  }
  CRYPTO_free(der, source_path, __LINE__);
  X509_ALGOR_free(wrap_alg);
  return ok;
}

}  // namespace

int eckey_cms_envelope(void* info, long direction) {
  // Direction 1 is the recipient and 0 the originator; other values give -2 for unsupported,
  // distinct from the 0 of a failure.
  if (direction != 0 && direction != 1) return -2;
  auto* ri = static_cast<CMS_RecipientInfo*>(info);
  if (ri == nullptr) return 0;
  return direction == 1 ? ecdh_cms_decrypt(ri) : ecdh_cms_encrypt(ri);
}
