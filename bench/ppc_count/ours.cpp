// Our primitives on each of their back ends, as the ppc view counts them.
// The back end is chosen as the library chooses it, by the capability word
// (set here before the primitive's context is made); the SHA-2 dispatchers
// always take the PowerPC form where it is built, so their two forms are
// called directly.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <span>
#include <vector>

#include "bench/opener.h"
#include "bench/ppc_count/tls_handshakes.h"
#include "bench/ppc_count/workload.h"
#include "crypto/blake2/blake2.h"
#include "crypto/chacha/chacha.h"
#include "crypto/ec/curve25519.h"
#include "crypto/ec/curve448/curve448.h"
#include "crypto/poly1305/poly1305.h"
#include "crypto/ppc_arch.h"
#include "crypto/sha/sha_local.h"
#include "tolvane/bn.h"
#include "tolvane/dh.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"
#include "tolvane/md5.h"
#include "tolvane/rand.h"
#include "tolvane/rsa.h"
#include "tolvane/sha.h"

namespace ppc_count {
namespace {

// Runs the library's own primitives as workloads, with a row for each back end where there is a
// choice. Most functions with a choice take the capability word as a template argument and store
// it before making a context; zero, the value here, claims no processor feature and so selects the
// portable code. The word is global and is not restored, so a function that depends on it sets it
// for itself. As the argument is bytes or rounds according to the row's unit, work done before a
// loop does not grow with the count. main joins this table with the handshake rows and passes both
// to count_main.
constexpr std::uint32_t portable_word = 0;

// ChaCha20_ctr32 takes the key and counter block as 32-bit words, not bytes, so this does the
// conversion a higher-level call would do. The word is stored first, before the cipher is called.
template <std::uint32_t Word>
void chacha20(std::size_t bytes) {
  *TOLVANE_ppccap_P = Word;
  // Builds the word from single bytes, so the result is the same on a big-endian processor: 01 02
  // 03 04 gives 0x04030201. Each byte is widened to 32 unsigned bits before its shift, as a
  // promoted int could not hold a byte of 0x80 or more shifted by 24.
  auto little_endian = [](const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
  };
  std::uint32_t key_words[8];
  for (int i = 0; i < 8; ++i) key_words[i] = little_endian(key().data() + 4 * i);
  // Block counter 1 and the first 12 nonce bytes, as the peers take them.
  std::uint32_t counter[4] = {1};
  // Nonce bytes 0 to 3 go to counter[1], 4 to 7 to counter[2] and 8 to 11 to counter[3];
  // counter[0] keeps the block number.
  for (int i = 0; i < 3; ++i) counter[i + 1] = little_endian(nonce().data() + 4 * i);
  ChaCha20_ctr32(output().data(), input().data(), bytes, key_words, counter);
}

// The word must be in place before Poly1305_Init, where the back end is chosen. The 32-byte key is
// used directly as the one-time key, half multiplier and half final addend, so no cipher call is
// mixed into the count.
template <std::uint32_t Word>
void poly1305(std::size_t bytes) {
  *TOLVANE_ppccap_P = Word;
  POLY1305 ctx;
  unsigned char mac[16];
  Poly1305_Init(&ctx, key().data());
  Poly1305_Update(&ctx, input().data(), bytes);
  Poly1305_Final(&ctx, mac);
}

// One EVP encryption of the whole input, without padding; with gcm_aad, the
// input goes in as additional data only, which is GHASH alone.
void evp_encrypt(const EVP_CIPHER* cipher, std::size_t bytes, bool gcm_aad) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  EVP_EncryptInit_ex(ctx, cipher, nullptr, key().data(), nonce().data());
  // Without this CBC would add a whole block to an input that already ends on a block boundary,
  // 1024 bytes becoming 1040. In return, bytes must be a multiple of 16 for CBC. The setting has
  // no effect on GCM.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  // A null output pointer is how EVP marks additional data for an AEAD cipher. The length
  // parameter is an int, so bytes must not exceed INT_MAX.
  EVP_EncryptUpdate(ctx, gcm_aad ? nullptr : output().data(), &len, input().data(),
                    static_cast<int>(bytes));
  // For GCM this step completes the tag. With padding off it writes no data, so pointing it at the
  // start of output() leaves the ciphertext as it is.
  EVP_EncryptFinal_ex(ctx, output().data(), &len);
  EVP_CIPHER_CTX_free(ctx);
}

// Each instance fixes one capability word, so the table can list the same cipher once per back
// end. The store comes before evp_encrypt because the implementation is picked when the cipher is
// initialised.
template <std::uint32_t Word>
void aes128_cbc(std::size_t bytes) {
  *TOLVANE_ppccap_P = Word;
  evp_encrypt(EVP_aes_128_cbc(), bytes, false);
}

template <std::uint32_t Word>
void aes128_gcm(std::size_t bytes) {
  *TOLVANE_ppccap_P = Word;
  evp_encrypt(EVP_aes_128_gcm(), bytes, false);
}

// The small calls of a record: key and nonce set, 13 bytes of additional
// data, 16 bytes encrypted and the tag, with a context made once.
template <std::uint32_t Word>
void aes128_gcm_setup(std::size_t operations) {
  *TOLVANE_ppccap_P = Word;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  unsigned char tag[16];
  for (std::size_t i = 0; i < operations; ++i) {
    // The key is passed in every round, not just the nonce, so that the key's own set-up is part
    // of each counted operation.
    EVP_EncryptInit_ex(ctx, EVP_aes_128_gcm(), nullptr, key().data(), nonce().data());
    EVP_EncryptUpdate(ctx, nullptr, &len, message(13).data(), 13);
    EVP_EncryptUpdate(ctx, output().data(), &len, input().data(), 16);
    // The tag can be read only after the final step has succeeded, hence the order of the two
    // tests. Either failure aborts, so a run that ends normally has completed every round.
    if (EVP_EncryptFinal_ex(ctx, output().data(), &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag) != 1)
      std::abort();
  }
  EVP_CIPHER_CTX_free(ctx);
}

// CCM with a 12-byte nonce and a 16-byte tag; the message length goes in
// first, as the mode asks.
template <std::uint32_t Word>
void aes128_ccm_setup(std::size_t operations) {
  *TOLVANE_ppccap_P = Word;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  unsigned char tag[16];
  for (std::size_t i = 0; i < operations; ++i) {
    // This first call selects the cipher alone. The nonce and tag lengths shape CCM's first block
    // and have to be known before the key and nonce are given, which the second init call does.
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ccm(), nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr);
    // With a null pointer this sets just the tag length; when encrypting there is no tag to supply
    // yet.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 16, nullptr);
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, key().data(), nonce().data());
    // Both pointers null with a length of 16 announces the size of the message. It has to precede
    // the additional data, because that size is in the first block authenticated, and it must
    // equal the length encrypted below.
    EVP_EncryptUpdate(ctx, nullptr, &len, nullptr, 16);
    EVP_EncryptUpdate(ctx, nullptr, &len, message(13).data(), 13);
    EVP_EncryptUpdate(ctx, output().data(), &len, input().data(), 16);
    if (EVP_EncryptFinal_ex(ctx, output().data(), &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag) != 1)
      std::abort();
  }
  EVP_CIPHER_CTX_free(ctx);
}

