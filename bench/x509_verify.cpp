// Certificate path validation beside GnuTLS's trust list and Botan's path
// validation: a 3-certificate chain (root, intermediate, leaf) of RSA-2048
// or of P-256, the leaf and the intermediate given, the root found among
// the 142 Mozilla roots of the vectors plus the chain's own.
//
// The chains and the CRL are made here with our own calls, from the RFC
// 9500 test keys of the vectors (the three certificates of a chain share
// its one key) and fixed validity, so that no tool runs before the
// measurement. Before anything is timed, all three verifiers accept the
// chain, reject it with the leaf's signature damaged, and (with the CRL)
// reject it when the leaf's serial is listed.
//
// Ours: X509_verify_cert over an X509_STORE holding the roots, in memory
// (the certificates added) or in a hashed directory that the program
// writes (X509_LOOKUP_hash_dir, subject-hash file names; a new store for
// each verification, so that the root and the CRL are read from their
// files every time). GnuTLS: gnutls_x509_trust_list_verify_crt2 over a
// trust list filled with gnutls_x509_trust_list_add_cas. Botan:
// x509_path_validate over a Certificate_Store_In_Memory, without OCSP and
// with a minimum key strength of 80. With the CRL (10 000 entries issued
// by the intermediate, none the leaf's serial), ours checks the leaf
// (X509_V_FLAG_CRL_CHECK), GnuTLS has it in the trust list
// (gnutls_x509_trust_list_add_crls) and Botan in its store.
//
// Host matching: X509_check_host beside gnutls_x509_crt_check_hostname on
// the leaf, a name that its wildcard DNS entry matches.
//
// The counters vs_<peer> are peer time / our time (above 1: ours is
// faster), from repeats that time ours and the peer in alternation; the
// directory rows time the peers over their in-memory stores, and
// vs_memory is our in-memory time over our directory time.
#include <benchmark/benchmark.h>

#include <botan/certstor.h>
#include <botan/x509_crl.h>
#include <botan/x509cert.h>
#include <botan/x509path.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "platform/standin.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/pem.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

using bytes = std::vector<unsigned char>;

constexpr const char host_name[] = "www.bench.example";
constexpr long leaf_serial = 3;
constexpr int crl_entries = 10000;

