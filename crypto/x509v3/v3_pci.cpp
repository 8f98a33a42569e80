// Proxy certificate information from configuration text (language, path
// length and policy, also from sections) and printed.
#include <climits>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Builds proxy certificate information from configuration text and prints it. r2i_pci parses the
// text into list items, process_item expands an "@section" item into its pairs, and
// process_pci_value stores each recognised pair in one pci_values that all of them share. Policy
// pairs go on to add_policy, which appends literal text, decoded hex or a file's content. Only
// when every item has passed and the language suits the policy is the extension allocated and
// given the collected pointers; before that, a failure releases them.
constexpr const char source_path[] = "crypto/x509v3/v3_pci";

// Every refusal names the pair it comes from.
void refuse(int func, int reason, const CONF_VALUE* val) {
  err_raise(ERR_LIB_X509V3, func, reason, source_path);
  x509v3_conf_err(val);
}

int i2r_pci(const X509V3_EXT_METHOD* /*method*/, void* ext, BIO* out, int indent) {
  const auto* pci = static_cast<const PROXY_CERT_INFO_EXTENSION*>(ext);
  BIO_printf(out, "%*sPath Length Constraint: ", indent, "");
  if (pci->pcPathLengthConstraint != nullptr) {
    i2a_ASN1_INTEGER(out, pci->pcPathLengthConstraint);
  } else {
    BIO_puts(out, "infinite");
  }
  BIO_puts(out, "\n");
  BIO_printf(out, "%*sPolicy Language: ", indent, "");
  i2a_ASN1_OBJECT(out, pci->proxyPolicy->policyLanguage);
  BIO_puts(out, "\n");
  const ASN1_OCTET_STRING* policy = pci->proxyPolicy->policy;
  if (policy != nullptr && policy->data != nullptr) {
    // The length bounds the text, so the print does not depend on a terminator.
    BIO_printf(out, "%*sPolicy Text: %.*s\n", indent, "", policy->length, reinterpret_cast<const char*>(policy->data));
  }
  return 1;
}

// Appends the bytes to the policy, which stays NUL-terminated after its
// length; on failure it is as it was.
bool append_policy(ASN1_OCTET_STRING* policy, const void* bytes, std::size_t len) {
  // Keeps total + 1 within an int. With 10 bytes held, len may be at most INT_MAX - 11;
  // subtracting on this side avoids an overflow in the test itself.
  if (len > static_cast<std::size_t>(INT_MAX - 1 - policy->length)) return false;
  const std::size_t total = static_cast<std::size_t>(policy->length) + len;
  // Policies grow by repetition: "text:ab" and then "text:cd" go from length 2 to 4 in a block of
  // 5 bytes, the last one the terminator.
  auto* data = static_cast<unsigned char*>(CRYPTO_realloc(policy->data, total + 1, source_path, __LINE__));
  if (data == nullptr) return false;
  std::memcpy(data + policy->length, bytes, len);
  data[total] = '\0';
  // Stored only after the reallocation has succeeded, since the old pointer is no longer valid
  // then and must stay valid otherwise.
  policy->data = data;
  policy->length = static_cast<int>(total);
  return true;
}

// The whole file's content appended to the policy.
bool append_policy_file(ASN1_OCTET_STRING* policy, const CONF_VALUE* val, const char* name) {
  BIO* in = BIO_new_file(name, "rb");
  if (in == nullptr) {
    refuse(X509V3_F_PROCESS_PCI_VALUE, ERR_R_BIO_LIB, val);
    return false;
  }
  unsigned char buf[2048];
  bool ok = true, read_any = false;
  int n = 0;
  while (ok && (n = BIO_read(in, buf, sizeof buf)) > 0) {
    ok = append_policy(policy, buf, static_cast<std::size_t>(n));
    read_any = true;
  }
  // Closed before the results are judged, so no return below leaks it; n still holds the last
  // read's result, negative for an error and 0 at the end of the file.
  BIO_free_all(in);
  if (ok && n < 0) {
    refuse(X509V3_F_PROCESS_PCI_VALUE, ERR_R_BIO_LIB, val);
    return false;
  }
  // An empty file gives no policy data, refused as the allocation it lacks.
  if (!ok || !read_any) {
    refuse(X509V3_F_PROCESS_PCI_VALUE, ERR_R_MALLOC_FAILURE, val);
    return false;
  }
  return true;
}

