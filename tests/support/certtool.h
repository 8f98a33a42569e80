// GnuTLS's certtool as a peer of the tests: the DER output of one run.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qz_test {

// Empty when certtool fails (whether it is installed, the test asks
// first: support/missing_peer.h). Under qemu-user the host runs it.
inline std::vector<unsigned char> certtool_der(const std::string& arguments) {
  char pattern[] = "/tmp/qz_certtool_XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) return {};
  close(fd);
  const std::string command =
      "certtool " + arguments + " --outder --outfile " + pattern + " >/dev/null 2>&1";
  std::vector<unsigned char> out;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(pattern, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(pattern);
  return out;
}

}  // namespace qz_test
