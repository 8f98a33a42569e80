// Which block names satisfy a requested name: the same name, or one of the
// older or wider names that readers of that kind accept.
#include <cstring>
#include <string_view>

#include "crypto/asn1/ameth_local.h"
#include "crypto/pem/pem_local.h"
#include "tolvane/engine.h"

namespace {

// Decides by name alone whether a block answers a request. pem_name_matches takes equal names
// first, then the wider set tied to the wanted name; for private keys and parameters it cuts out
// the algorithm with pem_name_suffix_length and asks algorithm_of for a method able to decode such
// a block.
bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The key-encoding method named by the algorithm part of "<algorithm>
// <suffix>", or null.
const EVP_PKEY_ASN1_METHOD* algorithm_of(const char* name, const char* suffix, bool with_engines) {
  const int length = pem_name_suffix_length(name, suffix);
  if (length == 0) return nullptr;
  if (!with_engines) return EVP_PKEY_asn1_find_str(nullptr, name, length);
  ENGINE* e = nullptr;
  const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_find_str(&e, name, length);
  // A method supplied by an engine comes with a reference to that engine, given back here so that
  // a lookup leaves no count behind.
  if (e != nullptr) ENGINE_finish(e);
  return ameth;
}

}  // namespace

int pem_name_suffix_length(const char* name, const char* suffix) {
  const std::string_view n(name);
  const std::string_view s(suffix);
  // Ruling out short names first keeps the unsigned subtraction below from wrapping and demands at
  // least one algorithm character. "RSA PRIVATE KEY" has 15 characters and its suffix 11, so the
  // length is 3 and n[3] must be the space.
  if (n.size() <= s.size() + 1 || !n.ends_with(s)) return 0;
  const size_t length = n.size() - s.size() - 1;
  return n[length] == ' ' ? static_cast<int>(length) : 0;
}

bool pem_name_matches(const char* name, const char* wanted) {
  if (same(name, wanted)) return true;
  if (same(wanted, PEM_STRING_EVP_PKEY)) {
    if (same(name, PEM_STRING_PKCS8) || same(name, PEM_STRING_PKCS8INF)) return true;
    const EVP_PKEY_ASN1_METHOD* ameth = algorithm_of(name, "PRIVATE KEY", false);
    return ameth != nullptr && ameth->old_priv_decode != nullptr;
  }
  if (same(wanted, PEM_STRING_PARAMETERS)) {
    const EVP_PKEY_ASN1_METHOD* ameth = algorithm_of(name, "PARAMETERS", true);
    return ameth != nullptr && ameth->param_decode != nullptr;
  }
  if (same(wanted, PEM_STRING_DHPARAMS)) return same(name, PEM_STRING_DHXPARAMS);
  if (same(wanted, PEM_STRING_X509)) return same(name, PEM_STRING_X509_OLD);
  if (same(wanted, PEM_STRING_X509_REQ)) return same(name, PEM_STRING_X509_REQ_OLD);
  // The relation runs one way: a plain certificate name satisfies a trusted request, not the
  // reverse.
  if (same(wanted, PEM_STRING_X509_TRUSTED)) return same(name, PEM_STRING_X509) || same(name, PEM_STRING_X509_OLD);
  if (same(wanted, PEM_STRING_PKCS7)) return same(name, PEM_STRING_X509) || same(name, PEM_STRING_PKCS7_SIGNED);
  if (same(wanted, PEM_STRING_CMS)) return same(name, PEM_STRING_X509) || same(name, PEM_STRING_PKCS7);
  return false;
}
