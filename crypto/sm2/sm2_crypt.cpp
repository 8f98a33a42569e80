// SM2 encryption (GB/T 32918.4): C1 = kG, the mask t = KDF(x2 || y2) with
// (x2, y2) = kP, C2 = M xor t, C3 = H(x2 || M || y2), carried as the DER
// SEQUENCE {C1x, C1y, C3, C2}.
#include <memory>

#include "crypto/asn1/item.h"
#include "crypto/ec/ec_local.h"
#include "crypto/sm2/sm2_local.h"
#include "tolvane/asn1.h"
#include "tolvane/bn.h"
#include "tolvane/crypto.h"

// Encrypts to an SM2 public key, decrypts with the private one, and works out buffer sizes for
// both. The struct is the in-memory ciphertext, and one ASN.1 item laid over it drives encoding
// and decoding alike. Encryption multiplies a fresh k by the generator and by the public key,
// stretches the second point into a mask, and encodes the first point, the hash and the masked
// message. Decryption rebuilds that second point from C1, unmasks into the caller's buffer and
// only then compares the hash, so the output counts only after a return of 1.
struct SM2_Ciphertext {
  BIGNUM* C1x;
  BIGNUM* C1y;
  ASN1_OCTET_STRING* C3;
  ASN1_OCTET_STRING* C2;
};

namespace {

constexpr const char source_path[] = "crypto/sm2/sm2_crypt";

// The order of the entries is the order of the DER fields, so C3 precedes C2. Both are octet
// strings, so a swap would still parse but would exchange hash and masked message.
constexpr ASN1_TEMPLATE ciphertext_fields[] = {
    asn1::field(offsetof(SM2_Ciphertext, C1x), "C1x", BIGNUM_item),
    asn1::field(offsetof(SM2_Ciphertext, C1y), "C1y", BIGNUM_item),
    asn1::field(offsetof(SM2_Ciphertext, C3), "C3", ASN1_OCTET_STRING_item),
    asn1::field(offsetof(SM2_Ciphertext, C2), "C2", ASN1_OCTET_STRING_item),
};
constexpr ASN1_ITEM ciphertext_item = asn1::sequence<SM2_Ciphertext>("SM2_Ciphertext", ciphertext_fields);

// Releases through the item, members included. This suits structs made by decode; the one in
// sm2_encrypt borrows its integers and is taken down by hand.
struct ciphertext_release {
  void operator()(SM2_Ciphertext* c) const { asn1::release(c, &ciphertext_item); }
};
using ciphertext_ptr = std::unique_ptr<SM2_Ciphertext, ciphertext_release>;

// The decoder advances the pointer it is given, hence the local copy. Null means that decoding
// failed; otherwise the caller owns the result.
ciphertext_ptr decode(const std::uint8_t* der, std::size_t len) {
  const unsigned char* p = der;
  return ciphertext_ptr(asn1::d2i<SM2_Ciphertext>(nullptr, &p, static_cast<long>(len), &ciphertext_item));
}

// A buffer of the library's allocator, wiped when released.
class secret_buffer {
 public:
  // An empty message asks for a mask of 0 bytes. Allocating 1 byte instead keeps a null pointer
  // meaning failure and nothing else, which ok() relies on.
  explicit secret_buffer(std::size_t len)
      : len_(len), data_(static_cast<std::uint8_t*>(CRYPTO_zalloc(len == 0 ? 1 : len, source_path, __LINE__))) {}
  // The length repeats the constructor's 0-to-1 rule so that the wipe covers exactly what was
  // allocated.
  ~secret_buffer() { CRYPTO_clear_free(data_, len_ == 0 ? 1 : len_, source_path, __LINE__); }
  // A copy would hold the same pointer, and both destructors would free it.
  secret_buffer(const secret_buffer&) = delete;
  secret_buffer& operator=(const secret_buffer&) = delete;
  std::uint8_t* get() const { return data_; }
  bool ok() const { return data_ != nullptr; }

 private:
  std::size_t len_;
  std::uint8_t* data_;
};

// H(x2 || M || y2) into out.
bool hash_c3(std::uint8_t* out, EVP_MD_CTX* hash, const EVP_MD* digest, const std::uint8_t* x2y2, std::size_t f,
             const std::uint8_t* msg, std::size_t msg_len) {
  // y2 is read f bytes into x2y2, so both coordinates must already be padded to the full width.
  // out needs room for the whole digest, as no length is passed.
  return EVP_DigestInit(hash, digest) == 1 && EVP_DigestUpdate(hash, x2y2, f) == 1 &&
         EVP_DigestUpdate(hash, msg, msg_len) == 1 && EVP_DigestUpdate(hash, x2y2 + f, f) == 1 &&
         EVP_DigestFinal(hash, out, nullptr) == 1;
}

// ORs every byte together instead of stopping at the first nonzero one, so the running time does
// not tell where that byte is. With n = 0 the result is true.
bool all_zero(const std::uint8_t* p, std::size_t n) {
  std::uint8_t any = 0;
  for (std::size_t i = 0; i < n; ++i) any |= p[i];
  return any == 0;
}

void wipe(std::uint8_t* p, std::size_t n) {
  if (p != nullptr) TOLVANE_cleanse(p, n);
}

}  // namespace

