// The ChaCha20 stream and the ChaCha20-Poly1305 AEAD (RFC 8439) records,
// with the TLS record shortcut: the per-record nonce is the fixed IV XOR
// the sequence number (RFC 7905), one in-place call per record.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/chacha/chacha.h"
#include "crypto/err/err_raise.h"
#include "crypto/evp/evp_local.h"
#include "crypto/poly1305/poly1305.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

// Encrypts and decrypts with ChaCha20 alone, or with ChaCha20 plus a Poly1305 tag over associated
// data and ciphertext. The stream functions work on the key state at the start of the context
// data, and the AEAD functions reuse them on the same memory. An AEAD message runs in order: key
// and nonce through init, associated data with a null output, text, then a call with null input
// that makes or checks the tag. For a TLS record the control takes the 13-byte header first, and
// the next cipher call handles payload and tag together.
constexpr const char source_path[] = "crypto/evp/e_chacha20_poly1305";
constexpr std::size_t chacha_blk = 64;
constexpr std::size_t tag_len_max = 16;
constexpr std::size_t tls_aad_len = 13;
// Means that no TLS header is pending. A real payload length comes from two header bytes, so it
// can't reach this value.
constexpr std::size_t no_tls = static_cast<std::size_t>(-1);
// Zero input makes ChaCha20_ctr32 write bare keystream. Two blocks is the largest request, made
// for short TLS records; pad16 takes its padding from here too.
constexpr unsigned char zero[2 * chacha_blk] = {};

struct EVP_CHACHA_KEY {
  alignas(8) std::uint32_t key[8];
  std::uint32_t counter[4];  // block counter, then the nonce
  unsigned char buf[chacha_blk];
  // Bytes of buf already used. While it is nonzero, the counter still names the block in buf.
  unsigned int partial_len;
};

struct EVP_CHACHA_AEAD_CTX {
  EVP_CHACHA_KEY key;  // first, so that the stream functions find it
  // The nonce as set, kept apart from key.counter because each TLS header rebuilds counter words 1
  // to 3 from it.
  std::uint32_t nonce[3];
  unsigned char tag[tag_len_max];
  // Only 13 bytes are copied in. The last three stay zero from EVP_CTRL_INIT, so reading all 16
  // gives the header with its padding.
  unsigned char tls_aad[16];
  struct {
    std::uint64_t aad, text;
  } len;
  // aad is a flag, not a length: associated data was absorbed and its padding is still due.
  // mac_inited tells whether Poly1305 is keyed for the current message.
  int aad, mac_inited, tag_len, nonce_len;
  std::size_t tls_payload_length;
  POLY1305 poly;
};

EVP_CHACHA_KEY* chacha_key(EVP_CIPHER_CTX* ctx) { return static_cast<EVP_CHACHA_KEY*>(ctx->cipher_data); }
EVP_CHACHA_AEAD_CTX* aead(EVP_CIPHER_CTX* ctx) { return static_cast<EVP_CHACHA_AEAD_CTX*>(ctx->cipher_data); }

// Block counter word 0 carries into word 1.
void advance_counter(EVP_CHACHA_KEY* k, std::uint32_t blocks) {
  k->counter[0] += blocks;
  // Testing for exactly 0 is enough because chacha_cipher ends each run at the wrap: two blocks
  // from 0xFFFFFFFE give 0 and carry.
  if (k->counter[0] == 0) ++k->counter[1];
}

// A null key or IV leaves that part of the state as it was, so the two can be set in separate
// calls. Leftover keystream is dropped in every case.
int chacha_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int) {
  EVP_CHACHA_KEY* k = chacha_key(ctx);
  if (key != nullptr) {
    for (int i = 0; i < 8; ++i) k->key[i] = tolv::load_le32(key + 4 * i);
  }
  if (iv != nullptr) {
    for (int i = 0; i < 4; ++i) k->counter[i] = tolv::load_le32(iv + 4 * i);
  }
  k->partial_len = 0;
  return 1;
}

