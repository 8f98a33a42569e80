// Verifying time-stamp responses and tokens: the status, the signature with
// its signer path and ESS attribute, and each selected property of the
// token contents.
#include <array>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/ts/ts_local.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/ts/ts_rsp_verify";

void raise(int func, int reason) { err_raise(ERR_LIB_TS, func, reason, source_path); }

constexpr std::array<const char*, 6> status_names = {
    "granted", "grantedWithMods",   "rejection",
    "waiting", "revocationWarning", "revocationNotification",
};

struct failure_name {
  int bit;
  const char* name;
};
constexpr failure_name failure_names[] = {
    {TS_INFO_BAD_ALG, "badAlg"},
    {TS_INFO_BAD_REQUEST, "badRequest"},
    {TS_INFO_BAD_DATA_FORMAT, "badDataFormat"},
    {TS_INFO_TIME_NOT_AVAILABLE, "timeNotAvailable"},
    {TS_INFO_UNACCEPTED_POLICY, "unacceptedPolicy"},
    {TS_INFO_UNACCEPTED_EXTENSION, "unacceptedExtension"},
    {TS_INFO_ADD_INFO_NOT_AVAILABLE, "addInfoNotAvailable"},
    {TS_INFO_SYSTEM_FAILURE, "systemFailure"},
};

constexpr long max_status_text = 1048575;
constexpr int read_block = 4096;

struct x509_stack_release {
  STACK_OF(X509) * chain;
  ~x509_stack_release() { sk_X509_pop_free(chain, X509_free); }
};

// ---- The signature ----

bool verify_cert(X509_STORE* store, STACK_OF(X509) * untrusted, X509* signer,
                 STACK_OF(X509) * *chain) {
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  if (ctx == nullptr) {
    raise(TS_F_TS_VERIFY_CERT, ERR_R_MALLOC_FAILURE);
    return false;
  }
  bool ok = X509_STORE_CTX_init(ctx, store, signer, untrusted);
  if (ok) {
    X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_TIMESTAMP_SIGN);
    if (X509_verify_cert(ctx) <= 0) {
      raise(TS_F_TS_VERIFY_CERT, TS_R_CERTIFICATE_VERIFY_ERROR);
      ERR_add_error_data(
          2, "Verify error:", X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx)));
      ok = false;
    } else {
      *chain = X509_STORE_CTX_get1_chain(ctx);
      ok = *chain != nullptr;
    }
  }
  X509_STORE_CTX_free(ctx);
  return ok;
}

template <class T>
T* signed_sequence(PKCS7_SIGNER_INFO* si, int nid, T* (*d2i)(T**, const unsigned char**, long)) {
  const ASN1_TYPE* attr = PKCS7_get_signed_attribute(si, nid);
  if (attr == nullptr || attr->type != V_ASN1_SEQUENCE) return nullptr;
  const unsigned char* p = attr->value.sequence->data;
  return d2i(nullptr, &p, attr->value.sequence->length);
}

// The signer at id position 0; with more ids, each further chain
// certificate somewhere among them.
template <class Ids>
bool ids_name_chain(const Ids* ids, STACK_OF(X509) * chain, int (*find)(const Ids*, X509*),
                    int count) {
  if (find(ids, sk_X509_value(chain, 0)) != 0) return false;
  if (count <= 1) return true;
  for (int i = 1; i < sk_X509_num(chain); ++i)
    if (find(ids, sk_X509_value(chain, i)) < 0) return false;
  return true;
}

bool check_signing_certs(PKCS7_SIGNER_INFO* si, STACK_OF(X509) * chain) {
  ESS_SIGNING_CERT* v1 =
      signed_sequence(si, NID_id_smime_aa_signingCertificate, d2i_ESS_SIGNING_CERT);
  ESS_SIGNING_CERT_V2* v2 =
      v1 == nullptr
          ? signed_sequence(si, NID_id_smime_aa_signingCertificateV2, d2i_ESS_SIGNING_CERT_V2)
          : nullptr;
  bool ok = false;
  if (v1 != nullptr)
    ok = ids_name_chain(v1->cert_ids, chain, ts::find_cert, sk_ESS_CERT_ID_num(v1->cert_ids));
  else if (v2 != nullptr)
    ok = ids_name_chain(v2->cert_ids, chain, ts::find_cert_v2, sk_ESS_CERT_ID_V2_num(v2->cert_ids));
  ESS_SIGNING_CERT_free(v1);
  ESS_SIGNING_CERT_V2_free(v2);
  if (!ok) raise(TS_F_TS_CHECK_SIGNING_CERTS, TS_R_ESS_SIGNING_CERTIFICATE_ERROR);
  return ok;
}

