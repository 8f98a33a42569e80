// The file loader over real files: DER objects, URI forms, directories and
// the loader's controls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "store_files.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"
#include "tolvane/store.h"
#include "tolvane/x509.h"

namespace {

// Gives each test its own temporary folder, reachable as QZSTORE:name in store URIs, and removes
// it with its files afterwards.
class FileLoaderTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ERR_load_STORE_strings();
    // mkdtemp overwrites the X characters in place, so this must be a writable array, and the path
    // is known only after the call.
    char pattern[] = "/tmp/qz_store_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    standin_set_assign("QZSTORE", folder_.c_str());
  }
  void TearDown() override {
    // The folder goes before the base fixture is torn down, and leftover errors are cleared so
    // they don't reach the next test.
    std::system(("rm -rf " + folder_).c_str());
    ERR_clear_error();
    OpenerTest::TearDown();
  }
  void put(const char* name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before a
    // store opens the file. Binary mode keeps DER bytes unchanged.
    std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string folder_;
};

// Empties the error queue, oldest first, so back() is the newest reason and a second call starts
// from nothing.
std::vector<int> reasons() {
  std::vector<int> out;
  while (unsigned long code = ERR_get_error()) out.push_back(ERR_GET_REASON(code));
  return out;
}

TEST_F(FileLoaderTest, ADerPublicKeyLoadsOnceThenTheFileEnds) {
  put("spki.der", store_files::ec_p256_spki);
  TOLV_STORE_CTX* ctx = TOLV_STORE_open("QZSTORE:spki.der", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  TOLV_STORE_INFO* info = TOLV_STORE_load(ctx);
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(TOLV_STORE_INFO_get_type(info), TOLV_STORE_INFO_PKEY);
  // get1 hands out a reference of its own, so the key is freed separately from the info.
  EVP_PKEY* key = TOLV_STORE_INFO_get1_PKEY(info);
  EXPECT_EQ(EVP_PKEY_id(key), 408);
  unsigned char* der = nullptr;
  // With a null pointer i2d_PUBKEY allocates the buffer, which the test must free. Encoding the
  // key again must give the file's exact bytes.
  const int length = i2d_PUBKEY(key, &der);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(der), static_cast<size_t>(length)), store_files::ec_p256_spki);
  CRYPTO_free(der, "loader_file_test", __LINE__);
  EVP_PKEY_free(key);
  TOLV_STORE_INFO_free(info);
  // Null alone could mean the end or a failure. The end of the file set and no error tell that it
  // is the end.
  EXPECT_EQ(TOLV_STORE_load(ctx), nullptr);
  EXPECT_NE(TOLV_STORE_eof(ctx), 0);
  EXPECT_EQ(TOLV_STORE_error(ctx), 0);
  EXPECT_EQ(TOLV_STORE_close(ctx), 1);
}

