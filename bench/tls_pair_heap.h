// Heap bytes held by idle connections of our pair and of the GnuTLS pair
// after their handshakes, their transport taken away: ours counted by the
// library's allocation hooks and as the C heap's delta, GnuTLS as the C
// heap's delta. And the second run of a program with GnuTLS on its
// portable path.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/tls_pair_gnutls.h"
#include "bench/tls_pair_ours.h"
#include "tolvane/crypto.h"

namespace tls_bench {

// The library's live heap bytes, through its allocation hooks: each block
// carries its size ahead of it.
struct heap_count {
  static inline long long live_bytes = 0;
  static constexpr size_t header = 16;

  static void* allocate(size_t size, const char*, int) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + header));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<size_t*>(block) = size;
    live_bytes += static_cast<long long>(size);
    return block + header;
  }
  static void* reallocate(void* p, size_t size, const char* file, int line) {
    if (p == nullptr) return allocate(size, file, line);
    auto* block = static_cast<unsigned char*>(p) - header;
    const size_t old = *reinterpret_cast<size_t*>(block);
    auto* moved = static_cast<unsigned char*>(std::realloc(block, size + header));
    if (moved == nullptr) return nullptr;
    *reinterpret_cast<size_t*>(moved) = size;
    live_bytes += static_cast<long long>(size) - static_cast<long long>(old);
    return moved + header;
  }
  static void release(void* p, const char*, int) {
    if (p == nullptr) return;
    auto* block = static_cast<unsigned char*>(p) - header;
    live_bytes -= static_cast<long long>(*reinterpret_cast<size_t*>(block));
    std::free(block);
  }

  // Puts the hooks in place: false when the library has allocated already.
  static bool install() { return CRYPTO_set_mem_functions(allocate, reallocate, release) == 1; }
};

inline long long c_heap_in_use() { return static_cast<long long>(mallinfo2().uordblks); }

inline constexpr int idle_connections = 64;

// Heap bytes per connection of each role.
struct per_role {
  double client, server;
};

// Ours: every pair made and idle, then the servers freed, then the clients.
inline void idle_ours(const ours_pair& ours, bool free_buffers, per_role& counted, per_role& heap) {
  std::vector<std::pair<SSL*, SSL*>> pairs;
  pairs.reserve(idle_connections);
  const long long counted_before = heap_count::live_bytes, heap_before = c_heap_in_use();
  for (int i = 0; i < idle_connections; ++i) {
    auto [client, server] = ours.connect();
    // The transport goes: it is no part of the connection.
    SSL_set_bio(client, nullptr, nullptr);
    SSL_set_bio(server, nullptr, nullptr);
    if (free_buffers) {
      require(SSL_free_buffers(client) == 1 && SSL_free_buffers(server) == 1, "SSL_free_buffers");
    }
    pairs.emplace_back(client, server);
  }
  const long long counted_all = heap_count::live_bytes, heap_all = c_heap_in_use();
  for (auto& p : pairs) SSL_free(p.second);
  const long long counted_clients = heap_count::live_bytes, heap_clients = c_heap_in_use();
  for (auto& p : pairs) SSL_free(p.first);
  counted = {static_cast<double>(counted_clients - counted_before) / idle_connections,
             static_cast<double>(counted_all - counted_clients) / idle_connections};
  heap = {static_cast<double>(heap_clients - heap_before) / idle_connections,
          static_cast<double>(heap_all - heap_clients) / idle_connections};
}

inline per_role idle_gnutls(const gnutls_pair& peer) {
  std::vector<std::unique_ptr<gnutls_pair::connection>> pairs;
  for (int i = 0; i < idle_connections; ++i)
    pairs.push_back(std::make_unique<gnutls_pair::connection>());
  const long long before = c_heap_in_use();
  for (auto& c : pairs) {
    peer.connect(*c);
    c->release_pipe();
  }
  const long long all = c_heap_in_use();
  for (auto& c : pairs) gnutls_pair::connection::close(c->server);
  const long long clients = c_heap_in_use();
  for (auto& c : pairs) gnutls_pair::connection::close(c->client);
  return {static_cast<double>(clients - before) / idle_connections,
          static_cast<double>(all - clients) / idle_connections};
}

// The idle rows' loop: both pairs' heap per connection as counters, ours
// also with the buffers freed and, when the library's allocation hooks are
// in, as the library counts it.
inline void count_idle_heap(benchmark::State& state, const ours_pair& ours,
                            const gnutls_pair& peer, bool hooks) {
  for (auto _ : state) {
    per_role counted{}, heap{}, counted_freed{}, heap_freed{};
    idle_ours(ours, false, counted, heap);
    idle_ours(ours, true, counted_freed, heap_freed);
    const per_role gnutls = idle_gnutls(peer);
    if (hooks) {
      state.counters["ours_client_B"] = counted.client;
      state.counters["ours_server_B"] = counted.server;
      state.counters["ours_freed_client_B"] = counted_freed.client;
      state.counters["ours_freed_server_B"] = counted_freed.server;
    }
    state.counters["ours_heap_client_B"] = heap.client;
    state.counters["ours_heap_server_B"] = heap.server;
    state.counters["ours_heap_freed_client_B"] = heap_freed.client;
    state.counters["ours_heap_freed_server_B"] = heap_freed.server;
    state.counters["gnutls_heap_client_B"] = gnutls.client;
    state.counters["gnutls_heap_server_B"] = gnutls.server;
  }
}

// The same run again with GnuTLS on its portable path, unless this is that
// run or the arguments only list the benchmarks.
inline void run_again_on_the_portable_path(char** argv) {
  if (std::getenv("NETTLE_FAT_OVERRIDE") != nullptr) return;
  for (char** arg = argv; *arg != nullptr; ++arg) {
    if (std::strncmp(*arg, "--benchmark_list_tests", 22) == 0) return;
  }
  std::printf(
      "\nGnuTLS on its portable path (NETTLE_FAT_OVERRIDE=none GNUTLS_CPUID_OVERRIDE=0x1):\n");
  std::fflush(stdout);
  setenv("NETTLE_FAT_OVERRIDE", "none", 1);
  setenv("GNUTLS_CPUID_OVERRIDE", "0x1", 1);
  execv("/proc/self/exe", argv);
  std::perror("execv");
}

}  // namespace tls_bench
