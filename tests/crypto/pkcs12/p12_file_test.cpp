// Whole PKCS#12 files: ours read by certtool, pk12util and asn1crypto, and
// theirs (certtool, pk12util, GnuTLS's test files) read here; the MAC, the
// null and the empty pass phrase, and a change of pass phrase.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "p12_fixtures.h"
#include "support/opener_fixture.h"
#include "support/python_peer.h"
#include "support/vector_files.h"
#include "platform/standin.h"
#include "tolvane/objects.h"
#include "tolvane/store.h"

namespace {

using p12_test::bytes;
using p12_test::parsed;
using p12_test::run;

// Files travel both ways between the library and the other tools. create() builds one with the
// library and certtool_p12() has certtool build one; parse_into then reads either, and
// expect_contents compares the result with the key and certificates loaded in SetUp. p12_info and
// pk12util_list go the other way, writing our bytes to tmp_ and returning what the tool prints.
// SetUp must have filled d_ and tmp_ before any of these helpers is called.
class Pkcs12FileTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr), 1);
    QZ_REQUIRE_PEER(!p12_test::fixture_dir().empty(), "certtool");
    d_ = p12_test::fixture_dir();
    // The process id and the test's name keep parallel runs apart, as in
    // /tmp/qz_p12_4711_MacData/. The closing slash matters, because file names are appended
    // directly.
    tmp_ = "/tmp/qz_p12_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    ASSERT_EQ(run("mkdir -p " + tmp_), 0);
    key_ = p12_test::load_key("a");
    a_ = p12_test::load_cert("a");
    b_ = p12_test::load_cert("b");
    c_ = p12_test::load_cert("c");
    ASSERT_NE(key_, nullptr);
    ASSERT_NE(a_, nullptr);
    ASSERT_NE(b_, nullptr);
    ASSERT_NE(c_, nullptr);
  }
  void TearDown() override {
    run("rm -rf " + tmp_);
    EVP_PKEY_free(key_);
    X509_free(a_);
    X509_free(b_);
    X509_free(c_);
    OpenerTest::TearDown();
  }

  // certtool's PKCS#12 of key A with certificates A, B, C in that order.
  bytes certtool_p12(const std::string& options) {
    // The three PEM files are joined into one, and their order there decides the order of
    // certificates in the PKCS#12 file.
    bytes chain;
    for (const char* n : {"a", "b", "c"}) {
      const bytes pem = p12_test::read_bytes(d_ + n + ".pem");
      chain.insert(chain.end(), pem.begin(), pem.end());
    }
    p12_test::write_bytes(tmp_ + "chain.pem", chain);
    const std::string out = tmp_ + "certtool.p12";
    // options goes into the shell command as it is, so one string can carry several options, such
    // as "--password=secret --pkcs-cipher=aes-256". A failed run gives empty bytes, which callers
    // check before parsing.
    if (run("certtool --to-p12 --outder --load-privkey " + d_ + "a-key.pem --load-certificate " + tmp_ +
            "chain.pem --p12-name=theirs " + options + " --outfile " + out) != 0)
      return {};
    return p12_test::read_bytes(out);
  }

  // Key A with certificate A, and B and C as the CA list. An identifier of 0 takes the default
  // scheme; a mac_iter of 0 gives a MAC with one iteration and -1 gives none. A refused creation
  // returns empty bytes.
  bytes create(const char* pass, const char* name, int nid_key, int nid_cert, int mac_iter) {
    STACK_OF(X509)* ca = sk_X509_new_null();
    sk_X509_push(ca, b_);
    sk_X509_push(ca, c_);
    PKCS12* p12 = PKCS12_create(pass, name, key_, a_, ca, nid_key, nid_cert, 0, mac_iter, 0);
    // Frees the stack alone: b_ and c_ still belong to the fixture, and sk_X509_pop_free would
    // release them too early.
    sk_X509_free(ca);
    if (p12 == nullptr) return {};
    bytes der = p12_test::der_of(p12);
    PKCS12_free(p12);
    return der;
  }

  // Key A, certificate A, and the others in the order given.
  void expect_contents(const parsed& p, const std::vector<std::string>& ca) {
    // The ASSERT lines leave this helper, not the calling test, which goes on with its next
    // statement.
    EXPECT_TRUE(p.ok);
    ASSERT_NE(p.key, nullptr);
    ASSERT_NE(p.cert, nullptr);
    EXPECT_EQ(EVP_PKEY_cmp(p.key, key_), 1);
    EXPECT_EQ(X509_cmp(p.cert, a_), 0);
    EXPECT_EQ(p.ca_names, ca);
  }

  // certtool's dump; without MAC it complains but still shows the bags.
  std::string p12_info(const bytes& der, const std::string& pass_option, bool even_failed = false) {
    // pass_option is a whole certtool option, so that "--empty-password" fits as well as
    // "--password=...". Unless even_failed is set, a run that certtool ends with an error yields
    // the empty string; the wrong-pass-phrase checks compare against that.
    p12_test::write_bytes(tmp_ + "ours.p12", der);
    return p12_test::output_of("certtool --p12-info --inder --infile " + tmp_ + "ours.p12 " + pass_option,
                               even_failed);
  }

  // Listing needs an NSS database, and an empty one under tmp_ serves for the whole test. The pass
  // phrase stands in single quotes on the command line, so it must not contain one itself.
  std::string pk12util_list(const bytes& der, const std::string& pass) {
    p12_test::write_bytes(tmp_ + "ours.p12", der);
    // certutil -N on an existing database waits for an answer: once only.
    if (run("test -d " + tmp_ + "nss") != 0) run("mkdir -p " + tmp_ + "nss && certutil -N -d sql:" + tmp_ + "nss --empty-password");
    return p12_test::output_of("pk12util -l " + tmp_ + "ours.p12 -d sql:" + tmp_ + "nss -W '" + pass + "'");
  }

  std::string d_, tmp_;
  // Null until loaded: googletest runs TearDown even when SetUp stops at a failed assertion, and
  // TearDown passes these on whatever they hold.
  EVP_PKEY* key_ = nullptr;
  X509 *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

