// Parsing a PKCS#12 file beside GnuTLS: the RFC 9500 RSA-2048 test key and
// a self-signed certificate for it, both bags under
// pbeWithSHA1And3-KeyTripleDES-CBC at 2048 iterations and a SHA-1 MAC at
// 2048 iterations, made by our PKCS12_create. Ours reads it with d2i_PKCS12
// and PKCS12_parse (which checks the MAC); GnuTLS with gnutls_pkcs12_import,
// gnutls_pkcs12_verify_mac and gnutls_pkcs12_simple_parse, as its users do.
// Before timing, GnuTLS's info calls confirm the MAC and both bags' scheme
// and iteration counts.
//
// The counter vs_gnutls is GnuTLS's time / ours (above 1: ours is faster),
// from repeats that time ours and GnuTLS in alternation.
#include <benchmark/benchmark.h>

#include <gnutls/gnutls.h>
#include <gnutls/pkcs12.h>
#include <gnutls/x509.h>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/pass_phrase_files.h"
#include "bench/ratio_legend.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/pkcs12.h"

namespace {

using bench::bytes;

bytes pkcs12_file() {
  EVP_PKEY* key = bench::rsa2048_test_key();
  X509* cert = bench::self_signed(key);
  PKCS12* p12 = PKCS12_create(bench::pass_phrase, "benchmark", key, cert, nullptr,
                              NID_pbeWithSHA1And3_KeyTripleDES_CBC, NID_pbeWithSHA1And3_KeyTripleDES_CBC, 2048, 2048,
                              0);
  if (p12 == nullptr) std::abort();
  unsigned char* der = nullptr;
  const int n = i2d_PKCS12(p12, &der);
  if (n <= 0) std::abort();
  bytes file(der, der + n);
  CRYPTO_free(der, __FILE__, __LINE__);
  PKCS12_free(p12);
  X509_free(cert);
  EVP_PKEY_free(key);
  return file;
}

bool ours_parse(const bytes& file) {
  const unsigned char* p = file.data();
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(file.size()));
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* ca = nullptr;
  // No further certificates: the stack is left absent (-1) or empty.
  const bool ok = p12 != nullptr && PKCS12_parse(p12, bench::pass_phrase, &key, &cert, &ca) == 1 &&
                  key != nullptr && cert != nullptr && sk_X509_num(ca) <= 0;
  sk_X509_pop_free(ca, X509_free);
  X509_free(cert);
  EVP_PKEY_free(key);
  PKCS12_free(p12);
  return ok;
}

bool gnutls_parse(const gnutls_datum_t& data) {
  gnutls_pkcs12_t p12 = nullptr;
  if (gnutls_pkcs12_init(&p12) < 0) return false;
  gnutls_x509_privkey_t key = nullptr;
  gnutls_x509_crt_t* chain = nullptr;
  unsigned int chain_len = 0;
  const bool ok = gnutls_pkcs12_import(p12, &data, GNUTLS_X509_FMT_DER, 0) >= 0 &&
                  gnutls_pkcs12_verify_mac(p12, bench::pass_phrase) >= 0 &&
                  gnutls_pkcs12_simple_parse(p12, bench::pass_phrase, &key, &chain, &chain_len, nullptr, nullptr,
                                             nullptr, 0) >= 0 &&
                  key != nullptr && chain_len == 1;
  for (unsigned int i = 0; i < chain_len; ++i) gnutls_x509_crt_deinit(chain[i]);
  gnutls_free(chain);
  if (key != nullptr) gnutls_x509_privkey_deinit(key);
  gnutls_pkcs12_deinit(p12);
  return ok;
}

// The MAC is SHA-1 at 2048 iterations, and every bag, the shrouded key and
// the encrypted certificate safe, is 3DES at 2048 iterations.
bool made_as_described(const gnutls_datum_t& data) {
  gnutls_pkcs12_t p12 = nullptr;
  if (gnutls_pkcs12_init(&p12) < 0) return false;
  unsigned int mac = 0, iterations = 0;
  bool ok = gnutls_pkcs12_import(p12, &data, GNUTLS_X509_FMT_DER, 0) >= 0 &&
            gnutls_pkcs12_mac_info(p12, &mac, nullptr, nullptr, &iterations, nullptr) >= 0 &&
            mac == GNUTLS_MAC_SHA1 && iterations == 2048;
  int key_bags = 0, encrypted_safes = 0;
  for (int i = 0; ok; ++i) {
    gnutls_pkcs12_bag_t bag = nullptr;
    if (gnutls_pkcs12_bag_init(&bag) < 0) return false;
    if (gnutls_pkcs12_get_bag(p12, i, bag) < 0) {
      gnutls_pkcs12_bag_deinit(bag);
      break;
    }
    unsigned int schema = 0, cipher = 0;
    iterations = 0;
    if (gnutls_pkcs12_bag_get_type(bag, 0) == GNUTLS_BAG_ENCRYPTED) {
      ok = gnutls_pkcs12_bag_enc_info(bag, &schema, &cipher, nullptr, nullptr, &iterations, nullptr) >= 0;
      encrypted_safes++;
    } else if (gnutls_pkcs12_bag_get_type(bag, 0) == GNUTLS_BAG_PKCS8_ENCRYPTED_KEY) {
      gnutls_datum_t key{};
      ok = gnutls_pkcs12_bag_get_data(bag, 0, &key) >= 0 &&
           gnutls_pkcs8_info(&key, GNUTLS_X509_FMT_DER, &schema, &cipher, nullptr, nullptr, &iterations,
                             nullptr) >= 0;
      key_bags++;
    }
    ok = ok && (schema == 0 || (schema == GNUTLS_PKCS_PKCS12_3DES && iterations == 2048));
    gnutls_pkcs12_bag_deinit(bag);
  }
  gnutls_pkcs12_deinit(p12);
  return ok && key_bags == 1 && encrypted_safes == 1;
}

void BM_parse_pkcs12(benchmark::State& state) {
  opener_for_benchmark opener;
  const bytes file = pkcs12_file();
  const gnutls_datum_t data{const_cast<unsigned char*>(file.data()), static_cast<unsigned int>(file.size())};
  if (!made_as_described(data)) {
    state.SkipWithError("the file is not 3DES and SHA-1 at 2048 iterations");
    return;
  }
  if (!ours_parse(file) || !gnutls_parse(data)) {
    state.SkipWithError("the file does not parse back into a key and its certificate");
    return;
  }
  auto ours = [&] {
    if (!ours_parse(file)) std::abort();
  };
  for (auto _ : state) ours();
  report_interleaved(state, "vs_gnutls", ours, [&] {
    if (!gnutls_parse(data)) std::abort();
  });
  ERR_clear_error();
}

}  // namespace

BENCHMARK(BM_parse_pkcs12)->Unit(benchmark::kMillisecond);
QZ_BENCHMARK_MAIN()
