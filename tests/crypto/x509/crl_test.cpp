// CRLs: certtool's and RFC 5280's decode, write back byte for byte and
// verify; lookups by serial leave the received order alone, also when tasks
// share a CRL; the cached flags; CRLs we sign verify with certtool; the
// replaceable method; damaged input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "certtool_pki.h"
#include "crypto/x509/x509_crl_local.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/store.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using CrlTest = qz_test::OpenerTest;
using qz_test::bytes;

// Lets unique_ptr free through the library's own function, so an ASSERT that returns early from a
// test still releases the CRL. The deleters for keys and integers below work the same way.
struct crl_free {
  void operator()(X509_CRL* c) const { X509_CRL_free(c); }
};
using crl_ptr = std::unique_ptr<X509_CRL, crl_free>;
struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;
struct int_free {
  void operator()(ASN1_INTEGER* i) const { ASN1_INTEGER_free(i); }
};
using int_ptr = std::unique_ptr<ASN1_INTEGER, int_free>;

// Decodes one CRL and expects it to fill the whole input: d2i moves p past what it read, so bytes
// left over show up as a failed comparison. A failed decode returns null and leaves the errors
// queued for the caller.
crl_ptr read_crl(const bytes& der) {
  const unsigned char* p = der.data();
  crl_ptr crl(d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size())));
  if (crl != nullptr) EXPECT_EQ(p, der.data() + der.size());
  return crl;
}

