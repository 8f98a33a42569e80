#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "crypto/modes/aes_functions.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using qz_test::bytes;
using qz_test::unhex;

// An OCB context over the portable AES with both schedules of one key.
struct aes_ocb {
  AES_KEY enc, dec;
  OCB128_CONTEXT ctx;
  explicit aes_ocb(const bytes& key, ocb128_f stream = nullptr)
      : enc(aes_modes::encryption_key(key)), dec(aes_modes::decryption_key(key)) {
    EXPECT_EQ(CRYPTO_ocb128_init(&ctx, &enc, &dec, aes_modes::encrypt_block,
                                 aes_modes::decrypt_block, stream),
              1);
  }
  ~aes_ocb() { CRYPTO_ocb128_cleanup(&ctx); }
  aes_ocb(const aes_ocb&) = delete;

  // Ciphertext followed by the tag of taglen bytes.
  bytes seal(const bytes& nonce, const bytes& aad, const bytes& plain, size_t taglen = 16) {
    EXPECT_EQ(CRYPTO_ocb128_setiv(&ctx, nonce.data(), nonce.size(), taglen), 1);
    EXPECT_EQ(CRYPTO_ocb128_aad(&ctx, aad.data(), aad.size()), 1);
    bytes out(plain.size() + taglen);
    EXPECT_EQ(CRYPTO_ocb128_encrypt(&ctx, plain.data(), out.data(), plain.size()), 1);
    EXPECT_EQ(CRYPTO_ocb128_tag(&ctx, out.data() + plain.size(), taglen), 1);
    return out;
  }

  // The plaintext and the result of finish (0 for a matching tag).
  std::pair<bytes, int> open(const bytes& nonce, const bytes& aad, const bytes& sealed,
                             size_t taglen = 16) {
    EXPECT_EQ(CRYPTO_ocb128_setiv(&ctx, nonce.data(), nonce.size(), taglen), 1);
    EXPECT_EQ(CRYPTO_ocb128_aad(&ctx, aad.data(), aad.size()), 1);
    const size_t n = sealed.size() - taglen;
    bytes out(n);
    EXPECT_EQ(CRYPTO_ocb128_decrypt(&ctx, sealed.data(), out.data(), n), 1);
    return {out, CRYPTO_ocb128_finish(&ctx, sealed.data() + n, taglen)};
  }
};

// A stream function with the per-block loop's behaviour, to drive the
// stream path: it sees the key of its direction and the prepared table.
template <bool encrypting>
void aes_ocb_stream(const unsigned char* in, unsigned char* out, size_t blocks, const void* key,
                    size_t start, unsigned char offset[16], const unsigned char l[][16],
                    unsigned char checksum[16]) {
  for (size_t i = start; i < start + blocks; ++i, in += 16, out += 16) {
    const int z = __builtin_ctzll(i);
    unsigned char x[16];
    for (int k = 0; k < 16; ++k) offset[k] ^= l[z][k];
    for (int k = 0; k < 16; ++k) x[k] = in[k] ^ offset[k];
    if (encrypting) {
      for (int k = 0; k < 16; ++k) checksum[k] ^= in[k];
      AES_encrypt(x, x, static_cast<const AES_KEY*>(key));
    } else {
      AES_decrypt(x, x, static_cast<const AES_KEY*>(key));
    }
    for (int k = 0; k < 16; ++k) out[k] = x[k] ^ offset[k];
    if (!encrypting) {
      for (int k = 0; k < 16; ++k) checksum[k] ^= out[k];
    }
  }
}

class Ocb : public qz_test::OpenerTest {};

// RFC 7253 appendix A (AES-128, 96-bit nonces) and the same cases with
// 104- to 120-bit nonces.
TEST_F(Ocb, PublishedVectors) {
  for (const char* name : {"rfc7253.txt", "test-vector-1-nonce104.txt",
                           "test-vector-1-nonce112.txt", "test-vector-1-nonce120.txt"}) {
    for (const auto& r : qz_test::nist_records(std::string("cavp/ciphers/AES/OCB3/") + name)) {
      const bytes key = unhex(r.at("Key")), nonce = unhex(r.at("Nonce"));
      const bytes aad = unhex(r.at("AAD")), plain = unhex(r.at("Plaintext"));
      const bytes sealed = unhex(r.at("Ciphertext"));
      aes_ocb ocb(key);
      EXPECT_EQ(ocb.seal(nonce, aad, plain), sealed) << name << " COUNT " << r.at("COUNT");
      const auto [back, status] = ocb.open(nonce, aad, sealed);
      EXPECT_EQ(back, plain) << name << " COUNT " << r.at("COUNT");
      EXPECT_EQ(status, 0) << name << " COUNT " << r.at("COUNT");
    }
  }
}

