// CBC with ciphertext stealing. Each operation is written once over a CBC
// routine: the block forms run CRYPTO_cbc128_* over their block function,
// the other forms the caller's cbc128_f. All reads of the final blocks
// happen before their outputs are written, so in may equal out.
#include "crypto/modes/modes_local.h"

namespace {

// The CBC routine a form runs: cbc(in, out, len, ivec, enc).
struct over_block {
  const void* key;
  block128_f block;
  void operator()(const unsigned char* in, unsigned char* out, size_t len, unsigned char ivec[16],
                  int enc) const {
    if (enc) {
      CRYPTO_cbc128_encrypt(in, out, len, key, ivec, block);
    } else {
      CRYPTO_cbc128_decrypt(in, out, len, key, ivec, block);
    }
  }
};

struct over_cbc {
  const void* key;
  cbc128_f cbc;
  void operator()(const unsigned char* in, unsigned char* out, size_t len, unsigned char ivec[16],
                  int enc) const {
    frame::invoke_callback(cbc, in, out, len, key, ivec, enc);
  }
};

// Encrypts the residue (1 to 16 bytes, zero-padded) after the last whole
// ciphertext block, which ivec holds, and writes the new block to at.
template <class Cbc>
void encrypt_final_block(const Cbc& cbc, const unsigned char* in, size_t residue, unsigned char* at,
                         unsigned char ivec[16]) {
  unsigned char tmp[16] = {};
  std::memcpy(tmp, in, residue);
  cbc(tmp, at, 16, ivec, 1);
}

// Decrypts the final block cn and the block whose first residue bytes
// are stolen: writes 16 + residue plaintext bytes to out, ivec becomes cn.
template <class Cbc>
void decrypt_final_blocks(const Cbc& cbc, const unsigned char* cn, const unsigned char* stolen,
                          size_t residue, unsigned char* out, unsigned char ivec[16]) {
  unsigned char tmp[32] = {};
  // Decrypting cn with a zero IV leaves D(cn) in the first half and cn in
  // the second; the stolen bytes complete the previous block over D(cn).
  cbc(cn, tmp, 16, tmp + 16, 0);
  std::memcpy(tmp, stolen, residue);
  cbc(tmp, tmp, 32, ivec, 0);
  std::memcpy(out, tmp, 16 + residue);
}

template <class Cbc>
size_t cts_encrypt(const unsigned char* in, unsigned char* out, size_t len, unsigned char ivec[16],
                   const Cbc& cbc) {
  if (len <= 16) return 0;
  const size_t residue = len % 16 == 0 ? 16 : len % 16;
  const size_t head = len - residue;
  cbc(in, out, head, ivec, 1);
  in += head;
  out += head;
  unsigned char last_whole[16];
  std::memcpy(last_whole, out - 16, 16);
  encrypt_final_block(cbc, in, residue, out - 16, ivec);
  std::memcpy(out, last_whole, residue);
  return len;
}

template <class Cbc>
size_t cts_decrypt(const unsigned char* in, unsigned char* out, size_t len, unsigned char ivec[16],
                   const Cbc& cbc) {
  if (len <= 16) return 0;
  const size_t residue = len % 16 == 0 ? 16 : len % 16;
  const size_t head = len - 16 - residue;
  if (head != 0) cbc(in, out, head, ivec, 0);
  decrypt_final_blocks(cbc, in + head, in + head + 16, residue, out + head, ivec);
  return len;
}

template <class Cbc>
size_t nistcts_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                       unsigned char ivec[16], const Cbc& cbc) {
  if (len < 16) return 0;
  const size_t residue = len % 16;
  const size_t head = len - residue;
  cbc(in, out, head, ivec, 1);
  if (residue == 0) return len;
  // The truncated block stays where CBC put it; the new final block
  // follows its first residue bytes.
  encrypt_final_block(cbc, in + head, residue, out + head - 16 + residue, ivec);
  return len;
}

template <class Cbc>
size_t nistcts_decrypt(const unsigned char* in, unsigned char* out, size_t len,
                       unsigned char ivec[16], const Cbc& cbc) {
  if (len < 16) return 0;
  const size_t residue = len % 16;
  if (residue == 0) {
    cbc(in, out, len, ivec, 0);
    return len;
  }
  const size_t head = len - 16 - residue;
  if (head != 0) cbc(in, out, head, ivec, 0);
  decrypt_final_blocks(cbc, in + head + residue, in + head, residue, out + head, ivec);
  return len;
}

}  // namespace

extern "C" size_t CRYPTO_cts128_encrypt_block(const unsigned char* in, unsigned char* out,
                                              size_t len, const void* key, unsigned char ivec[16],
                                              block128_f block) {
  return cts_encrypt(in, out, len, ivec, over_block{key, block});
}

extern "C" size_t CRYPTO_cts128_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                                        const void* key, unsigned char ivec[16], cbc128_f cbc) {
  return cts_encrypt(in, out, len, ivec, over_cbc{key, cbc});
}

extern "C" size_t CRYPTO_cts128_decrypt_block(const unsigned char* in, unsigned char* out,
                                              size_t len, const void* key, unsigned char ivec[16],
                                              block128_f block) {
  return cts_decrypt(in, out, len, ivec, over_block{key, block});
}

extern "C" size_t CRYPTO_cts128_decrypt(const unsigned char* in, unsigned char* out, size_t len,
                                        const void* key, unsigned char ivec[16], cbc128_f cbc) {
  return cts_decrypt(in, out, len, ivec, over_cbc{key, cbc});
}

extern "C" size_t CRYPTO_nistcts128_encrypt_block(const unsigned char* in, unsigned char* out,
                                                  size_t len, const void* key,
                                                  unsigned char ivec[16], block128_f block) {
  return nistcts_encrypt(in, out, len, ivec, over_block{key, block});
}

extern "C" size_t CRYPTO_nistcts128_encrypt(const unsigned char* in, unsigned char* out, size_t len,
                                            const void* key, unsigned char ivec[16], cbc128_f cbc) {
  return nistcts_encrypt(in, out, len, ivec, over_cbc{key, cbc});
}

extern "C" size_t CRYPTO_nistcts128_decrypt_block(const unsigned char* in, unsigned char* out,
                                                  size_t len, const void* key,
                                                  unsigned char ivec[16], block128_f block) {
  return nistcts_decrypt(in, out, len, ivec, over_block{key, block});
}

extern "C" size_t CRYPTO_nistcts128_decrypt(const unsigned char* in, unsigned char* out, size_t len,
                                            const void* key, unsigned char ivec[16], cbc128_f cbc) {
  return nistcts_decrypt(in, out, len, ivec, over_cbc{key, cbc});
}
