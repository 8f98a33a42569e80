// The TLS services of the method records and the handshake: protocol state,
// the maximum fragment length, the usable suites, the client's masks and
// automatic DH parameters.
#include <gtest/gtest.h>

#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/t1_lib_local.h"
#include "support/raised_error.h"
#include "tests/ssl/connection_fixture.h"
#include "tolvane/bn.h"
#include "tolvane/ec.h"
#include "tolvane/err.h"

namespace {

using ssl_test::ctx_ptr;
using ssl_test::ssl_ptr;

class T1LibTest : public ssl_test::ConnectionTest {};

TEST_F(T1LibTest, ProtocolStateFollowsTheMethod) {
  ASSERT_NE(s_->s3, nullptr);
  EXPECT_EQ(s_->version, 0x304) << "the any-version method starts at TLS 1.3";
  EXPECT_EQ(tls1_default_timeout(), 7200);
  ctx_ptr tls12(SSL_CTX_new(tlsv1_2_method()));
  ASSERT_NE(tls12, nullptr);
  ssl_ptr s(SSL_new(tls12.get()));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->version, 0x303);
  // Version and mask are spoiled first, so that the checks after SSL_clear show a reset and not
  // values that were right all along.
  s->version = 0x301;
  s->s3->tmp.mask_k = 0xff;
  ASSERT_EQ(SSL_clear(s.get()), 1);
  EXPECT_EQ(s->version, 0x303);
  EXPECT_EQ(s->s3->tmp.mask_k, 0u);
  // The application's ticket data goes with the connection.
  const unsigned char ticket[] = {1, 2, 3, 4};
  ASSERT_EQ(SSL_set_session_ticket_ext(s.get(), const_cast<unsigned char*>(ticket), 4), 1);
  EXPECT_NE(s->ext.session_ticket, nullptr);
}

TEST_F(T1LibTest, MaximumFragmentLengthModes) {
  // Mode 0 switches the extension off; mode n from 1 to 4 stands for 2^(8 + n) bytes, so 1 is 512
  // and 4 is 4096.
  for (std::uint8_t mode : {0, 1, 4}) {
    EXPECT_EQ(SSL_CTX_set_tlsext_max_fragment_length(ctx_.get(), mode), 1);
    EXPECT_EQ(ctx_->max_fragment_len_mode, mode);
    EXPECT_EQ(SSL_set_tlsext_max_fragment_length(s_.get(), mode), 1);
    EXPECT_EQ(s_->ext.max_fragment_len_mode, mode);
  }
  ERR_clear_error();
  // 5 is the first value past the range, and 255 below the largest a byte can hold.
  EXPECT_EQ(SSL_CTX_set_tlsext_max_fragment_length(ctx_.get(), 5), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_CTX_SET_TLSEXT_MAX_FRAGMENT_LENGTH,
                                   SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH,
                                   "ssl/t1_lib_maxfrag"}));
  EXPECT_EQ(SSL_set_tlsext_max_fragment_length(s_.get(), 255), 0);
  EXPECT_EQ(qz_test::last_raised_error().func, SSL_F_SSL_SET_TLSEXT_MAX_FRAGMENT_LENGTH);
  // 4 is what the last round of the loop stored in both objects.
  EXPECT_EQ(ctx_->max_fragment_len_mode, 4) << "a refused mode changes nothing";
  EXPECT_EQ(s_->ext.max_fragment_len_mode, 4);

  SSL_SESSION* sess = SSL_SESSION_new();
  ASSERT_NE(sess, nullptr);
  sess->ext.max_fragment_len_mode = 3;
  EXPECT_EQ(SSL_SESSION_get_max_fragment_length(sess), 3);
  SSL_SESSION_free(sess);
}

// Suite ids carry 0x0300 above the two wire bytes: 0x009C is looked up as 0x0300009C.
const SSL_CIPHER* suite(std::uint32_t wire) { return ssl3_suite_by_id(0x03000000 | wire); }

