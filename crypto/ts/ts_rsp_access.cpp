// Access to the fields of the message imprint, the token contents, the
// accuracy, the status info and the response.
#include "crypto/ts/ts_setters.h"
#include "tolvane/ts.h"

namespace {

constexpr const char source_path[] = "crypto/ts/ts_rsp_access";

}  // namespace

extern "C" int TS_MSG_IMPRINT_set_algo(TS_MSG_IMPRINT* a, X509_ALGOR* alg) {
  // Frees and duplicates with the X509_ALGOR functions, since an algorithm holds an object and a
  // parameter of its own.
  return ts::set_copy(&a->hash_algo, alg, X509_ALGOR_dup, X509_ALGOR_free,
                      TS_F_TS_MSG_IMPRINT_SET_ALGO, source_path);
}
extern "C" X509_ALGOR* TS_MSG_IMPRINT_get_algo(TS_MSG_IMPRINT* a) { return a->hash_algo; }
extern "C" int TS_MSG_IMPRINT_set_msg(TS_MSG_IMPRINT* a, unsigned char* d, int len) {
  // The bytes are copied into the existing octet string, so the caller may release d afterwards.
  return ASN1_OCTET_STRING_set(a->hashed_msg, d, len);
}
extern "C" ASN1_OCTET_STRING* TS_MSG_IMPRINT_get_msg(TS_MSG_IMPRINT* a) { return a->hashed_msg; }

extern "C" int TS_TST_INFO_set_version(TS_TST_INFO* a, long version) {
  return ASN1_INTEGER_set(a->version, version);
}
extern "C" long TS_TST_INFO_get_version(const TS_TST_INFO* a) {
  return ASN1_INTEGER_get(a->version);
}

extern "C" int TS_TST_INFO_set_policy_id(TS_TST_INFO* a, ASN1_OBJECT* policy_id) {
  return ts::set_copy(&a->policy_id, policy_id, OBJ_dup, ASN1_OBJECT_free,
                      TS_F_TS_TST_INFO_SET_POLICY_ID, source_path);
}
extern "C" ASN1_OBJECT* TS_TST_INFO_get_policy_id(TS_TST_INFO* a) { return a->policy_id; }

extern "C" int TS_TST_INFO_set_msg_imprint(TS_TST_INFO* a, TS_MSG_IMPRINT* msg_imprint) {
  // TS_MSG_IMPRINT_dup encodes and decodes the imprint, so one taken from a request can be set
  // here and the request freed later.
  return ts::set_copy(&a->msg_imprint, msg_imprint, TS_MSG_IMPRINT_dup, TS_MSG_IMPRINT_free,
                      TS_F_TS_TST_INFO_SET_MSG_IMPRINT, source_path);
}
// The imprint still belongs to the token contents. Changes made through the pointer act on them
// directly.
extern "C" TS_MSG_IMPRINT* TS_TST_INFO_get_msg_imprint(TS_TST_INFO* a) { return a->msg_imprint; }

extern "C" int TS_TST_INFO_set_serial(TS_TST_INFO* a, const ASN1_INTEGER* serial) {
  return ts::set_copy(&a->serial, serial, ASN1_INTEGER_dup, ASN1_INTEGER_free,
                      TS_F_TS_TST_INFO_SET_SERIAL, source_path);
}
extern "C" const ASN1_INTEGER* TS_TST_INFO_get_serial(const TS_TST_INFO* a) { return a->serial; }

extern "C" int TS_TST_INFO_set_time(TS_TST_INFO* a, const ASN1_GENERALIZEDTIME* gtime) {
  // A generalized time is an ASN1_STRING underneath, so the general string copy serves here. It
  // keeps the type along with the text.
  return ts::set_copy(&a->time, gtime, ASN1_STRING_dup, ASN1_GENERALIZEDTIME_free,
                      TS_F_TS_TST_INFO_SET_TIME, source_path);
}
extern "C" const ASN1_GENERALIZEDTIME* TS_TST_INFO_get_time(const TS_TST_INFO* a) {
  return a->time;
}

