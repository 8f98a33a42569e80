// The content info as a whole: its content slot and inner type, detached
// and streamed content, the processing chain and its completion, and the
// coding through BIOs and PEM.
#include "crypto/cms/cms_env_local.h"
#include "crypto/err/err_raise.h"

namespace {

// Routes a content info to the record that its type names. One helper yields the address of the
// content string, another that of the inner type, and reading, detaching, streaming and collecting
// content go through those addresses. Processing is a pair of calls: CMS_dataInit stacks the
// type's BIOs on a content BIO, the caller moves the data through, and CMS_dataFinal stores
// collected bytes and completes digests or signatures. Two flags on the content string link these
// steps, so they must be set before CMS_dataInit runs. The last functions hand DER and PEM coding
// to the item engine.
constexpr const char source_path[] = "crypto/cms/cms_lib";

void raise(int func, int reason) { err_raise(ERR_LIB_CMS, func, reason, source_path); }

// The inner content type's slot; data and other types have none.
ASN1_OBJECT** econtent_type(CMS_ContentInfo* cms) {
  switch (OBJ_obj2nid(cms->contentType)) {
    case NID_pkcs7_signedData:
      return &cms->d.signedData->encapContentInfo->eContentType;
    case NID_pkcs7_envelopedData:
      return &cms->d.envelopedData->encryptedContentInfo->contentType;
    case NID_pkcs7_digestData:
      return &cms->d.digestedData->encapContentInfo->eContentType;
    case NID_pkcs7_encryptedData:
      return &cms->d.encryptedData->encryptedContentInfo->contentType;
    case NID_id_smime_ct_authData:
      return &cms->d.authenticatedData->encapContentInfo->eContentType;
    case NID_id_smime_ct_compressedData:
      return &cms->d.compressedData->encapContentInfo->eContentType;
    default:
      raise(CMS_F_CMS_GET0_ECONTENT_TYPE, CMS_R_UNSUPPORTED_CONTENT_TYPE);
      return nullptr;
  }
}

constexpr int collect_flag = ASN1_STRING_FLAG_CONT;  // 0x20: fill from the chain
constexpr int stream_flag = ASN1_STRING_FLAG_NDEF;   // 0x10: indefinite length

// The BIO the content is read from or collected into.
BIO* content_bio(CMS_ContentInfo* cms) {
  ASN1_OCTET_STRING** pos = CMS_get0_content(cms);
  if (pos == nullptr) return nullptr;
  // Detached content gets the null BIO, which swallows writes and has nothing to read, so the
  // chain still has an end.
  if (*pos == nullptr) return BIO_new(BIO_s_null());
  // A string marked for collecting gets an empty memory BIO; CMS_dataFinal later finds it in the
  // chain and moves its bytes into the string.
  if ((*pos)->flags == collect_flag) return BIO_new(BIO_s_mem());
  // The BIO reads the string's bytes in place, so the string must outlive it with its data
  // unchanged.
  return BIO_new_mem_buf((*pos)->data, (*pos)->length);
}

}  // namespace

extern "C" const ASN1_OBJECT* CMS_get0_type(const CMS_ContentInfo* cms) { return cms->contentType; }

// Plain data starts out attached: passing 0 below creates an empty string marked for collecting.
CMS_ContentInfo* cms_Data_create() {
  CMS_ContentInfo* cms = CMS_ContentInfo_new();
  if (cms == nullptr) return nullptr;
  cms->contentType = OBJ_nid2obj(NID_pkcs7_data);
  if (!CMS_set_detached(cms, 0)) {
    CMS_ContentInfo_free(cms);
    return nullptr;
  }
  return cms;
}

