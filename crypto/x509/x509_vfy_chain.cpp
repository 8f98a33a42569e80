// The extension checks of a built chain: critical extensions, CA status
// by place in the chain, explicit curves and path lengths under strict
// rules, purposes and path-length constraints.
#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"
#include "tolvane/x509v3.h"

namespace {

// The purpose check of x at depth; explicit trust of a trusted certificate
// overrides the purpose.
int check_purpose(X509_STORE_CTX* ctx, X509* x, int purpose, int depth, int must_be_ca) {
  int trust = X509_TRUST_UNTRUSTED;
  if (depth >= ctx->num_untrusted && purpose == ctx->param->purpose)
    trust = X509_check_trust(x, ctx->param->trust, X509_TRUST_NO_SS_COMPAT);
  if (trust == X509_TRUST_TRUSTED) return 1;
  if (trust != X509_TRUST_REJECTED) {
    const int ok = X509_check_purpose(x, purpose, must_be_ca > 0);
    if (ok == 1) return 1;
    if (ok != 0 && (ctx->param->flags & X509_V_FLAG_X509_STRICT) == 0) return 1;
  }
  return verify_cb_cert(ctx, x, depth, x509_vfy_code::invalid_purpose);
}

// The verification code of a key's curve under strict rules: 0 a named
// curve or no EC key, 79 explicit parameters, 1 no key to judge.
int curve_code(X509* x) {
  EVP_PKEY* pkey = X509_get0_pubkey(x);
  if (pkey == nullptr) return x509_vfy_code::unspecified;
  if (EVP_PKEY_id(pkey) != EVP_PKEY_EC) return 0;
  const int explicit_params = EC_KEY_decoded_from_explicit_params(EVP_PKEY_get0_EC_KEY(pkey));
  if (explicit_params < 0) return x509_vfy_code::unspecified;
  return explicit_params == 1 ? x509_vfy_code::ec_key_explicit_params : 0;
}

}  // namespace

int check_chain_extensions(X509_STORE_CTX* ctx) {
  const unsigned long vflags = ctx->param->flags;
  const bool strict = (vflags & X509_V_FLAG_X509_STRICT) != 0;
  // A CRL issuer's chain is checked for CRL signing and takes no proxies.
  const bool allow_proxy_certs = ctx->parent == nullptr && (vflags & X509_V_FLAG_ALLOW_PROXY_CERTS) != 0;
  const int purpose = ctx->parent != nullptr ? X509_PURPOSE_CRL_SIGN : ctx->param->purpose;
  const int num = sk_X509_num(ctx->chain);
  int must_be_ca = -1;
  long plen = 0;
  long proxy_path_length = 0;

  for (int i = 0; i < num; ++i) {
    X509* x = sk_X509_value(ctx->chain, i);
    const uint32_t flags = X509_get_extension_flags(x);
    if ((vflags & X509_V_FLAG_IGNORE_CRITICAL) == 0 && (flags & EXFLAG_CRITICAL) != 0 &&
        verify_cb_cert(ctx, x, i, x509_vfy_code::unhandled_critical_extension) == 0)
      return 0;
    if (!allow_proxy_certs && (flags & EXFLAG_PROXY) != 0 &&
        verify_cb_cert(ctx, x, i, x509_vfy_code::proxy_certificates_not_allowed) == 0)
      return 0;

    int ret = X509_check_ca(x);
    if (must_be_ca == -1) {
      if (strict && ret != 0 && ret != 1) {
        ret = 0;
        ctx->error = x509_vfy_code::invalid_ca;
      } else {
        ret = 1;
      }
    } else if (must_be_ca == 0) {
      if (ret != 0) {
        ret = 0;
        ctx->error = x509_vfy_code::invalid_non_ca;
      } else {
        ret = 1;
      }
    } else {
      // Intermediates must be CAs by basic constraints; the top may be one
      // by other signs unless strict.
      if (ret == 0 || (ret != 1 && (i + 1 < num || strict))) {
        ret = 0;
        ctx->error = x509_vfy_code::invalid_ca;
      } else {
        ret = 1;
      }
    }
    if (ret > 0 && strict && num > 1) {
      const int code = curve_code(x);
      if (code != 0) {
        ret = 0;
        ctx->error = code;
      }
    }
    if (ret > 0 && strict && (flags & EXFLAG_CA) == 0 && x->ex_pathlen != -1) {
      ret = 0;
      ctx->error = x509_vfy_code::invalid_extension;
    }
    if (ret == 0 && verify_cb_cert(ctx, x, i, 0) == 0) return 0;
    if (purpose > 0 && check_purpose(ctx, x, purpose, i, must_be_ca) == 0) return 0;
    // Below depth 2 no CA has been counted yet.
    if (i > 1 && x->ex_pathlen != -1 && plen > x->ex_pathlen + proxy_path_length &&
        verify_cb_cert(ctx, x, i, x509_vfy_code::path_length_exceeded) == 0)
      return 0;
    if (i > 0 && (flags & EXFLAG_SI) == 0) ++plen;
    if ((flags & EXFLAG_PROXY) != 0) {
      if (x->ex_pcpathlen != -1) {
        if (proxy_path_length > x->ex_pcpathlen &&
            verify_cb_cert(ctx, x, i, x509_vfy_code::proxy_path_length_exceeded) == 0)
          return 0;
        proxy_path_length = x->ex_pcpathlen;
      }
      ++proxy_path_length;
      must_be_ca = 0;
    } else {
      must_be_ca = 1;
    }
  }
  return 1;
}
