/*
 * Answers directory reads from one process-wide listing: the entries come out in order, then a
 * null with the listing's error number in errno. Ended iterations are counted for the tests to
 * check.
 */
#include "tests/ssl/ca_dir/dir_reader_standin.h"

#include <cerrno>

#include "tolvane/crypto.h"

namespace ca_dir_test {

listing& current_listing() {
  static listing l;
  return l;
}

}  // namespace ca_dir_test

namespace {

// Any non-null value marks an iteration in progress.
int iteration_marker;

}  // namespace

extern "C" const char* TOLVANE_DIR_read(TOLVANE_DIR_CTX** ctx, const char*) {
  ca_dir_test::listing& l = ca_dir_test::current_listing();
  *ctx = reinterpret_cast<TOLVANE_DIR_CTX*>(&iteration_marker);
  // The pointer refers to the stored string, so entries must not change while a caller still uses
  // it.
  if (l.next < l.entries.size()) return l.entries[l.next++].c_str();
  errno = l.end_errno;
  return nullptr;
}

// Leaves next where it is, so a second pass yields no entries unless the test rewinds the listing.
extern "C" int TOLVANE_DIR_end(TOLVANE_DIR_CTX** ctx) {
  ++ca_dir_test::current_listing().ends;
  *ctx = nullptr;
  return 1;
}
