// The base64 filter: encoding on write with and without line breaks,
// decoding on read of PEM-like streams (skipped lines, over-long lines),
// malformed input, every split of reads and writes, and retry requests of
// the next BIO.
#include <gtest/gtest.h>

#include <string>

#include "crypto/evp/filter_chain.h"
#include "support/opener_fixture.h"
#include "tolvane/evp.h"

namespace {

using filter_test::contents;
using filter_test::read_all;
using filter_test::source;

// Both helpers build a fresh chain per call, so no state carries over from one split or limit to
// the next.
class Base64FilterTest : public qz_test::OpenerTest {
 protected:
  // base64 -> [trickle ->] memory, written in chunks, flushed.
  std::string encoded(const std::string& data, int chunk, bool unbroken, int trickle_limit = 0,
                      int* refusals = nullptr) {
    BIO* mem = BIO_new(BIO_s_mem());
    BIO* chain = mem;
    // With a limit of 0 no trickle is pushed, and refusals is then ignored. Otherwise the trickle
    // sits below the filter, so its short or refused calls are ones the filter itself has to cope
    // with.
    if (trickle_limit > 0) chain = BIO_push(filter_test::trickle(trickle_limit, refusals), chain);
    chain = BIO_push(BIO_new(BIO_f_base64()), chain);
    if (unbroken) BIO_set_flags(chain, BIO_FLAGS_BASE64_NO_NL);
    filter_test::write_all(chain, data, chunk);
    // The flush pushes out the codec's last partial group or line. A refusal from the trickle
    // makes it return 0 or less with the retry flag set, so it is repeated; a failure without that
    // flag leaves the loop, which would otherwise spin forever.
    while (BIO_flush(chain) <= 0) {
      if (!BIO_should_retry(chain)) ADD_FAILURE() << "flush failed";
      if (!BIO_should_retry(chain)) break;
    }
    // Read before BIO_free_all, which frees mem along with the rest of the chain.
    const std::string out = contents(mem);
    BIO_free_all(chain);
    return out;
  }

  // base64 -> [trickle ->] memory holding text, read in chunks.
  std::string decoded(const std::string& text, int chunk, bool unbroken, int trickle_limit = 0,
                      int* refusals = nullptr) {
    BIO* chain = source(text);
    if (trickle_limit > 0) chain = BIO_push(filter_test::trickle(trickle_limit, refusals), chain);
    chain = BIO_push(BIO_new(BIO_f_base64()), chain);
    if (unbroken) BIO_set_flags(chain, BIO_FLAGS_BASE64_NO_NL);
    const std::string out = read_all(chain, chunk);
    BIO_free_all(chain);
    return out;
  }

  // The expected text comes from the EVP_Encode calls directly, without a BIO, so the filter is
  // compared with the plain codec.
  static std::string codec_lines(const std::string& data) {
    EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
    EVP_EncodeInit(ctx);
    // 48 input bytes become 64 characters and a line break, 65 in all. For 5000 bytes this
    // reserves (104 + 2) * 65 + 1 = 6891, while the text takes 104 * 65 + 13 = 6773; the rest is
    // slack, with room for the terminating NUL the codec writes.
    std::string out((data.size() / 48 + 2) * 65 + 1, '\0');
    int n = 0;
    int last = 0;
    EVP_EncodeUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                     reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    // The update keeps an incomplete line back, so the tail goes right after the n characters
    // already written.
    EVP_EncodeFinal(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &last);
    EVP_ENCODE_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n + last));
    return out;
  }
};

TEST_F(Base64FilterTest, WritingAndFlushing) {
  EXPECT_EQ(encoded("abc", 3, false), "YWJj\n");
  // Without line breaks the closing one is dropped too, not just those between lines.
  EXPECT_EQ(encoded("abc", 3, true), "YWJj");
  EXPECT_EQ(encoded("a", 1, true), "YQ==");
  // No data gives no output at all, not even an empty line.
  EXPECT_EQ(encoded("", 1, false), "");
}

TEST_F(Base64FilterTest, RoundTripsUnderEverySplit) {
  const std::string data = filter_test::pattern_text(5000);
  const std::string lines = codec_lines(data);
  std::string unbroken = lines;
  std::erase(unbroken, '\n');
  // The sizes lie on both sides of the 3-byte group, the 48-byte line and 1024, so groups and
  // lines are cut at many different places.
  for (int chunk : {1, 2, 3, 4, 5, 47, 48, 49, 64, 1023, 1024, 1025, 5000}) {
    EXPECT_EQ(encoded(data, chunk, false), lines) << chunk;
    EXPECT_EQ(encoded(data, chunk, true), unbroken) << chunk;
    EXPECT_EQ(decoded(lines, chunk, false), data) << chunk;
    EXPECT_EQ(decoded(unbroken, chunk, true), data) << chunk;
  }
  for (int limit : {1, 2, 3, 5, 63, 65, 1000}) {
    EXPECT_EQ(encoded(data, 700, false, limit), lines) << limit;
    EXPECT_EQ(encoded(data, 700, true, limit), unbroken) << limit;
    EXPECT_EQ(decoded(lines, 700, false, limit), data) << limit;
    // Unbroken input ends at the first read of fewer than 4 characters.
    EXPECT_EQ(decoded(unbroken, 700, true, limit), limit < 4 ? "" : data) << limit;
  }
}

