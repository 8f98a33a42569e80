// The responder side: the outer response around a basic response, single
// responses with their status and times, the certificates carried, the
// responder id, and the signature over the response data.
#include "crypto/err/err_raise.h"
#include "crypto/ocsp/ocsp_local.h"
#include "tolvane/asn1.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/ocsp.h"
#include "tolvane/x509.h"

namespace {

// Builds a basic response and wraps it for sending. Single responses are added first with
// OCSP_basic_add1_status. OCSP_basic_sign or OCSP_basic_sign_ctx then adds the certificates, the
// responder id and the time, and signs tbsResponseData as it stands. OCSP_response_create comes
// last, because it encodes the basic response at that moment and later changes do not reach the
// outer response. The setters copy what they are given or take a reference, so callers keep their
// own objects.
constexpr const char source_path[] = "crypto/ocsp/ocsp_srv";

constexpr unsigned sha1_length = 20;

// Expects a fresh cs, since whatever value it held would be overwritten without being freed. On
// failure cs may be half filled, and the caller is expected to free it as a whole.
bool set_status(OCSP_CERTSTATUS* cs, int status, int reason, ASN1_TIME* revtime) {
  switch (status) {
    case V_OCSP_CERTSTATUS_REVOKED: {
      if (revtime == nullptr) {
        err_raise(ERR_LIB_OCSP, OCSP_F_OCSP_BASIC_ADD1_STATUS, OCSP_R_NO_REVOKED_TIME, source_path);
        return false;
      }
      OCSP_REVOKEDINFO* ri = OCSP_REVOKEDINFO_new();
      if (ri == nullptr) return false;
      // Type and value are set before the steps that can still fail, so that freeing the status
      // also frees the revocation record.
      cs->type = status;
      cs->value.revoked = ri;
      if (ASN1_TIME_to_generalizedtime(revtime, &ri->revocationTime) == nullptr) return false;
      // The reason is optional in the encoding: OCSP_REVOKED_STATUS_NOSTATUS leaves the field out,
      // and OCSP_single_get0_status turns the missing field back into the same value.
      if (reason != OCSP_REVOKED_STATUS_NOSTATUS) {
        ri->revocationReason = ASN1_ENUMERATED_new();
        if (ri->revocationReason == nullptr || !ASN1_ENUMERATED_set(ri->revocationReason, reason))
          return false;
      }
      return true;
    }
    case V_OCSP_CERTSTATUS_GOOD:
    case V_OCSP_CERTSTATUS_UNKNOWN:
      // Good and unknown both carry just a NULL, so they share this member and differ only in the
      // type.
      cs->value.good = ASN1_NULL_new();
      if (cs->value.good == nullptr) return false;
      cs->type = status;
      return true;
    default:
      return false;
  }
}

// The by-key responder id: the SHA-1 digest of the certificate's key bits.
ASN1_OCTET_STRING* key_hash_of(X509* cert) {
  unsigned char md[sha1_length];
  if (!X509_pubkey_digest(cert, EVP_sha1(), md, nullptr)) return nullptr;
  ASN1_OCTET_STRING* key_hash = ASN1_OCTET_STRING_new();
  if (key_hash == nullptr) return nullptr;
  if (!ASN1_OCTET_STRING_set(key_hash, md, sha1_length)) {
    ASN1_OCTET_STRING_free(key_hash);
    return nullptr;
  }
  return key_hash;
}

// Frees the id's value of whichever kind it holds.
void clear_respid(OCSP_RESPID* respid) {
  if (respid->type == V_OCSP_RESPID_KEY) {
    ASN1_OCTET_STRING_free(respid->value.byKey);
  } else if (respid->type == V_OCSP_RESPID_NAME) {
    X509_NAME_free(respid->value.byName);
  }
  // Leaves no stale pointer behind. The type is left as it was, so the setters must store type and
  // value together afterwards.
  respid->value.byName = nullptr;
}

// producedAt stays a GeneralizedTime whatever the year.
bool set_produced_now(ASN1_GENERALIZEDTIME** produced_at) {
  ASN1_TIME* now = X509_gmtime_adj(nullptr, 0);
  if (now == nullptr) return false;
  ASN1_GENERALIZEDTIME* gt = ASN1_TIME_to_generalizedtime(now, nullptr);
  ASN1_TIME_free(now);
  if (gt == nullptr) return false;
  // The old time is replaced only after the new one is built, so a failure keeps the earlier
  // producedAt.
  ASN1_GENERALIZEDTIME_free(*produced_at);
  *produced_at = gt;
  return true;
}

}  // namespace