// The generator's first call seeds it in both runs, so the view counts
// the calls after it: 32 bytes, a key's worth, as a handshake asks. The
// generator's cipher is the one the library chose when it made the
// generator.
void rand_bytes_32(std::size_t operations) {
  if (RAND_bytes(output().data(), 32) != 1) std::abort();
  for (std::size_t i = 0; i < operations; ++i) {
    if (RAND_bytes(output().data(), 32) != 1) std::abort();
  }
}

// Fixes the portable word itself, so GHASH has one row and needs no template argument. The tag is
// still finished at the end, which adds a small cost that does not depend on bytes.
void ghash(std::size_t bytes) {
  *TOLVANE_ppccap_P = portable_word;
  evp_encrypt(EVP_aes_128_gcm(), bytes, true);
}

// Feeds whole blocks straight to the compression function, starting from the initial state that
// SHA256_Init stores in ctx.h. No padding or final block is processed, and a remainder is dropped:
// 1000 bytes make 1000 / 64 = 15 blocks, or 960 bytes.
template <sha256_block_fn Block>
void sha256(std::size_t bytes) {
  SHA256_CTX ctx;
  SHA256_Init(&ctx);
  Block(ctx.h, input().data(), bytes / SHA256_CBLOCK);
}

// As for SHA-256, the third argument of Block counts blocks, not bytes. Blocks are 128 bytes here,
// so 1000 bytes make 7 blocks and the last 104 are left out.
template <sha512_block_fn Block>
void sha512(std::size_t bytes) {
  SHA512_CTX ctx;
  SHA512_Init(&ctx);
  Block(ctx.h, input().data(), bytes / SHA512_CBLOCK);
}

