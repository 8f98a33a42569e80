// SipHash-2-4 through its state and through SipHash keys with the
// digest-sign operations: Wycheproof in both output sizes, the size chosen
// before or after keying, split input and the key lengths accepted.
#include <cstring>
#include <string>

#include "crypto/siphash/siphash.h"
#include "support/mac_sign.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::unhex;

// Tests the MAC at two levels: the bare SIPHASH state, and a key object driven through the
// digest-sign calls. The helper sign runs one whole signing and returns an empty vector when a
// step fails, so tests can compare tags and detect refusals with the same call. The size is chosen
// after the sign init and before any data, and the two levels are compared with each other for the
// same key and message.
class SipHash : public qz_test::OpenerTest {};

// The tag through a digest-sign context whose size is set by a control
// (0: not sent) or by the string control.
bytes sign(EVP_PKEY* pkey, const bytes& msg, int size, const char* size_text = nullptr) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_PKEY_CTX* pctx = nullptr;
  // 16 bytes hold the larger of the two tag sizes, so the buffer fits whichever size is selected.
  bytes tag(16);
  std::size_t len = 0;
  bool ok = EVP_DigestSignInit(ctx, &pctx, nullptr, nullptr, pkey) == 1;
  if (ok && size != 0)
    ok = EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_SIGNCTX, EVP_PKEY_CTRL_SET_DIGEST_SIZE, size,
                           nullptr) == 1;
  if (ok && size_text != nullptr) ok = EVP_PKEY_CTX_ctrl_str(pctx, "digestsize", size_text) == 1;
  // The first final has no buffer and only reports the length; the second writes the tag. The &&
  // chain stops at the first failure, so nothing is signed after a refused control.
  ok = ok && EVP_DigestUpdate(ctx, msg.data(), msg.size()) == 1 &&
       EVP_DigestSignFinal(ctx, nullptr, &len) == 1 && EVP_DigestSignFinal(ctx, tag.data(), &len) == 1;
  EVP_MD_CTX_free(ctx);
  // An empty result marks failure and cannot equal a real tag of 8 or 16 bytes.
  tag.resize(ok ? len : 0);
  return tag;
}

EVP_PKEY* siphash_key(const bytes& key) {
  return EVP_PKEY_new_raw_private_key(EVP_PKEY_SIPHASH, nullptr, key.data(), key.size());
}

TEST_F(SipHash, Wycheproof) {
  const qz_test::json file = qz_test::wycheproof("siphash_2_4_test.json");
  qz_test::tally tally;
  for (const auto& group : file["testGroups"].items) {
    // The file gives the size in bits: 64 becomes 8 bytes.
    const int size = group["tagSize"].integer() / 8;
    for (const auto& t : group["tests"].items) {
      tally.count(t["result"].str);
      const bytes key = t["key"].hex_bytes(), msg = t["msg"].hex_bytes(), tag = t["tag"].hex_bytes();
      EVP_PKEY* pkey = siphash_key(key);
      // A refused key is right only for a vector marked invalid, and there is nothing to sign or
      // free then.
      if (pkey == nullptr) {
        EXPECT_EQ(t["result"].str, "invalid") << "tcId " << t["tcId"].integer();
        continue;
      }
      // Compares two truth values: a valid vector must reproduce its tag, and an invalid one must
      // not.
      EXPECT_EQ(sign(pkey, msg, size) == tag, t["result"].str == "valid") << "tcId " << t["tcId"].integer();
      EVP_PKEY_free(pkey);
    }
  }
  // Refused keys may leave entries in the error queue, which would otherwise remain for later code
  // on this thread.
  ERR_clear_error();
  tally.report("siphash_2_4_test.json");
}

// The reference implementation's vectors: key 00 01 .. 0f, messages
// 00 01 .. of lengths 0 to 63.
TEST_F(SipHash, ReferenceVectorsAndSplitInput) {
  bytes key(16), msg(63);
  for (int i = 0; i < 16; ++i) key[i] = static_cast<unsigned char>(i);
  for (int i = 0; i < 63; ++i) msg[i] = static_cast<unsigned char>(i);
  EVP_PKEY* pkey = siphash_key(key);
  EXPECT_EQ(hex(sign(pkey, {}, 8)), "310e0edd47db6f72");
  // 63 bytes are seven whole 8-byte words and 7 bytes over, the fullest tail SipHash can have
  // before the length byte completes the last word.
  EXPECT_EQ(hex(sign(pkey, msg, 8)), "724506eb4c328a95");
  // The long tag is a separate result, not the short one extended: for the same empty message it
  // starts with a3, not 31.
  EXPECT_EQ(hex(sign(pkey, {}, 16)), "a3817f04ba25a8e66df67214c7550293");
  EXPECT_EQ(sign(pkey, msg, 0), sign(pkey, msg, 16)) << "16 bytes by default";
  qz_test::expect_split_calls_agree(pkey, nullptr, msg);
  qz_test::expect_short_buffer_refused(pkey, nullptr, msg);
  EVP_PKEY_free(pkey);
}

