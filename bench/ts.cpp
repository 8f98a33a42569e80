// Time-stamp responses per second beside what one of them cannot do
// without: one RSA-2048 PKCS#1 v1.5 signature with SHA-256 in Botan's
// "base" provider. Each of our rounds answers a SHA-256 request with a
// nonce and a certificate request (TS_RESP_create_response over a memory
// BIO) and encodes the response (i2d_TS_RESP): reading and checking the
// request, the token's contents, its signed attributes with the ESS
// certificate id, the signature. The key is certtool's RSA-2048 leaf in a
// time-stamping certificate, the same key in Botan.
//
// The counter vs_botan_sign is Botan's signature time / our response time
// (below 1: the response costs more than the bare signature), from repeats
// that time ours and Botan's in alternation; responses_per_s is ours.
#include <benchmark/benchmark.h>
#include <botan/auto_rng.h>
#include <botan/pubkey.h>
#include <botan/rsa.h>

#include <cstdlib>
#include <string>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "crypto/ts/ts_support.h"
#include "tolvane/err.h"
#include "tolvane/rsa.h"

namespace {

using ts_test::bytes;

// Our response to request, encoded; empty unless it grants a token.
bytes granted_response(TS_RESP_CTX* ctx, const bytes& request) {
  BIO* in = BIO_new_mem_buf(request.data(), static_cast<int>(request.size()));
  TS_RESP* resp = TS_RESP_create_response(ctx, in);
  BIO_free(in);
  const bool granted =
      resp != nullptr && TS_RESP_get_token(resp) != nullptr &&
      ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(resp))) ==
          TS_STATUS_GRANTED;
  bytes der = granted ? ts_test::encode(resp, i2d_TS_RESP) : bytes{};
  TS_RESP_free(resp);
  return der;
}

void BM_ts_response(benchmark::State& state) {
  opener_for_benchmark opener;
  if (x509_test::fixture_dir().empty()) {
    state.SkipWithError("no certificates: certtool is missing or failed (tools/setup-deps)");
    return;
  }
  const ts_test::tsa_identity tsa = ts_test::make_tsa();
  TS_RESP_CTX* ctx = TS_RESP_CTX_new();
  ASN1_OBJECT* policy = OBJ_txt2obj(ts_test::default_policy, 1);
  const bool ready = TS_RESP_CTX_set_signer_cert(ctx, tsa.cert.get()) == 1 &&
                     TS_RESP_CTX_set_signer_key(ctx, tsa.key.get()) == 1 &&
                     TS_RESP_CTX_set_def_policy(ctx, policy) == 1 &&
                     TS_RESP_CTX_add_md(ctx, EVP_sha256()) == 1;
  ASN1_OBJECT_free(policy);
  const bytes request = ts_test::request_der(ts_test::request_form{});

  const RSA* rsa = EVP_PKEY_get0_RSA(tsa.key.get());
  Botan::secure_vector<uint8_t> key_der(static_cast<size_t>(i2d_RSAPrivateKey(rsa, nullptr)));
  unsigned char* p = key_der.data();
  i2d_RSAPrivateKey(rsa, &p);
  Botan::RSA_PrivateKey botan_key(Botan::AlgorithmIdentifier(), key_der);
  Botan::AutoSeeded_RNG rng;
  Botan::PK_Signer signer(botan_key, rng, "EMSA3(SHA-256)", Botan::IEEE_1363, "base");
  const uint8_t message[32] = {0xAB};

  if (!ready || granted_response(ctx, request).empty()) {
    state.SkipWithError("the responder grants no token");
  } else {
    auto ours = [&] {
      if (granted_response(ctx, request).empty()) std::abort();
    };
    for (auto _ : state) ours();
    report_interleaved(state, "vs_botan_sign", ours, [&] {
      benchmark::DoNotOptimize(signer.sign_message(message, sizeof message, rng));
    });
    state.counters["responses_per_s"] = 1e9 / state.counters["ours_ns"];
  }
  TS_RESP_CTX_free(ctx);
  ERR_clear_error();
}

}  // namespace

BENCHMARK(BM_ts_response)->Unit(benchmark::kMicrosecond);
QZ_BENCHMARK_MAIN()
