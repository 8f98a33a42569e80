// Taking a PKCS#12 file apart: the key, the certificate that matches it
// and the other certificates.
#include "crypto/pkcs12/p12_local.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

// Splits a PKCS#12 structure into a private key, the certificate that belongs to it and the
// remaining certificates. PKCS12_parse checks the MAC first; parse_pk12 then unpacks the content
// infos and walks their bags through parse_bags and parse_bag, which call each other for nested
// bags. All levels of the walk fill the same two outputs, the key pointer and one list of
// certificates. The matching certificate is picked only after the walk, because a certificate may
// be stored ahead of its key.
constexpr const char source_path[] = "crypto/pkcs12/p12_kiss";

// The default argument is evaluated where raise is called, so the recorded line is the caller's
// and not this one.
void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  pkcs12_raise(func, reason, source_path, line);
}

void free_cert(X509* x) { X509_free(x); }
void free_bag(PKCS12_SAFEBAG* bag) { PKCS12_SAFEBAG_free(bag); }
void free_safe(PKCS7* p7) { PKCS7_free(p7); }

// An attribute value that is a string; other kinds hold no string record.
const ASN1_STRING* string_value(const ASN1_TYPE* value) {
  if (value == nullptr || value->type == V_ASN1_BOOLEAN || value->type == V_ASN1_NULL ||
      value->type == V_ASN1_OBJECT)
    return nullptr;
  return value->value.asn1_string;
}

bool parse_bags(const STACK_OF(PKCS12_SAFEBAG)* bags, const char* pass, int passlen, EVP_PKEY** pkey,
                STACK_OF(X509)* ocerts);

bool take_key(const PKCS8_PRIV_KEY_INFO* p8, EVP_PKEY** pkey) { return (*pkey = EVP_PKCS82PKEY(p8)) != nullptr; }

bool parse_cert(const PKCS12_SAFEBAG* bag, STACK_OF(X509)* ocerts) {
  // A certificate bag of another kind, such as an SDSI one, is passed over and does not fail the
  // parse.
  if (PKCS12_SAFEBAG_get_bag_nid(bag) != NID_x509Certificate) return true;
  X509* x509 = PKCS12_SAFEBAG_get1_cert(bag);
  if (x509 == nullptr) return false;
  const ASN1_STRING* lkid = string_value(PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID));
  const ASN1_STRING* fname = string_value(PKCS12_SAFEBAG_get0_attr(bag, NID_friendlyName));
  bool ok = lkid == nullptr || X509_keyid_set1(x509, lkid->data, lkid->length);
  if (ok && fname != nullptr) {
    unsigned char* data = nullptr;
    const int len = ASN1_STRING_to_UTF8(&data, fname);
    // A friendly name that cannot be converted is ignored and the certificate is kept without an
    // alias; a converted name that cannot be stored does fail the bag.
    if (len >= 0) {
      ok = X509_alias_set1(x509, data, len) != 0;
      CRYPTO_free(data, source_path, __LINE__);
    }
  }
  if (!ok || sk_X509_push(ocerts, x509) <= 0) {
    X509_free(x509);
    return false;
  }
  return true;
}

bool parse_bag(const PKCS12_SAFEBAG* bag, const char* pass, int passlen, EVP_PKEY** pkey, STACK_OF(X509)* ocerts) {
  // Only the first key is taken. Later key bags succeed without being decrypted, as do all key
  // bags when the caller passed no pkey.
  const bool key_wanted = pkey != nullptr && *pkey == nullptr;
  switch (PKCS12_SAFEBAG_get_nid(bag)) {
    case NID_keyBag:
      return !key_wanted || take_key(PKCS12_SAFEBAG_get0_p8inf(bag), pkey);
    case NID_pkcs8ShroudedKeyBag: {
      if (!key_wanted) return true;
      PKCS8_PRIV_KEY_INFO* p8 = PKCS12_decrypt_skey(bag, pass, passlen);
      if (p8 == nullptr) return false;
      const bool ok = take_key(p8, pkey);
      PKCS8_PRIV_KEY_INFO_free(p8);
      return ok;
    }
    case NID_certBag:
      return parse_cert(bag, ocerts);
    case NID_safeContentsBag:
      return parse_bags(PKCS12_SAFEBAG_get0_safes(bag), pass, passlen, pkey, ocerts);
    default:
      return true;
  }
}

bool parse_bags(const STACK_OF(PKCS12_SAFEBAG)* bags, const char* pass, int passlen, EVP_PKEY** pkey,
                STACK_OF(X509)* ocerts) {
  for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
    if (!parse_bag(sk_PKCS12_SAFEBAG_value(bags, i), pass, passlen, pkey, ocerts)) return false;
  }
  return true;
}

