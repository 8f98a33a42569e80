// The certificate holder: a new holder, the current slot, the copy a
// connection gets, the key-slot table and the verification index.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ssl/cert_local.h"
#include "ssl/ssl_local.h"
#include "support/counting_allocator.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/ssl/certtool_credentials.h"
#include "tests/ssl/ssl_test_support.h"

namespace {

using qz_test::counting_allocator;
using ssl_test::ctx_ptr;

// release() gives up ownership, so whoever receives the raw pointer has to free it: a holder slot
// through ssl_cert_free, or the test itself.
X509* load_cert(const std::string& kind) { return ssl_test::certtool_cert(kind).release(); }

EVP_PKEY* load_key(const std::string& kind) { return ssl_test::certtool_key(kind).release(); }

// Lets a holder be freed even when a failed ASSERT leaves the test early.
struct cert_free {
  void operator()(CERT* c) const { ssl_cert_free(c); }
};
using cert_ptr = std::unique_ptr<CERT, cert_free>;

// Fills slot idx with the kind's leaf and, when with_key, its key.
void fill_slot(CERT* c, std::size_t idx, const std::string& kind, bool with_key = true) {
  CERT_PKEY& cpk = c->pkeys[idx];
  cpk.x509 = load_cert(kind);
  // A failed ASSERT returns from this helper alone; the calling test goes on to its next line.
  ASSERT_NE(cpk.x509, nullptr) << kind;
  if (with_key) {
    // The slot takes over the pointer without a further reference, so the key goes when the
    // holder's slots are freed.
    cpk.privatekey = load_key(kind);
    ASSERT_NE(cpk.privatekey, nullptr) << kind;
  }
}

// A holder with every part a copy must take over: slots 0 and 3 usable
// (3 current), a chain and serverinfo on 3, DH key, lists, stores, hint.
void fill_holder(CERT* c) {
  fill_slot(c, SSL_PKEY_RSA, "rsa");
  fill_slot(c, SSL_PKEY_ECC, "ecdsa");
  CERT_PKEY& ecc = c->pkeys[SSL_PKEY_ECC];
  ecc.chain = sk_X509_new_null();
  ASSERT_NE(ecc.chain, nullptr);
  // The pushed certificate belongs to the chain from here on. The push returns the new count, so 0
  // means failure.
  ASSERT_TRUE(sk_X509_push(ecc.chain, load_cert("rsa")));
  // The length field {0, 2} covers the two bytes after it, which makes six bytes in all. The copy
  // test checks that length and the last byte, 0xCD.
  const unsigned char info[] = {0, 18, 0, 2, 0xAB, 0xCD};
  // The holder frees this buffer itself, so it needs a block from the library's allocator; a
  // pointer to the local array would dangle once the helper returns.
  ecc.serverinfo = static_cast<unsigned char*>(CRYPTO_memdup(info, sizeof(info), __FILE__, __LINE__));
  ecc.serverinfo_length = sizeof(info);
  // key points into the holder's own pkeys array. A member-by-member copy would therefore still
  // point into the source, which is what the copy test rules out.
  c->key = &ecc;
  // A DSA key is enough here, because the copy test looks just at the pointer and at a bit size
  // above zero.
  c->dh_tmp = load_key("dsa");
  const std::uint16_t sigalgs[] = {0x0403, 0x0804};
  c->conf_sigalgs = static_cast<std::uint16_t*>(CRYPTO_memdup(sigalgs, sizeof(sigalgs), __FILE__, __LINE__));
  // Counts 16-bit values, not bytes: two entries, although the block copied above is four bytes
  // long.
  c->conf_sigalgslen = 2;
  const unsigned char ctype[] = {1, 64};
  c->ctype = static_cast<unsigned char*>(CRYPTO_memdup(ctype, sizeof(ctype), __FILE__, __LINE__));
  c->ctype_len = 2;
  // The two calls differ in the third argument, so that both the chain store and the verify store
  // are filled. The new stores are not freed here: the holder takes over their references.
  ASSERT_EQ(ssl_cert_set_cert_store(c, X509_STORE_new(), 0, 0), 1);
  ASSERT_EQ(ssl_cert_set_cert_store(c, X509_STORE_new(), 1, 0), 1);
  c->psk_identity_hint = CRYPTO_strdup("hint", __FILE__, __LINE__);
  c->sec_level = 3;
  c->cert_flags = 0x10001;
}

using CertHolderTest = qz_test::OpenerTest;

TEST_F(CertHolderTest, ANewHolderHasTheDefaults) {
  cert_ptr c(ssl_cert_new());
  ASSERT_NE(c, nullptr);
  // key points at a slot from the start, even though that slot is still empty.
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_RSA]);
  EXPECT_EQ(c->sec_level, 1);
  EXPECT_EQ(c->sec_cb, ssl_security_default_callback);
  EXPECT_EQ(c->sec_ex, nullptr);
  EXPECT_EQ(c->references, 1);
  // With no certificate and key installed the search finds no usable slot and answers 0; a null
  // holder gets the same answer.
  EXPECT_EQ(ssl_cert_set_current(c.get(), SSL_CERT_SET_FIRST), 0);
  EXPECT_EQ(ssl_cert_set_current(nullptr, SSL_CERT_SET_FIRST), 0);
  ssl_cert_free(nullptr);
}