extern "C" OCSP_RESPONSE* OCSP_response_create(int status, OCSP_BASICRESP* bs) {
  OCSP_RESPONSE* rsp = OCSP_RESPONSE_new();
  if (rsp == nullptr) return nullptr;
  if (!ASN1_ENUMERATED_set(rsp->responseStatus, status)) {
    OCSP_RESPONSE_free(rsp);
    return nullptr;
  }
  // Without a basic response the result holds the status alone, which is the form for error
  // answers.
  if (bs == nullptr) return rsp;
  rsp->responseBytes = OCSP_RESPBYTES_new();
  if (rsp->responseBytes == nullptr) {
    OCSP_RESPONSE_free(rsp);
    return nullptr;
  }
  rsp->responseBytes->responseType = OBJ_nid2obj(NID_Basic_OCSP_Response);
  // Stores an encoded copy, so bs stays with the caller and may be freed at once.
  if (ASN1_item_pack(bs, OCSP_BASICRESP_item(), &rsp->responseBytes->response) == nullptr) {
    OCSP_RESPONSE_free(rsp);
    return nullptr;
  }
  return rsp;
}

// The returned record belongs to rsp and must not be freed by the caller. On failure the
// unfinished record is freed and nothing is appended, though an empty list may have been created.
// A null nextupd leaves nextUpdate out; a null revtime is an error only for the revoked status.
extern "C" OCSP_SINGLERESP* OCSP_basic_add1_status(OCSP_BASICRESP* rsp, OCSP_CERTID* cid,
                                                   int status, int reason, ASN1_TIME* revtime,
                                                   ASN1_TIME* thisupd, ASN1_TIME* nextupd) {
  OCSP_RESPDATA* rd = &rsp->tbsResponseData;
  if (rd->responses == nullptr && (rd->responses = sk_OCSP_SINGLERESP_new_null()) == nullptr)
    return nullptr;
  OCSP_SINGLERESP* single = OCSP_SINGLERESP_new();
  if (single == nullptr) return nullptr;
  bool ok =
      ASN1_TIME_to_generalizedtime(thisupd, &single->thisUpdate) != nullptr &&
      (nextupd == nullptr || ASN1_TIME_to_generalizedtime(nextupd, &single->nextUpdate) != nullptr);
  if (ok) {
    // The id that came with the new record is freed first to avoid a leak. The copy lets the
    // caller go on using or free cid.
    OCSP_CERTID_free(single->certId);
    single->certId = OCSP_CERTID_dup(cid);
    ok = single->certId != nullptr;
  }
  // The new record's status holds nothing yet; replace it by the one asked for.
  if (ok) {
    OCSP_CERTSTATUS_free(single->certStatus);
    single->certStatus = OCSP_CERTSTATUS_new();
    ok = single->certStatus != nullptr && set_status(single->certStatus, status, reason, revtime);
  }
  if (!ok || !sk_OCSP_SINGLERESP_push(rd->responses, single)) {
    OCSP_SINGLERESP_free(single);
    return nullptr;
  }
  return single;
}

extern "C" int OCSP_basic_add1_cert(OCSP_BASICRESP* resp, X509* cert) {
  if (resp->certs == nullptr && (resp->certs = sk_X509_new_null()) == nullptr) return 0;
  // As in the request code, the reference is counted only once the push has worked.
  if (!sk_X509_push(resp->certs, cert)) return 0;
  X509_up_ref(cert);
  return 1;
}

extern "C" int OCSP_RESPID_set_by_name(OCSP_RESPID* respid, X509* cert) {
  // The copy is made before the old id is cleared, so a failure leaves the responder id intact.
  // OCSP_RESPID_set_by_key follows the same order.
  X509_NAME* name = X509_NAME_dup(X509_get_subject_name(cert));
  if (name == nullptr) return 0;
  clear_respid(respid);
  respid->type = V_OCSP_RESPID_NAME;
  respid->value.byName = name;
  return 1;
}

