// Entry stubs of every argument and result kind, instantiated for the
// declarations their entries serve, whether or not the operation is built
// yet: the values an operation receives from the registers, and what the
// caller gets back.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "m68k/entry_stub.h"
#include "probe_library.h"
#include "support/m68k_code.h"

namespace {

using namespace m68k;
using qz_test::probe_seen;

class M68kStubKinds : public testing::Test {
 protected:
  void SetUp() override {
    if constexpr (sizeof(void*) != 4) {
      GTEST_SKIP() << "a6 holds a 32-bit base";
    }
  }

  // Calls the stub of the entry for slot Slot with the declaration Method,
  // with a probe in the slot; the result word.
  template <unsigned Entry, unsigned Slot, class Method>
  std::uint32_t call(M68kRegisterFrame& frame) {
    qz_test::slot_probe probe(library_.main(), Slot, reinterpret_cast<APTR>(&qz_test::probe<Method>::call));
    return m68k_entry_stub<Entry, Slot, Method>::call(&frame);
  }

  M68kRegisterFrame frame() { return library_.frame(); }

  std::vector<std::uint64_t> seen() {
    EXPECT_EQ(probe_seen.calls, 1);
    return probe_seen.arguments;
  }

  qz_test::probe_library library_;
};

using U64 = std::vector<std::uint64_t>;
struct SCT;
struct X509;
struct EVP_PKEY;
struct EVP_PKEY_CTX;

TEST_F(M68kStubKinds, ADoubleComesFromTwoRegistersFirstRegisterFirst) {
  // The random generator's add operation: buffer, length, entropy estimate.
  using Method = void (*)(QuorzaIFace*, const void*, int, double);
  M68kRegisterFrame f = frame();
  f.a[0] = 0x1000;
  f.d[0] = 32;
  f.d[1] = 0x3FF00000;  // 1.0
  f.d[2] = 0;
  EXPECT_EQ((call<1346, 1346, Method>(f)), 0u);
  EXPECT_EQ(seen(), (U64{0x1000, 32, std::bit_cast<std::uint64_t>(1.0)}));
  f.d[1] = 0xC0090000;  // -3.125 with a low word of its own
  f.d[2] = 0x00000001;
  call<1346, 1346, Method>(f);
  EXPECT_EQ(seen()[2], 0xC009000000000001ull);
}

TEST_F(M68kStubKinds, TheThirteenthArgumentIsInA4) {
  using P = void*;
  using Method = int (*)(QuorzaIFace*, P, P, P, P, P, P, P, P, P, P, P, P, P);
  M68kRegisterFrame f = frame();
  for (unsigned i = 0; i < 8; ++i) f.d[i] = 0x5000 + i;
  for (unsigned i = 0; i < 6; ++i) f.a[i] = 0xA000 + i;
  qz_test::probe_result = 1;
  EXPECT_EQ((call<4349, 4350, Method>(f)), 1u);
  EXPECT_EQ(seen(), (U64{0xA000, 0xA001, 0xA002, 0xA003, 0x5000, 0x5001, 0x5002, 0x5003, 0x5004, 0x5005,
                         0x5006, 0x5007, 0xA004}));
}

TEST_F(M68kStubKinds, NarrowIntegersTakeTheLowBitsZeroExtended) {
  // SCT_new_from_base64: version (8 bits), log id, entry type, timestamp
  // (64 bits), extensions, signature.
  using Method = SCT* (*)(QuorzaIFace*, unsigned char, const char*, int, std::uint64_t, const char*, const char*);
  M68kRegisterFrame f = frame();
  f.d[0] = 0xFFFFFF80;
  f.a[0] = 0x100;
  f.d[1] = 0xFFFFFFFE;
  f.d[2] = 0x00000001;
  f.d[3] = 0x80000000;
  f.a[1] = 0x200;
  f.a[2] = 0x300;
  qz_test::probe_result = 0xCAFE0;
  EXPECT_EQ((call<4526, 4527, Method>(f)), 0xCAFE0u);
  EXPECT_EQ(seen(), (U64{0x80, 0x100, static_cast<std::uint64_t>(-2), 0x180000000ull, 0x200, 0x300}));

  // A 16-bit port, a signed 8-bit value: only their low bits count.
  using Port = int (*)(QuorzaIFace*, void*, int, const void*, unsigned, unsigned short);
  f = frame();
  f.d[2] = 0xFFFF0050;
  call<4088, 4089, Port>(f);
  EXPECT_EQ(seen()[4], 0x50u);
  using Signed = int (*)(QuorzaIFace*, signed char);
  f = frame();
  f.d[0] = 0x123456FF;
  call<4766, 4767, Signed>(f);
  EXPECT_EQ(seen()[0], static_cast<std::uint64_t>(-1));
}

TEST_F(M68kStubKinds, EntriesWithRegistersOfTheirOwnSkipTheOthers) {
  {
    // X509_check_ip_asc ignores d0.
    using Method = int (*)(QuorzaIFace*, X509*, const char*, unsigned);
    M68kRegisterFrame f = frame();
    f.a[0] = 0x100;
    f.a[1] = 0x200;
    f.d[0] = 0xBAD;
    f.d[1] = 4;
    call<4008, 4009, Method>(f);
    EXPECT_EQ(seen(), (U64{0x100, 0x200, 4}));
  }
  {
    // EVP_PKEY_get0_hmac ignores a1.
    using Method = const unsigned char* (*)(QuorzaIFace*, const EVP_PKEY*, std::size_t*);
    M68kRegisterFrame f = frame();
    f.a[0] = 0x100;
    f.a[1] = 0xBAD;
    f.a[2] = 0x300;
    call<4776, 4777, Method>(f);
    EXPECT_EQ(seen(), (U64{0x100, 0x300}));
  }
  {
    // EVP_PKEY_CTX_ctrl_uint64: the command in d4, the value in d2:d3.
    using Method = int (*)(QuorzaIFace*, EVP_PKEY_CTX*, int, int, int, std::uint64_t);
    M68kRegisterFrame f = frame();
    f.a[0] = 0x100;
    f.d[0] = 6;
    f.d[1] = 7;
    f.d[2] = 0x11112222;
    f.d[3] = 0x33334444;
    f.d[4] = 0x1009;
    call<5173, 5175, Method>(f);
    EXPECT_EQ(seen(), (U64{0x100, 6, 7, 0x1009, 0x1111222233334444ull}));
  }
  {
    // EVP_PBE_scrypt (widened interface words): the key length in a3.
    using Method = int (*)(QuorzaIFace*, const char*, std::size_t, const unsigned char*, std::size_t,
                           std::uint32_t, std::uint32_t, std::uint32_t, std::uint64_t, unsigned char*,
                           std::size_t);
    M68kRegisterFrame f = frame();
    f.a[0] = 0x100;
    f.d[0] = 8;
    f.a[1] = 0x200;
    f.d[1] = 16;
    f.d[2] = 1024;
    f.d[3] = 8;
    f.d[4] = 1;
    f.d[5] = 0;
    f.d[6] = 0x02000000;
    f.a[2] = 0x300;
    f.a[3] = 64;
    f.d[7] = 0xBAD;
    call<4278, 4279, Method>(f);
    EXPECT_EQ(seen(), (U64{0x100, 8, 0x200, 16, 1024, 8, 1, 0x02000000, 0x300, 64}));
  }
}

TEST_F(M68kStubKinds, ResultsAndTheRegistersTheStubWrites) {
  M68kRegisterFrame f = frame();
  f.a[0] = 0x100;
  for (unsigned i = 1; i < 8; ++i) f.d[i] = 0xEE000000 + i;
  const M68kRegisterFrame before = f;

  // A 64-bit result: the high word for d0, the low word in d1; nothing else.
  using Timestamp = std::uint64_t (*)(QuorzaIFace*, const SCT*);
  qz_test::probe_result = 0x0000017B12345678ull;
  EXPECT_EQ((call<4536, 4537, Timestamp>(f)), 0x17Bu);
  EXPECT_EQ(f.d[1], 0x12345678u);
  M68kRegisterFrame expected = before;
  expected.d[1] = 0x12345678u;
  EXPECT_EQ(std::memcmp(&f, &expected, sizeof f), 0);

  // A 32-bit result leaves the frame as it was; -1 comes back as all ones.
  f = before;
  using Negative = int (*)(QuorzaIFace*, const void*);
  qz_test::probe_result = static_cast<std::uint64_t>(-1);
  EXPECT_EQ((call<3425, 3425, Negative>(f)), 0xFFFFFFFFu);
  EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0);

  // A pointer result is its address; an operation without a result gives 0.
  using Pointer = void* (*)(QuorzaIFace*, const void*);
  qz_test::probe_result = 0x8000;
  EXPECT_EQ((call<55, 52, Pointer>(f)), 0x8000u);
  using Nothing = void (*)(QuorzaIFace*, const void*);
  EXPECT_EQ((call<56, 53, Nothing>(f)), 0u);
  EXPECT_EQ(seen(), (U64{0x100}));
}

}  // namespace