// With out null, i2d allocates the buffer itself, so it goes back through CRYPTO_free rather than
// delete. A negative length from a failed encoding gives an empty vector.
bytes der_of(X509_CRL* crl) {
  unsigned char* out = nullptr;
  const int n = i2d_X509_CRL(crl, &out);
  bytes b(out, out + (n > 0 ? n : 0));
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

pkey_ptr read_spki(const bytes& der) {
  const unsigned char* p = der.data();
  return pkey_ptr(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
}

pkey_ptr read_private(const bytes& der) {
  const unsigned char* p = der.data();
  return pkey_ptr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

int_ptr serial(long v) {
  int_ptr i(ASN1_INTEGER_new());
  ASN1_INTEGER_set(i.get(), v);
  return i;
}

// Returns 0 when the serial is not listed, 1 when it is revoked and 2 when its entry carries the
// reason "remove from CRL". The temporary serial lives until the call returns. An entry handed
// back through rev still belongs to the CRL, so it must not be freed or used after the CRL is
// gone.
int lookup(X509_CRL* crl, long v, X509_REVOKED** rev = nullptr) {
  return X509_CRL_get0_by_serial(crl, rev, serial(v).get());
}

// Reads the serials in the order in which the stack holds them now, without any lookup, so
// comparing two calls shows whether something in between moved the entries.
std::vector<long> listed(X509_CRL* crl) {
  std::vector<long> out;
  STACK_OF(X509_REVOKED)* entries = X509_CRL_get_REVOKED(crl);
  for (int i = 0; i < sk_X509_REVOKED_num(entries); i++)
    out.push_back(ASN1_INTEGER_get(X509_REVOKED_get0_serialNumber(sk_X509_REVOKED_value(entries, i))));
  return out;
}

// An entry of the serial with, when given, one extension of the NID with
// that DER value.
X509_REVOKED* entry(long v, int nid = 0, const bytes& value = {}, bool critical = false) {
  // The caller owns the entry until X509_CRL_add0_revoked takes it over. The serial and the time
  // are freed in here while the entry lives on, so the setters must copy them.
  X509_REVOKED* rev = X509_REVOKED_new();
  EXPECT_EQ(X509_REVOKED_set_serialNumber(rev, serial(v).get()), 1);
  ASN1_TIME* t = ASN1_TIME_set(nullptr, 1700000000);
  EXPECT_EQ(X509_REVOKED_set_revocationDate(rev, t), 1);
  ASN1_TIME_free(t);
  // NID 0 is the undefined object, so it can stand for "no extension"; value and critical are then
  // ignored.
  if (nid != 0) {
    ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(os, value.data(), static_cast<int>(value.size()));
    X509_EXTENSION* ext = X509_EXTENSION_create_by_NID(nullptr, nid, critical, os);
    // Position -1 appends. The entry keeps its own copy, which is why ext is freed just below.
    EXPECT_EQ(X509_REVOKED_add_ext(rev, ext, -1), 1);
    X509_EXTENSION_free(ext);
    ASN1_OCTET_STRING_free(os);
  }
  return rev;
}

// A CRL built here with the entries and CRL extensions given, signed and
// read back, so that its cached values are those of a received CRL.
crl_ptr built(EVP_PKEY* key, std::vector<X509_REVOKED*> entries,
              std::vector<std::pair<int, std::pair<bytes, bool>>> exts = {}) {
  crl_ptr crl(X509_CRL_new());
  // The version field counts from zero: 1 means a v2 CRL, the first version that allows
  // extensions.
  EXPECT_EQ(X509_CRL_set_version(crl.get(), 1), 1);
  X509_NAME* issuer = X509_NAME_new();
  X509_NAME_add_entry_by_txt(issuer, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Built CA"), -1, -1, 0);
  EXPECT_EQ(X509_CRL_set_issuer_name(crl.get(), issuer), 1);
  X509_NAME_free(issuer);
  ASN1_TIME* t = ASN1_TIME_set(nullptr, 1700000000);
  EXPECT_EQ(X509_CRL_set1_lastUpdate(crl.get(), t), 1);
  ASN1_TIME_free(t);
  // The "add0" form hands the entry to the CRL, so callers pass fresh entries to each call and
  // never free them.
  for (X509_REVOKED* rev : entries) EXPECT_EQ(X509_CRL_add0_revoked(crl.get(), rev), 1);
  for (const auto& [nid, value] : exts) {
    ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(os, value.first.data(), static_cast<int>(value.first.size()));
    X509_EXTENSION* ext = X509_EXTENSION_create_by_NID(nullptr, nid, value.second, os);
    EXPECT_EQ(X509_CRL_add_ext(crl.get(), ext, -1), 1);
    X509_EXTENSION_free(ext);
    ASN1_OCTET_STRING_free(os);
  }
  // Signing returns the signature's length, not a plain 1, hence the test for more than zero. It
  // comes last so that it covers the entries and extensions added above.
  EXPECT_GT(X509_CRL_sign(crl.get(), key, EVP_sha256()), 0);
  // The CRL built above is freed on return together with the entries passed in. The result holds
  // entries of its own, so a caller must not go on using its old entry pointers.
  return read_crl(der_of(crl.get()));
}

// Makes a new key on each call, so the signature and the DER of a built CRL differ from run to
// run. Tests that use it therefore compare fields and flags, not fixed bytes.
pkey_ptr p256_key() {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
  EVP_PKEY* key = nullptr;
  EXPECT_EQ(EVP_PKEY_keygen_init(ctx), 1);
  EXPECT_GT(EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, NID_prime256v1), 0);
  EXPECT_EQ(EVP_PKEY_keygen(ctx, &key), 1);
  EVP_PKEY_CTX_free(ctx);
  return pkey_ptr(key);
}

TEST_F(CrlTest, CerttoolCrlsRoundTripVerifyAndLookUp) {
  for (const char* kind : {"rsa", "p256", "ed25519"}) {
    SCOPED_TRACE(kind);
    const auto set = qz_test::certtool_pki(kind);
    QZ_REQUIRE_PEER(!set.dir.empty(), "certtool");
    crl_ptr crl = read_crl(set.crl);
    ASSERT_NE(crl, nullptr);
    // The signature covers the encoded bytes, so a CRL that came back in a different encoding,
    // even an equivalent one, would no longer verify.
    EXPECT_EQ(der_of(crl.get()), set.crl);
    EXPECT_EQ(X509_CRL_get_version(crl.get()), 1);
    pkey_ptr key = read_spki(set.ca_spki);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(X509_CRL_verify(crl.get(), key.get()), 1);

    // Received order before and after lookups; every serial found.
    const std::vector<long> received = {0x1234, 0x02, 0x7f00ff};
    // The serials are not in ascending order, which gives the check its force: sorting in place
    // would yield 0x02, 0x1234, 0x7f00ff.
    EXPECT_EQ(listed(crl.get()), received);
    X509_REVOKED* rev = nullptr;
    for (long v : received) {
      EXPECT_EQ(lookup(crl.get(), v, &rev), 1);
      EXPECT_EQ(ASN1_INTEGER_get(X509_REVOKED_get0_serialNumber(rev)), v);
    }
    // 0x03 falls between the listed 0x02 and 0x1234, so a search through sorted serials has to end
    // between two entries rather than past either end.
    EXPECT_EQ(lookup(crl.get(), 0x03), 0);
    EXPECT_EQ(listed(crl.get()), received);

    // A damaged signature does not verify.
    bytes bad = set.crl;
    // The signature value is the last field of a CRL, so the third byte from the end lies inside
    // it for all three key kinds. The structure still decodes and only the verification changes.
    bad[bad.size() - 3] ^= 0x01;
    crl_ptr damaged = read_crl(bad);
    ASSERT_NE(damaged, nullptr);
    // A failed verification may be reported as 0 or as a negative value, so anything but 1 passes.
    // The queued errors are then cleared to keep them out of the next key kind.
    EXPECT_NE(X509_CRL_verify(damaged.get(), key.get()), 1);
    ERR_clear_error();
  }
}

TEST_F(CrlTest, CerttoolExtensionsDecodeTypedAndAddBack) {
  const auto set = qz_test::certtool_pki("p256");
  QZ_REQUIRE_PEER(!set.dir.empty(), "certtool");
  crl_ptr crl = read_crl(set.crl);
  ASSERT_NE(crl, nullptr);
  // EXFLAG_SET shows that the cached values were computed; the other two bits in the mask must be
  // off, or the comparison fails.
  EXPECT_EQ(crl->flags & (EXFLAG_SET | EXFLAG_INVALID | EXFLAG_CRITICAL), EXFLAG_SET);
  const auto* akid = static_cast<const AUTHORITY_KEYID*>(crl->akid);
  ASSERT_NE(akid, nullptr);
  ASSERT_NE(akid->keyid, nullptr);
  EXPECT_EQ(ASN1_STRING_length(akid->keyid), 20);
  // Starts at a value that none of the checks expects, so a call that left crit untouched would
  // fail the test.
  int crit = -2;
  int_ptr number(static_cast<ASN1_INTEGER*>(X509_CRL_get_ext_d2i(crl.get(), NID_X509v3_CRL_Number, &crit, nullptr)));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(crit, 0);
  EXPECT_EQ(ASN1_INTEGER_get(number.get()), 7);
  // A null result alone could also mean an extension that does not decode; crit at -1 says that it
  // is absent.
  EXPECT_EQ(X509_CRL_get_ext_d2i(crl.get(), NID_X509v3_Delta_CRL_Indicator, &crit, nullptr), nullptr);
  EXPECT_EQ(crit, -1);

  // Replacing the number and giving an entry a reason, through the typed forms.
  int_ptr nine(ASN1_INTEGER_new());
  ASN1_INTEGER_set(nine.get(), 9);
  // X509V3_ADD_REPLACE overwrites the number 7 that is already there. X509V3_ADD_DEFAULT refuses
  // an extension that is present, so the second call returns 0 and queues an error.
  EXPECT_EQ(X509_CRL_add1_ext_i2d(crl.get(), NID_X509v3_CRL_Number, nine.get(), 0, X509V3_ADD_REPLACE), 1);
  EXPECT_EQ(X509_CRL_add1_ext_i2d(crl.get(), NID_X509v3_CRL_Number, nine.get(), 0, X509V3_ADD_DEFAULT), 0);
  ERR_clear_error();
  // The entry is borrowed from the CRL, so the reason added to it becomes part of what is signed
  // below.
  X509_REVOKED* rev = sk_X509_REVOKED_value(X509_CRL_get_REVOKED(crl.get()), 0);
  ASN1_ENUMERATED* reason = ASN1_ENUMERATED_new();
  ASN1_ENUMERATED_set(reason, 1);
  EXPECT_EQ(X509_REVOKED_add1_ext_i2d(rev, NID_X509v3_CRL_Reason_Code, reason, 0, X509V3_ADD_DEFAULT), 1);
  ASN1_ENUMERATED_free(reason);
  pkey_ptr key = read_private(set.ca_key);
  ASSERT_NE(key, nullptr);
  // Signing has to follow the edits: the signature must cover the new number and reason, and the
  // CRL is then written out and read back to show that both reached the encoding.
  ASSERT_GT(X509_CRL_sign(crl.get(), key.get(), EVP_sha256()), 0);
  crl_ptr again = read_crl(der_of(crl.get()));
  ASSERT_NE(again, nullptr);
  number.reset(static_cast<ASN1_INTEGER*>(X509_CRL_get_ext_d2i(again.get(), NID_X509v3_CRL_Number, nullptr, nullptr)));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(number.get()), 9);
  rev = sk_X509_REVOKED_value(X509_CRL_get_REVOKED(again.get()), 0);
  // The reason is checked twice: here as the value cached while decoding, then as the extension
  // decoded on request. Both must give 1.
  EXPECT_EQ(rev->reason, 1);
  auto* read_reason = static_cast<ASN1_ENUMERATED*>(X509_REVOKED_get_ext_d2i(rev, NID_X509v3_CRL_Reason_Code, &crit, nullptr));
  ASSERT_NE(read_reason, nullptr);
  EXPECT_EQ(ASN1_ENUMERATED_get(read_reason), 1);
  ASN1_ENUMERATED_free(read_reason);

  // The CA certificate's extensions.
  const bytes ca = qz_test::certtool_file(set.dir + "/ca.der");
  const unsigned char* p = ca.data();
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(ca.size()));
  ASSERT_NE(cert, nullptr);
  auto* bc = static_cast<BASIC_CONSTRAINTS*>(X509_get_ext_d2i(cert, NID_X509v3_Basic_Constraints, &crit, nullptr));
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(crit, 1);
  EXPECT_NE(bc->ca, 0);
  bc->ca = 0;
  // The certificate stores an encoding of bc, not bc itself, so bc can be freed right after. The
  // second read decodes the stored extension afresh and so proves that the change reached the
  // certificate.
  EXPECT_EQ(X509_add1_ext_i2d(cert, NID_X509v3_Basic_Constraints, bc, 1, X509V3_ADD_REPLACE), 1);
  BASIC_CONSTRAINTS_free(bc);
  bc = static_cast<BASIC_CONSTRAINTS*>(X509_get_ext_d2i(cert, NID_X509v3_Basic_Constraints, &crit, nullptr));
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(bc->ca, 0);
  BASIC_CONSTRAINTS_free(bc);
  auto* usage = static_cast<ASN1_BIT_STRING*>(X509_get_ext_d2i(cert, NID_X509v3_Key_Usage, nullptr, nullptr));
  ASSERT_NE(usage, nullptr);
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(usage, 5), 1);  // certificate signing
  ASN1_BIT_STRING_free(usage);
  X509_free(cert);
}

