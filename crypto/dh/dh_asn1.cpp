// The DER forms of DH parameters: PKCS#3 DHparams, and the X9.42 domain
// parameters with their validation parameters.
#include <cstddef>
#include <cstring>

#include "crypto/asn1/item.h"
#include "crypto/dh/dh_local.h"
#include "tolvane/asn1.h"

namespace {

constexpr const char source_path[] = "crypto/dh/dh_asn1";

// Hooks creation and release for the template code. Returning 2 says the work is done, 1 lets the
// default processing go on, and 0 reports failure. DH objects need this because DH_new and DH_free
// handle members that the templates do not list.
int dh_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  auto*& dh = *reinterpret_cast<DH**>(pval);
  switch (operation) {
    case ASN1_OP_NEW_PRE:
      dh = DH_new();
      return dh != nullptr ? 2 : 0;
    case ASN1_OP_FREE_PRE:
      DH_free(dh);
      dh = nullptr;
      return 2;
    default:
      return 1;
  }
}

constexpr ASN1_AUX dh_aux = asn1::aux(0, dh_cb);

// The optional length is a plain integer inside DH rather than a pointer, hence embed.
constexpr ASN1_TEMPLATE dhparams_fields[] = {
    asn1::field(offsetof(DH, p), "p", BIGNUM_item),
    asn1::field(offsetof(DH, g), "g", BIGNUM_item),
    asn1::field(offsetof(DH, length), "length", ZINT32_item).optional().embed(),
};
constexpr ASN1_ITEM dhparams_item = asn1::sequence<DH>("DH", dhparams_fields, &dh_aux);

struct int_dhvparams {
  ASN1_BIT_STRING* seed;
  BIGNUM* counter;
};

// A plain mirror of the DER structure, used only while coding, since DH keeps the seed and counter
// directly and not in a nested object.
struct int_dhx942_dh {
  BIGNUM* p;
  BIGNUM* q;
  BIGNUM* g;
  BIGNUM* j;
  int_dhvparams* vparams;
};

constexpr ASN1_TEMPLATE dhvparams_fields[] = {
    asn1::field(offsetof(int_dhvparams, seed), "seed", ASN1_BIT_STRING_item),
    asn1::field(offsetof(int_dhvparams, counter), "counter", BIGNUM_item),
};
constexpr ASN1_ITEM dhvparams_item =
    asn1::sequence<int_dhvparams>("int_dhvparams", dhvparams_fields);

const ASN1_ITEM* int_dhvparams_item() { return &dhvparams_item; }

// The order here is the order on the wire, p, g, q, while the struct has p, q, g. Swapping entries
// would change the encoding.
constexpr ASN1_TEMPLATE dhx942_fields[] = {
    asn1::field(offsetof(int_dhx942_dh, p), "p", BIGNUM_item),
    asn1::field(offsetof(int_dhx942_dh, g), "g", BIGNUM_item),
    asn1::field(offsetof(int_dhx942_dh, q), "q", BIGNUM_item),
    asn1::field(offsetof(int_dhx942_dh, j), "j", BIGNUM_item).optional(),
    asn1::field(offsetof(int_dhx942_dh, vparams), "vparams", int_dhvparams_item).optional(),
};
constexpr ASN1_ITEM dhx942_item = asn1::sequence<int_dhx942_dh>("int_dhx942_dh", dhx942_fields);

}  // namespace

extern "C" {

const ASN1_ITEM* DHparams_item(void) { return &dhparams_item; }

DH* d2i_DHparams(DH** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &dhparams_item);
}
int i2d_DHparams(const DH* a, unsigned char** out) { return asn1::i2d(a, out, &dhparams_item); }

