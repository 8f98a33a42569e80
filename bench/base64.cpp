// Base64 throughput: the streaming encoder (64-character lines) and decoder
// over range(0) bytes, beside nettle's codec (its base64 is portable C
// only, so it has a single path). Read the result as ours / nettle of the
// same run: bytes_per_second of the pairs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/opener.h"
#include "crypto/evp/encode_local.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/base64.h>
#endif

namespace {

// Fills each byte from its index modulo 256, so the data starts 7, 138, 13 and is the same on
// every run. Because 131 is odd, each 256-byte stretch holds every byte value once.
std::vector<unsigned char> input(std::size_t n) {
  std::vector<unsigned char> data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
  return data;
}

std::vector<unsigned char> encoded_lines(EVP_ENCODE_CTX* ctx, const std::vector<unsigned char>& data) {
  // A full line turns 48 bytes into 64 characters and a newline, hence 65. The two extra lines
  // leave room for a partial one, and the last byte for the terminating NUL. For 4096 bytes that
  // is 87 * 65 + 1 = 5656, of which 5550 are used.
  std::vector<unsigned char> text((data.size() / 48 + 2) * 65 + 1);
  int n = 0;
  int last = 0;
  // Starting over here lets one context serve every iteration.
  EVP_EncodeInit(ctx);
  EVP_EncodeUpdate(ctx, text.data(), &n, data.data(), static_cast<int>(data.size()));
  EVP_EncodeFinal(ctx, text.data() + n, &last);
  text.resize(static_cast<std::size_t>(n + last));
  return text;
}

void ours_encode(benchmark::State& state) {
  opener_for_benchmark opener;
  EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
  const auto data = input(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(encoded_lines(ctx, data));
  // The rate counts raw bytes, not characters; the decoder does the same.
  state.SetBytesProcessed(state.iterations() * state.range(0));
  EVP_ENCODE_CTX_free(ctx);
}
BENCHMARK(ours_encode)->Arg(1 << 12)->Arg(1 << 20);

void ours_decode(benchmark::State& state) {
  opener_for_benchmark opener;
  EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
  const auto text = encoded_lines(ctx, input(static_cast<std::size_t>(state.range(0))));
  // Four characters give at most three bytes, so the text's own length is enough room.
  std::vector<unsigned char> out(text.size());
  for (auto _ : state) {
    int n = 0;
    EVP_DecodeInit(ctx);
    EVP_DecodeUpdate(ctx, out.data(), &n, text.data(), static_cast<int>(text.size()));
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  EVP_ENCODE_CTX_free(ctx);
}
BENCHMARK(ours_decode)->Arg(1 << 12)->Arg(1 << 20);

#ifdef QZ_HAVE_PEER_NETTLE
void nettle_encode(benchmark::State& state) {
  const auto data = input(static_cast<std::size_t>(state.range(0)));
  // Update writes one unbroken run of characters and final the rest, so the size is the sum of
  // both bounds.
  std::string text(BASE64_ENCODE_LENGTH(data.size()) + BASE64_ENCODE_FINAL_LENGTH, '\0');
  for (auto _ : state) {
    base64_encode_ctx ctx;
    base64_encode_init(&ctx);
    const std::size_t n = base64_encode_update(&ctx, text.data(), data.size(), data.data());
    benchmark::DoNotOptimize(n + base64_encode_final(&ctx, text.data() + n));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(nettle_encode)->Arg(1 << 12)->Arg(1 << 20);

void nettle_decode(benchmark::State& state) {
  const auto data = input(static_cast<std::size_t>(state.range(0)));
  // Without newlines, 4096 bytes become 1366 groups of four, or 5464 characters.
  std::string text(BASE64_ENCODE_RAW_LENGTH(data.size()), '\0');
  base64_encode_raw(text.data(), data.size(), data.data());
  std::vector<uint8_t> out(data.size() + 3);
  for (auto _ : state) {
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    // Set again on each pass, because the call overwrites it with the decoded length.
    std::size_t n = out.size();
    base64_decode_update(&ctx, &n, out.data(), text.size(), text.data());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(nettle_decode)->Arg(1 << 12)->Arg(1 << 20);
#endif

}  // namespace

BENCHMARK_MAIN();
