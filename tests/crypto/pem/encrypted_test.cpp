// Encrypted PEM: the header parser over a table of cases, traditional keys
// encrypted and decrypted, pass phrases from callbacks (lengths refused
// outside the buffer) and from the default prompt through the requesters,
// the object reader's name rules, and buffers wiped on every path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/pem/pem_test_util.h"
#include "platform/standin.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "support/wipe_checking_allocator.h"
#include "tolvane/objects.h"
#include "tolvane/rsa.h"
#include "tolvane/x509.h"

namespace {

using namespace pem_test;

class PemEncryptedTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    standin_take_requesters();
  }
  void TearDown() override {
    ERR_clear_error();
    standin_take_requesters();
    OpenerTest::TearDown();
  }
};

struct header_case {
  const char* what;
  std::string header;
  int ok;
  int func;  // of the newest entry when not ok; 0 for none
  int reason;
  int nid;  // the cipher when ok, 0 for none
};

TEST_F(PemEncryptedTest, HeaderParserCases) {
  const std::string iv32 = "00112233445566778899aabbccddeeff";
  const std::string proc = "Proc-Type: 4,ENCRYPTED\n";
  const std::vector<header_case> cases = {
      {"no header", "", 1, 0, 0, 0},
      {"a header that starts with a newline", "\nDEK-Info: x\n", 1, 0, 0, 0},
      {"not a Proc-Type line", "X-Type: 4,ENCRYPTED\n", 0, PEM_F_PEM_GET_EVP_CIPHER_INFO, PEM_R_NOT_PROC_TYPE, 0},
      {"another version than 4", "Proc-Type: 3,ENCRYPTED\n", 0, 0, 0, 0},
      {"ENCRYPTED followed by a letter", "Proc-Type: 4,ENCRYPTEDX\n", 0, PEM_F_PEM_GET_EVP_CIPHER_INFO,
       PEM_R_NOT_ENCRYPTED, 0},
      {"DEK-Info on the same line", "Proc-Type: 4,ENCRYPTED DEK-Info: AES-128-CBC," + iv32 + "\n", 0,
       PEM_F_PEM_GET_EVP_CIPHER_INFO, PEM_R_SHORT_HEADER, 0},
      {"no DEK-Info line", proc + "DEK: AES-128-CBC\n", 0, PEM_F_PEM_GET_EVP_CIPHER_INFO, PEM_R_NOT_DEK_INFO, 0},
      {"an unknown cipher", proc + "DEK-Info: NO-SUCH-CIPHER,00\n", 0, PEM_F_PEM_GET_EVP_CIPHER_INFO,
       PEM_R_UNSUPPORTED_ENCRYPTION, 0},
      {"no IV", proc + "DEK-Info: AES-128-CBC \n", 0, PEM_F_PEM_GET_EVP_CIPHER_INFO, PEM_R_MISSING_DEK_IV, 0},
      {"an IV for an ECB cipher", proc + "DEK-Info: AES-128-ECB,00\n", 0, PEM_F_PEM_GET_EVP_CIPHER_INFO,
       PEM_R_UNEXPECTED_DEK_IV, 0},
      {"31 digits", proc + "DEK-Info: AES-128-CBC," + iv32.substr(0, 31) + "\n", 0, PEM_F_LOAD_IV,
       PEM_R_BAD_IV_CHARS, 0},
      {"32 lower-case digits and more text", proc + "DEK-Info: AES-128-CBC," + iv32 + "ZZ\n", 1, 0, 0,
       NID_aes_128_cbc},
      {"blanks, tabs, CR and a lower-case name", "Proc-Type:\t4, ENCRYPTED \r\nDEK-Info: \tdes-ede3-cbc \t,0011223344556677\n",
       1, 0, 0, NID_des_ede3_cbc},
  };
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.what);
    ERR_clear_error();
    std::string text = c.header;
    EVP_CIPHER_INFO info;
    std::memset(&info, 0x5a, sizeof(info));
    EXPECT_EQ(PEM_get_EVP_CIPHER_INFO(text.data(), &info), c.ok);
    EXPECT_EQ(text, c.header) << "the header is restored";
    if (c.ok) {
      EXPECT_EQ(info.cipher != nullptr ? EVP_CIPHER_nid(info.cipher) : 0, c.nid);
      if (c.nid == NID_aes_128_cbc) EXPECT_EQ(qz_test::hex(info.iv, 16), iv32);
      continue;
    }
    const unsigned long e = ERR_peek_last_error();
    EXPECT_EQ(ERR_GET_FUNC(e), c.func);
    EXPECT_EQ(ERR_GET_REASON(e), c.reason);
  }
  EVP_CIPHER_INFO none;
  EXPECT_EQ(PEM_get_EVP_CIPHER_INFO(nullptr, &none), 1);
  EXPECT_EQ(none.cipher, nullptr);
}

