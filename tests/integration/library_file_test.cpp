// The library file as the system sees it: loading, opening, closing and
// expunging, and the failure paths of init and open.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "frame/lib_base.h"
#include "support/library_file.h"

namespace {

using qz_test::call_slot;
using qz_test::LibraryFileTest;

const std::string library_path = std::string(QZ_LIBS_DIR) + "/quorza_v111e.library";

LibBase* base_of(Library* library) { return reinterpret_cast<LibBase*>(library); }

// The names the file's dynamic symbol table defines.
std::set<std::string> exported_names() {
  // The file is read whole, and the header, section and symbol pointers all point into that
  // buffer. Only the names are copied out, as std::string, so the returned set outlives it.
  std::ifstream in(library_path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(file.data());
  const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(file.data() + header->e_shoff);
  std::set<std::string> names;
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    // In a symbol table's section header, sh_link is the index of the section that holds its
    // names, and st_name is an offset into that string section.
    const char* strings = file.data() + sections[sections[i].sh_link].sh_offset;
    const auto* symbols = reinterpret_cast<const ElfW(Sym)*>(file.data() + sections[i].sh_offset);
    for (std::size_t n = 0; n < sections[i].sh_size / sizeof(ElfW(Sym)); ++n) {
      // Undefined entries are imports and local ones cannot be bound from outside, so neither
      // counts as an export. The binding is the high four bits of st_info in both ELF classes, so
      // the 32-bit macro serves 64-bit files too: 0x12 gives 1, STB_GLOBAL.
      if (symbols[n].st_shndx != SHN_UNDEF && ELF32_ST_BIND(symbols[n].st_info) != STB_LOCAL) {
        names.insert(strings + symbols[n].st_name);
      }
    }
  }
  return names;
}

TEST(LibraryFile, ExportsOnlyItsResidentTagAndStart) {
  EXPECT_EQ(exported_names(), (std::set<std::string>{"_start", "quorza_resident"}));
}

TEST(LibraryFile, StartedAsAProgramItReturns20) {
  // RTLD_NOW resolves every reference at load, so an unresolved symbol shows up here as a null
  // handle. _start is then called as an ordinary function, so it has to return its code rather
  // than end the process.
  void* handle = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto* start = reinterpret_cast<int (*)()>(dlsym(handle, "_start"));
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start(), 20);
  dlclose(handle);
}

TEST_F(LibraryFileTest, TheBaseCarriesNameVersionAndIdString) {
  Library* library = open_library();
  ASSERT_NE(library, nullptr);
  EXPECT_STREQ(library->lib_Node.ln_Name, "quorza_v111e.library");
  EXPECT_EQ(library->lib_Node.ln_Type, NT_LIBRARY);
  EXPECT_EQ(library->lib_Version, 4);
  EXPECT_EQ(library->lib_Revision, 10);
  EXPECT_EQ(library->lib_Flags & (LIBF_SUMUSED | LIBF_CHANGED), LIBF_SUMUSED | LIBF_CHANGED);
  EXPECT_STREQ(library->lib_IdString, "quorza_v111e.library 4.10 (25.08.2021) os4 version\r\n");
  close_library(library);
}

TEST_F(LibraryFileTest, TwoOpensGiveTwoCopiesWithTheirOwnDataAndNumbers) {
  Library* first = open_library();
  Library* second = open_library();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // The values 1 and 2 hold only if no earlier open has advanced the counter since the library was
  // loaded.
  EXPECT_EQ(base_of(first)->opener_number, 1u);
  EXPECT_EQ(base_of(second)->opener_number, 2u);
  EXPECT_EQ(base_of(first)->master, base_of(second)->master);
  EXPECT_NE(base_of(first)->data_copy, base_of(second)->data_copy);
  EXPECT_EQ(master_->lib_OpenCnt, 2);

  QuorzaIFace* one = main_interface(first);
  QuorzaIFace* two = main_interface(second);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  // The stand-in's default base offset lies between copy and base value.
  EXPECT_EQ(one->Data.EnvironmentVector, static_cast<std::byte*>(base_of(first)->data_copy) + 0x8000);
  EXPECT_EQ(two->Data.EnvironmentVector, static_cast<std::byte*>(base_of(second)->data_copy) + 0x8000);
  drop(one);
  drop(two);
  close_library(first);
  close_library(second);
  EXPECT_EQ(master_->lib_OpenCnt, 0);
}

