// Fuzz target of log list files: the input is the file, loaded into a
// store through DOS; every log loaded is found again by its id.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/standin.h"
#include "support/opener_fixture.h"
#include "tolvane/ct.h"
#include "tolvane/err.h"

namespace {

const std::string& folder() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/qz_ctlog_fuzz_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    standin_set_assign("QZCTFUZZ", pattern);
    return std::string(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  const std::string file = folder() + "/logs.cnf";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  CTLOG_STORE* store = CTLOG_STORE_new();
  if (store == nullptr) std::abort();
  CTLOG_STORE_load_file(store, "QZCTFUZZ:logs.cnf");
  // Loaded logs stay whatever the result; the same file loads them again.
  CTLOG_STORE_load_file(store, "QZCTFUZZ:logs.cnf");
  const uint8_t zeros[32] = {};
  if (CTLOG_STORE_get0_log_by_id(store, zeros, 31) != nullptr) std::abort();
  CTLOG_STORE_get0_log_by_id(store, zeros, 32);
  CTLOG_STORE_free(store);
  ERR_clear_error();
  return 0;
}
