// The file and hashed-directory lookups, the file loaders and the default
// locations, over certtool's certificates and CRLs in a temporary folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "crypto/x509/x509_vfy_local.h"
#include "frame/interface_operations.h"
#include "frame/opener_data.h"
#include "platform/standin.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/crypto/pem/pem_test_util.h"
#include "tests/crypto/x509/certtool_fixtures.h"
#include "tests/crypto/x509/certtool_pki.h"
#include "tolvane/err.h"
#include "tolvane/sha.h"
#include "tolvane/x509_vfy.h"

namespace {

// One overload per type lets unique_ptr choose the right free function from the pointer's static
// type. A further type held in owned<T> needs its own overload here, or the code does not compile.
struct deleters {
  void operator()(X509* x) const { X509_free(x); }
  void operator()(X509_CRL* x) const { X509_CRL_free(x); }
  void operator()(X509_NAME* n) const { X509_NAME_free(n); }
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
template <class T>
using owned = std::unique_ptr<T, deleters>;

// The path part of the errors expected below. The file loaders and the file control report the
// first one, the directory lookup the second, so a test also proves which lookup raised the error.
constexpr const char* lookup_file_path = "crypto/x509/by_file";
constexpr const char* lookup_dir_path = "crypto/x509/by_dir";

// An empty fixture directory name stands for a missing certtool. The tests that use fixtures put
// this line first, before they build any path from fixture_dir().
#define REQUIRE_CERTTOOL() QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool")

// d2i_X509 moves the pointer it is given past what it has read, so it gets the local p and the
// caller's bytes stay as they are. Input that does not decode gives a null owner.
owned<X509> cert_of(const x509_test::bytes& der) {
  const unsigned char* p = der.data();
  return owned<X509>(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

owned<X509_CRL> crl_of(const x509_test::bytes& der) {
  const unsigned char* p = der.data();
  return owned<X509_CRL>(d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size())));
}

// Builds the file name that the directory lookup searches for: the hash padded to eight hex
// digits, a dot, the kind and the number. CRLs have the kind "r", so a hash of 0x1a2b3c with
// number 0 gives "001a2b3c.r0".
std::string hash_name(X509_NAME* name, const char* kind, int n) {
  char text[32];
  std::snprintf(text, sizeof text, "%08lx.%s%d", X509_NAME_hash(name), kind, n);
  return text;
}

// Gives each test a folder of its own that is reachable under two names: the host path, through
// which the test writes its files, and the QZLOOK: assign, through which the library opens them.
// It also gives each test a fresh store.
class LookupFilesTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/qz_lookup_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    standin_set_assign("QZLOOK", folder_.c_str());
    store_.reset(X509_STORE_new());
    ASSERT_NE(store_, nullptr);
    // The tests compare ERR_peek_error() with 0 without clearing the queue first, so nothing
    // raised during the setup may stay in it.
    ERR_clear_error();
  }
  void TearDown() override {
    // The store has to go before the base class closes down. Left to the member's destructor, it
    // would be freed only after OpenerTest::TearDown().
    store_.reset();
    // Reset for every test, so that a location set by one test cannot steer the default paths of
    // the next.
    standin_set_var("SSL_CERT_DIR", nullptr);
    standin_set_var("SSL_CERT_FILE", nullptr);
    std::system(("rm -rf " + folder_).c_str());
    OpenerTest::TearDown();
  }

  // The two names of one file: "ca.der" is written as folder_ + "/ca.der" and then loaded as
  // "QZLOOK:ca.der". A path handed to a lookup has to come from amiga(), a path handed to the
  // write helpers from host().
  std::string host(const std::string& name) const { return folder_ + "/" + name; }
  static std::string amiga(const std::string& name) { return "QZLOOK:" + name; }
  // A failing ASSERT_TRUE returns from this helper only: the failure is recorded, but the calling
  // test goes on.
  void mkdir(const std::string& name) const { ASSERT_TRUE(x509_test::run_quiet("mkdir -p " + host(name))); }