TEST_F(CrlTest, CrlsWeSignVerifyWithCerttool) {
  for (const char* kind : {"rsa", "p256", "ed25519"}) {
    SCOPED_TRACE(kind);
    const auto set = qz_test::certtool_pki(kind);
    QZ_REQUIRE_PEER(!set.dir.empty(), "certtool");
    crl_ptr crl = read_crl(set.crl);
    ASSERT_NE(crl, nullptr);
    pkey_ptr key = read_private(set.ca_key);
    ASSERT_NE(key, nullptr);
    // The CRL takes over the new entry. It goes after the three received ones, which is the order
    // expected further down: 0x1234, 0x02, 0x7f00ff, 0x55.
    ASSERT_EQ(X509_CRL_add0_revoked(crl.get(), entry(0x55)), 1);
    ASN1_TIME* t = ASN1_TIME_set(nullptr, 2000000000);
    ASSERT_EQ(X509_CRL_set1_nextUpdate(crl.get(), t), 1);
    ASN1_TIME_free(t);
    // Ed25519 hashes the message as part of the signature scheme and accepts no separate digest,
    // so it gets null where RSA and P-256 get SHA-256.
    ASSERT_GT(X509_CRL_sign(crl.get(), key.get(), std::string(kind) == "ed25519" ? nullptr : EVP_sha256()), 0);
    const bytes der = der_of(crl.get());
    // Looks up in the edited CRL itself, not in a copy read back, so an entry added after decoding
    // must be found as well.
    EXPECT_EQ(lookup(crl.get(), 0x55), 1);
    crl_ptr again = read_crl(der);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(X509_CRL_verify(again.get(), read_spki(set.ca_spki).get()), 1);
    EXPECT_EQ(listed(again.get()), (std::vector<long>{0x1234, 0x02, 0x7f00ff, 0x55}));
    const std::string path = set.dir + "/ours.der";
    {
      // The stream is a temporary that closes at the end of this statement, so the file is
      // complete before certtool opens it.
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(der.data()),
                                                  static_cast<std::streamsize>(der.size()));
    }
    EXPECT_EQ(qz_test::certtool_run("certtool --verify-crl --inder --infile " + path + " --load-ca-certificate " +
                                    set.dir + "/ca.der"),
              0);
  }
}

