// Encrypted PKCS#8 keys exchanged with GnuTLS's certtool (host only): the
// encryption of files it writes is undone here with the right pass phrase
// and refused with a wrong one, and files encrypted here it reads back.
// The keys travel as opaque PKCS#8 information: what is checked is the
// password-based encryption around them.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

using qz_test::bytes;
using qz_test::hex;

// Discards output and closes off input with /dev/null, so certtool cannot wait at a prompt. The
// result is the command's exit status, or -1 when the shell did not exit normally, so a comparison
// with 0 covers both kinds of failure.
int run(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The process id keeps parallel runs of this program apart. Within one process the same name gives
// the same path, so a later export writes over an earlier one.
std::string temp_path(const std::string& name) {
  return "/tmp/qz_p8_" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be opened reads as empty bytes, which shows up later as a mismatch with
// plain_.
bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Holds one freshly generated RSA key as certtool's PEM file (key_) and the same key as
// unencrypted PKCS#8 DER (plain_), the reference the tests compare against.
class CerttoolPkcs8Test : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    // Comes before any other certtool call. A shell that cannot find the program exits with a
    // nonzero status, so the condition is false then.
    QZ_REQUIRE_PEER(run("certtool --version") == 0, "certtool");
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr), 1);
    key_ = temp_path("key.pem");
    ASSERT_EQ(run("certtool --generate-privkey --key-type=rsa --bits=1024 --outfile " + key_), 0);
    // No encryption is applied here. Since later exports are compared with these bytes after
    // decryption, the tests count on certtool encoding the same key identically in each export.
    plain_ = export_key("--pkcs-cipher=none --password=x");
    ASSERT_FALSE(plain_.empty());
  }
  void TearDown() override {
    std::remove(key_.c_str());
    OpenerTest::TearDown();
  }

  // Lets certtool convert key_ to PKCS#8 DER with the given cipher and password options. The
  // output file is deleted once read, and empty bytes mean that certtool failed.
  bytes export_key(const std::string& options) {
    const std::string out = temp_path("out.der");
    if (run("certtool --to-p8 --outder --load-privkey " + key_ + " " + options + " --outfile " + out) != 0)
      return {};
    bytes der = read_file(out);
    std::remove(out.c_str());
    return der;
  }

  std::string key_;
  bytes plain_;
};

// Undoes the encryption of an EncryptedPrivateKeyInfo; empty on failure.
bytes decrypt(const bytes& der, const char* pass) {
  // d2i_X509_SIG moves the pointer it is given past what it parsed, hence a copy of the start
  // address.
  const unsigned char* p = der.data();
  X509_SIG* sig = d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size()));
  if (sig == nullptr) return {};
  const X509_ALGOR* alg;
  const ASN1_OCTET_STRING* data;
  // alg and data point into sig and are not owned here, so sig is freed only after the cipher has
  // run.
  X509_SIG_get0(sig, &alg, &data);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Leaves two 16-byte blocks of room beyond the ciphertext length for the cipher's update and
  // final output.
  bytes out(static_cast<size_t>(data->length) + 32);
  int n = 0, m = 0;
  // The -1 makes the pass phrase length be taken from its terminating NUL. The algorithm's
  // parameters supply salt, iteration count and IV, and the last argument 0 selects decryption. A
  // failing step skips the rest, and the final block goes right behind the n bytes already
  // written.
  bool ok = EVP_PBE_CipherInit(alg->algorithm, pass, -1, alg->parameter, ctx, 0) &&
            EVP_CipherUpdate(ctx, out.data(), &n, data->data, data->length) &&
            EVP_CipherFinal_ex(ctx, out.data() + n, &m);
  EVP_CIPHER_CTX_free(ctx);
  X509_SIG_free(sig);
  // After a refused padding check out may already hold n bytes of garbage, so nothing of it is
  // handed back.
  if (!ok) return {};
  out.resize(static_cast<size_t>(n + m));
  return out;
}

