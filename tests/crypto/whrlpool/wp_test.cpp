// Whirlpool: the reference implementation's test values, bit strings fed in
// pieces of any size, the final's block rules, the length counter, and
// Botan on random messages.
#include <cstring>

#include "support/digest_harness.h"
#include "support/peer_digests.h"
#include "crypto/whrlpool/wp_local.h"
#include "tolvane/whrlpool.h"

namespace {

using qz_test::bytes;
using qz_test::hex;

// Packs the context type and its three calls for the shared digest harness; 64 is the digest's
// length in bytes.
qz_test::digest_under_test whirlpool() {
  return qz_test::make_digest<WHIRLPOOL_CTX>(WHIRLPOOL_Init, WHIRLPOOL_Update, WHIRLPOOL_Final,
                                             64);
}

// The table below is in upper case and hex writes lower case, so the expected values are converted
// before they are compared.
std::string lower(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(ch));
  return s;
}

TEST(Whirlpool, ReferenceTestValues) {
  const std::pair<const char*, const char*> suite[] = {
      {"", "19FA61D75522A4669B44E39C1D2E1726C530232130D407F89AFEE0964997F7A73E83BE698B288FEBCF88E3E03C4F0757EA8964E59B63D93708B138CC42A66EB3"},
      {"a", "8ACA2602792AEC6F11A67206531FB7D7F0DFF59413145E6973C45001D0087B42D11BC645413AEFF63A42391A39145A591A92200D560195E53B478584FDAE231A"},
      {"abc", "4E2448A4C6F486BB16B6562C73B4020BF3043E3A731BCE721AE1B303D97E6D4C7181EEBDB6C57E277D0E34957114CBD6C797FC9D95D8B582D225292076D4EEF5"},
      {"message digest", "378C84A4126E2DC6E56DCC7458377AAC838D00032230F53CE1F5700C0FFB4D3B8421557659EF55C106B4B52AC5A4AAA692ED920052838F3362E86DBD37A8903E"},
      {"abcdefghijklmnopqrstuvwxyz", "F1D754662636FFE92C82EBB9212A484A8D38631EAD4238F5442EE13B8054E41B08BF2A9251C30B6A0B8AAE86177AB4A6F68F673E7207865D5D9819A3DBA4EB3B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "DC37E008CF9EE69BF11F00ED9ABA26901DD7C28CDEC066CC6AF42E40F82F3A1E08EBA26629129D8FB7CB57211B9281A65517CC879D7B962142C65F5A7AF01467"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "466EF18BABB0154D25B9D38A6414F5C08784372BCCB204D6549C4AFADB6014294D5BD8DF2A6C44E538CD047B2681A51A2C60481E88C5A20B2C2A80CF3A9A083B"},
      {"abcdbcdecdefdefgefghfghighijhijk", "2A987EA40F917061F5D6F0A0E4644F488A7A5A52DEEE656207C562F988E95C6916BDC8031BC5BE1B7B947639FE050B56939BAAA0ADFF9AE6745B7B181C3BE3FD"},
  };
  auto d = whirlpool();
  for (auto [msg, want] : suite) {
    auto m = qz_test::text_bytes(msg);
    EXPECT_EQ(hex(qz_test::digest_whole(d, m)), lower(want)) << '"' << msg << '"';
    unsigned char md[64];
    // The one-call function must return the very buffer it was given, and its digest must match
    // the one built in steps.
    EXPECT_EQ(WHIRLPOOL(m.data(), m.size(), md), md);
    EXPECT_EQ(hex(md, 64), lower(want));
  }
  WHIRLPOOL_CTX c;
  WHIRLPOOL_Init(&c);
  const std::string thousand(1000, 'a');
  // A million letters in all. 1000 is not a multiple of the 64-byte block (it leaves 40), so the
  // updates start at changing offsets within a block.
  for (int i = 0; i < 1000; ++i) WHIRLPOOL_Update(&c, thousand.data(), thousand.size());
  unsigned char md[64];
  WHIRLPOOL_Final(md, &c);
  EXPECT_EQ(hex(md, 64), lower("0C99005BEB57EFF50A7CF005560DDF5D29057FD86B20BFD62DECA0F1CCEA4AF51FC15490EDDC47AF32BB2B66C34FF9AD8C6008AD677F77126953B226E4ED8B01"));
}

// Pieces of a message in bits, each the low bits of the bytes that hold it.
bytes bit_pieces_digest(const bytes& msg, const std::vector<std::size_t>& sizes) {
  WHIRLPOOL_CTX c;
  WHIRLPOOL_Init(&c);
  std::size_t pos = 0;
  for (std::size_t n : sizes) {
    // Bits pos .. pos + n of the message, right-aligned in ceil(n / 8) bytes.
    bytes piece((n + 7) / 8);
    // The unused bits at the front of the first byte. For n = 3 the piece is 1 byte and lead is 5,
    // so the bits go to positions 5 to 7, the low end that WHIRLPOOL_BitUpdate reads.
    std::size_t lead = piece.size() * 8 - n;
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t bit = pos + i, to = lead + i;
      // Bits count from the most significant one, so position 0 is mask 0x80. Cutting 0xa7 (1010
      // 0111) into 3 and 5 bits gives the pieces 101 = 0x05 and 00111 = 0x07.
      if ((msg[bit / 8] >> (7 - bit % 8)) & 1) piece[to / 8] |= static_cast<std::uint8_t>(0x80 >> (to % 8));
    }
    WHIRLPOOL_BitUpdate(&c, piece.data(), n);
    pos += n;
  }
  bytes md(64);
  WHIRLPOOL_Final(md.data(), &c);
  return md;
}

