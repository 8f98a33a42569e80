// Throughput of the digest cores beside nettle, Botan and libsodium, over
// 16 bytes, 1 KiB and 1 MiB, as one init, update and final each.
//
// The counters vs_<peer> are throughput ours / peer, measured in the same
// run (above 1: ours is faster). Each peer is measured on its default path
// and on its portable one (vs_<peer>_portable). nettle chooses its path
// once, when it is loaded, from NETTLE_FAT_OVERRIDE, so the portable rates
// of nettle and Botan come from a second copy of this program that it
// starts itself with NETTLE_FAT_OVERRIDE=none and the option --peer-rates;
// that copy also clears Botan's x86 feature bits before Botan's first use.
// libsodium has no portable switch and is measured on its default path.
#include <benchmark/benchmark.h>

#include <botan/cpuid.h>
#include <botan/hash.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <nettle/sha3.h>
#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "bench/ratio_legend.h"
#include "bench/throughput.h"
#include "crypto/blake2/blake2.h"
#include "frame/opener_data.h"
#include "support/opener_fixture.h"
#include "tolvane/evp.h"
#include "tolvane/md5.h"
#include "tolvane/sha.h"

namespace {

using hash_fn = std::function<void(const unsigned char*, std::size_t, unsigned char*)>;

template <class Ctx, class Init, class Update, class Digest>
hash_fn nettle_hash(Init init, Update update, Digest digest, std::size_t md_len) {
  return [=](const unsigned char* p, std::size_t n, unsigned char* md) {
    Ctx c;
    init(&c);
    update(&c, n, p);
    digest(&c, md_len, md);
  };
}

hash_fn botan_hash(const std::string& name) {
  std::shared_ptr<Botan::HashFunction> h = Botan::HashFunction::create_or_throw(name);
  return [h](const unsigned char* p, std::size_t n, unsigned char* md) {
    h->update(p, n);
    h->final(md);
  };
}

struct algorithm {
  const char* name;
  hash_fn ours;
  hash_fn nettle;  // none where nettle lacks the digest
  const char* botan;
  hash_fn sodium;  // only for BLAKE2b
};

std::vector<algorithm> algorithms() {
  return {
      {"SHA-1", [](auto p, auto n, auto md) { SHA1(p, n, md); },
       nettle_hash<sha1_ctx>(sha1_init, sha1_update, sha1_digest, 20), "SHA-1", nullptr},
      {"SHA-256", [](auto p, auto n, auto md) { SHA256(p, n, md); },
       nettle_hash<sha256_ctx>(sha256_init, sha256_update, sha256_digest, 32), "SHA-256", nullptr},
      {"SHA-512", [](auto p, auto n, auto md) { SHA512(p, n, md); },
       nettle_hash<sha512_ctx>(sha512_init, sha512_update, sha512_digest, 64), "SHA-512", nullptr},
      {"SHA3-256",
       [](auto p, auto n, auto md) { EVP_Digest(p, n, md, nullptr, EVP_sha3_256(), nullptr); },
       nettle_hash<sha3_256_ctx>(sha3_256_init, sha3_256_update, sha3_256_digest, 32), "SHA-3(256)",
       nullptr},
      {"BLAKE2b",
       [](auto p, auto n, auto md) {
         BLAKE2B_CTX c;
         BLAKE2b_Init(&c);
         BLAKE2b_Update(&c, p, n);
         BLAKE2b_Final(md, &c);
       },
       nullptr, "BLAKE2b(512)",
       [](auto p, auto n, auto md) { crypto_generichash(md, 64, p, n, nullptr, 0); }},
      {"MD5", [](auto p, auto n, auto md) { MD5(p, n, md); },
       nettle_hash<md5_ctx>(md5_init, md5_update, md5_digest, 16), "MD5", nullptr},
  };
}

constexpr std::size_t sizes[] = {16, 1024, 1 << 20};

const std::vector<unsigned char>& input() {
  static const std::vector<unsigned char> data(sizes[2], 0xa5);
  return data;
}

// Bytes per second: the best of three runs of at least 30 ms each.
double rate(const hash_fn& f, std::size_t size) {
  double best = 0;
  for (int run = 0; run < 3; ++run) best = std::max(best, bytes_per_second(f, input().data(), size, 0.03));
  return best;
}

// Rates keyed by "peer algorithm size".
using rates = std::map<std::string, double>;

std::string key(const std::string& peer, const char* algo, std::size_t size) {
  return peer + " " + algo + " " + std::to_string(size);
}

rates measure_peers(const std::string& suffix) {
  rates r;
  for (const auto& a : algorithms())
    for (std::size_t size : sizes) {
      if (a.nettle) r[key("nettle" + suffix, a.name, size)] = rate(a.nettle, size);
      r[key("botan" + suffix, a.name, size)] = rate(botan_hash(a.botan), size);
    }
  return r;
}

void clear_botan_features() {
  using C = Botan::CPUID;
  for (auto bit : {C::CPUID_SSE2_BIT, C::CPUID_SSSE3_BIT, C::CPUID_SSE41_BIT, C::CPUID_SSE42_BIT,
                   C::CPUID_AVX2_BIT, C::CPUID_AVX512F_BIT, C::CPUID_AVX512DQ_BIT,
                   C::CPUID_AVX512BW_BIT, C::CPUID_AVX512_ICL_BIT, C::CPUID_AESNI_BIT,
                   C::CPUID_CLMUL_BIT, C::CPUID_SHA_BIT, C::CPUID_BMI1_BIT, C::CPUID_BMI2_BIT,
                   C::CPUID_ADX_BIT})
    C::clear_cpuid_bit(bit);
}

// The portable rates, from a copy of this program started with nettle's
// override in its environment.
rates portable_peer_rates() {
  rates r;
  std::string command = "NETTLE_FAT_OVERRIDE=none /proc/" + std::to_string(getpid()) +
                        "/exe --peer-rates";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return r;
  char peer[64], algo[64];
  std::size_t size;
  double value;
  while (std::fscanf(child, "%63s %63s %zu %lf", peer, algo, &size, &value) == 4)
    r[key(peer, algo, size)] = value;
  pclose(child);
  return r;
}

// Every peer's rates, measured once, when the first of our benchmarks runs
// (a filter that selects none of them measures nothing).
const rates& peer_rates() {
  static const rates measured = [] {
    rates r = portable_peer_rates();
    for (const auto& [k, v] : measure_peers("")) r[k] = v;
    for (const auto& a : algorithms())
      for (std::size_t size : sizes)
        if (a.sodium) r[key("sodium", a.name, size)] = rate(a.sodium, size);
    return r;
  }();
  return measured;
}

void run_ours(benchmark::State& state, const hash_fn& f, const char* algo, std::size_t size) {
  std::map<std::string, double> peers;
  for (const char* p : {"nettle", "nettle_portable", "botan", "botan_portable", "sodium"})
    if (auto it = peer_rates().find(key(p, algo, size)); it != peer_rates().end()) peers[p] = it->second;
  unsigned char md[64];
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    f(input().data(), size, md);
    benchmark::DoNotOptimize(md);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double bytes = static_cast<double>(state.iterations()) * static_cast<double>(size);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  for (const auto& [name, peer_rate] : peers)
    if (peer_rate > 0 && seconds > 0) state.counters["vs_" + name] = bytes / seconds / peer_rate;
}

void run_peer(benchmark::State& state, const hash_fn& f, std::size_t size) {
  unsigned char md[64];
  for (auto _ : state) {
    f(input().data(), size, md);
    benchmark::DoNotOptimize(md);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// The Keccak digests beside Botan's portable path, timed interleaved: the
// portable rates above come from another process, measured at another
// moment. Botan's feature bits are cleared for the comparison only.
void run_keccak_interleaved(benchmark::State& state, const hash_fn& ours,
                            const std::string& botan_name, std::size_t size) {
  unsigned char md[64];
  const hash_fn botan = botan_hash(botan_name);
  auto ours_once = [&] {
    ours(input().data(), size, md);
    benchmark::DoNotOptimize(md);
  };
  auto botan_once = [&] {
    botan(input().data(), size, md);
    benchmark::DoNotOptimize(md);
  };
  for (auto _ : state) ours_once();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  clear_botan_features();
  report_interleaved(state, "vs_botan_portable", ours_once, botan_once);
  Botan::CPUID::initialize();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--peer-rates") == 0) {
    clear_botan_features();
    for (const auto& [k, v] : measure_peers("_portable")) std::printf("%s %.0f\n", k.c_str(), v);
    return 0;
  }
  if (sodium_init() < 0) return 1;
  // SHA-3 goes through the digest records, which need an opener's data.
  qz_test::opener_copy copy;
  frame::opener_data_scope scope{copy.base()};
  for (const auto& a : algorithms())
    for (std::size_t size : sizes) {
      std::string suffix = std::string(a.name) + "/" + std::to_string(size);
      benchmark::RegisterBenchmark(("ours/" + suffix).c_str(), run_ours, a.ours, a.name, size);
      if (a.nettle)
        benchmark::RegisterBenchmark(("nettle/" + suffix).c_str(), run_peer, a.nettle, size);
      benchmark::RegisterBenchmark(("botan/" + suffix).c_str(), run_peer, botan_hash(a.botan), size);
      if (a.sodium)
        benchmark::RegisterBenchmark(("sodium/" + suffix).c_str(), run_peer, a.sodium, size);
    }
  const hash_fn sha3_256 = [](auto p, auto n, auto md) {
    EVP_Digest(p, n, md, nullptr, EVP_sha3_256(), nullptr);
  };
  const hash_fn shake128 = [](auto p, auto n, auto md) {
    EVP_Digest(p, n, md, nullptr, EVP_shake128(), nullptr);
  };
  for (std::size_t size : {sizes[1], sizes[2]}) {
    const std::string suffix = "/" + std::to_string(size);
    benchmark::RegisterBenchmark(("interleaved/SHA3-256" + suffix).c_str(), run_keccak_interleaved,
                                 sha3_256, "SHA-3(256)", size);
    benchmark::RegisterBenchmark(("interleaved/SHAKE128" + suffix).c_str(), run_keccak_interleaved,
                                 shake128, "SHAKE-128(128)", size);
  }
  benchmark::Initialize(&argc, argv);
  return bench::run_with_legend();
}
