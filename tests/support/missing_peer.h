// A peer of the tests (a tool or library of tools/setup-deps) that is not
// installed: the test is skipped, or, under CI (environment CI=true),
// where tools/setup-deps has installed every peer, it fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace qz_test {

inline bool peers_required() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

inline std::string missing_peer_message(const std::string& peer) {
  return peer + " is not installed (tools/setup-deps installs it)";
}

// For a check inside a test that goes on without it: whether the peer is
// there; a missing one is a failure under CI.
inline bool peer_at_hand(bool found, const std::string& peer) {
  if (!found && peers_required()) ADD_FAILURE() << missing_peer_message(peer);
  return found;
}

// Whether the program is on the path. Under qemu-user, std::system starts
// the host's shell and tools.
inline bool program_at_hand(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace qz_test

// Ends the test when its peer is not there (found false): skipped, or
// failed under CI.
#define QZ_REQUIRE_PEER(found, peer)                                          \
  do {                                                                        \
    if (!(found)) {                                                           \
      if (qz_test::peers_required())                                          \
        GTEST_FAIL() << qz_test::missing_peer_message(peer);                  \
      GTEST_SKIP() << qz_test::missing_peer_message(peer);                    \
    }                                                                         \
  } while (0)