TEST_F(CertHolderTest, TheCurrentSlotFollowsUsableSlots) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  cert_ptr c(ssl_cert_new());
  ASSERT_NE(c, nullptr);
  fill_slot(c.get(), SSL_PKEY_RSA, "rsa");
  fill_slot(c.get(), SSL_PKEY_ECC, "ecdsa");
  // A certificate without its key does not make a slot usable, so the searches below have to pass
  // over this one.
  fill_slot(c.get(), SSL_PKEY_ED25519, "ed25519", false);

  EXPECT_EQ(ssl_cert_set_current(c.get(), SSL_CERT_SET_FIRST), 1);
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_RSA]);
  EXPECT_EQ(ssl_cert_set_current(c.get(), SSL_CERT_SET_NEXT), 1);
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_ECC]);
  // Nothing usable after slot 3: it stays current.
  EXPECT_EQ(ssl_cert_set_current(c.get(), SSL_CERT_SET_NEXT), 0);
  // A search that fails must leave the current slot as it was, not reset it.
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_ECC]);
  // After the last slot the search starts again at slot 0.
  c->key = &c->pkeys[SSL_PKEY_ED448];
  EXPECT_EQ(ssl_cert_set_current(c.get(), SSL_CERT_SET_NEXT), 1);
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_RSA]);
  // 3 is neither of the two defined operations, so the call is refused.
  EXPECT_EQ(ssl_cert_set_current(c.get(), 3), 0);

  // An equal certificate that is not the installed object selects its slot.
  X509* equal = load_cert("ecdsa");
  // The certificate was loaded a second time, so its address differs from the installed one and
  // just a comparison of contents can find slot 3.
  EXPECT_EQ(ssl_cert_select_current(c.get(), equal), 1);
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_ECC]);
  // Selecting does not take over the argument, so the test still has to free it.
  X509_free(equal);
  // A slot without a key is never selected, even for its own object.
  EXPECT_EQ(ssl_cert_select_current(c.get(), c->pkeys[SSL_PKEY_ED25519].x509), 0);
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_ECC]);
  EXPECT_EQ(ssl_cert_select_current(c.get(), nullptr), 0);

  // Both pointers of a slot must be null afterwards, since the holder's own clean-up runs over the
  // same slots later and would free them twice.
  ssl_cert_clear_certs(c.get());
  for (const CERT_PKEY& cpk : c->pkeys) {
    EXPECT_EQ(cpk.x509, nullptr);
    EXPECT_EQ(cpk.privatekey, nullptr);
  }
}

