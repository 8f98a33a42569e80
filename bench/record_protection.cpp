// Sealing and opening TLS 1.2 records (AES-128-GCM, ChaCha20-Poly1305,
// AES-128-CBC with HMAC-SHA1, MAC-then-encrypt) of 256 B, 1350 B and
// 16 KiB beside our EVP primitives doing the same cryptography on the same
// bytes: vs_evp is the record path's speed as a multiple of the bare
// primitive's, so 1 - vs_evp is the record layer's overhead (at most 10 %
// expected at 16 KiB; the constant-time MAC of received CBC records adds a
// fixed cost per record).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "opener.h"
#include "side_by_side.h"
#include "ssl/record/record_prot.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"

namespace {

// 16384 is the largest plaintext a TLS 1.2 record may carry.
const std::vector<size_t> sizes = {256, 1350, 16384};
// One array serves every algorithm: AES-128 takes the first 16 bytes, ChaCha20 all 32, and HMAC
// the first 20.
const unsigned char key[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                               17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
// Not const, because EVP_CIPHER_CTX_ctrl takes its argument as a plain void pointer.
unsigned char iv[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                        0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
constexpr size_t mac_len = 20;
// Spare bytes after the data for all that a record adds. CBC needs the most: 16 of IV, 20 of MAC
// and up to 16 of padding, 52 in all.
constexpr size_t room = 64;

enum class suite { gcm, chacha, cbc_sha };

// Ends the program on a failed step, so that a failure is not timed as if it were work. It does
// not depend on NDEBUG, as assert would.
void require(bool ok) {
  if (!ok) std::abort();
}

// A bare connection record with keys for both directions.
struct connection {
  SSL s{};
  SSL3_STATE s3{};
  suite kind;

  // Both directions get the same key and IV, so a connection can open what it sealed itself. The
  // member kind is set before the body runs, since cipher_ctx reads it.
  explicit connection(suite k) : kind(k) {
    // The record now points into its own object and owns its contexts, so a connection has to stay
    // where it was built and not be copied.
    s.s3 = &s3;
    s.version = 0x303;
    s.method = tlsv1_2_method();
    s.session = SSL_SESSION_new();
    s.enc_write_ctx = cipher_ctx(1);
    s.enc_read_ctx = cipher_ctx(0);
    if (kind == suite::cbc_sha) {
      s.write_hash = mac_ctx();
      s.read_hash = mac_ctx();
      // The constant-time MAC of a received record hashes from the raw secret, not only from the
      // keyed context, so both must hold the same key.
      std::memcpy(s3.read_mac_secret, key, mac_len);
      s3.read_mac_secret_size = mac_len;
    }
  }
  // Outside the CBC suite the two hash contexts are still null, which EVP_MD_CTX_free accepts.
  ~connection() {
    EVP_CIPHER_CTX_free(s.enc_write_ctx);
    EVP_CIPHER_CTX_free(s.enc_read_ctx);
    EVP_MD_CTX_free(s.write_hash);
    EVP_MD_CTX_free(s.read_hash);
    SSL_SESSION_free(s.session);
  }
  const EVP_CIPHER* cipher() const {
    return kind == suite::gcm      ? EVP_aes_128_gcm()
           : kind == suite::chacha ? EVP_chacha20_poly1305()
                                   : EVP_aes_128_cbc();
  }
  EVP_CIPHER_CTX* cipher_ctx(int enc) const {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (kind == suite::gcm) {
      require(EVP_CipherInit_ex(ctx, cipher(), nullptr, key, nullptr, enc) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IV_FIXED, -1, iv) > 0);
    } else {
      require(EVP_CipherInit_ex(ctx, cipher(), nullptr, key, iv, enc) == 1);
    }
    return ctx;
  }
  static EVP_MD_CTX* mac_ctx() {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_PKEY* pkey = EVP_PKEY_new_mac_key(EVP_PKEY_HMAC, nullptr, key, static_cast<int>(mac_len));
    require(pkey != nullptr && EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, pkey) == 1);
    // The digest context holds its own reference to the key, so this one can go.
    EVP_PKEY_free(pkey);
    return ctx;
  }
  // Bytes in front of the data that travel with the record: GCM's explicit nonce or CBC's IV
  // block. ChaCha20-Poly1305 derives its nonce from the sequence number and sends none.
  size_t reserve() const { return kind == suite::chacha ? 0 : kind == suite::gcm ? 8 : 16; }

  // The writer's work after framing: the MAC (CBC), then protection.
  size_t seal(unsigned char* buf, size_t size) {
    SSL3_RECORD rec{};
    rec.type = 23;
    // The MAC covers the plaintext alone, so the record first starts behind the reserved bytes,
    // and only afterwards is moved back to take them in. For 256 bytes under CBC the length goes
    // 256, 276, 292, and padding then fills it to 304.
    rec.data = rec.input = buf + reserve();
    rec.length = size;
    if (kind == suite::cbc_sha) {
      require(tls1_mac(&s, &rec, buf + reserve() + size, 1) == 1);
      rec.length += mac_len;
    }
    rec.data = rec.input = buf;
    rec.length += reserve();
    require(tls1_enc(&s, &rec, 1, 1) == 1);
    return rec.length;
  }
  // The reader's work: opening, then (CBC) the MAC taken out and checked.
  void open(unsigned char* buf, size_t length) {
    // The benchmark opens one record again and again, sealed as the first of its connection.
    // Without the reset the count would move on and the second round would fail its check.
    std::memset(s.rlayer.read_sequence, 0, 8);
    SSL3_RECORD rec{};
    rec.type = 23;
    rec.data = rec.input = buf;
    // The length shrinks as padding comes off; orig_len keeps the public size, which bounds the
    // constant-time search for the MAC.
    rec.length = rec.orig_len = length;
    require(tls1_enc(&s, &rec, 1, 0) == 1);
    if (kind == suite::cbc_sha) {
      unsigned char received[mac_len], computed[SSL3_CBC_MAX_MD_SIZE];
      require(ssl3_cbc_copy_mac(received, &rec, mac_len) == 1);
      // The MAC must be out of the length before the digest is computed, or it would be hashed as
      // data.
      rec.length -= mac_len;
      require(tls1_mac(&s, &rec, computed, 0) == 1 &&
              CRYPTO_memcmp(received, computed, mac_len) == 0);
    }
  }
};

// The same cryptography through the EVP primitives alone.
struct primitive {
  // Supplies contexts keyed as the record path's are; its seal and open are not used here.
  connection c;
  explicit primitive(suite k) : c(k) {}

