// Verifying basic responses and signed requests: the signer named by the
// message, its signature, its chain and its right to speak for the
// certificates asked about.
#include <cstring>

#include "crypto/ocsp/ocsp_local.h"

namespace {

// Verifies in stages: find the signer's certificate, check the signature, build the chain, then,
// for responses, decide whether that signer may answer for the certificates concerned.
// OCSP_basic_verify runs find_signer, the signature check and verify_chain, which calls
// check_issuer and falls back on explicit trust in the root. OCSP_request_verify does its own
// lookup by subject name and has no issuer stage. Flags switch off single stages, and a result
// above 0 means that those left on have passed.
constexpr const char source_path[] = "crypto/ocsp/ocsp_vfy";

// The trust id of signed requests.
constexpr int trust_ocsp_request = 7;
constexpr int sha1_length = 20;

void raise(int func, int reason) { err_raise(ERR_LIB_OCSP, func, reason, source_path); }

void raise_verify_error(int func, X509_STORE_CTX* ctx) {
  raise(func, OCSP_R_CERTIFICATE_VERIFY_ERROR);
  ERR_add_error_data(2,
                     "Verify error:", X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx)));
}

// Returns a borrowed pointer, which lives as long as the stack's reference. A hash that is not 20
// bytes long matches nothing, and the check also keeps the comparison within the data.
X509* find_by_key(STACK_OF(X509)* certs, const ASN1_OCTET_STRING* key_hash) {
  if (key_hash->length != sha1_length) return nullptr;
  unsigned char md[sha1_length];
  for (int i = 0; i < sk_X509_num(certs); i++) {
    X509* x = sk_X509_value(certs, i);
    unsigned int len = 0;
    if (X509_pubkey_digest(x, EVP_sha1(), md, &len) && len == sha1_length &&
        std::memcmp(key_hash->data, md, sha1_length) == 0)
      return x;
  }
  return nullptr;
}

X509* find_signer_in(STACK_OF(X509)* certs, const OCSP_RESPID& id) {
  if (certs == nullptr) return nullptr;
  if (id.type == V_OCSP_RESPID_NAME) return X509_find_by_subject(certs, id.value.byName);
  if (id.type == V_OCSP_RESPID_KEY) return find_by_key(certs, id.value.byKey);
  return nullptr;
}

// 2 when found among the given certificates, 1 among the response's own.
int find_signer(X509** psigner, OCSP_BASICRESP* bs, STACK_OF(X509)* certs, unsigned long flags) {
  const OCSP_RESPID& id = bs->tbsResponseData.responderId;
  // The caller's certificates come first, so one that is present in both places counts as 2.
  // OCSP_basic_verify relies on this for OCSP_TRUSTOTHER.
  if ((*psigner = find_signer_in(certs, id)) != nullptr) return 2;
  if ((flags & OCSP_NOINTERN) == 0 && (*psigner = find_signer_in(bs->certs, id)) != nullptr)
    return 1;
  return 0;
}

// 1 when the certificate issued what the id (or, without one, every id of
// the responses) names, 0 when not, -1 on failure.
int match_issuerid(X509* cert, const OCSP_CERTID* cid, const STACK_OF(OCSP_SINGLERESP)* sresp) {
  // Each response's own id is checked through a call that has an id and so does not come back
  // here. The first mismatch or failure ends the walk, so 1 means that all ids match.
  if (cid == nullptr) {
    for (int i = 0; i < sk_OCSP_SINGLERESP_num(sresp); i++) {
      const int ret = match_issuerid(cert, sk_OCSP_SINGLERESP_value(sresp, i)->certId, nullptr);
      if (ret <= 0) return ret;
    }
    return 1;
  }
  // The digest is the one named by the id, since the hashes can only be compared when made with
  // the same algorithm.
  const EVP_MD* dgst = EVP_get_digestbyname(OBJ_nid2sn(OBJ_obj2nid(cid->hashAlgorithm.algorithm)));
  if (dgst == nullptr) {
    raise(OCSP_F_OCSP_MATCH_ISSUERID, OCSP_R_UNKNOWN_MESSAGE_DIGEST);
    return -1;
  }
  const int mdlen = EVP_MD_size(dgst);
  if (mdlen < 0) return -1;
  // Both lengths must equal the digest size before the comparisons. An id that names SHA-256 but
  // has a 20-byte name hash returns 0 here, where a 32-byte comparison would read past its end.
  if (cid->issuerNameHash.length != mdlen || cid->issuerKeyHash.length != mdlen) return 0;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!X509_NAME_digest(X509_get_subject_name(cert), dgst, md, &len)) return -1;
  if (std::memcmp(md, cid->issuerNameHash.data, static_cast<size_t>(mdlen)) != 0) return 0;
  // The name alone is not enough, as two authorities can share one; the key hash must match too.
  // The buffer is free for reuse by now.
  if (!X509_pubkey_digest(cert, dgst, md, &len)) return -1;
  return std::memcmp(md, cid->issuerKeyHash.data, static_cast<size_t>(mdlen)) == 0 ? 1 : 0;
}

