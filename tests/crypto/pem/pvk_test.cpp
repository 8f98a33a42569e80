// Key blobs and PVK files: the sizes of each form, the PVK levels with the
// 40-bit retry, keys the formats cannot hold, damaged and lying headers,
// pass-phrase callbacks, and wiping.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crypto/x509/certtool_fixtures.h"
#include "support/opener_fixture.h"
#include "support/pass_phrase.h"
#include "support/raised_error.h"
#include "support/vector_files.h"
#include "support/wipe_checking_allocator.h"
#include "tolvane/bio.h"
#include "tolvane/bn.h"
#include "tolvane/dsa.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/pem.h"
#include "tolvane/rsa.h"

namespace {

using PvkTest = qz_test::OpenerTest;
using bytes = std::vector<unsigned char>;

struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;
struct bio_free {
  void operator()(BIO* b) const { BIO_free(b); }
};
using bio_ptr = std::unique_ptr<BIO, bio_free>;

// The library field shared by all the entries expected in these tests; the function and reason
// numbers are given case by case.
constexpr int lib_pem = 9;

// Fills the fields in the order library, function, reason, source file, so a whole entry can be
// compared at once.
qz_test::raised_error pem_error(int func, int reason, const char* file) { return {lib_pem, func, reason, file}; }
const char blob_file[] = "crypto/pem/pvk_blob";
const char pvk_file[] = "crypto/pem/pvk_file";

// The exponent 65537 fits the blob's 4-byte exponent field. EVP_PKEY_set1_RSA leaves the caller
// its own reference, which is why rsa is still freed here.
pkey_ptr rsa_key(int bits) {
  RSA* rsa = RSA_new();
  BIGNUM* e = BN_new();
  BN_set_word(e, 65537);
  EXPECT_EQ(RSA_generate_key_ex(rsa, bits, e, nullptr), 1);
  BN_free(e);
  pkey_ptr k(EVP_PKEY_new());
  EVP_PKEY_set1_RSA(k.get(), rsa);
  RSA_free(rsa);
  return k;
}

// The tests ask for 1024 bits, whose q fits the 20 bytes a DSA blob reserves for it. A larger q
// cannot be written, as KeysTheFormatsCannotHold shows.
pkey_ptr dsa_key(int bits) {
  DSA* dsa = DSA_new();
  EXPECT_EQ(DSA_generate_parameters_ex(dsa, bits, nullptr, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(DSA_generate_key(dsa), 1);
  pkey_ptr k(EVP_PKEY_new());
  EVP_PKEY_set1_DSA(k.get(), dsa);
  DSA_free(dsa);
  return k;
}

// b must hold at least the 16 header bytes.
std::string header_hex(const bytes& b) { return qz_test::hex(b.data(), 16); }

// Gives a copy of what the stream holds and leaves the stream's contents in place, so it can be
// called before the stream is released or read.
bytes bio_bytes(BIO* b) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(b, &data);
  return bytes(data, data + n);
}

// A failed write is recorded by EXPECT and the test goes on, with whatever the stream then holds.
bytes private_blob(EVP_PKEY* k) {
  bio_ptr out(BIO_new(BIO_s_mem()));
  EXPECT_GT(i2b_PrivateKey_bio(out.get(), k), 0);
  return bio_bytes(out.get());
}

bytes public_blob(EVP_PKEY* k) {
  bio_ptr out(BIO_new(BIO_s_mem()));
  EXPECT_GT(i2b_PublicKey_bio(out.get(), k), 0);
  return bio_bytes(out.get());
}

const char pass_phrase[] = "pvk pass phrase";

// Also checks that the writer's return value is the size of the whole file, header and salt
// included, and not just that of the blob.
bytes pvk(EVP_PKEY* k, int level, const char* pass = pass_phrase) {
  bio_ptr out(BIO_new(BIO_s_mem()));
  const int n = i2b_PVK_bio(out.get(), k, level, qz_test::pass_phrase_of_argument, const_cast<char*>(pass));
  EXPECT_GT(n, 0);
  const bytes b = bio_bytes(out.get());
  EXPECT_EQ(static_cast<size_t>(n), b.size());
  return b;
}

// Returns an owning pointer, or null on refusal. Callers wrap it in pkey_ptr unless they expect
// null.
EVP_PKEY* read_pvk(const bytes& file, const char* pass = pass_phrase) {
  bio_ptr in(BIO_new_mem_buf(file.data(), static_cast<int>(file.size())));
  return b2i_PVK_bio(in.get(), qz_test::pass_phrase_of_argument, const_cast<char*>(pass));
}

// Runs the same bytes through the memory reader or the stream reader, which report the same damage
// with different errors. The memory reader must leave the caller's pointer where it was, on
// success as well as on failure, unlike the d2i functions it resembles.
EVP_PKEY* read_blob(const bytes& blob, bool is_public, bool stream) {
  if (!stream) {
    const unsigned char* p = blob.data();
    EVP_PKEY* k = is_public ? b2i_PublicKey(&p, static_cast<long>(blob.size()))
                            : b2i_PrivateKey(&p, static_cast<long>(blob.size()));
    EXPECT_EQ(p, blob.data());
    return k;
  }
  bio_ptr in(BIO_new_mem_buf(blob.data(), static_cast<int>(blob.size())));
  return is_public ? b2i_PublicKey_bio(in.get()) : b2i_PrivateKey_bio(in.get());
}

// Overwrites four bytes, low byte first, and never grows b, so at + 3 must lie inside it. The
// value 10241 (0x2801) becomes 01 28 00 00.
void put_le32(bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// The private numbers are equal too, not only the public key.
bool same_private_key(EVP_PKEY* a, EVP_PKEY* b) {
  if (EVP_PKEY_cmp(a, b) != 1) return false;
  if (EVP_PKEY_id(a) == EVP_PKEY_RSA) {
    // Besides d this compares q's inverse modulo p, which depends on which prime comes first, so a
    // reader that swapped the primes would be caught.
    const BIGNUM *da = nullptr, *db = nullptr, *ia = nullptr, *ib = nullptr;
    RSA_get0_key(EVP_PKEY_get0_RSA(a), nullptr, nullptr, &da);
    RSA_get0_key(EVP_PKEY_get0_RSA(b), nullptr, nullptr, &db);
    RSA_get0_crt_params(EVP_PKEY_get0_RSA(a), nullptr, nullptr, &ia);
    RSA_get0_crt_params(EVP_PKEY_get0_RSA(b), nullptr, nullptr, &ib);
    return BN_cmp(da, db) == 0 && BN_cmp(ia, ib) == 0;
  }
  // Reached for any type but RSA; the callers pass only DSA keys here.
  const BIGNUM *xa = nullptr, *xb = nullptr;
  DSA_get0_key(EVP_PKEY_get0_DSA(a), nullptr, &xa);
  DSA_get0_key(EVP_PKEY_get0_DSA(b), nullptr, &xb);
  return BN_cmp(xa, xb) == 0;
}

// The sizes are written as sums of fields. RSA-1024 private has 256 for the modulus and d and 320
// for five numbers of 64. DSA-1024 private has 256 for p and g and 64 for q, x and the 24 closing
// bytes, while the public form has 384 for p, g and y and 44 for q and the closing bytes.
TEST_F(PvkTest, SizesOfEachForm) {
  struct size_case {
    const char* what;
    pkey_ptr key;
    size_t private_blob, public_blob;
  };
  std::vector<size_case> cases;
  cases.push_back({"RSA-1024", rsa_key(1024), 16 + 4 + 256 + 320, 16 + 4 + 128});
  cases.push_back({"RSA-2048", rsa_key(2048), 1172, 16 + 4 + 256});
  cases.push_back({"DSA-1024", dsa_key(1024), 16 + 64 + 256, 16 + 44 + 384});
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bytes priv = private_blob(c.key.get());
    const bytes pub = public_blob(c.key.get());
    EXPECT_EQ(priv.size(), c.private_blob);
    EXPECT_EQ(pub.size(), c.public_blob);
    // A PVK header takes 24 bytes, and the two encrypted levels add a 16-byte salt. RC4 is a
    // stream cipher, so the blob itself does not grow.
    EXPECT_EQ(pvk(c.key.get(), 0).size(), 24 + c.private_blob);
    EXPECT_EQ(pvk(c.key.get(), 1).size(), 24 + 16 + c.private_blob);
    EXPECT_EQ(pvk(c.key.get(), 2).size(), 24 + 16 + c.private_blob);
    for (bool stream : {false, true}) {
      pkey_ptr back(read_blob(priv, false, stream));
      ASSERT_NE(back, nullptr);
      EXPECT_TRUE(same_private_key(back.get(), c.key.get()));
      // Writing the key read back must give the same bytes, which also covers the numbers that
      // same_private_key does not compare.
      EXPECT_EQ(private_blob(back.get()), priv);
      pkey_ptr pub_back(read_blob(pub, true, stream));
      ASSERT_NE(pub_back, nullptr);
      EXPECT_EQ(EVP_PKEY_cmp(pub_back.get(), c.key.get()), 1);
      EXPECT_EQ(public_blob(pub_back.get()), pub);
    }
  }
  // The header: type, version, reserved, key algorithm, magic, bits.
  const bytes rsa = private_blob(cases[1].key.get());
  // Type 07 is private and 06 public. The words are little-endian: 00a40000 is 0xa400, 52534132
  // spells RSA2, and 00080000 is 0x800, or 2048 bits.
  EXPECT_EQ(header_hex(rsa), "07020000" "00a40000" "52534132" "00080000");
  const bytes dsa = public_blob(cases[2].key.get());
  EXPECT_EQ(header_hex(dsa), "06020000" "00220000" "44535331" "00040000");
  // The 24 bytes of 0xff close a DSA blob in both forms; RSA blobs have no such tail.
  EXPECT_EQ(bytes(dsa.end() - 24, dsa.end()), bytes(24, 0xff));
}

TEST_F(PvkTest, PvkLevelsAndTheWeakKeyRetry) {
  pkey_ptr key = rsa_key(1024);
  const bytes plain = pvk(key.get(), 0);
  // Level 0: the blob in clear text behind the header.
  EXPECT_EQ(bytes(plain.begin() + 24, plain.end()), private_blob(key.get()));
  // Six little-endian words: magic, reserved, key type 1 for RSA, encryption flag, salt length,
  // blob length. The last, 0x254, is 596, the private RSA-1024 size of 16 + 4 + 256 + 320.
  EXPECT_EQ(qz_test::hex(plain.data(), 24), "1ef1b5b0" "00000000" "01000000" "00000000" "00000000" "54020000");
  // Level 7 stands for a level beyond the known ones: it must be written with the same flag and
  // salt length as 1 and 2 and be readable again.
  for (int level : {0, 1, 2, 7}) {
    SCOPED_TRACE(level);
    const bytes file = pvk(key.get(), level);
    if (level != 0) {
      // Offset 12 holds the flag, 1, and then the salt length, 16. The salt fills bytes 24 to 39,
      // so the blob starts at 40 here and not at 24.
      EXPECT_EQ(qz_test::hex(file.data() + 12, 8), "0100000010000000");
      // The blob's first 8 bytes stay readable; the rest is not the blob.
      EXPECT_EQ(bytes(file.begin() + 40, file.begin() + 48), bytes(plain.begin() + 24, plain.begin() + 32));
      EXPECT_NE(bytes(file.begin() + 48, file.end()), bytes(plain.begin() + 32, plain.end()));
    }
    pkey_ptr back(read_pvk(file));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(same_private_key(back.get(), key.get()));
    if (level == 0) continue;
    ERR_clear_error();
    // RC4 decrypts under any key and the file has no checksum, so a wrong pass phrase can show
    // only in the decrypted bytes.
    EXPECT_EQ(read_pvk(file, "another pass phrase"), nullptr);
    EXPECT_EQ(qz_test::last_raised_error(), pem_error(135, 101, pvk_file));
    // The salt length alone decides that the blob is encrypted.
    bytes flagless = file;
    // Offset 12 is the encryption flag. The opposite lie, a flag without a salt, is refused in
    // DamagedAndLyingPvkFiles.
    put_le32(flagless, 12, 0);
    pkey_ptr again(read_pvk(flagless));
    EXPECT_NE(again, nullptr);
  }
  // A DSA key says so in the key type.
  pkey_ptr dsa = dsa_key(1024);
  const bytes dsa_file = pvk(dsa.get(), 2);
  // Byte 8 is the low byte of the key type word: 2 for DSA, where the RSA file above has 1.
  EXPECT_EQ(dsa_file[8], 2);
  pkey_ptr dsa_back(read_pvk(dsa_file));
  ASSERT_NE(dsa_back, nullptr);
  EXPECT_TRUE(same_private_key(dsa_back.get(), dsa.get()));
  // No file is encrypted under an empty pass phrase.
  bio_ptr out(BIO_new(BIO_s_mem()));
  ERR_clear_error();
  EXPECT_EQ(i2b_PVK_bio(out.get(), dsa.get(), 2, qz_test::pass_phrase_of_argument, const_cast<char*>("")), -1);
  EXPECT_EQ(qz_test::last_raised_error(), pem_error(137, 104, pvk_file));
  // The refusal must come before the first write, or the stream would be left with a header and no
  // key.
  EXPECT_EQ(BIO_ctrl_pending(out.get()), 0u);
}

TEST_F(PvkTest, DamagedAndLyingBlobs) {
  pkey_ptr key = rsa_key(1024);
  const bytes priv = private_blob(key.get());
  const bytes pub = public_blob(key.get());
  struct blob_case {
    const char* what;
    bytes blob;
    bool as_public;
    // Two expectations per case, because the memory reader reports most header faults under one
    // general reason while the stream reader names the particular one.
    qz_test::raised_error memory, stream;  // the newest entries
  };
  // Takes the blob by value, so the good original stays unchanged for the next case and calls can
  // be nested.
  auto with = [](bytes b, size_t at, uint32_t v) {
    put_le32(b, at, v);
    return b;
  };
  auto with_byte = [](bytes b, size_t at, unsigned char v) {
    b[at] = v;
    return b;
  };
  const qz_test::raised_error header_error = pem_error(132, 122, blob_file);
  const qz_test::raised_error too_short = pem_error(132, 123, blob_file);
  const qz_test::raised_error stream_short = pem_error(133, 123, blob_file);
  const qz_test::raised_error too_long = pem_error(133, 128, blob_file);
  // Offsets in use: 0 type, 1 version, 8 magic, 12 bit length. Rounding 2^32 - 1 bits up to bytes
  // in 32 bits gives (2^32 - 1 + 7) mod 2^32 = 6, then 6 / 8 = 0, so a wrapped size would let a
  // tiny input pass the length check. In the last case 8 * 102400 bits need 102400 bytes of
  // modulus plus 4 of exponent, just over the limit.
  const blob_case cases[] = {
      {"private where public is asked for", priv, true, header_error, pem_error(134, 120, blob_file)},
      {"public where private is asked for", pub, false, header_error, pem_error(134, 119, blob_file)},
      {"private type with public magic", with_byte(with(priv, 8, 0x31415352), 0, 7), false, header_error,
       pem_error(134, 119, blob_file)},
      {"public type with private magic", with(pub, 8, 0x32415352), true, header_error,
       pem_error(134, 120, blob_file)},
      {"version 3", with_byte(priv, 1, 3), false, header_error, pem_error(134, 117, blob_file)},
      {"unknown magic", with(priv, 8, 0x33415352), false, header_error, pem_error(134, 116, blob_file)},
      {"cut inside the body", bytes(priv.begin(), priv.end() - 1), false, too_short, stream_short},
      {"only a header", bytes(priv.begin(), priv.begin() + 16), false, too_short, stream_short},
      {"cut inside the header", bytes(priv.begin(), priv.begin() + 15), false, header_error, stream_short},
      // Bit lengths whose byte counts wrap in 32 bits, and one beyond the limit.
      {"bit length 2^32 - 1", with(priv, 12, 0xffffffff), false, too_short, too_long},
      {"bit length 2^32 - 8", with(pub, 12, 0xfffffff8), true, too_short, too_long},
      {"bit length 2^31", with(priv, 12, 0x80000000), false, too_short, too_long},
      {"body over 102400 bytes", with(pub, 12, 8 * 102400), true, too_short, too_long},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool stream : {false, true}) {
      // Clears the queue so that the entry compared below comes from this read and not from the
      // previous case.
      ERR_clear_error();
      EVP_PKEY* k = read_blob(c.blob, c.as_public, stream);
      EXPECT_EQ(k, nullptr) << stream;
      // Does nothing for the expected null, but releases the key if a damaged blob was accepted
      // after all.
      EVP_PKEY_free(k);
      EXPECT_EQ(qz_test::last_raised_error(), stream ? c.stream : c.memory) << stream;
    }
  }
  // A body that tells the truth about its size but exceeds the limit.
  bytes huge = with(pub, 12, 8 * 102400);
  // The input is now as long as the header claims, so reason 123 for short input no longer
  // applies. The memory reader has to reach the limit itself, reason 128.
  huge.resize(16 + 4 + 102400);
  ERR_clear_error();
  EXPECT_EQ(read_blob(huge, true, false), nullptr);
  EXPECT_EQ(qz_test::last_raised_error(), pem_error(132, 128, blob_file));
  // An unknown type byte is no blob, without an entry of its own.
  ERR_clear_error();
  EXPECT_EQ(read_blob(with_byte(priv, 0, 8), false, true), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // A negative length must count as too short; converted to an unsigned size it would look huge.
  const unsigned char* p = priv.data();
  EXPECT_EQ(b2i_PrivateKey(&p, -1), nullptr);
}

TEST_F(PvkTest, DamagedAndLyingPvkFiles) {
  pkey_ptr key = rsa_key(1024);
  // Two starting points: the clear file for faults in the header and blob, the encrypted one for
  // faults in the salt and the clear part.
  const bytes plain = pvk(key.get(), 0);
  const bytes encrypted = pvk(key.get(), 2);
  auto with = [](bytes b, size_t at, uint32_t v) {
    put_le32(b, at, v);
    return b;
  };
  struct file_case {
    const char* what;
    bytes file;
    // Zero in func marks a file that is refused while the error queue stays empty.
    int func, reason;  // 0: no entry
  };
  // Offsets in use: 0 magic, 12 flag, 16 salt length, 20 blob length. Both limits are tested one
  // above their value. A blob length of 7 is one less than the 8 clear bytes, yet the file still
  // holds enough data, so the error is not the short-file one. A length of 0x100 covers the blob
  // header but not its 580-byte body, so the blob reader reports it, function 132.
  const file_case cases[] = {
      {"bad magic", with(plain, 0, 0xb0b5f11f), 136, 116},
      {"encrypted without salt", with(plain, 12, 1), 136, 121},
      {"cut inside the header", bytes(plain.begin(), plain.begin() + 23), 128, 124},
      {"cut inside the blob", bytes(plain.begin(), plain.end() - 1), 128, 124},
      {"key length beyond the file", with(plain, 20, 0x1000), 128, 124},
      {"key length over 102400", with(plain, 20, 102401), 0, 0},
      {"salt length over 10240", with(encrypted, 16, 10241), 0, 0},
      {"encrypted key shorter than its clear part", with(with(encrypted, 20, 7), 16, 16), 135, 125},
      {"blob length shorter than its body", with(plain, 20, 0x100), 132, 123},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ERR_clear_error();
    EVP_PKEY* k = read_pvk(c.file);
    EXPECT_EQ(k, nullptr);
    EVP_PKEY_free(k);
    // These cases need an empty queue, not merely a different entry, so ERR_peek_error is asked
    // directly.
    if (c.func == 0) {
      EXPECT_EQ(ERR_peek_error(), 0u);
    } else {
      const auto e = qz_test::last_raised_error();
      EXPECT_EQ(e.func, c.func);
      EXPECT_EQ(e.reason, c.reason);
    }
  }
}

// A callback's length beyond the buffer, or a refusal, gives no key and no
// file; its pass phrase is never read past the buffer.
int overlong_length(char* buf, int size, int, void*) {
  // Writes no more than the buffer it was given; only the length it answers is false.
  std::memset(buf, 'x', static_cast<size_t>(size));
  return 5000;
}
int refuses(char*, int, int, void*) { return -1; }
// The largest valid answer. No terminator fits, so the library must go by the length returned and
// not search for a zero byte.
int exactly_the_buffer(char* buf, int size, int, void*) {
  std::memset(buf, 'y', static_cast<size_t>(size));
  return size;
}

TEST_F(PvkTest, PassPhraseCallbacks) {
  pkey_ptr key = rsa_key(1024);
  const bytes file = pvk(key.get(), 2);
  // Reading and writing refuse the callback for the same reason, 104, but under different
  // functions, 135 and 137. The failed write must also leave the stream empty.
  for (auto* cb : {overlong_length, refuses}) {
    bio_ptr in(BIO_new_mem_buf(file.data(), static_cast<int>(file.size())));
    ERR_clear_error();
    EXPECT_EQ(b2i_PVK_bio(in.get(), cb, nullptr), nullptr);
    EXPECT_EQ(qz_test::last_raised_error(), pem_error(135, 104, pvk_file));
    bio_ptr out(BIO_new(BIO_s_mem()));
    ERR_clear_error();
    EXPECT_EQ(i2b_PVK_bio(out.get(), key.get(), 2, cb, nullptr), -1);
    EXPECT_EQ(qz_test::last_raised_error(), pem_error(137, 104, pvk_file));
    EXPECT_EQ(BIO_ctrl_pending(out.get()), 0u);
  }
  // The whole buffer is a pass phrase.
  bio_ptr out(BIO_new(BIO_s_mem()));
  ASSERT_GT(i2b_PVK_bio(out.get(), key.get(), 2, exactly_the_buffer, nullptr), 0);
  // Reads from the stream just written. The callback fills whatever buffer it gets, so the pass
  // phrases match only if reader and writer offer buffers of the same size.
  pkey_ptr back(b2i_PVK_bio(out.get(), exactly_the_buffer, nullptr));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(same_private_key(back.get(), key.get()));
}

TEST_F(PvkTest, KeysTheFormatsCannotHold) {
  // A public exponent above 32 bits.
  RSA* rsa = RSA_new();
  BIGNUM* n = BN_new();
  BIGNUM* e = BN_new();
  // Builds an odd modulus of 544 bits, 0xffffffff shifted by 512 plus 1. It need not be a product
  // of primes, as only the encoding is exercised.
  BN_set_word(n, 0xffffffff);
  BN_lshift(n, n, 512);
  BN_add_word(n, 1);
  // e becomes 2^32 + 1, which has 33 bits, one more than the blob's 4-byte field holds.
  BN_set_word(e, 1);
  BN_lshift(e, e, 32);
  BN_add_word(e, 1);
  // From here rsa owns n and e, so they are not freed separately. The null d makes this a public
  // key only.
  ASSERT_EQ(RSA_set0_key(rsa, n, e, nullptr), 1);
  pkey_ptr big_e(EVP_PKEY_new());
  EVP_PKEY_set1_RSA(big_e.get(), rsa);
  RSA_free(rsa);
  bio_ptr out(BIO_new(BIO_s_mem()));
  ERR_clear_error();
  EXPECT_EQ(i2b_PublicKey_bio(out.get(), big_e.get()), -1);
  EXPECT_EQ(qz_test::last_raised_error(), pem_error(131, 126, blob_file));
  // A public key alone has no private blob.
  ERR_clear_error();
  EXPECT_EQ(i2b_PrivateKey_bio(out.get(), big_e.get()), -1);
  EXPECT_EQ(qz_test::last_raised_error(), pem_error(131, 126, blob_file));
  // Level 0 asks for no pass phrase, so the null callback plays no part in this refusal.
  EXPECT_EQ(i2b_PVK_bio(out.get(), big_e.get(), 0, nullptr, nullptr), -1);

  // DSA with a 224- or 256-bit q (certtool's DSA-2048).
  if (!x509_test::fixture_dir().empty()) {
    const bytes der = x509_test::fixture("dsa", "leaf-key");
    const unsigned char* p = der.data();
    pkey_ptr dsa(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
    ASSERT_NE(dsa, nullptr);
    const BIGNUM* q = nullptr;
    DSA_get0_pqg(EVP_PKEY_get0_DSA(dsa.get()), nullptr, &q, nullptr);
    // Confirms that the fixture really has a q above the 160 bits, or 20 bytes, of the blob;
    // otherwise the refusals below would prove nothing.
    EXPECT_GT(BN_num_bits(q), 160);
    ERR_clear_error();
    EXPECT_EQ(i2b_PrivateKey_bio(out.get(), dsa.get()), -1);
    EXPECT_EQ(qz_test::last_raised_error(), pem_error(130, 126, blob_file));
    EXPECT_EQ(i2b_PublicKey_bio(out.get(), dsa.get()), -1);
  }
  // Other key types have no blob, and no entry says so.
  EVP_PKEY* ed = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx), 1);
  ASSERT_EQ(EVP_PKEY_keygen(ctx, &ed), 1);
  EVP_PKEY_CTX_free(ctx);
  ERR_clear_error();
  EXPECT_EQ(i2b_PrivateKey_bio(out.get(), ed), -1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EVP_PKEY_free(ed);
  // The same stream served all the refused writes above, so one check covers them all: none left a
  // partial blob behind.
  EXPECT_EQ(BIO_ctrl_pending(out.get()), 0u);
}

TEST_F(PvkTest, SecretsAreWipedBeforeRelease) {
  const std::string marker(24, '\x5A');
  // Installed before the first key is made, so the buffers used below come after it. The marker
  // has no zero byte, so c_str() passes all 24 bytes of it as a pass phrase.
  ASSERT_TRUE(qz_test::wipe_checking_allocator::install(marker));
  {
    pkey_ptr key = rsa_key(512);
    // The pass phrase passes through the digest.
    const bytes file = pvk(key.get(), 2, marker.c_str());
    pkey_ptr back(read_pvk(file, marker.c_str()));
    ASSERT_NE(back, nullptr);
    // A private exponent holding the marker, through each buffer that
    // holds the blob in clear.
    bytes blob = private_blob(key.get());
    // In a 512-bit key's blob of 308 bytes, d is the last field, bytes 244 to 307. The marker
    // lands on 268 to 291, inside d, and the top 16 bytes of the little-endian number keep their
    // value. The key no longer works arithmetically, but it can still be read and written.
    std::memcpy(blob.data() + blob.size() - 40, marker.data(), marker.size());
    pkey_ptr marked(read_blob(blob, false, true));
    ASSERT_NE(marked, nullptr);
    bio_ptr sink(BIO_new(BIO_s_mem()));
    ASSERT_GT(i2b_PrivateKey_bio(sink.get(), marked.get()), 0);
    // The null callback is enough at level 0, where nothing is encrypted.
    ASSERT_GT(i2b_PVK_bio(sink.get(), marked.get(), 0, nullptr, nullptr), 0);
    ASSERT_GT(i2b_PVK_bio(sink.get(), marked.get(), 2, qz_test::pass_phrase_of_argument,
                          const_cast<char*>(pass_phrase)),
              0);
    const bytes written = bio_bytes(sink.get());
    // The sink holds three outputs in a row: the blob, the level 0 file and the level 2 file. The
    // last is the final 24 + 16 + 308 = 348 bytes, the blob size being unchanged by the marker.
    const bytes encrypted(written.end() - static_cast<long>(24 + 16 + blob.size()), written.end());
    // Decrypting brings the marker into the reader's clear buffer too, the last path to cover
    // before the count is checked. The default pass phrase is the one the file was written with.
    pkey_ptr decrypted(read_pvk(encrypted));
    ASSERT_NE(decrypted, nullptr);
    EXPECT_EQ(qz_test::wipe_checking_allocator::unwiped_releases, 0);
    // The sink's own buffer holds the key in clear: releasing it is the
    // caller's business, counted after the check.
  }
}

}  // namespace
