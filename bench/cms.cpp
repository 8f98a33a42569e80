// Signing and verifying PKCS#7 signed data beside GnuTLS: RSA-2048 with
// SHA-256, the content detached, 1 KiB and 1 MiB. Each round signs (with
// the signer's certificate in the message), encodes, decodes and verifies
// the signature against the content. Ours: PKCS7_sign, i2d_PKCS7,
// d2i_PKCS7, PKCS7_verify without path checks; GnuTLS: gnutls_pkcs7_sign,
// gnutls_pkcs7_export, gnutls_pkcs7_import, gnutls_pkcs7_verify_direct with
// the signer. Our signer info carries the default attributes (content type,
// signing time, S/MIME capabilities, message digest), GnuTLS's content type,
// signing time and message digest. Before timing, both must verify.
//
// The counter vs_gnutls is GnuTLS's time / ours (above 1: ours is faster),
// from repeats that time ours and GnuTLS in alternation.
#include <benchmark/benchmark.h>
#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <gnutls/pkcs7.h>
#include <gnutls/x509.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "tests/crypto/x509/certtool_fixtures.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/pkcs7.h"
#include "tolvane/x509.h"

namespace {

using bytes = std::vector<unsigned char>;

bool ours_round(X509* cert, EVP_PKEY* key, const std::string& content) {
  const int flags = PKCS7_BINARY | PKCS7_DETACHED;
  BIO* in = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
  PKCS7* p7 = PKCS7_sign(cert, key, nullptr, in, flags);
  BIO_free(in);
  unsigned char* der = nullptr;
  const int len = p7 != nullptr ? i2d_PKCS7(p7, &der) : 0;
  PKCS7_free(p7);
  if (len <= 0) return false;
  const unsigned char* p = der;
  PKCS7* back = d2i_PKCS7(nullptr, &p, len);
  CRYPTO_free(der, __FILE__, __LINE__);
  BIO* data = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
  const bool ok = back != nullptr &&
                  PKCS7_verify(back, nullptr, nullptr, data, nullptr, flags | PKCS7_NOVERIFY) == 1;
  BIO_free(data);
  PKCS7_free(back);
  return ok;
}

bool gnutls_round(gnutls_x509_crt_t cert, gnutls_privkey_t key, const std::string& content) {
  const gnutls_datum_t data{reinterpret_cast<unsigned char*>(const_cast<char*>(content.data())),
                            static_cast<unsigned int>(content.size())};
  gnutls_pkcs7_t p7 = nullptr;
  gnutls_datum_t der{nullptr, 0};
  bool ok = gnutls_pkcs7_init(&p7) >= 0 &&
            gnutls_pkcs7_sign(p7, cert, key, &data, nullptr, nullptr, GNUTLS_DIG_SHA256,
                              GNUTLS_PKCS7_INCLUDE_TIME | GNUTLS_PKCS7_INCLUDE_CERT) >= 0 &&
            gnutls_pkcs7_export2(p7, GNUTLS_X509_FMT_DER, &der) >= 0;
  gnutls_pkcs7_deinit(p7);
  gnutls_pkcs7_t back = nullptr;
  ok = ok && gnutls_pkcs7_init(&back) >= 0 &&
       gnutls_pkcs7_import(back, &der, GNUTLS_X509_FMT_DER) >= 0 &&
       gnutls_pkcs7_verify_direct(back, cert, 0, &data, 0) >= 0;
  if (back != nullptr) gnutls_pkcs7_deinit(back);
  gnutls_free(der.data);
  return ok;
}

void BM_pkcs7_sign_verify(benchmark::State& state) {
  opener_for_benchmark opener;
  if (x509_test::fixture_dir().empty()) {
    state.SkipWithError("no certificates: certtool is missing or failed (tools/setup-deps)");
    return;
  }
  const std::string content(static_cast<size_t>(state.range(0)), 'x');
  const bytes cert_der = x509_test::fixture("rsa", "leaf");
  const bytes key_der = x509_test::fixture("rsa", "leaf-key");
  const unsigned char* p = cert_der.data();
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(cert_der.size()));
  p = key_der.data();
  EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(key_der.size()));

  gnutls_x509_crt_t g_cert = nullptr;
  gnutls_privkey_t g_key = nullptr;
  const gnutls_datum_t g_cert_der{const_cast<unsigned char*>(cert_der.data()),
                                  static_cast<unsigned int>(cert_der.size())};
  const gnutls_datum_t g_key_der{const_cast<unsigned char*>(key_der.data()),
                                 static_cast<unsigned int>(key_der.size())};
  const bool g_ready =
      gnutls_x509_crt_init(&g_cert) >= 0 &&
      gnutls_x509_crt_import(g_cert, &g_cert_der, GNUTLS_X509_FMT_DER) >= 0 &&
      gnutls_privkey_init(&g_key) >= 0 &&
      gnutls_privkey_import_x509_raw(g_key, &g_key_der, GNUTLS_X509_FMT_DER, nullptr, 0) >= 0;
  if (cert == nullptr || key == nullptr || !g_ready || !ours_round(cert, key, content) ||
      !gnutls_round(g_cert, g_key, content)) {
    state.SkipWithError("a signature does not verify");
  } else {
    auto ours = [&] {
      if (!ours_round(cert, key, content)) std::abort();
    };
    for (auto _ : state) ours();
    report_interleaved(state, "vs_gnutls", ours, [&] {
      if (!gnutls_round(g_cert, g_key, content)) std::abort();
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  }
  if (g_key != nullptr) gnutls_privkey_deinit(g_key);
  if (g_cert != nullptr) gnutls_x509_crt_deinit(g_cert);
  EVP_PKEY_free(key);
  X509_free(cert);
  ERR_clear_error();
}

}  // namespace

BENCHMARK(BM_pkcs7_sign_verify)->Arg(1024)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
QZ_BENCHMARK_MAIN()