TEST_F(T1LibTest, UsableSuitesOfAStreamConnection) {
  const SSL_CIPHER* aes_gcm = suite(0x009C);  // AES128-GCM-SHA256, TLS 1.2 only
  const SSL_CIPHER* aes_sha = suite(0x002F);  // AES128-SHA, SSL 3.0 on
  const SSL_CIPHER* ecdhe_sha = suite(0xC013);  // ECDHE-RSA-AES128-SHA, TLS 1.0 on
  ASSERT_TRUE(aes_gcm && aes_sha && ecdhe_sha);
  // The version range and the masks are written by hand here, so each reason for refusing a suite
  // can be tried alone. ssl_cipher_disabled returns 1 for a suite that is off.
  ssl3_handshake_tmp& tmp = s_->s3->tmp;
  tmp.min_ver = 0x301;
  tmp.max_ver = 0x302;
  const int op = SSL_SECOP_CIPHER_SUPPORTED;
  EXPECT_EQ(ssl_cipher_disabled(s_.get(), aes_gcm, op, 0), 1) << "needs TLS 1.2";
  EXPECT_EQ(ssl_cipher_disabled(s_.get(), aes_sha, op, 0), 0);
  // A set mask bit switches off every suite using that algorithm, so the masks go back to 0 before
  // the next case.
  tmp.mask_a = SSL_aRSA;
  EXPECT_EQ(ssl_cipher_disabled(s_.get(), aes_sha, op, 0), 1);
  tmp.mask_a = 0;
  tmp.mask_k = SSL_kRSA;
  EXPECT_EQ(ssl_cipher_disabled(s_.get(), aes_sha, op, 0), 1);
  // ECDHE-RSA uses RSA only to authenticate, so masking RSA key exchange leaves it usable.
  EXPECT_EQ(ssl_cipher_disabled(s_.get(), ecdhe_sha, op, 0), 0);
  tmp.mask_k = 0;
  // ECDHE counts as SSL 3.0 for a client that may offer it there.
  tmp.min_ver = tmp.max_ver = 0x300;
  EXPECT_EQ(ssl_cipher_disabled(s_.get(), ecdhe_sha, op, 0), 1);
  // The last argument alone makes the difference: with 1 the ECDHE suite's minimum drops from TLS
  // 1.0 to SSL 3.0.
  EXPECT_EQ(ssl_cipher_disabled(s_.get(), ecdhe_sha, op, 1), 0);
  tmp.max_ver = 0;
  EXPECT_EQ(ssl_cipher_disabled(s_.get(), aes_sha, op, 0), 1) << "no version enabled";
  // The security level has the last word: level 3 wants forward secrecy.
  tmp.min_ver = 0x301;
  tmp.max_ver = 0x303;
  s_->cert->sec_level = 3;
  // Both suites have 128-bit ciphers, but plain RSA key exchange gives no forward secrecy and
  // ECDHE does.
  EXPECT_EQ(ssl_cipher_disabled(s_.get(), aes_sha, op, 0), 1);
  EXPECT_EQ(ssl_cipher_disabled(s_.get(), ecdhe_sha, op, 0), 0);
}

TEST_F(T1LibTest, UsableSuitesOfADatagramConnection) {
  ctx_ptr dtls(SSL_CTX_new(DTLS_method()));
  ASSERT_NE(dtls, nullptr);
  // A zeroed connection on the stack with just the fields this check needs. It borrows the
  // certificate settings of dtls, which must outlive it, and is never passed to SSL_free.
  SSL s{};
  s.method = DTLS_method();
  s.cert = dtls->cert;
  ssl3_state_st state{};
  s.s3 = &state;
  const SSL_CIPHER* aes_gcm = suite(0x009C);  // DTLS 1.2 only
  const SSL_CIPHER* aes_sha = suite(0x002F);  // the pre-standard DTLS on
  const SSL_CIPHER* chacha = suite(0x1303);  // TLS 1.3, no DTLS
  const int op = SSL_SECOP_CIPHER_SUPPORTED;
  // DTLS versions count down.
  state.tmp.min_ver = 0xfeff;
  state.tmp.max_ver = 0xfeff;
  EXPECT_EQ(ssl_cipher_disabled(&s, aes_gcm, op, 0), 1);
  EXPECT_EQ(ssl_cipher_disabled(&s, aes_sha, op, 0), 0);
  EXPECT_EQ(ssl_cipher_disabled(&s, chacha, op, 0), 1);
  state.tmp.max_ver = 0xfefd;
  EXPECT_EQ(ssl_cipher_disabled(&s, aes_gcm, op, 0), 0);
  // The pre-standard version is older than DTLS 1.0.
  state.tmp.min_ver = state.tmp.max_ver = 0x100;
  EXPECT_EQ(ssl_cipher_disabled(&s, aes_gcm, op, 0), 1);
  EXPECT_EQ(ssl_cipher_disabled(&s, aes_sha, op, 0), 0);
}

TEST_F(T1LibTest, TheClientsMasks) {
  ctx_ptr client(SSL_CTX_new(TLS_client_method()));
  ASSERT_NE(client, nullptr);
  ssl_ptr s(SSL_new(client.get()));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(SSL_ctrl(s.get(), SSL_CTRL_SET_MAX_PROTO_VERSION, 0x303, nullptr), 1);
  ASSERT_EQ(ssl_set_client_disabled(s.get()), 1);
  // A reference, so the checks after the second ssl_set_client_disabled see the recomputed masks.
  const ssl3_handshake_tmp& tmp = s->s3->tmp;
  EXPECT_EQ(tmp.min_ver, 0x301);
  EXPECT_EQ(tmp.max_ver, 0x303);
  // No PSK callback, no SRP: both families off; signature schemes cover
  // RSA, DSS and ECDSA.
  EXPECT_EQ(tmp.mask_a, SSL_aPSK | SSL_aSRP);
  EXPECT_EQ(tmp.mask_k, SSL_PSK | SSL_kSRP);
  // Having a callback is enough to enable the PSK family; this one supplies no key and returns 0.
  SSL_set_psk_client_callback(
      s.get(), [](SSL*, const char*, char*, unsigned int, unsigned char*, unsigned int) { return 0u; });
  s->srp_ctx.srp_Mask = SSL_kSRP;
  ASSERT_EQ(ssl_set_client_disabled(s.get()), 1);
  EXPECT_EQ(tmp.mask_a, 0u);
  EXPECT_EQ(tmp.mask_k, 0u);
  // No version at all.
  s->options |= SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1 | SSL_OP_NO_TLSv1_2 | SSL_OP_NO_TLSv1_3;
  // With every version switched off there is no range to compute, and the call reports failure.
  EXPECT_EQ(ssl_set_client_disabled(s.get()), 0);
}

struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;

// Returns null if a step fails, because key is set only by the key generation; the caller has to
// check.
pkey_ptr ec_key(int nid) {
  EVP_PKEY_CTX* kctx = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
  EVP_PKEY* key = nullptr;
  if (kctx != nullptr && EVP_PKEY_keygen_init(kctx) > 0 &&
      EVP_PKEY_CTX_set_ec_paramgen_curve_nid(kctx, nid) > 0) {
    EVP_PKEY_keygen(kctx, &key);
  }
  EVP_PKEY_CTX_free(kctx);
  return pkey_ptr(key);
}

// The size of the automatic prime in bits, 0 for none.
int auto_prime_bits(SSL* s) {
  DH* dh = ssl_get_auto_dh(s);
  if (dh == nullptr) return 0;
  const BIGNUM* p = nullptr;
  const BIGNUM* g = nullptr;
  DH_get0_pqg(dh, &p, nullptr, &g);
  // p and g belong to dh, so they are read before it is freed. A generator other than 2 gives -1,
  // which matches no expected size.
  const int bits = BN_is_word(g, 2) ? BN_num_bits(p) : -1;
  DH_free(dh);
  return bits;
}

TEST_F(T1LibTest, AutomaticDhParameters) {
  s_->cert->dh_tmp_auto = 1;
  EXPECT_EQ(auto_prime_bits(s_.get()), 0) << "no suite chosen yet";
  s_->s3->tmp.new_cipher = suite(0xC014);  // ECDHE-RSA-AES256-SHA: authenticated
  EXPECT_EQ(auto_prime_bits(s_.get()), 0) << "no key slot chosen yet";

  pkey_ptr p384 = ec_key(NID_secp384r1);
  pkey_ptr p256 = ec_key(NID_prime256v1);
  ASSERT_TRUE(p384 && p256);
  CERT_PKEY slot{};
  // The connection borrows the slot, and the slot borrows its key from p384 or p256. The pointer
  // is taken back at the end, before these locals go away.
  s_->s3->tmp.cert = &slot;
  s_->cert->sec_level = 0;
  slot.privatekey = p384.get();  // 192 bits
  EXPECT_EQ(auto_prime_bits(s_.get()), 8192);
  slot.privatekey = p256.get();  // 128 bits
  EXPECT_EQ(auto_prime_bits(s_.get()), 3072);
  // The security level raises a weaker choice.
  s_->cert->sec_level = 4;
  // The P-256 key asks for 128 bits and level 4 for 192; the larger wins, so the prime grows from
  // 3072 to 8192 bits.
  EXPECT_EQ(auto_prime_bits(s_.get()), 8192);
  s_->cert->sec_level = 0;

  // Suites without certificates go by their strength.
  s_->s3->tmp.new_cipher = suite(0x00A7);  // ADH-AES256-GCM-SHA384
  // A 256-bit cipher gets 3072 bits and a 128-bit one 1024, as level 0 adds no minimum.
  EXPECT_EQ(auto_prime_bits(s_.get()), 3072);
  s_->s3->tmp.new_cipher = suite(0x00A6);  // ADH-AES128-GCM-SHA256
  EXPECT_EQ(auto_prime_bits(s_.get()), 1024);
  // Setting 2 asks the security level alone.
  s_->cert->dh_tmp_auto = 2;
  // No suite is needed in this mode, unlike in the first check of this test.
  s_->s3->tmp.new_cipher = nullptr;
  EXPECT_EQ(auto_prime_bits(s_.get()), 1024);
  s_->cert->sec_level = 2;
  EXPECT_EQ(auto_prime_bits(s_.get()), 2048);
  s_->cert->sec_level = 3;
  EXPECT_EQ(auto_prime_bits(s_.get()), 3072);
  s_->cert->sec_level = 5;
  // Levels 2, 3 and 5 ask for 112, 128 and 256 bits. 8192 is also what 192 bits gave above, so the
  // size does not grow further.
  EXPECT_EQ(auto_prime_bits(s_.get()), 8192);
  s_->s3->tmp.cert = nullptr;
}

}  // namespace
