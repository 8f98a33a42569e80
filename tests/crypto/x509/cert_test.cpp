// Certificates: decoding with the signed part kept, re-encoding, signing
// and verifying against GnuTLS's certtool and the RFC 5280 examples, the
// record's fields, trust settings, comparison, search and digests.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "certtool_fixtures.h"
#include "crypto/x509/x509_local.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/rsa.h"
#include "tolvane/x509.h"

namespace {

using CertTest = qz_test::OpenerTest;
using x509_test::bytes;

// X509_free drops one reference, so a cert_ptr stands for exactly one and must not wrap a pointer
// that is only lent.
struct cert_free {
  void operator()(X509* x) const { X509_free(x); }
};
struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using cert_ptr = std::unique_ptr<X509, cert_free>;
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;

// The decoder moves p past what it has read, and the check makes sure that a successful decode
// used the whole input. A failure gives an empty cert_ptr, which the callers test for.
cert_ptr decode(const bytes& der) {
  const unsigned char* p = der.data();
  cert_ptr x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  if (x != nullptr) EXPECT_EQ(p, der.data() + der.size());
  return x;
}

// A failed encoding gives an empty vector, so a comparison with real DER fails plainly. The
// library allocates the buffer, which is copied and then freed.
bytes encode(X509* x) {
  unsigned char* out = nullptr;
  const int n = i2d_X509(x, &out);
  if (n <= 0) return {};
  bytes b(out, out + n);
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

// The key type is worked out from the DER itself, so one function serves all the kinds of key in
// the fixtures.
pkey_ptr private_key(const bytes& der) {
  const unsigned char* p = der.data();
  return pkey_ptr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

bytes vector_file(const std::string& name) {
  const std::string s = qz_test::read_file("pki/rfc/rfc5280/" + name);
  return bytes(s.begin(), s.end());
}

// A name without a common name gives a negative length, returned here as an empty string.
std::string subject_cn(X509* x) {
  char buf[64];
  const int n = X509_NAME_get_text_by_NID(X509_get_subject_name(x), NID_commonName, buf, sizeof buf);
  return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

// Ed25519 signs without a separate digest.
const EVP_MD* digest_for(const std::string& kind) { return kind == "ed25519" ? nullptr : EVP_sha256(); }

// An empty fixture directory means that there is nothing made by certtool to read. The macro has
// to come first in a test, before any fixture is loaded.
#define NEED_CERTTOOL() \
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool")

TEST_F(CertTest, CerttoolCertificatesRoundTripAndVerify) {
  NEED_CERTTOOL();
  for (const auto& k : x509_test::key_kinds()) {
    SCOPED_TRACE(k.name);
    const bytes ca_der = x509_test::fixture(k.name, "ca"), leaf_der = x509_test::fixture(k.name, "leaf");
    cert_ptr ca = decode(ca_der), leaf = decode(leaf_der);
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(leaf, nullptr);
    // The encoding must match byte for byte, since the signature covers exactly these bytes.
    EXPECT_EQ(encode(ca.get()), ca_der);
    EXPECT_EQ(encode(leaf.get()), leaf_der);
    // The key is lent by the certificate and goes away with it, so it is not wrapped in a
    // pkey_ptr.
    EVP_PKEY* ca_key = X509_get0_pubkey(ca.get());
    ASSERT_NE(ca_key, nullptr);
    EXPECT_EQ(X509_verify(ca.get(), ca_key), 1);
    EXPECT_EQ(X509_verify(leaf.get(), ca_key), 1);
    EXPECT_NE(X509_verify(leaf.get(), X509_get0_pubkey(leaf.get())), 1);
    // The failed verification may leave errors behind. They are cleared because the key check
    // further down expects an empty queue.
    ERR_clear_error();

    // The version field counts from 0, so 2 means version 3, the one with extensions.
    EXPECT_EQ(X509_get_version(leaf.get()), 2);
    EXPECT_EQ(ASN1_INTEGER_get(X509_get0_serialNumber(leaf.get())), 2);
    EXPECT_EQ(subject_cn(leaf.get()), "leaf.example");
    EXPECT_EQ(X509_NAME_cmp(X509_get_issuer_name(leaf.get()), X509_get_subject_name(ca.get())), 0);
    EXPECT_EQ(X509_issuer_name_hash(leaf.get()), X509_subject_name_hash(ca.get()));
    EXPECT_GE(X509_get_ext_count(leaf.get()), 4);
    EXPECT_GE(X509_get_ext_by_NID(leaf.get(), NID_X509v3_Subject_Alternative_Name, -1), 0);
    // A certificate names its signature algorithm twice, outside the signed part and within it,
    // and the two must agree.
    EXPECT_EQ(X509_get_signature_nid(leaf.get()), OBJ_obj2nid(X509_get0_tbs_sigalg(leaf.get())->algorithm));

    pkey_ptr leaf_priv = private_key(x509_test::fixture(k.name, "leaf-key"));
    pkey_ptr ca_priv = private_key(x509_test::fixture(k.name, "ca-key"));
    ASSERT_NE(leaf_priv, nullptr);
    ASSERT_NE(ca_priv, nullptr);
    EXPECT_EQ(X509_check_private_key(leaf.get(), leaf_priv.get()), 1);
    EXPECT_EQ(ERR_peek_error(), 0u);
    EXPECT_EQ(X509_check_private_key(leaf.get(), ca_priv.get()), 0);
    EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), X509_R_KEY_VALUES_MISMATCH);
    ERR_clear_error();
  }
}

TEST_F(CertTest, OurSignaturesVerifyWithCerttool) {
  NEED_CERTTOOL();
  for (const auto& k : x509_test::key_kinds()) {
    SCOPED_TRACE(k.name);
    const bytes leaf_der = x509_test::fixture(k.name, "leaf");
    // Two readings of the same bytes: original stays as the reference, while changed gets a new
    // serial number and loses its subject alternative name.
    cert_ptr original = decode(leaf_der), changed = decode(leaf_der);
    ASSERT_NE(changed, nullptr);
    pkey_ptr ca_priv = private_key(x509_test::fixture(k.name, "ca-key"));
    ASSERT_NE(ca_priv, nullptr);
    ASN1_INTEGER* serial = ASN1_INTEGER_new();
    ASN1_INTEGER_set(serial, 77);
    ASSERT_EQ(X509_set_serialNumber(changed.get(), serial), 1);
    ASN1_INTEGER_free(serial);
    // Deleting only takes the extension out and hands it to the caller, so it has to be freed
    // here.
    X509_EXTENSION_free(X509_delete_ext(changed.get(), X509_get_ext_by_NID(changed.get(), NID_X509v3_Subject_Alternative_Name, -1)));
    // Until signed (or marked) the saved encoding is written; once marked,
    // the comparison looks at the content as it is now.
    EXPECT_EQ(encode(changed.get()), leaf_der);
    EXPECT_EQ(X509_cmp(original.get(), changed.get()), 0);
    // With a null output only the length comes back, but the call also marks the signed part as
    // changed, and that is what the next comparison notices.
    ASSERT_GT(i2d_re_X509_tbs(changed.get(), nullptr), 0);
    EXPECT_NE(X509_cmp(original.get(), changed.get()), 0);

    // Signing encodes the content anew, so from here on the serial number 77 and the missing
    // extension reach the output.
    ASSERT_GT(X509_sign(changed.get(), ca_priv.get(), digest_for(k.name)), 0);
    const bytes ours = encode(changed.get());
    ASSERT_FALSE(ours.empty());
    EXPECT_NE(ours, leaf_der);
    cert_ptr back = decode(ours);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ASN1_INTEGER_get(X509_get0_serialNumber(back.get())), 77);
    EXPECT_EQ(X509_get_ext_by_NID(back.get(), NID_X509v3_Subject_Alternative_Name, -1), -1);
    cert_ptr ca = decode(x509_test::fixture(k.name, "ca"));
    EXPECT_EQ(X509_verify(back.get(), X509_get0_pubkey(ca.get())), 1);
    EXPECT_TRUE(x509_test::certtool_verifies(k.name, ours));
    // The fingerprint of `changed` was cached by the first comparison, before
    // the change, and the cache is never computed again: it differs from its
    // own new encoding read back, which equals another reading of it.
    EXPECT_NE(X509_cmp(back.get(), changed.get()), 0);
    // The temporary cert_ptr lives until the end of the statement, long enough for the comparison
    // to use its raw pointer.
    EXPECT_EQ(X509_cmp(back.get(), decode(ours).get()), 0);
    EXPECT_NE(X509_cmp(back.get(), original.get()), 0);
  }
  // A damaged signature is refused by both.
  const bytes leaf_der = x509_test::fixture("ecdsa", "leaf");
  bytes damaged = leaf_der;
  // The signature is the last field, so this flips one bit inside it. The lengths stay as they
  // were, the certificate still decodes, and the refusal comes from the signature check.
  damaged[damaged.size() - 2] ^= 1;
  EXPECT_FALSE(x509_test::certtool_verifies("ecdsa", damaged));
  cert_ptr bad = decode(damaged);
  cert_ptr ca = decode(x509_test::fixture("ecdsa", "ca"));
  EXPECT_NE(X509_verify(bad.get(), X509_get0_pubkey(ca.get())), 1);
  ERR_clear_error();
}

TEST_F(CertTest, Rfc5280ExamplesRoundTripAndVerify) {
  const bytes c1 = vector_file("C.1-rsa-self-signed-ca.der"), c2 = vector_file("C.2-rsa-end-entity.der"),
              c3 = vector_file("C.3-dsa-end-entity.der");
  cert_ptr ca = decode(c1), ee = decode(c2), dsa = decode(c3);
  ASSERT_NE(ca, nullptr);
  ASSERT_NE(ee, nullptr);
  ASSERT_NE(dsa, nullptr);
  EXPECT_EQ(encode(ca.get()), c1);
  EXPECT_EQ(encode(ee.get()), c2);
  EXPECT_EQ(encode(dsa.get()), c3);
  EXPECT_EQ(X509_verify(ca.get(), X509_get0_pubkey(ca.get())), 1);
  EXPECT_EQ(X509_verify(ee.get(), X509_get0_pubkey(ca.get())), 1);
  EXPECT_EQ(X509_get_version(ca.get()), 2);
  EXPECT_EQ(X509_issuer_name_cmp(ee.get(), ca.get()), 0);
  // A null stack is searched like an empty one and gives null.
  EXPECT_EQ(X509_find_by_subject(nullptr, X509_get_subject_name(ca.get())), nullptr);

  // The signature facts of sha1WithRSAEncryption.
  x509_init_sig_info(ca.get());
  int mdnid, pknid, secbits;
  uint32_t flags;
  EXPECT_EQ(X509_SIG_INFO_get(&ca->siginf, &mdnid, &pknid, &secbits, &flags), 1);
  EXPECT_EQ(mdnid, NID_sha1);
  EXPECT_EQ(pknid, NID_rsaEncryption);
  // Half of SHA-1's 160 output bits, its nominal strength against collisions.
  EXPECT_EQ(secbits, 80);
  EXPECT_EQ(flags, static_cast<uint32_t>(X509_SIG_INFO_VALID | X509_SIG_INFO_TLS));

  STACK_OF(X509)* sk = sk_X509_new_null();
  ASSERT_NE(sk, nullptr);
  // Pushing stores the bare pointers and takes no references, so sk is released with sk_X509_free
  // and the cert_ptrs stay the owners. The stack from X509_chain_up_ref holds references of its
  // own, which sk_X509_pop_free has to drop.
  sk_X509_push(sk, ca.get());
  sk_X509_push(sk, ee.get());
  EXPECT_EQ(X509_find_by_issuer_and_serial(sk, X509_get_issuer_name(ee.get()), X509_get_serialNumber(ee.get())),
            ee.get());
  EXPECT_EQ(X509_find_by_subject(sk, X509_get_subject_name(ca.get())), ca.get());
  STACK_OF(X509)* copy = X509_chain_up_ref(sk);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(sk_X509_value(copy, 1), ee.get());
  sk_X509_pop_free(copy, X509_free);
  sk_X509_free(sk);

  unsigned char md[EVP_MAX_MD_SIZE], expect[EVP_MAX_MD_SIZE];
  unsigned int n = 0, m = 0;
  ASSERT_EQ(X509_digest(ee.get(), EVP_sha256(), md, &n), 1);
  // The certificate's digest covers its whole DER, so hashing the file's bytes has to give the
  // same value.
  ASSERT_EQ(EVP_Digest(c2.data(), c2.size(), expect, &m, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(qz_test::hex(md, n), qz_test::hex(expect, m));
  const ASN1_BIT_STRING* key = X509_get0_pubkey_bitstr(ee.get());
  // The key digest covers only the content of the key's bit string, without the algorithm
  // identifier around it.
  ASSERT_EQ(X509_pubkey_digest(ee.get(), EVP_sha1(), md, &n), 1);
  ASSERT_EQ(EVP_Digest(key->data, static_cast<size_t>(key->length), expect, &m, EVP_sha1(), nullptr), 1);
  EXPECT_EQ(qz_test::hex(md, n), qz_test::hex(expect, m));
  EXPECT_NE(X509_issuer_and_serial_hash(ee.get()), 0ul);
  EXPECT_EQ(X509_issuer_and_serial_hash(ee.get()), X509_issuer_and_serial_hash(ee.get()));
}

TEST_F(CertTest, StreamsCarryTheDer) {
  const bytes c2 = vector_file("C.2-rsa-end-entity.der");
  cert_ptr ee = decode(c2);
  BIO* mem = BIO_new(BIO_s_mem());
  ASSERT_EQ(i2d_X509_bio(mem, ee.get()), 1);
  // The memory stream hands its bytes out once: this read takes the whole certificate, so the next
  // one finds nothing and must fail.
  X509* back = d2i_X509_bio(mem, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(encode(back), c2);
  X509_free(back);
  EXPECT_EQ(d2i_X509_bio(mem, nullptr), nullptr) << "nothing left";
  BIO_free(mem);
  ERR_clear_error();
}

TEST_F(CertTest, FieldsAndTrustSettings) {
  const bytes c1 = vector_file("C.1-rsa-self-signed-ca.der");
  cert_ptr x = decode(c1);
  ASSERT_NE(x, nullptr);
  // The new value points into the certificate that is being changed, so the setter has to cope
  // with source and target being the same object. The same holds for notBefore below.
  EXPECT_EQ(X509_set_serialNumber(x.get(), X509_get_serialNumber(x.get())), 1) << "its own serial";
  EXPECT_EQ(X509_set_version(x.get(), 0), 1);
  EXPECT_EQ(X509_get_version(x.get()), 0);
  // Version 0 is the field's default, and DER leaves defaults out. The field takes 5 bytes when
  // present: a0 03 02 01 02.
  EXPECT_EQ(i2d_re_X509_tbs(x.get(), nullptr) + 5, i2d_re_X509_tbs(cert_ptr(decode(c1)).get(), nullptr))
      << "version 0 leaves the field out";
  EXPECT_EQ(X509_set1_notBefore(x.get(), X509_get0_notBefore(x.get())), 1);
  EXPECT_EQ(X509_set_version(nullptr, 2), 0);
  EXPECT_EQ(X509_get0_pubkey(nullptr), nullptr);

  // Without trust settings the trust form is the certificate alone.
  unsigned char* out = nullptr;
  int n = i2d_X509_AUX(x.get(), &out);
  const bytes plain = encode(x.get());
  ASSERT_EQ(n, static_cast<int>(plain.size()));
  EXPECT_EQ(bytes(out, out + n), plain);
  CRYPTO_free(out, __FILE__, __LINE__);
  EXPECT_EQ(X509_trusted(x.get()), 0);
  // A null object puts no purpose on the list, whose count stays 0, yet from now on the
  // certificate counts as one with trust settings.
  ASSERT_EQ(X509_add1_trust_object(x.get(), nullptr), 1);
  EXPECT_EQ(X509_trusted(x.get()), 1);
  EXPECT_EQ(sk_ASN1_OBJECT_num(X509_get0_trust_objects(x.get())), 0);
  ASN1_OBJECT* server_auth = OBJ_nid2obj(NID_TLS_Web_Server_Authentication);
  ASSERT_EQ(X509_add1_trust_object(x.get(), server_auth), 1);
  ASSERT_EQ(X509_add1_reject_object(x.get(), server_auth), 1);
  // Length -1 means up to the terminator, which suits the text. The key id below is binary and
  // needs its length of 2.
  ASSERT_EQ(X509_alias_set1(x.get(), reinterpret_cast<const unsigned char*>("my ca"), -1), 1);
  ASSERT_EQ(X509_keyid_set1(x.get(), reinterpret_cast<const unsigned char*>("\x01\x02"), 2), 1);

  out = nullptr;
  n = i2d_X509_AUX(x.get(), &out);
  ASSERT_GT(n, static_cast<int>(plain.size()));
  // The trust part follows directly after the certificate, so plain.size() is the offset at which
  // it starts; the damaged copy below relies on that.
  const bytes with_aux(out, out + n);
  CRYPTO_free(out, __FILE__, __LINE__);
  const unsigned char* p = with_aux.data();
  X509* back = d2i_X509_AUX(nullptr, &p, n);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(p, with_aux.data() + n);
  int len = 0;
  const unsigned char* alias = X509_alias_get0(back, &len);
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(alias), static_cast<size_t>(len)), "my ca");
  EXPECT_EQ(sk_ASN1_OBJECT_num(X509_get0_trust_objects(back)), 1);
  EXPECT_EQ(sk_ASN1_OBJECT_num(X509_get0_reject_objects(back)), 1);
  X509_reject_clear(back);
  EXPECT_EQ(X509_get0_reject_objects(back), nullptr);
  // A null alias removes the one that was set.
  ASSERT_EQ(X509_alias_set1(back, nullptr, 0), 1);
  EXPECT_EQ(X509_alias_get0(back, nullptr), nullptr);
  // Reading into a used certificate drops its trust settings.
  p = plain.data();
  // Given an existing object, the decoder fills that object and returns the same pointer, so back
  // must not be freed in between.
  ASSERT_EQ(d2i_X509(&back, &p, static_cast<long>(plain.size())), back);
  EXPECT_EQ(X509_trusted(back), 0);
  X509_free(back);

  // A damaged trust part fails the whole read, the cursor left in place.
  bytes damaged = with_aux;
  // The byte after the trust part's tag is its length. 0x7f claims 127 bytes, more than follow, so
  // the failure comes only after the certificate itself has been read.
  damaged[plain.size() + 1] = 0x7f;
  p = damaged.data();
  EXPECT_EQ(d2i_X509_AUX(nullptr, &p, static_cast<long>(damaged.size())), nullptr);
  EXPECT_EQ(p, damaged.data());
  ERR_clear_error();

  // References.
  ASSERT_EQ(X509_up_ref(x.get()), 1);
  // Gives back the reference taken just above. The one held by the cert_ptr remains, so x can
  // still be used.
  X509_free(x.get());
  EXPECT_EQ(X509_set_ex_data(x.get(), 0, x.get()), 1);
  EXPECT_EQ(X509_get_ex_data(x.get(), 0), x.get());
}

TEST_F(CertTest, BadInputGivesErrorsNotCrashes) {
  const bytes c2 = vector_file("C.2-rsa-end-entity.der");
  // Every cut-short prefix fails.
  for (size_t n = 0; n < c2.size(); ++n) {
    // Each round starts again at the first byte and offers only n bytes. The outer header declares
    // more than that, so the decoder has to stop at n although the rest of the data lies right
    // behind it.
    const unsigned char* p = c2.data();
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(n));
    EXPECT_EQ(x, nullptr) << n;
    X509_free(x);
  }
  EXPECT_NE(ERR_peek_error(), 0u);
  ERR_clear_error();
  // An outer length that claims more than there is.
  bytes lying = c2;
  // The outer header is 30 82 and two length bytes, so adding 1 to the second of them claims one
  // byte past the end.
  lying[3] = static_cast<unsigned char>(lying[3] + 1);
  const unsigned char* p = lying.data();
  EXPECT_EQ(d2i_X509(nullptr, &p, static_cast<long>(lying.size())), nullptr);
  EXPECT_NE(ERR_peek_error(), 0u);
  ERR_clear_error();

  // Two extensions of one type still decode (the checks come later), and
  // re-encode as received.
  cert_ptr x = decode(c2);
  ASSERT_NE(x, nullptr);
  // Appends a copy of the certificate's first extension, so that its type appears twice.
  ASSERT_EQ(X509_add_ext(x.get(), X509_get_ext(x.get(), 0), -1), 1);
  // Encodes the signed part from its present content, including the added extension, which the
  // bytes in c2 do not have.
  const bytes tbs = [&] {
    unsigned char* out = nullptr;
    const int n = i2d_re_X509_tbs(x.get(), &out);
    bytes b(out, out + n);
    CRYPTO_free(out, __FILE__, __LINE__);
    return b;
  }();
  p = tbs.data();
  X509_CINF* cinf = d2i_X509_CINF(nullptr, &p, static_cast<long>(tbs.size()));
  ASSERT_NE(cinf, nullptr);
  unsigned char* again = nullptr;
  const int n = i2d_X509_CINF(cinf, &again);
  EXPECT_EQ(bytes(again, again + n), tbs);
  CRYPTO_free(again, __FILE__, __LINE__);
  X509_CINF_free(cinf);

  // A key that cannot be decoded leaves the certificate readable.
  bytes odd_key = c2;
  // The content bytes of the object identifier 1.2.840.113549.1.1.1, rsaEncryption.
  const bytes rsa_oid = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01};
  // This finds the identifier in the public key. The one for sha1WithRSAEncryption shares the
  // first eight bytes but ends in 05, so it does not match.
  auto at = std::search(odd_key.begin() + 100, odd_key.end(), rsa_oid.begin(), rsa_oid.end());
  ASSERT_NE(at, odd_key.end());
  // The length stays the same, so the DER is still well formed and only the key type becomes
  // unknown. The missing key shows when it is asked for, not while decoding.
  at[8] = 0x7f;
  cert_ptr unknown = decode(odd_key);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(X509_get0_pubkey(unknown.get()), nullptr);
  EXPECT_EQ(X509_check_private_key(unknown.get(), nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), X509_R_UNKNOWN_KEY_TYPE);
  ERR_clear_error();
}

}  // namespace