TEST_F(CrlTest, Rfc5280CrlListsTheEndEntitySerial) {
  const std::string text = qz_test::read_file("pki/rfc/rfc5280/C.4-crl.der");
  const bytes der(text.begin(), text.end());
  crl_ptr crl = read_crl(der);
  ASSERT_NE(crl, nullptr);
  EXPECT_EQ(der_of(crl.get()), der);
  // C.2's serial number is 18.
  X509_REVOKED* rev = nullptr;
  EXPECT_EQ(lookup(crl.get(), 18, &rev), 1);
  EXPECT_EQ(rev->reason, 1);  // keyCompromise
  EXPECT_EQ(lookup(crl.get(), 17), 0);
  EXPECT_EQ(X509_CRL_get_signature_nid(crl.get()), NID_sha1WithRSAEncryption);
  // The result is an index, not a yes or no. The search starts after position -1, so with the
  // first extension, and 1 means that the number is the second one.
  EXPECT_EQ(X509_CRL_get_ext_by_NID(crl.get(), NID_X509v3_CRL_Number, -1), 1);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  ASSERT_EQ(X509_CRL_digest(crl.get(), EVP_sha256(), md, &len), 1);
  EXPECT_EQ(len, 32u);

  // A second decode gives a separate object, so the two comparisons must find equality in the
  // contents and not in the pointers.
  crl_ptr again = read_crl(der);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(X509_CRL_cmp(crl.get(), again.get()), 0);
  EXPECT_EQ(X509_CRL_match(crl.get(), again.get()), 0);
  // X509_CRL_get_issuer returns the CRL's own name, so adding to it changes the issuer in place.
  // X509_CRL_cmp looks at the issuers, while X509_CRL_match compares digests.
  X509_NAME_add_entry_by_txt(X509_CRL_get_issuer(again.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("other"), -1, -1, 0);
  EXPECT_NE(X509_CRL_cmp(crl.get(), again.get()), 0) << "the issuers differ";
  crl_ptr blank(X509_CRL_new());
  EXPECT_NE(X509_CRL_match(crl.get(), blank.get()), 0) << "the digests differ";
}

// Returns a certificate that the caller must free with X509_free, or null if it does not decode.
// The text may go out of scope afterwards because decoding copies what it keeps.
X509* read_cert(const std::string& vector) {
  const std::string text = qz_test::read_file(vector);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  return d2i_X509(nullptr, &p, static_cast<long>(text.size()));
}

TEST_F(CrlTest, Rfc5280CrlVerifiesUnderTheCaAndRevokesTheEndEntity) {
  const std::string text = qz_test::read_file("pki/rfc/rfc5280/C.4-crl.der");
  crl_ptr crl = read_crl(bytes(text.begin(), text.end()));
  ASSERT_NE(crl, nullptr);
  X509* ca = read_cert("pki/rfc/rfc5280/C.1-rsa-self-signed-ca.der");
  X509* ee = read_cert("pki/rfc/rfc5280/C.2-rsa-end-entity.der");
  ASSERT_NE(ca, nullptr);
  ASSERT_NE(ee, nullptr);
  EXPECT_EQ(X509_CRL_verify(crl.get(), X509_get0_pubkey(ca)), 1);
  // The end entity's key is a valid key that did not sign this CRL, so verification fails with 0
  // and leaves errors that are cleared next.
  EXPECT_EQ(X509_CRL_verify(crl.get(), X509_get0_pubkey(ee)), 0);
  ERR_clear_error();
  X509_REVOKED* rev = nullptr;
  // This lookup takes the serial and the issuer from the certificate, so it needs no separate
  // integer.
  EXPECT_EQ(X509_CRL_get0_by_cert(crl.get(), &rev, ee), 1);
  EXPECT_EQ(ASN1_INTEGER_cmp(X509_REVOKED_get0_serialNumber(rev), X509_get_serialNumber(ee)), 0);
  // The CA's own serial is listed by nobody.
  EXPECT_EQ(X509_CRL_get0_by_cert(crl.get(), &rev, ca), 0);
  X509_free(ee);
  X509_free(ca);
}

// The store's file loader delivers CRLs.
TEST_F(CrlTest, TheStoreDeliversCrls) {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/qz_crl_store_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::string text = qz_test::read_file("pki/rfc/rfc5280/C.4-crl.der");
  std::ofstream(folder + "/crl.der", std::ios::binary) << text;
  // Ties the name QZCRL to the new folder, so that "QZCRL:crl.der" below leads to the file just
  // written. It must come before the store is opened.
  standin_set_assign("QZCRL", folder.c_str());
  TOLV_STORE_CTX* ctx = TOLV_STORE_open("QZCRL:crl.der", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  TOLV_STORE_INFO* info = TOLV_STORE_load(ctx);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(TOLV_STORE_INFO_get_type(info), TOLV_STORE_INFO_CRL);
  // The "get1" form gives the caller a reference of its own, so the CRL outlives the info object
  // freed below.
  crl_ptr crl(TOLV_STORE_INFO_get1_CRL(info));
  ASSERT_NE(crl, nullptr);
  EXPECT_EQ(der_of(crl.get()), bytes(text.begin(), text.end()));
  TOLV_STORE_INFO_free(info);
  TOLV_STORE_close(ctx);
  std::system(("rm -rf " + folder).c_str());
  ERR_clear_error();
}

TEST_F(CrlTest, EntriesAndExtensionsSetTheCachedValues) {
  pkey_ptr key = p256_key();
  const bytes reason_remove = {0x0a, 0x01, 0x08};
  const bytes reason_key_compromise = {0x0a, 0x01, 0x01};
  crl_ptr crl = built(key.get(),
                      {entry(9, NID_X509v3_CRL_Reason_Code, reason_remove), entry(4),
                       entry(7, NID_X509v3_CRL_Reason_Code, reason_key_compromise), entry(4)});
  ASSERT_NE(crl, nullptr);
  X509_REVOKED* rev = nullptr;
  EXPECT_EQ(lookup(crl.get(), 9, &rev), 2);  // removed from the CRL
  EXPECT_EQ(lookup(crl.get(), 7), 1);
  // Serial 4 is listed twice and either entry may be returned, so only what both share is checked:
  // the serial and the missing reason.
  EXPECT_EQ(lookup(crl.get(), 4, &rev), 1);
  EXPECT_EQ(ASN1_INTEGER_get(X509_REVOKED_get0_serialNumber(rev)), 4);
  // -1 marks an entry without a reason code; 0 would be a reason of its own, "unspecified".
  EXPECT_EQ(rev->reason, -1);
  EXPECT_EQ(crl->flags & (EXFLAG_SET | EXFLAG_INVALID | EXFLAG_CRITICAL), EXFLAG_SET);
  EXPECT_EQ(listed(crl.get()), (std::vector<long>{9, 4, 7, 4}));

  // X509_CRL_sort orders the entries themselves.
  EXPECT_EQ(X509_CRL_sort(crl.get()), 1);
  EXPECT_EQ(listed(crl.get()), (std::vector<long>{4, 4, 7, 9}));
  EXPECT_EQ(lookup(crl.get(), 9), 2);

  struct flag_case {
    const char* what;
    std::vector<std::pair<int, std::pair<bytes, bool>>> exts;
    // Either empty or exactly two numbers, since the loop reads both by index.
    std::vector<int> entry_ext;  // NID, critical
    int flags;                   // of EXFLAG_CRITICAL and EXFLAG_INVALID
  };
  const bytes seven = {0x02, 0x01, 0x07};
  // An extension the library knows does not raise EXFLAG_CRITICAL even when marked critical, as
  // "delta with number" shows. The same extension without a CRL number beside it makes the CRL
  // invalid, and so does a repeated CRL number.
  const std::vector<flag_case> cases = {
      {"CRL number", {{NID_X509v3_CRL_Number, {seven, false}}}, {}, 0},
      {"critical unknown", {{NID_Netscape_Comment, {{0x16, 0x01, 0x41}, true}}}, {}, EXFLAG_CRITICAL},
      {"non-critical unknown", {{NID_Netscape_Comment, {{0x16, 0x01, 0x41}, false}}}, {}, 0},
      {"delta without number", {{NID_X509v3_Delta_CRL_Indicator, {seven, true}}}, {}, EXFLAG_INVALID},
      {"delta with number",
       {{NID_X509v3_CRL_Number, {seven, false}}, {NID_X509v3_Delta_CRL_Indicator, {seven, true}}},
       {},
       0},
      {"damaged CRL number", {{NID_X509v3_CRL_Number, {{0x02, 0x05, 0x07}, false}}}, {}, EXFLAG_INVALID},
      {"two CRL numbers",
       {{NID_X509v3_CRL_Number, {seven, false}}, {NID_X509v3_CRL_Number, {seven, false}}},
       {},
       EXFLAG_INVALID},
      {"freshest", {{NID_X509v3_Freshest_CRL, {{0x30, 0x00}, false}}}, {}, 0},
      {"critical entry extension", {}, {NID_Netscape_Comment, 1}, EXFLAG_CRITICAL},
      {"damaged reason", {}, {NID_X509v3_CRL_Reason_Code, 0}, EXFLAG_INVALID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Picks the entry for the case: a plain one, one whose reason code claims nine bytes but holds
    // one, or one with an extension that the library does not interpret. It is made anew for each
    // case because built takes ownership.
    X509_REVOKED* e = c.entry_ext.empty() ? entry(1)
                      : c.entry_ext[0] == NID_X509v3_CRL_Reason_Code
                          ? entry(1, c.entry_ext[0], {0x0a, 0x09, 0x01})
                          : entry(1, c.entry_ext[0], {0x16, 0x01, 0x41}, c.entry_ext[1] != 0);
    crl_ptr one = built(key.get(), {e}, c.exts);
    ASSERT_NE(one, nullptr);
    // The mask also holds EXFLAG_FRESHEST and EXFLAG_SET, so a stray flag fails the case. The
    // table leaves these two out and they are added here, EXFLAG_FRESHEST for the one case of that
    // name.
    EXPECT_EQ(one->flags & (EXFLAG_CRITICAL | EXFLAG_INVALID | EXFLAG_FRESHEST | EXFLAG_SET),
              c.flags | EXFLAG_SET | (std::string(c.what) == "freshest" ? EXFLAG_FRESHEST : 0));
    // The cached fingerprint stands only for a valid CRL.
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EXPECT_EQ(X509_CRL_digest(one.get(), EVP_sha1(), md, &len), 1);
    EXPECT_EQ(len, 20u);
    // Compares the hash kept in the CRL with a digest asked for through the API, for the valid and
    // the invalid cases alike.
    EXPECT_EQ(bytes(md, md + 20), bytes(one->sha1_hash, one->sha1_hash + 20));
  }
}

TEST_F(CrlTest, IssuingDistributionPointSetsTheScope) {
  pkey_ptr key = p256_key();
  struct idp_case {
    const char* what;
    bytes idp;
    int idp_flags;  // besides IDP_PRESENT
    // The first reason byte fills the low eight bits and the second the high ones, and only bits
    // within 0x807f count. For "two reason bytes", 0xfe and 0x80 give 0x80fe, and the mask leaves
    // 0x807e. With no reasons given, or none readable, the value is the full 0x807f.
    int reasons;
    // Contradictory scopes and undecodable values are told apart: "user and CA" expects
    // IDP_INVALID among the idp_flags and 0 here, while "damaged" expects EXFLAG_INVALID.
    int flags;  // EXFLAG_INVALID or 0
  };
  const std::vector<idp_case> cases = {
      {"empty", {0x30, 0x00}, 0, 0x807f, 0},
      {"user certificates", {0x30, 0x03, 0x81, 0x01, 0xff}, IDP_ONLYUSER, 0x807f, 0},
      {"CA certificates", {0x30, 0x03, 0x82, 0x01, 0xff}, IDP_ONLYCA, 0x807f, 0},
      {"attribute certificates", {0x30, 0x03, 0x85, 0x01, 0xff}, IDP_ONLYATTR, 0x807f, 0},
      {"user and CA", {0x30, 0x06, 0x81, 0x01, 0xff, 0x82, 0x01, 0xff}, IDP_ONLYUSER | IDP_ONLYCA | IDP_INVALID,
       0x807f, 0},
      {"indirect", {0x30, 0x03, 0x84, 0x01, 0xff}, IDP_INDIRECT, 0x807f, 0},
      {"one reason byte", {0x30, 0x04, 0x83, 0x02, 0x01, 0x60}, IDP_REASONS, 0x60, 0},
      {"two reason bytes", {0x30, 0x05, 0x83, 0x03, 0x07, 0xfe, 0x80}, IDP_REASONS, 0x807e, 0},
      {"empty reasons", {0x30, 0x03, 0x83, 0x01, 0x00}, IDP_REASONS, 0x807f, 0},
      {"full name", {0x30, 0x0d, 0xa0, 0x0b, 0xa0, 0x09, 0x86, 0x07, 'a', '.', 'b', '/', 'c', 'r', 'l'}, 0, 0x807f,
       0},
      // Placed under the CRL's issuer.
      {"relative name", {0x30, 0x0e, 0xa0, 0x0c, 0xa1, 0x0a, 0x30, 0x08, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0c, 0x01, 'x'},
       0, 0x807f, 0},
      {"damaged", {0x30, 0x03, 0x81, 0x01}, -1, 0x807f, EXFLAG_INVALID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    crl_ptr crl = built(key.get(), {entry(1)}, {{NID_X509v3_Issuing_Distribution_Point, {c.idp, true}}});
    ASSERT_NE(crl, nullptr);
    // A case with -1 expects no bits at all, not even IDP_PRESENT, because nothing was decoded.
    // "empty" has 0 and so expects IDP_PRESENT alone.
    EXPECT_EQ(crl->idp_flags, c.idp_flags < 0 ? 0 : (c.idp_flags | IDP_PRESENT));
    EXPECT_EQ(crl->idp_reasons, c.reasons);
    // The critical distribution point is understood.
    EXPECT_EQ(crl->flags & (EXFLAG_INVALID | EXFLAG_CRITICAL), c.flags);
    if (std::string(c.what) == "relative name") {
      // The encoding holds only the relative part; dpname is the complete name worked out while
      // the CRL was decoded. Cases without a distribution point have no distpoint to follow, so
      // this stays inside the condition.
      const X509_NAME* full = static_cast<ISSUING_DIST_POINT*>(crl->idp)->distpoint->dpname;
      ASSERT_NE(full, nullptr);
      // CN=Built CA, then CN=x.
      ASSERT_EQ(X509_NAME_entry_count(full), 2);
      const ASN1_STRING* last = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(full, 1));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(last)), ASN1_STRING_length(last)), "x");
    }
  }
  // A name relative to the CRL's issuer (CN=crl) is completed under it.
  crl_ptr crl = built(key.get(), {entry(1)},
                      {{NID_X509v3_Issuing_Distribution_Point,
                        {{0x30, 0x10, 0xa0, 0x0e, 0xa1, 0x0c, 0x30, 0x0a, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0c, 0x03,
                          'c', 'r', 'l'},
                         true}}});
  ASSERT_NE(crl, nullptr);
  EXPECT_EQ(crl->flags & (EXFLAG_INVALID | EXFLAG_CRITICAL), 0);
  const auto* idp = static_cast<ISSUING_DIST_POINT*>(crl->idp);
  ASSERT_NE(idp->distpoint->dpname, nullptr);
  char text[64];
  EXPECT_STREQ(X509_NAME_oneline(idp->distpoint->dpname, text, sizeof text), "/CN=Built CA/CN=crl");
}

