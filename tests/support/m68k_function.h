// A 68k function for tests: a host handler at an emulated address, given
// to the library where an application would give its 68k code. It records
// the first 32-bit argument words of every call and gives back a set answer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/standin.h"

namespace qz_test {

inline std::uint32_t word(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

// Adds the 68k function to a test fixture Base; the tests skip on a 64-bit
// host, whose addresses do not fit a 68k register.
template <class Base>
class M68kFunctionTest : public Base {
 protected:
  void SetUp() override {
    if constexpr (sizeof(void*) != 4) GTEST_SKIP() << "no 68k code on a 64-bit host";
    Base::SetUp();
    function_ = standin_m68k_function(&M68kFunctionTest::called, this);
  }
  void TearDown() override {
    if (function_ == nullptr) return;
    standin_m68k_function_free(function_);
    Base::TearDown();
  }

  // What one call does; the default records and answers.
  virtual std::uint32_t on_call(const M68kCall* call) {
    std::vector<std::uint32_t> words;
    for (unsigned i = 0; i < arguments_; ++i) words.push_back(call->stack_word(i));
    calls_.push_back(words);
    return answer_;
  }

  template <class F>
  F m68k() const {
    return reinterpret_cast<F>(function_);
  }
  // The argument words of the latest call; none before the first.
  std::vector<std::uint32_t> last_words() const {
    return calls_.empty() ? std::vector<std::uint32_t>{} : calls_.back();
  }

  unsigned arguments_ = 0;
  std::uint32_t answer_ = 0;
  std::vector<std::vector<std::uint32_t>> calls_;
  APTR function_ = nullptr;

 private:
  static uint32 called(const M68kCall* call, void* user) { return static_cast<M68kFunctionTest*>(user)->on_call(call); }
};

}  // namespace qz_test