bool signature_verifies(PKCS7* token, PKCS7_SIGNER_INFO* si, X509* signer) {
  BIO* chain = PKCS7_dataInit(token, nullptr);
  if (chain == nullptr) return false;
  char buf[read_block];
  while (BIO_read(chain, buf, sizeof buf) > 0) {
  }
  const bool ok = PKCS7_signatureVerify(chain, token, si, signer) > 0;
  if (!ok) raise(TS_F_TS_RESP_VERIFY_SIGNATURE, TS_R_SIGNATURE_FAILURE);
  BIO_free_all(chain);
  return ok;
}

// ---- The token contents ----

bool algorithm_parameter_null(const X509_ALGOR* alg) {
  return alg->parameter == nullptr || ASN1_TYPE_get(alg->parameter) == V_ASN1_NULL;
}

bool check_imprints(const X509_ALGOR* alg, const unsigned char* imprint, unsigned len,
                    const TS_TST_INFO* tst) {
  const TS_MSG_IMPRINT* tst_imprint = tst->msg_imprint;
  const X509_ALGOR* tst_alg = tst_imprint->hash_algo;
  bool ok = true;
  if (alg != nullptr)
    ok = OBJ_cmp(alg->algorithm, tst_alg->algorithm) == 0 && algorithm_parameter_null(alg) &&
         algorithm_parameter_null(tst_alg);
  ok = ok && static_cast<unsigned>(ASN1_STRING_length(tst_imprint->hashed_msg)) == len &&
       (len == 0 || memcmp(imprint, ASN1_STRING_get0_data(tst_imprint->hashed_msg), len) == 0);
  if (!ok) raise(TS_F_TS_CHECK_IMPRINTS, TS_R_MESSAGE_IMPRINT_MISMATCH);
  return ok;
}

bool check_data(BIO* data, const TS_TST_INFO* tst) {
  X509_ALGOR* alg = X509_ALGOR_dup(tst->msg_imprint->hash_algo);
  if (alg == nullptr) {
    raise(TS_F_TS_COMPUTE_IMPRINT, ERR_R_MALLOC_FAILURE);
    return false;
  }
  const EVP_MD* md = EVP_get_digestbyobj(alg->algorithm);
  bool ok = md != nullptr;
  if (!ok) raise(TS_F_TS_COMPUTE_IMPRINT, TS_R_UNSUPPORTED_MD_ALGORITHM);
  ok = ok && EVP_MD_size(md) >= 0;
  EVP_MD_CTX* mctx = ok ? EVP_MD_CTX_new() : nullptr;
  if (ok && mctx == nullptr) {
    raise(TS_F_TS_COMPUTE_IMPRINT, ERR_R_MALLOC_FAILURE);
    ok = false;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  ok = ok && EVP_DigestInit_ex(mctx, md, nullptr);
  if (ok) {
    unsigned char buf[read_block];
    int n;
    while (ok && (n = BIO_read(data, buf, sizeof buf)) > 0)
      ok = EVP_DigestUpdate(mctx, buf, static_cast<size_t>(n));
  }
  ok = ok && EVP_DigestFinal_ex(mctx, digest, &len);
  ok = ok && check_imprints(alg, digest, len, tst);
  EVP_MD_CTX_free(mctx);
  X509_ALGOR_free(alg);
  return ok;
}

bool check_nonces(const ASN1_INTEGER* expected, const TS_TST_INFO* tst) {
  if (tst->nonce == nullptr) {
    raise(TS_F_TS_CHECK_NONCES, TS_R_NONCE_NOT_RETURNED);
    return false;
  }
  if (ASN1_INTEGER_cmp(tst->nonce, expected) != 0) {
    raise(TS_F_TS_CHECK_NONCES, TS_R_NONCE_MISMATCH);
    return false;
  }
  return true;
}

bool signer_name_matches(GENERAL_NAME* name, X509* signer) {
  if (name->type == GEN_DIRNAME &&
      X509_NAME_cmp(name->d.directoryName, X509_get_subject_name(signer)) == 0)
    return true;
  int idx = -1;
  GENERAL_NAMES* alt;
  while ((alt = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(
              signer, NID_X509v3_Subject_Alternative_Name, nullptr, &idx))) != nullptr) {
    bool found = false;
    for (int i = 0; !found && i < sk_GENERAL_NAME_num(alt); ++i)
      found = GENERAL_NAME_cmp(sk_GENERAL_NAME_value(alt, i), name) == 0;
    GENERAL_NAMES_free(alt);
    if (found) return true;
  }
  return false;
}

