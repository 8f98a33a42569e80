// Reading a pass-phrase encrypted PKCS#8 key beside GnuTLS: the RFC 9500
// RSA-2048 test key under PBES2 (AES-256-CBC, PBKDF2 with HMAC-SHA256 at
// 2048 iterations), written by our PEM_write_bio_PKCS8PrivateKey and
// i2d_PKCS8PrivateKey_bio with the default iteration count. Ours reads the
// DER with d2i_PKCS8PrivateKey_bio and the PEM with PEM_read_bio_PrivateKey,
// the pass phrase given as the callback argument; GnuTLS reads the same
// bytes with gnutls_x509_privkey_import_pkcs8. Before timing, GnuTLS's
// gnutls_pkcs8_info confirms the scheme and the iteration count.
//
// The counter vs_gnutls is GnuTLS's time / ours (above 1: ours is faster),
// from repeats that time ours and GnuTLS in alternation.
#include <benchmark/benchmark.h>

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/pass_phrase_files.h"
#include "bench/ratio_legend.h"
#include "tolvane/err.h"

namespace {

using bench::bytes;

// Argument 0: DER; 1: PEM.
bytes encrypted_key(bool pem) {
  EVP_PKEY* key = bench::rsa2048_test_key();
  BIO* out = BIO_new(BIO_s_mem());
  char* pass = const_cast<char*>(bench::pass_phrase);
  const int klen = static_cast<int>(sizeof bench::pass_phrase - 1);
  const int ok = pem ? PEM_write_bio_PKCS8PrivateKey(out, key, EVP_aes_256_cbc(), pass, klen, nullptr, nullptr)
                     : i2d_PKCS8PrivateKey_bio(out, key, EVP_aes_256_cbc(), pass, klen, nullptr, nullptr);
  if (ok != 1) std::abort();
  bytes file = bench::bio_bytes(out);
  BIO_free(out);
  EVP_PKEY_free(key);
  return file;
}

bool ours_read(const bytes& file, bool pem) {
  BIO* in = BIO_new_mem_buf(file.data(), static_cast<int>(file.size()));
  void* pass = const_cast<char*>(bench::pass_phrase);
  EVP_PKEY* key = pem ? PEM_read_bio_PrivateKey(in, nullptr, nullptr, pass)
                      : d2i_PKCS8PrivateKey_bio(in, nullptr, nullptr, pass);
  const bool ok = key != nullptr && EVP_PKEY_base_id(key) == EVP_PKEY_RSA;
  EVP_PKEY_free(key);
  BIO_free(in);
  return ok;
}

bool gnutls_read(const gnutls_datum_t& data, gnutls_x509_crt_fmt_t format) {
  gnutls_x509_privkey_t key = nullptr;
  if (gnutls_x509_privkey_init(&key) < 0) return false;
  const bool ok = gnutls_x509_privkey_import_pkcs8(key, &data, format, bench::pass_phrase, 0) >= 0 &&
                  gnutls_x509_privkey_get_pk_algorithm(key) == GNUTLS_PK_RSA;
  gnutls_x509_privkey_deinit(key);
  return ok;
}

void BM_read_encrypted_key(benchmark::State& state) {
  opener_for_benchmark opener;
  const bool pem = state.range(0) == 1;
  state.SetLabel(pem ? "pem" : "der");
  const bytes file = encrypted_key(pem);
  const gnutls_datum_t data{const_cast<unsigned char*>(file.data()), static_cast<unsigned int>(file.size())};
  const gnutls_x509_crt_fmt_t format = pem ? GNUTLS_X509_FMT_PEM : GNUTLS_X509_FMT_DER;
  unsigned int schema = 0, cipher = 0, iterations = 0;
  if (gnutls_pkcs8_info(&data, format, &schema, &cipher, nullptr, nullptr, &iterations, nullptr) < 0 ||
      schema != GNUTLS_PKCS_PBES2_AES_256 || iterations != 2048) {
    state.SkipWithError("the key file is not PBES2 AES-256 at 2048 iterations");
    return;
  }
  if (!ours_read(file, pem) || !gnutls_read(data, format)) {
    state.SkipWithError("the key file does not read back");
    return;
  }
  auto ours = [&] {
    if (!ours_read(file, pem)) std::abort();
  };
  for (auto _ : state) ours();
  report_interleaved(state, "vs_gnutls", ours, [&] {
    if (!gnutls_read(data, format)) std::abort();
  });
  ERR_clear_error();
}

}  // namespace

BENCHMARK(BM_read_encrypted_key)->ArgName("format")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
QZ_BENCHMARK_MAIN()
