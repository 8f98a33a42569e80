// What generation needs besides the operations themselves (which are with
// the others in crypto/evp/pmeth_fn): the progress callback bridge and MAC
// keys made in one call; and the key checks.
#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/bn.h"
#include "tolvane/err.h"

namespace {

// Links bignum progress reports to the context's generation callback, runs the key checks, and
// makes a MAC key from raw bytes. The checks share one helper and differ only in the slots they
// name. The MAC path runs the usual sequence of context, init, control and generation on a
// temporary context.
constexpr const char source_path[] = "crypto/evp/pmeth_gn";

// Needs keygen_info with room for two values and a callback in the context. The callback's result
// goes back to the bignum code, where 0 stops the generation.
int trans_cb(int a, int b, BN_GENCB* gcb) {
  auto* ctx = static_cast<EVP_PKEY_CTX*>(BN_GENCB_get_arg(gcb));
  ctx->keygen_info[0] = a;
  ctx->keygen_info[1] = b;
  return frame::invoke_callback(ctx->pkey_gencb, ctx);
}

using check_slot = int (*)(EVP_PKEY*);
using ameth_check_slot = int (*)(const EVP_PKEY*);

// The method's own check, else the key-encoding method's.
int check_key(EVP_PKEY_CTX* ctx, check_slot EVP_PKEY_METHOD::*slot,
              ameth_check_slot EVP_PKEY_ASN1_METHOD::*fallback, int func) {
  EVP_PKEY* pkey = ctx->pkey;
  if (pkey == nullptr) {
    err_raise(ERR_LIB_EVP, func, EVP_R_NO_KEY_SET, source_path);
    return 0;
  }
  // The fallback serves only a missing slot; a check that fails here is final.
  if (ctx->pmeth->*slot != nullptr) return frame::invoke_callback(ctx->pmeth->*slot, pkey);
  if (pkey->ameth == nullptr || pkey->ameth->*fallback == nullptr) {
    err_raise(ERR_LIB_EVP, func, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, source_path);
    return -2;
  }
  return frame::invoke_callback(pkey->ameth->*fallback, pkey);
}

}  // namespace

// The context is kept as a plain pointer, so it must outlive the use of cb.
void evp_pkey_set_cb_translate(BN_GENCB* cb, EVP_PKEY_CTX* ctx) { BN_GENCB_set(cb, trans_cb, ctx); }

extern "C" int EVP_PKEY_check(EVP_PKEY_CTX* ctx) {
  return check_key(ctx, &EVP_PKEY_METHOD::check, &EVP_PKEY_ASN1_METHOD::pkey_check, EVP_F_EVP_PKEY_CHECK);
}

extern "C" int EVP_PKEY_public_check(EVP_PKEY_CTX* ctx) {
  return check_key(ctx, &EVP_PKEY_METHOD::public_check, &EVP_PKEY_ASN1_METHOD::pkey_public_check,
                   EVP_F_EVP_PKEY_PUBLIC_CHECK);
}

extern "C" int EVP_PKEY_param_check(EVP_PKEY_CTX* ctx) {
  return check_key(ctx, &EVP_PKEY_METHOD::param_check, &EVP_PKEY_ASN1_METHOD::pkey_param_check,
                   EVP_F_EVP_PKEY_PARAM_CHECK);
}

extern "C" EVP_PKEY* EVP_PKEY_new_mac_key(int type, ENGINE* e, const unsigned char* key, int keylen) {
  EVP_PKEY_CTX* mac_ctx = EVP_PKEY_CTX_new_id(type, e);
  if (mac_ctx == nullptr) return nullptr;
  EVP_PKEY* mac_key = nullptr;
  // The order matters: the control is accepted only for a key generation context, and generation
  // needs the bytes it delivers.
  if (EVP_PKEY_keygen_init(mac_ctx) > 0 &&
      EVP_PKEY_CTX_ctrl(mac_ctx, -1, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_SET_MAC_KEY, keylen,
                        const_cast<unsigned char*>(key)) > 0)
    EVP_PKEY_keygen(mac_ctx, &mac_key);
  // The generated key is a separate object and outlives the context. If a step failed, mac_key is
  // null, as generation resets it on failure.
  EVP_PKEY_CTX_free(mac_ctx);
  return mac_key;
}
