// The name-constraint checks of verification: a certificate's names (its
// subject, the subject's e-mail attributes, its alternative names, and on
// request its DNS-like common names) against a CA's permitted and excluded
// subtrees.
#include <algorithm>
#include <climits>
#include <cstring>

#include "crypto/ctype.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509v3/v3_ncons_local.h"
#include "crypto/x509v3/v3_purp_local.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

constexpr const char source_path[] = "crypto/x509v3/v3_ncons_check";

// Comparisons of names against constraints one certificate may cost.
constexpr int work_limit = 1 << 20;

// Adds b to *sum unless the sum would not fit in an int.
bool add_count(int* sum, int b) {
  if (b > INT_MAX - *sum) return false;
  *sum += b;
  return true;
}

// One name against the subtrees of its type: within one permitted subtree
// (when any of its type exists) and within none of the excluded ones.
int nc_match(GENERAL_NAME* gen, const NAME_CONSTRAINTS* nc) {
  enum { none_seen, seen_no_match, matched } state = none_seen;
  for (int i = 0; i < sk_GENERAL_SUBTREE_num(nc->permittedSubtrees); ++i) {
    GENERAL_SUBTREE* sub = sk_GENERAL_SUBTREE_value(nc->permittedSubtrees, i);
    if (gen->type != sub->base->type) continue;
    if (sub->minimum != nullptr || sub->maximum != nullptr) return nc_code::subtree_minmax;
    if (state == matched) continue;
    state = seen_no_match;
    const int r = nc_match_single(gen, sub->base);
    if (r == nc_code::ok) {
      state = matched;
    } else if (r != nc_code::permitted_violation) {
      return r;
    }
  }
  if (state == seen_no_match) return nc_code::permitted_violation;
  for (int i = 0; i < sk_GENERAL_SUBTREE_num(nc->excludedSubtrees); ++i) {
    GENERAL_SUBTREE* sub = sk_GENERAL_SUBTREE_value(nc->excludedSubtrees, i);
    if (gen->type != sub->base->type) continue;
    if (sub->minimum != nullptr || sub->maximum != nullptr) return nc_code::subtree_minmax;
    const int r = nc_match_single(gen, sub->base);
    if (r == nc_code::ok) return nc_code::excluded_violation;
    if (r != nc_code::permitted_violation) return r;
  }
  return nc_code::ok;
}

// Too many names times constraints: refused before any comparison.
bool too_much_work(X509* x, const NAME_CONSTRAINTS* nc) {
  int names = X509_NAME_entry_count(X509_get_subject_name(x));
  int constraints = std::max(0, sk_GENERAL_SUBTREE_num(nc->permittedSubtrees));
  if (!add_count(&names, std::max(0, sk_GENERAL_NAME_num(x->altname))) ||
      !add_count(&constraints, std::max(0, sk_GENERAL_SUBTREE_num(nc->excludedSubtrees)))) {
    return true;
  }
  return names > 0 && constraints > work_limit / names;
}

// A common name counts as a DNS name when it is labels of letters, digits,
// "_" and inner "-", joined by single dots: at least two labels.
bool looks_like_dns_name(const unsigned char* s, int len) {
  bool dotted = false;
  for (int i = 0; i < len; ++i) {
    const unsigned char c = s[i];
    if (tolv_isalnum(c) || c == '_') continue;
    if (i > 0 && i < len - 1) {
      if (c == '-') continue;
      if (c == '.' && s[i + 1] != '.' && s[i + 1] != '-' && s[i - 1] != '-') {
        dotted = true;
        continue;
      }
    }
    return false;
  }
  return dotted;
}

// The code of one common name taken as a DNS name.
int check_cn(const X509_NAME_ENTRY* entry, const NAME_CONSTRAINTS* nc) {
  unsigned char* utf8 = nullptr;
  int len = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
  if (len < 0) return nc_code::out_of_mem;
  while (len > 0 && utf8[len - 1] == '\0') --len;
  int r = nc_code::ok;
  if (len > 0 && std::memchr(utf8, '\0', static_cast<std::size_t>(len)) != nullptr) {
    r = nc_code::unsupported_name_syntax;
  } else if (len > 0 && looks_like_dns_name(utf8, len)) {
    ASN1_STRING dns = {};
    dns.type = V_ASN1_IA5STRING;
    dns.length = len;
    dns.data = utf8;
    GENERAL_NAME gen = {};
    gen.type = GEN_DNS;
    gen.d.dNSName = &dns;
    r = nc_match(&gen, nc);
  }
  CRYPTO_free(utf8, source_path, __LINE__);
  return r;
}

}  // namespace

extern "C" int NAME_CONSTRAINTS_check(X509* x, NAME_CONSTRAINTS* nc) {
  if (nc == nullptr) return nc_code::ok;
  // The alternative names are the cached ones: fill the cache for a caller
  // that has not.
  x509v3_cache_extensions(x);
  if (too_much_work(x, nc)) return nc_code::unspecified;
  X509_NAME* subject = X509_get_subject_name(x);
  if (X509_NAME_entry_count(subject) > 0) {
    GENERAL_NAME gen = {};
    gen.type = GEN_DIRNAME;
    gen.d.directoryName = subject;
    if (const int r = nc_match(&gen, nc); r != nc_code::ok) return r;
    for (int i = X509_NAME_get_index_by_NID(subject, NID_emailAddress, -1); i >= 0;
         i = X509_NAME_get_index_by_NID(subject, NID_emailAddress, i)) {
      ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, i));
      if (value->type != V_ASN1_IA5STRING) return nc_code::unsupported_name_syntax;
      gen.type = GEN_EMAIL;
      gen.d.rfc822Name = value;
      if (const int r = nc_match(&gen, nc); r != nc_code::ok) return r;
    }
  }
  for (int i = 0; i < sk_GENERAL_NAME_num(x->altname); ++i) {
    if (const int r = nc_match(sk_GENERAL_NAME_value(x->altname, i), nc); r != nc_code::ok) return r;
  }
  return nc_code::ok;
}

extern "C" int NAME_CONSTRAINTS_check_CN(X509* x, NAME_CONSTRAINTS* nc) {
  if (nc == nullptr) return nc_code::ok;
  X509_NAME* subject = X509_get_subject_name(x);
  for (int i = X509_NAME_get_index_by_NID(subject, NID_commonName, -1); i >= 0;
       i = X509_NAME_get_index_by_NID(subject, NID_commonName, i)) {
    if (const int r = check_cn(X509_NAME_get_entry(subject, i), nc); r != nc_code::ok) return r;
  }
  return nc_code::ok;
}
