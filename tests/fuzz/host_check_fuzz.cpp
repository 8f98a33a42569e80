// Fuzz target of the host, e-mail and IP address checks. The first byte
// picks the form, the second the check flags; the rest is
//   0: a host, e-mail address and address text checked against a fixed
//      certificate,
//   1: subjectAltName configuration text (up to a NUL), its certificate
//      checked against fixed names,
//   2: the raw bytes of one DNS name, e-mail name and IP address, checked
//      against fixed names.
// Results stay in range, a match hands out a name that matches itself,
// and host checks ignore letter case.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

const char* const hosts[] = {"a.b.c", "x.a.b.c", "b.c", ".b.c", ".c", "xn--a.b.c", "A.B.C", "localhost", "*.b.c"};
const char* const emails[] = {"u@b.c", "U@B.C", "postmaster", "@b.c"};
const char* const addresses[] = {"192.0.2.1", "2001:db8::1", "::"};

void add_cn(X509* x, const char* value) {
  X509_NAME_add_entry_by_NID(X509_get_subject_name(x), NID_commonName, MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(value), -1, -1, 0);
}

X509* fixed_cert() {
  X509* x = X509_new();
  add_cn(x, "cn.b.c");
  X509_NAME_add_entry_by_NID(X509_get_subject_name(x), NID_emailAddress, MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("s@b.c"), -1, -1, 0);
  X509V3_CTX ctx{};
  X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_nconf(nullptr, &ctx, "subjectAltName",
                                         "DNS:*.b.c, DNS:a*.d.e, DNS:xn--q.b.c, DNS:*.f.g, email:u@B.c, "
                                         "IP:192.0.2.1, IP:2001:db8::1");
  if (ext == nullptr || X509_add_ext(x, ext, -1) != 1) std::abort();
  X509_EXTENSION_free(ext);
  return x;
}

void check_result(int rv) {
  if (rv < -2 || rv > 1 || rv == -1) std::abort();
}

std::string upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return u;
}

void host(X509* x, const std::string& name, unsigned int flags) {
  char* peer = nullptr;
  const int rv = X509_check_host(x, name.data(), name.size(), flags, &peer);
  check_result(rv);
  if ((peer != nullptr) != (rv == 1)) std::abort();
  if (X509_check_host(x, upper(name).data(), name.size(), flags, nullptr) != rv) std::abort();
  if (peer != nullptr) {
    if (X509_check_host(x, peer, 0, flags, nullptr) != 1) std::abort();
    CRYPTO_free(peer, __FILE__, __LINE__);
  }
}

void email(X509* x, const std::string& name, unsigned int flags) {
  check_result(X509_check_email(x, name.data(), name.size(), flags));
}

void address(X509* x, const std::string& text, unsigned int flags) {
  const int rv = X509_check_ip_asc(x, text.c_str(), flags);
  check_result(rv);
  ASN1_OCTET_STRING* ip = a2i_IPADDRESS(text.c_str());
  if ((ip == nullptr) != (rv == -2)) std::abort();
  if (ip != nullptr) {
    if (X509_check_ip(x, ASN1_STRING_get0_data(ip), static_cast<size_t>(ASN1_STRING_length(ip)), flags) != rv) {
      std::abort();
    }
    ASN1_OCTET_STRING_free(ip);
  }
}

void fixed_names(X509* x, unsigned int flags) {
  for (const char* h : hosts) host(x, h, flags);
  for (const char* e : emails) email(x, e, flags);
  for (const char* a : addresses) address(x, a, flags);
}

void add_raw_name(GENERAL_NAMES* gens, int type, const std::string& bytes) {
  ASN1_STRING* s = type == GEN_IPADD ? ASN1_OCTET_STRING_new() : ASN1_IA5STRING_new();
  ASN1_STRING_set(s, bytes.data(), static_cast<int>(bytes.size()));
  GENERAL_NAME* gen = GENERAL_NAME_new();
  GENERAL_NAME_set0_value(gen, type, s);
  sk_GENERAL_NAME_push(gens, gen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static X509* fixed = fixed_cert();
  if (size < 2) return 0;
  const int form = data[0] % 3;
  // The low six bits are the caller's flags; the internal one is tried too.
  const unsigned int flags = (data[1] & 0x3f) | (data[1] & 0x40 ? _X509_CHECK_FLAG_DOT_SUBDOMAINS : 0);
  const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (form == 0) {
    host(fixed, rest, flags);
    email(fixed, rest, flags);
    address(fixed, rest.substr(0, rest.find('\0')), flags);
  } else if (form == 1) {
    X509* x = X509_new();
    add_cn(x, "a.b.c");
    X509V3_CTX ctx{};
    X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_nconf(nullptr, &ctx, "subjectAltName", rest.substr(0, rest.find('\0')).c_str());
    if (ext != nullptr) X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
    fixed_names(x, flags);
    X509_free(x);
  } else {
    X509* x = X509_new();
    add_cn(x, "*.b.c");
    GENERAL_NAMES* gens = sk_GENERAL_NAME_new_null();
    add_raw_name(gens, GEN_DNS, rest);
    add_raw_name(gens, GEN_EMAIL, rest);
    add_raw_name(gens, GEN_IPADD, rest);
    X509_add1_ext_i2d(x, NID_X509v3_Subject_Alternative_Name, gens, 0, 0);
    GENERAL_NAMES_free(gens);
    fixed_names(x, flags);
    X509_free(x);
  }
  ERR_clear_error();
  return 0;
}
