// The Poly1305 state over the chosen block functions, and Poly1305 keys
// with the digest-sign operations: RFC 8439's vectors whole and split,
// the final block's padding, the key lengths the key method and its key
// record accept.
#include <string>

#include "crypto/poly1305/poly1305.h"
#include "poly1305_forms.h"
#include "support/mac_sign.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::mac_sign;
using qz_test::unhex;

class Poly1305State : public qz_test::OpenerTest {};

const bytes rfc_key = unhex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
const bytes rfc_msg = qz_test::text_bytes("Cryptographic Forum Research Group");
const std::string rfc_tag = "a8061dc1305136c6c22b8baf0c0127a9";

// The tag of msg fed in pieces at the given cuts.
bytes state_mac(const bytes& key, const bytes& msg, const std::vector<std::size_t>& cuts = {}) {
  POLY1305 ctx;
  Poly1305_Init(&ctx, key.data());
  std::size_t at = 0;
  // Cuts must ascend and stay within the message, because cut - at is unsigned and would wrap. Two
  // equal cuts feed an empty piece.
  for (std::size_t cut : cuts) {
    Poly1305_Update(&ctx, msg.data() + at, cut - at);
    at = cut;
  }
  // Feeds what is left after the last cut: the whole message when there are no cuts, nothing when
  // the last cut is at the end.
  Poly1305_Update(&ctx, msg.data() + at, msg.size() - at);
  bytes tag(16);
  Poly1305_Final(&ctx, tag.data());
  return tag;
}

TEST_F(Poly1305State, Rfc8439Vectors) {
  EXPECT_EQ(hex(state_mac(rfc_key, rfc_msg)), rfc_tag);
  int cases = 0;
  for (const auto& r : qz_test::nist_records("cavp/poly1305/rfc7539.txt")) {
    if (!r.contains("TAG")) continue;
    EXPECT_EQ(state_mac(unhex(r.at("KEY")), unhex(r.at("MSG"))), unhex(r.at("TAG")));
    ++cases;
  }
  // Guards against a file that parses to few or no records, where the loop alone would pass.
  EXPECT_GE(cases, 10);
}

TEST_F(Poly1305State, SplitAtEveryPosition) {
  for (std::size_t a = 0; a <= rfc_msg.size(); ++a) {
    EXPECT_EQ(hex(state_mac(rfc_key, rfc_msg, {a})), rfc_tag) << a;
    // The message has 34 bytes. For a = 10, b takes 10, 15, 20, 25 and 30; starting at a includes
    // an empty middle piece.
    for (std::size_t b = a; b <= rfc_msg.size(); b += 5)
      EXPECT_EQ(hex(state_mac(rfc_key, rfc_msg, {a, b})), rfc_tag) << a << " " << b;
  }
  EVP_PKEY* pkey = EVP_PKEY_new_raw_private_key(EVP_PKEY_POLY1305, nullptr, rfc_key.data(), 32);
  ASSERT_NE(pkey, nullptr);
  EXPECT_EQ(hex(mac_sign(pkey, nullptr, rfc_msg)), rfc_tag);
  qz_test::expect_split_calls_agree(pkey, nullptr, rfc_msg);
  EVP_PKEY_free(pkey);
}

// Whole blocks take the pad bit, a final partial block 0x01 and zeros;
// the empty message gives s itself. Checked against the block functions
// driven by hand.
TEST_F(Poly1305State, PaddingOfTheLastBlock) {
  bytes msg(48);
  // 31 is odd, so the 48 bytes all differ and a block that is repeated or out of place changes the
  // tag's input.
  for (std::size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<unsigned char>(i * 31 + 7);
  // Covers the empty message, both sides of the 16-byte block boundary, and two and three whole
  // blocks with no tail.
  for (std::size_t len : {0u, 1u, 15u, 16u, 17u, 32u, 48u}) {
    EXPECT_EQ(state_mac(rfc_key, bytes(msg.begin(), msg.begin() + static_cast<long>(len))),
              poly_test::mac(poly_test::integer, rfc_key, msg.data(), len))
        << len;
  }
  // With no block absorbed the accumulator is still zero, and adding s, the second half of the
  // key, gives s.
  EXPECT_EQ(state_mac(rfc_key, {}), bytes(rfc_key.begin() + 16, rfc_key.end()));
}

TEST_F(Poly1305State, StateIsWipedByTheFinal) {
  POLY1305 ctx;
  Poly1305_Init(&ctx, rfc_key.data());
  Poly1305_Update(&ctx, rfc_msg.data(), rfc_msg.size());
  unsigned char tag[16];
  Poly1305_Final(&ctx, tag);
  // Views the whole context as raw bytes, so key material or buffered message left in any field
  // would show.
  EXPECT_EQ(bytes(reinterpret_cast<unsigned char*>(&ctx), reinterpret_cast<unsigned char*>(&ctx + 1)),
            bytes(sizeof ctx, 0));
  EXPECT_EQ(Poly1305_ctx_size(), sizeof(POLY1305));
}

TEST_F(Poly1305State, KeyLengths) {
  // 33 bytes long, so that both wrong lengths stay inside the buffer.
  const bytes key33(33, 1);
  for (std::size_t len : {31u, 33u})
    EXPECT_EQ(EVP_PKEY_new_raw_private_key(EVP_PKEY_POLY1305, nullptr, key33.data(), len), nullptr);
  ERR_clear_error();
  EVP_PKEY* pkey = EVP_PKEY_new_raw_private_key(EVP_PKEY_POLY1305, nullptr, rfc_key.data(), 32);
  bytes out(32);
  // One byte short of the key, which must be refused.
  std::size_t len = 31;
  EXPECT_EQ(EVP_PKEY_get_raw_private_key(pkey, out.data(), &len), 0);
  len = 0;
  // A null buffer asks for the length only; len goes from 0 to 32 and then serves as the capacity
  // for the real read.
  ASSERT_EQ(EVP_PKEY_get_raw_private_key(pkey, nullptr, &len), 1);
  EXPECT_EQ(len, 32u);
  ASSERT_EQ(EVP_PKEY_get_raw_private_key(pkey, out.data(), &len), 1);
  EXPECT_EQ(out, rfc_key);
  EXPECT_EQ(EVP_PKEY_size(pkey), 16);
  EVP_PKEY* same = EVP_PKEY_new_raw_private_key(EVP_PKEY_POLY1305, nullptr, rfc_key.data(), 32);
  EXPECT_EQ(EVP_PKEY_cmp(pkey, same), 1);
  EVP_PKEY_free(same);
  qz_test::expect_short_buffer_refused(pkey, nullptr, rfc_msg);
  EVP_PKEY_free(pkey);

  // A key generated through the controls: 16 bytes are refused.
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_POLY1305, nullptr);
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx), 1);
  EVP_PKEY* generated = nullptr;
  // No key has been set on the context yet, so there is nothing to generate from.
  EXPECT_LE(EVP_PKEY_keygen(ctx, &generated), 0);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "hexkey", "00112233445566778899aabbccddeeff"), 0);
  // The same context takes a 32-byte key after refusing the short one, so a refused control does
  // not spoil it.
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "hexkey", hex(rfc_key).c_str()), 1);
  ASSERT_EQ(EVP_PKEY_keygen(ctx, &generated), 1);
  EXPECT_EQ(hex(mac_sign(generated, nullptr, rfc_msg)), rfc_tag);
  // -2 tells an unknown control name apart from a known one with a bad value, which gave 0 above.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "colour", "x"), -2);
  EVP_PKEY_free(generated);
  EVP_PKEY_CTX_free(ctx);
  ERR_clear_error();
}

}  // namespace
