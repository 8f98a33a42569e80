// Building a PKCS#12 file from a key, its certificate and CA certificates,
// and the building blocks it is made of.
#include "crypto/pkcs12/p12_local.h"
#include "tolvane/objects.h"

namespace {

// Assembles a PKCS#12 file in layers: certificates and keys become bags, bag lists become safes,
// and the safes are packed into one record. PKCS12_create runs the whole chain, certificates first
// and the key in a safe of its own, then adds the MAC. The PKCS12_add functions are its steps and
// can be called alone; those that append create the list on first use and remove it again if that
// same call fails. A bag or safe belongs to the list once it has been pushed.
constexpr const char source_path[] = "crypto/pkcs12/p12_crt";

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  pkcs12_raise(func, reason, source_path, line);
}

// These wrappers give the pop_free calls a plain function to run on each element.
void free_bag(PKCS12_SAFEBAG* bag) { PKCS12_SAFEBAG_free(bag); }
void free_safe(PKCS7* p7) { PKCS7_free(p7); }

// Appends to the list at *pbags, made here when it holds none (and gone
// again when the append fails); no address means no list.
bool add_bag(STACK_OF(PKCS12_SAFEBAG)** pbags, PKCS12_SAFEBAG* bag) {
  if (pbags == nullptr) return true;
  bool made = false;
  if (*pbags == nullptr) {
    if ((*pbags = sk_PKCS12_SAFEBAG_new_null()) == nullptr) return false;
    made = true;
  }
  if (sk_PKCS12_SAFEBAG_push(*pbags, bag) > 0) return true;
  // Only a list made by this call is undone; a caller's list keeps its earlier bags. The bag is
  // not freed here, so the caller must do it.
  if (made) {
    sk_PKCS12_SAFEBAG_free(*pbags);
    *pbags = nullptr;
  }
  return false;
}

// The key object's own attribute of that kind, copied onto the bag.
bool copy_bag_attr(PKCS12_SAFEBAG* bag, EVP_PKEY* pkey, int nid) {
  const int idx = EVP_PKEY_get_attr_by_NID(pkey, nid, -1);
  // A key without this attribute is a success with nothing to copy.
  if (idx < 0) return true;
  return X509at_add1_attr(&bag->attrib, EVP_PKEY_get_attr(pkey, idx)) != nullptr;
}

bool name_bag(PKCS12_SAFEBAG* bag, const char* name, unsigned char* keyid, unsigned int keyidlen) {
  // The length -1 marks name as a zero-terminated string.
  if (name != nullptr && !PKCS12_add_friendlyname_utf8(bag, name, -1)) return false;
  return keyidlen == 0 || PKCS12_add_localkeyid(bag, keyid, static_cast<int>(keyidlen));
}

}  // namespace

extern "C" PKCS12* PKCS12_create(const char* pass, const char* name, EVP_PKEY* pkey, X509* cert,
                                 STACK_OF(X509)* ca, int nid_key, int nid_cert, int iter, int mac_iter,
                                 int keytype) {
  // Zero selects a default in these parameters. -1 passes through unchanged: as an algorithm it
  // means no encryption, as mac_iter no MAC.
  if (nid_cert == 0) nid_cert = NID_pbeWithSHA1And40BitRC2_CBC;
  if (nid_key == 0) nid_key = NID_pbeWithSHA1And3_KeyTripleDES_CBC;
  if (iter == 0) iter = PKCS12_DEFAULT_ITER;
  if (mac_iter == 0) mac_iter = 1;
  if (pkey == nullptr && cert == nullptr && ca == nullptr) {
    raise(PKCS12_F_PKCS12_CREATE, PKCS12_R_INVALID_NULL_ARGUMENT);
    return nullptr;
  }
  unsigned char keyid[EVP_MAX_MD_SIZE];
  // Stays 0 unless both key and certificate are given, and name_bag then adds no key identifier.
  unsigned int keyidlen = 0;
  if (pkey != nullptr && cert != nullptr) {
    // Nothing has been allocated yet, so a mismatched pair can return directly instead of going to
    // err.
    if (!X509_check_private_key(cert, pkey)) return nullptr;
    // The certificate's SHA-1 digest, 20 bytes, goes on both the certificate bag and the key bag,
    // so a reader can match the two.
    if (!X509_digest(cert, EVP_sha1(), keyid, &keyidlen)) return nullptr;
  }
  STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
  STACK_OF(PKCS7)* safes = nullptr;
  PKCS12* p12 = nullptr;
  if (cert != nullptr) {
    // The bag already belongs to bags, so on a later failure err frees the list and never the bag
    // itself.
    PKCS12_SAFEBAG* bag = PKCS12_add_cert(&bags, cert);
    if (bag == nullptr || !name_bag(bag, name, keyid, keyidlen)) goto err;
  }
  // CA certificates get neither name nor keyid; they carry just what PKCS12_add_cert takes from
  // the certificate.
  for (int i = 0; i < sk_X509_num(ca); ++i) {
    if (PKCS12_add_cert(&bags, sk_X509_value(ca, i)) == nullptr) goto err;
  }
  if (bags != nullptr && !PKCS12_add_safe(&safes, bags, nid_cert, iter, pass)) goto err;
  // The safe holds an encoding of the bags, so they can go now. The reset gives the key a fresh
  // list and keeps err from freeing this one again.
  sk_PKCS12_SAFEBAG_pop_free(bags, free_bag);
  bags = nullptr;
  if (pkey != nullptr) {
    PKCS12_SAFEBAG* bag = PKCS12_add_key(&bags, pkey, keytype, iter, nid_key, pass);
    if (bag == nullptr || !copy_bag_attr(bag, pkey, NID_Microsoft_CSP_Name) ||
        !copy_bag_attr(bag, pkey, NID_Microsoft_Local_Key_set) || !name_bag(bag, name, keyid, keyidlen))
      goto err;
  }
  // The key's safe is plain data because encryption, where asked for, was applied to the key bag
  // itself under nid_key.
  if (bags != nullptr && !PKCS12_add_safe(&safes, bags, -1, 0, pass)) goto err;
  sk_PKCS12_SAFEBAG_pop_free(bags, free_bag);
  bags = nullptr;
  if ((p12 = PKCS12_add_safes(safes, 0)) == nullptr) goto err;
  sk_PKCS7_pop_free(safes, free_safe);
  safes = nullptr;
  // The MAC covers the packed safes, so it must come after everything else.
  if (mac_iter != -1 && !PKCS12_set_mac(p12, pass, -1, nullptr, 0, mac_iter, nullptr)) goto err;
  return p12;
err:
  PKCS12_free(p12);
  sk_PKCS7_pop_free(safes, free_safe);
  sk_PKCS12_SAFEBAG_pop_free(bags, free_bag);
  return nullptr;
}