TEST_F(CrlTest, EntryCertificateIssuersAreMatched) {
  pkey_ptr key = p256_key();
  // GeneralNames of one directory name: CN=Built CA (the CRL's issuer), CN=Other.
  const bytes same = {0x30, 0x17, 0xa4, 0x15, 0x30, 0x13, 0x31, 0x11, 0x30, 0x0f, 0x06, 0x03, 0x55, 0x04, 0x03,
                      0x0c, 0x08, 'B',  'u',  'i',  'l',  't',  ' ',  'C',  'A'};
  const bytes other = {0x30, 0x14, 0xa4, 0x12, 0x30, 0x10, 0x31, 0x0e, 0x30, 0x0c, 0x06, 0x03, 0x55,
                       0x04, 0x03, 0x0c, 0x05, 'O',  't',  'h',  'e',  'r'};
  // The order matters, because a certificate issuer holds for the entries after it until another
  // one is given: serial 2 switches to Other, 3 stays there and 4 switches back. Sorting or
  // regrouping these entries would change whose certificates they revoke.
  crl_ptr crl = built(key.get(), {entry(1), entry(2, NID_X509v3_Certificate_Issuer, other, true), entry(3),
                                  entry(4, NID_X509v3_Certificate_Issuer, same, true)});
  ASSERT_NE(crl, nullptr);
  EXPECT_EQ(crl->flags & (EXFLAG_INVALID | EXFLAG_CRITICAL), 0);
  EXPECT_EQ(lookup(crl.get(), 1), 1);
  EXPECT_EQ(lookup(crl.get(), 2), 0);  // another issuer's certificate
  EXPECT_EQ(lookup(crl.get(), 3), 0);  // inherits the issuer before it
  EXPECT_EQ(lookup(crl.get(), 4), 1);
}