struct rsa_free {
  void operator()(RSA* r) const { RSA_free(r); }
};
using rsa_ptr = std::unique_ptr<RSA, rsa_free>;

rsa_ptr rfc9500_rsa() {
  bio_ptr in = reader(qz_test::read_file("pki/rfc/rfc9500/testRSA2048.pem"));
  return rsa_ptr(PEM_read_bio_RSAPrivateKey(in.get(), nullptr, nullptr, nullptr));
}

struct callback_log {
  int calls = 0;
  int rwflag = -1;
  int result = 0;
  std::string pass;
};

int logging_callback(char* buf, int size, int rwflag, void* u) {
  auto* log = static_cast<callback_log*>(u);
  ++log->calls;
  log->rwflag = rwflag;
  EXPECT_EQ(size, PEM_BUFSIZE);
  std::memcpy(buf, log->pass.data(), log->pass.size());
  return log->result != 0 ? log->result : static_cast<int>(log->pass.size());
}

std::string write_encrypted(RSA* rsa, const EVP_CIPHER* enc, const std::string& pass) {
  bio_ptr out = writer();
  EXPECT_EQ(PEM_write_bio_RSAPrivateKey(out.get(), rsa, enc,
                                        reinterpret_cast<unsigned char*>(const_cast<char*>(pass.data())),
                                        static_cast<int>(pass.size()), nullptr, nullptr),
            1);
  return written(out.get());
}

TEST_F(PemEncryptedTest, TraditionalKeysEncryptAndDecrypt) {
  rsa_ptr rsa = rfc9500_rsa();
  ASSERT_NE(rsa, nullptr);
  for (const EVP_CIPHER* enc : {EVP_aes_256_cbc(), EVP_aes_128_cbc(), EVP_des_ede3_cbc(), EVP_des_cbc()}) {
    SCOPED_TRACE(OBJ_nid2sn(EVP_CIPHER_nid(enc)));
    const std::string text = write_encrypted(rsa.get(), enc, "correct horse");
    EXPECT_NE(text.find("Proc-Type: 4,ENCRYPTED\nDEK-Info: " + std::string(OBJ_nid2sn(EVP_CIPHER_nid(enc))) + ","),
              std::string::npos);
    callback_log right{0, -1, 0, "correct horse"};
    bio_ptr in = reader(text);
    rsa_ptr back(PEM_read_bio_RSAPrivateKey(in.get(), nullptr, logging_callback, &right));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(BN_cmp(RSA_get0_d(back.get()), RSA_get0_d(rsa.get())), 0);
    EXPECT_EQ(right.calls, 1);
    EXPECT_EQ(right.rwflag, 0);
    // The default callback takes the opaque pointer as the pass phrase.
    bio_ptr again = reader(text);
    rsa_ptr by_default(PEM_read_bio_RSAPrivateKey(again.get(), nullptr, nullptr, const_cast<char*>("correct horse")));
    EXPECT_NE(by_default, nullptr);
  }
  // A wrong pass phrase ends in "bad decrypt" (or a decoding error when the
  // padding happens to pass), never in a key.
  const std::string text = write_encrypted(rsa.get(), EVP_aes_128_cbc(), "correct horse");
  for (const char* wrong : {"wrong", "correct hors", ""}) {
    ERR_clear_error();
    callback_log log{0, -1, 0, wrong};
    bio_ptr in = reader(text);
    EXPECT_EQ(PEM_read_bio_RSAPrivateKey(in.get(), nullptr, logging_callback, &log), nullptr) << wrong;
    EXPECT_EQ(log.calls, 1);
    EXPECT_NE(ERR_peek_error(), 0u);
  }
}

