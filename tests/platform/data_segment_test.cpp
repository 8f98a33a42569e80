#include <cstdint>

#include "platform/dos.h"
#include "platform/elf.h"
#include "platform_fixture/fixture_library.h"
#include "platform_test.h"

namespace {

class DataSegment : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    copy_ = reinterpret_cast<FixtureBase*>(exec->OpenLibrary(exec, fixture_library_name, 0));
    ASSERT_NE(copy_, nullptr);
    main_ = reinterpret_cast<FixtureIFace*>(exec->GetInterface(exec, &copy_->library, "main", 1, nullptr));
    elf_base_ = exec->OpenLibrary(exec, "elf.library", 0);
    elf_ = reinterpret_cast<ElfIFace*>(exec->GetInterface(exec, elf_base_, "main", 1, nullptr));
    dos_base_ = exec->OpenLibrary(exec, "dos.library", 0);
    dos_ = reinterpret_cast<DOSIFace*>(exec->GetInterface(exec, dos_base_, "main", 1, nullptr));
  }

  void TearDown() override {
    if (copy_ != nullptr) {
      main_->SetFileMarker(main_, fixture_initial_marker);
      exec->DropInterface(exec, reinterpret_cast<Interface*>(main_));
      FixtureBase* master = copy_->master;
      exec->CloseLibrary(exec, &copy_->library);
      exec->RemLibrary(exec, &master->library);
    }
    exec->DropInterface(exec, reinterpret_cast<Interface*>(elf_));
    exec->CloseLibrary(exec, elf_base_);
    exec->DropInterface(exec, reinterpret_cast<Interface*>(dos_));
    exec->CloseLibrary(exec, dos_base_);
    PlatformTest::TearDown();
  }

  FixtureIFace* open_copy_main(Library** library) {
    *library = exec->OpenLibrary(exec, fixture_library_name, 0);
    return reinterpret_cast<FixtureIFace*>(exec->GetInterface(exec, *library, "main", 1, nullptr));
  }

  FixtureBase* copy_ = nullptr;
  FixtureIFace* main_ = nullptr;
  Library* elf_base_ = nullptr;
  ElfIFace* elf_ = nullptr;
  Library* dos_base_ = nullptr;
  DOSIFace* dos_ = nullptr;
};

TEST_F(DataSegment, ACopyHoldsTheSectionsCurrentBytes) {
  main_->SetFileMarker(main_, 0x12345678);
  ElfHandle* handle = nullptr;
  const TagItem info[] = {{GSLI_ElfHandle, reinterpret_cast<std::uintptr_t>(&handle)}, {TAG_DONE, 0}};
  EXPECT_EQ(dos_->GetSegListInfoTags(dos_, copy_->master->seglist, info), 1);
  ASSERT_NE(handle, nullptr);

  uint32 offset = 99;
  auto data = static_cast<FixtureData*>(elf_->CopyDataSegment(elf_, handle, &offset));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(offset, 0x8000u) << "the default base offset";
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 16, 0u);
  EXPECT_EQ(data->marker, 0x12345678u);
  EXPECT_EQ(standin_counts().data_copies, at_start().data_copies + 2);
  elf_->FreeDataSegment(elf_, handle, data);
}

TEST_F(DataSegment, EachOpenerWorksOnItsOwnCopy) {
  EXPECT_EQ(main_->Marker(main_), fixture_initial_marker);
  main_->SetFileMarker(main_, 7);
  Library* second = nullptr;
  FixtureIFace* second_main = open_copy_main(&second);
  ASSERT_NE(second_main, nullptr);
  EXPECT_EQ(second_main->Marker(second_main), 7u);
  EXPECT_EQ(main_->Marker(main_), fixture_initial_marker);
  exec->DropInterface(exec, reinterpret_cast<Interface*>(second_main));
  exec->CloseLibrary(exec, second);
}

TEST_F(DataSegment, AnUnknownSegmentListAnswersNothing) {
  ElfHandle* handle = nullptr;
  const TagItem info[] = {{GSLI_ElfHandle, reinterpret_cast<std::uintptr_t>(&handle)}, {TAG_DONE, 0}};
  EXPECT_EQ(dos_->GetSegListInfoTags(dos_, 0, info), 0);
  EXPECT_EQ(dos_->GetSegListInfoTags(dos_, reinterpret_cast<BPTR>(&handle), info), 0);
  EXPECT_EQ(handle, nullptr);
}

}  // namespace