std::size_t sm2_field_size(const EC_GROUP* group) {
  BIGNUM* p = BN_new();
  BIGNUM* a = BN_new();
  BIGNUM* b = BN_new();
  std::size_t size = 0;
  if (p != nullptr && a != nullptr && b != nullptr && EC_GROUP_get_curve(group, p, a, b, nullptr) == 1) {
    // Adding 7 rounds up to whole bytes: a 256-bit prime gives 263 / 8 = 32. The size stays 0 if
    // an allocation or the curve query fails, and callers test for that.
    size = static_cast<std::size_t>(BN_num_bits(p) + 7) / 8;
  }
  BN_free(p);
  BN_free(a);
  BN_free(b);
  return size;
}

// Gives an upper bound, not the exact size. Each integer is counted with f + 1 bytes because DER
// puts a zero byte before a value whose top bit is set. With f = 32, h = 32 and a 16-byte message:
// 2 * 35 + 34 + 18 = 122 of content, 124 with the SEQUENCE header.
int sm2_encrypted_size(const EC_KEY* key, const EVP_MD* digest, std::size_t msg_len, std::size_t* ct_size) {
  const std::size_t f = sm2_field_size(EC_KEY_get0_group(key));
  const int h = EVP_MD_size(digest);
  if (f == 0 || h < 0) return 0;
  const int integer = ASN1_object_size(0, static_cast<int>(f) + 1, V_ASN1_INTEGER);
  const int content = 2 * integer + ASN1_object_size(0, h, V_ASN1_OCTET_STRING) +
                      ASN1_object_size(0, static_cast<int>(msg_len), V_ASN1_OCTET_STRING);
  *ct_size = static_cast<std::size_t>(ASN1_object_size(1, content, V_ASN1_SEQUENCE));
  return 1;
}

// The mask is as long as the message, so the length of C2 is the plaintext length. No key is
// involved and the hash is not checked, so success says nothing about whether decryption will
// pass.
int sm2_decrypted_size(const std::uint8_t* ct, std::size_t ct_size, std::size_t* pt_size) {
  ciphertext_ptr c = decode(ct, ct_size);
  if (c == nullptr) {
    sm2_raise(SM2_F_SM2_DECRYPTED_SIZE, SM2_R_INVALID_ENCODING, source_path, __LINE__);
    return 0;
  }
  *pt_size = static_cast<std::size_t>(c->C2->length);
  return 1;
}