// Md is the getter, not the digest object, because a function address can be a template argument
// while the object is known only at run time. md has room for the largest digest, so one body
// serves every instance.
template <const EVP_MD* (*Md)()>
void evp_digest(std::size_t bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  EVP_Digest(input().data(), bytes, md, nullptr, Md(), nullptr);
}

void blake2b(std::size_t bytes) {
  BLAKE2B_CTX ctx;
  unsigned char md[64];
  BLAKE2b_Init(&ctx);
  BLAKE2b_Update(&ctx, input().data(), bytes);
  BLAKE2b_Final(md, &ctx);
}

// Holds the shared 2048-bit operands as library numbers, with a scratch context and a place for
// results. The object owns all five and frees them, so a function that hands one to an owner
// elsewhere must give a copy, as dh_agreement does with the modulus.
struct bignums {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* modulus = from(bignum_operands().modulus);
  BIGNUM* base = from(bignum_operands().base);
  BIGNUM* exponent = from(bignum_operands().exponent);
  BIGNUM* result = BN_new();

  static BIGNUM* from(std::span<const unsigned char> bytes) {
    return BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr);
  }
  ~bignums() {
    BN_free(result);
    BN_free(exponent);
    BN_free(base);
    BN_free(modulus);
    BN_CTX_free(ctx);
  }
};

// The modulus serves merely as a second full-size factor; nothing is reduced. The product can
// reach 4096 bits and goes into the same result each round, so its storage can be reused.
void bn_product(std::size_t operations) {
  bignums n;
  for (std::size_t i = 0; i < operations; ++i) BN_mul(n.result, n.base, n.modulus, n.ctx);
}

void bn_exponentiation(std::size_t operations) {
  bignums n;
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  // The Montgomery values for the modulus are computed once here and passed in. Given a null
  // context instead, the exponentiation would derive them again in every round. The method needs
  // an odd modulus.
  BN_MONT_CTX_set(mont, n.modulus, n.ctx);
  for (std::size_t i = 0; i < operations; ++i) {
    BN_mod_exp_mont_consttime(n.result, n.base, n.exponent, n.modulus, n.ctx, mont);
  }
  BN_MONT_CTX_free(mont);
}

// A key on a built-in prime curve from the shared private scalar (reduced
// modulo the order), and the point of the shared peer scalar.
struct ec_keys {
  // key and peer_point are owned and freed by the destructor. bytes is the field size, which also
  // sets the length of the scalars, the digest and the shared secret.
  EC_KEY* key;
  EC_POINT* peer_point;
  std::size_t bytes;

  explicit ec_keys(int nid) : key(EC_KEY_new_by_curve_name(nid)) {
    const EC_GROUP* group = EC_KEY_get0_group(key);
    // Rounds the degree up to whole bytes: 256 gives 32, 384 gives 48, and a degree of 521 would
    // give 66.
    bytes = static_cast<std::size_t>((EC_GROUP_get_degree(group) + 7) / 8);
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* d = scalar(private_scalar(bytes), group, ctx);
    BIGNUM* e = scalar(peer_scalar(bytes), group, ctx);
    EC_POINT* pub = EC_POINT_new(group);
    // With the point and its factor null, EC_POINT_mul computes d times the group's generator,
    // which is the public key for d. The peer's point is made the same way from e.
    EC_POINT_mul(group, pub, d, nullptr, nullptr, ctx);
    // The key keeps its own copies of the scalar and the point, which is why d and pub are still
    // freed below.
    EC_KEY_set_private_key(key, d);
    EC_KEY_set_public_key(key, pub);
    peer_point = EC_POINT_new(group);
    EC_POINT_mul(group, peer_point, e, nullptr, nullptr, ctx);
    EC_POINT_free(pub);
    BN_free(e);
    BN_free(d);
    BN_CTX_free(ctx);
  }
  ~ec_keys() {
    EC_POINT_free(peer_point);
    EC_KEY_free(key);
  }
  // Returns a new number that the caller must free. BN_nnmod brings it into the range 0 to order -
  // 1, so shared bytes that exceed the order still give a usable scalar.
  static BIGNUM* scalar(std::span<const unsigned char> bytes, const EC_GROUP* group, BN_CTX* ctx) {
    BIGNUM* n = BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr);
    BN_nnmod(n, n, EC_GROUP_get0_order(group), ctx);
    return n;
  }
};

