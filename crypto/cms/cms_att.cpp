// The signed and unsigned attributes of a signer info, through the
// attribute-list operations; adding creates the list when it is absent.
#include "crypto/cms/cms_local.h"

// Offers the same operations on a signer info's two attribute lists, first for signedAttrs and
// then for unsignedAttrs, by forwarding to the X509at list functions. Lookups and deletions pass
// the list pointer, while additions pass the address of the field so that a newly made list can be
// stored in the signer info. Additions reduce the returned pointer to 1 for success and 0 for
// failure.
extern "C" int CMS_signed_get_attr_count(const CMS_SignerInfo* si) {
  return X509at_get_attr_count(si->signedAttrs);
}

// lastpos is the position to search after: start with -1 and pass each result back in to find the
// next match. A negative result means there is none.
extern "C" int CMS_signed_get_attr_by_NID(const CMS_SignerInfo* si, int nid, int lastpos) {
  return X509at_get_attr_by_NID(si->signedAttrs, nid, lastpos);
}

extern "C" int CMS_signed_get_attr_by_OBJ(const CMS_SignerInfo* si, const ASN1_OBJECT* obj,
                                          int lastpos) {
  return X509at_get_attr_by_OBJ(si->signedAttrs, obj, lastpos);
}

extern "C" X509_ATTRIBUTE* CMS_signed_get_attr(const CMS_SignerInfo* si, int loc) {
  return X509at_get_attr(si->signedAttrs, loc);
}

// The list pointer goes by value, so signedAttrs keeps pointing to the list even after its last
// attribute is removed.
extern "C" X509_ATTRIBUTE* CMS_signed_delete_attr(CMS_SignerInfo* si, int loc) {
  return X509at_delete_attr(si->signedAttrs, loc);
}

// Signed attributes are covered by the signature, so an addition after signing makes the existing
// signature fail to verify.
extern "C" int CMS_signed_add1_attr(CMS_SignerInfo* si, X509_ATTRIBUTE* attr) {
  return X509at_add1_attr(&si->signedAttrs, attr) != nullptr;
}

// The cast gives the untyped value the byte pointer that the list function takes; type says how
// those bytes are to be read.
extern "C" int CMS_signed_add1_attr_by_OBJ(CMS_SignerInfo* si, const ASN1_OBJECT* obj, int type,
                                           const void* bytes, int len) {
  return X509at_add1_attr_by_OBJ(&si->signedAttrs, obj, type,
                                 static_cast<const unsigned char*>(bytes), len) != nullptr;
}

extern "C" int CMS_signed_add1_attr_by_NID(CMS_SignerInfo* si, int nid, int type, const void* bytes,
                                           int len) {
  return X509at_add1_attr_by_NID(&si->signedAttrs, nid, type,
                                 static_cast<const unsigned char*>(bytes), len) != nullptr;
}

extern "C" int CMS_signed_add1_attr_by_txt(CMS_SignerInfo* si, const char* attrname, int type,
                                           const void* bytes, int len) {
  return X509at_add1_attr_by_txt(&si->signedAttrs, attrname, type,
                                 static_cast<const unsigned char*>(bytes), len) != nullptr;
}

// The result points into the attribute, so it must not be freed and lasts no longer than the
// attribute does.
extern "C" void* CMS_signed_get0_data_by_OBJ(CMS_SignerInfo* si, const ASN1_OBJECT* oid,
                                             int lastpos, int type) {
  return X509at_get0_data_by_OBJ(si->signedAttrs, oid, lastpos, type);
}

extern "C" int CMS_unsigned_get_attr_count(const CMS_SignerInfo* si) {
  return X509at_get_attr_count(si->unsignedAttrs);
}

// Positions count within unsignedAttrs alone; one obtained from the signed list means nothing
// here.
extern "C" int CMS_unsigned_get_attr_by_NID(const CMS_SignerInfo* si, int nid, int lastpos) {
  return X509at_get_attr_by_NID(si->unsignedAttrs, nid, lastpos);
}

extern "C" int CMS_unsigned_get_attr_by_OBJ(const CMS_SignerInfo* si, const ASN1_OBJECT* obj,
                                            int lastpos) {
  return X509at_get_attr_by_OBJ(si->unsignedAttrs, obj, lastpos);
}

extern "C" X509_ATTRIBUTE* CMS_unsigned_get_attr(const CMS_SignerInfo* si, int loc) {
  return X509at_get_attr(si->unsignedAttrs, loc);
}

// Positions after loc shift down by one, so a loop that deletes several attributes should run from
// the end.
extern "C" X509_ATTRIBUTE* CMS_unsigned_delete_attr(CMS_SignerInfo* si, int loc) {
  return X509at_delete_attr(si->unsignedAttrs, loc);
}

// The signature does not cover this list, so attributes can be added after signing, as is done
// with countersignatures.
extern "C" int CMS_unsigned_add1_attr(CMS_SignerInfo* si, X509_ATTRIBUTE* attr) {
  return X509at_add1_attr(&si->unsignedAttrs, attr) != nullptr;
}

extern "C" int CMS_unsigned_add1_attr_by_OBJ(CMS_SignerInfo* si, const ASN1_OBJECT* obj, int type,
                                             const void* bytes, int len) {
  return X509at_add1_attr_by_OBJ(&si->unsignedAttrs, obj, type,
                                 static_cast<const unsigned char*>(bytes), len) != nullptr;
}

extern "C" int CMS_unsigned_add1_attr_by_NID(CMS_SignerInfo* si, int nid, int type,
                                             const void* bytes, int len) {
  return X509at_add1_attr_by_NID(&si->unsignedAttrs, nid, type,
                                 static_cast<const unsigned char*>(bytes), len) != nullptr;
}

extern "C" int CMS_unsigned_add1_attr_by_txt(CMS_SignerInfo* si, const char* attrname, int type,
                                             const void* bytes, int len) {
  return X509at_add1_attr_by_txt(&si->unsignedAttrs, attrname, type,
                                 static_cast<const unsigned char*>(bytes), len) != nullptr;
}

// As with the signed variant, the signer info keeps ownership of the data returned.
extern "C" void* CMS_unsigned_get0_data_by_OBJ(CMS_SignerInfo* si, ASN1_OBJECT* oid, int lastpos,
                                               int type) {
  return X509at_get0_data_by_OBJ(si->unsignedAttrs, oid, lastpos, type);
}
