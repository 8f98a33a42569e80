// Fuzz target of the RFC 3779 extensions: the first byte picks IP address
// blocks or AS identifiers, the rest is the value's DER. A value that
// decodes is printed, tested against a fixed set both ways, checked as a
// resource set under a certificate holding the fixed set and as the set of
// a certificate above one, canonized (then it must be canonical) and
// printed again. As decoded, its encoding is never longer than the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

struct kind {
  int nid;
  const char* fixed;
  int (*subset)(void*, void*);
  int (*validate)(STACK_OF(X509)*, void*, int);
  int (*is_canonical)(void*);
  int (*canonize)(void*);
};

const kind kinds[] = {
    {NID_sbgp_ipAddrBlock, "IPv4:10.0.0.0/8, IPv4:192.0.2.0-192.0.2.77, IPv6:inherit",
     [](void* a, void* b) { return X509v3_addr_subset(static_cast<IPAddrBlocks*>(a), static_cast<IPAddrBlocks*>(b)); },
     [](STACK_OF(X509)* c, void* v, int i) { return X509v3_addr_validate_resource_set(c, static_cast<IPAddrBlocks*>(v), i); },
     [](void* v) { return X509v3_addr_is_canonical(static_cast<IPAddrBlocks*>(v)); },
     [](void* v) { return X509v3_addr_canonize(static_cast<IPAddrBlocks*>(v)); }},
    {NID_sbgp_autonomousSysNum, "AS:1-100, AS:200, RDI:inherit",
     [](void* a, void* b) { return X509v3_asid_subset(static_cast<ASIdentifiers*>(a), static_cast<ASIdentifiers*>(b)); },
     [](STACK_OF(X509)* c, void* v, int i) { return X509v3_asid_validate_resource_set(c, static_cast<ASIdentifiers*>(v), i); },
     [](void* v) { return X509v3_asid_is_canonical(static_cast<ASIdentifiers*>(v)); },
     [](void* v) { return X509v3_asid_canonize(static_cast<ASIdentifiers*>(v)); }},
};

X509* holding(int nid, void* value) {
  X509* x = X509_new();
  if (x == nullptr || !X509_add1_ext_i2d(x, nid, value, 1, X509V3_ADD_DEFAULT)) std::abort();
  return x;
}

void print(const X509V3_EXT_METHOD* method, void* value) {
  BIO* out = BIO_new(BIO_s_mem());
  method->i2r(method, value, out, 2);
  BIO_free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 1) return 0;
  const kind& k = kinds[data[0] & 1];
  const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(k.nid);
  const unsigned char* p = data + 1;
  auto* value = reinterpret_cast<void*>(
      ASN1_item_d2i(nullptr, &p, static_cast<long>(size - 1), method->it()));
  if (value == nullptr) {
    ERR_clear_error();
    return 0;
  }
  X509_EXTENSION* fixed_ext = X509V3_EXT_conf_nid(nullptr, nullptr, k.nid, k.fixed);
  if (fixed_ext == nullptr) std::abort();
  void* fixed = X509V3_EXT_d2i(fixed_ext);
  X509_EXTENSION_free(fixed_ext);

  unsigned char* der = nullptr;
  const int len = ASN1_item_i2d(static_cast<ASN1_VALUE*>(value), &der, method->it());
  if (len > static_cast<int>(size - 1)) std::abort();
  CRYPTO_free(der, __FILE__, __LINE__);
  print(method, value);
  k.subset(value, fixed);
  k.subset(fixed, value);
  STACK_OF(X509)* chain = sk_X509_new_null();
  sk_X509_push(chain, holding(k.nid, value));
  sk_X509_push(chain, holding(k.nid, fixed));
  k.validate(chain, fixed, 1);
  X509_free(sk_X509_shift(chain));
  k.validate(chain, value, 1);
  sk_X509_pop_free(chain, X509_free);

  if (k.canonize(value) && !k.is_canonical(value)) std::abort();
  print(method, value);
  ASN1_item_free(static_cast<ASN1_VALUE*>(value), method->it());
  ASN1_item_free(static_cast<ASN1_VALUE*>(fixed), method->it());
  ERR_clear_error();
  return 0;
}