// ECDSA_do_sign returns a newly allocated signature, so each round frees it at once; allocation
// and release are thus part of the count. The shared message is signed as if it were a digest, as
// long as the curve's field.
template <int Nid>
void ecdsa_sign(std::size_t operations) {
  ec_keys k(Nid);
  const auto digest = message(k.bytes);
  for (std::size_t i = 0; i < operations; ++i)
    ECDSA_SIG_free(ECDSA_do_sign(digest.data(), static_cast<int>(digest.size()), k.key));
}

// The signature is made once and checked in each round. Aborting on any result but 1 covers both a
// mismatch and an error.
template <int Nid>
void ecdsa_verify(std::size_t operations) {
  ec_keys k(Nid);
  const auto digest = message(k.bytes);
  ECDSA_SIG* sig = ECDSA_do_sign(digest.data(), static_cast<int>(digest.size()), k.key);
  for (std::size_t i = 0; i < operations; ++i)
    if (ECDSA_do_verify(digest.data(), static_cast<int>(digest.size()), sig, k.key) != 1)
      std::abort();
  ECDSA_SIG_free(sig);
}

// With no derivation function given, the result is the raw x coordinate of the shared point,
// k.bytes long, so no hash is included in the count.
template <int Nid>
void ecdh(std::size_t operations) {
  ec_keys k(Nid);
  for (std::size_t i = 0; i < operations; ++i)
    ECDH_compute_key(output().data(), k.bytes, k.peer_point, k.key, nullptr);
}

// The Montgomery function and Edwards signatures of one curve, with their
// sizes, so that the rows of both curves run the same code.
struct curve25519_calls {
  // The signature is two 32-byte halves. These constants size the local arrays in the templates
  // below, so they must agree with what the wrapped functions write.
  static constexpr std::size_t scalar = 32, edwards_key = 32, signature = 64;
  static void x_public(std::uint8_t* pub, const std::uint8_t* priv) {
    X25519_public_from_private(pub, priv);
  }
  static void x(std::uint8_t* out, const std::uint8_t* priv, const std::uint8_t* peer) {
    X25519(out, priv, peer);
  }
  static void ed_public(std::uint8_t* pub, const std::uint8_t* priv) {
    ED25519_public_from_private(pub, priv);
  }
  static void sign(std::uint8_t* sig, std::span<const unsigned char> msg, const std::uint8_t* pub,
                   const std::uint8_t* priv) {
    ED25519_sign(sig, msg.data(), msg.size(), pub, priv);
  }
  static int verify(std::span<const unsigned char> msg, const std::uint8_t* sig,
                    const std::uint8_t* pub) {
    return ED25519_verify(msg.data(), msg.size(), sig, pub);
  }
};

struct curve448_calls {
  // Ed448 keys take one byte more than X448 scalars, and a signature is two 57-byte halves, 114 in
  // all. This is why scalar and edwards_key are separate constants although they are equal for the
  // other curve.
  static constexpr std::size_t scalar = 56, edwards_key = 57, signature = 114;
  static void x_public(std::uint8_t* pub, const std::uint8_t* priv) {
    X448_public_from_private(pub, priv);
  }
  static void x(std::uint8_t* out, const std::uint8_t* priv, const std::uint8_t* peer) {
    X448(out, priv, peer);
  }
  static void ed_public(std::uint8_t* pub, const std::uint8_t* priv) {
    ED448_public_from_private(pub, priv);
  }
  static void sign(std::uint8_t* sig, std::span<const unsigned char> msg, const std::uint8_t* pub,
                   const std::uint8_t* priv) {
    // The null pointer and 0 pass an empty context string. It is mixed into the signature's hash,
    // so verify has to pass the same one.
    ED448_sign(sig, msg.data(), msg.size(), pub, priv, nullptr, 0);
  }
  static int verify(std::span<const unsigned char> msg, const std::uint8_t* sig,
                    const std::uint8_t* pub) {
    return ED448_verify(msg.data(), msg.size(), sig, pub, nullptr, 0);
  }
};

