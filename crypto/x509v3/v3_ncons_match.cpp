// Whether one name lies within one subtree's base, by name type.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "crypto/ctype.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509v3/v3_ncons_local.h"

namespace {

std::string_view view(const ASN1_STRING* s) {
  return {reinterpret_cast<const char*>(s->data), static_cast<std::size_t>(s->length)};
}

// Bounded parts of a text (the callers check the bounds; substr would
// bring in the standard library's exception path).
std::string_view head(std::string_view s, std::size_t n) { return {s.data(), n}; }
std::string_view tail(std::string_view s, std::size_t n) { return {s.data() + s.size() - n, n}; }
std::string_view after(std::string_view s, std::size_t pos) { return {s.data() + pos, s.size() - pos}; }

bool ends_with_ignoring_case(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && tolv_equal_ignoring_case(tail(s, suffix.size()), suffix);
}

// The base's canonical encoding (its RDNs) must start the name's.
int nc_dn(X509_NAME* nm, X509_NAME* base) {
  if (!x509_name_refresh(nm) || !x509_name_refresh(base)) return nc_code::out_of_mem;
  if (base->canon_enclen > nm->canon_enclen) return nc_code::permitted_violation;
  if (base->canon_enclen > 0 && std::memcmp(base->canon_enc, nm->canon_enc, base->canon_enclen) != 0) {
    return nc_code::permitted_violation;
  }
  return nc_code::ok;
}

// The base is the name's last labels: "b.c" matches "b.c" and "a.b.c",
// ".b.c" only names below it.
int nc_dns(const ASN1_IA5STRING* dns, const ASN1_IA5STRING* base) {
  const std::string_view name = view(dns);
  const std::string_view b = view(base);
  if (b.empty()) return nc_code::ok;
  if (name.size() < b.size()) return nc_code::permitted_violation;
  if (name.size() > b.size() && b.front() != '.' && name[name.size() - b.size() - 1] != '.') {
    return nc_code::permitted_violation;
  }
  return tolv_equal_ignoring_case(tail(name, b.size()), b) ? nc_code::ok : nc_code::permitted_violation;
}

// A base is a mailbox (exact local part, host without case), a host, or
// ".domain" for the hosts below it.
int nc_email(const ASN1_IA5STRING* eml, const ASN1_IA5STRING* base) {
  const std::string_view name = view(eml);
  const std::string_view b = view(base);
  const std::size_t name_at = name.rfind('@');
  if (name_at == std::string_view::npos) return nc_code::unsupported_name_syntax;
  const std::size_t base_at = b.rfind('@');
  if (base_at == std::string_view::npos && !b.empty() && b.front() == '.') {
    return name.size() > b.size() && ends_with_ignoring_case(name, b) ? nc_code::ok : nc_code::permitted_violation;
  }
  std::string_view base_host = b;
  if (base_at != std::string_view::npos) {
    if (base_at != 0 && head(b, base_at) != head(name, name_at)) return nc_code::permitted_violation;
    base_host = after(b, base_at + 1);
  }
  return tolv_equal_ignoring_case(after(name, name_at + 1), base_host) ? nc_code::ok
                                                                        : nc_code::permitted_violation;
}

// The host of "scheme://host[:port][/path]" against a host or ".domain".
int nc_uri(const ASN1_IA5STRING* uri, const ASN1_IA5STRING* base) {
  const std::string_view name = view(uri);
  const std::string_view b = view(base);
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos || name.size() - colon < 3 || name[colon + 1] != '/' || name[colon + 2] != '/') {
    return nc_code::unsupported_name_syntax;
  }
  std::string_view host = after(name, colon + 3);
  // The host ends where the port or the path begins, whichever comes first:
  // a ":" later in the path does not make the path part of the host.
  host = head(host, std::min(host.size(), host.find_first_of(":/")));
  if (host.empty()) return nc_code::unsupported_name_syntax;
  if (!b.empty() && b.front() == '.') {
    return host.size() > b.size() && ends_with_ignoring_case(host, b) ? nc_code::ok : nc_code::permitted_violation;
  }
  return tolv_equal_ignoring_case(host, b) ? nc_code::ok : nc_code::permitted_violation;
}

// The base holds an address and a mask of the name's family.
int nc_ip(const ASN1_OCTET_STRING* ip, const ASN1_OCTET_STRING* base) {
  const int len = ip->length;
  if ((len != 4 && len != 16) || (base->length != 8 && base->length != 32)) return nc_code::unsupported_name_syntax;
  if (len * 2 != base->length) return nc_code::permitted_violation;
  const unsigned char* mask = base->data + len;
  for (int i = 0; i < len; ++i) {
    if ((ip->data[i] & mask[i]) != (base->data[i] & mask[i])) return nc_code::permitted_violation;
  }
  return nc_code::ok;
}

}  // namespace

int nc_match_single(GENERAL_NAME* gen, GENERAL_NAME* base) {
  switch (base->type) {
    case GEN_DIRNAME:
      return nc_dn(gen->d.directoryName, base->d.directoryName);
    case GEN_DNS:
      return nc_dns(gen->d.dNSName, base->d.dNSName);
    case GEN_EMAIL:
      return nc_email(gen->d.rfc822Name, base->d.rfc822Name);
    case GEN_URI:
      return nc_uri(gen->d.uniformResourceIdentifier, base->d.uniformResourceIdentifier);
    case GEN_IPADD:
      return nc_ip(gen->d.iPAddress, base->d.iPAddress);
    default:
      return nc_code::unsupported_constraint_type;
  }
}
