// The AES block routines. SubBytes is sixteen lookups into the 256-byte
// S-box, ShiftRows the choice of bytes from the four column words, and
// MixColumns packed arithmetic on whole words: no round tables, so the
// data-dependent working set is the 256 bytes of one S-box.
//
// Runs of independent blocks (counter blocks, ECB, CBC decryption) go
// through the same rounds up to four states at a time, so that the S-box
// reads and column arithmetic of one block overlap those of the others.
#include <cstdint>
#include <cstring>

#include "crypto/aes/aes_block.h"
#include "crypto/aes/aes_local.h"
#include "crypto/aes/aes_tables.h"
#include "tolvane/aes.h"

namespace {

using state = std::uint32_t[4];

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

void load_block(const unsigned char* in, state& s) {
  if (needs_byte_access(in)) {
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

void store_block(unsigned char* out, const state& s) {
  if (needs_byte_access(out)) {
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

template <int N>
void add_round_key(state (&s)[N], const std::uint32_t* rk) {
  for (int b = 0; b < N; ++b) {
    for (int i = 0; i < 4; ++i) s[b][i] ^= rk[i];
  }
}

// The rounds of the cipher (shift 1: ShiftRows, S-box, MixColumns) or of
// the equivalent inverse cipher (shift 3: InvShiftRows, inverse S-box,
// InvMixColumns): row r of column c comes from column c + shift * r.
template <int N, int shift, std::uint32_t (*mixing)(std::uint32_t)>
void cipher_states(state (&s)[N], const std::uint8_t* box, const AES_KEY* key) {
  const std::uint32_t* rk = key->rd_key;
  add_round_key(s, rk);
  auto substituted = [box](const state& x, int c) {
    return substitute(box, x[c], x[(c + shift) % 4], x[(c + 2 * shift) % 4],
                      x[(c + 3 * shift) % 4]);
  };
  for (int round = 1; round < key->rounds; ++round) {
    rk += 4;
    for (int b = 0; b < N; ++b) {
      const state x = {s[b][0], s[b][1], s[b][2], s[b][3]};
      s[b][0] = mixing(substituted(x, 0)) ^ rk[0];
      s[b][1] = mixing(substituted(x, 1)) ^ rk[1];
      s[b][2] = mixing(substituted(x, 2)) ^ rk[2];
      s[b][3] = mixing(substituted(x, 3)) ^ rk[3];
    }
  }
  rk += 4;
  for (int b = 0; b < N; ++b) {
    const state x = {s[b][0], s[b][1], s[b][2], s[b][3]};
    s[b][0] = substituted(x, 0) ^ rk[0];
    s[b][1] = substituted(x, 1) ^ rk[1];
    s[b][2] = substituted(x, 2) ^ rk[2];
    s[b][3] = substituted(x, 3) ^ rk[3];
  }
}

template <int N>
void encrypt_states(state (&s)[N], const AES_KEY* key) {
  cipher_states<N, 1, aes::mix_column>(s, aes::sbox.data(), key);
}

template <int N>
void decrypt_states(state (&s)[N], const AES_KEY* key) {
  cipher_states<N, 3, aes::inv_mix_column>(s, aes::inv_sbox.data(), key);
}

// N consecutive blocks of in through rounds into out; in may equal out.
template <int N, void (*rounds)(state (&)[N], const AES_KEY*)>
void run_blocks(const unsigned char* in, unsigned char* out, const AES_KEY* key) {
  state s[N];
  for (int b = 0; b < N; ++b) load_block(in + 16 * b, s[b]);
  rounds(s, key);
  for (int b = 0; b < N; ++b) store_block(out + 16 * b, s[b]);
}

template <void (*four)(const unsigned char*, unsigned char*, const AES_KEY*),
          void (*two)(const unsigned char*, unsigned char*, const AES_KEY*),
          void (*one)(const unsigned char*, unsigned char*, const AES_KEY*)>
void run_all(const unsigned char* in, unsigned char* out, size_t blocks, const AES_KEY* key) {
  for (; blocks >= 4; blocks -= 4, in += 64, out += 64) four(in, out, key);
  if (blocks >= 2) {
    two(in, out, key);
    blocks -= 2, in += 32, out += 32;
  }
  if (blocks != 0) one(in, out, key);
}

}  // namespace

extern "C" void AES_encrypt(const unsigned char* in, unsigned char* out, const AES_KEY* key) {
  run_blocks<1, encrypt_states<1>>(in, out, key);
}

extern "C" void AES_decrypt(const unsigned char* in, unsigned char* out, const AES_KEY* key) {
  run_blocks<1, decrypt_states<1>>(in, out, key);
}

namespace aes {

void encrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks, const void* key) {
  run_all<run_blocks<4, encrypt_states<4>>, run_blocks<2, encrypt_states<2>>,
          run_blocks<1, encrypt_states<1>>>(in, out, blocks, static_cast<const AES_KEY*>(key));
}

void decrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks, const void* key) {
  run_all<run_blocks<4, decrypt_states<4>>, run_blocks<2, decrypt_states<2>>,
          run_blocks<1, decrypt_states<1>>>(in, out, blocks, static_cast<const AES_KEY*>(key));
}

}  // namespace aes
