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
  // The folder outlives every exit handler: a plain array, removed by one.
  static char folder[] = "/tmp/qz_store_fuzz_XXXXXX";
  static const bool made = [] {
    if (mkdtemp(folder) == nullptr) std::abort();
    standin_set_assign("QZFUZZ", folder);
    std::atexit([] { std::system((std::string("rm -rf ") + folder).c_str()); });
    return true;
  }();
  (void)made;
  frame::opener_data_scope scope(opener->base());
  std::FILE* f = std::fopen((std::string(folder) + "/input").c_str(), "wb");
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
