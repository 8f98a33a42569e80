// The base64 codec: RFC 4648 vectors, line structure, the streaming forms
// split at every position, the decoder's stop rules and bad input, the
// alternative alphabet, and agreement with nettle's codec (host).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crypto/evp/encode_local.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/base64.h>
#endif

namespace {

using qz_test::bytes;

struct ctx_deleter {
  void operator()(EVP_ENCODE_CTX* c) const { EVP_ENCODE_CTX_free(c); }
};
using ctx_ptr = std::unique_ptr<EVP_ENCODE_CTX, ctx_deleter>;

// Holds one context that encode, decode and the direct calls in the tests share, so a test has to
// begin a run with EVP_EncodeInit or EVP_DecodeInit before its first update.
class Base64Test : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ctx.reset(EVP_ENCODE_CTX_new());
    ASSERT_NE(ctx, nullptr);
  }
  void TearDown() override {
    ctx.reset();
    OpenerTest::TearDown();
  }

  // The streaming encoder over the pieces, then the final.
  std::string encode(const std::vector<bytes>& pieces, int flags = 0) {
    EVP_EncodeInit(ctx.get());
    // The flags follow the init and are passed even when 0: tests mix flagged and plain runs on
    // the one context and rely on no flag carrying over.
    evp_encode_ctx_set_flags(ctx.get(), static_cast<unsigned>(flags));
    std::string out;
    for (const bytes& p : pieces) {
      // 48 input bytes become 64 characters and a newline, 65 in all. Up to 47 bytes pending from
      // an earlier piece can complete one more line: 47 + 200 bytes fill five lines, 325 bytes,
      // and the buffer for 200 has (4 + 2) * 65 + 1 = 391.
      std::vector<unsigned char> buf((p.size() / 48 + 2) * 65 + 1);
      int n = -1;
      const int rv = EVP_EncodeUpdate(ctx.get(), buf.data(), &n, p.data(), static_cast<int>(p.size()));
      // An empty piece returns 0, yet n must still be set: it starts at -1, which the cast below
      // would turn into a huge length.
      EXPECT_EQ(rv, p.empty() ? 0 : 1);
      out.append(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(n));
    }
    unsigned char last[70];
    int n = -1;
    EVP_EncodeFinal(ctx.get(), last, &n);
    out.append(reinterpret_cast<char*>(last), static_cast<std::size_t>(n));
    return out;
  }

  // After a failed update there is no final, so results.back() is that update's negative value;
  // after a full run it is what the final returned.
  struct Decoded {
    std::vector<int> results;  // of each update, then of the final
    bytes data;
  };

  Decoded decode(const std::vector<std::string>& pieces, int flags = 0) {
    EVP_DecodeInit(ctx.get());
    evp_encode_ctx_set_flags(ctx.get(), static_cast<unsigned>(flags));
    Decoded d;
    for (const std::string& p : pieces) {
      bytes buf(p.size() + 64);
      int n = -1;
      d.results.push_back(EVP_DecodeUpdate(ctx.get(), buf.data(), &n,
                                           reinterpret_cast<const unsigned char*>(p.data()), static_cast<int>(p.size())));
      d.data.insert(d.data.end(), buf.begin(), buf.begin() + n);
      if (d.results.back() < 0) return d;
    }
    unsigned char last[64];
    int n = -1;
    d.results.push_back(EVP_DecodeFinal(ctx.get(), last, &n));
    d.data.insert(d.data.end(), last, last + n);
    return d;
  }

  ctx_ptr ctx;
};

// Repeats only after 256 bytes, since 7 is odd, so a misplaced or lost line changes the text. It
// begins 03 0A 11, which is AwoR in base64.
bytes pattern(std::size_t n) {
  bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 3);
  return b;
}

// pattern(200) as `base64 -w 64` writes it.
constexpr const char pattern_200[] =
    "AwoRGB8mLTQ7QklQV15lbHN6gYiPlp2kq7K5wMfO1dzj6vH4/wYNFBsiKTA3PkVM\n"
    "U1phaG92fYSLkpmgp661vMPK0djf5u30+wIJEBceJSwzOkFIT1ZdZGtyeYCHjpWc\n"
    "o6qxuL/GzdTb4unw9/4FDBMaISgvNj1ES1JZYGdudXyDipGYn6attLvCydDX3uXs\n"
    "8/oBCA8WHSQrMjlAR05VXGNqcXh/ho2Um6KpsLe+xczT2uHo7/b9BAsSGSAnLjU8\n"
    "Q0pRWF9mbXQ=\n";

