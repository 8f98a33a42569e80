// BIO objects: creation, references, the generic transfer and control
// operations with their callback calls, and the field accessors.
#include <climits>

#include "crypto/bio/bio_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"

namespace {

constexpr const char* source_path = "crypto/bio/bio_lib";

void bio_raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_BIO, func, reason, source_path, line);
}

int bio_read_intern(BIO* b, void* data, std::size_t dlen, std::size_t* readbytes) {
  if (b == nullptr || b->method == nullptr || b->method->bread == nullptr) {
    bio_raise(BIO_F_BIO_READ_INTERN, BIO_R_UNSUPPORTED_METHOD);
    return -2;
  }
  auto* buffer = static_cast<char*>(data);
  int ret;
  if (bio_has_callback(b) &&
      (ret = static_cast<int>(bio_call_callback(b, BIO_CB_READ, buffer, dlen, 0, 0, 1, nullptr))) <= 0) {
    return ret;
  }
  if (!b->init) {
    bio_raise(BIO_F_BIO_READ_INTERN, BIO_R_UNINITIALIZED);
    return -2;
  }
  ret = frame::invoke_callback(b->method->bread, b, buffer, dlen, readbytes);
  if (ret > 0) b->num_read += *readbytes;
  if (bio_has_callback(b)) {
    ret = static_cast<int>(
        bio_call_callback(b, BIO_CB_READ | BIO_CB_RETURN, buffer, dlen, 0, 0, ret, readbytes));
  }
  if (ret > 0 && *readbytes > dlen) {
    bio_raise(BIO_F_BIO_READ_INTERN, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  return ret;
}

int bio_write_intern(BIO* b, const void* data, std::size_t dlen, std::size_t* written) {
  if (b == nullptr) return 0;
  if (b->method == nullptr || b->method->bwrite == nullptr) {
    bio_raise(BIO_F_BIO_WRITE_INTERN, BIO_R_UNSUPPORTED_METHOD);
    return -2;
  }
  const auto* bytes = static_cast<const char*>(data);
  int ret;
  if (bio_has_callback(b) &&
      (ret = static_cast<int>(bio_call_callback(b, BIO_CB_WRITE, bytes, dlen, 0, 0, 1, nullptr))) <= 0) {
    return ret;
  }
  if (!b->init) {
    bio_raise(BIO_F_BIO_WRITE_INTERN, BIO_R_UNINITIALIZED);
    return -2;
  }
  ret = frame::invoke_callback(b->method->bwrite, b, bytes, dlen, written);
  if (ret > 0) b->num_write += *written;
  if (bio_has_callback(b)) {
    ret = static_cast<int>(
        bio_call_callback(b, BIO_CB_WRITE | BIO_CB_RETURN, bytes, dlen, 0, 0, ret, written));
  }
  return ret;
}

}  // namespace

extern "C" BIO* BIO_new(const BIO_METHOD* method) {
  auto* b = static_cast<BIO*>(CRYPTO_zalloc(sizeof(BIO), source_path, __LINE__));
  if (b == nullptr) {
    bio_raise(BIO_F_BIO_NEW, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  b->method = method;
  b->shutdown = 1;
  b->references = 1;
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_BIO, b, &b->ex_data)) {
    CRYPTO_free(b, source_path, __LINE__);
    return nullptr;
  }
  b->lock = CRYPTO_THREAD_lock_new();
  if (b->lock == nullptr) {
    bio_raise(BIO_F_BIO_NEW, ERR_R_MALLOC_FAILURE);
    CRYPTO_free_ex_data(CRYPTO_EX_INDEX_BIO, b, &b->ex_data);
    CRYPTO_free(b, source_path, __LINE__);
    return nullptr;
  }
  if (method->create == nullptr) {
    b->init = 1;
  } else if (!frame::invoke_callback(method->create, b)) {
    bio_raise(BIO_F_BIO_NEW, ERR_R_INIT_FAIL);
    CRYPTO_free_ex_data(CRYPTO_EX_INDEX_BIO, b, &b->ex_data);
    CRYPTO_THREAD_lock_free(b->lock);
    CRYPTO_free(b, source_path, __LINE__);
    return nullptr;
  }
  return b;
}

extern "C" int BIO_free(BIO* b) {
  if (b == nullptr) return 0;
  int count;
  if (CRYPTO_atomic_add(&b->references, -1, &count, b->lock) <= 0) return 0;
  if (count > 0) return 1;
  if (bio_has_callback(b)) {
    long ret = bio_call_callback(b, BIO_CB_FREE, nullptr, 0, 0, 0, 1, nullptr);
    if (ret <= 0) return static_cast<int>(ret);
  }
  if (b->method != nullptr && b->method->destroy != nullptr) {
    frame::invoke_callback(b->method->destroy, b);
  }
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_BIO, b, &b->ex_data);
  CRYPTO_THREAD_lock_free(b->lock);
  CRYPTO_free(b, source_path, __LINE__);
  return 1;
}

