// HKDF-Expand-Label and the extract chain of the TLS 1.3 key schedule:
// early, handshake and master secret.
#include <cstring>

#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/tls13_enc_local.h"
#include "ssl/wpacket.h"
#include "tolvane/kdf.h"

namespace {

// Computes the two HKDF halves that the key schedule is built from. tls13_hkdf_expand wraps a
// label and a context into the HkdfLabel structure and expands a secret with it, and the key, IV
// and finished-key helpers differ only in the label they pass. tls13_generate_secret runs the
// extract step and first calls the expansion to turn the previous secret into a salt. The
// handshake and master steps are thin callers of it, so each stage needs the secret of the stage
// before. Functions return 1 or 0, and a 0 has already been reported.
constexpr const char* source_path = "ssl/tls13_hkdf";

constexpr int alert_internal_error = 80;

// Labels stay string literals: a const array of up to 8 bytes would land in
// the platform's writable small data.
constexpr std::size_t label_prefix_len = sizeof "tls13 " - 1;
// The label, with the prefix, must fit its one-byte length.
constexpr std::size_t max_label_len = 255 - label_prefix_len;
// Output length, label with prefix and context, each with its length.
constexpr std::size_t hkdf_label_max = 2 + 1 + 255 + 1 + EVP_MAX_MD_SIZE;

// What the extract step reads in place of a missing input secret.
constexpr unsigned char zero_secret[EVP_MAX_MD_SIZE] = {};

// The default argument is evaluated at the call, so the recorded line is that of the failing step
// and not of this helper.
void fail(SSL* s, int fatal, int reason, int line = __builtin_LINE()) {
  if (fatal) {
    ssl_fatal(s, alert_internal_error, SSL_F_TLS13_HKDF_EXPAND, reason, source_path, line);
  } else {
    err_raise_at(ERR_LIB_SSL, SSL_F_TLS13_HKDF_EXPAND, reason, source_path, line);
  }
}

// Lays out the structure as a two-byte output length, the prefixed label behind a one-byte length
// and the context behind another. For the label "key" and 16 bytes of output that is 00 10, 09,
// "tls13 key", 00, so *len becomes 2 + 1 + 9 + 1 = 13.
bool write_hkdf_label(unsigned char* buf, std::size_t* len, std::size_t outlen,
                      const unsigned char* label, std::size_t labellen, const unsigned char* data,
                      std::size_t datalen) {
  WPACKET pkt;
  if (!WPACKET_init_static_len(&pkt, buf, hkdf_label_max, 0)) return false;
  // The sub-packet spans both copies, so its length byte covers prefix and label together. A null
  // context still writes its length byte, as zero.
  const bool ok = WPACKET_put_bytes_u16(&pkt, static_cast<std::uint32_t>(outlen)) &&
                  WPACKET_start_sub_packet_u8(&pkt) &&
                  WPACKET_memcpy(&pkt, "tls13 ", label_prefix_len) &&
                  WPACKET_memcpy(&pkt, label, labellen) && WPACKET_close(&pkt) &&
                  WPACKET_sub_memcpy_u8(&pkt, data, data == nullptr ? 0 : datalen) &&
                  WPACKET_get_total_written(&pkt, len) && WPACKET_finish(&pkt);
  // A chain that stops halfway leaves levels allocated in the writer, and they have to be freed
  // here. After a successful finish none are left.
  if (!ok) WPACKET_cleanup(&pkt);
  return ok;
}

void fatal_generate(SSL* s, int line = __builtin_LINE()) {
  ssl_fatal(s, alert_internal_error, SSL_F_TLS13_GENERATE_SECRET, ERR_R_INTERNAL_ERROR, source_path,
            line);
}

}  // namespace

