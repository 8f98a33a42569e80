// Throughput of the digest cores beside nettle, Botan and libsodium, over
// 16 bytes, 1 KiB and 1 MiB, as one init, update and final each.
//
// Each row times ours, then ours and each peer in alternation
// (bench/interleaved.h), so that a ratio comes from the same moments for
// both. The peers run on their default paths; with --portable, on their
// portable ones (counters vs_<peer>_portable; bench/portable_peers.h).
// libsodium has no portable switch: its column
// is left out of the portable run. Botan is asked for its own
// implementation ("base").
#include <benchmark/benchmark.h>
#include <botan/hash.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <nettle/sha3.h>
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "bench/portable_peers.h"
#include "bench/ratio_legend.h"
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
  std::shared_ptr<Botan::HashFunction> h = Botan::HashFunction::create_or_throw(name, "base");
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

// Ours, then ours in alternation with each peer.
void run(benchmark::State& state, const algorithm& a, std::size_t size, bool portable) {
  unsigned char md[64];
  auto once = [&](const hash_fn& f) {
    return [f, &md, size] {
      f(input().data(), size, md);
      benchmark::DoNotOptimize(md);
    };
  };
  const auto ours = once(a.ours);
  for (auto _ : state) ours();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  const std::string suffix = portable ? "_portable" : "";
  if (a.nettle) report_interleaved(state, "vs_nettle" + suffix, ours, once(a.nettle));
  report_interleaved(state, "vs_botan" + suffix, ours, once(botan_hash(a.botan)));
  if (a.sodium && !portable) report_interleaved(state, "vs_sodium", ours, once(a.sodium));
}

}  // namespace

int main(int argc, char** argv) {
  const bool portable = bench::portable_run(argc, argv);
  if (sodium_init() < 0) return 1;
  // SHA-3 goes through the digest records, which need an opener's data.
  qz_test::opener_copy copy;
  frame::opener_data_scope scope{copy.base()};
  const std::vector<algorithm> all = algorithms();
  for (const auto& a : all)
    for (std::size_t size : sizes) {
      const std::string name = "ours/" + std::string(a.name) + "/" + std::to_string(size);
      benchmark::RegisterBenchmark(name.c_str(), run, a, size, portable);
    }
  benchmark::Initialize(&argc, argv);
  return bench::run_with_legend();
}
