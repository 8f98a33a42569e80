// The key derivation of ANSI X9.63 / SEC 1: digests of Z, a 32-bit
// big-endian counter from 1, and the shared information, concatenated.
#include <cstring>

#include "crypto/ec/ec_local.h"
#include "tolvane/evp.h"

namespace {

// Stretches a shared secret into outlen bytes, one digest block at a time, with a fresh digest of
// the same inputs but the next counter value for each block. A failed digest call ends the loop
// with result 0, possibly after some blocks have been written.
constexpr size_t kdf_max_length = size_t{1} << 30;
// Size of the stack buffer for the last block; a digest larger than this is refused before the
// loop.
constexpr int digest_max_size = 64;

}  // namespace

int ecdh_KDF_X9_63(unsigned char* out, size_t outlen, const unsigned char* Z, size_t Zlen,
                   const unsigned char* sinfo, size_t sinfolen, const EVP_MD* md) {
  // Capping outlen at 2^30 bytes also keeps the 32-bit counter from wrapping, even with one-byte
  // digests.
  if (sinfolen > kdf_max_length || outlen > kdf_max_length || Zlen > kdf_max_length) return 0;
  EVP_MD_CTX* mctx = EVP_MD_CTX_new();
  if (mctx == nullptr) return 0;
  const int mdsize = EVP_MD_size(md);
  int ok = mdsize > 0 && mdsize <= digest_max_size;
  const size_t mdlen = ok ? static_cast<size_t>(mdsize) : 0;
  for (uint32_t counter = 1; ok && outlen > 0; ++counter) {
    const unsigned char ctr[4] = {static_cast<unsigned char>(counter >> 24),
                                  static_cast<unsigned char>(counter >> 16),
                                  static_cast<unsigned char>(counter >> 8),
                                  static_cast<unsigned char>(counter)};
    if (!EVP_DigestInit_ex(mctx, md, nullptr) || !EVP_DigestUpdate(mctx, Z, Zlen) ||
        !EVP_DigestUpdate(mctx, ctr, sizeof(ctr)) || !EVP_DigestUpdate(mctx, sinfo, sinfolen)) {
      ok = 0;
      break;
    }
    // Whole blocks go straight to out. With a 32-byte digest and outlen 50, the first pass writes
    // 32 bytes and leaves 18; the second digests into block, copies 18 and wipes the rest from the
    // stack.
    if (outlen >= mdlen) {
      if (!EVP_DigestFinal(mctx, out, nullptr)) {
        ok = 0;
        break;
      }
      out += mdlen;
      outlen -= mdlen;
    } else {
      unsigned char block[digest_max_size];
      if (!EVP_DigestFinal(mctx, block, nullptr)) {
        ok = 0;
        break;
      }
      std::memcpy(out, block, outlen);
      TOLVANE_cleanse(block, mdlen);
      outlen = 0;
    }
  }
  EVP_MD_CTX_free(mctx);
  return ok;
}

extern "C" int ECDH_KDF_X9_62(unsigned char* out, size_t outlen, const unsigned char* Z,
                              size_t Zlen, const unsigned char* sinfo, size_t sinfolen,
                              const EVP_MD* md) {
  return ecdh_KDF_X9_63(out, outlen, Z, Zlen, sinfo, sinfolen, md);
}