extern "C" int OCSP_RESPID_set_by_key(OCSP_RESPID* respid, X509* cert) {
  ASN1_OCTET_STRING* key_hash = key_hash_of(cert);
  if (key_hash == nullptr) return 0;
  clear_respid(respid);
  respid->type = V_OCSP_RESPID_KEY;
  respid->value.byKey = key_hash;
  return 1;
}

extern "C" int OCSP_RESPID_match(OCSP_RESPID* respid, X509* cert) {
  if (respid->type == V_OCSP_RESPID_KEY) {
    // The length must be exactly 20 before the comparison below, which reads that many bytes from
    // the id; a shorter hash would be read past its end.
    if (respid->value.byKey == nullptr ||
        respid->value.byKey->length != static_cast<int>(sha1_length))
      return 0;
    unsigned char md[sha1_length];
    if (!X509_pubkey_digest(cert, EVP_sha1(), md, nullptr)) return 0;
    return CRYPTO_memcmp(respid->value.byKey->data, md, sha1_length) == 0 ? 1 : 0;
  }
  if (respid->type == V_OCSP_RESPID_NAME) {
    if (respid->value.byName == nullptr) return 0;
    return X509_NAME_cmp(respid->value.byName, X509_get_subject_name(cert)) == 0 ? 1 : 0;
  }
  return 0;
}

// The key comes from ctx, which must already be set up for signing. A failure part way leaves the
// certificates added so far in brsp, and a second call adds them again.
extern "C" int OCSP_basic_sign_ctx(OCSP_BASICRESP* brsp, X509* signer, EVP_MD_CTX* ctx,
                                   STACK_OF(X509)* certs, unsigned long flags) {
  EVP_PKEY_CTX* pkctx = ctx != nullptr ? EVP_MD_CTX_pkey_ctx(ctx) : nullptr;
  if (pkctx == nullptr) {
    err_raise(ERR_LIB_OCSP, OCSP_F_OCSP_BASIC_SIGN_CTX, OCSP_R_NO_SIGNER_KEY, source_path);
    return 0;
  }
  EVP_PKEY* pkey = EVP_PKEY_CTX_get0_pkey(pkctx);
  if (pkey == nullptr || !X509_check_private_key(signer, pkey)) {
    err_raise(ERR_LIB_OCSP, OCSP_F_OCSP_BASIC_SIGN_CTX,
              OCSP_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE, source_path);
    return 0;
  }
  // The certificates are kept outside tbsResponseData, so the signature does not cover them.
  if ((flags & OCSP_NOCERTS) == 0) {
    if (!OCSP_basic_add1_cert(brsp, signer)) return 0;
    for (int i = 0; i < sk_X509_num(certs); ++i) {
      if (!OCSP_basic_add1_cert(brsp, sk_X509_value(certs, i))) return 0;
    }
  }
  // Responder id and producedAt are part of the signed data, so both must be final before the
  // signing call.
  OCSP_RESPID* rid = &brsp->tbsResponseData.responderId;
  if (!((flags & OCSP_RESPID_KEY) != 0 ? OCSP_RESPID_set_by_key(rid, signer)
                                       : OCSP_RESPID_set_by_name(rid, signer)))
    return 0;
  if ((flags & OCSP_NOTIME) == 0 && !set_produced_now(&brsp->tbsResponseData.producedAt)) return 0;
  // The signing call returns the signature's length, for example 256 for a 2048-bit RSA key, which
  // is reduced to 1 here.
  return ASN1_item_sign_ctx(OCSP_RESPDATA_item(), &brsp->signatureAlgorithm, nullptr,
                            brsp->signature, &brsp->tbsResponseData, ctx) > 0
             ? 1
             : 0;
}

extern "C" int OCSP_basic_sign(OCSP_BASICRESP* brsp, X509* signer, EVP_PKEY* key,
                               const EVP_MD* dgst, STACK_OF(X509)* certs, unsigned long flags) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) return 0;
  int ret = 0;
  // Binds key and digest to ctx, from which OCSP_basic_sign_ctx takes the key back to check it
  // against the signer.
  if (EVP_DigestSignInit(ctx, nullptr, dgst, nullptr, key) > 0)
    ret = OCSP_basic_sign_ctx(brsp, signer, ctx, certs, flags);
  EVP_MD_CTX_free(ctx);
  return ret;
}
