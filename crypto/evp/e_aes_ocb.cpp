// The AES-OCB records. The mode takes whole blocks until the last call of
// a message, so data and additional data are buffered to 16 bytes here.
#include <cstring>

#include "crypto/evp/e_aes_local.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"

namespace {

// Runs AES-OCB as a streaming cipher on EVP_AES_OCB_CTX. EVP_CTRL_INIT sets the defaults,
// aes_ocb_init_key takes key and IV together or apart, and aes_ocb_cipher then absorbs additional
// data (null out) and message data, each through its own 16-byte buffer. A call with null in ends
// the message: it flushes both buffers and makes or checks the tag. The tag passes through the
// ctrl function, set before the end when decrypting and read after it when encrypting.
struct EVP_AES_OCB_CTX {
  aes_schedule ksenc;
  aes_schedule ksdec;
  int key_set;
  int iv_set;
  OCB128_CONTEXT ocb;
  unsigned char* iv;  // the context's iv
  unsigned char tag[16];
  unsigned char data_buf[16];
  unsigned char aad_buf[16];
  int data_buf_len;
  int aad_buf_len;
  int ivlen;
  int taglen;
};

EVP_AES_OCB_CTX* ocb_state(EVP_CIPHER_CTX* ctx) { return aes_state<EVP_AES_OCB_CTX>(ctx); }

int aes_ocb_ctrl(EVP_CIPHER_CTX* c, int type, int arg, void* ptr) {
  auto* o = ocb_state(c);
  switch (type) {
    case EVP_CTRL_INIT:
      o->key_set = 0;
      o->iv_set = 0;
      o->ivlen = c->cipher->iv_len;
      o->iv = c->iv;
      o->taglen = 16;
      o->data_buf_len = 0;
      o->aad_buf_len = 0;
      return 1;

    case EVP_CTRL_GET_IVLEN:
      *static_cast<int*>(ptr) = o->ivlen;
      return 1;

    case EVP_CTRL_AEAD_SET_IVLEN:
      // OCB nonces hold 1 to 15 bytes.
      if (arg <= 0 || arg > 15) return 0;
      o->ivlen = arg;
      return 1;

    case EVP_CTRL_AEAD_SET_TAG:
      // A null ptr sets only the tag length; otherwise ptr holds the expected tag, whose length
      // must already match taglen.
      if (ptr == nullptr) {
        // A tag length of 0 would switch authentication off.
        if (arg < 1 || arg > 16) return 0;
        o->taglen = arg;
        return 1;
      }
      if (arg != o->taglen || c->encrypt) return 0;
      std::memcpy(o->tag, ptr, static_cast<size_t>(arg));
      return 1;

    case EVP_CTRL_AEAD_GET_TAG:
      if (arg != o->taglen || !c->encrypt) return 0;
      // The end of the message computes a full 16-byte tag; this hands out its first taglen bytes.
      std::memcpy(ptr, o->tag, static_cast<size_t>(o->taglen));
      return 1;

    case EVP_CTRL_COPY: {
      auto* out = ocb_state(static_cast<EVP_CIPHER_CTX*>(ptr));
      // The mode context points to its key schedules, so the copy is given those inside the
      // destination state instead of the source's.
      return CRYPTO_ocb128_copy_ctx(&out->ocb, &o->ocb, &out->ksenc, &out->ksdec);
    }

    default:
      return -1;
  }
}

int aes_ocb_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int) {
  auto* o = ocb_state(ctx);
  if (key == nullptr && iv == nullptr) return 1;
  if (key != nullptr) {
    // Partial blocks need the encryption direction in both directions.
    const aes_backend& impl = aes_select_backend();
    impl.set_encrypt_key(key, aes_key_bits(ctx), &o->ksenc.ks);
    impl.set_decrypt_key(key, aes_key_bits(ctx), &o->ksdec.ks);
    // A key set again replaces the table of the previous one.
    CRYPTO_ocb128_cleanup(&o->ocb);
    if (!CRYPTO_ocb128_init(&o->ocb, &o->ksenc, &o->ksdec, impl.encrypt, impl.decrypt, nullptr))
      return 0;
    // An IV that came before the key was only stored; it is applied now that the mode context
    // exists.
    if (iv == nullptr && o->iv_set) iv = o->iv;
    if (iv != nullptr) {
      // The tag length enters OCB's first nonce block, so it has to be settled before the IV is.
      if (CRYPTO_ocb128_setiv(&o->ocb, iv, static_cast<size_t>(o->ivlen),
                              static_cast<size_t>(o->taglen)) != 1) {
        return 0;
      }
      o->iv_set = 1;
    }
    o->key_set = 1;
    return 1;
  }
  if (o->key_set) {
    CRYPTO_ocb128_setiv(&o->ocb, iv, static_cast<size_t>(o->ivlen), static_cast<size_t>(o->taglen));
  } else {
    std::memcpy(o->iv, iv, static_cast<size_t>(o->ivlen));
  }
  o->iv_set = 1;
  return 1;
}

