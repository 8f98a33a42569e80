// Drives the HTTP exchange over a BIO pair: the test's end reads what the
// context sends and hands the reply over in chunks of a chosen size, so
// each step of the machine meets the retry flag whenever it runs dry.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tolvane/bio.h"
#include "tolvane/ocsp.h"

namespace ocsp_test {

class http_exchange {
 public:
  // maxline as OCSP_REQ_CTX_new takes it.
  explicit http_exchange(int maxline = 0) {
    EXPECT_EQ(BIO_new_bio_pair(&ours_, 0, &theirs_, 0), 1);
    rctx_ = OCSP_REQ_CTX_new(ours_, maxline);
    EXPECT_NE(rctx_, nullptr);
  }
  ~http_exchange() {
    OCSP_REQ_CTX_free(rctx_);
    BIO_free(ours_);
    BIO_free(theirs_);
  }
  http_exchange(const http_exchange&) = delete;
  http_exchange& operator=(const http_exchange&) = delete;

  OCSP_REQ_CTX* rctx() const { return rctx_; }
  // What the context has sent so far.
  const std::string& sent() const { return sent_; }
  // How many calls asked to be called again.
  int retries() const { return retries_; }

  // Calls step() until it gives 1 or 0, or returns -1 once the reply is
  // handed over and the machine still waits. With close, the reply ends
  // with end of stream.
  template <typename Step>
  int run(Step step, const std::string& reply, size_t chunk = 4096, bool close = false) {
    size_t given = 0;
    // Bounded, so a machine that never finishes fails the test.
    for (int calls = 0; calls < 1000000; ++calls) {
      const int rv = step();
      drain();
      if (rv != -1) return rv;
      ++retries_;
      if (given == reply.size()) {
        if (!close) return -1;
        close = false;
        BIO_shutdown_wr(theirs_);
        continue;
      }
      const size_t n = std::min(chunk, reply.size() - given);
      const int w = BIO_write(theirs_, reply.data() + given, static_cast<int>(n));
      if (w > 0) given += static_cast<size_t>(w);
    }
    ADD_FAILURE() << "the exchange did not finish";
    return -2;
  }
  int run(const std::string& reply, size_t chunk = 4096, bool close = false) {
    return run([this] { return OCSP_REQ_CTX_nbio(rctx_); }, reply, chunk, close);
  }

 private:
  void drain() {
    char buf[4096];
    int n;
    while ((n = BIO_read(theirs_, buf, sizeof buf)) > 0) sent_.append(buf, static_cast<size_t>(n));
  }

  BIO* ours_ = nullptr;
  BIO* theirs_ = nullptr;
  OCSP_REQ_CTX* rctx_ = nullptr;
  std::string sent_;
  int retries_ = 0;
};

}  // namespace ocsp_test