// The common issuer id of all responses, or none when their hash
// algorithms differ. 1 with *ret set, 0 when the ids name different
// issuers, -1 without responses.
int check_ids(const STACK_OF(OCSP_SINGLERESP)* sresp, const OCSP_CERTID** ret) {
  const int count = sk_OCSP_SINGLERESP_num(sresp);
  if (count <= 0) {
    raise(OCSP_F_OCSP_CHECK_IDS, OCSP_R_RESPONSE_CONTAINS_NO_REVOCATION_DATA);
    return -1;
  }
  const OCSP_CERTID* first = sk_OCSP_SINGLERESP_value(sresp, 0)->certId;
  *ret = nullptr;
  for (int i = 1; i < count; i++) {
    const OCSP_CERTID* tmp = sk_OCSP_SINGLERESP_value(sresp, i)->certId;
    if (OCSP_id_issuer_cmp(first, tmp) != 0) {
      // Hashes from different algorithms say nothing about whether the issuer is the same. With
      // SHA-1 and SHA-256 ids the result is 1 and *ret stays null, which makes match_issuerid test
      // each id on its own. With one algorithm and different hashes the result is 0.
      if (OBJ_cmp(tmp->hashAlgorithm.algorithm, first->hashAlgorithm.algorithm) != 0) return 1;
      return 0;
    }
  }
  *ret = first;
  return 1;
}

bool delegated_for_ocsp(X509* signer) {
  // The extension must be present and must list OCSP signing; a certificate that has no extended
  // key usage does not count as delegated.
  if ((X509_get_extension_flags(signer) & EXFLAG_XKUSAGE) != 0 &&
      (X509_get_extended_key_usage(signer) & XKU_OCSP_SIGN) != 0)
    return true;
  raise(OCSP_F_OCSP_CHECK_DELEGATED, OCSP_R_MISSING_OCSPSIGNING_USAGE);
  return false;
}

// 1 when the chain's signer may speak for the responses, 0 when it may
// not (explicit trust may still allow it), -1 on failure.
int check_issuer(OCSP_BASICRESP* bs, STACK_OF(X509)* chain) {
  const STACK_OF(OCSP_SINGLERESP)* sresp = bs->tbsResponseData.responses;
  if (sk_X509_num(chain) <= 0) {
    raise(OCSP_F_OCSP_CHECK_ISSUER, OCSP_R_NO_CERTIFICATES_IN_CHAIN);
    return -1;
  }
  const OCSP_CERTID* common = nullptr;
  const int ids = check_ids(sresp, &common);
  if (ids <= 0) return ids;
  X509* signer = sk_X509_value(chain, 0);
  // The chain runs from the signer at 0 to the root, so index 1 is the signer's issuer. If that
  // issuer also issued the certificates asked about, the signer is a delegate and needs the OCSP
  // signing usage. Without it the result is 0, and the signer is not tried as the issuer itself.
  if (sk_X509_num(chain) > 1) {
    const int ret = match_issuerid(sk_X509_value(chain, 1), common, sresp);
    if (ret < 0) return ret;
    if (ret > 0) return delegated_for_ocsp(signer) ? 1 : 0;
  }
  // The remaining case is an authority that answers for its own certificates, so the signer itself
  // must match the ids. A chain of one certificate comes straight here.
  return match_issuerid(signer, common, sresp);
}

void free_chain(STACK_OF(X509)* chain) { sk_X509_pop_free(chain, X509_free); }

