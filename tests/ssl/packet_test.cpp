/*
 * Tests building messages through WPACKET and parsing them through PACKET. The writer fixture
 * pairs one WPACKET with one growable BUF_MEM: a test opens nested levels, writes bodies, closes
 * levels from the inside out and calls finish, after which contents() shows the bytes with their
 * lengths filled in. Tests over a static buffer look at their own array instead. The reader tests
 * wrap byte vectors that must outlive the PACKET, and check that a failed read leaves the cursor
 * where it was. An allocator that counts live blocks and can be told to fail covers the release of
 * level records.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ssl/packet_local.h"
#include "ssl/wpacket.h"
#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tolvane/ssl.h"

namespace {

using bytes = std::vector<unsigned char>;
using qz_test::counting_allocator;

// A writer over a growable buffer; the buffer outlives a failed build.
class WpacketTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    buf = BUF_MEM_new();
    ASSERT_NE(buf, nullptr);
  }
  void TearDown() override {
    // Cleanup frees the level records of a packet that a test left unfinished. A test that never
    // initialised pkt is fine too, since the member starts zeroed.
    WPACKET_cleanup(&pkt);
    BUF_MEM_free(buf);
    qz_test::OpenerTest::TearDown();
  }
  // Reads from buf, so it suits only packets built over buf, not those over a static array. It
  // works before finish as well, but prefixes of open levels are then filled only after
  // WPACKET_fill_lengths.
  bytes contents() {
    std::size_t n = 0;
    EXPECT_EQ(WPACKET_get_total_written(&pkt, &n), 1);
    return bytes(buf->data, buf->data + n);
  }
  std::size_t written() {
    std::size_t n = 0;
    EXPECT_EQ(WPACKET_get_total_written(&pkt, &n), 1);
    return n;
  }

  // Owned by the fixture; the packet only points to it, and finish or cleanup leaves it allocated.
  BUF_MEM* buf = nullptr;
  WPACKET pkt{};
};

TEST_F(WpacketTest, NestedLevelsGetTheirLengthsBigEndian) {
  ASSERT_EQ(WPACKET_init(&pkt, buf), 1);
  ASSERT_EQ(WPACKET_put_bytes_u8(&pkt, 0x01), 1);
  ASSERT_EQ(WPACKET_start_sub_packet_u24(&pkt), 1);
  ASSERT_EQ(WPACKET_put_bytes_u16(&pkt, 0x0303), 1);
  ASSERT_EQ(WPACKET_sub_memcpy_u8(&pkt, "ab", 2), 1);
  ASSERT_EQ(WPACKET_start_sub_packet_u16(&pkt), 1);
  ASSERT_EQ(WPACKET_put_bytes_u32(&pkt, 0xA1B2C3D4), 1);
  std::size_t inner = 0;
  // Only the innermost level is counted: the four bytes of the u32, without its own two prefix
  // bytes.
  ASSERT_EQ(WPACKET_get_length(&pkt, &inner), 1);
  EXPECT_EQ(inner, 4u);
  ASSERT_EQ(WPACKET_close(&pkt), 1);
  ASSERT_EQ(WPACKET_sub_memcpy_u16(&pkt, nullptr, 0), 1);
  ASSERT_EQ(WPACKET_memset(&pkt, 0x5A, 2), 1);
  ASSERT_EQ(WPACKET_close(&pkt), 1);
  ASSERT_EQ(WPACKET_finish(&pkt), 1);
  // Finish released the top level too, so no level is left to write into.
  EXPECT_EQ(pkt.subs, nullptr);
  // The 24-bit length is 0x0F: 2 for 0x0303, 3 for the prefixed "ab", 6 for the prefixed u32, 2
  // for the empty part's prefix and 2 for the fill bytes.
  const bytes expected = {0x01, 0x00, 0x00, 0x0F, 0x03, 0x03, 0x02, 'a',  'b',  0x00,
                          0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0x00, 0x00, 0x5A, 0x5A};
  EXPECT_EQ(contents(), expected);
  // Finished: writes need an open level again.
  EXPECT_EQ(WPACKET_put_bytes_u8(&pkt, 0), 0);
  // Zero-length copies and fills succeed without an open level because they need no room.
  EXPECT_EQ(WPACKET_memcpy(&pkt, "x", 0), 1);
  EXPECT_EQ(WPACKET_memset(&pkt, 0, 0), 1);
  EXPECT_EQ(WPACKET_start_sub_packet(&pkt), 0);
  EXPECT_EQ(WPACKET_finish(&pkt), 0);
}

TEST_F(WpacketTest, APrefixLimitsItsLevel) {
  ASSERT_EQ(WPACKET_init(&pkt, buf), 1);
  ASSERT_EQ(WPACKET_start_sub_packet_u8(&pkt), 1);
  ASSERT_EQ(WPACKET_memset(&pkt, 0xEE, 255), 1);
  ASSERT_EQ(WPACKET_close(&pkt), 1);
  EXPECT_EQ(static_cast<unsigned char>(buf->data[0]), 255);

  ASSERT_EQ(WPACKET_start_sub_packet_u8(&pkt), 1);
  // The body write itself succeeds; the one-byte prefix is checked against the length only at
  // close, and 256 does not fit.
  ASSERT_EQ(WPACKET_memset(&pkt, 0xEE, 256), 1);
  EXPECT_EQ(WPACKET_close(&pkt), 0);
  // Still open: a fill fails the same way, and finish refuses.
  EXPECT_NE(pkt.subs->parent, nullptr);
  EXPECT_EQ(WPACKET_fill_lengths(&pkt), 0);
  EXPECT_EQ(WPACKET_finish(&pkt), 0);
}

TEST_F(WpacketTest, AStaticBufferTakesExactlyItsSize) {
  unsigned char out[10] = {};
  ASSERT_EQ(WPACKET_init_static_len(&pkt, out, sizeof out, 0), 1);
  ASSERT_EQ(WPACKET_memset(&pkt, 0x11, 9), 1);
  ASSERT_EQ(WPACKET_put_bytes_u8(&pkt, 0x22), 1);
  // The eleventh byte is refused and the count stays at 10, so a refused write has no partial
  // effect.
  EXPECT_EQ(WPACKET_put_bytes_u8(&pkt, 0x33), 0);
  EXPECT_EQ(written(), 10u);
  EXPECT_EQ(out[9], 0x22);
  ASSERT_EQ(WPACKET_finish(&pkt), 1);

  // The finish above released the level records, so pkt can be initialised again. A zero size, a
  // null array and a null BUF_MEM are each refused.
  EXPECT_EQ(WPACKET_init_static_len(&pkt, out, 0, 0), 0);
  EXPECT_EQ(WPACKET_init_static_len(&pkt, nullptr, 10, 0), 0);
  EXPECT_EQ(WPACKET_init_len(&pkt, nullptr, 0), 0);
}

TEST_F(WpacketTest, ATopLevelPrefixBoundsTheWholePacket) {
  unsigned char out[300] = {};
  ASSERT_EQ(WPACKET_init_static_len(&pkt, out, sizeof out, 1), 1);
  // One prefix byte plus the 255 it can express, although the array has 300 bytes. The refusal
  // below therefore comes from the prefix, not from the array.
  EXPECT_EQ(pkt.maxsize, 256u);
  ASSERT_EQ(WPACKET_memset(&pkt, 0x44, 255), 1);
  EXPECT_EQ(WPACKET_put_bytes_u8(&pkt, 0), 0);
  ASSERT_EQ(WPACKET_finish(&pkt), 1);
  EXPECT_EQ(out[0], 255);

  // The limit of each width counts its own prefix bytes; the maximum may
  // not exceed it nor fall below what is written.
  const struct {
    // The limit is the largest value of the prefix plus its own bytes: 255 + 1, 65535 + 2,
    // 16777215 + 3. Widths 4 and 0 give 0xFFFFFFFF.
    std::size_t width, limit;
  } limits[] = {{1, 256}, {2, 65537}, {3, 16777218}, {4, 0xFFFFFFFF}, {0, 0xFFFFFFFF}};
  for (const auto& l : limits) {
    ASSERT_EQ(WPACKET_init_len(&pkt, buf, l.width), 1) << l.width;
    EXPECT_EQ(pkt.maxsize, l.limit) << l.width;
    // The top limit is left out because adding 1 to it would wrap to 0 where size_t has 32 bits.
    if (l.limit != 0xFFFFFFFF) EXPECT_EQ(WPACKET_set_max_size(&pkt, l.limit + 1), 0) << l.width;
    // The prefix bytes already count as written, so a maximum equal to the width is the smallest
    // one accepted, and it leaves the packet full: the next byte must fail.
    EXPECT_EQ(WPACKET_set_max_size(&pkt, l.width), 1) << l.width;
    if (l.width > 0) EXPECT_EQ(WPACKET_set_max_size(&pkt, l.width - 1), 0) << l.width;
    EXPECT_EQ(WPACKET_put_bytes_u8(&pkt, 0), 0) << l.width;
    // The next round initialises the same pkt, so this round's level record has to be freed first.
    WPACKET_cleanup(&pkt);
  }
}

TEST_F(WpacketTest, EmptyLevelsFollowTheirFlags) {
  ASSERT_EQ(WPACKET_init(&pkt, buf), 1);
  ASSERT_EQ(WPACKET_put_bytes_u8(&pkt, 0x07), 1);
  ASSERT_EQ(WPACKET_start_sub_packet_u16(&pkt), 1);
  ASSERT_EQ(WPACKET_set_flags(&pkt, WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH), 1);
  // Lengths cannot be filled for a level that would vanish.
  EXPECT_EQ(WPACKET_fill_lengths(&pkt), 0);
  // Closing takes back the two reserved prefix bytes, so only the 0x07 remains.
  ASSERT_EQ(WPACKET_close(&pkt), 1);
  EXPECT_EQ(written(), 1u);

  ASSERT_EQ(WPACKET_start_sub_packet_u16(&pkt), 1);
  ASSERT_EQ(WPACKET_set_flags(&pkt, WPACKET_FLAGS_NON_ZERO_LENGTH), 1);
  // A refused close keeps the level open, which is why one more byte and a second close can still
  // complete it.
  EXPECT_EQ(WPACKET_close(&pkt), 0);
  ASSERT_EQ(WPACKET_put_bytes_u8(&pkt, 0x08), 1);
  ASSERT_EQ(WPACKET_close(&pkt), 1);
  ASSERT_EQ(WPACKET_finish(&pkt), 1);
  EXPECT_EQ(contents(), (bytes{0x07, 0x00, 0x01, 0x08}));

  // An empty level without flags keeps its zero prefix.
  ASSERT_EQ(WPACKET_init(&pkt, buf), 1);
  ASSERT_EQ(WPACKET_start_sub_packet_u24(&pkt), 1);
  ASSERT_EQ(WPACKET_close(&pkt), 1);
  ASSERT_EQ(WPACKET_finish(&pkt), 1);
  EXPECT_EQ(contents(), (bytes{0, 0, 0}));
}

TEST_F(WpacketTest, CloseAndFinishKeepTheStackOrder) {
  ASSERT_EQ(WPACKET_init_len(&pkt, buf, 2), 1);
  // The top level can be ended only by finish, and finish in turn refuses while a sub-level is
  // open.
  EXPECT_EQ(WPACKET_close(&pkt), 0);
  ASSERT_EQ(WPACKET_start_sub_packet_u8(&pkt), 1);
  ASSERT_EQ(WPACKET_put_bytes_u8(&pkt, 0xAB), 1);
  EXPECT_EQ(WPACKET_finish(&pkt), 0);
  // Filling writes every open prefix without closing anything.
  ASSERT_EQ(WPACKET_fill_lengths(&pkt), 1);
  // The outer length counts the inner prefix and its one byte, giving 2. After one more byte the
  // lengths become 3 and 2, so filled prefixes are rewritten at close and finish.
  EXPECT_EQ(contents(), (bytes{0x00, 0x02, 0x01, 0xAB}));
  ASSERT_EQ(WPACKET_put_bytes_u8(&pkt, 0xCD), 1);
  ASSERT_EQ(WPACKET_close(&pkt), 1);
  ASSERT_EQ(WPACKET_finish(&pkt), 1);
  EXPECT_EQ(contents(), (bytes{0x00, 0x03, 0x02, 0xAB, 0xCD}));
  // With no level left there is nothing to set flags on or to measure.
  EXPECT_EQ(WPACKET_set_flags(&pkt, 1), 0);
  std::size_t n = 0;
  EXPECT_EQ(WPACKET_get_length(&pkt, &n), 0);
  EXPECT_EQ(WPACKET_get_total_written(&pkt, nullptr), 0);
}

TEST_F(WpacketTest, ValuesMustFitTheirWidth) {
  ASSERT_EQ(WPACKET_init(&pkt, buf), 1);
  const struct {
    std::uint32_t value;
    std::size_t size;
    int result;
    bytes stored;
  } cases[] = {
      {0x100, 1, 0, {0x00}},
      {0x100, 2, 1, {0x01, 0x00}},
      {0xFFFFFF, 3, 1, {0xFF, 0xFF, 0xFF}},
      {0x1000000, 3, 0, {0x00, 0x00, 0x00}},
      {0xFFFFFFFF, 4, 1, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    // The cases append to one packet; the offset cuts out the bytes that this case added.
    const std::size_t before = written();
    // The low bytes are stored even on failure: 0x100 in one byte leaves 0x00 and returns 0. A
    // caller must check the result, since the count has grown either way.
    EXPECT_EQ(WPACKET_put_bytes__(&pkt, c.value, c.size), c.result) << c.value;
    // A value that does not fit still leaves its bytes allocated.
    const bytes all = contents();
    EXPECT_EQ(bytes(all.begin() + static_cast<long>(before), all.end()), c.stored) << c.value;
  }
  const std::size_t before = written();
  // Sizes outside 1 to 4 are refused before any room is taken, unlike a value that is too large.
  EXPECT_EQ(WPACKET_put_bytes__(&pkt, 1, 0), 0);
  EXPECT_EQ(WPACKET_put_bytes__(&pkt, 1, 5), 0);
  EXPECT_EQ(written(), before);
}

TEST_F(WpacketTest, ReservedRoomIsFilledLater) {
  ASSERT_EQ(WPACKET_init(&pkt, buf), 1);
  unsigned char* room = nullptr;
  ASSERT_EQ(WPACKET_sub_reserve_bytes_u16(&pkt, 3, &room), 1);
  // Reserving makes sure there is room but does not count it as written. The returned pointer
  // skips two bytes, where the prefix will go.
  EXPECT_EQ(written(), 0u);
  EXPECT_EQ(room, WPACKET_get_curr(&pkt) + 2);
  unsigned char* body = nullptr;
  ASSERT_EQ(WPACKET_sub_allocate_bytes_u16(&pkt, 3, &body), 1);
  // The address matches because no growth happened in between; a later growth may move the buffer
  // and leave such pointers dangling.
  EXPECT_EQ(body, room);
  std::memcpy(body, "xyz", 3);
  // Asking for zero bytes is an error here, whereas a zero-length memcpy or memset succeeds.
  EXPECT_EQ(WPACKET_reserve_bytes(&pkt, 0, nullptr), 0);
  EXPECT_EQ(WPACKET_allocate_bytes(&pkt, 0, nullptr), 0);
  ASSERT_EQ(WPACKET_finish(&pkt), 1);
  EXPECT_EQ(contents(), (bytes{0x00, 0x03, 'x', 'y', 'z'}));
}

TEST_F(WpacketTest, TheBufferGrowsAndMovesSafely) {
  ASSERT_EQ(WPACKET_init_len(&pkt, buf, 3), 1);
  EXPECT_EQ(buf->length, 256u);
  // 100000 is 0x0186A0. Finish writes this prefix at the front after the buffer has grown many
  // times, so its place must still be right after a move.
  bytes expected = {0x01, 0x86, 0xA0};
  for (int i = 0; i < 100000; ++i) {
    const auto b = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(WPACKET_put_bytes_u8(&pkt, b), 1);
    expected.push_back(b);
  }
  ASSERT_EQ(WPACKET_finish(&pkt), 1);
  EXPECT_EQ(contents(), expected);
  // Doubling with a floor of 256: 256, 512, ... up to the first power
  // above the size.
  EXPECT_EQ(buf->length, 131072u);
}

TEST_F(WpacketTest, AGrowthTheBufferRefusesFailsTheWrite) {
  ASSERT_EQ(WPACKET_init(&pkt, buf), 1);
  // A packet without a prefix has a maximum of 0xFFFFFFFF, so this refusal comes from growing the
  // buffer.
  EXPECT_EQ(WPACKET_reserve_bytes(&pkt, 0x80000000u, nullptr), 0);
  EXPECT_EQ(written(), 0u);
  // Length plus the two prefix bytes goes past 32 bits; a sum wrapped to a small number must not
  // be taken for a request that fits.
  EXPECT_EQ(WPACKET_sub_reserve_bytes__(&pkt, 0xFFFFFFFFu, nullptr, 2), 0);
  ASSERT_EQ(WPACKET_put_bytes_u8(&pkt, 1), 1);
}

TEST(WpacketAllocation, ALevelThatCannotBeAllocatedRaisesMallocFailure) {
  qz_test::opener_copy opener;
  frame::opener_data_scope scope(opener.base());
  ASSERT_TRUE(counting_allocator::install());
  // A static buffer: the level records are the only allocations.
  unsigned char out[8];
  WPACKET pkt{};
  const struct {
    int allow;
    // With no allocation allowed the top level fails inside init; with one allowed init succeeds
    // and the sub-level fails.
    int func;
  } cases[] = {{0, SSL_F_WPACKET_INTERN_INIT_LEN}, {1, SSL_F_WPACKET_START_SUB_PACKET_LEN__}};
  for (const auto& c : cases) {
    ERR_clear_error();
    const int live = counting_allocator::live_blocks;
    counting_allocator::allocations_left = c.allow;
    // The && stops after a failed init, so the raised error is that of the first failure.
    const int ok = WPACKET_init_static_len(&pkt, out, sizeof out, 1) &&
                   WPACKET_start_sub_packet_u8(&pkt);
    // A value of -1 lifts the limit, so that only the two calls above run under it.
    counting_allocator::allocations_left = -1;
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(qz_test::last_raised_error(),
              (qz_test::raised_error{ERR_LIB_SSL, c.func, ERR_R_MALLOC_FAILURE, "ssl/wpacket"}));
    WPACKET_cleanup(&pkt);
    EXPECT_EQ(pkt.subs, nullptr);
    EXPECT_EQ(counting_allocator::live_blocks, live) << c.func;
  }
  // A buffer too small for the prefix undoes the top level.
  const int live = counting_allocator::live_blocks;
  // Two prefix bytes do not fit in one byte of buffer. Init frees its own level record, so the
  // caller owes no cleanup.
  EXPECT_EQ(WPACKET_init_static_len(&pkt, out, 1, 2), 0);
  EXPECT_EQ(pkt.subs, nullptr);
  EXPECT_EQ(counting_allocator::live_blocks, live);
}

// The PACKET points into b and copies nothing, so b must outlive it; a temporary vector would
// leave it dangling.
PACKET over(const bytes& b) {
  PACKET p;
  EXPECT_EQ(PACKET_buf_init(&p, b.data(), b.size()), 1);
  return p;
}

void expect_unmoved(const PACKET& p, const bytes& b) {
  EXPECT_EQ(PACKET_data(&p), b.data());
  EXPECT_EQ(PACKET_remaining(&p), b.size());
}

TEST(Packet, ReadsBigEndianValuesAndStops) {
  const bytes b = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
  PACKET p = over(b);
  unsigned int v = 0;
  unsigned long l = 0;
  // Peeks leave the cursor alone. The gets then take 1, 2, 3 and 4 bytes, which uses up all ten.
  ASSERT_EQ(PACKET_peek_net_2(&p, &v), 1);
  EXPECT_EQ(v, 0x0102u);
  expect_unmoved(p, b);
  ASSERT_EQ(PACKET_get_1(&p, &v), 1);
  EXPECT_EQ(v, 0x01u);
  ASSERT_EQ(PACKET_get_net_2(&p, &v), 1);
  EXPECT_EQ(v, 0x0203u);
  ASSERT_EQ(PACKET_get_net_3(&p, &l), 1);
  EXPECT_EQ(l, 0x040506ul);
  ASSERT_EQ(PACKET_peek_net_4(&p, &l), 1);
  EXPECT_EQ(l, 0x0708090Aul);
  ASSERT_EQ(PACKET_get_net_4(&p, &l), 1);
  EXPECT_EQ(PACKET_remaining(&p), 0u);

  // Every read that wants more than remains fails and leaves the cursor.
  const bytes two = {0xFF, 0xFE};
  PACKET q = over(two);
  unsigned char copy[3] = {};
  const unsigned char* ptr = nullptr;
  PACKET sub;
  EXPECT_EQ(PACKET_get_net_3(&q, &l), 0);
  EXPECT_EQ(PACKET_get_net_4(&q, &l), 0);
  EXPECT_EQ(PACKET_peek_net_3(&q, &l), 0);
  EXPECT_EQ(PACKET_get_bytes(&q, &ptr, 3), 0);
  EXPECT_EQ(PACKET_copy_bytes(&q, copy, 3), 0);
  EXPECT_EQ(PACKET_forward(&q, 3), 0);
  EXPECT_EQ(PACKET_get_sub_packet(&q, &sub, 3), 0);
  expect_unmoved(q, two);
  ASSERT_EQ(PACKET_copy_bytes(&q, copy, 1), 1);
  EXPECT_EQ(copy[0], 0xFF);
  ASSERT_EQ(PACKET_get_sub_packet(&q, &sub, 1), 1);
  EXPECT_EQ(PACKET_equal(&sub, "\xFE", 1), 1);
  EXPECT_EQ(PACKET_get_1(&q, &v), 0);

  PACKET n;
  PACKET_null_init(&n);
  EXPECT_EQ(PACKET_remaining(&n), 0u);
  EXPECT_EQ(PACKET_get_1(&n, &v), 0);
  // Init cannot know how large the buffer really is; it can only refuse a length this big
  // outright.
  EXPECT_EQ(PACKET_buf_init(&n, b.data(), 0x80000000u), 0);
}

TEST(Packet, LengthPrefixedPartsNeedTheirWholeBody) {
  const struct {
    bytes data;
    // The "as" readers need the body to fill the whole rest, so a trailing 0xCC makes them fail.
    // The "get" readers accept trailing bytes and leave them in the parent.
    int (*read)(PACKET*, PACKET*);
    int result;
    bytes body;
  } cases[] = {
      {{0x00, 0x02, 0xAA, 0xBB}, PACKET_as_length_prefixed_2, 1, {0xAA, 0xBB}},
      {{0x00, 0x02, 0xAA, 0xBB, 0xCC}, PACKET_as_length_prefixed_2, 0, {}},
      {{0x00, 0x02, 0xAA}, PACKET_as_length_prefixed_2, 0, {}},
      {{0x02, 0xAA, 0xBB}, PACKET_as_length_prefixed_1, 1, {0xAA, 0xBB}},
      {{0x01, 0xAA, 0xBB}, PACKET_as_length_prefixed_1, 0, {}},
      {{0x01, 0xAA, 0xBB}, PACKET_get_length_prefixed_1, 1, {0xAA}},
      {{0x03, 0xAA, 0xBB}, PACKET_get_length_prefixed_1, 0, {}},
      {{0x00, 0x01, 0xAA, 0xBB}, PACKET_get_length_prefixed_2, 1, {0xAA}},
      {{0xFF, 0xFF, 0xAA}, PACKET_get_length_prefixed_2, 0, {}},
      {{0x00, 0x00, 0x02, 0xAA, 0xBB, 0xCC}, PACKET_get_length_prefixed_3, 1, {0xAA, 0xBB}},
      {{0x01, 0x00, 0x00, 0xAA}, PACKET_get_length_prefixed_3, 0, {}},
      {{0x00, 0x00}, PACKET_get_length_prefixed_3, 0, {}},
      {{}, PACKET_get_length_prefixed_1, 0, {}},
  };
  for (const auto& c : cases) {
    PACKET p = over(c.data);
    PACKET sub;
    PACKET_null_init(&sub);
    ASSERT_EQ(c.read(&p, &sub), c.result) << testing::PrintToString(c.data);
    if (c.result == 0) {
      // The prefix may have been readable, yet a short body must leave the parent before the
      // prefix, not after it.
      expect_unmoved(p, c.data);
      continue;
    }
    EXPECT_EQ(bytes(PACKET_data(&sub), PACKET_data(&sub) + PACKET_remaining(&sub)), c.body);
    // The parent moved past the prefix and the body.
    EXPECT_EQ(PACKET_data(&p), PACKET_data(&sub) + PACKET_remaining(&sub));
  }
}

TEST(Packet, ComparisonsAndZeroBytes) {
  const bytes b = {'a', 'b', 0x00, 'c'};
  PACKET p = over(b);
  EXPECT_EQ(PACKET_contains_zero_byte(&p), 1);
  EXPECT_EQ(PACKET_equal(&p, "ab\0c", 4), 1);
  EXPECT_EQ(PACKET_equal(&p, "ab\0d", 4), 0);
  // The lengths differ, so a matching beginning is not enough.
  EXPECT_EQ(PACKET_equal(&p, "ab\0", 3), 0);
  ASSERT_EQ(PACKET_forward(&p, 3), 1);
  EXPECT_EQ(PACKET_contains_zero_byte(&p), 0);
  PACKET n;
  PACKET_null_init(&n);
  EXPECT_EQ(PACKET_contains_zero_byte(&n), 0);
  EXPECT_EQ(PACKET_equal(&n, "", 0), 1);
}

using PacketCopyTest = qz_test::OpenerTest;

TEST_F(PacketCopyTest, CopiesReplaceTheCallersPrevious) {
  const bytes b = {'h', 'o', 's', 't'};
  PACKET p = over(b);
  // The copy functions free the caller's old pointer, so it has to come from the library's
  // allocator.
  unsigned char* data = static_cast<unsigned char*>(CRYPTO_malloc(8, __FILE__, __LINE__));
  std::size_t len = 8;
  ASSERT_EQ(PACKET_memdup(&p, &data, &len), 1);
  ASSERT_EQ(len, 4u);
  EXPECT_EQ(std::memcmp(data, "host", 4), 0);
  PACKET empty;
  PACKET_null_init(&empty);
  // An empty packet still succeeds, but yields a null pointer and length 0; the earlier copy has
  // been freed.
  ASSERT_EQ(PACKET_memdup(&empty, &data, &len), 1);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(len, 0u);

  char* text = CRYPTO_strdup("old", __FILE__, __LINE__);
  ASSERT_EQ(PACKET_strndup(&p, &text), 1);
  EXPECT_STREQ(text, "host");
  // Unlike memdup, an empty packet gives an allocated empty string here, which the caller must
  // free.
  ASSERT_EQ(PACKET_strndup(&empty, &text), 1);
  EXPECT_STREQ(text, "");
  CRYPTO_free(text, __FILE__, __LINE__);
}

}  // namespace
