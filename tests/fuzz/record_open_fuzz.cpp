// Fuzz target of record opening: the first byte picks the protection
// (TLS 1.0 and 1.2 AES-CBC with HMAC, MAC-then-encrypt and encrypt-then-MAC;
// TLS 1.2 AES-GCM and ChaCha20-Poly1305; TLS 1.3 AES-GCM and AES-CCM-8), the
// rest is a received record's payload. Opening ends in plaintext that lies
// inside the record, a refusal (0) or a bad record (-1), and the MAC work of
// a CBC record stays inside it; the rest, sealed under the same keys, opens
// to itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ssl/record/record_prot.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"

// Stops on a broken property, naming its line.
#define FUZZ_REQUIRE(cond)                                      \
  do {                                                          \
    if (!(cond)) {                                              \
      std::fprintf(stderr, "record_open: line %d\n", __LINE__); \
      std::abort();                                             \
    }                                                           \
  } while (0)

namespace {

// Runs two passes over each input, both set up from one row of a table of protections. The first
// treats the bytes as a received payload and checks the opener's return value and the bounds of
// what it yields, since arbitrary bytes rarely authenticate. The second seals the same bytes on a
// fresh connection and opens them there again, expecting them back exactly. A connection keys its
// read and write sides alike, which is what lets it open its own records. A broken property aborts
// the process.
struct mode {
  int version;
  const EVP_CIPHER* (*cipher)(void);
  const EVP_MD* (*mac)(void);  // null for AEAD
  bool etm;
  std::uint32_t tls13_enc_mask;
};

// The first input byte modulo the seven rows picks one: 9 % 7 = 2 is the encrypt-then-MAC row.
// Reordering rows changes what saved inputs exercise.
const mode modes[] = {
    {0x301, EVP_aes_128_cbc, EVP_sha256, false, 0},
    {0x303, EVP_aes_128_cbc, EVP_sha1, false, 0},
    {0x303, EVP_aes_128_cbc, EVP_sha384, true, 0},
    {0x303, EVP_aes_128_gcm, nullptr, false, 0},
    {0x303, EVP_chacha20_poly1305, nullptr, false, 0},
    {0x304, EVP_aes_128_gcm, nullptr, false, SSL_AES128GCM},
    {0x304, EVP_aes_128_ccm, nullptr, false, SSL_AES128CCM8},
};

const unsigned char key[32] = {9, 8, 7, 6,  5,  4,  3,  2,  1,  0,  1,  2,  3,  4,  5,  6,
                               7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
unsigned char iv[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                        0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};

// A connection record with keys for both directions.
struct connection {
  SSL s{};
  SSL3_STATE s3{};
  SSL_CIPHER suite{};

  // s.s3 and new_cipher point into this object, and the destructor frees its contexts, so a
  // connection must stay where it was built and not be copied.
  explicit connection(const mode& m) {
    s.s3 = &s3;
    s.version = m.version;
    s.method = m.version == 0x304   ? tlsv1_3_method()
               : m.version == 0x303 ? tlsv1_2_method()
                                    : SSLv3_method();
    s.session = SSL_SESSION_new();
    // An alert's buffer asks the holder's policy about compression.
    s.cert = ssl_cert_new();
    suite.enc_mask = m.tls13_enc_mask;
    s3.tmp.new_cipher = &suite;
    if (m.etm) s3.flags |= 0x100;
    s.enc_write_ctx = cipher_ctx(m, 1);
    s.enc_read_ctx = cipher_ctx(m, 0);
    std::memcpy(s.write_iv, iv, 12);
    std::memcpy(s.read_iv, iv, 12);
    if (m.mac != nullptr) {
      s.read_hash = mac_ctx(m.mac());
      s.write_hash = mac_ctx(m.mac());
      s3.read_mac_secret_size = static_cast<std::size_t>(EVP_MD_size(m.mac()));
      // Holds the same key as read_hash, cut to the 32 bytes that exist. For SHA-384 the size
      // stays 48 and the last 16 bytes remain zero, which matches HMAC's own zero padding of short
      // keys.
      std::memcpy(s3.read_mac_secret, key,
                  s3.read_mac_secret_size > 32 ? 32 : s3.read_mac_secret_size);
    }
  }
  ~connection() {
    EVP_CIPHER_CTX_free(s.enc_write_ctx);
    EVP_CIPHER_CTX_free(s.enc_read_ctx);
    EVP_MD_CTX_free(s.read_hash);
    EVP_MD_CTX_free(s.write_hash);
    SSL_SESSION_free(s.session);
    ssl_cert_free(s.cert);
  }

  EVP_CIPHER_CTX* cipher_ctx(const mode& m, int enc) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const unsigned long cmode = EVP_CIPHER_mode(m.cipher());
    bool ok;
    // CCM needs its nonce and tag lengths before the key, so the cipher is set first without one
    // and the key comes in a last call.
    if (cmode == EVP_CIPH_CCM_MODE) {
      ok = EVP_CipherInit_ex(ctx, m.cipher(), nullptr, nullptr, nullptr, enc) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr) > 0 &&
           EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 8, nullptr) > 0 &&
           EVP_CipherInit_ex(ctx, nullptr, nullptr, key, nullptr, enc) == 1;
    } else if (cmode == EVP_CIPH_GCM_MODE && m.version != 0x304) {
      ok = EVP_CipherInit_ex(ctx, m.cipher(), nullptr, key, nullptr, enc) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IV_FIXED, -1, iv) > 0;
    } else {
      ok = EVP_CipherInit_ex(ctx, m.cipher(), nullptr, key, iv, enc) == 1;
    }
    FUZZ_REQUIRE(ok);
    return ctx;
  }
  static EVP_MD_CTX* mac_ctx(const EVP_MD* md) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The cap keeps the read inside the 32-byte key: SHA-1 uses 20 bytes, SHA-256 and SHA-384 use
    // 32.
    EVP_PKEY* pkey = EVP_PKEY_new_mac_key(EVP_PKEY_HMAC, nullptr, key,
                                          EVP_MD_size(md) > 32 ? 32 : EVP_MD_size(md));
    FUZZ_REQUIRE(!(pkey == nullptr || EVP_DigestSignInit(ctx, nullptr, md, nullptr, pkey) != 1));
    EVP_PKEY_free(pkey);
    return ctx;
  }
};

