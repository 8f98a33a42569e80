// The public-key operations: each init selects its operation, each
// operation checks that the method offers it and that the context was
// initialised for it, and answers size queries for methods that ask so;
// generation makes the key object it fills.
#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/err.h"

namespace {

// Runs signing, verification, recovery, encryption, decryption, derivation and generation through
// the key method's callbacks. Each comes as a pair: the init function stores an operation code in
// the context, and the operation function runs only if it finds that same code, so a later init
// replaces an earlier one. The shared templates take the method's slots as member pointers, which
// leaves each wrapper to name its slots, its code and its error function. Callback results are
// passed on as they are, except in EVP_PKEY_derive_set_peer, which turns success into 1.
constexpr const char source_path[] = "crypto/evp/pmeth_fn";

// The required slot (the operation itself) decides whether the method
// supports the operation; its init slot is optional.
template <auto Slot, auto Init>
int operation_init(EVP_PKEY_CTX* ctx, int operation, int func) {
  // Tested before the context is changed, so asking for an unsupported operation leaves an earlier
  // one in force.
  if (ctx == nullptr || ctx->pmeth == nullptr || ctx->pmeth->*Slot == nullptr) {
    err_raise(ERR_LIB_EVP, func, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, source_path);
    return -2;
  }
  // Set before the callback runs, because EVP_PKEY_CTX_ctrl refuses most methods' controls while
  // no operation is set, and an init callback may issue some.
  ctx->operation = operation;
  if (ctx->pmeth->*Init == nullptr) return 1;
  int ret = frame::invoke_callback(ctx->pmeth->*Init, ctx);
  // A failed init leaves no operation at all; the one selected before it is not restored.
  if (ret <= 0) ctx->operation = EVP_PKEY_OP_UNDEFINED;
  return ret;
}

// 1 when the operation may run, else the wrapper's result.
template <auto Slot>
int operation_ready(EVP_PKEY_CTX* ctx, int operation, int func) {
  if (ctx == nullptr || ctx->pmeth == nullptr || ctx->pmeth->*Slot == nullptr) {
    err_raise(ERR_LIB_EVP, func, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, source_path);
    return -2;
  }
  // An exact comparison, unlike the mask test in EVP_PKEY_CTX_ctrl: a context set up for signing
  // cannot verify.
  if (ctx->operation != operation) {
    err_raise(ERR_LIB_EVP, func, EVP_R_OPERATON_NOT_INITIALIZED, source_path);
    return -1;
  }
  return 1;
}

// True when this layer answers the call itself, with *ret: no place for the
// output length; or, for methods with EVP_PKEY_FLAG_AUTOARGLEN, which leave
// the output size to the layer, a size query or too little room.
bool answered_here(EVP_PKEY_CTX* ctx, const unsigned char* out, size_t* outlen, int func, int* ret) {
  if (outlen == nullptr) {
    err_raise(ERR_LIB_EVP, func, ERR_R_PASSED_NULL_PARAMETER, source_path);
    *ret = -1;
    return true;
  }
  // Without the flag, the method's own callback deals with a null output and a short buffer.
  if (!(ctx->pmeth->flags & EVP_PKEY_FLAG_AUTOARGLEN)) return false;
  // The key's size stands for the largest output, and a size of 0 means that the key cannot be
  // used.
  int pksize = EVP_PKEY_size(ctx->pkey);
  if (pksize == 0) {
    err_raise(ERR_LIB_EVP, func, EVP_R_INVALID_KEY, source_path);
    *ret = 0;
    return true;
  }
  // A size query: for a 256-byte key, *outlen becomes 256 and the call succeeds without reaching
  // the method.
  if (out == nullptr) {
    *outlen = static_cast<size_t>(pksize);
    *ret = 1;
    return true;
  }
  // The full key size is demanded even if the real output would be shorter. For a 256-byte key,
  // room for 255 gives 0, and *outlen keeps its value.
  if (*outlen < static_cast<size_t>(pksize)) {
    err_raise(ERR_LIB_EVP, func, EVP_R_BUFFER_TOO_SMALL, source_path);
    *ret = 0;
    return true;
  }
  return false;
}

// Parameter and key generation fill a key object, made here when the
// caller passes none.
template <auto Slot>
int generate(EVP_PKEY_CTX* ctx, EVP_PKEY** ppkey, int operation, int func) {
  // Failures up to the callback leave an object passed in by the caller untouched.
  int ret = operation_ready<Slot>(ctx, operation, func);
  if (ret <= 0) return ret;
  if (ppkey == nullptr) return -1;
  if (*ppkey == nullptr) {
    *ppkey = EVP_PKEY_new();
    if (*ppkey == nullptr) {
      // This layer adds an error for parameters only; for a key the caller just gets -1.
      if (operation == EVP_PKEY_OP_PARAMGEN)
        err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_PARAMGEN, ERR_R_MALLOC_FAILURE, source_path);
      return -1;
    }
  }
  // The method fills the object in place, whether it was made above or passed in.
  ret = frame::invoke_callback(ctx->pmeth->*Slot, ctx, *ppkey);
  // An object passed in is released too, so the caller loses that reference and must not use an
  // older copy of the pointer, unless it holds another reference.
  if (ret <= 0) {
    // Never a half-made key in the caller's pointer, whoever made it.
    EVP_PKEY_free(*ppkey);
    *ppkey = nullptr;
  }
  return ret;
}

}  // namespace

