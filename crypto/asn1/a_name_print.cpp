// Names as text: the RFC 2253, one-line and multi-line forms, each value
// printed as ASN1_STRING_print_ex prints it.
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

// Field names are padded to these widths with XN_FLAG_FN_ALIGN.
constexpr int short_name_width = 10;
constexpr int long_name_width = 25;
// Room for the dotted form of an object without a name.
constexpr int dotted_name_size = 80;

// The strings put between entries: one between separate name parts, the other between entries of
// the same set. The flag says whether the indent is repeated after the first kind.
struct separators {
  const char* entry;
  const char* multi_value;
  bool indent_after_entry;
};

// Returns false for a separator choice it does not know and leaves sep unset, so the caller must
// stop.
bool separators_of(unsigned long flags, separators* sep) {
  switch (flags & XN_FLAG_SEP_MASK) {
    case XN_FLAG_SEP_COMMA_PLUS:
      *sep = {",", "+", false};
      return true;
    case XN_FLAG_SEP_CPLUS_SPC:
      *sep = {", ", " + ", false};
      return true;
    case XN_FLAG_SEP_SPLUS_SPC:
      *sep = {"; ", " + ", false};
      return true;
    case XN_FLAG_SEP_MULTILINE:
      *sep = {"\n", " + ", true};
      return true;
    default:
      return false;
  }
}

bool put(asn1_char_io* io, void* arg, const char* text) {
  return asn1_emit_chars(io, arg, text, static_cast<int>(std::strlen(text)));
}

// An indent of zero or less writes nothing and succeeds.
bool do_indent(asn1_char_io* io, void* arg, int indent) {
  for (int i = 0; i < indent; ++i)
    if (!asn1_emit_chars(io, arg, " ", 1)) return false;
  return true;
}

// The field name with its padding and the separator after it: the
// characters written, or -1.
int do_field_name(asn1_char_io* io, void* arg, const ASN1_OBJECT* obj, unsigned long flags) {
  const unsigned long fn_opt = flags & XN_FLAG_FN_MASK;
  const int nid = OBJ_obj2nid(obj);
  char dotted[dotted_name_size] = "";
  const char* name;
  int width = 0;
  // An object without a NID has no short or long name, so it is shown in dotted form whatever the
  // flags ask. Width stays 0 there, and such names get no padding.
  if (fn_opt == XN_FLAG_FN_OID || nid == NID_undef) {
    OBJ_obj2txt(dotted, sizeof dotted, obj, 1);
    name = dotted;
  } else if (fn_opt == XN_FLAG_FN_SN) {
    name = OBJ_nid2sn(nid);
    width = short_name_width;
  } else {
    name = OBJ_nid2ln(nid);
    width = long_name_width;
  }
  const int len = static_cast<int>(std::strlen(name));
  // A name already at or over the width is not cut. "CN" in the short column of 10 gets 8 spaces;
  // with " = " the field returns 2 + 8 + 3 = 13.
  int padding = (flags & XN_FLAG_FN_ALIGN) && len < width ? width - len : 0;
  const char* equals = (flags & XN_FLAG_SPC_EQ) ? " = " : "=";
  if (!put(io, arg, name) || !do_indent(io, arg, padding) || !put(io, arg, equals)) return -1;
  return len + padding + static_cast<int>(std::strlen(equals));
}

// Returns the number of characters emitted, indent included, or -1. A failure midway leaves the
// earlier output in place. A name with no entries yields just the indent.
int do_name_ex(asn1_char_io* io, void* arg, const X509_NAME* name, int indent, unsigned long flags) {
  if (indent < 0) indent = 0;
  separators sep;
  // Checked before anything is written, so unknown flags produce no output.
  if (!separators_of(flags, &sep)) return -1;
  if (!do_indent(io, arg, indent)) return -1;
  int outlen = indent;
  const int line_indent = sep.indent_after_entry ? indent : 0;
  const int count = X509_NAME_entry_count(name);
  int previous_set = -1;
  for (int i = 0; i < count; ++i) {
    // Reverse order only changes the index. Separators still come out right, since each entry is
    // compared with the one printed before it.
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, (flags & XN_FLAG_DN_REV) ? count - 1 - i : i);
    if (entry == nullptr) return -1;
    const int set = X509_NAME_ENTRY_set(entry);
    if (i > 0) {
      // Entries with equal set numbers form one multi-valued part. Sets 0, 1, 1 with the
      // comma-plus style print as C=X,O=Y+OU=Z, and reversed as OU=Z+O=Y,C=X.
      const char* between = set == previous_set ? sep.multi_value : sep.entry;
      if (!put(io, arg, between)) return -1;
      outlen += static_cast<int>(std::strlen(between));
      // Only a new part starts a new line, so entries joined by the multi-value separator get no
      // indent.
      if (set != previous_set) {
        if (!do_indent(io, arg, line_indent)) return -1;
        outlen += line_indent;
      }
    }
    previous_set = set;
    const ASN1_OBJECT* obj = X509_NAME_ENTRY_get_object(entry);
    if ((flags & XN_FLAG_FN_MASK) != XN_FLAG_FN_NONE) {
      const int len = do_field_name(io, arg, obj, flags);
      if (len < 0) return -1;
      outlen += len;
    }
    unsigned long value_flags = flags;
    // The type of a value under an unknown object may mean nothing to a reader, so this flag has
    // it dumped. The change is made to a copy of the flags and does not reach the next entry.
    if (OBJ_obj2nid(obj) == NID_undef && (flags & XN_FLAG_DUMP_UNKNOWN_FIELDS))
      value_flags |= ASN1_STRFLGS_DUMP_ALL;
    const int len = do_print_ex(io, arg, value_flags, X509_NAME_ENTRY_get_data(entry));
    if (len < 0) return -1;
    outlen += len;
  }
  return outlen;
}

}  // namespace

// The compatibility test compares the whole flag word, so one extra bit selects the newer printer.
// That path returns a character count or -1, while the compatible path passes on the result of
// X509_NAME_print.
extern "C" int X509_NAME_print_ex(BIO* out, const X509_NAME* nm, int indent, unsigned long flags) {
  // Without the certificate code there are no names to print.
  if (flags == XN_FLAG_COMPAT) return X509_NAME_print(out, nm, indent);
  return do_name_ex(asn1_send_bio_chars, out, nm, indent, flags);
}