  void aead(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t size,
            bool enc) {
    // TLS 1.2's additional data: an 8-byte sequence number (zero), type 23, version 3.3 and the
    // plaintext length. For 1350 bytes the last two are 0x05 and 0x46.
    unsigned char aad[13] = {0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             23,
                             3,
                             3,
                             static_cast<unsigned char>(size >> 8),
                             static_cast<unsigned char>(size)};
    int outl = 0;
    // The init keeps cipher and key and only restarts the message at iv. The update without an
    // output buffer feeds the additional data, which has to come before the text.
    require(EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, enc) == 1 &&
            EVP_CipherUpdate(ctx, nullptr, &outl, aad, sizeof aad) == 1 &&
            EVP_CipherUpdate(ctx, out, &outl, in, static_cast<int>(size)) == 1);
  }
  void seal(unsigned char* buf, size_t size) {
    if (c.kind == suite::cbc_sha) {
      hmac(buf, size, buf + size);
      // EVP_Cipher neither pads nor buffers, so the length must be whole blocks: for 256 bytes,
      // 292 / 16 * 16 = 288, room for data, MAC and 12 bytes of padding.
      require(EVP_Cipher(c.s.enc_write_ctx, buf, buf,
                         static_cast<unsigned int>((size + mac_len + 16) / 16 * 16)) > 0);
      return;
    }
    // The context is made and freed in every call, so key set-up is part of the AEAD time.
    EVP_CIPHER_CTX* ctx = c.cipher_ctx(1);
    aead(ctx, buf, buf, size, true);
    int outl = 0;
    require(EVP_CipherFinal_ex(ctx, buf + size, &outl) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, buf + size) > 0);
    EVP_CIPHER_CTX_free(ctx);
  }
  void hmac(const unsigned char* data, size_t size, unsigned char* md) {
    EVP_MD_CTX* h = EVP_MD_CTX_new();
    size_t len = mac_len;
    // Copying the keyed context saves hashing the key again. The first 13 bytes of the data stand
    // in for the header that TLS puts under the MAC, so data must hold at least that many.
    require(EVP_MD_CTX_copy(h, c.s.write_hash) == 1 && EVP_DigestSignUpdate(h, data, 13) == 1 &&
            EVP_DigestSignUpdate(h, data, size) == 1 && EVP_DigestSignFinal(h, md, &len) == 1);
    EVP_MD_CTX_free(h);
  }
};