TEST_F(LibraryFileTest, AnyRequestedVersionOpensTheLibrary) {
  for (uint32 version : {0u, 1u, 4u}) {
    Library* library = open_library(version);
    ASSERT_NE(library, nullptr) << version;
    close_library(library);
  }
}

TEST_F(LibraryFileTest, AVersionAboveTheLibrarysIsRefusedWithoutAskingIt) {
  // 5 is the first number above lib_Version 4. 0xFFFFFFFF would pass as -1 if the versions were
  // compared as signed numbers.
  EXPECT_EQ(open_library(5), nullptr);
  EXPECT_EQ(open_library(0xFFFFFFFF), nullptr);
  EXPECT_EQ(standin_counts().data_copies, baseline_.data_copies) << "no copy was made";
}

TEST_F(LibraryFileTest, ExpungeWithAnOpenerWaitsForTheLastClose) {
  Library* library = open_library();
  ASSERT_NE(library, nullptr);
  expunge();
  // With an opener left, the expunge only marks the master with LIBF_DELEXP. The flag has to be
  // read before the close, because that close unloads the file and master_ no longer points to a
  // live library.
  EXPECT_NE(master_->lib_Flags & LIBF_DELEXP, 0);
  EXPECT_EQ(standin_counts().loaded_files, 1u);
  close_library(library);
  EXPECT_EQ(standin_counts().loaded_files, 0u);
}

TEST_F(LibraryFileTest, AnOpenAfterADelayedExpungeKeepsTheLibraryLoaded) {
  Library* first = open_library();
  ASSERT_NE(first, nullptr);
  expunge();
  Library* second = open_library();
  ASSERT_NE(second, nullptr);
  // The second open withdraws the pending expunge, so closing both copies unloads nothing and a
  // fresh expunge is needed to bring the count of loaded files to 0.
  EXPECT_EQ(master_->lib_Flags & LIBF_DELEXP, 0);
  close_library(first);
  close_library(second);
  EXPECT_EQ(standin_counts().loaded_files, 1u);
  expunge();
  EXPECT_EQ(standin_counts().loaded_files, 0u);
}

TEST_F(LibraryFileTest, AFailedOpenAfterNumberingStillAdvancesTheCounter) {
  Library* first = open_library();
  ASSERT_NE(first, nullptr);
  // The second open has already taken number 2 when the missing intuition.library makes it fail.
  // That number is not given out again, so the next opener gets 3, while lib_OpenCnt counts just
  // the two opens that succeeded.
  standin_fail_library("intuition.library");
  EXPECT_EQ(open_library(), nullptr);
  standin_clear_failures();
  Library* third = open_library();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(base_of(third)->opener_number, 3u);
  EXPECT_EQ(master_->lib_OpenCnt, 2);
  close_library(first);
  close_library(third);
}

// Every allocation of loading, init and open fails in turn; each failure
// must release what the earlier steps obtained.
TEST_F(LibraryFileTest, EveryFailingAllocationOfInitAndOpenLeavesNothingBehind) {
  int failures = 0;
  // The loop ends by itself: once nth exceeds the number of allocations a whole open makes, no
  // failure strikes and the open succeeds.
  for (unsigned nth = 1;; ++nth) {
    standin_fail_allocation(nth);
    Library* library = open_library();
    standin_fail_allocation(0);
    if (library != nullptr) {
      close_library(library);
      break;
    }
    ++failures;
    StandinCounts now = standin_counts();
    // A failed open can leave the file loaded when init had succeeded. Flushing unloads it, so the
    // counts can be held against the baseline and the next round starts again from loading.
    standin_flush_libraries();
    now = standin_counts();
    ASSERT_EQ(now.loaded_files, 0u) << nth;
    ASSERT_EQ(now.allocations, baseline_.allocations) << nth;
    ASSERT_EQ(now.libraries, baseline_.libraries) << nth;
    ASSERT_EQ(now.data_copies, baseline_.data_copies) << nth;
    ASSERT_EQ(now.semaphores, baseline_.semaphores) << nth;
    ASSERT_EQ(now.pools, baseline_.pools) << nth;
    ASSERT_EQ(now.open_libraries, baseline_.open_libraries) << nth;
    ASSERT_EQ(now.elf_handles, baseline_.elf_handles) << nth;
    ASSERT_LT(nth, 1000u);
  }
  // If the injected failures had no effect, the first open would succeed and none of the checks
  // above would run; this demands at least six failed rounds.
  EXPECT_GT(failures, 5);
}

