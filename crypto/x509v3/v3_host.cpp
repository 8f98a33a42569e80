// Whether a certificate names a host, a mailbox or an address: its
// alternative names of the kind first, then (by the flags) the subject's
// common names or e-mail attributes.
#include <cstring>

#include "crypto/ctype.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// Decides whether a certificate names a given host, mailbox or address. The public functions
// validate the input and its length, then call one routine that picks a comparison function and
// string type for the kind of name. That routine tries the subject alternative names and, where
// the flags and kind allow, falls back to the subject. Results are 1 for a match, 0 for none, and
// negative for errors, with -2 kept for malformed input.
constexpr const char source_path[] = "crypto/x509v3/v3_host";

constexpr unsigned int dot_subdomains = _X509_CHECK_FLAG_DOT_SUBDOMAINS;

// pattern: the certificate's name; subject: the text being checked.
using equal_fn = bool (*)(const unsigned char* pattern, std::size_t pattern_len, const unsigned char* subject,
                          std::size_t subject_len, unsigned int flags);

// Folds ASCII letters only and does not depend on the locale: "A" (65) becomes "a" (97), while
// bytes of 128 and above stay as they are.
unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

bool starts_idna(const unsigned char* p, std::size_t len) {
  static constexpr unsigned char idna[] = {'x', 'n', '-', '-'};
  if (len < 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (lower(p[i]) != idna[i]) return false;
  }
  return true;
}

// A host given as ".domain" stands for the names below the domain: a longer
// name is compared from the point where it is as long as the host (with
// single-label sub-domains, only when no "." lies before that point).
void skip_prefix(const unsigned char** pattern, std::size_t* pattern_len, std::size_t subject_len,
                 unsigned int flags) {
  if ((flags & dot_subdomains) == 0) return;
  const unsigned char* p = *pattern;
  std::size_t len = *pattern_len;
  while (len > subject_len && *p != '\0') {
    if ((flags & X509_CHECK_FLAG_SINGLE_LABEL_SUBDOMAINS) != 0 && *p == '.') break;
    ++p;
    --len;
  }
  if (len == subject_len) {
    *pattern = p;
    *pattern_len = len;
  }
}

bool equal_nocase(const unsigned char* pattern, std::size_t pattern_len, const unsigned char* subject,
                  std::size_t subject_len, unsigned int flags) {
  skip_prefix(&pattern, &pattern_len, subject_len, flags);
  if (pattern_len != subject_len) return false;
  for (std::size_t i = 0; i < pattern_len; ++i) {
    // A NUL inside the certificate's name rules out a match, even if the other text had one in the
    // same place.
    if (pattern[i] == '\0') return false;
    if (pattern[i] != subject[i] && lower(pattern[i]) != lower(subject[i])) return false;
  }
  return true;
}

bool equal_case(const unsigned char* pattern, std::size_t pattern_len, const unsigned char* subject,
                std::size_t subject_len, unsigned int flags) {
  skip_prefix(&pattern, &pattern_len, subject_len, flags);
  return pattern_len == subject_len && std::memcmp(pattern, subject, pattern_len) == 0;
}

// The domain (from the last "@" on) without case, the local part exactly.
bool equal_email(const unsigned char* a, std::size_t a_len, const unsigned char* b, std::size_t b_len,
                 unsigned int) {
  if (a_len != b_len) return false;
  std::size_t i = a_len;
  while (i > 0) {
    --i;
    if (a[i] == '@' || b[i] == '@') {
      if (!equal_nocase(a + i, a_len - i, b + i, a_len - i, 0)) return false;
      break;
    }
  }
  // Here there is no "@", or it is the first character; the whole text is then compared exactly.
  if (i == 0) i = a_len;
  return equal_case(a, i, b, i, 0);
}

