// Fuzz target of revocation checking: the input holds two CRLs (the first
// two bytes give the first one's length and pick a flag), each given the
// issuer name of a fixed leaf's issuer, checked through X509_verify_cert
// with CRL checks of the whole chain, extended support and deltas, under a
// callback that accepts every error; then X509_CRL_diff of the two.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/ec.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

// A root and a leaf are built once per process, and each input's CRLs are then checked against
// that chain. This one time anchors both the certificates' validity, a day to either side, and the
// verification, so expiry does not depend on the clock. The CRLs belong to revocation, which lends
// them to the store context and frees them last.
constexpr time_t check_time = 1700000000;

struct fixed_chain {
  X509* root = nullptr;
  X509* leaf = nullptr;
};

// The caller owns the returned key. EVP_PKEY_set1_EC_KEY takes its own reference, so the local
// EC_KEY can be released here.
EVP_PKEY* p256_key() {
  EC_KEY* ec = EC_KEY_new_by_curve_name(NID_prime256v1);
  EVP_PKEY* key = EVP_PKEY_new();
  if (ec == nullptr || key == nullptr || !EC_KEY_generate_key(ec) || !EVP_PKEY_set1_EC_KEY(key, ec)) std::abort();
  EC_KEY_free(ec);
  return key;
}

// A null issuer makes the certificate self-issued, under its own subject name. Version 2 is the
// encoded value of X.509 v3, which extensions require.
X509* certificate(const char* subject, X509* issuer, EVP_PKEY* key, EVP_PKEY* signer, long serial, bool ca) {
  X509* x = X509_new();
  X509_NAME* name = X509_NAME_new();
  if (x == nullptr || name == nullptr ||
      !X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(subject), -1, -1,
                                  0) ||
      !X509_set_version(x, 2) || !ASN1_INTEGER_set(X509_get_serialNumber(x), serial) ||
      !X509_set_subject_name(x, name) ||
      !X509_set_issuer_name(x, issuer != nullptr ? X509_get_subject_name(issuer) : name) ||
      !X509_time_adj_ex(X509_getm_notBefore(x), -1, 0, const_cast<time_t*>(&check_time)) ||
      !X509_time_adj_ex(X509_getm_notAfter(x), 1, 0, const_cast<time_t*>(&check_time)) || !X509_set_pubkey(x, key))
    std::abort();
  if (ca) {
    X509_EXTENSION* bc = X509V3_EXT_conf_nid(nullptr, nullptr, NID_X509v3_Basic_Constraints, "critical,CA:TRUE");
    if (bc == nullptr || !X509_add_ext(x, bc, -1)) std::abort();
    X509_EXTENSION_free(bc);
  }
  // Signing comes last because the signature covers the fields and extensions set above.
  if (X509_sign(x, signer, EVP_sha256()) <= 0) std::abort();
  X509_NAME_free(name);
  return x;
}

fixed_chain make_chain() {
  EVP_PKEY* root_key = p256_key();
  EVP_PKEY* leaf_key = p256_key();
  fixed_chain c;
  c.root = certificate("Fuzz Root", nullptr, root_key, root_key, 1, true);
  c.leaf = certificate("Fuzz Leaf", c.root, leaf_key, root_key, 2, false);
  EVP_PKEY_free(root_key);
  EVP_PKEY_free(leaf_key);
  return c;
}

int accept_all(int, X509_STORE_CTX*) { return 1; }

X509_CRL* read_crl(const uint8_t* data, size_t size, X509* issuer) {
  const unsigned char* p = data;
  X509_CRL* c = d2i_X509_CRL(nullptr, &p, static_cast<long>(size));
  // A CRL naming some other issuer would not be matched to the leaf by name, so the name is
  // replaced after decoding.
  if (c != nullptr && !X509_CRL_set_issuer_name(c, X509_get_subject_name(issuer))) std::abort();
  return c;
}

void revocation(const fixed_chain& chain, const uint8_t* data, size_t size) {
  if (size < 2) return;
  // A 16-bit word: the first CRL's length, the top bit ignores critical
  // CRL extensions.
  const unsigned word = (static_cast<unsigned>(data[0]) << 8) | data[1];
  // With 10 input bytes starting 0x80 0x05, the flag is on, the first CRL gets 5 bytes and the
  // second the remaining 3. A length past the end is cut to size - 2, which leaves the second CRL
  // no bytes.
  const size_t first_size = std::min<size_t>(word & 0x7FFF, size - 2);
  X509_CRL* first = read_crl(data + 2, first_size, chain.root);
  X509_CRL* second = read_crl(data + 2 + first_size, size - 2 - first_size, chain.root);
  STACK_OF(X509_CRL)* crls = sk_X509_CRL_new_null();
  if (crls == nullptr) std::abort();
  if (first != nullptr) sk_X509_CRL_push(crls, first);
  if (second != nullptr) sk_X509_CRL_push(crls, second);

  X509_STORE* store = X509_STORE_new();
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  if (store == nullptr || ctx == nullptr || !X509_STORE_add_cert(store, chain.root) ||
      !X509_STORE_CTX_init(ctx, store, chain.leaf, nullptr))
    std::abort();
  // The context only borrows the stack, which must therefore outlive it.
  X509_STORE_CTX_set0_crls(ctx, crls);
  X509_STORE_CTX_set_flags(ctx, X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL | X509_V_FLAG_EXTENDED_CRL_SUPPORT |
                                    X509_V_FLAG_USE_DELTAS | ((word & 0x8000) ? X509_V_FLAG_IGNORE_CRITICAL : 0));
  X509_STORE_CTX_set_time(ctx, 0, check_time);
  X509_STORE_CTX_set_verify_cb(ctx, accept_all);
  if (X509_verify_cert(ctx) != 1) std::abort();  // every error is accepted
  if (X509_STORE_CTX_get0_current_crl(ctx) != nullptr) std::abort();
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);

  // Without a key the difference is left unsigned. This must run before the stack is freed, since
  // that releases first and second too.
  if (first != nullptr && second != nullptr) X509_CRL_free(X509_CRL_diff(first, second, nullptr, nullptr, 0));
  sk_X509_CRL_pop_free(crls, X509_CRL_free);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  // Initialised on the first call, once scope is in place, because building the chain already
  // calls the library.
  static const fixed_chain chain = make_chain();
  revocation(chain, data, size);
  ERR_clear_error();
  return 0;
}