  // A certtool fixture as PEM text (certtool writes PEM only).
  static std::string pem_of(const std::string& path) {
    const x509_test::bytes b = x509_test::read_bytes(path);
    return std::string(b.begin(), b.end());
  }
  // fixture_dir() is joined without a slash, unlike the dir of a certtool_set, which gets one
  // wherever a path is built from it.
  static std::string ca_pem(const std::string& kind) { return pem_of(x509_test::fixture_dir() + kind + "-ca.pem"); }

  // The number of certificates and CRLs held in the store. Comparing it with a loader's return
  // value tells what was read from what was new.
  int objects() const { return sk_X509_OBJECT_num(X509_STORE_get0_objects(store_.get())); }

  X509_LOOKUP* file_lookup() { return X509_STORE_add_lookup(store_.get(), X509_LOOKUP_file()); }
  // Adding a method that the store already has gives back the existing lookup. The directory tests
  // rely on this to reach the lookup that X509_STORE_load_locations set up, together with its
  // directories.
  X509_LOOKUP* dir_lookup() { return X509_STORE_add_lookup(store_.get(), X509_LOOKUP_hash_dir()); }

  // Host path without a trailing slash. It is empty until mkdtemp has succeeded.
  std::string folder_;
  // Owns the lookups added to it, so the X509_LOOKUP pointers in the tests are never freed on
  // their own and must not outlive it.
  owned<X509_STORE> store_;
};

TEST_F(LookupFilesTest, DefaultLocationsAndTheirVariables) {
  EXPECT_STREQ(X509_get_default_private_dir(), "Quorza:private");
  EXPECT_STREQ(X509_get_default_cert_area(), "Quorza:");
  EXPECT_STREQ(X509_get_default_cert_dir(), "Quorza:certs");
  EXPECT_STREQ(X509_get_default_cert_file(), "Quorza:cert.pem");
  EXPECT_STREQ(X509_get_default_cert_dir_env(), "SSL_CERT_DIR");
  EXPECT_STREQ(X509_get_default_cert_file_env(), "SSL_CERT_FILE");
  EXPECT_STREQ(X509_LOOKUP_file()->name, "Load file into cache");
  EXPECT_STREQ(X509_LOOKUP_hash_dir()->name, "Load certs from files in a directory");
}

// The file names follow the name hash: SHA-1 over the canonical encoding,
// the first four bytes read as a little-endian number. A name whose text
// differs only in case and spacing has the same canonical form.
TEST_F(LookupFilesTest, FileNamesAreTheLittleEndianHashOfTheCanonicalName) {
  owned<X509_NAME> name(X509_NAME_new());
  // The length -1 takes the text up to its NUL, the position -1 appends, and the set 0 opens a new
  // RDN.
  ASSERT_EQ(X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>("  Quorza   TEST ca "), -1, -1, 0),
            1);
  // SET { SEQUENCE { 2.5.4.3, UTF8String "quorza test ca" } }
  std::vector<unsigned char> canon = {0x31, 0x17, 0x30, 0x15, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0c, 0x0e};
  // Appends the 14 characters that the last length byte, 0x0e, announces. With their tag and
  // length they make 16 bytes, the OID adds 5, which gives 0x15 for the SEQUENCE, and its own
  // header brings the SET to 0x17.
  for (char c : std::string("quorza test ca")) canon.push_back(static_cast<unsigned char>(c));
  unsigned char md[SHA_DIGEST_LENGTH];
  SHA1(canon.data(), canon.size(), md);
  // The top byte is widened before the shift: as an int, a value from 0x80 up would reach the sign
  // bit and spoil the upper half of a 64-bit long. Digest bytes 12 34 56 78 give 0x78563412.
  const unsigned long expected = md[0] | (md[1] << 8) | (md[2] << 16) | (static_cast<unsigned long>(md[3]) << 24);
  EXPECT_EQ(X509_NAME_hash(name.get()), expected);
  char text[16];
  // Printing the bytes from the fourth down to the first must give the same digits as %08lx of the
  // number: 12 34 56 78 becomes "78563412.0".
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x.0", md[3], md[2], md[1], md[0]);
  EXPECT_EQ(hash_name(name.get(), "", 0), text);
}

