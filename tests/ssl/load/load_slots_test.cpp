// Certificates and keys installed as objects and DER bytes: the slot of
// the key type, the consistency of a slot's pair, the security check and
// the installation of a whole slot at once.
#include <functional>

#include "crypto/ec/ec_local.h"
#include "tests/ssl/load/load_fixture.h"
#include "tolvane/ec.h"
#include "tolvane/rsa.h"

namespace load_test {
namespace {

// A certtool key kind and the slot its certificate and key must land in.
struct kind_slot {
  const char* kind;
  std::size_t slot;
};

// The connection takes the certificate first and the context takes the key first, so both orders
// of installing a pair are covered for every kind in the list.
TEST_F(LoadTest, MatchingPairGoesToTheSlotOfItsKeyTypeAndBecomesCurrent) {
  for (const kind_slot k :
       {kind_slot{"rsa", SSL_PKEY_RSA}, kind_slot{"rsa-pss", SSL_PKEY_RSA_PSS_SIGN},
        kind_slot{"dsa", SSL_PKEY_DSA_SIGN}, kind_slot{"ecdsa", SSL_PKEY_ECC},
        kind_slot{"ed25519", SSL_PKEY_ED25519}}) {
    SCOPED_TRACE(k.kind);
    x509_ptr cert = certtool_cert(k.kind);
    pkey_ptr key = certtool_key(k.kind);
    ASSERT_EQ(SSL_use_certificate(s_.get(), cert.get()), 1);
    ASSERT_EQ(SSL_use_PrivateKey(s_.get(), key.get()), 1);
    EXPECT_EQ(s_->cert->key, &conn_slot(k.slot));
    // Comparing pointers shows that the slot holds the caller's own object and not a copy.
    EXPECT_EQ(conn_slot(k.slot).x509, cert.get());
    EXPECT_EQ(conn_slot(k.slot).privatekey, key.get());
    EXPECT_EQ(SSL_check_private_key(s_.get()), 1);
    // The connection has a holder of its own.
    EXPECT_EQ(ctx_slot(k.slot).x509, nullptr);
    ASSERT_EQ(SSL_CTX_use_PrivateKey(ctx_.get(), key.get()), 1);
    ASSERT_EQ(SSL_CTX_use_certificate(ctx_.get(), cert.get()), 1);
    EXPECT_EQ(ctx_->cert->key, &ctx_slot(k.slot));
    EXPECT_EQ(ctx_slot(k.slot).privatekey, key.get());
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// The leaf's key and the CA's certificate are both RSA, so they meet in one slot although they are
// no pair. The new certificate wins: the call succeeds, the old key is dropped and no error stays
// queued.
TEST_F(LoadTest, CertificateNotMatchingTheSlotKeyDropsTheKey) {
  pkey_ptr key = certtool_key("rsa");
  x509_ptr other = certtool_cert("rsa", "ca");
  ASSERT_EQ(SSL_CTX_use_PrivateKey(ctx_.get(), key.get()), 1);
  EXPECT_EQ(SSL_CTX_use_certificate(ctx_.get(), other.get()), 1);
  EXPECT_EQ(ctx_slot(SSL_PKEY_RSA).x509, other.get());
  EXPECT_EQ(ctx_slot(SSL_PKEY_RSA).privatekey, nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// The reverse order is stricter than installing a certificate over a key: here the call fails, and
// the slot ends up with neither object, not even the certificate it held before.
TEST_F(LoadTest, KeyNotMatchingTheSlotCertificateDropsTheCertificateAndFails) {
  x509_ptr cert = certtool_cert("ecdsa");
  pkey_ptr other = certtool_key("ecdsa", "ca-key");
  ASSERT_EQ(SSL_use_certificate(s_.get(), cert.get()), 1);
  EXPECT_EQ(SSL_use_PrivateKey(s_.get(), other.get()), 0);
  EXPECT_EQ(conn_slot(SSL_PKEY_ECC).x509, nullptr);
  EXPECT_EQ(conn_slot(SSL_PKEY_ECC).privatekey, nullptr);
  // The mismatch is reported by the X.509 library's comparison of key and certificate, so
  // raised(), which expects an error of the TLS library, does not fit here.
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_X509);
}

TEST_F(LoadTest, NullObjectsAreRefusedUnderTheirOperation) {
  struct row {
    // The lambdas capture nothing, so they convert to plain function pointers. They share one
    // signature and use whichever handle their call needs.
    int (*call)(SSL_CTX*, SSL*);
    int func;
  };
  const row rows[] = {
      {[](SSL_CTX*, SSL* s) { return SSL_use_certificate(s, nullptr); }, SSL_F_SSL_USE_CERTIFICATE},
      {[](SSL_CTX* c, SSL*) { return SSL_CTX_use_certificate(c, nullptr); },
       SSL_F_SSL_CTX_USE_CERTIFICATE},
      {[](SSL_CTX*, SSL* s) { return SSL_use_PrivateKey(s, nullptr); }, SSL_F_SSL_USE_PRIVATEKEY},
      {[](SSL_CTX* c, SSL*) { return SSL_CTX_use_PrivateKey(c, nullptr); },
       SSL_F_SSL_CTX_USE_PRIVATEKEY},
      {[](SSL_CTX*, SSL* s) { return SSL_use_RSAPrivateKey(s, nullptr); },
       SSL_F_SSL_USE_RSAPRIVATEKEY},
      {[](SSL_CTX* c, SSL*) { return SSL_CTX_use_RSAPrivateKey(c, nullptr); },
       SSL_F_SSL_CTX_USE_RSAPRIVATEKEY},
  };
  for (const row& r : rows) {
    EXPECT_EQ(r.call(ctx_.get(), s_.get()), 0);
    EXPECT_TRUE(raised(r.func, ERR_R_PASSED_NULL_PARAMETER));
    ERR_clear_error();
  }
}

TEST_F(LoadTest, EcCertificateWhoseKeyCannotSignIsRefused) {
  x509_ptr cert = certtool_cert("ecdsa");
  // The get0 calls return the objects inside the certificate and not copies, so a change to this
  // group is what the installation will see. The cast is needed because the accessor returns it as
  // const.
  auto* group = const_cast<EC_GROUP*>(
      EC_KEY_get0_group(EVP_PKEY_get0_EC_KEY(X509_get0_pubkey(cert.get()))));
  const EC_METHOD* method = group->method;
  // The flag is set on a local copy, because the method table is shared with other EC keys of the
  // process.
  EC_METHOD no_sign = *method;
  no_sign.flags |= EC_FLAGS_NO_SIGN;
  group->method = &no_sign;
  EXPECT_EQ(SSL_CTX_use_certificate(ctx_.get(), cert.get()), 0);
  EXPECT_TRUE(raised(SSL_F_SSL_SET_CERT, SSL_R_ECC_CERT_NOT_FOR_SIGNING));
  EXPECT_EQ(ctx_slot(SSL_PKEY_ECC).x509, nullptr);
  // The method must be put back before no_sign goes out of scope, since freeing the certificate's
  // key later works through the group's method. The checks above are EXPECT and not ASSERT, so
  // that a failure cannot skip this line.
  group->method = method;
}

TEST_F(LoadTest, LeafBelowTheSecurityLevelIsRefusedAndTheSlotKept) {
  x509_ptr rsa = certtool_cert("rsa");
  ASSERT_EQ(SSL_CTX_use_certificate(ctx_.get(), rsa.get()), 1);
  x509_ptr other = certtool_cert("rsa", "ca");
  SSL_CTX_set_security_level(ctx_.get(), 3);  // 128 bits; RSA-2048 gives 112
  EXPECT_EQ(SSL_CTX_use_certificate(ctx_.get(), other.get()), 0);
  EXPECT_TRUE(raised(SSL_F_SSL_CTX_USE_CERTIFICATE, SSL_R_EE_KEY_TOO_SMALL));
  // The check comes before any change to the slot, so the certificate installed under the earlier
  // level stays.
  EXPECT_EQ(ctx_slot(SSL_PKEY_RSA).x509, rsa.get());
}

TEST_F(LoadTest, DerFormsDecodeInstallAndRefuseDamagedBytes) {
  x509_ptr cert = certtool_cert("rsa");
  pkey_ptr key = certtool_key("rsa");
  // Given a null pointer, the i2d functions allocate the buffer themselves, and the caller has to
  // free it, as the end of the test does.
  unsigned char* cert_der = nullptr;
  const int cert_len = i2d_X509(cert.get(), &cert_der);
  unsigned char* rsa_der = nullptr;
  const int rsa_len = i2d_RSAPrivateKey(EVP_PKEY_get0_RSA(key.get()), &rsa_der);
  unsigned char* key_der = nullptr;
  const int key_len = i2d_PrivateKey(key.get(), &key_der);
  ASSERT_GT(cert_len, 0);
  ASSERT_GT(rsa_len, 0);
  ASSERT_GT(key_len, 0);

  EXPECT_EQ(SSL_use_certificate_ASN1(s_.get(), cert_der, cert_len), 1);
  EXPECT_EQ(SSL_use_RSAPrivateKey_ASN1(s_.get(), rsa_der, rsa_len), 1);
  EXPECT_EQ(SSL_check_private_key(s_.get()), 1);
  // The context form takes the length before the bytes, while the connection form above takes the
  // bytes first.
  EXPECT_EQ(SSL_CTX_use_certificate_ASN1(ctx_.get(), cert_len, cert_der), 1);
  EXPECT_EQ(SSL_CTX_use_PrivateKey_ASN1(EVP_PKEY_RSA, ctx_.get(), key_der, key_len), 1);
  // Decoding made new objects, so they are compared by content and not by pointer.
  EXPECT_EQ(X509_cmp(ctx_slot(SSL_PKEY_RSA).x509, cert.get()), 0);
  EXPECT_EQ(EVP_PKEY_cmp(ctx_slot(SSL_PKEY_RSA).privatekey, key.get()), 1);

  struct row {
    std::function<int()> call;
    int func;
  };
  // The damage varies: input cut by one byte, cut to 3, 10 or 1 bytes, a certificate where an RSA
  // key belongs, and an RSA key announced as EC. All of it must end as an ASN.1 error under the
  // function called.
  const row damaged[] = {
      {[&] { return SSL_use_certificate_ASN1(s_.get(), cert_der, cert_len - 1); },
       SSL_F_SSL_USE_CERTIFICATE_ASN1},
      {[&] { return SSL_CTX_use_certificate_ASN1(ctx_.get(), 3, cert_der); },
       SSL_F_SSL_CTX_USE_CERTIFICATE_ASN1},
      {[&] { return SSL_use_RSAPrivateKey_ASN1(s_.get(), rsa_der, 10); },
       SSL_F_SSL_USE_RSAPRIVATEKEY_ASN1},
      {[&] { return SSL_CTX_use_RSAPrivateKey_ASN1(ctx_.get(), cert_der, cert_len); },
       SSL_F_SSL_CTX_USE_RSAPRIVATEKEY_ASN1},
      {[&] { return SSL_use_PrivateKey_ASN1(EVP_PKEY_EC, s_.get(), key_der, key_len); },
       SSL_F_SSL_USE_PRIVATEKEY_ASN1},
      {[&] { return SSL_CTX_use_PrivateKey_ASN1(EVP_PKEY_RSA, ctx_.get(), key_der, 1); },
       SSL_F_SSL_CTX_USE_PRIVATEKEY_ASN1},
  };
  for (const row& r : damaged) {
    EXPECT_EQ(r.call(), 0);
    EXPECT_TRUE(raised(r.func, ERR_R_ASN1_LIB));
    ERR_clear_error();
  }
  // The slots kept what they had.
  EXPECT_EQ(X509_cmp(conn_slot(SSL_PKEY_RSA).x509, cert.get()), 0);
  // The connection still has its matching RSA pair, so the failed calls neither replaced nor
  // dropped a part of it.
  EXPECT_EQ(SSL_check_private_key(s_.get()), 1);
  CRYPTO_free(cert_der, __FILE__, __LINE__);
  CRYPTO_free(rsa_der, __FILE__, __LINE__);
  CRYPTO_free(key_der, __FILE__, __LINE__);
}

TEST_F(LoadTest, RsaKeyObjectIsSharedNotTakenOver) {
  x509_ptr cert = certtool_cert("rsa");
  pkey_ptr key = certtool_key("rsa");
  // get1 takes a reference for this test, which RSA_free gives back below. The installation must
  // take one of its own, or the slot would be left with a freed key.
  RSA* rsa = EVP_PKEY_get1_RSA(key.get());
  ASSERT_EQ(SSL_CTX_use_certificate(ctx_.get(), cert.get()), 1);
  ASSERT_EQ(SSL_CTX_use_RSAPrivateKey(ctx_.get(), rsa), 1);
  EXPECT_EQ(EVP_PKEY_get0_RSA(ctx_slot(SSL_PKEY_RSA).privatekey), rsa);
  RSA_free(rsa);
  ctx_.reset();  // the slot's reference is the last one
}

// Holds an Ed25519 leaf, its key and a chain list of one CA certificate, for calls that install a
// whole slot at once.
class CertAndKeyTest : public LoadTest {
 protected:
  void SetUp() override {
    LoadTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it has to be
    // tested here before the credentials are made.
    if (IsSkipped() || HasFatalFailure()) return;
    leaf_ = certtool_cert("ed25519");
    key_ = certtool_key("ed25519");
    ca_ = certtool_cert("ed25519", "ca");
    chain_ = sk_X509_new_null();
    // Pushing takes no reference: the list borrows the certificate, and ca_ has to stay alive
    // while the list is used.
    sk_X509_push(chain_, ca_.get());
  }
  void TearDown() override {
    // This frees the list and not the certificates in it, which their own pointers release. A null
    // list, left by a skipped SetUp, is accepted.
    sk_X509_free(chain_);
    leaf_.reset();
    ca_.reset();
    key_.reset();
    LoadTest::TearDown();
  }

  x509_ptr leaf_, ca_;
  pkey_ptr key_;
  STACK_OF(X509) * chain_ = nullptr;
};

TEST_F(CertAndKeyTest, WithoutOverrideASlotHoldingOnlyAChainIsLeftAlone) {
  CERT_PKEY& slot = ctx_slot(SSL_PKEY_ED25519);
  // Even an empty list makes the slot count as occupied, so without override the call is refused
  // although there is no certificate or key to replace.
  slot.chain = sk_X509_new_null();
  EXPECT_EQ(SSL_CTX_use_cert_and_key(ctx_.get(), leaf_.get(), key_.get(), chain_, 0), 0);
  EXPECT_TRUE(raised(SSL_F_SSL_SET_CERT_AND_KEY, SSL_R_NOT_REPLACING_CERTIFICATE));
  EXPECT_EQ(slot.x509, nullptr);
  EXPECT_EQ(sk_X509_num(slot.chain), 0);

  // The same arguments with override set to 1 replace the whole slot: certificate, key and chain.
  ASSERT_EQ(SSL_CTX_use_cert_and_key(ctx_.get(), leaf_.get(), key_.get(), chain_, 1), 1);
  EXPECT_EQ(slot.x509, leaf_.get());
  EXPECT_EQ(slot.privatekey, key_.get());
  ASSERT_EQ(sk_X509_num(slot.chain), 1);
  EXPECT_EQ(sk_X509_value(slot.chain, 0), ca_.get());
  EXPECT_NE(slot.chain, chain_);  // a copy of the caller's list
  EXPECT_EQ(ctx_->cert->key, &slot);
}

TEST_F(CertAndKeyTest, WithoutAKeyTheCertificateKeyStandsIn) {
  ASSERT_EQ(SSL_use_cert_and_key(s_.get(), leaf_.get(), nullptr, nullptr, 0), 1);
  CERT_PKEY& slot = conn_slot(SSL_PKEY_ED25519);
  EXPECT_EQ(slot.chain, nullptr);
  ASSERT_NE(slot.privatekey, nullptr);
  // The comparison covers the public parts, so the certificate's public key placed in the slot
  // matches although it has no private half.
  EXPECT_EQ(EVP_PKEY_cmp(slot.privatekey, X509_get0_pubkey(leaf_.get())), 1);
}

TEST_F(CertAndKeyTest, RefusalsLeaveTheSlotAsItWas) {
  pkey_ptr other = certtool_key("ed25519", "ca-key");
  // Override is on, so the refusal comes from the mismatch and not from the rule about replacing.
  EXPECT_EQ(SSL_CTX_use_cert_and_key(ctx_.get(), leaf_.get(), other.get(), nullptr, 1), 0);
  EXPECT_TRUE(raised(SSL_F_SSL_SET_CERT_AND_KEY, SSL_R_PRIVATE_KEY_MISMATCH));

  // A chain certificate below the level: Ed25519 passes 128 bits, the
  // RSA-2048 CA does not.
  x509_ptr rsa_ca = certtool_cert("rsa", "ca");
  // The CA from SetUp would pass on its own. The second entry fails the level, so the check has to
  // look beyond the first certificate of the chain.
  sk_X509_push(chain_, rsa_ca.get());
  SSL_CTX_set_security_level(ctx_.get(), 3);
  EXPECT_EQ(SSL_CTX_use_cert_and_key(ctx_.get(), leaf_.get(), key_.get(), chain_, 1), 0);
  EXPECT_TRUE(raised(SSL_F_SSL_SET_CERT_AND_KEY, SSL_R_CA_KEY_TOO_SMALL));
  // rsa_ca is released at the end of this test, before TearDown frees the list, so its borrowed
  // pointer is taken out.
  sk_X509_pop(chain_);

  // The slot was empty at the start, so leaving it as it was means that no part of either refused
  // set was stored.
  const CERT_PKEY& slot = ctx_slot(SSL_PKEY_ED25519);
  EXPECT_EQ(slot.x509, nullptr);
  EXPECT_EQ(slot.privatekey, nullptr);
  EXPECT_EQ(slot.chain, nullptr);
}

}  // namespace
}  // namespace load_test
