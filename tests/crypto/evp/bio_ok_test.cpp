// The reliable filter: the stream's layout, round trips under split reads
// and writes, every corrupted byte, truncation, an over-long length field,
// another digest, several blocks arriving at once, a flush that the next
// BIO asks to retry, and a stream written on the other byte order.
#include <gtest/gtest.h>

#include <string>

#include "crypto/evp/filter_chain.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/evp.h"


namespace {

using filter_test::contents;
using filter_test::read_all;
using filter_test::source;

// 1 while all that was read has checked out, 0 once the stream is found bad.
long status(BIO* b) { return BIO_ctrl(b, BIO_CTRL_INFO, 0, nullptr); }

BIO* reliable(const EVP_MD* md) {
  BIO* b = BIO_new(BIO_f_reliable());
  EXPECT_EQ(BIO_set_md(b, md), 1);
  return b;
}

class ReliableFilterTest : public qz_test::OpenerTest {
 protected:
  // Writes the pieces, flushing after each, through a reliable filter.
  static std::string stream(const std::vector<std::string>& pieces, const EVP_MD* md = EVP_sha1(), int chunk = 1000) {
    BIO* mem = BIO_new(BIO_s_mem());
    BIO* chain = BIO_push(reliable(md), mem);
    // The flush closes the current block, so each short piece becomes a block of its own rather
    // than being merged with the next.
    for (const std::string& p : pieces) {
      filter_test::write_all(chain, p, chunk);
      EXPECT_EQ(BIO_flush(chain), 1);
    }
    const std::string out = contents(mem);
    BIO_free_all(chain);
    return out;
  }

  struct Read {
    std::string data;
    long status;
  };

