// The name record: entries RDN after RDN, read and written through a stack
// of RDN stacks, with the received DER kept until an entry changes.
#include <cstddef>
#include <cstring>

#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

// Keeps a name as one flat list of entries, each carrying the number of its RDN, next to the DER
// in bytes and a canonical form. Decoding flattens the nested RDN stacks and stores the received
// bytes; encoding groups the entries again, but only when modified is set. Code that changes an
// entry must therefore set modified, or the old DER is written out.
constexpr const char source_path[] = "crypto/x509/x_name";

// Longer input is read over its first MiB only: no real name comes near it,
// and the decoder's work stays bounded.
constexpr long max_name_input = 0x100000;

constexpr ASN1_TEMPLATE entry_fields[] = {
    asn1::field(offsetof(X509_NAME_ENTRY, object), "object", ASN1_OBJECT_item),
    asn1::field(offsetof(X509_NAME_ENTRY, value), "value", ASN1_PRINTABLE_item),
};
constexpr ASN1_ITEM entry_item = asn1::sequence<X509_NAME_ENTRY>("X509_NAME_ENTRY", entry_fields);

}  // namespace

extern "C" const ASN1_ITEM* X509_NAME_ENTRY_item(void) { return &entry_item; }

namespace {

constexpr ASN1_TEMPLATE rdn_field = asn1::field(0, "RDNS", X509_NAME_ENTRY_item).set_of();
constexpr ASN1_ITEM rdn_item = asn1::item_template("X509_NAME_ENTRIES", &rdn_field);

}  // namespace

extern "C" const ASN1_ITEM* X509_NAME_ENTRIES_item(void) { return &rdn_item; }