extern "C" int TS_TST_INFO_set_accuracy(TS_TST_INFO* a, TS_ACCURACY* accuracy) {
  // Accuracy is an optional field, so its getter below returns null for contents decoded without
  // one.
  return ts::set_copy(&a->accuracy, accuracy, TS_ACCURACY_dup, TS_ACCURACY_free,
                      TS_F_TS_TST_INFO_SET_ACCURACY, source_path);
}
extern "C" TS_ACCURACY* TS_TST_INFO_get_accuracy(TS_TST_INFO* a) { return a->accuracy; }

extern "C" int TS_TST_INFO_set_ordering(TS_TST_INFO* a, int ordering) {
  // Stored as 0xFF for the DER encoding of true and read back as 1. Since false is the field's
  // default, a cleared flag is left out of the encoding.
  a->ordering = ordering ? 0xFF : 0x00;
  return 1;
}
extern "C" int TS_TST_INFO_get_ordering(const TS_TST_INFO* a) { return a->ordering ? 1 : 0; }

extern "C" int TS_TST_INFO_set_nonce(TS_TST_INFO* a, const ASN1_INTEGER* nonce) {
  return ts::set_copy(&a->nonce, nonce, ASN1_INTEGER_dup, ASN1_INTEGER_free,
                      TS_F_TS_TST_INFO_SET_NONCE, source_path);
}
extern "C" const ASN1_INTEGER* TS_TST_INFO_get_nonce(const TS_TST_INFO* a) { return a->nonce; }

extern "C" int TS_TST_INFO_set_tsa(TS_TST_INFO* a, GENERAL_NAME* tsa) {
  // The name is a choice with its own contents, which is why GENERAL_NAME functions copy and free
  // it and not the string functions.
  return ts::set_copy(&a->tsa, tsa, GENERAL_NAME_dup, GENERAL_NAME_free, TS_F_TS_TST_INFO_SET_TSA,
                      source_path);
}
extern "C" GENERAL_NAME* TS_TST_INFO_get_tsa(TS_TST_INFO* a) { return a->tsa; }

extern "C" STACK_OF(X509_EXTENSION) * TS_TST_INFO_get_exts(TS_TST_INFO* a) { return a->extensions; }
extern "C" void TS_TST_INFO_ext_free(TS_TST_INFO* a) {
  sk_X509_EXTENSION_pop_free(a->extensions, X509_EXTENSION_free);
  // Without this the freed stack would be reached again by the next lookup and by the free of the
  // whole record.
  a->extensions = nullptr;
}
extern "C" int TS_TST_INFO_get_ext_count(TS_TST_INFO* a) {
  return X509v3_get_ext_count(a->extensions);
}
// lastpos is the index to continue after, and -1 starts from the beginning. A negative result
// means that no further extension matches.
extern "C" int TS_TST_INFO_get_ext_by_NID(TS_TST_INFO* a, int nid, int lastpos) {
  return X509v3_get_ext_by_NID(a->extensions, nid, lastpos);
}
extern "C" int TS_TST_INFO_get_ext_by_OBJ(TS_TST_INFO* a, const ASN1_OBJECT* obj, int lastpos) {
  return X509v3_get_ext_by_OBJ(a->extensions, obj, lastpos);
}
extern "C" int TS_TST_INFO_get_ext_by_critical(TS_TST_INFO* a, int crit, int lastpos) {
  return X509v3_get_ext_by_critical(a->extensions, crit, lastpos);
}
extern "C" X509_EXTENSION* TS_TST_INFO_get_ext(TS_TST_INFO* a, int loc) {
  return X509v3_get_ext(a->extensions, loc);
}
// Ownership of the removed extension passes to the caller. Extensions behind it move down by one,
// so a loop that deletes matches must continue from loc - 1.
extern "C" X509_EXTENSION* TS_TST_INFO_delete_ext(TS_TST_INFO* a, int loc) {
  return X509v3_delete_ext(a->extensions, loc);
}
extern "C" int TS_TST_INFO_add_ext(TS_TST_INFO* a, X509_EXTENSION* ex, int loc) {
  // Takes the member's address so that the first extension can create the stack. A copy is stored,
  // and the pointer result is reduced to 1 or 0.
  return X509v3_add_ext(&a->extensions, ex, loc) != nullptr;
}
// crit receives whether the extension was critical, and a negative value there tells a missing or
// repeated extension from one that failed to decode. The result is the caller's to free.
extern "C" void* TS_TST_INFO_get_ext_d2i(TS_TST_INFO* a, int nid, int* crit, int* idx) {
  return X509V3_get_d2i(a->extensions, nid, crit, idx);
}