namespace {

TEST_F(CertTest, KeyTypesAndSuiteB) {
  NEED_CERTTOOL();
  cert_ptr rsa_leaf = decode(x509_test::fixture("rsa", "leaf")), rsa_ca = decode(x509_test::fixture("rsa", "ca"));
  cert_ptr ec_leaf = decode(x509_test::fixture("ecdsa", "leaf")), ec_ca = decode(x509_test::fixture("ecdsa", "ca"));
  cert_ptr ed_leaf = decode(x509_test::fixture("ed25519", "leaf"));
  ASSERT_TRUE(rsa_leaf && rsa_ca && ec_leaf && ec_ca && ed_leaf);
  EXPECT_EQ(X509_certificate_type(rsa_leaf.get(), nullptr), 0x131);
  EXPECT_EQ(X509_certificate_type(ec_leaf.get(), nullptr), 0x458);
  EXPECT_EQ(X509_certificate_type(ed_leaf.get(), nullptr), 0x10);
  // A key given as the second argument replaces the certificate's own: 0x431 joins the 0x400 of
  // the ECDSA-signed certificate (0x458) with the 0x31 of the RSA key (0x131).
  EXPECT_EQ(X509_certificate_type(ec_leaf.get(), X509_get0_pubkey(rsa_leaf.get())), 0x431)
      << "an RSA key in a certificate signed with ECDSA";
  EXPECT_EQ(X509_certificate_type(nullptr, nullptr), 0);

  // Runs the check on a chain of two and returns the result with the reported depth. The depth
  // starts at -7, so a call that does not set it can be recognised. Without a leaf argument the
  // check has to take the leaf from the chain.
  auto check = [](X509* leaf, X509* ca, unsigned long flags, bool with_leaf) {
    STACK_OF(X509)* chain = sk_X509_new_null();
    sk_X509_push(chain, leaf);
    sk_X509_push(chain, ca);
    int depth = -7;
    const int rv = X509_chain_check_suiteb(&depth, with_leaf ? leaf : nullptr, chain, flags);
    sk_X509_free(chain);
    return std::make_pair(rv, depth);
  };
  EXPECT_EQ(check(rsa_leaf.get(), rsa_ca.get(), 0, true), std::make_pair(0, -7)) << "no Suite B flag";
  EXPECT_EQ(check(rsa_leaf.get(), rsa_ca.get(), 0x30000, true), std::make_pair(57, 0));
  EXPECT_EQ(check(ec_leaf.get(), ec_ca.get(), 0x10000, true), std::make_pair(0, -7));
  EXPECT_EQ(check(ec_leaf.get(), ec_ca.get(), 0x30000, false), std::make_pair(0, -7));
  EXPECT_EQ(check(ec_leaf.get(), ec_ca.get(), 0x20000, true), std::make_pair(60, 0)) << "P-256 at the 192-bit level";
  // The ECDSA leaf passes and the RSA certificate at index 1 does not, so the depth is 1 rather
  // than 0.
  EXPECT_EQ(check(ec_leaf.get(), rsa_ca.get(), 0x10000, true), std::make_pair(57, 1));
  // Without a chain the leaf is checked alone, and the depth pointer may be null.
  EXPECT_EQ(X509_chain_check_suiteb(nullptr, ec_leaf.get(), nullptr, 0x10000), 0);
}

}  // namespace