// Returns the slot rather than the string, so a caller can tell an unsupported type (null result)
// from detached content (a slot holding null), and can fill the slot itself. A type without its
// own record is served only when its value is an octet string.
extern "C" ASN1_OCTET_STRING** CMS_get0_content(CMS_ContentInfo* cms) {
  switch (OBJ_obj2nid(cms->contentType)) {
    case NID_pkcs7_data:
      return &cms->d.data;
    case NID_pkcs7_signedData:
      return &cms->d.signedData->encapContentInfo->eContent;
    case NID_pkcs7_envelopedData:
      return &cms->d.envelopedData->encryptedContentInfo->encryptedContent;
    case NID_pkcs7_digestData:
      return &cms->d.digestedData->encapContentInfo->eContent;
    case NID_pkcs7_encryptedData:
      return &cms->d.encryptedData->encryptedContentInfo->encryptedContent;
    case NID_id_smime_ct_authData:
      return &cms->d.authenticatedData->encapContentInfo->eContent;
    case NID_id_smime_ct_compressedData:
      return &cms->d.compressedData->encapContentInfo->eContent;
    default:
      if (cms->d.other != nullptr && cms->d.other->type == V_ASN1_OCTET_STRING)
        return &cms->d.other->value.octet_string;
      raise(CMS_F_CMS_GET0_CONTENT, CMS_R_UNSUPPORTED_CONTENT_TYPE);
      return nullptr;
  }
}

extern "C" const ASN1_OBJECT* CMS_get0_eContentType(CMS_ContentInfo* cms) {
  ASN1_OBJECT** slot = econtent_type(cms);
  return slot != nullptr ? *slot : nullptr;
}

extern "C" int CMS_set1_eContentType(CMS_ContentInfo* cms, const ASN1_OBJECT* oid) {
  ASN1_OBJECT** slot = econtent_type(cms);
  if (slot == nullptr) return 0;
  // A null oid changes nothing and only confirms that this type has an inner type slot.
  if (oid == nullptr) return 1;
  // Copying before freeing keeps the old type when memory runs out, and also works when oid is the
  // object now in the slot.
  ASN1_OBJECT* copy = OBJ_dup(oid);
  if (copy == nullptr) return 0;
  ASN1_OBJECT_free(*slot);
  *slot = copy;
  return 1;
}

// The result is not a plain boolean: 1 is detached, 0 attached, and -1 means the type has no
// content slot.
extern "C" int CMS_is_detached(CMS_ContentInfo* cms) {
  ASN1_OCTET_STRING** pos = CMS_get0_content(cms);
  if (pos == nullptr) return -1;
  return *pos == nullptr ? 1 : 0;
}

