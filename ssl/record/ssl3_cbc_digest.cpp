// The record HMAC of a CBC record whose MAC and padding lengths are secret,
// computed over the raw block functions so that the blocks hashed, and the
// memory read, depend only on the public total length.
#include <cstring>

#include "ssl/record/record_ct.h"
#include "ssl/record/record_prot.h"
#include "tolvane/crypto.h"
#include "tolvane/md5.h"
#include "tolvane/objects.h"
#include "tolvane/sha.h"

namespace {

// Builds the HMAC by selecting with masks where an ordinary hash would branch on the message end.
// ssl3_cbc_digest_record looks up the context's digest in raw_digests and hashes the leading
// blocks that no padding length can alter. It then assembles each remaining block byte by byte,
// masking in the terminator and the bit length. The chaining state is extracted after each of
// these blocks, and a mask keeps only the one that follows the true last block. An ordinary EVP
// digest finishes the outer pass.
constexpr std::size_t header_length = 13;
constexpr std::size_t max_block = 128;
// Keeps the bit count within the four bytes written to the length field: 8 * 1048576 is 8388608,
// far below 2^32.
constexpr std::size_t max_total = 1048576;

union raw_state {
  MD5_CTX md5;
  SHA_CTX sha1;
  SHA256_CTX sha256;
  SHA512_CTX sha512;
};

void put_be32(unsigned char* out, const std::uint32_t* words, int n) {
  for (int i = 0; i < n; ++i) {
    out[4 * i] = static_cast<unsigned char>(words[i] >> 24);
    out[4 * i + 1] = static_cast<unsigned char>(words[i] >> 16);
    out[4 * i + 2] = static_cast<unsigned char>(words[i] >> 8);
    out[4 * i + 3] = static_cast<unsigned char>(words[i]);
  }
}

// The chaining state after the blocks so far, without any padding.
void md5_state(const raw_state& st, unsigned char* out) {
  // MD5 writes its words least significant byte first, so 0x67452301 comes out as 01 23 45 67; the
  // SHA functions below do the reverse.
  for (int i = 0; i < 4; ++i) {
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<unsigned char>(st.md5.h[i] >> (8 * b));
  }
}
void sha1_state(const raw_state& st, unsigned char* out) { put_be32(out, st.sha1.h, 5); }
void sha256_state(const raw_state& st, unsigned char* out) { put_be32(out, st.sha256.h, 8); }
void sha512_state(const raw_state& st, unsigned char* out) {
  for (int i = 0; i < 8; ++i) {
    for (int b = 0; b < 8; ++b) {
      out[8 * i + b] = static_cast<unsigned char>(st.sha512.h[i] >> (56 - 8 * b));
    }
  }
}

void md5_init(raw_state& st) { MD5_Init(&st.md5); }
void sha1_init(raw_state& st) { SHA1_Init(&st.sha1); }
void sha224_init(raw_state& st) { SHA224_Init(&st.sha256); }
void sha256_init(raw_state& st) { SHA256_Init(&st.sha256); }
void sha384_init(raw_state& st) { SHA384_Init(&st.sha512); }
void sha512_init(raw_state& st) { SHA512_Init(&st.sha512); }
// Each transform consumes exactly one full block and adds no padding, which leaves the terminator
// and length to the caller.
void md5_block(raw_state& st, const unsigned char* b) { MD5_Transform(&st.md5, b); }
void sha1_block(raw_state& st, const unsigned char* b) { SHA1_Transform(&st.sha1, b); }
void sha256_block(raw_state& st, const unsigned char* b) { SHA256_Transform(&st.sha256, b); }
void sha512_block(raw_state& st, const unsigned char* b) { SHA512_Transform(&st.sha512, b); }

struct raw_digest {
  int type;
  std::size_t md_size;
  std::size_t block;
  std::size_t length_field;
  bool big_endian;
  void (*init)(raw_state&);
  void (*transform)(raw_state&, const unsigned char*);
  void (*state)(const raw_state&, unsigned char*);
};

// SHA-224 and SHA-384 differ from their larger relatives only in initial state and md_size. Their
// state functions still write the full 32 or 64 bytes, so a reader must stop at md_size.
constexpr raw_digest raw_digests[] = {
    {NID_md5, 16, 64, 8, false, md5_init, md5_block, md5_state},
    {NID_sha1, 20, 64, 8, true, sha1_init, sha1_block, sha1_state},
    {NID_sha224, 28, 64, 8, true, sha224_init, sha256_block, sha256_state},
    {NID_sha256, 32, 64, 8, true, sha256_init, sha256_block, sha256_state},
    {NID_sha384, 48, 128, 16, true, sha384_init, sha512_block, sha512_state},
    {NID_sha512, 64, 128, 16, true, sha512_init, sha512_block, sha512_state},
};

const raw_digest* find_raw_digest(const EVP_MD_CTX* ctx) {
  const EVP_MD* md = EVP_MD_CTX_md(ctx);
  if (md == nullptr) return nullptr;
  int type = EVP_MD_type(md);
  for (const raw_digest& d : raw_digests) {
    if (d.type == type) return &d;
  }
  return nullptr;
}

// Everything secret the computation holds, wiped on every way out.
struct digest_scratch {
  raw_state state;
  unsigned char hmac_pad[max_block];
  unsigned char block[max_block];
  unsigned char first_block[max_block];
  unsigned char length_field[16];
  unsigned char chain[SSL3_CBC_MAX_MD_SIZE];
  unsigned char mac_out[SSL3_CBC_MAX_MD_SIZE];
  ~digest_scratch() { TOLVANE_cleanse(this, sizeof(*this)); }
};

}  // namespace