// The iterated check of RFC 7253 appendix A over every key size and tag
// length: 384 messages of up to 127 bytes, then one over their 22 KB of
// output as additional data, which grows the L table.
TEST_F(Ocb, Rfc7253IteratedCheck) {
  const struct {
    size_t key_bytes, taglen;
    const char* result;
  } cases[] = {
      {16, 16, "67e944d23256c5e0b6c61fa22fdf1ea2"},
      {24, 16, "f673f2c3e7174aae7bae986ca9f29e17"},
      {32, 16, "d90eb8e9c977c88b79dd793d7ffa161c"},
      {16, 12, "77a3d8e73589158d25d01209"},
      {24, 12, "05d56ead2752c86be6932c5e"},
      {32, 12, "5458359ac23b0cba9e6330dd"},
      {16, 8, "192c9b7bd90ba06a"},
      {24, 8, "0066bc6e0ef34e24"},
      {32, 8, "7d4ea5d445501cbe"},
  };
  auto nonce_of = [](unsigned n) {
    bytes nonce(12);
    for (int i = 0; i < 4; ++i) nonce[11 - i] = static_cast<unsigned char>(n >> (8 * i));
    return nonce;
  };
  for (const auto& c : cases) {
    bytes key(c.key_bytes);
    key.back() = static_cast<unsigned char>(c.taglen * 8);
    aes_ocb ocb(key);
    bytes all;
    for (unsigned i = 0; i < 128; ++i) {
      const bytes s(i);
      for (const bytes& piece : {ocb.seal(nonce_of(3 * i + 1), s, s, c.taglen),
                                 ocb.seal(nonce_of(3 * i + 2), {}, s, c.taglen),
                                 ocb.seal(nonce_of(3 * i + 3), s, {}, c.taglen)}) {
        all.insert(all.end(), piece.begin(), piece.end());
      }
    }
    EXPECT_EQ(ocb.seal(nonce_of(385), all, {}, c.taglen), unhex(c.result))
        << c.key_bytes << "/" << c.taglen;
  }
}

TEST_F(Ocb, NonceAndTagLengths) {
  aes_ocb ocb(unhex("000102030405060708090a0b0c0d0e0f"));
  const bytes nonce(16, 0x11);
  // Bad lengths change nothing: the message under way continues.
  ASSERT_EQ(CRYPTO_ocb128_setiv(&ocb.ctx, nonce.data(), 12, 16), 1);
  const OCB128_CONTEXT before = ocb.ctx;
  for (auto [n, t] : {std::pair<size_t, size_t>{0, 16}, {16, 16}, {12, 0}, {12, 17}}) {
    EXPECT_EQ(CRYPTO_ocb128_setiv(&ocb.ctx, nonce.data(), n, t), -1) << n << " " << t;
  }
  EXPECT_EQ(std::memcmp(&before, &ocb.ctx, sizeof before), 0);
  // A 15-byte nonce and a 16-byte tag: the tag-length bits are 0 and the
  // separator bit lands in byte 0.
  EXPECT_EQ(CRYPTO_ocb128_setiv(&ocb.ctx, nonce.data(), 15, 16), 1);
  unsigned char tag[17];
  for (size_t bad : {size_t{0}, size_t{17}}) {
    EXPECT_EQ(CRYPTO_ocb128_tag(&ocb.ctx, tag, bad), -1);
    EXPECT_EQ(CRYPTO_ocb128_finish(&ocb.ctx, tag, bad), -1);
  }
}

