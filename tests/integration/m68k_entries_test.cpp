// 68k code calling the library through the jump table of its opener's copy:
// the registers reach the operations as their declarations say, and the
// results come back in d0 (and d1).
#include <cstring>

#include "integration/application_test.h"
#include "support/m68k_code.h"

namespace {

using namespace qz_test;

std::uint32_t address(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

class M68kEntries : public ApplicationTest {
 protected:
  void SetUp() override {
    if constexpr (sizeof(void*) != 4) {
      GTEST_SKIP() << "68k registers hold 32-bit addresses";
    }
    ApplicationTest::SetUp();
  }
  void TearDown() override {
    if (!IsSkipped()) ApplicationTest::TearDown();
  }

  m68k_call_code call(unsigned entry) { return m68k_call_code(QuorzaBase, entry); }
};

TEST_F(M68kEntries, IntegerArgumentsUseTheirLowBitsOnly) {
  // TOLVANE_hexchar2int: the character is the low 8 bits of d0.
  EXPECT_EQ(call(4766).set(D0, 0xFFFFFF61).run(exec_), 10u);
  EXPECT_EQ(call(4766).set(D0, 0x00000147).run(exec_), static_cast<std::uint32_t>(-1));

  // BIO_ADDR_rawmake: the port is the low 16 bits of d2.
  BIO_ADDR* addr = BIO_ADDR_new();
  ASSERT_NE(addr, nullptr);
  const unsigned char ipv4[4] = {127, 0, 0, 1};
  EXPECT_EQ(call(4088).set(A0, address(addr)).set(D0, 2).set(A1, address(ipv4)).set(D1, 4)
                .set(D2, 0xABCD1234).run(exec_),
            1u);
  EXPECT_EQ(BIO_ADDR_rawport(addr), 0x1234);
  BIO_ADDR_free(addr);
}

TEST_F(M68kEntries, PointersComeFromAddressRegisters) {
  // CRYPTO_memcmp: a0, a1, d0.
  EXPECT_EQ(call(3425).set(A0, address("same")).set(A1, address("sane")).set(D0, 4).run(exec_), 1u);
  EXPECT_EQ(call(3425).set(A0, address("same")).set(A1, address("sane")).set(D0, 2).run(exec_), 0u);
}

TEST_F(M68kEntries, SixtyFourBitArgumentsTakeTwoRegistersHighFirst) {
  ASN1_INTEGER* value = ASN1_INTEGER_new();
  ASSERT_NE(value, nullptr);
  // ASN1_INTEGER_set_int64: a0, d0:d1.
  EXPECT_EQ(call(4057).set(A0, address(value)).set(D0, 0xFEDCBA98).set(D1, 0x76543210).run(exec_), 1u);
  int64_t read = 0;
  EXPECT_EQ(ASN1_INTEGER_get_int64(&read, value), 1);
  EXPECT_EQ(read, static_cast<int64_t>(0xFEDCBA9876543210ull));
  ASN1_INTEGER_free(value);

  // TOLVANE_init_crypto: the option word d0:d1 first, then a0.
  QZ_PROBE(IQuorza, TOLVANE_init_crypto);
  probe_result = 1;
  EXPECT_EQ(call(4152).set(D0, 0).set(D1, 0x40000).set(A0, 0x1000).run(exec_), 1u);
  ASSERT_EQ(probe_seen.calls, 1);
  EXPECT_EQ(probe_seen.arguments, (std::vector<std::uint64_t>{0x40000, 0x1000}));
}

TEST_F(M68kEntries, SixtyFourBitResultsGiveTheHighWordInD0AndTheLowWordInD1) {
  BIO* bio = BIO_new(BIO_s_mem());
  ASSERT_NE(bio, nullptr);
  char bytes[5] = "abcd";
  ASSERT_EQ(BIO_write(bio, bytes, 4), 4);
  ASSERT_EQ(BIO_read(bio, bytes, 3), 3);
  // BIO_number_read.
  EXPECT_EQ(call(283).set(A0, address(bio)).run(exec_), 0u);
  EXPECT_EQ(call(283).set(A0, address(bio)).answer_d1().run(exec_), 3u);
  BIO_free(bio);

  QZ_PROBE(IQuorza, BIO_number_written);
  probe_result = 0x0123456789ABCDEFull;
  EXPECT_EQ(call(284).set(A0, 0x2000).run(exec_), 0x01234567u);
  EXPECT_EQ(call(284).set(A0, 0x2000).answer_d1().run(exec_), 0x89ABCDEFu);
  EXPECT_EQ(probe_seen.arguments, (std::vector<std::uint64_t>{0x2000}));
}

// Operations whose registers are their 68k callers' own, and the longest
// built argument list, seen by a probe in the operation's place.
TEST_F(M68kEntries, ArgumentsArriveFromTheEntrysRegisters) {
  {
    // TXT_DB_create_index: the hash and compare functions in d1 and d2.
    QZ_PROBE(IQuorza, TXT_DB_create_index);
    probe_result = 1;
    EXPECT_EQ(call(1581).set(A0, 0x100).set(D0, 3).set(A1, 0x200).set(D1, 0x300).set(D2, 0x400)
                  .set(A2, 0xBAD).set(A3, 0xBAD).run(exec_),
              1u);
    EXPECT_EQ(probe_seen.arguments, (std::vector<std::uint64_t>{0x100, 3, 0x200, 0x300, 0x400}));
  }
  {
    // BIO_dump_cb: the byte count in a3.
    QZ_PROBE(IQuorza, BIO_dump_cb);
    probe_result = 17;
    EXPECT_EQ(call(3388).set(A0, 0x100).set(A1, 0x200).set(A2, 0x300).set(A3, 40).set(D0, 0xBAD)
                  .run(exec_),
              17u);
    EXPECT_EQ(probe_seen.arguments, (std::vector<std::uint64_t>{0x100, 0x200, 0x300, 40}));
  }
  {
    // ASN1_item_ex_d2i: eight arguments; the optional flag is the low 8
    // bits of d3, the context pointer in a3.
    QZ_PROBE(IQuorza, ASN1_item_ex_d2i);
    probe_result = static_cast<std::uint64_t>(-1);
    EXPECT_EQ(call(260).set(A0, 0x100).set(A1, 0x200).set(D0, 0x7FFFFFFF).set(A2, 0x300).set(D1, 0xFFFFFFFF)
                  .set(D2, 0x80).set(D3, 0x1234501).set(A3, 0x400).run(exec_),
              0xFFFFFFFFu);
    EXPECT_EQ(probe_seen.arguments,
              (std::vector<std::uint64_t>{0x100, 0x200, 0x7FFFFFFF, 0x300, static_cast<std::uint64_t>(-1), 0x80, 1,
                                          0x400}));
  }
}

TEST_F(M68kEntries, ManagerEntriesOpenAndCloseACopy) {
  // Open ignores d0: a copy of its own, with its own jump table.
  std::uint32_t copy = call(1).set(D0, 0xDEADBEEF).run(exec_);
  ASSERT_NE(copy, 0u);
  EXPECT_NE(copy, address(QuorzaBase));
  auto* copy_base = reinterpret_cast<Library*>(static_cast<std::uintptr_t>(copy));
  EXPECT_EQ(m68k_call_code(copy_base, 4766).set(D0, 'f').run(exec_), 15u);
  // Close deletes the copy; the library stays open for QuorzaBase.
  EXPECT_EQ(m68k_call_code(copy_base, 2).run(exec_), 0u);
  EXPECT_EQ(call(4766).set(D0, '7').run(exec_), 7u);
}

TEST_F(M68kEntries, ExpungeAndReservedEntriesReturnZeroAndChangeNothing) {
  for (unsigned entry : {3u, 4u, 8u, 27u, 3903u, 5365u}) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(call(entry).set(D0, 0x12345678).set(A0, 0x1000).run(exec_), 0u);
  }
  // The library is still there after the expunge entry.
  EXPECT_EQ(call(4766).set(D0, 'A').run(exec_), 10u);
}

TEST_F(M68kEntries, EachCopysJumpTableReachesItsOwnInterface) {
  Library* other = open_library();
  ASSERT_NE(other, nullptr);
  {
    QZ_PROBE(IQuorza, TOLVANE_hexchar2int);
    probe_result = 77;
    EXPECT_EQ(call(4766).set(D0, 'b').run(exec_), 77u);
    EXPECT_EQ(m68k_call_code(other, 4766).set(D0, 'b').run(exec_), 11u);
  }
  close_library(other);
}

}  // namespace
