// Certificate verification: the entry, the order of the chain checks, the
// error report through the callback, the security-level and identity
// checks.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_dane_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "frame/callback.h"
#include "ssl/dane_state.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/x509v3.h"

namespace {

// Runs one verification over an X509_STORE_CTX. The entry puts the target alone into a new chain,
// judges its key and passes control to the DANE path or to verify_chain, which builds the path and
// then runs its checks in a fixed order. The stages share the context: verify_cb_cert records
// depth, certificate and code there before it asks the callback. A zero from the callback ends the
// run, while any other answer lets the next check go on.
constexpr const char source_path[] = "crypto/x509/x509_vfy";

void raise(int func, int reason) { err_raise(ERR_LIB_X509, func, reason, source_path); }

bool key_strong_enough(X509* x, int minbits) {
  EVP_PKEY* pkey = X509_get0_pubkey(x);
  // A key that cannot be had counts as too weak.
  return pkey != nullptr && EVP_PKEY_security_bits(pkey) >= minbits;
}

bool signature_strong_enough(X509* x, int minbits) {
  // Starting at -1 keeps an unset strength below any positive minimum.
  int secbits = -1;
  return X509_get_signature_info(x, nullptr, nullptr, &secbits, nullptr) && secbits >= minbits;
}

// In a chain of three, certificate 0 has only its signature judged here, 1 both key and signature,
// and 2 only its key. At level 2 each must reach 112 bits.
int check_auth_level(X509_STORE_CTX* ctx) {
  const int minbits = x509_vfy_minbits(ctx->param->auth_level);
  if (minbits <= 0) return 1;
  const int num = sk_X509_num(ctx->chain);
  for (int i = 0; i < num; ++i) {
    X509* cert = sk_X509_value(ctx->chain, i);
    // The leaf's key was judged on entry.
    if (i > 0 && !key_strong_enough(cert, minbits) &&
        verify_cb_cert(ctx, cert, i, x509_vfy_code::ca_key_too_small) == 0)
      return 0;
    // The trust anchor's own signature is not relied on.
    if (i < num - 1 && !signature_strong_enough(cert, minbits) &&
        verify_cb_cert(ctx, cert, i, x509_vfy_code::ca_md_too_weak) == 0)
      return 0;
  }
  return 1;
}

// A host list matches when any of its names does; an empty one always.
bool hosts_match(X509* x, X509_VERIFY_PARAM* vpm) {
  // The name from an earlier match is dropped first, so after a mismatch peername cannot still
  // show an old host.
  CRYPTO_free(vpm->peername, source_path, __LINE__);
  vpm->peername = nullptr;
  const int n = TOLVANE_sk_num(vpm->hosts);
  for (int i = 0; i < n; ++i) {
    const auto* name = static_cast<const char*>(TOLVANE_sk_value(vpm->hosts, i));
    // Length 0 makes X509_check_host measure the string itself. Its negative error results count
    // as no match.
    if (X509_check_host(x, name, 0, vpm->hostflags, &vpm->peername) > 0) return true;
  }
  return n == 0;
}

// Revocation checking through the context's callback; without one only a
// chain that asks for no CRL check passes.
int check_revocation_step(X509_STORE_CTX* ctx) {
  if (ctx->check_revocation != nullptr) return frame::invoke_callback(ctx->check_revocation, ctx);
  if ((ctx->param->flags & X509_V_FLAG_CRL_CHECK) == 0) return 1;
  // This failure bypasses verify_cb, so the callback cannot overrule it.
  ctx->error = x509_vfy_code::unspecified;
  return 0;
}

// RFC 3779 resources: AS identifiers, then addresses.
int check_resources(X509_STORE_CTX* ctx) {
  if (X509v3_asid_validate_path(ctx) == 0) return 0;
  return X509v3_addr_validate_path(ctx);
}

}  // namespace

int x509_vfy_minbits(int level) {
  constexpr int minbits[] = {80, 112, 128, 192, 256};
  if (level <= 0) return 0;
  // Levels start at 1, hence the shift: level 3 gives minbits[2], 128. Levels above 5 stay at 256.
  return level > 5 ? minbits[4] : minbits[level - 1];
}

extern "C" int verify_cb_cert(X509_STORE_CTX* ctx, X509* x, int depth, int err) {
  ctx->error_depth = depth;
  ctx->current_cert = x != nullptr ? x : sk_X509_value(ctx->chain, depth);
  // An err of 0 keeps the code the caller has already put in ctx->error, as check_chain_extensions
  // does. A callback that accepts does not make this function clear the code.
  if (err != 0) ctx->error = err;
  return frame::invoke_callback(ctx->verify_cb, 0, ctx);
}

