// Control commands that reach the certificate holder of a context or a
// connection: temporary keys, chains, stores, certificate types, the
// current key and automatic DH.
#include <gtest/gtest.h>

#include <cstring>

#include "ssl/cert_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_cipher_local.h"
#include "tests/ssl/certtool_credentials.h"
#include "tests/ssl/s3_fixture.h"
#include "tolvane/dh.h"
#include "tolvane/ec.h"

namespace {

// Sends certificate-related control commands to a connection and to its context, then reads the
// CERT behind each to see what was stored. The two have separate holders, so a command sent
// through SSL_ctrl leaves the context's fields alone, and many checks are made on both sides. The
// commands' integer argument often decides ownership: 1 copies or adds a reference, 0 hands the
// object over. Refused commands are checked by return value and, in places, by the newest queued
// error and the field that had to stay as it was.
class HolderCtrlTest : public ssl_test::StateTest {
 protected:
  CERT* holder() { return s()->cert; }
  // Peeks at the newest error without removing it, so older entries stay queued and don't disturb
  // the comparison. Only the reason part is returned; the ERR_R_ constants compared with it go
  // through the same mask.
  unsigned long last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }
};

TEST_F(HolderCtrlTest, TemporaryDhPassesTheSecurityLevel) {
  DH* weak = DH_new_by_nid(NID_ffdhe2048);  // 112 bits
  DH* strong = DH_new_by_nid(NID_ffdhe3072);  // 128 bits
  ASSERT_NE(weak, nullptr);
  ASSERT_NE(strong, nullptr);
  // Level 3 asks for 128 bits, so the two groups fall on either side of the bound: 112 is refused
  // and 128 just passes.
  SSL_set_security_level(s(), 3);

  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_TMP_DH, 0, nullptr), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_TMP_DH, 0, weak), 0);
  EXPECT_EQ(last_reason(), static_cast<unsigned long>(SSL_R_DH_KEY_TOO_SMALL));
  // A refused key must not be left behind in the holder.
  EXPECT_EQ(holder()->dh_tmp, nullptr);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_TMP_DH, 0, strong), 1);
  ASSERT_NE(holder()->dh_tmp, nullptr);
  EXPECT_EQ(EVP_PKEY_security_bits(holder()->dh_tmp), 128);

  // The context asks its own level.
  SSL_CTX_set_security_level(ctx_.get(), 3);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_SET_TMP_DH, 0, weak), 0);
  EXPECT_EQ(ctx_->cert->dh_tmp, nullptr);
  // Level 1 asks for 80 bits, so the same 112-bit group that was refused above is now accepted.
  SSL_CTX_set_security_level(ctx_.get(), 1);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_SET_TMP_DH, 0, weak), 1);
  EXPECT_NE(ctx_->cert->dh_tmp, nullptr);
  // The keys hold references of their own.
  DH_free(weak);
  DH_free(strong);
  // Both caller references are gone by now, so this read reaches live parameters only through the
  // reference the context's key took.
  EXPECT_EQ(EVP_PKEY_security_bits(ctx_->cert->dh_tmp), 112);
}

TEST_F(HolderCtrlTest, AnEcKeyNamesTheOneGroupToOffer) {
  // This key has a curve but no key pair, which is enough: the command reads only the group.
  // secp384r1 becomes TLS group id 24, and the list shrinks to that one entry.
  EC_KEY* key = EC_KEY_new_by_curve_name(NID_secp384r1);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_TMP_ECDH, 0, key), 1);
  ASSERT_EQ(s()->ext.supportedgroups_len, 1u);
  EXPECT_EQ(s()->ext.supportedgroups[0], 24);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_SET_TMP_ECDH, 0, key), 1);
  ASSERT_EQ(ctx_->supportedgroups_len, 1u);
  EXPECT_EQ(ctx_->supportedgroups[0], 24);
  EC_KEY_free(key);

  // EC_KEY_new sets no curve, so there is no group to name. This failure and the null one below
  // both leave the earlier list, 24, in place.
  EC_KEY* bare = EC_KEY_new();
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_TMP_ECDH, 0, bare), 0);
  EXPECT_NE(ERR_peek_last_error(), 0u);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_TMP_ECDH, 0, nullptr), 0);
  EXPECT_EQ(s()->ext.supportedgroups[0], 24);
  EC_KEY_free(bare);
}