// Curve supplies sizes and static functions and is never instantiated. The peer's public value is
// made once, leaving one multiplication of it by the private scalar in each round.
template <class Curve>
void montgomery(std::size_t operations) {
  std::uint8_t peer[Curve::scalar];
  Curve::x_public(peer, peer_scalar(Curve::scalar).data());
  for (std::size_t i = 0; i < operations; ++i)
    Curve::x(output().data(), private_scalar(Curve::scalar).data(), peer);
}

template <class Curve>
void edwards_sign(std::size_t operations) {
  std::uint8_t pub[Curve::edwards_key], sig[Curve::signature];
  // Only the pointer is kept from the returned span, so the shared bytes must stay in place for
  // the whole loop.
  const std::uint8_t* priv = private_scalar(Curve::edwards_key).data();
  Curve::ed_public(pub, priv);
  for (std::size_t i = 0; i < operations; ++i) Curve::sign(sig, message(64), pub, priv);
}

// Key and signature are prepared once, then each round repeats the same check. An unexpected
// result aborts, so rejections are never counted as verifications.
template <class Curve>
void edwards_verify(std::size_t operations) {
  std::uint8_t pub[Curve::edwards_key], sig[Curve::signature];
  const std::uint8_t* priv = private_scalar(Curve::edwards_key).data();
  Curve::ed_public(pub, priv);
  Curve::sign(sig, message(64), pub, priv);
  for (std::size_t i = 0; i < operations; ++i)
    if (Curve::verify(message(64), sig, pub) != 1) std::abort();
}

void rsa_sign(std::size_t operations) {
  const auto der = rsa_2048_der();
  // The parser advances the pointer it is given past the bytes read, so it gets a separate
  // variable.
  const unsigned char* p = der.data();
  RSA* rsa = d2i_RSAPrivateKey(nullptr, &p, static_cast<long>(der.size()));
  if (rsa == nullptr) std::abort();
  unsigned int length = 0;
  for (std::size_t i = 0; i < operations; ++i)
    RSA_sign(NID_sha256, message(32).data(), 32, output().data(), &length, rsa);
  RSA_free(rsa);
}

// The agreement over the 2048-bit operands: g^x with x the top bits of the
// shared exponent, then the peer's value (the shared base) to x.
void dh_agreement(std::size_t operations) {
  bignums n;
  // Rounds up to whole bytes, and the shift below drops the excess low bits. If the length were
  // 225 bits, 29 bytes or 232 bits would be read and shifted right by 7, leaving the top 225.
  constexpr int exponent_bytes = static_cast<int>((dh_exponent_bits + 7) / 8);
  BIGNUM* x = BN_bin2bn(bignum_operands().exponent.data(), exponent_bytes, nullptr);
  BN_rshift(x, x, exponent_bytes * 8 - static_cast<int>(dh_exponent_bits));
  BIGNUM* g = BN_new();
  BN_set_word(g, 2);
  DH* dh = DH_new();
  // The set0 calls take ownership of what they are given. The modulus is therefore duplicated,
  // since n frees its own, while g and x are released through DH_free and must not be freed here.
  DH_set0_pqg(dh, BN_dup(n.modulus), nullptr, g);
  DH_set0_key(dh, nullptr, x);
  // As the private value is already set, this only computes the public one, g^x. It stands before
  // the loop, so a counted round is the single exponentiation of the peer's value.
  if (DH_generate_key(dh) != 1) std::abort();
  for (std::size_t i = 0; i < operations; ++i)
    if (DH_compute_key(output().data(), n.base, dh) <= 0) std::abort();
  DH_free(dh);
}