TEST_F(LookupFilesTest, PemBundlesGiveTheirCountAndEndCleanly) {
  REQUIRE_CERTTOOL();
  const qz_test::certtool_set set = qz_test::certtool_pki("rsa");
  ASSERT_FALSE(set.dir.empty());
  const std::string bundle = pem_of(set.dir + "/revoked.pem");  // three leaves, one subject
  x509_test::write_text(host("three.pem"), bundle);
  x509_test::write_text(host("two.pem"), ca_pem("rsa") + ca_pem("ecdsa") + "trailing words\n");
  x509_test::write_text(host("none.pem"), "no block here\n");
  X509_LOOKUP* lu = file_lookup();
  ASSERT_NE(lu, nullptr);

  EXPECT_EQ(X509_load_cert_file(lu, amiga("three.pem").c_str(), X509_FILETYPE_PEM), 3);
  // The loader learns of the end of a PEM file from a read that finds no further start line. Once
  // a certificate has been read this is a normal end, so the error of that last read must not stay
  // in the queue.
  EXPECT_EQ(ERR_peek_error(), 0u);
  // All three stay although they share a subject: an equal name alone does not make a certificate
  // a duplicate.
  EXPECT_EQ(objects(), 3);
  // Loading again adds nothing new, yet counts what it read.
  EXPECT_EQ(X509_load_cert_file(lu, amiga("three.pem").c_str(), X509_FILETYPE_PEM), 3);
  EXPECT_EQ(objects(), 3);

  // The words after the second block hold no start line, so they count as the end of the file and
  // not as damage.
  EXPECT_EQ(X509_load_cert_file(lu, amiga("two.pem").c_str(), X509_FILETYPE_PEM), 2);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(objects(), 5);

  // The same missing start line is a failure when it comes at the very first read: the result is 0
  // and the error stays.
  EXPECT_EQ(X509_load_cert_file(lu, amiga("none.pem").c_str(), X509_FILETYPE_PEM), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_X509, X509_F_X509_LOAD_CERT_FILE, ERR_R_PEM_LIB, lookup_file_path}));
}

// An earlier "no start line" of someone else's read does not make a failed
// read look like the end of the file.
TEST_F(LookupFilesTest, ADamagedLastBlockGivesItsError) {
  REQUIRE_CERTTOOL();
  std::string damaged = ca_pem("ed25519");
  // The fifth character of the first base64 line. The BEGIN line stays whole, so the block is
  // found, but '*' is no base64 character and its body cannot be decoded.
  const size_t body = damaged.find('\n') + 5;
  damaged[body] = '*';
  damaged[body + 1] = '*';
  x509_test::write_text(host("damaged.pem"), ca_pem("rsa") + damaged);
  X509_LOOKUP* lu = file_lookup();
  // If the loader went by this older entry, it would take the damaged block for the end of the
  // file and return 1 for the rsa certificate.
  ERR_put_error(ERR_LIB_PEM, PEM_F_GET_NAME, PEM_R_NO_START_LINE, "earlier", 1);
  EXPECT_EQ(X509_load_cert_file(lu, amiga("damaged.pem").c_str(), X509_FILETYPE_PEM), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_X509, X509_F_X509_LOAD_CERT_FILE, ERR_R_PEM_LIB, lookup_file_path}));
  EXPECT_EQ(objects(), 1);  // what came before the damage stays
}