TEST_F(HolderCtrlTest, ChainsOfTheCurrentKeyAndTheExtraList) {
  const ssl_test::x509_ptr ca = ssl_test::certtool_cert("rsa", "ca");
  ASSERT_NE(ca, nullptr);
  STACK_OF(X509)* chain = nullptr;
  // The return value says that the query worked, not that a chain exists: without one it is still
  // 1 and the pointer is null.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_CHAIN_CERTS, 0, &chain), 1);
  EXPECT_EQ(chain, nullptr);

  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_CHAIN_CERT, 1, ca.get()), 1);  // a new reference
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_CHAIN_CERTS, 0, &chain), 1);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(sk_X509_num(chain), 1);
  EXPECT_EQ(sk_X509_value(chain, 0), ca.get());

  // A copied list leaves the caller's own; a taken list becomes the holder's.
  STACK_OF(X509)* mine = sk_X509_new_null();
  // The push adds no reference, so the list only borrows the certificate that ca owns.
  ASSERT_TRUE(sk_X509_push(mine, ca.get()));
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_CHAIN, 1, mine), 1);
  EXPECT_NE(holder()->key->chain, mine);
  // Flag 0 passes the list itself to the holder, so the test must not free mine after this call.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_CHAIN, 0, mine), 1);
  EXPECT_EQ(holder()->key->chain, mine);
  // Without this extra reference, the holder's list and ca would each release the same one.
  X509_up_ref(ca.get());  // the taken list holds one reference

  // Without an extra list, flag 0 gives the current key's chain, flag 1 none.
  STACK_OF(X509)* extra = mine;
  // extra starts out non-null, so the null seen below must have been written by the command.
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_GET_EXTRA_CHAIN_CERTS, 1, &extra), 1);
  EXPECT_EQ(extra, nullptr);
  ASSERT_EQ(SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_CHAIN_CERT, 1, ca.get()), 1);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_GET_EXTRA_CHAIN_CERTS, 0, &extra), 1);
  // The pointer is the holder's own list, not a copy, so the caller must not free it.
  EXPECT_EQ(extra, ctx_->cert->key->chain);
  EXPECT_NE(extra, nullptr);
}

TEST_F(HolderCtrlTest, CertificateTypesOnAServerOnly) {
  const unsigned char types[] = {1, 64};
  s()->server = 0;
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_CLIENT_CERT_TYPES, 2, const_cast<unsigned char*>(types)),
            0);
  EXPECT_EQ(holder()->ctype, nullptr);
  s()->server = 1;
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_CLIENT_CERT_TYPES, 2, const_cast<unsigned char*>(types)),
            1);
  ASSERT_EQ(holder()->ctype_len, 2u);
  EXPECT_EQ(std::memcmp(holder()->ctype, types, 2), 0);
  // Too many: the old list is gone all the same.
  unsigned char many[256] = {};
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_CLIENT_CERT_TYPES, 256, many), 0);
  EXPECT_EQ(holder()->ctype, nullptr);
  // 255 is the longest list accepted, the most that the one-byte count in a CertificateRequest can
  // express.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_CLIENT_CERT_TYPES, 255, many), 1);
  EXPECT_EQ(holder()->ctype_len, 255u);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_CLIENT_CERT_TYPES, 0, nullptr), 1);
  EXPECT_EQ(holder()->ctype_len, 0u);
  // The context has no role.
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_SET_CLIENT_CERT_TYPES, 1,
                         const_cast<unsigned char*>(types)),
            1);
  EXPECT_EQ(ctx_->cert->ctype_len, 1u);
}

