// Certificates beside GnuTLS and Botan, on published certificates: reading
// one and computing its extension facts (a P-256 leaf, a 2048-bit RSA root),
// comparing a root's issuer name with its subject as read into another
// record, and checking the self-signature of an RSA-2048 and of a P-256
// root.
//
// The same work for each: ours reads with d2i_X509 and fills the extension
// cache (X509_check_purpose with id -1: flags, key usage, extended key
// usage, basic constraints, key identifiers, distribution points, SHA-1
// fingerprint); GnuTLS imports and then reads the same facts through its
// getters (key usage, basic constraints, key purposes, key identifiers,
// SHA-1 fingerprint); Botan's X509_Certificate decodes every extension as
// it is made, and its SHA-1 fingerprint is asked for. The name comparison
// is X509_NAME_cmp, gnutls_x509_crt_check_issuer and X509_DN's ==. The
// signature check is X509_verify with the issuer's key, GnuTLS's
// gnutls_x509_crt_verify_data2 over the signed part, and Botan's
// check_signature.
//
// The counters vs_<peer> are peer time / our time (above 1: ours is
// faster), from repeats that time ours and the peer in alternation.
#include <benchmark/benchmark.h>

#include <botan/pk_keys.h>
#include <botan/pkix_types.h>
#include <botan/x509cert.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using bytes = std::vector<unsigned char>;

