// CMS messages in S/MIME form and streamed: the shared MIME and streaming
// writers with the content-info item.
#include "crypto/cms/cms_local.h"

namespace {

ASN1_VALUE* value_of(CMS_ContentInfo* cms) { return reinterpret_cast<ASN1_VALUE*>(cms); }

// The inner content type of the kinds that have one; asking the others
// would leave an error behind.
int econtent_nid(CMS_ContentInfo* cms) {
  switch (OBJ_obj2nid(cms->contentType)) {
    case NID_pkcs7_signedData:
    case NID_pkcs7_envelopedData:
    case NID_pkcs7_digestData:
    case NID_pkcs7_encryptedData:
    case NID_id_smime_ct_authData:
    case NID_id_smime_ct_compressedData:
      return OBJ_obj2nid(CMS_get0_eContentType(cms));
    default:
      return NID_undef;
  }
}

}  // namespace

extern "C" int SMIME_write_CMS(BIO* bio, CMS_ContentInfo* cms, BIO* data, int flags) {
  const int ctype_nid = OBJ_obj2nid(cms->contentType);
  STACK_OF(X509_ALGOR)* mdalgs =
      ctype_nid == NID_pkcs7_signedData ? cms->d.signedData->digestAlgorithms : nullptr;
  return SMIME_write_ASN1(bio, value_of(cms), data, flags, ctype_nid, econtent_nid(cms), mdalgs,
                          CMS_ContentInfo_item());
}

extern "C" CMS_ContentInfo* SMIME_read_CMS(BIO* bio, BIO** bcont) {
  return reinterpret_cast<CMS_ContentInfo*>(SMIME_read_ASN1(bio, bcont, CMS_ContentInfo_item()));
}

extern "C" BIO* BIO_new_CMS(BIO* out, CMS_ContentInfo* cms) {
  return BIO_new_NDEF(out, value_of(cms), CMS_ContentInfo_item());
}

extern "C" int i2d_CMS_bio_stream(BIO* out, CMS_ContentInfo* cms, BIO* in, int flags) {
  return i2d_ASN1_bio_stream(out, value_of(cms), in, flags, CMS_ContentInfo_item());
}

extern "C" int PEM_write_bio_CMS_stream(BIO* out, CMS_ContentInfo* cms, BIO* in, int flags) {
  return PEM_write_bio_ASN1_stream(out, value_of(cms), in, flags, "CMS", CMS_ContentInfo_item());
}
