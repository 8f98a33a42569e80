// The generator: a short text ("EXPLICIT:0,UTF8:text") to an ANY value,
// with tagging and wrapping modifiers; SEQUENCE and SET take their elements
// from a configuration section.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "crypto/asn1/asn1_gen_keywords.h"
#include "crypto/asn1/asn1_local.h"
#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "tolvane/conf.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Turns a comma-separated description into an ASN1_TYPE in two stages: asn1_cb reads the modifiers
// and the type into a gen_state, then the value is built and, if tags were asked for, encoded,
// wrapped and parsed back. generate_v3 drives both stages and recurses through asn1_multi, where
// each entry of a configuration section is itself such a description. Modifiers must come before
// the type, because the type ends the list and whatever follows its colon is value text.
// generate_v3 hands its own failure reasons up through perr, and ASN1_generate_v3 raises the final
// one at the top.
constexpr const char source_path[] = "crypto/asn1/asn1_gen";

// Sizes the fixed array in gen_state; append_exp refuses a twenty-first wrapper rather than write
// past it.
constexpr int max_wrappers = 20;
// Bounds the recursion through sections, since a section that names itself would otherwise never
// end. Depths 0 to 49 may hold a SEQUENCE or SET; depth 50 is refused.
constexpr int max_section_depth = 50;

enum value_format { format_ascii = 1, format_utf8 = 2, format_hex = 3, format_bitlist = 4 };

// One layer of tagging around the value. append_exp fills everything but exp_len, which
// apply_tagging works out once the size of the contents is known.
struct wrapper {
  int exp_tag;
  int exp_class;
  int exp_constructed;
  // Extra content octets ahead of the wrapped bytes: 1 for BITWRAP, because BIT STRING content
  // opens with its count of unused bits, otherwise 0.
  int exp_pad;
  long exp_len;
};

// What asn1_cb has gathered so far. Unset tags are -1 because 0 is a valid tag number. An implicit
// tag stays pending until a wrapper takes it; one still pending at the end replaces the tag of the
// value itself.
struct gen_state {
  int imp_tag = -1;
  int imp_class = -1;
  int utype = -1;
  int format = format_ascii;
  // Points into the caller's text just after the type's colon and runs to the end of that text, so
  // the text must outlive this record. Null when the type had no colon.
  const char* str = nullptr;
  wrapper exp_list[max_wrappers] = {};
  // Wrappers are stored in the order written, which is outermost first.
  int exp_count = 0;
};

void raise(int func, int reason) { err_raise(ERR_LIB_ASN1, func, reason, source_path); }

// A tag number with an optional class letter (context-specific without).
bool parse_tagging(const char* vstart, int vlen, int* ptag, int* pclass) {
  if (vstart == nullptr) return false;
  char* eptr = nullptr;
  // The element is not terminated at vlen, hence the check on eptr below. "5A" stops at the letter
  // and gives tag 5 in the application class; a plain "5" stops at the end of the element and gets
  // the context-specific class.
  const unsigned long tag_num = std::strtoul(vstart, &eptr, 10);
  if (eptr == nullptr || eptr > vstart + vlen) return false;
  // Beyond an int the header codec cannot write the tag.
  if (tag_num > static_cast<unsigned long>(INT_MAX)) {
    raise(ASN1_F_PARSE_TAGGING, ASN1_R_INVALID_NUMBER);
    return false;
  }
  *ptag = static_cast<int>(tag_num);
  if (eptr < vstart + vlen) {
    switch (*eptr) {
      case 'U':
        *pclass = V_ASN1_UNIVERSAL;
        break;
      case 'A':
        *pclass = V_ASN1_APPLICATION;
        break;
      case 'P':
        *pclass = V_ASN1_PRIVATE;
        break;
      case 'C':
        *pclass = V_ASN1_CONTEXT_SPECIFIC;
        break;
      default: {
        const char erch[2] = {*eptr, '\0'};
        raise(ASN1_F_PARSE_TAGGING, ASN1_R_INVALID_MODIFIER);
        ERR_add_error_data(2, "Char=", erch);
        return false;
      }
    }
  } else {
    *pclass = V_ASN1_CONTEXT_SPECIFIC;
  }
  return true;
}