// Any changed bit of ciphertext, additional data or tag makes finish
// answer 1.
TEST_F(Ocb, FinishDetectsEveryChange) {
  aes_ocb ocb(unhex("000102030405060708090a0b0c0d0e0f"));
  const bytes nonce = unhex("bbaa99887766554433221107"), aad = unhex("000102030405060708090a0b");
  bytes plain(40);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i);
  const bytes sealed = ocb.seal(nonce, aad, plain);
  for (size_t bit = 0; bit < 8 * sealed.size(); bit += 13) {
    bytes changed = sealed;
    changed[bit / 8] ^= static_cast<unsigned char>(1 << (bit % 8));
    EXPECT_EQ(ocb.open(nonce, aad, changed).second, 1) << bit;
  }
  for (size_t bit = 0; bit < 8 * aad.size(); bit += 7) {
    bytes changed = aad;
    changed[bit / 8] ^= static_cast<unsigned char>(1 << (bit % 8));
    EXPECT_EQ(ocb.open(nonce, changed, sealed).second, 1) << bit;
  }
  EXPECT_EQ(ocb.open(nonce, aad, sealed).second, 0);
}

// Calls of whole blocks continue a message; a call that ends in a partial
// block closes it, so 40 + 60 is not 100. The stream path gives the bytes
// of the block loop.
TEST_F(Ocb, SplitCallsAndStreamPath) {
  const bytes key = unhex("000102030405060708090a0b0c0d0e0f");
  const bytes nonce = unhex("bbaa99887766554433221101");
  bytes plain(100);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(3 * i);
  aes_ocb reference(key);
  const bytes whole = reference.seal(nonce, plain, plain);

  auto split = [&](aes_ocb& ocb, size_t first) {
    CRYPTO_ocb128_setiv(&ocb.ctx, nonce.data(), nonce.size(), 16);
    CRYPTO_ocb128_aad(&ocb.ctx, plain.data(), 48);
    CRYPTO_ocb128_aad(&ocb.ctx, plain.data() + 48, 52);
    bytes out(116);
    CRYPTO_ocb128_encrypt(&ocb.ctx, plain.data(), out.data(), first);
    CRYPTO_ocb128_encrypt(&ocb.ctx, plain.data() + first, out.data() + first, 100 - first);
    CRYPTO_ocb128_tag(&ocb.ctx, out.data() + 100, 16);
    return out;
  };
  aes_ocb ocb(key);
  EXPECT_EQ(split(ocb, 48), whole);
  EXPECT_NE(split(ocb, 40), whole);

  aes_ocb streamed_enc(key, aes_ocb_stream<true>);
  EXPECT_EQ(streamed_enc.seal(nonce, plain, plain), whole);
  EXPECT_EQ(split(streamed_enc, 48), whole);
  aes_ocb streamed_dec(key, aes_ocb_stream<false>);
  const auto [back, status] = streamed_dec.open(nonce, plain, whole);
  EXPECT_EQ(back, plain);
  EXPECT_EQ(status, 0);
}

// 32 whole blocks need L_5: the table grows from 5 to 9 entries once, and
// the stream path grows it before its call.
TEST_F(Ocb, TableGrowsInStepsOfFour) {
  const bytes key = unhex("000102030405060708090a0b0c0d0e0f");
  const bytes nonce(12, 0x01), plain(32 * 16, 0x5c);
  for (ocb128_f stream : {ocb128_f{}, ocb128_f{aes_ocb_stream<true>}}) {
    aes_ocb ocb(key, stream);
    EXPECT_EQ(ocb.ctx.max_l_index, 5u);
    const bytes first = ocb.seal(nonce, {}, bytes(31 * 16, 0x5c));
    EXPECT_EQ(ocb.ctx.max_l_index, 5u);
    const bytes sealed = ocb.seal(nonce, {}, plain);
    EXPECT_EQ(ocb.ctx.max_l_index, 9u);
    EXPECT_EQ(ocb.ctx.l_index, 5u);
    EXPECT_EQ(ocb.seal(nonce, {}, plain), sealed);
    EXPECT_EQ(ocb.ctx.max_l_index, 9u);
    if (stream != nullptr) continue;  // built for encryption only
    const auto [back, status] = ocb.open(nonce, {}, sealed);
    EXPECT_EQ(back, plain);
    EXPECT_EQ(status, 0);
  }
}