bytes read_file(const std::string& relative) {
  std::ifstream in(std::string(QZ_VECTORS_DIR) + "/" + relative, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The DER inside a PEM file's first block, through our base64 reader.
bytes pem_body(const std::string& relative) {
  const bytes pem = read_file(relative);
  const std::string text(pem.begin(), pem.end());
  const auto start = text.find('\n', text.find("-----BEGIN ")) + 1;
  const auto end = text.find("-----END ");
  std::string base64;
  for (char c : text.substr(start, end - start))
    if (c != '\n' && c != '\r') base64 += c;
  bytes der(base64.size());
  const int n = EVP_DecodeBlock(der.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                                static_cast<int>(base64.size()));
  if (n <= 0) std::abort();
  int padding = 0;
  for (auto it = base64.rbegin(); it != base64.rend() && *it == '='; ++it) padding++;
  der.resize(static_cast<size_t>(n - padding));
  return der;
}

struct certificate_file {
  const char* name;
  bytes der;
};

const certificate_file& certificate(int which) {
  static const certificate_file files[] = {
      {"p256_leaf", pem_body("pki/gnutls/tests/certs/cert-ecc256.pem")},
      {"rsa2048_root", read_file("pki/roots/der/Amazon_Root_CA_1.der")},
      {"p256_root", read_file("pki/roots/der/Amazon_Root_CA_3.der")},
  };
  return files[which];
}

X509* ours_read(const bytes& der) {
  const unsigned char* p = der.data();
  X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (x == nullptr) std::abort();
  return x;
}

struct gnutls_cert {
  gnutls_x509_crt_t crt = nullptr;
  explicit gnutls_cert(const bytes& der) {
    gnutls_x509_crt_init(&crt);
    const gnutls_datum_t d = {const_cast<unsigned char*>(der.data()), static_cast<unsigned>(der.size())};
    if (gnutls_x509_crt_import(crt, &d, GNUTLS_X509_FMT_DER) < 0) std::abort();
  }
  ~gnutls_cert() { gnutls_x509_crt_deinit(crt); }
  gnutls_cert(const gnutls_cert&) = delete;
  gnutls_cert& operator=(const gnutls_cert&) = delete;
};

// What the extension cache computes, as GnuTLS's getters give it.
void gnutls_facts(gnutls_x509_crt_t crt) {
  unsigned int usage = 0, critical = 0;
  gnutls_x509_crt_get_key_usage(crt, &usage, &critical);
  unsigned int ca = 0;
  int pathlen = 0;
  gnutls_x509_crt_get_basic_constraints(crt, &critical, &ca, &pathlen);
  char oid[128];
  for (unsigned i = 0;; i++) {
    size_t size = sizeof oid;
    if (gnutls_x509_crt_get_key_purpose_oid(crt, i, oid, &size, &critical) < 0) break;
  }
  unsigned char id[64];
  size_t size = sizeof id;
  gnutls_x509_crt_get_subject_key_id(crt, id, &size, &critical);
  size = sizeof id;
  gnutls_x509_crt_get_authority_key_id(crt, id, &size, &critical);
  size = sizeof id;
  gnutls_x509_crt_get_fingerprint(crt, GNUTLS_DIG_SHA1, id, &size);
  benchmark::DoNotOptimize(usage);
}

void BM_decode_and_cache(benchmark::State& state) {
  opener_for_benchmark opener;
  const certificate_file& file = certificate(static_cast<int>(state.range(0)));
  state.SetLabel(file.name);
  const bytes& der = file.der;
  auto ours = [&] {
    X509* x = ours_read(der);
    if (X509_check_purpose(x, -1, 0) != 1) std::abort();
    X509_free(x);
  };
  for (auto _ : state) ours();
  report_interleaved(state, "vs_gnutls", ours, [&] {
    gnutls_cert c(der);
    gnutls_facts(c.crt);
  });
  report_interleaved(state, "vs_botan", ours, [&] {
    Botan::X509_Certificate c(der.data(), der.size());
    benchmark::DoNotOptimize(c.fingerprint("SHA-1"));
  });
}

void BM_name_cmp(benchmark::State& state) {
  opener_for_benchmark opener;
  const bytes& der = certificate(1).der;
  X509* a = ours_read(der);
  X509* b = ours_read(der);
  auto ours = [&] {
    if (X509_NAME_cmp(X509_get_issuer_name(a), X509_get_subject_name(b)) != 0) std::abort();
  };
  for (auto _ : state) ours();
  gnutls_cert ga(der), gb(der);
  report_interleaved(state, "vs_gnutls", ours, [&] {
    if (gnutls_x509_crt_check_issuer(ga.crt, gb.crt) != 1) std::abort();
  });
  const Botan::X509_Certificate ba(der.data(), der.size()), bb(der.data(), der.size());
  report_interleaved(state, "vs_botan", ours, [&] {
    if (!(ba.issuer_dn() == bb.subject_dn())) std::abort();
  });
  X509_free(b);
  X509_free(a);
}

// The signed part and the signature bits of a certificate's DER.
struct signed_parts {
  gnutls_datum_t tbs{};
  bytes signature;
};

size_t header_length(const unsigned char* p, size_t* content) {
  if (p[1] < 0x80) {
    *content = p[1];
    return 2;
  }
  const size_t n = p[1] & 0x7f;
  *content = 0;
  for (size_t i = 0; i < n; i++) *content = *content << 8 | p[2 + i];
  return 2 + n;
}

signed_parts split(const bytes& der, gnutls_x509_crt_t crt) {
  signed_parts parts;
  size_t outer = 0, inner = 0;
  const size_t h = header_length(der.data(), &outer);
  const size_t tbs_header = header_length(der.data() + h, &inner);
  parts.tbs = {const_cast<unsigned char*>(der.data() + h), static_cast<unsigned>(tbs_header + inner)};
  size_t size = 0;
  gnutls_x509_crt_get_signature(crt, nullptr, &size);
  parts.signature.resize(size);
  if (gnutls_x509_crt_get_signature(crt, reinterpret_cast<char*>(parts.signature.data()), &size) < 0) std::abort();
  parts.signature.resize(size);
  return parts;
}

void BM_verify(benchmark::State& state) {
  opener_for_benchmark opener;
  const certificate_file& file = certificate(state.range(0) == 0 ? 1 : 2);
  state.SetLabel(state.range(0) == 0 ? "rsa2048" : "p256");
  const bytes& der = file.der;
  X509* x = ours_read(der);
  EVP_PKEY* key = X509_get0_pubkey(x);
  auto ours = [&] {
    if (X509_verify(x, key) != 1) std::abort();
  };
  for (auto _ : state) ours();
  gnutls_cert g(der);
  signed_parts parts = split(der, g.crt);
  const auto algorithm = static_cast<gnutls_sign_algorithm_t>(gnutls_x509_crt_get_signature_algorithm(g.crt));
  const gnutls_datum_t sig = {parts.signature.data(), static_cast<unsigned>(parts.signature.size())};
  report_interleaved(state, "vs_gnutls", ours, [&] {
    if (gnutls_x509_crt_verify_data2(g.crt, algorithm, 0, &parts.tbs, &sig) < 0) std::abort();
  });
  const Botan::X509_Certificate b(der.data(), der.size());
  const std::unique_ptr<Botan::Public_Key> bkey(b.subject_public_key());
  report_interleaved(state, "vs_botan", ours, [&] {
    if (!b.check_signature(*bkey)) std::abort();
  });
  X509_free(x);
}

}  // namespace

// Arguments: 0 the P-256 leaf, 1 the RSA-2048 root.
BENCHMARK(BM_decode_and_cache)->ArgName("certificate")->Arg(0)->Arg(1);
BENCHMARK(BM_name_cmp);
// Arguments: 0 RSA-2048, 1 P-256.
BENCHMARK(BM_verify)->ArgName("key")->Arg(0)->Arg(1);
QZ_BENCHMARK_MAIN()