TEST_F(LookupFilesTest, DerFilesAndFailures) {
  REQUIRE_CERTTOOL();
  const qz_test::certtool_set set = qz_test::certtool_pki("p256");
  ASSERT_FALSE(set.dir.empty());
  x509_test::write_bytes(host("ca.der"), x509_test::fixture("rsa", "ca"));
  x509_test::write_bytes(host("crl.der"), set.crl);
  x509_test::write_text(host("junk.der"), "not DER");
  X509_LOOKUP* lu = file_lookup();

  // A DER file holds a single object, so success is always 1 here, while the PEM loads return a
  // count.
  EXPECT_EQ(X509_load_cert_file(lu, amiga("ca.der").c_str(), X509_FILETYPE_ASN1), 1);
  EXPECT_EQ(X509_load_crl_file(lu, amiga("crl.der").c_str(), X509_FILETYPE_ASN1), 1);
  EXPECT_EQ(X509_load_cert_crl_file(lu, amiga("ca.der").c_str(), X509_FILETYPE_ASN1), 1);
  EXPECT_EQ(X509_LOOKUP_ctrl(lu, X509_L_FILE_LOAD, amiga("ca.der").c_str(), X509_FILETYPE_ASN1, nullptr), 1);
  // Four loads but two objects, one certificate and one CRL: the second and third load of ca.der
  // succeed without adding anything.
  EXPECT_EQ(objects(), 2);

  // One failing load: the file and type passed in, and the function and reason expected in the
  // error. The crl flag picks the loader, so one file can be tried through both.
  struct failure {
    const char* file;
    int type;
    int func;
    int reason;
    bool crl;
  };
  // The type 7 is paired with a good certificate, so only the type can be the cause of that
  // failure. The absent files fail on opening, before any PEM is read, hence the system reason.
  const failure cases[] = {
      {"junk.der", X509_FILETYPE_ASN1, X509_F_X509_LOAD_CERT_FILE, ERR_R_ASN1_LIB, false},
      {"junk.der", X509_FILETYPE_ASN1, X509_F_X509_LOAD_CRL_FILE, ERR_R_ASN1_LIB, true},
      {"ca.der", 7, X509_F_X509_LOAD_CERT_FILE, X509_R_BAD_X509_FILETYPE, false},
      {"absent.pem", X509_FILETYPE_PEM, X509_F_X509_LOAD_CERT_FILE, ERR_R_SYS_LIB, false},
      {"absent.pem", X509_FILETYPE_PEM, X509_F_X509_LOAD_CRL_FILE, ERR_R_SYS_LIB, true},
  };
  for (const failure& c : cases) {
    // Each case starts with an empty queue, so that the error checked below belongs to its own
    // load.
    ERR_clear_error();
    const std::string path = amiga(c.file);
    EXPECT_EQ(c.crl ? X509_load_crl_file(lu, path.c_str(), c.type) : X509_load_cert_file(lu, path.c_str(), c.type),
              0)
        << c.file;
    EXPECT_EQ(qz_test::last_raised_error(), (qz_test::raised_error{ERR_LIB_X509, c.func, c.reason, lookup_file_path}))
        << c.file;
  }
  // The file lookup answers only its own command: adding a directory is refused even though the
  // path names a loadable file.
  EXPECT_EQ(X509_LOOKUP_ctrl(lu, X509_L_ADD_DIR, amiga("ca.der").c_str(), X509_FILETYPE_ASN1, nullptr), 0);
}

TEST_F(LookupFilesTest, CertificatesAndCrlsOfOnePemFile) {
  REQUIRE_CERTTOOL();
  const qz_test::certtool_set set = qz_test::certtool_pki("ed25519");
  ASSERT_FALSE(set.dir.empty());
  // The set's CRL comes as DER. It is decoded and written again as PEM so that it can stand behind
  // the CA certificate in one file.
  owned<X509_CRL> crl = crl_of(set.crl);
  ASSERT_NE(crl, nullptr);
  pem_test::bio_ptr out = pem_test::writer();
  ASSERT_EQ(PEM_write_bio_X509_CRL(out.get(), crl.get()), 1);
  x509_test::write_text(host("both.pem"), pem_of(set.dir + "/ca.pem") + pem_test::written(out.get()));
  x509_test::write_text(host("none.pem"), "nothing\n");
  X509_LOOKUP* lu = file_lookup();

  EXPECT_EQ(X509_load_cert_crl_file(lu, amiga("both.pem").c_str(), X509_FILETYPE_PEM), 2);
  EXPECT_EQ(objects(), 2);
  // A file without any block has its own reason here, while X509_load_cert_file reports the PEM
  // library for the same case.
  EXPECT_EQ(X509_load_cert_crl_file(lu, amiga("none.pem").c_str(), X509_FILETYPE_PEM), 0);
  EXPECT_EQ(qz_test::last_raised_error(), (qz_test::raised_error{ERR_LIB_X509, X509_F_X509_LOAD_CERT_CRL_FILE,
                                                                  X509_R_NO_CERTIFICATE_OR_CRL_FOUND, lookup_file_path}));
  ERR_clear_error();
  EXPECT_EQ(X509_load_cert_crl_file(lu, amiga("absent.pem").c_str(), X509_FILETYPE_PEM), 0);
  EXPECT_EQ(qz_test::last_raised_error(), (qz_test::raised_error{ERR_LIB_X509, X509_F_X509_LOAD_CERT_CRL_FILE,
                                                                  ERR_R_SYS_LIB, lookup_file_path}));
  // The control loads PEM with certificates and CRLs alike.
  owned<X509_STORE> other(X509_STORE_new());
  EXPECT_EQ(X509_STORE_load_locations(other.get(), amiga("both.pem").c_str(), nullptr), 1);
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(other.get())), 2);
}

