// The "asn1" filter and streaming a value in the indefinite-length form
// through a test item whose callback answers the streaming operations.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "crypto/asn1/asn1_test_util.h"
#include "crypto/asn1/item.h"
#include "crypto/bio/bio_local.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/asn1t.h"
#include "tolvane/bio.h"

namespace {

using namespace asn1_test;

// The C side of streamed_fields, which finds each member by its offset. The item allocates and
// frees the members, so values come from asn1::make or asn1::d2i and go through asn1::release.
struct Streamed {
  ASN1_INTEGER* version;
  ASN1_OCTET_STRING* content;
  ASN1_OCTET_STRING* trailer;
};

// Set by a test to make the item refuse to start streaming.
bool refuse_stream = false;

// Streaming marks the content as streamed and points the boundary at it;
// the end of the stream fills the trailer, as a signature would be.
int streamed_cb(int operation, ASN1_VALUE** in, const ASN1_ITEM* /*it*/, void* exarg) {
  auto* value = reinterpret_cast<Streamed*>(*in);
  // Used as a stream argument in the STREAM_PRE branch alone; any other operation leaves it
  // untouched.
  auto* sarg = static_cast<ASN1_STREAM_ARG*>(exarg);
  if (operation == ASN1_OP_STREAM_PRE) {
    // A zero here makes BIO_new_NDEF return null.
    if (refuse_stream) return 0;
    value->content->flags |= ASN1_STRING_FLAG_NDEF;
    // The address of the data pointer is handed over, not its value: encoding settles where the
    // content belongs, and the output is split there into what precedes the content and what
    // follows it.
    sarg->boundary = &value->content->data;
    // No filter of the item's own is put in between, so the content goes straight to the output.
    sarg->ndef_bio = sarg->out;
  } else if (operation == ASN1_OP_STREAM_POST) {
    // This runs once the content is through, so the trailer appears after it in the output, as 04
    // 03 65 6E 64.
    ASN1_OCTET_STRING_set(value->trailer, reinterpret_cast<const unsigned char*>("end"), 3);
  }
  return 1;
}

// The order here is the order on the wire. The explicit tag and the ndef mark on content give the
// A0 80 24 80 that opens it in the streamed form.
constexpr ASN1_TEMPLATE streamed_fields[] = {
    asn1::field(offsetof(Streamed, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(Streamed, content), "content", ASN1_OCTET_STRING_NDEF_item).explicit_tag(0).ndef(),
    asn1::field(offsetof(Streamed, trailer), "trailer", ASN1_OCTET_STRING_item),
};
constexpr ASN1_AUX streamed_aux = asn1::aux(0, streamed_cb);
constexpr ASN1_ITEM streamed_item = asn1::ndef_sequence<Streamed>("Streamed", streamed_fields, &streamed_aux);
const ASN1_ITEM* Streamed_item() { return &streamed_item; }

// Gives each test a fresh memory BIO as the end of the chain. The fixture frees sink_, so a test
// takes its filter off with BIO_pop and frees just that.
class StreamTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    sink_ = BIO_new(BIO_s_mem());
  }
  void TearDown() override {
    BIO_free(sink_);
    qz_test::OpenerTest::TearDown();
  }
  // Copies what has reached the sink without consuming it, so a test can call it repeatedly.
  bytes written() {
    char* data = nullptr;
    const long n = BIO_get_mem_data(sink_, &data);
    return bytes(data, data + n);
  }
  BIO* sink_ = nullptr;
};

// A prefix of two bytes and a suffix of one, from fixed buffers.
unsigned char prefix_bytes[] = {0xAA, 0xBB};
unsigned char suffix_bytes[] = {0xCC};
int fixed_prefix(BIO*, unsigned char** pbuf, int* plen, void*) {
  *pbuf = prefix_bytes;
  *plen = 2;
  return 1;
}
int fixed_suffix(BIO*, unsigned char** pbuf, int* plen, void*) {
  *pbuf = suffix_bytes;
  *plen = 1;
  return 1;
}
// parg points at the filter's extra argument, which the test sets to the address of its counter;
// hence the two dereferences before the increment.
int count_frees(BIO*, unsigned char** pbuf, int* plen, void* parg) {
  ++**static_cast<int**>(parg);
  *pbuf = nullptr;
  *plen = 0;
  return 1;
}

