// SCT validation: SCT_LIST_validate of three SCTs from a P-256 log over one
// certificate, beside three P-256 verifications of the same signed data in
// Botan's base provider, the floor of the work.
#include <benchmark/benchmark.h>
#include <botan/pubkey.h>
#include <botan/x509_key.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "tests/crypto/ct/ct_fixtures.h"
#include "platform/standin.h"
#include "tolvane/ct.h"

namespace {

using ct_test::bytes;

// Appends the low n bytes of v, most significant first, as TLS structures encode integers: v =
// 0x1234 with n = 3 appends 00 12 34. Higher bits are dropped.
void put(bytes& out, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The data a log signed for an X.509 entry.
bytes signed_data(const SCT* sct, const std::string& cert_der) {
  // Version v1 and signature type certificate_timestamp, both 0 in RFC 6962. Every field must
  // match what the log signed byte for byte, or Botan's verification fails and the program aborts.
  bytes out{0, 0};
  put(out, SCT_get_timestamp(sct), 8);
  // Entry type 0 is x509_entry; the certificate follows behind a 3-byte length.
  put(out, 0, 2);
  put(out, cert_der.size(), 3);
  out.insert(out.end(), cert_der.begin(), cert_der.end());
  unsigned char* ext = nullptr;
  const size_t ext_len = SCT_get0_extensions(sct, &ext);
  // The length is written even when there are no extensions, as 00 00.
  put(out, ext_len, 2);
  out.insert(out.end(), ext, ext + ext_len);
  return out;
}

void BM_sct_list_validate(benchmark::State& state) {
  opener_for_benchmark opener;
  const std::string& dir = ct_test::fixtures().dir;
  if (dir.empty()) {
    state.SkipWithError("python3 with pycryptodome and asn1crypto is not installed");
    return;
  }
  // The path loaded below starts with this name, so the assignment has to come before the load.
  standin_set_assign("QZCTBENCH", dir.c_str());
  CTLOG_STORE* store = CTLOG_STORE_new();
  if (CTLOG_STORE_load_file(store, "QZCTBENCH:logs.cnf") != 1) std::abort();
  X509* leaf = ct_test::load_cert("leaf");
  CT_POLICY_EVAL_CTX* ctx = CT_POLICY_EVAL_CTX_new();
  CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(ctx, store);
  CT_POLICY_EVAL_CTX_set1_cert(ctx, leaf);
  const auto scts = ct_test::scts();
  STACK_OF(SCT)* list = sk_SCT_new_null();
  for (const char* name : {"tls_ec", "tls_ec_ext", "tls_ec_ahead"}) {
    SCT* sct = ct_test::decode_sct(scts.at(name));
    SCT_set_source(sct, SCT_SOURCE_TLS_EXTENSION);
    // The list takes over the SCT; SCT_LIST_free at the end releases them together.
    sk_SCT_push(list, sct);
  }
  auto ours = [&] {
    if (SCT_LIST_validate(list, ctx) != 1) std::abort();
  };
  for (auto _ : state) ours();

  const std::string cert_der = ct_test::read_text(dir + "leaf.der");
  const SCT* first = sk_SCT_value(list, 0);
  unsigned char* id = nullptr;
  SCT_get0_log_id(first, &id);
  // The first SCT's log key serves all three signatures, which holds only while they come from one
  // log. The key still belongs to the store and is not freed here.
  EVP_PKEY* log_key = CTLOG_get0_public_key(CTLOG_STORE_get0_log_by_id(store, id, 32));
  unsigned char* spki = nullptr;
  const int spki_len = i2d_PUBKEY(log_key, &spki);
  std::unique_ptr<Botan::Public_Key> botan_key(
      Botan::X509::load_key(std::vector<uint8_t>(spki, spki + spki_len)));
  CRYPTO_free(spki, __FILE__, __LINE__);
  Botan::PK_Verifier verifier(*botan_key, "EMSA1(SHA-256)", Botan::DER_SEQUENCE, "base");
  // Messages and signatures are laid out before timing, so Botan's rounds measure hashing and
  // verification, without the cost of assembling the data.
  std::vector<bytes> messages, signatures;
  for (int i = 0; i < 3; ++i) {
    const SCT* sct = sk_SCT_value(list, i);
    messages.push_back(signed_data(sct, cert_der));
    unsigned char* sig = nullptr;
    const size_t sig_len = SCT_get0_signature(sct, &sig);
    signatures.emplace_back(sig, sig + sig_len);
  }
  report_interleaved(state, "vs_botan", ours, [&] {
    for (size_t i = 0; i < 3; ++i)
      if (!verifier.verify_message(messages[i], signatures[i])) std::abort();
  });
  SCT_LIST_free(list);
  CT_POLICY_EVAL_CTX_free(ctx);
  X509_free(leaf);
  CTLOG_STORE_free(store);
}

}  // namespace

BENCHMARK(BM_sct_list_validate)->Unit(benchmark::kMicrosecond);

QZ_BENCHMARK_MAIN()
