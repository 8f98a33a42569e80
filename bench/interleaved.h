// Ours beside a peer in one process: each repeat times a batch of ours and
// a batch of the peer back to back, so that whatever else the machine does
// falls on both alike, and the ratio peer time / our time (above 1: ours is
// faster) is reported as its median with the lowest and highest repeat.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

template <class F>
double seconds_for_batch(const F& f, std::int64_t batch) {
  auto start = std::chrono::steady_clock::now();
  for (std::int64_t i = 0; i < batch; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Calls of f that take about a millisecond.
template <class F>
std::int64_t batch_of_a_millisecond(const F& f) {
  std::int64_t batch = 1;
  while (batch < (std::int64_t{1} << 30) && seconds_for_batch(f, batch) < 1e-3) batch *= 2;
  return batch;
}

// Sets the counters <name>, <name>_low and <name>_high; also the time of
// ours per call, from the same repeats.
template <class Ours, class Peer>
void report_interleaved(benchmark::State& state, const std::string& name, const Ours& ours,
                        const Peer& peer, int repeats = 11) {
  std::int64_t batch = batch_of_a_millisecond(ours);
  std::vector<double> ratios;
  double ours_total = 0;
  for (int r = 0; r < repeats; ++r) {
    double t_ours = seconds_for_batch(ours, batch);
    double t_peer = seconds_for_batch(peer, batch);
    ours_total += t_ours;
    ratios.push_back(t_peer / t_ours);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters[name] = ratios[ratios.size() / 2];
  state.counters[name + "_low"] = ratios.front();
  state.counters[name + "_high"] = ratios.back();
  state.counters["ours_ns"] = 1e9 * ours_total / static_cast<double>(batch * repeats);
}
