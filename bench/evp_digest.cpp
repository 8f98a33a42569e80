// SHA-256 through a digest context (init, update, final on a context that
// is reused, as the TLS and MAC code use it) beside the direct core, beside
// nettle on its default path and beside Botan on its default and on its
// portable path, at 16, 256, 1350 and 16384 bytes.
//
// The contenders are measured interleaved, round by round, in one process,
// so that a noisy neighbour on these shared machines hits them alike; the
// best rate of each is kept. The counters of evp/SHA-256/<size> are the
// context's rate over the core's (vs_core, the layer's overhead: 1 is
// none), nettle's, Botan's and Botan's portable one's (above 1: ours is
// faster). Botan
// chooses its SHA-256 code per call, so its portable runs clear its CPU
// feature bits and restore them afterwards.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_legend.h"
#include "bench/throughput.h"
#include "frame/opener_data.h"
#include "support/opener_fixture.h"
#include "tolvane/evp.h"
#include "tolvane/sha.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/sha2.h>
#endif
#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/cpuid.h>
#include <botan/hash.h>
#endif

namespace {

constexpr std::size_t sizes[] = {16, 256, 1350, 16384};

const std::vector<unsigned char>& input() {
  static const std::vector<unsigned char> data(16384, 0xa5);
  return data;
}

using digest_fn = std::function<void(const unsigned char*, std::size_t, unsigned char*)>;

struct contender {
  std::string name;
  digest_fn run;
  bool portable = false;  // Botan without its CPU features
};

std::vector<contender> contenders(EVP_MD_CTX* ctx) {
  std::vector<contender> list = {
      {"evp",
       [ctx](const unsigned char* p, std::size_t n, unsigned char* md) {
         EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
         EVP_DigestUpdate(ctx, p, n);
         EVP_DigestFinal_ex(ctx, md, nullptr);
       }},
      {"core",
       [](const unsigned char* p, std::size_t n, unsigned char* md) {
         SHA256_CTX c;
         SHA256_Init(&c);
         SHA256_Update(&c, p, n);
         SHA256_Final(md, &c);
       }},
  };
#ifdef QZ_HAVE_PEER_NETTLE
  list.push_back({"nettle", [](const unsigned char* p, std::size_t n, unsigned char* md) {
                    sha256_ctx c;
                    sha256_init(&c);
                    sha256_update(&c, n, p);
                    sha256_digest(&c, SHA256_DIGEST_SIZE, md);
                  }});
#endif
#ifdef QZ_HAVE_PEER_BOTAN
  std::shared_ptr<Botan::HashFunction> botan = Botan::HashFunction::create_or_throw("SHA-256", "base");
  const digest_fn botan_run = [botan](const unsigned char* p, std::size_t n, unsigned char* md) {
    botan->update(p, n);
    botan->final(md);
  };
  list.push_back({"botan", botan_run});
  list.push_back({"botan_portable", botan_run, true});
#endif
  return list;
}

void portable_botan([[maybe_unused]] bool on) {
#ifdef QZ_HAVE_PEER_BOTAN
  using C = Botan::CPUID;
  if (!on) {
    C::initialize();
    return;
  }
  for (auto bit : {C::CPUID_SSE2_BIT, C::CPUID_SSSE3_BIT, C::CPUID_SSE41_BIT, C::CPUID_SSE42_BIT,
                   C::CPUID_AVX2_BIT, C::CPUID_AVX512F_BIT, C::CPUID_BMI1_BIT, C::CPUID_BMI2_BIT,
                   C::CPUID_SHA_BIT})
    C::clear_cpuid_bit(bit);
#endif
}

// Best rate of each contender over interleaved rounds.
std::map<std::string, double> interleaved_rates(const std::vector<contender>& list,
                                                std::size_t size) {
  std::map<std::string, double> best;
  for (int round = 0; round < 5; ++round) {
    for (const contender& c : list) {
      if (c.portable) portable_botan(true);
      best[c.name] = std::max(best[c.name], bytes_per_second(c.run, input().data(), size, 0.02));
      if (c.portable) portable_botan(false);
    }
  }
  return best;
}

// The contenders' rates are measured once per size, when its benchmark
// first runs (a filter that selects none measures nothing).
void run_evp(benchmark::State& state, const std::vector<contender>& list, std::size_t size) {
  static std::map<std::size_t, std::map<std::string, double>> measured;
  auto found = measured.find(size);
  if (found == measured.end()) found = measured.emplace(size, interleaved_rates(list, size)).first;
  std::map<std::string, double>& rates = found->second;
  const digest_fn& evp = list[0].run;
  unsigned char md[32];
  for (auto _ : state) {
    evp(input().data(), size, md);
    benchmark::DoNotOptimize(md);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  for (const auto& [name, r] : rates) {
    if (name != "evp" && r > 0) state.counters["vs_" + name] = rates["evp"] / r;
  }
}

}  // namespace

int main(int argc, char** argv) {
  qz_test::opener_copy copy;
  frame::opener_data_scope scope{copy.base()};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) return 1;
  {
    const std::vector<contender> list = contenders(ctx);
    for (std::size_t size : sizes) {
      benchmark::RegisterBenchmark(("evp/SHA-256/" + std::to_string(size)).c_str(), run_evp, list, size);
    }
    benchmark::Initialize(&argc, argv);
    bench::run_with_legend();
  }
  EVP_MD_CTX_free(ctx);
  return 0;
}