extern "C" void BIO_vfree(BIO* b) { BIO_free(b); }

extern "C" int BIO_up_ref(BIO* b) {
  int count;
  if (CRYPTO_atomic_add(&b->references, 1, &count, b->lock) <= 0) return 0;
  return count > 1;
}

extern "C" int BIO_read(BIO* b, void* data, int dlen) {
  if (dlen < 0) return 0;
  std::size_t readbytes = 0;
  int ret = bio_read_intern(b, data, static_cast<std::size_t>(dlen), &readbytes);
  return ret > 0 ? static_cast<int>(readbytes) : ret;
}

extern "C" int BIO_read_ex(BIO* b, void* data, std::size_t dlen, std::size_t* readbytes) {
  return bio_read_intern(b, data, dlen, readbytes) > 0;
}

extern "C" int BIO_write(BIO* b, const void* data, int dlen) {
  if (dlen < 0) return 0;
  std::size_t written = 0;
  int ret = bio_write_intern(b, data, static_cast<std::size_t>(dlen), &written);
  return ret > 0 ? static_cast<int>(written) : ret;
}

extern "C" int BIO_write_ex(BIO* b, const void* data, std::size_t dlen, std::size_t* written) {
  return bio_write_intern(b, data, dlen, written) > 0;
}

extern "C" int BIO_puts(BIO* b, const char* text) {
  if (b == nullptr || b->method == nullptr || b->method->bputs == nullptr) {
    bio_raise(BIO_F_BIO_PUTS, BIO_R_UNSUPPORTED_METHOD);
    return -2;
  }
  long ret;
  if (bio_has_callback(b) && (ret = bio_call_callback(b, BIO_CB_PUTS, text, 0, 0, 0, 1, nullptr)) <= 0) {
    return static_cast<int>(ret);
  }
  if (!b->init) {
    bio_raise(BIO_F_BIO_PUTS, BIO_R_UNINITIALIZED);
    return -2;
  }
  std::size_t written = 0;
  ret = frame::invoke_callback(b->method->bputs, b, text);
  if (ret > 0) {
    b->num_write += static_cast<std::uint64_t>(ret);
    written = static_cast<std::size_t>(ret);
    ret = 1;
  }
  if (bio_has_callback(b)) {
    ret = bio_call_callback(b, BIO_CB_PUTS | BIO_CB_RETURN, text, 0, 0, 0, ret, &written);
  }
  if (ret <= 0) return static_cast<int>(ret);
  if (written > INT_MAX) {
    bio_raise(BIO_F_BIO_PUTS, BIO_R_LENGTH_TOO_LONG);
    return -1;
  }
  return static_cast<int>(written);
}