TEST_F(LookupFilesTest, LoadLocationsNeedsSomethingToLoad) {
  EXPECT_EQ(X509_STORE_load_locations(store_.get(), nullptr, nullptr), 0);
  // With neither a file nor a directory the call fails before it adds a lookup, so the store is
  // left untouched.
  EXPECT_EQ(sk_X509_LOOKUP_num(store_->get_cert_methods), 0);
  EXPECT_EQ(X509_STORE_load_locations(store_.get(), amiga("absent.pem").c_str(), nullptr), 0);
  EXPECT_EQ(X509_STORE_load_locations(store_.get(), nullptr, ""), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_X509, X509_F_ADD_CERT_DIR, X509_R_INVALID_DIRECTORY, lookup_dir_path}));
}

// The fixture CAs share one subject: numbered files of one hash, with a gap.
TEST_F(LookupFilesTest, HashedDirectoryStopsAtTheFirstMissingNumber) {
  REQUIRE_CERTTOOL();
  owned<X509> rsa = cert_of(x509_test::fixture("rsa", "ca"));
  // Points into rsa, which therefore has to live as long as the name is used for file names and
  // queries.
  X509_NAME* subject = X509_get_subject_name(rsa.get());
  // Folder "a" stays empty, so every hit below also proves that the search goes on to the next
  // directory of the list.
  mkdir("a");
  mkdir("b");
  x509_test::write_bytes(host("b/" + hash_name(subject, "", 0)), x509_test::fixture("rsa", "ca"));
  x509_test::write_text(host("b/" + hash_name(subject, "", 1)), ca_pem("ecdsa"));
  x509_test::write_text(host("b/" + hash_name(subject, "", 3)), ca_pem("ed25519"));
  // Listed directories are read as PEM: the DER file number 0 fails to load
  // and ends the scan.
  ASSERT_EQ(X509_STORE_load_locations(store_.get(), nullptr, (amiga("a") + ";;" + amiga("b") + ";" + amiga("a")).c_str()),
            1);
  // This is the lookup that the call above created. Its list held an empty part and named "a"
  // twice, and neither made it fail.
  X509_LOOKUP* lu = dir_lookup();
  X509_OBJECT found{};
  EXPECT_EQ(X509_LOOKUP_by_subject(lu, X509_LU_X509, subject, &found), 0);
  // Files 1 and 3 are valid PEM, yet neither was loaded: the scan does not skip a number that it
  // cannot read.
  EXPECT_EQ(objects(), 0);

  owned<X509_STORE> der_store(X509_STORE_new());
  X509_LOOKUP* der = X509_STORE_add_lookup(der_store.get(), X509_LOOKUP_hash_dir());
  // The file type is kept with the directories, so the same files read as DER now give number 0
  // and fail at number 1.
  ASSERT_EQ(X509_LOOKUP_ctrl(der, X509_L_ADD_DIR, (amiga("a") + ";" + amiga("b")).c_str(), X509_FILETYPE_ASN1, nullptr),
            1);
  EXPECT_EQ(X509_LOOKUP_by_subject(der, X509_LU_X509, subject, &found), 1);
  EXPECT_EQ(found.type, X509_LU_X509);
  EXPECT_EQ(X509_cmp(found.data.x509, rsa.get()), 0);
  // Number 1 is PEM, so the DER scan stops there; 3 lies behind the gap.
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(der_store.get())), 1);
  // The queue has not been cleared since the setup, so neither the files that failed to load nor
  // the missing numbers left an error behind, in either store.
  EXPECT_EQ(ERR_peek_error(), 0u);

  // All PEM: 0 and 1 are read, 3 stays hidden behind the missing 2.
  x509_test::write_text(host("b/" + hash_name(subject, "", 0)), ca_pem("rsa"));
  // The first store now finds what it missed before: a certificate query starts again at number 0
  // each time, while the CRL queries tested below go on from where they stopped.
  EXPECT_EQ(X509_LOOKUP_by_subject(lu, X509_LU_X509, subject, &found), 1);
  EXPECT_EQ(objects(), 2);

  EXPECT_EQ(X509_LOOKUP_by_subject(lu, X509_LU_NONE, subject, &found), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_X509, X509_F_GET_CERT_BY_SUBJECT, X509_R_WRONG_LOOKUP_TYPE, lookup_dir_path}));
  EXPECT_EQ(X509_LOOKUP_by_subject(lu, X509_LU_X509, nullptr, &found), 0);
}