extern "C" int TS_ACCURACY_set_seconds(TS_ACCURACY* a, const ASN1_INTEGER* seconds) {
  // Relies on the default of set_copy for an absent value, unlike the millis and micros setters
  // below.
  return ts::set_copy(&a->seconds, seconds, ASN1_INTEGER_dup, ASN1_INTEGER_free,
                      TS_F_TS_ACCURACY_SET_SECONDS, source_path);
}
extern "C" const ASN1_INTEGER* TS_ACCURACY_get_seconds(const TS_ACCURACY* a) { return a->seconds; }
extern "C" int TS_ACCURACY_set_millis(TS_ACCURACY* a, const ASN1_INTEGER* millis) {
  // The millis and micros setters are the two here that pass ts::absent::clears. The other setters
  // leave that argument at its default, so it has to be kept when this call is changed.
  return ts::set_copy(&a->millis, millis, ASN1_INTEGER_dup, ASN1_INTEGER_free,
                      TS_F_TS_ACCURACY_SET_MILLIS, source_path, ts::absent::clears);
}
extern "C" const ASN1_INTEGER* TS_ACCURACY_get_millis(const TS_ACCURACY* a) { return a->millis; }
extern "C" int TS_ACCURACY_set_micros(TS_ACCURACY* a, const ASN1_INTEGER* micros) {
  return ts::set_copy(&a->micros, micros, ASN1_INTEGER_dup, ASN1_INTEGER_free,
                      TS_F_TS_ACCURACY_SET_MICROS, source_path, ts::absent::clears);
}
extern "C" const ASN1_INTEGER* TS_ACCURACY_get_micros(const TS_ACCURACY* a) { return a->micros; }

extern "C" int TS_STATUS_INFO_set_status(TS_STATUS_INFO* a, int i) {
  // Writes into the integer the record already has, which exists in a new record because status is
  // mandatory.
  return ASN1_INTEGER_set(a->status, i);
}
extern "C" const ASN1_INTEGER* TS_STATUS_INFO_get0_status(const TS_STATUS_INFO* a) {
  return a->status;
}
extern "C" const STACK_OF(ASN1_UTF8STRING) * TS_STATUS_INFO_get0_text(const TS_STATUS_INFO* a) {
  // Null when the status came without text, since the field is optional. The stack and its strings
  // stay with the record.
  return a->text;
}
extern "C" const ASN1_BIT_STRING* TS_STATUS_INFO_get0_failure_info(const TS_STATUS_INFO* a) {
  // Also optional, so a caller must test for null before reading bits from it.
  return a->failure_info;
}

extern "C" int TS_RESP_set_status_info(TS_RESP* a, TS_STATUS_INFO* status_info) {
  // The response gets its own copy, so one status record can be filled in and used for several
  // responses.
  return ts::set_copy(&a->status_info, status_info, TS_STATUS_INFO_dup, TS_STATUS_INFO_free,
                      TS_F_TS_RESP_SET_STATUS_INFO, source_path);
}
extern "C" TS_STATUS_INFO* TS_RESP_get_status_info(TS_RESP* a) { return a->status_info; }

extern "C" void TS_RESP_set_tst_info(TS_RESP* a, PKCS7* p7, TS_TST_INFO* tst_info) {
  // Unlike the setters above, this one stores the pointers themselves. The response becomes the
  // owner of both and frees them later, so the caller must not. Passing the pointers it already
  // holds would leave them dangling, because the old values are freed first.
  PKCS7_free(a->token);
  a->token = p7;
  // Both members are replaced together because tst_info stands for the decoded contents of the
  // token. Only the token is encoded, so contents that differ from it would be lost on the next
  // decode.
  TS_TST_INFO_free(a->tst_info);
  a->tst_info = tst_info;
}
extern "C" PKCS7* TS_RESP_get_token(TS_RESP* a) { return a->token; }
// Null in a new response and in one decoded into a new record without a token. The contents stay
// with the response.
extern "C" TS_TST_INFO* TS_RESP_get_tst_info(TS_RESP* a) { return a->tst_info; }
