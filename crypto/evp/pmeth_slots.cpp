// The slot setters and getters of application-built key-method records:
// each pair reaches one group of slots; a getter skips an out-pointer that
// is null.
#include "crypto/evp/pkey_local.h"

// Stores the pointer as given; null empties the slot, which is the state EVP_PKEY_meth_new leaves
// it in. Like the other setters it needs a writable record, whereas EVP_PKEY_meth_find and
// EVP_PKEY_meth_get0 hand out const ones.
extern "C" void EVP_PKEY_meth_set_init(EVP_PKEY_METHOD* pmeth, int (*init)(EVP_PKEY_CTX*)) {
  pmeth->init = init;
}

// Since it just reads, it also works on built-in records: an application can fetch a built-in
// handler this way and call it from its own.
extern "C" void EVP_PKEY_meth_get_init(const EVP_PKEY_METHOD* pmeth, int (**pinit)(EVP_PKEY_CTX*)) {
  if (pinit != nullptr) *pinit = pmeth->init;
}

// Both contexts of the handler have the same type, so the compiler cannot notice a handler that
// mixes up source and destination.
extern "C" void EVP_PKEY_meth_set_copy(EVP_PKEY_METHOD* pmeth, int (*copy)(EVP_PKEY_CTX*, EVP_PKEY_CTX*)) {
  pmeth->copy = copy;
}

// A null result means that the record has no copy handler, not that the call failed; the getters
// report no errors.
extern "C" void EVP_PKEY_meth_get_copy(const EVP_PKEY_METHOD* pmeth,
                                       int (**pcopy)(EVP_PKEY_CTX*, EVP_PKEY_CTX*)) {
  if (pcopy != nullptr) *pcopy = pmeth->copy;
}

// This handler returns nothing, unlike the rest, so it has no way to report a failure to its
// caller.
extern "C" void EVP_PKEY_meth_set_cleanup(EVP_PKEY_METHOD* pmeth, void (*cleanup)(EVP_PKEY_CTX*)) {
  pmeth->cleanup = cleanup;
}

// EVP_PKEY_meth_copy carries this slot along with init and copy, so after a copy it reads the same
// from both records.
extern "C" void EVP_PKEY_meth_get_cleanup(const EVP_PKEY_METHOD* pmeth, void (**pcleanup)(EVP_PKEY_CTX*)) {
  if (pcleanup != nullptr) *pcleanup = pmeth->cleanup;
}

// Both slots are written on each call. Passing null for paramgen_init and a function for paramgen
// clears an earlier init; to change one half, read the other with the getter and pass it back.
extern "C" void EVP_PKEY_meth_set_paramgen(EVP_PKEY_METHOD* pmeth, int (*paramgen_init)(EVP_PKEY_CTX*),
                                           int (*paramgen)(EVP_PKEY_CTX*, EVP_PKEY*)) {
  pmeth->paramgen_init = paramgen_init;
  pmeth->paramgen = paramgen;
}

// The two out-pointers are tested separately, so a caller that wants one half passes null for the
// other: with pparamgen_init null, just *pparamgen is written.
extern "C" void EVP_PKEY_meth_get_paramgen(const EVP_PKEY_METHOD* pmeth,
                                           int (**pparamgen_init)(EVP_PKEY_CTX*),
                                           int (**pparamgen)(EVP_PKEY_CTX*, EVP_PKEY*)) {
  if (pparamgen_init != nullptr) *pparamgen_init = pmeth->paramgen_init;
  if (pparamgen != nullptr) *pparamgen = pmeth->paramgen;
}

// The handlers have the same types as those of paramgen, so a pair given to the wrong setter still
// compiles.
extern "C" void EVP_PKEY_meth_set_keygen(EVP_PKEY_METHOD* pmeth, int (*keygen_init)(EVP_PKEY_CTX*),
                                         int (*keygen)(EVP_PKEY_CTX*, EVP_PKEY*)) {
  pmeth->keygen_init = keygen_init;
  pmeth->keygen = keygen;
}

// A variable behind a non-null out-pointer is overwritten even when the slot is empty, so a
// default placed there beforehand does not survive.
extern "C" void EVP_PKEY_meth_get_keygen(const EVP_PKEY_METHOD* pmeth, int (**pkeygen_init)(EVP_PKEY_CTX*),
                                         int (**pkeygen)(EVP_PKEY_CTX*, EVP_PKEY*)) {
  if (pkeygen_init != nullptr) *pkeygen_init = pmeth->keygen_init;
  if (pkeygen != nullptr) *pkeygen = pmeth->keygen;
}