// certtool writes A, B, C: the certificate is A, the CA list C, B (taken
// from the end).
TEST_F(Pkcs12FileTest, CerttoolFilesParse) {
  // The names cover both families: the PKCS#12 schemes with 3DES and RC2, and PBES2 with AES.
  for (const char* cipher : {"3des-pkcs12", "aes-128", "aes-256", "rc2-40"}) {
    const bytes der = certtool_p12(std::string("--password=secret --pkcs-cipher=") + cipher);
    ASSERT_FALSE(der.empty()) << cipher;
    parsed p;
    p12_test::parse_into(p, der, "secret");
    SCOPED_TRACE(cipher);
    expect_contents(p, {"C", "B"});
    parsed wrong;
    // Differs from the right pass phrase in the case of one letter. The MAC check fails first, so
    // no key comes out.
    p12_test::parse_into(wrong, der, "Secret");
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.key, nullptr);
    EXPECT_EQ(p12_test::last_reason(), PKCS12_R_MAC_VERIFY_FAILURE);
    ERR_clear_error();
  }
}

// An empty pass phrase and none at all derive different keys; either file
// parses when no pass phrase or the empty one is given, and with no other.
TEST_F(Pkcs12FileTest, NullAndEmptyPassPhrases) {
  const bytes empty = certtool_p12("--empty-password --pkcs-cipher=3des-pkcs12");
  const bytes none = certtool_p12("--null-password --pkcs-cipher=3des-pkcs12");
  ASSERT_FALSE(empty.empty());
  ASSERT_FALSE(none.empty());
  PKCS12* e = p12_test::p12_of(empty);
  PKCS12* n = p12_test::p12_of(none);
  // The empty pass phrase enters the derivation as a two-byte terminator and a null one as no
  // bytes, so the MAC keys differ. PKCS12_verify_mac keeps the two strictly apart, unlike
  // PKCS12_parse below.
  EXPECT_EQ(PKCS12_verify_mac(e, "", 0), 1);
  EXPECT_EQ(PKCS12_verify_mac(e, nullptr, 0), 0);
  EXPECT_EQ(PKCS12_verify_mac(n, nullptr, 0), 1);
  EXPECT_EQ(PKCS12_verify_mac(n, "", 0), 0);
  // A MAC that does not match is an answer, not an error: the two refusals above returned 0 and
  // left the queue empty.
  EXPECT_EQ(ERR_peek_error(), 0u);
  PKCS12_free(e);
  PKCS12_free(n);
  // Two files by two ways of giving no pass phrase: the four combinations must parse, since
  // PKCS12_parse tries the other form when one does not match.
  for (const bytes* der : {&empty, &none}) {
    for (const char* pass : {static_cast<const char*>(nullptr), ""}) {
      parsed p;
      p12_test::parse_into(p, *der, pass);
      expect_contents(p, {"C", "B"});
    }
    parsed other;
    p12_test::parse_into(other, *der, "x");
    EXPECT_FALSE(other.ok);
    ERR_clear_error();
  }
  // Ours too.
  for (const char* made_with : {static_cast<const char*>(nullptr), ""}) {
    // Made with null and then with the empty pass phrase, and each file is read back with both.
    const bytes ours = create(made_with, nullptr, 0, 0, 0);
    ASSERT_FALSE(ours.empty());
    for (const char* pass : {static_cast<const char*>(nullptr), ""}) {
      parsed p;
      p12_test::parse_into(p, ours, pass);
      expect_contents(p, {"C", "B"});
    }
  }
  // certtool reads the empty one of ours.
  EXPECT_NE(p12_info(create("", nullptr, 0, 0, 0), "--empty-password").find("MAC info"), std::string::npos);
}

