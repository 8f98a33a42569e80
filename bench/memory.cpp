// The library's allocator (CRYPTO_malloc and CRYPTO_free through the
// opener's pool and its semaphore), and the stand-in's pool alone
// (AllocPooled and FreePooled), beside the C library's malloc and free,
// for block sizes below the pool's threshold and above it. Each call pair
// frees what it took, with a few blocks held so that the pool is not empty.
// The library serves programs of several tasks: the _two_tasks runs keep a
// second thread alive, since the C library's locks skip their bus lock
// while a process has only one thread.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "bench/interleaved.h"
#include "bench/opener.h"
#include "bench/ratio_legend.h"
#include "platform/exec_calls.h"
#include "platform/pools.h"
#include "platform/standin.h"
#include "tolvane/crypto.h"

namespace {

void libc_malloc_free(size_t size) {
  void* p = std::malloc(size);
  benchmark::DoNotOptimize(p);
  std::free(p);
}

// A thread that waits, doing nothing, for as long as the record lives.
class second_task {
 public:
  second_task() : thread_([stop = stop_.get_future()] { stop.wait(); }) {}
  ~second_task() {
    stop_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> stop_;
  std::thread thread_;
};

void BM_malloc_free(benchmark::State& state) {
  opener_for_benchmark opener;
  auto size = static_cast<size_t>(state.range(0));
  void* held_ours[8];
  void* held_libc[8];
  for (int i = 0; i < 8; ++i) {
    held_ours[i] = CRYPTO_malloc(size, __FILE__, __LINE__);
    held_libc[i] = std::malloc(size);
  }
  auto ours = [&] {
    void* p = CRYPTO_malloc(size, __FILE__, __LINE__);
    benchmark::DoNotOptimize(p);
    CRYPTO_free(p, __FILE__, __LINE__);
  };
  auto libc = [&] { libc_malloc_free(size); };
  for (auto _ : state) ours();
  report_interleaved(state, "vs_libc", ours, libc);
  for (int i = 0; i < 8; ++i) {
    CRYPTO_free(held_ours[i], __FILE__, __LINE__);
    std::free(held_libc[i]);
  }
}

void BM_pooled(benchmark::State& state) {
  const TagItem tags[] = {{ASOPOOL_Puddle, 8192}, {ASOPOOL_Threshold, 4096}, {TAG_DONE, 0}};
  APTR pool = standin::create_pool(tags);
  auto size = static_cast<uint32>(state.range(0));
  void* held[8];
  for (void*& block : held) block = standin::exec_alloc_pooled(nullptr, pool, size);
  auto ours = [&] {
    void* p = standin::exec_alloc_pooled(nullptr, pool, size);
    benchmark::DoNotOptimize(p);
    standin::exec_free_pooled(nullptr, pool, p, size);
  };
  auto libc = [&] { libc_malloc_free(size); };
  for (auto _ : state) ours();
  report_interleaved(state, "vs_libc", ours, libc);
  standin::delete_pool(pool);
}

}  // namespace

BENCHMARK(BM_pooled)->Arg(16)->Arg(256)->Arg(4000)->Arg(16384);
BENCHMARK(BM_malloc_free)->Arg(16)->Arg(256)->Arg(4000)->Arg(16384);

void BM_malloc_free_two_tasks(benchmark::State& state) {
  second_task other;
  BM_malloc_free(state);
}
BENCHMARK(BM_malloc_free_two_tasks)->Arg(16)->Arg(256)->Arg(4000)->Arg(16384);
QZ_BENCHMARK_MAIN()