extern "C" int BIO_gets(BIO* b, char* buffer, int size) {
  if (b == nullptr || b->method == nullptr || b->method->bgets == nullptr) {
    bio_raise(BIO_F_BIO_GETS, BIO_R_UNSUPPORTED_METHOD);
    return -2;
  }
  if (size < 0) {
    bio_raise(BIO_F_BIO_GETS, BIO_R_INVALID_ARGUMENT);
    return 0;
  }
  const auto length = static_cast<std::size_t>(size);
  long ret;
  if (bio_has_callback(b) &&
      (ret = bio_call_callback(b, BIO_CB_GETS, buffer, length, 0, 0, 1, nullptr)) <= 0) {
    return static_cast<int>(ret);
  }
  if (!b->init) {
    bio_raise(BIO_F_BIO_GETS, BIO_R_UNINITIALIZED);
    return -2;
  }
  std::size_t readbytes = 0;
  ret = frame::invoke_callback(b->method->bgets, b, buffer, size);
  if (ret > 0) {
    readbytes = static_cast<std::size_t>(ret);
    ret = 1;
  }
  if (bio_has_callback(b)) {
    ret = bio_call_callback(b, BIO_CB_GETS | BIO_CB_RETURN, buffer, length, 0, 0, ret, &readbytes);
  }
  if (ret <= 0) return static_cast<int>(ret);
  return readbytes > length ? -1 : static_cast<int>(readbytes);
}

extern "C" int BIO_indent(BIO* b, int indent, int max) {
  int blanks = indent < max ? indent : max;
  for (int i = 0; i < blanks; ++i) {
    if (BIO_puts(b, " ") != 1) return 0;
  }
  return 1;
}

extern "C" long BIO_ctrl(BIO* b, int cmd, long larg, void* parg) {
  if (b == nullptr) return 0;
  if (b->method == nullptr || b->method->ctrl == nullptr) {
    bio_raise(BIO_F_BIO_CTRL, BIO_R_UNSUPPORTED_METHOD);
    return -2;
  }
  const auto* argp = static_cast<const char*>(parg);
  long ret;
  if (bio_has_callback(b) && (ret = bio_call_callback(b, BIO_CB_CTRL, argp, 0, cmd, larg, 1, nullptr)) <= 0) {
    return ret;
  }
  ret = frame::invoke_callback(b->method->ctrl, b, cmd, larg, parg);
  if (bio_has_callback(b)) {
    ret = bio_call_callback(b, BIO_CB_CTRL | BIO_CB_RETURN, argp, 0, cmd, larg, ret, nullptr);
  }
  return ret;
}

extern "C" long BIO_callback_ctrl(BIO* b, int cmd, BIO_info_cb* fp) {
  if (b == nullptr) return 0;
  if (b->method == nullptr || b->method->callback_ctrl == nullptr || cmd != BIO_CTRL_SET_CALLBACK) {
    bio_raise(BIO_F_BIO_CALLBACK_CTRL, BIO_R_UNSUPPORTED_METHOD);
    return -2;
  }
  const auto* argp = reinterpret_cast<const char*>(&fp);
  long ret;
  if (bio_has_callback(b) && (ret = bio_call_callback(b, BIO_CB_CTRL, argp, 0, cmd, 0, 1, nullptr)) <= 0) {
    return ret;
  }
  ret = frame::invoke_callback(b->method->callback_ctrl, b, cmd, fp);
  if (bio_has_callback(b)) {
    ret = bio_call_callback(b, BIO_CB_CTRL | BIO_CB_RETURN, argp, 0, cmd, 0, ret, nullptr);
  }
  return ret;
}

extern "C" long BIO_int_ctrl(BIO* b, int cmd, long larg, int iarg) {
  int value = iarg;
  return BIO_ctrl(b, cmd, larg, &value);
}

extern "C" void* BIO_ptr_ctrl(BIO* b, int cmd, long larg) {
  void* p = nullptr;
  if (BIO_ctrl(b, cmd, larg, &p) <= 0) return nullptr;
  return p;
}

extern "C" size_t BIO_ctrl_pending(BIO* b) {
  return static_cast<size_t>(BIO_ctrl(b, BIO_CTRL_PENDING, 0, nullptr));
}

extern "C" size_t BIO_ctrl_wpending(BIO* b) {
  return static_cast<size_t>(BIO_ctrl(b, BIO_CTRL_WPENDING, 0, nullptr));
}
