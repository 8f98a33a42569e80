// The base value of an opener's data is its copy's address plus the offset
// elf.library reports, which need not be 0: the frame must add it on the
// way in (the environment pointer) and take it off on the way out (the
// close path), or every global of an opener is read beside its copy.
#include "proto/quorza.h"

#include "frame/lib_base.h"
#include "support/library_file.h"

namespace {

constexpr uint32 default_offset = 0x8000;

class DataBaseOffset : public qz_test::LibraryFileTest, public ::testing::WithParamInterface<uint32> {
 protected:
  void SetUp() override {
    standin_set_data_base_offset(GetParam());
    LibraryFileTest::SetUp();
  }
  void TearDown() override {
    IQuorza = nullptr;
    LibraryFileTest::TearDown();
    standin_set_data_base_offset(default_offset);
  }
};

TEST_P(DataBaseOffset, EachOpenerWorksOnItsOwnCopyAndClosesCleanly) {
  Library* first = open_library();
  Library* second = open_library();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  QuorzaIFace* one = main_interface(first);
  QuorzaIFace* two = main_interface(second);
  for (auto [library, iface] : {std::pair{first, one}, std::pair{second, two}}) {
    const auto* copy = static_cast<const std::byte*>(reinterpret_cast<LibBase*>(library)->data_copy);
    EXPECT_EQ(iface->Data.EnvironmentVector, copy + GetParam());
  }

  IQuorza = one;
  ERR_put_error(32, 100, 65, "crypto/bio/bio_lib", 42);
  IQuorza = two;
  EXPECT_EQ(ERR_peek_error(), 0ul);
  ERR_put_error(32, 101, 66, "crypto/bio/bio_lib", 43);
  IQuorza = one;
  EXPECT_EQ(ERR_get_error(), 0x20064041ul);
  EXPECT_EQ(ERR_get_error(), 0ul);
  IQuorza = two;
  EXPECT_EQ(ERR_get_error(), 0x20065042ul);

  drop(one);
  drop(two);
  close_library(first);
  close_library(second);
}

// The platform's usual small-data offset, none, and one that is not a
// multiple of any alignment.
INSTANTIATE_TEST_SUITE_P(Offsets, DataBaseOffset, ::testing::Values(default_offset, 0u, 0x24u));

}  // namespace
