// Public- and private-key blobs: RSA and DSA keys as little-endian numbers
// of fixed lengths behind a 16-byte header.
#include <cstring>
#include <initializer_list>

#include "crypto/err/err_raise.h"
#include "crypto/pem/pvk_local.h"
#include "tolvane/bio.h"
#include "tolvane/bn.h"
#include "tolvane/crypto.h"
#include "tolvane/dsa.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"
#include "tolvane/rsa.h"

namespace {

// Converts RSA and DSA keys between EVP_PKEY objects and key blobs, in memory or over a BIO.
// Reading checks the header, derives the body's length from the bit length in it, bounds that
// length, and then hands the body to one decoder per algorithm. Writing first checks that the
// numbers fit their fixed fields, computes the total, and fills a buffer in a second call of the
// same coder. Both directions size the body with blob_length, so it, the two decoders and the two
// write functions must agree on the layout.
constexpr const char source_path[] = "crypto/pem/pvk_blob";

void raise(int func, int reason) { err_raise(ERR_LIB_PEM, func, reason, source_path); }

enum class kind { public_key, private_key };

struct blob_header {
  uint32_t magic;
  uint32_t bitlen;
  bool dss;
  bool is_public;
};

// 1, 0 when it is no blob of the kind (an entry says why unless the type
// byte is unknown), -1 for an unknown magic.
int do_blob_header(const unsigned char* p, std::size_t length, kind expected, blob_header* h) {
  if (length < pvk::blob_header_length) return 0;
  if (p[0] == pvk::public_blob) {
    if (expected == kind::private_key) {
      raise(PEM_F_DO_BLOB_HEADER, PEM_R_EXPECTING_PRIVATE_KEY_BLOB);
      return 0;
    }
    h->is_public = true;
  } else if (p[0] == pvk::private_blob) {
    if (expected == kind::public_key) {
      raise(PEM_F_DO_BLOB_HEADER, PEM_R_EXPECTING_PUBLIC_KEY_BLOB);
      return 0;
    }
    h->is_public = false;
  } else {
    return 0;
  }
  if (p[1] != 0x2) {
    raise(PEM_F_DO_BLOB_HEADER, PEM_R_BAD_VERSION_NUMBER);
    return 0;
  }
  // The type is at byte 0, the version at 1, the magic at 8 and the bit length at 12; the
  // algorithm word at 4, which do_i2b writes, is not looked at.
  h->magic = pvk::read_le32(p + 8);
  h->bitlen = pvk::read_le32(p + 12);
  switch (h->magic) {
    case pvk::dss1_magic:
    case pvk::rsa1_magic:
      h->dss = h->magic == pvk::dss1_magic;
      // The type byte and the magic must agree. is_public comes from the type byte and later
      // chooses the body layout, so a public magic behind a private type byte is refused here.
      if (!h->is_public) {
        raise(PEM_F_DO_BLOB_HEADER, PEM_R_EXPECTING_PRIVATE_KEY_BLOB);
        return 0;
      }
      return 1;
    case pvk::dss2_magic:
    case pvk::rsa2_magic:
      h->dss = h->magic == pvk::dss2_magic;
      if (h->is_public) {
        raise(PEM_F_DO_BLOB_HEADER, PEM_R_EXPECTING_PUBLIC_KEY_BLOB);
        return 0;
      }
      return 1;
    default:
      raise(PEM_F_DO_BLOB_HEADER, PEM_R_BAD_MAGIC_NUMBER);
      return -1;
  }
}

// In 64 bits: a bit length near 2^32 must not wrap to a short body.
uint64_t number_length(uint32_t bitlen) { return (static_cast<uint64_t>(bitlen) + 7) / 8; }
// Half the modulus length, rounded up: 1025 bits give 65 bytes, against 129 for the whole number.
uint64_t half_length(uint32_t bitlen) { return (static_cast<uint64_t>(bitlen) + 15) / 16; }

int byte_length(const BIGNUM* v) { return (BN_num_bits(v) + 7) / 8; }

// The body's length without the header. A 2048-bit RSA key has nbyte 256 and hnbyte 128, which
// makes 260 bytes public and 4 + 512 + 640 = 1156 private.
uint64_t blob_length(uint32_t bitlen, bool dss, bool is_public) {
  const uint64_t nbyte = number_length(bitlen);
  const uint64_t hnbyte = half_length(bitlen);
  // The 44 is q (20) plus the seed structure (24); the private form adds 20 for the private key
  // and leaves out the public one. At 1024 bits that is 428 public and 320 private.
  if (dss) return is_public ? 44 + 3 * nbyte : 64 + 2 * nbyte;
  return is_public ? 4 + nbyte : 4 + 2 * nbyte + 5 * hnbyte;
}

// Reads little-endian numbers from a body whose length was checked.
class body_reader {
 public:
  explicit body_reader(const unsigned char* p) : p_(p) {}
  BIGNUM* number(uint64_t n) {
    // n fits an int because both callers of decode_body cap the body at max_key_length first.
    BIGNUM* r = BN_lebin2bn(p_, static_cast<int>(n), nullptr);
    p_ += n;
    return r;
  }
  uint32_t word() {
    const uint32_t v = pvk::read_le32(p_);
    p_ += 4;
    return v;
  }

