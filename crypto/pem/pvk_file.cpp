// PVK files: a 24-byte header, a salt and a private-key blob whose body may
// be RC4-encrypted under SHA-1 (salt, pass phrase); the weak level keeps 40
// bits of the key.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/evp/wiped_buffer.h"
#include "crypto/pem/pvk_local.h"
#include "tolvane/pem.h"
#include "frame/callback.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/rand.h"

namespace {

// Reads and writes PVK files over a BIO. Reading takes the 24-byte header, checks its lengths,
// reads salt and blob into one buffer, and passes the blob to the key-blob decoder, decrypting it
// first when there is a salt. Writing lays out header, salt and blob in one buffer, encrypts the
// blob in place when asked, and hands the finished buffer to the BIO in one write. Both directions
// share the key derivation and leave the blob's first 8 bytes in clear text.
constexpr const char source_path[] = "crypto/pem/pvk_file";

using pass_callback = int (*)(char*, int, int, void*);

void raise(int func, int reason) { err_raise(ERR_LIB_PEM, func, reason, source_path); }

// The pass phrase's length, or -1 when none came; a length beyond the
// buffer is refused rather than read past it.
int get_pass_phrase(pass_callback cb, wiped_buffer<pvk::pass_buffer_size>& buf, int rwflag, void* u) {
  char* out = reinterpret_cast<char*>(buf.bytes);
  // rwflag is 0 for reading and 1 for writing; without a callback the library's default one gets
  // u.
  const int len = cb != nullptr ? frame::invoke_callback(cb, out, pvk::pass_buffer_size, rwflag, u)
                                : PEM_def_callback(out, pvk::pass_buffer_size, rwflag, u);
  return len > pvk::pass_buffer_size ? -1 : len;
}

// Hashes the salt first, then the pass phrase. SHA-1 fills 20 bytes, so key must have room for
// them although RC4 uses only the first 16.
bool derive_pvk_key(unsigned char* key, const unsigned char* salt, std::size_t saltlen, const unsigned char* pass,
                    int passlen) {
  EVP_MD_CTX* mctx = EVP_MD_CTX_new();
  const bool ok = mctx != nullptr && EVP_DigestInit_ex(mctx, EVP_sha1(), nullptr) &&
                  EVP_DigestUpdate(mctx, salt, saltlen) &&
                  EVP_DigestUpdate(mctx, pass, static_cast<std::size_t>(passlen)) &&
                  EVP_DigestFinal_ex(mctx, key, nullptr);
  EVP_MD_CTX_free(mctx);
  return ok;
}

// The weak level keeps the first 5 key bytes.
void weaken(unsigned char* key) { std::memset(key + 5, 0, 11); }

// Each call sets the key anew and so restarts the key stream, which lets one context serve both
// attempts in do_PVK_body. in and out may be the same buffer.
bool rc4(EVP_CIPHER_CTX* cctx, const unsigned char* key, int enc, unsigned char* out, const unsigned char* in,
         int len) {
  int outl = 0;
  return EVP_CipherInit_ex(cctx, EVP_rc4(), nullptr, key, nullptr, enc) &&
         EVP_CipherUpdate(cctx, out, &outl, in, len) && EVP_CipherFinal_ex(cctx, out + outl, &outl);
}

// Tells a right key from a wrong one: the first decrypted word must be the magic of a private RSA
// or DSA blob.
bool private_magic(const unsigned char* p) {
  const uint32_t magic = pvk::read_le32(p);
  return magic == pvk::rsa2_magic || magic == pvk::dss2_magic;
}

struct pvk_header {
  uint32_t saltlen;
  uint32_t keylen;
};

// Uses the words at 0, 12, 16 and 20; those at 4 and 8, where the writer puts zero and the key
// type, are not looked at.
bool do_PVK_header(const unsigned char* p, pvk_header* h) {
  if (pvk::read_le32(p) != pvk::pvk_magic) {
    raise(PEM_F_DO_PVK_HEADER, PEM_R_BAD_MAGIC_NUMBER);
    return false;
  }
  const uint32_t is_encrypted = pvk::read_le32(p + 12);
  h->saltlen = pvk::read_le32(p + 16);
  h->keylen = pvk::read_le32(p + 20);
  // These caps bound the buffer that b2i_PVK_bio sizes from the header: at most 102400 + 10240
  // bytes, plus one.
  if (h->keylen > pvk::max_key_length || h->saltlen > pvk::max_salt_length) return false;
  if (is_encrypted != 0 && h->saltlen == 0) {
    raise(PEM_F_DO_PVK_HEADER, PEM_R_INCONSISTENT_HEADER);
    return false;
  }
  return true;
}

// The salt length alone says whether the blob is encrypted.
EVP_PKEY* do_PVK_body(const unsigned char* p, const pvk_header& h, pass_callback cb, void* u) {
  if (h.saltlen == 0) return pvk::decode_private_blob(p, h.keylen);
  wiped_buffer<pvk::pass_buffer_size> pass;
  const int passlen = get_pass_phrase(cb, pass, 0, u);
  // An empty pass phrase, length 0, is accepted for reading; i2b_PVK refuses it for writing.
  if (passlen < 0) {
    raise(PEM_F_DO_PVK_BODY, PEM_R_BAD_PASSWORD_READ);
    return nullptr;
  }
  // The first 8 bytes are copied as they are; with fewer, the subtraction for enclen would wrap.
  if (h.keylen < 8) {
    raise(PEM_F_DO_PVK_BODY, PEM_R_PVK_TOO_SHORT);
    return nullptr;
  }
  // The 8 zeroed spare bytes keep the magic test inside the buffer: with keylen 8 nothing is left
  // to decrypt, and the test reads bytes 8 to 11 of 16.
  const std::size_t plain_len = std::size_t{h.keylen} + 8;
  auto* plain = static_cast<unsigned char*>(CRYPTO_zalloc(plain_len, source_path, __LINE__));
  if (plain == nullptr) {
    raise(PEM_F_DO_PVK_BODY, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  wiped_buffer<20> key;
  EVP_PKEY* ret = nullptr;
  EVP_CIPHER_CTX* cctx = EVP_CIPHER_CTX_new();
  const unsigned char* blob = p + h.saltlen;
  const int enclen = static_cast<int>(h.keylen - 8);
  if (cctx != nullptr && derive_pvk_key(key.bytes, p, h.saltlen, pass.bytes, passlen)) {
    // The blob header stays in clear text.
    std::memcpy(plain, blob, 8);
    // The header does not tell the level, so the full key is tried first and the weakened one
    // after it; both attempts start from the untouched blob.
    bool ok = rc4(cctx, key.bytes, 0, plain + 8, blob + 8, enclen);
    if (ok && !private_magic(plain + 8)) {
      weaken(key.bytes);
      ok = rc4(cctx, key.bytes, 0, plain + 8, blob + 8, enclen);
      if (ok && !private_magic(plain + 8)) {
        raise(PEM_F_DO_PVK_BODY, PEM_R_BAD_DECRYPT);
        ok = false;
      }
    }
    if (ok) ret = pvk::decode_private_blob(plain, h.keylen);
  }
  EVP_CIPHER_CTX_free(cctx);
  CRYPTO_clear_free(plain, plain_len, source_path, __LINE__);
  return ret;
}

// The whole file in a new buffer: its length, or -1.
int i2b_PVK(unsigned char** out, EVP_PKEY* pk, int enclevel, pass_callback cb, void* u) {
  // This call only measures. A 2048-bit RSA key gives 1172, so its encrypted file takes 24 + 16 +
  // 1172 = 1212 bytes.
  const int pklen = pvk::encode_private_blob(pk, nullptr);
  if (pklen < 0) return -1;
  const uint32_t saltlen = enclevel != 0 ? pvk::salt_length : 0;
  const std::size_t outlen = pvk::pvk_header_length + saltlen + static_cast<std::size_t>(pklen);
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(outlen, source_path, __LINE__));
  if (buf == nullptr) {
    raise(PEM_F_I2B_PVK, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  EVP_CIPHER_CTX* cctx = EVP_CIPHER_CTX_new();
  bool ok = cctx != nullptr;
  pvk::write_le32(buf, pvk::pvk_magic);
  pvk::write_le32(buf + 4, 0);
  pvk::write_le32(buf + 8, EVP_PKEY_id(pk) == EVP_PKEY_DSA ? pvk::keytype_sign : pvk::keytype_keyx);
  pvk::write_le32(buf + 12, enclevel != 0 ? 1 : 0);
  pvk::write_le32(buf + 16, saltlen);
  pvk::write_le32(buf + 20, static_cast<uint32_t>(pklen));
  unsigned char* salt = buf + pvk::pvk_header_length;
  unsigned char* blob = salt + saltlen;
  if (ok && enclevel != 0) ok = RAND_bytes(salt, static_cast<int>(saltlen)) > 0;
  if (ok) pvk::encode_private_blob(pk, blob);
  if (ok && enclevel != 0) {
    wiped_buffer<pvk::pass_buffer_size> pass;
    wiped_buffer<20> key;
    const int passlen = get_pass_phrase(cb, pass, 1, u);
    if (passlen <= 0) {
      raise(PEM_F_I2B_PVK, PEM_R_BAD_PASSWORD_READ);
      ok = false;
    } else {
      ok = derive_pvk_key(key.bytes, salt, saltlen, pass.bytes, passlen);
      // Level 1 is the weak form; other nonzero levels keep the whole key.
      if (ok && enclevel == 1) weaken(key.bytes);
      // Encrypts in place behind the 8 clear bytes, so the magic at byte 8 is the first word
      // encrypted, the one the reader tests.
      ok = ok && rc4(cctx, key.bytes, 1, blob + 8, blob + 8, pklen - 8);
    }
  }
  EVP_CIPHER_CTX_free(cctx);
  if (!ok) {
    CRYPTO_clear_free(buf, outlen, source_path, __LINE__);
    return -1;
  }
  *out = buf;
  return static_cast<int>(outlen);
}

}  // namespace

extern "C" EVP_PKEY* b2i_PVK_bio(BIO* in, pass_callback cb, void* u) {
  unsigned char header[pvk::pvk_header_length];
  if (!pvk::read_exactly(in, header, sizeof header)) {
    raise(PEM_F_B2I_PVK_BIO, PEM_R_PVK_DATA_TOO_SHORT);
    return nullptr;
  }
  pvk_header h{};
  if (!do_PVK_header(header, &h)) return nullptr;
  // Salt and blob are read as one run, salt first; do_PVK_body splits them at saltlen.
  const std::size_t buflen = std::size_t{h.saltlen} + h.keylen;
  // One byte more, so that an empty body is an allocation too.
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(buflen + 1, source_path, __LINE__));
  if (buf == nullptr) {
    raise(PEM_F_B2I_PVK_BIO, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  EVP_PKEY* ret = nullptr;
  if (pvk::read_exactly(in, buf, buflen)) {
    ret = do_PVK_body(buf, h, cb, u);
  } else {
    raise(PEM_F_B2I_PVK_BIO, PEM_R_PVK_DATA_TOO_SHORT);
  }
  CRYPTO_clear_free(buf, buflen + 1, source_path, __LINE__);
  return ret;
}

extern "C" int i2b_PVK_bio(BIO* out, EVP_PKEY* pk, int enclevel, pass_callback cb, void* u) {
  unsigned char* buf = nullptr;
  const int outlen = i2b_PVK(&buf, pk, enclevel, cb, u);
  if (outlen < 0) return -1;
  const int written = BIO_write(out, buf, outlen);
  // Unencrypted, the buffer holds the key.
  CRYPTO_clear_free(buf, static_cast<std::size_t>(outlen), source_path, __LINE__);
  // A partial write is reported as a failure too, though part of the file may already be out.
  if (written == outlen) return outlen;
  raise(PEM_F_I2B_PVK_BIO, PEM_R_BIO_WRITE_FAILURE);
  return -1;
}
