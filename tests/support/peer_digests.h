// One-shot digests of the independent implementations, for differential
// tests (host only).
#pragma once

#include <span>
#include <string>

#include "support/vector_files.h"

#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/hash.h>
#endif

namespace qz_test {

#ifdef QZ_HAVE_PEER_BOTAN
inline bytes botan_digest(const std::string& name, std::span<const std::uint8_t> msg) {
  auto h = Botan::HashFunction::create_or_throw(name, "base");
  h->update(msg.data(), msg.size());
  auto out = h->final();
  return bytes(out.begin(), out.end());
}
#endif

// A nettle digest through its init, update and digest functions.
template <class Ctx, class Init, class Update, class Digest>
bytes nettle_digest(Init init, Update update, Digest digest, std::size_t md_len,
                    std::span<const std::uint8_t> msg) {
  Ctx c;
  init(&c);
  update(&c, msg.size(), msg.data());
  bytes out(md_len);
  digest(&c, md_len, out.data());
  return out;
}

}  // namespace qz_test