// Steps after the signature: the chain, the issuer check, explicit trust.
int verify_chain(X509_STORE_CTX* ctx, OCSP_BASICRESP* bs, STACK_OF(X509)* certs, X509_STORE* st,
                 X509* signer, unsigned long flags, STACK_OF(X509)** chain) {
  STACK_OF(X509)* untrusted = nullptr;
  STACK_OF(X509)* combined = nullptr;
  if ((flags & OCSP_NOCHAIN) == 0) {
    // Both sets can hold intermediates, so they are joined in a temporary list, which keeps
    // bs->certs unchanged. With OCSP_NOCHAIN neither is used, and the chain must be built from the
    // store.
    if (bs->certs != nullptr && certs != nullptr) {
      combined = sk_X509_dup(bs->certs);
      bool ok = combined != nullptr;
      for (int i = 0; ok && i < sk_X509_num(certs); i++)
        ok = sk_X509_push(combined, sk_X509_value(certs, i)) > 0;
      if (!ok) {
        sk_X509_free(combined);
        raise(OCSP_F_OCSP_BASIC_VERIFY, ERR_R_MALLOC_FAILURE);
        return -1;
      }
      untrusted = combined;
    } else {
      untrusted = bs->certs != nullptr ? bs->certs : certs;
    }
  }
  int ret;
  if (!X509_STORE_CTX_init(ctx, st, signer, untrusted)) {
    raise(OCSP_F_OCSP_BASIC_VERIFY, ERR_R_X509_LIB);
    ret = -1;
  } else {
    X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_OCSP_HELPER);
    // The chain is fetched even when verification fails. It holds its own references, and the
    // caller frees it on every path.
    ret = X509_verify_cert(ctx);
    *chain = X509_STORE_CTX_get1_chain(ctx);
    if (ret <= 0) {
      raise_verify_error(OCSP_F_OCSP_BASIC_VERIFY, ctx);
    } else if ((flags & OCSP_NOCHECKS) == 0) {
      ret = check_issuer(bs, *chain);
      // Only a clear 0 gets a second chance through explicit trust; -1 is returned as it is. The
      // certificate tested is the last of the chain, index 2 in a chain of three, and it must be
      // trusted for OCSP signing in particular.
      if (ret == 0) {
        if ((flags & OCSP_NOEXPLICIT) != 0) {
          ret = 0;
        } else if (X509_check_trust(sk_X509_value(*chain, sk_X509_num(*chain) - 1),
                                    NID_OCSP_Signing, 0) == X509_TRUST_TRUSTED) {
          ret = 1;
        } else {
          raise(OCSP_F_OCSP_BASIC_VERIFY, OCSP_R_ROOT_CA_NOT_TRUSTED);
          ret = 0;
        }
      }
    } else {
      ret = 1;
    }
  }
  // Frees only the list: the copy took no references to its certificates, so releasing those here
  // would take away references owned by others.
  sk_X509_free(combined);
  return ret;
}

}  // namespace

// The signer is borrowed from bs or extra_certs and must not be freed. It is only looked up by the
// responder id here; no signature is checked.
extern "C" int OCSP_resp_get0_signer(OCSP_BASICRESP* bs, X509** signer,
                                     STACK_OF(X509)* extra_certs) {
  return find_signer(signer, bs, extra_certs, 0) > 0 ? 1 : 0;
}