// The key and certificate go from certtool into an NSS database and out again under a new pass
// phrase, so the file parsed at the end is one that NSS encoded itself.
TEST_F(Pkcs12FileTest, Pk12utilExportParses) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("pk12util") && qz_test::program_at_hand("certutil"), "pk12util");
  const bytes der = certtool_p12("--password=secret --pkcs-cipher=aes-256");
  ASSERT_FALSE(der.empty());
  p12_test::write_bytes(tmp_ + "in.p12", der);
  const std::string db = "sql:" + tmp_ + "nss";
  ASSERT_EQ(run("mkdir -p " + tmp_ + "nss && certutil -N -d " + db + " --empty-password"), 0);
  ASSERT_EQ(run("pk12util -i " + tmp_ + "in.p12 -d " + db + " -W secret"), 0);
  // The new pass phrase has a space and a letter outside ASCII. Its UTF-8 bytes C3 A9 must become
  // the single BMP character 00E9 on both sides, or the MAC would not match.
  ASSERT_EQ(run("pk12util -o " + tmp_ + "out.p12 -n theirs -d " + db + " -W 'n\xC3\xA9w pass'"), 0);
  parsed p;
  p12_test::parse_into(p, p12_test::read_bytes(tmp_ + "out.p12"), "n\xC3\xA9w pass");
  EXPECT_TRUE(p.ok);
  ASSERT_NE(p.key, nullptr);
  ASSERT_NE(p.cert, nullptr);
  EXPECT_EQ(EVP_PKEY_cmp(p.key, key_), 1);
  EXPECT_EQ(X509_cmp(p.cert, a_), 0);
  // NSS names the certificate; the name comes back as its alias.
  int len = 0;
  // "theirs" is the --p12-name set in certtool_p12. It went through the database, and the export
  // selected the entry by it. The alias is read with its length, not as a terminated string.
  const unsigned char* alias = X509_alias_get0(p.cert, &len);
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(alias), static_cast<size_t>(len)), "theirs");
}

