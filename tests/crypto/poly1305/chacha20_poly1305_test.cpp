// The AEAD of RFC 8439 section 2.8, composed here from the two cores only
// to run the Wycheproof set through them.
#include <gtest/gtest.h>

#include "crypto/chacha/chacha.h"
#include "crypto/poly1305/poly1305_forms.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"

namespace {

using qz_test::bytes;

// Each byte is widened before its shift, since a byte promoted to int could overflow at << 24.
// Bytes 01 02 03 04 give 0x04030201.
std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// Holds the key and nonce as words. counter[0] stays 0, the block that yields the MAC key, and the
// nonce fills the other three. mac_form is a reference, so the form must outlive the object.
struct aead {
  std::uint32_t key[8];
  std::uint32_t counter[4] = {};
  const poly_test::form& mac_form;

  // Needs 32 bytes of key and 12 of nonce; the test checks the nonce length before it constructs
  // one.
  aead(const bytes& key_bytes, const bytes& nonce, const poly_test::form& f) : mac_form(f) {
    for (int i = 0; i < 8; ++i) key[i] = le32(&key_bytes[4 * i]);
    for (int i = 0; i < 3; ++i) counter[1 + i] = le32(&nonce[4 * i]);
  }

  // Poly1305 over aad, ciphertext, their padding and their lengths, keyed
  // with the first 32 bytes of block 0.
  bytes tag(const bytes& aad, const bytes& ciphertext) const {
    const bytes zeros(64, 0);
    bytes one_time_key(64);
    // Encrypting zeros leaves the bare keystream, here block 0.
    ChaCha20_ctr32(one_time_key.data(), zeros.data(), 64, key, counter);
    bytes data = aad;
    // Rounds up to a multiple of 16: 12 becomes 16, while 0 and 16 stay as they are and get no
    // padding.
    data.resize((data.size() + 15) & ~size_t{15}, 0);
    data.insert(data.end(), ciphertext.begin(), ciphertext.end());
    data.resize((data.size() + 15) & ~size_t{15}, 0);
    for (std::uint64_t len : {std::uint64_t{aad.size()}, std::uint64_t{ciphertext.size()}}) {
      // Eight bytes, lowest first: a length of 12 is 0c and seven zeros.
      for (int i = 0; i < 8; ++i) data.push_back(static_cast<unsigned char>(len >> (8 * i)));
    }
    one_time_key.resize(32);
    return poly_test::mac(mac_form, one_time_key, data);
  }

  bytes crypt(const bytes& in) const {
    bytes out(in.size());
    // Block 0 went into the MAC key, so the data starts at block 1.
    const std::uint32_t from_block_1[4] = {1, counter[1], counter[2], counter[3]};
    ChaCha20_ctr32(out.data(), in.data(), in.size(), key, from_block_1);
    return out;
  }
};

TEST(ChaCha20Poly1305, Wycheproof) {
  const qz_test::json file = qz_test::wycheproof("chacha20_poly1305_test.json");
  for (const auto& f : poly_test::all_forms) {
    qz_test::tally tally;
    for (const auto& group : file["testGroups"].items) {
      for (const auto& t : group["tests"].items) {
        const std::string result = t["result"].str;
        tally.count(result);
        const bytes key = t["key"].hex_bytes(), iv = t["iv"].hex_bytes(),
                    aad = t["aad"].hex_bytes();
        const bytes msg = t["msg"].hex_bytes(), ct = t["ct"].hex_bytes(),
                    tag = t["tag"].hex_bytes();
        // The construction takes 96-bit nonces only.
        bool accepted = iv.size() == 12 && tag.size() == 16;
        bytes opened;
        if (accepted) {
          const aead cipher(key, iv, f);
          // Reads 16 bytes of the given tag, which the size check above guarantees.
          accepted = CRYPTO_memcmp(cipher.tag(aad, ct).data(), tag.data(), 16) == 0;
          opened = cipher.crypt(ct);
        }
        // Other results are counted but not judged.
        if (result == "valid") {
          EXPECT_TRUE(accepted) << f.name << " tcId " << t["tcId"].integer();
          EXPECT_EQ(opened, msg) << f.name << " tcId " << t["tcId"].integer();
        } else if (result == "invalid") {
          EXPECT_FALSE(accepted) << f.name << " tcId " << t["tcId"].integer();
        }
      }
    }
    tally.report(std::string("chacha20_poly1305_test.json with Poly1305 ") + f.name);
    // Floors on the counts, so a file that yields few or no cases fails.
    EXPECT_GT(tally.valid, 250);
    EXPECT_GT(tally.invalid, 60);
  }
}

}  // namespace