// The returned bag belongs to the list at *pbags; with a null pbags there is no list and the
// caller owns it.
extern "C" PKCS12_SAFEBAG* PKCS12_add_cert(STACK_OF(PKCS12_SAFEBAG)** pbags, X509* cert) {
  PKCS12_SAFEBAG* bag = PKCS12_SAFEBAG_create_cert(cert);
  if (bag == nullptr) return nullptr;
  int namelen = 0, keyidlen = 0;
  const unsigned char* name = X509_alias_get0(cert, &namelen);
  unsigned char* keyid = X509_keyid_get0(cert, &keyidlen);
  // add_bag comes last, so a bag freed in this branch is never in a list.
  if ((name != nullptr && !PKCS12_add_friendlyname_utf8(bag, reinterpret_cast<const char*>(name), namelen)) ||
      (keyid != nullptr && !PKCS12_add_localkeyid(bag, keyid, keyidlen)) || !add_bag(pbags, bag)) {
    PKCS12_SAFEBAG_free(bag);
    return nullptr;
  }
  return bag;
}

extern "C" PKCS12_SAFEBAG* PKCS12_add_key(STACK_OF(PKCS12_SAFEBAG)** pbags, EVP_PKEY* key, int key_usage,
                                          int iter, int key_nid, const char* pass) {
  PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(key);
  if (p8 == nullptr) return nullptr;
  if (key_usage != 0 && !PKCS8_add_keyusage(p8, key_usage)) {
    PKCS8_PRIV_KEY_INFO_free(p8);
    return nullptr;
  }
  PKCS12_SAFEBAG* bag;
  if (key_nid != -1) {
    // Encryption only reads p8, so p8 is freed whether or not a bag came back.
    bag = PKCS12_SAFEBAG_create_pkcs8_encrypt(key_nid, pass, -1, nullptr, 0, iter, p8);
    PKCS8_PRIV_KEY_INFO_free(p8);
  } else {
    // Here the bag takes p8 over, so it is freed only when no bag was made.
    bag = PKCS12_SAFEBAG_create0_p8inf(p8);
    if (bag == nullptr) PKCS8_PRIV_KEY_INFO_free(p8);
  }
  if (bag == nullptr) return nullptr;
  if (!add_bag(pbags, bag)) {
    PKCS12_SAFEBAG_free(bag);
    return nullptr;
  }
  return bag;
}

extern "C" int PKCS12_add_safe(STACK_OF(PKCS7)** psafes, STACK_OF(PKCS12_SAFEBAG)* bags, int safe_nid, int iter,
                               const char* pass) {
  bool made = false;
  if (*psafes == nullptr) {
    if ((*psafes = sk_PKCS7_new_null()) == nullptr) return 0;
    made = true;
  }
  // Zero picks the default algorithm, while -1 gives a plain data safe and leaves pass and iter
  // unused.
  if (safe_nid == 0) safe_nid = NID_pbeWithSHA1And40BitRC2_CBC;
  PKCS7* p7 = safe_nid == -1 ? PKCS12_pack_p7data(bags)
                             : PKCS12_pack_p7encdata(safe_nid, pass, -1, nullptr, 0, iter, bags);
  if (p7 != nullptr && sk_PKCS7_push(*psafes, p7) > 0) return 1;
  // As in add_bag, a list the caller brought along is left as it was.
  if (made) {
    sk_PKCS7_free(*psafes);
    *psafes = nullptr;
  }
  PKCS7_free(p7);
  return 0;
}

extern "C" PKCS12* PKCS12_add_safes(STACK_OF(PKCS7)* safes, int p7_nid) {
  // Zero or a negative value means data, the one type PKCS12_init accepts; another identifier
  // makes this function return null.
  if (p7_nid <= 0) p7_nid = NID_pkcs7_data;
  PKCS12* p12 = PKCS12_init(p7_nid);
  if (p12 == nullptr) return nullptr;
  if (!PKCS12_pack_authsafes(p12, safes)) {
    PKCS12_free(p12);
    return nullptr;
  }
  return p12;
}
