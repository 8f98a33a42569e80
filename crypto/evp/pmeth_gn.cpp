// Parameter and key generation (their inits are with the other
// operations' in crypto/evp/pmeth_fn), the progress callback bridge, key checks
// and MAC keys made in one call.
#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/bn.h"
#include "tolvane/err.h"

namespace {

constexpr const char source_path[] = "crypto/evp/pmeth_gn";

using generate_slot = int (*)(EVP_PKEY_CTX*, EVP_PKEY*);

int generate(EVP_PKEY_CTX* ctx, EVP_PKEY** ppkey, generate_slot EVP_PKEY_METHOD::*slot, int operation, int func) {
  if (ctx == nullptr || ctx->pmeth == nullptr || ctx->pmeth->*slot == nullptr) {
    err_raise(ERR_LIB_EVP, func, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, source_path);
    return -2;
  }
  if (ctx->operation != operation) {
    err_raise(ERR_LIB_EVP, func, EVP_R_OPERATON_NOT_INITIALIZED, source_path);
    return -1;
  }
  if (ppkey == nullptr) return -1;
  if (*ppkey == nullptr) {
    *ppkey = EVP_PKEY_new();
    if (*ppkey == nullptr) {
      if (operation == EVP_PKEY_OP_PARAMGEN)
        err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_PARAMGEN, ERR_R_MALLOC_FAILURE, source_path);
      return -1;
    }
  }
  int ret = frame::invoke_callback(ctx->pmeth->*slot, ctx, *ppkey);
  if (ret <= 0) {
    // Never a half-made key in the caller's pointer, whoever made it.
    EVP_PKEY_free(*ppkey);
    *ppkey = nullptr;
  }
  return ret;
}

int trans_cb(int a, int b, BN_GENCB* gcb) {
  auto* ctx = static_cast<EVP_PKEY_CTX*>(BN_GENCB_get_arg(gcb));
  ctx->keygen_info[0] = a;
  ctx->keygen_info[1] = b;
  return frame::invoke_callback(ctx->pkey_gencb, ctx);
}

using check_slot = int (*)(EVP_PKEY*);
using ameth_check_slot = int (*)(const EVP_PKEY*);

// The method's own check, else the key-encoding method's.
int check_key(EVP_PKEY_CTX* ctx, check_slot EVP_PKEY_METHOD::*slot, ameth_check_slot EVP_PKEY_ASN1_METHOD::*fallback,
              int func) {
  EVP_PKEY* pkey = ctx->pkey;
  if (pkey == nullptr) {
    err_raise(ERR_LIB_EVP, func, EVP_R_NO_KEY_SET, source_path);
    return 0;
  }
  if (ctx->pmeth->*slot != nullptr) return frame::invoke_callback(ctx->pmeth->*slot, pkey);
  if (pkey->ameth == nullptr || pkey->ameth->*fallback == nullptr) {
    err_raise(ERR_LIB_EVP, func, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, source_path);
    return -2;
  }
  return frame::invoke_callback(pkey->ameth->*fallback, pkey);
}

}  // namespace

extern "C" int EVP_PKEY_paramgen(EVP_PKEY_CTX* ctx, EVP_PKEY** ppkey) {
  return generate(ctx, ppkey, &EVP_PKEY_METHOD::paramgen, EVP_PKEY_OP_PARAMGEN, EVP_F_EVP_PKEY_PARAMGEN);
}

extern "C" int EVP_PKEY_keygen(EVP_PKEY_CTX* ctx, EVP_PKEY** ppkey) {
  return generate(ctx, ppkey, &EVP_PKEY_METHOD::keygen, EVP_PKEY_OP_KEYGEN, EVP_F_EVP_PKEY_KEYGEN);
}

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
  if (EVP_PKEY_keygen_init(mac_ctx) > 0 &&
      EVP_PKEY_CTX_ctrl(mac_ctx, -1, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_SET_MAC_KEY, keylen,
                        const_cast<unsigned char*>(key)) > 0)
    EVP_PKEY_keygen(mac_ctx, &mac_key);
  EVP_PKEY_CTX_free(mac_ctx);
  return mac_key;
}