  // md must be the digest the stream was written with. A limit of 0 means no trickle.
  static Read read_stream(const std::string& s, const EVP_MD* md = EVP_sha1(), int chunk = 4096, int limit = 0) {
    BIO* chain = source(s);
    if (limit > 0) chain = BIO_push(filter_test::trickle(limit), chain);
    chain = BIO_push(reliable(md), chain);
    // Members of a braced list are initialized from left to right, so the stream is read to its
    // end before its status is asked for.
    Read r{read_all(chain, chunk), status(chain)};
    // Holds for good and bad streams alike: a bad one also ends, and only the status tells them
    // apart.
    EXPECT_EQ(BIO_eof(chain), 1);
    BIO_free_all(chain);
    return r;
  }
};

TEST_F(ReliableFilterTest, RefusesDataUntilADigestIsSet) {
  BIO* chain = BIO_push(BIO_new(BIO_f_reliable()), BIO_new(BIO_s_mem()));
  char buf[4];
  EXPECT_LE(BIO_write(chain, "data", 4), 0);
  EXPECT_LE(BIO_read(chain, buf, 4), 0);
  const EVP_MD* md = nullptr;
  // Asking for the digest fails as well until one is set.
  EXPECT_EQ(BIO_get_md(chain, &md), 0);
  BIO_free_all(chain);
}

TEST_F(ReliableFilterTest, SignatureThenBlocksOfLengthDataAndDigest) {
  const std::string ten = stream({"0123456789"});
  // The signature is two digest lengths, 2 * 20 for SHA-1. Then come 4 bytes of length, the 10
  // data bytes and a 20-byte digest.
  ASSERT_EQ(ten.size(), 40u + 4 + 10 + 20);
  // The length is stored with its most significant byte first.
  EXPECT_EQ(qz_test::hex(qz_test::text_bytes(ten.substr(40, 4))), "0000000a");
  EXPECT_EQ(ten.substr(44, 10), "0123456789");

  const std::string data = filter_test::pattern_text(5000);
  BIO* mem = BIO_new(BIO_s_mem());
  BIO* chain = BIO_push(reliable(EVP_sha1()), mem);
  EXPECT_EQ(BIO_write(chain, data.data(), 5000), 5000);
  EXPECT_EQ(contents(mem).size(), 40u + 4 + 4096 + 20) << "one full block at once, the rest held";
  // 904 bytes are still held here, yet the answer is 0: data not yet closed into a block is not
  // counted.
  EXPECT_EQ(BIO_wpending(chain), 0);
  EXPECT_EQ(BIO_flush(chain), 1);
  const std::string whole = contents(mem);
  EXPECT_EQ(whole.size(), 40u + (4 + 4096 + 20) + (4 + 904 + 20));
  BIO_free_all(chain);

  for (int chunk : {1, 100, 4096, 6000}) {
    // 1 and 37 cut through the signature, the length fields and the digests, while 4200 is more
    // than a full block of 4120 bytes.
    for (int limit : {0, 1, 37, 4200}) {
      const Read r = read_stream(whole, EVP_sha1(), chunk, limit);
      EXPECT_EQ(r.data, data) << chunk << " " << limit;
      EXPECT_EQ(r.status, 1);
    }
  }
  // With the wrong digest the signature does not match, so no block is delivered at all.
  EXPECT_EQ(read_stream(stream({data}, EVP_sha256(), 7)).data.size(), 0u) << "a SHA-256 stream read as SHA-1";
  EXPECT_EQ(read_stream(stream({data}, EVP_sha512(), 7), EVP_sha512()).data, data);
  EXPECT_EQ(read_stream(stream({data}, EVP_md5(), 7), EVP_md5()).data, data);
}

TEST_F(ReliableFilterTest, EveryCorruptedByteStopsTheStreamBeforeItsBlock) {
  const std::string first = filter_test::pattern_text(30);
  const std::string s = stream({first, "second block"});
  // The second block starts at 94, and the whole stream is 94 + 36 = 130 bytes.
  const std::size_t second_block = 40 + 4 + 30 + 20;
  ASSERT_EQ(s.size(), second_block + 4 + 12 + 20);
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Flipping the lowest and the highest bit also turns length fields into slightly wrong and
    // into huge ones.
    for (unsigned char bit : {0x01, 0x80}) {
      std::string bad = s;
      bad[i] = static_cast<char>(bad[i] ^ bit);
      const Read r = read_stream(bad);
      // Damage in the signature or the first block delivers nothing. From byte 94 on, the first
      // block has already been verified and is still handed out.
      EXPECT_EQ(r.data, i < second_block ? "" : first) << i;
      EXPECT_EQ(r.status, 0) << i;
    }
  }
}

TEST_F(ReliableFilterTest, TruncationAndAnOverlongLengthMarkTheStreamBad) {
  const std::string s = stream({"first", "second"});
  const std::size_t second_block = 40 + 4 + 5 + 20;
  // The stream is 69 + 30 = 99 bytes long, and every shorter non-empty prefix is tried.
  for (std::size_t cut = 1; cut < s.size(); ++cut) {
    const Read r = read_stream(s.substr(0, cut));
    // A cut right after the signature (40) or after the first block (69) leaves a complete,
    // shorter stream, so the status stays 1. A cut elsewhere leaves a part unfinished and gives 0.
    const bool at_boundary = cut == 40 || cut == second_block;
    EXPECT_EQ(r.data, cut < second_block ? "" : "first") << cut;
    EXPECT_EQ(r.status, at_boundary ? 1 : 0) << cut;
  }
  std::string overlong = s;
  overlong[40 + 2] = 0x13;  // length 0x1305: above the block size
  const Read r = read_stream(overlong);
  EXPECT_EQ(r.data, "");
  EXPECT_EQ(r.status, 0);
  // Also while more data may still come: a memory BIO that asks to retry.
  BIO* mem = BIO_new(BIO_s_mem());
  // A plain memory BIO answers an empty read with a retry request, not an end of data. The filter
  // must therefore reject the length itself instead of waiting for 4869 bytes that cannot form a
  // block.
  BIO_write(mem, overlong.data(), static_cast<int>(overlong.size()));
  BIO* chain = BIO_push(reliable(EVP_sha1()), mem);
  char buf[64];
  EXPECT_LE(BIO_read(chain, buf, sizeof(buf)), 0);
  EXPECT_EQ(status(chain), 0);
  EXPECT_EQ(BIO_eof(chain), 1);
  BIO_free_all(chain);
}