bool parse_pk12(PKCS12* p12, const char* pass, int passlen, EVP_PKEY** pkey, STACK_OF(X509)* ocerts) {
  STACK_OF(PKCS7)* asafes = PKCS12_unpack_authsafes(p12);
  if (asafes == nullptr) return false;
  bool ok = true;
  for (int i = 0; ok && i < sk_PKCS7_num(asafes); ++i) {
    PKCS7* p7 = sk_PKCS7_value(asafes, i);
    STACK_OF(PKCS12_SAFEBAG)* bags;
    const int bagnid = OBJ_obj2nid(p7->type);
    if (bagnid == NID_pkcs7_data) {
      bags = PKCS12_unpack_p7data(p7);
    } else if (bagnid == NID_pkcs7_encryptedData) {
      bags = PKCS12_unpack_p7encdata(p7, pass, passlen);
    } else {
      // Content infos of other types are skipped without failing the parse. No bags were unpacked,
      // so the free at the end of the loop body must not be reached.
      continue;
    }
    ok = bags != nullptr && parse_bags(bags, pass, passlen, pkey, ocerts);
    sk_PKCS12_SAFEBAG_pop_free(bags, free_bag);
  }
  sk_PKCS7_pop_free(asafes, free_safe);
  return ok;
}

}  // namespace

extern "C" int PKCS12_parse(PKCS12* p12, const char* pass, EVP_PKEY** pkey, X509** cert, STACK_OF(X509)** ca) {
  if (pkey != nullptr) *pkey = nullptr;
  if (cert != nullptr) *cert = nullptr;
  if (p12 == nullptr) {
    raise(PKCS12_F_PKCS12_PARSE, PKCS12_R_INVALID_NULL_PKCS12_POINTER);
    return 0;
  }
  STACK_OF(X509)* ocerts = nullptr;
  X509* x = nullptr;
  // Without a pass phrase the file may have been made with none or with
  // the empty one: the one that verifies is used.
  if (pass == nullptr || *pass == '\0') {
    // The form that verifies is kept in pass, since the same form must also decrypt the bags
    // below.
    if (PKCS12_verify_mac(p12, nullptr, 0)) {
      pass = nullptr;
    } else if (PKCS12_verify_mac(p12, "", 0)) {
      pass = "";
    } else {
      raise(PKCS12_F_PKCS12_PARSE, PKCS12_R_MAC_VERIFY_FAILURE);
      goto err;
    }
  } else if (!PKCS12_verify_mac(p12, pass, -1)) {
    raise(PKCS12_F_PKCS12_PARSE, PKCS12_R_MAC_VERIFY_FAILURE);
    goto err;
  }
  if ((ocerts = sk_X509_new_null()) == nullptr) {
    raise(PKCS12_F_PKCS12_PARSE, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  if (!parse_pk12(p12, pass, -1, pkey, ocerts)) {
    raise(PKCS12_F_PKCS12_PARSE, PKCS12_R_PARSE_ERROR);
    goto err;
  }
  // From the end: the first certificate matching the key is the one.
  while ((x = sk_X509_pop(ocerts)) != nullptr) {
    // Without a key, or without a place for its certificate, no match is tried and every
    // certificate counts as one of the others.
    if (pkey != nullptr && *pkey != nullptr && cert != nullptr && *cert == nullptr) {
      // Mismatches are normal during this search, so the errors they raise are dropped back to the
      // mark while earlier ones stay queued.
      ERR_set_mark();
      if (X509_check_private_key(x, *pkey)) {
        *cert = x;
        x = nullptr;
      }
      ERR_pop_to_mark();
    }
    // A list the caller already has is appended to. Popping reverses the order: from A, B, C with
    // B matching the key, ca receives C and then A.
    if (ca != nullptr && x != nullptr) {
      if (*ca == nullptr && (*ca = sk_X509_new_null()) == nullptr) goto err;
      if (sk_X509_push(*ca, x) <= 0) goto err;
      x = nullptr;
    }
    X509_free(x);
  }
  sk_X509_free(ocerts);
  return 1;
err:
  // Both outputs were cleared on entry, so whatever they hold here was made by this call and is
  // released by it.
  if (pkey != nullptr) {
    EVP_PKEY_free(*pkey);
    *pkey = nullptr;
  }
  if (cert != nullptr) {
    X509_free(*cert);
    *cert = nullptr;
  }
  X509_free(x);
  sk_X509_pop_free(ocerts, free_cert);
  return 0;
}
