/*
 * Checks AES key wrap, plain (RFC 3394) and padded (RFC 5649), against published vectors and
 * against inputs built to be refused. Most tests go through wrap and unwrap, which expand the key,
 * pick the plain or padded function and cut the output to the returned length. A returned length
 * of 0 means failure, which unwrap turns into an empty optional after looking for leftover output.
 * Tests that depend on exact lengths, a chosen initial value or shared buffers call the CRYPTO_128
 * functions directly.
 */
#include <gtest/gtest.h>

#include <optional>

#include "crypto/modes/aes_functions.h"
#include "support/vector_files.h"

namespace {

using qz_test::bytes;
using qz_test::unhex;

// A null iv selects the default initial value. An explicit one has 8 bytes for the plain form but
// 4 for the padded form, where the data length fills the other half.
bytes wrap(const bytes& kek, const bytes& data, bool padded, const unsigned char* iv = nullptr) {
  const AES_KEY schedule = aes_modes::encryption_key(kek);
  // Wrapping adds 8 bytes, and padding up to 7 more, so 16 extra bytes are enough: 20 bytes pad to
  // 24 and wrap to 32.
  bytes out(data.size() + 16);
  const size_t len = padded ? CRYPTO_128_wrap_pad(&schedule, iv, out.data(), data.data(),
                                                  data.size(), aes_modes::encrypt_block)
                            : CRYPTO_128_wrap(&schedule, iv, out.data(), data.data(), data.size(),
                                              aes_modes::encrypt_block);
  // When the call fails, len is 0 and the caller gets an empty vector.
  out.resize(len);
  return out;
}

// The unwrapped data, or nothing when the unwrap fails; a failure must
// leave zeros in the output.
std::optional<bytes> unwrap(const bytes& kek, const bytes& wrapped, bool padded) {
  // Unwrapping runs the block cipher backwards and needs the decryption schedule, not the one used
  // by wrap.
  const AES_KEY schedule = aes_modes::decryption_key(kek);
  // The 0xcc fill tells bytes that were never written apart from bytes that were cleared.
  bytes out(wrapped.size() + 8, 0xcc);
  const size_t len = padded ? CRYPTO_128_unwrap_pad(&schedule, nullptr, out.data(), wrapped.data(),
                                                    wrapped.size(), aes_modes::decrypt_block)
                            : CRYPTO_128_unwrap(&schedule, nullptr, out.data(), wrapped.data(),
                                                wrapped.size(), aes_modes::decrypt_block);
  if (len == 0) {
    // The data is 8 bytes shorter than the wrapped text. The size test comes first because the
    // subtraction is unsigned: an empty input would otherwise give a huge bound and read past the
    // buffer.
    for (size_t i = 0; wrapped.size() >= 16 && i < wrapped.size() - 8; ++i) {
      // An untouched byte passes as well as a cleared one, so an input refused before anything is
      // written is accepted here.
      EXPECT_TRUE(out[i] == 0 || out[i] == 0xcc) << "key data left behind at " << i;
    }
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

TEST(KeyWrap, Rfc3394Section4) {
  const bytes kek = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const bytes data = unhex("00112233445566778899aabbccddeeff000102030405060708090a0b0c0d0e0f");
  struct {
    // Lengths in bytes. Each case uses the leading part of the one key and the one data string
    // above, so 24 selects AES-192.
    size_t kek_len, data_len;
    const char* wrapped;
  } cases[] = {
      {16, 16, "1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5"},
      {24, 16, "96778b25ae6ca435f92b5b97c050aed2468ab8a17ad84e5d"},
      {32, 16, "64e8c3f9ce0f5ba263e9777905818a2a93c8191e7d6e8ae7"},
      {24, 24, "031d33264e15d33268f24ec260743edce1c6c7ddee725a936ba814915c6762d2"},
      {32, 24, "a8f9bc1612c68b3ff6e6f4fbe30e71e4769c8b80a32cb8958cd5d17d6b254da1"},
      {32, 32, "28c9f404c4b810f4cbccb35cfb87f8263f5786e2d80ed326cbc7f0e71a99f43bfb988b9b7a02dd21"},
  };
  for (const auto& c : cases) {
    const bytes k(kek.begin(), kek.begin() + static_cast<long>(c.kek_len));
    const bytes d(data.begin(), data.begin() + static_cast<long>(c.data_len));
    EXPECT_EQ(wrap(k, d, false), unhex(c.wrapped)) << c.wrapped;
    EXPECT_EQ(unwrap(k, unhex(c.wrapped), false), d) << c.wrapped;
    // An explicit default value is the same as none.
    EXPECT_EQ(wrap(k, d, false, bytes(8, 0xa6).data()), unhex(c.wrapped));
  }
}

// The two cases take different paths: 20 bytes are padded to 24 and wrapped to 32, while 7 bytes
// are padded to 8 and, with the 8-byte header, encrypted as one 16-byte block.
TEST(KeyWrap, Rfc5649Section6) {
  const bytes kek = unhex("5840df6e29b02af1ab493b705bf16ea1ae8338f4dcc176a8");
  struct {
    const char *data, *wrapped;
  } cases[] = {
      {"c37b7e6492584340bed12207808941155068f738",
       "138bdeaa9b8fa7fc61f97742e72248ee5ae6ae5360d1ae6a5f54f373fa543b6a"},
      {"466f7250617369", "afbeb0f07dfbf5419200f2ccb50bb24f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrap(kek, unhex(c.data), true), unhex(c.wrapped)) << c.data;
    EXPECT_EQ(unwrap(kek, unhex(c.wrapped), true), unhex(c.data)) << c.data;
    // Only the constant half of the header is passed; the length half is filled in by the wrap
    // function.
    const unsigned char icv[4] = {0xa6, 0x59, 0x59, 0xa6};
    EXPECT_EQ(wrap(kek, unhex(c.data), true, icv), unhex(c.wrapped));
  }
}

// A valid case must match in both directions, and an invalid one must fail to unwrap. Any other
// result is unwrapped and counted with no demand on the outcome, though the leftover check in
// unwrap still applies.
void run_wycheproof(const char* name, bool padded) {
  const qz_test::json file = qz_test::wycheproof(name);
  qz_test::tally tally;
  for (const auto& group : file["testGroups"].items) {
    for (const auto& t : group["tests"].items) {
      const std::string result = t["result"].str;
      tally.count(result);
      const bytes key = t["key"].hex_bytes(), msg = t["msg"].hex_bytes(), ct = t["ct"].hex_bytes();
      const std::optional<bytes> opened = unwrap(key, ct, padded);
      if (result == "valid") {
        EXPECT_EQ(opened, msg) << name << " tcId " << t["tcId"].integer();
        EXPECT_EQ(wrap(key, msg, padded), ct) << name << " tcId " << t["tcId"].integer();
      } else if (result == "invalid") {
        EXPECT_FALSE(opened.has_value()) << name << " tcId " << t["tcId"].integer();
      }
    }
  }
  tally.report(name);
  // Lookups of absent keys give empty lists, so a file with another layout would run no cases and
  // pass without these lower bounds.
  EXPECT_GT(tally.valid, 30);
  EXPECT_GT(tally.invalid, 100);
}

TEST(KeyWrap, WycheproofWrap) { run_wycheproof("aes_wrap_test.json", false); }
TEST(KeyWrap, WycheproofWrapWithPadding) { run_wycheproof("aes_kwp_test.json", true); }

TEST(KeyWrap, Lengths) {
  const bytes kek(16, 0x42);
  const AES_KEY enc = aes_modes::encryption_key(kek);
  const AES_KEY dec = aes_modes::decryption_key(kek);
  bytes in(64, 0x11), out(80);
  // The plain form takes multiples of 8 from 16 bytes up: 0 and 8 are too short, 12 and 20 are not
  // multiples.
  for (size_t len : {0, 8, 12, 20}) {
    EXPECT_EQ(CRYPTO_128_wrap(&enc, nullptr, out.data(), in.data(), len, aes_modes::encrypt_block),
              0u)
        << len;
  }
  EXPECT_EQ(CRYPTO_128_wrap(&enc, nullptr, out.data(), in.data(), 16, aes_modes::encrypt_block),
            24u);
  // 16 bytes are a whole number of 8-byte units but still too short, since the smallest plain wrap
  // is 24 bytes.
  EXPECT_EQ(CRYPTO_128_unwrap(&dec, nullptr, out.data(), in.data(), 16, aes_modes::decrypt_block),
            0u);
  EXPECT_EQ(CRYPTO_128_unwrap(&dec, nullptr, out.data(), in.data(), 0, aes_modes::decrypt_block),
            0u);

  EXPECT_EQ(CRYPTO_128_wrap_pad(&enc, nullptr, out.data(), in.data(), 0, aes_modes::encrypt_block),
            0u);
  // The padded form takes any length from 1. The data is rounded up to a multiple of 8 and 8 is
  // added: 1 and 8 both give 16, and 9 gives 24.
  EXPECT_EQ(CRYPTO_128_wrap_pad(&enc, nullptr, out.data(), in.data(), 1, aes_modes::encrypt_block),
            16u);
  EXPECT_EQ(CRYPTO_128_wrap_pad(&enc, nullptr, out.data(), in.data(), 8, aes_modes::encrypt_block),
            16u);
  EXPECT_EQ(CRYPTO_128_wrap_pad(&enc, nullptr, out.data(), in.data(), 9, aes_modes::encrypt_block),
            24u);
  // 16 is left out because it is a possible padded length, the single-block form.
  for (size_t len : {0, 8, 12, 20}) {
    EXPECT_EQ(
        CRYPTO_128_unwrap_pad(&dec, nullptr, out.data(), in.data(), len, aes_modes::decrypt_block),
        0u);
  }
}

// One flipped bit anywhere fails the unwrap and leaves zeros.
TEST(KeyWrap, ModifiedInputFails) {
  const bytes kek(16, 0x24), data = unhex("00112233445566778899aabbccddeeff0011223344");
  for (bool padded : {false, true}) {
    const bytes d = padded ? data : bytes(data.begin(), data.begin() + 16);
    const bytes wrapped = wrap(kek, d, padded);
    // The step of 13 shares no factor with 8, so the flips reach every bit position within a byte
    // while testing a fraction of the bits: 15 of 192 for the plain text, 20 of 256 for the padded
    // one.
    for (size_t bit = 0; bit < wrapped.size() * 8; bit += 13) {
      bytes changed = wrapped;
      // Bit 13, for example, is mask 0x20 in byte 1.
      changed[bit / 8] ^= static_cast<unsigned char>(1 << (bit % 8));
      EXPECT_FALSE(unwrap(kek, changed, padded).has_value()) << padded << " " << bit;
    }
  }
}

// Wrapping with padding builds AIV || data || zeros: a single block with a
// length indicator of 0 or 9, or a wrapped text whose padding byte is not
// zero, is refused.
TEST(KeyWrap, PaddingChecks) {
  const bytes kek(16, 0x77);
  const AES_KEY enc = aes_modes::encryption_key(kek);
  // Builds the single-block form by hand, header and 8 data bytes under one AES encryption, so
  // that the length and the last byte can be set to values that wrap would not produce.
  auto single_block = [&](std::uint32_t length_indicator, unsigned char pad_byte) {
    bytes block = {0xa6, 0x59, 0x59, 0xa6, 0, 0, 0, static_cast<unsigned char>(length_indicator),
                   1,    2,    3,    4,    5, 6, 7, pad_byte};
    AES_encrypt(block.data(), block.data(), &enc);
    return block;
  };
  // With a length of 7 the eighth data byte is padding. This accepted case shows that the refusals
  // below come from the one value changed in each.
  EXPECT_TRUE(unwrap(kek, single_block(7, 0), true).has_value());
  EXPECT_FALSE(unwrap(kek, single_block(7, 1), true).has_value());
  EXPECT_FALSE(unwrap(kek, single_block(0, 0), true).has_value());
  // One block holds only 8 data bytes, so a length of 9 cannot be right.
  EXPECT_FALSE(unwrap(kek, single_block(9, 0), true).has_value());

  // 9 bytes of key data wrap to 24 bytes with seven zero padding bytes;
  // rewrapping the padded form with a non-zero last byte is refused.
  bytes padded_data = unhex("0102030405060708090000000000007f");
  bytes aiv = {0xa6, 0x59, 0x59, 0xa6, 0, 0, 0, 9};
  bytes forged(24);
  // The plain wrap with this header as its initial value does the same work as the padded wrap,
  // but leaves the padding bytes to the test.
  ASSERT_EQ(CRYPTO_128_wrap(&enc, aiv.data(), forged.data(), padded_data.data(), 16,
                            aes_modes::encrypt_block),
            24u);
  EXPECT_FALSE(unwrap(kek, forged, true).has_value());
  // The same construction with a zero last byte must open, which ties the refusal above to the
  // padding alone.
  padded_data[15] = 0;
  ASSERT_EQ(CRYPTO_128_wrap(&enc, aiv.data(), forged.data(), padded_data.data(), 16,
                            aes_modes::encrypt_block),
            24u);
  EXPECT_EQ(unwrap(kek, forged, true), unhex("010203040506070809"));
}

// in and out may be the same buffer.
TEST(KeyWrap, InPlace) {
  const bytes kek(24, 0x31), data = unhex("c37b7e6492584340bed12207808941155068f738");
  const AES_KEY enc = aes_modes::encryption_key(kek);
  const AES_KEY dec = aes_modes::decryption_key(kek);
  // The buffer must hold the wrapped form, not just the data: 20 bytes become 32.
  bytes buffer(40, 0);
  std::copy(data.begin(), data.end(), buffer.begin());
  const size_t wrapped = CRYPTO_128_wrap_pad(&enc, nullptr, buffer.data(), buffer.data(),
                                             data.size(), aes_modes::encrypt_block);
  EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + static_cast<long>(wrapped)),
            wrap(kek, data, true));
  // Returns the original 20 bytes, not the padded 24.
  EXPECT_EQ(CRYPTO_128_unwrap_pad(&dec, nullptr, buffer.data(), buffer.data(), wrapped,
                                  aes_modes::decrypt_block),
            data.size());
  EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + static_cast<long>(data.size())), data);

  bytes block(32, 0);
  std::copy(data.begin(), data.begin() + 16, block.begin());
  ASSERT_EQ(
      CRYPTO_128_wrap(&enc, nullptr, block.data(), block.data(), 16, aes_modes::encrypt_block),
      24u);
  EXPECT_EQ(bytes(block.begin(), block.begin() + 24),
            wrap(kek, bytes(data.begin(), data.begin() + 16), false));
}

}  // namespace