TEST_F(Base64FilterTest, RetryRequestsOfTheNextBioReachTheCaller) {
  const std::string data = filter_test::pattern_text(3000);
  const std::string lines = codec_lines(data);
  // The trickle counts this down through the pointer. Finding 0 afterwards proves that all 40
  // refusals took place and that the matching output was really made under retries.
  int refusals = 40;
  EXPECT_EQ(encoded(data, 500, false, 97, &refusals), lines);
  EXPECT_EQ(refusals, 0);
  refusals = 40;
  EXPECT_EQ(decoded(lines, 500, false, 97, &refusals), data);
  EXPECT_EQ(refusals, 0);

  int once = 1;
  // The source is innermost, then the trickle, with the base64 filter on top. The single refusal
  // hits the first read.
  BIO* chain = BIO_push(BIO_new(BIO_f_base64()), BIO_push(filter_test::trickle(100, &once), source(lines)));
  char buf[16];
  EXPECT_EQ(BIO_read(chain, buf, sizeof(buf)), -1);
  EXPECT_TRUE(BIO_should_retry(chain));
  EXPECT_TRUE(BIO_should_read(chain));
  // The retry gets a full buffer, because the 100 characters let through contain the whole first
  // line, worth 48 bytes.
  EXPECT_EQ(BIO_read(chain, buf, sizeof(buf)), 16);
  // Starting at byte 0 shows that the refused read consumed nothing.
  EXPECT_EQ(std::string(buf, 16), data.substr(0, 16));
  BIO_free_all(chain);
}

TEST_F(Base64FilterTest, ReadingSkipsTheLinesBeforeTheData) {
  const std::string data = filter_test::pattern_text(300);
  const std::string body = codec_lines(data);
  const std::string pem = "-----BEGIN THING-----\nComment: made by a test\nDEK-Info: AES-128-CBC,0011\n\n" + body +
                          "-----END THING-----\n";
  EXPECT_EQ(decoded(pem, 4096, false), data);
  // Five characters at a time, the header lines arrive in fragments, so a line has to be judged
  // across several reads.
  EXPECT_EQ(decoded(pem, 7, false, 5), data);
  EXPECT_EQ(decoded("-----BEGIN THING-----\n" + body + "-----END THING-----\n", 100, false), data);
  EXPECT_EQ(decoded(pem, 4096, true), "") << "unbroken input skips no line";

  // 1502 characters with the line break. Under the limit of 700 below, it takes three reads to
  // arrive.
  const std::string long_line = "#" + std::string(1500, 'x') + "\n";
  EXPECT_EQ(decoded(long_line + body, 4096, false), data) << "an over-long line is skipped";
  EXPECT_EQ(decoded(long_line + body, 33, false, 700), data);

  // Reads that end at line ends, with more skipped lines than tmp holds.
  std::string headers;
  for (int i = 100; i < 200; ++i) headers += "Header-" + std::to_string(i) + ": of 32 characters ..\n";
  ASSERT_EQ(headers.size(), 3200u);
  EXPECT_EQ(decoded(headers + "\n" + body, 4096, false), data);
  // A limit of 32 equals the length of a header line, so each read of the headers stops exactly
  // after a line break.
  EXPECT_EQ(decoded(headers + "\n" + body, 4096, false, 32), data);
}

TEST_F(Base64FilterTest, DecodingEndsAtBadInputOrTooFewCharacters) {
  // "QUJD" is "ABC", but both lines arrive in one read and the '*' spoils the whole step.
  EXPECT_EQ(decoded("QUJD\nQU*D\n", 100, false), "") << "the failing step's bytes are dropped";
  // With 5 characters per read, "QUJD\n" is a step of its own and is handed out before the bad
  // line is seen.
  EXPECT_EQ(decoded("QUJD\nQU*D\n", 100, false, 5), "ABC") << "a step before it delivered";
  EXPECT_EQ(decoded("QQ", 100, true), "");
  // The first four characters decode; the two left over do not make a group and are dropped.
  EXPECT_EQ(decoded("QUJDQQ", 100, true), "ABC");
  EXPECT_EQ(decoded("QQ==\n-----END X-----\nQUJD\n", 100, false), "A") << "the end line ends the data";

  BIO* chain = BIO_push(BIO_new(BIO_f_base64()), source("QUJD\nQU*D\n"));
  char buf[8];
  // Bad input reads as an end of data, 0, and not as -1 with a retry.
  EXPECT_EQ(BIO_read(chain, buf, sizeof(buf)), 0);
  EXPECT_EQ(BIO_eof(chain), 1);
  EXPECT_EQ(BIO_read(chain, buf, sizeof(buf)), 0) << "reading stays ended";
  BIO_free_all(chain);
}

TEST_F(Base64FilterTest, PendingCountsAndTheFilterWithoutNextBio) {
  BIO* mem = BIO_new(BIO_s_mem());
  BIO* chain = BIO_push(BIO_new(BIO_f_base64()), mem);
  // Both bytes count as written although no character can leave until a group of three is
  // complete.
  EXPECT_EQ(BIO_write(chain, "ab", 2), 2);
  // The answer is 1 for two held bytes, so it tells that something is pending, not how much.
  EXPECT_EQ(BIO_wpending(chain), 1) << "the codec holds two bytes";
  EXPECT_EQ(BIO_puts(chain, "c"), 1);
  EXPECT_EQ(BIO_flush(chain), 1);
  EXPECT_EQ(contents(mem), "YWJj\n");
  BIO_free_all(chain);

  BIO* lone = BIO_new(BIO_f_base64());
  char buf[4];
  // With no next BIO, write, read and flush all return 0.
  EXPECT_EQ(BIO_write(lone, "ab", 2), 0);
  EXPECT_EQ(BIO_read(lone, buf, 4), 0);
  EXPECT_EQ(BIO_ctrl(lone, BIO_CTRL_FLUSH, 0, nullptr), 0);
  BIO_free(lone);
}

}  // namespace