TEST_F(HolderCtrlTest, StoresAutoDhAndTheDhCallback) {
  X509_STORE* store = X509_STORE_new();
  // Flag 1 takes a reference per command, so the store now counts two and after the next line
  // three: the caller's and one for each field.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_VERIFY_CERT_STORE, 1, store), 1);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_CHAIN_CERT_STORE, 1, store), 1);
  EXPECT_EQ(holder()->verify_store, store);
  EXPECT_EQ(holder()->chain_store, store);
  X509_STORE_free(store);  // the holder keeps its two references

  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_DH_AUTO, 2, nullptr), 1);
  EXPECT_EQ(holder()->dh_tmp_auto, 2);
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_SET_DH_AUTO, 1, nullptr), 1);
  EXPECT_EQ(ctx_->cert->dh_tmp_auto, 1);

  const SSL_tmp_dh_cb cb = [](SSL*, int, int) -> DH* { return nullptr; };
  // A function pointer can't travel through the void pointer of SSL_ctrl, so this route is refused
  // with an error and SSL_callback_ctrl carries it instead.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_TMP_DH_CB, 0, nullptr), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED));
  EXPECT_EQ(SSL_callback_ctrl(s(), SSL_CTRL_SET_TMP_DH_CB, reinterpret_cast<void (*)(void)>(cb)),
            0);
  // The connection call answers 0 although it stored the callback, so only the field shows the
  // effect. The context call below answers 1.
  EXPECT_EQ(holder()->dh_tmp_cb, cb);
  EXPECT_EQ(SSL_CTX_callback_ctrl(ctx_.get(), SSL_CTRL_SET_TMP_DH_CB,
                                  reinterpret_cast<void (*)(void)>(cb)),
            1);
  EXPECT_EQ(ctx_->cert->dh_tmp_cb, cb);
}

TEST_F(HolderCtrlTest, TheServersChoiceBecomesTheCurrentKey) {
  // The two bytes are the suite's code on the wire: 00 34 is anonymous DH, which uses no
  // certificate, and 00 2f is plain RSA, which needs one.
  const SSL_CIPHER* anon = ssl3_get_cipher_by_char(reinterpret_cast<const unsigned char*>("\x00\x34"));
  const SSL_CIPHER* rsa = ssl3_get_cipher_by_char(reinterpret_cast<const unsigned char*>("\x00\x2f"));
  ASSERT_NE(anon, nullptr);
  ASSERT_NE(rsa, nullptr);
  CERT_PKEY* const before = holder()->key;
  CERT_PKEY* const chosen = &holder()->pkeys[SSL_PKEY_ECC];

  s()->server = 0;
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_CURRENT_CERT, SSL_CERT_SET_SERVER, nullptr), 0);
  s()->server = 1;
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_CURRENT_CERT, SSL_CERT_SET_SERVER, nullptr), 0);  // no suite
  s3()->tmp.new_cipher = anon;
  s3()->tmp.cert = chosen;
  // The answer 2 means that the suite needs no certificate. The current key stays, even though
  // tmp.cert is set.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_CURRENT_CERT, SSL_CERT_SET_SERVER, nullptr), 2);
  EXPECT_EQ(holder()->key, before);
  s3()->tmp.new_cipher = rsa;
  s3()->tmp.cert = nullptr;
  // An RSA suite with no chosen certificate is a failure, unlike the anonymous case.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_CURRENT_CERT, SSL_CERT_SET_SERVER, nullptr), 0);
  s3()->tmp.cert = chosen;
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_SET_CURRENT_CERT, SSL_CERT_SET_SERVER, nullptr), 1);
  EXPECT_EQ(holder()->key, chosen);
  s3()->tmp.new_cipher = nullptr;
  s3()->tmp.cert = nullptr;
}

TEST_F(HolderCtrlTest, ChainBuildingWithoutACertificateFails) {
  // No slot has been given a certificate, so there is no leaf to build a chain from.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_BUILD_CERT_CHAIN, 0, nullptr), 0);
  EXPECT_NE(ERR_peek_last_error(), 0u);
}

}  // namespace
