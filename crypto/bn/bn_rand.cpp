// Random bignums: given bit lengths with forced top and bottom bits, values
// below a bound, and the digest-mixed nonce of DSA and ECDSA signing.
#include <cstring>

#include "crypto/bn/bn_rand_source.h"
#include "tolvane/sha.h"

namespace {

// Draws random bytes into a heap buffer, forces or clears bits in them and converts the result to
// a bignum. The bit-length calls all end in one helper, and the range calls repeat that helper
// until the value falls below the bound; thin exported wrappers pick the random source. The nonce
// routine takes its own path, hashing key, message and fresh random bytes and reducing the output.
// Results are 1 for success and 0 for failure.
constexpr const char* source_path = "crypto/bn/bn_rand";
constexpr int range_attempts = 100;
constexpr int nonce_key_bytes = 96;

int bnrand(bn_rand_choice choice, BIGNUM* rnd, int bits, int top, int bottom) {
  // Zero bits can hold only the value 0, so the request succeeds only when no top or bottom bit is
  // forced.
  if (bits == 0) {
    if (top == BN_RAND_TOP_ANY && bottom == BN_RAND_BOTTOM_ANY) return BN_set_word(rnd, 0);
    bn_raise(BN_F_BNRAND, BN_R_BITS_TOO_SMALL, source_path);
    return 0;
  }
  // A single bit has no room for two forced top bits.
  if (bits < 0 || (bits == 1 && top > 0)) {
    bn_raise(BN_F_BNRAND, BN_R_BITS_TOO_SMALL, source_path);
    return 0;
  }
  int bytes = (bits + 7) / 8;
  int bit = (bits - 1) % 8;
  // The buffer is big-endian, so surplus bits sit in buf[0]. For bits = 12 there are 2 bytes, bit
  // is 3, and the inverted mask keeps the low four bits (0x0F) of buf[0].
  unsigned mask = 0xFFU << (bit + 1);
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(bytes), source_path, __LINE__));
  if (buf == nullptr) {
    bn_raise(BN_F_BNRAND, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  int ret = 0;
  if (bn_draw_bytes(buf, bytes, choice != bn_rand_choice::normal) <= 0)
    goto end;
  if (choice == bn_rand_choice::testing) {
    // Long runs of equal bytes, zeros and ones exercise the carries.
    for (int i = 0; i < bytes; ++i) {
      unsigned char c;
      if (bn_draw_bytes(&c, 1, false) <= 0) goto end;
      // Half the draws repeat the previous byte; 0 to 41 gives zeros, 42 to 83 ones, and the rest
      // keep the random byte. The first byte has no predecessor, so a high draw leaves it as it
      // is.
      if (c >= 128 && i > 0)
        buf[i] = buf[i - 1];
      else if (c < 42)
        buf[i] = 0;
      else if (c < 84)
        buf[i] = 0xFF;
    }
  }
  if (top >= 0) {
    if (top) {
      // The two top bits straddle a byte boundary here: 9 bits need bit 0 of buf[0] and bit 7 of
      // buf[1]. The check on one-bit requests above guarantees that buf[1] exists.
      if (bit == 0) {
        buf[0] = 1;
        buf[1] |= 0x80;
      } else {
        buf[0] |= static_cast<unsigned char>(3 << (bit - 1));
      }
    } else {
      buf[0] |= static_cast<unsigned char>(1 << bit);
    }
  }
  buf[0] &= static_cast<unsigned char>(~mask);
  if (bottom) buf[bytes - 1] |= 1;
  if (BN_bin2bn(buf, bytes, rnd) == nullptr) goto end;
  ret = 1;
end:
  CRYPTO_clear_free(buf, static_cast<size_t>(bytes), source_path, __LINE__);
  return ret;
}

// Rejection sampling: a value outside the range is drawn again rather than folded in unevenly. r
// must be a different bignum from range, because each draw overwrites r before the comparison.
int bnrand_range(bn_rand_choice choice, BIGNUM* r, const BIGNUM* range) {
  if (range->neg || BN_is_zero(range)) {
    bn_raise(BN_F_BNRAND_RANGE, BN_R_INVALID_RANGE, source_path);
    return 0;
  }
  int n = BN_num_bits(range);
  // A one-bit range is 1, and 0 is the one value below it.
  if (n == 1) return BN_set_word(r, 0);
  int count = range_attempts;
  // For range = 100..., 3 * range still has n + 1 bits: draw one bit more
  // and take the value mod range.
  bool wide = !BN_is_bit_set(range, n - 2) && !BN_is_bit_set(range, n - 3);
  do {
    if (!bnrand(choice, r, wide ? n + 1 : n, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY)) return 0;
    // Two subtractions at most bring 0 to 3 * range - 1 below range, each residue being hit three
    // times. With range = 4 the draw is 0 to 15: 11 becomes 3, while 13 becomes 5 and is drawn
    // again, so 12 of 16 draws succeed instead of 4 of 8.
    if (wide && BN_cmp(r, range) >= 0) {
      if (!BN_sub(r, r, range)) return 0;
      if (BN_cmp(r, range) >= 0 && !BN_sub(r, r, range)) return 0;
    }
    if (!--count) {
      bn_raise(BN_F_BNRAND_RANGE, BN_R_TOO_MANY_ITERATIONS, source_path);
      return 0;
    }
  } while (BN_cmp(r, range) >= 0);
  return 1;
}

}  // namespace