// Ours with the defaults, AES-256 for both parts, a MAC of 2048
// iterations, and without MAC, read by certtool and pk12util (which
// takes no file without MAC).
TEST_F(Pkcs12FileTest, OursAreReadThere) {
  const struct {
    int nid_key;
    int nid_cert;
    int mac_iter;
    const char* key_scheme;  // as certtool names them
    const char* cert_scheme;
  } cases[] = {
      {0, 0, 0, "PKCS12-3DES-SHA1", "PKCS12-RC2-40-SHA1"},
      {NID_aes_256_cbc, NID_aes_256_cbc, 0, "PBES2-AES256-CBC", "PBES2-AES256-CBC"},
      {0, 0, 2048, "PKCS12-3DES-SHA1", "PKCS12-RC2-40-SHA1"},
      {0, 0, -1, "PKCS12-3DES-SHA1", "PKCS12-RC2-40-SHA1"},
  };
  // Gates the NSS checks alone; certtool examines each case either way.
  const bool nss = qz_test::peer_at_hand(qz_test::program_at_hand("pk12util"), "pk12util");
  for (const auto& c : cases) {
    // A number that tells the rows apart in a failure message: the three default-scheme rows show
    // as 0, 2048 and -1.
    SCOPED_TRACE(c.nid_key * 10000 + c.mac_iter);
    const bytes der = create("s3cret", "mine", c.nid_key, c.nid_cert, c.mac_iter);
    ASSERT_FALSE(der.empty());
    // Without a MAC certtool reports failure though it prints the bags, so for that row its output
    // is wanted regardless.
    const std::string info = p12_info(der, "--password=s3cret", c.mac_iter == -1);
    EXPECT_NE(info.find(std::string("Schema: ") + c.key_scheme), std::string::npos) << info;
    EXPECT_NE(info.find(std::string("Schema: ") + c.cert_scheme), std::string::npos) << info;
    EXPECT_NE(info.find("Type: PKCS #8 Encrypted key"), std::string::npos);
    size_t certs = 0;
    // Each search starts one past the last match; starting at the match itself would find it again
    // without end. Three are expected: A, B and C.
    for (size_t at = info.find("Type: Certificate"); at != std::string::npos; at = info.find("Type: Certificate", at + 1))
      ++certs;
    EXPECT_EQ(certs, 3u);
    if (c.mac_iter != -1) {
      EXPECT_NE(info.find("MAC info"), std::string::npos);
      // The newline after 1 is part of the search, so that a count such as 1000 does not pass for
      // one iteration.
      EXPECT_NE(info.find(c.mac_iter == 2048 ? "Iteration count: 2048" : "Iteration count: 1\n"), std::string::npos)
          << info;
      EXPECT_EQ(p12_info(der, "--password=wrong"), "");
    }
    // NSS refuses a file without MAC.
    if (nss && c.mac_iter != -1) {
      // "mine" is the name given to the key and certificate A; CN=C shows that the last of the CA
      // certificates got through as well.
      const std::string listed = pk12util_list(der, "s3cret");
      EXPECT_NE(listed.find("Friendly Name: mine"), std::string::npos) << listed;
      EXPECT_NE(listed.find("Subject: \"CN=C\""), std::string::npos) << listed;
    }
  }
}

// The structure of ours, as asn1crypto reads it.
TEST_F(Pkcs12FileTest, StructureOfOurs) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("/usr/bin/python3"), "python3");
  // The name mixes characters of one, two and three UTF-8 bytes. Each still fits one BMP unit, as
  // the friendly name's BMPString requires.
  const std::string name = "Zo\xC3\xAB \xE2\x82\xAC";  // "Zoë €"
  const bytes der = create("pw", name.c_str(), 0, 0, 2048);
  ASSERT_FALSE(der.empty());
  p12_test::write_bytes(tmp_ + "ours.p12", der);
  // The script prints one line per fact in the order of the file, so a single string comparison
  // below covers the order of safes, bags and attributes too.
  p12_test::write_text(tmp_ + "read.py", std::string(qz_test::python_prelude) +
      "import sys\n"
      "from asn1crypto import pkcs12, cms, core\n"
      "pfx = pkcs12.Pfx.load(open(sys.argv[1], 'rb').read())\n"
      "print('version', pfx['version'].native)\n"
      "mac = pfx['mac_data']\n"
      "print('mac', mac['mac'][ 'digest_algorithm']['algorithm'].native, mac['iterations'].native,\n"
      "      len(mac['mac_salt'].native))\n"
      "safes = pkcs12.AuthenticatedSafe.load(pfx['auth_safe']['content'].native)\n"
      "for ci in safes:\n"
      "    print('safe', ci['content_type'].native)\n"
      "    if ci['content_type'].native == 'encrypted_data':\n"
      "        eci = ci['content']['encrypted_content_info']\n"
      "        print('cipher', eci['content_encryption_algorithm']['algorithm'].native)\n"
      "    else:\n"
      "        for bag in pkcs12.SafeContents.load(ci['content'].native):\n"
      "            print('bag', bag['bag_id'].native)\n"
      "            for a in bag['bag_attributes']:\n"
      "                v = a['values'][0]\n"
      "                print('attr', a['type'].native, type(v).__name__, v.native if isinstance(v, core.BMPString) else v.native.hex())\n");
  const std::string out = p12_test::output_of("/usr/bin/python3 " + tmp_ + "read.py " + tmp_ + "ours.p12");
  ASSERT_FALSE(out.empty());
  // Twenty bytes, the size of a SHA-1 digest. The local key id that ties the key to its
  // certificate is expected to be the SHA-1 of certificate A.
  unsigned char keyid[20];
  unsigned int keyid_len = 0;
  ASSERT_EQ(X509_digest(a_, EVP_sha1(), keyid, &keyid_len), 1);
  // The mac line gives digest, iterations and salt length. The certificates come first, in an
  // encrypted safe that the script does not open; the key's safe is plain data because its bag is
  // already encrypted by itself.
  const std::string expected = "version v3\n"
                               "mac sha1 2048 8\n"
                               "safe encrypted_data\n"
                               "cipher pkcs12_sha1_rc2_40\n"
                               "safe data\n"
                               "bag pkcs8_shrouded_key_bag\n"
                               "attr friendly_name BMPString " + name + "\n"
                               "attr local_key_id OctetString " + qz_test::hex(keyid, keyid_len) + "\n";
  EXPECT_EQ(out, expected);
  // The name comes back from our own parse as the certificate's alias.
  parsed p;
  p12_test::parse_into(p, der, "pw");
  ASSERT_NE(p.cert, nullptr);
  int len = 0;
  const unsigned char* alias = X509_alias_get0(p.cert, &len);
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(alias), static_cast<size_t>(len)), name);
}