namespace {

TEST_F(CertTest, KeysTravelThroughStreams) {
  NEED_CERTTOOL();
  for (const char* kind : {"rsa", "ecdsa", "dsa", "ed25519"}) {
    SCOPED_TRACE(kind);
    pkey_ptr key = private_key(x509_test::fixture(kind, "leaf-key"));
    ASSERT_NE(key, nullptr);
    BIO* mem = BIO_new(BIO_s_mem());
    // Three encodings go into one stream and are read back in the same order: private key, public
    // key, PKCS#8. Each reader has to stop exactly at the end of its own structure, or the next
    // one would start in the wrong place.
    ASSERT_EQ(i2d_PrivateKey_bio(mem, key.get()), 1);
    ASSERT_EQ(i2d_PUBKEY_bio(mem, key.get()), 1);
    ASSERT_EQ(i2d_PKCS8PrivateKeyInfo_bio(mem, key.get()), 1);
    pkey_ptr priv(d2i_PrivateKey_bio(mem, nullptr));
    pkey_ptr pub(d2i_PUBKEY_bio(mem, nullptr));
    PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO_bio(mem, nullptr);
    ASSERT_NE(priv, nullptr);
    ASSERT_NE(pub, nullptr);
    ASSERT_NE(p8, nullptr);
    // EVP_PKEY_cmp compares the public halves, which is why the public-only key below can equal
    // the full pair as well.
    EXPECT_EQ(EVP_PKEY_cmp(priv.get(), key.get()), 1);
    EXPECT_EQ(EVP_PKEY_cmp(pub.get(), key.get()), 1);
    // The conversion makes a new key and leaves p8 with the test, which frees it separately.
    pkey_ptr from_p8(EVP_PKCS82PKEY(p8));
    EXPECT_EQ(EVP_PKEY_cmp(from_p8.get(), key.get()), 1);
    PKCS8_PRIV_KEY_INFO_free(p8);
    EXPECT_EQ(d2i_PUBKEY_bio(mem, nullptr), nullptr) << "nothing left";
    BIO_free(mem);
    ERR_clear_error();
  }
  pkey_ptr rsa = private_key(x509_test::fixture("rsa", "leaf-key"));
  BIO* mem = BIO_new(BIO_s_mem());
  // The RSA key is lent by rsa, which goes on owning it. The two read back below are new objects
  // and are freed here.
  ASSERT_EQ(i2d_RSAPrivateKey_bio(mem, EVP_PKEY_get0_RSA(rsa.get())), 1);
  ASSERT_EQ(i2d_RSA_PUBKEY_bio(mem, EVP_PKEY_get0_RSA(rsa.get())), 1);
  RSA* priv = d2i_RSAPrivateKey_bio(mem, nullptr);
  RSA* pub = d2i_RSA_PUBKEY_bio(mem, nullptr);
  EXPECT_NE(priv, nullptr);
  EXPECT_NE(pub, nullptr);
  RSA_free(priv);
  RSA_free(pub);
  BIO_free(mem);
}

}  // namespace
