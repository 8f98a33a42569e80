// The vector the library hands out matches the build's binding of the slot
// table: every slot bound at build time reaches its own stub, every other
// slot the one shared reserved stub.
#include <fstream>
#include <map>
#include <string>

#include "support/library_file.h"

namespace {

class SlotBinding : public qz_test::LibraryFileTest {};

TEST_F(SlotBinding, BoundSlotsAreExactlyThoseTheBuildBound) {
  std::ifstream bindings(QZ_GENERATED_DIR "/frame/slot_bindings.inc");
  ASSERT_TRUE(bindings) << "no binding file";
  std::map<int, bool> reserved;
  std::string line;
  while (std::getline(bindings, line)) {
    int slot = std::stoi(line.substr(3));
    reserved[slot] = line.find("QZ_BIND_RESERVED") != std::string::npos;
  }
  ASSERT_EQ(reserved.size(), static_cast<std::size_t>(QUORZA_SLOT_COUNT));

  Library* library = open_library();
  ASSERT_NE(library, nullptr);
  QuorzaIFace* iface = main_interface(library);
  APTR reserved_stub = QUORZA_SLOT(iface, 5);
  for (int slot = 0; slot < QUORZA_SLOT_COUNT; ++slot) {
    EXPECT_EQ(QUORZA_SLOT(iface, slot) == reserved_stub, reserved[slot]) << "slot " << slot;
  }
  drop(iface);
  close_library(library);
}

}  // namespace
