// The AES block routines. SubBytes is sixteen lookups into the 256-byte
// S-box, ShiftRows the choice of bytes from the four column words, and
// MixColumns packed arithmetic on whole words: no round tables, so the
// data-dependent working set is the 256 bytes of one S-box.
//
// Runs of independent blocks (counter blocks, ECB, CBC decryption) go
// through several states at a time, so that the S-box reads and the
// arithmetic of one block overlap those of the others: with 64-bit
// registers four at a time in the row form of aes_row_pairs.h, otherwise
// two at a time through the same rounds as single blocks.
#include <cstdint>
#include <cstring>

#include "crypto/aes/aes_block.h"
#include "crypto/aes/aes_local.h"
#include "crypto/aes/aes_row_pairs.h"
#include "crypto/aes/aes_tables.h"
#include "tolvane/aes.h"
#include "tolvane/crypto.h"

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

[[gnu::always_inline]] inline void load_block(const unsigned char* in, state& s) {
  if (needs_byte_access(in)) {
    // Volatile, so that the compiler does not merge the bytes back into
    // word loads.
    const volatile unsigned char* p = in;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i, p += 4) {
      s[i] =
          std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    }
    return;
  }
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    std::uint32_t w;
    std::memcpy(&w, in + 4 * i, 4);
    s[i] = from_big_endian(w);
  }
}

[[gnu::always_inline]] inline void store_block(unsigned char* out, const state& s) {
  if (needs_byte_access(out)) {
    volatile unsigned char* p = out;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i, p += 4) {
      p[0] = static_cast<unsigned char>(s[i] >> 24);
      p[1] = static_cast<unsigned char>(s[i] >> 16);
      p[2] = static_cast<unsigned char>(s[i] >> 8);
      p[3] = static_cast<unsigned char>(s[i]);
    }
    return;
  }
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t w = from_big_endian(s[i]);
    std::memcpy(out + 4 * i, &w, 4);
  }
}

// Row r of the result comes from the r-th argument: passing the columns in
// ShiftRows order gives SubBytes and ShiftRows of one column. Each byte is
// shifted in below the ones before it, one rotate-and-insert per byte on
// PowerPC.
std::uint32_t substitute(const std::uint8_t* box, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                         std::uint32_t d) {
  std::uint32_t w = box[a >> 24];
  w = w << 8 | box[(b >> 16) & 0xff];
  w = w << 8 | box[(c >> 8) & 0xff];
  return w << 8 | box[d & 0xff];
}

// The rounds of the cipher (shift 1: ShiftRows, S-box, MixColumns) or of
// the equivalent inverse cipher (shift 3: InvShiftRows, inverse S-box,
// InvMixColumns): row r of column c comes from column c + shift * r.
// The states are worked on in locals: the S-box reads are byte reads, which
// may alias s or key, and would force the columns back to memory and the
// round count to be read again after every column.
template <int N, int shift, std::uint32_t (*mixing)(std::uint32_t)>
[[gnu::always_inline]] inline void cipher_states(state (&s)[N], const std::uint8_t* box,
                                                 const AES_KEY* key) {
  const std::uint32_t* rk = key->rd_key;
  const int rounds = key->rounds;
  state x[N];
#pragma GCC unroll 4
  for (int b = 0; b < N; ++b) {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) x[b][i] = s[b][i] ^ rk[i];
  }
  auto substituted = [box](const state& y, int c) {
    return substitute(box, y[c], y[(c + shift) % 4], y[(c + 2 * shift) % 4],
                      y[(c + 3 * shift) % 4]);
  };
#pragma GCC unroll 2
  for (int round = 1; round < rounds; ++round) {
    rk += 4;
    // Two states side by side still fit the registers; four interleaved
    // would not, even on the host.
#pragma GCC unroll 2
    for (int b = 0; b < N; ++b) {
      const state y = {x[b][0], x[b][1], x[b][2], x[b][3]};
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) x[b][i] = mixing(substituted(y, i)) ^ rk[i];
    }
  }
  rk += 4;
#pragma GCC unroll 4
  for (int b = 0; b < N; ++b) {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) s[b][i] = substituted(x[b], i) ^ rk[i];
  }
}