extern "C" int check_id(X509_STORE_CTX* ctx) {
  X509_VERIFY_PARAM* vpm = ctx->param;
  X509* x = ctx->cert;
  // Host, email and address are separate demands: each one that is set must match or be accepted
  // by the callback. Results <= 0 take in errors as well as mismatches.
  if (vpm->hosts != nullptr && !hosts_match(x, vpm) &&
      verify_cb_cert(ctx, x, 0, x509_vfy_code::hostname_mismatch) == 0)
    return 0;
  if (vpm->email != nullptr && X509_check_email(x, vpm->email, vpm->emaillen, 0) <= 0 &&
      verify_cb_cert(ctx, x, 0, x509_vfy_code::email_mismatch) == 0)
    return 0;
  if (vpm->ip != nullptr && X509_check_ip(x, vpm->ip, vpm->iplen, 0) <= 0 &&
      verify_cb_cert(ctx, x, 0, x509_vfy_code::ip_address_mismatch) == 0)
    return 0;
  return 1;
}

extern "C" int verify_chain(X509_STORE_CTX* ctx) {
  int ok = build_chain(ctx);
  if (ok != 0) ok = check_chain_extensions(ctx);
  if (ok != 0) ok = check_auth_level(ctx);
  if (ok != 0) ok = check_id(ctx);
  // Keys without their domain parameters take them from above; a chain
  // that has none to give is not an error here.
  ERR_set_mark();
  X509_get_pubkey_parameters(nullptr, ctx->chain);
  ERR_pop_to_mark();
  // The test waits until here because the parameters are filled in even when an earlier check
  // failed.
  if (ok == 0) return ok;

  ok = check_revocation_step(ctx);
  if (ok == 0) return ok;

  // The check writes the depth at fault to ctx->error_depth; with a null certificate,
  // verify_cb_cert then takes the chain entry at that depth.
  const int err = X509_chain_check_suiteb(&ctx->error_depth, nullptr, ctx->chain, ctx->param->flags);
  if (err != 0) {
    ok = verify_cb_cert(ctx, nullptr, ctx->error_depth, err);
    if (ok == 0) return ok;
  }

  // A verify callback replaces internal_verify entirely, and the name and resource checks run only
  // after it passes.
  ok = ctx->verify != nullptr ? frame::invoke_callback(ctx->verify, ctx) : internal_verify(ctx);
  if (ok == 0) return ok;
  ok = check_name_constraints(ctx);
  if (ok == 0) return ok;
  ok = check_resources(ctx);
  if (ok == 0) return ok;
  if ((ctx->param->flags & X509_V_FLAG_POLICY_CHECK) != 0) ok = frame::invoke_callback(ctx->check_policy, ctx);
  return ok;
}

// Returns -1 when the run could not be set up, otherwise the result of the checks. The chain stays
// in the context afterwards, which is what makes a second call fail.
extern "C" int X509_verify_cert(X509_STORE_CTX* ctx) {
  if (ctx->cert == nullptr) {
    raise(X509_F_X509_VERIFY_CERT, X509_R_NO_CERT_SET_FOR_US_TO_VERIFY);
    ctx->error = x509_vfy_code::invalid_call;
    return -1;
  }
  if (ctx->chain != nullptr) {
    // A context serves one verification; it must be initialised again.
    raise(X509_F_X509_VERIFY_CERT, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    ctx->error = x509_vfy_code::invalid_call;
    return -1;
  }
  // The chain needs a reference of its own, apart from the one behind ctx->cert.
  if (!X509_up_ref(ctx->cert)) {
    raise(X509_F_X509_VERIFY_CERT, ERR_R_INTERNAL_ERROR);
    ctx->error = x509_vfy_code::unspecified;
    return -1;
  }
  ctx->chain = sk_X509_new_null();
  if (ctx->chain == nullptr || sk_X509_push(ctx->chain, ctx->cert) <= 0) {
    // Gives back the reference just taken; the stack holds no certificate at this point, so
    // freeing it alone is enough.
    X509_free(ctx->cert);
    sk_X509_free(ctx->chain);
    ctx->chain = nullptr;
    raise(X509_F_X509_VERIFY_CERT, ERR_R_MALLOC_FAILURE);
    ctx->error = x509_vfy_code::out_of_mem;
    return -1;
  }
  // build_chain refuses to start unless the chain holds one certificate and this count is 1.
  ctx->num_untrusted = 1;

  int ret = 0;
  const int minbits = x509_vfy_minbits(ctx->param->auth_level);
  if (minbits > 0 && !key_strong_enough(ctx->cert, minbits) &&
      verify_cb_cert(ctx, ctx->cert, 0, x509_vfy_code::ee_key_too_small) == 0) {
    ret = 0;
  } else if (qz_dane::enabled(ctx->dane)) {
    ret = dane_verify(ctx);
  } else {
    ret = verify_chain(ctx);
  }
  // A callback may reject after clearing the error, and a failure must not read as 0, "ok".
  if (ret <= 0 && ctx->error == 0) ctx->error = x509_vfy_code::unspecified;
  return ret;
}