// A wrapper that takes a pending implicit tag (the wrapping modifiers) or
// refuses one (an explicit tag).
bool append_exp(gen_state* arg, int exp_tag, int exp_class, int exp_constructed, int exp_pad,
                bool imp_ok) {
  // "IMP:1,EXP:0" fails here, as an explicit tag brings its own number; "IMP:1,SEQWRAP" passes,
  // and the wrapper's header then carries context tag 1 instead of SEQUENCE.
  if (arg->imp_tag != -1 && !imp_ok) {
    raise(ASN1_F_APPEND_EXP, ASN1_R_ILLEGAL_IMPLICIT_TAG);
    return false;
  }
  if (arg->exp_count == max_wrappers) {
    raise(ASN1_F_APPEND_EXP, ASN1_R_DEPTH_EXCEEDED);
    return false;
  }
  wrapper* exp = &arg->exp_list[arg->exp_count++];
  // Taking the pending tag also clears it, so a later IMP is legal again and applies to the next
  // layer inwards.
  if (arg->imp_tag != -1) {
    exp->exp_tag = arg->imp_tag;
    exp->exp_class = arg->imp_class;
    arg->imp_tag = -1;
    arg->imp_class = -1;
  } else {
    exp->exp_tag = exp_tag;
    exp->exp_class = exp_class;
  }
  exp->exp_constructed = exp_constructed;
  exp->exp_pad = exp_pad;
  return true;
}

// Only the leading characters are compared, so "FORMAT:UTF8String" selects UTF8. The length test
// comes first to keep memcmp inside the element.
bool has_prefix(const char* vstart, int vlen, const char* word) {
  const int n = static_cast<int>(std::strlen(word));
  return vlen >= n && std::memcmp(vstart, word, n) == 0;
}

// One element of the modifier list: 1 to go on, 0 when the type is found,
// -1 on failure.
int asn1_cb(const char* elem, int len, void* bitstr) {
  auto* arg = static_cast<gen_state*>(bitstr);
  if (elem == nullptr) return -1;
  int name_len = 0;
  while (name_len < len && elem[name_len] != ':') ++name_len;
  const char* vstart = nullptr;
  int vlen = 0;
  if (name_len < len) {
    vstart = elem + name_len + 1;
    vlen = len - name_len - 1;
  }
  const int utype = asn1_str2tag(elem, name_len);
  if (utype == -1) {
    raise(ASN1_F_ASN1_CB, ASN1_R_UNKNOWN_TAG);
    ERR_add_error_data(2, "tag=", elem);
    return -1;
  }
  if (utype < asn1_gen_modifier) {
    arg->utype = utype;
    // The value is not cut at len: in "UTF8:a,b" the element ends at the comma, yet the value is
    // "a,b", because returning 0 stops the list here.
    arg->str = vstart;
    // A type without a colon may be followed by blanks only. "NULL" alone passes, while "NULL,x"
    // is reported as a missing value.
    const char* after = elem + len;
    while (*after != '\0' && tolv_isspace(static_cast<unsigned char>(*after))) ++after;
    if (vstart == nullptr && *after != '\0') {
      raise(ASN1_F_ASN1_CB, ASN1_R_MISSING_VALUE);
      return -1;
    }
    return 0;
  }
  switch (utype) {
    case ASN1_GEN_FLAG_IMP:
      // A second IMP with no wrapper in between would overwrite the first, which has not been
      // applied to anything yet.
      if (arg->imp_tag != -1) {
        raise(ASN1_F_ASN1_CB, ASN1_R_ILLEGAL_NESTED_TAGGING);
        return -1;
      }
      return parse_tagging(vstart, vlen, &arg->imp_tag, &arg->imp_class) ? 1 : -1;
    case ASN1_GEN_FLAG_EXP: {
      int tag = 0;
      int tag_class = 0;
      if (!parse_tagging(vstart, vlen, &tag, &tag_class)) return -1;
      return append_exp(arg, tag, tag_class, 1, 0, false) ? 1 : -1;
    }
    case ASN1_GEN_FLAG_SEQWRAP:
      return append_exp(arg, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL, 1, 0, true) ? 1 : -1;
    case ASN1_GEN_FLAG_SETWRAP:
      return append_exp(arg, V_ASN1_SET, V_ASN1_UNIVERSAL, 1, 0, true) ? 1 : -1;
    case ASN1_GEN_FLAG_BITWRAP:
      // The two numbers are constructed and pad: BIT STRING and OCTET STRING wrappers are
      // primitive, and only the former needs the unused-bits octet.
      return append_exp(arg, V_ASN1_BIT_STRING, V_ASN1_UNIVERSAL, 0, 1, true) ? 1 : -1;
    case ASN1_GEN_FLAG_OCTWRAP:
      return append_exp(arg, V_ASN1_OCTET_STRING, V_ASN1_UNIVERSAL, 0, 0, true) ? 1 : -1;
    case ASN1_GEN_FLAG_FORMAT:
      if (vstart == nullptr) {
        raise(ASN1_F_ASN1_CB, ASN1_R_UNKNOWN_FORMAT);
        return -1;
      }
      if (has_prefix(vstart, vlen, "ASCII"))
        arg->format = format_ascii;
      else if (has_prefix(vstart, vlen, "UTF8"))
        arg->format = format_utf8;
      else if (has_prefix(vstart, vlen, "HEX"))
        arg->format = format_hex;
      else if (has_prefix(vstart, vlen, "BITLIST"))
        arg->format = format_bitlist;
      else {
        raise(ASN1_F_ASN1_CB, ASN1_R_UNKNOWN_FORMAT);
        return -1;
      }
      return 1;
    default:
      return 1;
  }
}