// The text must start with prefix and end with suffix; what lies between is what the star stands
// for. "f*.example.com" against "foo.example.com" leaves "oo".
bool wildcard_match(const unsigned char* prefix, std::size_t prefix_len, const unsigned char* suffix,
                    std::size_t suffix_len, const unsigned char* subject, std::size_t subject_len,
                    unsigned int flags) {
  // Keeps the two ends from overlapping and the subtraction for wildcard_end from wrapping round.
  if (subject_len < prefix_len + suffix_len) return false;
  if (!equal_nocase(prefix, prefix_len, subject, prefix_len, 0)) return false;
  const unsigned char* wildcard_start = subject + prefix_len;
  const unsigned char* wildcard_end = subject + (subject_len - suffix_len);
  if (!equal_nocase(suffix, suffix_len, wildcard_end, suffix_len, 0)) return false;
  bool allow_idna = false;
  bool allow_multi = false;
  // A whole-label "*" matches at least one character, and IDNA labels.
  if (prefix_len == 0 && suffix_len > 0 && *suffix == '.') {
    if (wildcard_start == wildcard_end) return false;
    allow_idna = true;
    allow_multi = (flags & X509_CHECK_FLAG_MULTI_LABEL_WILDCARDS) != 0;
  }
  // A star that is only part of a label must not match inside an encoded IDNA label, where the
  // characters do not correspond to those of the real name.
  if (!allow_idna && starts_idna(subject, subject_len)) return false;
  // The text being checked may itself hold a literal "*", which the character test below would
  // refuse.
  if (wildcard_end == wildcard_start + 1 && *wildcard_start == '*') return true;
  // A "." is refused unless several labels are allowed, so "*.example.com" covers "a.example.com"
  // but not "a.b.example.com".
  for (const unsigned char* p = wildcard_start; p != wildcard_end; ++p) {
    if (!tolv_isalnum(*p) && *p != '-' && !(allow_multi && *p == '.')) return false;
  }
  return true;
}

// State of the scan in valid_star: nothing of the label read yet, last letter, digit or hyphen was
// a hyphen, and label begins with "xn--".
constexpr int label_start = 1 << 0;
constexpr int label_hyphen = 1 << 1;
constexpr int label_idna = 1 << 2;

// The "*" of a name that may act as a wildcard: one star, in the first
// label, not in an IDNA label, under at least two further labels of
// letters, digits and inner hyphens. Null otherwise.
const unsigned char* valid_star(const unsigned char* p, std::size_t len, unsigned int flags) {
  const unsigned char* star = nullptr;
  int state = label_start;
  int dots = 0;
  for (std::size_t i = 0; i < len; ++i) {
    if (p[i] == '*') {
      const bool atstart = (state & label_start) != 0;
      // Testing for the last position first keeps p[i + 1] from being read past the end.
      const bool atend = i == len - 1 || p[i + 1] == '.';
      if (star != nullptr || (state & label_idna) != 0 || dots != 0) return nullptr;
      if ((flags & X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS) != 0 && (!atstart || !atend)) return nullptr;
      // "f*" and "*f" are accepted as labels unless partial wildcards are turned off, but a star
      // with text on both sides, as in "f*o", never is.
      if (!atstart && !atend) return nullptr;
      star = &p[i];
      state &= ~label_start;
    } else if (tolv_isalnum(p[i])) {
      if ((state & label_start) != 0 && starts_idna(p + i, len - i)) state |= label_idna;
      state &= ~(label_hyphen | label_start);
    } else if (p[i] == '.') {
      if ((state & (label_hyphen | label_start)) != 0) return nullptr;
      // Assigning rather than adding a bit also clears the hyphen and IDNA marks of the label just
      // ended.
      state = label_start;
      ++dots;
    } else if (p[i] == '-') {
      if ((state & label_start) != 0) return nullptr;
      state |= label_hyphen;
    } else {
      return nullptr;
    }
  }
  // "*.com" has one dot and is refused, "*.example.com" has two and passes. A trailing "." leaves
  // label_start set, so such a name is refused too.
  if ((state & (label_start | label_hyphen)) != 0 || dots < 2) return nullptr;
  return star;
}