std::string read_text(const std::string& relative) {
  std::ifstream in(std::string(QZ_VECTORS_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

EVP_PKEY* test_key(const char* file) {
  const std::string pem = read_text(std::string("pki/rfc/rfc9500/") + file);
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  if (key == nullptr) std::abort();
  return key;
}

X509_NAME* name_of(const std::string& cn) {
  X509_NAME* name = X509_NAME_new();
  if (name == nullptr || !X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                                     reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0))
    std::abort();
  return name;
}

bool add_ext(X509* x, int nid, const char* value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, nid, value);
  const bool ok = ext != nullptr && X509_add_ext(x, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// One certificate of a chain; the key signs as its own issuer's too.
X509* make_cert(const std::string& subject, const std::string& issuer, long serial, bool ca, EVP_PKEY* key) {
  X509* x = X509_new();
  X509_NAME* s = name_of(subject);
  X509_NAME* i = name_of(issuer);
  bool ok = x != nullptr && X509_set_version(x, 2) && ASN1_INTEGER_set(X509_get_serialNumber(x), serial) &&
            X509_set_subject_name(x, s) && X509_set_issuer_name(x, i) &&
            ASN1_TIME_set_string(X509_getm_notBefore(x), "250101000000Z") &&
            ASN1_TIME_set_string(X509_getm_notAfter(x), "450101000000Z") && X509_set_pubkey(x, key);
  if (ca)
    ok = ok && add_ext(x, NID_X509v3_Basic_Constraints, "critical,CA:TRUE") &&
         add_ext(x, NID_X509v3_Key_Usage, "critical,keyCertSign,cRLSign");
  else
    ok = ok && add_ext(x, NID_X509v3_Basic_Constraints, "critical,CA:FALSE") &&
         add_ext(x, NID_X509v3_Key_Usage, "critical,digitalSignature") &&
         add_ext(x, NID_X509v3_Subject_Alternative_Name, "DNS:bench.example,DNS:*.bench.example");
  ok = ok && X509_sign(x, key, EVP_sha256()) > 0;
  X509_NAME_free(i);
  X509_NAME_free(s);
  if (!ok) std::abort();
  return x;
}

// A CRL of the intermediate: `count` serials from one million upward, and
// the leaf's serial too when `listing_leaf`.
X509_CRL* make_crl(X509* issuer, EVP_PKEY* key, int count, bool listing_leaf) {
  X509_CRL* crl = X509_CRL_new();
  ASN1_TIME* when = ASN1_TIME_new();
  ASN1_TIME* next = ASN1_TIME_new();
  bool ok = crl != nullptr && when != nullptr && next != nullptr && X509_CRL_set_version(crl, 1) &&
            X509_CRL_set_issuer_name(crl, X509_get_subject_name(issuer)) &&
            ASN1_TIME_set_string(when, "250101000000Z") && ASN1_TIME_set_string(next, "450101000000Z") &&
            X509_CRL_set1_lastUpdate(crl, when) && X509_CRL_set1_nextUpdate(crl, next);
  for (int n = 0; ok && n < count + (listing_leaf ? 1 : 0); ++n) {
    X509_REVOKED* r = X509_REVOKED_new();
    ASN1_INTEGER* serial = ASN1_INTEGER_new();
    ok = r != nullptr && serial != nullptr && ASN1_INTEGER_set(serial, n < count ? 1000000L + n : leaf_serial) &&
         X509_REVOKED_set_serialNumber(r, serial) && X509_REVOKED_set_revocationDate(r, when) &&
         X509_CRL_add0_revoked(crl, r);
    ASN1_INTEGER_free(serial);
    if (!ok) X509_REVOKED_free(r);
  }
  ok = ok && X509_CRL_sort(crl) && X509_CRL_sign(crl, key, EVP_sha256()) > 0;
  ASN1_TIME_free(next);
  ASN1_TIME_free(when);
  if (!ok) std::abort();
  return crl;
}

bytes der_of(X509* x) {
  const int n = i2d_X509(x, nullptr);
  if (n <= 0) std::abort();
  bytes der(static_cast<size_t>(n));
  unsigned char* p = der.data();
  if (i2d_X509(x, &p) != n) std::abort();
  return der;
}

bytes der_of(X509_CRL* crl) {
  const int n = i2d_X509_CRL(crl, nullptr);
  if (n <= 0) std::abort();
  bytes der(static_cast<size_t>(n));
  unsigned char* p = der.data();
  if (i2d_X509_CRL(crl, &p) != n) std::abort();
  return der;
}

X509* read_der(const bytes& der) {
  const unsigned char* p = der.data();
  X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (x == nullptr) std::abort();
  return x;
}

// The Mozilla roots, each as DER, read with our PEM reader.
std::vector<bytes> mozilla_roots() {
  const std::string text = read_text("pki/roots/mozilla-roots.pem");
  BIO* in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  std::vector<bytes> roots;
  while (X509* x = PEM_read_bio_X509(in, nullptr, nullptr, nullptr)) {
    roots.push_back(der_of(x));
    X509_free(x);
  }
  ERR_clear_error();  // the end of the text
  BIO_free(in);
  if (roots.size() != 142) std::abort();
  return roots;
}

// A chain of one kind, as DER, and the CRLs of its intermediate.
struct chain {
  bytes root, intermediate, leaf, tampered_leaf, crl, crl_listing_leaf;
};

chain make_chain(int kind) {
  chain c;
  EVP_PKEY* key = test_key(kind == 0 ? "testRSA2048.pem" : "testECCP256.pem");
  const std::string tag = std::string("Bench ") + (kind == 0 ? "RSA-2048" : "P-256");
  X509* root = make_cert(tag + " Root", tag + " Root", 1, true, key);
  X509* inter = make_cert(tag + " Intermediate", tag + " Root", 2, true, key);
  X509* leaf = make_cert("bench.example", tag + " Intermediate", leaf_serial, false, key);
  X509_CRL* crl = make_crl(inter, key, crl_entries, false);
  X509_CRL* listing = make_crl(inter, key, 0, true);
  c.root = der_of(root);
  c.intermediate = der_of(inter);
  c.leaf = der_of(leaf);
  c.tampered_leaf = c.leaf;
  c.tampered_leaf.back() ^= 0x01;  // the signature's last byte
  c.crl = der_of(crl);
  c.crl_listing_leaf = der_of(listing);
  X509_CRL_free(listing);
  X509_CRL_free(crl);
  X509_free(leaf);
  X509_free(inter);
  X509_free(root);
  EVP_PKEY_free(key);
  return c;
}

// Made in the first benchmark's opener; afterwards only bytes are shared.
const chain& chain_of(int kind) {
  static const chain chains[2] = {make_chain(0), make_chain(1)};
  return chains[kind];
}

// The roots and both chains' roots under subject-hash names (<hash>.<n>),
// and each intermediate's CRL as <hash>.r0, in a temporary folder reached
// through an assign; removed at exit.
class hashed_directory {
 public:
  static constexpr const char* path = "QZBENCHVFY:dir";

  hashed_directory() {
    char pattern[] = "/tmp/qz_bench_verify_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    top_ = pattern;
    std::filesystem::create_directory(top_ + "/dir");
    standin_set_assign("QZBENCHVFY", top_.c_str());
    std::vector<bytes> certs = mozilla_roots();
    certs.push_back(chain_of(0).root);
    certs.push_back(chain_of(1).root);
    for (const bytes& der : certs) {
      X509* x = read_der(der);
      write(name_for(X509_get_subject_name(x), ""), [x](BIO* b) { return PEM_write_bio_X509(b, x); });
      X509_free(x);
    }
    for (int kind = 0; kind < 2; ++kind) {
      const bytes& der = chain_of(kind).crl;
      const unsigned char* p = der.data();
      X509_CRL* crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size()));
      if (crl == nullptr) std::abort();
      write(name_for(X509_CRL_get_issuer(crl), "r"), [crl](BIO* b) { return PEM_write_bio_X509_CRL(b, crl); });
      X509_CRL_free(crl);
    }
  }
  ~hashed_directory() { std::filesystem::remove_all(top_); }
  hashed_directory(const hashed_directory&) = delete;
  hashed_directory& operator=(const hashed_directory&) = delete;

 private:
  // Names of one hash are numbered from 0, as the lookup reads them.
  std::string name_for(X509_NAME* name, const char* kind) {
    char text[32];
    const unsigned long h = X509_NAME_hash(name);
    std::snprintf(text, sizeof text, "%08lx.%s%d", h, kind, used_[std::string(kind) + std::to_string(h)]++);
    return text;
  }
  template <class Write>
  void write(const std::string& name, const Write& pem) {
    BIO* out = BIO_new(BIO_s_mem());
    if (out == nullptr || pem(out) != 1) std::abort();
    char* data = nullptr;
    const long n = BIO_get_mem_data(out, &data);
    std::ofstream(top_ + "/dir/" + name, std::ios::binary).write(data, n);
    BIO_free(out);
  }

  std::string top_;
  std::map<std::string, int> used_;
};

const hashed_directory& directory() {
  static const hashed_directory dir;
  return dir;
}

// Ours: one verification as an application makes it.
bool ours_verify(X509_STORE* store, X509* leaf, STACK_OF(X509)* untrusted) {
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  const bool ok = ctx != nullptr && X509_STORE_CTX_init(ctx, store, leaf, untrusted) == 1 && X509_verify_cert(ctx) == 1;
  X509_STORE_CTX_free(ctx);
  return ok;
}

X509_STORE* memory_store(const std::vector<bytes>& roots, const bytes& chain_root, const bytes* crl) {
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) std::abort();
  auto add = [store](const bytes& der) {
    X509* x = read_der(der);
    if (X509_STORE_add_cert(store, x) != 1) std::abort();
    X509_free(x);
  };
  for (const bytes& der : roots) add(der);
  add(chain_root);
  if (crl != nullptr) {
    const unsigned char* p = crl->data();
    X509_CRL* c = d2i_X509_CRL(nullptr, &p, static_cast<long>(crl->size()));
    if (c == nullptr || X509_STORE_add_crl(store, c) != 1) std::abort();
    X509_CRL_free(c);
    X509_STORE_set_flags(store, X509_V_FLAG_CRL_CHECK);
  }
  return store;
}

