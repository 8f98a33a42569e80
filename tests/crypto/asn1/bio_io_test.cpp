// DER through streams: the object reader against short, lying and nested
// inputs, the memory it takes for a length field it cannot trust, and the
// write loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/asn1_test_util.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"

namespace {

using namespace asn1_test;

// A stream over fixed bytes that hands out at most `per_call` bytes a read
// and then reports `end_result`; writes take at most `per_call` bytes, or
// return `write_result` when that is 0 or less.
struct trickle_state {
  bytes data;
  size_t pos = 0;
  int per_call = 1 << 30;
  int end_result = 0;
  int write_result = 1;
  bytes written;
  int writes = 0;
};

int trickle_read(BIO* b, char* out, int len) {
  auto* s = static_cast<trickle_state*>(BIO_get_data(b));
  if (s->pos == s->data.size()) return s->end_result;
  size_t n = std::min({static_cast<size_t>(len), static_cast<size_t>(s->per_call),
                       s->data.size() - s->pos});
  std::memcpy(out, s->data.data() + s->pos, n);
  s->pos += n;
  return static_cast<int>(n);
}

int trickle_write(BIO* b, const char* in, int len) {
  auto* s = static_cast<trickle_state*>(BIO_get_data(b));
  ++s->writes;
  if (s->write_result <= 0) return s->write_result;
  int n = std::min(len, s->per_call);
  s->written.insert(s->written.end(), in, in + n);
  return n;
}

int trickle_create(BIO* b) {
  BIO_set_init(b, 1);
  return 1;
}

// The largest single block asked of the allocator while installed.
size_t largest_block = 0;
void* tracking_malloc(size_t size, const char*, int) {
  largest_block = std::max(largest_block, size);
  return std::malloc(size);
}
void* tracking_realloc(void* block, size_t size, const char*, int) {
  largest_block = std::max(largest_block, size);
  return std::realloc(block, size);
}
void tracking_free(void* block, const char*, int) { std::free(block); }

class BioIoTest : public qz_test::OpenerTest {
 protected:
  void TearDown() override {
    BIO_meth_free(method_);
    qz_test::OpenerTest::TearDown();
  }
  // The method is made on first use, so that a test can install
  // allocation hooks before the opener's first allocation.
  BIO* trickle(trickle_state* s) {
    if (method_ == nullptr) {
      method_ = BIO_meth_new(BIO_get_new_index(), "trickle");
      BIO_meth_set_read(method_, trickle_read);
      BIO_meth_set_write(method_, trickle_write);
      BIO_meth_set_create(method_, trickle_create);
    }
    BIO* b = BIO_new(method_);
    BIO_set_data(b, s);
    return b;
  }
  // The reader's result over the state's stream, and the object bytes.
  int read_object(trickle_state* s, bytes* object = nullptr) {
    BIO* b = trickle(s);
    BUF_MEM* buf = nullptr;
    int len = asn1_d2i_read_bio(b, &buf);
    if (len >= 0) {
      if (object != nullptr) object->assign(buf->data, buf->data + len);
      BUF_MEM_free(buf);
    }
    BIO_free(b);
    return len;
  }
  BIO_METHOD* method_ = nullptr;
};

TEST_F(BioIoTest, ObjectBoundaries) {
  struct {
    const char* stream;
    int per_call;
    int result;
    int reason;  // of the oldest error when the read fails
  } cases[] = {
      {"30 82 00 10 000102030405060708090A0B0C0D0E0F", 1 << 30, 20, 0},
      {"30 82 00 10 000102030405060708090A0B0C0D0E0F", 1, 20, 0},
      {"30 82 00 10 00010203040506070809", 1 << 30, -1, ASN1_R_NOT_ENOUGH_DATA},
      {"30 80 04 01 AA 00 00", 1 << 30, 7, 0},
      {"30 80 04 01 AA 00 00 FF FF", 1, 7, 0},
      {"30 80 30 80 04 01 AA 00 00 00 00 05 00", 1 << 30, 11, 0},
      {"30 80 30 80 04 01 AA 00 00", 1 << 30, -1, ASN1_R_HEADER_TOO_LONG},
      {"30 80 24 80 04 01 AA 00 00 02 01 05 00 00", 2, 14, 0},
      {"05 00 01 02 03 04 05 06 07 08", 1 << 30, 2, 0},
      {"02 01", 1 << 30, -1, ASN1_R_NOT_ENOUGH_DATA},
      {"1F FF FF FF FF 7F 00", 1 << 30, -1, ASN1_R_HEADER_TOO_LONG},
      {"30 89 01 02 03 04 05 06 07 08 09", 1 << 30, -1, ASN1_R_HEADER_TOO_LONG},
      {"04 84 FF FF FF FF 00", 1 << 30, -1, 0},
  };
  for (const auto& c : cases) {
    trickle_state s;
    s.data = hex(c.stream);
    s.per_call = c.per_call;
    bytes object;
    EXPECT_EQ(read_object(&s, &object), c.result) << c.stream;
    if (c.result >= 0) {
      EXPECT_EQ(object, bytes(s.data.begin(), s.data.begin() + c.result)) << c.stream;
    } else if (c.reason != 0) {
      EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), c.reason) << c.stream;
    }
    ERR_clear_error();
  }
}