bool equal_wildcard(const unsigned char* pattern, std::size_t pattern_len, const unsigned char* subject,
                    std::size_t subject_len, unsigned int flags) {
  // For a ".domain" host, stars are not expanded; the name is compared by its ending.
  if (subject_len > 1 && subject[0] == '.') return equal_nocase(pattern, pattern_len, subject, subject_len, flags);
  const unsigned char* star = valid_star(pattern, pattern_len, flags);
  // Without a usable star the pattern is taken literally, so "*.com" matches nothing but the text
  // "*.com".
  if (star == nullptr) return equal_nocase(pattern, pattern_len, subject, subject_len, flags);
  const std::size_t prefix_len = static_cast<std::size_t>(star - pattern);
  // For "*.example.com" (13 characters) the prefix is empty and the suffix is the 12 characters
  // from the "." on.
  return wildcard_match(pattern, prefix_len, star + 1, pattern_len - prefix_len - 1, subject, subject_len, flags);
}

// The matched name, when wanted. A failed copy still leaves a match.
void hand_out(const unsigned char* name, int len, char** peername) {
  if (peername == nullptr) return;
  *peername = CRYPTO_strndup(reinterpret_cast<const char*>(name), static_cast<std::size_t>(len), source_path,
                             __LINE__);
}

// An alternative name must have the wanted string type (wanted > 0); a
// subject entry of any type is compared as UTF-8.
int check_string(const ASN1_STRING* a, int wanted, equal_fn equal, unsigned int flags, const unsigned char* b,
                 std::size_t blen, char** peername) {
  const unsigned char* data = ASN1_STRING_get0_data(a);
  const int len = ASN1_STRING_length(a);
  // An empty name counts as no match and not as an error, so the search goes on.
  if (data == nullptr || len == 0) return 0;
  if (wanted > 0) {
    if (ASN1_STRING_type(a) != wanted) return 0;
    bool match;
    if (wanted == V_ASN1_IA5STRING) {
      match = equal(data, static_cast<std::size_t>(len), b, blen, flags);
    } else {
      // Addresses must agree in length and in every byte; equal is not called for them.
      match = static_cast<std::size_t>(len) == blen && std::memcmp(data, b, blen) == 0;
    }
    if (match) hand_out(data, len, peername);
    return match ? 1 : 0;
  }
  unsigned char* utf8 = nullptr;
  const int utf8_len = ASN1_STRING_to_UTF8(&utf8, a);
  // A string that cannot be converted ends the whole check with an error, since the caller stops
  // at any result other than 0.
  if (utf8_len < 0) return -1;
  const bool match = equal(utf8, static_cast<std::size_t>(utf8_len), b, blen, flags);
  if (match) hand_out(utf8, utf8_len, peername);
  // Can be freed at this point because hand_out made its own copy.
  CRYPTO_free(utf8, source_path, __LINE__);
  return match ? 1 : 0;
}

