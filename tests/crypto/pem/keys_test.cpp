// Private keys in PEM: RFC 9500's keys, PKCS#8 from certtool and Botan,
// traditional encrypted keys from pycryptodome, and what we write read
// back by certtool and pycryptodome; the typed readers and writers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "crypto/pem/pem_test_util.h"
#include "support/botan_cli.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/python_peer.h"
#include "support/vector_files.h"
#include "tolvane/dh.h"
#include "tolvane/dsa.h"
#include "tolvane/ec.h"
#include "tolvane/objects.h"
#include "tolvane/rsa.h"
#include "tolvane/x509.h"

namespace {

using namespace pem_test;

class PemKeysTest : public qz_test::OpenerTest {
 protected:
  void TearDown() override {
    ERR_clear_error();
    OpenerTest::TearDown();
  }
};

const std::string rfc9500 = "pki/rfc/rfc9500/";

std::string vector_path(const std::string& relative) { return std::string(QZ_VECTORS_DIR) + "/" + relative; }

pkey_ptr read_key(const std::string& text, const char* pass = nullptr) {
  bio_ptr in = reader(text);
  return pkey_ptr(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, const_cast<char*>(pass)));
}

// The RSA modulus in upper-case hex, for comparing with the peers.
std::string modulus(EVP_PKEY* key) {
  char* hex = BN_bn2hex(RSA_get0_n(EVP_PKEY_get0_RSA(key)));
  std::string out(hex);
  CRYPTO_free(hex, __FILE__, __LINE__);
  return out;
}

