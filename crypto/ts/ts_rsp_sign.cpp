// Answering a time-stamp request: the request checks, the policy, the
// token contents and their signature into a PKCS#7 token.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "crypto/err/err_raise.h"
#include "crypto/ts/ts_local.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/ts/ts_rsp_sign";

void raise(int func, int reason) { err_raise(ERR_LIB_TS, func, reason, source_path); }

// A refusal: status 2 with its text and failure bit.
int reject(TS_RESP_CTX* ctx, const char* text, int failure) {
  TS_RESP_CTX_set_status_info(ctx, TS_STATUS_REJECTION, text);
  TS_RESP_CTX_add_failure_info(ctx, failure);
  return 0;
}

int check_request(TS_RESP_CTX* ctx) {
  TS_REQ* request = ctx->request;
  if (TS_REQ_get_version(request) != 1)
    return reject(ctx, "Bad request version.", TS_INFO_BAD_REQUEST);
  const TS_MSG_IMPRINT* imprint = request->msg_imprint;
  const X509_ALGOR* alg = imprint->hash_algo;
  const int nid = OBJ_obj2nid(alg->algorithm);
  const EVP_MD* md = nullptr;
  for (int i = 0; md == nullptr && i < sk_EVP_MD_num(ctx->mds); ++i)
    if (EVP_MD_type(sk_EVP_MD_value(ctx->mds, i)) == nid) md = sk_EVP_MD_value(ctx->mds, i);
  if (md == nullptr)
    return reject(ctx, "Message digest algorithm is not supported.", TS_INFO_BAD_ALG);
  if (alg->parameter != nullptr && ASN1_TYPE_get(alg->parameter) != V_ASN1_NULL)
    return reject(ctx, "Superfluous message digest parameter.", TS_INFO_BAD_ALG);
  if (ASN1_STRING_length(imprint->hashed_msg) != EVP_MD_size(md))
    return reject(ctx, "Bad message digest.", TS_INFO_BAD_DATA_FORMAT);
  return 1;
}

const ASN1_OBJECT* choose_policy(TS_RESP_CTX* ctx) {
  if (ctx->default_policy == nullptr) {
    raise(TS_F_TS_RESP_GET_POLICY, TS_R_INVALID_NULL_POINTER);
    return nullptr;
  }
  const ASN1_OBJECT* requested = ctx->request->policy_id;
  if (requested == nullptr || OBJ_cmp(requested, ctx->default_policy) == 0)
    return ctx->default_policy;
  for (int i = 0; i < sk_ASN1_OBJECT_num(ctx->policies); ++i) {
    const ASN1_OBJECT* policy = sk_ASN1_OBJECT_value(ctx->policies, i);
    if (OBJ_cmp(requested, policy) == 0) return policy;
  }
  raise(TS_F_TS_RESP_GET_POLICY, TS_R_UNACCEPTABLE_POLICY);
  TS_RESP_CTX_set_status_info(ctx, TS_STATUS_REJECTION, "Requested policy is not supported.");
  TS_RESP_CTX_add_failure_info(ctx, TS_INFO_UNACCEPTED_POLICY);
  return nullptr;
}

bool set_serial(TS_RESP_CTX* ctx, TS_TST_INFO* tst) {
  ASN1_INTEGER* serial = frame::invoke_callback(ctx->serial_cb, ctx, ctx->serial_cb_data);
  const bool ok = serial != nullptr && TS_TST_INFO_set_serial(tst, serial);
  ASN1_INTEGER_free(serial);
  return ok;
}