// The handler gets its output length through a pointer and its input length by value, so it can
// report how much it wrote.
extern "C" void EVP_PKEY_meth_set_sign(EVP_PKEY_METHOD* pmeth, int (*sign_init)(EVP_PKEY_CTX*),
                                       int (*sign)(EVP_PKEY_CTX*, unsigned char*, size_t*,
                                                   const unsigned char*, size_t)) {
  pmeth->sign_init = sign_init;
  pmeth->sign = sign;
}

// To wrap signing, fetch both halves from the existing record, keep them, and install the wrappers
// in a new record with EVP_PKEY_meth_set_sign.
extern "C" void EVP_PKEY_meth_get_sign(const EVP_PKEY_METHOD* pmeth, int (**psign_init)(EVP_PKEY_CTX*),
                                       int (**psign)(EVP_PKEY_CTX*, unsigned char*, size_t*,
                                                     const unsigned char*, size_t)) {
  if (psign_init != nullptr) *psign_init = pmeth->sign_init;
  if (psign != nullptr) *psign = pmeth->sign;
}

// Both buffers are const and both lengths are passed by value, so the handler's int result is the
// one thing its parameters let it hand back directly.
extern "C" void EVP_PKEY_meth_set_verify(EVP_PKEY_METHOD* pmeth, int (*verify_init)(EVP_PKEY_CTX*),
                                         int (*verify)(EVP_PKEY_CTX*, const unsigned char*, size_t,
                                                       const unsigned char*, size_t)) {
  pmeth->verify_init = verify_init;
  pmeth->verify = verify;
}

// The verify pair is separate from the verify_recover and verifyctx pairs; reading this one says
// nothing about whether those are set.
extern "C" void EVP_PKEY_meth_get_verify(const EVP_PKEY_METHOD* pmeth, int (**pverify_init)(EVP_PKEY_CTX*),
                                         int (**pverify)(EVP_PKEY_CTX*, const unsigned char*, size_t,
                                                         const unsigned char*, size_t)) {
  if (pverify_init != nullptr) *pverify_init = pmeth->verify_init;
  if (pverify != nullptr) *pverify = pmeth->verify;
}

// The second handler has the type of a sign handler, with a writable output and a length pointer,
// because it gives back data and not just a verdict.
extern "C" void EVP_PKEY_meth_set_verify_recover(EVP_PKEY_METHOD* pmeth,
                                                 int (*verify_recover_init)(EVP_PKEY_CTX*),
                                                 int (*verify_recover)(EVP_PKEY_CTX*, unsigned char*, size_t*,
                                                                       const unsigned char*, size_t)) {
  pmeth->verify_recover_init = verify_recover_init;
  pmeth->verify_recover = verify_recover;
}

// Either half may be null in the record, and the two are reported independently; a set
// verify_recover does not imply a set verify_recover_init.
extern "C" void EVP_PKEY_meth_get_verify_recover(
    const EVP_PKEY_METHOD* pmeth, int (**pverify_recover_init)(EVP_PKEY_CTX*),
    int (**pverify_recover)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t)) {
  if (pverify_recover_init != nullptr) *pverify_recover_init = pmeth->verify_recover_init;
  if (pverify_recover != nullptr) *pverify_recover = pmeth->verify_recover;
}

// Both handlers also take a digest context. It replaces the input buffer and length of the plain
// sign handler, so a sign function cannot be stored here.
extern "C" void EVP_PKEY_meth_set_signctx(EVP_PKEY_METHOD* pmeth,
                                          int (*signctx_init)(EVP_PKEY_CTX*, EVP_MD_CTX*),
                                          int (*signctx)(EVP_PKEY_CTX*, unsigned char*, size_t*,
                                                         EVP_MD_CTX*)) {
  pmeth->signctx_init = signctx_init;
  pmeth->signctx = signctx;
}

// The init half differs in type from the init of the other signing pair, so a variable declared
// for sign_init cannot receive it.
extern "C" void EVP_PKEY_meth_get_signctx(const EVP_PKEY_METHOD* pmeth,
                                          int (**psignctx_init)(EVP_PKEY_CTX*, EVP_MD_CTX*),
                                          int (**psignctx)(EVP_PKEY_CTX*, unsigned char*, size_t*,
                                                           EVP_MD_CTX*)) {
  if (psignctx_init != nullptr) *psignctx_init = pmeth->signctx_init;
  if (psignctx != nullptr) *psignctx = pmeth->signctx;
}

// The counterpart of signctx for checking: the signature comes in as a const buffer with its
// length by value, and the digest context stands where verify takes its second buffer.
extern "C" void EVP_PKEY_meth_set_verifyctx(EVP_PKEY_METHOD* pmeth,
                                            int (*verifyctx_init)(EVP_PKEY_CTX*, EVP_MD_CTX*),
                                            int (*verifyctx)(EVP_PKEY_CTX*, const unsigned char*, size_t,
                                                             EVP_MD_CTX*)) {
  pmeth->verifyctx_init = verifyctx_init;
  pmeth->verifyctx = verifyctx;
}

