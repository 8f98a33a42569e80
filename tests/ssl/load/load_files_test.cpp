// Certificates, keys and chains read from PEM and DER files.
#include <functional>

#include "support/pass_phrase.h"
#include "tests/ssl/load/load_fixture.h"

namespace load_test {
namespace {

// The context gets an EC pair from PEM and then an RSA pair from DER. The key types differ, so the
// second pair goes to another slot and leaves the first in place.
TEST_F(LoadTest, PemAndDerFilesInstallACertificateAndItsKey) {
  put("leaf.pem", pem("ecdsa-leaf"));
  put("key.pem", pem("ecdsa-leaf-key"));
  put("leaf.der", der("rsa-leaf"));
  put("key.der", der("rsa-leaf-key"));
  put("rsa-key.pem", pem("rsa-leaf-key"));
  ASSERT_EQ(SSL_CTX_use_certificate_file(ctx_.get(), "QZLOAD:leaf.pem", SSL_FILETYPE_PEM), 1);
  ASSERT_EQ(SSL_CTX_use_PrivateKey_file(ctx_.get(), "QZLOAD:key.pem", SSL_FILETYPE_PEM), 1);
  ASSERT_EQ(SSL_CTX_use_certificate_file(ctx_.get(), "QZLOAD:leaf.der", SSL_FILETYPE_ASN1), 1);
  ASSERT_EQ(SSL_CTX_use_PrivateKey_file(ctx_.get(), "QZLOAD:key.der", SSL_FILETYPE_ASN1), 1);
  // This check looks at the current slot, which is RSA after the last load, so the EC key loaded
  // earlier is looked up in its own slot on the next line.
  EXPECT_EQ(SSL_CTX_check_private_key(ctx_.get()), 1);
  EXPECT_NE(ctx_slot(SSL_PKEY_ECC).privatekey, nullptr);

  ASSERT_EQ(SSL_use_certificate_file(s_.get(), "QZLOAD:leaf.der", SSL_FILETYPE_ASN1), 1);
  // The same RSA key goes in twice, first through the RSA-only loader and then through the general
  // one. The check after each load shows that it still pairs with the certificate from leaf.der.
  ASSERT_EQ(SSL_use_RSAPrivateKey_file(s_.get(), "QZLOAD:rsa-key.pem", SSL_FILETYPE_PEM), 1);
  EXPECT_EQ(SSL_check_private_key(s_.get()), 1);
  ASSERT_EQ(SSL_use_PrivateKey_file(s_.get(), "QZLOAD:key.der", SSL_FILETYPE_ASN1), 1);
  EXPECT_EQ(SSL_check_private_key(s_.get()), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// The rows separate the stages of a load: a file that does not open gives a system error, an
// unknown file type its own reason, and content that does not decode the PEM or ASN.1 library's
// code. The function code must be that of the call made, context and connection forms apart.
TEST_F(LoadTest, FileFailuresNameTheOperationAndWhatFailed) {
  put("key.pem", pem("ecdsa-leaf-key"));
  put("junk.der", "not DER at all");
  put("leaf.pem", pem("rsa-leaf"));
  struct row {
    // The lambdas capture the two handles, which a plain function pointer cannot hold.
    std::function<int()> call;
    int func;
    int reason;
  };
  // Plain pointer copies let [=] capture the handles by value. Naming ctx_ or s_ inside the
  // lambdas would capture this instead.
  SSL_CTX* c = ctx_.get();
  SSL* s = s_.get();
  const row rows[] = {
      {[=] { return SSL_CTX_use_certificate_file(c, "QZLOAD:absent", SSL_FILETYPE_PEM); },
       SSL_F_SSL_CTX_USE_CERTIFICATE_FILE, ERR_R_SYS_LIB},
      {[=] { return SSL_use_certificate_file(s, "QZLOAD:leaf.pem", 3); },
       SSL_F_SSL_USE_CERTIFICATE_FILE, SSL_R_BAD_SSL_FILETYPE},
      {[=] { return SSL_use_certificate_file(s, "QZLOAD:key.pem", SSL_FILETYPE_PEM); },
       SSL_F_SSL_USE_CERTIFICATE_FILE, ERR_R_PEM_LIB},
      {[=] { return SSL_CTX_use_certificate_file(c, "QZLOAD:junk.der", SSL_FILETYPE_ASN1); },
       SSL_F_SSL_CTX_USE_CERTIFICATE_FILE, ERR_R_ASN1_LIB},
      {[=] { return SSL_use_PrivateKey_file(s, "QZLOAD:leaf.pem", SSL_FILETYPE_PEM); },
       SSL_F_SSL_USE_PRIVATEKEY_FILE, ERR_R_PEM_LIB},
      {[=] { return SSL_CTX_use_PrivateKey_file(c, "QZLOAD:junk.der", SSL_FILETYPE_ASN1); },
       SSL_F_SSL_CTX_USE_PRIVATEKEY_FILE, ERR_R_ASN1_LIB},
      {[=] { return SSL_CTX_use_PrivateKey_file(c, "QZLOAD:key.pem", 0); },
       SSL_F_SSL_CTX_USE_PRIVATEKEY_FILE, SSL_R_BAD_SSL_FILETYPE},
      // An EC key is not an RSA key.
      {[=] { return SSL_use_RSAPrivateKey_file(s, "QZLOAD:key.pem", SSL_FILETYPE_PEM); },
       SSL_F_SSL_USE_RSAPRIVATEKEY_FILE, ERR_R_PEM_LIB},
      {[=] { return SSL_CTX_use_RSAPrivateKey_file(c, "QZLOAD:absent", SSL_FILETYPE_ASN1); },
       SSL_F_SSL_CTX_USE_RSAPRIVATEKEY_FILE, ERR_R_SYS_LIB},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].call(), 0);
    EXPECT_TRUE(raised(rows[i].func, rows[i].reason));
    // raised() reads the newest error without removing it, so a row that failed silently could
    // otherwise pass on the error of the row before.
    ERR_clear_error();
  }
  // No failed call may leave a half-installed object behind, whichever slot it would have chosen.
  for (std::size_t i = 0; i < SSL_PKEY_NUM; ++i) {
    EXPECT_EQ(ctx_slot(i).x509, nullptr);
    EXPECT_EQ(conn_slot(i).privatekey, nullptr);
  }
}

// The file is encrypted under "sesame". The context answers with "wrong" and must fail, the
// connection answers with the right phrase and must succeed, so a mix-up of the two callbacks
// shows in either result.
TEST_F(LoadTest, EncryptedKeyFileTakesTheOwnersPassPhraseCallback) {
  const std::string d = x509_test::fixture_dir();
  // certtool is a separate program that knows nothing of the assign, so it is given the real
  // folder path, while the library reads the same file as QZLOAD:enc.pem.
  ASSERT_TRUE(x509_test::run_quiet("certtool --to-p8 --load-privkey " + d + "rsa-leaf-key.pem " +
                                   "--password sesame --outfile " + folder_ + "/enc.pem"));
  SSL_CTX_set_default_passwd_cb(ctx_.get(), qz_test::pass_phrase_of_argument);
  SSL_CTX_set_default_passwd_cb_userdata(ctx_.get(), const_cast<char*>("wrong"));
  EXPECT_EQ(SSL_CTX_use_PrivateKey_file(ctx_.get(), "QZLOAD:enc.pem", SSL_FILETYPE_PEM), 0);
  EXPECT_TRUE(raised(SSL_F_SSL_CTX_USE_PRIVATEKEY_FILE, ERR_R_PEM_LIB));
  ERR_clear_error();

  // A connection asks its own callback, not its context's.
  SSL_set_default_passwd_cb(s_.get(), qz_test::pass_phrase_of_argument);
  SSL_set_default_passwd_cb_userdata(s_.get(), const_cast<char*>("sesame"));
  EXPECT_EQ(SSL_use_PrivateKey_file(s_.get(), "QZLOAD:enc.pem", SSL_FILETYPE_PEM), 1);
  // EVP_PKEY_cmp returns 1 for equal keys, unlike X509_cmp, which returns 0 for equal
  // certificates.
  EXPECT_EQ(EVP_PKEY_cmp(conn_slot(SSL_PKEY_RSA).privatekey, certtool_key("rsa").get()), 1);
  // Still empty: the wrong phrase installed nothing, and the connection's key went to the
  // connection's own slots.
  EXPECT_EQ(ctx_slot(SSL_PKEY_RSA).privatekey, nullptr);
}

// A successful load moves the current slot, so ctx_chain() looks it up afresh on every call. Call
// it after the load under test, and don't keep the pointer across another load, which may replace
// the list.
class ChainFileTest : public LoadTest {
 protected:
  // The chain of the holder's current slot.
  STACK_OF(X509) * ctx_chain() { return ctx_->cert->key->chain; }
};

TEST_F(ChainFileTest, LeafThenItsChainReplacingTheOldChain) {
  put("one.pem", pem("rsa-leaf"));
  // The first block is the leaf and the rest become its chain in file order, so three blocks give
  // a chain of two, with the EC CA at index 0 and the RSA CA at index 1.
  put("chain.pem", pem("ecdsa-leaf") + pem("ecdsa-ca") + pem("rsa-ca"));
  ASSERT_EQ(SSL_CTX_use_certificate_chain_file(ctx_.get(), "QZLOAD:chain.pem"), 1);
  EXPECT_EQ(ctx_->cert->key, &ctx_slot(SSL_PKEY_ECC));
  ASSERT_EQ(sk_X509_num(ctx_chain()), 2);
  EXPECT_EQ(X509_cmp(sk_X509_value(ctx_chain(), 0), certtool_cert("ecdsa", "ca").get()), 0);
  EXPECT_EQ(X509_cmp(sk_X509_value(ctx_chain(), 1), certtool_cert("rsa", "ca").get()), 0);

  // Loading the same file again must replace the chain. If the certificates were appended, the
  // count would be 4.
  ASSERT_EQ(SSL_CTX_use_certificate_chain_file(ctx_.get(), "QZLOAD:chain.pem"), 1);
  EXPECT_EQ(sk_X509_num(ctx_chain()), 2);
  // A file of one certificate installs it with an empty chain.
  ASSERT_EQ(SSL_CTX_use_certificate_chain_file(ctx_.get(), "QZLOAD:one.pem"), 1);
  EXPECT_EQ(ctx_->cert->key, &ctx_slot(SSL_PKEY_RSA));
  // sk_X509_num gives -1 for a null list and 0 for an empty one, and both mean that there is no
  // chain.
  EXPECT_LE(sk_X509_num(ctx_chain()), 0);
  // PEM reading reports running out of blocks as an error, so the empty queue shows that the
  // normal end of a file leaves no trace after success.
  EXPECT_EQ(ERR_peek_error(), 0u);

  put("chain2.pem", pem("rsa-leaf") + pem("rsa-ca"));
  ASSERT_EQ(SSL_use_certificate_chain_file(s_.get(), "QZLOAD:chain2.pem"), 1);
  EXPECT_EQ(sk_X509_num(s_->cert->key->chain), 1);
  // The context's chain is still the empty one from one.pem, so the connection's load did not
  // reach its context.
  EXPECT_LE(sk_X509_num(ctx_chain()), 0);
}

TEST_F(ChainFileTest, DamagedOrMissingBlocksFail) {
  std::string damaged = pem("rsa-ca");
  // An asterisk is no base64 character, so the block has an intact BEGIN line but a body that
  // cannot be decoded. It must count as damage and not as the end of the chain, although the leaf
  // before it is good.
  damaged[damaged.size() / 2] = '*';
  put("damaged.pem", pem("rsa-leaf") + damaged);
  EXPECT_EQ(SSL_CTX_use_certificate_chain_file(ctx_.get(), "QZLOAD:damaged.pem"), 0);
  ERR_clear_error();

  // An empty file opens but holds no leaf, which is a PEM error, while an absent file fails at
  // opening with a system error. Both are raised under the function code of the shared chain
  // loader.
  put("empty.pem", "");
  EXPECT_EQ(SSL_use_certificate_chain_file(s_.get(), "QZLOAD:empty.pem"), 0);
  EXPECT_TRUE(raised(SSL_F_USE_CERTIFICATE_CHAIN_FILE, ERR_R_PEM_LIB));
  ERR_clear_error();
  EXPECT_EQ(SSL_use_certificate_chain_file(s_.get(), "QZLOAD:absent.pem"), 0);
  EXPECT_TRUE(raised(SSL_F_USE_CERTIFICATE_CHAIN_FILE, ERR_R_SYS_LIB));
}

TEST_F(ChainFileTest, LeafRefusedByTheSecurityLevelFailsTheFile) {
  put("chain.pem", pem("rsa-leaf") + pem("rsa-ca"));
  SSL_CTX_set_security_level(ctx_.get(), 3);
  EXPECT_EQ(SSL_CTX_use_certificate_chain_file(ctx_.get(), "QZLOAD:chain.pem"), 0);
  // The error names the certificate installation and not the chain loader, because the refusal
  // comes from the step that installs the leaf.
  EXPECT_TRUE(raised(SSL_F_SSL_CTX_USE_CERTIFICATE, SSL_R_EE_KEY_TOO_SMALL));
  EXPECT_EQ(ctx_slot(SSL_PKEY_RSA).x509, nullptr);
}

}  // namespace
}  // namespace load_test
