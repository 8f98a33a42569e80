// Reading and writing words of a given byte order at any alignment.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tolv {

// memcpy lets p have any alignment and avoids reading the object through a pointer of another
// type.
template <class T>
inline T load_native(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The overloads cover 32 and 64 bits, so these are the widths of T the templates below can swap.
inline std::uint32_t bswap(std::uint32_t v) { return __builtin_bswap32(v); }
inline std::uint64_t bswap(std::uint64_t v) { return __builtin_bswap64(v); }

template <class T>
inline T load_be(const void* p) {
  T v = load_native<T>(p);
  // Bytes 01 02 03 04 load as 0x04030201 on a little-endian host, and the swap gives 0x01020304; a
  // big-endian host already has that value.
  if constexpr (std::endian::native == std::endian::little) v = bswap(v);
  return v;
}

template <class T>
inline T load_le(const void* p) {
  T v = load_native<T>(p);
  if constexpr (std::endian::native == std::endian::big) v = bswap(v);
  return v;
}

template <class T>
inline void store_be(void* p, T v) {
  // v is the function's own copy, so the swap never reaches the caller's variable.
  if constexpr (std::endian::native == std::endian::little) v = bswap(v);
  std::memcpy(p, &v, sizeof v);
}

template <class T>
inline void store_le(void* p, T v) {
  if constexpr (std::endian::native == std::endian::big) v = bswap(v);
  std::memcpy(p, &v, sizeof v);
}

inline std::uint32_t load_be32(const void* p) { return load_be<std::uint32_t>(p); }
inline std::uint32_t load_le32(const void* p) { return load_le<std::uint32_t>(p); }
inline std::uint64_t load_be64(const void* p) { return load_be<std::uint64_t>(p); }
inline std::uint64_t load_le64(const void* p) { return load_le<std::uint64_t>(p); }
inline void store_be32(void* p, std::uint32_t v) { store_be(p, v); }
inline void store_le32(void* p, std::uint32_t v) { store_le(p, v); }
inline void store_be64(void* p, std::uint64_t v) { store_be(p, v); }
inline void store_le64(void* p, std::uint64_t v) { store_le(p, v); }

}  // namespace tolv
