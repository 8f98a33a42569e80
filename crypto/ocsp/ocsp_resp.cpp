// Reading responses: the status, the basic response, the responder id and
// the single responses with their status.
#include "crypto/ocsp/ocsp_local.h"

namespace {

// Takes a response apart from the outside in. OCSP_response_get1_basic decodes the inner bytes
// into a separate OCSP_BASICRESP, and the other readers work on that. The get0 functions hand out
// pointers into the structure, which stay valid only as long as it does, while the get1 functions
// return objects the caller must free. To look up one certificate, OCSP_resp_find_status chains
// the search, the access by index and the reading of the status.
constexpr const char source_path[] = "crypto/ocsp/ocsp_resp";

void raise(int reason) {
  err_raise(ERR_LIB_OCSP, OCSP_F_OCSP_RESPONSE_GET1_BASIC, reason, source_path);
}

}  // namespace

extern "C" int OCSP_response_status(OCSP_RESPONSE* resp) {
  return static_cast<int>(ASN1_ENUMERATED_get(resp->responseStatus));
}

extern "C" OCSP_BASICRESP* OCSP_response_get1_basic(OCSP_RESPONSE* resp) {
  const OCSP_RESPBYTES* rb = resp->responseBytes;
  // An OCSP response that reports an error, such as tryLater, carries no bytes, so callers look at
  // OCSP_response_status first.
  if (rb == nullptr) {
    raise(OCSP_R_NO_RESPONSE_DATA);
    return nullptr;
  }
  if (OBJ_obj2nid(rb->responseType) != NID_Basic_OCSP_Response) {
    raise(OCSP_R_NOT_BASIC_RESPONSE);
    return nullptr;
  }
  // The type has to be checked before this, because the bytes are decoded as a basic response
  // whatever they hold. Null comes back if they do not decode.
  return static_cast<OCSP_BASICRESP*>(ASN1_item_unpack(rb->response, OCSP_BASICRESP_item()));
}

extern "C" const OCSP_RESPDATA* OCSP_resp_get0_respdata(const OCSP_BASICRESP* bs) {
  return &bs->tbsResponseData;
}

extern "C" const X509_ALGOR* OCSP_resp_get0_tbs_sigalg(const OCSP_BASICRESP* bs) {
  return &bs->signatureAlgorithm;
}

extern "C" const ASN1_OCTET_STRING* OCSP_resp_get0_signature(const OCSP_BASICRESP* bs) {
  return bs->signature;
}

extern "C" const ASN1_GENERALIZEDTIME* OCSP_resp_get0_produced_at(const OCSP_BASICRESP* bs) {
  return bs->tbsResponseData.producedAt;
}

extern "C" const STACK_OF(X509)* OCSP_resp_get0_certs(const OCSP_BASICRESP* bs) {
  return bs->certs;
}

// On success exactly one output is non-null for a filled-in id, which tells the caller the kind.
// An id of another type returns 0 and leaves both outputs untouched.
extern "C" int OCSP_resp_get0_id(const OCSP_BASICRESP* bs, const ASN1_OCTET_STRING** pid,
                                 const X509_NAME** pname) {
  const OCSP_RESPID& rid = bs->tbsResponseData.responderId;
  if (rid.type == V_OCSP_RESPID_NAME) {
    *pname = rid.value.byName;
    *pid = nullptr;
  } else if (rid.type == V_OCSP_RESPID_KEY) {
    *pid = rid.value.byKey;
    *pname = nullptr;
  } else {
    return 0;
  }
  return 1;
}

// Like OCSP_resp_get0_id, but with copies. When a copy fails both outputs are null and the result
// is 0, so there is nothing to free.
extern "C" int OCSP_resp_get1_id(const OCSP_BASICRESP* bs, ASN1_OCTET_STRING** pid,
                                 X509_NAME** pname) {
  const OCSP_RESPID& rid = bs->tbsResponseData.responderId;
  if (rid.type == V_OCSP_RESPID_NAME) {
    *pname = X509_NAME_dup(rid.value.byName);
    *pid = nullptr;
    return *pname != nullptr ? 1 : 0;
  }
  if (rid.type == V_OCSP_RESPID_KEY) {
    *pid = ASN1_OCTET_STRING_dup(rid.value.byKey);
    *pname = nullptr;
    return *pid != nullptr ? 1 : 0;
  }
  return 0;
}

