// The key-encoding records of X25519, X448, Ed25519 and Ed448: the raw key
// as the SubjectPublicKeyInfo bit string and, wrapped in an OCTET STRING,
// as the PKCS#8 private key; no parameters.
#include "crypto/ec/ec_local.h"
#include "crypto/ec/ecx_key.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/objects.h"

namespace {

constexpr const char source_path[] = "crypto/ec/ecx_ameth";

// The get0 call lends pointers into pubkey, so nothing is freed here. The algorithm identifier is
// handed on to ecx_key_op together with the key bytes.
int ecx_pub_decode(EVP_PKEY* pkey, X509_PUBKEY* pubkey) {
  const unsigned char* p = nullptr;
  int pklen = 0;
  X509_ALGOR* palg = nullptr;
  if (X509_PUBKEY_get0_param(nullptr, &p, &pklen, &palg, pubkey) != 1) return 0;
  return ecx_key_op(pkey, pkey->ameth->pkey_id, palg, p, static_cast<std::size_t>(pklen),
                    ecx_key_op_t::public_key);
}

int ecx_pub_encode(X509_PUBKEY* pk, const EVP_PKEY* pkey) {
  const ECX_KEY* key = ecx_key_of(pkey);
  if (key == nullptr) {
    ec_raise(EC_F_ECX_PUB_ENCODE, EC_R_INVALID_KEY, source_path, __LINE__);
    return 0;
  }
  const std::size_t len = ecx_key_length(pkey);
  // X509_PUBKEY_set0_param takes ownership of the buffer it is given, so it gets a copy and never
  // the key's own bytes.
  auto* penc = static_cast<unsigned char*>(CRYPTO_memdup(key->pubkey, len, source_path, __LINE__));
  if (penc == nullptr) {
    ec_raise(EC_F_ECX_PUB_ENCODE, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  // V_ASN1_UNDEF leaves the parameters out altogether instead of writing an ASN.1 NULL. Ownership
  // of penc passes only on success, so the failure branch must still free it.
  if (X509_PUBKEY_set0_param(pk, OBJ_nid2obj(pkey->ameth->pkey_id), V_ASN1_UNDEF, nullptr, penc,
                             static_cast<int>(len)) != 1) {
    CRYPTO_free(penc, source_path, __LINE__);
    ec_raise(EC_F_ECX_PUB_ENCODE, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  return 1;
}

// Returns 1 for equal, 0 for different and -2 when either side has no key. The length comes from a
// alone, so both must be of the same key type.
int ecx_pub_cmp(const EVP_PKEY* a, const EVP_PKEY* b) {
  const ECX_KEY* ka = ecx_key_of(a);
  const ECX_KEY* kb = ecx_key_of(b);
  if (ka == nullptr || kb == nullptr) return -2;
  return CRYPTO_memcmp(ka->pubkey, kb->pubkey, ecx_key_length(a)) == 0 ? 1 : 0;
}

int ecx_priv_decode(EVP_PKEY* pkey, const PKCS8_PRIV_KEY_INFO* p8) {
  const unsigned char* p = nullptr;
  int plen = 0;
  const X509_ALGOR* palg = nullptr;
  if (PKCS8_pkey_get0(nullptr, &p, &plen, &palg, p8) != 1) return 0;
  ASN1_OCTET_STRING* oct = d2i_ASN1_OCTET_STRING(nullptr, &p, plen);
  // If the inner OCTET STRING does not parse, ecx_key_op is called with null and length 0, and its
  // answer becomes the result.
  const int ok = oct == nullptr
                     ? ecx_key_op(pkey, pkey->ameth->pkey_id, palg, nullptr, 0, ecx_key_op_t::private_key)
                     : ecx_key_op(pkey, pkey->ameth->pkey_id, palg, oct->data,
                                  static_cast<std::size_t>(oct->length), ecx_key_op_t::private_key);
  // The decoded string holds private key bytes, so it is wiped as it is freed; null is accepted
  // here.
  ASN1_STRING_clear_free(oct);
  return ok;
}

int ecx_priv_encode(PKCS8_PRIV_KEY_INFO* p8, const EVP_PKEY* pkey) {
  const ECX_KEY* key = ecx_key_of(pkey);
  if (key == nullptr || key->privkey == nullptr) {
    ec_raise(EC_F_ECX_PRIV_ENCODE, EC_R_INVALID_PRIVATE_KEY, source_path, __LINE__);
    return 0;
  }
  // A stack string that merely borrows privkey for the encoder, so it must not be freed.
  ASN1_OCTET_STRING oct{};
  oct.type = V_ASN1_OCTET_STRING;
  oct.data = key->privkey;
  oct.length = static_cast<int>(ecx_key_length(pkey));
  unsigned char* penc = nullptr;
  // With penc null the encoder allocates the output. A 32-byte key becomes 34 bytes: tag 04,
  // length 20 hex, then the key. PKCS#8 puts this inside its own OCTET STRING, hence the double
  // wrapping.
  const int penclen = i2d_ASN1_OCTET_STRING(&oct, &penc);
  if (penclen < 0) {
    ec_raise(EC_F_ECX_PRIV_ENCODE, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  if (PKCS8_pkey_set0(p8, OBJ_nid2obj(pkey->ameth->pkey_id), 0, V_ASN1_UNDEF, nullptr, penc, penclen) != 1) {
    // On failure penc is still owned here and contains the private key, so it is cleared before
    // release.
    CRYPTO_clear_free(penc, static_cast<std::size_t>(penclen), source_path, __LINE__);
    ec_raise(EC_F_ECX_PRIV_ENCODE, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  return 1;
}

// The "%*s" with an empty string pads by indent spaces; the bytes go four columns deeper than
// their label.
int print_bytes(BIO* bp, const char* label, const unsigned char* data, std::size_t len, int indent) {
  return BIO_printf(bp, "%*s%s:\n", indent, "", label) > 0 && ASN1_buf_print(bp, data, len, indent + 4) == 1;
}

// Shared by both print slots. A missing key prints a placeholder line and still counts as success;
// 0 is returned only when output fails. The private form prints the private bytes first and then
// falls through to the public ones.
int ecx_key_print(BIO* bp, const EVP_PKEY* pkey, int indent, bool private_form) {
  const ECX_KEY* key = ecx_key_of(pkey);
  const char* name = OBJ_nid2ln(pkey->ameth->pkey_id);
  const std::size_t len = ecx_key_length(pkey);
  if (private_form) {
    if (key == nullptr || key->privkey == nullptr) {
      return BIO_printf(bp, "%*s<INVALID PRIVATE KEY>\n", indent, "") > 0 ? 1 : 0;
    }
    if (BIO_printf(bp, "%*s%s Private-Key:\n", indent, "", name) <= 0 ||
        print_bytes(bp, "priv", key->privkey, len, indent) == 0) {
      return 0;
    }
  } else {
    if (key == nullptr) return BIO_printf(bp, "%*s<INVALID PUBLIC KEY>\n", indent, "") > 0 ? 1 : 0;
    if (BIO_printf(bp, "%*s%s Public-Key:\n", indent, "", name) <= 0) return 0;
  }
  return print_bytes(bp, "pub", key->pubkey, len, indent);
}

int ecx_pub_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX*) {
  return ecx_key_print(bp, pkey, indent, false);
}

int ecx_priv_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX*) {
  return ecx_key_print(bp, pkey, indent, true);
}

// These key types have no parameters, so any two keys agree.
int ecx_param_cmp(const EVP_PKEY*, const EVP_PKEY*) { return 1; }

void ecx_free(EVP_PKEY* pkey) {
  auto* key = static_cast<ECX_KEY*>(pkey->pkey);
  if (key == nullptr) return;
  // The private bytes go first, since their pointer lives in the key structure. The length is
  // needed to wipe them; a public-only key has none.
  if (key->privkey != nullptr) {
    CRYPTO_secure_clear_free(key->privkey, ecx_key_length(pkey), source_path, __LINE__);
  }
  CRYPTO_free(key, source_path, __LINE__);
}

// The TLS key share of X25519 and X448 is the raw public key.
int ecx_ctrl(EVP_PKEY* pkey, int op, long arg1, void* arg2) {
  switch (op) {
    case ASN1_PKEY_CTRL_SET1_TLS_ENCPT:
      // A negative arg1 is turned into 0, because casting -1 to size_t would claim an enormous
      // buffer.
      return ecx_key_op(pkey, pkey->ameth->pkey_id, nullptr, static_cast<const unsigned char*>(arg2),
                        arg1 < 0 ? 0 : static_cast<std::size_t>(arg1), ecx_key_op_t::public_key);
    case ASN1_PKEY_CTRL_GET1_TLS_ENCPT: {
      const ECX_KEY* key = ecx_key_of(pkey);
      if (key == nullptr) return 0;
      const std::size_t len = ecx_key_length(pkey);
      // The caller receives its own copy through arg2 and has to free it; the return value is the
      // length, or 0 on failure.
      auto* copy = static_cast<unsigned char*>(CRYPTO_memdup(key->pubkey, len, source_path, __LINE__));
      if (copy == nullptr) return 0;
      *static_cast<unsigned char**>(arg2) = copy;
      return static_cast<int>(len);
    }
    default:
      // -2 is the EVP convention for an operation that is not supported, distinct from 0 for one
      // that failed.
      return -2;
  }
}

// Ed25519 and Ed448 sign the message itself: no digest.
int ecd_ctrl(EVP_PKEY*, int op, long, void* arg2) {
  if (op != ASN1_PKEY_CTRL_DEFAULT_MD_NID) return -2;
  *static_cast<int*>(arg2) = NID_undef;
  // 2 marks the default digest as mandatory, where 1 would be only a recommendation; with
  // NID_undef this means no digest may be chosen.
  return 2;
}

// Prepares ctx for ASN1_item_verify. The parameters must be absent, so an identifier with an
// explicit NULL is refused. Returning 2 tells the caller to carry on and verify with this context.
int ecd_item_verify(EVP_MD_CTX* ctx, const ASN1_ITEM*, void*, X509_ALGOR* sigalg, ASN1_BIT_STRING*,
                    EVP_PKEY* pkey) {
  const ASN1_OBJECT* obj = nullptr;
  int ptype = 0;
  X509_ALGOR_get0(&obj, &ptype, nullptr, sigalg);
  const int nid = OBJ_obj2nid(obj);
  if ((nid != EVP_PKEY_ED25519 && nid != EVP_PKEY_ED448) || ptype != V_ASN1_UNDEF) {
    ec_raise(EC_F_ECD_ITEM_VERIFY, EC_R_INVALID_ENCODING, source_path, __LINE__);
    return 0;
  }
  return EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) > 0 ? 2 : 0;
}

template <int Nid>
int ecd_item_sign(EVP_MD_CTX*, const ASN1_ITEM*, void*, X509_ALGOR* alg1, X509_ALGOR* alg2, ASN1_BIT_STRING*) {
  // A certificate states its signature algorithm twice, inside the signed part and beside the
  // signature, so both get the same identifier. alg2 is null for structures that have just one.
  X509_ALGOR_set0(alg1, OBJ_nid2obj(Nid), V_ASN1_UNDEF, nullptr);
  if (alg2 != nullptr) X509_ALGOR_set0(alg2, OBJ_nid2obj(Nid), V_ASN1_UNDEF, nullptr);
  // 3 tells ASN1_item_sign that the identifiers are already set and only the signing is left.
  return 3;
}

template <int Nid, int SecurityBits>
int ecd_sig_info_set(X509_SIG_INFO* siginf, const X509_ALGOR*, const ASN1_STRING*) {
  // NID_undef stands in the digest's place, as there is no separate one; the flag marks the
  // signature as usable in TLS.
  X509_SIG_INFO_set(siginf, NID_undef, Nid, SecurityBits, X509_SIG_INFO_TLS);
  return 1;
}

// Raw bytes arrive without an algorithm identifier, so null is passed where the decoders pass
// palg.
int ecx_set_priv_key(EVP_PKEY* pkey, const unsigned char* priv, size_t len) {
  return ecx_key_op(pkey, pkey->ameth->pkey_id, nullptr, priv, len, ecx_key_op_t::private_key);
}

int ecx_set_pub_key(EVP_PKEY* pkey, const unsigned char* pub, size_t len) {
  return ecx_key_op(pkey, pkey->ameth->pkey_id, nullptr, pub, len, ecx_key_op_t::public_key);
}

// Serves the usual two calls: a null out asks for the length, a second call fetches the bytes. For
// a 32-byte key, *len = 31 fails and stays 31, while *len = 64 succeeds and becomes 32.
int copy_raw(const unsigned char* from, std::size_t key_len, unsigned char* out, size_t* len) {
  if (out == nullptr) {
    *len = key_len;
    return 1;
  }
  // A missing key is noticed only here, so a length query on a public-only key succeeds for the
  // private part and the fetch then returns 0.
  if (from == nullptr || *len < key_len) return 0;
  for (std::size_t i = 0; i < key_len; ++i) out[i] = from[i];
  *len = key_len;
  return 1;
}

int ecx_get_priv_key(const EVP_PKEY* pkey, unsigned char* priv, size_t* len) {
  const ECX_KEY* key = ecx_key_of(pkey);
  return copy_raw(key != nullptr ? key->privkey : nullptr, ecx_key_length(pkey), priv, len);
}

int ecx_get_pub_key(const EVP_PKEY* pkey, unsigned char* pub, size_t* len) {
  const ECX_KEY* key = ecx_key_of(pkey);
  return copy_raw(key != nullptr ? key->pubkey : nullptr, ecx_key_length(pkey), pub, len);
}

// Turns a constant into a function of the type the size slots expect; the key is ignored, so it
// works without one.
template <int Size>
int fixed_size(const EVP_PKEY*) {
  return Size;
}

// The values that differ between the four records; everything else is filled in by ecx_record.
struct record_facts {
  int id;
  const char* pem_str;
  const char* info;
  int (*size)(const EVP_PKEY*);
  int (*bits)(const EVP_PKEY*);
  int (*security_bits)(const EVP_PKEY*);
};

constexpr EVP_PKEY_ASN1_METHOD ecx_record(const record_facts& f) {
  // Value-initialisation leaves each slot not assigned below null or zero.
  EVP_PKEY_ASN1_METHOD r{};
  r.pkey_id = f.id;
  r.pkey_base_id = f.id;
  r.pkey_flags = 0;
  r.pem_str = f.pem_str;
  r.info = f.info;
  r.pub_decode = ecx_pub_decode;
  r.pub_encode = ecx_pub_encode;
  r.pub_cmp = ecx_pub_cmp;
  r.pub_print = ecx_pub_print;
  r.priv_decode = ecx_priv_decode;
  r.priv_encode = ecx_priv_encode;
  r.priv_print = ecx_priv_print;
  r.pkey_size = f.size;
  r.pkey_bits = f.bits;
  r.pkey_security_bits = f.security_bits;
  r.param_cmp = ecx_param_cmp;
  r.pkey_free = ecx_free;
  r.pkey_ctrl = ecx_ctrl;
  r.set_priv_key = ecx_set_priv_key;
  r.set_pub_key = ecx_set_pub_key;
  r.get_priv_key = ecx_get_priv_key;
  r.get_pub_key = ecx_get_pub_key;
  return r;
}

// Starts from the common record and then overrides, so the order matters. Replacing pkey_ctrl also
// removes the TLS key share operations: ecd_ctrl answers them with -2.
template <int Nid, int SecurityBits>
constexpr EVP_PKEY_ASN1_METHOD ecd_record(const record_facts& f) {
  EVP_PKEY_ASN1_METHOD r = ecx_record(f);
  r.pkey_ctrl = ecd_ctrl;
  r.item_verify = ecd_item_verify;
  r.item_sign = ecd_item_sign<Nid>;
  r.siginf_set = ecd_sig_info_set<Nid, SecurityBits>;
  return r;
}

}  // namespace

// The three functions give size, bits and security bits, in that order. For key exchange the size
// is that of the shared secret, 32 bytes here.
constexpr EVP_PKEY_ASN1_METHOD ecx25519_asn1_meth = ecx_record(
    {EVP_PKEY_X25519, "X25519", "Tolvane X25519 algorithm", fixed_size<32>, fixed_size<253>, fixed_size<128>});
constexpr EVP_PKEY_ASN1_METHOD ecx448_asn1_meth = ecx_record(
    {EVP_PKEY_X448, "X448", "Tolvane X448 algorithm", fixed_size<56>, fixed_size<448>, fixed_size<224>});
// For the signing keys the size is that of a signature, not of a key: 64 bytes, twice the 32-byte
// key. The security level appears twice, as template argument for the signature info and as
// fixed_size for the key, and the two must agree.
constexpr EVP_PKEY_ASN1_METHOD ed25519_asn1_meth = ecd_record<EVP_PKEY_ED25519, 128>(
    {EVP_PKEY_ED25519, "ED25519", "Tolvane ED25519 algorithm", fixed_size<64>, fixed_size<253>, fixed_size<128>});
// 114 is the signature, two halves of 57 bytes, and 456 is 57·8 bits.
constexpr EVP_PKEY_ASN1_METHOD ed448_asn1_meth = ecd_record<EVP_PKEY_ED448, 224>(
    {EVP_PKEY_ED448, "ED448", "Tolvane ED448 algorithm", fixed_size<114>, fixed_size<456>, fixed_size<224>});
