// Every platform test ends with nothing held that it did not hold at its
// start, and with no failure left armed.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

#include "platform/standin.h"

// The tuple holds references into c, so it must not outlive c. A count left out here is not
// compared by operator==, and a leak of that kind would go unnoticed.
inline auto as_tuple(const StandinCounts& c) {
  return std::tie(c.allocations, c.pools, c.semaphores, c.libraries, c.data_copies, c.loaded_files,
                  c.open_libraries, c.elf_handles, c.sockets, c.m68k_functions, c.interfaces, c.files,
                  c.misuses);
}

inline bool operator==(const StandinCounts& a, const StandinCounts& b) { return as_tuple(a) == as_tuple(b); }

// GoogleTest finds this by its name and argument type and uses it when a comparison of counts
// fails.
inline void PrintTo(const StandinCounts& c, std::ostream* out) {
  *out << "{allocations " << c.allocations << ", pools " << c.pools << ", semaphores " << c.semaphores
       << ", libraries " << c.libraries << ", data copies " << c.data_copies << ", loaded files "
       << c.loaded_files << ", open libraries " << c.open_libraries << ", ELF handles " << c.elf_handles
       << ", sockets " << c.sockets << ", 68k functions " << c.m68k_functions << ", interfaces "
       << c.interfaces << ", files " << c.files << ", misuses " << c.misuses << "}";
}

class PlatformTest : public testing::Test {
 protected:
  // A derived fixture calls this first, so that whatever it opens itself is counted as held since
  // the start.
  void SetUp() override {
    standin_set_assign("LIBS", QZ_LIBS_DIR);
    at_start_ = standin_counts();
  }

  // A derived fixture gives back its own things before it calls this, or they show up as still
  // held.
  void TearDown() override {
    standin_clear_failures();
    EXPECT_EQ(standin_counts(), at_start_) << "still held at the end of the test";
  }

  const StandinCounts& at_start() const { return at_start_; }

  ExecIFace* const exec = standin_exec();

 private:
  StandinCounts at_start_{};
};