// A new store over the hashed directory for each verification.
bool ours_verify_in_directory(bool crl_check, X509* leaf, STACK_OF(X509)* untrusted) {
  X509_STORE* store = X509_STORE_new();
  X509_LOOKUP* lookup = store != nullptr ? X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir()) : nullptr;
  const bool ok = lookup != nullptr &&
                  X509_LOOKUP_ctrl(lookup, X509_L_ADD_DIR, hashed_directory::path, X509_FILETYPE_PEM, nullptr) == 1 &&
                  (!crl_check || X509_STORE_set_flags(store, X509_V_FLAG_CRL_CHECK) == 1) &&
                  ours_verify(store, leaf, untrusted);
  X509_STORE_free(store);
  return ok;
}

gnutls_datum_t datum(const bytes& der) {
  return {const_cast<unsigned char*>(der.data()), static_cast<unsigned int>(der.size())};
}

struct gnutls_cert {
  gnutls_x509_crt_t crt = nullptr;
  explicit gnutls_cert(const bytes& der) {
    const gnutls_datum_t d = datum(der);
    if (gnutls_x509_crt_init(&crt) < 0 || gnutls_x509_crt_import(crt, &d, GNUTLS_X509_FMT_DER) < 0) std::abort();
  }
  ~gnutls_cert() { gnutls_x509_crt_deinit(crt); }
  gnutls_cert(const gnutls_cert&) = delete;
  gnutls_cert& operator=(const gnutls_cert&) = delete;
};