// No PEM name: every key type tries the object, and only EC's decodes it.
TEST_F(FileLoaderTest, ADerPrivateKeyIsFoundByItsType) {
  put("key.der", store_files::ec_p256_sec1);
  TOLV_STORE_CTX* ctx = TOLV_STORE_open("QZSTORE:key.der", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  TOLV_STORE_INFO* info = TOLV_STORE_load(ctx);
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(TOLV_STORE_INFO_get_type(info), TOLV_STORE_INFO_PKEY);
  // get0 only lends the key: it is not freed here and must not be used after the info is gone.
  EXPECT_EQ(EVP_PKEY_id(TOLV_STORE_INFO_get0_PKEY(info)), 408);
  EXPECT_EQ(EVP_PKEY_bits(TOLV_STORE_INFO_get0_PKEY(info)), 256);
  TOLV_STORE_INFO_free(info);
  EXPECT_EQ(TOLV_STORE_error(ctx), 0);
  TOLV_STORE_close(ctx);
}

TEST_F(FileLoaderTest, NamedCurveParametersLoadAsParameters) {
  put("params.der", store_files::p256_params);
  TOLV_STORE_CTX* ctx = TOLV_STORE_open("QZSTORE:params.der", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  TOLV_STORE_INFO* info = TOLV_STORE_load(ctx);
  ASSERT_NE(info, nullptr);
  // A file with only curve parameters has its own info type, so it isn't mistaken for a key,
  // although the id is the same 408.
  EXPECT_EQ(TOLV_STORE_INFO_get_type(info), TOLV_STORE_INFO_PARAMS);
  EXPECT_EQ(EVP_PKEY_id(TOLV_STORE_INFO_get0_PARAMS(info)), 408);
  TOLV_STORE_INFO_free(info);
  TOLV_STORE_close(ctx);
}

// Certificates are decoded by the X.509 family.
TEST_F(FileLoaderTest, CertificatesAreDelivered) {
  put("cert.der", store_files::ec_p256_cert);
  TOLV_STORE_CTX* ctx = TOLV_STORE_open("QZSTORE:cert.der", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  TOLV_STORE_INFO* info = TOLV_STORE_load(ctx);
  ASSERT_NE(info, nullptr);
  // The file carries no label, so the type has to come from the bytes themselves.
  EXPECT_EQ(TOLV_STORE_INFO_get_type(info), TOLV_STORE_INFO_CERT);
  TOLV_STORE_INFO_free(info);
  TOLV_STORE_close(ctx);
}

// A PEM file's blocks load one by one in file order, text between them
// skipped, until the file ends.
TEST_F(FileLoaderTest, PemBlocksLoadInFileOrder) {
  // The PEM text is built in memory from the DER samples, so the blocks match the objects used by
  // the other tests.
  BIO* text = BIO_new(BIO_s_mem());
  BIO_puts(text, "A certificate and its key.\n");
  const auto* cert = reinterpret_cast<const unsigned char*>(store_files::ec_p256_cert.data());
  const auto* spki = reinterpret_cast<const unsigned char*>(store_files::ec_p256_spki.data());
  ASSERT_GT(PEM_write_bio(text, "CERTIFICATE", "", cert, static_cast<long>(store_files::ec_p256_cert.size())), 0);
  ASSERT_GT(PEM_write_bio(text, "PUBLIC KEY", "", spki, static_cast<long>(store_files::ec_p256_spki.size())), 0);
  BUF_MEM* m = nullptr;
  // The BIO keeps ownership of this buffer, so its bytes are copied to the file before the BIO is
  // freed.
  BIO_get_mem_ptr(text, &m);
  put("pair.pem", std::string(m->data, m->length));
  BIO_free(text);
  TOLV_STORE_CTX* ctx = TOLV_STORE_open("QZSTORE:pair.pem", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  std::vector<int> types;
  // Each info belongs to the caller and is freed in the loop. The loop also stops on a failure, so
  // the error and end states are checked after it.
  while (TOLV_STORE_INFO* info = TOLV_STORE_load(ctx)) {
    types.push_back(TOLV_STORE_INFO_get_type(info));
    TOLV_STORE_INFO_free(info);
  }
  EXPECT_EQ(types, (std::vector<int>{TOLV_STORE_INFO_CERT, TOLV_STORE_INFO_PKEY}));
  EXPECT_EQ(TOLV_STORE_error(ctx), 0);
  EXPECT_EQ(TOLV_STORE_eof(ctx), 1);
  TOLV_STORE_close(ctx);
}

TEST_F(FileLoaderTest, TruncatedAndGarbageFilesFailCleanly) {
  // Cut to 40 bytes, the key's outer DER length promises more than the file holds.
  put("short.der", store_files::ec_p256_spki.substr(0, 40));
  put("garbage.der", std::string(300, '\x5a'));
  for (const char* uri : {"QZSTORE:short.der", "QZSTORE:garbage.der"}) {
    TOLV_STORE_CTX* ctx = TOLV_STORE_open(uri, nullptr, nullptr, nullptr, nullptr);
    // Opening succeeds because the file exists; bad content shows only when it is loaded.
    ASSERT_NE(ctx, nullptr) << uri;
    EXPECT_EQ(TOLV_STORE_load(ctx), nullptr) << uri;
    EXPECT_EQ(TOLV_STORE_error(ctx), 1) << uri << ": the read failed";
    TOLV_STORE_close(ctx);
    // Clears this file's errors so the next one starts with an empty queue.
    ERR_clear_error();
  }
}

TEST_F(FileLoaderTest, UriForms) {
  EXPECT_EQ(TOLV_STORE_open("file:relative/key.der", nullptr, nullptr, nullptr, nullptr), nullptr);
  std::vector<int> seen = reasons();
  ASSERT_FALSE(seen.empty());
  // A failed open may queue several errors, so the test looks at the newest one.
  EXPECT_EQ(seen.back(), TOLV_STORE_R_PATH_MUST_BE_ABSOLUTE);

  // The part after the two slashes is a host, and this one is refused before any path matters.
  EXPECT_EQ(TOLV_STORE_open("file://elsewhere/key.der", nullptr, nullptr, nullptr, nullptr), nullptr);
  seen = reasons();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), TOLV_STORE_R_URI_AUTHORITY_UNSUPPORTED);

  EXPECT_EQ(TOLV_STORE_open("QZSTORE:absent.der", nullptr, nullptr, nullptr, nullptr), nullptr);
  // For an absent file the oldest error is the system's own, so the cause comes first in the
  // queue.
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_error()), ERR_LIB_SYS);
  ERR_clear_error();
}