// Decodes into the mirror struct and then moves its contents into a new DH, without copying any
// number.
DH* d2i_DHxparams(DH** a, const unsigned char** in, long len) {
  DH* dh = DH_new();
  if (dh == nullptr) return nullptr;
  int_dhx942_dh* dhx = asn1::d2i<int_dhx942_dh>(nullptr, in, len, &dhx942_item);
  if (dhx == nullptr) {
    DH_free(dh);
    return nullptr;
  }
  // The caller's old object is replaced only once decoding has succeeded; on failure it stays
  // untouched.
  if (a != nullptr) {
    DH_free(*a);
    *a = dh;
  }
  dh->p = dhx->p;
  dh->q = dhx->q;
  dh->g = dhx->g;
  dh->j = dhx->j;
  // dh owns the numbers now; without this the release below would free them as well.
  dhx->p = dhx->q = dhx->g = dhx->j = nullptr;
  if (dhx->vparams != nullptr) {
    ASN1_BIT_STRING* seed = dhx->vparams->seed;
    dh->seed = seed->data;
    dh->seedlen = seed->length;
    seed->data = nullptr;
    seed->length = 0;
    dh->counter = dhx->vparams->counter;
    dhx->vparams->counter = nullptr;
  }
  asn1::release(dhx, &dhx942_item);
  return dh;
}

// The temporary structs sit on the stack and borrow the pointers of dh, so nothing is freed
// afterwards. Validation parameters are written only if both seed and counter exist.
int i2d_DHxparams(const DH* dh, unsigned char** out) {
  ASN1_BIT_STRING seed{};
  int_dhvparams vparams{&seed, dh->counter};
  int_dhx942_dh dhx{dh->p, dh->q, dh->g, dh->j, nullptr};
  if (dh->counter != nullptr && dh->seed != nullptr && dh->seedlen > 0) {
    seed.type = V_ASN1_BIT_STRING;
    // With this flag the unused-bit count comes from the flags, here zero. Otherwise trailing zero
    // bits would be trimmed, and a seed ending in 0x80 would lose seven bits.
    seed.flags = ASN1_STRING_FLAG_BITS_LEFT;
    seed.data = dh->seed;
    seed.length = dh->seedlen;
    dhx.vparams = &vparams;
  }
  return asn1::i2d(&dhx, out, &dhx942_item);
}

}  // extern "C"

// A number of static data is shared, any other duplicated; the old value
// is wiped.
bool dh_copy_number(BIGNUM** to, const BIGNUM* from) {
  BIGNUM* copy = nullptr;
  if (from != nullptr) {
    const bool shared = BN_get_flags(from, BN_FLG_STATIC_DATA) != 0 &&
                        BN_get_flags(from, BN_FLG_MALLOCED) == 0;
    copy = shared ? const_cast<BIGNUM*>(from) : BN_dup(from);
    if (copy == nullptr) return false;
  }
  // The old value goes only after the copy exists, so a failed duplication leaves the target
  // unchanged.
  BN_clear_free(*to);
  *to = copy;
  return true;
}

// Copies number by number and stops at the first failure, leaving earlier ones replaced. The
// private length belongs to the PKCS#3 form, the subgroup values and seed to X9.42.
bool dh_copy_parameters(DH* to, const DH* from, bool x942) {
  if (!dh_copy_number(&to->p, from->p) || !dh_copy_number(&to->g, from->g)) return false;
  if (!x942) {
    to->length = from->length;
    return true;
  }
  if (!dh_copy_number(&to->q, from->q) || !dh_copy_number(&to->j, from->j)) return false;
  CRYPTO_free(to->seed, source_path, __LINE__);
  // Pointer and length are reset together so that a failed duplication leaves no dangling seed.
  to->seed = nullptr;
  to->seedlen = 0;
  if (from->seed != nullptr) {
    to->seed = static_cast<unsigned char*>(
        CRYPTO_memdup(from->seed, static_cast<size_t>(from->seedlen), source_path, __LINE__));
    if (to->seed == nullptr) return false;
    to->seedlen = from->seedlen;
  }
  return true;
}

// There is no record to ask here, so the presence of q selects the X9.42 form.
extern "C" DH* DHparams_dup(DH* dh) {
  DH* copy = DH_new();
  if (copy == nullptr) return nullptr;
  if (dh_copy_parameters(copy, dh, dh->q != nullptr)) return copy;
  DH_free(copy);
  return nullptr;
}
