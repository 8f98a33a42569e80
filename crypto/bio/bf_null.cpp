// The null filter: passes everything through to the next BIO.
#include "crypto/bio/bio_local.h"

namespace {

// Hands each operation to the next BIO and returns its result, keeping no data of its own. Without
// a next BIO the operations return 0. Read, write and the state-machine command also mirror the
// next BIO's retry state, so a caller can test this BIO instead of the one below.
int nullf_read(BIO* b, char* out, int outl) {
  if (out == nullptr || b->next_bio == nullptr) return 0;
  int ret = BIO_read(b->next_bio, out, outl);
  // The old flags must go first because the copy only adds to them.
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return ret;
}

int nullf_write(BIO* b, const char* in, int inl) {
  if (in == nullptr || inl <= 0 || b->next_bio == nullptr) return 0;
  int ret = BIO_write(b->next_bio, in, inl);
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return ret;
}

int nullf_puts(BIO* b, const char* text) { return b->next_bio == nullptr ? 0 : BIO_puts(b->next_bio, text); }

int nullf_gets(BIO* b, char* buf, int size) {
  return b->next_bio == nullptr ? 0 : BIO_gets(b->next_bio, buf, size);
}

long nullf_ctrl(BIO* b, int cmd, long num, void* ptr) {
  if (b->next_bio == nullptr) return 0;
  switch (cmd) {
    case BIO_C_DO_STATE_MACHINE: {
      BIO_clear_retry_flags(b);
      long ret = BIO_ctrl(b->next_bio, cmd, num, ptr);
      BIO_copy_next_retry(b);
      return ret;
    }
    case BIO_CTRL_DUP:
      // Refused rather than passed on; BIO_dup_chain takes the 0 as a failure and gives up the
      // whole copy.
      return 0;
    default:
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
  }
}

long nullf_callback_ctrl(BIO* b, int cmd, BIO_info_cb* fp) {
  return b->next_bio == nullptr ? 0 : BIO_callback_ctrl(b->next_bio, cmd, fp);
}

// The two null entries are the creation and release functions, which a filter without state does
// not need.
constexpr BIO_METHOD null_filter_method = {
    BIO_TYPE_NULL_FILTER, "NULL filter", bio_write_adapter, nullf_write, bio_read_adapter, nullf_read,
    nullf_puts,           nullf_gets,    nullf_ctrl,        nullptr,     nullptr,          nullf_callback_ctrl,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_f_null(void) { return &null_filter_method; }
