// The shared checks of the 64-bit block ciphers' modes: the published
// files of a family, and the rules that every family's CBC, 64-bit CFB and
// 64-bit OFB follow (zero-padded partial CBC blocks, ivec as the last
// ciphertext block, num carrying the position across calls).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/vector_files.h"

namespace qz_test {

struct cipher64 {
  std::function<void(const bytes& key)> set_key;
  std::function<void(const unsigned char* in, unsigned char* out, int enc)> ecb;
  std::function<void(const unsigned char* in, unsigned char* out, long length, unsigned char* iv,
                     int enc)>
      cbc;
  std::function<void(const unsigned char* in, unsigned char* out, long length, unsigned char* iv,
                     int* num, int enc)>
      cfb64;
  std::function<void(const unsigned char* in, unsigned char* out, long length, unsigned char* iv,
                     int* num)>
      ofb64;
};

enum class mode64 { ecb, cbc, cfb64, ofb64 };

inline bytes run_mode(const cipher64& c, mode64 mode, const bytes& in, bytes iv, int enc) {
  bytes out(in.size());
  int num = 0;
  const long n = static_cast<long>(in.size());
  switch (mode) {
    case mode64::ecb:
      for (std::size_t i = 0; i + 8 <= in.size(); i += 8) c.ecb(&in[i], &out[i], enc);
      break;
    case mode64::cbc:
      c.cbc(in.data(), out.data(), n, iv.data(), enc);
      break;
    case mode64::cfb64:
      c.cfb64(in.data(), out.data(), n, iv.data(), &num, enc);
      break;
    case mode64::ofb64:
      c.ofb64(in.data(), out.data(), n, iv.data(), &num);
      break;
  }
  return out;
}

// Every record of the file, encrypted and decrypted. Field names are
// matched in either case.
inline int check_file64(const cipher64& c, mode64 mode, const std::string& file) {
  // A comment inside a record splits it: the part without a key belongs to
  // the record before it.
  std::vector<nist_record> records;
  for (auto& r : nist_records(file)) {
    if (r.count("KEY") || r.count("key") || records.empty()) {
      records.push_back(std::move(r));
    } else {
      for (auto& [name, value] : r) records.back()[name] = value;
    }
  }
  int checked = 0;
  for (const auto& r : records) {
    const auto field = [&](const char* upper, const char* lower) -> std::string {
      if (r.count(upper)) return r.at(upper);
      return r.count(lower) ? r.at(lower) : std::string();
    };
    const bytes key = unhex(field("KEY", "key")), iv = unhex(field("IV", "iv"));
    const bytes pt = unhex(field("PLAINTEXT", "plaintext"));
    const bytes ct = unhex(field("CIPHERTEXT", "ciphertext"));
    c.set_key(key);
    EXPECT_EQ(hex(run_mode(c, mode, pt, iv, 1)), hex(ct)) << file << " COUNT " << r.at("COUNT");
    EXPECT_EQ(hex(run_mode(c, mode, ct, iv, 0)), hex(pt)) << file << " COUNT " << r.at("COUNT");
    ++checked;
  }
  EXPECT_GT(checked, 0) << file;
  return checked;
}

inline void check_mode_rules64(const cipher64& c) {
  c.set_key(unhex("0123456789abcdeff0e1d2c3b4a59687"));
  const bytes iv0 = unhex("fedcba9876543210");
  const bytes text = text_bytes("Now is the time for all good men");

  // CBC: 13 bytes encrypt to 16, zero-padded; decryption writes 13.
  bytes iv = iv0, out(16, 0xee);
  c.cbc(text.data(), out.data(), 13, iv.data(), 1);
  bytes padded(text.begin(), text.begin() + 13), whole_iv = iv0;
  padded.resize(16, 0);
  EXPECT_EQ(hex(run_mode(c, mode64::cbc, padded, iv0, 1)), hex(out));
  EXPECT_EQ(hex(iv), hex(out.data() + 8, 8));
  bytes back(16, 0xee);
  iv = iv0;
  c.cbc(out.data(), back.data(), 13, iv.data(), 0);
  EXPECT_EQ(hex(back.data(), 13), hex(text.data(), 13));
  EXPECT_EQ(back[13], 0xee);
  EXPECT_EQ(hex(iv), hex(out.data() + 8, 8));
  // Length 0 leaves ivec.
  c.cbc(text.data(), back.data(), 0, iv.data(), 1);
  EXPECT_EQ(hex(iv), hex(out.data() + 8, 8));
  // In place.
  bytes in_place = padded;
  iv = iv0;
  c.cbc(in_place.data(), in_place.data(), 16, iv.data(), 1);
  EXPECT_EQ(in_place, out);

  // CFB and OFB split at 3 + 10 + 1 bytes equal one call of 14.
  for (mode64 m : {mode64::cfb64, mode64::ofb64}) {
    for (int enc : {1, 0}) {
      bytes one = run_mode(c, m, bytes(text.begin(), text.begin() + 14), iv0, enc);
      bytes split(14), ivs = iv0;
      int num = 0, at = 0;
      for (int piece : {3, 10, 1}) {
        if (m == mode64::cfb64) {
          c.cfb64(&text[at], &split[at], piece, ivs.data(), &num, enc);
        } else {
          c.ofb64(&text[at], &split[at], piece, ivs.data(), &num);
        }
        at += piece;
      }
      EXPECT_EQ(one, split);
      EXPECT_EQ(num, 6);
    }
  }
  // CFB decryption undoes encryption.
  bytes cfb = run_mode(c, mode64::cfb64, text, iv0, 1);
  EXPECT_EQ(run_mode(c, mode64::cfb64, cfb, iv0, 0), text);
  // OFB without a new keystream block, or with length 0, keeps ivec.
  int num = 0;
  iv = iv0;
  c.ofb64(text.data(), out.data(), 3, iv.data(), &num);
  const std::string after = hex(iv);
  c.ofb64(text.data(), out.data(), 5, iv.data(), &num);
  c.ofb64(text.data(), out.data(), 0, iv.data(), &num);
  EXPECT_EQ(num, 0);
  EXPECT_EQ(hex(iv), after);
}

}  // namespace qz_test
