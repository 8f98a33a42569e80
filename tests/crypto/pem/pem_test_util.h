// Helpers of the PEM tests: memory streams, the blocks read from them and
// temporary files for the peers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tolvane/bio.h"
#include "tolvane/buffer.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/pem.h"

namespace pem_test {

struct bio_free {
  void operator()(BIO* b) const { BIO_free(b); }
};
using bio_ptr = std::unique_ptr<BIO, bio_free>;
struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;

// A stream holding its own copy of the text.
inline bio_ptr reader(const std::string& text) {
  bio_ptr b(BIO_new(BIO_s_mem()));
  EXPECT_EQ(BIO_write(b.get(), text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
  return b;
}

inline bio_ptr writer() { return bio_ptr(BIO_new(BIO_s_mem())); }

inline std::string written(BIO* b) {
  BUF_MEM* m = nullptr;
  BIO_get_mem_ptr(b, &m);
  return std::string(m->data, m->length);
}

// One block read with PEM_read_bio_ex.
struct block {
  int ok = 0;
  std::string name;
  std::string header;
  std::string data;
};

inline block read_block(BIO* b, unsigned int flags = PEM_FLAG_COMPATIBLE) {
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  block out;
  out.ok = PEM_read_bio_ex(b, &name, &header, &data, &len, flags);
  if (out.ok) {
    out.name = name;
    out.header = header;
    out.data.assign(reinterpret_cast<char*>(data), static_cast<size_t>(len));
  } else {
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(header, nullptr);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(len, 0);
  }
  CRYPTO_free(name, __FILE__, __LINE__);
  CRYPTO_free(header, __FILE__, __LINE__);
  CRYPTO_free(data, __FILE__, __LINE__);
  return out;
}

inline int newest_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

// A temporary file of the peers, removed at the end of the test.
class temp_file {
 public:
  explicit temp_file(const std::string& suffix = "") {
    std::string pattern = "/tmp/qz_pem_XXXXXX" + suffix;
    std::vector<char> p(pattern.begin(), pattern.end());
    p.push_back('\0');
    const int fd = mkstemps(p.data(), static_cast<int>(suffix.size()));
    if (fd >= 0) close(fd);
    path_ = p.data();
  }
  ~temp_file() { std::remove(path_.c_str()); }
  temp_file(const temp_file&) = delete;
  temp_file& operator=(const temp_file&) = delete;
  const std::string& path() const { return path_; }
  void write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
  std::string read() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

// The exit status of a shell command (its output discarded), and its
// standard output.
inline int run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
}

inline std::string output_of(const std::string& command) {
  temp_file out;
  if (std::system((command + " >" + out.path() + " 2>/dev/null </dev/null").c_str()) != 0) return "";
  return out.read();
}

}  // namespace pem_test