TEST(Whirlpool, BitPiecesOfAnySize) {
  const bytes msg = qz_test::counting_bytes(150);
  auto d = whirlpool();
  const std::string want = hex(qz_test::digest_whole(d, msg));
  EXPECT_EQ(hex(bit_pieces_digest(bytes{0xa7}, {3, 5})), hex(bit_pieces_digest(bytes{0xa7}, {8})));
  for (std::size_t size = 1; size <= 40; ++size) {
    std::vector<std::size_t> sizes;
    for (std::size_t left = msg.size() * 8; left != 0;) {
      // The remainder adds 0, 1 and 2 in turn, so size 7 gives pieces of 7, 8, 9, 7 and so on.
      // Whole bytes and odd bits mix within one message, and min trims the last piece to the 1200
      // bits there are.
      std::size_t n = std::min(left, size + sizes.size() % 3);
      sizes.push_back(n);
      left -= n;
    }
    ASSERT_EQ(hex(bit_pieces_digest(msg, sizes)), want) << "pieces of " << size << " bits";
  }
  // A message that is not a whole number of bytes, cut three ways.
  const bytes odd = qz_test::counting_bytes(70);
  // 555 bits are 69 bytes and 3 bits. The cuts below add up to the same count: 1 + 553 + 1 and 300
  // + 255.
  const std::string whole = hex(bit_pieces_digest(odd, {555}));
  EXPECT_EQ(hex(bit_pieces_digest(odd, {1, 553, 1})), whole);
  EXPECT_EQ(hex(bit_pieces_digest(odd, {300, 255})), whole);
  // One bit less has to change the digest, even though the two messages fill the same number of
  // bytes.
  EXPECT_NE(hex(bit_pieces_digest(odd, {554})), whole);
}

