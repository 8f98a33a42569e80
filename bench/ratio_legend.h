// The one ratio convention of the benchmarks that compare: a ratio vs_<x>
// is our speed as a multiple of x's on the same work (x's time over ours),
// so above 1 ours is faster. The legend says so once per program, after
// the run's context and before the first result, in the output that
// --benchmark_format and --benchmark_color choose.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace bench {

inline constexpr const char ratio_legend[] =
    "vs_<x>: our speed as a multiple of x's on the same work (x's time / ours; above 1: ours is faster)";

class legend_reporter : public benchmark::BenchmarkReporter {
 public:
  legend_reporter() : shown_(benchmark::CreateDefaultDisplayReporter()) {}

  bool ReportContext(const Context& context) override {
    shown_->SetOutputStream(&GetOutputStream());
    shown_->SetErrorStream(&GetErrorStream());
    const bool go_on = shown_->ReportContext(context);
    // Beside the context, so that a machine-readable output stays clean.
    GetErrorStream() << ratio_legend << '\n';
    return go_on;
  }
  void ReportRuns(const std::vector<Run>& runs) override { shown_->ReportRuns(runs); }
  void Finalize() override { shown_->Finalize(); }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> shown_;
};

// Benchmarks too long for a default run or a family's run (a single
// iteration of seconds to minutes): registered only when --benchmark_filter
// holds their keyword and matches their name.
struct named_only_benchmark {
  const char* name;
  const char* keyword;
  void (*run)(benchmark::State&);
};

inline std::vector<named_only_benchmark>& named_only_benchmarks() {
  static std::vector<named_only_benchmark> all;
  return all;
}

inline bool add_named_only(const char* name, const char* keyword, void (*run)(benchmark::State&)) {
  named_only_benchmarks().push_back({name, keyword, run});
  return true;
}

#define QZ_BENCHMARK_NAMED_ONLY(fn, keyword) \
  [[maybe_unused]] const bool fn##_named_only = bench::add_named_only(#fn, keyword, fn)

inline void register_named_only() {
  const std::string filter = benchmark::GetBenchmarkFilter();
  for (const auto& b : named_only_benchmarks()) {
    if (filter.find(b.keyword) != std::string::npos && std::regex_search(b.name, std::regex(filter))) {
      benchmark::RegisterBenchmark(b.name, b.run)->Iterations(1)->Unit(benchmark::kSecond);
    }
  }
}

// After Initialize and the registrations: runs what the filter selects.
// The registered benchmarks go before main returns: those of the peers
// hold the peers' objects, which need the peers' libraries still whole.
inline int run_with_legend() {
  register_named_only();
  legend_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::ClearRegisteredBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench

// BENCHMARK_MAIN with the legend.
#define QZ_BENCHMARK_MAIN()                                               \
  int main(int argc, char** argv) {                                       \
    benchmark::Initialize(&argc, argv);                                   \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;     \
    return bench::run_with_legend();                                      \
  }