// Encrypts PKCS#8 DER under alg (freed here) as an EncryptedPrivateKeyInfo.
bytes encrypt(const bytes& plain, X509_ALGOR* alg, const char* pass) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Padding adds at most one block, so 32 spare bytes are enough for the ciphers used here.
  bytes ct(plain.size() + 32);
  int n = 0, m = 0;
  // EXPECT and not ASSERT, because googletest's fatal assertions can only be used in functions
  // returning void.
  EXPECT_EQ(EVP_PBE_CipherInit(alg->algorithm, pass, -1, alg->parameter, ctx, 1), 1);
  EXPECT_EQ(EVP_CipherUpdate(ctx, ct.data(), &n, plain.data(), static_cast<int>(plain.size())), 1);
  EXPECT_EQ(EVP_CipherFinal_ex(ctx, ct.data() + n, &m), 1);
  EVP_CIPHER_CTX_free(ctx);
  X509_SIG* sig = X509_SIG_new();
  X509_ALGOR* sig_alg;
  ASN1_OCTET_STRING* digest;
  X509_SIG_getm(sig, &sig_alg, &digest);
  // The outer structure owns its algorithm field, so alg is copied into it and then freed. Callers
  // must not use alg after this function.
  EXPECT_EQ(X509_ALGOR_copy(sig_alg, alg), 1);
  X509_ALGOR_free(alg);
  ASN1_STRING_set(digest, ct.data(), n + m);
  // A null pointer makes i2d_X509_SIG allocate the buffer, which is released below once its bytes
  // are copied.
  unsigned char* der = nullptr;
  int len = i2d_X509_SIG(sig, &der);
  // A failed encoding has a length of zero or less and comes back as empty bytes.
  bytes out(der, der + (len > 0 ? len : 0));
  CRYPTO_free(der, __FILE__, __LINE__);
  X509_SIG_free(sig);
  return out;
}

TEST_F(CerttoolPkcs8Test, TheirEncryptionIsUndoneHere) {
  const bytes info = plain_;
  const unsigned char* p = info.data();
  PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(info.size()));
  ASSERT_NE(p8, nullptr) << "certtool's plain PKCS#8 reads";
  PKCS8_PRIV_KEY_INFO_free(p8);

  struct {
    const char* options;
    const char* pass;
    const char* cipher;  // what must be linked for the scheme to work
  } cases[] = {
      {"--pkcs-cipher=aes-256 --password=secret", "secret", "AES-256-CBC"},
      {"--pkcs-cipher=aes-128 --password=secret", "secret", "AES-128-CBC"},
      {"--pkcs-cipher=3des --password=secret", "secret", "DES-EDE3-CBC"},
      {"--pkcs-cipher=aes-256 --empty-password", "", "AES-256-CBC"},
  };
  for (const auto& c : cases) {
    // certtool iterates PBKDF2 600000 times: the sanitizer build and the
    // emulated target take one.
#if defined(__SANITIZE_ADDRESS__)
    if (&c != &cases[0]) continue;
#else
    // Picks the first case by address, which works only because c is a reference into the array; a
    // copy would never match.
    if (sizeof(void*) == 4 && &c != &cases[0]) continue;
#endif
    SCOPED_TRACE(c.options);
    const bytes enc = export_key(c.options);
    ASSERT_FALSE(enc.empty());
    // Without the cipher linked in, the decryption has to fail with that very reason.
    // ERR_peek_error reads the oldest entry, so the queue must be empty when a round starts, which
    // the clearing at the end of both paths ensures.
    if (EVP_get_cipherbyname(c.cipher) == nullptr) {
      EXPECT_TRUE(decrypt(enc, c.pass).empty());
      EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), EVP_R_UNSUPPORTED_CIPHER);
      ERR_clear_error();
      continue;
    }
    EXPECT_EQ(hex(decrypt(enc, c.pass)), hex(plain_));
    EXPECT_EQ(ERR_get_error(), 0u);
    // A wrong pass phrase: almost always the padding check refuses; the
    // key never comes out.
    EXPECT_NE(hex(decrypt(enc, "wrong")), hex(plain_));
    ERR_clear_error();
  }
}

