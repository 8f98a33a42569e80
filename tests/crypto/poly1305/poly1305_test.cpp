/*
 * Checks two implementations of Poly1305, a floating-point and an integer one, against published
 * vectors, against each other and, where it is present, against libsodium. A tag is made in three
 * steps: init takes r from the first half of the key, blocks absorbs the message, and emit adds
 * the nonce words read from the second half. Tests of whole messages use poly_test::mac, while
 * those that look at the state between steps drive the calls themselves. The dispatcher test also
 * writes the global capability word and puts it back at its end.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <random>

#include "crypto/poly1305/poly1305_forms.h"
#include "crypto/ppc_arch.h"
#include "support/vector_files.h"

#ifdef QZ_HAVE_PEER_SODIUM
#include <sodium.h>
#endif

namespace {

using qz_test::bytes;
using qz_test::unhex;

TEST(Poly1305, Rfc8439Section2_5_2) {
  const bytes key = unhex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
  const bytes message = qz_test::text_bytes("Cryptographic Forum Research Group");
  for (const auto& f : poly_test::all_forms) {
    EXPECT_EQ(poly_test::mac(f, key, message), unhex("a8061dc1305136c6c22b8baf0c0127a9")) << f.name;
  }
}

// Appendix A.3, with the edge cases where h reaches 2^130 - 5 or above.
TEST(Poly1305, Rfc8439AppendixA3) {
  const auto records = qz_test::nist_records("cavp/poly1305/rfc7539.txt");
  // Without this count, a file that yielded no records would let the loop below pass without
  // checking a single tag.
  ASSERT_EQ(records.size(), 11u);
  for (const auto& r : records) {
    for (const auto& f : poly_test::all_forms) {
      EXPECT_EQ(poly_test::mac(f, unhex(r.at("KEY")), unhex(r.at("MSG"))), unhex(r.at("TAG")))
          << f.name << " COUNT " << r.at("COUNT");
    }
  }
}

// Random keys and messages, keys at the clamp limits and messages that
// keep h near its largest values: both forms give the same tags, also
// when the blocks come in several calls.
TEST(Poly1305, FormsAgree) {
  // The fixed seed gives the same keys and messages on each run, so a failure can be reproduced.
  std::mt19937 random(1305);
  auto random_bytes = [&](size_t n) {
    bytes out(n);
    for (auto& b : out) b = static_cast<unsigned char>(random());
    return out;
  };
  // The last key already holds the largest r that clamping allows. The first has all bits set and
  // reaches the same r only if init clamps it.
  std::vector<bytes> keys = {bytes(32, 0xff), bytes(32, 0),
                             unhex("ffffff0ffcffff0ffcffff0ffcffff0f"
                                   "ffffffffffffffffffffffffffffffff")};
  for (int i = 0; i < 20; ++i) keys.push_back(random_bytes(32));
  for (const auto& key : keys) {
    // Lengths 0 to 100 cover the empty message, whole blocks only, and each tail of 1 to 15 bytes
    // after zero to five whole blocks.
    for (size_t len = 0; len <= 100; ++len) {
      for (const bytes& message : {random_bytes(len), bytes(len, 0xff)}) {
        EXPECT_EQ(poly_test::mac(poly_test::floating, key, message),
                  poly_test::mac(poly_test::integer, key, message))
            << len;
      }
    }
  }
  const bytes key = random_bytes(32), message = random_bytes(16 * 40);
  for (const auto& f : poly_test::all_forms) {
    poly_test::state st;
    f.init(st.bytes, key.data());
    // The pieces are 1, 3, 30, 5 and 1 blocks, together the 40 blocks of the message. Each is a
    // multiple of 16, so no call leaves a tail and the pad bit stays 1.
    for (size_t done = 0; size_t piece : {16, 48, 16 * 30, 16 * 5, 16 * 1}) {
      f.funcs.blocks(st.bytes, message.data() + done, piece, 1);
      done += piece;
    }
    std::uint32_t nonce[4];
    poly_test::nonce_words(key.data() + 16, nonce);
    bytes tag(16);
    f.funcs.emit(st.bytes, tag.data(), nonce);
    EXPECT_EQ(tag, poly_test::mac(poly_test::integer, key, message)) << f.name;
  }
}

TEST(Poly1305, ShortBlocksCallChangesNothing) {
  const bytes key = unhex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
  for (const auto& f : poly_test::all_forms) {
    poly_test::state st;
    f.init(st.bytes, key.data());
    // One absorbed block gives the accumulator a value first, so the comparison is not made on a
    // freshly initialised state.
    f.funcs.blocks(st.bytes, key.data(), 16, 1);
    const poly_test::state before = st;
    // blocks takes whole blocks only: 15 bytes make none, and not a byte of the state may change.
    f.funcs.blocks(st.bytes, key.data(), 15, 1);
    EXPECT_EQ(std::memcmp(&st, &before, sizeof st), 0) << f.name;
  }
}

// A null key clears only the accumulator: r stays, so what follows is a
// fresh message under the same r.
TEST(Poly1305, NullKeyClearsOnlyTheAccumulator) {
  const bytes key = unhex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
  const bytes message = qz_test::text_bytes("Cryptographic Forum Research Group");
  for (const auto& f : poly_test::all_forms) {
    poly_test::state st;
    f.init(st.bytes, key.data());
    // Absorbs unrelated data, so that the final tag is right only if the null-key init really
    // discards it.
    poly_test::absorb(f.funcs, st.bytes, key.data(), 32);
    // The 0 returned here goes with the null key and is not a failure; the state stays usable.
    EXPECT_EQ(f.init(st.bytes, nullptr), 0);
    poly_test::absorb(f.funcs, st.bytes, message.data(), message.size());
    std::uint32_t nonce[4];
    poly_test::nonce_words(key.data() + 16, nonce);
    bytes tag(16);
    f.funcs.emit(st.bytes, tag.data(), nonce);
    EXPECT_EQ(tag, unhex("a8061dc1305136c6c22b8baf0c0127a9")) << f.name;
  }
}

// The floating-point form works toward zero inside each call and gives
// the caller's rounding mode back.
TEST(Poly1305, FloatingPointFormRestoresRoundingMode) {
  const bytes key(32, 0x5c), message(64, 0xa3);
  // Taken from the integer form before the rounding mode is touched, so the expected tag does not
  // depend on the mode under test.
  const bytes expected = poly_test::mac(poly_test::integer, key, message);
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    EXPECT_EQ(poly_test::mac(poly_test::floating, key, message), expected) << mode;
    EXPECT_EQ(std::fegetround(), mode);
  }
  // The rounding mode belongs to the thread and outlives the test, so later tests need the default
  // back.
  std::fesetround(FE_TONEAREST);
}

// The floating-point form is chosen by its capability bit where the
// PowerPC back ends are built; elsewhere the integer form always is.
TEST(Poly1305, DispatcherFollowsTheFloatingPointBit) {
  const bytes key = unhex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
  const std::uint32_t saved = *TOLVANE_ppccap_P;
  // The last word has AltiVec without the floating-point bit, which shows that no other bit
  // selects the floating-point form.
  for (std::uint32_t caps : {0u, PPC_FPU, PPC_FPU | PPC_ALTIVEC | PPC_FPU64, PPC_ALTIVEC}) {
    *TOLVANE_ppccap_P = caps;
    poly_test::state st;
    poly1305_funcs funcs{};
    EXPECT_EQ(poly1305_init(st.bytes, key.data(), &funcs), 1);
#ifdef QZ_PPC_ASM
    const bool floating = (caps & PPC_FPU) != 0;
#else
    const bool floating = false;
#endif
    const poly_test::form& expected = floating ? poly_test::floating : poly_test::integer;
    EXPECT_EQ(funcs.blocks, expected.funcs.blocks) << caps;
    EXPECT_EQ(funcs.emit, expected.funcs.emit) << caps;
    const bytes message = qz_test::text_bytes("Cryptographic Forum Research Group");
    // Equal pointers alone would not show that init laid out the state for the same form, so a tag
    // is also made through the chosen functions.
    poly_test::absorb(funcs, st.bytes, message.data(), message.size());
    std::uint32_t nonce[4];
    poly_test::nonce_words(key.data() + 16, nonce);
    bytes tag(16);
    funcs.emit(st.bytes, tag.data(), nonce);
    EXPECT_EQ(tag, unhex("a8061dc1305136c6c22b8baf0c0127a9")) << caps;
  }
  *TOLVANE_ppccap_P = saved;
}

#ifdef QZ_HAVE_PEER_SODIUM
TEST(Poly1305, AgreesWithLibsodium) {
  // sodium_init returns 1 when the library is already initialised and a negative value on failure,
  // so 0 and above both pass.
  ASSERT_GE(sodium_init(), 0);
  for (size_t len : {0, 1, 16, 17, 64, 1000, 4099}) {
    bytes key(32), message(len + 1), expected(16);
    randombytes_buf(key.data(), key.size());
    // The spare byte gives the vector storage even when len is 0. Shrinking it afterwards keeps
    // that storage, so data() still points at real memory.
    randombytes_buf(message.data(), message.size());
    message.resize(len);
    crypto_onetimeauth_poly1305(expected.data(), message.data(), len, key.data());
    for (const auto& f : poly_test::all_forms)
      EXPECT_EQ(poly_test::mac(f, key, message), expected) << len;
  }
}
#endif

}  // namespace