extern "C" {

int BN_rand(BIGNUM* rnd, int bits, int top, int bottom) {
  return bnrand(bn_rand_choice::normal, rnd, bits, top, bottom);
}

int BN_pseudo_rand(BIGNUM* rnd, int bits, int top, int bottom) {
  return bnrand(bn_rand_choice::normal, rnd, bits, top, bottom);
}

int BN_priv_rand(BIGNUM* rnd, int bits, int top, int bottom) {
  return bnrand(bn_rand_choice::priv, rnd, bits, top, bottom);
}

int BN_bntest_rand(BIGNUM* rnd, int bits, int top, int bottom) {
  return bnrand(bn_rand_choice::testing, rnd, bits, top, bottom);
}

int BN_rand_range(BIGNUM* r, const BIGNUM* range) {
  return bnrand_range(bn_rand_choice::normal, r, range);
}

int BN_pseudo_rand_range(BIGNUM* r, const BIGNUM* range) {
  return bnrand_range(bn_rand_choice::normal, r, range);
}

int BN_priv_rand_range(BIGNUM* r, const BIGNUM* range) {
  return bnrand_range(bn_rand_choice::priv, r, range);
}

int BN_generate_dsa_nonce(BIGNUM* out, const BIGNUM* range, const BIGNUM* priv,
                          const unsigned char* message, size_t message_len, BN_CTX* ctx) {
  unsigned char private_bytes[nonce_key_bytes];
  unsigned char random_bytes[64];
  unsigned char digest[SHA512_DIGEST_LENGTH];
  // Eight bytes beyond the range's length make the bias of the final reduction negligible. A
  // 256-bit range gives 40 bytes, a 521-bit one 74.
  size_t num_k = static_cast<size_t>((BN_num_bits(range) + 7) / 8) + 8;
  int ret = 0;
  auto* k_bytes = static_cast<unsigned char*>(CRYPTO_malloc(num_k, source_path, __LINE__));
  if (k_bytes == nullptr) goto end;
  // Padding to a fixed width keeps the hashed length independent of the key's value; a key over 96
  // bytes is refused.
  if (BN_bn2binpad(priv, private_bytes, nonce_key_bytes) < 0) {
    bn_raise(BN_F_BN_GENERATE_DSA_NONCE, BN_R_PRIVATE_KEY_TOO_LARGE, source_path);
    goto end;
  }
  for (std::uint32_t done = 0; done < num_k;) {
    if (bn_draw_bytes(random_bytes, sizeof random_bytes, true) != 1)
      goto end;
    SHA512_CTX sha;
    SHA512_Init(&sha);
    // The offset goes into the hash, so each block has a distinct input: 74 bytes take a full
    // digest at offset 0 and 10 bytes of another at offset 64.
    SHA512_Update(&sha, &done, sizeof done);
    SHA512_Update(&sha, private_bytes, sizeof private_bytes);
    SHA512_Update(&sha, message, message_len);
    SHA512_Update(&sha, random_bytes, sizeof random_bytes);
    SHA512_Final(digest, &sha);
    size_t todo = num_k - done;
    if (todo > SHA512_DIGEST_LENGTH) todo = SHA512_DIGEST_LENGTH;
    std::memcpy(k_bytes + done, digest, todo);
    done += static_cast<std::uint32_t>(todo);
  }
  if (BN_bin2bn(k_bytes, static_cast<int>(num_k), out) == nullptr) goto end;
  if (BN_div(nullptr, out, out, range, ctx) != 1) goto end;
  ret = 1;
end:
  CRYPTO_free(k_bytes, source_path, __LINE__);
  TOLVANE_cleanse(private_bytes, sizeof private_bytes);
  TOLVANE_cleanse(random_bytes, sizeof random_bytes);
  TOLVANE_cleanse(digest, sizeof digest);
  return ret;
}

}  // extern "C"