// Uses the same lookup as ssl3_cbc_digest_record, so a 1 here means that function will find the
// digest too.
int ssl3_cbc_record_digest_supported(const EVP_MD_CTX* ctx) {
  return find_raw_digest(ctx) != nullptr ? 1 : 0;
}

int ssl3_cbc_digest_record(const EVP_MD_CTX* ctx, unsigned char* md_out,
                           std::size_t* md_out_size, const unsigned char* header,
                           const unsigned char* data, std::size_t data_plus_mac_size,
                           std::size_t data_plus_mac_plus_padding_size,
                           const unsigned char* mac_secret, std::size_t mac_secret_length) {
  if (data_plus_mac_plus_padding_size >= max_total) return 0;
  const raw_digest* d = find_raw_digest(ctx);
  if (d == nullptr) {
    if (md_out_size != nullptr) *md_out_size = 0;
    return 0;
  }
  if (mac_secret_length > max_block) return 0;
  const std::size_t block = d->block;
  const std::size_t md_size = d->md_size;
  digest_scratch w;
  d->init(w.state);

  // The final blocks whose content can depend on the padding length.
  const std::size_t variance_blocks = (255 + 1 + md_size + block - 1) / block + 1;
  // The total is public. One byte comes off below because a CBC record has at least its padding
  // length byte after the MAC. With SHA-1 and 512 bytes, len is 525, max_mac_bytes 504 and
  // num_blocks 9.
  const std::size_t len = data_plus_mac_plus_padding_size + header_length;
  const std::size_t max_mac_bytes = len - md_size - 1;
  const std::size_t num_blocks = (max_mac_bytes + 1 + d->length_field + block - 1) / block;
  // Secret: where the MAC ends, which block takes the 0x80 terminator and
  // which one the bit length.
  const std::size_t mac_end_offset = data_plus_mac_size + header_length - md_size;
  // With SHA-1, an end offset of 493 gives c = 45 and puts terminator and length both in block 7.
  // An offset of 504 gives c = 56, leaving no room for the length, so index_a is 7 and index_b is
  // 8.
  const std::size_t c = mac_end_offset % block;
  const std::size_t index_a = mac_end_offset / block;
  const std::size_t index_b = (mac_end_offset + d->length_field) / block;

  std::size_t num_starting_blocks = 0;
  std::size_t k = 0;
  // For SHA-1 variance_blocks is 6, so 9 blocks leave 3 to hash directly and k starts at 192.
  // Short records keep k at 0 and go through the masked loop entirely.
  if (num_blocks > variance_blocks) {
    num_starting_blocks = num_blocks - variance_blocks;
    k = block * num_starting_blocks;
  }

  // The inner HMAC key block counts towards the bit length.
  std::size_t bits = 8 * mac_end_offset + 8 * block;
  std::memset(w.hmac_pad, 0, block);
  std::memcpy(w.hmac_pad, mac_secret, mac_secret_length);
  for (std::size_t i = 0; i < block; ++i) w.hmac_pad[i] ^= 0x36;
  d->transform(w.state, w.hmac_pad);

  std::memset(w.length_field, 0, sizeof(w.length_field));
  if (d->big_endian) {
    for (int b = 0; b < 4; ++b) {
      w.length_field[d->length_field - 4 + b] = static_cast<unsigned char>(bits >> (24 - 8 * b));
    }
  } else {
    for (int b = 0; b < 4; ++b) w.length_field[b] = static_cast<unsigned char>(bits >> (8 * b));
  }

  if (k > 0) {
    std::memcpy(w.first_block, header, header_length);
    // The 13 header bytes shift the data against the block grid: with 64-byte blocks the first
    // takes data[0] to data[50], and the next starts at data + 51.
    std::memcpy(w.first_block + header_length, data, block - header_length);
    d->transform(w.state, w.first_block);
    for (std::size_t i = 1; i < k / block; ++i) d->transform(w.state, data + block * i - header_length);
  }

  std::memset(w.mac_out, 0, sizeof(w.mac_out));
  const std::size_t length_start = block - d->length_field;
  // The bound is inclusive, giving variance_blocks + 1 rounds. Blocks after index_b are hashed as
  // well, since stopping there would reveal the length.
  for (std::size_t i = num_starting_blocks; i <= num_starting_blocks + variance_blocks; ++i) {
    const ct_mask is_block_a = ct_eq(i, index_a);
    const ct_mask is_block_b = ct_eq(i, index_b);
    for (std::size_t j = 0; j < block; ++j) {
      unsigned char b = 0;
      // k is the offset in header plus data, and both tests use public values. Past the end of the
      // record the byte stays zero.
      if (k < header_length) {
        b = header[k];
      } else if (k < data_plus_mac_plus_padding_size + header_length) {
        b = data[k - header_length];
      }
      ++k;
      const ct_mask is_past_c = is_block_a & ct_ge(j, c);
      const ct_mask is_past_cp1 = is_block_a & ct_ge(j, c + 1);
      // The terminator at c, zeros after it, and zeros in a separate
      // length block.
      b = static_cast<unsigned char>((b & ~is_past_c) | (0x80 & is_past_c));
      b = static_cast<unsigned char>(b & ~is_past_cp1);
      // Clears record bytes from a block that holds only the length; when both indexes name the
      // same block, the message tail is kept.
      b &= ct_byte(~is_block_b | is_block_a);
      if (j >= length_start) {
        b = static_cast<unsigned char>((b & ~is_block_b) |
                                       (is_block_b & w.length_field[j - length_start]));
      }
      w.block[j] = b;
    }
    d->transform(w.state, w.block);
    d->state(w.state, w.chain);
    // Only the state after index_b passes the mask; the other rounds OR in zeros.
    for (std::size_t j = 0; j < md_size; ++j) w.mac_out[j] |= w.chain[j] & ct_byte(is_block_b);
  }

  EVP_MD_CTX* outer = EVP_MD_CTX_new();
  if (outer == nullptr) return 0;
  // 0x36 ^ 0x6a = 0x5c: the outer pad from the inner one.
  for (std::size_t i = 0; i < block; ++i) w.hmac_pad[i] ^= 0x6a;
  unsigned int out_len = 0;
  // The outer input is always block + md_size bytes, so its length tells nothing secret and the
  // normal digest calls will do. ctx only supplies the digest type.
  int ok = EVP_DigestInit_ex(outer, EVP_MD_CTX_md(ctx), nullptr) > 0 &&
           EVP_DigestUpdate(outer, w.hmac_pad, block) > 0 &&
           EVP_DigestUpdate(outer, w.mac_out, md_size) > 0 &&
           EVP_DigestFinal(outer, md_out, &out_len) > 0;
  EVP_MD_CTX_free(outer);
  if (!ok) return 0;
  if (md_out_size != nullptr) *md_out_size = out_len;
  return 1;
}
