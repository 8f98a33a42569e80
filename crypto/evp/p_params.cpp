// What a key answers through its key-encoding method: sizes, domain
// parameters, comparison, printing and the method's own controls.
#include <climits>

#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

// Answers questions about a key by calling optional slots of its method table, with a fixed
// fallback when the method or slot is absent. The fallback differs by call: sizes give 0,
// comparisons -2, and printing writes a line saying the algorithm is unsupported.
// EVP_PKEY_copy_parameters builds on the missing and compare calls to decide whether a copy is
// needed.
constexpr const char source_path[] = "crypto/evp/p_params";

using print_slot = int (*)(BIO*, const EVP_PKEY*, int, ASN1_PCTX*);

// A missing slot is not an error: the notice is printed and 1 returned, so output that covers
// several keys can go on.
int print_or_unsupported(print_slot slot, BIO* out, const EVP_PKEY* pkey, int indent, ASN1_PCTX* pctx,
                         const char* kind) {
  if (slot != nullptr) return frame::invoke_callback(slot, out, pkey, indent, pctx);
  // Indentation is capped at 128 columns, whatever the caller asks for.
  BIO_indent(out, indent, 128);
  BIO_printf(out, "%s algorithm \"%s\" unsupported\n", kind, OBJ_nid2ln(pkey->type));
  return 1;
}

// Calls the slot unchecked, so has_ctrl must have returned true for the key first.
int pkey_ctrl(EVP_PKEY* pkey, int op, long arg1, void* arg2) {
  return frame::invoke_callback(pkey->ameth->pkey_ctrl, pkey, op, arg1, arg2);
}

// Reads through pkey, so a caller that accepts null tests for it beforehand, as
// EVP_PKEY_get_default_digest_nid does.
bool has_ctrl(const EVP_PKEY* pkey) { return pkey->ameth != nullptr && pkey->ameth->pkey_ctrl != nullptr; }

}  // namespace

extern "C" int EVP_PKEY_size(const EVP_PKEY* pkey) {
  if (pkey != nullptr && pkey->ameth != nullptr && pkey->ameth->pkey_size != nullptr)
    return frame::invoke_callback(pkey->ameth->pkey_size, pkey);
  return 0;
}

extern "C" int EVP_PKEY_bits(const EVP_PKEY* pkey) {
  if (pkey != nullptr && pkey->ameth != nullptr && pkey->ameth->pkey_bits != nullptr)
    return frame::invoke_callback(pkey->ameth->pkey_bits, pkey);
  return 0;
}

// Keeps two failures apart: 0 for a null key, -2 for a key whose method cannot tell.
extern "C" int EVP_PKEY_security_bits(const EVP_PKEY* pkey) {
  if (pkey == nullptr) return 0;
  if (pkey->ameth == nullptr || pkey->ameth->pkey_security_bits == nullptr) return -2;
  return frame::invoke_callback(pkey->ameth->pkey_security_bits, pkey);
}

// Returns the previous setting, and a negative mode only reads it. On a new DSA key, mode 0
// returns 1 and stores 0; a following mode -1 returns 0 and changes nothing. Other key types get 0
// and are left alone.
extern "C" int EVP_PKEY_save_parameters(EVP_PKEY* pkey, int mode) {
  if (pkey->type != EVP_PKEY_DSA && pkey->type != EVP_PKEY_EC) return 0;
  int ret = pkey->save_parameters;
  if (mode >= 0) pkey->save_parameters = mode;
  return ret;
}

// A 0 also covers a null key and a method with no param_missing slot, so it does not prove that
// parameters exist.
extern "C" int EVP_PKEY_missing_parameters(const EVP_PKEY* pkey) {
  if (pkey != nullptr && pkey->ameth != nullptr && pkey->ameth->param_missing != nullptr)
    return frame::invoke_callback(pkey->ameth->param_missing, pkey);
  return 0;
}