extern "C" int OCSP_basic_verify(OCSP_BASICRESP* bs, STACK_OF(X509)* certs, X509_STORE* st,
                                 unsigned long flags) {
  X509* signer = nullptr;
  const int source = find_signer(&signer, bs, certs, flags);
  if (source == 0) {
    raise(OCSP_F_OCSP_BASIC_VERIFY, OCSP_R_SIGNER_CERTIFICATE_NOT_FOUND);
    return 0;
  }
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  if (ctx == nullptr) {
    raise(OCSP_F_OCSP_BASIC_VERIFY, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  // OCSP_TRUSTOTHER lets a signer supplied by the caller skip chain and issuer checks. A signer
  // found only in the response, source 1, still goes through them, and the signature is checked
  // either way.
  if (source == 2 && (flags & OCSP_TRUSTOTHER) != 0) flags |= OCSP_NOVERIFY;
  // This value survives only if both the signature and the chain stage are switched off, so
  // success can then be 2 as well as 1.
  int ret = source;
  if ((flags & OCSP_NOSIGS) == 0) {
    EVP_PKEY* skey = X509_get0_pubkey(signer);
    if (skey == nullptr) {
      raise(OCSP_F_OCSP_BASIC_VERIFY, OCSP_R_NO_SIGNER_KEY);
      X509_STORE_CTX_free(ctx);
      return 0;
    }
    ret = ASN1_item_verify(OCSP_RESPDATA_item(), &bs->signatureAlgorithm, bs->signature,
                           &bs->tbsResponseData, skey);
    // Zero and negative results are passed on as they are, so callers must test for a value above
    // 0 and not just for non-zero.
    if (ret <= 0) {
      raise(OCSP_F_OCSP_BASIC_VERIFY, OCSP_R_SIGNATURE_FAILURE);
      X509_STORE_CTX_free(ctx);
      return ret;
    }
  }
  STACK_OF(X509)* chain = nullptr;
  if ((flags & OCSP_NOVERIFY) == 0) ret = verify_chain(ctx, bs, certs, st, signer, flags, &chain);
  free_chain(chain);
  X509_STORE_CTX_free(ctx);
  return ret;
}

// Returns 1 or 0, with no negative value for failures. The requestor name must be a directory
// name, because the signer is found by comparing it with certificate subjects.
extern "C" int OCSP_request_verify(OCSP_REQUEST* req, STACK_OF(X509)* certs, X509_STORE* store,
                                   unsigned long flags) {
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  if (ctx == nullptr) {
    raise(OCSP_F_OCSP_REQUEST_VERIFY, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  int ret = 0;
  const GENERAL_NAME* gen = req->tbsRequest.requestorName;
  if (req->optionalSignature == nullptr) {
    raise(OCSP_F_OCSP_REQUEST_VERIFY, OCSP_R_REQUEST_NOT_SIGNED);
  } else if (gen == nullptr || gen->type != GEN_DIRNAME) {
    raise(OCSP_F_OCSP_REQUEST_VERIFY, OCSP_R_UNSUPPORTED_REQUESTORNAME_TYPE);
  } else {
    X509_NAME* nm = gen->d.directoryName;
    X509* signer = nullptr;
    int source = 0;
    // The request's own certificates come first here, the reverse of find_signer. A signer present
    // in both places therefore counts as 1, and OCSP_TRUSTOTHER does not spare it the chain check.
    if ((flags & OCSP_NOINTERN) == 0 && req->optionalSignature->certs != nullptr &&
        (signer = X509_find_by_subject(req->optionalSignature->certs, nm)) != nullptr)
      source = 1;
    else if (certs != nullptr && (signer = X509_find_by_subject(certs, nm)) != nullptr)
      source = 2;
    if (source == 0) {
      raise(OCSP_F_OCSP_REQUEST_VERIFY, OCSP_R_SIGNER_CERTIFICATE_NOT_FOUND);
    } else {
      if (source == 2 && (flags & OCSP_TRUSTOTHER) != 0) flags |= OCSP_NOVERIFY;
      ret = 1;
      if ((flags & OCSP_NOSIGS) == 0) {
        EVP_PKEY* skey = X509_get0_pubkey(signer);
        if (skey == nullptr ||
            ASN1_item_verify(OCSP_REQINFO_item(), &req->optionalSignature->signatureAlgorithm,
                             req->optionalSignature->signature, &req->tbsRequest, skey) <= 0) {
          raise(OCSP_F_OCSP_REQUEST_VERIFY, OCSP_R_SIGNATURE_FAILURE);
          ret = 0;
        }
      }
      if (ret == 1 && (flags & OCSP_NOVERIFY) == 0) {
        // Only certificates from the request help to build the chain; those given by the caller
        // serve to find the signer.
        STACK_OF(X509)* untrusted =
            (flags & OCSP_NOCHAIN) != 0 ? nullptr : req->optionalSignature->certs;
        if (!X509_STORE_CTX_init(ctx, store, signer, untrusted)) {
          raise(OCSP_F_OCSP_REQUEST_VERIFY, ERR_R_X509_LIB);
          ret = 0;
        } else {
          X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_OCSP_HELPER);
          // Purpose and trust must be set after the init call, which resets the context, and
          // before the verification that uses them.
          X509_STORE_CTX_set_trust(ctx, trust_ocsp_request);
          if (X509_verify_cert(ctx) <= 0) {
            raise_verify_error(OCSP_F_OCSP_REQUEST_VERIFY, ctx);
            ret = 0;
          }
        }
      }
    }
  }
  X509_STORE_CTX_free(ctx);
  return ret;
}
