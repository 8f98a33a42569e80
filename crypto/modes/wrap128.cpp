// Key wrap (RFC 3394, index form) and key wrap with padding (RFC 5649).
// Every check of an unwrap is made in constant time, and a failed unwrap
// leaves zeros in place of the key data.
#include "crypto/modes/modes_local.h"
#include "tolvane/crypto.h"

using modes::encrypt_block;

namespace {

// Wraps key data by passing an 8-byte integrity value through six passes over its 8-byte halves,
// and unwraps by running the steps backwards and comparing that value. The padded forms build the
// value from a 4-byte constant and the data length, then reuse the same passes, except that a
// single half is handled with one cipher call. The caller supplies the cipher direction: block
// must encrypt for wrapping and decrypt for unwrapping. A return of 0 means failure; otherwise it
// is the output length.
constexpr unsigned char default_iv[8] = {0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6};
constexpr unsigned char default_aiv[4] = {0xA6, 0x59, 0x59, 0xA6};
// The length check in the padded unwrap leaves at most seven padding bytes to compare, so eight
// zeros are enough.
constexpr unsigned char zero_padding[8] = {};

// The step counter t goes into the last four bytes of A.
void xor_counter(unsigned char a[8], std::uint32_t t) {
  for (int i = 0; i < 4; ++i) a[7 - i] ^= static_cast<unsigned char>(t >> (8 * i));
}

// Undoes the six wrapping passes: the integrity value goes to a, the key
// data to out. Returns inlen - 8, or 0 for a bad length.
size_t unwrap_raw(const void* key, unsigned char a[8], unsigned char* out, const unsigned char* in,
                  size_t inlen, block128_f block) {
  if (inlen < 8) return 0;
  const size_t m = inlen - 8;
  if (m % 8 != 0 || m < 16 || m > CRYPTO128_WRAP_MAX) return 0;

  unsigned char b[16];
  std::memcpy(b, in, 8);
  // Moving rather than copying allows in and out to overlap; the first 8 bytes are saved in b
  // beforehand.
  std::memmove(out, in + 8, m);
  // Wrapping ends at this counter, so unwrapping starts from it: 24 bytes of key data make 3
  // halves and 18 steps, with t running from 18 down to 1.
  auto t = static_cast<std::uint32_t>(6 * (m / 8));
  for (int j = 0; j < 6; ++j) {
    for (size_t i = m; i != 0; i -= 8, --t) {
      unsigned char* r = out + i - 8;
      // Wrapping XORs the counter after the cipher, so the reverse removes it before the cipher.
      xor_counter(b, t);
      std::memcpy(b + 8, r, 8);
      encrypt_block(block, b, b, key);
      std::memcpy(r, b + 8, 8);
    }
  }
  std::memcpy(a, b, 8);
  TOLVANE_cleanse(b, sizeof b);
  return m;
}

}  // namespace

extern "C" size_t CRYPTO_128_wrap(const void* key, const unsigned char* iv, unsigned char* out,
                                  const unsigned char* in, size_t inlen, block128_f block) {
  if (inlen % 8 != 0 || inlen < 16 || inlen > CRYPTO128_WRAP_MAX) return 0;

  unsigned char b[16];
  // Shifts the data up by 8 to leave room for the integrity value. This also lets in equal out, as
  // CRYPTO_128_wrap_pad relies on; out must hold inlen + 8 bytes.
  std::memmove(out + 8, in, inlen);
  std::memcpy(b, iv != nullptr ? iv : default_iv, 8);
  std::uint32_t t = 1;
  for (int j = 0; j < 6; ++j) {
    // The first half of b carries the integrity value from step to step, chaining all halves,
    // while t counts on across passes: 16 bytes take t from 1 to 12.
    for (unsigned char* r = out + 8; r < out + 8 + inlen; r += 8, ++t) {
      std::memcpy(b + 8, r, 8);
      encrypt_block(block, b, b, key);
      xor_counter(b, t);
      std::memcpy(r, b + 8, 8);
    }
  }
  std::memcpy(out, b, 8);
  TOLVANE_cleanse(b, sizeof b);
  return inlen + 8;
}

extern "C" size_t CRYPTO_128_unwrap(const void* key, const unsigned char* iv, unsigned char* out,
                                    const unsigned char* in, size_t inlen, block128_f block) {
  unsigned char a[8];
  const size_t len = unwrap_raw(key, a, out, in, inlen, block);
  if (len == 0) return 0;
  // The key data is already in out at this point, so a mismatch has to wipe it before returning.
  if (CRYPTO_memcmp(a, iv != nullptr ? iv : default_iv, 8) != 0) {
    TOLVANE_cleanse(out, len);
    return 0;
  }
  return len;
}

extern "C" size_t CRYPTO_128_wrap_pad(const void* key, const unsigned char* icv, unsigned char* out,
                                      const unsigned char* in, size_t inlen, block128_f block) {
  if (inlen == 0 || inlen >= CRYPTO128_WRAP_MAX) return 0;
  // Rounds up to a multiple of 8: 20 bytes become 24, with 20 stored in the integrity value and
  // four zero bytes appended, for 32 bytes of output.
  const size_t padded = (inlen + 7) & ~size_t{7};
  unsigned char aiv[8];
  std::memcpy(aiv, icv != nullptr ? icv : default_aiv, 4);
  modes::store_be32(aiv + 4, static_cast<std::uint32_t>(inlen));

  if (padded == 8) {
    // One block: AIV and the padded key data, encrypted as they are.
    std::memmove(out + 8, in, inlen);
    // Written after the key data has moved, since with in equal to out it would overwrite that
    // data.
    std::memcpy(out, aiv, 8);
    std::memset(out + 8 + inlen, 0, padded - inlen);
    encrypt_block(block, out, out, key);
    return 16;
  }
  std::memmove(out, in, inlen);
  std::memset(out + inlen, 0, padded - inlen);
  return CRYPTO_128_wrap(key, aiv, out, out, padded, block);
}

extern "C" size_t CRYPTO_128_unwrap_pad(const void* key, const unsigned char* icv,
                                        unsigned char* out, const unsigned char* in, size_t inlen,
                                        block128_f block) {
  if (inlen % 8 != 0 || inlen < 16 || inlen >= CRYPTO128_WRAP_MAX) return 0;
  const size_t padded = inlen - 8;
  const size_t n = padded / 8;

  unsigned char aiv[8];
  // A single half was encrypted as one block without the six passes, and unwrap_raw rejects that
  // size.
  if (inlen == 16) {
    unsigned char buffer[16];
    encrypt_block(block, in, buffer, key);
    std::memcpy(aiv, buffer, 8);
    std::memcpy(out, buffer + 8, 8);
    TOLVANE_cleanse(buffer, sizeof buffer);
  } else if (unwrap_raw(key, aiv, out, in, inlen, block) != padded) {
    TOLVANE_cleanse(out, padded);
    return 0;
  }

  const std::uint32_t ptext_len = modes::load_be32(aiv + 4);
  bool good = CRYPTO_memcmp(aiv, icv != nullptr ? icv : default_aiv, 4) == 0;
  // The recorded length must need exactly n halves: for n = 3 it lies between 17 and 24. The
  // padding comparison below runs only once this holds, because otherwise padded - ptext_len could
  // wrap or exceed zero_padding.
  good &= 8 * (n - 1) < ptext_len && ptext_len <= 8 * n;
  if (good) good = CRYPTO_memcmp(out + ptext_len, zero_padding, padded - ptext_len) == 0;
  if (!good) {
    TOLVANE_cleanse(out, padded);
    return 0;
  }
  return ptext_len;
}