TEST_F(CertHolderTest, ACopyHoldsReferencesOfItsOwn) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  cert_ptr src(ssl_cert_new());
  ASSERT_NE(src, nullptr);
  fill_holder(src.get());
  // These raw pointers hold no reference. They are kept to compare addresses after the source is
  // gone.
  X509* leaf = src->pkeys[SSL_PKEY_ECC].x509;
  EVP_PKEY* dh = src->dh_tmp;
  X509_STORE* verify = src->verify_store;

  cert_ptr copy(ssl_cert_dup(src.get()));
  ASSERT_NE(copy, nullptr);
  // The source goes before the checks on purpose: if the copy had merely borrowed its parts, the
  // reads below would touch freed memory.
  src.reset();

  EXPECT_EQ(copy->references, 1);
  // The current slot has the same index as in the source but lies in the copy's own array.
  EXPECT_EQ(copy->key, &copy->pkeys[SSL_PKEY_ECC]);
  const CERT_PKEY& ecc = copy->pkeys[SSL_PKEY_ECC];
  EXPECT_EQ(ecc.x509, leaf);
  EXPECT_EQ(copy->dh_tmp, dh);
  EXPECT_EQ(copy->verify_store, verify);
  // Still alive: the copy's references keep them.
  EXPECT_EQ(X509_cmp(ecc.x509, leaf), 0);
  EXPECT_GT(EVP_PKEY_bits(copy->dh_tmp), 0);
  ASSERT_EQ(sk_X509_num(ecc.chain), 1);
  // With a null output i2d_X509 just computes the encoded length, which still requires a live
  // certificate.
  EXPECT_GT(i2d_X509(sk_X509_value(ecc.chain, 0), nullptr), 0);
  ASSERT_EQ(ecc.serverinfo_length, 6u);
  EXPECT_EQ(ecc.serverinfo[5], 0xCD);
  ASSERT_EQ(copy->conf_sigalgslen, 2u);
  EXPECT_EQ(copy->conf_sigalgs[1], 0x0804);
  // The source never set this list, so the copy must keep it null and not make an empty block.
  EXPECT_EQ(copy->client_sigalgs, nullptr);
  ASSERT_EQ(copy->ctype_len, 2u);
  EXPECT_EQ(copy->ctype[1], 64);
  EXPECT_STREQ(copy->psk_identity_hint, "hint");
  EXPECT_EQ(copy->sec_level, 3);
  EXPECT_EQ(copy->cert_flags, 0x10001u);
  // Taking a reference needs a live store; the free below gives it back, so the count ends where
  // it was.
  EXPECT_EQ(X509_STORE_up_ref(copy->chain_store), 1);
  X509_STORE_free(copy->chain_store);
}

// Every allocation of a copy may fail: each failure is an error (the
// connection is not made) and leaves nothing behind.
TEST(CertHolderAllocation, CopyFailuresLeaveNothing) {
  qz_test::opener_copy opener;
  frame::opener_data_scope scope(opener.base());
  ASSERT_TRUE(counting_allocator::install());
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  ctx_ptr ctx(SSL_CTX_new(TLS_method()));
  ASSERT_NE(ctx, nullptr);
  fill_holder(ctx->cert);
  // Starts with an empty error queue, so that the errors seen in the loop come from SSL_new.
  ERR_clear_error();
  // The allowance grows by one each round: with 0 the first allocation fails, with 1 the second,
  // and so on until SSL_new gets through. This reaches each failure point without naming it.
  for (int succeeding = 0;; ++succeeding) {
    const int before = counting_allocator::live_blocks;
    counting_allocator::allocations_left = succeeding;
    SSL* s = SSL_new(ctx.get());
    // Lifts the limit again, so that the checks and clean-up below can allocate freely.
    counting_allocator::allocations_left = -1;
    if (s != nullptr) {
      // The holder's copy alone takes seven.
      EXPECT_GT(succeeding, 8);
      EXPECT_EQ(s->cert->key, &s->cert->pkeys[SSL_PKEY_ECC]);
      SSL_free(s);
      EXPECT_EQ(counting_allocator::live_blocks, before);
      break;
    }
    EXPECT_NE(ERR_peek_error(), 0u) << succeeding;
    // Cleared before the blocks are compared, so that memory held by queued errors is not counted
    // as left behind.
    ERR_clear_error();
    EXPECT_EQ(counting_allocator::live_blocks, before) << succeeding;
  }
}