// On entry *ciphertext_len is the room in the buffer; on success it becomes the encoded length,
// and on failure it keeps its value.
int sm2_encrypt(const EC_KEY* key, const EVP_MD* digest, const std::uint8_t* msg, std::size_t msg_len,
                std::uint8_t* ciphertext_buf, std::size_t* ciphertext_len) {
  constexpr int func = SM2_F_SM2_ENCRYPT;
  const EC_GROUP* group = EC_KEY_get0_group(key);
  const BIGNUM* order = EC_GROUP_get0_order(group);
  const EC_POINT* P = EC_KEY_get0_public_key(key);
  sm2_md_ctx_ptr hash(EVP_MD_CTX_new());
  const int h = EVP_MD_size(digest);
  const std::size_t f = sm2_field_size(group);
  if (hash == nullptr || h <= 0 || f == 0 || P == nullptr) {
    sm2_raise(func, ERR_R_INTERNAL_ERROR, source_path, __LINE__);
    return 0;
  }
  sm2_point_ptr kG(EC_POINT_new(group)), kP(EC_POINT_new(group));
  sm2_bn_ctx_ptr ctx = sm2_started_ctx();
  if (kG == nullptr || kP == nullptr || ctx == nullptr) {
    sm2_raise(func, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  BIGNUM* k = BN_CTX_get(ctx.get());
  BIGNUM* x1 = BN_CTX_get(ctx.get());
  BIGNUM* y1 = BN_CTX_get(ctx.get());
  BIGNUM* x2 = BN_CTX_get(ctx.get());
  BIGNUM* y2 = BN_CTX_get(ctx.get());
  // Testing the last value covers all five, since BN_CTX_get keeps returning null once a call has
  // failed.
  if (y2 == nullptr) {
    sm2_raise(func, ERR_R_BN_LIB, source_path, __LINE__);
    return 0;
  }
  secret_buffer x2y2(2 * f), c3(static_cast<std::size_t>(h)), mask(msg_len);
  if (!x2y2.ok() || !c3.ok() || !mask.ok()) {
    sm2_raise(func, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  // msg must not overlap the output, because the output is cleared here and msg is first read
  // further down.
  wipe(ciphertext_buf, *ciphertext_len);
  // Marks k as secret so that the bignum code picks constant-time paths where it has them. It is
  // set before the first draw.
  BN_set_flags(k, BN_FLG_CONSTTIME);
  for (;;) {
    if (BN_priv_rand_range(k, order) != 1) {
      sm2_raise(func, ERR_R_INTERNAL_ERROR, source_path, __LINE__);
      return 0;
    }
    // EC_POINT_mul adds a multiple of the generator and a multiple of a given point. The first
    // call uses only the generator term (kG), the second only the point term (kP).
    if (EC_POINT_mul(group, kG.get(), k, nullptr, nullptr, ctx.get()) != 1 ||
        EC_POINT_get_affine_coordinates(group, kG.get(), x1, y1, ctx.get()) != 1 ||
        EC_POINT_mul(group, kP.get(), nullptr, P, k, ctx.get()) != 1 ||
        EC_POINT_get_affine_coordinates(group, kP.get(), x2, y2, ctx.get()) != 1) {
      sm2_raise(func, ERR_R_EC_LIB, source_path, __LINE__);
      return 0;
    }
    // Padding to f bytes keeps leading zeros. An x2 that fits in 31 bytes would otherwise shift y2
    // and give a mask that the decrypting side could not reproduce.
    if (BN_bn2binpad(x2, x2y2.get(), static_cast<int>(f)) < 0 ||
        BN_bn2binpad(y2, x2y2.get() + f, static_cast<int>(f)) < 0) {
      sm2_raise(func, ERR_R_INTERNAL_ERROR, source_path, __LINE__);
      return 0;
    }
    if (ecdh_KDF_X9_63(mask.get(), msg_len, x2y2.get(), 2 * f, nullptr, 0, digest) != 1) {
      sm2_raise(func, ERR_R_EVP_LIB, source_path, __LINE__);
      return 0;
    }
    // An all-zero mask would send the message in clear, so k is drawn again; for a 1-byte message
    // about 1 draw in 256 ends so. The empty message needs its own test: all_zero is true for 0
    // bytes and the loop would not end.
    if (msg_len == 0 || !all_zero(mask.get(), msg_len)) break;
  }
  // From here on mask holds C2. The hash below still takes msg, since C3 covers the plaintext.
  for (std::size_t i = 0; i < msg_len; ++i) mask.get()[i] ^= msg[i];
  if (!hash_c3(c3.get(), hash.get(), digest, x2y2.get(), f, msg, msg_len)) {
    sm2_raise(func, ERR_R_EVP_LIB, source_path, __LINE__);
    return 0;
  }

  // x1 and y1 belong to ctx, so only the two octet strings are freed at the end. ciphertext_ptr
  // would release the integers too.
  SM2_Ciphertext c{x1, y1, ASN1_OCTET_STRING_new(), ASN1_OCTET_STRING_new()};
  int ok = 0;
  if (c.C3 == nullptr || c.C2 == nullptr) {
    sm2_raise(func, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
  } else if (ASN1_OCTET_STRING_set(c.C3, c3.get(), h) != 1 ||
             ASN1_OCTET_STRING_set(c.C2, mask.get(), static_cast<int>(msg_len)) != 1) {
    sm2_raise(func, ERR_R_INTERNAL_ERROR, source_path, __LINE__);
  } else {
    // The encoding goes straight into the caller's buffer: its length is
    // checked first.
    const int needed = asn1::i2d(&c, nullptr, &ciphertext_item);
    // The encoder advances the pointer it writes through, so it works on a copy.
    std::uint8_t* out = ciphertext_buf;
    if (needed < 0) {
      sm2_raise(func, ERR_R_INTERNAL_ERROR, source_path, __LINE__);
    } else if (static_cast<std::size_t>(needed) > *ciphertext_len) {
      sm2_raise(func, SM2_R_BUFFER_TOO_SMALL, source_path, __LINE__);
    } else if (asn1::i2d(&c, &out, &ciphertext_item) != needed) {
      sm2_raise(func, ERR_R_INTERNAL_ERROR, source_path, __LINE__);
    } else {
      *ciphertext_len = static_cast<std::size_t>(needed);
      ok = 1;
    }
  }
  ASN1_OCTET_STRING_free(c.C2);
  ASN1_OCTET_STRING_free(c.C3);
  return ok;
}

int sm2_decrypt(const EC_KEY* key, const EVP_MD* digest, const std::uint8_t* ciphertext, std::size_t ciphertext_len,
                std::uint8_t* ptext_buf, std::size_t* ptext_len) {
  constexpr int func = SM2_F_SM2_DECRYPT;
  const EC_GROUP* group = EC_KEY_get0_group(key);
  const std::size_t f = sm2_field_size(group);
  const int h = EVP_MD_size(digest);
  const std::size_t room = *ptext_len;
  // This exit comes before the fail helper exists: it wipes the output but raises no error.
  if (f == 0 || h <= 0) {
    wipe(ptext_buf, room);
    return 0;
  }
  // Fills the whole room before the input is decoded, so ciphertext must not overlap ptext_buf.
  // After a success the bytes past the message still hold 0xFF.
  for (std::size_t i = 0; i < room; ++i) ptext_buf[i] = 0xFF;
  // Every failure from here on leaves the output zeroed.
  const auto fail = [&](int reason, int line) {
    sm2_raise(func, reason, source_path, line);
    wipe(ptext_buf, room);
    return 0;
  };

  ciphertext_ptr c = decode(ciphertext, ciphertext_len);
  if (c == nullptr) return fail(SM2_R_ASN1_ERROR, __LINE__);
  // The comparison at the end reads h bytes from C3, so a shorter one has to be turned away here.
  if (c->C3->length != h) return fail(SM2_R_INVALID_ENCODING, __LINE__);
  const auto msg_len = static_cast<std::size_t>(c->C2->length);
  if (room < msg_len) return fail(SM2_R_BUFFER_TOO_SMALL, __LINE__);

  sm2_bn_ctx_ptr ctx = sm2_started_ctx();
  if (ctx == nullptr) return fail(ERR_R_MALLOC_FAILURE, __LINE__);
  BIGNUM* x2 = BN_CTX_get(ctx.get());
  BIGNUM* y2 = BN_CTX_get(ctx.get());
  if (y2 == nullptr) return fail(ERR_R_BN_LIB, __LINE__);
  secret_buffer mask(msg_len), x2y2(2 * f), computed_c3(static_cast<std::size_t>(h));
  sm2_point_ptr C1(EC_POINT_new(group)), shared(EC_POINT_new(group));
  if (!mask.ok() || !x2y2.ok() || !computed_c3.ok() || C1 == nullptr || shared == nullptr) {
    return fail(ERR_R_MALLOC_FAILURE, __LINE__);
  }

  // With d the private key, d * C1 = d * kG = k * P, the same point that the sender used for the
  // mask.
  if (EC_POINT_set_affine_coordinates(group, C1.get(), c->C1x, c->C1y, ctx.get()) != 1 ||
      EC_POINT_mul(group, shared.get(), nullptr, C1.get(), EC_KEY_get0_private_key(key), ctx.get()) != 1 ||
      EC_POINT_get_affine_coordinates(group, shared.get(), x2, y2, ctx.get()) != 1) {
    return fail(ERR_R_EC_LIB, __LINE__);
  }
  if (BN_bn2binpad(x2, x2y2.get(), static_cast<int>(f)) < 0 ||
      BN_bn2binpad(y2, x2y2.get() + f, static_cast<int>(f)) < 0 ||
      ecdh_KDF_X9_63(mask.get(), msg_len, x2y2.get(), 2 * f, nullptr, 0, digest) != 1) {
    return fail(ERR_R_INTERNAL_ERROR, __LINE__);
  }
  // The plaintext reaches the caller's buffer before it is verified, because the hash is computed
  // over it. Each later failure must therefore go through fail, which wipes it.
  for (std::size_t i = 0; i < msg_len; ++i) ptext_buf[i] = c->C2->data[i] ^ mask.get()[i];

  sm2_md_ctx_ptr hash(EVP_MD_CTX_new());
  if (hash == nullptr) return fail(ERR_R_MALLOC_FAILURE, __LINE__);
  if (!hash_c3(computed_c3.get(), hash.get(), digest, x2y2.get(), f, ptext_buf, msg_len)) {
    return fail(ERR_R_EVP_LIB, __LINE__);
  }
  // CRYPTO_memcmp takes the same time wherever the first difference lies.
  if (CRYPTO_memcmp(computed_c3.get(), c->C3->data, static_cast<std::size_t>(h)) != 0) {
    return fail(SM2_R_DIGEST_FAILURE, __LINE__);
  }
  *ptext_len = msg_len;
  return 1;
}