extern "C" int EVP_PKEY_sign_init(EVP_PKEY_CTX* ctx) {
  return operation_init<&EVP_PKEY_METHOD::sign, &EVP_PKEY_METHOD::sign_init>(ctx, EVP_PKEY_OP_SIGN,
                                                                             EVP_F_EVP_PKEY_SIGN_INIT);
}

extern "C" int EVP_PKEY_sign(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen, const unsigned char* tbs,
                             size_t tbslen) {
  int ret = operation_ready<&EVP_PKEY_METHOD::sign>(ctx, EVP_PKEY_OP_SIGN, EVP_F_EVP_PKEY_SIGN);
  // answered_here writes its answer into ret before the return reads it, so a size query ends here
  // with 1.
  if (ret <= 0 || answered_here(ctx, sig, siglen, EVP_F_EVP_PKEY_SIGN, &ret)) return ret;
  return frame::invoke_callback(ctx->pmeth->sign, ctx, sig, siglen, tbs, tbslen);
}

extern "C" int EVP_PKEY_verify_init(EVP_PKEY_CTX* ctx) {
  return operation_init<&EVP_PKEY_METHOD::verify, &EVP_PKEY_METHOD::verify_init>(ctx, EVP_PKEY_OP_VERIFY,
                                                                                 EVP_F_EVP_PKEY_VERIFY_INIT);
}

extern "C" int EVP_PKEY_verify(EVP_PKEY_CTX* ctx, const unsigned char* sig, size_t siglen,
                               const unsigned char* tbs, size_t tbslen) {
  int ret = operation_ready<&EVP_PKEY_METHOD::verify>(ctx, EVP_PKEY_OP_VERIFY, EVP_F_EVP_PKEY_VERIFY);
  // There is no output to size, so answered_here is not needed. Refusals are -1 or -2, so a caller
  // must test for a positive result, not merely a non-zero one.
  if (ret <= 0) return ret;
  return frame::invoke_callback(ctx->pmeth->verify, ctx, sig, siglen, tbs, tbslen);
}

extern "C" int EVP_PKEY_verify_recover_init(EVP_PKEY_CTX* ctx) {
  return operation_init<&EVP_PKEY_METHOD::verify_recover, &EVP_PKEY_METHOD::verify_recover_init>(
      ctx, EVP_PKEY_OP_VERIFYRECOVER, EVP_F_EVP_PKEY_VERIFY_RECOVER_INIT);
}

extern "C" int EVP_PKEY_verify_recover(EVP_PKEY_CTX* ctx, unsigned char* rout, size_t* routlen,
                                       const unsigned char* sig, size_t siglen) {
  int ret = operation_ready<&EVP_PKEY_METHOD::verify_recover>(ctx, EVP_PKEY_OP_VERIFYRECOVER,
                                                              EVP_F_EVP_PKEY_VERIFY_RECOVER);
  // The recovered data is sized like a signature: by the key, not by siglen.
  if (ret <= 0 || answered_here(ctx, rout, routlen, EVP_F_EVP_PKEY_VERIFY_RECOVER, &ret)) return ret;
  return frame::invoke_callback(ctx->pmeth->verify_recover, ctx, rout, routlen, sig, siglen);
}

