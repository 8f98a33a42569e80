// The certificates of the benchmarks' pairs: certtool's CA and leaf of a
// key kind ("rsa": RSA-2048, "ecdsa": P-256), made once per build tree
// beside the program (tests/crypto/x509/certtool_fixtures.h).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/tls_pair_ours.h"
#include "tests/crypto/x509/certtool_fixtures.h"

namespace tls_bench {

inline certificates certtool_certificates(const std::string& kind) {
  if (x509_test::fixture_dir().empty()) {
    std::fprintf(stderr, "no certificates: certtool is missing or failed (tools/setup-deps)\n");
    std::exit(1);
  }
  certificates c{x509_test::fixture(kind, "ca"), x509_test::fixture(kind, "leaf"),
                 x509_test::fixture(kind, "leaf-key")};
  require(!c.ca.empty() && !c.leaf.empty() && !c.leaf_key.empty(), "certtool's certificates");
  return c;
}

}  // namespace tls_bench