TEST_F(Pkcs12FileTest, CreateRefusals) {
  // The key belongs to certificate A, so pairing it with B must be refused.
  PKCS12* p12 = PKCS12_create("pw", nullptr, key_, b_, nullptr, 0, 0, 0, 0, 0);
  EXPECT_EQ(p12, nullptr);
  ERR_clear_error();
  // With no key, certificate or CA list there is nothing to store, and that has a reason of its
  // own.
  EXPECT_EQ(PKCS12_create("pw", nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(p12_test::last_reason(), PKCS12_R_INVALID_NULL_ARGUMENT);
  ERR_clear_error();
  // Only CA certificates: one safe, no key.
  STACK_OF(X509)* ca = sk_X509_new_null();
  sk_X509_push(ca, b_);
  p12 = PKCS12_create("pw", nullptr, nullptr, nullptr, ca, 0, 0, 0, 0, 0);
  sk_X509_free(ca);
  ASSERT_NE(p12, nullptr);
  STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12);
  // A file with a key has a second safe for it; here the certificates' safe stands alone.
  EXPECT_EQ(sk_PKCS7_num(safes), 1);
  sk_PKCS7_pop_free(safes, PKCS7_free);
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* list = nullptr;
  // Parsing succeeds even though there is no key. A certificate with no key to match goes to the
  // list, and cert stays null.
  EXPECT_EQ(PKCS12_parse(p12, "pw", &key, &cert, &list), 1);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(cert, nullptr);
  EXPECT_EQ(sk_X509_num(list), 1);
  // The parsed certificates belong to this test, so they are freed with the stack, unlike the
  // borrowed b_ in ca above.
  sk_X509_pop_free(list, X509_free);
  PKCS12_free(p12);
  // Without MAC nothing can be parsed.
  const bytes no_mac = create("pw", nullptr, 0, 0, -1);
  parsed p;
  p12_test::parse_into(p, no_mac, "pw");
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p12_test::last_reason(), PKCS12_R_MAC_VERIFY_FAILURE);
  ERR_clear_error();
}

