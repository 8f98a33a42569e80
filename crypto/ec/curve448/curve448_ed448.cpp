// Ed448 and Ed448ph (RFC 8032) over the points of E'. The encoding maps
// through the isogeny, which multiplies by 4, so every scalar whose product
// is encoded is halved twice first.
#include "crypto/ec/curve448/curve448.h"

#include "tolvane/crypto.h"
#include "tolvane/evp.h"

namespace {

// Derives Ed448 public keys, signs and verifies, with one signing core and one verifying core
// shared by the plain and prehashed forms. Signing hashes the private key into a clamped scalar
// and a prefix, hashes the prefix with the message into a nonce, and encodes the nonce's point as
// R. A second hash over R, the public key and the message gives the challenge from which S
// follows. Verification recomputes that challenge and compares points. Key derivation and signing
// have to expand and clamp the private key alike, or signatures would not match the public key.
constexpr std::size_t key_len = 57;
constexpr std::size_t hash_len = 114;
constexpr std::size_t max_context_len = 255;

// Owns a digest context for the length of a signature operation.
class digest_context {
 public:
  digest_context() : ctx_(EVP_MD_CTX_new()) {}
  ~digest_context() { EVP_MD_CTX_free(ctx_); }
  // A copy would free the same context twice.
  digest_context(const digest_context&) = delete;
  digest_context& operator=(const digest_context&) = delete;
  EVP_MD_CTX* get() const { return ctx_; }

 private:
  EVP_MD_CTX* ctx_;
};

// SHAKE256 output of a shorter length is a prefix of the longer one, so asking for 57 bytes here
// yields the same scalar half as asking for 114. The output is usable only when this returns true.
bool ed448_shake256(std::uint8_t* out, std::size_t out_len, const std::uint8_t* in, std::size_t in_len) {
  digest_context hash;
  return hash.get() != nullptr && EVP_DigestInit_ex(hash.get(), EVP_shake256(), nullptr) == 1 &&
         EVP_DigestUpdate(hash.get(), in, in_len) == 1 && EVP_DigestFinalXOF(hash.get(), out, out_len) == 1;
}

// SHAKE256 started on "SigEd448" || prehashed || |context| || context.
bool ed448_hash_init_dom(EVP_MD_CTX* ctx, int prehashed, const std::uint8_t* context, std::size_t context_len) {
  // The length is hashed as a single byte; 256 would be cast to 0 and pass for an empty context.
  if (context_len > max_context_len) return false;
  const std::uint8_t prefix[10] = {'S', 'i', 'g', 'E', 'd', '4', '4', '8', static_cast<std::uint8_t>(prehashed),
                                   static_cast<std::uint8_t>(context_len)};
  return EVP_DigestInit_ex(ctx, EVP_shake256(), nullptr) == 1 && EVP_DigestUpdate(ctx, prefix, sizeof prefix) == 1 &&
         (context_len == 0 || EVP_DigestUpdate(ctx, context, context_len) == 1);
}

// Each call restarts the digest, so signing can use one context for both of its hashes. The nonce
// hash passes second_len 0 and covers prefix and message; the challenge hash covers R, public key
// and message.
bool hash_with_dom(std::uint8_t out[hash_len], EVP_MD_CTX* ctx, int prehashed, const std::uint8_t* context,
                   std::size_t context_len, const std::uint8_t* first, std::size_t first_len,
                   const std::uint8_t* second, std::size_t second_len, const std::uint8_t* message,
                   std::size_t message_len) {
  return ed448_hash_init_dom(ctx, prehashed, context, context_len) &&
         EVP_DigestUpdate(ctx, first, first_len) == 1 &&
         (second_len == 0 || EVP_DigestUpdate(ctx, second, second_len) == 1) &&
         EVP_DigestUpdate(ctx, message, message_len) == 1 && EVP_DigestFinalXOF(ctx, out, hash_len) == 1;
}

// Clearing the low two bits makes the scalar a multiple of 4 (a first byte of 0x07 becomes 0x04),
// and setting bit 447 fixes its top bit. The prefix half of the hash, from byte 57 on, is left
// alone.
void clamp(std::uint8_t half[key_len]) {
  half[0] &= 0xFC;
  half[55] |= 0x80;
  half[56] = 0;
}

// Divides by 4 modulo q, so a scalar of 20 becomes 5 and the encoding's factor of 4 brings back
// 20.
void halve_twice(sc448* s) {
  sc448_halve(s, s);
  sc448_halve(s, s);
}

// Returns all ones on success and zero on failure. sig is written only after both hashes have
// succeeded, so a failure leaves it as it was.
mask448 ed448_sign_core(std::uint8_t sig[114], const std::uint8_t priv[key_len], const std::uint8_t pub[key_len],
                        const std::uint8_t* message, std::size_t message_len, int prehashed,
                        const std::uint8_t* context, std::size_t context_len) {
  digest_context hash;
  if (hash.get() == nullptr) return 0;
  std::uint8_t h[hash_len], out[hash_len];
  sc448 a, r, k;
  point448 p;
  bool hashed = ed448_shake256(h, hash_len, priv, key_len);
  if (hashed) {
    clamp(h);
    sc448_from_bytes(&a, h);
    hashed = hash_with_dom(out, hash.get(), prehashed, context, context_len, h + key_len, key_len, nullptr, 0,
                           message, message_len);
  }
  // Wiped before the result is tested, so that the success and failure paths both clear it.
  TOLVANE_cleanse(h, sizeof h);
  if (!hashed) {
    TOLVANE_cleanse(out, sizeof out);
    sc448_wipe(&a);
    return 0;
  }
  sc448_from_bytes_wide(&r, out, hash_len);
  TOLVANE_cleanse(out, sizeof out);

  std::uint8_t R[key_len];
  // Only the copy is halved, because S needs the full nonce r. k is reused below for the
  // challenge.
  k = r;
  halve_twice(&k);
  point448_base_mul(&p, &k);
  point448_encode_ed448(R, &p);
  point448_wipe(&p);

  const bool challenged =
      hash_with_dom(out, hash.get(), prehashed, context, context_len, R, key_len, pub, key_len, message, message_len);
  if (challenged) {
    // S = k*a + r modulo q. With k = 3, a = 7 and r = 5, S is 26, and the verifier gets 26 - 3*7 =
    // 5 back.
    sc448_from_bytes_wide(&k, out, hash_len);
    sc448_mul(&k, &k, &a);
    sc448_add(&k, &k, &r);
    // sc448_to_bytes fills 56 of the 57 bytes of S, so the last byte of the signature gets its
    // zero from this clearing.
    TOLVANE_cleanse(sig, hash_len);
    for (std::size_t i = 0; i < key_len; ++i) sig[i] = R[i];
    sc448_to_bytes(sig + key_len, &k);
  }
  TOLVANE_cleanse(out, sizeof out);
  sc448_wipe(&a);
  sc448_wipe(&r);
  sc448_wipe(&k);
  return challenged ? ~static_cast<mask448>(0) : 0;
}

// S below q, compared from the top byte down; public data.
bool scalar_below_order(const std::uint8_t s[key_len]) {
  for (int i = static_cast<int>(key_len) - 1; i >= 0; --i) {
    if (s[i] != sc448_order_bytes[i]) return s[i] < sc448_order_bytes[i];
  }
  // All bytes equal means S is q itself, which is refused too.
  return false;
}

mask448 ed448_verify_core(const std::uint8_t sig[114], const std::uint8_t pub[key_len],
                          const std::uint8_t* message, std::size_t message_len, int prehashed,
                          const std::uint8_t* context, std::size_t context_len) {
  // The conversion of S further down reduces modulo q, so without this test S + q would be
  // accepted as a second signature for the same message.
  if (!scalar_below_order(sig + key_len)) return 0;
  point448 a_point, r_point, check;
  if (point448_decode_ed448(&a_point, pub) == 0 || point448_decode_ed448(&r_point, sig) == 0) return 0;
  digest_context hash;
  std::uint8_t out[hash_len];
  if (hash.get() == nullptr || !hash_with_dom(out, hash.get(), prehashed, context, context_len, sig, key_len, pub,
                                              key_len, message, message_len)) {
    return 0;
  }
  sc448 k, s;
  sc448_from_bytes_wide(&k, out, hash_len);
  // Negating k lets a single double multiplication compute S*B' - k*A, which has to equal R.
  // Nothing is halved here, since the result is compared as a point and not encoded.
  sc448_sub(&k, &sc448_zero, &k);
  sc448_from_bytes_wide(&s, sig + key_len, key_len);
  point448_double_mul_vartime(&check, &s, &a_point, &k);
  return point448_equal(&check, &r_point);
}

}  // namespace