int chacha_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, std::size_t len) {
  EVP_CHACHA_KEY* k = chacha_key(ctx);
  unsigned int n = k->partial_len;
  if (n > 0) {
    // Use up the keystream left by the previous call. With partial_len 60 and 10 bytes of input, 4
    // come from buf, the counter advances, and 6 go on below.
    for (; len > 0 && n < chacha_blk; --len) *out++ = *in++ ^ k->buf[n++];
    k->partial_len = n;
    // The counter has not moved yet, even if n just reached 64; the next call with input moves it.
    if (len == 0) return 1;
    k->partial_len = 0;
    advance_counter(k, 1);
  }
  const std::size_t rem = len % chacha_blk;
  len -= rem;
  while (len > 0) {
    // A run stops where counter word 0 wraps.
    const std::uint64_t before_wrap = (std::uint64_t{1} << 32) - k->counter[0];
    // With counter word 0 at 0xFFFFFFFF, three blocks become a run of one, a carry into word 1,
    // and a run of two.
    const auto blocks = static_cast<std::size_t>(std::min<std::uint64_t>(len / chacha_blk, before_wrap));
    ChaCha20_ctr32(out, in, blocks * chacha_blk, k->key, k->counter);
    advance_counter(k, static_cast<std::uint32_t>(blocks));
    len -= blocks * chacha_blk;
    in += blocks * chacha_blk;
    out += blocks * chacha_blk;
  }
  if (rem > 0) {
    // A whole block of keystream is kept for the tail so that the next call can continue inside
    // it.
    ChaCha20_ctr32(k->buf, zero, chacha_blk, k->key, k->counter);
    for (std::size_t i = 0; i < rem; ++i) out[i] = in[i] ^ k->buf[i];
    k->partial_len = static_cast<unsigned int>(rem);
  }
  return 1;
}

void pad16(POLY1305* poly, std::uint64_t len) {
  // A length of 20 adds 12 zero bytes; a multiple of 16, zero included, adds none.
  if (len % 16 != 0) Poly1305_Update(poly, zero, 16 - len % 16);
}

// The 16-byte block of the two lengths, 64-bit little-endian each.
void lengths_block(unsigned char out[16], std::uint64_t aad, std::uint64_t text) {
  tolv::store_le64(out, aad);
  tolv::store_le64(out + 8, text);
}

int chacha20_poly1305_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* inkey, const unsigned char* iv,
                               int enc) {
  EVP_CHACHA_AEAD_CTX* a = aead(ctx);
  // With nothing new to set, a message in progress is left alone.
  if (inkey == nullptr && iv == nullptr) return 1;
  a->len.aad = a->len.text = 0;
  a->aad = 0;
  a->mac_inited = 0;
  a->tls_payload_length = no_tls;
  if (iv == nullptr) return chacha_init_key(ctx, inkey, nullptr, enc);
  // The nonce takes the end of the counter block: 12 bytes give block
  // counter 0 and the three nonce words.
  unsigned char block[16] = {};
  const auto nonce_len = static_cast<std::size_t>(a->nonce_len);
  // A short nonce is aligned to the end: 8 bytes fill block[8..15], so the first nonce word is
  // zero.
  if (nonce_len <= sizeof block) std::memcpy(block + sizeof block - nonce_len, iv, nonce_len);
  chacha_init_key(ctx, inkey, block, enc);
  for (int i = 0; i < 3; ++i) a->nonce[i] = a->key.counter[i + 1];
  return 1;
}