TEST_F(Base64Test, Rfc4648VectorsInBothForms) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, coded] : vectors) {
    const bytes in = qz_test::text_bytes(plain);
    unsigned char block[16];
    EXPECT_EQ(EVP_EncodeBlock(block, in.data(), static_cast<int>(in.size())), static_cast<int>(std::strlen(coded)));
    EXPECT_STREQ(reinterpret_cast<char*>(block), coded);
    const std::string lines = *coded == '\0' ? "" : std::string(coded) + "\n";
    EXPECT_EQ(encode({in}), lines) << plain;
    const Decoded d = decode({coded});
    EXPECT_EQ(d.data, in) << coded;
    EXPECT_EQ(d.results.back(), 1);
  }
}

TEST_F(Base64Test, LinesOf64CharactersAndThePendingTail) {
  unsigned char out[200];
  int n = -1;
  EVP_EncodeInit(ctx.get());
  const bytes b48 = pattern(48);
  EXPECT_EQ(EVP_EncodeUpdate(ctx.get(), out, &n, b48.data(), 47), 1);
  EXPECT_EQ(n, 0) << "47 bytes stay pending";
  EXPECT_EQ(EVP_ENCODE_CTX_num(ctx.get()), 47);
  // The new init drops the 47 pending bytes. Without it the 48 bytes below would make 95, and
  // taking a line out of them would leave 47 pending rather than 0.
  EVP_EncodeInit(ctx.get());
  EXPECT_EQ(EVP_EncodeUpdate(ctx.get(), out, &n, b48.data(), 48), 1);
  EXPECT_EQ(n, 65);
  EXPECT_EQ(out[64], '\n');
  EXPECT_EQ(EVP_ENCODE_CTX_num(ctx.get()), 0);
  EXPECT_EQ(EVP_EncodeUpdate(ctx.get(), out, &n, b48.data(), 0), 0);
  EXPECT_EQ(n, 0);

  EXPECT_EQ(encode({qz_test::text_bytes("abc")}), "YWJj\n");
  EXPECT_EQ(encode({qz_test::text_bytes("abc")}, EVP_ENCODE_CTX_NO_NEWLINES), "YWJj");
  EXPECT_EQ(encode({pattern(200)}), pattern_200);
  std::string unbroken = pattern_200;
  std::erase(unbroken, '\n');
  EXPECT_EQ(encode({pattern(200)}, EVP_ENCODE_CTX_NO_NEWLINES), unbroken);
}

TEST_F(Base64Test, StreamingSplitAtEveryPosition) {
  const bytes data = pattern(200);
  for (std::size_t i = 0; i <= data.size(); ++i) {
    const bytes head(data.begin(), data.begin() + static_cast<long>(i));
    const bytes tail(data.begin() + static_cast<long>(i), data.end());
    EXPECT_EQ(encode({head, tail}), pattern_200) << i;
  }
  const std::string text = pattern_200;
  // The text has 4 * 65 + 13 = 273 characters, so splits fall inside groups, before the = and, at
  // 272, between the = and the newline, which leaves an update with nothing but a newline after
  // the padding.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const Decoded d = decode({text.substr(0, i), text.substr(i)});
    EXPECT_EQ(d.data, data) << i;
    EXPECT_EQ(d.results.back(), 1) << i;
  }
}

TEST_F(Base64Test, DecoderStopsAtPaddingOrDashAndRefusesBadInput) {
  struct Case {
    const char* text;
    int update;
    const char* data;
  };
  // An update returns 1 if more may follow, 0 at the end of the data and -1 for bad input. A dash
  // ends the data after a whole group, but after the three characters of QUI it is an error. QUJD!
  // yields no bytes though its first group is good. The literal with \xc1 is split because the hex
  // escape would otherwise take in the D.
  const Case cases[] = {
      {"QQ==", 0, "A"},
      {"QQ", 1, ""},
      {"QU JD\r\n\tQUJD", 1, "ABCABC"},
      {"QUJD\n-----END X-----\n", 0, "ABC"},
      {"QUI-", -1, ""},
      {"QQ==\nQQ==", -1, ""},
      {"QQ=A", -1, ""},
      {"Q===", -1, ""},
      {"QU*D", -1, ""},
      {"QU\xc1" "D", -1, ""},
      {"QUJD!", -1, ""},
  };
  for (const Case& c : cases) {
    EVP_DecodeInit(ctx.get());
    unsigned char out[64];
    int n = -1;
    const std::string text = c.text;
    EXPECT_EQ(EVP_DecodeUpdate(ctx.get(), out, &n, reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<int>(text.size())),
              c.update)
        << text;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n)), c.data) << text;
  }
  // Two characters of a group stay pending: the final finds no whole group.
  const Decoded partial = decode({"QQ"});
  EXPECT_EQ(partial.results, (std::vector<int>{1, -1}));
  EVP_DecodeInit(ctx.get());
  int n = -1;
  unsigned char out[4];
  EXPECT_EQ(EVP_DecodeUpdate(ctx.get(), out, &n, out, 0), 0) << "no input";
  EXPECT_EQ(n, 0);
}