// N consecutive blocks of in through the rounds into out; in may equal out.
// Inlined into the loops over runs, which would otherwise save and restore
// the registers of the rounds around every call.
template <int N, bool encrypt>
[[gnu::always_inline]] inline void run_blocks(const unsigned char* in, unsigned char* out,
                                              const AES_KEY* key) {
  state s[N];
  for (int b = 0; b < N; ++b) load_block(in + 16 * b, s[b]);
  if constexpr (encrypt) {
    cipher_states<N, 1, aes::mix_column>(s, aes::sbox.data(), key);
  } else {
    cipher_states<N, 3, aes::inv_mix_column>(s, aes::inv_sbox.data(), key);
  }
  for (int b = 0; b < N; ++b) store_block(out + 16 * b, s[b]);
}

// Two pairs of blocks at a time, then one pair, then a single block.
template <bool encrypt>
void run_in_row_pairs(const unsigned char* in, unsigned char* out, size_t blocks,
                      const AES_KEY* key, aes::row_pairs::workspace& ks) {
  const std::uint8_t* box = encrypt ? aes::sbox.data() : aes::inv_sbox.data();
  for (; blocks >= 4; blocks -= 4, in += 64, out += 64) {
    aes::row_pairs::run<2, encrypt>(in, out, ks, box);
  }
  if (blocks >= 2) {
    aes::row_pairs::run<1, encrypt>(in, out, ks, box);
    blocks -= 2;
    in += 32;
    out += 32;
  }
  if (blocks != 0) run_blocks<1, encrypt>(in, out, key);
}

// Two blocks at a time, then the one left.
template <bool encrypt>
void run_in_twos(const unsigned char* in, unsigned char* out, size_t blocks, const AES_KEY* key) {
  for (; blocks >= 2; blocks -= 2, in += 32, out += 32) run_blocks<2, encrypt>(in, out, key);
  if (blocks != 0) run_blocks<1, encrypt>(in, out, key);
}

// The workspace is a template parameter so that the row form is not
// compiled where it is not used.
template <bool encrypt, class Workspace>
void run_all(const unsigned char* in, unsigned char* out, size_t blocks, const AES_KEY* key,
             Workspace& workspace, bool& keys_set) {
  if constexpr (aes::rows_in_pairs) {
    // Laying out the row keys and wiping them afterwards costs about as
    // much as three blocks: shorter runs stay in the column form.
    if (blocks >= 4 && !keys_set) {
      aes::row_pairs::set_keys(key, workspace);
      keys_set = true;
    }
    if (keys_set) {
      run_in_row_pairs<encrypt>(in, out, blocks, key, workspace);
      return;
    }
  }
  run_in_twos<encrypt>(in, out, blocks, key);
}

}  // namespace

extern "C" void AES_encrypt(const unsigned char* in, unsigned char* out, const AES_KEY* key) {
  run_blocks<1, true>(in, out, key);
}

extern "C" void AES_decrypt(const unsigned char* in, unsigned char* out, const AES_KEY* key) {
  run_blocks<1, false>(in, out, key);
}

namespace aes {

block_runs::block_runs(const AES_KEY* key, bool encrypt) : key_(key), encrypt_(encrypt) {}

block_runs::~block_runs() {
  if (keys_set_) TOLVANE_cleanse(&workspace_, sizeof workspace_);
}

void block_runs::run(const unsigned char* in, unsigned char* out, size_t blocks) {
  if (encrypt_) {
    run_all<true>(in, out, blocks, key_, workspace_, keys_set_);
  } else {
    run_all<false>(in, out, blocks, key_, workspace_, keys_set_);
  }
}

void encrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks, const void* key) {
  block_runs(static_cast<const AES_KEY*>(key), true).run(in, out, blocks);
}

void decrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks, const void* key) {
  block_runs(static_cast<const AES_KEY*>(key), false).run(in, out, blocks);
}

// The chaining value stays in the state between blocks: each block costs
// its load, the rounds and its store.
void cbc_encrypt_blocks(const unsigned char* in, unsigned char* out, size_t blocks,
                        const AES_KEY* key, unsigned char ivec[16]) {
  state chain[1];
  load_block(ivec, chain[0]);
  for (; blocks != 0; --blocks, in += 16, out += 16) {
    state block;
    load_block(in, block);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) chain[0][i] ^= block[i];
    cipher_states<1, 1, aes::mix_column>(chain, aes::sbox.data(), key);
    store_block(out, chain[0]);
  }
  store_block(ivec, chain[0]);
}

}  // namespace aes