// Returns a key the caller must free, or null when the bytes do not parse or hold no usable key.
// The parsed PKCS#8 structure is released before returning.
EVP_PKEY* key_of(const bytes& info) {
  const unsigned char* p = info.data();
  PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(info.size()));
  if (p8 == nullptr) return nullptr;
  EVP_PKEY* pkey = EVP_PKCS82PKEY(p8);
  PKCS8_PRIV_KEY_INFO_free(p8);
  return pkey;
}

// The key inside: an RSA key that writes back to certtool's bytes.
TEST_F(CerttoolPkcs8Test, TheKeyInsideLoadsAndWritesBack) {
  EVP_PKEY* plain_key = key_of(plain_);
  ASSERT_NE(plain_key, nullptr);
  EXPECT_EQ(EVP_PKEY_id(plain_key), EVP_PKEY_RSA);
  PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(plain_key);
  ASSERT_NE(p8, nullptr);
  unsigned char* der = nullptr;
  int len = i2d_PKCS8_PRIV_KEY_INFO(p8, &der);
  EXPECT_EQ(hex(der, static_cast<size_t>(len)), hex(plain_));
  CRYPTO_free(der, __FILE__, __LINE__);
  PKCS8_PRIV_KEY_INFO_free(p8);

  // Passes through export, decryption and parsing in one go; the assertion below stops the test if
  // no key comes out.
  EVP_PKEY* decrypted = key_of(decrypt(export_key("--pkcs-cipher=aes-256 --password=secret"), "secret"));
  ASSERT_NE(decrypted, nullptr);
  EXPECT_EQ(EVP_PKEY_cmp(decrypted, plain_key), 1);
  EVP_PKEY_free(decrypted);
  EVP_PKEY_free(plain_key);
}

// The PKCS#12 schemes derive their key and IV through the PKCS#12 family.
TEST_F(CerttoolPkcs8Test, Pkcs12SchemesDecrypt) {
  const bytes enc = export_key("--pkcs-cipher=3des-pkcs12 --password=secret");
  ASSERT_FALSE(enc.empty());
  EXPECT_EQ(hex(decrypt(enc, "secret")), hex(plain_));
  EXPECT_TRUE(decrypt(enc, "secreT").empty());
  ERR_clear_error();
}

TEST_F(CerttoolPkcs8Test, OurEncryptionIsUndoneThere) {
  const std::string ours = temp_path("ours.der"), back = temp_path("back.der");
  X509_ALGOR* schemes[] = {PKCS5_pbe2_set(EVP_aes_256_cbc(), 2048, nullptr, 0),
                           PKCS5_pbe2_set_iv(EVP_aes_128_cbc(), 1000, nullptr, 0, nullptr, 163)};
  // encrypt() takes over and frees the algorithm, so the loop has nothing to release.
  for (X509_ALGOR* alg : schemes) {
    ASSERT_NE(alg, nullptr);
    const bytes enc = encrypt(plain_, alg, "secret");
    // The round trip here comes first, so that a later failure points at the exchange with
    // certtool.
    EXPECT_EQ(hex(decrypt(enc, "secret")), hex(plain_));
    {
      // The inner scope closes the stream, which flushes the file before certtool opens it.
      std::ofstream out(ours, std::ios::binary);
      out.write(reinterpret_cast<const char*>(enc.data()), static_cast<std::streamsize>(enc.size()));
    }
    ASSERT_EQ(run("certtool --to-p8 --inder --outder --pkcs-cipher=none --password=secret --load-privkey " + ours +
                  " --outfile " + back),
              0);
    EXPECT_EQ(hex(read_file(back)), hex(plain_));
    // With a wrong password it is enough that certtool exits with an error; its output file is not
    // looked at.
    EXPECT_NE(run("certtool --to-p8 --inder --outder --pkcs-cipher=none --password=wrong --load-privkey " + ours +
                  " --outfile " + back),
              0);
  }
  std::remove(ours.c_str());
  std::remove(back.c_str());
}

}  // namespace