int verify_token(TS_VERIFY_CTX* ctx, PKCS7* token, TS_TST_INFO* tst) {
  unsigned f = ctx->flags;
  if (((f & TS_VERIFY_FLAG_SIGNER) && tst->tsa != nullptr) || (f & TS_VERIFY_FLAG_TSA_NAME))
    f |= TS_VERIFY_FLAG_SIGNATURE;
  X509* signer = nullptr;
  if ((f & TS_VERIFY_FLAG_SIGNATURE) &&
      !TS_RESP_verify_signature(token, ctx->certs, ctx->store, &signer))
    return 0;
  bool ok = true;
  if (ok && (f & TS_VERIFY_FLAG_VERSION) && TS_TST_INFO_get_version(tst) != 1) {
    raise(TS_F_INT_TS_RESP_VERIFY_TOKEN, TS_R_UNSUPPORTED_VERSION);
    ok = false;
  }
  if (ok && (f & TS_VERIFY_FLAG_POLICY) &&
      (ctx->policy == nullptr || OBJ_cmp(ctx->policy, tst->policy_id) != 0)) {
    raise(TS_F_TS_CHECK_POLICY, TS_R_POLICY_MISMATCH);
    ok = false;
  }
  if (ok && (f & TS_VERIFY_FLAG_IMPRINT))
    ok = check_imprints(ctx->md_alg, ctx->imprint, ctx->imprint_len, tst);
  if (ok && (f & TS_VERIFY_FLAG_DATA)) ok = ctx->data != nullptr && check_data(ctx->data, tst);
  if (ok && (f & TS_VERIFY_FLAG_NONCE)) ok = check_nonces(ctx->nonce, tst);
  if (ok && (f & TS_VERIFY_FLAG_SIGNER) && tst->tsa != nullptr &&
      !signer_name_matches(tst->tsa, signer)) {
    raise(TS_F_INT_TS_RESP_VERIFY_TOKEN, TS_R_TSA_NAME_MISMATCH);
    ok = false;
  }
  if (ok && (f & TS_VERIFY_FLAG_TSA_NAME) &&
      (ctx->tsa_name == nullptr || !signer_name_matches(ctx->tsa_name, signer))) {
    raise(TS_F_INT_TS_RESP_VERIFY_TOKEN, TS_R_TSA_UNTRUSTED);
    ok = false;
  }
  X509_free(signer);
  return ok ? 1 : 0;
}

// The status texts joined with "/"; false when they are too long (no error)
// or cannot be held.
bool status_text(const STACK_OF(ASN1_UTF8STRING) * texts, char** out) {
  long total = 0;
  for (int i = 0; i < sk_ASN1_UTF8STRING_num(texts); ++i) {
    total += ASN1_STRING_length(sk_ASN1_UTF8STRING_value(texts, i)) + 1;
    if (total > max_status_text) return false;
  }
  char* text =
      static_cast<char*>(CRYPTO_malloc(static_cast<size_t>(total) + 1, source_path, __LINE__));
  if (text == nullptr) {
    raise(TS_F_TS_GET_STATUS_TEXT, ERR_R_MALLOC_FAILURE);
    return false;
  }
  size_t at = 0;
  for (int i = 0; i < sk_ASN1_UTF8STRING_num(texts); ++i) {
    const ASN1_UTF8STRING* t = sk_ASN1_UTF8STRING_value(texts, i);
    if (i > 0) text[at++] = '/';
    memcpy(text + at, ASN1_STRING_get0_data(t), static_cast<size_t>(ASN1_STRING_length(t)));
    at += static_cast<size_t>(ASN1_STRING_length(t));
  }
  text[at] = '\0';
  *out = text;
  return true;
}