extern "C" int EVP_PKEY_encrypt_init(EVP_PKEY_CTX* ctx) {
  return operation_init<&EVP_PKEY_METHOD::encrypt, &EVP_PKEY_METHOD::encrypt_init>(
      ctx, EVP_PKEY_OP_ENCRYPT, EVP_F_EVP_PKEY_ENCRYPT_INIT);
}

extern "C" int EVP_PKEY_encrypt(EVP_PKEY_CTX* ctx, unsigned char* out, size_t* outlen,
                                const unsigned char* in, size_t inlen) {
  int ret = operation_ready<&EVP_PKEY_METHOD::encrypt>(ctx, EVP_PKEY_OP_ENCRYPT, EVP_F_EVP_PKEY_ENCRYPT);
  // For methods with the automatic length flag, the room needed depends on the key and not on
  // inlen.
  if (ret <= 0 || answered_here(ctx, out, outlen, EVP_F_EVP_PKEY_ENCRYPT, &ret)) return ret;
  return frame::invoke_callback(ctx->pmeth->encrypt, ctx, out, outlen, in, inlen);
}

extern "C" int EVP_PKEY_decrypt_init(EVP_PKEY_CTX* ctx) {
  return operation_init<&EVP_PKEY_METHOD::decrypt, &EVP_PKEY_METHOD::decrypt_init>(
      ctx, EVP_PKEY_OP_DECRYPT, EVP_F_EVP_PKEY_DECRYPT_INIT);
}

extern "C" int EVP_PKEY_decrypt(EVP_PKEY_CTX* ctx, unsigned char* out, size_t* outlen,
                                const unsigned char* in, size_t inlen) {
  int ret = operation_ready<&EVP_PKEY_METHOD::decrypt>(ctx, EVP_PKEY_OP_DECRYPT, EVP_F_EVP_PKEY_DECRYPT);
  // With that flag, the buffer must have the full key size although the plaintext is usually
  // shorter; the size query gives an upper bound, and the method sets the real length.
  if (ret <= 0 || answered_here(ctx, out, outlen, EVP_F_EVP_PKEY_DECRYPT, &ret)) return ret;
  return frame::invoke_callback(ctx->pmeth->decrypt, ctx, out, outlen, in, inlen);
}

// A peer key is set after this call and before EVP_PKEY_derive, since EVP_PKEY_derive_set_peer
// needs the operation selected.
extern "C" int EVP_PKEY_derive_init(EVP_PKEY_CTX* ctx) {
  return operation_init<&EVP_PKEY_METHOD::derive, &EVP_PKEY_METHOD::derive_init>(ctx, EVP_PKEY_OP_DERIVE,
                                                                                 EVP_F_EVP_PKEY_DERIVE_INIT);
}

extern "C" int EVP_PKEY_derive(EVP_PKEY_CTX* ctx, unsigned char* key, size_t* keylen) {
  int ret = operation_ready<&EVP_PKEY_METHOD::derive>(ctx, EVP_PKEY_OP_DERIVE, EVP_F_EVP_PKEY_DERIVE);
  if (ret <= 0 || answered_here(ctx, key, keylen, EVP_F_EVP_PKEY_DERIVE, &ret)) return ret;
  return frame::invoke_callback(ctx->pmeth->derive, ctx, key, keylen);
}