int absorb(EVP_AES_OCB_CTX* o, const unsigned char* in, unsigned char* out, size_t len, bool data,
           bool encrypting) {
  if (!data) return CRYPTO_ocb128_aad(&o->ocb, in, len);
  return encrypting ? CRYPTO_ocb128_encrypt(&o->ocb, in, out, len)
                    : CRYPTO_ocb128_decrypt(&o->ocb, in, out, len);
}

int aes_ocb_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  auto* o = ocb_state(ctx);
  const bool encrypting = ctx->encrypt != 0;
  if (!o->iv_set || !o->key_set) return -1;

  if (in != nullptr) {
    const bool data = out != nullptr;
    unsigned char* buf = data ? o->data_buf : o->aad_buf;
    int* buf_len = data ? &o->data_buf_len : &o->aad_buf_len;
    // Buffered bytes come out first: with 5 held back, the first new byte lands at out + 5, so
    // overlap is judged from there.
    if (data && is_partially_overlapping(out + *buf_len, in, static_cast<int>(len))) {
      aes_raise(EVP_F_AES_OCB_CIPHER, EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
      return -1;
    }
    size_t written = 0;
    if (*buf_len > 0) {
      // With 5 bytes buffered and 30 arriving, 11 complete the first block, 16 of the other 19 go
      // through directly, 3 are kept and 32 is returned.
      const size_t missing = 16 - static_cast<size_t>(*buf_len);
      if (len < missing) {
        std::memcpy(buf + *buf_len, in, len);
        *buf_len += static_cast<int>(len);
        return 0;
      }
      std::memcpy(buf + *buf_len, in, missing);
      if (!absorb(o, buf, out, 16, data, encrypting)) return -1;
      *buf_len = 0;
      written = 16;
      in += missing;
      len -= missing;
      if (data) out += 16;
    }
    const size_t whole = len / 16 * 16;
    if (whole != 0) {
      if (!absorb(o, in, out, whole, data, encrypting)) return -1;
      written += whole;
      in += whole;
    }
    const size_t rest = len - whole;
    if (rest != 0) {
      std::memcpy(buf, in, rest);
      *buf_len = static_cast<int>(rest);
    }
    return static_cast<int>(written);
  }

  int written = 0;
  // At most 15 bytes wait here, since a full block is absorbed at once. OCB takes a short block
  // only as the last one, which is why it was held until now.
  if (o->data_buf_len > 0) {
    if (!absorb(o, o->data_buf, out, static_cast<size_t>(o->data_buf_len), true, encrypting))
      return -1;
    written = o->data_buf_len;
    o->data_buf_len = 0;
  }
  if (o->aad_buf_len > 0) {
    if (!absorb(o, o->aad_buf, nullptr, static_cast<size_t>(o->aad_buf_len), false, encrypting))
      return -1;
    o->aad_buf_len = 0;
  }
  if (!encrypting) {
    if (o->taglen < 0) return -1;
    // The comparison with the stored tag decides the result: decrypted data handed out by earlier
    // calls counts as authentic only if this returns 0.
    if (CRYPTO_ocb128_finish(&o->ocb, o->tag, static_cast<size_t>(o->taglen)) != 0) return -1;
  } else if (CRYPTO_ocb128_tag(&o->ocb, o->tag, 16) != 1) {
    return -1;
  }
  // A nonce serves one message: the key stays, but the next message is refused until an IV is set.
  o->iv_set = 0;
  return written;
}

int aes_ocb_cleanup(EVP_CIPHER_CTX* ctx) {
  CRYPTO_ocb128_cleanup(&ocb_state(ctx)->ocb);
  return 1;
}

constexpr std::uint32_t ocb_flags =
    EVP_CIPH_OCB_MODE | EVP_CIPH_CUSTOM_IV | EVP_CIPH_ALWAYS_CALL_INIT | EVP_CIPH_CTRL_INIT |
    EVP_CIPH_CUSTOM_COPY | EVP_CIPH_CUSTOM_IV_LENGTH | EVP_CIPH_FLAG_DEFAULT_ASN1 |
    EVP_CIPH_FLAG_CUSTOM_CIPHER | EVP_CIPH_FLAG_AEAD_CIPHER;

constexpr aes_record_functions ocb_functions = {aes_ocb_init_key, aes_ocb_cipher, aes_ocb_cleanup,
                                                aes_ocb_ctrl};

// The 12 is the IV length that EVP_CTRL_INIT copies to ivlen; a ctrl call can change it.
constexpr EVP_CIPHER aes_128_ocb =
    aes_record(958, 16, 16, 12, ocb_flags, ocb_functions, sizeof(EVP_AES_OCB_CTX));
constexpr EVP_CIPHER aes_192_ocb =
    aes_record(959, 16, 24, 12, ocb_flags, ocb_functions, sizeof(EVP_AES_OCB_CTX));
constexpr EVP_CIPHER aes_256_ocb =
    aes_record(960, 16, 32, 12, ocb_flags, ocb_functions, sizeof(EVP_AES_OCB_CTX));

}  // namespace

extern "C" const EVP_CIPHER* EVP_aes_128_ocb(void) { return &aes_128_ocb; }
extern "C" const EVP_CIPHER* EVP_aes_192_ocb(void) { return &aes_192_ocb; }
extern "C" const EVP_CIPHER* EVP_aes_256_ocb(void) { return &aes_256_ocb; }