// A callback that has no pass phrase, or claims more than the buffer holds,
// is asked once and refused.
TEST_F(PemEncryptedTest, CallbackResultsOutsideTheBufferAreRefused) {
  rsa_ptr rsa = rfc9500_rsa();
  ASSERT_NE(rsa, nullptr);
  const std::string text = write_encrypted(rsa.get(), EVP_aes_128_cbc(), "pass");
  for (int result : {-1, PEM_BUFSIZE + 1, 0x7fffffff}) {
    SCOPED_TRACE(result);
    ERR_clear_error();
    callback_log log{0, -1, result, "pass"};
    bio_ptr in = reader(text);
    EXPECT_EQ(PEM_read_bio_RSAPrivateKey(in.get(), nullptr, logging_callback, &log), nullptr);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(ERR_GET_FUNC(ERR_peek_error()), PEM_F_PEM_DO_HEADER);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), PEM_R_BAD_PASSWORD_READ);

    ERR_clear_error();
    bio_ptr out = writer();
    EXPECT_EQ(PEM_write_bio_RSAPrivateKey(out.get(), rsa.get(), EVP_aes_128_cbc(), nullptr, 0, logging_callback, &log),
              0);
    EXPECT_EQ(log.rwflag, 1);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PEM_R_READ_KEY);
    EXPECT_EQ(written(out.get()), "") << "nothing is written";
  }
  // The whole buffer is a pass phrase.
  callback_log full{0, -1, 0, std::string(PEM_BUFSIZE, 'p')};
  bio_ptr out = writer();
  EXPECT_EQ(PEM_write_bio_RSAPrivateKey(out.get(), rsa.get(), EVP_aes_128_cbc(), nullptr, 0, logging_callback, &full),
            1);
  bio_ptr in = reader(written(out.get()));
  EXPECT_NE(rsa_ptr(PEM_read_bio_RSAPrivateKey(in.get(), nullptr, logging_callback, &full)), nullptr);
}

TEST_F(PemEncryptedTest, WriterRefusesCiphersWithoutIv) {
  rsa_ptr rsa = rfc9500_rsa();
  ASSERT_NE(rsa, nullptr);
  bio_ptr out = writer();
  EXPECT_EQ(PEM_write_bio_RSAPrivateKey(out.get(), rsa.get(), EVP_aes_128_ecb(),
                                        reinterpret_cast<unsigned char*>(const_cast<char*>("pass")), 4, nullptr,
                                        nullptr),
            0);
  EXPECT_EQ(ERR_GET_FUNC(ERR_peek_last_error()), PEM_F_PEM_ASN1_WRITE_BIO);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PEM_R_UNSUPPORTED_CIPHER);
  EXPECT_EQ(written(out.get()), "");
}