TEST_F(CrlTest, DefaultMethodIsReplaceable) {
  // The method takes a plain function pointer, so the lambda cannot capture anything; a static
  // variable is what it can still count in.
  static int lookups = 0;
  auto my_lookup = [](X509_CRL*, X509_REVOKED**, ASN1_INTEGER*, X509_NAME*) -> int {
    lookups++;
    return 1;
  };
  X509_CRL_METHOD* m = X509_CRL_METHOD_new(nullptr, nullptr, my_lookup, nullptr);
  ASSERT_NE(m, nullptr);
  // A CRL takes the default method in force when it is created. That is why custom is made between
  // the two calls, and why it keeps the new method after null has brought back the built-in one
  // for builtin.
  X509_CRL_set_default_method(m);
  crl_ptr custom(X509_CRL_new());
  X509_CRL_set_default_method(nullptr);
  crl_ptr builtin(X509_CRL_new());
  EXPECT_EQ(lookup(custom.get(), 5), 1);
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(X509_CRL_verify(custom.get(), nullptr), 0);  // no verify operation
  EXPECT_EQ(lookup(builtin.get(), 5), 0);
  int data = 0;
  X509_CRL_set_meth_data(custom.get(), &data);
  EXPECT_EQ(X509_CRL_get_meth_data(custom.get()), &data);
  // The CRL still refers to the method, so it has to be released before the method is freed.
  custom.reset();
  X509_CRL_METHOD_free(m);
}