TEST_F(FileLoaderTest, ADirectoryCannotBeReadOnThisPlatform) {
  // With nothing after the colon the name stands for the folder itself.
  EXPECT_EQ(TOLV_STORE_open("QZSTORE:", nullptr, nullptr, nullptr, nullptr), nullptr);
  const char* data = nullptr;
  int flags = 0;
  unsigned long code = ERR_get_error_line_data(nullptr, nullptr, &data, &flags);
  // Unlike an absent file, the oldest error here belongs to the store library and carries the
  // system's message as its data.
  EXPECT_EQ(ERR_GET_LIB(code), ERR_LIB_STORE);
  EXPECT_EQ(ERR_GET_REASON(code), ERR_R_SYS_LIB);
  ASSERT_NE(data, nullptr);
  EXPECT_STRNE(data, "") << "the system's text for error 22";
}

TEST_F(FileLoaderTest, ControlsAndSearches) {
  put("spki.der", store_files::ec_p256_spki);
  TOLV_STORE_CTX* ctx = TOLV_STORE_open("QZSTORE:spki.der", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  int on = 1;
  int two = 2;
  EXPECT_EQ(TOLV_STORE_ctrl(ctx, TOLV_STORE_C_USE_SECMEM, &on), 1);
  // The control takes only a valid on or off value; 2 is refused with an error and the context
  // stays usable.
  EXPECT_EQ(TOLV_STORE_ctrl(ctx, TOLV_STORE_C_USE_SECMEM, &two), 0);
  // reasons() empties the queue, so each of these checks sees just the error of the call before
  // it.
  EXPECT_EQ(reasons(), std::vector<int>{ERR_R_PASSED_INVALID_ARGUMENT});
  // Support is reported for the loader as a whole, so a search by name counts as supported even
  // though this context is a single file and the find below fails.
  EXPECT_EQ(TOLV_STORE_supports_search(ctx, TOLV_STORE_SEARCH_BY_NAME), 1);
  EXPECT_EQ(TOLV_STORE_supports_search(ctx, TOLV_STORE_SEARCH_BY_ALIAS), 0);
  TOLV_STORE_SEARCH* by_name = TOLV_STORE_SEARCH_by_name(nullptr);
  EXPECT_EQ(TOLV_STORE_find(ctx, by_name), 0);
  EXPECT_EQ(reasons(), std::vector<int>{TOLV_STORE_R_SEARCH_ONLY_SUPPORTED_FOR_DIRECTORIES});
  TOLV_STORE_SEARCH_free(by_name);
  // The refused control and search must not use up the object or count as loading.
  TOLV_STORE_INFO* info = TOLV_STORE_load(ctx);
  EXPECT_NE(info, nullptr) << "secure memory changes nothing for DER files";
  TOLV_STORE_INFO_free(info);
  TOLV_STORE_close(ctx);
}

}  // namespace