// One whole TLS record: payload and tag, the Poly1305 key from block 0.
int chacha20_poly1305_tls_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
                                 std::size_t len) {
  EVP_CHACHA_AEAD_CTX* a = aead(ctx);
  const std::size_t plen = a->tls_payload_length;
  // len covers payload and tag: a 20-byte payload must come as 36 bytes.
  if (len != plen + tag_len_max) return -1;
  const bool enc = EVP_CIPHER_CTX_encrypting(ctx) != 0;
  EVP_CHACHA_KEY* k = &a->key;
  k->counter[0] = 0;
  if (plen <= chacha_blk) {
    // One keystream call and one Poly1305 update: header, ciphertext,
    // padding and lengths laid out together.
    alignas(16) unsigned char keystream[2 * chacha_blk];
    alignas(16) unsigned char mac_input[16 + chacha_blk + 16];
    // Block 0 supplies the Poly1305 key and block 1 the payload keystream, hence the chacha_blk
    // offset in the XOR loops. The two uses must not share keystream.
    ChaCha20_ctr32(keystream, zero, sizeof keystream, k->key, k->counter);
    Poly1305_Init(&a->poly, keystream);
    std::memcpy(mac_input, a->tls_aad, 16);
    if (enc) {
      for (std::size_t i = 0; i < plen; ++i) out[i] = in[i] ^ keystream[chacha_blk + i];
      std::memcpy(mac_input + 16, out, plen);
    } else {
      // The ciphertext is saved for the MAC before the loop can overwrite it, since in and out may
      // be the same buffer.
      std::memcpy(mac_input + 16, in, plen);
      for (std::size_t i = 0; i < plen; ++i) out[i] = in[i] ^ keystream[chacha_blk + i];
    }
    // For plen 20 this is 16 + 32 = 48: 12 zero bytes follow the ciphertext, and with the lengths
    // the MAC covers 64 bytes. A plen of 64 fills mac_input exactly.
    const std::size_t padded = 16 + (plen + 15) / 16 * 16;
    std::memset(mac_input + 16 + plen, 0, padded - 16 - plen);
    // The lengths exclude padding, so the header counts as 13 although 16 bytes were absorbed.
    lengths_block(mac_input + padded, tls_aad_len, plen);
    Poly1305_Update(&a->poly, mac_input, padded + 16);
    TOLVANE_cleanse(keystream, sizeof keystream);
  } else {
    alignas(16) unsigned char keystream[chacha_blk];
    ChaCha20_ctr32(keystream, zero, chacha_blk, k->key, k->counter);
    Poly1305_Init(&a->poly, keystream);
    TOLVANE_cleanse(keystream, sizeof keystream);
    k->counter[0] = 1;
    Poly1305_Update(&a->poly, a->tls_aad, 16);
    if (enc) {
      ChaCha20_ctr32(out, in, plen, k->key, k->counter);
      Poly1305_Update(&a->poly, out, plen);
    } else {
      // The MAC covers ciphertext, so it must read the input before in-place decryption replaces
      // it.
      Poly1305_Update(&a->poly, in, plen);
      ChaCha20_ctr32(out, in, plen, k->key, k->counter);
    }
    pad16(&a->poly, plen);
    unsigned char lengths[16];
    lengths_block(lengths, tls_aad_len, plen);
    Poly1305_Update(&a->poly, lengths, sizeof lengths);
  }
  k->partial_len = 0;
  a->len.aad = tls_aad_len;
  a->len.text = plen;
  // The header serves one record; the next one needs its own EVP_CTRL_AEAD_TLS1_AAD call.
  a->tls_payload_length = no_tls;
  if (enc) {
    Poly1305_Final(&a->poly, out + plen);
    return static_cast<int>(len);
  }
  unsigned char computed[tag_len_max];
  Poly1305_Final(&a->poly, computed);
  if (CRYPTO_memcmp(computed, in + plen, tag_len_max) != 0) {
    // Nothing of a forged record is released.
    std::memset(out, 0, plen);
    return -1;
  }
  return static_cast<int>(len);
}