// 255 bits leave room for the length in the same block, 256 do not.
TEST(Whirlpool, FinalRunsOneOrTwoBlocks) {
  const bytes m = qz_test::counting_bytes(32);
  // The length takes the last 32 bytes of a block and the padding starts with a single 1 bit. 255
  // bits and that 1 fill the first 32 bytes exactly; after 256 bits the 1 falls into byte 32,
  // which belongs to the length, so a second block is needed.
  for (std::size_t held : {std::size_t{255}, std::size_t{256}}) {
    WHIRLPOOL_CTX c;
    WHIRLPOOL_Init(&c);
    WHIRLPOOL_BitUpdate(&c, m.data(), held);
    EXPECT_EQ(c.bitoff, held);
    unsigned char md[64];
    WHIRLPOOL_Final(md, &c);

    // The same message, padded by hand: 255 bits are the last 255 of m.
    unsigned char blocks[128] = {};
    std::memcpy(blocks, m.data(), 32);
    if (held == 255) {
      // The top bit of byte 0 is not part of a 255-bit message. It is cleared, the rest moves up
      // by one bit, and the lowest bit of byte 31, now free, takes the padding's 1.
      blocks[0] &= 0x7f;
      for (int i = 0; i < 31; ++i) blocks[i] = static_cast<unsigned char>(blocks[i] << 1 | blocks[i + 1] >> 7);
      blocks[31] = static_cast<unsigned char>(blocks[31] << 1 | 1);
      // The length is big-endian at the end of the last block: 255 is 0xff in byte 63, while 256
      // is 0x0100 and sets byte 126 of the two blocks.
      blocks[63] = 0xff;
    } else {
      blocks[32] = 0x80;
      blocks[126] = 0x01;
    }
    WHIRLPOOL_CTX by_hand;
    WHIRLPOOL_Init(&by_hand);
    // Runs the compression alone from the initial state, so the library's own padding has no part
    // in the expected value.
    whirlpool_block(&by_hand, blocks, held == 255 ? 1 : 2);
    EXPECT_EQ(hex(md, 64), hex(by_hand.H.c, 64)) << held;
  }
}

TEST(Whirlpool, LengthCarriesAcrossWords) {
  WHIRLPOOL_CTX c;
  WHIRLPOOL_Init(&c);
  // The counter stands 8 below 2^64. The 8 bits of "x" turn the two low words to 0 and carry 1
  // into the third.
  c.bitlen[0] = 0xfffffff8;
  c.bitlen[1] = 0xffffffff;
  WHIRLPOOL_Update(&c, "x", 1);
  EXPECT_EQ(c.bitlen[0], 0u);
  EXPECT_EQ(c.bitlen[1], 0u);
  EXPECT_EQ(c.bitlen[2], 1u);
  // A 64-bit size of 2^32 bits or more reaches the second word too.
  if constexpr (sizeof(std::size_t) == 8) {
    WHIRLPOOL_Init(&c);
    c.bitlen[1] = 0xffffffff;
    // The size splits into 5 for word 0 and 1 for word 1. Word 1 is already full, so it wraps to 0
    // and carries into word 2.
    whirlpool_count_bits(&c, (std::size_t{1} << 32) + 5);
    EXPECT_EQ(c.bitlen[0], 5u);
    EXPECT_EQ(c.bitlen[1], 0u);
    EXPECT_EQ(c.bitlen[2], 1u);
  }
}

TEST(Whirlpool, FinalWithoutOutput) {
  WHIRLPOOL_CTX c;
  WHIRLPOOL_Init(&c);
  WHIRLPOOL_Update(&c, "abc", 3);
  EXPECT_EQ(WHIRLPOOL_Final(nullptr, &c), 0);
  EXPECT_NE(c.bitoff, 0u);  // finalised, not wiped
  qz_test::expect_oneshot_buffer_shared(
      [](const unsigned char* p, std::size_t n, unsigned char* md) { return WHIRLPOOL(p, n, md); },
      64);
}

#ifdef QZ_HAVE_PEER_BOTAN
TEST(Whirlpool, SameAsBotan) {
  auto d = whirlpool();
  qz_test::expect_same_as_peer(
      d, [](std::span<const std::uint8_t> m) { return qz_test::botan_digest("Whirlpool", m); }, 64);
}
#endif

}  // namespace
