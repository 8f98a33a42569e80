// What a plain interface stub costs over a direct call of the operation.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "frame/stubs.h"

namespace {

// Kept out of line, with a memory clobber in the body, so the compiler can neither inline the call
// nor drop it as pure.
[[gnu::noinline]] int operation(int a, int b) {
  benchmark::ClobberMemory();
  return a + b;
}

void direct_call(benchmark::State& state) {
  int a = 1;
  for (auto _ : state) {
    // Each result feeds the next call, so the calls run one after another.
    a = operation(a, 1);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(direct_call);

void through_plain_stub(benchmark::State& state) {
  auto segment = frame::opener_data_segment();
  // aligned_alloc wants a multiple of the alignment: 100 bytes would round up to 128.
  auto* copy = std::aligned_alloc(64, (segment.size() + 63) / 64 * 64);
  std::memcpy(copy, segment.data(), segment.size());
  Interface iface{};
  iface.Data.EnvironmentVector = copy;
  auto* stub = &frame::stubs::forward<&operation>::call;
  // Hides the pointer's value, so the loop makes an indirect call that can't be inlined.
  benchmark::DoNotOptimize(stub);
  int a = 1;
  for (auto _ : state) {
    a = stub(&iface, a, 1);
    benchmark::DoNotOptimize(a);
  }
  std::free(copy);
}
BENCHMARK(through_plain_stub);

}  // namespace

BENCHMARK_MAIN();