extern "C" int CMS_set_detached(CMS_ContentInfo* cms, int detached) {
  ASN1_OCTET_STRING** pos = CMS_get0_content(cms);
  if (pos == nullptr) return 0;
  if (detached) {
    ASN1_OCTET_STRING_free(*pos);
    *pos = nullptr;
    return 1;
  }
  // An existing string keeps its bytes for now, but the collect flag makes CMS_dataFinal replace
  // them with what the chain gathered.
  if (*pos == nullptr) *pos = ASN1_OCTET_STRING_new();
  if (*pos == nullptr) {
    raise(CMS_F_CMS_SET_DETACHED, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  (*pos)->flags |= collect_flag;
  return 1;
}

// Marks the content for indefinite-length output and hands out the address of its data pointer.
// Dropping the collect flag keeps CMS_dataFinal from looking for a memory BIO. The boundary points
// into the string, so it is valid only as long as the string is.
extern "C" int CMS_stream(unsigned char*** boundary, CMS_ContentInfo* cms) {
  ASN1_OCTET_STRING** pos = CMS_get0_content(cms);
  if (pos == nullptr) return 0;
  if (*pos == nullptr) *pos = ASN1_OCTET_STRING_new();
  if (*pos == nullptr) {
    raise(CMS_F_CMS_STREAM, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  (*pos)->flags &= ~(collect_flag | stream_flag);
  (*pos)->flags |= stream_flag;
  *boundary = &(*pos)->data;
  return 1;
}

extern "C" BIO* CMS_dataInit(CMS_ContentInfo* cms, BIO* icont) {
  BIO* cont = icont != nullptr ? icont : content_bio(cms);
  if (cont == nullptr) {
    raise(CMS_F_CMS_DATAINIT, CMS_R_NO_CONTENT);
    return nullptr;
  }
  BIO* chain = nullptr;
  switch (OBJ_obj2nid(cms->contentType)) {
    case NID_pkcs7_data:
      // Plain data needs no filter, so the content BIO itself is the whole chain.
      return cont;
    case NID_pkcs7_signedData:
      chain = cms_SignedData_init_bio(cms);
      break;
    case NID_pkcs7_envelopedData:
      chain = cms_EnvelopedData_init_bio(cms);
      break;
    case NID_pkcs7_digestData:
      chain = cms_DigestedData_init_bio(cms);
      break;
    case NID_pkcs7_encryptedData:
      chain = cms_EncryptedData_init_bio(cms);
      break;
    default:
      raise(CMS_F_CMS_DATAINIT, CMS_R_UNSUPPORTED_TYPE);
      break;
  }
  if (chain != nullptr) return BIO_push(chain, cont);
  // On failure a BIO made here is freed, while one passed in stays with the caller.
  if (icont == nullptr) BIO_free(cont);
  return nullptr;
}

extern "C" int CMS_dataFinal(CMS_ContentInfo* cms, BIO* chain) {
  ASN1_OCTET_STRING** pos = CMS_get0_content(cms);
  if (pos == nullptr) return 0;
  if (*pos != nullptr && ((*pos)->flags & collect_flag) != 0) {
    BIO* mem = BIO_find_type(chain, BIO_TYPE_MEM);
    if (mem == nullptr) {
      raise(CMS_F_CMS_DATAFINAL, CMS_R_CONTENT_NOT_FOUND);
      return 0;
    }
    unsigned char* bytes = nullptr;
    const long len = BIO_get_mem_data(mem, &bytes);
    // The string takes over this buffer just below. Marking the BIO read-only keeps a later free
    // of the chain from releasing the buffer a second time, and the end-of-file value 0 makes a
    // drained BIO report a plain end instead of a retry.
    BIO_set_flags(mem, BIO_FLAGS_MEM_RDONLY);
    BIO_set_mem_eof_return(mem, 0);
    ASN1_STRING_set0(*pos, bytes, static_cast<int>(len));
    (*pos)->flags &= ~collect_flag;
  }
  switch (OBJ_obj2nid(cms->contentType)) {
    case NID_pkcs7_data:
    case NID_pkcs7_envelopedData:
    case NID_pkcs7_encryptedData:
    case NID_id_smime_ct_compressedData:
      return 1;
    case NID_pkcs7_signedData:
      return cms_SignedData_final(cms, chain);
    case NID_pkcs7_digestData:
      return cms_DigestedData_do_final(cms, chain, 0);
    default:
      raise(CMS_F_CMS_DATAFINAL, CMS_R_UNSUPPORTED_TYPE);
      return 0;
  }
}

extern "C" int CMS_ContentInfo_print_ctx(BIO* out, CMS_ContentInfo* x, int indent,
                                         const ASN1_PCTX* pctx) {
  return ASN1_item_print(out, reinterpret_cast<ASN1_VALUE*>(x), indent, CMS_ContentInfo_item(),
                         pctx);
}

extern "C" CMS_ContentInfo* d2i_CMS_bio(BIO* bp, CMS_ContentInfo** cms) {
  return static_cast<CMS_ContentInfo*>(ASN1_item_d2i_bio(CMS_ContentInfo_item(), bp, cms));
}

extern "C" int i2d_CMS_bio(BIO* bp, CMS_ContentInfo* cms) {
  return ASN1_item_i2d_bio(CMS_ContentInfo_item(), bp, cms);
}

namespace {

// Has exactly the signature that the PEM reader calls through; calling the typed decoder through a
// cast function pointer would be undefined behaviour.
void* d2i_content_info(void** a, const unsigned char** in, long len) {
  return d2i_CMS_ContentInfo(reinterpret_cast<CMS_ContentInfo**>(a), in, len);
}

int i2d_content_info(void* a, unsigned char** out) {
  return i2d_CMS_ContentInfo(static_cast<CMS_ContentInfo*>(a), out);
}

}  // namespace

extern "C" CMS_ContentInfo* PEM_read_bio_CMS(BIO* bp, CMS_ContentInfo** x, pem_password_cb* cb,
                                             void* u) {
  return static_cast<CMS_ContentInfo*>(
      PEM_ASN1_read_bio(d2i_content_info, "CMS", bp, reinterpret_cast<void**>(x), cb, u));
}

// No cipher or passphrase is given, so the PEM body is written unencrypted.
extern "C" int PEM_write_bio_CMS(BIO* bp, CMS_ContentInfo* x) {
  return PEM_ASN1_write_bio(i2d_content_info, "CMS", bp, x, nullptr, nullptr, 0, nullptr, nullptr);
}