TEST_F(ReliableFilterTest, BlocksThatArriveTogetherAreAllDelivered) {
  // All four pieces can reach the filter in a single read, so blocks left in its buffer have to be
  // delivered without new input. The empty piece must add nothing and must not end the stream.
  const Read r = read_stream(stream({"a", "bc", "", "def"}));
  EXPECT_EQ(r.data, "abcdef");
  EXPECT_EQ(r.status, 1);
}

TEST_F(ReliableFilterTest, AFlushThatMustBeRetriedKeepsTheBlock) {
  BIO* mem = BIO_new(BIO_s_mem());
  // Zero at first so that the write goes through. The trickle keeps the pointer, so setting it to
  // 1 later makes the flush the refused call.
  int refusals = 0;
  BIO* chain = BIO_push(reliable(EVP_sha256()), BIO_push(filter_test::trickle(10000, &refusals), mem));
  EXPECT_EQ(BIO_write(chain, "kept", 4), 4);
  refusals = 1;
  EXPECT_EQ(BIO_flush(chain), -1);
  EXPECT_TRUE(BIO_should_retry(chain));
  // The repeated flush sends the block kept from the first attempt, and reading the stream back
  // gives "kept" exactly once.
  EXPECT_EQ(BIO_flush(chain), 1);
  EXPECT_EQ(read_stream(contents(mem), EVP_sha256()).data, "kept");
  BIO_free_all(chain);
}

// Written on x86-64 with SHA-256 ("little") and SHA-512 ("big"): the IV
// travels as big-endian state words, so ppc reads them as well. Each
// block digest is the one sha256sum and sha512sum give for its data.
TEST_F(ReliableFilterTest, ReadsAStreamWrittenOnTheOtherByteOrder) {
  // 64 bytes of signature, then length 6, "little" and a 32-byte digest, 106 bytes in all.
  const char* sha256_stream =
      "57240bf56f309c7a8dacbc9e4b17bed647d4b8e07c49699c3eed11efd9841140"
      "18dde13ecbaa3af464e65503b94f0e2bc46db74bca11c87323ac8b1b1b7d9700"
      "000000066c6974746c65180ca01b95f0dfdd36fbb600e51cf6e46c8ef468de56"
      "b017847886fefaf7b6f9";
  // The same layout with SHA-512: 128 bytes of signature, length 3, "big" and a 64-byte digest.
  const char* sha512_stream =
      "bbb9644c424ff8494640bf3019a821c15f33e581b21e5cdfeffd3231cee63ef0"
      "e04dd3ab2f753aa423b02b341974f8ab395be993673e604bdfa9d33b562accd3"
      "39d6a0a7d2bfb77ffc333bebfd7f5d32bb789b19c57e1f98b63e4c39b6f6c650"
      "24da83c06c18b9de336c87c313e6199c277a7e1bbbacdce5fbbfd80957e6c683"
      "000000036269675a473dbfcc77861a88e197d0ddff25c7934b4e1a2deb30e089"
      "65a130a4a88181e34fe3d01347a2189e3df7d20797be1d0b0bff44883e9ac164"
      "a18ec06befc101";
  const auto as_text = [](const char* hex) {
    const qz_test::bytes b = qz_test::unhex(hex);
    // Built from iterators, since the length fields contain zero bytes that would end a C string.
    return std::string(b.begin(), b.end());
  };
  EXPECT_EQ(read_stream(as_text(sha256_stream), EVP_sha256()).data, "little");
  EXPECT_EQ(read_stream(as_text(sha512_stream), EVP_sha512()).data, "big");
}

}  // namespace
