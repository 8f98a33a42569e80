// Makes certtool's certificates beside the measuring programs when they are
// built, so that the first counted handshake finds them made. Without
// certtool it says so and the build goes on: the handshake rows then fail
// when they run.
#include <cstdio>

#include "tests/crypto/x509/certtool_fixtures.h"

int main() {
  if (x509_test::fixture_dir().empty()) {
    std::fprintf(stderr, "warning: certtool's certificates could not be made (tools/setup-deps)\n");
  }
  return 0;
}
