// The non-blocking test filter: reads and writes move at most 7 bytes and
// fail with a retry at random, to exercise an application's retry handling.
#include <cstring>

#include "crypto/bio/bio_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/rand.h"


namespace {

// Moves only a few bytes per call to or from the next BIO and sometimes refuses outright with a
// retry. random_count decides how much, unless an earlier failed write has already fixed the
// length through the NBIO_TEST record in ptr. Only read and write are limited in this way; puts
// and gets go to the next BIO whole.
constexpr const char* source_path = "crypto/bio/bf_nbio";

struct NBIO_TEST {
  int lrn;
  int lwn;  // length of a write the next BIO refused: offered again next time
};

// The low three bits of a random byte, or -1 when there is none.
int random_count() {
  unsigned char n;
  if (RAND_priv_bytes(&n, 1) <= 0) return -1;
  // A byte of 0x2d gives 5. Zero comes up about once in eight draws, and the callers turn it into
  // a retry.
  return n & 7;
}

int nbiof_new(BIO* b) {
  auto* nt = static_cast<NBIO_TEST*>(CRYPTO_zalloc(sizeof(NBIO_TEST), source_path, __LINE__));
  if (nt == nullptr) {
    err_raise(ERR_LIB_BIO, BIO_F_NBIOF_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  nt->lrn = -1;
  nt->lwn = -1;
  b->ptr = nt;
  b->init = 1;
  return 1;
}

int nbiof_free(BIO* b) {
  if (b == nullptr) return 0;
  CRYPTO_free(b->ptr, source_path, __LINE__);
  b->ptr = nullptr;
  b->init = 0;
  b->flags = 0;
  return 1;
}

int nbiof_read(BIO* b, char* out, int outl) {
  if (out == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  int n = random_count();
  // A missing random byte is a plain failure: the retry flags were just cleared and stay clear,
  // unlike in the made-up retry below, which returns the same -1.
  if (n < 0) return -1;
  if (n == 0) {
    BIO_set_retry_read(b);
    return -1;
  }
  int ret = BIO_read(b->next_bio, out, outl < n ? outl : n);
  if (ret < 0) BIO_copy_next_retry(b);
  return ret;
}

int nbiof_write(BIO* b, const char* in, int inl) {
  if (in == nullptr || inl <= 0 || b->next_bio == nullptr) return 0;
  auto* nt = static_cast<NBIO_TEST*>(b->ptr);
  BIO_clear_retry_flags(b);
  int n;
  // A failed write is offered again at the same length, without a new draw. Given 100 bytes and a
  // draw of 5, 5 are offered; if the next BIO returns a negative result, the following call offers
  // 5 again. Zeroing lwn brings back random lengths once that attempt gets through.
  if (nt->lwn > 0) {
    n = nt->lwn;
    nt->lwn = 0;
  } else {
    n = random_count();
    if (n < 0) return -1;
  }
  if (n == 0) {
    BIO_set_retry_write(b);
    return -1;
  }
  int length = inl < n ? inl : n;
  int ret = BIO_write(b->next_bio, in, length);
  if (ret < 0) {
    BIO_copy_next_retry(b);
    nt->lwn = length;
  }
  return ret;
}

int nbiof_puts(BIO* b, const char* text) { return b->next_bio == nullptr ? 0 : BIO_puts(b->next_bio, text); }

int nbiof_gets(BIO* b, char* buf, int size) {
  return b->next_bio == nullptr ? 0 : BIO_gets(b->next_bio, buf, size);
}

long nbiof_ctrl(BIO* b, int cmd, long num, void* ptr) {
  if (b->next_bio == nullptr) return 0;
  switch (cmd) {
    case BIO_C_DO_STATE_MACHINE: {
      BIO_clear_retry_flags(b);
      long ret = BIO_ctrl(b->next_bio, cmd, num, ptr);
      BIO_copy_next_retry(b);
      return ret;
    }
    case BIO_CTRL_DUP:
      // BIO_dup_chain treats 0 as a failure, so a chain that contains this filter is not
      // duplicated.
      return 0;
    default:
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
  }
}

long nbiof_callback_ctrl(BIO* b, int cmd, BIO_info_cb* fp) {
  return b->next_bio == nullptr ? 0 : BIO_callback_ctrl(b->next_bio, cmd, fp);
}

constexpr BIO_METHOD nbio_test_method = {
    BIO_TYPE_NBIO_TEST, "non-blocking IO test filter", bio_write_adapter, nbiof_write, bio_read_adapter,
    nbiof_read,         nbiof_puts,                    nbiof_gets,        nbiof_ctrl,  nbiof_new,
    nbiof_free,         nbiof_callback_ctrl,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_f_nbio_test(void) { return &nbio_test_method; }
