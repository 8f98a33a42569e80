// What a 68k program's call through the jump table costs under the
// stand-in's 68k interpreter, against the native call through the
// interface: the same cheap operation (TOLVANE_hexchar2int) both ways, and
// the entry stub on its own.
// The interpreter holds 32-bit addresses, so this program is linked at a
// fixed low address (see bench/CMakeLists.txt) and its heap lies below
// 4 GB; where that does not hold, the 68k benchmark says so and stops.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/interface_vector.h"
#include "frame/opener_data.h"
#include "interfaces/quorza.h"
#include "m68k/trap_record.h"
#include "platform/standin.h"

namespace {

constexpr unsigned hexchar2int_entry = 4766;

// A base made from the library's own 68k vector and main vector, whose
// interface works on a data copy of this program's.
class library_copy {
 public:
  library_copy() {
    auto segment = frame::opener_data_segment();
    data_ = std::aligned_alloc(64, (segment.size() + 63) / 64 * 64);
    std::memcpy(data_, segment.data(), segment.size());
    const TagItem main_tags[] = {{MIT_Name, reinterpret_cast<std::uintptr_t>("main")},
                                 {MIT_VectorTable, reinterpret_cast<std::uintptr_t>(main_vector)},
                                 {MIT_Version, 1},
                                 {TAG_DONE, 0}};
    const TagItem* const descriptions[] = {main_tags, nullptr};
    const TagItem tags[] = {{CLT_DataSize, sizeof(Library)},
                            {CLT_Interfaces, reinterpret_cast<std::uintptr_t>(descriptions)},
                            {CLT_Vector68K, reinterpret_cast<std::uintptr_t>(m68k::m68k_vector_table)},
                            {TAG_DONE, 0}};
    ExecIFace* exec = standin_exec();
    base_ = exec->CreateLibrary(exec, tags);
    main_ = reinterpret_cast<QuorzaIFace*>(exec->GetInterface(exec, base_, "main", 1, nullptr));
    main_->Data.EnvironmentVector = data_;
  }
  ~library_copy() {
    ExecIFace* exec = standin_exec();
    exec->DropInterface(exec, reinterpret_cast<Interface*>(main_));
    exec->DeleteLibrary(exec, base_);
    std::free(data_);
  }
  library_copy(const library_copy&) = delete;
  library_copy& operator=(const library_copy&) = delete;

  Library* base() const { return base_; }
  QuorzaIFace* main() const { return main_; }

 private:
  void* data_;
  Library* base_;
  QuorzaIFace* main_;
};

void native_interface_call(benchmark::State& state) {
  library_copy copy;
  auto operation = reinterpret_cast<int (*)(QuorzaIFace*, unsigned char)>(QUORZA_SLOT(copy.main(), 4767));
  unsigned char c = 'a';
  for (auto _ : state) {
    benchmark::DoNotOptimize(c);
    int value = operation(copy.main(), c);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(native_interface_call);

// move.l #'a',d0; movea.l #base,a6; jsr -6n(a6); rts
void m68k_jump_table_call(benchmark::State& state) {
  library_copy copy;
  auto base = reinterpret_cast<std::uintptr_t>(copy.base());
  if (base > UINT32_MAX || copy.base()->lib_NegSize == 0) {
    state.SkipWithError("the base or the library's trap records lie beyond 32-bit addresses");
    return;
  }
  const auto b = static_cast<std::uint32_t>(base);
  const auto offset = static_cast<std::uint16_t>(-6 * static_cast<int>(hexchar2int_entry));
  const std::uint8_t code[] = {0x20, 0x3C, 0x00, 0x00, 0x00, 'a',
                               0x2C, 0x7C, static_cast<std::uint8_t>(b >> 24), static_cast<std::uint8_t>(b >> 16),
                               static_cast<std::uint8_t>(b >> 8), static_cast<std::uint8_t>(b),
                               0x4E, 0xAE, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset),
                               0x4E, 0x75};
  static std::uint8_t low_code[sizeof code];  // the program's own data lies below 4 GB
  std::memcpy(low_code, code, sizeof code);
  ExecIFace* exec = standin_exec();
  const TagItem none[] = {{TAG_DONE, 0}};
  if (exec->EmulateTags(exec, low_code, none) != 10) {
    state.SkipWithError("the 68k call did not reach the operation");
    return;
  }
  for (auto _ : state) {
    std::uint32_t value = exec->EmulateTags(exec, low_code, none);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(m68k_jump_table_call);

// The entry's stub alone, called as the interpreter calls it: what the
// register frame costs over the native call, without the interpreter.
void m68k_entry_stub_call(benchmark::State& state) {
  library_copy copy;
  m68k::M68kRegisterFrame frame{};
  frame.a[6] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(copy.base()));
  frame.d[0] = 'a';
  m68k::m68k_stub stub = m68k::m68k_vector_table[hexchar2int_entry - 1]->function;
  benchmark::DoNotOptimize(stub);
  for (auto _ : state) {
    benchmark::DoNotOptimize(frame);
    std::uint32_t value = stub(&frame);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(m68k_entry_stub_call);

}  // namespace

BENCHMARK_MAIN();