// Gives, for example, "seal-AES-128-GCM/ours/1350".
std::string name(const char* op, suite k, const char* impl, size_t size) {
  const char* alg = k == suite::gcm      ? "AES-128-GCM"
                    : k == suite::chacha ? "ChaCha20-Poly1305"
                                         : "AES-128-CBC-SHA";
  return std::string(op) + "-" + alg + "/" + impl + "/" + std::to_string(size);
}

// The lambdas run only after this function has returned, hence the captures by value.
void register_suite(suite k) {
  for (size_t size : sizes) {
    benchmark::RegisterBenchmark(
        name("seal", k, "ours", size).c_str(), [k, size](benchmark::State& state) {
          connection c(k);
          std::vector<unsigned char> buf(size + room, 0x5a);
          // Each round seals the previous round's output in place; the length is fixed, so the
          // work stays the same.
          for (auto _ : state) benchmark::DoNotOptimize(c.seal(buf.data(), size));
          state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
        });
    benchmark::RegisterBenchmark(
        name("seal", k, "evp", size).c_str(), [k, size](benchmark::State& state) {
          primitive p(k);
          std::vector<unsigned char> buf(size + room, 0x5a);
          for (auto _ : state) {
            p.seal(buf.data(), size);
            benchmark::ClobberMemory();
          }
          state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
        });
    // Opening works in place: each round starts from the sealed record.
    benchmark::RegisterBenchmark(
        name("open", k, "ours", size).c_str(), [k, size](benchmark::State& state) {
          connection c(k);
          std::vector<unsigned char> sealed(size + room, 0x5a);
          const size_t length = c.seal(sealed.data(), size);
          std::vector<unsigned char> buf(sealed);
          for (auto _ : state) {
            std::memcpy(buf.data(), sealed.data(), length);
            c.open(buf.data(), length);
            benchmark::ClobberMemory();
          }
          state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
        });
    benchmark::RegisterBenchmark(
        name("open", k, "evp", size).c_str(), [k, size](benchmark::State& state) {
          primitive p(k);
          std::vector<unsigned char> sealed(size + room, 0x5a), buf(size + room);
          // Covers the CBC blocks and the AEAD tag within the buffer: for 256 bytes 288 + 24 =
          // 312, of 320 available.
          const size_t length = (size + mac_len + 16) / 16 * 16 + 24;
          for (auto _ : state) {
            std::memcpy(buf.data(), sealed.data(), length);
            if (k == suite::cbc_sha) {
              unsigned char md[mac_len];
              EVP_Cipher(p.c.s.enc_read_ctx, buf.data(), buf.data(),
                         static_cast<unsigned int>((size + mac_len + 16) / 16 * 16));
              p.hmac(buf.data(), size, md);
            } else {
              EVP_CIPHER_CTX* ctx = p.c.cipher_ctx(0);
              p.aead(ctx, buf.data(), buf.data(), size, false);
              EVP_CIPHER_CTX_free(ctx);
            }
            benchmark::ClobberMemory();
          }
          state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
        });
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Declared first so that it lives until the benchmarks have run.
  const opener_for_benchmark opener;
  side_by_side::initialize(argc, argv);
  for (suite k : {suite::gcm, suite::chacha, suite::cbc_sha}) register_suite(k);
  return side_by_side::run_and_report();
}