int do_x509_check(X509* x, const unsigned char* chk, std::size_t chklen, unsigned int flags, int check_type,
                  char** peername) {
  // Any value from the caller is dropped; the bit is set below only for a host that starts with
  // "." and has more after it.
  flags &= ~dot_subdomains;
  int cnid = NID_undef;
  int alt_type;
  equal_fn equal;
  if (check_type == GEN_EMAIL) {
    cnid = NID_emailAddress;
    alt_type = V_ASN1_IA5STRING;
    equal = equal_email;
  } else if (check_type == GEN_DNS) {
    cnid = NID_commonName;
    if (chklen > 1 && chk[0] == '.') flags |= dot_subdomains;
    alt_type = V_ASN1_IA5STRING;
    equal = (flags & X509_CHECK_FLAG_NO_WILDCARDS) != 0 ? equal_nocase : equal_wildcard;
  } else {
    alt_type = V_ASN1_OCTET_STRING;
    equal = equal_case;
  }

  auto* gens = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x, NID_X509v3_Subject_Alternative_Name, nullptr, nullptr));
  if (gens != nullptr) {
    bool san_present = false;
    int rv = 0;
    for (int i = 0; i < sk_GENERAL_NAME_num(gens); ++i) {
      const GENERAL_NAME* gen = sk_GENERAL_NAME_value(gens, i);
      if (gen->type != check_type) continue;
      // Set for a name of the right kind whether or not it matches. One DNS name that differs is
      // thus enough to keep the common names from being tried, unless the flags ask for the
      // subject as well.
      san_present = true;
      const ASN1_STRING* cstr = check_type == GEN_IPADD ? gen->d.iPAddress : gen->d.ia5;
      rv = check_string(cstr, alt_type, equal, flags, chk, chklen, peername);
      if (rv != 0) break;
    }
    // The names are no longer needed whatever the outcome: rv is a plain number and a matched name
    // was copied for the caller.
    GENERAL_NAMES_free(gens);
    if (rv != 0) return rv;
    if (san_present && (flags & X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT) == 0) return 0;
  }

  // Addresses have no subject attribute to fall back on, so cnid is still undefined for them and
  // the check ends here.
  if (cnid == NID_undef || (flags & X509_CHECK_FLAG_NEVER_CHECK_SUBJECT) != 0) return 0;
  X509_NAME* name = X509_get_subject_name(x);
  // Starting from -1 makes the search begin at the first entry; each call then continues after j,
  // so repeated common names are all tried until one gives a result.
  for (int j = -1; (j = X509_NAME_get_index_by_NID(name, cnid, j)) >= 0;) {
    const ASN1_STRING* str = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, j));
    const int rv = check_string(str, -1, equal, flags, chk, chklen, peername);
    if (rv != 0) return rv;
  }
  return 0;
}

// A text with a NUL inside is malformed; one trailing NUL may be counted.
bool text_length(const char* chk, std::size_t* chklen) {
  if (*chklen == 0) {
    *chklen = std::strlen(chk);
    return true;
  }
  // The last byte is left out of the search so that a counted terminator passes: "abc" with length
  // 4 is accepted and shortened to 3. With length 1 the single byte is itself tested, so a lone
  // NUL is refused.
  if (std::memchr(chk, '\0', *chklen > 1 ? *chklen - 1 : *chklen) != nullptr) return false;
  if (*chklen > 1 && chk[*chklen - 1] == '\0') --*chklen;
  return true;
}

}  // namespace

// A chklen of 0 means that chk is NUL-terminated and is to be measured. If peername is given and a
// name matches, it receives a copy that the caller must free.
extern "C" int X509_check_host(X509* x, const char* chk, size_t chklen, unsigned int flags, char** peername) {
  if (chk == nullptr || !text_length(chk, &chklen)) return -2;
  return do_x509_check(x, reinterpret_cast<const unsigned char*>(chk), chklen, flags, GEN_DNS, peername);
}

extern "C" int X509_check_email(X509* x, const char* chk, size_t chklen, unsigned int flags) {
  if (chk == nullptr || !text_length(chk, &chklen)) return -2;
  return do_x509_check(x, reinterpret_cast<const unsigned char*>(chk), chklen, flags, GEN_EMAIL, nullptr);
}

// Raw address bytes have no terminator to measure, so no length is no
// address.
extern "C" int X509_check_ip(X509* x, const unsigned char* chk, size_t chklen, unsigned int flags) {
  if (chk == nullptr || chklen == 0) return -2;
  return do_x509_check(x, chk, chklen, flags, GEN_IPADD, nullptr);
}

// Parses the address text to raw bytes first, so different spellings of one address compare equal.
// The 16 bytes hold the longest form, IPv6; a length of 0 means the text was no address.
extern "C" int X509_check_ip_asc(X509* x, const char* ipasc, unsigned int flags) {
  if (ipasc == nullptr) return -2;
  unsigned char ipout[16];
  const int iplen = a2i_ipadd(ipout, ipasc);
  if (iplen == 0) return -2;
  return do_x509_check(x, ipout, static_cast<std::size_t>(iplen), flags, GEN_IPADD, nullptr);
}