// Tasks sharing one CRL look up at once; the first lookups race to build the
// order, and none may see it half made.
TEST_F(CrlTest, SharedCrlLookupsFromManyTasks) {
  pkey_ptr key = p256_key();
  std::vector<X509_REVOKED*> entries;
  // Gives the serials 1200, 1197 and so on down to 3: multiples of three in descending order, the
  // reverse of what a sorted search needs.
  for (long v = 400; v > 0; v--) entries.push_back(entry(v * 3));
  crl_ptr crl = built(key.get(), entries);
  ASSERT_NE(crl, nullptr);
  for (int round = 0; round < 5; round++) {
    // Each round needs a CRL in which nothing has been looked up yet, so that the tasks compete
    // again over the first lookup. The original is only copied and never searched.
    crl_ptr shared(X509_CRL_dup(crl.get()));
    ASSERT_NE(shared, nullptr);
    std::vector<std::thread> tasks;
    // One slot for each task, allocated before any of them starts, so the tasks write to separate
    // elements and need no lock. The sums are read after the joins.
    std::vector<int> found(8, 0);
    for (int t = 0; t < 8; t++) {
      // t is captured by value because the loop goes on changing it; the rest is captured by
      // reference and stays alive until the joins at the end of the round.
      tasks.emplace_back([&, t] {
        opener().run_in_task([&] {
          // Of the serials 1 to 1200, the 400 multiples of three are listed and return 1 each, the
          // others 0, so a complete search adds up to exactly 400. A half-built order would miss
          // some.
          for (long v = 1; v <= 1200; v++) found[t] += lookup(shared.get(), v);
        });
      });
    }
    for (auto& task : tasks) task.join();
    for (int t = 0; t < 8; t++) EXPECT_EQ(found[t], 400);
    // 1200 was received first and must still come first; had a lookup sorted the entries
    // themselves, 3 would be here.
    EXPECT_EQ(ASN1_INTEGER_get(X509_REVOKED_get0_serialNumber(sk_X509_REVOKED_value(X509_CRL_get_REVOKED(shared.get()), 0))), 1200);
  }
}