// A trust list owning its roots and CRL.
struct gnutls_trust {
  gnutls_x509_trust_list_t list = nullptr;
  gnutls_trust(const std::vector<bytes>& roots, const bytes& chain_root, const bytes* crl) {
    if (gnutls_x509_trust_list_init(&list, 0) < 0) std::abort();
    std::vector<gnutls_x509_crt_t> cas;
    auto add = [&cas](const bytes& der) {
      gnutls_x509_crt_t crt = nullptr;
      const gnutls_datum_t d = datum(der);
      if (gnutls_x509_crt_init(&crt) < 0 || gnutls_x509_crt_import(crt, &d, GNUTLS_X509_FMT_DER) < 0) std::abort();
      cas.push_back(crt);
    };
    for (const bytes& der : roots) add(der);
    add(chain_root);
    if (gnutls_x509_trust_list_add_cas(list, cas.data(), static_cast<unsigned int>(cas.size()), 0) !=
        static_cast<int>(cas.size()))
      std::abort();
    if (crl != nullptr) {
      gnutls_x509_crl_t c = nullptr;
      const gnutls_datum_t d = datum(*crl);
      if (gnutls_x509_crl_init(&c) < 0 || gnutls_x509_crl_import(c, &d, GNUTLS_X509_FMT_DER) < 0 ||
          gnutls_x509_trust_list_add_crls(list, &c, 1, 0, 0) != 1)
        std::abort();
    }
  }
  ~gnutls_trust() { gnutls_x509_trust_list_deinit(list, 1); }
  gnutls_trust(const gnutls_trust&) = delete;
  gnutls_trust& operator=(const gnutls_trust&) = delete;

  bool verify(const bytes& leaf, const bytes& intermediate) const {
    gnutls_cert l(leaf), i(intermediate);
    return verify(l, i);
  }
  bool verify(const gnutls_cert& leaf, const gnutls_cert& intermediate) const {
    gnutls_x509_crt_t path[2] = {leaf.crt, intermediate.crt};
    unsigned int status = 0;
    return gnutls_x509_trust_list_verify_crt2(list, path, 2, nullptr, 0, 0, &status, nullptr) >= 0 && status == 0;
  }
};

struct botan_trust {
  Botan::Certificate_Store_In_Memory store;
  // Revocation is checked where a CRL is found, not required; no OCSP.
  const Botan::Path_Validation_Restrictions restrictions{false, 80};

  botan_trust(const std::vector<bytes>& roots, const bytes& chain_root, const bytes* crl) {
    for (const bytes& der : roots) store.add_certificate(Botan::X509_Certificate(der.data(), der.size()));
    store.add_certificate(Botan::X509_Certificate(chain_root.data(), chain_root.size()));
    if (crl != nullptr) store.add_crl(Botan::X509_CRL(*crl));
  }
  bool verify(const std::vector<Botan::X509_Certificate>& path) const {
    return Botan::x509_path_validate(path, restrictions, store).successful_validation();
  }
  bool verify(const bytes& leaf, const bytes& intermediate) const {
    return verify({Botan::X509_Certificate(leaf.data(), leaf.size()),
                   Botan::X509_Certificate(intermediate.data(), intermediate.size())});
  }
};

