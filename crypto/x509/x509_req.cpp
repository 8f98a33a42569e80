// Request accessors and setters, the requested extensions and the check of
// a private key against the request's key.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_crl_local.h"
#include "frame/opener_data.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"

namespace {

// Reads and changes the fields of a request, with the setters for signed content marking the saved
// encoding as modified so that stale bytes are not reused. Requested extensions travel as one
// attribute whose value is an encoded SEQUENCE: adding encodes the stack into it, and getting
// looks for it under the NIDs of a replaceable list and decodes it. The key check compares the
// request's public key with a given key and queues an error for the mismatches it recognises.
constexpr const char source_path[] = "crypto/x509/x509_req";


// The 0 ends the list, and the order matters: X509_REQ_get_extensions takes the first NID that has
// an attribute.
constexpr int default_ext_nids[] = {NID_Extension_Request, NID_Microsoft_Extension_Request, 0};

OPENER_GLOBAL(int*, ext_nids, const_cast<int*>(default_ext_nids));

void raise(int func, int reason) { err_raise(ERR_LIB_X509, func, reason, source_path); }

}  // namespace

// The stored number is one less than the version's name, so 0 means version 1.
extern "C" long X509_REQ_get_version(const X509_REQ* req) { return ASN1_INTEGER_get(req->req_info.version); }
extern "C" X509_NAME* X509_REQ_get_subject_name(const X509_REQ* req) { return req->req_info.subject; }
extern "C" X509_PUBKEY* X509_REQ_get_X509_PUBKEY(X509_REQ* req) { return req->req_info.pubkey; }

// The key stays owned by the request, so the caller must not free it; X509_REQ_get_pubkey returns
// a reference that must be freed.
extern "C" EVP_PKEY* X509_REQ_get0_pubkey(X509_REQ* req) {
  if (req == nullptr) return nullptr;
  return X509_PUBKEY_get0(req->req_info.pubkey);
}

extern "C" EVP_PKEY* X509_REQ_get_pubkey(X509_REQ* req) {
  if (req == nullptr) return nullptr;
  return X509_PUBKEY_get(req->req_info.pubkey);
}

extern "C" int X509_REQ_set_version(X509_REQ* x, long version) {
  if (x == nullptr) return 0;
  // Set before the change is tried, so a failed set costs at most a needless new encoding.
  x->req_info.enc.modified = 1;
  return ASN1_INTEGER_set(x->req_info.version, version);
}

extern "C" int X509_REQ_set_subject_name(X509_REQ* x, X509_NAME* name) {
  if (x == nullptr) return 0;
  x->req_info.enc.modified = 1;
  return X509_NAME_set(&x->req_info.subject, name);
}

extern "C" int X509_REQ_set_pubkey(X509_REQ* x, EVP_PKEY* pkey) {
  if (x == nullptr) return 0;
  x->req_info.enc.modified = 1;
  return X509_PUBKEY_set(&x->req_info.pubkey, pkey);
}

// Either output may be null. The pointers handed out still belong to the request and must not be
// freed.
extern "C" void X509_REQ_get0_signature(const X509_REQ* req, const ASN1_BIT_STRING** psig,
                                        const X509_ALGOR** palg) {
  if (psig != nullptr) *psig = req->signature;
  if (palg != nullptr) *palg = &req->sig_alg;
}

// Takes over psig and frees the old signature. The modified flag is left alone because the
// signature lies outside req_info, the part that is signed.
extern "C" void X509_REQ_set0_signature(X509_REQ* req, ASN1_BIT_STRING* psig) {
  ASN1_BIT_STRING_free(req->signature);
  req->signature = psig;
}

extern "C" int X509_REQ_set1_signature_algo(X509_REQ* req, X509_ALGOR* palg) {
  return X509_ALGOR_copy(&req->sig_alg, palg);
}

extern "C" int X509_REQ_get_signature_nid(const X509_REQ* req) { return OBJ_obj2nid(req->sig_alg.algorithm); }

extern "C" int X509_REQ_extension_nid(int nid) {
  for (const int* p = *ext_nids; *p != 0; p++)
    if (*p == nid) return 1;
  return 0;
}

