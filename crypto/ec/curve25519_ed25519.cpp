// Ed25519 signatures in the plain form: no context, no prehash.
#include "crypto/ec/curve25519.h"

#include "tolvane/crypto.h"
#include "tolvane/sha.h"

namespace {

// The secret scalar in az[0..31] and the nonce prefix in az[32..63].
void clamp_expanded(std::uint8_t az[64]) {
  // Clearing the low three bits makes the scalar a multiple of 8, the cofactor, so multiplying by
  // it cancels any small-order part of a point.
  az[0] &= 0xF8;
  // Bit 255 is cleared and bit 254 set: 0xFF becomes 0x7F, 0x00 becomes 0x40. The recoding in
  // point25519_base_mul relies on a top byte below 0x80.
  az[31] = static_cast<std::uint8_t>((az[31] & 0x3F) | 0x40);
}

// The low 16 bytes of L; its high half is 0x10 followed by zeros.
const std::uint8_t order_low[16] = {0xED, 0xD3, 0xF5, 0x5C, 0x1A, 0x63, 0x12, 0x58,
                                    0xD6, 0x9C, 0xF7, 0xA2, 0xDE, 0xF9, 0xDE, 0x14};

// Public data, early exits allowed.
bool scalar_below_order(const std::uint8_t S[32]) {
  if (S[31] > 0x10) return false;
  if (S[31] < 0x10) return true;
  for (int i = 16; i < 31; ++i) {
    if (S[i] != 0) return false;
  }
  for (int i = 15; i >= 0; --i) {
    if (S[i] < order_low[i]) return true;
    if (S[i] > order_low[i]) return false;
  }
  // S equals L here and is refused as well; S and S + L act alike on B, so only the smaller may
  // count as a signature.
  return false;
}

// k = SHA-512(R || A || message) mod L, with A exactly as given.
void challenge(std::uint8_t k[SHA512_DIGEST_LENGTH], SHA512_CTX* hash, const std::uint8_t R[32],
               const std::uint8_t public_key[32], const std::uint8_t* message, std::size_t message_len) {
  SHA512_Init(hash);
  SHA512_Update(hash, R, 32);
  SHA512_Update(hash, public_key, 32);
  SHA512_Update(hash, message, message_len);
  SHA512_Final(k, hash);
  scalar25519_reduce(k);
}

}  // namespace

void ED25519_public_from_private(std::uint8_t out_public_key[32], const std::uint8_t private_key[32]) {
  std::uint8_t az[SHA512_DIGEST_LENGTH];
  SHA512(private_key, 32, az);
  clamp_expanded(az);
  point25519_ext A;
  point25519_base_mul(&A, az);
  point25519_encode(out_public_key, &A);
  TOLVANE_cleanse(az, sizeof az);
}

int ED25519_sign(std::uint8_t out_sig[64], const std::uint8_t* message, std::size_t message_len,
                 const std::uint8_t public_key[32], const std::uint8_t private_key[32]) {
  std::uint8_t az[SHA512_DIGEST_LENGTH], nonce[SHA512_DIGEST_LENGTH], hram[SHA512_DIGEST_LENGTH];
  SHA512_CTX hash;
  SHA512_Init(&hash);
  SHA512_Update(&hash, private_key, 32);
  SHA512_Final(az, &hash);
  clamp_expanded(az);

  SHA512_Init(&hash);
  // The nonce depends on the secret prefix and the message, so signing needs no random source and
  // repeats exactly. Two messages sharing a nonce would reveal the scalar.
  SHA512_Update(&hash, az + 32, 32);
  SHA512_Update(&hash, message, message_len);
  SHA512_Final(nonce, &hash);
  scalar25519_reduce(nonce);

  point25519_ext R;
  point25519_base_mul(&R, nonce);
  point25519_encode(out_sig, &R);

  // R must already be encoded in out_sig, because the challenge hashes it. The message is read a
  // second time here, so it must not overlap out_sig.
  challenge(hram, &hash, out_sig, public_key, message, message_len);
  scalar25519_muladd(out_sig + 32, hram, az, nonce);

  TOLVANE_cleanse(&hash, sizeof hash);
  TOLVANE_cleanse(nonce, sizeof nonce);
  TOLVANE_cleanse(az, sizeof az);
  return 1;
}

int ED25519_verify(const std::uint8_t* message, std::size_t message_len, const std::uint8_t signature[64],
                   const std::uint8_t public_key[32]) {
  const std::uint8_t* S = signature + 32;
  if (!scalar_below_order(S)) return 0;
  point25519_ext A;
  if (point25519_decode(&A, public_key) == 0) return 0;
  // Negating X and T = XY/Z turns A into -A, so the double multiplication below yields S*B - h*A,
  // which equals R for a valid signature.
  elem25519_neg(&A.X, &A.X);
  elem25519_neg(&A.T, &A.T);

  std::uint8_t h[SHA512_DIGEST_LENGTH];
  SHA512_CTX hash;
  challenge(h, &hash, signature, public_key, message, message_len);

  point25519_proj R;
  point25519_double_mul_vartime(&R, h, &A, S);
  std::uint8_t computed[32];
  point25519_encode(computed, &R);
  // R is compared as bytes and not decoded, so a non-canonical R in the signature cannot match.
  return CRYPTO_memcmp(computed, signature, 32) == 0 ? 1 : 0;
}