TEST_F(PemEncryptedTest, DefaultCallbackTakesADefaultOrPrompts) {
  char buf[PEM_BUFSIZE];
  const std::string long_default(PEM_BUFSIZE + 10, 'd');
  EXPECT_EQ(PEM_def_callback(buf, PEM_BUFSIZE, 0, const_cast<char*>(long_default.c_str())), PEM_BUFSIZE);
  EXPECT_EQ(std::string(buf, PEM_BUFSIZE), long_default.substr(0, PEM_BUFSIZE));

  // Decrypting asks once; any length is taken.
  standin_queue_requester_text("abc");
  standin_queue_requester_answer(1);
  EXPECT_EQ(PEM_def_callback(buf, PEM_BUFSIZE, 0, nullptr), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  auto shown = standin_take_requesters();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].body.find("Enter PEM pass phrase:"), std::string::npos) << shown[0].body;
  EXPECT_TRUE(shown[0].typing_hidden);

  // Encrypting asks twice, and the answers must agree.
  for (int i = 0; i < 2; ++i) {
    standin_queue_requester_text("abcd");
    standin_queue_requester_answer(1);
  }
  EXPECT_EQ(PEM_def_callback(buf, PEM_BUFSIZE, 1, nullptr), 4);
  EXPECT_EQ(standin_take_requesters().size(), 2u);
  standin_queue_requester_text("abcd");
  standin_queue_requester_answer(1);
  standin_queue_requester_text("abce");
  standin_queue_requester_answer(1);
  EXPECT_EQ(PEM_def_callback(buf, PEM_BUFSIZE, 1, nullptr), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PEM_R_PROBLEMS_GETTING_PASSWORD);
  EXPECT_EQ(std::string(buf, PEM_BUFSIZE), std::string(PEM_BUFSIZE, '\0')) << "the buffer is zeroed";
  standin_take_requesters();

  // Cancel.
  standin_queue_requester_text("abcd");
  standin_queue_requester_answer(0);
  EXPECT_EQ(PEM_def_callback(buf, PEM_BUFSIZE, 0, nullptr), -1);
  standin_take_requesters();

  // A key written and read with the prompt's pass phrases.
  rsa_ptr rsa = rfc9500_rsa();
  ASSERT_NE(rsa, nullptr);
  for (int i = 0; i < 2; ++i) {
    standin_queue_requester_text("prompted");
    standin_queue_requester_answer(1);
  }
  bio_ptr out = writer();
  ASSERT_EQ(PEM_write_bio_RSAPrivateKey(out.get(), rsa.get(), EVP_aes_256_cbc(), nullptr, 0, nullptr, nullptr), 1);
  standin_queue_requester_text("prompted");
  standin_queue_requester_answer(1);
  bio_ptr in = reader(written(out.get()));
  EXPECT_NE(rsa_ptr(PEM_read_bio_RSAPrivateKey(in.get(), nullptr, nullptr, nullptr)), nullptr);
  EXPECT_EQ(standin_take_requesters().size(), 3u);
}

// The object reader skips blocks whose names do not satisfy the request.
TEST_F(PemEncryptedTest, ObjectReaderNameRules) {
  auto block_of = [](const std::string& name) { return "-----BEGIN " + name + "-----\nSGVsbG8=\n-----END " + name + "-----\n"; };
  struct name_case {
    const char* wanted;
    std::vector<std::string> skipped;
    std::string taken;
  };
  const std::vector<name_case> cases = {
      {"CERTIFICATE", {"X509 CRL"}, "X509 CERTIFICATE"},
      {"TRUSTED CERTIFICATE", {"X509 CRL"}, "CERTIFICATE"},
      {"ANY PRIVATE KEY", {"RSA PUBLIC KEY", "X448 PRIVATE KEY", "PUBLIC KEY"}, "RSA PRIVATE KEY"},
      {"ANY PRIVATE KEY", {"CERTIFICATE"}, "ENCRYPTED PRIVATE KEY"},
      {"ANY PRIVATE KEY", {}, "EC PRIVATE KEY"},
      {"PARAMETERS", {"RSA PARAMETERS", "PARAMETERS X"}, "EC PARAMETERS"},
      {"PARAMETERS", {}, "X9.42 DH PARAMETERS"},
      {"DH PARAMETERS", {"DSA PARAMETERS"}, "X9.42 DH PARAMETERS"},
      {"CERTIFICATE REQUEST", {}, "NEW CERTIFICATE REQUEST"},
      {"PKCS7", {"CMS"}, "PKCS #7 SIGNED DATA"},
      {"CMS", {}, "PKCS7"},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.wanted + (" <- " + c.taken));
    std::string text;
    for (const auto& s : c.skipped) text += block_of(s);
    text += block_of(c.taken);
    bio_ptr in = reader(text);
    unsigned char* data = nullptr;
    long len = 0;
    char* name = nullptr;
    ASSERT_EQ(PEM_bytes_read_bio(&data, &len, &name, c.wanted, in.get(), nullptr, nullptr), 1);
    EXPECT_EQ(std::string(name), c.taken);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(len)), "Hello");
    CRYPTO_free(name, __FILE__, __LINE__);
    CRYPTO_free(data, __FILE__, __LINE__);
  }
  // No matching block: "no start line" with the wanted name.
  ERR_clear_error();
  bio_ptr crl_only = reader(block_of("X509 CRL"));
  EXPECT_EQ(PEM_read_bio_X509(crl_only.get(), nullptr, nullptr, nullptr), nullptr);
  const char* data = nullptr;
  int flags = 0;
  const unsigned long e = ERR_peek_last_error_line_data(nullptr, nullptr, &data, &flags);
  EXPECT_EQ(ERR_GET_REASON(e), PEM_R_NO_START_LINE);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data, "Expecting: CERTIFICATE");
}