// Reads the pair without regard to signctx; a record may hold one of the two pairs and not the
// other.
extern "C" void EVP_PKEY_meth_get_verifyctx(const EVP_PKEY_METHOD* pmeth,
                                            int (**pverifyctx_init)(EVP_PKEY_CTX*, EVP_MD_CTX*),
                                            int (**pverifyctx)(EVP_PKEY_CTX*, const unsigned char*, size_t,
                                                               EVP_MD_CTX*)) {
  if (pverifyctx_init != nullptr) *pverifyctx_init = pmeth->verifyctx_init;
  if (pverifyctx != nullptr) *pverifyctx = pmeth->verifyctx;
}

// Nothing checks that an init comes with its operation, so a record can be left with one half;
// pass both in the same call.
extern "C" void EVP_PKEY_meth_set_encrypt(EVP_PKEY_METHOD* pmeth, int (*encrypt_init)(EVP_PKEY_CTX*),
                                          int (*encrypt)(EVP_PKEY_CTX*, unsigned char*, size_t*,
                                                         const unsigned char*, size_t)) {
  pmeth->encrypt_init = encrypt_init;
  pmeth->encrypt = encrypt;
}

// As in the other getters, pmeth is not tested for null; just the out-pointers may be missing.
extern "C" void EVP_PKEY_meth_get_encrypt(const EVP_PKEY_METHOD* pmeth, int (**pencrypt_init)(EVP_PKEY_CTX*),
                                          int (**pencrypt)(EVP_PKEY_CTX*, unsigned char*, size_t*,
                                                           const unsigned char*, size_t)) {
  if (pencrypt_init != nullptr) *pencrypt_init = pmeth->encrypt_init;
  if (pencrypt != nullptr) *pencrypt = pmeth->encrypt;
}

// Encrypt and decrypt handlers have identical types, so exchanging them by mistake gives no
// compile error.
extern "C" void EVP_PKEY_meth_set_decrypt(EVP_PKEY_METHOD* pmeth, int (*decrypt_init)(EVP_PKEY_CTX*),
                                          int (*decrypt)(EVP_PKEY_CTX*, unsigned char*, size_t*,
                                                         const unsigned char*, size_t)) {
  pmeth->decrypt_init = decrypt_init;
  pmeth->decrypt = decrypt;
}

// Encrypt and decrypt are separate slots: a record that was given just an encrypt pair yields null
// for both halves here.
extern "C" void EVP_PKEY_meth_get_decrypt(const EVP_PKEY_METHOD* pmeth, int (**pdecrypt_init)(EVP_PKEY_CTX*),
                                          int (**pdecrypt)(EVP_PKEY_CTX*, unsigned char*, size_t*,
                                                           const unsigned char*, size_t)) {
  if (pdecrypt_init != nullptr) *pdecrypt_init = pmeth->decrypt_init;
  if (pdecrypt != nullptr) *pdecrypt = pmeth->decrypt;
}

// The handler has an output and a length pointer but no input buffer, so whatever it derives from
// has to be reachable through the context.
extern "C" void EVP_PKEY_meth_set_derive(EVP_PKEY_METHOD* pmeth, int (*derive_init)(EVP_PKEY_CTX*),
                                         int (*derive)(EVP_PKEY_CTX*, unsigned char*, size_t*)) {
  pmeth->derive_init = derive_init;
  pmeth->derive = derive;
}

// When copying handlers by hand from one record to another, fetch both halves, since the setter
// always writes both.
extern "C" void EVP_PKEY_meth_get_derive(const EVP_PKEY_METHOD* pmeth, int (**pderive_init)(EVP_PKEY_CTX*),
                                         int (**pderive)(EVP_PKEY_CTX*, unsigned char*, size_t*)) {
  if (pderive_init != nullptr) *pderive_init = pmeth->derive_init;
  if (pderive != nullptr) *pderive = pmeth->derive;
}

// The numeric and the text form of control commands are set together. Passing null for ctrl_str
// while replacing ctrl therefore drops the text form the record had.
extern "C" void EVP_PKEY_meth_set_ctrl(EVP_PKEY_METHOD* pmeth, int (*ctrl)(EVP_PKEY_CTX*, int, int, void*),
                                       int (*ctrl_str)(EVP_PKEY_CTX*, const char*, const char*)) {
  pmeth->ctrl = ctrl;
  pmeth->ctrl_str = ctrl_str;
}

