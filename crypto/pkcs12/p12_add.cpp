// Packing bag lists into the PKCS#7 contents of the authenticated safe,
// plain or encrypted, and the safe itself.
#include "crypto/pkcs12/p12_local.h"
#include "tolvane/objects.h"

namespace {

// Wraps bag lists in PKCS#7 contents and reads them back. A plain content holds the encoded list
// in an octet string; an encrypted one also carries the algorithm that unlocks it.
// PKCS12_pack_authsafes then encodes the list of such contents into the PKCS12 record's own data
// content. The unpack functions run the same steps in reverse and return null on failure.
constexpr const char source_path[] = "crypto/pkcs12/p12_add";

// The default argument is evaluated where raise is called, so the error carries the caller's line,
// not this one.
void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  pkcs12_raise(func, reason, source_path, line);
}

bool is_data(const PKCS7* p7) { return OBJ_obj2nid(p7->type) == NID_pkcs7_data; }

// A data content whose optional octet string is absent holds nothing to
// decode.
void* unpack_data(const PKCS7* p7, const ASN1_ITEM* it, int func) {
  if (!is_data(p7)) {
    raise(func, PKCS12_R_CONTENT_TYPE_NOT_DATA);
    return nullptr;
  }
  if (p7->d.data == nullptr) {
    raise(func, PKCS12_R_DECODE_ERROR);
    return nullptr;
  }
  // The item decides what the returned pointer really is, so each caller must cast to the type
  // matching the item it passed.
  return ASN1_item_unpack(p7->d.data, it);
}

}  // namespace

// The bags are only encoded here, so the caller keeps the list and must still free it, as
// PKCS12_create does.
extern "C" PKCS7* PKCS12_pack_p7data(STACK_OF(PKCS12_SAFEBAG)* sk) {
  PKCS7* p7 = PKCS7_new();
  if (p7 == nullptr) {
    raise(PKCS12_F_PKCS12_PACK_P7DATA, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // The type object tells which member of the union d is in use, so it is set together with
  // d.data.
  p7->type = OBJ_nid2obj(NID_pkcs7_data);
  if ((p7->d.data = ASN1_OCTET_STRING_new()) == nullptr) {
    raise(PKCS12_F_PKCS12_PACK_P7DATA, ERR_R_MALLOC_FAILURE);
    PKCS7_free(p7);
    return nullptr;
  }
  if (ASN1_item_pack(sk, PKCS12_SAFEBAGS_item(), &p7->d.data) == nullptr) {
    raise(PKCS12_F_PKCS12_PACK_P7DATA, PKCS12_R_CANT_PACK_STRUCTURE);
    PKCS7_free(p7);
    return nullptr;
  }
  return p7;
}

extern "C" STACK_OF(PKCS12_SAFEBAG)* PKCS12_unpack_p7data(PKCS7* p7) {
  return static_cast<STACK_OF(PKCS12_SAFEBAG)*>(
      unpack_data(p7, PKCS12_SAFEBAGS_item(), PKCS12_F_PKCS12_UNPACK_P7DATA));
}

extern "C" PKCS7* PKCS12_pack_p7encdata(int pbe_nid, const char* pass, int passlen, unsigned char* salt,
                                        int saltlen, int iter, STACK_OF(PKCS12_SAFEBAG)* bags) {
  PKCS7* p7 = PKCS7_new();
  if (p7 == nullptr) {
    raise(PKCS12_F_PKCS12_PACK_P7ENCDATA, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  if (!PKCS7_set_type(p7, NID_pkcs7_encryptedData)) {
    raise(PKCS12_F_PKCS12_PACK_P7ENCDATA, PKCS12_R_ERROR_SETTING_ENCRYPTED_DATA_TYPE);
    PKCS7_free(p7);
    return nullptr;
  }
  // An identifier that names a cipher asks for PBES2 with it.
  const EVP_CIPHER* cipher = EVP_get_cipherbyname(OBJ_nid2sn(pbe_nid));
  // For example, NID_aes_256_cbc names a cipher and takes the first branch, while
  // NID_pbeWithSHA1And3_KeyTripleDES_CBC names a whole scheme and takes the second.
  X509_ALGOR* pbe = cipher != nullptr ? PKCS5_pbe2_set(cipher, iter, salt, saltlen)
                                      : PKCS5_pbe_set(pbe_nid, iter, salt, saltlen);
  if (pbe == nullptr) {
    raise(PKCS12_F_PKCS12_PACK_P7ENCDATA, ERR_R_MALLOC_FAILURE);
    PKCS7_free(p7);
    return nullptr;
  }
  PKCS7_ENC_CONTENT* enc = p7->d.encrypted->enc_data;
  // PKCS7_set_type has already filled in the encrypted content, so the old algorithm and octet
  // string are freed before their pointers are overwritten.
  X509_ALGOR_free(enc->algorithm);
  // From here p7 owns pbe, and the failure path below releases it through PKCS7_free alone.
  enc->algorithm = pbe;
  ASN1_OCTET_STRING_free(enc->enc_data);
  // Encrypting with the very identifier stored above keeps the recorded salt and count equal to
  // those used. The final 1 asks for the plain encoding to be wiped.
  enc->enc_data = PKCS12_item_i2d_encrypt(pbe, PKCS12_SAFEBAGS_item(), pass, passlen, bags, 1);
  if (enc->enc_data == nullptr) {
    raise(PKCS12_F_PKCS12_PACK_P7ENCDATA, PKCS12_R_ENCRYPT_ERROR);
    PKCS7_free(p7);
    return nullptr;
  }
  return p7;
}

extern "C" STACK_OF(PKCS12_SAFEBAG)* PKCS12_unpack_p7encdata(PKCS7* p7, const char* pass, int passlen) {
  // A content of another type gives null with no error raised, unlike PKCS12_unpack_p7data.
  if (OBJ_obj2nid(p7->type) != NID_pkcs7_encryptedData) return nullptr;
  // Absent contents reach the decryption as an absent octet string.
  const PKCS7_ENC_CONTENT* enc = p7->d.encrypted != nullptr ? p7->d.encrypted->enc_data : nullptr;
  // A null octet string makes PKCS12_item_decrypt_d2i raise and return before it reads the
  // algorithm, so both may be null here.
  return static_cast<STACK_OF(PKCS12_SAFEBAG)*>(
      PKCS12_item_decrypt_d2i(enc != nullptr ? enc->algorithm : nullptr, PKCS12_SAFEBAGS_item(), pass, passlen,
                              enc != nullptr ? enc->enc_data : nullptr, 1));
}

extern "C" int PKCS12_pack_authsafes(PKCS12* p12, STACK_OF(PKCS7)* safes) {
  // Only a data content holds an octet string to write into.
  if (!is_data(p12->authsafes)) {
    raise(0, PKCS12_R_CONTENT_TYPE_NOT_DATA);
    return 0;
  }
  // The encoding goes into the octet string the record already has; safes stays with the caller.
  return ASN1_item_pack(safes, PKCS12_AUTHSAFES_item(), &p12->authsafes->d.data) != nullptr ? 1 : 0;
}

extern "C" STACK_OF(PKCS7)* PKCS12_unpack_authsafes(const PKCS12* p12) {
  return static_cast<STACK_OF(PKCS7)*>(
      unpack_data(p12->authsafes, PKCS12_AUTHSAFES_item(), PKCS12_F_PKCS12_UNPACK_AUTHSAFES));
}