// Each row is checked both ways, from index to row and from NID back to index. Masks are shared,
// for example 0x8 by ECC, Ed25519 and Ed448, so a mask does not identify a slot.
TEST_F(CertHolderTest, TheKeySlotTable) {
  const struct {
    std::size_t idx;
    int nid;
    std::uint32_t amask;
  } rows[] = {
      {SSL_PKEY_RSA, NID_rsaEncryption, 0x1},
      {SSL_PKEY_RSA_PSS_SIGN, NID_rsassaPss, 0x1},
      {SSL_PKEY_DSA_SIGN, NID_dsaEncryption, 0x2},
      {SSL_PKEY_ECC, NID_id_ecPublicKey, 0x8},
      {SSL_PKEY_GOST01, NID_GOST_R_34_10_2001, 0x20},
      {SSL_PKEY_GOST12_256, NID_GOST_R_34_10_2012_with_256_bit_modulus, 0x80},
      {SSL_PKEY_GOST12_512, NID_GOST_R_34_10_2012_with_512_bit_modulus, 0x80},
      {SSL_PKEY_ED25519, NID_ED25519, 0x8},
      {SSL_PKEY_ED448, NID_ED448, 0x8},
  };
  for (const auto& r : rows) {
    const SSL_CERT_LOOKUP* row = ssl_cert_lookup_by_idx(r.idx);
    ASSERT_NE(row, nullptr) << r.idx;
    EXPECT_EQ(row->nid, r.nid) << r.idx;
    EXPECT_EQ(row->amask, r.amask) << r.idx;
    // 99 is no slot number, so a lookup that reports success without writing the index is caught.
    std::size_t idx = 99;
    EXPECT_EQ(ssl_cert_lookup_by_nid(r.nid, &idx), 1);
    EXPECT_EQ(idx, r.idx);
  }
  EXPECT_EQ(ssl_cert_lookup_by_idx(SSL_PKEY_NUM), nullptr);
  // The largest size_t value fails a plain upper bound check, but would slip through one made on a
  // signed number.
  EXPECT_EQ(ssl_cert_lookup_by_idx(static_cast<std::size_t>(-1)), nullptr);
  std::size_t idx = 99;
  // X25519 keys agree on secrets and cannot sign, so they have no slot. The failed lookup must
  // leave idx untouched.
  EXPECT_EQ(ssl_cert_lookup_by_nid(NID_X25519, &idx), 0);
  EXPECT_EQ(idx, 99u);
}

TEST_F(CertHolderTest, KeysFindTheirSlot) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  // The first pair spells out its type because the list's element type is deduced from it; the
  // bare braces after it rely on that.
  for (const auto& [kind, slot] : {std::pair<const char*, std::size_t>{"rsa", SSL_PKEY_RSA},
                                   {"rsa-pss", SSL_PKEY_RSA_PSS_SIGN},
                                   {"ecdsa", SSL_PKEY_ECC},
                                   {"ed25519", SSL_PKEY_ED25519},
                                   {"dsa", SSL_PKEY_DSA_SIGN}}) {
    EVP_PKEY* k = load_key(kind);
    ASSERT_NE(k, nullptr) << kind;
    std::size_t idx = 99;
    // Compares row addresses: both lookups must return the same table entry, not an equal one.
    EXPECT_EQ(ssl_cert_lookup_by_pkey(k, &idx), ssl_cert_lookup_by_idx(slot)) << kind;
    EXPECT_EQ(idx, slot) << kind;
    EXPECT_EQ(ssl_cert_lookup_by_pkey(k, nullptr), ssl_cert_lookup_by_idx(slot)) << kind;
    EVP_PKEY_free(k);
  }
  // A key type without a slot.
  const unsigned char secret[16] = {1};
  // A valid key object of a type that the table does not hold, so the lookup must answer null and
  // not fall back to some slot.
  EVP_PKEY* mac = EVP_PKEY_new_raw_private_key(NID_hmac, nullptr, secret, sizeof(secret));
  ASSERT_NE(mac, nullptr);
  EXPECT_EQ(ssl_cert_lookup_by_pkey(mac, nullptr), nullptr);
  EVP_PKEY_free(mac);
}

TEST_F(CertHolderTest, TheVerificationIndexIsRegisteredOnce) {
  const int idx = SSL_get_ex_data_X509_STORE_CTX_idx();
  EXPECT_GE(idx, 0);
  // A second registration would use up another index, and data stored under the first would no
  // longer be found.
  EXPECT_EQ(SSL_get_ex_data_X509_STORE_CTX_idx(), idx);
  // Another opener registers its own.
  frame::opener_data_scope other(other_opener().base());
  // The value is not compared with idx, because each opener's numbering is its own and the two may
  // be equal.
  EXPECT_GE(SSL_get_ex_data_X509_STORE_CTX_idx(), 0);
}

}  // namespace