int ED448_public_from_private(std::uint8_t out_public_key[57], const std::uint8_t private_key[57]) {
  std::uint8_t h[key_len];
  if (!ed448_shake256(h, key_len, private_key, key_len)) {
    TOLVANE_cleanse(h, sizeof h);
    return 0;
  }
  clamp(h);
  sc448 s;
  sc448_from_bytes(&s, h);
  TOLVANE_cleanse(h, sizeof h);
  // Signing uses the unhalved scalar for S; the division by 4 belongs only to the point that gets
  // encoded.
  halve_twice(&s);
  point448 p;
  point448_base_mul(&p, &s);
  point448_encode_ed448(out_public_key, &p);
  point448_wipe(&p);
  sc448_wipe(&s);
  return 1;
}

int ED448_sign(std::uint8_t out_sig[114], const std::uint8_t* message, std::size_t message_len,
               const std::uint8_t public_key[57], const std::uint8_t private_key[57], const std::uint8_t* context,
               std::size_t context_len) {
  // Turns the mask into the public result: all ones becomes 1, zero stays 0.
  return static_cast<int>(
      ed448_sign_core(out_sig, private_key, public_key, message, message_len, 0, context, context_len) & 1);
}

int ED448_verify(const std::uint8_t* message, std::size_t message_len, const std::uint8_t signature[114],
                 const std::uint8_t public_key[57], const std::uint8_t* context, std::size_t context_len) {
  return static_cast<int>(
      ed448_verify_core(signature, public_key, message, message_len, 0, context, context_len) & 1);
}

// The 64-byte prehash takes the message's place. The flag 1 enters both hashes, so a plain Ed448
// signature over the same 64 bytes is hashed differently.
int ED448ph_sign(std::uint8_t out_sig[114], const std::uint8_t prehash[64], const std::uint8_t public_key[57],
                 const std::uint8_t private_key[57], const std::uint8_t* context, std::size_t context_len) {
  return static_cast<int>(ed448_sign_core(out_sig, private_key, public_key, prehash, 64, 1, context, context_len) & 1);
}

int ED448ph_verify(const std::uint8_t prehash[64], const std::uint8_t signature[114],
                   const std::uint8_t public_key[57], const std::uint8_t* context, std::size_t context_len) {
  return static_cast<int>(ed448_verify_core(signature, public_key, prehash, 64, 1, context, context_len) & 1);
}
