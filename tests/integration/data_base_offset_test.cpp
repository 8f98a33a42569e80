// The base value of an opener's data is its copy's address plus the offset
// elf.library reports, which need not be 0: the frame must add it on the
// way in (the environment pointer) and take it off on the way out (the
// close path), or every global of an opener is read beside its copy.
#include "frame/lib_base.h"
#include "two_openers.h"

namespace {

constexpr uint32 default_offset = 0x8000;

class DataBaseOffset : public qz_test::TwoOpeners, public ::testing::WithParamInterface<uint32> {
 protected:
  void SetUp() override {
    standin_set_data_base_offset(GetParam());
    TwoOpeners::SetUp();
  }
  void TearDown() override {
    TwoOpeners::TearDown();
    standin_set_data_base_offset(default_offset);
  }
};

TEST_P(DataBaseOffset, EachOpenerWorksOnItsOwnCopyAndClosesCleanly) {
  for (auto [library, iface] : {std::pair{first_, one_}, std::pair{second_, two_}}) {
    const auto* copy = static_cast<const std::byte*>(reinterpret_cast<LibBase*>(library)->data_copy);
    EXPECT_EQ(iface->Data.EnvironmentVector, copy + GetParam());
  }
  IQuorza = one_;
  ERR_put_error(32, 100, 65, "crypto/bio/bio_lib", 42);
  IQuorza = two_;
  EXPECT_EQ(ERR_peek_error(), 0ul);
  ERR_put_error(32, 101, 66, "crypto/bio/bio_lib", 43);
  IQuorza = one_;
  EXPECT_EQ(ERR_get_error(), 0x20064041ul);
  EXPECT_EQ(ERR_get_error(), 0ul);
  IQuorza = two_;
  EXPECT_EQ(ERR_get_error(), 0x20065042ul);
}

// The platform's usual small-data offset, none, and one that is not a
// multiple of any alignment.
INSTANTIATE_TEST_SUITE_P(Offsets, DataBaseOffset, ::testing::Values(default_offset, 0u, 0x24u));

}  // namespace