// The time as GeneralizedTime text with up to precision digits of second
// fractions, trailing zeros dropped. Values that do not fit the text (a year
// past 9999, microseconds outside a second) are refused.
ASN1_GENERALIZEDTIME* gen_time_with_precision(long sec, long usec, unsigned precision) {
  struct tm tm_buf;
  const time_t t = static_cast<time_t>(sec);
  const struct tm* tm = nullptr;
  if (precision <= TS_MAX_CLOCK_PRECISION_DIGITS && usec >= 0 && usec <= 999999)
    tm = TOLVANE_gmtime(&t, &tm_buf);
  if (tm == nullptr || tm->tm_year + 1900 < 0 || tm->tm_year + 1900 > 9999) {
    raise(TS_F_TS_RESP_SET_GENTIME_WITH_PRECISION, TS_R_COULD_NOT_SET_TIME);
    return nullptr;
  }
  // "YYYYMMDDHHMMSS" ".ffffff" "Z"; the room beyond is what the compiler
  // cannot rule out for the fields.
  char text[64];
  const int whole = snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", tm->tm_year + 1900,
                             tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
  if (whole != 14) {
    raise(TS_F_TS_RESP_SET_GENTIME_WITH_PRECISION, TS_R_COULD_NOT_SET_TIME);
    return nullptr;
  }
  size_t len = 14;
  if (precision > 0) {
    char fraction[8];
    snprintf(fraction, sizeof fraction, ".%06ld", usec);
    fraction[precision + 1] = '\0';
    size_t flen = strlen(fraction);
    while (flen > 1 && fraction[flen - 1] == '0') --flen;
    if (flen == 1) flen = 0;
    memcpy(text + len, fraction, flen);
    len += flen;
  }
  text[len++] = 'Z';
  text[len] = '\0';
  ASN1_GENERALIZEDTIME* result = ASN1_GENERALIZEDTIME_new();
  if (result == nullptr || !ASN1_GENERALIZEDTIME_set_string(result, text)) {
    ASN1_GENERALIZEDTIME_free(result);
    raise(TS_F_TS_RESP_SET_GENTIME_WITH_PRECISION, TS_R_COULD_NOT_SET_TIME);
    return nullptr;
  }
  return result;
}

bool set_time(TS_RESP_CTX* ctx, TS_TST_INFO* tst) {
  long sec = 0;
  long usec = 0;
  if (!frame::invoke_callback(ctx->time_cb, ctx, ctx->time_cb_data, &sec, &usec)) return false;
  ASN1_GENERALIZEDTIME* gtime = gen_time_with_precision(sec, usec, ctx->clock_precision_digits);
  const bool ok = gtime != nullptr && TS_TST_INFO_set_time(tst, gtime);
  ASN1_GENERALIZEDTIME_free(gtime);
  return ok;
}

bool set_accuracy(TS_RESP_CTX* ctx, TS_TST_INFO* tst) {
  if (ctx->seconds == nullptr && ctx->millis == nullptr && ctx->micros == nullptr) return true;
  TS_ACCURACY* accuracy = TS_ACCURACY_new();
  const bool ok = accuracy != nullptr &&
                  (ctx->seconds == nullptr || TS_ACCURACY_set_seconds(accuracy, ctx->seconds)) &&
                  TS_ACCURACY_set_millis(accuracy, ctx->millis) &&
                  TS_ACCURACY_set_micros(accuracy, ctx->micros) &&
                  TS_TST_INFO_set_accuracy(tst, accuracy);
  TS_ACCURACY_free(accuracy);
  return ok;
}

bool set_tsa_name(TS_RESP_CTX* ctx, TS_TST_INFO* tst) {
  GENERAL_NAME* tsa = GENERAL_NAME_new();
  X509_NAME* subject = ctx->signer_cert != nullptr
                           ? X509_NAME_dup(X509_get_subject_name(ctx->signer_cert))
                           : nullptr;
  if (tsa == nullptr || subject == nullptr) {
    X509_NAME_free(subject);
    GENERAL_NAME_free(tsa);
    return false;
  }
  GENERAL_NAME_set0_value(tsa, GEN_DIRNAME, subject);
  const bool ok = TS_TST_INFO_set_tsa(tst, tsa);
  GENERAL_NAME_free(tsa);
  return ok;
}

