// CMS signed data beside GnuTLS's certtool: its signatures, attached and
// detached, verify through our signer infos, and ours verify with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "crypto/cms/cms_local.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using CmsCerttool = qz_test::OpenerTest;

struct cms_free {
  void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
using cms_ptr = std::unique_ptr<CMS_ContentInfo, cms_free>;

// Wraps DER as PEM by running it through a base64 filter on top of a memory BIO. Nothing is
// converted, so the label has to name the encoding the bytes already have.
std::string pem_of(const std::string& der, const char* label) {
  BIO* b64 = BIO_new(BIO_f_base64());
  BIO* mem = BIO_new(BIO_s_mem());
  BIO_push(b64, mem);
  BIO_write(b64, der.data(), static_cast<int>(der.size()));
  // The encoder holds back an incomplete group of input until it is flushed; without this the end
  // of the base64 text would be missing.
  BIO_flush(b64);
  char* text = nullptr;
  const long len = BIO_get_mem_data(mem, &text);
  // The text still belongs to the memory BIO, so it is copied before the chain is freed. The
  // encoder ends its output with a newline, which puts the END label on a line of its own.
  std::string pem = std::string("-----BEGIN ") + label + "-----\n" + std::string(text, len) +
                    "-----END " + label + "-----\n";
  BIO_free_all(b64);
  return pem;
}

// Files of one test in a temporary folder, removed at the end.
class scratch {
 public:
  scratch() {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array. If it fails, dir_ stays empty and the destructor removes nothing.
    char pattern[] = "/tmp/qz_cms_XXXXXX";
    if (mkdtemp(pattern) != nullptr) dir_ = pattern;
  }
  ~scratch() {
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  std::string put(const char* name, const std::string& content) const {
    const std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before certtool is given its path.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // A file that cannot be opened reads as an empty string, which then fails to decode in the
  // caller.
  std::string get(const char* name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// Returns the raw status of the shell command, of which callers test only zero or nonzero. A run
// stopped by the time limit also gives a nonzero status.
int certtool(const std::string& arguments) {
  return std::system(("timeout 60 certtool " + arguments + " >/dev/null 2>&1").c_str());
}

// OurSignaturesVerifyThere looks for the word "checked" in the encoded message, so the word has to
// stay in this text.
const std::string content = "content signed by one side, checked by the other\n";

struct alice {
  std::string cert_der = qz_test::read_file("pki/rfc/rfc4134/AliceRSASignByCarl.cer");
  std::string key_der = qz_test::read_file("pki/rfc/rfc4134/AlicePrivRSASign.pri");
  X509* cert;
  EVP_PKEY* key;
  alice() {
    const auto* p = reinterpret_cast<const unsigned char*>(cert_der.data());
    cert = d2i_X509(nullptr, &p, static_cast<long>(cert_der.size()));
    // Decoding moved p past the certificate, so it is pointed at the key before the second call.
    p = reinterpret_cast<const unsigned char*>(key_der.data());
    key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(key_der.size()));
  }
  ~alice() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

// Returns 1 when the first signer verifies and -1 when the certificates or the chain cannot be set
// up; otherwise it is the result of the check that failed. Signer certificates are looked up in
// the message itself, as no others are passed.
int verify_signers(CMS_ContentInfo* cms, const std::string* detached) {
  if (CMS_set1_signers_certs(cms, nullptr, 0) < 0) return -1;
  BIO* in = detached != nullptr
                ? BIO_new_mem_buf(detached->data(), static_cast<int>(detached->size()))
                : nullptr;
  BIO* chain = CMS_dataInit(cms, in);
  if (chain == nullptr) return -1;
  char buf[256];
  // The digests are computed as content passes through the chain, so it is read to the end and the
  // bytes dropped. Stopping early would leave the later check with the digest of a part.
  while (BIO_read(chain, buf, sizeof buf) > 0) {
  }
  CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0);
  // With signed attributes the signature covers the attributes, and they hold the content digest,
  // so both checks are needed. Without them the signature covers the content itself and the second
  // check does all the work.
  int r = si->signedAttrs != nullptr ? CMS_SignerInfo_verify(si) : 1;
  if (r == 1) r = CMS_SignerInfo_verify_content(si, chain);
  BIO_free_all(chain);
  return r;
}

TEST_F(CmsCerttool, ItsSignaturesVerifyHere) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("certtool"), "certtool");
  alice a;
  scratch s;
  const std::string key = s.put("key.pem", pem_of(a.key_der, "PRIVATE KEY"));
  const std::string cert = s.put("cert.pem", pem_of(a.cert_der, "CERTIFICATE"));
  const std::string data = s.put("data.txt", content);
  for (const char* mode : {"--p7-sign", "--p7-detached-sign"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(certtool(std::string(mode) + " --hash SHA256 --load-privkey " + key +
                       " --load-certificate " + cert + " --infile " + data +
                       " --outder --outfile " + s.path("signed.der")),
              0);
    const std::string der = s.get("signed.der");
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    cms_ptr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
    ASSERT_NE(cms, nullptr);
    const bool detached = std::string(mode) == "--p7-detached-sign";
    EXPECT_EQ(CMS_is_detached(cms.get()), detached ? 1 : 0);
    EXPECT_EQ(verify_signers(cms.get(), detached ? &content : nullptr), 1)
        << ERR_error_string(ERR_peek_error(), nullptr);
    const std::string other = "other content";
    // The content is outside a detached message, so the same structure can be checked again with
    // other text. The expected 0 is a failed check, as distinct from the -1 of a failed setup.
    if (detached) EXPECT_EQ(verify_signers(cms.get(), &other), 0);
  }
}

TEST_F(CmsCerttool, OurSignaturesVerifyThere) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("certtool"), "certtool");
  alice a;
  scratch s;
  const std::string cert = s.put("cert.pem", pem_of(a.cert_der, "CERTIFICATE"));
  // The three values give signed attributes with the S/MIME capabilities, the same without them,
  // and no signed attributes at all.
  for (unsigned int flags : {0u, static_cast<unsigned int>(CMS_NOSMIMECAP),
                             static_cast<unsigned int>(CMS_NOATTR)}) {
    SCOPED_TRACE(flags);
    cms_ptr cms(CMS_ContentInfo_new());
    ASSERT_NE(CMS_add1_signer(cms.get(), a.cert, a.key, EVP_sha256(), flags), nullptr);
    // Gives the message an embedded content slot, which the chain fills because no BIO for the
    // content is passed to CMS_dataInit.
    ASSERT_EQ(CMS_set_detached(cms.get(), 0), 1);
    BIO* chain = CMS_dataInit(cms.get(), nullptr);
    ASSERT_NE(chain, nullptr);
    BIO_write(chain, content.data(), static_cast<int>(content.size()));
    // Stores the collected content and makes the signatures, so it comes after the last write,
    // before the chain is freed and before encoding.
    ASSERT_EQ(CMS_dataFinal(cms.get(), chain), 1);
    BIO_free_all(chain);
    unsigned char* der = nullptr;
    const int len = i2d_CMS_ContentInfo(cms.get(), &der);
    ASSERT_GT(len, 0);
    const std::string signed_der(reinterpret_cast<char*>(der), static_cast<size_t>(len));
    CRYPTO_free(der, __FILE__, __LINE__);
    const std::string message = s.put("ours.der", signed_der);
    EXPECT_EQ(certtool("--p7-verify --inder --load-certificate " + cert + " --infile " + message),
              0);
    // A changed content byte is refused.
    std::string tampered = signed_der;
    // Flipping the low bit turns 'c' (0x63) into 'b' (0x62). All lengths stay the same, so the
    // message still parses and it is the signature check that has to refuse it.
    tampered[tampered.find("checked")] ^= 1;
    const std::string bad = s.put("bad.der", tampered);
    EXPECT_NE(certtool("--p7-verify --inder --load-certificate " + cert + " --infile " + bad), 0);
  }
}

}  // namespace
