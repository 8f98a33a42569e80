// Costs that must stay linear in the data: small reads and writes
// interleaved on a memory BIO with much unread data behind them, and long
// formatted output. The time per byte should not grow with the size.
#include <benchmark/benchmark.h>

#include <string>

#include "frame/globals.h"
#include "platform/standin.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"

namespace {

struct opener_for_benchmark {
  qz_test::opener_copy copy;
  frame::opener_data_scope scope{copy.base()};
};

// One byte in, one byte out, with range(0) bytes unread.
void mem_bio_interleaved(benchmark::State& state) {
  opener_for_benchmark opener;
  BIO* b = BIO_new(BIO_s_mem());
  std::string unread(static_cast<std::size_t>(state.range(0)), 'u');
  BIO_write(b, unread.data(), static_cast<int>(unread.size()));
  char c = 'x';
  for (auto _ : state) {
    BIO_write(b, &c, 1);
    BIO_read(b, &c, 1);
  }
  state.SetItemsProcessed(state.iterations());
  BIO_free(b);
}
BENCHMARK(mem_bio_interleaved)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

// One BIO_printf of a text of range(0) bytes.
void printf_long_text(benchmark::State& state) {
  opener_for_benchmark opener;
  std::string text(static_cast<std::size_t>(state.range(0)), 't');
  BIO* b = BIO_new(BIO_s_mem());
  for (auto _ : state) {
    BIO_printf(b, "%s", text.c_str());
    BIO_reset(b);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  BIO_free(b);
}
BENCHMARK(printf_long_text)->Arg(1 << 12)->Arg(1 << 18)->Arg(1 << 23);

}  // namespace

BENCHMARK_MAIN();
