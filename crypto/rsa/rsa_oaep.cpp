// OAEP (EME-OAEP of PKCS#1 v2.2) with MGF1, and the MGF1 mask generator
// that PSS shares; the decoder runs in constant time.
#include <cstdint>
#include <cstring>
#include <memory>

#include "crypto/err/err_local.h"
#include "crypto/rsa/rsa_ct.h"
#include "crypto/rsa/rsa_local.h"
#include "tolvane/rand.h"
#include "tolvane/evp.h"

namespace {

// Encodes and decodes OAEP blocks and generates the MGF1 masks they need. A block is a zero byte,
// a masked seed and a masked data block, which holds the label hash, zeros, a 0x01 byte and the
// message. The encoder masks the data block first and the seed second, and the decoder undoes this
// in the opposite order. The short entry points forward with null digests, which select SHA-1. The
// decoder gathers every verdict on the decrypted content in one mask, so the control flow here
// does not show which check failed.
constexpr const char* source_path = "crypto/rsa/rsa_oaep";

struct md_ctx_deleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

extern "C" {

// Concatenates the digests of seed plus a four-byte big-endian counter until len bytes exist. With
// a 20-byte digest and len 50, two digests go straight into mask and 10 bytes of a third are
// copied. Returns 0 on success and -1 on failure, so callers test for >= 0 rather than for truth.
int PKCS1_MGF1(unsigned char* mask, long len, const unsigned char* seed, long seedlen,
               const EVP_MD* dgst) {
  std::unique_ptr<EVP_MD_CTX, md_ctx_deleter> c(EVP_MD_CTX_new());
  int mdlen = EVP_MD_size(dgst);
  if (c == nullptr || mdlen < 0) return -1;
  unsigned char md[EVP_MAX_MD_SIZE];
  int ret = 0;
  long outlen = 0;
  for (std::uint32_t counter = 0; outlen < len && ret == 0; ++counter) {
    const unsigned char cnt[4] = {static_cast<unsigned char>(counter >> 24),
                                  static_cast<unsigned char>(counter >> 16),
                                  static_cast<unsigned char>(counter >> 8),
                                  static_cast<unsigned char>(counter)};
    if (!EVP_DigestInit_ex(c.get(), dgst, nullptr) ||
        !EVP_DigestUpdate(c.get(), seed, static_cast<size_t>(seedlen)) ||
        !EVP_DigestUpdate(c.get(), cnt, 4)) {
      ret = -1;
    } else if (outlen + mdlen <= len) {
      if (!EVP_DigestFinal_ex(c.get(), mask + outlen, nullptr)) ret = -1;
      outlen += mdlen;
    } else {
      // The last, partial digest goes through md, because writing it whole would run past the end
      // of mask.
      if (!EVP_DigestFinal_ex(c.get(), md, nullptr)) {
        ret = -1;
      } else {
        std::memcpy(mask + outlen, md, static_cast<size_t>(len - outlen));
        outlen = len;
      }
    }
  }
  TOLVANE_cleanse(md, sizeof md);
  return ret;
}

int RSA_padding_add_PKCS1_OAEP(unsigned char* to, int tlen, const unsigned char* from, int flen,
                               const unsigned char* param, int plen) {
  return RSA_padding_add_PKCS1_OAEP_mgf1(to, tlen, from, flen, param, plen, nullptr, nullptr);
}

int RSA_padding_add_PKCS1_OAEP_mgf1(unsigned char* to, int tlen, const unsigned char* from,
                                    int flen, const unsigned char* param, int plen,
                                    const EVP_MD* md, const EVP_MD* mgf1md) {
  constexpr int func = RSA_F_RSA_PADDING_ADD_PKCS1_OAEP_MGF1;
  if (md == nullptr) md = EVP_sha1();
  // This default must follow the one for md, so that leaving both out gives SHA-1 twice.
  if (mgf1md == nullptr) mgf1md = md;
  int mdlen = EVP_MD_size(md);
  if (mdlen <= 0) return 0;
  int emlen = tlen - 1;
  // The overhead is the zero byte, the seed, the label hash and the 0x01 byte: a 256-byte block
  // with SHA-1 holds at most 255 - 40 - 1 = 214 message bytes. The bound also keeps the memset
  // length below from going negative.
  if (flen > emlen - 2 * mdlen - 1) {
    rsa_raise(func, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE, source_path);
    return 0;
  }
  to[0] = 0;
  unsigned char* seed = to + 1;
  unsigned char* db = to + mdlen + 1;
  int dblen = emlen - mdlen;
  if (!EVP_Digest(param, static_cast<size_t>(plen), db, nullptr, md, nullptr)) return 0;
  // For tlen 256, SHA-1 and a 100-byte message, dblen is 235: the hash takes 0 to 19, 114 zeros
  // follow, 0x01 sits at 134 and the message starts at 135.
  std::memset(db + mdlen, 0, static_cast<size_t>(dblen - flen - 1 - mdlen));
  db[dblen - flen - 1] = 0x01;
  std::memcpy(db + dblen - flen, from, static_cast<size_t>(flen));
  if (RAND_bytes(seed, mdlen) <= 0) return 0;
  auto* dbmask = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(dblen), source_path, __LINE__));
  if (dbmask == nullptr) {
    rsa_raise(func, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  unsigned char seedmask[EVP_MAX_MD_SIZE];
  int ok = 0;
  // The clear seed masks the data block, and the masked data block then masks the seed. Swapping
  // the steps would give a block the decoder cannot undo.
  if (PKCS1_MGF1(dbmask, dblen, seed, mdlen, mgf1md) >= 0) {
    for (int i = 0; i < dblen; ++i) db[i] ^= dbmask[i];
    if (PKCS1_MGF1(seedmask, mdlen, db, dblen, mgf1md) >= 0) {
      for (int i = 0; i < mdlen; ++i) seed[i] ^= seedmask[i];
      ok = 1;
    }
  }
  TOLVANE_cleanse(seedmask, sizeof seedmask);
  CRYPTO_clear_free(dbmask, static_cast<size_t>(dblen), source_path, __LINE__);
  return ok;
}

int RSA_padding_check_PKCS1_OAEP(unsigned char* to, int tlen, const unsigned char* from, int flen,
                                 int num, const unsigned char* param, int plen) {
  return RSA_padding_check_PKCS1_OAEP_mgf1(to, tlen, from, flen, num, param, plen, nullptr,
                                           nullptr);
}

int RSA_padding_check_PKCS1_OAEP_mgf1(unsigned char* to, int tlen, const unsigned char* from,
                                      int flen, int num, const unsigned char* param, int plen,
                                      const EVP_MD* md, const EVP_MD* mgf1md) {
  constexpr int func = RSA_F_RSA_PADDING_CHECK_PKCS1_OAEP_MGF1;
  if (md == nullptr) md = EVP_sha1();
  if (mgf1md == nullptr) mgf1md = md;
  int mdlen = EVP_MD_size(md);
  if (tlen <= 0 || flen <= 0 || mdlen <= 0) return -1;
  // The smallest encoding: the zero byte, the seed, the label hash and 0x01.
  if (num < flen || num < 2 * mdlen + 2) {
    rsa_raise(func, RSA_R_OAEP_DECODING_ERROR, source_path);
    return -1;
  }
  int dblen = num - mdlen - 1;
  auto* db = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(dblen), source_path, __LINE__));
  rsa_ct_block block(from, flen, num);
  unsigned char* em = block.get();
  unsigned char seed[EVP_MAX_MD_SIZE];
  unsigned char phash[EVP_MAX_MD_SIZE];
  int mlen = -1;
  if (db == nullptr || em == nullptr) {
    rsa_raise(func, ERR_R_MALLOC_FAILURE, source_path);
  } else {
    // From here on a bad block must not cause an early return or a branch: each check only narrows
    // this mask. The digested flag may branch, since it reflects digest failures and not the
    // block's content.
    rsa_mask good = rsa_ct_is_zero(em[0]);
    const unsigned char* maskedseed = em + 1;
    const unsigned char* maskeddb = em + 1 + mdlen;
    // The seed has to be recovered first, since it generates the mask for the data block.
    bool digested = PKCS1_MGF1(seed, mdlen, maskeddb, dblen, mgf1md) >= 0;
    if (digested) {
      for (int i = 0; i < mdlen; ++i) seed[i] ^= maskedseed[i];
      digested = PKCS1_MGF1(db, dblen, seed, mdlen, mgf1md) >= 0;
    }
    if (digested) {
      for (int i = 0; i < dblen; ++i) db[i] ^= maskeddb[i];
      digested = EVP_Digest(param, static_cast<size_t>(plen), phash, nullptr, md, nullptr) != 0;
    }
    if (digested) {
      good &= rsa_ct_is_zero(static_cast<unsigned int>(CRYPTO_memcmp(db, phash, static_cast<size_t>(mdlen))));
      rsa_mask found_one = 0;
      int one_index = 0;
      for (int i = mdlen; i < dblen; ++i) {
        rsa_mask is_one = rsa_ct_eq(db[i], 1);
        rsa_mask is_zero = rsa_ct_is_zero(db[i]);
        // Only the first 0x01 sets the index; later ones are message bytes and are ignored through
        // found_one. The loop runs to the end of db wherever the separator lies.
        one_index = bn_ct_select_int(~found_one & is_one, i, one_index);
        found_one |= is_one;
        // Every byte before the 0x01 must be zero.
        good &= found_one | is_zero;
      }
      good &= found_one;
      // With dblen 235 and the separator at 134, this gives 100. If no separator was found the
      // value is meaningless, but good is already zero.
      int message_length = dblen - one_index - 1;
      // A destination that is too small is folded into the mask as well, so it gives the same
      // error as bad padding.
      good &= rsa_ct_ge_int(tlen, message_length);
      // The message can start no earlier than mdlen + 1, directly after the hash and the
      // separator.
      rsa_ct_compact_copy(to, tlen, db, dblen, mdlen + 1, message_length, good);
      // The error is raised for good and bad blocks alike and then withdrawn under the mask, so
      // both do the same work on the error queue.
      rsa_raise(func, RSA_R_OAEP_DECODING_ERROR, source_path);
      err_clear_last_constant_time(static_cast<int>(1 & good));
      mlen = bn_ct_select_int(good, message_length, -1);
    }
  }
  TOLVANE_cleanse(seed, sizeof seed);
  CRYPTO_clear_free(db, db != nullptr ? static_cast<size_t>(dblen) : 0, source_path, __LINE__);
  return mlen;
}

}  // extern "C"
