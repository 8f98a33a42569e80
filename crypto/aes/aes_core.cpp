// The AES block routines. SubBytes is sixteen lookups into the 256-byte
// S-box, ShiftRows the choice of bytes from the four column words, and
// MixColumns packed arithmetic on whole words: no round tables, so the
// data-dependent working set is the 256 bytes of one S-box.
#include <cstdint>
#include <cstring>

#include "crypto/aes/aes_local.h"
#include "crypto/aes/aes_tables.h"
#include "tolvane/aes.h"

namespace {

// An unaligned word access that crosses a page is slow or faults on some
// PowerPC cores; within 16 bytes of the next page such blocks go bytewise.
bool needs_byte_access(const unsigned char* p) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t to_page_end = (0 - address) & 4095;
  return address % 4 != 0 && to_page_end < 16;
}

std::uint32_t from_big_endian(std::uint32_t w) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap32(w);
  return w;
}

void load_block(const unsigned char* in, std::uint32_t s[4], bool bytes) {
  if (bytes) {
    // Volatile, so that the compiler does not merge the bytes back into
    // word loads.
    const volatile unsigned char* p = in;
    for (int i = 0; i < 4; ++i, p += 4) {
      s[i] =
          std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    }
    return;
  }
  std::memcpy(s, in, 16);
  for (int i = 0; i < 4; ++i) s[i] = from_big_endian(s[i]);
}

void store_block(unsigned char* out, const std::uint32_t s[4], bool bytes) {
  if (bytes) {
    volatile unsigned char* p = out;
    for (int i = 0; i < 4; ++i, p += 4) {
      p[0] = static_cast<unsigned char>(s[i] >> 24);
      p[1] = static_cast<unsigned char>(s[i] >> 16);
      p[2] = static_cast<unsigned char>(s[i] >> 8);
      p[3] = static_cast<unsigned char>(s[i]);
    }
    return;
  }
  std::uint32_t w[4];
  for (int i = 0; i < 4; ++i) w[i] = from_big_endian(s[i]);
  std::memcpy(out, w, 16);
}

// Row r of the result comes from the r-th argument: passing the columns in
// ShiftRows order gives SubBytes and ShiftRows of one column.
std::uint32_t substitute(const std::uint8_t* box, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                         std::uint32_t d) {
  return std::uint32_t{box[a >> 24]} << 24 | std::uint32_t{box[(b >> 16) & 0xff]} << 16 |
         std::uint32_t{box[(c >> 8) & 0xff]} << 8 | box[d & 0xff];
}

}  // namespace

extern "C" void AES_encrypt(const unsigned char* in, unsigned char* out, const AES_KEY* key) {
  const bool bytes = needs_byte_access(in) || needs_byte_access(out);
  const std::uint8_t* box = aes::sbox.data();
  const std::uint32_t* rk = key->rd_key;
  std::uint32_t s[4];
  load_block(in, s, bytes);
  std::uint32_t s0 = s[0] ^ rk[0], s1 = s[1] ^ rk[1], s2 = s[2] ^ rk[2], s3 = s[3] ^ rk[3];
  for (int round = 1; round < key->rounds; ++round) {
    rk += 4;
    const std::uint32_t t0 = aes::mix_column(substitute(box, s0, s1, s2, s3)) ^ rk[0];
    const std::uint32_t t1 = aes::mix_column(substitute(box, s1, s2, s3, s0)) ^ rk[1];
    const std::uint32_t t2 = aes::mix_column(substitute(box, s2, s3, s0, s1)) ^ rk[2];
    const std::uint32_t t3 = aes::mix_column(substitute(box, s3, s0, s1, s2)) ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  s[0] = substitute(box, s0, s1, s2, s3) ^ rk[0];
  s[1] = substitute(box, s1, s2, s3, s0) ^ rk[1];
  s[2] = substitute(box, s2, s3, s0, s1) ^ rk[2];
  s[3] = substitute(box, s3, s0, s1, s2) ^ rk[3];
  store_block(out, s, bytes);
}

extern "C" void AES_decrypt(const unsigned char* in, unsigned char* out, const AES_KEY* key) {
  const bool bytes = needs_byte_access(in) || needs_byte_access(out);
  const std::uint8_t* box = aes::inv_sbox.data();
  const std::uint32_t* rk = key->rd_key;
  std::uint32_t s[4];
  load_block(in, s, bytes);
  std::uint32_t s0 = s[0] ^ rk[0], s1 = s[1] ^ rk[1], s2 = s[2] ^ rk[2], s3 = s[3] ^ rk[3];
  for (int round = 1; round < key->rounds; ++round) {
    rk += 4;
    const std::uint32_t t0 = aes::inv_mix_column(substitute(box, s0, s3, s2, s1)) ^ rk[0];
    const std::uint32_t t1 = aes::inv_mix_column(substitute(box, s1, s0, s3, s2)) ^ rk[1];
    const std::uint32_t t2 = aes::inv_mix_column(substitute(box, s2, s1, s0, s3)) ^ rk[2];
    const std::uint32_t t3 = aes::inv_mix_column(substitute(box, s3, s2, s1, s0)) ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  s[0] = substitute(box, s0, s3, s2, s1) ^ rk[0];
  s[1] = substitute(box, s1, s0, s3, s2) ^ rk[1];
  s[2] = substitute(box, s2, s1, s0, s3) ^ rk[2];
  s[3] = substitute(box, s3, s2, s1, s0) ^ rk[3];
  store_block(out, s, bytes);
}