TEST_F(PemKeysTest, ReadsTheKeysOfRfc9500) {
  struct key_case {
    const char* file;
    int type;
  };
  for (const key_case& c : {key_case{"testRSA1024.pem", EVP_PKEY_RSA}, key_case{"testRSA2048.pem", EVP_PKEY_RSA},
                            key_case{"testRSA4096.pem", EVP_PKEY_RSA}, key_case{"testDLP1024.pem", EVP_PKEY_DSA},
                            key_case{"testDLP2048.pem", EVP_PKEY_DSA}, key_case{"testDLP4096.pem", EVP_PKEY_DSA},
                            key_case{"testECCP256.pem", EVP_PKEY_EC}, key_case{"testECCP384.pem", EVP_PKEY_EC},
                            key_case{"testECCP521.pem", EVP_PKEY_EC}}) {
    SCOPED_TRACE(c.file);
    const std::string text = qz_test::read_file(rfc9500 + c.file);
    pkey_ptr key = read_key("leading text\n" + text);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EVP_PKEY_id(key.get()), c.type);
    // Written back in the traditional form, the block is the file's own.
    bio_ptr out = writer();
    ASSERT_EQ(PEM_write_bio_PrivateKey_traditional(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
    EXPECT_EQ(written(out.get()), text);
    // The typed reader of another algorithm reads and consumes the block,
    // but gives nothing.
    bio_ptr in = reader(text);
    if (c.type == EVP_PKEY_EC) {
      EXPECT_EQ(PEM_read_bio_RSAPrivateKey(in.get(), nullptr, nullptr, nullptr), nullptr);
      EXPECT_EQ(read_block(in.get()).ok, 0) << "consumed";
    } else {
      EC_KEY* ec = PEM_read_bio_ECPrivateKey(in.get(), nullptr, nullptr, nullptr);
      EXPECT_EQ(ec, nullptr);
      EC_KEY_free(ec);
    }
  }
  // A certificate block before the key is skipped.
  bio_ptr in = reader(qz_test::read_file("pki/rfc/rfc7468/5.1-fig06-certificate.pem") +
                      qz_test::read_file(rfc9500 + "testECCP256.pem"));
  EC_KEY* ec = PEM_read_bio_ECPrivateKey(in.get(), nullptr, nullptr, nullptr);
  EXPECT_NE(ec, nullptr);
  EC_KEY_free(ec);
}

TEST_F(PemKeysTest, WritersChooseTheirBlocks) {
  pkey_ptr rsa = read_key(qz_test::read_file(rfc9500 + "testRSA2048.pem"));
  ASSERT_NE(rsa, nullptr);
  bio_ptr p8 = writer();
  ASSERT_EQ(PEM_write_bio_PrivateKey(p8.get(), rsa.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(written(p8.get()).rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
  pkey_ptr back = read_key(written(p8.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(modulus(back.get()), modulus(rsa.get()));

  // The DER writer gives no armour.
  bio_ptr der = writer();
  ASSERT_EQ(i2d_PKCS8PrivateKey_bio(der.get(), rsa.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(written(der.get())[0], '\x30');

  // A key type without a traditional form.
  pkey_ptr x25519(EVP_PKEY_new());
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
  EVP_PKEY* made = nullptr;
  ASSERT_TRUE(EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &made) == 1);
  EVP_PKEY_CTX_free(ctx);
  x25519.reset(made);
  bio_ptr none = writer();
  EXPECT_EQ(PEM_write_bio_PrivateKey_traditional(none.get(), x25519.get(), nullptr, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PEM_R_UNSUPPORTED_PUBLIC_KEY_TYPE);
  bio_ptr x_p8 = writer();
  ASSERT_EQ(PEM_write_bio_PrivateKey(x_p8.get(), x25519.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_NE(read_key(written(x_p8.get())), nullptr);

  // The PKCS#8 writers under a cipher or a PBE identifier ask for a pass
  // phrase when they get none, and refuse an empty one.
  auto empty = +[](char*, int, int, void*) { return 0; };
  bio_ptr refused = writer();
  EXPECT_EQ(PEM_write_bio_PKCS8PrivateKey_nid(refused.get(), rsa.get(), NID_pbeWithSHA1And3_KeyTripleDES_CBC,
                                              nullptr, 0, empty, nullptr),
            0);
  EXPECT_EQ(ERR_GET_FUNC(ERR_peek_last_error()), PEM_F_DO_PK8PKEY);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PEM_R_READ_KEY);
}

TEST_F(PemKeysTest, PublicKeysAndParameters) {
  pkey_ptr ec = read_key(qz_test::read_file(rfc9500 + "testECCP256.pem"));
  pkey_ptr dsa = read_key(qz_test::read_file(rfc9500 + "testDLP1024.pem"));
  ASSERT_TRUE(ec != nullptr && dsa != nullptr);
  bio_ptr out = writer();
  ASSERT_EQ(PEM_write_bio_PUBKEY(out.get(), ec.get()), 1);
  ASSERT_EQ(PEM_write_bio_Parameters(out.get(), ec.get()), 1);
  ASSERT_EQ(PEM_write_bio_DSAparams(out.get(), EVP_PKEY_get0_DSA(dsa.get())), 1);
  ASSERT_EQ(PEM_write_bio_DSA_PUBKEY(out.get(), EVP_PKEY_get0_DSA(dsa.get())), 1);
  const std::string text = written(out.get());
  bio_ptr in = reader(text);
  pkey_ptr pub(PEM_read_bio_PUBKEY(in.get(), nullptr, nullptr, nullptr));
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(EVP_PKEY_cmp(pub.get(), ec.get()), 1);
  pkey_ptr params(PEM_read_bio_Parameters(in.get(), nullptr));
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(EVP_PKEY_id(params.get()), EVP_PKEY_EC);
  EXPECT_EQ(EC_KEY_get0_private_key(EVP_PKEY_get0_EC_KEY(params.get())), nullptr);
  pkey_ptr dsa_params(PEM_read_bio_Parameters(in.get(), nullptr));
  ASSERT_NE(dsa_params, nullptr);
  EXPECT_EQ(EVP_PKEY_id(dsa_params.get()), EVP_PKEY_DSA);
  // The "PUBLIC KEY" reader of another type fails in its decoder.
  EC_KEY* wrong = PEM_read_bio_EC_PUBKEY(in.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(wrong, nullptr);

  // DH parameters in both block forms.
  DH* dh = DH_get_2048_256();
  ASSERT_NE(dh, nullptr);
  bio_ptr dh_out = writer();
  ASSERT_EQ(PEM_write_bio_DHparams(dh_out.get(), dh), 1);
  ASSERT_EQ(PEM_write_bio_DHxparams(dh_out.get(), dh), 1);
  bio_ptr dh_in = reader(written(dh_out.get()));
  for (int i = 0; i < 2; ++i) {
    DH* back = PEM_read_bio_DHparams(dh_in.get(), nullptr, nullptr, nullptr);
    ASSERT_NE(back, nullptr) << i;
    EXPECT_EQ(BN_cmp(DH_get0_p(back), DH_get0_p(dh)), 0);
    DH_free(back);
  }
  DH_free(dh);
}

// Keys made by certtool, as plain PKCS#8 and encrypted under four ciphers.
TEST_F(PemKeysTest, ReadsCerttoolKeys) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("certtool"), "certtool");
  for (const char* type : {"rsa", "ecdsa", "dsa", "ed25519"}) {
    SCOPED_TRACE(type);
    temp_file key(".pem");
    temp_file p8(".pem");
    ASSERT_EQ(run(std::string("certtool --generate-privkey --key-type ") + type + " --outfile " + key.path()), 0);
    ASSERT_EQ(run("certtool --to-p8 --password '' --load-privkey " + key.path() + " --outfile " + p8.path()), 0);
    ASSERT_NE(p8.read().find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
    pkey_ptr generated = read_key(key.read());
    pkey_ptr converted = read_key(p8.read());
    ASSERT_TRUE(generated != nullptr && converted != nullptr);
    EXPECT_EQ(EVP_PKEY_cmp(generated.get(), converted.get()), 1);
  }
  const std::string source = vector_path(rfc9500 + "testRSA2048.pem");
  pkey_ptr original = read_key(qz_test::read_file(rfc9500 + "testRSA2048.pem"));
  for (const char* cipher : {"aes-256", "aes-128", "3des-pkcs12", "rc2-40"}) {
    SCOPED_TRACE(cipher);
    temp_file p8(".pem");
    ASSERT_EQ(run(std::string("certtool --to-p8 --load-privkey ") + source + " --password 'pass phrase' --pkcs-cipher " +
                  cipher + " --outfile " + p8.path()),
              0);
    pkey_ptr key = read_key(p8.read(), "pass phrase");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(modulus(key.get()), modulus(original.get()));
    ERR_clear_error();
    EXPECT_EQ(read_key(p8.read(), "wrong phrase"), nullptr);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_R_ASN1_LIB);
  }
}

#ifdef QZ_HAVE_PEER_BOTAN
// Botan's pkcs8 command.
std::string botan() { return qz_test::botan_command(); }

TEST_F(PemKeysTest, ReadsBotanPkcs8) {
  temp_file generated(".pem");
  temp_file key(".pem");
  ASSERT_EQ(run("certtool --generate-privkey --key-type ecdsa --outfile " + generated.path()), 0);
  ASSERT_EQ(run("certtool --to-p8 --password '' --load-privkey " + generated.path() + " --outfile " + key.path()), 0);
  const std::string plain = output_of(botan() + " pkcs8 " + key.path());
  ASSERT_NE(plain.find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
  pkey_ptr ours = read_key(plain);
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(EVP_PKEY_id(ours.get()), EVP_PKEY_EC);
  const std::string encrypted = output_of(botan() + " pkcs8 --pass-out=secret " + key.path());
  ASSERT_NE(encrypted.find("-----BEGIN ENCRYPTED PRIVATE KEY-----"), std::string::npos);
  pkey_ptr decrypted = read_key(encrypted, "secret");
  ASSERT_NE(decrypted, nullptr);
  EXPECT_EQ(EVP_PKEY_cmp(decrypted.get(), ours.get()), 1);
}
#endif

std::string python(const std::string& program) {
  temp_file script(".py");
  script.write(std::string(qz_test::python_prelude) + program);
  return output_of("/usr/bin/python3 " + script.path());
}

bool have_pycryptodome() { return run("/usr/bin/python3 -c 'import Cryptodome'") == 0; }

// pycryptodome's traditional keys with Proc-Type encryption.
TEST_F(PemKeysTest, ReadsPycryptodomeTraditionalKeys) {
  QZ_REQUIRE_PEER(have_pycryptodome(), "pycryptodome");
  struct py_case {
    const char* file;
    const char* export_call;
    int type;
  };
  for (const py_case& c :
       {py_case{"testRSA2048.pem", "RSA.import_key(t).export_key(passphrase='py pass', pkcs=1).decode()", EVP_PKEY_RSA},
        py_case{"testDLP2048.pem", "DSA.import_key(t).export_key(pkcs8=False, passphrase='py pass').decode()",
                EVP_PKEY_DSA},
        py_case{"testECCP384.pem", "ECC.import_key(t).export_key(format='PEM', use_pkcs8=False, passphrase='py pass')",
                EVP_PKEY_EC}}) {
    SCOPED_TRACE(c.file);
    const std::string text = python("from Cryptodome.PublicKey import RSA, DSA, ECC\nt = open('" +
                                    vector_path(rfc9500 + c.file) + "').read()\nprint(" + c.export_call + ")\n");
    ASSERT_NE(text.find("Proc-Type: 4,ENCRYPTED"), std::string::npos);
    pkey_ptr key = read_key(text, "py pass");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EVP_PKEY_id(key.get()), c.type);
    pkey_ptr original = read_key(qz_test::read_file(rfc9500 + c.file));
    EXPECT_EQ(EVP_PKEY_cmp(key.get(), original.get()), 1);
    ERR_clear_error();
    EXPECT_EQ(read_key(text, "py pas"), nullptr) << "a wrong pass phrase gives no key";
    EXPECT_NE(ERR_peek_error(), 0u);
  }
}

// What we write, read by certtool and pycryptodome.
TEST_F(PemKeysTest, PeersReadWhatWeWrite) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("certtool"), "certtool");
  QZ_REQUIRE_PEER(have_pycryptodome(), "pycryptodome");
  pkey_ptr key = read_key(qz_test::read_file(rfc9500 + "testRSA2048.pem"));
  ASSERT_NE(key, nullptr);
  auto* pass = reinterpret_cast<unsigned char*>(const_cast<char*>("our pass"));
  struct write_case {
    const char* what;
    std::function<int(BIO*)> write;
    bool encrypted;
    // pycryptodome knows PBES2, not the PKCS#12 schemes.
    bool python_reads;
  };
  const std::vector<write_case> cases = {
      {"PKCS#8", [&](BIO* b) { return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr); },
       false, true},
      {"traditional",
       [&](BIO* b) {
         return PEM_write_bio_PrivateKey_traditional(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
       },
       false, true},
      {"traditional, AES-128-CBC",
       [&](BIO* b) {
         return PEM_write_bio_PrivateKey_traditional(b, key.get(), EVP_aes_128_cbc(), pass, 8, nullptr, nullptr);
       },
       true, true},
      {"traditional, DES-EDE3-CBC",
       [&](BIO* b) {
         return PEM_write_bio_RSAPrivateKey(b, EVP_PKEY_get0_RSA(key.get()), EVP_des_ede3_cbc(), pass, 8, nullptr,
                                            nullptr);
       },
       true, true},
      {"PKCS#8, AES-256-CBC",
       [&](BIO* b) {
         return PEM_write_bio_PKCS8PrivateKey(b, key.get(), EVP_aes_256_cbc(), const_cast<char*>("our pass"), 8,
                                              nullptr, nullptr);
       },
       true, true},
      {"PKCS#8, PBE with 3DES",
       [&](BIO* b) {
         return PEM_write_bio_PKCS8PrivateKey_nid(b, key.get(), NID_pbeWithSHA1And3_KeyTripleDES_CBC,
                                                  const_cast<char*>("our pass"), 8, nullptr, nullptr);
       },
       true, false},
  };
  const std::string n = modulus(key.get());
  for (const write_case& c : cases) {
    SCOPED_TRACE(c.what);
    bio_ptr out = writer();
    ASSERT_EQ(c.write(out.get()), 1);
    temp_file file(".pem");
    file.write(written(out.get()));
    const std::string password = c.encrypted ? " --password 'our pass'" : "";
    EXPECT_EQ(run("certtool --key-info" + password + " --infile " + file.path()), 0);
    if (!c.python_reads) continue;
    const std::string py = python("from Cryptodome.PublicKey import RSA\nk = RSA.import_key(open('" + file.path() +
                                  "').read(), passphrase=" + (c.encrypted ? "'our pass'" : "None") +
                                  ")\nprint('%X' % k.n)\n");
    EXPECT_EQ(py, n + "\n");
  }
}

}  // namespace