struct MissingPiece {
  const char* library;
  const char* interface;  // nullptr: the library itself is missing
  bool opens;
};

// A case is shown by its names: printed as bytes, its padding would be read.
void PrintTo(const MissingPiece& p, std::ostream* os) {
  *os << p.library << ' ' << (p.interface != nullptr ? p.interface : "-");
}

class MissingPlatformPiece : public LibraryFileTest, public ::testing::WithParamInterface<MissingPiece> {};

TEST_P(MissingPlatformPiece, OpenFailsOrCopesAndLeavesNothingBehind) {
  const MissingPiece& piece = GetParam();
  if (piece.interface == nullptr) {
    standin_fail_library(piece.library);
  } else {
    standin_fail_interface(piece.library, piece.interface);
  }
  Library* library = open_library();
  EXPECT_EQ(library != nullptr, piece.opens);
  if (library != nullptr) close_library(library);
}

// dos, elf, intuition and utility are required: the open must fail whether the library is absent
// or only its main interface is. locale and timezone are optional, and the open succeeds without
// them.
INSTANTIATE_TEST_SUITE_P(
    LibraryFile, MissingPlatformPiece,
    ::testing::Values(MissingPiece{"dos.library", nullptr, false}, MissingPiece{"dos.library", "main", false},
                      MissingPiece{"elf.library", nullptr, false}, MissingPiece{"elf.library", "main", false},
                      MissingPiece{"intuition.library", nullptr, false},
                      MissingPiece{"intuition.library", "main", false},
                      MissingPiece{"utility.library", nullptr, false},
                      MissingPiece{"utility.library", "main", false},
                      MissingPiece{"locale.library", nullptr, true}, MissingPiece{"locale.library", "main", true},
                      MissingPiece{"timezone.library", nullptr, true}));

TEST_F(LibraryFileTest, SlotsReachTheirOperationsOrTheReservedStub) {
  Library* library = open_library();
  ASSERT_NE(library, nullptr);
  QuorzaIFace* iface = main_interface(library);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->Obtain(iface), 0u);
  EXPECT_EQ(iface->Release(iface), 0u);
  EXPECT_EQ(iface->Expunge, nullptr);
  EXPECT_EQ(iface->Clone, nullptr);

  call_slot<void>(iface, 0);
  for (int reserved : {5, 13, 870, 924}) {
    EXPECT_EQ((call_slot<uint32>(iface, reserved, 1, 2, 3)), 0u) << reserved;
  }
  char secret[] = "key material";
  call_slot<void>(iface, 578, static_cast<void*>(secret), sizeof secret);
  // sizeof includes the terminating zero, so 13 bytes are passed and 13 zeros expected. Both
  // strings are built with a length, as text ending at the first zero would compare as empty.
  EXPECT_EQ(std::string(secret, sizeof secret), std::string(sizeof secret, '\0'));
  // Three bytes reach the differing c and d and give 1; two bytes cover only the equal ab and give
  // 0.
  EXPECT_EQ((call_slot<int>(iface, 3425, "abc", "abd", std::size_t{3})), 1);
  EXPECT_EQ((call_slot<int>(iface, 3425, "abc", "abd", std::size_t{2})), 0);
  drop(iface);
  close_library(library);
}

}  // namespace
