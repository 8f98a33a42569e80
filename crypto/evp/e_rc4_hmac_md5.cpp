// The stitched RC4 with HMAC-MD5 record of the TLS RC4-MD5 cipher suites:
// MAC-then-encrypt over one TLS record when the header was given, a plain
// RC4 stream that hashes what passes otherwise.
#include <cstring>

#include "crypto/evp/e_record.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/md5.h"
#include "tolvane/rc4.h"

namespace {

// Runs RC4 and HMAC-MD5 over the same data, with the two keyed hash states computed once and
// copied for each record. Order matters: rc4_hmac_md5_init_key resets the hash states, so the MAC
// key must be set after it. A header passed through the ctrl then sets payload_length and starts
// the inner hash for the next cipher call. That call checks its length against payload_length,
// completes the MAC through finish_mac and, on success, clears the length, so the next record
// needs its own header.
constexpr size_t no_payload = ~size_t{0};
constexpr int mac_size = MD5_DIGEST_LENGTH;
constexpr int tls_header_len = 13;

struct EVP_RC4_HMAC_MD5 {
  RC4_KEY ks;
  MD5_CTX head;  // after the inner pad
  MD5_CTX tail;  // after the outer pad
  MD5_CTX md;    // the running inner hash
  size_t payload_length;
};

EVP_RC4_HMAC_MD5* state_of(EVP_CIPHER_CTX* ctx) {
  return static_cast<EVP_RC4_HMAC_MD5*>(ctx->cipher_data);
}

int rc4_hmac_md5_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*,
                          int) {
  auto* s = state_of(ctx);
  RC4_set_key(&s->ks, EVP_CIPHER_CTX_key_length(ctx), key);
  MD5_Init(&s->head);
  s->tail = s->head;
  s->md = s->head;
  // A header length is at most 65535, so the largest size_t cannot be mistaken for one.
  s->payload_length = no_payload;
  return 1;
}

// The MAC of the inner hash in md: outer hash over it into mac.
void finish_mac(EVP_RC4_HMAC_MD5* s, unsigned char mac[mac_size]) {
  // mac first holds the inner digest and is then overwritten by the outer one; md is reused for
  // both, so the running hash is gone afterwards.
  MD5_Final(mac, &s->md);
  s->md = s->tail;
  MD5_Update(&s->md, mac, mac_size);
  MD5_Final(mac, &s->md);
}

int rc4_hmac_md5_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
                        size_t len) {
  auto* s = state_of(ctx);
  const size_t p = s->payload_length;
  // With a header given, len must cover payload and MAC exactly: a 100-byte payload needs 116.
  if (p != no_payload && len != p + mac_size) return 0;
  if (ctx->encrypt) {
    if (p == no_payload) {
      MD5_Update(&s->md, in, len);
      RC4(&s->ks, len, in, out);
    } else {
      // The hash must read the plaintext before RC4 runs, since in and out may be the same buffer;
      // payload and MAC are then encrypted in one pass.
      MD5_Update(&s->md, in, p);
      if (out != in) std::memcpy(out, in, p);
      finish_mac(s, out + p);
      RC4(&s->ks, p + mac_size, out, out);
    }
  } else {
    RC4(&s->ks, len, in, out);
    if (p == no_payload) {
      MD5_Update(&s->md, out, len);
    } else {
      unsigned char mac[mac_size];
      MD5_Update(&s->md, out, p);
      finish_mac(s, mac);
      const bool matches = CRYPTO_memcmp(mac, out + p, mac_size) == 0;
      TOLVANE_cleanse(mac, sizeof mac);
      // A forged record leaves no plaintext behind.
      if (!matches) {
        TOLVANE_cleanse(out, len);
        return 0;
      }
    }
  }
  s->payload_length = no_payload;
  return 1;
}

int rc4_hmac_md5_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr) {
  auto* s = state_of(ctx);
  switch (type) {
    case EVP_CTRL_AEAD_SET_MAC_KEY: {
      unsigned char block[MD5_CBLOCK] = {};
      if (arg < 0) return -1;
      const auto key_len = static_cast<size_t>(arg);
      // A key over 64 bytes is replaced by its 16-byte MD5 digest, with head as scratch; the
      // zeroed block pads whatever is shorter.
      if (key_len > sizeof block) {
        MD5_Init(&s->head);
        MD5_Update(&s->head, ptr, key_len);
        MD5_Final(block, &s->head);
      } else {
        std::memcpy(block, ptr, key_len);
      }
      for (auto& b : block) b ^= 0x36;
      MD5_Init(&s->head);
      MD5_Update(&s->head, block, sizeof block);
      // One XOR removes the inner pad and applies the outer: a key byte of 0 goes from 0x36 to
      // 0x5c.
      for (auto& b : block) b ^= 0x36 ^ 0x5c;
      MD5_Init(&s->tail);
      MD5_Update(&s->tail, block, sizeof block);
      TOLVANE_cleanse(block, sizeof block);
      return 1;
    }
    case EVP_CTRL_AEAD_TLS1_AAD: {
      if (arg != tls_header_len) return -1;
      auto* header = static_cast<unsigned char*>(ptr);
      unsigned int length = header[tls_header_len - 2] << 8 | header[tls_header_len - 1];
      // On decryption the header's length includes the MAC, but the MAC was computed over the
      // payload length. The caller's header is therefore rewritten in place before hashing: 272
      // (01 10) becomes 256 (01 00).
      if (!ctx->encrypt) {
        if (length < mac_size) return -1;
        length -= mac_size;
        header[tls_header_len - 2] = static_cast<unsigned char>(length >> 8);
        header[tls_header_len - 1] = static_cast<unsigned char>(length);
      }
      s->payload_length = length;
      s->md = s->head;
      MD5_Update(&s->md, header, tls_header_len);
      return mac_size;
    }
    default:
      return -1;
  }
}

constexpr EVP_CIPHER rc4_hmac_md5 = evp_record::make(
    {915, 1, 16, 0, EVP_CIPH_STREAM_CIPHER | EVP_CIPH_VARIABLE_LENGTH | EVP_CIPH_FLAG_AEAD_CIPHER},
    {rc4_hmac_md5_init_key, nullptr, nullptr, rc4_hmac_md5_ctrl, sizeof(EVP_RC4_HMAC_MD5)},
    rc4_hmac_md5_cipher);

}  // namespace

extern "C" const EVP_CIPHER* EVP_rc4_hmac_md5(void) { return &rc4_hmac_md5; }