// What the pairs have set so far.
struct pci_values {
  // Owned here until r2i_pci hands them to the extension. There is no destructor, so a path that
  // gives up has to call release().
  ASN1_OBJECT* language = nullptr;
  ASN1_INTEGER* pathlen = nullptr;
  ASN1_OCTET_STRING* policy = nullptr;

  void release() {
    ASN1_OBJECT_free(language);
    ASN1_INTEGER_free(pathlen);
    ASN1_OCTET_STRING_free(policy);
    *this = {};
  }
};

bool add_policy(ASN1_OCTET_STRING* policy, const CONF_VALUE* val) {
  const char* value = val->value;
  if (std::strncmp(value, "hex:", 4) == 0) {
    long len = 0;
    unsigned char* bytes = TOLVANE_hexstr2buf(value + 4, &len);
    if (bytes == nullptr) {
      x509v3_conf_err(val);
      return false;
    }
    // The decoded bytes are copied into the policy, so the buffer is freed whether or not the
    // append worked.
    const bool ok = append_policy(policy, bytes, static_cast<std::size_t>(len));
    CRYPTO_free(bytes, source_path, __LINE__);
    if (!ok) refuse(X509V3_F_PROCESS_PCI_VALUE, ERR_R_MALLOC_FAILURE, val);
    return ok;
  }
  if (std::strncmp(value, "file:", 5) == 0) return append_policy_file(policy, val, value + 5);
  if (std::strncmp(value, "text:", 5) == 0) {
    const bool ok = append_policy(policy, value + 5, std::strlen(value + 5));
    if (!ok) refuse(X509V3_F_PROCESS_PCI_VALUE, ERR_R_MALLOC_FAILURE, val);
    return ok;
  }
  refuse(X509V3_F_PROCESS_PCI_VALUE, X509V3_R_INCORRECT_POLICY_SYNTAX_TAG, val);
  return false;
}

bool process_pci_value(const CONF_VALUE* val, pci_values* pci) {
  if (std::strcmp(val->name, "language") == 0) {
    // A second language is refused, as is a second path length, even when it repeats the same
    // value; only policy pairs may recur.
    if (pci->language != nullptr) {
      refuse(X509V3_F_PROCESS_PCI_VALUE, X509V3_R_POLICY_LANGUAGE_ALREADY_DEFINED, val);
      return false;
    }
    pci->language = x509v3_txt2oid(val->value);
    if (pci->language == nullptr) {
      refuse(X509V3_F_PROCESS_PCI_VALUE, X509V3_R_INVALID_OBJECT_IDENTIFIER, val);
      return false;
    }
  } else if (std::strcmp(val->name, "pathlen") == 0) {
    if (pci->pathlen != nullptr) {
      refuse(X509V3_F_PROCESS_PCI_VALUE, X509V3_R_POLICY_PATH_LENGTH_ALREADY_DEFINED, val);
      return false;
    }
    if (!X509V3_get_value_int(val, &pci->pathlen)) {
      refuse(X509V3_F_PROCESS_PCI_VALUE, X509V3_R_POLICY_PATH_LENGTH, val);
      return false;
    }
  } else if (std::strcmp(val->name, "policy") == 0) {
    // Later policy pairs append to the string the first one made. If the first one fails, its
    // string is removed again, so that a non-null policy means one was really set.
    const bool created = pci->policy == nullptr;
    if (created && (pci->policy = ASN1_OCTET_STRING_new()) == nullptr) {
      refuse(X509V3_F_PROCESS_PCI_VALUE, ERR_R_MALLOC_FAILURE, val);
      return false;
    }
    if (!add_policy(pci->policy, val)) {
      if (created) {
        ASN1_OCTET_STRING_free(pci->policy);
        pci->policy = nullptr;
      }
      return false;
    }
  }
  return true;
}