TEST_F(CrlTest, DamagedInputIsRefused) {
  const auto set = qz_test::certtool_pki("p256");
  QZ_REQUIRE_PEER(!set.dir.empty(), "certtool");
  struct damage {
    const char* what;
    // The offset of the byte to overwrite or, for a cut, the length that remains; 0 with -1 leaves
    // an empty input. The fixed offsets depend on how certtool lays out this CRL.
    size_t at;
    int value;  // -1: cut the input there
  };
  std::vector<damage> cases = {
      {"empty", 0, -1},           {"cut in the header", 2, -1},     {"cut in the entries", 90, -1},
      {"outer length too long", 2, 0x7f}, {"inner length too long", 5, 0xff}, {"not a sequence", 0, 0x31},
  };
  // The length of the first time, which lies within the entries' parent.
  for (size_t i = 0; i + 1 < set.crl.size(); i++) {
    // 0x17 is the tag of a UTCTime and 0x0d its usual length of 13. The case overwrites that
    // length with 0x7f, so the time claims 127 bytes.
    if (set.crl[i] == 0x17 && set.crl[i + 1] == 0x0d) {
      cases.push_back({"time length too long", i + 1, 0x7f});
      break;
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bytes der = set.crl;
    if (c.value < 0) {
      der.resize(c.at);
    } else {
      der[c.at] = static_cast<unsigned char>(c.value);
    }
    const unsigned char* p = der.data();
    X509_CRL* crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size()));
    EXPECT_EQ(crl, nullptr);
    // A refusal must also leave a reason in the error queue. The queue is cleared after each case,
    // so an old error cannot satisfy this check for the next one.
    EXPECT_NE(ERR_peek_error(), 0u);
    X509_CRL_free(crl);
    ERR_clear_error();
  }
}

}  // namespace
