// What BLAKE2b and BLAKE2s share: the message schedule, the compression
// over the word type, and the buffering of update and final. The two
// differ only in word size, block size, rotation counts and round count.
#pragma once

#include <bit>
#include <cstring>
#include <utility>

#include "crypto/blake2/blake2.h"
#include "crypto/byte_order.h"
#include "tolvane/crypto.h"

namespace tolv::blake2 {

inline constexpr unsigned char sigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

// Word: the word type; R0..R3: the rotations of G; Rounds: 12 or 10.
template <class Ctx, class Word, int R0, int R1, int R2, int R3, int Rounds>
struct variant {
  static constexpr std::size_t block = 16 * sizeof(Word);

  template <int A, int B, int C, int D>
  static void g(Word* v, Word x, Word y) {
    v[A] += v[B] + x;
    v[D] = std::rotr(v[D] ^ v[A], R0);
    v[C] += v[D];
    v[B] = std::rotr(v[B] ^ v[C], R1);
    v[A] += v[B] + y;
    v[D] = std::rotr(v[D] ^ v[A], R2);
    v[C] += v[D];
    v[B] = std::rotr(v[B] ^ v[C], R3);
  }

  template <int R>
  static void round(Word* v, const Word* m) {
    constexpr const unsigned char* s = sigma[R];
    g<0, 4, 8, 12>(v, m[s[0]], m[s[1]]);
    g<1, 5, 9, 13>(v, m[s[2]], m[s[3]]);
    g<2, 6, 10, 14>(v, m[s[4]], m[s[5]]);
    g<3, 7, 11, 15>(v, m[s[6]], m[s[7]]);
    g<0, 5, 10, 15>(v, m[s[8]], m[s[9]]);
    g<1, 6, 11, 12>(v, m[s[10]], m[s[11]]);
    g<2, 7, 8, 13>(v, m[s[12]], m[s[13]]);
    g<3, 4, 9, 14>(v, m[s[14]], m[s[15]]);
  }

  template <int... R>
  static void all_rounds(Word* v, const Word* m, std::integer_sequence<int, R...>) {
    (round<R>(v, m), ...);
  }

  // Compresses len bytes: whole blocks, or one last block of len <= block
  // bytes, whose counter step is len (0 for the empty message).
  static void compress(Ctx* c, const Word (&iv)[8], const unsigned char* in, std::size_t len) {
    const std::size_t step = len < block ? len : block;
    Word m[16], v[16];
    do {
      for (int i = 0; i < 16; ++i) m[i] = load_le<Word>(in + i * sizeof(Word));
      c->t[0] += static_cast<Word>(step);
      if (c->t[0] < static_cast<Word>(step)) ++c->t[1];
      for (int i = 0; i < 8; ++i) {
        v[i] = c->h[i];
        v[i + 8] = iv[i];
      }
      v[12] ^= c->t[0];
      v[13] ^= c->t[1];
      v[14] ^= c->f[0];
      v[15] ^= c->f[1];
      all_rounds(v, m, std::make_integer_sequence<int, Rounds>{});
      for (int i = 0; i < 8; ++i) c->h[i] ^= v[i] ^ v[i + 8];
      in += step;
      len -= step;
    } while (len != 0);
    TOLVANE_cleanse(m, sizeof m);
    TOLVANE_cleanse(v, sizeof v);
  }

  // The parameter block of an unkeyed sequential hash of out_len bytes:
  // its first word is digest length, key length 0, fanout 1 and depth 1.
  static void init(Ctx* c, const Word (&iv)[8], std::size_t out_len) {
    std::memset(c, 0, sizeof *c);
    for (int i = 0; i < 8; ++i) c->h[i] = iv[i];
    c->h[0] ^= static_cast<Word>(0x01010000 | out_len);
  }

  // Keeps the last 1 to block bytes of a non-empty message in the buffer,
  // so that the final compresses them with the last-block flag.
  template <void (*Compress)(Ctx*, const unsigned char*, std::size_t)>
  static void update(Ctx* c, const unsigned char* in, std::size_t len) {
    const std::size_t fill = block - c->buflen;
    if (len > fill) {
      if (c->buflen != 0) {
        std::memcpy(c->buf + c->buflen, in, fill);
        Compress(c, c->buf, block);
        c->buflen = 0;
        in += fill;
        len -= fill;
      }
      if (len > block) {
        std::size_t stash = len % block;
        if (stash == 0) stash = block;
        Compress(c, in, len - stash);
        in += len - stash;
        len = stash;
      }
    }
    if (len != 0) std::memcpy(c->buf + c->buflen, in, len);
    c->buflen += static_cast<std::uint32_t>(len);
  }

  template <void (*Compress)(Ctx*, const unsigned char*, std::size_t)>
  static void final(unsigned char* md, Ctx* c) {
    c->f[0] = ~Word{0};
    std::memset(c->buf + c->buflen, 0, block - c->buflen);
    Compress(c, c->buf, c->buflen);
    for (int i = 0; i < 8; ++i) store_le(md + i * sizeof(Word), c->h[i]);
    TOLVANE_cleanse(c, sizeof *c);
  }
};

}  // namespace tolv::blake2