// The pointers choose the step: a null out absorbs associated data, both set process text, and a
// null in finishes the message. Returns the byte count, 0 for a successful final step, or -1.
int chacha20_poly1305_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
                             std::size_t len) {
  EVP_CHACHA_AEAD_CTX* a = aead(ctx);
  std::size_t plen = a->tls_payload_length;
  const bool enc = EVP_CIPHER_CTX_encrypting(ctx) != 0;
  if (!a->mac_inited) {
    if (plen != no_tls && out != nullptr) return chacha20_poly1305_tls_cipher(ctx, out, in, len);
    // The first call of a message keys Poly1305 from block 0 and starts the text at block 1.
    // partial_len must be 0, or chacha_cipher would take the rest of the key block in buf as
    // keystream.
    a->key.counter[0] = 0;
    ChaCha20_ctr32(a->key.buf, zero, chacha_blk, a->key.key, a->key.counter);
    Poly1305_Init(&a->poly, a->key.buf);
    a->key.counter[0] = 1;
    a->key.partial_len = 0;
    a->len.aad = a->len.text = 0;
    a->mac_inited = 1;
    if (plen != no_tls) {
      Poly1305_Update(&a->poly, a->tls_aad, tls_aad_len);
      a->len.aad = tls_aad_len;
      a->aad = 1;
    }
  }
  if (in != nullptr) {
    if (out == nullptr) {
      Poly1305_Update(&a->poly, in, len);
      // Padding waits for the first text or the final step, so associated data may arrive in
      // several pieces.
      a->len.aad += len;
      a->aad = 1;
      return static_cast<int>(len);
    }
    if (a->aad) {
      pad16(&a->poly, a->len.aad);
      a->aad = 0;
    }
    a->tls_payload_length = no_tls;
    if (plen == no_tls)
      plen = len;
    else if (len != plen + tag_len_max)
      return -1;
    if (enc) {
      chacha_cipher(ctx, out, in, plen);
      Poly1305_Update(&a->poly, out, plen);
    } else {
      Poly1305_Update(&a->poly, in, plen);
      chacha_cipher(ctx, out, in, plen);
    }
    in += plen;
    out += plen;
    a->len.text += plen;
    // Plain streaming ends here because plen equals len. A TLS call goes on, with in and out now
    // pointing at the tag.
    if (len == plen) return static_cast<int>(len);
  }
  // The final step: an explicit final, or the tag of a TLS-mode call.
  if (a->aad) {
    // Reached with the flag set when a message has associated data but no text.
    pad16(&a->poly, a->len.aad);
    a->aad = 0;
  }
  pad16(&a->poly, a->len.text);
  unsigned char lengths[16];
  lengths_block(lengths, a->len.aad, a->len.text);
  Poly1305_Update(&a->poly, lengths, sizeof lengths);
  unsigned char computed[tag_len_max];
  Poly1305_Final(&a->poly, enc ? a->tag : computed);
  a->mac_inited = 0;
  const bool tls_call = in != nullptr;
  if (tls_call) {
    if (enc) {
      std::memcpy(out, a->tag, tag_len_max);
    } else if (CRYPTO_memcmp(computed, in, tag_len_max) != 0) {
      // out was moved past the payload, so the wipe steps back by plen.
      std::memset(out - plen, 0, plen);
      return -1;
    }
    return static_cast<int>(len);
  }
  // Decrypting needs an expected tag: without one, nothing is verified.
  if (!enc && (a->tag_len == 0 ||
               CRYPTO_memcmp(computed, a->tag, static_cast<std::size_t>(a->tag_len)) != 0))
    return -1;
  // The final step writes no text. After encrypting, the tag waits in a->tag for
  // EVP_CTRL_AEAD_GET_TAG.
  return 0;
}

int chacha20_poly1305_cleanup(EVP_CIPHER_CTX* ctx) {
  // This wipes the state but does not free it.
  if (ctx->cipher_data != nullptr) TOLVANE_cleanse(ctx->cipher_data, sizeof(EVP_CHACHA_AEAD_CTX));
  return 1;
}