TEST_F(Base64Test, BlockDecoderTrimsButKeepsPaddingBytes) {
  struct Case {
    const char* text;
    int result;
  };
  // Blanks at the ends and a trailing dash are trimmed, but a tab inside is refused, unlike in the
  // streaming decoder. The rest must be a multiple of four characters, and four count as three
  // bytes even with padding.
  const Case cases[] = {{"  QUJD\n", 3}, {"QQ==", 3}, {"QUJ", -1}, {"", 0}, {"QU\tJD", -1}, {"QUJD-", 3}};
  for (const Case& c : cases) {
    unsigned char out[16] = {};
    EXPECT_EQ(EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(c.text), static_cast<int>(std::strlen(c.text))),
              c.result)
        << c.text;
  }
  unsigned char out[3];
  // Q is 16, or 010000, and = counts as zero bits: 010000 010000 000000 000000 reads as 41 00 00,
  // so a caller has to take off the padding bytes itself.
  EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>("QQ=="), 4);
  EXPECT_EQ(qz_test::hex(out, 3), "410000");
}

TEST_F(Base64Test, AlternativeAlphabet) {
  const bytes data = {0xFB, 0xFF, 0x00, 0x10};
  // The bits of FB FF 00 are the values 62, 63, 60 and 0: +/8A in the standard alphabet, ./y0 in
  // the other. The slash is 63 in both, so + and . are what tell them apart below.
  EXPECT_EQ(encode({data}, EVP_ENCODE_CTX_ALT_ALPHABET | EVP_ENCODE_CTX_NO_NEWLINES), "./y040==");
  EXPECT_EQ(encode({data}, EVP_ENCODE_CTX_NO_NEWLINES), "+/8AEA==");
  EXPECT_EQ(decode({"./y040=="}, EVP_ENCODE_CTX_ALT_ALPHABET).data, data);
  EXPECT_EQ(decode({"+/8AEA=="}, EVP_ENCODE_CTX_ALT_ALPHABET).results.front(), -1) << "+ is no digit there";
  EXPECT_EQ(decode({"./y040=="}).results.front(), -1) << ". is no digit in the standard alphabet";
}

#ifdef QZ_HAVE_PEER_NETTLE
TEST_F(Base64Test, AgreesWithNettleOnEveryLength) {
  for (std::size_t len = 0; len < 300; ++len) {
    bytes data(len);
    for (std::size_t i = 0; i < len; ++i) data[i] = static_cast<unsigned char>((i * 131 + len * 17) >> 1);
    std::string theirs(BASE64_ENCODE_RAW_LENGTH(len), '\0');
    base64_encode_raw(theirs.data(), len, data.data());
    std::string lines;
    // nettle writes one unbroken string, so it is cut into lines here: 49 bytes give 68
    // characters, a line of 64 and one of 4. Length 0 gives no line at all.
    for (std::size_t i = 0; i < theirs.size(); i += 64) lines += theirs.substr(i, 64) + "\n";
    EXPECT_EQ(encode({data}), lines) << len;
    EXPECT_EQ(decode({theirs}).data, data) << len;

    base64_decode_ctx dctx;
    base64_decode_init(&dctx);
    bytes back(BASE64_DECODE_LENGTH(theirs.size()) + 1);
    size_t got = back.size();
    ASSERT_TRUE(base64_decode_update(&dctx, &got, back.data(), theirs.size(), theirs.c_str()));
    ASSERT_TRUE(base64_decode_final(&dctx));
    back.resize(got);
    EXPECT_EQ(back, data) << len;
  }
}
#endif

}  // namespace
