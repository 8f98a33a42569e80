// Fuzz target of the object store's file loader: the input is a file,
// opened through the store and loaded to its end; every object delivered
// is released again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  static const std::string folder = [] {
    char pattern[] = "/tmp/qz_store_fuzz_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    standin_set_assign("QZFUZZ", pattern);
    std::atexit([] { std::system(("rm -rf " + folder).c_str()); });
    return std::string(pattern);
  }();
  frame::opener_data_scope scope(opener->base());
  std::FILE* f = std::fopen((folder + "/input").c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  TOLV_STORE_CTX* ctx = TOLV_STORE_open("QZFUZZ:input", nullptr, nullptr, nullptr, nullptr);
  if (ctx != nullptr) {
    for (int i = 0; i < 16 && !TOLV_STORE_eof(ctx); ++i) {
      TOLV_STORE_INFO* info = TOLV_STORE_load(ctx);
      if (info == nullptr && TOLV_STORE_error(ctx)) break;
      TOLV_STORE_INFO_free(info);
    }
    TOLV_STORE_close(ctx);
  }
  ERR_clear_error();
  return 0;
}