int chacha20_poly1305_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr) {
  EVP_CHACHA_AEAD_CTX* a = aead(ctx);
  switch (type) {
    case EVP_CTRL_INIT:
      // A context that already has state keeps its memory, and its key is not touched by the
      // resets below.
      if (a == nullptr) {
        a = static_cast<EVP_CHACHA_AEAD_CTX*>(CRYPTO_zalloc(sizeof *a, source_path, __LINE__));
        if (a == nullptr) {
          err_raise(ERR_LIB_EVP, EVP_F_CHACHA20_POLY1305_CTRL, EVP_R_INITIALIZATION_ERROR, source_path);
          return 0;
        }
        ctx->cipher_data = a;
      }
      a->len.aad = a->len.text = 0;
      a->aad = 0;
      a->mac_inited = 0;
      a->tag_len = 0;
      a->nonce_len = 12;
      a->tls_payload_length = no_tls;
      std::memset(a->tls_aad, 0, sizeof a->tls_aad);
      return 1;
    case EVP_CTRL_COPY:
      if (a != nullptr) {
        auto* dst = static_cast<EVP_CIPHER_CTX*>(ptr);
        dst->cipher_data = CRYPTO_memdup(a, sizeof *a, source_path, __LINE__);
        if (dst->cipher_data == nullptr) {
          err_raise(ERR_LIB_EVP, EVP_F_CHACHA20_POLY1305_CTRL, EVP_R_COPY_ERROR, source_path);
          return 0;
        }
      }
      return 1;
    case EVP_CTRL_GET_IVLEN:
      *static_cast<int*>(ptr) = a->nonce_len;
      return 1;
    case EVP_CTRL_AEAD_SET_IVLEN:
      // The limit of 12 keeps the nonce out of the first four bytes of the block, which hold the
      // block counter.
      if (arg <= 0 || arg > 12) return 0;
      a->nonce_len = arg;
      return 1;
    case EVP_CTRL_AEAD_SET_IV_FIXED: {
      if (arg != 12) return 0;
      const auto* iv = static_cast<const unsigned char*>(ptr);
      for (int i = 0; i < 3; ++i) a->nonce[i] = a->key.counter[i + 1] = tolv::load_le32(iv + 4 * i);
      return 1;
    }
    case EVP_CTRL_AEAD_SET_TAG:
      if (arg <= 0 || arg > static_cast<int>(tag_len_max)) return 0;
      // A null pointer with a valid length succeeds and changes nothing.
      if (ptr != nullptr) {
        std::memcpy(a->tag, ptr, static_cast<std::size_t>(arg));
        a->tag_len = arg;
      }
      return 1;
    case EVP_CTRL_AEAD_GET_TAG:
      if (arg <= 0 || arg > static_cast<int>(tag_len_max) || !EVP_CIPHER_CTX_encrypting(ctx)) return 0;
      std::memcpy(ptr, a->tag, static_cast<std::size_t>(arg));
      return 1;
    case EVP_CTRL_AEAD_TLS1_AAD: {
      if (arg != static_cast<int>(tls_aad_len)) return 0;
      const auto* header = static_cast<const unsigned char*>(ptr);
      std::memcpy(a->tls_aad, header, tls_aad_len);
      // The record length is big-endian in the last two header bytes. When decrypting it includes
      // the tag, but the MAC covers the payload length, so it is rewritten: 0x0030 becomes 0x0020.
      std::size_t len = std::size_t{header[11]} << 8 | header[12];
      if (!EVP_CIPHER_CTX_encrypting(ctx)) {
        if (len < tag_len_max) return 0;
        len -= tag_len_max;
        a->tls_aad[11] = static_cast<unsigned char>(len >> 8);
        a->tls_aad[12] = static_cast<unsigned char>(len);
      }
      a->tls_payload_length = len;
      // The sequence number goes into the last 8 nonce bytes.
      a->key.counter[1] = a->nonce[0];
      // Starting from the stored nonce, not the previous counter words, keeps one record's
      // sequence number out of the next.
      a->key.counter[2] = a->nonce[1] ^ tolv::load_le32(header);
      a->key.counter[3] = a->nonce[2] ^ tolv::load_le32(header + 4);
      // Makes the next cipher call key Poly1305 afresh for this record's nonce.
      a->mac_inited = 0;
      return static_cast<int>(tag_len_max);
    }
    case EVP_CTRL_AEAD_SET_MAC_KEY:
      return 1;
    default:
      return -1;
  }
}

constexpr std::uint32_t chacha20_flags = EVP_CIPH_CUSTOM_IV | EVP_CIPH_ALWAYS_CALL_INIT;
constexpr std::uint32_t chacha20_poly1305_flags =
    chacha20_flags | EVP_CIPH_CTRL_INIT | EVP_CIPH_CUSTOM_COPY | EVP_CIPH_CUSTOM_IV_LENGTH |
    EVP_CIPH_FLAG_CUSTOM_CIPHER | EVP_CIPH_FLAG_AEAD_CIPHER;

// The 16-byte IV fills all four counter words, so the caller also picks the starting block
// counter.
constexpr EVP_CIPHER chacha20 = {
    1019, 1, 32, 16, chacha20_flags, chacha_init_key, chacha_cipher, nullptr,
    sizeof(EVP_CHACHA_KEY), nullptr, nullptr, nullptr, nullptr};

// The state is made by the EVP_CTRL_INIT control, not by the generic layer.
constexpr EVP_CIPHER chacha20_poly1305 = {
    1018, 1, 32, 12, chacha20_poly1305_flags, chacha20_poly1305_init_key, chacha20_poly1305_cipher,
    chacha20_poly1305_cleanup, 0, nullptr, nullptr, chacha20_poly1305_ctrl, nullptr};

}  // namespace

extern "C" const EVP_CIPHER* EVP_chacha20(void) { return &chacha20; }
extern "C" const EVP_CIPHER* EVP_chacha20_poly1305(void) { return &chacha20_poly1305; }
