// Signed public keys and challenges: signing and verification (the
// signature checked by pycryptodome), the key, and the base64 text (checked
// against python's base64) with its refusals.
#include <gtest/gtest.h>

#include <string>

#include "crypto/asn1/asn1_test_util.h"
#include "crypto/rsa/certtool_key.h"
#include "crypto/x509v3/peer_decode.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

using asn1_test::bytes;
using X509SpkiTest = qz_test::OpenerTest;

// Decodes the shared 2048-bit test key. The decoder advances p, which is why it gets a copy of the
// data pointer. The caller owns the key and must free it.
EVP_PKEY* rsa_key() {
  const bytes der = asn1_test::hex(certtool_rsa2048_der);
  const unsigned char* p = der.data();
  return d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size()));
}

// Given a null pointer, the encoder allocates the buffer itself, so it is copied out and then
// released here. A failed encoding has a length of zero or less and gives an empty result.
bytes der_of(NETSCAPE_SPKI* spki) {
  unsigned char* der = nullptr;
  const int len = i2d_NETSCAPE_SPKI(spki, &der);
  bytes out(der, der + (len > 0 ? len : 0));
  CRYPTO_free(der, __FILE__, __LINE__);
  return out;
}

// RSA PKCS#1 v1.5 with SHA-256 over the DER of spkac, by pycryptodome.
constexpr const char* peer_verifies =
    "(lambda S, T: (lambda s: __import__('Cryptodome.Signature.pkcs1_15', fromlist=['_']).new("
    "__import__('Cryptodome.PublicKey.RSA', fromlist=['_']).import_key(T.load(s['spkac'].dump())['pki'].dump()))"
    ".verify(__import__('Cryptodome.Hash.SHA256', fromlist=['_']).new(s['spkac'].dump()), s['sig'].native) is None)"
    "(S.load(der)))(type('S', (core.Sequence,), {'_fields': [('spkac', core.Any), ('alg', core.Any), "
    "('sig', core.OctetBitString)]}), type('T', (core.Sequence,), {'_fields': [('pki', core.Any), "
    "('chal', core.IA5String)]}))";

// One record is signed, encoded, decoded again and compared by its DER, so that the text form is
// shown to lose nothing. The signature is then checked on the decoded copy too.
TEST_F(X509SpkiTest, SignVerifyAndBase64RoundTrip) {
  EVP_PKEY* key = rsa_key();
  ASSERT_NE(key, nullptr);
  NETSCAPE_SPKI* spki = NETSCAPE_SPKI_new();
  ASSERT_NE(spki, nullptr);
  ASSERT_EQ(NETSCAPE_SPKI_set_pubkey(spki, key), 1);
  ASSERT_EQ(ASN1_STRING_set(spki->spkac->challenge, "challenge", -1), 1);
  // Signing returns the signature's length: 2048 bits are 256 bytes.
  EXPECT_EQ(NETSCAPE_SPKI_sign(spki, key, EVP_sha256()), 256);
  EXPECT_EQ(NETSCAPE_SPKI_verify(spki, key), 1);
  const bytes der = der_of(spki);

  char* text = NETSCAPE_SPKI_b64_encode(spki);
  ASSERT_NE(text, nullptr);
  const std::string b64(text);
  // Base64 writes four characters for each started group of three bytes: 10 bytes would give (10 +
  // 2) / 3 * 4 = 16. Together with the next check this rules out line breaks.
  EXPECT_EQ(b64.size(), (der.size() + 2) / 3 * 4);
  EXPECT_EQ(b64.find('\n'), std::string::npos);
  // The outside comparison runs only where asn1crypto is available; the other checks do not depend
  // on it.
  if (qz_test::peer_at_hand(qz_test::asn1crypto_available(), "asn1crypto")) {
    EXPECT_EQ(qz_test::asn1crypto_eval("__import__('base64').b64encode(der).decode()", der), b64);
    EXPECT_EQ(qz_test::asn1crypto_eval(peer_verifies, der), "True");
  }

  // Length 0 stands for the whole terminated string.
  NETSCAPE_SPKI* back = NETSCAPE_SPKI_b64_decode(text, 0);
  CRYPTO_free(text, __FILE__, __LINE__);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(der_of(back), der);
  EXPECT_EQ(NETSCAPE_SPKI_verify(back, key), 1);
  // The returned key is the caller's to free, separately from the record.
  EVP_PKEY* pub = NETSCAPE_SPKI_get_pubkey(back);
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(EVP_PKEY_cmp(pub, key), 1);
  EVP_PKEY_free(pub);
  // Only the given length is read.
  const std::string trailed = b64 + "!!!!";
  // The added characters are outside the base64 alphabet, so decoding succeeds only if reading
  // stops at the given length.
  NETSCAPE_SPKI* prefix = NETSCAPE_SPKI_b64_decode(trailed.c_str(), static_cast<int>(b64.size()));
  ASSERT_NE(prefix, nullptr);
  EXPECT_EQ(der_of(prefix), der);
  NETSCAPE_SPKI_free(prefix);

  // A changed challenge no longer verifies.
  ASSERT_EQ(ASN1_STRING_set(back->spkac->challenge, "Challenge", -1), 1);
  // The signature covers the challenge and was not renewed, so changing one letter's case is
  // enough to get 0. The error queue is cleared afterwards, as a failed check may leave entries
  // there.
  EXPECT_EQ(NETSCAPE_SPKI_verify(back, key), 0);
  ERR_clear_error();
  NETSCAPE_SPKI_free(back);
  NETSCAPE_SPKI_free(spki);
  EVP_PKEY_free(key);
}

TEST_F(X509SpkiTest, BadTextAndMissingPartsAreRefused) {
  ERR_clear_error();
  EXPECT_EQ(NETSCAPE_SPKI_b64_decode("MIIB!Ag==", -1), nullptr);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_X509, X509_F_NETSCAPE_SPKI_B64_DECODE, X509_R_BASE64_DECODE_ERROR));
  // Base64, but no record.
  EXPECT_EQ(NETSCAPE_SPKI_b64_decode("MAMCAQE=", 0), nullptr);
  // Only the presence of an error is asked for here, not which one, unlike the bad character
  // above.
  EXPECT_NE(ERR_peek_error(), 0u);
  ERR_clear_error();

  EVP_PKEY* key = rsa_key();
  EXPECT_EQ(NETSCAPE_SPKI_get_pubkey(nullptr), nullptr);
  EXPECT_EQ(NETSCAPE_SPKI_set_pubkey(nullptr, key), 0);
  NETSCAPE_SPKI* spki = NETSCAPE_SPKI_new();
  // A new record has an empty key: none comes out.
  EXPECT_EQ(NETSCAPE_SPKI_get_pubkey(spki), nullptr);
  // Emptying the queue here lets the last check show that the calls on a record without its inner
  // part, and the frees, queue no error.
  ERR_clear_error();
  NETSCAPE_SPKAC_free(spki->spkac);
  // The pointer is cleared right after the free, since the record's own free would otherwise
  // release the same part twice.
  spki->spkac = nullptr;
  EXPECT_EQ(NETSCAPE_SPKI_get_pubkey(spki), nullptr);
  EXPECT_EQ(NETSCAPE_SPKI_set_pubkey(spki, key), 0);
  NETSCAPE_SPKI_free(spki);
  EVP_PKEY_free(key);
  EXPECT_EQ(ERR_get_error(), 0u);
}

}  // namespace