TEST_F(Pkcs12FileTest, MacData) {
  const bytes der = create("pw", nullptr, 0, 0, 0);
  PKCS12* p12 = p12_test::p12_of(der);
  ASSERT_NE(p12, nullptr);
  const ASN1_INTEGER* iter = nullptr;
  const ASN1_OCTET_STRING* salt = nullptr;
  // Outputs that are not wanted are passed as null. The count comes back null because one
  // iteration is the field's default, and the encoding leaves a default out.
  PKCS12_get0_mac(nullptr, nullptr, &salt, &iter, p12);
  EXPECT_EQ(iter, nullptr);
  ASSERT_NE(salt, nullptr);
  EXPECT_EQ(salt->length, 8);
  // Replaces the MAC that create() made. Another digest and count make the change visible: 32
  // bytes of SHA-256 where SHA-1 gives 20, and a count that is now stored.
  ASSERT_EQ(PKCS12_set_mac(p12, "pw", -1, nullptr, 0, 2048, EVP_sha256()), 1);
  const ASN1_OCTET_STRING* mac = nullptr;
  // The pointers are lent by p12 and are fetched again here, since set_mac has just rebuilt the
  // MAC data they point into.
  PKCS12_get0_mac(&mac, nullptr, nullptr, &iter, p12);
  EXPECT_EQ(ASN1_INTEGER_get(iter), 2048);
  EXPECT_EQ(mac->length, 32);
  EXPECT_EQ(PKCS12_verify_mac(p12, "pw", -1), 1);
  EXPECT_EQ(PKCS12_verify_mac(p12, "pW", -1), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // A stored MAC one byte short fails, without an error.
  ASN1_OCTET_STRING* stored = const_cast<ASN1_OCTET_STRING*>(mac);
  // mac points into p12 itself, so this shortens the stored value from 32 to 31 bytes. The length
  // is put back before the structure is encoded for certtool.
  stored->length -= 1;
  EXPECT_EQ(PKCS12_verify_mac(p12, "pw", -1), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  stored->length += 1;
  // certtool agrees on the SHA-256 MAC.
  const bytes redone = p12_test::der_of(p12);
  EXPECT_NE(p12_info(redone, "--password=pw").find("MAC info"), std::string::npos);
  PKCS12_free(p12);
}

TEST_F(Pkcs12FileTest, UnknownMacDigests) {
  const bytes der = create("pw", nullptr, 0, 0, 0);
  PKCS12* p12 = p12_test::p12_of(der);
  ASSERT_NE(p12, nullptr);
  X509_ALGOR* macalg = nullptr;
  const X509_ALGOR* lent = nullptr;
  PKCS12_get0_mac(nullptr, &lent, nullptr, nullptr, p12);
  // The algorithm is lent as const; casting that away lets the test rewrite the identifier inside
  // p12 without building a file by hand.
  macalg = const_cast<X509_ALGOR*>(lent);
  // localKeyID names a bag attribute, not a digest, so looking it up as one finds nothing.
  X509_ALGOR_set0(macalg, OBJ_nid2obj(NID_localKeyID), V_ASN1_NULL, nullptr);
  EXPECT_EQ(PKCS12_verify_mac(p12, "pw", -1), 0);
  EXPECT_EQ(p12_test::last_reason(), PKCS12_R_MAC_GENERATION_ERROR);
  ERR_clear_error();
  // A digest of the application longer than the MAC key buffer is refused.
  EVP_MD* wide = EVP_MD_meth_new(NID_localKeyID, NID_undef);
  ASSERT_EQ(EVP_MD_meth_set_result_size(wide, EVP_MAX_MD_SIZE + 16), 1);
  ASSERT_EQ(EVP_MD_meth_set_input_blocksize(wide, 64), 1);
  ASSERT_EQ(EVP_add_digest(wide), 1);
  EXPECT_EQ(PKCS12_verify_mac(p12, "pw", -1), 0);
  // Two errors are queued: the oldest tells that the key derivation refused the length, and the
  // newest is the general one added by its caller.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), PKCS12_R_KEY_GEN_ERROR);
  EXPECT_EQ(p12_test::last_reason(), PKCS12_R_MAC_GENERATION_ERROR);
  ERR_clear_error();
  PKCS12_free(p12);
  EVP_MD_meth_free(wide);
}

TEST_F(Pkcs12FileTest, NewPassPhrase) {
  const bytes der = create("old", "n", 0, 0, 2048);
  PKCS12* p12 = p12_test::p12_of(der);
  ASSERT_NE(p12, nullptr);
  const ASN1_OCTET_STRING* old_salt = nullptr;
  PKCS12_get0_mac(nullptr, nullptr, &old_salt, nullptr, p12);
  // Kept as text and not as the borrowed pointer, because the change of pass phrase works on the
  // structure that owns the salt.
  const std::string salt_hex = qz_test::hex(old_salt->data, static_cast<size_t>(old_salt->length));
  // The old pass phrase is checked against the MAC first. The refusal leaves p12 usable, as the
  // successful change just below shows.
  EXPECT_EQ(PKCS12_newpass(p12, "wrong", "new"), 0);
  EXPECT_EQ(p12_test::last_reason(), PKCS12_R_MAC_VERIFY_FAILURE);
  ERR_clear_error();
  ASSERT_EQ(PKCS12_newpass(p12, "old", "new"), 1);
  EXPECT_EQ(PKCS12_verify_mac(p12, "new", -1), 1);
  EXPECT_EQ(PKCS12_verify_mac(p12, "old", -1), 0);
  const ASN1_OCTET_STRING* salt = nullptr;
  const ASN1_INTEGER* iter = nullptr;
  PKCS12_get0_mac(nullptr, nullptr, &salt, &iter, p12);
  // The new MAC keeps the old salt and count, so a file does not fall back to one iteration when
  // its pass phrase changes.
  EXPECT_EQ(qz_test::hex(salt->data, static_cast<size_t>(salt->length)), salt_hex);
  EXPECT_EQ(ASN1_INTEGER_get(iter), 2048);
  // Encoding and parsing again shows that the key and certificates were encrypted anew, which the
  // MAC checks above cannot tell.
  const bytes changed = p12_test::der_of(p12);
  PKCS12_free(p12);
  parsed p;
  p12_test::parse_into(p, changed, "new");
  expect_contents(p, {"C", "B"});
  EXPECT_NE(p12_info(changed, "--password=new").find("BEGIN CERTIFICATE"), std::string::npos);
  EXPECT_EQ(p12_info(changed, "--password=old"), "");

  // certtool's PKCS#12 schemes change too; PBES2 cannot, and stays as it was.
  const bytes theirs = certtool_p12("--password=secret --pkcs-cipher=3des-pkcs12");
  p12 = p12_test::p12_of(theirs);
  ASSERT_EQ(PKCS12_newpass(p12, "secret", "other"), 1);
  parsed t;
  p12_test::parse_into(t, p12_test::der_of(p12), "other");
  expect_contents(t, {"C", "B"});
  PKCS12_free(p12);
  const bytes pbes2 = create("old", nullptr, NID_aes_256_cbc, NID_aes_256_cbc, 0);
  p12 = p12_test::p12_of(pbes2);
  EXPECT_EQ(PKCS12_newpass(p12, "old", "new"), 0);
  EXPECT_EQ(p12_test::last_reason(), PKCS12_R_PARSE_ERROR);
  ERR_clear_error();
  // The refused change must leave no half-converted structure behind: the encoding is compared
  // byte for byte with the original.
  EXPECT_EQ(qz_test::hex(p12_test::der_of(p12)), qz_test::hex(pbes2));
  EXPECT_EQ(PKCS12_newpass(nullptr, "a", "b"), 0);
  EXPECT_EQ(p12_test::last_reason(), PKCS12_R_INVALID_NULL_PKCS12_POINTER);
  ERR_clear_error();
  PKCS12_free(p12);
}

// certtool's encrypted PKCS#8 keys under the PKCS#12 schemes, in DER.
TEST_F(Pkcs12FileTest, CerttoolPkcs8Keys) {
  // Ends with the directory, so that each run appends its file name and further options. The
  // unencrypted output is the reference that the decrypted keys are compared with.
  const std::string to_p8 = "certtool --to-p8 --outder --load-privkey " + d_ + "a-key.pem --outfile " + tmp_;
  ASSERT_EQ(run(to_p8 + "plain.der --pkcs-cipher=none --password=x"), 0);
  const bytes plain = p12_test::read_bytes(tmp_ + "plain.der");
  for (const char* cipher : {"3des-pkcs12", "rc2-40"}) {
    SCOPED_TRACE(cipher);
    // The literal is split after \xA9 because a hex escape takes as many hex digits as follow, and
    // the c of "cret" would be read as one more.
    ASSERT_EQ(run(to_p8 + "enc.der --password=s\xC3\xA9" "cret --pkcs-cipher=" + cipher), 0);
    const bytes der = p12_test::read_bytes(tmp_ + "enc.der");
    const unsigned char* p = der.data();
    // The decoder moves p past what it has read, so der.data() itself is not handed over.
    X509_SIG* sig = d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(sig, nullptr);
    PKCS8_PRIV_KEY_INFO* p8 = PKCS8_decrypt(sig, "s\xC3\xA9" "cret", -1);
    ASSERT_NE(p8, nullptr);
    unsigned char* out = nullptr;
    const int len = i2d_PKCS8_PRIV_KEY_INFO(p8, &out);
    EXPECT_EQ(qz_test::hex(out, static_cast<size_t>(len)), qz_test::hex(plain));
    CRYPTO_free(out, __FILE__, __LINE__);
    PKCS8_PRIV_KEY_INFO_free(p8);
    // A plain e in place of the accented letter has to fail, which shows that the non-ASCII
    // character counts in the derivation.
    EXPECT_EQ(PKCS8_decrypt(sig, "secret", -1), nullptr);
    ERR_clear_error();
    X509_SIG_free(sig);
  }
}

// GnuTLS's PKCS#12 files with the pass phrases of its index.
TEST_F(Pkcs12FileTest, GnutlsFiles) {
  // Each line of the index has a file name, a kind and a pass phrase, separated by tabs.
  std::ifstream index(std::string(QZ_VECTORS_DIR) + "/pki/gnutls/INDEX.tsv");
  ASSERT_TRUE(index.good());
  std::string line;
  int files = 0;
  while (std::getline(index, line)) {
    std::istringstream fields(line);
    std::string file, kind, pass;
    std::getline(fields, file, '\t');
    std::getline(fields, kind, '\t');
    std::getline(fields, pass, '\t');
    // Other entries are passed over before the count, so files covers the .p12 ones alone.
    if (!file.ends_with(".p12")) continue;
    SCOPED_TRACE(file);
    ++files;
    const bytes der = p12_test::read_bytes(std::string(QZ_VECTORS_DIR) + "/pki/gnutls/" + file);
    ASSERT_FALSE(der.empty());
    PKCS12* p12 = p12_test::p12_of(der);
    if (file.ends_with("mem-leak.p12")) {
      // Malformed: refused somewhere, cleanly.
      EVP_PKEY* key = nullptr;
      X509* cert = nullptr;
      // Either stage may refuse it: the decoder by returning null or the parser by returning 0.
      EXPECT_TRUE(p12 == nullptr || PKCS12_parse(p12, pass.c_str(), &key, &cert, nullptr) == 0);
      PKCS12_free(p12);
      ERR_clear_error();
      continue;
    }
    ASSERT_NE(p12, nullptr);
    // The kind "null" stands for no pass phrase at all. Otherwise the field is used as it is, and
    // an empty field means the empty pass phrase.
    const char* given = kind == "null" ? nullptr : pass.c_str();
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    EXPECT_EQ(PKCS12_parse(p12, given, &key, &cert, &ca), 1) << ERR_GET_REASON(ERR_peek_last_error());
    EXPECT_NE(key, nullptr);
    // Two files carry only a key.
    const bool keyonly = file.ends_with("/sha256.p12") || file.ends_with("/aes-128.p12");
    EXPECT_EQ(cert != nullptr, !keyonly);
    if (key != nullptr && cert != nullptr) EXPECT_EQ(X509_check_private_key(cert, key), 1);
    // The certificate that matches the key is returned apart from the list: five in the file leave
    // four, and two leave one.
    if (file.ends_with("pkcs12_5certs.p12")) EXPECT_EQ(sk_X509_num(ca), 4);
    if (file.ends_with("pkcs12_2certs.p12") || file.ends_with("cert-ca.p12")) EXPECT_EQ(sk_X509_num(ca), 1);
    EVP_PKEY_free(key);
    X509_free(cert);
    sk_X509_pop_free(ca, X509_free);
    PKCS12_free(p12);
    ERR_clear_error();
  }
  // Guards against an index that reads short, in which case the loop would pass having tested
  // little. The malformed file is included, as it is counted before its early continue.
  EXPECT_EQ(files, 19);
}

// The object store's file loader reads PKCS#12: key, certificate, then
// the others.
TEST_F(Pkcs12FileTest, StoreLoaderReadsPkcs12) {
  // The empty pass phrase lets the loader open the file by itself, since the null arguments below
  // give it no way to ask for one.
  p12_test::write_bytes(tmp_ + "empty.p12", create("", nullptr, 0, 0, 0));
  // Makes QZP12 a name for tmp_, so that "QZP12:empty.p12" refers to the file just written.
  standin_set_assign("QZP12", tmp_.c_str());
  TOLV_STORE_CTX* ctx = TOLV_STORE_open("QZP12:empty.p12", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  std::vector<int> types;
  while (!TOLV_STORE_eof(ctx)) {
    TOLV_STORE_INFO* info = TOLV_STORE_load(ctx);
    // A failed load ends the loop, and the shorter list then fails the comparison below.
    if (info == nullptr) break;
    types.push_back(TOLV_STORE_INFO_get_type(info));
    TOLV_STORE_INFO_free(info);
  }
  TOLV_STORE_close(ctx);
  // One key, then certificate A, then B and C from the CA list.
  EXPECT_EQ(types, (std::vector<int>{TOLV_STORE_INFO_PKEY, TOLV_STORE_INFO_CERT, TOLV_STORE_INFO_CERT,
                                     TOLV_STORE_INFO_CERT}));
}

}  // namespace
