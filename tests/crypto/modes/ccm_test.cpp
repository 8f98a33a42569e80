/*
 * Checks CCM sealing and opening with AES against published examples, Wycheproof and nettle.
 * ccm_seal and ccm_open wrap the call order that a message needs: init, setiv with the nonce and
 * total length, additional data, the text, and last the tag. Both can run the text through the
 * plain calls or through the ccm64 stream functions, which must agree. The last tests drive a
 * context directly to check its return codes, nonce block and block count.
 */
#include <gtest/gtest.h>

#include "crypto/modes/aes_functions.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/aes.h>
#include <nettle/ccm.h>
#endif

namespace {

using qz_test::bytes;
using qz_test::unhex;

// Chooses between the calls that use only the block function and those that are also given a
// ccm64_blocks stream function.
enum class form { plain, stream };

// Seals with M = tag length and L = 15 - nonce length; the result is the
// ciphertext followed by the tag.
bytes ccm_seal(const bytes& key, const bytes& nonce, const bytes& aad, const bytes& plain,
               size_t tag_len, form how = form::plain) {
  const AES_KEY schedule = aes_modes::encryption_key(key);
  CCM128_CONTEXT ctx;
  // The first 16-byte block holds one flag byte, the nonce and an L-byte length, hence L = 15 -
  // nonce length: a 13-byte nonce leaves L = 2.
  CRYPTO_ccm128_init(&ctx, static_cast<unsigned>(tag_len), static_cast<unsigned>(15 - nonce.size()),
                     &schedule, aes_modes::encrypt_block);
  // The total length is needed before any text because it is part of the first block that is
  // authenticated.
  EXPECT_EQ(CRYPTO_ccm128_setiv(&ctx, nonce.data(), nonce.size(), plain.size()), 0);
  CRYPTO_ccm128_aad(&ctx, aad.data(), aad.size());
  bytes out(plain.size() + tag_len);
  const int status = how == form::plain
                         ? CRYPTO_ccm128_encrypt(&ctx, plain.data(), out.data(), plain.size())
                         : CRYPTO_ccm128_encrypt_ccm64(&ctx, plain.data(), out.data(), plain.size(),
                                                       aes_modes::ccm64_blocks<true>);
  EXPECT_EQ(status, 0);
  // The tag goes directly behind the ciphertext. The call returns the number of bytes copied,
  // which is 0 when tag_len is not the length given to init.
  EXPECT_EQ(CRYPTO_ccm128_tag(&ctx, out.data() + plain.size(), tag_len), tag_len);
  return out;
}

// Opens as a caller does: nonces of 7 to 13 bytes and even tag lengths of
// 4 to 16 only, then the tag compared in constant time.
bool ccm_open(const bytes& key, const bytes& nonce, const bytes& aad, const bytes& cipher,
              const bytes& tag, bytes& plain, form how = form::plain) {
  // Must come before the subtraction below, which would wrap around for a nonce longer than 15
  // bytes. The accepted range gives L from 8 down to 2.
  if (nonce.size() < 7 || nonce.size() > 13) return false;
  if (tag.size() < 4 || tag.size() > 16 || tag.size() % 2 != 0) return false;
  // CCM runs the block cipher forwards in both directions, for the key stream as well as for the
  // authentication, so opening also needs the encryption schedule.
  const AES_KEY schedule = aes_modes::encryption_key(key);
  CCM128_CONTEXT ctx;
  CRYPTO_ccm128_init(&ctx, static_cast<unsigned>(tag.size()),
                     static_cast<unsigned>(15 - nonce.size()), &schedule, aes_modes::encrypt_block);
  if (CRYPTO_ccm128_setiv(&ctx, nonce.data(), nonce.size(), cipher.size()) != 0) return false;
  CRYPTO_ccm128_aad(&ctx, aad.data(), aad.size());
  // plain is filled before the tag is compared, so its contents count only when the function
  // returns true.
  plain.resize(cipher.size());
  const int status =
      how == form::plain
          ? CRYPTO_ccm128_decrypt(&ctx, cipher.data(), plain.data(), cipher.size())
          : CRYPTO_ccm128_decrypt_ccm64(&ctx, cipher.data(), plain.data(), cipher.size(),
                                        aes_modes::ccm64_blocks<false>);
  if (status != 0) return false;
  bytes computed(tag.size());
  if (CRYPTO_ccm128_tag(&ctx, computed.data(), computed.size()) != tag.size()) return false;
  return CRYPTO_memcmp(computed.data(), tag.data(), tag.size()) == 0;
}

// All strings are hex. sealed holds the ciphertext followed by the tag, and tag_len says where to
// cut it.
struct published {
  const char *key, *nonce, *aad, *plain, *sealed;
  size_t tag_len;
};

// NIST SP 800-38C appendix C examples 1 to 3 and RFC 3610 packet vectors
// 1 to 3 (M = 8, L = 2).
const published examples[] = {
    {"404142434445464748494a4b4c4d4e4f", "10111213141516", "0001020304050607", "20212223",
     "7162015b4dac255d", 4},
    {"404142434445464748494a4b4c4d4e4f", "1011121314151617", "000102030405060708090a0b0c0d0e0f",
     "202122232425262728292a2b2c2d2e2f", "d2a1f0e051ea5f62081a7792073d593d1fc64fbfaccd", 6},
    {"404142434445464748494a4b4c4d4e4f", "101112131415161718191a1b",
     "000102030405060708090a0b0c0d0e0f10111213", "202122232425262728292a2b2c2d2e2f3031323334353637",
     "e3b201a9f5b71a7a9b1ceaeccd97e70b6176aad9a4428aa5484392fbc1b09951", 8},
    {"c0c1c2c3c4c5c6c7c8c9cacbcccdcecf", "00000003020100a0a1a2a3a4a5", "0001020304050607",
     "08090a0b0c0d0e0f101112131415161718191a1b1c1d1e",
     "588c979a61c663d2f066d0c2c0f989806d5f6b61dac38417e8d12cfdf926e0", 8},
    {"c0c1c2c3c4c5c6c7c8c9cacbcccdcecf", "00000004030201a0a1a2a3a4a5", "0001020304050607",
     "08090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "72c91a36e135f8cf291ca894085c87e3cc15c439c9e43a3ba091d56e10400916", 8},
    {"c0c1c2c3c4c5c6c7c8c9cacbcccdcecf", "00000005040302a0a1a2a3a4a5", "0001020304050607",
     "08090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
     "51b1e5f44a197d1da46b0f8e2d282ae871e838bb64da8596574adaa76fbd9fb0c5", 8},
};

TEST(Ccm, PublishedExamplesBothForms) {
  for (const auto& e : examples) {
    for (form how : {form::plain, form::stream}) {
      const bytes sealed = unhex(e.sealed);
      EXPECT_EQ(
          ccm_seal(unhex(e.key), unhex(e.nonce), unhex(e.aad), unhex(e.plain), e.tag_len, how),
          sealed)
          << e.sealed;
      // In the first example sealed has 8 bytes and the tag 4, so the ciphertext is 7162015b and
      // the tag 4dac255d.
      const bytes cipher(sealed.begin(), sealed.end() - static_cast<long>(e.tag_len));
      const bytes tag(sealed.end() - static_cast<long>(e.tag_len), sealed.end());
      bytes plain;
      EXPECT_TRUE(ccm_open(unhex(e.key), unhex(e.nonce), unhex(e.aad), cipher, tag, plain, how))
          << e.sealed;
      EXPECT_EQ(plain, unhex(e.plain));
    }
  }
}

// SP 800-38C example 4: 65536 bytes of additional data, so the length
// prefix is FF FE and four bytes.
TEST(Ccm, LongAdditionalDataExample) {
  bytes aad(65536);
  for (size_t i = 0; i < aad.size(); ++i) aad[i] = static_cast<unsigned char>(i);
  // 32 bytes of plaintext and a 14-byte tag give the 46 bytes expected below.
  const bytes sealed =
      ccm_seal(unhex("404142434445464748494a4b4c4d4e4f"), unhex("101112131415161718191a1b1c"), aad,
               unhex("202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f"), 14);
  EXPECT_EQ(sealed, unhex("69915dad1e84c6376a68c2967e4dab615ae0fd1faec44cc484828529463ccf72"
                          "b4ac6bec93e8598e7f0dadbcea5b"));
}

// Valid cases must open to the message and seal to the same bytes again; invalid ones must be
// refused. The refusal may come from the size checks in ccm_open as well as from the tag. Cases
// with some other result are counted but not judged.
TEST(Ccm, Wycheproof) {
  const qz_test::json file = qz_test::wycheproof("aes_ccm_test.json");
  qz_test::tally tally;
  for (const auto& group : file["testGroups"].items) {
    for (const auto& t : group["tests"].items) {
      const std::string result = t["result"].str;
      tally.count(result);
      const bytes key = t["key"].hex_bytes(), iv = t["iv"].hex_bytes(), aad = t["aad"].hex_bytes();
      const bytes msg = t["msg"].hex_bytes(), ct = t["ct"].hex_bytes(), tag = t["tag"].hex_bytes();
      bytes pt;
      const bool accepted = ccm_open(key, iv, aad, ct, tag, pt);
      if (result == "valid") {
        EXPECT_TRUE(accepted) << "tcId " << t["tcId"].integer();
        EXPECT_EQ(pt, msg) << "tcId " << t["tcId"].integer();
        bytes sealed = ct;
        sealed.insert(sealed.end(), tag.begin(), tag.end());
        EXPECT_EQ(ccm_seal(key, iv, aad, msg, tag.size()), sealed)
            << "tcId " << t["tcId"].integer();
      } else if (result == "invalid") {
        EXPECT_FALSE(accepted) << "tcId " << t["tcId"].integer();
      }
    }
  }
  tally.report("aes_ccm_test.json");
  // The lower bounds keep the test from passing on a file that was read as empty or nearly so.
  EXPECT_GT(tally.valid, 400);
  EXPECT_GT(tally.invalid, 140);
}

// Message lengths around the block size, in place, both forms: opening
// what was sealed gives the message back and the same tag.
TEST(Ccm, RoundTripLengths) {
  const bytes key = unhex("000102030405060708090a0b0c0d0e0f");
  const bytes nonce = unhex("00112233445566778899aabbcc");
  const bytes aad = unhex("f0f1f2f3");
  for (size_t len : {0, 1, 15, 16, 17, 32, 33}) {
    bytes message(len);
    for (size_t i = 0; i < len; ++i) message[i] = static_cast<unsigned char>(3 * i + 1);
    for (form how : {form::plain, form::stream}) {
      const bytes sealed = ccm_seal(key, nonce, aad, message, 16, how);
      // The default form is the reference here, so the stream round compares the two forms with
      // each other.
      EXPECT_EQ(sealed, ccm_seal(key, nonce, aad, message, 16)) << len;
      const bytes cipher(sealed.begin(), sealed.begin() + static_cast<long>(len));
      const bytes tag(sealed.begin() + static_cast<long>(len), sealed.end());
      bytes plain;
      EXPECT_TRUE(ccm_open(key, nonce, aad, cipher, tag, plain, how)) << len;
      EXPECT_EQ(plain, message);
    }
  }
}

TEST(Ccm, SetivAndLengthAndTagChecks) {
  // Works on one context directly, since the helpers hide the refused calls. M is 8 and L is 3
  // throughout.
  const bytes key = unhex("404142434445464748494a4b4c4d4e4f");
  const AES_KEY schedule = aes_modes::encryption_key(key);
  CCM128_CONTEXT ctx;
  CRYPTO_ccm128_init(&ctx, 8, 3, &schedule, aes_modes::encrypt_block);  // nonces of 12 bytes
  const bytes nonce = unhex("101112131415161718191a1b1c1d");

  // A snapshot, to show that a refused nonce changes nothing. 11 bytes are one fewer than the 15 -
  // 3 = 12 that L asks for.
  const CCM128_CONTEXT before = ctx;
  EXPECT_EQ(CRYPTO_ccm128_setiv(&ctx, nonce.data(), 11, 4), -1);
  EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0);

  // A longer nonce counts only with its first 15 - L bytes.
  unsigned char plain[4] = {1, 2, 3, 4}, out[4];
  ASSERT_EQ(CRYPTO_ccm128_setiv(&ctx, nonce.data(), 14, 4), 0);
  // Byte 0 of the block holds the flags, so the nonce starts at byte 1. Of the 14 bytes given, the
  // last two are dropped.
  EXPECT_EQ(bytes(ctx.nonce + 1, ctx.nonce + 13), bytes(nonce.begin(), nonce.begin() + 12));
  // setiv announced 4 bytes, and the announced length is already fixed for the authentication, so
  // 3 must be refused.
  EXPECT_EQ(CRYPTO_ccm128_encrypt(&ctx, plain, out, 3), -1) << "not the length given to setiv";

  // Starts the message over, so that what follows does not depend on the state after the refused
  // call.
  CRYPTO_ccm128_init(&ctx, 8, 3, &schedule, aes_modes::encrypt_block);
  ASSERT_EQ(CRYPTO_ccm128_setiv(&ctx, nonce.data(), 14, 4), 0);
  ASSERT_EQ(CRYPTO_ccm128_encrypt(&ctx, plain, out, 4), 0);
  // Sealing with the nonce cut to 12 bytes must give the same result as the 14-byte nonce above.
  const bytes sealed =
      ccm_seal(key, bytes(nonce.begin(), nonce.begin() + 12), {}, bytes(plain, plain + 4), 8);
  EXPECT_EQ(bytes(out, out + 4), bytes(sealed.begin(), sealed.begin() + 4));
  // No additional data: B0 keeps bit 6 clear.
  EXPECT_EQ(ctx.nonce[0], ((8 - 2) / 2) << 3 | (3 - 1));

  // Room for the largest request made below, filled so that a stray copy would show.
  bytes tag(16, 0x55);
  // The tag length was fixed as 8 by init, and both a shorter and a longer request return 0.
  EXPECT_EQ(CRYPTO_ccm128_tag(&ctx, tag.data(), 6), 0u);
  EXPECT_EQ(CRYPTO_ccm128_tag(&ctx, tag.data(), 16), 0u);
  EXPECT_EQ(tag, bytes(16, 0x55)) << "a wrong length copies nothing";
  EXPECT_EQ(CRYPTO_ccm128_tag(&ctx, tag.data(), 8), 8u);
  EXPECT_EQ(bytes(tag.begin(), tag.begin() + 8), bytes(sealed.begin() + 4, sealed.end()));
  // The length field is used up: only an empty second call passes.
  EXPECT_EQ(CRYPTO_ccm128_encrypt(&ctx, plain, out, 4), -1);
}

// Encryption under one key stops once 2^61 block-cipher calls would be
// passed; decryption has no budget.
TEST(Ccm, BlockBudget) {
  const bytes key(16, 7), nonce(13, 1);
  const AES_KEY schedule = aes_modes::encryption_key(key);
  unsigned char data[17] = {};
  CCM128_CONTEXT ctx;
  CRYPTO_ccm128_init(&ctx, 16, 2, &schedule, aes_modes::encrypt_block);
  // For 17 bytes, two blocks each need one call for the authentication and one for the key stream,
  // and one more call masks the tag. The first block B0 brings the total to 6.
  const std::uint64_t budget = std::uint64_t{1} << 61;
  // 17 bytes cost (17 + 15) / 8 | 1 = 5 calls, plus one for B0.
  ctx.blocks = budget - 6;
  // setiv comes after the count is set and must leave it as it is, or the checks on ctx.blocks
  // would fail.
  CRYPTO_ccm128_setiv(&ctx, nonce.data(), nonce.size(), 17);
  EXPECT_EQ(CRYPTO_ccm128_encrypt(&ctx, data, data, 17), 0);
  // Landing exactly on the limit is allowed; only going past it is refused.
  EXPECT_EQ(ctx.blocks, budget);

  CRYPTO_ccm128_init(&ctx, 16, 2, &schedule, aes_modes::encrypt_block);
  ctx.blocks = budget - 5;
  CRYPTO_ccm128_setiv(&ctx, nonce.data(), nonce.size(), 17);
  // Starting one call higher, budget - 5 + 6 gives budget + 1, so the result is -2. This case uses
  // the stream form, which has to keep the same budget as the plain one.
  EXPECT_EQ(CRYPTO_ccm128_encrypt_ccm64(&ctx, data, data, 17, aes_modes::ccm64_blocks<true>), -2);
  // The refused call has still added its cost, so the count stays above the limit.
  EXPECT_EQ(ctx.blocks, budget + 1);

  CRYPTO_ccm128_init(&ctx, 16, 2, &schedule, aes_modes::encrypt_block);
  ctx.blocks = budget;
  CRYPTO_ccm128_setiv(&ctx, nonce.data(), nonce.size(), 17);
  // The count already stands at the limit, yet decryption succeeds and adds nothing to it.
  EXPECT_EQ(CRYPTO_ccm128_decrypt(&ctx, data, data, 17), 0);
  EXPECT_EQ(ctx.blocks, budget);
}

#ifdef QZ_HAVE_PEER_NETTLE
// Additional data lengths on both sides of the switch from the two-byte
// to the six-byte length prefix, against nettle.
TEST(Ccm, AdditionalDataPrefixAgainstNettle) {
  const bytes key = unhex("000102030405060708090a0b0c0d0e0f");
  const bytes nonce = unhex("a0a1a2a3a4a5a6a7a8a9aaabac");
  const bytes message = unhex("0102030405060708090a0b0c0d0e0f1011");
  aes128_ctx peer;
  aes128_set_encrypt_key(&peer, key.data());
  // 0xFEFF is the last length with the two-byte prefix and 0xFF00 the first with the six-byte one.
  // The prefix shares the first block with the data, so the switch also moves the data from offset
  // 2 to offset 6.
  for (size_t aad_len : {0xFEFF, 0xFF00, 0xFF01}) {
    bytes aad(aad_len);
    for (size_t i = 0; i < aad_len; ++i) aad[i] = static_cast<unsigned char>(i * 31);
    // nettle writes the tag behind the ciphertext, as ccm_seal does, so 17 bytes of message and 10
    // of tag make 27, and the size passed on covers both.
    bytes expected(message.size() + 10);
    // The cast is needed because aes128_encrypt takes a typed context, while nettle's generic
    // cipher type takes a void pointer.
    ccm_encrypt_message(&peer, reinterpret_cast<nettle_cipher_func*>(aes128_encrypt), nonce.size(),
                        nonce.data(), aad.size(), aad.data(), 10, expected.size(), expected.data(),
                        message.data());
    EXPECT_EQ(ccm_seal(key, nonce, aad, message, 10), expected) << aad_len;
  }
}
#endif

}  // namespace
