// The canonical form of a name that comparison and the name hash work on:
// each RDN as a DER SET of entries whose text values are UTF-8, lower-case
// and with blanks folded, the RDNs concatenated without an outer header.
#include <climits>

#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "tolvane/crypto.h"
#include "tolvane/asn1t.h"
#include "tolvane/objects.h"

namespace {

// Rebuilds the cached canonical encoding of a name from its entries. Entries are copied and
// grouped into one stack per RDN, each text value being folded on the way, and then the stacks are
// encoded in order. The encoder runs twice, first to measure and then to write into a buffer of
// that size. The stacks are scratch data, freed on success and failure alike; the encoded bytes
// and their length are what stays in the name.
constexpr const char source_path[] = "crypto/x509/x_name_canon";

// UTF8String, BMPString, UniversalString, PrintableString, T61String,
// IA5String and VisibleString: the types whose text is folded.
constexpr unsigned long folded_types = B_ASN1_UTF8STRING | B_ASN1_BMPSTRING | B_ASN1_UNIVERSALSTRING |
                                       B_ASN1_PRINTABLESTRING | B_ASN1_T61STRING | B_ASN1_IA5STRING |
                                       B_ASN1_VISIBLESTRING;

bool is_blank(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// Gives out the comparable form of in, which stays unchanged. For example, a PrintableString of
// two blanks, "Foo", blank, tab, blank, "BAR" and one blank, 12 bytes in all, becomes the 7-byte
// UTF8String "foo bar".
bool string_canon(ASN1_STRING* out, const ASN1_STRING* in) {
  // Types outside the mask are compared as they are, so both type and bytes are kept.
  if (!(ASN1_tag2bit(in->type) & folded_types)) return ASN1_STRING_copy(out, in) != 0;
  unsigned char* utf8 = nullptr;
  const int len = ASN1_STRING_to_UTF8(&utf8, in);
  if (len < 0) return false;
  const unsigned char* from = utf8;
  const unsigned char* end = utf8 + len;
  while (from < end && is_blank(*from)) ++from;
  while (end > from && is_blank(end[-1])) --end;
  // Folding works in place: each step writes one byte and reads at least one, so to cannot
  // overtake from.
  unsigned char* to = utf8;
  while (from < end) {
    const unsigned char c = *from;
    // A byte with the top bit set belongs to a multi-byte UTF-8 character. It is copied as it is,
    // so case folding covers A to Z and no accented letters.
    if (c & 0x80) {
      *to++ = c;
      ++from;
    } else if (is_blank(c)) {
      *to++ = ' ';
      while (from < end && is_blank(*from)) ++from;
    } else {
      *to++ = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
      ++from;
    }
  }
  out->type = V_ASN1_UTF8STRING;
  // out takes over the buffer, so it is not freed here. The length may be 0 when the text was all
  // blanks.
  ASN1_STRING_set0(out, utf8, static_cast<int>(to - utf8));
  return true;
}

void free_entry(void* e) { X509_NAME_ENTRY_free(static_cast<X509_NAME_ENTRY*>(e)); }
void free_rdn(void* rdn) { TOLVANE_sk_pop_free(static_cast<TOLVANE_STACK*>(rdn), free_entry); }

// The RDNs' encodings one after another: their length, or -1.
int encode_rdns(TOLVANE_STACK* rdns, unsigned char** out) {
  int len = 0;
  for (int i = 0; i < TOLVANE_sk_num(rdns); ++i) {
    auto* rdn = static_cast<ASN1_VALUE*>(TOLVANE_sk_value(rdns, i));
    // With a null out this just measures; otherwise out moves past each SET, so the next one lands
    // right behind it.
    const int n = ASN1_item_ex_i2d(&rdn, out, X509_NAME_ENTRIES_item(), -1, -1);
    // Tested before the addition, so that the sum cannot overflow an int.
    if (n < 0 || n > INT_MAX - len) return -1;
    len += n;
  }
  return len;
}

// The canonical entries grouped by RDN; false when memory runs out (error
// raised) or a value cannot be converted.
bool canonical_rdns(const X509_NAME* a, TOLVANE_STACK* rdns) {
  TOLVANE_STACK* rdn = nullptr;
  int set = -1;
  for (int i = 0; i < sk_X509_NAME_ENTRY_num(a->entries); ++i) {
    const X509_NAME_ENTRY* entry = sk_X509_NAME_ENTRY_value(a->entries, i);
    // A change of set number starts a new RDN. Sets 0, 1, 1, 2 give three stacks, the second with
    // two entries. Just neighbours are compared, so entries of one RDN must stand together.
    if (rdn == nullptr || entry->set != set) {
      rdn = TOLVANE_sk_new_null();
      // Pushed while still empty: from here on rdns owns the stack, and a later failure leaves its
      // freeing to the caller.
      if (rdn == nullptr || !TOLVANE_sk_push(rdns, rdn)) {
        TOLVANE_sk_free(rdn);
        err_raise(ERR_LIB_X509, X509_F_X509_NAME_CANON, ERR_R_MALLOC_FAILURE, source_path);
        return false;
      }
      set = entry->set;
    }
    X509_NAME_ENTRY* copy = X509_NAME_ENTRY_new();
    if (copy == nullptr || (copy->object = OBJ_dup(entry->object)) == nullptr) {
      X509_NAME_ENTRY_free(copy);
      err_raise(ERR_LIB_X509, X509_F_X509_NAME_CANON, ERR_R_MALLOC_FAILURE, source_path);
      return false;
    }
    if (!string_canon(copy->value, entry->value)) {
      X509_NAME_ENTRY_free(copy);
      return false;
    }
    // Until the push succeeds the copy belongs to this function, hence the free on each failure
    // path above and below.
    if (!TOLVANE_sk_push(rdn, copy)) {
      X509_NAME_ENTRY_free(copy);
      err_raise(ERR_LIB_X509, X509_F_X509_NAME_CANON, ERR_R_MALLOC_FAILURE, source_path);
      return false;
    }
  }
  return true;
}

}  // namespace

int x509_name_canon(X509_NAME* a) {
  // The old encoding goes first, so a failure further down leaves the name with none instead of
  // one that no longer matches its entries.
  CRYPTO_free(a->canon_enc, source_path, __LINE__);
  a->canon_enc = nullptr;
  a->canon_enclen = 0;
  // A name without entries succeeds with a null encoding of length 0.
  if (sk_X509_NAME_ENTRY_num(a->entries) == 0) return 1;
  TOLVANE_STACK* rdns = TOLVANE_sk_new_null();
  if (rdns == nullptr) {
    err_raise(ERR_LIB_X509, X509_F_X509_NAME_CANON, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  int ret = 0;
  if (canonical_rdns(a, rdns)) {
    const int len = encode_rdns(rdns, nullptr);
    unsigned char* enc =
        len > 0 ? static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(len), source_path, __LINE__))
                : nullptr;
    if (enc == nullptr) {
      err_raise(ERR_LIB_X509, X509_F_X509_NAME_CANON, ERR_R_MALLOC_FAILURE, source_path);
    } else {
      // The encoder advances p, while enc keeps the start of the buffer for the name.
      unsigned char* p = enc;
      encode_rdns(rdns, &p);
      a->canon_enc = enc;
      a->canon_enclen = len;
      ret = 1;
    }
  }
  TOLVANE_sk_pop_free(rdns, free_rdn);
  return ret;
}
