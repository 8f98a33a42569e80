// Several records in one cipher call, with a test cipher that has the
// pipeline flag: a XOR stream over each pipeline's own buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "ssl/record/ssl3_record_enc_local.h"
#include "tests/ssl/record/record_fixture.h"
#include "tolvane/err.h"

namespace {

using namespace record_test;

// Stands in for a pipelining cipher by XORing with 0x5A, and records how it was called. The
// control callback stores the count and the arrays of output pointers, input pointers and lengths
// in one global, and the cipher callback then walks them in a single call. The tests read the same
// global to see how many calls were made, or set its refuse flag to make the setup fail. The
// fixture resets it before each test.
struct pipes {
  unsigned char** out = nullptr;
  unsigned char** in = nullptr;
  std::size_t* lens = nullptr;
  int n = 0;
  int calls = 0;
  bool refuse = false;
};
pipes pipeline;

int pipe_init(EVP_CIPHER_CTX*, const unsigned char*, const unsigned char*, int) { return 1; }

int pipe_cipher(EVP_CIPHER_CTX*, unsigned char* out, const unsigned char* in, std::size_t len) {
  ++pipeline.calls;
  // No pipeline was announced, so the direct arguments are used; otherwise they are ignored in
  // favour of the stored arrays.
  if (pipeline.n == 0) {
    for (std::size_t i = 0; i < len; ++i) out[i] = in[i] ^ 0x5A;
    return 1;
  }
  for (int p = 0; p < pipeline.n; ++p) {
    for (std::size_t i = 0; i < pipeline.lens[p]; ++i)
      pipeline.out[p][i] = pipeline.in[p][i] ^ 0x5A;
  }
  return 1;
}

int pipe_ctrl(EVP_CIPHER_CTX*, int type, int arg, void* ptr) {
  // Refusing before anything is stored leaves the count at zero.
  if (pipeline.refuse) return 0;
  pipeline.n = arg;
  if (type == EVP_CTRL_SET_PIPELINE_OUTPUT_BUFS)
    pipeline.out = static_cast<unsigned char**>(ptr);
  else if (type == EVP_CTRL_SET_PIPELINE_INPUT_BUFS)
    pipeline.in = static_cast<unsigned char**>(ptr);
  else if (type == EVP_CTRL_SET_PIPELINE_INPUT_LENS)
    pipeline.lens = static_cast<std::size_t*>(ptr);
  else
    return -1;
  return 1;
}

class PipelineTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    pipeline = pipes{};
    // A block size of 1 means no padding, so record lengths stay as they were.
    cipher_ = EVP_CIPHER_meth_new(NID_undef, 1, 16);
    ASSERT_NE(cipher_, nullptr);
    ASSERT_EQ(EVP_CIPHER_meth_set_flags(cipher_, EVP_CIPH_FLAG_PIPELINE), 1);
    ASSERT_EQ(EVP_CIPHER_meth_set_init(cipher_, pipe_init), 1);
    ASSERT_EQ(EVP_CIPHER_meth_set_do_cipher(cipher_, pipe_cipher), 1);
    ASSERT_EQ(EVP_CIPHER_meth_set_ctrl(cipher_, pipe_ctrl), 1);
    install(true, {cipher_, bytes(16, 1), {}});
  }
  void TearDown() override {
    // The contexts still refer to the cipher, so they go first. The base class clears the keys
    // again, harmlessly, as the pointers are null by then.
    clear_keys();
    EVP_CIPHER_meth_free(cipher_);
    RecordTest::TearDown();
  }
  EVP_CIPHER* cipher_ = nullptr;
};

TEST_F(PipelineTest, SealsEveryRecordInOneCall) {
  bytes bufs[3] = {bytes(10, 1), bytes(300, 2), bytes(1, 3)};
  SSL3_RECORD recs[3] = {};
  for (int i = 0; i < 3; ++i) {
    recs[i].type = 23;
    recs[i].data = recs[i].input = bufs[i].data();
    recs[i].length = bufs[i].size();
  }
  ASSERT_EQ(tls1_enc(s(), recs, 3, 1), 1);
  EXPECT_EQ(pipeline.calls, 1);
  EXPECT_EQ(pipeline.n, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(recs[i].length, bufs[i].size());
    // Each buffer is filled with i + 1, so the first one turns from 0x01 into 0x5B.
    EXPECT_EQ(bufs[i], bytes(bufs[i].size(), static_cast<unsigned char>((i + 1) ^ 0x5A))) << i;
  }
}

TEST_F(PipelineTest, RefusedBuffersArePipelineFailures) {
  pipeline.refuse = true;
  bytes a(4, 1), b(4, 2);
  SSL3_RECORD recs[2] = {};
  recs[0].data = recs[0].input = a.data();
  recs[0].length = a.size();
  recs[1].data = recs[1].input = b.data();
  recs[1].length = b.size();
  ERR_clear_error();
  EXPECT_EQ(tls1_enc(s(), recs, 2, 1), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_R_PIPELINE_FAILURE);
  // The one call is the fatal alert's own record, not a pipelined one.
  EXPECT_EQ(pipeline.calls, 1);
  EXPECT_EQ(pipeline.n, 0);
}

}  // namespace