// The view keeps a primitive's rows together, in the order it first meets
// the primitive.
constexpr workload workloads[] = {
    {"ChaCha20", "int", unit::byte, chacha20<portable_word>},
    {"Poly1305", "int", unit::byte, poly1305<portable_word>},
    {"AES-128-CBC encrypt", "portable", unit::byte, aes128_cbc<portable_word>},
    {"AES-128-GCM encrypt", "portable", unit::byte, aes128_gcm<portable_word>},
    {"GHASH", "4bit", unit::byte, ghash},
    {"AES-128-GCM set-up, 16 bytes", "portable", unit::operation, aes128_gcm_setup<portable_word>},
    {"AES-128-CCM set-up, 16 bytes", "portable", unit::operation, aes128_ccm_setup<portable_word>},
    {"RAND_bytes (32 bytes)", "ctr-drbg", unit::operation, rand_bytes_32},
    {"SHA-256", "portable", unit::byte, sha256<sha256_block_portable>},
    {"SHA-512", "portable", unit::byte, sha512<sha512_block_portable>},
    {"SHA3-256", "portable", unit::byte, evp_digest<EVP_sha3_256>},
    {"SHA-1", "portable", unit::byte, evp_digest<EVP_sha1>},
    {"MD5", "portable", unit::byte, evp_digest<EVP_md5>},
    {"BLAKE2b-512", "portable", unit::byte, blake2b},
    {"2048-bit product", "portable", unit::operation, bn_product},
    {"2048-bit exponentiation (constant time)", "portable", unit::operation, bn_exponentiation},
    {"ECDSA P-256 sign", "portable", unit::operation, ecdsa_sign<NID_prime256v1>},
    {"ECDSA P-256 verify", "portable", unit::operation, ecdsa_verify<NID_prime256v1>},
    {"ECDH P-256", "portable", unit::operation, ecdh<NID_prime256v1>},
    {"ECDSA P-384 sign", "portable", unit::operation, ecdsa_sign<NID_secp384r1>},
    {"ECDSA P-384 verify", "portable", unit::operation, ecdsa_verify<NID_secp384r1>},
    {"ECDH P-384", "portable", unit::operation, ecdh<NID_secp384r1>},
    {"X25519", "portable", unit::operation, montgomery<curve25519_calls>},
    {"Ed25519 sign", "portable", unit::operation, edwards_sign<curve25519_calls>},
    {"Ed25519 verify", "portable", unit::operation, edwards_verify<curve25519_calls>},
    {"X448", "portable", unit::operation, montgomery<curve448_calls>},
    {"Ed448 sign", "portable", unit::operation, edwards_sign<curve448_calls>},
    {"Ed448 verify", "portable", unit::operation, edwards_verify<curve448_calls>},
    {"RSA-2048 sign (SHA-256)", "portable", unit::operation, rsa_sign},
    {"DH 2048-bit agreement", "portable", unit::operation, dh_agreement},
#ifdef QZ_PPC_ASM
    {"ChaCha20", "vmx", unit::byte, chacha20<PPC_ALTIVEC>},
    {"Poly1305", "fpu", unit::byte, poly1305<PPC_FPU>},
    {"AES-128-CBC encrypt", "vpaes", unit::byte, aes128_cbc<PPC_ALTIVEC>},
    {"AES-128-GCM encrypt", "vpaes", unit::byte, aes128_gcm<PPC_ALTIVEC>},
    {"AES-128-GCM set-up, 16 bytes", "vpaes", unit::operation, aes128_gcm_setup<PPC_ALTIVEC>},
    {"AES-128-CCM set-up, 16 bytes", "vpaes", unit::operation, aes128_ccm_setup<PPC_ALTIVEC>},
    {"SHA-256", "ppc", unit::byte, sha256<sha256_block_ppc>},
    {"SHA-512", "ppc", unit::byte, sha512<sha512_block_ppc>},
#endif
};

}  // namespace
}  // namespace ppc_count

int main(int argc, char** argv) {
  // Declared first, so it exists before any workload runs and is destroyed after the vectors
  // below.
  opener_for_benchmark opener;
  // The fixed table is copied into a vector because the handshake rows are obtained at run time
  // and have to be joined to it. They go at the end, which keeps the primitives first in the order
  // of the view.
  std::vector<ppc_count::workload> all(std::begin(ppc_count::workloads),
                                       std::end(ppc_count::workloads));
  const auto handshakes = ppc_count::handshake_workloads();
  all.insert(all.end(), handshakes.begin(), handshakes.end());
  return ppc_count::count_main(argc, argv, all);
}
