// The string table: per attribute NID the size limits and string types of
// its values, with the global mask and the rows added at run time.
#include <cstdlib>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "frame/opener_data.h"
#include "tolvane/crypto.h"

namespace {

// Keeps the rules that say which string types and lengths an attribute value may have, and applies
// them when a value is converted. ASN1_STRING_TABLE_get looks in the rows added at run time before
// the constant table, so an added row hides the built-in one with the same NID.
// ASN1_STRING_set_by_NID narrows the row's types by the global mask unless the row opts out. The
// mask and the added rows are shared state that later calls see.
constexpr const char source_path[] = "crypto/asn1/a_strnid";

// With this default, a row of directory string types ends up as UTF8String alone.
OPENER_GLOBAL(unsigned long, global_mask, B_ASN1_UTF8STRING);
OPENER_GLOBAL(TOLVANE_STACK*, stable, nullptr);

constexpr unsigned long dir = DIRSTRING_TYPE;

// Sorted by NID.
constexpr ASN1_STRING_TABLE tbl_standard[] = {
    {13, 1, 64, dir, 0},
    {14, 2, 2, B_ASN1_PRINTABLESTRING, STABLE_NO_MASK},
    {15, 1, 128, dir, 0},
    {16, 1, 128, dir, 0},
    {17, 1, 64, dir, 0},
    {18, 1, 64, dir, 0},
    {48, 1, 128, B_ASN1_IA5STRING, STABLE_NO_MASK},
    {49, 1, -1, 0x2816, 0},
    {54, 1, -1, 0x2816, 0},
    {55, 1, -1, dir, 0},
    {99, 1, 32768, dir, 0},
    {100, 1, 32768, dir, 0},
    {101, 1, 32768, dir, 0},
    {105, 1, 64, B_ASN1_PRINTABLESTRING, STABLE_NO_MASK},
    {156, -1, -1, B_ASN1_BMPSTRING, STABLE_NO_MASK},
    {173, 1, 32768, dir, 0},
    {174, -1, -1, B_ASN1_PRINTABLESTRING, STABLE_NO_MASK},
    {391, 1, -1, B_ASN1_IA5STRING, STABLE_NO_MASK},
    {417, -1, -1, B_ASN1_BMPSTRING, STABLE_NO_MASK},
    {460, 1, 256, B_ASN1_IA5STRING, STABLE_NO_MASK},
    {957, 2, 2, B_ASN1_PRINTABLESTRING, STABLE_NO_MASK},
    {1004, 1, 12, B_ASN1_NUMERICSTRING, STABLE_NO_MASK},
    {1005, 1, 13, B_ASN1_NUMERICSTRING, STABLE_NO_MASK},
    {1006, 1, 11, B_ASN1_NUMERICSTRING, STABLE_NO_MASK},
    {1090, 3, 3, B_ASN1_PRINTABLESTRING, STABLE_NO_MASK},
    {1091, 3, 3, B_ASN1_NUMERICSTRING, STABLE_NO_MASK},
    {1092, 0, -1, B_ASN1_UTF8STRING, STABLE_NO_MASK},
};

// The stack hands over pointers to its elements, which are themselves pointers, while bsearch
// gives table_cmp the rows directly.
int sk_table_cmp(const void* a, const void* b) {
  return (*static_cast<const ASN1_STRING_TABLE* const*>(a))->nid -
         (*static_cast<const ASN1_STRING_TABLE* const*>(b))->nid;
}

int table_cmp(const void* a, const void* b) {
  return static_cast<const ASN1_STRING_TABLE*>(a)->nid - static_cast<const ASN1_STRING_TABLE*>(b)->nid;
}

// Finds or makes a heap row for nid that may be changed. Needs *stable to exist, and the NID of a
// pushed row must stay as it is, since the stack is searched by it.
ASN1_STRING_TABLE* stable_get(int nid) {
  ASN1_STRING_TABLE* tmp = ASN1_STRING_TABLE_get(nid);
  if (tmp != nullptr && (tmp->flags & STABLE_FLAGS_MALLOC)) return tmp;
  auto* rv = static_cast<ASN1_STRING_TABLE*>(
      CRYPTO_malloc(sizeof(ASN1_STRING_TABLE), source_path, __LINE__));
  if (rv == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_STABLE_GET, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  if (tmp != nullptr) {
    *rv = *tmp;
    // Marks the copy as changeable in place and as one that the cleanup has to free.
    rv->flags |= STABLE_FLAGS_MALLOC;
  } else {
    *rv = {nid, -1, -1, 0, STABLE_FLAGS_MALLOC};
  }
  if (!TOLVANE_sk_push(*stable, rv)) {
    CRYPTO_free(rv, source_path, __LINE__);
    return nullptr;
  }
  return rv;
}

}  // namespace

extern "C" void ASN1_STRING_set_default_mask(unsigned long mask) { *global_mask = mask; }

extern "C" unsigned long ASN1_STRING_get_default_mask(void) { return *global_mask; }

extern "C" int ASN1_STRING_set_default_mask_asc(const char* p) {
  unsigned long mask;
  if (std::strncmp(p, "MASK:", 5) == 0) {
    if (p[5] == '\0') return 0;
    char* end;
    // Base 0 takes decimal, 0x hex and leading-zero octal, so MASK:0x2000 and MASK:8192 are the
    // same.
    mask = std::strtoul(p + 5, &end, 0);
    if (*end != '\0') return 0;
  } else if (std::strcmp(p, "nombstr") == 0) {
    // The cut to 32 bits drops the high ones that the complement sets where long has 64.
    mask = ~static_cast<unsigned long>(B_ASN1_BMPSTRING | B_ASN1_UTF8STRING) & 0xFFFFFFFFUL;
  } else if (std::strcmp(p, "pkix") == 0) {
    mask = ~static_cast<unsigned long>(B_ASN1_T61STRING) & 0xFFFFFFFFUL;
  } else if (std::strcmp(p, "utf8only") == 0) {
    mask = B_ASN1_UTF8STRING;
  } else if (std::strcmp(p, "default") == 0) {
    mask = 0xFFFFFFFFUL;
  } else {
    return 0;
  }
  ASN1_STRING_set_default_mask(mask);
  return 1;
}

extern "C" ASN1_STRING* ASN1_STRING_set_by_NID(ASN1_STRING** out, const unsigned char* in,
                                               int inlen, int inform, int nid) {
  ASN1_STRING* str = nullptr;
  if (out == nullptr) out = &str;
  const ASN1_STRING_TABLE* tbl = ASN1_STRING_TABLE_get(nid);
  int ret;
  if (tbl != nullptr) {
    unsigned long mask = tbl->mask;
    if (!(tbl->flags & STABLE_NO_MASK)) mask &= *global_mask;
    // For NID 13 in the built-in table, the default mask makes this a UTF8String of 1 to 64
    // characters.
    ret = ASN1_mbstring_ncopy(out, in, inlen, inform, mask, tbl->minsize, tbl->maxsize);
  } else {
    ret = ASN1_mbstring_copy(out, in, inlen, inform, DIRSTRING_TYPE & *global_mask);
  }
  if (ret <= 0) return nullptr;
  return *out;
}

extern "C" ASN1_STRING_TABLE* ASN1_STRING_TABLE_get(int nid) {
  ASN1_STRING_TABLE fnd{};
  fnd.nid = nid;
  if (*stable != nullptr) {
    int idx = TOLVANE_sk_find(*stable, &fnd);
    if (idx >= 0) return static_cast<ASN1_STRING_TABLE*>(TOLVANE_sk_value(*stable, idx));
  }
  // The pointer is not const, but this row is constant data; stable_get copies it before any
  // change.
  return static_cast<ASN1_STRING_TABLE*>(std::bsearch(&fnd, tbl_standard, std::size(tbl_standard),
                                                      sizeof(tbl_standard[0]), table_cmp));
}

extern "C" int ASN1_STRING_TABLE_add(int nid, long minsize, long maxsize, unsigned long mask,
                                     unsigned long flags) {
  if (*stable == nullptr) {
    *stable = TOLVANE_sk_new(sk_table_cmp);
    if (*stable == nullptr) {
      err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_STRING_TABLE_ADD, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
  }
  ASN1_STRING_TABLE* tmp = stable_get(nid);
  if (tmp == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_STRING_TABLE_ADD, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // A negative size, a zero mask or zero flags keep the present value: (13, -1, 200, 0, 0) on the
  // built-in row only raises the upper limit from 64 to 200.
  if (minsize >= 0) tmp->minsize = minsize;
  if (maxsize >= 0) tmp->maxsize = maxsize;
  if (mask) tmp->mask = mask;
  // New flags replace the old ones, but the heap mark has to stay.
  if (flags) tmp->flags = STABLE_FLAGS_MALLOC | flags;
  return 1;
}

// Drops the added rows, so lookups fall back to the constant table; the shared pointer is cleared
// before anything is freed.
extern "C" void ASN1_STRING_TABLE_cleanup(void) {
  TOLVANE_STACK* tmp = *stable;
  if (tmp == nullptr) return;
  *stable = nullptr;
  for (int i = 0; i < TOLVANE_sk_num(tmp); ++i) {
    auto* row = static_cast<ASN1_STRING_TABLE*>(TOLVANE_sk_value(tmp, i));
    if (row->flags & STABLE_FLAGS_MALLOC) CRYPTO_free(row, source_path, __LINE__);
  }
  TOLVANE_sk_free(tmp);
}