int check_status_info(const TS_RESP* response) {
  const TS_STATUS_INFO* info = response->status_info;
  const long status = ASN1_INTEGER_get(info->status);
  if (status == TS_STATUS_GRANTED || status == TS_STATUS_GRANTED_WITH_MODS) return 1;
  const char* status_name = status >= 0 && status < static_cast<long>(status_names.size())
                                ? status_names[static_cast<size_t>(status)]
                                : "unknown code";
  char* embedded = nullptr;
  if (sk_ASN1_UTF8STRING_num(info->text) > 0 && !status_text(info->text, &embedded)) return 0;
  // The eight names and their separators fit.
  char failures[256] = "";
  size_t at = 0;
  if (info->failure_info != nullptr) {
    for (const auto& f : failure_names) {
      if (!ASN1_BIT_STRING_get_bit(info->failure_info, f.bit)) continue;
      if (at > 0) failures[at++] = ',';
      const size_t n = strlen(f.name);
      memcpy(failures + at, f.name, n);
      at += n;
    }
    failures[at] = '\0';
  }
  raise(TS_F_TS_CHECK_STATUS_INFO, TS_R_NO_TIME_STAMP_TOKEN);
  ERR_add_error_data(6, "status code: ", status_name,
                     ", status text: ", embedded != nullptr ? embedded : "unspecified",
                     ", failure codes: ", at > 0 ? failures : "unspecified");
  CRYPTO_free(embedded, source_path, __LINE__);
  return 0;
}

}  // namespace

extern "C" int TS_RESP_verify_signature(PKCS7* token, STACK_OF(X509) * certs, X509_STORE* store,
                                        X509** signer_out) {
  if (token == nullptr) {
    raise(TS_F_TS_RESP_VERIFY_SIGNATURE, TS_R_INVALID_NULL_POINTER);
    return 0;
  }
  if (!PKCS7_type_is_signed(token)) {
    raise(TS_F_TS_RESP_VERIFY_SIGNATURE, TS_R_WRONG_CONTENT_TYPE);
    return 0;
  }
  STACK_OF(PKCS7_SIGNER_INFO)* infos = PKCS7_get_signer_info(token);
  if (infos == nullptr || sk_PKCS7_SIGNER_INFO_num(infos) != 1) {
    raise(TS_F_TS_RESP_VERIFY_SIGNATURE, TS_R_THERE_MUST_BE_ONE_SIGNER);
    return 0;
  }
  if (PKCS7_get_detached(token)) {
    raise(TS_F_TS_RESP_VERIFY_SIGNATURE, TS_R_NO_CONTENT);
    return 0;
  }
  PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(infos, 0);
  STACK_OF(X509)* signers = PKCS7_get0_signers(token, certs, 0);
  if (signers == nullptr || sk_X509_num(signers) != 1) {
    sk_X509_free(signers);
    return 0;
  }
  X509* signer = sk_X509_value(signers, 0);
  sk_X509_free(signers);
  x509_stack_release chain{nullptr};
  if (!verify_cert(store, certs, signer, &chain.chain) || !check_signing_certs(si, chain.chain) ||
      !signature_verifies(token, si, signer))
    return 0;
  if (signer_out != nullptr) {
    *signer_out = signer;
    X509_up_ref(signer);
  }
  return 1;
}

extern "C" int TS_RESP_verify_response(TS_VERIFY_CTX* ctx, TS_RESP* response) {
  if (!check_status_info(response)) return 0;
  // A response put together by hand may lack what decoding guarantees.
  if (response->token == nullptr || response->tst_info == nullptr) {
    raise(TS_F_TS_CHECK_STATUS_INFO, TS_R_NO_TIME_STAMP_TOKEN);
    return 0;
  }
  return verify_token(ctx, response->token, response->tst_info);
}

extern "C" int TS_RESP_verify_token(TS_VERIFY_CTX* ctx, PKCS7* token) {
  TS_TST_INFO* tst = PKCS7_to_TS_TST_INFO(token);
  if (tst == nullptr) return 0;
  const int ok = verify_token(ctx, token, tst);
  TS_TST_INFO_free(tst);
  return ok;
}
