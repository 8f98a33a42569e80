// Helpers of the filter BIO tests: a trickle filter that passes at most a
// set number of bytes per call (and can answer "retry" a set number of
// times), and readers and writers of whole chains.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "crypto/bio/bio_local.h"
#include "tolvane/bio.h"

namespace filter_test {

// b->num: most bytes per call; b->ptr: an int counting the calls still to
// be refused with a retry request (or none).
inline bool refuse(BIO* b, int flag) {
  auto* refusals = static_cast<int*>(b->ptr);
  if (refusals == nullptr || *refusals == 0) return false;
  --*refusals;
  BIO_set_flags(b, flag | BIO_FLAGS_SHOULD_RETRY);
  return true;
}

inline int trickle_read(BIO* b, char* out, int outl) {
  BIO_clear_retry_flags(b);
  if (refuse(b, BIO_FLAGS_READ)) return -1;
  const int ret = BIO_read(b->next_bio, out, std::min(outl, b->num));
  BIO_copy_next_retry(b);
  return ret;
}

inline int trickle_write(BIO* b, const char* in, int inl) {
  BIO_clear_retry_flags(b);
  if (refuse(b, BIO_FLAGS_WRITE)) return -1;
  const int ret = BIO_write(b->next_bio, in, std::min(inl, b->num));
  BIO_copy_next_retry(b);
  return ret;
}

inline long trickle_ctrl(BIO* b, int cmd, long num, void* ptr) {
  return cmd == BIO_CTRL_DUP ? 1 : BIO_ctrl(b->next_bio, cmd, num, ptr);
}

inline int trickle_new(BIO* b) {
  b->init = 1;
  b->num = 1;
  return 1;
}

inline int trickle_free(BIO*) { return 1; }

inline const BIO_METHOD trickle_method = {
    BIO_TYPE_START | BIO_TYPE_FILTER, "trickle", bio_write_adapter, trickle_write, bio_read_adapter, trickle_read,
    nullptr, nullptr, trickle_ctrl, trickle_new, trickle_free, nullptr,
};

inline BIO* trickle(int limit, int* refusals = nullptr) {
  BIO* b = BIO_new(&trickle_method);
  b->num = limit;
  b->ptr = refusals;
  return b;
}

// A memory BIO that reports end of data (0) rather than asking to retry.
inline BIO* source(const std::string& data) {
  BIO* mem = BIO_new(BIO_s_mem());
  BIO_write(mem, data.data(), static_cast<int>(data.size()));
  BIO_set_mem_eof_return(mem, 0);
  return mem;
}

inline std::string contents(BIO* mem) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(mem, &data);
  return std::string(data, static_cast<std::size_t>(n));
}

// Reads the chain in calls of chunk bytes until end of data, going on
// after retry requests.
inline std::string read_all(BIO* chain, int chunk) {
  std::string out;
  std::string buf(static_cast<std::size_t>(chunk), '\0');
  for (int calls = 0; calls < 1000000; ++calls) {
    const int n = BIO_read(chain, buf.data(), chunk);
    if (n > 0) {
      out.append(buf, 0, static_cast<std::size_t>(n));
    } else if (!BIO_should_retry(chain)) {
      break;
    }
  }
  return out;
}

// Writes all of data in calls of chunk bytes, going on after retries.
inline void write_all(BIO* chain, const std::string& data, int chunk) {
  std::size_t off = 0;
  while (off < data.size()) {
    const int n = BIO_write(chain, data.data() + off, static_cast<int>(std::min<std::size_t>(chunk, data.size() - off)));
    if (n > 0) {
      off += static_cast<std::size_t>(n);
    } else {
      ASSERT_TRUE(BIO_should_retry(chain)) << "write failed at " << off;
    }
  }
}

inline std::string pattern_text(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 13 + (i >> 8));
  return s;
}

}  // namespace filter_test
