// Signature-scheme tests work in an opener whose suite digests are loaded,
// on a connection record put together by hand: method, role, TLS state,
// holder and context, without the families that make real connections.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "support/opener_fixture.h"
#include "tests/ssl/ssl_test_support.h"
#include "tolvane/crypto.h"
#include "tolvane/ec.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/rsa.h"
#include "tolvane/x509.h"

namespace sigalgs_test {

using codes = std::vector<std::uint16_t>;

using ssl_test::pkey_ptr;

// A connection of the given method and role; the holder is a real one.
struct test_conn {
  // Value-initialised, so flags, pointers and lengths start at zero or null. Tests count on this
  // for valid_flags, and the destructor for lists that were not set.
  SSL_CTX ctx{};
  SSL3_STATE s3{};
  SSL ssl{};

  test_conn(const SSL_METHOD* method, bool server) {
    ssl.method = method;
    ssl.server = server ? 1 : 0;
    ssl.s3 = &s3;
    ssl.ctx = &ctx;
    ssl.cert = ssl_cert_new();
    // 0x301 to 0x304 are TLS 1.0 to TLS 1.3; a test that needs a narrower range overwrites min_ver
    // afterwards.
    s3.tmp.min_ver = 0x301;
    s3.tmp.max_ver = 0x304;
  }
  ~test_conn() {
    // The record owns these lists, including the shared one, which the tested code allocates.
    CRYPTO_free(ssl.shared_sigalgs, __FILE__, __LINE__);
    CRYPTO_free(s3.tmp.peer_sigalgs, __FILE__, __LINE__);
    CRYPTO_free(s3.tmp.peer_cert_sigalgs, __FILE__, __LINE__);
    ssl_cert_free(ssl.cert);
  }
  // ssl points at the ctx and s3 of its own object, so a copy would refer to the first object's
  // records and free the same lists again.
  test_conn(const test_conn&) = delete;
  test_conn& operator=(const test_conn&) = delete;

  SSL* get() { return &ssl; }

  void set_peer_sigalgs(const codes& list) { set_list(&s3.tmp.peer_sigalgs, &s3.tmp.peer_sigalgslen, list); }
  void set_peer_cert_sigalgs(const codes& list) {
    set_list(&s3.tmp.peer_cert_sigalgs, &s3.tmp.peer_cert_sigalgslen, list);
  }
  void set_conf(const codes& list) {
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_EQ(tls1_set_raw_sigalgs(ssl.cert, list.data(), list.size(), 0), 1);
  }

  // Installs a certificate and key in their slot (references taken).
  void install(X509* x, EVP_PKEY* key) {
    std::size_t idx = 0;
    // The key's type picks the slot, so an RSA and an EC pair can be installed side by side.
    ASSERT_NE(ssl_cert_lookup_by_pkey(key, &idx), nullptr);
    CERT_PKEY& cpk = ssl.cert->pkeys[idx];
    // The slot's old references are dropped before the new ones are taken, so the caller must hold
    // its own on x and key during the call.
    X509_free(cpk.x509);
    EVP_PKEY_free(cpk.privatekey);
    X509_up_ref(x);
    EVP_PKEY_up_ref(key);
    cpk.x509 = x;
    cpk.privatekey = key;
  }

  codes shared() const {
    codes out;
    // Keeps the list order, so that a comparison checks the preference as well as the content.
    for (std::size_t i = 0; i < ssl.shared_sigalgslen; i++) out.push_back(ssl.shared_sigalgs[i]->sigalg);
    return out;
  }

 private:
  static void set_list(std::uint16_t** p, std::size_t* len, const codes& list) {
    // Frees the previous list, so a setter can be called again on the same connection. The new
    // block has two bytes per code and two more, 8 for three codes, so an empty list still asks
    // for 2 bytes and not for 0.
    CRYPTO_free(*p, __FILE__, __LINE__);
    *p = static_cast<std::uint16_t*>(CRYPTO_malloc(list.size() * 2 + 2, __FILE__, __LINE__));
    for (std::size_t i = 0; i < list.size(); i++) (*p)[i] = list[i];
    *len = list.size();
  }
};

inline pkey_ptr rsa_key(int bits, int type = EVP_PKEY_RSA) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(type, nullptr);
  EVP_PKEY* key = nullptr;
  // EXPECT and not ASSERT, since ASSERT can be used just in functions that return void.
  EXPECT_EQ(EVP_PKEY_keygen_init(ctx), 1);
  // The control call names the same type as the context, so one helper makes both plain RSA and
  // RSA-PSS keys.
  EXPECT_GT(EVP_PKEY_CTX_ctrl(ctx, type, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_RSA_KEYGEN_BITS, bits,
                              nullptr),
            0);
  EXPECT_EQ(EVP_PKEY_keygen(ctx, &key), 1);
  EVP_PKEY_CTX_free(ctx);
  return pkey_ptr(key);
}

inline pkey_ptr ec_key(int curve) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
  EVP_PKEY* key = nullptr;
  EXPECT_EQ(EVP_PKEY_keygen_init(ctx), 1);
  // The curve has to be set between the init call and the generation.
  EXPECT_GT(EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, curve), 0);
  EXPECT_EQ(EVP_PKEY_keygen(ctx, &key), 1);
  EVP_PKEY_CTX_free(ctx);
  return pkey_ptr(key);
}

// A self-signed certificate of the key, signed with md (null for keys that
// sign without a separate digest).
inline X509* self_signed(EVP_PKEY* key, const EVP_MD* md) {
  X509* x = X509_new();
  // The version field counts from zero: 2 means X.509 v3.
  EXPECT_EQ(X509_set_version(x, 2), 1);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("sigalgs"), -1, -1, 0);
  // The subject serves as issuer too, which together with signing by its own key makes the
  // certificate self-signed.
  EXPECT_EQ(X509_set_issuer_name(x, name), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  EXPECT_EQ(X509_set_pubkey(x, key), 1);
  // Comes last because the signature covers the fields set above; a later change would invalidate
  // it. The caller owns the result.
  EXPECT_GT(X509_sign(x, key, md), 0);
  return x;
}

class SigalgsTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS,
                                  nullptr),
              1);
    ASSERT_EQ(ssl_load_suite_algorithms(), 1);
    // Tests assert an empty error queue, so whatever the loading left there is dropped.
    ERR_clear_error();
  }
};

}  // namespace sigalgs_test
