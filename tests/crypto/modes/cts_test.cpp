#include <gtest/gtest.h>

#include <string>

#include "crypto/modes/aes_functions.h"
#include "support/vector_files.h"

namespace {

using qz_test::bytes;
using qz_test::unhex;

// A cbc128_f over the portable AES with the encryption and the decryption
// schedule side by side.
struct aes_pair {
  AES_KEY enc, dec;
};

void aes_cbc(const unsigned char* in, unsigned char* out, size_t len, const void* key,
             unsigned char ivec[16], int enc) {
  const auto* pair = static_cast<const aes_pair*>(key);
  if (enc) {
    CRYPTO_cbc128_encrypt(in, out, len, &pair->enc, ivec, aes_modes::encrypt_block);
  } else {
    CRYPTO_cbc128_decrypt(in, out, len, &pair->dec, ivec, aes_modes::decrypt_block);
  }
}

aes_pair make_pair(const bytes& key) {
  return {aes_modes::encryption_key(key), aes_modes::decryption_key(key)};
}

// The eight routines as one table: each form through the block function
// and through the cbc128_f.
enum class form { swapping, nist };

struct cts_call {
  form kind;
  bool whole_buffer;
  size_t operator()(const aes_pair& key, const unsigned char* in, unsigned char* out, size_t len,
                    unsigned char* iv, bool encrypt) const {
    if (kind == form::swapping) {
      if (whole_buffer) {
        return encrypt ? CRYPTO_cts128_encrypt(in, out, len, &key, iv, aes_cbc)
                       : CRYPTO_cts128_decrypt(in, out, len, &key, iv, aes_cbc);
      }
      return encrypt
                 ? CRYPTO_cts128_encrypt_block(in, out, len, &key.enc, iv, aes_modes::encrypt_block)
                 : CRYPTO_cts128_decrypt_block(in, out, len, &key.dec, iv,
                                               aes_modes::decrypt_block);
    }
    if (whole_buffer) {
      return encrypt ? CRYPTO_nistcts128_encrypt(in, out, len, &key, iv, aes_cbc)
                     : CRYPTO_nistcts128_decrypt(in, out, len, &key, iv, aes_cbc);
    }
    return encrypt ? CRYPTO_nistcts128_encrypt_block(in, out, len, &key.enc, iv,
                                                     aes_modes::encrypt_block)
                   : CRYPTO_nistcts128_decrypt_block(in, out, len, &key.dec, iv,
                                                     aes_modes::decrypt_block);
  }
};

const cts_call all_calls[] = {
    {form::swapping, false}, {form::swapping, true}, {form::nist, false}, {form::nist, true}};

// The first bits of a followed by all of b, as a bit string padded with
// zero bits to whole bytes.
bytes splice_bits(const bytes& a, size_t a_bits, const bytes& b) {
  bytes out((a_bits + 8 * b.size() + 7) / 8);
  auto put = [&](size_t at, bool bit) {
    if (bit) out[at / 8] |= static_cast<unsigned char>(0x80 >> (at % 8));
  };
  for (size_t i = 0; i < a_bits; ++i) put(i, a[i / 8] >> (7 - i % 8) & 1);
  for (size_t i = 0; i < 8 * b.size(); ++i) put(a_bits + i, b[i / 8] >> (7 - i % 8) & 1);
  return out;
}

// The ACVP encryption cases of CBC-CS3 (always swapped) and CBC-CS1 (the
// truncated block first). Payload lengths are in bits, and a byte routine
// steals whole bytes: the zero bits that pad the plaintext pad the last
// block alike, so the published bit string is the routine's output with
// the bits past the payload's length cut from the truncated block.
void check_acvp(const std::string& folder, form kind) {
  const auto prompt = qz_test::json_parser(qz_test::read_file(folder + "/prompt.json")).parse();
  const auto expected =
      qz_test::json_parser(qz_test::read_file(folder + "/expectedResults.json")).parse();
  for (size_t g = 0; g < prompt["testGroups"].items.size(); ++g) {
    const auto& group = prompt["testGroups"].items[g];
    ASSERT_EQ(group["direction"].str, "encrypt");
    for (size_t t = 0; t < group["tests"].items.size(); ++t) {
      const auto& test = group["tests"].items[t];
      const bytes want = expected["testGroups"].items[g]["tests"].items[t]["ct"].hex_bytes();
      const bytes pt = test["pt"].hex_bytes();
      const size_t bits = static_cast<size_t>(test["payloadLen"].integer());
      const aes_pair key = make_pair(test["key"].hex_bytes());
      for (const cts_call& call : all_calls) {
        if (call.kind != kind) continue;
        bytes iv = test["iv"].hex_bytes(), out(pt.size());
        ASSERT_EQ(call(key, pt.data(), out.data(), pt.size(), iv.data(), true), pt.size());
        bytes published;
        if (kind == form::swapping) {
          published = splice_bits(out, bits, {});
        } else {
          const bytes last(out.end() - 16, out.end());
          published = splice_bits(out, bits - 128, last);
        }
        EXPECT_EQ(published, want) << folder << " tcId " << test["tcId"].integer();

        iv = test["iv"].hex_bytes();
        bytes back(pt.size());
        call(key, out.data(), back.data(), out.size(), iv.data(), false);
        EXPECT_EQ(back, pt) << folder << " tcId " << test["tcId"].integer();
      }
    }
  }
}

TEST(Cts, AcvpCs3IsTheSwappingForm) { check_acvp("acvp/ACVP-AES-CBC-CS3-1.0", form::swapping); }

TEST(Cts, AcvpCs1IsTheNistForm) { check_acvp("acvp/ACVP-AES-CBC-CS1-1.0", form::nist); }

// RFC 3962 appendix B: AES-128, zero IV, the swapping form.
TEST(Cts, Rfc3962) {
  const aes_pair key = make_pair(unhex("636869636b656e207465726979616b69"));
  const std::string text = "I would like the General Gau's Chicken, please, and wonton soup.";
  const struct {
    size_t len;
    const char* cipher;
    const char* next_iv;
  } cases[] = {
      {17, "c6353568f2bf8cb4d8a580362da7ff7f97", "c6353568f2bf8cb4d8a580362da7ff7f"},
      {31, "fc00783e0efdb2c1d445d4c8eff7ed2297687268d6ecccc0c07b25e25ecfe5",
       "fc00783e0efdb2c1d445d4c8eff7ed22"},
      {32, "39312523a78662d5be7fcbcc98ebf5a897687268d6ecccc0c07b25e25ecfe584",
       "39312523a78662d5be7fcbcc98ebf5a8"},
      {47,
       "97687268d6ecccc0c07b25e25ecfe584b3fffd940c16a18c1b5549d2f838029e"
       "39312523a78662d5be7fcbcc98ebf5",
       "b3fffd940c16a18c1b5549d2f838029e"},
      {48,
       "97687268d6ecccc0c07b25e25ecfe5849dad8bbb96c4cdc03bc103e1a194bbd8"
       "39312523a78662d5be7fcbcc98ebf5a8",
       "9dad8bbb96c4cdc03bc103e1a194bbd8"},
      {64,
       "97687268d6ecccc0c07b25e25ecfe58439312523a78662d5be7fcbcc98ebf5a8"
       "4807efe836ee89a526730dbc2f7bc8409dad8bbb96c4cdc03bc103e1a194bbd8",
       "4807efe836ee89a526730dbc2f7bc840"},
  };
  for (const auto& c : cases) {
    const bytes plain(text.begin(), text.begin() + static_cast<long>(c.len));
    for (const cts_call& call : all_calls) {
      if (call.kind != form::swapping) continue;
      bytes iv(16), out(c.len);
      ASSERT_EQ(call(key, plain.data(), out.data(), c.len, iv.data(), true), c.len);
      EXPECT_EQ(out, unhex(c.cipher)) << c.len;
      EXPECT_EQ(iv, unhex(c.next_iv)) << c.len;
      iv.assign(16, 0);
      bytes back(c.len);
      ASSERT_EQ(call(key, out.data(), back.data(), c.len, iv.data(), false), c.len);
      EXPECT_EQ(back, plain) << c.len;
      EXPECT_EQ(iv, unhex(c.next_iv)) << c.len;
    }
  }
}

// Too short inputs are refused with 0, nothing written and ivec kept; the
// NIST form takes a single block as plain CBC.
TEST(Cts, ShortestInputs) {
  const aes_pair key = make_pair(unhex("000102030405060708090a0b0c0d0e0f"));
  const bytes plain(17, 0x42), start_iv(16, 0x24);
  for (const cts_call& call : all_calls) {
    const size_t refused = call.kind == form::swapping ? 16 : 15;
    for (bool encrypt : {true, false}) {
      bytes iv = start_iv, out(17, 0xee);
      EXPECT_EQ(call(key, plain.data(), out.data(), refused, iv.data(), encrypt), 0u);
      EXPECT_EQ(out, bytes(17, 0xee));
      EXPECT_EQ(iv, start_iv);
    }
  }
  bytes iv = start_iv, out(16), cbc = start_iv;
  const cts_call nist_block{form::nist, false};
  EXPECT_EQ(nist_block(key, plain.data(), out.data(), 16, iv.data(), true), 16u);
  bytes expected(16);
  CRYPTO_cbc128_encrypt(plain.data(), expected.data(), 16, &key.enc, cbc.data(),
                        aes_modes::encrypt_block);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(iv, cbc);
}

// For every length from 16 to 64: the block and cbc128_f forms agree on
// output and final ivec, decryption restores the input, in place as well;
// the two forms differ exactly by where the truncated block goes.
TEST(Cts, FormsAgreeAndRoundTripForEveryLength) {
  const aes_pair key = make_pair(unhex("2b7e151628aed2a6abf7158809cf4f3c"));
  bytes plain(64);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i * 7 + 1);
  const bytes start_iv = unhex("000102030405060708090a0b0c0d0e0f");
  for (size_t len = 16; len <= 64; ++len) {
    bytes results[4], ivs[4];
    for (int k = 0; k < 4; ++k) {
      const cts_call& call = all_calls[k];
      if (call.kind == form::swapping && len == 16) continue;
      bytes iv = start_iv, out(len);
      ASSERT_EQ(call(key, plain.data(), out.data(), len, iv.data(), true), len);
      results[k] = out;
      ivs[k] = iv;

      bytes buffer = out;
      iv = start_iv;
      call(key, buffer.data(), buffer.data(), len, iv.data(), false);
      EXPECT_EQ(buffer, bytes(plain.begin(), plain.begin() + static_cast<long>(len))) << len;
      bytes again(plain.begin(), plain.begin() + static_cast<long>(len));
      iv = start_iv;
      call(key, again.data(), again.data(), len, iv.data(), true);
      EXPECT_EQ(again, out) << "in place " << len;
    }
    EXPECT_EQ(results[0], results[1]) << len;
    EXPECT_EQ(ivs[0], ivs[1]) << len;
    EXPECT_EQ(results[2], results[3]) << len;
    EXPECT_EQ(ivs[2], ivs[3]) << len;
    if (len == 16) continue;
    const size_t r = len % 16;
    if (r == 0) {
      // Swapped against plain CBC order.
      const bytes& s = results[0];
      const bytes& n = results[2];
      EXPECT_EQ(bytes(s.end() - 32, s.end() - 16), bytes(n.end() - 16, n.end())) << len;
      EXPECT_EQ(bytes(s.end() - 16, s.end()), bytes(n.end() - 32, n.end() - 16)) << len;
    } else {
      // Swapping: final block, then r stolen bytes; NIST: the other way.
      const bytes& s = results[0];
      const bytes& n = results[2];
      EXPECT_EQ(bytes(s.end() - static_cast<long>(16 + r), s.end() - static_cast<long>(r)),
                bytes(n.end() - 16, n.end()))
          << len;
      EXPECT_EQ(bytes(s.end() - static_cast<long>(r), s.end()),
                bytes(n.end() - static_cast<long>(16 + r), n.end() - 16))
          << len;
    }
  }
}

}  // namespace