TEST_F(StreamTest, FilterFramesEachWrite) {
  BIO* filter = BIO_new(BIO_f_asn1());
  ASSERT_NE(filter, nullptr);
  BIO_push(filter, sink_);
  int frees = 0;
  ASSERT_EQ(BIO_asn1_set_prefix(filter, fixed_prefix, count_frees), 1);
  ASSERT_EQ(BIO_asn1_set_suffix(filter, fixed_suffix, count_frees), 1);
  EXPECT_EQ(BIO_ctrl(filter, BIO_C_SET_EX_ARG, 0, &frees), 1);
  asn1_ps_func* got = nullptr;
  asn1_ps_func* got_free = nullptr;
  EXPECT_EQ(BIO_asn1_get_suffix(filter, &got, &got_free), 1);
  EXPECT_EQ(got, fixed_suffix);
  EXPECT_EQ(got_free, count_frees);
  // An empty write frames nothing and keeps the filter usable.
  EXPECT_EQ(BIO_write(filter, "", 0), 0);
  EXPECT_EQ(BIO_write(filter, "abc", 3), 3);
  const std::string long_block(300, 'x');
  // 300 is 0x12C, too long for a one-byte length, so the header becomes 04 82 01 2C. The prefix is
  // not repeated.
  EXPECT_EQ(BIO_write(filter, long_block.data(), 300), 300);
  // The prefix's free function ran once the prefix was out; the suffix's follows at the flush.
  EXPECT_EQ(frees, 1);
  EXPECT_EQ(BIO_flush(filter), 1);
  EXPECT_EQ(frees, 2);
  bytes expected = hex("AA BB 04 03 61 62 63 04 82 01 2C");
  expected.insert(expected.end(), long_block.begin(), long_block.end());
  expected.push_back(0xCC);
  EXPECT_EQ(written(), expected);
  // After the suffix nothing more goes through.
  EXPECT_EQ(BIO_write(filter, "z", 1), 0);
  BIO_pop(filter);
  BIO_free(filter);
  // Freeing the filter calls both free functions again, 2 + 2 = 4, so a real one must cope with a
  // second call on a buffer it has already released.
  EXPECT_EQ(frees, 4);
}

TEST_F(StreamTest, FlushBeforeContentWritesNothing) {
  BIO* filter = BIO_new(BIO_f_asn1());
  BIO_push(filter, sink_);
  BIO_asn1_set_prefix(filter, fixed_prefix, nullptr);
  BIO_asn1_set_suffix(filter, fixed_suffix, nullptr);
  // Framing starts with the first content, so a flush before it fails and writes neither prefix
  // nor suffix.
  EXPECT_EQ(BIO_flush(filter), 0);
  EXPECT_TRUE(written().empty());
  BIO_pop(filter);
  BIO_free(filter);
}

TEST_F(StreamTest, ValueStreamedInIndefiniteForm) {
  auto* value = asn1::make<Streamed>(Streamed_item());
  ASSERT_NE(value, nullptr);
  ASN1_INTEGER_set(value->version, 1);
  BIO* data = BIO_new_NDEF(sink_, reinterpret_cast<ASN1_VALUE*>(value), Streamed_item());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(BIO_write(data, "abc", 3), 3);
  EXPECT_EQ(BIO_write(data, "de", 2), 2);
  EXPECT_EQ(BIO_flush(data), 1);
  // 30 80 opens the sequence and 02 01 01 is the version. Each write became an octet string
  // segment of its own, 04 03 and 04 02. Two 00 00 pairs close the 24 and the A0, then come the
  // trailer and the pair that closes the sequence.
  const bytes expected = hex(
      "30 80 02 01 01 A0 80 24 80"
      " 04 03 61 62 63 04 02 64 65"
      " 00 00 00 00 04 03 65 6E 64 00 00");
  EXPECT_EQ(written(), expected);
  // Our decoder and dumpasn1 both read the stream back.
  const bytes out = written();
  const unsigned char* p = out.data();
  Streamed* back = asn1::d2i<Streamed>(nullptr, &p, static_cast<long>(out.size()), Streamed_item());
  ASSERT_NE(back, nullptr);
  // The decoder joins the segments, 3 + 2 = 5 bytes.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back->content->data), 5), "abcde");
  asn1::release(back, Streamed_item());
  if (qz_test::peer_at_hand(qz_test::program_at_hand("dumpasn1"), "dumpasn1")) {
    const std::string path = ::testing::TempDir() + "qz_ndef_stream.ber";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    EXPECT_EQ(std::system(("dumpasn1 -z " + path + " > /dev/null 2>&1").c_str()), 0);
    std::remove(path.c_str());
  }
  BIO_pop(data);
  BIO_free(data);
  asn1::release(value, Streamed_item());
}

TEST_F(StreamTest, RefusedStartLeavesTheStreamAlone) {
  auto* value = asn1::make<Streamed>(Streamed_item());
  refuse_stream = true;
  EXPECT_EQ(BIO_new_NDEF(sink_, reinterpret_cast<ASN1_VALUE*>(value), Streamed_item()), nullptr);
  // The flag is shared by the whole file, so it is put back before anything else can start a
  // stream.
  refuse_stream = false;
  // The filter left the sink's chain before it went.
  EXPECT_EQ(sink_->prev_bio, nullptr);
  // The byte must arrive bare, 0x78 with no header, which shows that no filter is left in front of
  // the sink.
  EXPECT_EQ(BIO_write(sink_, "x", 1), 1);
  EXPECT_EQ(written(), hex("78"));
  asn1::release(value, Streamed_item());
}

TEST_F(StreamTest, ItemWithoutCallbackCannotStream) {
  ASN1_OCTET_STRING* value = ASN1_OCTET_STRING_new();
  EXPECT_EQ(BIO_new_NDEF(sink_, reinterpret_cast<ASN1_VALUE*>(value), ASN1_OCTET_STRING_item()), nullptr);
  EXPECT_TRUE(queue_has(ASN1_R_STREAMING_NOT_SUPPORTED));
  ASN1_OCTET_STRING_free(value);
}

}  // namespace