// A stale "no start line" from before does not make a damaged block look
// like the end of the stream.
TEST_F(PemEncryptedTest, OnlyTheEntriesOfThisReadCount) {
  ERR_put_error(ERR_LIB_PEM, PEM_F_GET_NAME, PEM_R_NO_START_LINE, "stale", 1);
  const std::string overlong = "-----BEGIN CERTIFICATE-----\nProc-Type: 4,x\n\n" + std::string(70, 'A') +
                               "\n-----END CERTIFICATE-----\n";
  bio_ptr in = reader(overlong);
  EXPECT_EQ(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr), nullptr);
  const char* data = nullptr;
  int flags = 0;
  ERR_peek_last_error_line_data(nullptr, nullptr, &data, &flags);
  EXPECT_TRUE(data == nullptr || std::strstr(data, "Expecting") == nullptr) << "the stale entry got the text";
}

// No buffer that held a decrypted key is released unwiped, on the good
// paths and the failing ones.
TEST_F(PemEncryptedTest, DecryptedKeysAreWipedOnEveryPath) {
  const std::string pem = qz_test::read_file("pki/rfc/rfc9500/testRSA2048.pem");
  // Sixteen bytes of the key's DER, from its private exponent, decoded
  // here: the hooks go in before the opener's first allocation.
  std::string der;
  {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t begin = pem.find('\n') + 1;
    unsigned int bits = 0;
    int count = 0;
    for (size_t i = begin; i < pem.size() && pem[i] != '-'; ++i) {
      const size_t v = alphabet.find(pem[i]);
      if (v == std::string::npos) continue;
      bits = bits << 6 | static_cast<unsigned int>(v);
      count += 6;
      if (count >= 8) {
        count -= 8;
        der.push_back(static_cast<char>(bits >> count));
      }
    }
    ASSERT_GT(der.size(), 400u);
  }
  ASSERT_TRUE(qz_test::wipe_checking_allocator::install(der.substr(300, 16)));
  {
    bio_ptr in = reader(pem);
    rsa_ptr rsa(PEM_read_bio_RSAPrivateKey(in.get(), nullptr, nullptr, nullptr));
    ASSERT_NE(rsa, nullptr);
    const std::string encrypted = write_encrypted(rsa.get(), EVP_aes_128_cbc(), "pass");
    bio_ptr back = reader(encrypted);
    EXPECT_NE(rsa_ptr(PEM_read_bio_RSAPrivateKey(back.get(), nullptr, nullptr, const_cast<char*>("pass"))), nullptr);
    // The generic reader with a decoder that refuses the key.
    bio_ptr generic = reader(encrypted);
    auto refuse = +[](void**, const unsigned char**, long) -> void* { return nullptr; };
    EXPECT_EQ(PEM_ASN1_read_bio(refuse, "RSA PRIVATE KEY", generic.get(), nullptr, nullptr, const_cast<char*>("pass")),
              nullptr);
    // Bundles, and a bundle whose last block is damaged after the key.
    bio_ptr bundle = reader(pem);
    STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bundle.get(), nullptr, nullptr, nullptr);
    ASSERT_NE(infos, nullptr);
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    bio_ptr damaged = reader(pem + "-----BEGIN CERTIFICATE-----\nAAAA\n");
    EXPECT_EQ(PEM_X509_INFO_read_bio(damaged.get(), nullptr, nullptr, nullptr), nullptr);
    // The PKCS#8 form, written and read back.
    pkey_ptr pkey(EVP_PKEY_new());
    EVP_PKEY_set1_RSA(pkey.get(), rsa.get());
    bio_ptr p8 = writer();
    ASSERT_EQ(PEM_write_bio_PrivateKey(p8.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
    bio_ptr p8_back = reader(written(p8.get()));
    EXPECT_NE(pkey_ptr(PEM_read_bio_PrivateKey(p8_back.get(), nullptr, nullptr, nullptr)), nullptr);
  }
  ERR_clear_error();
  EXPECT_EQ(qz_test::wipe_checking_allocator::unwiped_releases, 0);
}

}  // namespace
