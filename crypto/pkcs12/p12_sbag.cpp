// Safe bags: making them from certificates, CRLs and keys, and reading
// their values.
#include "crypto/pkcs12/p12_local.h"
#include "tolvane/objects.h"

namespace {

// Builds safe bags and reads them back. Certificates and CRLs are encoded into an inner bag, which
// PKCS12_item_pack_safebag wraps in an outer one, while keys sit directly in the outer bag. The
// type identifier of a bag decides which member of its value union is valid, so the readers check
// it before touching the value. Functions with create0 in their names take over the record they
// are given, and those with get0 return a pointer that still belongs to the bag.
constexpr const char source_path[] = "crypto/pkcs12/p12_sbag";

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  pkcs12_raise(func, reason, source_path, line);
}

// These are the outer types whose value is an inner bag with a type of its own; for others
// value.bag is not the valid member.
bool is_inner_bag(int nid) { return nid == NID_certBag || nid == NID_crlBag || nid == NID_secretBag; }

void* get1_inner(const PKCS12_SAFEBAG* bag, int bag_nid, int inner_nid, const ASN1_ITEM* it) {
  // The outer type is tested first, because only then may value.bag be followed to the inner type.
  if (OBJ_obj2nid(bag->type) != bag_nid || OBJ_obj2nid(bag->value.bag->type) != inner_nid) return nullptr;
  // The members of the inner union used for certificates and CRLs are octet strings too, so octet
  // reads either. The result is a new object that the caller must free.
  return ASN1_item_unpack(bag->value.bag->value.octet, it);
}

}  // namespace