TS_TST_INFO* create_tst_info(TS_RESP_CTX* ctx, const ASN1_OBJECT* policy) {
  TS_TST_INFO* tst = TS_TST_INFO_new();
  bool ok = tst != nullptr && TS_TST_INFO_set_version(tst, 1) &&
            TS_TST_INFO_set_policy_id(tst, const_cast<ASN1_OBJECT*>(policy)) &&
            TS_TST_INFO_set_msg_imprint(tst, ctx->request->msg_imprint) && set_serial(ctx, tst) &&
            set_time(ctx, tst) && set_accuracy(ctx, tst);
  if (ok && (ctx->flags & TS_RESP_FLAG_ORDERING)) ok = TS_TST_INFO_set_ordering(tst, 1);
  if (ok && ctx->request->nonce != nullptr) ok = TS_TST_INFO_set_nonce(tst, ctx->request->nonce);
  if (ok && (ctx->flags & TS_RESP_FLAG_TSA_NAME)) ok = set_tsa_name(ctx, tst);
  if (!ok) {
    TS_TST_INFO_free(tst);
    raise(TS_F_TS_RESP_CREATE_TST_INFO, TS_R_TST_INFO_SETUP_ERROR);
    TS_RESP_CTX_set_status_info_cond(ctx, TS_STATUS_REJECTION, "Error during TSTInfo generation.");
    return nullptr;
  }
  return tst;
}

int process_extensions(TS_RESP_CTX* ctx) {
  STACK_OF(X509_EXTENSION)* exts = ctx->request->extensions;
  for (int i = 0; i < sk_X509_EXTENSION_num(exts); ++i) {
    // The data stored with the callback is not passed on.
    if (!frame::invoke_callback(ctx->extension_cb, ctx, sk_X509_EXTENSION_value(exts, i),
                                static_cast<void*>(nullptr)))
      return 0;
  }
  return 1;
}

// The inner content: id-smime-ct-TSTInfo holding an OCTET STRING that the
// writing chain fills.
bool set_tst_info_content(PKCS7* p7) {
  PKCS7* inner = PKCS7_new();
  ASN1_OCTET_STRING* body = ASN1_OCTET_STRING_new();
  if (inner == nullptr || body == nullptr || (inner->d.other = ASN1_TYPE_new()) == nullptr) {
    ASN1_OCTET_STRING_free(body);
    PKCS7_free(inner);
    return false;
  }
  ASN1_OBJECT_free(inner->type);
  inner->type = OBJ_nid2obj(NID_id_smime_ct_TSTInfo);
  ASN1_TYPE_set(inner->d.other, V_ASN1_OCTET_STRING, body);
  if (!PKCS7_set_content(p7, inner)) {
    PKCS7_free(inner);
    return false;
  }
  return true;
}

bool write_tst_info(TS_RESP_CTX* ctx, PKCS7* p7) {
  BIO* chain = PKCS7_dataInit(p7, nullptr);
  if (chain == nullptr) {
    raise(TS_F_TS_RESP_SIGN, ERR_R_MALLOC_FAILURE);
    return false;
  }
  const bool ok = i2d_TS_TST_INFO_bio(chain, ctx->tst_info) && PKCS7_dataFinal(p7, chain);
  if (!ok) raise(TS_F_TS_RESP_SIGN, TS_R_TS_DATASIGN);
  BIO_free_all(chain);
  return ok;
}

bool add_ess_attribute(TS_RESP_CTX* ctx, PKCS7_SIGNER_INFO* si) {
  STACK_OF(X509)* chain = (ctx->flags & TS_RESP_FLAG_ESS_CERT_ID_CHAIN) ? ctx->certs : nullptr;
  const EVP_MD* md = ctx->ess_cert_id_digest;
  if (md == nullptr || EVP_MD_type(md) == NID_sha1)
    return ts::add_signing_cert(si, ctx->signer_cert, chain);
  return ts::add_signing_cert_v2(si, md, ctx->signer_cert, chain);
}

