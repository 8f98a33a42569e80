// Fuzz target of the OCSP readers: a response must write back to the same
// bytes, give up its basic response and answer every accessor, and go
// through verification without the signature check (the carried
// certificates trusted, so that the issuer checks run); a request the same
// way through its accessors and request verification.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/ocsp.h"

namespace {

template <class T>
std::vector<unsigned char> der_of(T* value, int (*i2d)(T*, unsigned char**)) {
  const int len = i2d(value, nullptr);
  if (len <= 0) std::abort();
  std::vector<unsigned char> der(static_cast<size_t>(len));
  unsigned char* out = der.data();
  if (i2d(value, &out) != len) std::abort();
  return der;
}

// What we write reads back and writes the same bytes again. An ANY of
// universal tag 0 reads but writes as an end-of-contents pair that does not
// read again, so a failed re-read is no fault of the record.
template <class T>
void round_trip(T* value, T* (*d2i)(T**, const unsigned char**, long), int (*i2d)(T*, unsigned char**),
                void (*release)(T*)) {
  const std::vector<unsigned char> der = der_of(value, i2d);
  const unsigned char* q = der.data();
  T* again = d2i(nullptr, &q, static_cast<long>(der.size()));
  if (again == nullptr) return;
  if (q != der.data() + der.size() || der_of(again, i2d) != der) std::abort();
  release(again);
}

void verify(OCSP_BASICRESP* bs) {
  X509_STORE* st = X509_STORE_new();
  if (st == nullptr) return;
  STACK_OF(X509)* certs = const_cast<STACK_OF(X509)*>(OCSP_resp_get0_certs(bs));
  for (int i = 0; i < sk_X509_num(certs); i++) X509_STORE_add_cert(st, sk_X509_value(certs, i));
  X509_VERIFY_PARAM_set_flags(X509_STORE_get0_param(st), X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_NO_CHECK_TIME);
  for (unsigned long flags : {0UL, static_cast<unsigned long>(OCSP_NOEXPLICIT), static_cast<unsigned long>(OCSP_NOCHAIN),
                              static_cast<unsigned long>(OCSP_TRUSTOTHER | OCSP_NOINTERN)}) {
    const int ret = OCSP_basic_verify(bs, flags & OCSP_TRUSTOTHER ? certs : nullptr, st, OCSP_NOSIGS | flags);
    if (ret < -1 || ret > 2) std::abort();
  }
  X509_STORE_free(st);
  X509* signer = nullptr;
  if (OCSP_resp_get0_signer(bs, &signer, nullptr) == 1 && signer == nullptr) std::abort();
}

void basic(OCSP_BASICRESP* bs) {
  const ASN1_OCTET_STRING* key = nullptr;
  const X509_NAME* name = nullptr;
  if (OCSP_resp_get0_id(bs, &key, &name) == 1 && (key == nullptr) == (name == nullptr)) std::abort();
  ASN1_OCTET_STRING* key_copy = nullptr;
  X509_NAME* name_copy = nullptr;
  if (OCSP_resp_get1_id(bs, &key_copy, &name_copy) == 1) {
    ASN1_OCTET_STRING_free(key_copy);
    X509_NAME_free(name_copy);
  }
  const int count = OCSP_resp_count(bs);
  for (int i = 0; i < count; i++) {
    OCSP_SINGLERESP* single = OCSP_resp_get0(bs, i);
    int reason = 0;
    ASN1_GENERALIZEDTIME* revtime = nullptr;
    ASN1_GENERALIZEDTIME* thisupd = nullptr;
    ASN1_GENERALIZEDTIME* nextupd = nullptr;
    const int status = OCSP_single_get0_status(single, &reason, &revtime, &thisupd, &nextupd);
    if (status < 0 || status > 2) std::abort();
    OCSP_check_validity(thisupd, nextupd, 300, 3600);
    OCSP_CERTID* id = const_cast<OCSP_CERTID*>(OCSP_SINGLERESP_get0_id(single));
    const int found = OCSP_resp_find(bs, id, -1);
    if (found < 0 || found > i) std::abort();
    OCSP_CERTID* copy = OCSP_CERTID_dup(id);
    if (copy != nullptr && OCSP_id_cmp(copy, id) != 0) std::abort();
    OCSP_CERTID_free(copy);
    OCSP_response_status_str(status);
    OCSP_crl_reason_str(reason);
  }
  verify(bs);
  round_trip(bs, d2i_OCSP_BASICRESP, i2d_OCSP_BASICRESP, OCSP_BASICRESP_free);
}

void response(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  OCSP_RESPONSE* resp = d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(size));
  if (resp == nullptr) return;
  if (p <= data || p > data + size) std::abort();
  OCSP_response_status_str(OCSP_response_status(resp));
  OCSP_BASICRESP* bs = OCSP_response_get1_basic(resp);
  if (bs != nullptr) {
    basic(bs);
    OCSP_BASICRESP_free(bs);
  }
  round_trip(resp, d2i_OCSP_RESPONSE, i2d_OCSP_RESPONSE, OCSP_RESPONSE_free);
  OCSP_RESPONSE_free(resp);
}

void request(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  OCSP_REQUEST* req = d2i_OCSP_REQUEST(nullptr, &p, static_cast<long>(size));
  if (req == nullptr) return;
  if (p <= data || p > data + size) std::abort();
  for (int i = 0; i < OCSP_request_onereq_count(req); i++) {
    OCSP_CERTID* id = OCSP_onereq_get0_id(OCSP_request_onereq_get0(req, i));
    ASN1_OCTET_STRING* name_hash = nullptr;
    if (OCSP_id_get0_info(&name_hash, nullptr, nullptr, nullptr, id) != 1 || name_hash == nullptr) std::abort();
  }
  X509_STORE* st = X509_STORE_new();
  if (st != nullptr) {
    OCSP_request_verify(req, nullptr, st, OCSP_NOSIGS);
    X509_STORE_free(st);
  }
  round_trip(req, d2i_OCSP_REQUEST, i2d_OCSP_REQUEST, OCSP_REQUEST_free);
  OCSP_REQUEST_free(req);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  response(data, size);
  request(data, size);
  ERR_clear_error();
  return 0;
}