// Arguments: key (0 RSA-2048, 1 P-256), store (0 memory, 1 hashed
// directory), CRL (0 none, 1 the 10 000-entry CRL checked).
void BM_verify_chain(benchmark::State& state) {
  opener_for_benchmark opener;
  const int kind = static_cast<int>(state.range(0));
  const bool in_directory = state.range(1) == 1;
  const bool with_crl = state.range(2) == 1;
  state.SetLabel(std::string(kind == 0 ? "rsa2048" : "p256") + (in_directory ? " directory" : " memory") +
                 (with_crl ? " crl" : ""));
  const chain& c = chain_of(kind);
  const std::vector<bytes> roots = mozilla_roots();
  if (in_directory) directory();

  X509* leaf = read_der(c.leaf);
  X509* tampered = read_der(c.tampered_leaf);
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  X509* inter = read_der(c.intermediate);
  sk_X509_push(untrusted, inter);
  X509_STORE* store = memory_store(roots, c.root, with_crl ? &c.crl : nullptr);
  X509_STORE* listing_store = memory_store(roots, c.root, &c.crl_listing_leaf);
  auto ours = [&] {
    if (!(in_directory ? ours_verify_in_directory(with_crl, leaf, untrusted) : ours_verify(store, leaf, untrusted)))
      std::abort();
  };
  const bool ours_checked = ours_verify(store, leaf, untrusted) && !ours_verify(store, tampered, untrusted) &&
                            !ours_verify(listing_store, leaf, untrusted) &&
                            (!in_directory || (ours_verify_in_directory(with_crl, leaf, untrusted) &&
                                               !ours_verify_in_directory(with_crl, tampered, untrusted)));

  const gnutls_trust gnutls(roots, c.root, with_crl ? &c.crl : nullptr);
  const gnutls_trust gnutls_listing(roots, c.root, &c.crl_listing_leaf);
  const gnutls_cert gnutls_leaf(c.leaf), gnutls_inter(c.intermediate);
  const bool gnutls_checked = gnutls.verify(c.leaf, c.intermediate) &&
                              !gnutls.verify(c.tampered_leaf, c.intermediate) &&
                              !gnutls_listing.verify(c.leaf, c.intermediate);

  const botan_trust botan(roots, c.root, with_crl ? &c.crl : nullptr);
  const botan_trust botan_listing(roots, c.root, &c.crl_listing_leaf);
  const std::vector<Botan::X509_Certificate> botan_path = {
      Botan::X509_Certificate(c.leaf.data(), c.leaf.size()),
      Botan::X509_Certificate(c.intermediate.data(), c.intermediate.size())};
  const bool botan_checked = botan.verify(c.leaf, c.intermediate) && !botan.verify(c.tampered_leaf, c.intermediate) &&
                             !botan_listing.verify(c.leaf, c.intermediate);

  if (!ours_checked || !gnutls_checked || !botan_checked) {
    state.SkipWithError(!ours_checked     ? "ours does not decide the chains as made"
                        : !gnutls_checked ? "GnuTLS does not decide the chains as made"
                                          : "Botan does not decide the chains as made");
  } else {
    for (auto _ : state) ours();
    report_interleaved(state, "vs_gnutls", ours, [&] {
      if (!gnutls.verify(gnutls_leaf, gnutls_inter)) std::abort();
    });
    report_interleaved(state, "vs_botan", ours, [&] {
      if (!botan.verify(botan_path)) std::abort();
    });
    if (in_directory)
      report_interleaved(state, "vs_memory", ours, [&] {
        if (!ours_verify(store, leaf, untrusted)) std::abort();
      });
  }
  X509_STORE_free(listing_store);
  X509_STORE_free(store);
  sk_X509_pop_free(untrusted, X509_free);
  X509_free(tampered);
  X509_free(leaf);
  ERR_clear_error();
}

void BM_check_host(benchmark::State& state) {
  opener_for_benchmark opener;
  const bytes& der = chain_of(1).leaf;
  X509* leaf = read_der(der);
  const gnutls_cert gnutls_leaf(der);
  auto ours_matches = [&](const char* name) { return X509_check_host(leaf, name, 0, 0, nullptr) == 1; };
  auto gnutls_matches = [&](const char* name) { return gnutls_x509_crt_check_hostname(gnutls_leaf.crt, name) != 0; };
  if (!ours_matches(host_name) || ours_matches("www.other.example") || !gnutls_matches(host_name) ||
      gnutls_matches("www.other.example")) {
    state.SkipWithError("the host names are not decided as the leaf says");
  } else {
    auto ours = [&] {
      if (!ours_matches(host_name)) std::abort();
    };
    for (auto _ : state) ours();
    report_interleaved(state, "vs_gnutls", ours, [&] {
      if (!gnutls_matches(host_name)) std::abort();
    });
  }
  X509_free(leaf);
  ERR_clear_error();
}

}  // namespace

BENCHMARK(BM_verify_chain)
    ->ArgNames({"key", "store", "crl"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_check_host);
QZ_BENCHMARK_MAIN()