// nid1 names the kind of the inner bag and nid2 that of the outer. For a certificate these are
// NID_x509Certificate and NID_certBag; swapping them would make get1_inner refuse the bag.
extern "C" PKCS12_SAFEBAG* PKCS12_item_pack_safebag(void* obj, const ASN1_ITEM* it, int nid1, int nid2) {
  PKCS12_BAGS* bag = PKCS12_BAGS_new();
  if (bag == nullptr) {
    raise(PKCS12_F_PKCS12_ITEM_PACK_SAFEBAG, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  bag->type = OBJ_nid2obj(nid1);
  // The object is encoded into the bag, so unlike with the create0 functions the caller still owns
  // obj afterwards.
  if (ASN1_item_pack(obj, it, &bag->value.octet) == nullptr) {
    raise(PKCS12_F_PKCS12_ITEM_PACK_SAFEBAG, ERR_R_MALLOC_FAILURE);
    PKCS12_BAGS_free(bag);
    return nullptr;
  }
  PKCS12_SAFEBAG* safebag = PKCS12_SAFEBAG_new();
  if (safebag == nullptr) {
    raise(PKCS12_F_PKCS12_ITEM_PACK_SAFEBAG, ERR_R_MALLOC_FAILURE);
    PKCS12_BAGS_free(bag);
    return nullptr;
  }
  // From here the outer bag owns the inner one, and freeing the outer bag is enough.
  safebag->value.bag = bag;
  safebag->type = OBJ_nid2obj(nid2);
  return safebag;
}

extern "C" PKCS12_SAFEBAG* PKCS12_SAFEBAG_create_cert(X509* x509) {
  return PKCS12_item_pack_safebag(x509, X509_item(), NID_x509Certificate, NID_certBag);
}

extern "C" PKCS12_SAFEBAG* PKCS12_SAFEBAG_create_crl(X509_CRL* crl) {
  return PKCS12_item_pack_safebag(crl, X509_CRL_item(), NID_x509Crl, NID_crlBag);
}

extern "C" PKCS12_SAFEBAG* PKCS12_SAFEBAG_create0_p8inf(PKCS8_PRIV_KEY_INFO* p8) {
  PKCS12_SAFEBAG* bag = PKCS12_SAFEBAG_new();
  if (bag == nullptr) {
    raise(PKCS12_F_PKCS12_SAFEBAG_CREATE0_P8INF, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  bag->type = OBJ_nid2obj(NID_keyBag);
  // Ownership of p8 passes to the bag only here; when the allocation above fails, the caller still
  // has to free it.
  bag->value.keybag = p8;
  return bag;
}

extern "C" PKCS12_SAFEBAG* PKCS12_SAFEBAG_create0_pkcs8(X509_SIG* p8) {
  PKCS12_SAFEBAG* bag = PKCS12_SAFEBAG_new();
  if (bag == nullptr) {
    raise(PKCS12_F_PKCS12_SAFEBAG_CREATE0_PKCS8, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  bag->type = OBJ_nid2obj(NID_pkcs8ShroudedKeyBag);
  bag->value.shkeybag = p8;
  return bag;
}

extern "C" PKCS12_SAFEBAG* PKCS12_SAFEBAG_create_pkcs8_encrypt(int pbe_nid, const char* pass, int passlen,
                                                               unsigned char* salt, int saltlen, int iter,
                                                               PKCS8_PRIV_KEY_INFO* p8inf) {
  // An identifier that names a cipher asks for PBES2 with it.
  const EVP_CIPHER* cipher = EVP_get_cipherbyname(OBJ_nid2sn(pbe_nid));
  // Without a cipher, PKCS8_encrypt decides from the identifier itself which scheme is meant.
  X509_SIG* p8 = cipher != nullptr ? PKCS8_encrypt(-1, cipher, pass, passlen, salt, saltlen, iter, p8inf)
                                   : PKCS8_encrypt(pbe_nid, nullptr, pass, passlen, salt, saltlen, iter, p8inf);
  if (p8 == nullptr) return nullptr;
  PKCS12_SAFEBAG* bag = PKCS12_SAFEBAG_create0_pkcs8(p8);
  // The bag did not take the encrypted key, so it is released here.
  if (bag == nullptr) X509_SIG_free(p8);
  return bag;
}

extern "C" int PKCS12_SAFEBAG_get_nid(const PKCS12_SAFEBAG* bag) { return OBJ_obj2nid(bag->type); }

extern "C" const ASN1_OBJECT* PKCS12_SAFEBAG_get0_type(const PKCS12_SAFEBAG* bag) { return bag->type; }

extern "C" const PKCS8_PRIV_KEY_INFO* PKCS12_SAFEBAG_get0_p8inf(const PKCS12_SAFEBAG* bag) {
  return PKCS12_SAFEBAG_get_nid(bag) == NID_keyBag ? bag->value.keybag : nullptr;
}

extern "C" const X509_SIG* PKCS12_SAFEBAG_get0_pkcs8(const PKCS12_SAFEBAG* bag) {
  return PKCS12_SAFEBAG_get_nid(bag) == NID_pkcs8ShroudedKeyBag ? bag->value.shkeybag : nullptr;
}

extern "C" const STACK_OF(PKCS12_SAFEBAG)* PKCS12_SAFEBAG_get0_safes(const PKCS12_SAFEBAG* bag) {
  return PKCS12_SAFEBAG_get_nid(bag) == NID_safeContentsBag ? bag->value.safes : nullptr;
}

extern "C" int PKCS12_SAFEBAG_get_bag_nid(const PKCS12_SAFEBAG* bag) {
  // Returns -1 for bags without an inner type, such as key bags, which differs from any
  // certificate or CRL identifier a caller compares it with.
  return is_inner_bag(PKCS12_SAFEBAG_get_nid(bag)) ? OBJ_obj2nid(bag->value.bag->type) : -1;
}

extern "C" X509* PKCS12_SAFEBAG_get1_cert(const PKCS12_SAFEBAG* bag) {
  return static_cast<X509*>(get1_inner(bag, NID_certBag, NID_x509Certificate, X509_item()));
}

extern "C" X509_CRL* PKCS12_SAFEBAG_get1_crl(const PKCS12_SAFEBAG* bag) {
  return static_cast<X509_CRL*>(get1_inner(bag, NID_crlBag, NID_x509Crl, X509_CRL_item()));
}
