// Botan's command-line tool as a peer of the tests. The system's Botan
// links a TPM library whose dependencies no test may map, so every run
// puts the tests' stand-in of it (build tree's tpm_standin/) in front.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace qz_test {

// The stand-in beside the test program's folder (tests/../tpm_standin).
inline std::string tpm_standin_dir() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", ec);
  return (program.parent_path().parent_path() / "tpm_standin").string();
}

// The start of a shell command line that runs botan.
inline std::string botan_command() { return "LD_LIBRARY_PATH=" + tpm_standin_dir() + " botan"; }

}  // namespace qz_test