// A copy made in the middle of a message has a table of its own and ends
// with the same tag.
TEST_F(Ocb, CopyInTheMiddleOfAMessage) {
  aes_ocb ocb(unhex("000102030405060708090a0b0c0d0e0f"));
  const bytes nonce(12, 0x33), plain(64, 0x44);
  CRYPTO_ocb128_setiv(&ocb.ctx, nonce.data(), nonce.size(), 16);
  bytes out(64), copy_out(64);
  CRYPTO_ocb128_encrypt(&ocb.ctx, plain.data(), out.data(), 32);
  OCB128_CONTEXT copy;
  ASSERT_EQ(CRYPTO_ocb128_copy_ctx(&copy, &ocb.ctx, nullptr, nullptr), 1);
  EXPECT_NE(copy.l, ocb.ctx.l);
  CRYPTO_ocb128_encrypt(&ocb.ctx, plain.data() + 32, out.data() + 32, 32);
  CRYPTO_ocb128_encrypt(&copy, plain.data() + 32, copy_out.data() + 32, 32);
  unsigned char tag[16], copy_tag[16];
  CRYPTO_ocb128_tag(&ocb.ctx, tag, 16);
  CRYPTO_ocb128_tag(&copy, copy_tag, 16);
  EXPECT_EQ(bytes(out.begin() + 32, out.end()), bytes(copy_out.begin() + 32, copy_out.end()));
  EXPECT_EQ(bytes(tag, tag + 16), bytes(copy_tag, copy_tag + 16));
  CRYPTO_ocb128_cleanup(&copy);
  CRYPTO_ocb128_cleanup(nullptr);
}

// Hooks that refuse every allocation and reallocation while failing is set.
bool failing = false;
void* maybe_malloc(size_t size, const char*, int) { return failing ? nullptr : std::malloc(size); }
void* maybe_realloc(void* block, size_t size, const char*, int) {
  return failing ? nullptr : std::realloc(block, size);
}
void plain_free(void* block, const char*, int) { std::free(block); }

// Allocation failures: init and copy report "malloc failure", new gives
// null, and a table that cannot grow stops the call with the block
// counters and the table as they were.
TEST_F(Ocb, AllocationFailures) {
  ASSERT_EQ(CRYPTO_set_mem_functions(maybe_malloc, maybe_realloc, plain_free), 1);
  // The error queue exists before allocations fail.
  ERR_put_error(ERR_LIB_CRYPTO, 0, 0, __FILE__, __LINE__);
  ERR_clear_error();
  const bytes key = unhex("000102030405060708090a0b0c0d0e0f");
  AES_KEY enc = aes_modes::encryption_key(key), dec = aes_modes::decryption_key(key);

  OCB128_CONTEXT ctx;
  failing = true;
  EXPECT_EQ(CRYPTO_ocb128_init(&ctx, &enc, &dec, aes_modes::encrypt_block, aes_modes::decrypt_block,
                               nullptr),
            0);
  EXPECT_EQ(ERR_get_error(),
            ERR_PACK(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_OCB128_INIT, ERR_R_MALLOC_FAILURE));
  EXPECT_EQ(
      CRYPTO_ocb128_new(&enc, &dec, aes_modes::encrypt_block, aes_modes::decrypt_block, nullptr),
      nullptr);
  EXPECT_EQ(ERR_get_error(), 0u);

  failing = false;
  ASSERT_EQ(CRYPTO_ocb128_init(&ctx, &enc, &dec, aes_modes::encrypt_block, aes_modes::decrypt_block,
                               nullptr),
            1);
  OCB128_CONTEXT copy;
  failing = true;
  EXPECT_EQ(CRYPTO_ocb128_copy_ctx(&copy, &ctx, nullptr, nullptr), 0);
  EXPECT_EQ(copy.l, nullptr);
  EXPECT_EQ(ERR_get_error(),
            ERR_PACK(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_OCB128_COPY_CTX, ERR_R_MALLOC_FAILURE));

  const bytes nonce(12, 0x01), plain(32 * 16, 0x5c);
  bytes out(plain.size());
  CRYPTO_ocb128_setiv(&ctx, nonce.data(), nonce.size(), 16);
  EXPECT_EQ(CRYPTO_ocb128_encrypt(&ctx, plain.data(), out.data(), plain.size()), 0);
  EXPECT_EQ(CRYPTO_ocb128_aad(&ctx, plain.data(), plain.size()), 0);
  EXPECT_EQ(ctx.sess.blocks_processed, 0u);
  EXPECT_EQ(ctx.sess.blocks_hashed, 0u);
  EXPECT_EQ(ctx.max_l_index, 5u);
  EXPECT_EQ(ERR_get_error(), 0u);
  failing = false;
  CRYPTO_ocb128_cleanup(&ctx);
}

}  // namespace
