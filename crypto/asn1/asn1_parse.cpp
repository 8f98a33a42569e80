// A line-per-element listing of any BER or DER encoding, and the names of
// the universal tags.
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "tolvane/bio.h"

namespace {

// Walks an encoding recursively and writes a line per element: offset, depth, header and content
// lengths, kind and tag, then a value for many universal primitives. parse_elements reads each
// header, calls itself for constructed content and hands universal primitives to
// print_universal_primitive, which picks a printer by tag. The printers return a
// primitive_outcome, from which parse_elements decides whether a hex copy and a line end must
// follow. The read position travels back through *pp, so the caller resumes where the nested call
// stopped.
constexpr int max_depth = 128;
constexpr int dump_indent = 6;

// The index is the tag number, so unnamed numbers keep a placeholder: UTCTIME has to stay at 23
// and BMPSTRING at 30, the last index that highest_named_tag lets through.
constexpr const char* universal_tag_names[] = {
    "EOC",          "BOOLEAN",         "INTEGER",        "BIT STRING",      "OCTET STRING",
    "NULL",         "OBJECT",          "OBJECT DESCRIPTOR", "EXTERNAL",     "REAL",
    "ENUMERATED",   "<ASN1 11>",       "UTF8STRING",     "<ASN1 13>",       "<ASN1 14>",
    "<ASN1 15>",    "SEQUENCE",        "SET",            "NUMERICSTRING",   "PRINTABLESTRING",
    "T61STRING",    "VIDEOTEXSTRING",  "IA5STRING",      "UTCTIME",         "GENERALIZEDTIME",
    "GRAPHICSTRING", "VISIBLESTRING",  "GENERALSTRING",  "UNIVERSALSTRING", "<ASN1 29>",
    "BMPSTRING"};
constexpr unsigned highest_named_tag = 30;

bool put(BIO* bp, const char* text) {
  int len = static_cast<int>(std::strlen(text));
  return BIO_write(bp, text, len) == len;
}

// "cons: " or "prim: ", the depth's indent and the tag text in 18 columns.
bool print_element_kind(BIO* bp, int tag, int xclass, int constructed, int indent) {
  if (BIO_write(bp, constructed ? "cons: " : "prim: ", 6) < 6) return false;
  if (!BIO_indent(bp, indent, max_depth)) return false;
  char text[128];
  // The private class has both class bits set, so it is tested first and by equality; the
  // single-bit test for context-specific would otherwise take it.
  if ((xclass & V_ASN1_PRIVATE) == V_ASN1_PRIVATE)
    BIO_snprintf(text, sizeof text, "priv [ %d ] ", tag);
  else if (xclass & V_ASN1_CONTEXT_SPECIFIC)
    BIO_snprintf(text, sizeof text, "cont [ %d ]", tag);
  else if (xclass & V_ASN1_APPLICATION)
    BIO_snprintf(text, sizeof text, "appl [ %d ]", tag);
  else if (static_cast<unsigned>(tag) > highest_named_tag)
    BIO_snprintf(text, sizeof text, "<ASN1 %d>", tag);
  else
    BIO_snprintf(text, sizeof text, "%s", ASN1_tag2str(tag));
  return BIO_printf(bp, "%-18s", text) > 0;
}

bool print_hex_bytes(BIO* bp, const unsigned char* data, long len) {
  for (long i = 0; i < len; ++i)
    if (BIO_printf(bp, "%02X", data[i]) <= 0) return false;
  return true;
}

// A line break and an indented hex dump of the content (or of its first
// dump bytes); the dump ends the line itself.
bool print_dump_block(BIO* bp, const unsigned char* data, long len, int dump) {
  // A dump of -1 means everything. With dump 16, content of 40 octets shows 16 and content of 10
  // shows 10.
  long shown = (dump == -1 || dump > len) ? len : dump;
  if (BIO_write(bp, "\n", 1) <= 0) return false;
  return BIO_dump_indent(bp, reinterpret_cast<const char*>(data), static_cast<int>(shown),
                         dump_indent) > 0;
}

// Text contents go out as ASN1_STRING_print writes them: the listing is read
// on terminals and its input comes from outside, so control characters
// become ".".
bool print_text(BIO* bp, const unsigned char* data, long len, int tag) {
  // The view borrows the content and is not freed; the cast is needed because the record's data
  // pointer is not const.
  ASN1_STRING view{static_cast<int>(len), tag, const_cast<unsigned char*>(data), 0};
  return put(bp, ":") && ASN1_STRING_print(bp, &view) == 1;
}

bool octets_printable(const ASN1_OCTET_STRING* os) {
  for (int i = 0; i < os->length; ++i) {
    unsigned char c = os->data[i];
    // c is unsigned, so octets from 0x80 up fail the upper bound; tab, line feed and carriage
    // return are the control characters let through.
    if ((c < ' ' && c != '\t' && c != '\n' && c != '\r') || c > '~') return false;
  }
  return true;
}

// ok turns false only when output failed. line_ended says a dump already ended the line, and
// hex_marked that the value was malformed and its raw content should follow in brackets.
struct primitive_outcome {
  bool ok = true;
  bool line_ended = false;
  bool hex_marked = false;
};

primitive_outcome print_octet_string(BIO* bp, const unsigned char* element, long element_len,
                                     int dump) {
  primitive_outcome out;
  const unsigned char* cursor = element;
  ASN1_OCTET_STRING* os = d2i_ASN1_OCTET_STRING(nullptr, &cursor, element_len);
  // An empty or undecodable string adds nothing to the line and still counts as success.
  if (os != nullptr && os->length > 0) {
    if (octets_printable(os)) {
      out.ok = put(bp, ":") && BIO_write(bp, os->data, os->length) == os->length;
    } else if (dump == 0) {
      out.ok = put(bp, "[HEX DUMP]:") && print_hex_bytes(bp, os->data, os->length);
    } else {
      out.ok = print_dump_block(bp, os->data, os->length, dump);
      out.line_ended = true;
    }
  }
  ASN1_OCTET_STRING_free(os);
  return out;
}

// The sign sits in the V_ASN1_NEG bit of the type and the data is the magnitude, so content FF
// prints as ":-01". A value that does not decode leaves ok true, so the listing goes on after it.
primitive_outcome print_integer(BIO* bp, const unsigned char* element, long element_len,
                                int tag) {
  primitive_outcome out;
  const unsigned char* cursor = element;
  bool enumerated = tag == V_ASN1_ENUMERATED;
  ASN1_STRING* value = enumerated ? d2i_ASN1_ENUMERATED(nullptr, &cursor, element_len)
                                  : d2i_ASN1_INTEGER(nullptr, &cursor, element_len);
  if (value == nullptr) {
    out.ok = put(bp, enumerated ? ":BAD ENUMERATED" : ":BAD INTEGER");
    out.hex_marked = true;
    return out;
  }
  out.ok = put(bp, ":") && (!(value->type & V_ASN1_NEG) || put(bp, "-")) &&
           (value->length > 0 ? print_hex_bytes(bp, value->data, value->length) : put(bp, "00"));
  ASN1_STRING_free(value);
  return out;
}

primitive_outcome print_object(BIO* bp, const unsigned char* element, long element_len) {
  primitive_outcome out;
  const unsigned char* cursor = element;
  ASN1_OBJECT* obj = d2i_ASN1_OBJECT(nullptr, &cursor, element_len);
  if (obj != nullptr) {
    out.ok = put(bp, ":") && i2a_ASN1_OBJECT(bp, obj) > 0;
    ASN1_OBJECT_free(obj);
  } else {
    out.ok = put(bp, ":BAD OBJECT");
    out.hex_marked = true;
  }
  return out;
}

// The value part of a universal primitive element; element points at its
// header, content at its content octets.
primitive_outcome print_universal_primitive(BIO* bp, int tag, const unsigned char* element,
                                            const unsigned char* content, long len, int dump) {
  // The d2i decoders read a whole element, so the header is counted back in: a 2-octet header with
  // 3 content octets gives 5.
  long element_len = static_cast<long>(content - element) + len;
  switch (tag) {
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_VISIBLESTRING:
    case V_ASN1_NUMERICSTRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_UTCTIME:
    case V_ASN1_GENERALIZEDTIME:
      return {print_text(bp, content, len, tag), false, false};
    case V_ASN1_OBJECT:
      return print_object(bp, element, element_len);
    case V_ASN1_BOOLEAN: {
      primitive_outcome out;
      // A wrong length still shows the first octet, if there is one: content 01 02 ends up as
      // ":BAD BOOLEAN:1:[0102]" once parse_elements has added the brackets.
      if (len != 1) {
        out.ok = put(bp, ":BAD BOOLEAN");
        out.hex_marked = true;
      }
      if (out.ok && len > 0) out.ok = BIO_printf(bp, ":%u", content[0]) > 0;
      return out;
    }
    // Shows the tag alone, even when a dump is asked for; the default case would dump the content.
    case V_ASN1_BMPSTRING:
      return {};
    case V_ASN1_OCTET_STRING:
      return print_octet_string(bp, element, element_len, dump);
    case V_ASN1_INTEGER:
    case V_ASN1_ENUMERATED:
      return print_integer(bp, element, element_len, tag);
    default:
      if (len > 0 && dump != 0) return {print_dump_block(bp, content, len, dump), true, false};
      return {};
  }
}

// Prints the elements of length bytes at *pp; offset is the position of *pp
// in the whole input. 1 when all was printed, 2 at an end-of-contents
// element, 0 on an encoding or output error. *pp ends after the last element
// handled.
int parse_elements(BIO* bp, const unsigned char** pp, long length, long offset, int depth,
                   int indent, int dump) {
  // The outermost call has depth 0, so elements are listed at depths 0 to 128. The limit bounds
  // the stack that nested input can use up.
  if (depth > max_depth) {
    put(bp, "BAD RECURSION DEPTH\n");
    return 0;
  }
  const unsigned char* p = *pp;
  const unsigned char* const end = p + length;
  int result = 0;
  while (length > 0) {
    const unsigned char* element = p;
    long len = 0;
    int tag = 0;
    int xclass = 0;
    // Moves p past the header. In the result, 0x80 marks an error and the low bit an indefinite
    // length.
    int flags = ASN1_get_object(&p, &len, &tag, &xclass, length);
    if (flags & 0x80) {
      put(bp, "Error in encoding\n");
      goto done;
    }
    long hl = static_cast<long>(p - element);
    length -= hl;
    bool indefinite = flags == (V_ASN1_CONSTRUCTED | 1);
    // *pp keeps this call's starting point until done, so the difference is the distance within
    // this call: with offset 2, an element 3 octets in is listed at 5.
    if (BIO_printf(bp, "%5ld:", offset + static_cast<long>(element - *pp)) <= 0) goto done;
    if (indefinite) {
      if (BIO_printf(bp, "d=%-2d hl=%ld l=inf  ", depth, hl) <= 0) goto done;
    } else if (BIO_printf(bp, "d=%-2d hl=%ld l=%4ld ", depth, hl, len) <= 0) {
      goto done;
    }
    // indent is only a switch here: any non-zero value indents by the depth.
    if (!print_element_kind(bp, tag, xclass, flags & V_ASN1_CONSTRUCTED, indent ? depth : 0))
      goto done;
    if (flags & V_ASN1_CONSTRUCTED) {
      if (!put(bp, "\n")) goto done;
      if (len > length) {
        BIO_printf(bp, "length is greater than %ld\n", length);
        goto done;
      }
      const unsigned char* content = p;
      if (indefinite && len == 0) {
        // The content length is unknown, so each nested call may read up to end. It returns 2
        // after the end-of-contents element; running out of input also ends the loop and is
        // accepted.
        for (;;) {
          int r = parse_elements(bp, &p, static_cast<long>(end - p),
                                 offset + static_cast<long>(p - *pp), depth + 1, indent, dump);
          if (r == 0) goto done;
          if (r == 2 || p >= end) break;
        }
        // Takes in the end-of-contents octets, so the subtraction below stays right: for 30 80 02
        // 01 05 00 00, length is 5 after the header and len becomes 5.
        len = static_cast<long>(p - content);
      } else {
        const unsigned char* content_end = p + len;
        // The nested call is limited to this element's content. A result of 2 does not end this
        // loop, which carries on with the octets that remain.
        while (p < content_end) {
          if (parse_elements(bp, &p, static_cast<long>(content_end - p),
                             offset + static_cast<long>(p - *pp), depth + 1, indent, dump) == 0)
            goto done;
        }
      }
    } else if (xclass != V_ASN1_UNIVERSAL) {
      // The type behind a non-universal tag is unknown here, so the content is skipped unprinted.
      p += len;
      if (!put(bp, "\n")) goto done;
    } else {
      primitive_outcome out = print_universal_primitive(bp, tag, element, p, len, dump);
      if (!out.ok) goto done;
      if (out.hex_marked && !(put(bp, ":[") && print_hex_bytes(bp, p, len) && put(bp, "]")))
        goto done;
      if (!out.line_ended && !put(bp, "\n")) goto done;
      p += len;
      // Checked after p has passed the element, so the caller resumes behind it.
      if (tag == V_ASN1_EOC) {
        result = 2;
        goto done;
      }
    }
    length -= len;
  }
  result = 1;
done:
  *pp = p;
  return result;
}

}  // namespace

extern "C" const char* ASN1_tag2str(int tag) {
  // The negative forms exist only as in-memory types; without the sign bit they get the names of
  // INTEGER and ENUMERATED.
  if (tag == V_ASN1_NEG_INTEGER || tag == V_ASN1_NEG_ENUMERATED) tag &= ~V_ASN1_NEG;
  // The cast makes a negative tag a large number, so one comparison guards both ends of the table.
  if (static_cast<unsigned>(tag) > highest_named_tag) return "(unknown)";
  return universal_tag_names[tag];
}

// The result of the walk is passed on, so it is 2 when an end-of-contents element at the outermost
// level stops the listing.
extern "C" int ASN1_parse_dump(BIO* bp, const unsigned char* pp, long len, int indent, int dump) {
  return parse_elements(bp, &pp, len, 0, 0, indent, dump);
}

extern "C" int ASN1_parse(BIO* bp, const unsigned char* pp, long len, int indent) {
  return parse_elements(bp, &pp, len, 0, 0, indent, 0);
}