TEST_F(SipHash, SizeChosenBeforeOrAfterKeying) {
  const bytes key = unhex("000102030405060708090a0b0c0d0e0f"), msg = unhex("000102");
  // The states must start zeroed, because a size set before keying is kept by the init and so has
  // to be distinguishable from no choice.
  SIPHASH before{}, after{};
  ASSERT_EQ(SipHash_set_hash_size(&before, 8), 1);
  ASSERT_EQ(SipHash_Init(&before, key.data(), 0, 0), 1);
  ASSERT_EQ(SipHash_Init(&after, key.data(), 0, 0), 1);
  EXPECT_EQ(SipHash_hash_size(&after), 16);
  ASSERT_EQ(SipHash_set_hash_size(&after, 8), 1);
  unsigned char a[16], b[16];
  for (SIPHASH* c : {&before, &after}) SipHash_Update(c, msg.data(), msg.size());
  // A length other than the size is refused with nothing written.
  std::memset(a, 0x5a, sizeof a);
  // The size is 8 by now, so asking for 16 fails.
  EXPECT_EQ(SipHash_Final(&after, a, 16), 0);
  EXPECT_EQ(bytes(a, a + 16), bytes(16, 0x5a));
  ASSERT_EQ(SipHash_Final(&before, a, 8), 1);
  // The refused call above must leave the state usable, since this one still has to give the right
  // tag.
  ASSERT_EQ(SipHash_Final(&after, b, 8), 1);
  EXPECT_EQ(bytes(a, a + 8), bytes(b, b + 8));
  EVP_PKEY* pkey = siphash_key(key);
  EXPECT_EQ(bytes(a, a + 8), sign(pkey, msg, 8));
  EVP_PKEY_free(pkey);
}

TEST_F(SipHash, SizesAccepted) {
  SIPHASH c{};
  // A zeroed state reports 0 until a size is chosen; setting 0 below selects the default, which
  // then reads back as 16.
  EXPECT_EQ(SipHash_hash_size(&c), 0);
  for (std::size_t size : {1u, 9u, 32u}) EXPECT_EQ(SipHash_set_hash_size(&c, size), 0) << size;
  ASSERT_EQ(SipHash_set_hash_size(&c, 0), 1);
  EXPECT_EQ(SipHash_hash_size(&c), 16);
  // A text that is no number reads as 0, which selects 16 bytes; a leading
  // number is read.
  EVP_PKEY* pkey = siphash_key(bytes(16, 3));
  EXPECT_EQ(sign(pkey, {}, 0, "eight").size(), 16u);
  EXPECT_EQ(sign(pkey, {}, 0, " 8 bytes").size(), 8u);
  // A negative size makes the control fail, so sign returns an empty vector.
  EXPECT_TRUE(sign(pkey, {}, 0, "-8").empty());
  EVP_PKEY_free(pkey);
  ERR_clear_error();
}

TEST_F(SipHash, KeyLengths) {
  const bytes key17(17, 1);
  // Prefixes of one 17-byte string give the lengths on either side of the required 16.
  for (std::size_t len : {15u, 17u}) EXPECT_EQ(siphash_key(bytes(key17.begin(), key17.begin() + len)), nullptr);
  ERR_clear_error();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_SIPHASH, nullptr);
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx), 1);
  EVP_PKEY* generated = nullptr;
  // Key generation makes up no key of its own: without one set it must fail, and the same context
  // must still work once a key is given.
  EXPECT_LE(EVP_PKEY_keygen(ctx, &generated), 0);
  // The length counts the characters without the terminating zero: 15 here, 16 on the next line.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "key", "fifteen bytes.."), 0);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "key", "sixteen bytes..."), 1);
  ASSERT_EQ(EVP_PKEY_keygen(ctx, &generated), 1);
  EVP_PKEY* direct = siphash_key(qz_test::text_bytes("sixteen bytes..."));
  EXPECT_EQ(EVP_PKEY_cmp(generated, direct), 1);
  EXPECT_EQ(sign(generated, unhex("00"), 8), sign(direct, unhex("00"), 8));
  std::size_t len = 0;
  // With no buffer the call only reports the key length.
  ASSERT_EQ(EVP_PKEY_get_raw_private_key(direct, nullptr, &len), 1);
  EXPECT_EQ(len, 16u);
  EVP_PKEY_free(generated);
  EVP_PKEY_free(direct);
  EVP_PKEY_CTX_free(ctx);
  ERR_clear_error();
}

}  // namespace