namespace {

// A name on the wire is a sequence of sets. This item handles that nested shape, while name_item
// wraps it for the flat X509_NAME.
constexpr ASN1_TEMPLATE internal_field = asn1::field(0, "Name", X509_NAME_ENTRIES_item).sequence_of();
constexpr ASN1_ITEM internal_item = asn1::item_template("X509_NAME_INTERNAL", &internal_field);

void raise_asn1(int func, int reason) { err_raise(ERR_LIB_ASN1, func, reason, source_path); }

void free_entry(void* e) { X509_NAME_ENTRY_free(static_cast<X509_NAME_ENTRY*>(e)); }
// For stacks that own their entries, as after decoding; free_rdn below is for the groups made
// while encoding, whose entries belong to the name.
void free_rdn_with_entries(void* rdn) { TOLVANE_sk_pop_free(static_cast<TOLVANE_STACK*>(rdn), free_entry); }
void free_rdn(void* rdn) { TOLVANE_sk_free(static_cast<TOLVANE_STACK*>(rdn)); }

X509_NAME* new_name() {
  auto* ret = static_cast<X509_NAME*>(CRYPTO_zalloc(sizeof(X509_NAME), source_path, __LINE__));
  if (ret != nullptr) {
    ret->entries = sk_X509_NAME_ENTRY_new_null();
    ret->bytes = BUF_MEM_new();
    // There is no DER yet, so the first encoding has to build it, even for an empty name.
    ret->modified = 1;
    if (ret->entries != nullptr && ret->bytes != nullptr) return ret;
    sk_X509_NAME_ENTRY_free(ret->entries);
    BUF_MEM_free(ret->bytes);
    CRYPTO_free(ret, source_path, __LINE__);
  }
  raise_asn1(ASN1_F_X509_NAME_EX_NEW, ERR_R_MALLOC_FAILURE);
  return nullptr;
}

int name_ex_new(ASN1_VALUE** val, const ASN1_ITEM*) {
  X509_NAME* ret = new_name();
  *val = reinterpret_cast<ASN1_VALUE*>(ret);
  return ret != nullptr;
}

void name_ex_free(ASN1_VALUE** pval, const ASN1_ITEM*) {
  if (pval == nullptr || *pval == nullptr) return;
  auto* a = reinterpret_cast<X509_NAME*>(*pval);
  sk_X509_NAME_ENTRY_pop_free(a->entries, X509_NAME_ENTRY_free);
  BUF_MEM_free(a->bytes);  // wipes
  CRYPTO_free(a->canon_enc, source_path, __LINE__);
  CRYPTO_free(a, source_path, __LINE__);
  *pval = nullptr;
}

// The entries grouped into RDN stacks (which do not own them): a new RDN
// wherever the set number changes.
TOLVANE_STACK* group_entries(const X509_NAME* a) {
  TOLVANE_STACK* groups = TOLVANE_sk_new_null();
  if (groups == nullptr) return nullptr;
  TOLVANE_STACK* rdn = nullptr;
  int set = -1;
  for (int i = 0; i < sk_X509_NAME_ENTRY_num(a->entries); ++i) {
    X509_NAME_ENTRY* entry = sk_X509_NAME_ENTRY_value(a->entries, i);
    // Only neighbours are compared: set numbers 0, 0, 1 give one RDN of two entries and one of a
    // single entry. Entries of one RDN must therefore stand next to each other.
    if (rdn == nullptr || entry->set != set) {
      rdn = TOLVANE_sk_new_null();
      if (rdn == nullptr || !TOLVANE_sk_push(groups, rdn)) {
        // An rdn that could not be pushed is not reached through groups and is freed separately.
        TOLVANE_sk_free(rdn);
        TOLVANE_sk_pop_free(groups, free_rdn);
        return nullptr;
      }
      set = entry->set;
    }
    if (!TOLVANE_sk_push(rdn, entry)) {
      TOLVANE_sk_pop_free(groups, free_rdn);
      return nullptr;
    }
  }
  return groups;
}

int name_encode(X509_NAME* a) {
  TOLVANE_STACK* groups = group_entries(a);
  int len = -1;
  if (groups != nullptr) {
    auto** pgroups = reinterpret_cast<ASN1_VALUE**>(&groups);
    // The first pass measures and the second writes. An empty name still takes two bytes, the
    // header of an empty sequence, so n is positive on success.
    const int n = ASN1_item_ex_i2d(pgroups, nullptr, &internal_item, -1, -1);
    if (n > 0 && BUF_MEM_grow(a->bytes, static_cast<size_t>(n)) != 0) {
      auto* p = reinterpret_cast<unsigned char*>(a->bytes->data);
      ASN1_item_ex_i2d(pgroups, &p, &internal_item, -1, -1);
      len = n;
    }
    TOLVANE_sk_pop_free(groups, free_rdn);
  }
  if (len < 0) {
    raise_asn1(ASN1_F_X509_NAME_ENCODE, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  // Cleared only on success, so a failed attempt is repeated at the next encoding.
  a->modified = 0;
  return len;
}

int name_ex_d2i(ASN1_VALUE** val, const unsigned char** in, long len, const ASN1_ITEM*, int tag, int aclass,
                char opt, ASN1_TLC* ctx) {
  const unsigned char* p = *in;
  const unsigned char* q = p;
  if (len > max_name_input) len = max_name_input;
  TOLVANE_STACK* groups = nullptr;
  int ret = ASN1_item_ex_d2i(reinterpret_cast<ASN1_VALUE**>(&groups), &p, len, &internal_item, tag, aclass, opt,
                             ctx);
  // Covers an error as well as an absent optional name; *val and *in are still untouched.
  if (ret <= 0) return ret;
  // From here on the old name is gone, so a later failure leaves *val null, though *in does not
  // move.
  name_ex_free(val, nullptr);
  X509_NAME* nm = new_name();
  const auto consumed = static_cast<size_t>(p - q);
  bool ok = nm != nullptr && BUF_MEM_grow(nm->bytes, consumed) != 0;
  // The received bytes are kept as they came instead of being encoded again, since signatures and
  // comparisons of DER depend on the exact bytes.
  if (ok) std::memcpy(nm->bytes->data, q, consumed);
  for (int i = 0; ok && i < TOLVANE_sk_num(groups); ++i) {
    auto* rdn = static_cast<TOLVANE_STACK*>(TOLVANE_sk_value(groups, i));
    for (int j = 0; ok && j < TOLVANE_sk_num(rdn); ++j) {
      auto* entry = static_cast<X509_NAME_ENTRY*>(TOLVANE_sk_value(rdn, j));
      // The index of the RDN becomes the set number, which is what group_entries later uses to
      // rebuild the same grouping.
      entry->set = i;
      ok = sk_X509_NAME_ENTRY_push(nm->entries, entry) != 0;
      // The entry now belongs to nm; clearing the slot keeps the cleanup of groups from freeing it
      // too.
      if (ok) TOLVANE_sk_set(rdn, j, nullptr);
    }
  }
  if (ok) ok = x509_name_canon(nm) != 0;
  TOLVANE_sk_pop_free(groups, free_rdn_with_entries);
  if (!ok) {
    auto* v = reinterpret_cast<ASN1_VALUE*>(nm);
    name_ex_free(&v, nullptr);
    raise_asn1(ASN1_F_X509_NAME_EX_D2I, ERR_R_NESTED_ASN1_ERROR);
    return 0;
  }
  // new_name had set this flag; left at 1, it would make the next encoding replace the received
  // bytes.
  nm->modified = 0;
  *val = reinterpret_cast<ASN1_VALUE*>(nm);
  *in = p;
  return ret;
}

int name_ex_i2d(ASN1_VALUE** val, unsigned char** out, const ASN1_ITEM*, int, int) {
  auto* a = reinterpret_cast<X509_NAME*>(*val);
  // An unmodified name is written straight from its stored bytes, so a decoded name comes out
  // exactly as it was read.
  if (a->modified) {
    if (name_encode(a) < 0) return -1;
    // A failed canonical form leaves none; comparison and hashing build it
    // again.
    x509_name_canon(a);
  }
  const int len = static_cast<int>(a->bytes->length);
  if (out != nullptr) {
    if (len > 0) std::memcpy(*out, a->bytes->data, static_cast<size_t>(len));
    *out += len;
  }
  return len;
}

int name_ex_print(BIO* out, ASN1_VALUE** pval, int indent, const char*, const ASN1_PCTX* pctx) {
  if (X509_NAME_print_ex(out, reinterpret_cast<X509_NAME*>(*pval), indent, ASN1_PCTX_get_nm_flags(pctx)) <= 0)
    return 0;
  return 2;
}

constexpr ASN1_EXTERN_FUNCS name_funcs = {nullptr, name_ex_new, name_ex_free, nullptr,
                                          name_ex_d2i, name_ex_i2d, name_ex_print};
constexpr ASN1_ITEM name_item = asn1::extern_item(V_ASN1_SEQUENCE, "X509_NAME", &name_funcs);

}  // namespace

// Brings the DER and the canonical form up to date before they are used. Encoding a modified name
// rebuilds both; the second test catches a canonical form that could not be built then. An empty
// name may have none, hence the check on the entries.
bool x509_name_refresh(X509_NAME* a) {
  if (a->modified && i2d_X509_NAME(a, nullptr) < 0) return false;
  if (a->canon_enc == nullptr && sk_X509_NAME_ENTRY_num(a->entries) > 0) return x509_name_canon(a) != 0;
  return true;
}

extern "C" const ASN1_ITEM* X509_NAME_item(void) { return &name_item; }
extern "C" X509_NAME* X509_NAME_new(void) { return asn1::make<X509_NAME>(&name_item); }
extern "C" void X509_NAME_free(X509_NAME* a) { asn1::release(a, &name_item); }
extern "C" X509_NAME* d2i_X509_NAME(X509_NAME** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &name_item);
}
extern "C" int i2d_X509_NAME(X509_NAME* a, unsigned char** out) { return asn1::i2d(a, out, &name_item); }
extern "C" X509_NAME* X509_NAME_dup(X509_NAME* a) {
  return static_cast<X509_NAME*>(ASN1_item_dup(&name_item, a));
}

extern "C" X509_NAME_ENTRY* X509_NAME_ENTRY_new(void) { return asn1::make<X509_NAME_ENTRY>(&entry_item); }
extern "C" void X509_NAME_ENTRY_free(X509_NAME_ENTRY* a) { asn1::release(a, &entry_item); }
extern "C" X509_NAME_ENTRY* d2i_X509_NAME_ENTRY(X509_NAME_ENTRY** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &entry_item);
}
extern "C" int i2d_X509_NAME_ENTRY(X509_NAME_ENTRY* a, unsigned char** out) {
  return asn1::i2d(a, out, &entry_item);
}
extern "C" X509_NAME_ENTRY* X509_NAME_ENTRY_dup(X509_NAME_ENTRY* a) {
  return static_cast<X509_NAME_ENTRY*>(ASN1_item_dup(&entry_item, a));
}

extern "C" int X509_NAME_set(X509_NAME** xn, X509_NAME* name) {
  // Setting a name to itself changes nothing and succeeds, unless both are null.
  if (*xn == name) return *xn != nullptr;
  // The copy is made before the old name is freed, so a failure leaves *xn as it was.
  X509_NAME* copy = X509_NAME_dup(name);
  if (copy == nullptr) return 0;
  X509_NAME_free(*xn);
  *xn = copy;
  return 1;
}

extern "C" int X509_NAME_get0_der(X509_NAME* nm, const unsigned char** pder, size_t* pderlen) {
  // Called for its side effect of refreshing nm->bytes. The pointer given out lies inside nm: it
  // must not be freed and holds only until the name is encoded anew or released.
  if (i2d_X509_NAME(nm, nullptr) <= 0) return 0;
  if (pder != nullptr) *pder = reinterpret_cast<const unsigned char*>(nm->bytes->data);
  if (pderlen != nullptr) *pderlen = nm->bytes->length;
  return 1;
}
