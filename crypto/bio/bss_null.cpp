// The null sink: every write counts as done, nothing is ever read.
#include <cstring>

#include "crypto/bio/bio_local.h"

namespace {

int null_write(BIO*, const char*, int inl) { return inl; }
int null_read(BIO*, char*, int) { return 0; }
int null_puts(BIO*, const char* text) { return text == nullptr ? 0 : static_cast<int>(std::strlen(text)); }
int null_gets(BIO*, char*, int) { return 0; }

// RESET, FLUSH and the other listed commands succeed since there is no state to change, and EOF
// answers 1 because a read has nothing to give; others, such as a pending count, answer 0.
long null_ctrl(BIO*, int cmd, long, void*) {
  switch (cmd) {
    case BIO_CTRL_RESET:
    case BIO_CTRL_EOF:
    case BIO_CTRL_SET:
    case BIO_CTRL_SET_CLOSE:
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
      return 1;
    default:
      return 0;
  }
}

// No create or destroy function: the BIO holds no resource.
constexpr BIO_METHOD null_method = {
    BIO_TYPE_NULL, "NULL",    bio_write_adapter, null_write, bio_read_adapter, null_read,
    null_puts,     null_gets, null_ctrl,         nullptr,    nullptr,          nullptr,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_s_null(void) { return &null_method; }
