// What the side-by-side benchmarks share: registering a message function
// of each implementation for each message size, the check that every
// implementation gives ours' bytes before anything is timed, and the
// reporter that prints the ratios at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_legend.h"

namespace side_by_side {

// A message function processes data[0, size) in place and, for the AEAD
// and the MAC, writes the 16-byte tag after it. make() does the set-up
// (keys, Botan's feature bits) and returns the message function.
struct agreement_check {
  std::string algorithm, implementation;
  std::function<std::vector<unsigned char>()> run;
};
inline std::vector<agreement_check>& agreement_checks() {
  static std::vector<agreement_check> checks;
  return checks;
}

inline constexpr size_t check_size = 1024;

template <class Sizes, class Make>
void add(const Sizes& message_sizes, const std::string& algorithm,
         const std::string& implementation, Make make) {
  // CBC takes whole blocks: a size between them goes up to the next one.
  const bool whole_blocks = algorithm.find("-CBC") != std::string::npos;
  for (size_t size : message_sizes) {
    if (whole_blocks) size = (size + 15) / 16 * 16;
    const std::string name = algorithm + "/" + implementation + "/" + std::to_string(size);
    benchmark::RegisterBenchmark(name.c_str(), [make, size](benchmark::State& state) {
      auto message = make();
      std::vector<unsigned char> data(size + 16, 0x5a);
      for (auto _ : state) {
        message(data.data(), size);
        benchmark::ClobberMemory();
      }
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    });
  }
  agreement_checks().push_back({algorithm, implementation, [make] {
                                  auto message = make();
                                  std::vector<unsigned char> data(check_size + 16, 0x5a);
                                  message(data.data(), check_size);
                                  return data;
                                }});
}

// benchmark::Initialize with the defaults of a run that compares: nine
// repetitions in random order of 50 ms each (the run takes about as long
// as one of half a second), so that the samples of every implementation
// spread over the same stretch of time and repetition k of each falls in
// the same round; repetitions the caller names win.
inline void initialize(int argc, char** argv) {
  static std::vector<char*> args;
  static char repetitions[] = "--benchmark_repetitions=9";
  static char random_order[] = "--benchmark_enable_random_interleaving=true";
  static char short_repetitions[] = "--benchmark_min_time=0.05";
  bool named = false, timed = false;
  for (int i = 0; i < argc; ++i) {
    args.push_back(argv[i]);
    named = named || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    timed = timed || std::strncmp(argv[i], "--benchmark_min_time", 20) == 0;
  }
  if (!named) {
    args.push_back(repetitions);
    args.push_back(random_order);
    if (!timed) args.push_back(short_repetitions);
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
}

// Every implementation must give ours' bytes before anything is timed.
inline void check_agreement() {
  std::map<std::string, std::vector<unsigned char>> ours;
  for (const auto& c : agreement_checks()) {
    if (c.implementation == "ours") ours[c.algorithm] = c.run();
  }
  bool all_agree = true;
  for (const auto& c : agreement_checks()) {
    const auto reference = ours.find(c.algorithm);
    if (reference == ours.end()) continue;
    if (c.run() != reference->second) {
      std::fprintf(stderr, "%s: %s differs from ours\n", c.algorithm.c_str(),
                   c.implementation.c_str());
      all_agree = false;
    }
  }
  if (!all_agree) std::exit(1);
}

// Keeps every run's time per iteration and prints the ratios after the
// usual output: the median over the repetitions of the ratio within one
// round (repetition k of both), with the lowest and highest round. The
// calling rows compare each way of calling with the direct call.
class ratio_reporter : public bench::legend_reporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times_[run.run_name.str()].push_back(run.GetAdjustedCPUTime());
      }
    }
    legend_reporter::ReportRuns(runs);
  }

  void print_ratios() const {
    // name = algorithm/implementation/size
    std::map<std::string, std::map<size_t, std::map<std::string, std::vector<double>>>> table;
    for (const auto& [name, samples] : times_) {
      const size_t a = name.find('/'), b = name.rfind('/');
      table[name.substr(0, a)][std::stoul(name.substr(b + 1))][name.substr(a + 1, b - a - 1)] =
          samples;
    }
    bool heading = false;
    for (const auto& [algorithm, by_size] : table) {
      for (const auto& [size, by_impl] : by_size) {
        const bool calls = algorithm.rfind("call-", 0) == 0;
        const std::string base = calls ? "direct" : "ours";
        const auto reference = by_impl.find(base);
        // A row needs its reference and something to set beside it.
        if (reference == by_impl.end() || by_impl.size() < 2) continue;
        if (!heading) {
          std::printf(
              "\nvs_<x> per algorithm and size: median of the rounds' "
              "ratios (lowest-highest)\n");
        }
        heading = true;
        std::printf("%-12s %6zu B ", algorithm.c_str(), size);
        for (const auto& [impl, times] : by_impl) {
          if (impl == base) continue;
          // The calling rows read as the direct call's time over the way's.
          std::vector<double> ratios;
          for (size_t k = 0; k < std::min(times.size(), reference->second.size()); ++k) {
            ratios.push_back(calls ? reference->second[k] / times[k]
                                   : times[k] / reference->second[k]);
          }
          std::sort(ratios.begin(), ratios.end());
          const char* label = calls ? "vs_direct" : "vs_";
          std::printf(calls ? "  %s %s %.3f (%.3f-%.3f)" : "  %s%s %.2f (%.2f-%.2f)",
                      calls ? impl.c_str() : label, calls ? label : impl.c_str(),
                      ratios[ratios.size() / 2], ratios.front(), ratios.back());
        }
        std::printf("\n");
      }
    }
  }

 private:
  std::map<std::string, std::vector<double>> times_;
};

// After the registrations: checks that every implementation agrees with
// ours, runs the benchmarks and prints the ratios; main's result.
inline int run_and_report() {
  check_agreement();
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}

}  // namespace side_by_side