extern "C" int* X509_REQ_get_extension_nids(void) { return *ext_nids; }
// Keeps the pointer and not a copy, so the array must end in 0 and outlive its use here.
extern "C" void X509_REQ_set_extension_nids(int* nids) { *ext_nids = nids; }

// Null stands for no such attribute, for a value that is not a SEQUENCE and for a failed decoding
// alike. The stack returned is newly decoded and belongs to the caller.
extern "C" STACK_OF(X509_EXTENSION)* X509_REQ_get_extensions(X509_REQ* req) {
  if (req == nullptr || *ext_nids == nullptr) return nullptr;
  int idx = -1;
  for (const int* p = *ext_nids; *p != 0 && idx < 0; p++)
    idx = X509at_get_attr_by_NID(req->req_info.attributes, *p, -1);
  if (idx < 0) return nullptr;
  const ASN1_TYPE* ext = X509_ATTRIBUTE_get0_type(X509at_get_attr(req->req_info.attributes, idx), 0);
  if (ext == nullptr || ext->type != V_ASN1_SEQUENCE) return nullptr;
  // The decoder advances the pointer it is given, so it gets a local one and the attribute's own
  // stays put.
  const unsigned char* p = ext->value.sequence->data;
  return reinterpret_cast<STACK_OF(X509_EXTENSION)*>(
      ASN1_item_d2i(nullptr, &p, ext->value.sequence->length, X509_EXTENSIONS_item()));
}

extern "C" int X509_REQ_add_extensions_nid(X509_REQ* req, STACK_OF(X509_EXTENSION)* exts, int nid) {
  unsigned char* der = nullptr;
  const int len = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(exts), &der, X509_EXTENSIONS_item());
  // An empty stack still encodes to two bytes, 30 00, and is added; only a length of 0 or less
  // counts as failure.
  if (len <= 0) return 0;
  const int ret = X509_REQ_add1_attr_by_NID(req, nid, V_ASN1_SEQUENCE, der, len);
  CRYPTO_free(der, source_path, __LINE__);
  return ret;
}

extern "C" int X509_REQ_add_extensions(X509_REQ* req, STACK_OF(X509_EXTENSION)* exts) {
  return X509_REQ_add_extensions_nid(req, exts, NID_Extension_Request);
}

// Returns 1 for a match and 0 otherwise. The comparison covers the public parts, and the reference
// taken on the request's key is dropped on each way out.
extern "C" int X509_REQ_check_private_key(X509_REQ* x, EVP_PKEY* k) {
  EVP_PKEY* xk = X509_REQ_get_pubkey(x);
  // A request whose key cannot be decoded matches nothing (the reason is
  // queued by the key's decoding).
  if (xk == nullptr || k == nullptr) {
    // Needed when only k is null; a null xk is ignored.
    EVP_PKEY_free(xk);
    return 0;
  }
  // 1 is a match, 0 different keys of one type, -1 different types and -2 a comparison that is not
  // supported, which the type of k then explains in more detail.
  switch (EVP_PKEY_cmp(xk, k)) {
    case 1:
      EVP_PKEY_free(xk);
      return 1;
    case 0:
      raise(X509_F_X509_REQ_CHECK_PRIVATE_KEY, X509_R_KEY_VALUES_MISMATCH);
      break;
    case -1:
      raise(X509_F_X509_REQ_CHECK_PRIVATE_KEY, X509_R_KEY_TYPE_MISMATCH);
      break;
    case -2:
      if (EVP_PKEY_id(k) == NID_id_ecPublicKey) {
        raise(X509_F_X509_REQ_CHECK_PRIVATE_KEY, ERR_R_EC_LIB);
      } else if (EVP_PKEY_id(k) == NID_dhKeyAgreement) {
        raise(X509_F_X509_REQ_CHECK_PRIVATE_KEY, X509_R_CANT_CHECK_DH_KEY);
      } else {
        raise(X509_F_X509_REQ_CHECK_PRIVATE_KEY, X509_R_UNKNOWN_KEY_TYPE);
      }
      break;
    default:
      break;
  }
  EVP_PKEY_free(xk);
  return 0;
}
