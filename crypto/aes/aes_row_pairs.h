// Runs of blocks two at a time in 64-bit words, for machines with 64-bit
// registers. A pair of states is held by rows: row word i has byte
// 4 * lane + column of row i of both states. MixColumns is then plain
// arithmetic between the four row words, with no rotations, for two
// blocks at once; SubBytes and ShiftRows are one gather of S-box bytes per
// row word. The first round reads its bytes straight from the blocks
// (column order, in memory order) and the last round writes them back in
// that order, so the blocks are never transposed.
//
// The round keys are laid out the same way once per key and call
// (aes::block_runs), beside the room for the states between rounds: both
// are wiped when the call ends (the state before the last round and the
// output block give the last round key).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crypto/aes/aes_tables.h"
#include "tolvane/aes.h"
#include "tolvane/crypto.h"

namespace aes::row_pairs {

using word = std::uint64_t;

// The round keys for the column-ordered blocks (first and last rounds)
// and for the row words (the rounds between), both lanes alike, and the
// states of up to two pairs between rounds.
struct workspace {
  int rounds;
  word first[4];
  word last[4];
  word rows[13][4];
  alignas(8) unsigned char states[2][32];
};

// Byte r of column word c of a round key.
inline unsigned char key_byte(const std::uint32_t* rk, int c, int r) {
  return static_cast<unsigned char>(rk[c] >> (24 - 8 * r));
}

// The words are written bytewise, the one order that holds on either byte
// order of the machine.
inline void columns_of(const std::uint32_t* rk, word (&out)[4]) {
  auto* bytes = reinterpret_cast<unsigned char*>(out);
#pragma GCC unroll 16
  for (int j = 0; j < 16; ++j) bytes[j] = bytes[16 + j] = key_byte(rk, j / 4, j % 4);
}

// Row word r has byte r of column c at 4 * lane + c.
inline void rows_of(const std::uint32_t* rk, word (&out)[4]) {
  auto* bytes = reinterpret_cast<unsigned char*>(out);
#pragma GCC unroll 16
  for (int j = 0; j < 16; ++j) {
    const int r = j / 4, c = j % 4;
    bytes[8 * r + c] = bytes[8 * r + 4 + c] = key_byte(rk, c, r);
  }
}

inline void set_keys(const AES_KEY* key, workspace& ks) {
  ks.rounds = key->rounds;
  columns_of(key->rd_key, ks.first);
  for (int round = 1; round < ks.rounds; ++round)
    rows_of(key->rd_key + 4 * round, ks.rows[round - 1]);
  columns_of(key->rd_key + 4 * ks.rounds, ks.last);
}

inline word xtime(word w) {
  const word high = w & 0x8080808080808080u;
  return ((w ^ high) << 1) ^ ((high >> 7) * 0x1b);
}

// The matrix 02 03 01 01 between the rows: row i gets
// 2 r[i] + 3 r[i+1] + r[i+2] + r[i+3].
inline void mix_rows(word (&r)[4]) {
  const word all = r[0] ^ r[1] ^ r[2] ^ r[3];
  const word r0 = r[0];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    const word next = i == 3 ? r0 : r[i + 1];
    r[i] ^= all ^ xtime(r[i] ^ next);
  }
}

// 0e 0b 0d 09 is 02 03 01 01 after adding 4 (r[i] + r[i+2]) to r[i] and
// r[i+2].
inline void inv_mix_rows(word (&r)[4]) {
  const word even = xtime(xtime(r[0] ^ r[2]));
  const word odd = xtime(xtime(r[1] ^ r[3]));
  r[0] ^= even;
  r[2] ^= even;
  r[1] ^= odd;
  r[3] ^= odd;
  mix_rows(r);
}

// Eight S-box bytes as a word, byte k from src[at(k)]. The empty asm keeps
// the compiler from moving the next gather's loads above this one: with
// all of them hoisted the bytes no longer fit the registers and go to the
// stack and back (a fifth more instructions per block).
template <class At>
[[gnu::always_inline]] inline word gather(const std::uint8_t* box, const unsigned char* src,
                                          At at) {
  alignas(8) unsigned char bytes[8];
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) bytes[k] = box[src[at(k)]];
  word w;
  std::memcpy(&w, bytes, 8);
  asm("" : "+r"(w) : : "memory");
  return w;
}

// pairs * 2 consecutive blocks; shift 1 for the cipher (ShiftRows), 3 for
// the equivalent inverse cipher (InvShiftRows). in may equal out.
template <int pairs, bool encrypt>
[[gnu::always_inline]] inline void run(const unsigned char* in, unsigned char* out, workspace& ks,
                                       const std::uint8_t* box) {
  static_assert(pairs <= 2);
  constexpr int shift = encrypt ? 1 : 3;
  auto& state = ks.states;
  for (int p = 0; p < pairs; ++p) {
    for (int w = 0; w < 4; ++w) {
      word x;
      std::memcpy(&x, in + 32 * p + 8 * w, 8);
      x ^= ks.first[w];
      std::memcpy(state[p] + 8 * w, &x, 8);
    }
  }
  for (int round = 1; round < ks.rounds; ++round) {
#pragma GCC unroll 2
    for (int p = 0; p < pairs; ++p) {
      word r[4];
      if (round == 1) {
        // From the blocks in column order: byte 16 * lane + 4 * column + row.
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
          r[i] = gather(box, state[p],
                        [i](int k) { return 16 * (k / 4) + 4 * ((k % 4 + shift * i) % 4) + i; });
        }
      } else {
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
          r[i] = gather(box, state[p],
                        [i](int k) { return 8 * i + 4 * (k / 4) + (k % 4 + shift * i) % 4; });
        }
      }
      if constexpr (encrypt) {
        mix_rows(r);
      } else {
        inv_mix_rows(r);
      }
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
        const word x = r[i] ^ ks.rows[round - 1][i];
        std::memcpy(state[p] + 8 * i, &x, 8);
      }
    }
  }
  // Back to column order: output word w holds columns 2 (w % 2) and
  // 2 (w % 2) + 1 of lane w / 2.
  for (int p = 0; p < pairs; ++p) {
#pragma GCC unroll 4
    for (int w = 0; w < 4; ++w) {
      const word x = gather(box, state[p], [w](int k) {
        const int column = 2 * (w % 2) + k / 4, row = k % 4;
        return 8 * row + 4 * (w / 2) + (column + shift * row) % 4;
      });
      const word y = x ^ ks.last[w];
      std::memcpy(out + 32 * p + 8 * w, &y, 8);
    }
  }
}

}  // namespace aes::row_pairs
