// The subject and authority key identifiers: hexadecimal text both ways, the
// "hash" identifier against the one certtool writes, the authority
// identifier built from an issuer certificate as asn1crypto reads it, and
// the errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "peer_decode.h"
#include "support/certtool.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "v3_conf_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using V3KeyidTest = qz_test::OpenerTest;
using bytes = std::vector<unsigned char>;

// These are compared whole with the file name recorded in each error, so they must equal what the
// library stores there, without a suffix.
constexpr const char skey_path[] = "crypto/x509v3/v3_skey";
constexpr const char akey_path[] = "crypto/x509v3/v3_akey";

// Puts a colon before each byte except the first, in upper case, as the printed extensions do:
// {0x0a, 0x0b} becomes "0A:0B".
std::string hex_pairs(const bytes& b) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : b) {
    if (!out.empty()) out += ':';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Whether the queue, emptied here, holds the error: the framework adds its
// own after the method's.
bool raised(int func, int reason, const char* path) {
  bool seen = false;
  const char* file = nullptr;
  int line = 0;
  // The loop does not stop at a match; it runs until the queue returns 0, so a second call for the
  // same failure would find nothing.
  while (const unsigned long e = ERR_get_error_line(&file, &line))
    seen = seen || (ERR_GET_LIB(e) == ERR_LIB_X509V3 && ERR_GET_FUNC(e) == func && ERR_GET_REASON(e) == reason &&
                    std::string(file) == path);
  return seen;
}

X509_EXTENSION* from_text(X509V3_CTX* ctx, const char* name, const char* value) {
  // Stale errors are dropped first, so whatever is queued afterwards comes from this call. A
  // non-null result is the caller's to free.
  ERR_clear_error();
  return X509V3_EXT_nconf(nullptr, ctx, name, value);
}

// A self-signed P-256 CA certificate from certtool (serial 7, CN "Key CA"),
// which writes a subject key identifier; null when certtool is missing.
X509* certtool_ca() {
  if (!qz_test::program_at_hand("certtool")) return nullptr;
  // The process id keeps test processes that run at the same time out of each other's directory.
  const std::string dir = ::testing::TempDir() + "qz_v3_keyid_" + std::to_string(getpid());
  if (std::system(("mkdir -p " + dir).c_str()) != 0) return nullptr;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // template before certtool reads it.
  std::ofstream(dir + "/tmpl") << "cn = \"Key CA\"\nserial = 7\nexpiration_days = 30\nca\ncert_signing_key\n";
  const bool keyed = std::system(("certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile " +
                                  dir + "/key.pem >/dev/null 2>&1").c_str()) == 0;
  // Without a key the second run is skipped and der stays empty, so the directory is still removed
  // below before null is returned.
  const bytes der = keyed ? qz_test::certtool_der("--generate-self-signed --load-privkey " + dir +
                                                  "/key.pem --template " + dir + "/tmpl")
                          : bytes{};
  std::system(("rm -rf " + dir).c_str());
  // d2i_X509 advances the pointer it is given, so it gets a separate one.
  const unsigned char* p = der.data();
  return der.empty() ? nullptr : d2i_X509(nullptr, &p, static_cast<long>(der.size()));
}

// A certificate with only an issuer name ("CN=Upper") and serial 0x1234: no
// subject key identifier.
X509* bare_issuer() {
  X509* cert = X509_new();
  X509_NAME* name = X509_NAME_new();
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Upper"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_NAME_free(name);
  ASN1_INTEGER* serial = ASN1_INTEGER_new();
  // The value takes two content bytes, 12 34, so it prints as "12:34" and reads as 4660 in
  // decimal.
  ASN1_INTEGER_set(serial, 0x1234);
  X509_set_serialNumber(cert, serial);
  ASN1_INTEGER_free(serial);
  return cert;
}

TEST_F(V3KeyidTest, SubjectKeyIdentifierTextRoundTrips) {
  // Plain hex text needs no certificate or key, so an empty context is enough. The expected DER is
  // tag 04, a length and the bytes: "01:02" gives 04 02 01 02.
  X509V3_CTX ctx{};
  const struct {
    const char* text;
    bytes der;
    const char* shown;
  } cases[] = {
      {"01:02", {0x04, 0x02, 0x01, 0x02}, "01:02"},
      {"0a0B", {0x04, 0x02, 0x0a, 0x0b}, "0A:0B"},
      {"DE:ad:bE:EF", {0x04, 0x04, 0xde, 0xad, 0xbe, 0xef}, "DE:AD:BE:EF"},
  };
  for (const auto& c : cases) {
    X509_EXTENSION* ext = from_text(&ctx, "subjectKeyIdentifier", c.text);
    ASSERT_NE(ext, nullptr) << c.text;
    EXPECT_EQ(qz_test::extension_value(ext), c.der) << c.text;
    EXPECT_EQ(qz_test::extension_printed(ext, 0), c.shown) << c.text;
    X509_EXTENSION_free(ext);
  }
  // The three fail for different reasons: no hex digits, an odd number of digits, and a bad digit
  // after a good pair.
  for (const char* bad : {"zz", "012", "01:0g"}) {
    EXPECT_EQ(from_text(&ctx, "subjectKeyIdentifier", bad), nullptr) << bad;
    EXPECT_NE(ERR_peek_last_error(), 0u) << bad;
  }
}

// "hash" needs a public key from the context. With none it raises an error, but under
// X509V3_CTX_TEST it gives an empty octet string, 04 00, so that the text can be checked before a
// key exists.
TEST_F(V3KeyidTest, HashWithoutKeyOrInTestContext) {
  X509V3_CTX ctx{};
  EXPECT_EQ(from_text(&ctx, "subjectKeyIdentifier", "hash"), nullptr);
  EXPECT_TRUE(raised(X509V3_F_S2I_SKEY_ID, X509V3_R_NO_PUBLIC_KEY, skey_path));
  ctx.flags = X509V3_CTX_TEST;
  X509_EXTENSION* ext = from_text(&ctx, "subjectKeyIdentifier", "hash");
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(qz_test::extension_value(ext), (bytes{0x04, 0x00}));
  X509_EXTENSION_free(ext);
}

// certtool's own identifier is the SHA-1 of the whole SubjectPublicKeyInfo;
// "hash" covers the key bits only, as pycryptodome computes them here.
TEST_F(V3KeyidTest, HashIsTheSha1OfTheKeyBits) {
  X509* ca = certtool_ca();
  QZ_REQUIRE_PEER(ca != nullptr, "certtool");
  QZ_REQUIRE_PEER(qz_test::asn1crypto_available(), "asn1crypto");
  // A null pointer makes i2d_X509 allocate the buffer, which is released once the peer has read a
  // copy.
  unsigned char* der = nullptr;
  const int len = i2d_X509(ca, &der);
  ASSERT_GT(len, 0);
  // The content of a BIT STRING begins with a count of unused bits, and contents[1:] drops it so
  // that only the key bits are hashed. The digest comes back as 40 hex digits for 20 bytes.
  const std::string expected = qz_test::asn1crypto_eval(
      "__import__('Cryptodome.Hash.SHA1', fromlist=['new']).new(x509.Certificate.load(der)"
      "['tbs_certificate']['subject_public_key_info']['public_key'].contents[1:]).hexdigest()",
      bytes(der, der + len));
  CRYPTO_free(der, __FILE__, __LINE__);
  ASSERT_EQ(expected.size(), 40u);

  // certtool's extension prints through the method.
  X509_EXTENSION* theirs = X509_get_ext(ca, X509_get_ext_by_NID(ca, NID_X509v3_Subject_Key_Identifier, -1));
  ASSERT_NE(theirs, nullptr);
  const bytes their_der = qz_test::extension_value(theirs);
  // 22 bytes are the tag, the length and a 20-byte SHA-1, so begin() + 2 below skips to the
  // identifier itself.
  ASSERT_EQ(their_der.size(), 22u);
  EXPECT_EQ(qz_test::extension_printed(theirs, 0), hex_pairs(bytes(their_der.begin() + 2, their_der.end())));

  X509V3_CTX ctx{};
  // The certificate is passed as the subject, since "hash" describes the key of the certificate
  // being made and not of its issuer.
  X509V3_set_ctx(&ctx, nullptr, ca, nullptr, nullptr, 0);
  X509_EXTENSION* ours = from_text(&ctx, "subjectKeyIdentifier", "hash");
  ASSERT_NE(ours, nullptr);
  const bytes our_der = qz_test::extension_value(ours);
  ASSERT_EQ(our_der.size(), 22u);
  EXPECT_EQ(qz_test::hex_of(bytes(our_der.begin() + 2, our_der.end())), expected);
  X509_EXTENSION_free(ours);

  // A request being built takes precedence over the certificate.
  X509_REQ* req = X509_REQ_new();
  // The request gets the CA's key while the certificate beside it has no key set. Equal output
  // therefore shows that the key came from the request.
  ASSERT_EQ(X509_REQ_set_pubkey(req, X509_get0_pubkey(ca)), 1);
  X509* other = bare_issuer();
  X509V3_set_ctx(&ctx, nullptr, other, req, nullptr, 0);
  ours = from_text(&ctx, "subjectKeyIdentifier", "hash");
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(qz_test::extension_value(ours), our_der);
  X509_EXTENSION_free(ours);
  X509_free(other);
  X509_REQ_free(req);
  X509_free(ca);
}

// Plain "keyid,issuer" adds the issuer name and serial only when no key identifier can be had,
// while ":always" on both puts in all three. The name recorded is the issuer certificate's own
// issuer, which is why the bare certificate, having no subject name, still yields CN=Upper.
TEST_F(V3KeyidTest, AuthorityKeyIdentifierFromIssuer) {
  X509* ca = certtool_ca();
  QZ_REQUIRE_PEER(ca != nullptr, "certtool");
  QZ_REQUIRE_PEER(qz_test::asn1crypto_available(), "asn1crypto");
  const bytes skid =
      qz_test::extension_value(X509_get_ext(ca, X509_get_ext_by_NID(ca, NID_X509v3_Subject_Key_Identifier, -1)));
  // Skips the tag and length of the octet string, leaving the raw identifier.
  const bytes keyid(skid.begin() + 2, skid.end());
  const std::string keyid_hex = qz_test::hex_of(keyid);
  // The expression prints key identifier, serial and issuer names, separated by spaces, with None
  // for an absent field. The CA with "keyid,issuer" thus reads as its hex identifier followed by
  // "None None".
  const std::string read =
      "(lambda a: str(a['key_identifier'].native.hex() if a['key_identifier'].native else None) + ' ' + "
      "str(a['authority_cert_serial_number'].native) + ' ' + "
      "str([g.chosen.native for g in a['authority_cert_issuer']] if a['authority_cert_issuer'].native else None))"
      "(x509.AuthorityKeyIdentifier.load(der))";
  X509* bare = bare_issuer();
  const struct {
    X509* issuer;
    const char* text;
    std::string decoded;
    std::string shown;
  } cases[] = {
      {ca, "keyid,issuer", keyid_hex + " None None", "keyid:" + hex_pairs(keyid) + "\n"},
      {ca, "keyid:always,issuer:always", keyid_hex + " 7 [OrderedDict([('common_name', 'Key CA')])]",
       "keyid:" + hex_pairs(keyid) + "\nDirName:/CN=Key CA\nserial:07\n"},
      {bare, "keyid,issuer", "None 4660 [OrderedDict([('common_name', 'Upper')])]",
       "DirName:/CN=Upper\nserial:12:34\n"},
  };
  for (const auto& c : cases) {
    X509V3_CTX ctx{};
    X509V3_set_ctx(&ctx, c.issuer, nullptr, nullptr, nullptr, 0);
    X509_EXTENSION* ext = from_text(&ctx, "authorityKeyIdentifier", c.text);
    ASSERT_NE(ext, nullptr) << c.text;
    EXPECT_EQ(qz_test::asn1crypto_eval(read, qz_test::extension_value(ext)), c.decoded) << c.text;
    EXPECT_EQ(qz_test::extension_printed(ext, 0), c.shown) << c.text;
    X509_EXTENSION_free(ext);
  }
  X509_free(bare);
  X509_free(ca);
}

// Each row fails at a different point: no issuer in the context, an issuer without the key
// identifier that "always" demands, and an option name that is not known.
TEST_F(V3KeyidTest, AuthorityKeyIdentifierErrors) {
  X509* bare = bare_issuer();
  X509V3_CTX none{};
  X509V3_CTX with_bare{};
  X509V3_set_ctx(&with_bare, bare, nullptr, nullptr, nullptr, 0);
  const struct {
    X509V3_CTX* ctx;
    const char* text;
    int reason;
  } cases[] = {
      {&none, "keyid", X509V3_R_NO_ISSUER_CERTIFICATE},
      {&with_bare, "keyid:always", X509V3_R_UNABLE_TO_GET_ISSUER_KEYID},
      {&with_bare, "keyid,foo", X509V3_R_UNKNOWN_OPTION},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(from_text(c.ctx, "authorityKeyIdentifier", c.text), nullptr) << c.text;
    // This has to follow from_text directly, because it empties the queue that from_text filled.
    EXPECT_TRUE(raised(X509V3_F_V2I_AUTHORITY_KEYID, c.reason, akey_path)) << c.text;
  }
  // The same context and text failed in the first row; the flag alone turns that failure into an
  // empty SEQUENCE, 30 00.
  none.flags = X509V3_CTX_TEST;
  X509_EXTENSION* ext = from_text(&none, "authorityKeyIdentifier", "keyid");
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(qz_test::extension_value(ext), (bytes{0x30, 0x00}));
  X509_EXTENSION_free(ext);
  X509_free(bare);
}

}  // namespace