// The pairs of one list item: a section's pairs in order, or the pair.
bool process_item(X509V3_CTX* ctx, const CONF_VALUE* cnf, pci_values* pci) {
  // An "@section" item needs no value, because its name alone leads to the pairs; any other item
  // needs both.
  if (cnf->name == nullptr || (cnf->name[0] != '@' && cnf->value == nullptr)) {
    refuse(X509V3_F_R2I_PCI, X509V3_R_INVALID_PROXY_POLICY_SETTING, cnf);
    return false;
  }
  if (cnf->name[0] != '@') return process_pci_value(cnf, pci);
  STACK_OF(CONF_VALUE)* sect = X509V3_get_section(ctx, cnf->name + 1);
  if (sect == nullptr) {
    refuse(X509V3_F_R2I_PCI, X509V3_R_INVALID_SECTION, cnf);
    return false;
  }
  bool ok = true;
  // Section pairs go straight to process_pci_value, so an "@" name inside a section is not
  // expanded and sections cannot nest. The loop stops at the first refusal, and the section is
  // freed after it either way.
  for (int j = 0; ok && j < sk_CONF_VALUE_num(sect); ++j) ok = process_pci_value(sk_CONF_VALUE_value(sect, j), pci);
  X509V3_section_free(ctx, sect);
  return ok;
}

void* r2i_pci(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* ctx, const char* value) {
  STACK_OF(CONF_VALUE)* vals = X509V3_parse_list(value);
  if (vals == nullptr) return nullptr;
  pci_values pci;
  bool ok = true;
  for (int i = 0; ok && i < sk_CONF_VALUE_num(vals); ++i) ok = process_item(ctx, sk_CONF_VALUE_value(vals, i), &pci);
  x509v3_conf_list_free(vals);
  // Checked after all items, as the language may come after the policy or from a section.
  if (ok && pci.language == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_R2I_PCI, X509V3_R_NO_PROXY_CERT_POLICY_LANGUAGE_DEFINED, source_path);
    ok = false;
  }
  // These two languages leave no room for a policy of their own, so even an empty "text:" is
  // refused with them.
  if (ok && pci.policy != nullptr) {
    const int nid = OBJ_obj2nid(pci.language);
    if (nid == NID_Independent || nid == NID_Inherit_all) {
      err_raise(ERR_LIB_X509V3, X509V3_F_R2I_PCI, X509V3_R_POLICY_WHEN_PROXY_LANGUAGE_REQUIRES_NO_POLICY,
                source_path);
      ok = false;
    }
  }
  PROXY_CERT_INFO_EXTENSION* ext = ok ? PROXY_CERT_INFO_EXTENSION_new() : nullptr;
  if (ok && ext == nullptr) err_raise(ERR_LIB_X509V3, X509V3_F_R2I_PCI, ERR_R_MALLOC_FAILURE, source_path);
  if (ext == nullptr) {
    pci.release();
    return nullptr;
  }
  // The new extension comes with a language object of its own, which would leak if it were
  // overwritten. After these assignments the extension owns all three values, so pci must not be
  // released.
  ASN1_OBJECT_free(ext->proxyPolicy->policyLanguage);
  ext->proxyPolicy->policyLanguage = pci.language;
  ext->proxyPolicy->policy = pci.policy;
  ext->pcPathLengthConstraint = pci.pathlen;
  return ext;
}

}  // namespace

extern "C" const X509V3_EXT_METHOD v3_pci = {
    NID_Proxy_Certificate_Information_Extension, 0, PROXY_CERT_INFO_EXTENSION_item, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, i2r_pci, r2i_pci, nullptr,
};