 private:
  const unsigned char* p_;
};

// Builds a DSA key from p, q, g and one key number, in that order. A private blob carries no
// public key, so it is recomputed as g^priv mod p. The 24 seed bytes at the end are not read.
EVP_PKEY* b2i_dss(const unsigned char* body, uint32_t bitlen, bool is_public) {
  const uint64_t nbyte = number_length(bitlen);
  body_reader in(body);
  DSA* dsa = DSA_new();
  EVP_PKEY* ret = EVP_PKEY_new();
  // The numbers are read before any allocation is checked; failures are gathered into ok, and the
  // free functions at the end accept null.
  BIGNUM* p = in.number(nbyte);
  BIGNUM* q = in.number(20);
  BIGNUM* g = in.number(nbyte);
  BIGNUM* pub_key = nullptr;
  BIGNUM* priv_key = nullptr;
  BN_CTX* ctx = nullptr;
  bool ok = dsa != nullptr && ret != nullptr && p != nullptr && q != nullptr && g != nullptr;
  if (ok && is_public) {
    ok = (pub_key = in.number(nbyte)) != nullptr;
  } else if (ok) {
    priv_key = in.number(20);
    pub_key = BN_new();
    ctx = BN_CTX_new();
    ok = priv_key != nullptr && pub_key != nullptr && ctx != nullptr;
    if (ok) {
      // The public key is computed with the private key marked secret.
      BN_set_flags(priv_key, BN_FLG_CONSTTIME);
      ok = BN_mod_exp(pub_key, g, priv_key, p, ctx);
    }
  }
  BN_CTX_free(ctx);
  // A successful set0 call takes ownership, so each group is nulled right after it; otherwise the
  // cleanup below would free it twice.
  if (ok && DSA_set0_pqg(dsa, p, q, g)) {
    p = q = g = nullptr;
    if (DSA_set0_key(dsa, pub_key, priv_key)) {
      pub_key = priv_key = nullptr;
      if (EVP_PKEY_set1_DSA(ret, dsa)) {
        DSA_free(dsa);
        return ret;
      }
    }
  }
  raise(PEM_F_B2I_DSS, ERR_R_MALLOC_FAILURE);
  DSA_free(dsa);
  BN_free(p);
  BN_free(q);
  BN_free(g);
  BN_free(pub_key);
  BN_clear_free(priv_key);
  EVP_PKEY_free(ret);
  return nullptr;
}

// The body holds e in 4 bytes, then n, and for a private key p, q, dmp1, dmq1 and iqmp in
// half-length fields, then d in full length.
EVP_PKEY* b2i_rsa(const unsigned char* body, uint32_t bitlen, bool is_public) {
  const uint64_t nbyte = number_length(bitlen);
  const uint64_t hnbyte = half_length(bitlen);
  body_reader in(body);
  RSA* rsa = RSA_new();
  EVP_PKEY* ret = EVP_PKEY_new();
  BIGNUM* e = BN_new();
  // The word is read only if the allocations before it worked. If it is skipped, n is read from
  // the wrong place, still inside the body, but ok is already false and the key is discarded.
  bool ok = rsa != nullptr && ret != nullptr && e != nullptr && BN_set_word(e, in.word());
  BIGNUM* n = in.number(nbyte);
  BIGNUM *p = nullptr, *q = nullptr, *dmp1 = nullptr, *dmq1 = nullptr, *iqmp = nullptr, *d = nullptr;
  ok = ok && n != nullptr;
  if (ok && !is_public) {
    p = in.number(hnbyte);
    q = in.number(hnbyte);
    dmp1 = in.number(hnbyte);
    dmq1 = in.number(hnbyte);
    iqmp = in.number(hnbyte);
    d = in.number(nbyte);
    ok = p != nullptr && q != nullptr && dmp1 != nullptr && dmq1 != nullptr && iqmp != nullptr && d != nullptr &&
         RSA_set0_factors(rsa, p, q);
    if (ok) {
      // The factors now belong to rsa, so they are let go before the next step can fail; the CRT
      // numbers are let go once their own call succeeds.
      p = q = nullptr;
      ok = RSA_set0_crt_params(rsa, dmp1, dmq1, iqmp);
    }
    if (ok) dmp1 = dmq1 = iqmp = nullptr;
  }
  // For a public key d is still null here, which RSA_set0_key accepts.
  if (ok && RSA_set0_key(rsa, n, e, d)) {
    n = e = d = nullptr;
    if (EVP_PKEY_set1_RSA(ret, rsa)) {
      RSA_free(rsa);
      return ret;
    }
  }
  raise(PEM_F_B2I_RSA, ERR_R_MALLOC_FAILURE);
  BN_free(e);
  BN_free(n);
  BN_clear_free(p);
  BN_clear_free(q);
  BN_clear_free(dmp1);
  BN_clear_free(dmq1);
  BN_clear_free(iqmp);
  BN_clear_free(d);
  RSA_free(rsa);
  EVP_PKEY_free(ret);
  return nullptr;
}

EVP_PKEY* decode_body(const unsigned char* body, const blob_header& h) {
  return h.dss ? b2i_dss(body, h.bitlen, h.is_public) : b2i_rsa(body, h.bitlen, h.is_public);
}

EVP_PKEY* do_b2i(const unsigned char* in, long length, kind expected) {
  // A negative length counts as empty and is refused by the header check.
  const std::size_t available = length > 0 ? static_cast<std::size_t>(length) : 0;
  blob_header h{};
  if (do_blob_header(in, available, expected, &h) <= 0) {
    raise(PEM_F_DO_B2I, PEM_R_KEYBLOB_HEADER_PARSE_ERROR);
    return nullptr;
  }
  const uint64_t body = blob_length(h.bitlen, h.dss, h.is_public);
  // The header was accepted, so available is at least 16 and the subtraction cannot wrap.
  if (available - pvk::blob_header_length < body) {
    raise(PEM_F_DO_B2I, PEM_R_KEYBLOB_TOO_SHORT);
    return nullptr;
  }
  if (body > pvk::max_key_length) {
    raise(PEM_F_DO_B2I, PEM_R_HEADER_TOO_LONG);
    return nullptr;
  }
  return decode_body(in + pvk::blob_header_length, h);
}

// Reads the header first because only it tells how many body bytes to take from the stream; what
// follows the blob is left unread in the BIO.
EVP_PKEY* do_b2i_bio(BIO* in, kind expected) {
  unsigned char header[pvk::blob_header_length];
  if (!pvk::read_exactly(in, header, sizeof header)) {
    raise(PEM_F_DO_B2I_BIO, PEM_R_KEYBLOB_TOO_SHORT);
    return nullptr;
  }
  blob_header h{};
  if (do_blob_header(header, sizeof header, expected, &h) <= 0) return nullptr;
  const uint64_t length = blob_length(h.bitlen, h.dss, h.is_public);
  // The length comes from the input and sizes the allocation, so it is capped at 102400 bytes
  // before memory is asked for.
  if (length > pvk::max_key_length) {
    raise(PEM_F_DO_B2I_BIO, PEM_R_HEADER_TOO_LONG);
    return nullptr;
  }
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<std::size_t>(length), source_path, __LINE__));
  if (buf == nullptr) {
    raise(PEM_F_DO_B2I_BIO, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  EVP_PKEY* ret = nullptr;
  if (pvk::read_exactly(in, buf, static_cast<std::size_t>(length))) {
    ret = decode_body(buf, h);
  } else {
    raise(PEM_F_DO_B2I_BIO, PEM_R_KEYBLOB_TOO_SHORT);
  }
  // A private body is the key itself.
  CRYPTO_clear_free(buf, static_cast<std::size_t>(length), source_path, __LINE__);
  return ret;
}

uint32_t check_bitlen_dsa(const DSA* dsa, bool is_public, uint32_t* magic) {
  const BIGNUM *p = nullptr, *q = nullptr, *g = nullptr, *pub_key = nullptr, *priv_key = nullptr;
  DSA_get0_pqg(dsa, &p, &q, &g);
  DSA_get0_key(dsa, &pub_key, &priv_key);
  const BIGNUM* key = is_public ? pub_key : priv_key;
  if (p != nullptr && q != nullptr && g != nullptr && key != nullptr) {
    const int bitlen = BN_num_bits(p);
    // q and the private key have 20-byte fields, hence the 160 bits; g and the public key share
    // p's length. A p of 1023 bits is refused because it does not fill whole bytes.
    if (bitlen % 8 == 0 && BN_num_bits(q) == 160 && BN_num_bits(g) <= bitlen &&
        BN_num_bits(key) <= (is_public ? bitlen : 160)) {
      *magic = is_public ? pvk::dss1_magic : pvk::dss2_magic;
      return static_cast<uint32_t>(bitlen);
    }
  }
  raise(PEM_F_CHECK_BITLEN_DSA, PEM_R_UNSUPPORTED_KEY_COMPONENTS);
  return 0;
}

uint32_t check_bitlen_rsa(const RSA* rsa, bool is_public, uint32_t* magic) {
  const BIGNUM *n = nullptr, *e = nullptr, *d = nullptr;
  RSA_get0_key(rsa, &n, &e, &d);
  // e is stored in a 4-byte field, so an exponent wider than 32 bits cannot be written.
  if (n != nullptr && e != nullptr && BN_num_bits(e) <= 32) {
    const int bitlen = RSA_bits(rsa);
    if (is_public) {
      *magic = pvk::rsa1_magic;
      return static_cast<uint32_t>(bitlen);
    }
    // Each private component must fit its fixed length.
    const int nbyte = RSA_size(rsa);
    // Must round as half_length does, or the fields would no longer add up to the length that
    // blob_length computes.
    const int hnbyte = (bitlen + 15) / 16;
    const BIGNUM *p = nullptr, *q = nullptr, *dmp1 = nullptr, *dmq1 = nullptr, *iqmp = nullptr;
    RSA_get0_factors(rsa, &p, &q);
    RSA_get0_crt_params(rsa, &dmp1, &dmq1, &iqmp);
    bool fits = d != nullptr && byte_length(d) <= nbyte;
    // A missing component also makes fits false, so a private key without its CRT numbers is
    // refused.
    for (const BIGNUM* v : {iqmp, p, q, dmp1, dmq1}) fits = fits && v != nullptr && byte_length(v) <= hnbyte;
    if (fits) {
      *magic = pvk::rsa2_magic;
      return static_cast<uint32_t>(bitlen);
    }
  }
  raise(PEM_F_CHECK_BITLEN_RSA, PEM_R_UNSUPPORTED_KEY_COMPONENTS);
  return 0;
}

class body_writer {
 public:
  explicit body_writer(unsigned char* p) : p_(p) {}
  void number(const BIGNUM* v, int n) {
    // Pads with zero bytes at the high end: 65537 in 4 bytes is 01 00 01 00. A number too wide
    // would not be written at all, which the check_bitlen functions rule out beforehand.
    BN_bn2lebinpad(v, p_, n);
    p_ += n;
  }
  void bytes(unsigned char value, int n) {
    std::memset(p_, value, static_cast<std::size_t>(n));
    p_ += n;
  }

 private:
  unsigned char* p_;
};

void write_rsa(unsigned char* p, const RSA* rsa, bool is_public) {
  const int nbyte = RSA_size(rsa);
  const int hnbyte = (RSA_bits(rsa) + 15) / 16;
  const BIGNUM *n = nullptr, *e = nullptr, *d = nullptr;
  RSA_get0_key(rsa, &n, &e, &d);
  body_writer out(p);
  out.number(e, 4);
  out.number(n, nbyte);
  if (is_public) return;
  const BIGNUM *fp = nullptr, *fq = nullptr, *dmp1 = nullptr, *dmq1 = nullptr, *iqmp = nullptr;
  RSA_get0_factors(rsa, &fp, &fq);
  RSA_get0_crt_params(rsa, &dmp1, &dmq1, &iqmp);
  for (const BIGNUM* v : {fp, fq, dmp1, dmq1, iqmp}) out.number(v, hnbyte);
  out.number(d, nbyte);
}

// The field order mirrors b2i_dss: the last number is either the public key at p's length or the
// private key in 20 bytes.
void write_dsa(unsigned char* p, const DSA* dsa, bool is_public) {
  const BIGNUM *fp = nullptr, *q = nullptr, *g = nullptr, *pub_key = nullptr, *priv_key = nullptr;
  DSA_get0_pqg(dsa, &fp, &q, &g);
  DSA_get0_key(dsa, &pub_key, &priv_key);
  const int nbyte = byte_length(fp);
  body_writer out(p);
  out.number(fp, nbyte);
  out.number(q, 20);
  out.number(g, nbyte);
  if (is_public) {
    out.number(pub_key, nbyte);
  } else {
    out.number(priv_key, 20);
  }
  // The seed structure, marked as not given.
  out.bytes(0xff, 24);
}

// The blob's length, or -1; written to out when given (room checked by
// the caller through a first call without out).
int do_i2b(EVP_PKEY* pk, bool is_public, unsigned char* out) {
  const int type = EVP_PKEY_id(pk);
  uint32_t magic = 0;
  uint32_t bitlen = 0;
  uint32_t keyalg = 0;
  if (type == EVP_PKEY_DSA) {
    bitlen = check_bitlen_dsa(EVP_PKEY_get0_DSA(pk), is_public, &magic);
    keyalg = pvk::keyalg_dss_sign;
  } else if (type == EVP_PKEY_RSA) {
    bitlen = check_bitlen_rsa(EVP_PKEY_get0_RSA(pk), is_public, &magic);
    keyalg = pvk::keyalg_rsa_keyx;
  } else {
    return -1;
  }
  if (bitlen == 0) return -1;
  const uint64_t total = pvk::blob_header_length + blob_length(bitlen, type == EVP_PKEY_DSA, is_public);
  // For a 2048-bit private RSA key the total is 16 + 1156 = 1172.
  if (out == nullptr) return static_cast<int>(total);
  out[0] = is_public ? pvk::public_blob : pvk::private_blob;
  out[1] = 0x2;
  out[2] = 0;
  out[3] = 0;
  pvk::write_le32(out + 4, keyalg);
  pvk::write_le32(out + 8, magic);
  pvk::write_le32(out + 12, bitlen);
  if (type == EVP_PKEY_DSA) {
    write_dsa(out + pvk::blob_header_length, EVP_PKEY_get0_DSA(pk), is_public);
  } else {
    write_rsa(out + pvk::blob_header_length, EVP_PKEY_get0_RSA(pk), is_public);
  }
  return static_cast<int>(total);
}

int do_i2b_bio(BIO* out, EVP_PKEY* pk, bool is_public) {
  const int length = do_i2b(pk, is_public, nullptr);
  if (length < 0) return -1;
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<std::size_t>(length), source_path, __LINE__));
  if (buf == nullptr) {
    raise(PEM_F_DO_I2B, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  do_i2b(pk, is_public, buf);
  // A short write counts as failure, although some bytes may already have gone out.
  const int written = BIO_write(out, buf, length);
  CRYPTO_clear_free(buf, static_cast<std::size_t>(length), source_path, __LINE__);
  return written == length ? length : -1;
}

}  // namespace