// A certtool set comes with one CRL. Reading numbered CRL files needs several from one issuer,
// since only these share a hash, so this fixture has certtool sign more of them.
class CrlDirectoryTest : public LookupFilesTest {
 protected:
  // A further CRL of the set's CA, told apart by its number.
  static x509_test::bytes make_crl(const qz_test::certtool_set& set, const std::string& dir, int number) {
    // The number is part of both file names as well as of the CRL itself, so calls with different
    // numbers do not overwrite each other's files. On failure the result is empty, which callers
    // must check before writing it out.
    const std::string tmpl = dir + "/crl" + std::to_string(number) + ".tmpl";
    const std::string out = dir + "/crl" + std::to_string(number) + ".der";
    x509_test::write_text(tmpl, "crl_next_update = 30\ncrl_number = " + std::to_string(number) + "\n");
    if (!x509_test::run_quiet("certtool --generate-crl --load-ca-privkey " + set.dir + "/ca.key --load-ca-certificate " +
                              set.dir + "/ca.pem --template " + tmpl + " --outder --outfile " + out))
      return {};
    return x509_test::read_bytes(out);
  }
};

// CRL files are read from where the last query of that hash stopped: new
// files are found, old ones are not read again.
TEST_F(CrlDirectoryTest, CrlFilesAreReadIncrementally) {
  REQUIRE_CERTTOOL();
  const qz_test::certtool_set set = qz_test::certtool_pki("rsa");
  ASSERT_FALSE(set.dir.empty());
  // Only "crls" is given to the lookup. "work" takes the templates and the output of certtool.
  mkdir("crls");
  mkdir("work");
  const x509_test::bytes crl8 = make_crl(set, host("work"), 8);
  const x509_test::bytes crl9 = make_crl(set, host("work"), 9);
  ASSERT_FALSE(crl8.empty());
  ASSERT_FALSE(crl9.empty());
  owned<X509_CRL> first = crl_of(set.crl);
  // Points into first, which has to stay alive through both queries.
  X509_NAME* issuer = X509_CRL_get_issuer(first.get());
  x509_test::write_bytes(host("crls/" + hash_name(issuer, "r", 0)), set.crl);
  x509_test::write_bytes(host("crls/" + hash_name(issuer, "r", 1)), crl8);
  X509_LOOKUP* lu = dir_lookup();
  ASSERT_EQ(X509_LOOKUP_ctrl(lu, X509_L_ADD_DIR, amiga("crls").c_str(), X509_FILETYPE_ASN1, nullptr), 1);
  X509_OBJECT found{};
  EXPECT_EQ(X509_LOOKUP_by_subject(lu, X509_LU_CRL, issuer, &found), 1);
  EXPECT_EQ(found.type, X509_LU_CRL);
  // One query loads every consecutive file, here 0 and 1, although it hands back a single CRL.
  EXPECT_EQ(objects(), 2);

  // Were 0 and 1 read again, their junk would end the scan before 2.
  x509_test::write_text(host("crls/" + hash_name(issuer, "r", 0)), "junk");
  x509_test::write_text(host("crls/" + hash_name(issuer, "r", 1)), "junk");
  x509_test::write_bytes(host("crls/" + hash_name(issuer, "r", 2)), crl9);
  EXPECT_EQ(X509_LOOKUP_by_subject(lu, X509_LU_CRL, issuer, &found), 1);
  // The two CRLs loaded earlier are still in the store although their files now hold junk. Only
  // number 2 was added.
  EXPECT_EQ(objects(), 3);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(CrlDirectoryTest, TasksQueryOneDirectoryAtOnce) {
  REQUIRE_CERTTOOL();
  std::vector<qz_test::certtool_set> sets;
  for (const char* kind : {"rsa", "p256", "ed25519"}) sets.push_back(qz_test::certtool_pki(kind));
  mkdir("crls");
  std::vector<owned<X509_CRL>> crls;
  for (const auto& set : sets) {
    ASSERT_FALSE(set.dir.empty());
    crls.push_back(crl_of(set.crl));
    // The three CAs need different subjects. Equal ones would give one file name, each CRL would
    // replace the one before, and the count of 3 at the end would not be reached.
    x509_test::write_bytes(host("crls/" + hash_name(X509_CRL_get_issuer(crls.back().get()), "r", 0)), set.crl);
  }
  X509_LOOKUP* lu = dir_lookup();
  ASSERT_EQ(X509_LOOKUP_ctrl(lu, X509_L_ADD_DIR, amiga("crls").c_str(), X509_FILETYPE_ASN1, nullptr), 1);
  std::atomic<int> failures{0};
  // Fetched on the test's own thread and handed to each task, which enters it through
  // opener_data_scope before its first library call.
  const void* base = opener().base();
  std::vector<std::thread> tasks;
  for (int t = 0; t < 6; ++t) {
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference, which holds because all tasks are joined before these variables go out of scope.
    tasks.emplace_back([&, t] {
      frame::opener_data_scope scope(base);
      for (int i = 0; i < 20; ++i) {
        X509_OBJECT found{};
        // The offset t spreads the tasks over the issuers: task 0 asks for 0, 1, 2 and task 1 for
        // 1, 2, 0, while tasks 0 and 3 ask for the same one. Different and equal hashes are thus
        // queried side by side.
        if (X509_LOOKUP_by_subject(lu, X509_LU_CRL, X509_CRL_get_issuer(crls[(t + i) % 3].get()), &found) != 1)
          ++failures;
      }
      // Has to run on the task itself and before scope ends, as it gives up what the library keeps
      // for this thread.
      TOLVANE_thread_stop();
    });
  }
  for (auto& task : tasks) task.join();
  EXPECT_EQ(failures.load(), 0);
  // In 120 queries each CRL was added exactly once, even where several tasks met its hash for the
  // first time together.
  EXPECT_EQ(objects(), 3);
}

TEST_F(LookupFilesTest, DefaultPathsComeFromQuorzaOrTheVariables) {
  REQUIRE_CERTTOOL();
  owned<X509> rsa = cert_of(x509_test::fixture("rsa", "ca"));
  owned<X509> leaf = cert_of(x509_test::fixture("rsa", "leaf"));
  X509_NAME* ca_subject = X509_get_subject_name(rsa.get());
  X509_NAME* leaf_subject = X509_get_subject_name(leaf.get());
  // The built-in defaults "Quorza:cert.pem" and "Quorza:certs" now lead to cert.pem and certs in
  // the test's folder.
  standin_set_assign("Quorza", folder_.c_str());
  standin_set_var("SSL_CERT_DIR", nullptr);
  standin_set_var("SSL_CERT_FILE", nullptr);
  // Nothing there yet: still no failure, and no error left.
  EXPECT_EQ(X509_STORE_set_default_paths(store_.get()), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);

  mkdir("certs");
  x509_test::write_text(host("cert.pem"), ca_pem("ecdsa"));
  x509_test::write_text(host("certs/" + hash_name(ca_subject, "", 0)), ca_pem("rsa"));
  owned<X509_STORE> defaults(X509_STORE_new());
  EXPECT_EQ(X509_STORE_set_default_paths(defaults.get()), 1);
  // Only cert.pem is read at once. The directory is merely noted, and its certificate comes in
  // with the query below, which brings the count to 2.
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(defaults.get())), 1);
  X509_OBJECT found{};
  EXPECT_EQ(X509_LOOKUP_by_subject(X509_STORE_add_lookup(defaults.get(), X509_LOOKUP_hash_dir()), X509_LU_X509,
                                   ca_subject, &found),
            1);
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(defaults.get())), 2);

  // The variables name a file and several directories; a task reads them
  // once it has its context.
  const TagItem none[] = {{TAG_DONE, 0}};
  ASSERT_EQ(task_context_init_taglist(opener().interface(), none), 0u);
  // Undoes the task context on every way out, including the early return of a failed ASSERT. It is
  // declared before from_vars, so that store is freed while the context still exists.
  struct context_cleanup {
    qz_test::opener_copy& o;
    ~context_cleanup() { task_context_cleanup_taglist(o.interface(), nullptr); }
  } cleanup{opener()};
  mkdir("one");
  mkdir("two");
  x509_test::write_text(host("bundle.pem"), ca_pem("ed25519") + ca_pem("dsa"));
  x509_test::write_text(host("two/" + hash_name(leaf_subject, "", 0)), pem_of(x509_test::fixture_dir() + "rsa-leaf.pem"));
  standin_set_var("SSL_CERT_FILE", amiga("bundle.pem").c_str());
  standin_set_var("SSL_CERT_DIR", (amiga("one") + ";" + amiga("two")).c_str());
  owned<X509_STORE> from_vars(X509_STORE_new());
  EXPECT_EQ(X509_STORE_set_default_paths(from_vars.get()), 1);
  // Both are from bundle.pem. The leaf in "two" is not read until it is asked for.
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(from_vars.get())), 2);
  X509_LOOKUP* lu = X509_STORE_add_lookup(from_vars.get(), X509_LOOKUP_hash_dir());
  EXPECT_EQ(X509_LOOKUP_by_subject(lu, X509_LU_X509, leaf_subject, &found), 1);
  EXPECT_EQ(X509_cmp(found.data.x509, leaf.get()), 0);

  // The controls alone report the missing defaults.
  standin_set_var("SSL_CERT_FILE", amiga("absent.pem").c_str());
  // A null path with the default type makes the control look up the default location itself.
  // Unlike X509_STORE_set_default_paths, it passes the failure on.
  EXPECT_EQ(X509_LOOKUP_ctrl(file_lookup(), X509_L_FILE_LOAD, nullptr, X509_FILETYPE_DEFAULT, nullptr), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_X509, X509_F_BY_FILE_CTRL, X509_R_LOADING_DEFAULTS, lookup_file_path}));
  // A list of nothing but separators names no directory, yet the control accepts it.
  standin_set_var("SSL_CERT_DIR", ";;");
  EXPECT_EQ(X509_LOOKUP_ctrl(dir_lookup(), X509_L_ADD_DIR, nullptr, X509_FILETYPE_DEFAULT, nullptr), 1);
  standin_set_var("SSL_CERT_DIR", "");
  EXPECT_EQ(X509_LOOKUP_ctrl(dir_lookup(), X509_L_ADD_DIR, nullptr, X509_FILETYPE_DEFAULT, nullptr), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_X509, X509_F_DIR_CTRL, X509_R_LOADING_CERT_DIR, lookup_dir_path}));
}

}  // namespace