// Sets the bit of one decimal element of a BITLIST value.
int bitstr_cb(const char* elem, int len, void* bitstr) {
  if (elem == nullptr || len <= 0) return 0;
  const bool negative = elem[0] == '-';
  long bitnum = 0;
  for (int i = negative ? 1 : 0; i < len; ++i) {
    if (elem[i] < '0' || elem[i] > '9') return 0;
    if (bitnum <= INT_MAX) bitnum = bitnum * 10 + (elem[i] - '0');
  }
  // A lone "-" is malformed and fails without raising, like any other non-digit; "-5" is a
  // well-formed number out of range and raises its own error. fill_value reports a list error in
  // both cases.
  if (negative && len == 1) return 0;
  if (negative || bitnum > INT_MAX) {
    raise(ASN1_F_BITSTR_CB, ASN1_R_INVALID_NUMBER);
    return 0;
  }
  if (!ASN1_BIT_STRING_set_bit(static_cast<ASN1_BIT_STRING*>(bitstr), static_cast<int>(bitnum), 1)) {
    raise(ASN1_F_BITSTR_CB, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;
}

// Shared by asn1_str2type and the default branch of fill_value, so that both agree on which types
// go through the multibyte copy.
bool is_character_string(int utype) {
  switch (utype) {
    case V_ASN1_BMPSTRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_VISIBLESTRING:
    case V_ASN1_UNIVERSALSTRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_GENERALSTRING:
    case V_ASN1_NUMERICSTRING:
      return true;
    default:
      return false;
  }
}

// The reason of a value that does not convert, or 0 when it did; *with_text
// says whether the value text belongs to the error.
int fill_value(ASN1_TYPE* atmp, const char* str, int format, int utype, bool* with_text) {
  *with_text = true;
  switch (utype) {
    case V_ASN1_NULL:
      *with_text = false;
      return *str != '\0' ? ASN1_R_ILLEGAL_NULL_VALUE : 0;
    case V_ASN1_BOOLEAN: {
      if (format != format_ascii) {
        *with_text = false;
        return ASN1_R_NOT_ASCII_FORMAT;
      }
      // The boolean parser works on configuration entries, so the text is lent to it as the value
      // of an entry without section or name.
      CONF_VALUE vtmp = {nullptr, nullptr, const_cast<char*>(str)};
      return X509V3_get_value_bool(&vtmp, &atmp->value.boolean) ? 0 : ASN1_R_ILLEGAL_BOOLEAN;
    }
    case V_ASN1_INTEGER:
    case V_ASN1_ENUMERATED:
      if (format != format_ascii) {
        *with_text = false;
        return ASN1_R_INTEGER_NOT_ASCII_FORMAT;
      }
      atmp->value.integer = s2i_ASN1_INTEGER(nullptr, str);
      if (atmp->value.integer == nullptr) return ASN1_R_ILLEGAL_INTEGER;
      // Only the base type changes. The V_ASN1_NEG bit holds the sign, and dropping it would turn
      // -5 into 5.
      if (utype == V_ASN1_ENUMERATED)
        atmp->value.integer->type = V_ASN1_ENUMERATED | (atmp->value.integer->type & V_ASN1_NEG);
      return 0;
    case V_ASN1_OBJECT:
      if (format != format_ascii) {
        *with_text = false;
        return ASN1_R_OBJECT_NOT_ASCII_FORMAT;
      }
      atmp->value.object = OBJ_txt2obj(str, 0);
      // A known name without an identifier (such as "HMAC") has no encoding.
      return atmp->value.object != nullptr && OBJ_length(atmp->value.object) > 0 ? 0 : ASN1_R_ILLEGAL_OBJECT;
    case V_ASN1_UTCTIME:
    case V_ASN1_GENERALIZEDTIME:
      if (format != format_ascii) {
        *with_text = false;
        return ASN1_R_TIME_NOT_ASCII_FORMAT;
      }
      atmp->value.asn1_string = ASN1_STRING_new();
      if (atmp->value.asn1_string == nullptr || !ASN1_STRING_set(atmp->value.asn1_string, str, -1))
        return ERR_R_MALLOC_FAILURE;
      // ASN1_STRING_new makes an OCTET STRING; the real time type must be in place before the
      // check, which reads the text according to it.
      atmp->value.asn1_string->type = utype;
      return ASN1_TIME_check(atmp->value.asn1_string) ? 0 : ASN1_R_ILLEGAL_TIME_VALUE;
    case V_ASN1_BIT_STRING:
    case V_ASN1_OCTET_STRING: {
      atmp->value.asn1_string = ASN1_STRING_type_new(utype);
      if (atmp->value.asn1_string == nullptr) {
        *with_text = false;
        return ERR_R_MALLOC_FAILURE;
      }
      ASN1_STRING* s = atmp->value.asn1_string;
      if (format == format_hex) {
        long rdlen = 0;
        unsigned char* rdata = TOLVANE_hexstr2buf(str, &rdlen);
        if (rdata == nullptr) return ASN1_R_ILLEGAL_HEX;
        // The string takes over rdata without a copy, so it must not be freed here.
        ASN1_STRING_set0(s, rdata, static_cast<int>(rdlen));
      } else if (format == format_ascii) {
        if (!ASN1_STRING_set(s, str, -1)) {
          *with_text = false;
          return ERR_R_MALLOC_FAILURE;
        }
      } else if (format == format_bitlist && utype == V_ASN1_BIT_STRING) {
        // A BITLIST returns before the flag step below, which suits only values given as whole
        // bytes. "1,5" sets bits 1 and 5 through bitstr_cb.
        if (CONF_parse_list(str, ',', 1, bitstr_cb, s) <= 0) return ASN1_R_LIST_ERROR;
        return 0;
      } else {
        *with_text = false;
        return ASN1_R_ILLEGAL_BITSTRING_FORMAT;
      }
      if (utype == V_ASN1_BIT_STRING) {
        // The bytes are the bits as given: no trailing bits to trim.
        s->flags &= ~0x07L;
        s->flags |= ASN1_STRING_FLAG_BITS_LEFT;
      }
      return 0;
    }
    default:
      if (!is_character_string(utype)) return ASN1_R_UNSUPPORTED_TYPE;
      if (format != format_ascii && format != format_utf8) {
        *with_text = false;
        return ASN1_R_ILLEGAL_FORMAT;
      }
      // The mask names a single type, so the copy cannot choose a narrower one: it yields utype or
      // fails.
      if (ASN1_mbstring_copy(&atmp->value.asn1_string, reinterpret_cast<const unsigned char*>(str), -1,
                             format == format_ascii ? MBSTRING_ASC : MBSTRING_UTF8,
                             ASN1_tag2bit(utype)) <= 0)
        return ERR_R_MALLOC_FAILURE;
      return 0;
  }
}

// Builds an untagged value of any type except SEQUENCE and SET. On failure the half-made value is
// freed here, the reason is raised and null is returned.
ASN1_TYPE* asn1_str2type(const char* str, int format, int utype) {
  ASN1_TYPE* atmp = ASN1_TYPE_new();
  if (atmp == nullptr) {
    raise(ASN1_F_ASN1_STR2TYPE, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // A type without a colon is handled as empty text, which is what makes a bare "NULL" valid.
  if (str == nullptr) str = "";
  // The type first, so that a failure part-way frees what was made.
  const bool supported = utype == V_ASN1_NULL || utype == V_ASN1_BOOLEAN || utype == V_ASN1_INTEGER ||
                         utype == V_ASN1_ENUMERATED || utype == V_ASN1_OBJECT || utype == V_ASN1_UTCTIME ||
                         utype == V_ASN1_GENERALIZEDTIME || utype == V_ASN1_BIT_STRING ||
                         utype == V_ASN1_OCTET_STRING || is_character_string(utype);
  if (supported) atmp->type = utype;
  bool with_text = false;
  const int reason = fill_value(atmp, str, format, utype, &with_text);
  if (reason == 0) return atmp;
  raise(ASN1_F_ASN1_STR2TYPE, reason);
  // The text is attached to the most recent error, so this must follow the raise above.
  if (with_text) ERR_add_error_data(2, "string=", str);
  ASN1_TYPE_free(atmp);
  return nullptr;
}

// Declared early because asn1_multi and generate_v3 call each other.
ASN1_TYPE* generate_v3(const char* str, X509V3_CTX* cnf, int depth, int* perr);

// A SEQUENCE or SET whose elements are the generated values of a section's
// entries, in order.
ASN1_TYPE* asn1_multi(int utype, const char* section, X509V3_CTX* cnf, int depth, int* perr) {
  // The locals stand at the top because C++ does not let a goto jump forward over an initialised
  // variable in the same scope.
  ASN1_TYPE* ret = nullptr;
  STACK_OF(CONF_VALUE)* sect = nullptr;
  unsigned char* der = nullptr;
  int derlen = 0;
  STACK_OF(ASN1_TYPE)* sk = sk_ASN1_TYPE_new_null();
  if (sk == nullptr) goto bad;
  // Without a section name the stack stays empty, so a bare "SEQ" encodes as 30 00.
  if (section != nullptr) {
    sect = X509V3_get_section(cnf, section);
    if (sect == nullptr) goto bad;
    for (int i = 0; i < sk_CONF_VALUE_num(sect); ++i) {
      const auto* entry = sk_CONF_VALUE_value(sect, i);
      ASN1_TYPE* typ = generate_v3(entry->value, cnf, depth + 1, perr);
      // One bad entry fails the whole collection; the reason it left in perr travels up unchanged.
      if (typ == nullptr) goto bad;
      if (!sk_ASN1_TYPE_push(sk, typ)) {
        ASN1_TYPE_free(typ);
        goto bad;
      }
    }
  }
  derlen = utype == V_ASN1_SET ? i2d_ASN1_SET_ANY(sk, &der) : i2d_ASN1_SEQUENCE_ANY(sk, &der);
  if (derlen < 0) goto bad;
  ret = ASN1_TYPE_new();
  if (ret == nullptr) goto bad;
  ret->value.asn1_string = ASN1_STRING_type_new(utype);
  if (ret->value.asn1_string == nullptr) {
    ASN1_TYPE_free(ret);
    ret = nullptr;
    goto bad;
  }
  ret->type = utype;
  // The string now owns der. Clearing the local afterwards keeps the clean-up below, which
  // successful calls reach as well, from freeing it.
  ASN1_STRING_set0(ret->value.asn1_string, der, derlen);
  der = nullptr;
bad:
  CRYPTO_free(der, source_path, __LINE__);
  sk_ASN1_TYPE_pop_free(sk, ASN1_TYPE_free);
  X509V3_section_free(cnf, sect);
  return ret;
}

// The value with its implicit tag and wrappers applied, re-read as an ANY.
ASN1_TYPE* apply_tagging(ASN1_TYPE* value, gen_state* tags) {
  unsigned char* orig_der = nullptr;
  unsigned char* new_der = nullptr;
  ASN1_TYPE* ret = nullptr;
  const int derlen = i2d_ASN1_TYPE(value, &orig_der);
  // The value is consumed whatever happens next, so callers must not touch it again even when null
  // is returned.
  ASN1_TYPE_free(value);
  const unsigned char* cpy_start = orig_der;
  long cpy_len = derlen;
  long len = derlen;
  int hdr_constructed = 0;
  if (derlen < 0) goto err;
  // An implicit tag replaces the value's own header: for "IMP:1,INT:5" the encoding 02 01 05 is
  // reduced to its content 05, and 81 01 is put in front later.
  if (tags->imp_tag != -1) {
    const unsigned char* p = orig_der;
    long hdr_len = 0;
    int hdr_tag = 0;
    int hdr_class = 0;
    const int r = ASN1_get_object(&p, &hdr_len, &hdr_tag, &hdr_class, derlen);
    if (r & 0x80) goto err;
    // An indefinite header stays indefinite; otherwise the form is kept.
    hdr_constructed = r == 0x21 ? 2 : (r & V_ASN1_CONSTRUCTED) ? 1 : 0;
    cpy_start = p;
    cpy_len = derlen - (p - orig_der);
    len = ASN1_object_size(0, static_cast<int>(cpy_len), tags->imp_tag);
    if (len < 0) goto err;
  }
  // Sizes are worked out from the innermost layer outwards, since each length covers everything
  // inside it. For "EXP:0,BITWRAP,INT:5" the 3 value octets plus the pad give 4, with the BIT
  // STRING header 6, and with the explicit header 8.
  for (int i = tags->exp_count - 1; i >= 0; --i) {
    wrapper* etmp = &tags->exp_list[i];
    len += etmp->exp_pad;
    etmp->exp_len = len;
    len = ASN1_object_size(0, static_cast<int>(len), etmp->exp_tag);
    if (len < 0) goto err;
  }
  new_der = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<std::size_t>(len), source_path, __LINE__));
  if (new_der == nullptr) goto err;
  {
    unsigned char* p = new_der;
    // Headers are written from the outermost inwards, the reverse of the sizing loop; the example
    // there becomes A0 06 03 04 00 02 01 05.
    for (int i = 0; i < tags->exp_count; ++i) {
      const wrapper* etmp = &tags->exp_list[i];
      ASN1_put_object(&p, etmp->exp_constructed, static_cast<int>(etmp->exp_len), etmp->exp_tag,
                      etmp->exp_class);
      if (etmp->exp_pad) *p++ = 0;
    }
    if (tags->imp_tag != -1) {
      // Universal SEQUENCE and SET are constructed by definition, whatever form the replaced
      // header had.
      if (tags->imp_class == V_ASN1_UNIVERSAL &&
          (tags->imp_tag == V_ASN1_SEQUENCE || tags->imp_tag == V_ASN1_SET))
        hdr_constructed = 1;
      ASN1_put_object(&p, hdr_constructed, static_cast<int>(cpy_len), tags->imp_tag, tags->imp_class);
    }
    std::memcpy(p, cpy_start, static_cast<std::size_t>(cpy_len));
    p += cpy_len;
    // An indefinite header is shorter than the one measured: read only what
    // was written.
    const unsigned char* cp = new_der;
    ret = d2i_ASN1_TYPE(nullptr, &cp, p - new_der);
  }
err:
  CRYPTO_free(orig_der, source_path, __LINE__);
  CRYPTO_free(new_der, source_path, __LINE__);
  return ret;
}

ASN1_TYPE* generate_v3(const char* str, X509V3_CTX* cnf, int depth, int* perr) {
  gen_state tags;
  const int r = CONF_parse_list(str, ',', 1, asn1_cb, &tags);
  // asn1_cb gives 0 only when it has found a type, so any other result means a failure or a list
  // of modifiers alone.
  if (r != 0 || tags.utype == -1) {
    *perr = ASN1_R_UNKNOWN_TAG;
    return nullptr;
  }
  ASN1_TYPE* value;
  if (tags.utype == V_ASN1_SEQUENCE || tags.utype == V_ASN1_SET) {
    // Checked before any section look-up, so even an empty SEQUENCE needs a configuration.
    if (cnf == nullptr) {
      *perr = ASN1_R_SEQUENCE_OR_SET_NEEDS_CONFIG;
      return nullptr;
    }
    if (depth >= max_section_depth) {
      *perr = ASN1_R_ILLEGAL_NESTED_TAGGING;
      return nullptr;
    }
    value = asn1_multi(tags.utype, tags.str, cnf, depth, perr);
  } else {
    value = asn1_str2type(tags.str, tags.format, tags.utype);
  }
  if (value == nullptr) return nullptr;
  // Untagged values skip the encode and parse round trip.
  if (tags.imp_tag == -1 && tags.exp_count == 0) return value;
  return apply_tagging(value, &tags);
}

}  // namespace

// The caller owns the result. err stays 0 when no reason came back through perr, and then nothing
// is raised here.
extern "C" ASN1_TYPE* ASN1_generate_v3(const char* str, X509V3_CTX* cnf) {
  int err = 0;
  ASN1_TYPE* ret = generate_v3(str, cnf, 0, &err);
  if (err != 0) raise(ASN1_F_ASN1_GENERATE_V3, err);
  return ret;
}

extern "C" ASN1_TYPE* ASN1_generate_nconf(const char* str, CONF* nconf) {
  // Without a configuration the simple types still work; SEQUENCE and SET fail.
  if (nconf == nullptr) return ASN1_generate_v3(str, nullptr);
  X509V3_CTX cnf = {};
  X509V3_set_nconf(&cnf, nconf);
  return ASN1_generate_v3(str, &cnf);
}
