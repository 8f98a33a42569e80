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
// Enveloping and decrypting CMS enveloped data beside NSS's libsmime3:
// 1 MiB, AES-128-CBC, one RSA-2048 recipient named by issuer and serial.
// Each round encrypts, encodes, decodes and decrypts. Ours: CMS_encrypt,
// i2d_CMS_ContentInfo, d2i_CMS_ContentInfo, CMS_decrypt with the
// recipient's certificate and key; NSS: NSS_CMSEnvelopedData_Create with
// NSS_CMSRecipientInfo_Create, NSS_CMSDEREncode, NSS_CMSMessage_CreateFromDER
// (which decrypts with the key from its database, made by certutil and
// pk12util). Before timing, both must give the content back.
//
// The counters vs_gnutls and vs_nss are the peer's time / ours (above 1:
// ours is faster), from repeats that time ours and the peer in alternation.
#include <benchmark/benchmark.h>
#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <gnutls/pkcs7.h>
#include <gnutls/x509.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "bench/nss_envelope/nss_envelope.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "tests/crypto/x509/certtool_fixtures.h"
#include "tolvane/bio.h"
#include "tolvane/cms.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/pkcs7.h"
#include "tolvane/x509.h"

namespace {

using bytes = std::vector<unsigned char>;

// certtool's RSA-2048 leaf, its DER and our objects of it.
struct rsa_leaf {
  bytes cert_der = x509_test::fixture("rsa", "leaf");
  bytes key_der = x509_test::fixture("rsa", "leaf-key");
  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;

  rsa_leaf() {
    const unsigned char* p = cert_der.data();
    cert = d2i_X509(nullptr, &p, static_cast<long>(cert_der.size()));
    p = key_der.data();
    key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(key_der.size()));
  }
  ~rsa_leaf() {
    EVP_PKEY_free(key);
    X509_free(cert);
  }
  rsa_leaf(const rsa_leaf&) = delete;
  rsa_leaf& operator=(const rsa_leaf&) = delete;
};

// Times rounds of ours, then ours and the peer's in alternation as the
// counter; a round that fails ends the program. Each round processes
// state.range(0) bytes of content.
template <class Ours, class Peer>
void time_rounds(benchmark::State& state, const std::string& counter, const Ours& ours_round,
                 const Peer& peer_round) {
  auto ours = [&] {
    if (!ours_round()) std::abort();
  };
  for (auto _ : state) ours();
  report_interleaved(state, counter, ours, [&] {
    if (!peer_round()) std::abort();
  });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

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
  const rsa_leaf leaf;

  gnutls_x509_crt_t g_cert = nullptr;
  gnutls_privkey_t g_key = nullptr;
  const gnutls_datum_t g_cert_der{const_cast<unsigned char*>(leaf.cert_der.data()),
                                  static_cast<unsigned int>(leaf.cert_der.size())};
  const gnutls_datum_t g_key_der{const_cast<unsigned char*>(leaf.key_der.data()),
                                 static_cast<unsigned int>(leaf.key_der.size())};
  const bool g_ready =
      gnutls_x509_crt_init(&g_cert) >= 0 &&
      gnutls_x509_crt_import(g_cert, &g_cert_der, GNUTLS_X509_FMT_DER) >= 0 &&
      gnutls_privkey_init(&g_key) >= 0 &&
      gnutls_privkey_import_x509_raw(g_key, &g_key_der, GNUTLS_X509_FMT_DER, nullptr, 0) >= 0;
  auto ours = [&] { return ours_round(leaf.cert, leaf.key, content); };
  auto theirs = [&] { return gnutls_round(g_cert, g_key, content); };
  if (leaf.cert == nullptr || leaf.key == nullptr || !g_ready || !ours() || !theirs())
    state.SkipWithError("a signature does not verify");
  else
    time_rounds(state, "vs_gnutls", ours, theirs);
  if (g_key != nullptr) gnutls_privkey_deinit(g_key);
  if (g_cert != nullptr) gnutls_x509_crt_deinit(g_cert);
  ERR_clear_error();
}

bool ours_envelope_round(X509* cert, EVP_PKEY* key, const std::string& content) {
  STACK_OF(X509)* recipients = sk_X509_new_null();
  sk_X509_push(recipients, cert);
  BIO* in = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
  CMS_ContentInfo* cms = CMS_encrypt(recipients, in, EVP_aes_128_cbc(), CMS_BINARY);
  BIO_free(in);
  sk_X509_free(recipients);
  unsigned char* der = nullptr;
  const int len = cms != nullptr ? i2d_CMS_ContentInfo(cms, &der) : 0;
  CMS_ContentInfo_free(cms);
  if (len <= 0) return false;
  const unsigned char* p = der;
  CMS_ContentInfo* back = d2i_CMS_ContentInfo(nullptr, &p, len);
  CRYPTO_free(der, __FILE__, __LINE__);
  BIO* out = BIO_new(BIO_s_mem());
  bool ok = back != nullptr && CMS_decrypt(back, key, cert, nullptr, out, CMS_BINARY) == 1;
  char* plain = nullptr;
  const long plain_len = BIO_get_mem_data(out, &plain);
  ok = ok && plain_len == static_cast<long>(content.size()) &&
       std::memcmp(plain, content.data(), content.size()) == 0;
  BIO_free(out);
  CMS_ContentInfo_free(back);
  return ok;
}

// An NSS database in the certificate folder holding the RSA leaf and its
// key under the name "leaf"; its path, empty if it could not be made.
std::string nss_database() {
  const std::string d = x509_test::fixture_dir();
  const std::string db = d + "bench-nss/";
  const bool made =
      x509_test::run_quiet("rm -rf " + db + " && mkdir -p " + db) &&
      x509_test::run_quiet("certutil -N -d sql:" + db + " --empty-password") &&
      x509_test::run_quiet("certtool --to-p12 --load-privkey " + d +
                           "rsa-leaf-key.pem --load-certificate " + d +
                           "rsa-leaf.pem --p12-name leaf --password bench --outder --outfile " +
                           db + "leaf.p12") &&
      x509_test::run_quiet("pk12util -i " + db + "leaf.p12 -d sql:" + db + " -W bench");
  return made ? db : std::string();
}

void BM_cms_envelope_decrypt(benchmark::State& state) {
  opener_for_benchmark opener;
  if (x509_test::fixture_dir().empty()) {
    state.SkipWithError("no certificates: certtool is missing or failed (tools/setup-deps)");
    return;
  }
  const std::string db = nss_database();
  if (db.empty() || !nss_envelope::open(db, "leaf")) {
    state.SkipWithError("no NSS database: certutil or pk12util is missing (tools/setup-deps)");
    return;
  }
  const std::string content(static_cast<size_t>(state.range(0)), 'x');
  const rsa_leaf leaf;
  auto ours = [&] { return ours_envelope_round(leaf.cert, leaf.key, content); };
  auto theirs = [&] { return nss_envelope::round(content); };
  if (leaf.cert == nullptr || leaf.key == nullptr || !ours() || !theirs())
    state.SkipWithError("a message does not decrypt");
  else
    time_rounds(state, "vs_nss", ours, theirs);
  nss_envelope::close();
  ERR_clear_error();
}

}  // namespace

BENCHMARK(BM_pkcs7_sign_verify)->Arg(1024)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cms_envelope_decrypt)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
QZ_BENCHMARK_MAIN()
