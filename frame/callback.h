// Every call through a function pointer that the library did not make
// itself at compile time (method records, application callbacks, hooks,
// compare, hash and free functions) goes through invoke_callback, which
// runs native code directly and 68k code under the emulator.
#pragma once

#include <utility>

namespace frame {

template <class R, class... P, class... A>
inline R invoke_callback(R (*fn)(P...), A&&... args) {
  return fn(std::forward<A>(args)...);
}

}  // namespace frame