int sign_token(TS_RESP_CTX* ctx) {
  if (!X509_check_private_key(ctx->signer_cert, ctx->signer_key)) {
    raise(TS_F_TS_RESP_SIGN, TS_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE);
    TS_RESP_CTX_set_status_info_cond(ctx, TS_STATUS_REJECTION,
                                     "Error during signature generation.");
    return 0;
  }
  PKCS7* p7 = PKCS7_new();
  bool ok = p7 != nullptr && PKCS7_set_type(p7, NID_pkcs7_signedData) &&
            ASN1_INTEGER_set(p7->d.sign->version, 3);
  if (!ok) raise(TS_F_TS_RESP_SIGN, ERR_R_MALLOC_FAILURE);
  if (ok && ctx->request->cert_req) {
    PKCS7_add_certificate(p7, ctx->signer_cert);
    for (int i = 0; i < sk_X509_num(ctx->certs); ++i)
      PKCS7_add_certificate(p7, sk_X509_value(ctx->certs, i));
  }
  PKCS7_SIGNER_INFO* si = nullptr;
  if (ok) {
    si = PKCS7_add_signature(p7, ctx->signer_cert, ctx->signer_key, ctx->signer_md);
    if (si == nullptr) raise(TS_F_TS_RESP_SIGN, TS_R_PKCS7_ADD_SIGNATURE_ERROR);
    ok = si != nullptr;
  }
  if (ok && !PKCS7_add_signed_attribute(si, NID_contentType, V_ASN1_OBJECT,
                                        OBJ_nid2obj(NID_id_smime_ct_TSTInfo))) {
    raise(TS_F_TS_RESP_SIGN, TS_R_PKCS7_ADD_SIGNED_ATTR_ERROR);
    ok = false;
  }
  ok = ok && add_ess_attribute(ctx, si);
  if (ok && !set_tst_info_content(p7)) {
    raise(TS_F_TS_RESP_SIGN, ERR_R_MALLOC_FAILURE);
    ok = false;
  }
  ok = ok && write_tst_info(ctx, p7);
  if (!ok) {
    TS_RESP_CTX_set_status_info_cond(ctx, TS_STATUS_REJECTION,
                                     "Error during signature generation.");
    PKCS7_free(p7);
    return 0;
  }
  TS_RESP_set_tst_info(ctx->response, p7, ctx->tst_info);
  ctx->tst_info = nullptr;
  return 1;
}

bool build_response(TS_RESP_CTX* ctx, BIO* req_bio) {
  ctx->response = TS_RESP_new();
  if (ctx->response == nullptr) {
    raise(TS_F_TS_RESP_CREATE_RESPONSE, ERR_R_MALLOC_FAILURE);
    return false;
  }
  ctx->request = d2i_TS_REQ_bio(req_bio, nullptr);
  if (ctx->request == nullptr) {
    reject(ctx, "Bad request format or system error.", TS_INFO_BAD_DATA_FORMAT);
    return false;
  }
  if (!TS_RESP_CTX_set_status_info(ctx, TS_STATUS_GRANTED, nullptr) || !check_request(ctx))
    return false;
  const ASN1_OBJECT* policy = choose_policy(ctx);
  if (policy == nullptr) return false;
  ctx->tst_info = create_tst_info(ctx, policy);
  return ctx->tst_info != nullptr && process_extensions(ctx) && sign_token(ctx);
}

}  // namespace

extern "C" TS_RESP* TS_RESP_create_response(TS_RESP_CTX* ctx, BIO* req_bio) {
  ctx->request = nullptr;
  ctx->response = nullptr;
  ctx->tst_info = nullptr;
  if (!build_response(ctx, req_bio)) {
    raise(TS_F_TS_RESP_CREATE_RESPONSE, TS_R_RESPONSE_SETUP_ERROR);
    if (ctx->response != nullptr &&
        !TS_RESP_CTX_set_status_info_cond(ctx, TS_STATUS_REJECTION,
                                          "Error during response generation.")) {
      TS_RESP_free(ctx->response);
      ctx->response = nullptr;
    }
  }
  TS_RESP* response = ctx->response;
  ctx->response = nullptr;
  TS_REQ_free(ctx->request);
  ctx->request = nullptr;
  TS_TST_INFO_free(ctx->tst_info);
  ctx->tst_info = nullptr;
  return response;
}
