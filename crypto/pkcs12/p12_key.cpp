// The PKCS#12 key derivation (RFC 7292, appendix B.2) from a pass phrase
// in BMP form, 8-bit text or UTF-8 text.
#include <cstdint>
#include <cstring>

#include "crypto/pkcs12/p12_local.h"
#include "tolvane/crypto.h"

namespace {

// Stretches a pass phrase and salt into as many key bytes as asked for. The text entry points
// convert the pass phrase to BMP form through derive_text and share PKCS12_key_gen_uni, which does
// the hashing. It digests an id block plus the repeated salt and pass phrase, emits the result,
// mixes that result back into the input and goes round again until n bytes are written.
constexpr const char source_path[] = "crypto/pkcs12/p12_key";

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  pkcs12_raise(func, reason, source_path, line);
}

// Fills length bytes with copies of the source (nothing when either is 0).
void repeat(unsigned char* out, size_t length, const unsigned char* src, size_t srclen) {
  for (size_t i = 0; i < length; ++i) out[i] = src[i % srclen];
}

// With v = 64, a length of 8 gives 64, 65 gives 128 and 0 stays 0.
size_t rounded_up(size_t length, size_t v) { return v * ((length + v - 1) / v); }

// Derives the BMP form with key_gen_uni and wipes it, whatever the result.
using converter = unsigned char* (*)(const char*, int, unsigned char**, int*);
int derive_text(converter convert, int func, const char* pass, int passlen, unsigned char* salt, int saltlen,
                int id, int iter, int n, unsigned char* out, const EVP_MD* md_type) {
  unsigned char* unipass = nullptr;
  int uniplen = 0;
  // A null pass phrase skips the conversion and reaches the derivation as null, where it adds
  // nothing to the hash input.
  if (pass != nullptr && convert(pass, passlen, &unipass, &uniplen) == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  const int ret = PKCS12_key_gen_uni(unipass, uniplen, salt, saltlen, id, iter, n, out, md_type);
  if (unipass != nullptr) CRYPTO_clear_free(unipass, static_cast<size_t>(uniplen), source_path, __LINE__);
  return ret;
}

}  // namespace

// pass must already be in BMP form with passlen in bytes, and out must have room for n bytes.
extern "C" int PKCS12_key_gen_uni(unsigned char* pass, int passlen, unsigned char* salt, int saltlen, int id,
                                  int iter, int n, unsigned char* out, const EVP_MD* md_type) {
  const int v = EVP_MD_block_size(md_type), u = EVP_MD_size(md_type);
  if (u <= 0 || v <= 0 || passlen < 0 || saltlen < 0 || n < 0) return 0;
  const size_t vs = static_cast<size_t>(v), us = static_cast<size_t>(u);
  const size_t slen = rounded_up(static_cast<size_t>(saltlen), vs);
  const size_t plen = pass != nullptr ? rounded_up(static_cast<size_t>(passlen), vs) : 0;
  const size_t ilen = slen + plen;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  auto* D = static_cast<unsigned char*>(CRYPTO_malloc(vs, source_path, __LINE__));
  auto* A = static_cast<unsigned char*>(CRYPTO_malloc(us, source_path, __LINE__));
  auto* B = static_cast<unsigned char*>(CRYPTO_malloc(vs, source_path, __LINE__));
  auto* I = static_cast<unsigned char*>(CRYPTO_malloc(ilen != 0 ? ilen : 1, source_path, __LINE__));
  int ret = 0;
  // Allocations are checked together; the cleanup at done tests I, A and B before wiping them.
  if (ctx == nullptr || D == nullptr || A == nullptr || B == nullptr || I == nullptr) goto done;
  // Filling D with the id is what makes a key and an IV differ when pass phrase, salt and count
  // are the same.
  std::memset(D, id, vs);
  if (saltlen > 0) repeat(I, slen, salt, static_cast<size_t>(saltlen));
  if (passlen > 0 && pass != nullptr) repeat(I + slen, plen, pass, static_cast<size_t>(passlen));
  for (size_t left = static_cast<size_t>(n);;) {
    if (!EVP_DigestInit_ex(ctx, md_type, nullptr) || !EVP_DigestUpdate(ctx, D, vs) ||
        !EVP_DigestUpdate(ctx, I, ilen) || !EVP_DigestFinal_ex(ctx, A, nullptr))
      goto done;
    // The first digest above counts as iteration one, so an iter of 1 or less adds no further
    // rounds.
    for (int j = 1; j < iter; ++j) {
      if (!EVP_DigestInit_ex(ctx, md_type, nullptr) || !EVP_DigestUpdate(ctx, A, us) ||
          !EVP_DigestFinal_ex(ctx, A, nullptr))
        goto done;
    }
    // For n = 24 and u = 20, the first pass copies 20 bytes and the second the remaining 4.
    const size_t take = left < us ? left : us;
    std::memcpy(out, A, take);
    // The test comes after the copy, so n = 0 still does one pass, writes nothing and succeeds.
    if (us >= left) {
      ret = 1;
      goto done;
    }
    left -= us;
    out += us;
    // A is repeated to fill a whole block: for u = 20 and v = 64, three copies and the first 4
    // bytes of a fourth.
    repeat(B, vs, A, us);
    // Each v-byte block of I becomes (block + B + 1) mod 2^(8v).
    for (size_t j = 0; j < ilen; j += vs) {
      // Starting the carry at 1 supplies the + 1. Bytes are added from the last to the first: 0xFF
      // + 0x01 + 1 is 0x101, which stores 0x01 and carries 1. A carry out of the first byte is
      // dropped, which gives the modulus.
      unsigned int carry = 1;
      for (size_t k = vs; k-- > 0;) {
        carry += static_cast<unsigned int>(I[j + k]) + B[k];
        I[j + k] = static_cast<unsigned char>(carry);
        carry >>= 8;
      }
    }
  }
done:
  if (!ret) raise(PKCS12_F_PKCS12_KEY_GEN_UNI, ERR_R_MALLOC_FAILURE);
  // I holds the pass phrase, A and B what is derived from it.
  if (I != nullptr) CRYPTO_clear_free(I, ilen != 0 ? ilen : 1, source_path, __LINE__);
  if (A != nullptr) CRYPTO_clear_free(A, us, source_path, __LINE__);
  if (B != nullptr) CRYPTO_clear_free(B, vs, source_path, __LINE__);
  // D holds nothing but the repeated id, so it needs no wiping.
  CRYPTO_free(D, source_path, __LINE__);
  EVP_MD_CTX_free(ctx);
  return ret;
}

// This and the UTF-8 variant differ just in the converter, so text with non-ASCII characters can
// give different keys in each.
extern "C" int PKCS12_key_gen_asc(const char* pass, int passlen, unsigned char* salt, int saltlen, int id,
                                  int iter, int n, unsigned char* out, const EVP_MD* md_type) {
  return derive_text(TOLVANE_asc2uni, PKCS12_F_PKCS12_KEY_GEN_ASC, pass, passlen, salt, saltlen, id, iter, n, out,
                     md_type);
}

extern "C" int PKCS12_key_gen_utf8(const char* pass, int passlen, unsigned char* salt, int saltlen, int id,
                                   int iter, int n, unsigned char* out, const EVP_MD* md_type) {
  return derive_text(TOLVANE_utf82uni, PKCS12_F_PKCS12_KEY_GEN_UTF8, pass, passlen, salt, saltlen, id, iter, n,
                     out, md_type);
}
