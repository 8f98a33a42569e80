// Every call through a function pointer that the library did not make
// itself at compile time (method records, application callbacks, hooks,
// compare, hash and free functions) goes through invoke_callback: native
// code is called directly, 68k code runs under the emulator with its
// arguments as 32-bit words and yields its d0.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "frame/m68k_callbacks.h"

namespace frame {

namespace callback_words {

template <class T>
std::uint32_t to_word(T value) {
  static_assert(sizeof(T) <= 4 && !std::is_floating_point_v<T>,
                "a 68k callback takes 32-bit words only");
  if constexpr (std::is_pointer_v<T>) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value));
  } else {
    return static_cast<std::uint32_t>(value);
  }
}

template <class R>
R from_word(std::uint32_t word) {
  if constexpr (std::is_pointer_v<R>) {
    return reinterpret_cast<R>(static_cast<std::uintptr_t>(word));
  } else {
    return static_cast<R>(word);
  }
}

}  // namespace callback_words

template <class R, class... P, class... A>
inline R invoke_callback(R (*fn)(P...), A&&... args) {
  if constexpr (sizeof(void*) != 4) {
    // A 64-bit host runs no 68k code: its pointers do not fit a 68k register.
    return fn(std::forward<A>(args)...);
  } else {
    const auto* code = reinterpret_cast<const void*>(fn);
    if (fnptr_in_own_code(code) || fnptr_is_native(code)) return fn(std::forward<A>(args)...);
    static_assert(sizeof...(P) <= m68k_max_arguments, "a 68k callback takes at most 13 arguments");
    const std::uint32_t words[sizeof...(P) + 1] = {callback_words::to_word<P>(static_cast<P>(args))..., 0};
    std::uint32_t result = call_m68k_fnptr(sizeof...(P), code, words);
    if constexpr (!std::is_void_v<R>) return callback_words::from_word<R>(result);
  }
}

}  // namespace frame