// Fetch both forms before replacing one, then give the kept one back to EVP_PKEY_meth_set_ctrl.
extern "C" void EVP_PKEY_meth_get_ctrl(const EVP_PKEY_METHOD* pmeth,
                                       int (**pctrl)(EVP_PKEY_CTX*, int, int, void*),
                                       int (**pctrl_str)(EVP_PKEY_CTX*, const char*, const char*)) {
  if (pctrl != nullptr) *pctrl = pmeth->ctrl;
  if (pctrl_str != nullptr) *pctrl_str = pmeth->ctrl_str;
}

// The handler starts from a digest context, not a key context, and has no init partner.
// EVP_PKEY_meth_copy leaves this slot out, so a record built from a copy needs this call as well.
extern "C" void EVP_PKEY_meth_set_digestsign(EVP_PKEY_METHOD* pmeth,
                                             int (*digestsign)(EVP_MD_CTX*, unsigned char*, size_t*,
                                                               const unsigned char*, size_t)) {
  pmeth->digestsign = digestsign;
}

// After EVP_PKEY_meth_copy this still gives the destination's own handler, whatever the source
// holds.
extern "C" void EVP_PKEY_meth_get_digestsign(const EVP_PKEY_METHOD* pmeth,
                                             int (**pdigestsign)(EVP_MD_CTX*, unsigned char*, size_t*,
                                                                 const unsigned char*, size_t)) {
  if (pdigestsign != nullptr) *pdigestsign = pmeth->digestsign;
}

// Also outside EVP_PKEY_meth_copy. Of the handler's two buffers neither is writable; the result is
// its int.
extern "C" void EVP_PKEY_meth_set_digestverify(EVP_PKEY_METHOD* pmeth,
                                               int (*digestverify)(EVP_MD_CTX*, const unsigned char*, size_t,
                                                                   const unsigned char*, size_t)) {
  pmeth->digestverify = digestverify;
}

extern "C" void EVP_PKEY_meth_get_digestverify(const EVP_PKEY_METHOD* pmeth,
                                               int (**pdigestverify)(EVP_MD_CTX*, const unsigned char*,
                                                                     size_t, const unsigned char*, size_t)) {
  if (pdigestverify != nullptr) *pdigestverify = pmeth->digestverify;
}

// The handler takes the key itself instead of a context. This is the one of the three check slots
// that EVP_PKEY_meth_copy transfers.
extern "C" void EVP_PKEY_meth_set_check(EVP_PKEY_METHOD* pmeth, int (*check)(EVP_PKEY*)) {
  pmeth->check = check;
}

extern "C" void EVP_PKEY_meth_get_check(const EVP_PKEY_METHOD* pmeth, int (**pcheck)(EVP_PKEY*)) {
  if (pcheck != nullptr) *pcheck = pmeth->check;
}

// Has the same handler type as check and param_check but its own slot, which EVP_PKEY_meth_copy
// does not touch.
extern "C" void EVP_PKEY_meth_set_public_check(EVP_PKEY_METHOD* pmeth, int (*public_check)(EVP_PKEY*)) {
  pmeth->public_check = public_check;
}

extern "C" void EVP_PKEY_meth_get_public_check(const EVP_PKEY_METHOD* pmeth,
                                               int (**ppublic_check)(EVP_PKEY*)) {
  if (ppublic_check != nullptr) *ppublic_check = pmeth->public_check;
}

// Independent of the other two checks: setting it neither replaces nor clears them. It too has to
// be carried over by hand after a copy.
extern "C" void EVP_PKEY_meth_set_param_check(EVP_PKEY_METHOD* pmeth, int (*param_check)(EVP_PKEY*)) {
  pmeth->param_check = param_check;
}

extern "C" void EVP_PKEY_meth_get_param_check(const EVP_PKEY_METHOD* pmeth, int (**pparam_check)(EVP_PKEY*)) {
  if (pparam_check != nullptr) *pparam_check = pmeth->param_check;
}

// The handler sees the key context and the digest context together, as signctx_init does, and
// shares that type. EVP_PKEY_meth_copy skips this slot.
extern "C" void EVP_PKEY_meth_set_digest_custom(EVP_PKEY_METHOD* pmeth,
                                                int (*digest_custom)(EVP_PKEY_CTX*, EVP_MD_CTX*)) {
  pmeth->digest_custom = digest_custom;
}

// To carry this slot to a copied record, read it here from the source and pass it to the setter
// for the destination.
extern "C" void EVP_PKEY_meth_get_digest_custom(const EVP_PKEY_METHOD* pmeth,
                                                int (**pdigest_custom)(EVP_PKEY_CTX*, EVP_MD_CTX*)) {
  if (pdigest_custom != nullptr) *pdigest_custom = pmeth->digest_custom;
}
