// Access to the fields and extensions of a time-stamp request.
#include "crypto/ts/ts_setters.h"
#include "tolvane/ts.h"

namespace {

constexpr const char source_path[] = "crypto/ts/ts_req_utils";

}  // namespace

extern "C" int TS_REQ_set_version(TS_REQ* a, long version) {
  // Changes the existing integer in place, so the request must already have one. A newly created
  // request does, since version is a mandatory field.
  return ASN1_INTEGER_set(a->version, version);
}
extern "C" long TS_REQ_get_version(const TS_REQ* a) { return ASN1_INTEGER_get(a->version); }

extern "C" int TS_REQ_set_msg_imprint(TS_REQ* a, TS_MSG_IMPRINT* msg_imprint) {
  // The dup and free functions must match the member's type and go together: one makes the value
  // to be stored, the other releases the value it replaces.
  return ts::set_copy(&a->msg_imprint, msg_imprint, TS_MSG_IMPRINT_dup, TS_MSG_IMPRINT_free,
                      TS_F_TS_REQ_SET_MSG_IMPRINT, source_path);
}
// Hands out the request's own imprint, not a copy. The caller must not free it, and it is gone
// once the request is freed or the imprint is replaced.
extern "C" TS_MSG_IMPRINT* TS_REQ_get_msg_imprint(TS_REQ* a) { return a->msg_imprint; }

extern "C" int TS_REQ_set_policy_id(TS_REQ* a, const ASN1_OBJECT* policy) {
  return ts::set_copy(&a->policy_id, policy, OBJ_dup, ASN1_OBJECT_free, TS_F_TS_REQ_SET_POLICY_ID,
                      source_path);
}
extern "C" ASN1_OBJECT* TS_REQ_get_policy_id(TS_REQ* a) { return a->policy_id; }

extern "C" int TS_REQ_set_nonce(TS_REQ* a, const ASN1_INTEGER* nonce) {
  return ts::set_copy(&a->nonce, nonce, ASN1_INTEGER_dup, ASN1_INTEGER_free, TS_F_TS_REQ_SET_NONCE,
                      source_path);
}
extern "C" const ASN1_INTEGER* TS_REQ_get_nonce(const TS_REQ* a) { return a->nonce; }

extern "C" int TS_REQ_set_cert_req(TS_REQ* a, int cert_req) {
  // Any nonzero argument becomes 0xFF, the DER encoding of true. The getter turns it back into 1.
  a->cert_req = cert_req ? 0xFF : 0x00;
  return 1;
}
extern "C" int TS_REQ_get_cert_req(const TS_REQ* a) { return a->cert_req ? 1 : 0; }

extern "C" STACK_OF(X509_EXTENSION) * TS_REQ_get_exts(TS_REQ* a) { return a->extensions; }
extern "C" void TS_REQ_ext_free(TS_REQ* a) {
  sk_X509_EXTENSION_pop_free(a->extensions, X509_EXTENSION_free);
  // Cleared so that later lookups see a request without extensions and the final free of the
  // request does not release the stack again.
  a->extensions = nullptr;
}
extern "C" int TS_REQ_get_ext_count(TS_REQ* a) { return X509v3_get_ext_count(a->extensions); }
// The search begins after lastpos, so -1 starts at the first extension. Passing the returned index
// back finds the next match.
extern "C" int TS_REQ_get_ext_by_NID(TS_REQ* a, int nid, int lastpos) {
  return X509v3_get_ext_by_NID(a->extensions, nid, lastpos);
}
extern "C" int TS_REQ_get_ext_by_OBJ(TS_REQ* a, const ASN1_OBJECT* obj, int lastpos) {
  return X509v3_get_ext_by_OBJ(a->extensions, obj, lastpos);
}
extern "C" int TS_REQ_get_ext_by_critical(TS_REQ* a, int crit, int lastpos) {
  return X509v3_get_ext_by_critical(a->extensions, crit, lastpos);
}
extern "C" X509_EXTENSION* TS_REQ_get_ext(TS_REQ* a, int loc) {
  return X509v3_get_ext(a->extensions, loc);
}
// The extension is taken out of the stack and becomes the caller's to free, while TS_REQ_get_ext
// leaves it with the request.
extern "C" X509_EXTENSION* TS_REQ_delete_ext(TS_REQ* a, int loc) {
  return X509v3_delete_ext(a->extensions, loc);
}
extern "C" int TS_REQ_add_ext(TS_REQ* a, X509_EXTENSION* ex, int loc) {
  // The address of the member is passed because the stack is created on the first addition. The
  // extension is copied, so the caller keeps ex. A loc of -1 appends.
  return X509v3_add_ext(&a->extensions, ex, loc) != nullptr;
}
// Returns a newly decoded structure whose type depends on nid, which the caller must free with the
// matching function.
extern "C" void* TS_REQ_get_ext_d2i(TS_REQ* a, int nid, int* crit, int* idx) {
  return X509V3_get_d2i(a->extensions, nid, crit, idx);
}
