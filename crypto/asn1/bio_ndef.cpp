// Streaming one value in the indefinite-length form: an "asn1" filter whose
// prefix is the encoding up to the streamed content and whose suffix is the
// rest, encoded again after the item's callback has finished the value.
#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"

namespace {

// BIO_new_NDEF puts an "asn1" filter in front of the output and lets the item's callback add its
// own BIOs before that. The filter calls ndef_prefix at the first write and ndef_suffix on flush;
// both encode the whole value and hand over the part on their side of the boundary. The callbacks
// share one NDEF_SUPPORT record through the filter's ex_arg, and ndef_suffix_free releases it.
constexpr const char source_path[] = "crypto/asn1/bio_ndef";

struct NDEF_SUPPORT {
  ASN1_VALUE* val;
  const ASN1_ITEM* it;
  BIO* ndef_bio;
  BIO* out;
  // Where the split point is noted. It is read anew after an encoding, since it then points into
  // the new derbuf.
  unsigned char** boundary;
  unsigned char* derbuf;
};

// parg is the address of ex_arg; a null there means the record was not set yet or is already
// freed.
NDEF_SUPPORT* state_of(void* parg) { return parg != nullptr ? *static_cast<NDEF_SUPPORT**>(parg) : nullptr; }

// The value's streaming encoding into a new buffer kept by the state.
bool encode(NDEF_SUPPORT* ndef_aux, int func, int* derlen) {
  *derlen = ASN1_item_ndef_i2d(ndef_aux->val, nullptr, ndef_aux->it);
  if (*derlen < 0) return false;
  auto* p = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(*derlen), source_path, __LINE__));
  if (p == nullptr) {
    err_raise(ERR_LIB_ASN1, func, ERR_R_MALLOC_FAILURE, source_path);
    return false;
  }
  // Saved before the second encoding, which moves p past the bytes it writes. The previous buffer
  // must already be freed, as its pointer is overwritten here.
  ndef_aux->derbuf = p;
  ASN1_item_ndef_i2d(ndef_aux->val, &p, ndef_aux->it);
  return *ndef_aux->boundary != nullptr;
}

int ndef_prefix(BIO* /*b*/, unsigned char** pbuf, int* plen, void* parg) {
  NDEF_SUPPORT* ndef_aux = state_of(parg);
  if (ndef_aux == nullptr) return 0;
  int derlen = 0;
  if (!encode(ndef_aux, ASN1_F_NDEF_PREFIX, &derlen)) return 0;
  *pbuf = ndef_aux->derbuf;
  *plen = static_cast<int>(*ndef_aux->boundary - ndef_aux->derbuf);
  return 1;
}

int ndef_suffix(BIO* /*b*/, unsigned char** pbuf, int* plen, void* parg) {
  NDEF_SUPPORT* ndef_aux = state_of(parg);
  if (ndef_aux == nullptr) return 0;
  ASN1_STREAM_ARG sarg = {ndef_aux->out, ndef_aux->ndef_bio, ndef_aux->boundary};
  // Has to precede encode, or the suffix would hold the value as it was before the callback.
  if (asn1_item_callback(ndef_aux->it, ASN1_OP_STREAM_POST, &ndef_aux->val, &sarg) <= 0) return 0;
  int derlen = 0;
  // With derlen 100 and the boundary 60 bytes in, the suffix is the last 40 bytes.
  if (!encode(ndef_aux, ASN1_F_NDEF_SUFFIX, &derlen)) return 0;
  *pbuf = *ndef_aux->boundary;
  *plen = derlen - static_cast<int>(*ndef_aux->boundary - ndef_aux->derbuf);
  return 1;
}

int ndef_prefix_free(BIO* /*b*/, unsigned char** pbuf, int* plen, void* parg) {
  NDEF_SUPPORT* ndef_aux = state_of(parg);
  if (ndef_aux == nullptr) return 0;
  CRYPTO_free(ndef_aux->derbuf, source_path, __LINE__);
  ndef_aux->derbuf = nullptr;
  *pbuf = nullptr;
  *plen = 0;
  return 1;
}

// Clearing ex_arg makes the later calls from asn1_bio_free stop at state_of instead of freeing
// twice.
int ndef_suffix_free(BIO* b, unsigned char** pbuf, int* plen, void* parg) {
  if (!ndef_prefix_free(b, pbuf, plen, parg)) return 0;
  CRYPTO_free(*static_cast<NDEF_SUPPORT**>(parg), source_path, __LINE__);
  *static_cast<NDEF_SUPPORT**>(parg) = nullptr;
  return 1;
}

}  // namespace

extern "C" BIO* BIO_new_NDEF(BIO* out, ASN1_VALUE* val, const ASN1_ITEM* it) {
  const ASN1_AUX* aux = asn1_item_aux(it);
  if (aux == nullptr || aux->asn1_cb == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_BIO_NEW_NDEF, ASN1_R_STREAMING_NOT_SUPPORTED, source_path);
    return nullptr;
  }
  auto* ndef_aux = static_cast<NDEF_SUPPORT*>(CRYPTO_zalloc(sizeof(NDEF_SUPPORT), source_path, __LINE__));
  BIO* asn_bio = BIO_new(BIO_f_asn1());
  if (ndef_aux != nullptr && asn_bio != nullptr) {
    // BIO_push returns its first argument, so out now means the filter, and the callback builds in
    // front of it.
    out = BIO_push(asn_bio, out);
    BIO_asn1_set_prefix(asn_bio, ndef_prefix, ndef_prefix_free);
    BIO_asn1_set_suffix(asn_bio, ndef_suffix, ndef_suffix_free);
    ASN1_STREAM_ARG sarg = {out, nullptr, nullptr};
    if (asn1_item_callback(it, ASN1_OP_STREAM_PRE, &val, &sarg) > 0) {
      *ndef_aux = {val, it, sarg.ndef_bio, out, sarg.boundary, nullptr};
      // From here the filter's callbacks release ndef_aux. Until then ex_arg is null, so freeing
      // the filter on the error path leaves ndef_aux to be freed there.
      BIO_ctrl(asn_bio, BIO_C_SET_EX_ARG, 0, ndef_aux);
      return sarg.ndef_bio;
    }
    // The caller's stream leaves the chain before the filter goes.
    BIO_pop(asn_bio);
  }
  BIO_free(asn_bio);
  CRYPTO_free(ndef_aux, source_path, __LINE__);
  return nullptr;
}