// Gives the context the other party's key in two control calls: the first, with p1 = 0, asks
// whether the method accepts it, and the second, with p1 = 1, comes once the key is in
// ctx->peerkey. Encryption and decryption contexts are accepted as well as derivation ones.
extern "C" int EVP_PKEY_derive_set_peer(EVP_PKEY_CTX* ctx, EVP_PKEY* peer) {
  if (ctx == nullptr || ctx->pmeth == nullptr ||
      (ctx->pmeth->derive == nullptr && ctx->pmeth->encrypt == nullptr && ctx->pmeth->decrypt == nullptr) ||
      ctx->pmeth->ctrl == nullptr) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_DERIVE_SET_PEER, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE,
              source_path);
    return -2;
  }
  if (ctx->operation != EVP_PKEY_OP_DERIVE && ctx->operation != EVP_PKEY_OP_ENCRYPT &&
      ctx->operation != EVP_PKEY_OP_DECRYPT) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_DERIVE_SET_PEER, EVP_R_OPERATON_NOT_INITIALIZED, source_path);
    return -1;
  }
  // Zero or less is a refusal, 2 ends the work here, and other positive results go on to the
  // checks below.
  int ret =
      frame::invoke_callback(ctx->pmeth->ctrl, ctx, EVP_PKEY_CTRL_PEER_KEY, 0, static_cast<void*>(peer));
  if (ret <= 0) return ret;
  if (ret == 2) return 1;  // the method took the peer itself
  // The checks below compare the peer with the context's own key, so there must be one.
  if (ctx->pkey == nullptr) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_DERIVE_SET_PEER, EVP_R_NO_KEY_SET, source_path);
    return -1;
  }
  // peer is read from here on, so it must not be null unless the method has already refused it or
  // taken it over.
  if (ctx->pkey->type != peer->type) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_DERIVE_SET_PEER, EVP_R_DIFFERENT_KEY_TYPES, source_path);
    return -1;
  }
  // A peer without parameters of its own takes the key's; -2 (not
  // comparable) passes.
  if (!EVP_PKEY_missing_parameters(peer) && EVP_PKEY_cmp_parameters(ctx->pkey, peer) == 0) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_DERIVE_SET_PEER, EVP_R_DIFFERENT_PARAMETERS, source_path);
    return -1;
  }
  // The former peer is given up before the second control call, so a failure there leaves the
  // context with no peer.
  EVP_PKEY_free(ctx->peerkey);
  // Stored before the call so that the method can find the peer in the context.
  ctx->peerkey = peer;
  ret = frame::invoke_callback(ctx->pmeth->ctrl, ctx, EVP_PKEY_CTRL_PEER_KEY, 1, static_cast<void*>(peer));
  if (ret <= 0) {
    // No reference has been taken yet; leaving the pointer would make EVP_PKEY_CTX_free release
    // the caller's key.
    ctx->peerkey = nullptr;
    return ret;
  }
  // The context now holds its own reference, and the caller keeps and frees its own.
  EVP_PKEY_up_ref(peer);
  return 1;
}

extern "C" int EVP_PKEY_paramgen_init(EVP_PKEY_CTX* ctx) {
  return operation_init<&EVP_PKEY_METHOD::paramgen, &EVP_PKEY_METHOD::paramgen_init>(
      ctx, EVP_PKEY_OP_PARAMGEN, EVP_F_EVP_PKEY_PARAMGEN_INIT);
}

extern "C" int EVP_PKEY_keygen_init(EVP_PKEY_CTX* ctx) {
  return operation_init<&EVP_PKEY_METHOD::keygen, &EVP_PKEY_METHOD::keygen_init>(ctx, EVP_PKEY_OP_KEYGEN,
                                                                                 EVP_F_EVP_PKEY_KEYGEN_INIT);
}

// Succeeds only after EVP_PKEY_paramgen_init; a context set up for key generation is refused with
// -1.
extern "C" int EVP_PKEY_paramgen(EVP_PKEY_CTX* ctx, EVP_PKEY** ppkey) {
  return generate<&EVP_PKEY_METHOD::paramgen>(ctx, ppkey, EVP_PKEY_OP_PARAMGEN, EVP_F_EVP_PKEY_PARAMGEN);
}

// A null *ppkey asks for a new object, which the caller then owns; a null ppkey gives -1.
extern "C" int EVP_PKEY_keygen(EVP_PKEY_CTX* ctx, EVP_PKEY** ppkey) {
  return generate<&EVP_PKEY_METHOD::keygen>(ctx, ppkey, EVP_PKEY_OP_KEYGEN, EVP_F_EVP_PKEY_KEYGEN);
}
