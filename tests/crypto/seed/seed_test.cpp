// SEED: RFC 4269's vectors, the CFB and OFB files, Wycheproof's GCM file
// through the generic GCM, and the wrappers.
#include "tolvane/seed.h"

#include <gtest/gtest.h>

#include "support/cipher128_harness.h"

namespace {

using qz_test::bytes;

// Gives the cipher the signature of a generic block function, whose key is an untyped pointer. The
// key passed must be a SEED_KEY_SCHEDULE.
void encrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  SEED_encrypt(in, out, static_cast<const SEED_KEY_SCHEDULE*>(key));
}
void decrypt_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  SEED_decrypt(in, out, static_cast<const SEED_KEY_SCHEDULE*>(key));
}

// The cipher description keeps pointers to ks, and its key setter captures this, so a copied
// fixture would still work on the original's schedule. Both directions share the one schedule.
struct seed_fixture {
  SEED_KEY_SCHEDULE ks;
  qz_test::cipher128 c{[this](const bytes& k) { SEED_set_key(k.data(), &ks); }, encrypt_block,
                       decrypt_block, &ks, &ks};
};

TEST(Seed, PublishedFiles) {
  seed_fixture f;
  qz_test::check_file128(f.c, "ecb", "cavp/ciphers/SEED/rfc-4269.txt");
  qz_test::check_file128(f.c, "cbc", "cavp/ciphers/SEED/rfc-4196.txt");
  qz_test::check_file128(f.c, "cfb", "cavp/ciphers/SEED/seed-cfb.txt");
  qz_test::check_file128(f.c, "ofb", "cavp/ciphers/SEED/seed-ofb.txt");
}

TEST(Seed, WycheproofGcm) {
  seed_fixture f;
  qz_test::check_wycheproof_gcm(f.c, "seed_gcm_test.json");
}

// The text is 35 bytes, two full blocks and 3 bytes more, so every mode below also meets a partial
// block.
TEST(Seed, Wrappers) {
  seed_fixture f;
  f.c.set_key(qz_test::unhex("000102030405060708090a0b0c0d0e0f"));
  const bytes pt = qz_test::text_bytes("a block of text, then a partial one");
  bytes block(16), back(16);
  // Any non-zero enc encrypts.
  SEED_ecb_encrypt(pt.data(), block.data(), &f.ks, 7);
  SEED_encrypt(pt.data(), back.data(), &f.ks);
  EXPECT_EQ(block, back);
  SEED_ecb_encrypt(block.data(), back.data(), &f.ks, 0);
  EXPECT_EQ(back, bytes(pt.begin(), pt.begin() + 16));
  // In place, through each wrapper and its generic routine.
  bytes iv(16, 0x11), iv2 = iv, buf = pt, direct(pt.size());
  int num = 0, num2 = 0;
  // The wrapper works in place while the generic routine writes elsewhere. Each has its own IV and
  // position, since both are updated by the call.
  SEED_cfb128_encrypt(buf.data(), buf.data(), buf.size(), &f.ks, iv.data(), &num, 1);
  CRYPTO_cfb128_encrypt(pt.data(), direct.data(), pt.size(), &f.ks, iv2.data(), &num2, 1,
                        encrypt_block);
  EXPECT_EQ(buf, direct);
  iv.assign(16, 0x22);
  iv2 = iv;
  // CFB left the position at 35 mod 16 = 3; OFB has to start at 0 with a fresh IV.
  num = num2 = 0;
  SEED_ofb128_encrypt(pt.data(), buf.data(), pt.size(), &f.ks, iv.data(), &num);
  CRYPTO_ofb128_encrypt(pt.data(), direct.data(), pt.size(), &f.ks, iv2.data(), &num2,
                        encrypt_block);
  EXPECT_EQ(buf, direct);
  // CBC encryption fills up the last partial block, so 35 bytes become 48. Only the first 35 are
  // compared after decryption.
  bytes cbc(48), plain(48);
  iv.assign(16, 0x33);
  iv2 = iv;
  SEED_cbc_encrypt(pt.data(), cbc.data(), pt.size(), &f.ks, iv.data(), 1);
  SEED_cbc_encrypt(cbc.data(), plain.data(), pt.size(), &f.ks, iv2.data(), 0);
  EXPECT_EQ(bytes(plain.begin(), plain.begin() + static_cast<long>(pt.size())), pt);
  // Both directions leave the last ciphertext block as the IV for a following call.
  EXPECT_EQ(iv, iv2);
}

}  // namespace