namespace pvk {

// The length fits a long because the PVK code passes a keylen capped at 102400.
EVP_PKEY* decode_private_blob(const unsigned char* in, std::size_t length) {
  return do_b2i(in, static_cast<long>(length), kind::private_key);
}

int encode_private_blob(EVP_PKEY* pk, unsigned char* out) { return do_i2b(pk, false, out); }

}  // namespace pvk

// Reads from *in without moving it, so a caller that has more data behind the blob must step over
// it itself.
extern "C" EVP_PKEY* b2i_PrivateKey(const unsigned char** in, long length) {
  return do_b2i(*in, length, kind::private_key);
}

extern "C" EVP_PKEY* b2i_PublicKey(const unsigned char** in, long length) {
  return do_b2i(*in, length, kind::public_key);
}

extern "C" EVP_PKEY* b2i_PrivateKey_bio(BIO* in) { return do_b2i_bio(in, kind::private_key); }

extern "C" EVP_PKEY* b2i_PublicKey_bio(BIO* in) { return do_b2i_bio(in, kind::public_key); }

extern "C" int i2b_PrivateKey_bio(BIO* out, EVP_PKEY* pk) { return do_i2b_bio(out, pk, false); }

extern "C" int i2b_PublicKey_bio(BIO* out, EVP_PKEY* pk) { return do_i2b_bio(out, pk, true); }
