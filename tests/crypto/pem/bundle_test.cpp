// PEM bundles: how blocks group into entries, keys kept encrypted and
// written back under their own names, failures that leave the caller's
// list as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/pem/pem_test_util.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/x509.h"

namespace {

using namespace pem_test;

// Reads concatenated PEM texts into lists of X509_INFO entries and checks how blocks are grouped,
// what the writer gives back and what a failed read does to an existing list. shape() reduces a
// list to short strings, so expected groupings can be written as literals. encrypted() turns a
// plain key into the form whose decoding is put off. Lists are freed with free_list() at the end
// of each use, and entry pointers taken from them are valid only until then.
class PemBundleTest : public qz_test::OpenerTest {
 protected:
  // The error queue is emptied first, so that deliberate failures are gone when the base class
  // tears down.
  void TearDown() override {
    ERR_clear_error();
    OpenerTest::TearDown();
  }
};

// These texts are loaded during static initialisation, before any test runs. The tests join them
// directly with +, so each must end in a newline, or the next begin line would not start a line.
const std::string cert_a = qz_test::read_file("pki/rfc/rfc7468/5.1-fig06-certificate.pem");
const std::string cert_b = qz_test::read_file("pki/rfc/rfc7468/appA-fig16-nonstandard-x509-certificate-label.pem");
const std::string crl = qz_test::read_file("pki/rfc/rfc7468/6-fig08-crl.pem");
const std::string pkcs8 = qz_test::read_file("pki/rfc/rfc7468/10-fig12-pkcs8-private-key.pem");
const std::string rsa_key = qz_test::read_file("pki/rfc/rfc9500/testRSA2048.pem");
const std::string ec_key = qz_test::read_file("pki/rfc/rfc9500/testECCP256.pem");
const std::string dsa_key = qz_test::read_file("pki/rfc/rfc9500/testDLP1024.pem");

// Frees the entries as well as the stack, so it must be called once per list, and not again for a
// pointer that a later read returned for the same list.
void free_list(STACK_OF(X509_INFO) * list) { sk_X509_INFO_pop_free(list, X509_INFO_free); }

// Each entry as letters: C certificate, R CRL, K decoded key, E kept
// encrypted.
std::vector<std::string> shape(STACK_OF(X509_INFO) * list) {
  std::vector<std::string> out;
  for (int i = 0; i < sk_X509_INFO_num(list); ++i) {
    const X509_INFO* xi = sk_X509_INFO_value(list, i);
    std::string s;
    if (xi->cert != nullptr) s += "C";
    if (xi->crl != nullptr) s += "R";
    // A key object without a decoded key is one whose encrypted bytes were stored for later. The
    // letters follow the order of these tests, not of the blocks in the file: key, certificate,
    // CRL still gives "CRK".
    if (xi->private_key != nullptr) s += xi->private_key->decoded_key != nullptr ? "K" : "E";
    out.push_back(s);
  }
  return out;
}

TEST_F(PemBundleTest, BlocksGroupIntoEntries) {
  struct group_case {
    const char* what;
    std::string text;
    std::vector<std::string> entries;
  };
  // A block joins the current entry until that entry already has one of its kind, which starts a
  // new entry. In certificate, key, certificate the key joins the first certificate and the second
  // finds its place taken: "CK", "C". With two certificates first, the key goes to the later one:
  // "C", "CK". Input without blocks gives an empty list, not a null one.
  const std::vector<group_case> cases = {
      {"certificate, key, certificate", cert_a + rsa_key + cert_b, {"CK", "C"}},
      {"certificate, certificate, key", cert_a + cert_b + ec_key, {"C", "CK"}},
      {"CRL and two certificates", crl + cert_a + cert_b, {"CR", "C"}},
      {"a PKCS#8 block is skipped", cert_a + pkcs8 + dsa_key, {"CK"}},
      {"two keys", rsa_key + "text\n" + ec_key, {"K", "K"}},
      {"nothing", "", {}},
      {"text only", "no blocks at all\n", {}},
  };
  for (const group_case& c : cases) {
    SCOPED_TRACE(c.what);
    bio_ptr in = reader(c.text);
    STACK_OF(X509_INFO)* list = PEM_X509_INFO_read_bio(in.get(), nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(shape(list), c.entries);
    EXPECT_EQ(ERR_peek_error(), 0u) << "the end of the stream is no error";
    free_list(list);
  }
}

// Reads a plain key and writes it in the traditional encrypted form, under the pass phrase "pw"
// given with its explicit length 2. The encryption uses a random IV, so two calls give different
// texts; a caller that wants to compare bytes must keep the one it got.
std::string encrypted(const std::string& key_text, const EVP_CIPHER* enc) {
  bio_ptr in = reader(key_text);
  pkey_ptr key(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr));
  bio_ptr out = writer();
  EXPECT_EQ(PEM_write_bio_PrivateKey_traditional(out.get(), key.get(), enc,
                                                 reinterpret_cast<unsigned char*>(const_cast<char*>("pw")), 2,
                                                 nullptr, nullptr),
            1);
  return written(out.get());
}

// Counts its calls through u, which must point to an int. Returning -1 reports failure, so a read
// that did ask for a pass phrase could not go on to decode the key.
int counting_callback(char*, int, int, void* u) {
  ++*static_cast<int*>(u);
  return -1;
}

// Encrypted keys stay encrypted, and are written back unchanged under their
// own block name and cipher.
TEST_F(PemBundleTest, EncryptedKeysAreKeptAndWrittenBack) {
  for (const std::string* key : {&rsa_key, &ec_key, &dsa_key}) {
    const std::string text = encrypted(*key, EVP_aes_128_cbc());
    // 11 is the length of "-----BEGIN ", so the label runs from there to the closing dashes. For
    // "RSA PRIVATE KEY" the dashes are found at 26, and 26 - 11 = 15 characters are taken. The
    // name only serves the trace.
    const std::string name = text.substr(11, text.find("-----\n", 11) - 11);
    SCOPED_TRACE(name);
    int calls = 0;
    bio_ptr in = reader(text + cert_a);
    STACK_OF(X509_INFO)* list = PEM_X509_INFO_read_bio(in.get(), nullptr, counting_callback, &calls);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(calls, 0) << "no pass phrase is asked for";
    ASSERT_EQ(shape(list), (std::vector<std::string>{"CE"}));
    X509_INFO* xi = sk_X509_INFO_value(list, 0);
    // The cipher recorded in the entry comes from the block's own header, which is what lets it be
    // written back later.
    EXPECT_EQ(EVP_CIPHER_nid(xi->cipher_info.cipher), NID_aes_128_cbc);
    EXPECT_GT(xi->encrypted_length, 0);

    bio_ptr no_cipher = writer();
    // An entry with a key that is still encrypted cannot be written without a cipher argument; the
    // call fails instead of putting out the certificate alone.
    EXPECT_EQ(PEM_X509_INFO_write_bio(no_cipher.get(), xi, nullptr, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PEM_R_CIPHER_IS_NULL);
    // Any cipher says "write encrypted"; the entry's own is written.
    bio_ptr out = writer();
    // Neither pass phrase nor callback is given, because the stored bytes are put out as they are.
    // Triple DES is passed on purpose: the comparison below would fail if it replaced AES-128-CBC
    // in the header.
    ASSERT_EQ(PEM_X509_INFO_write_bio(out.get(), xi, const_cast<EVP_CIPHER*>(EVP_des_ede3_cbc()), nullptr, 0,
                                      nullptr, nullptr),
              1);
    const std::string back = written(out.get());
    EXPECT_EQ(back.substr(0, text.size()), text) << "the key block, byte for byte";
    // rfind with position 0 can only match at the very start, so this is a "begins with" check:
    // the certificate follows the key directly.
    EXPECT_EQ(back.substr(text.size()).rfind("-----BEGIN CERTIFICATE-----\n", 0), 0u);
    bio_ptr check = reader(back);
    // With no callback, the last argument is taken as the pass phrase itself, a NUL-terminated
    // string.
    EXPECT_NE(pkey_ptr(PEM_read_bio_PrivateKey(check.get(), nullptr, nullptr, const_cast<char*>("pw"))), nullptr);
    free_list(list);
    // The refused write left its entry behind, and the next key's check of the newest reason must
    // not be met by it.
    ERR_clear_error();
  }
}

TEST_F(PemBundleTest, WritesKeysAndCertificates) {
  bio_ptr in = reader(rsa_key + cert_a + ec_key + cert_b + crl);
  STACK_OF(X509_INFO)* list = PEM_X509_INFO_read_bio(in.get(), nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  // The second key opens the second entry, as the first entry already has one; the certificate and
  // the CRL after it then fill that entry.
  ASSERT_EQ(shape(list), (std::vector<std::string>{"CK", "CRK"}));
  bio_ptr out = writer();
  ASSERT_EQ(PEM_X509_INFO_write_bio(out.get(), sk_X509_INFO_value(list, 0), nullptr, nullptr, 0, nullptr, nullptr), 1);
  // The comparison is exact, so the key must come out unencrypted, before its certificate and in
  // the same line layout as the input file.
  EXPECT_EQ(written(out.get()), rsa_key + cert_a);
  bio_ptr ec_out = writer();
  EXPECT_EQ(PEM_X509_INFO_write_bio(ec_out.get(), sk_X509_INFO_value(list, 1), nullptr, nullptr, 0, nullptr, nullptr),
            0)
      << "only RSA keys are written";
  free_list(list);
  bio_ptr crl_in = reader(crl + cert_b);
  list = PEM_X509_INFO_read_bio(crl_in.get(), nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  bio_ptr crl_out = writer();
  EXPECT_EQ(PEM_X509_INFO_write_bio(crl_out.get(), sk_X509_INFO_value(list, 0), nullptr, nullptr, 0, nullptr, nullptr),
            1);
  // The write still returns 1, so a caller gets no sign that the entry's CRL was left out.
  EXPECT_EQ(written(crl_out.get()).find("CRL"), std::string::npos) << "the CRL is not written";
  free_list(list);
}

// A failing read appends nothing: the caller's list keeps exactly its
// entries, whichever block fails.
TEST_F(PemBundleTest, FailuresLeaveTheCallersListAsItWas) {
  bio_ptr first = reader(cert_a + crl);
  STACK_OF(X509_INFO)* list = PEM_X509_INFO_read_bio(first.get(), nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(shape(list), (std::vector<std::string>{"CR"}));
  // The address is kept to show later that the entry is the same object and not an equal
  // replacement.
  const X509_INFO* kept = sk_X509_INFO_value(list, 0);

  std::string corrupt = cert_b;
  // find() gives the newline ending the begin line, so + 10 is the tenth character of the body.
  // '*' is outside the base64 alphabet.
  corrupt[corrupt.find('\n') + 10] = '*';
  // The armour and the base64 are well formed here, so the failure comes only when the body is
  // parsed as a certificate.
  std::string undecodable = "-----BEGIN CERTIFICATE-----\nMAMCAQE=\n-----END CERTIFICATE-----\n";
  // The header matters: the 64-character limit on body lines holds only after one, and without it
  // 70 characters would not be refused for their length.
  const std::string overlong = "-----BEGIN CERTIFICATE-----\nX-Note: a\n\n" + std::string(70, 'A') +
                               "\n-----END CERTIFICATE-----\n";
  // Every text starts with a good certificate, so an entry is already under way when the failure
  // comes. A reader that added entries to the caller's list as it went would be caught by the
  // count.
  const std::vector<std::pair<const char*, std::string>> failures = {
      {"bad base64 in the middle", cert_a + corrupt + cert_b},
      {"a body that is no certificate", cert_a + rsa_key + undecodable},
      {"a damaged last block", cert_a + "-----BEGIN CERTIFICATE-----\nAAAA\n"},
      // A failure that raises nothing of its own, after a stale "no start
      // line" entry.
      {"an over-long body line", cert_a + overlong},
      {"a CRL under an unknown cipher", cert_a + "-----BEGIN X509 CRL-----\nProc-Type: 4,ENCRYPTED\n"
                                                           "DEK-Info: NO-CIPHER,00\n\nAAAA\n-----END X509 CRL-----\n"},
  };
  for (const auto& [what, text] : failures) {
    SCOPED_TRACE(what);
    // A reader that took "no start line" as its sign of a normal end could be misled by this older
    // entry when the real failure adds none, and would then report success.
    ERR_put_error(ERR_LIB_PEM, PEM_F_GET_NAME, PEM_R_NO_START_LINE, "stale", 1);
    bio_ptr in = reader(text);
    EXPECT_EQ(PEM_X509_INFO_read_bio(in.get(), list, nullptr, nullptr), nullptr);
    ASSERT_EQ(sk_X509_INFO_num(list), 1);
    EXPECT_EQ(sk_X509_INFO_value(list, 0), kept);
    // The same text must also fail when the reader makes the list itself; the null result leaves
    // the test nothing to free.
    bio_ptr fresh = reader(text);
    EXPECT_EQ(PEM_X509_INFO_read_bio(fresh.get(), nullptr, nullptr, nullptr), nullptr);
    ERR_clear_error();
  }
  // A good read after the failures appends to the same list.
  bio_ptr ok_in = reader(cert_b + rsa_key);
  // On success the caller's own list is returned, so the single free_list() below covers both
  // names for it.
  EXPECT_EQ(PEM_X509_INFO_read_bio(ok_in.get(), list, nullptr, nullptr), list);
  EXPECT_EQ(shape(list), (std::vector<std::string>{"CR", "CK"}));
  free_list(list);
}

}  // namespace