// The secret has no length parameter: EVP_MD_size(md) bytes are read from it, so it must come from
// the same digest. Exactly outlen bytes are asked for in out.
int tls13_hkdf_expand(SSL* s, const EVP_MD* md, const unsigned char* secret,
                      const unsigned char* label, std::size_t labellen, const unsigned char* data,
                      std::size_t datalen, unsigned char* out, std::size_t outlen, int fatal) {
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  if (pctx == nullptr) {
    // The callers count on an error (and with `fatal` an alert) whenever 0
    // comes back.
    fail(s, fatal, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // The limit is 255 - 6 = 249 bytes, since the six-byte prefix shares the label's one-byte
  // length.
  if (labellen > max_label_len) {
    // A non-fatal call may carry a label chosen by the application, so the reason names the label.
    // On the fatal path the label is the library's own and its length is an internal error.
    fail(s, fatal, fatal ? ERR_R_INTERNAL_ERROR : SSL_R_TLS_ILLEGAL_EXPORTER_LABEL);
    EVP_PKEY_CTX_free(pctx);
    return 0;
  }
  unsigned char hkdflabel[hkdf_label_max];
  std::size_t hkdflabellen = 0;
  if (!write_hkdf_label(hkdflabel, &hkdflabellen, outlen, label, labellen, data, datalen)) {
    EVP_PKEY_CTX_free(pctx);
    fail(s, fatal, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // These calls can return negative values as well as 0, hence the comparison with > 0 throughout.
  // Expand-only mode is needed because the secret is already a pseudorandom key, and the default
  // mode would run an extract first.
  const int ok = EVP_PKEY_derive_init(pctx) > 0 &&
                 EVP_PKEY_CTX_hkdf_mode(pctx, EVP_PKEY_HKDEF_MODE_EXPAND_ONLY) > 0 &&
                 EVP_PKEY_CTX_set_hkdf_md(pctx, md) > 0 &&
                 EVP_PKEY_CTX_set1_hkdf_key(pctx, secret, EVP_MD_size(md)) > 0 &&
                 EVP_PKEY_CTX_add1_hkdf_info(pctx, hkdflabel, static_cast<int>(hkdflabellen)) > 0 &&
                 EVP_PKEY_derive(pctx, out, &outlen) > 0;
  EVP_PKEY_CTX_free(pctx);
  if (!ok) {
    fail(s, fatal, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

int tls13_derive_key(SSL* s, const EVP_MD* md, const unsigned char* secret, unsigned char* key,
                     std::size_t keylen) {
  return tls13_hkdf_expand(s, md, secret, label_bytes("key"), sizeof "key" - 1, nullptr, 0, key,
                           keylen, 1);
}

int tls13_derive_iv(SSL* s, const EVP_MD* md, const unsigned char* secret, unsigned char* iv,
                    std::size_t ivlen) {
  return tls13_hkdf_expand(s, md, secret, label_bytes("iv"), sizeof "iv" - 1, nullptr, 0, iv, ivlen,
                           1);
}

// Yields the key for the HMAC of a Finished message, not the message's contents. finlen is
// normally the digest size.
int tls13_derive_finishedkey(SSL* s, const EVP_MD* md, const unsigned char* secret,
                             unsigned char* fin, std::size_t finlen) {
  return tls13_hkdf_expand(s, md, secret, label_bytes("finished"), sizeof "finished" - 1, nullptr,
                           0, fin, finlen, 1);
}

// One link of the chain: salt = Expand-Label(prevsecret, "derived", Hash("")), then outsecret =
// Extract(salt, insecret). outsecret receives a full digest length, for instance 32 bytes with
// SHA-256, and must have room for it.
int tls13_generate_secret(SSL* s, const EVP_MD* md, const unsigned char* prevsecret,
                          const unsigned char* insecret, std::size_t insecretlen,
                          unsigned char* outsecret) {
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  const int mdleni = EVP_MD_size(md);
  // Freeing a null context does nothing, so one branch serves both failures. The size is checked
  // before the cast below, which would turn a negative value into a huge length.
  if (pctx == nullptr || mdleni < 0) {
    EVP_PKEY_CTX_free(pctx);
    fatal_generate(s);
    return 0;
  }
  const auto mdlen = static_cast<std::size_t>(mdleni);
  if (insecret == nullptr) {
    insecret = zero_secret;
    insecretlen = mdlen;
  }

  unsigned char preextractsec[EVP_MAX_MD_SIZE];
  const unsigned char* salt = nullptr;
  std::size_t saltlen = 0;
  if (prevsecret != nullptr) {
    unsigned char hash[EVP_MAX_MD_SIZE];
    EVP_MD_CTX* mctx = EVP_MD_CTX_new();
    // No update between init and final: the context of the "derived" step is the hash of an empty
    // message.
    const bool hashed = mctx != nullptr && EVP_DigestInit_ex(mctx, md, nullptr) > 0 &&
                        EVP_DigestFinal_ex(mctx, hash, nullptr) > 0;
    EVP_MD_CTX_free(mctx);
    if (!hashed) {
      EVP_PKEY_CTX_free(pctx);
      fatal_generate(s);
      return 0;
    }
    // The expansion has taken the fatal path itself when it fails.
    if (!tls13_hkdf_expand(s, md, prevsecret, label_bytes("derived"), sizeof "derived" - 1, hash,
                           mdlen, preextractsec, mdlen, 1)) {
      EVP_PKEY_CTX_free(pctx);
      return 0;
    }
    salt = preextractsec;
    saltlen = mdlen;
  }

  // Handed over as the room in outsecret, which the derive call may then overwrite with the length
  // it produced.
  std::size_t outlen = mdlen;
  const int ok = EVP_PKEY_derive_init(pctx) > 0 &&
                 EVP_PKEY_CTX_hkdf_mode(pctx, EVP_PKEY_HKDEF_MODE_EXTRACT_ONLY) > 0 &&
                 EVP_PKEY_CTX_set_hkdf_md(pctx, md) > 0 &&
                 EVP_PKEY_CTX_set1_hkdf_key(pctx, insecret, static_cast<int>(insecretlen)) > 0 &&
                 EVP_PKEY_CTX_set1_hkdf_salt(pctx, salt, static_cast<int>(saltlen)) > 0 &&
                 EVP_PKEY_derive(pctx, outsecret, &outlen) > 0;
  EVP_PKEY_CTX_free(pctx);
  // The salt points at preextractsec exactly when that buffer was filled, so this wipes the
  // derived secret on success and failure alike.
  if (salt != nullptr) TOLVANE_cleanse(preextractsec, mdlen);
  if (!ok) {
    fatal_generate(s);
    return 0;
  }
  return 1;
}

// s->early_secret must be generated first, also when there is no pre-shared key, because it feeds
// the salt.
int tls13_generate_handshake_secret(SSL* s, const unsigned char* insecret,
                                    std::size_t insecretlen) {
  return tls13_generate_secret(s, ssl_transcript_digest(s), s->early_secret, insecret, insecretlen,
                               s->handshake_secret);
}

int tls13_generate_master_secret(SSL* s, unsigned char* out, unsigned char* prev, std::size_t,
                                 std::size_t* secret_size) {
  const EVP_MD* md = ssl_transcript_digest(s);
  // No new key material enters at this stage, hence the null input. *secret_size is set only on
  // success.
  if (!tls13_generate_secret(s, md, prev, nullptr, 0, out)) return 0;
  *secret_size = static_cast<std::size_t>(EVP_MD_size(md));
  return 1;
}
