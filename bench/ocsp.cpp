// Reading and verifying OCSP responses beside GnuTLS: the stored responses
// of GnuTLS's own tests, one signed by the issuing CA and one by a
// responder it delegated to, both carrying the signer. Ours decodes the
// response and its basic response and runs OCSP_basic_verify against a
// store holding the CA and its root, at the time the responses were made;
// GnuTLS imports the response (gnutls_ocsp_resp_import) and verifies it
// against the CA (gnutls_ocsp_resp_verify_direct, time checks off, as the
// responder certificates have expired since). Before timing, both must
// accept each response.
//
// The counter vs_gnutls is GnuTLS's time / ours (above 1: ours is faster),
// from repeats that time ours and GnuTLS in alternation.
#include "tolvane/ocsp.h"

#include <benchmark/benchmark.h>
#include <gnutls/gnutls.h>
#include <gnutls/ocsp.h>
#include <gnutls/x509.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"

namespace {

const std::string set_dir =
    std::string(QZ_VECTORS_DIR) + "/pki/gnutls/tests/ocsp-tests/signer-verify/";
constexpr time_t made_at = 1626202800;  // 2021-07-13 19:00 UTC

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

X509_STORE* trust_store(const std::string& pem) {
  X509_STORE* st = X509_STORE_new();
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  while (X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(st, x);
    X509_free(x);
  }
  BIO_free(bio);
  ERR_clear_error();
  X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(st), made_at);
  return st;
}

bool ours_verify(const std::string& der, X509_STORE* st) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  OCSP_RESPONSE* resp = d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(der.size()));
  OCSP_BASICRESP* bs = resp != nullptr ? OCSP_response_get1_basic(resp) : nullptr;
  const bool ok = bs != nullptr && OCSP_basic_verify(bs, nullptr, st, 0) == 1;
  OCSP_BASICRESP_free(bs);
  OCSP_RESPONSE_free(resp);
  return ok;
}

bool gnutls_verify(const gnutls_datum_t& data, gnutls_x509_crt_t issuer) {
  gnutls_ocsp_resp_t resp = nullptr;
  if (gnutls_ocsp_resp_init(&resp) < 0) return false;
  unsigned int verify = 1;
  const bool ok = gnutls_ocsp_resp_import(resp, &data) >= 0 &&
                  gnutls_ocsp_resp_verify_direct(resp, issuer, &verify,
                                                 GNUTLS_VERIFY_DISABLE_TIME_CHECKS) >= 0 &&
                  verify == 0;
  gnutls_ocsp_resp_deinit(resp);
  return ok;
}

void BM_ocsp_verify(benchmark::State& state, const char* response) {
  opener_for_benchmark opener;
  const std::string der = file_text(set_dir + response);
  const std::string trust = file_text(set_dir + "trust.pem");
  X509_STORE* st = trust_store(trust);
  // The first certificate of the trust file is the issuing CA.
  gnutls_x509_crt_t issuer = nullptr;
  gnutls_x509_crt_init(&issuer);
  const gnutls_datum_t pem{reinterpret_cast<unsigned char*>(const_cast<char*>(trust.data())),
                           static_cast<unsigned int>(trust.size())};
  const gnutls_datum_t data{reinterpret_cast<unsigned char*>(const_cast<char*>(der.data())),
                            static_cast<unsigned int>(der.size())};
  if (gnutls_x509_crt_import(issuer, &pem, GNUTLS_X509_FMT_PEM) < 0 || !ours_verify(der, st) ||
      !gnutls_verify(data, issuer)) {
    state.SkipWithError("a response does not verify");
  } else {
    auto ours = [&] {
      if (!ours_verify(der, st)) std::abort();
    };
    for (auto _ : state) ours();
    report_interleaved(state, "vs_gnutls", ours, [&] {
      if (!gnutls_verify(data, issuer)) std::abort();
    });
  }
  gnutls_x509_crt_deinit(issuer);
  X509_STORE_free(st);
  ERR_clear_error();
}

}  // namespace

BENCHMARK_CAPTURE(BM_ocsp_verify, ca_signed, "response-ca.der")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ocsp_verify, delegated, "response-delegated.der")
    ->Unit(benchmark::kMicrosecond);
QZ_BENCHMARK_MAIN()