extern "C" int OCSP_resp_count(OCSP_BASICRESP* bs) {
  if (bs == nullptr) return -1;
  return sk_OCSP_SINGLERESP_num(bs->tbsResponseData.responses);
}

extern "C" OCSP_SINGLERESP* OCSP_resp_get0(OCSP_BASICRESP* bs, int idx) {
  if (bs == nullptr) return nullptr;
  return sk_OCSP_SINGLERESP_value(bs->tbsResponseData.responses, idx);
}

// The search starts just after last, so passing back each result walks through repeated entries.
// With matches at 1 and 3, a last of -1 gives 1, then 1 gives 3, then 3 gives -1. A negative last
// starts at index 0.
extern "C" int OCSP_resp_find(OCSP_BASICRESP* bs, OCSP_CERTID* id, int last) {
  if (bs == nullptr) return -1;
  const STACK_OF(OCSP_SINGLERESP)* responses = bs->tbsResponseData.responses;
  // In 64 bits, so that a last index at the top of int starts past the end.
  const long long count = sk_OCSP_SINGLERESP_num(responses);
  for (long long i = last < 0 ? 0 : last + 1LL; i < count; i++) {
    if (OCSP_id_cmp(id, sk_OCSP_SINGLERESP_value(responses, static_cast<int>(i))->certId) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

extern "C" const OCSP_CERTID* OCSP_SINGLERESP_get0_id(const OCSP_SINGLERESP* x) {
  return x->certId;
}

// Reason and revtime are written only for a revoked certificate, so a caller that reads them
// regardless must set them beforehand. Each output may be null if it is not wanted. The times
// still belong to the single response.
extern "C" int OCSP_single_get0_status(OCSP_SINGLERESP* single, int* reason,
                                       ASN1_GENERALIZEDTIME** revtime,
                                       ASN1_GENERALIZEDTIME** thisupd,
                                       ASN1_GENERALIZEDTIME** nextupd) {
  if (single == nullptr) return -1;
  const OCSP_CERTSTATUS* cst = single->certStatus;
  if (cst->type == V_OCSP_CERTSTATUS_REVOKED) {
    const OCSP_REVOKEDINFO* rev = cst->value.revoked;
    if (revtime != nullptr) *revtime = rev->revocationTime;
    if (reason != nullptr) {
      *reason = rev->revocationReason != nullptr
                    ? static_cast<int>(ASN1_ENUMERATED_get(rev->revocationReason))
                    : OCSP_REVOKED_STATUS_NOSTATUS;
    }
  }
  if (thisupd != nullptr) *thisupd = single->thisUpdate;
  // This may store null, since nextUpdate is optional; OCSP_check_validity accepts that.
  if (nextupd != nullptr) *nextupd = single->nextUpdate;
  return cst->type;
}

extern "C" int OCSP_resp_find_status(OCSP_BASICRESP* bs, OCSP_CERTID* id, int* status, int* reason,
                                     ASN1_GENERALIZEDTIME** revtime, ASN1_GENERALIZEDTIME** thisupd,
                                     ASN1_GENERALIZEDTIME** nextupd) {
  // Only the first match is reported; later entries for the same id are reached through
  // OCSP_resp_find. The return value says whether an entry was found, not whether the certificate
  // is good.
  const int i = OCSP_resp_find(bs, id, -1);
  if (i < 0) return 0;
  const int found =
      OCSP_single_get0_status(OCSP_resp_get0(bs, i), reason, revtime, thisupd, nextupd);
  if (status != nullptr) *status = found;
  return 1;
}