extern "C" int EVP_PKEY_copy_parameters(EVP_PKEY* to, const EVP_PKEY* from) {
  // A target without a type takes the source's; one that has a type must match it exactly.
  if (to->type == EVP_PKEY_NONE) {
    if (!EVP_PKEY_set_type(to, from->type)) return 0;
  } else if (to->type != from->type) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_COPY_PARAMETERS, EVP_R_DIFFERENT_KEY_TYPES, source_path);
    return 0;
  }
  if (EVP_PKEY_missing_parameters(from)) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_COPY_PARAMETERS, EVP_R_MISSING_PARAMETERS, source_path);
    return 0;
  }
  // Parameters already in the target are never overwritten. If they equal the source's the call
  // succeeds with nothing to do, otherwise it fails.
  if (!EVP_PKEY_missing_parameters(to)) {
    if (EVP_PKEY_cmp_parameters(to, from) == 1) return 1;
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_COPY_PARAMETERS, EVP_R_DIFFERENT_PARAMETERS, source_path);
    return 0;
  }
  if (from->ameth != nullptr && from->ameth->param_copy != nullptr)
    return frame::invoke_callback(from->ameth->param_copy, to, from);
  return 0;
}

// Gives -1 for different types and -2 when the method cannot compare; other values come from the
// slot, where 1 means equal.
extern "C" int EVP_PKEY_cmp_parameters(const EVP_PKEY* a, const EVP_PKEY* b) {
  if (a->type != b->type) return -1;
  if (a->ameth != nullptr && a->ameth->param_cmp != nullptr)
    return frame::invoke_callback(a->ameth->param_cmp, a, b);
  return -2;
}

// Uses the same codes as EVP_PKEY_cmp_parameters. Nonzero is therefore not the same as equal:
// callers must test for 1.
extern "C" int EVP_PKEY_cmp(const EVP_PKEY* a, const EVP_PKEY* b) {
  if (a->type != b->type) return -1;
  if (a->ameth == nullptr) return -2;
  if (a->ameth->param_cmp != nullptr) {
    int ret = frame::invoke_callback(a->ameth->param_cmp, a, b);
    // Differing or incomparable parameters settle the answer; the public parts are compared only
    // when the parameters match.
    if (ret <= 0) return ret;
  }
  if (a->ameth->pub_cmp != nullptr) return frame::invoke_callback(a->ameth->pub_cmp, a, b);
  return -2;
}

extern "C" int EVP_PKEY_print_public(BIO* out, const EVP_PKEY* pkey, int indent, ASN1_PCTX* pctx) {
  return print_or_unsupported(pkey->ameth != nullptr ? pkey->ameth->pub_print : nullptr, out, pkey, indent,
                              pctx, "Public Key");
}

extern "C" int EVP_PKEY_print_private(BIO* out, const EVP_PKEY* pkey, int indent, ASN1_PCTX* pctx) {
  return print_or_unsupported(pkey->ameth != nullptr ? pkey->ameth->priv_print : nullptr, out, pkey, indent,
                              pctx, "Private Key");
}

extern "C" int EVP_PKEY_print_params(BIO* out, const EVP_PKEY* pkey, int indent, ASN1_PCTX* pctx) {
  return print_or_unsupported(pkey->ameth != nullptr ? pkey->ameth->param_print : nullptr, out, pkey, indent,
                              pctx, "Parameters");
}

extern "C" int EVP_PKEY_get_default_digest_nid(EVP_PKEY* pkey, int* pnid) {
  if (pkey == nullptr || !has_ctrl(pkey)) return -2;
  return pkey_ctrl(pkey, ASN1_PKEY_CTRL_DEFAULT_MD_NID, 0, pnid);
}

extern "C" int EVP_PKEY_set1_tls_encodedpoint(EVP_PKEY* pkey, const unsigned char* pt, size_t ptlen) {
  // The control takes the length as a long and other calls carry it as int, so anything above
  // INT_MAX is refused before the cast.
  if (ptlen > INT_MAX || !has_ctrl(pkey)) return 0;
  return pkey_ctrl(pkey, ASN1_PKEY_CTRL_SET1_TLS_ENCPT, static_cast<long>(ptlen),
                   const_cast<unsigned char*>(pt)) > 0
             ? 1
             : 0;
}

extern "C" size_t EVP_PKEY_get1_tls_encodedpoint(EVP_PKEY* pkey, unsigned char** ppt) {
  if (!has_ctrl(pkey)) return 0;
  // The control's positive result is the length of the encoded point; zero and negative results
  // both come back as 0.
  int rv = pkey_ctrl(pkey, ASN1_PKEY_CTRL_GET1_TLS_ENCPT, 0, ppt);
  return rv > 0 ? static_cast<size_t>(rv) : 0;
}