int protect(SSL* s, SSL3_RECORD* rec, int sending) {
  return s->version == 0x304 ? tls13_enc(s, rec, 1, sending) : tls1_enc(s, rec, 1, sending);
}

// A record may end exactly at the buffer's end: data at offset 16 with length 24 passes in a
// 40-byte buffer.
void check_inside(const SSL3_RECORD& rec, const std::vector<unsigned char>& buf) {
  FUZZ_REQUIRE(!(rec.data < buf.data() || rec.data + rec.length > buf.data() + buf.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 1 || size > 1 + 17000) return 0;
  const mode& m = modes[data[0] % (sizeof(modes) / sizeof(modes[0]))];
  connection c(m);
  // Kept unchanged for the second pass, because opening works in place on its own copy.
  const std::vector<unsigned char> rest(data + 1, data + size);

  // Opening, as the reader hands the payload over (exactly its bytes).
  std::vector<unsigned char> buf = rest;
  SSL3_RECORD rec{};
  rec.type = 23;
  rec.rec_version = 0x303;
  rec.data = rec.input = buf.data();
  rec.length = rec.orig_len = buf.size();
  // With encrypt-then-MAC the tag lies outside the ciphertext, so it is cut off before decryption:
  // 112 bytes leave 64 after a 48-byte SHA-384 tag. It is not compared, which lets arbitrary
  // payloads reach the decryption. A payload shorter than the tag goes on whole.
  if (m.etm) {
    unsigned char md[SSL3_CBC_MAX_MD_SIZE];
    const std::size_t md_size = static_cast<std::size_t>(EVP_MD_CTX_size(c.s.read_hash));
    if (rec.length >= md_size) {
      rec.length -= md_size;
      FUZZ_REQUIRE(!(tls1_mac(&c.s, &rec, md, 0) != 1));
      rec.orig_len = rec.length;
    }
  }
  const int opened = rest.empty() ? 0 : protect(&c.s, &rec, 0);
  FUZZ_REQUIRE(!(opened != 1 && opened != 0 && opened != -1));
  if (opened == 1) {
    check_inside(rec, buf);
    // After decryption the length still includes the MAC, so it is copied out before the length
    // shrinks. The two MACs are not compared here, as arbitrary input seldom matches; the calls
    // only have to run within the record.
    if (m.mac != nullptr && !m.etm) {
      unsigned char received[SSL3_CBC_MAX_MD_SIZE];
      unsigned char computed[SSL3_CBC_MAX_MD_SIZE];
      const std::size_t md_size = static_cast<std::size_t>(EVP_MD_CTX_size(c.s.read_hash));
      if (rec.orig_len >= md_size && ssl3_cbc_copy_mac(received, &rec, md_size) == 1) {
        rec.length -= md_size;
        FUZZ_REQUIRE(!(tls1_mac(&c.s, &rec, computed, 0) != 1));
      }
    }
  }

  // Sealing the rest (with its MAC where the suite has one) and opening it
  // again.
  connection d(m);
  const bool cbc = m.mac != nullptr;
  const std::size_t md_size = cbc ? static_cast<std::size_t>(EVP_MD_size(m.mac())) : 0;
  const bool gcm12 = m.version == 0x303 && EVP_CIPHER_mode(m.cipher()) == EVP_CIPH_GCM_MODE;
  // Room in front of the plaintext for the explicit IV of CBC from TLS 1.1 on, or the 8-byte
  // explicit nonce of TLS 1.2 GCM. The TLS 1.0, ChaCha20-Poly1305 and TLS 1.3 rows need none.
  const std::size_t reserve = (cbc && m.version >= 0x302) ? 16 : gcm12 ? 8 : 0;
  // The 256 spare bytes take the MAC, padding or AEAD tag that sealing adds behind the plaintext.
  std::vector<unsigned char> out(reserve + rest.size() + 256);
  if (!rest.empty()) std::memcpy(out.data() + reserve, rest.data(), rest.size());
  SSL3_RECORD w{};
  w.type = 23;
  w.rec_version = 0x303;
  w.data = w.input = out.data() + reserve;
  w.length = rest.size();
  if (cbc && !m.etm) {
    // The MAC covers the plaintext alone, so it is computed before data moves back over the
    // reserve. In the SHA-1 row, 100 bytes become 16 + 100 + 20 = 136, which CBC padding brings to
    // 144.
    FUZZ_REQUIRE(!(tls1_mac(&d.s, &w, out.data() + reserve + rest.size(), 1) != 1));
    w.length += md_size;
  }
  w.data = w.input = out.data();
  w.length += reserve;
  FUZZ_REQUIRE(!(protect(&d.s, &w, 1) != 1));
  unsigned char sent_mac[SSL3_CBC_MAX_MD_SIZE];
  // Taken after sealing because it covers the ciphertext; sent_mac is filled, and later read, in
  // encrypt-then-MAC mode only.
  FUZZ_REQUIRE(!(m.etm && tls1_mac(&d.s, &w, sent_mac, 1) != 1));

  // Cut to the sealed length, so that a read past the record is not hidden by the spare room in
  // out.
  std::vector<unsigned char> back(out.begin(), out.begin() + static_cast<long>(w.length));
  SSL3_RECORD r{};
  r.type = 23;
  r.rec_version = 0x303;
  r.data = r.input = back.data();
  r.length = r.orig_len = back.size();
  if (m.etm) {
    unsigned char md[SSL3_CBC_MAX_MD_SIZE];
    // Has to precede the opening, which overwrites the ciphertext in place.
    FUZZ_REQUIRE(!(tls1_mac(&d.s, &r, md, 0) != 1 || std::memcmp(md, sent_mac, md_size) != 0));
  }
  const int reopened = protect(&d.s, &r, 0);
  // A TLS 1.3 record always carries at least its inner content type.
  if (m.version == 0x304 && rest.empty()) {
    FUZZ_REQUIRE(reopened == 0);
    ERR_clear_error();
    return 0;
  }
  FUZZ_REQUIRE(reopened == 1);
  if (cbc && !m.etm) {
    unsigned char received[SSL3_CBC_MAX_MD_SIZE];
    unsigned char computed[SSL3_CBC_MAX_MD_SIZE];
    // The copy finds the MAC at the end of the current length, so the length is reduced only
    // afterwards: 120 bytes with a SHA-1 MAC become 100.
    FUZZ_REQUIRE(!(ssl3_cbc_copy_mac(received, &r, md_size) != 1));
    r.length -= md_size;
    FUZZ_REQUIRE(
        !(tls1_mac(&d.s, &r, computed, 0) != 1 || CRYPTO_memcmp(received, computed, md_size) != 0));
  }
  FUZZ_REQUIRE(r.length == rest.size());
  FUZZ_REQUIRE(rest.empty() || std::memcmp(r.data, rest.data(), rest.size()) == 0);
  ERR_clear_error();
  return 0;
}