TEST_F(BioIoTest, EmptyStream) {
  trickle_state failing;
  failing.end_result = -1;
  EXPECT_EQ(read_object(&failing), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), ASN1_R_NOT_ENOUGH_DATA);
  trickle_state ended;
  EXPECT_EQ(read_object(&ended), -1);
  unsigned long e = ERR_get_error();
  EXPECT_EQ(ERR_GET_FUNC(e), ASN1_F_ASN1_GET_OBJECT);
  EXPECT_EQ(ERR_GET_REASON(e), ASN1_R_HEADER_TOO_LONG);
}

TEST_F(BioIoTest, HeaderWindowConsumesEightBytes) {
  bytes stream = hex("05 00 01 02 03 04 05 06 07 08");
  BIO* mem = BIO_new_mem_buf(stream.data(), static_cast<int>(stream.size()));
  BUF_MEM* buf = nullptr;
  ASSERT_EQ(asn1_d2i_read_bio(mem, &buf), 2);
  BUF_MEM_free(buf);
  EXPECT_EQ(BIO_pending(mem), 2);
  BIO_free(mem);
}

// A length field is no promise: memory follows the bytes that arrive, at
// most one chunk ahead of them.
TEST_F(BioIoTest, LyingLengthsCostOnlyWhatArrives) {
  struct {
    const char* header;
    size_t content_sent;
  } cases[] = {
      {"04 84 7F FF FF F0", 100},
      {"04 84 7F FF FF F0", 1},
      {"30 84 40 00 00 00", 200000},
      {"30 80 04 84 7F FF FF F0", 50000},
      {"04 83 10 00 00", 70000},
  };
  ASSERT_EQ(CRYPTO_set_mem_functions(tracking_malloc, tracking_realloc, tracking_free), 1);
  for (const auto& c : cases) {
    trickle_state s;
    s.data = hex(c.header);
    s.data.resize(s.data.size() + c.content_sent, 0x41);
    s.per_call = 4096;
    largest_block = 0;
    EXPECT_EQ(read_object(&s), -1) << c.header;
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), ASN1_R_NOT_ENOUGH_DATA) << c.header;
    EXPECT_EQ(s.pos, s.data.size()) << c.header;
    // The chunk being filled is at most the bytes already read, or 16384;
    // the buffer rounds its size up by a third.
    size_t bound = (2 * s.data.size() + 16384 + 8) * 4 / 3 + 4;
    EXPECT_LE(largest_block, bound) << c.header;
    ERR_clear_error();
  }
}

TEST_F(BioIoTest, DecodeFromStream) {
  trickle_state s;
  s.data = hex("02 02 01 00 FF");
  s.per_call = 1;
  BIO* b = trickle(&s);
  auto* value = static_cast<ASN1_INTEGER*>(
      ASN1_d2i_bio(nullptr, reinterpret_cast<d2i_of_void*>(d2i_ASN1_INTEGER), b, nullptr));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(value), 256);
  ASN1_INTEGER_free(value);
  BIO_free(b);

  trickle_state item_stream;
  item_stream.data = hex("04 03 61 62 63");
  b = trickle(&item_stream);
  ASN1_OCTET_STRING* os = nullptr;
  ASSERT_EQ(ASN1_item_d2i_bio(ASN1_OCTET_STRING_item(), b, &os), os);
  ASSERT_NE(os, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(os->data), os->length), "abc");
  ASN1_OCTET_STRING_free(os);
  BIO_free(b);

  trickle_state wrong;
  wrong.data = hex("04 01 61");
  b = trickle(&wrong);
  EXPECT_EQ(ASN1_item_d2i_bio(ASN1_INTEGER_item(), b, nullptr), nullptr);
  EXPECT_NE(ERR_peek_error(), 0u);
  ERR_clear_error();
  BIO_free(b);
}

TEST_F(BioIoTest, WriteLoops) {
  ASN1_INTEGER* value = ASN1_INTEGER_new();
  ASSERT_EQ(ASN1_INTEGER_set(value, 0x123456), 1);
  const bytes der = hex("02 03 12 34 56");
  struct {
    int per_call;
    int write_result;
    int result;
  } cases[] = {{1 << 30, 1, 1}, {3, 1, 1}, {1, 1, 1}, {1, 0, 0}, {1, -1, 0}};
  for (const auto& c : cases) {
    for (bool item : {false, true}) {
      trickle_state s;
      s.per_call = c.per_call;
      s.write_result = c.write_result;
      BIO* b = trickle(&s);
      int result = item ? ASN1_item_i2d_bio(ASN1_INTEGER_item(), b, value)
                        : ASN1_i2d_bio(reinterpret_cast<i2d_of_void*>(i2d_ASN1_INTEGER), b,
                                       reinterpret_cast<unsigned char*>(value));
      EXPECT_EQ(result, c.result) << c.per_call << " " << item;
      if (c.result == 1) {
        EXPECT_EQ(s.written, der);
        EXPECT_EQ(s.writes, (5 + c.per_call - 1) / c.per_call);
      }
      BIO_free(b);
    }
  }
  ASN1_INTEGER_free(value);
}

}  // namespace
