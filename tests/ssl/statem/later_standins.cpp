// What these tests put in place of the CT log store, which the library does
// not link yet: just enough for a context to be made. It goes when CT lands
// (a duplicate symbol at link time says so).
#include "ssl/ssl_local.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "tests/ssl/statem/later_standins";

}  // namespace

struct ctlog_store_st {
  int marker;
};

extern "C" {

CTLOG_STORE* CTLOG_STORE_new(void) {
  return static_cast<CTLOG_STORE*>(CRYPTO_zalloc(sizeof(CTLOG_STORE), source_path, __LINE__));
}
void CTLOG_STORE_free(CTLOG_STORE* store) { CRYPTO_free(store, source_path, __LINE__); }

}  // extern "C"
