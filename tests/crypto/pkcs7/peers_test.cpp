// PKCS#7 messages both ways with independent implementations: certtool
// verifies what we sign and we verify what certtool and GnuTLS's test
// files sign; NSS's cmsutil decrypts what we encrypt and we decrypt what
// it encrypts; we verify what cmsutil and p7sign sign.
#include <gtest/gtest.h>

#include <string>

#include "pkcs7_bio.h"
#include "pkcs7_support.h"
#include "support/certtool.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/python_peer.h"
#include "support/vector_files.h"
#include "tolvane/cms.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"

namespace {

using Pkcs7Peers = qz_test::OpenerTest;
using pkcs7_test::bio_ptr;
using pkcs7_test::bytes;
using pkcs7_test::mem_of;
using pkcs7_test::new_mem;
using pkcs7_test::pkcs7_ptr;
using pkcs7_test::text_of;

// Ends in a bare LF. The tests that hand the same text to a peer as a file sign with PKCS7_BINARY,
// so the signed bytes and the file agree.
const std::string content = "signed between peers\n";

// Runs a shell command and returns its standard output and error output together. The exit status
// is dropped, so callers have to judge by the text; a failed command shows up as its error
// message. dir must end in a slash because the file name is appended directly, and each call
// overwrites the previous output.
std::string output_of(const std::string& command, const std::string& dir) {
  const std::string out = dir + "peer.out";
  std::system((command + " > " + out + " 2>&1").c_str());
  const bytes b = x509_test::read_bytes(out);
  return std::string(b.begin(), b.end());
}

std::string gnutls_file(const char* name) {
  return qz_test::read_file(std::string("pki/gnutls/tests/cert-tests/data/") + name);
}

// Turns the file's text into bytes by its full length, so zero bytes in the encoding are kept. The
// caller owns the result.
PKCS7* decode_text(const std::string& der) {
  return pkcs7_test::decode(bytes(der.begin(), der.end()));
}

TEST_F(Pkcs7Peers, CerttoolVerifiesOurSignatures) {
  PKCS7_REQUIRE_FIXTURES();
  const std::string d = x509_test::fixture_dir();
  x509_test::write_text(d + "p7-peer-content.txt", content);
  for (const char* kind : {"rsa", "ecdsa", "dsa"}) {
    // Covers embedded content, detached content and a signature made straight over the content
    // without attributes.
    for (int flags : {PKCS7_BINARY, PKCS7_BINARY | PKCS7_DETACHED, PKCS7_BINARY | PKCS7_NOATTR}) {
      SCOPED_TRACE(std::string(kind) + " flags " + std::to_string(flags));
      auto cert = pkcs7_test::certificate(kind, "leaf");
      auto key = pkcs7_test::private_key(kind, "leaf");
      auto in = mem_of(content);
      pkcs7_ptr p7(PKCS7_sign(cert.get(), key.get(), nullptr, in.get(), flags));
      ASSERT_NE(p7, nullptr);
      x509_test::write_bytes(d + "p7-ours-signed.der", pkcs7_test::encode(p7.get()));
      std::string command = "certtool --p7-verify --inder --infile " + d +
                            "p7-ours-signed.der --load-certificate " + d + kind + "-leaf.pem";
      // A detached message has nothing inside to hash, so certtool is pointed at the file with the
      // same content.
      if ((flags & PKCS7_DETACHED) != 0) command += " --load-data " + d + "p7-peer-content.txt";
      const std::string text = output_of(command, d);
      // The verdict is looked for in the text because output_of does not pass on the exit status;
      // the whole output is shown if the phrase is missing.
      EXPECT_NE(text.find("Signature status: ok"), std::string::npos) << text;
    }
  }
}

TEST_F(Pkcs7Peers, WeVerifyCerttoolSignatures) {
  PKCS7_REQUIRE_FIXTURES();
  const std::string d = x509_test::fixture_dir();
  x509_test::write_text(d + "p7-peer-content.txt", content);
  for (const char* kind : {"rsa", "ecdsa", "dsa", "rsa-pss"}) {
    for (const char* mode : {"p7-sign", "p7-detached-sign"}) {
      // The second form asks certtool to add a signing time, so the verifier also meets messages
      // with that extra attribute.
      for (const char* extra : {"", " --p7-time"}) {
        SCOPED_TRACE(std::string(kind) + " " + mode + extra);
        const bytes der =
            qz_test::certtool_der(std::string("--") + mode + " --load-privkey " + d + kind +
                                  "-leaf-key.pem --load-certificate " + d + kind +
                                  "-leaf.pem --infile " + d + "p7-peer-content.txt" + extra);
        // An empty result means certtool produced nothing; stopping here keeps that apart from a
        // message we fail to decode.
        ASSERT_FALSE(der.empty());
        pkcs7_ptr p7(pkcs7_test::decode(der));
        ASSERT_NE(p7, nullptr);
        const bool detached = std::string(mode) == "p7-detached-sign";
        auto indata = detached ? mem_of(content) : bio_ptr();
        auto out = new_mem();
        EXPECT_EQ(PKCS7_verify(p7.get(), nullptr, nullptr, indata.get(), out.get(), PKCS7_NOVERIFY),
                  1)
            << ERR_error_string(ERR_peek_error(), nullptr);
        if (!detached) EXPECT_EQ(text_of(out.get()), content);
        // One added character, 22 bytes instead of 21. The same check serves both modes, because a
        // supplied BIO is hashed in place of any embedded content.
        auto tampered = mem_of("signed between peers!\n");
        ERR_clear_error();
        EXPECT_EQ(PKCS7_verify(p7.get(), nullptr, nullptr, tampered.get(), nullptr, PKCS7_NOVERIFY),
                  0);
      }
    }
  }
}

TEST_F(Pkcs7Peers, GnutlsTestMessages) {
  // RFC 4134's example 4.5 (BER) verifies with its chain under Carl's CA.
  const std::string carl = qz_test::read_file("pki/rfc/rfc4134/CarlRSASelf.cer");
  // d2i_X509 moves the pointer past what it has read, so it gets a local copy.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(carl.data());
  X509* ca = d2i_X509(nullptr, &p, static_cast<long>(carl.size()));
  ASSERT_NE(ca, nullptr);
  X509_STORE* store = X509_STORE_new();
  // The store takes a reference of its own, which is why the certificate can be released right
  // after this.
  X509_STORE_add_cert(store, ca);
  X509_free(ca);
  pkcs7_ptr rfc(decode_text(gnutls_file("rfc4134-4.5.p7b")));
  ASSERT_NE(rfc, nullptr);
  auto out = new_mem();
  // Flags 0 also checks the path: the signer's certificate comes from the message and must lead to
  // the one CA in the store.
  EXPECT_EQ(PKCS7_verify(rfc.get(), nullptr, store, nullptr, out.get(), 0), 1)
      << ERR_error_string(ERR_peek_error(), nullptr);
  EXPECT_EQ(text_of(out.get()), qz_test::read_file("pki/rfc/rfc4134/ExContent.bin"));
  X509_STORE_free(store);

  // full.p7b embeds its content, detached.p7b signs pkcs7-detached.txt;
  // their certificates carry no e-mail purpose, so paths are not checked.
  pkcs7_ptr full(decode_text(gnutls_file("full.p7b")));
  ASSERT_NE(full, nullptr);
  // With a null output BIO the content is read and hashed but not kept; only the verdict matters
  // here.
  EXPECT_EQ(PKCS7_verify(full.get(), nullptr, nullptr, nullptr, nullptr, PKCS7_NOVERIFY), 1);
  pkcs7_ptr detached(decode_text(gnutls_file("detached.p7b")));
  ASSERT_NE(detached, nullptr);
  ERR_clear_error();
  // First without the content, to show that the message really is detached, and then with it
  // below.
  EXPECT_EQ(PKCS7_verify(detached.get(), nullptr, nullptr, nullptr, nullptr, PKCS7_NOVERIFY), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PKCS7_R_NO_CONTENT);
  ERR_clear_error();
  const std::string detached_text = gnutls_file("pkcs7-detached.txt");
  auto text = mem_of(detached_text);
  EXPECT_EQ(PKCS7_verify(detached.get(), nullptr, nullptr, text.get(), nullptr, PKCS7_NOVERIFY), 1)
      << ERR_error_string(ERR_peek_error(), nullptr);

  // An opaque S/MIME message; its content is text/plain.
  const std::string mime_text = gnutls_file("pkcs7.smime");
  auto mime = mem_of(mime_text);
  // No place for separate content is passed, since an opaque message carries it inside the
  // structure.
  pkcs7_ptr smime(SMIME_read_PKCS7(mime.get(), nullptr));
  ASSERT_NE(smime, nullptr);
  auto body = new_mem();
  // PKCS7_TEXT strips the MIME header in front of the signed text and would fail if the type were
  // anything but text/plain.
  EXPECT_EQ(
      PKCS7_verify(smime.get(), nullptr, nullptr, nullptr, body.get(), PKCS7_NOVERIFY | PKCS7_TEXT),
      1)
      << ERR_error_string(ERR_peek_error(), nullptr);
  EXPECT_FALSE(text_of(body.get()).empty());
}

// Ed25519 keys have no default digest and their key method knows no PKCS#7
// signer control, so PKCS#7 refuses them both ways with a clear error:
// signing with our key, and verifying GnuTLS's Ed25519 message.
TEST_F(Pkcs7Peers, Ed25519SignersRefused) {
  PKCS7_REQUIRE_FIXTURES();
  auto cert = pkcs7_test::certificate("ed25519", "leaf");
  auto key = pkcs7_test::private_key("ed25519", "leaf");
  // A missing key could also make signing fail, so it is ruled out before the null message is
  // taken as a refusal.
  ASSERT_NE(key, nullptr);
  auto in = mem_of(content);
  ERR_clear_error();
  pkcs7_ptr ours(PKCS7_sign(cert.get(), key.get(), nullptr, in.get(), PKCS7_BINARY));
  EXPECT_EQ(ours, nullptr);
  // The oldest entry is checked here, which is the root cause and not a later error piled on top
  // of it.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), PKCS7_R_NO_DEFAULT_DIGEST);

  pkcs7_ptr theirs(decode_text(gnutls_file("pkcs7-eddsa-sig.p7s")));
  ASSERT_NE(theirs, nullptr);
  ERR_clear_error();
  auto out = new_mem();
  EXPECT_EQ(PKCS7_verify(theirs.get(), nullptr, nullptr, nullptr, out.get(), PKCS7_NOVERIFY), 0);
  // The two ends of the queue tell different things: the oldest entry is the refusal from the
  // key's side, the newest is PKCS7_verify's own verdict. Looking only at the newest would hide
  // why the signature failed.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PKCS7_R_SIGNATURE_FAILURE);
  ERR_clear_error();
}

// Python's email package reads our S/MIME messages: the MIME types, the
// signed part as sent, and a signature part that asn1crypto reads as
// signed data.
TEST_F(Pkcs7Peers, PythonEmailReadsOurSmime) {
  PKCS7_REQUIRE_FIXTURES();
  const std::string d = x509_test::fixture_dir();
  auto cert = pkcs7_test::certificate("rsa", "leaf");
  auto key = pkcs7_test::private_key("rsa", "leaf");
  // The fields the script prints, joined by bars: three for an opaque message, five for a
  // multipart one. Without PKCS7_TEXT the signed part has no Content-Type, so Python's str(None)
  // gives the word None in the fourth field.
  const struct {
    int flags;
    const char* expected;
  } cases[] = {
      {0, "application/x-pkcs7-mime|signed-data|signed_data"},
      {PKCS7_NOOLDMIMETYPE, "application/pkcs7-mime|signed-data|signed_data"},
      {PKCS7_DETACHED | PKCS7_TEXT,
       "multipart/signed|application/x-pkcs7-signature|sha-256|text/plain|signed_data"},
      {PKCS7_DETACHED | PKCS7_NOOLDMIMETYPE,
       "multipart/signed|application/pkcs7-signature|sha-256|None|signed_data"},
  };
  // The script uses sys.argv but does not import sys, so it depends on the prelude placed in front
  // of it when the file is written. It branches on whether the message is multipart: two parts are
  // content and signature, otherwise the whole payload is the DER.
  const std::string program =
      "import email, base64\n"
      "from asn1crypto import cms\n"
      "m = email.message_from_bytes(open(sys.argv[1], 'rb').read())\n"
      "if m.is_multipart():\n"
      "    text, sig = m.get_payload()\n"
      "    der = sig.get_payload(decode=True)\n"
      "    print('|'.join([m.get_content_type(), m.get_param('protocol'), m.get_param('micalg'),\n"
      "                    str(text.get('Content-Type')), "
      "cms.ContentInfo.load(der)['content_type'].native]))\n"
      "else:\n"
      "    der = m.get_payload(decode=True)\n"
      "    print('|'.join([m.get_content_type(), m.get_param('smime-type'),\n"
      "                    cms.ContentInfo.load(der)['content_type'].native]))\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    auto in = mem_of(content);
    pkcs7_ptr p7(PKCS7_sign(cert.get(), key.get(), nullptr, in.get(), c.flags));
    ASSERT_NE(p7, nullptr);
    // Signing has used up the first BIO, so the writer gets a fresh one for the text part.
    auto data = mem_of(content);
    auto out = new_mem();
    ASSERT_EQ(SMIME_write_PKCS7(out.get(), p7.get(), data.get(), c.flags), 1);
    x509_test::write_text(d + "p7-smime.eml", text_of(out.get()));
    x509_test::write_text(d + "p7-email.py", std::string(qz_test::python_prelude) + program);
    const std::string got =
        output_of("/usr/bin/python3 " + d + "p7-email.py " + d + "p7-smime.eml", d);
    // The extra newline is the one print adds. As error output is captured too, a Python traceback
    // or warning makes the comparison fail and appears in the message.
    EXPECT_EQ(got, std::string(c.expected) + "\n");
  }
}

// Holds the steps that give cmsutil and p7sign a key to work with. A test has to call one of the
// two makers before it uses db_, and go on only if the maker returned true.
class Pkcs7Nss : public qz_test::OpenerTest {
 protected:
  // An NSS database holding the RSA leaf with its key, as "leaf".
  bool make_database() {
    const std::string d = x509_test::fixture_dir();
    db_ = d + "p7-nss/";
    // The steps run in order and stop at the first failure. The directory is removed first so that
    // no key or nickname from an earlier run remains. NSS takes in a private key as PKCS#12, so
    // certtool bundles key and certificate, and the password in that command must match the one
    // given to pk12util; the database itself has none.
    return x509_test::run_quiet("rm -rf " + db_ + " && mkdir -p " + db_) &&
           x509_test::run_quiet("certutil -N -d sql:" + db_ + " --empty-password") &&
           x509_test::run_quiet(
               "certtool --to-p12 --load-privkey " + d + "rsa-leaf-key.pem --load-certificate " +
               d + "rsa-leaf.pem --p12-name leaf --password secret --outder --outfile " + db_ +
               "leaf.p12") &&
           x509_test::run_quiet("pk12util -i " + db_ + "leaf.p12 -d sql:" + db_ + " -W secret");
  }
  // NSS signs only with a certificate fit for e-mail under a trusted issuer:
  // the e-mail leaf with its key as "leaf", the RSA CA trusted.
  bool make_signing_database() {
    const std::string d = x509_test::fixture_dir();
    db_ = d + "p7-nss-sign/";
    // Uses a directory of its own, so this database never mixes with the other. After the same
    // steps, the last command adds the CA with trust C for all three uses, TLS, e-mail and object
    // signing, which lets NSS accept the leaf as a signer.
    return x509_test::run_quiet("rm -rf " + db_ + " && mkdir -p " + db_) &&
           x509_test::run_quiet("certutil -N -d sql:" + db_ + " --empty-password") &&
           x509_test::run_quiet("certtool --to-p12 --load-privkey " + d +
                                "email-only-key.pem --load-certificate " + d +
                                "email-only.pem --p12-name leaf --password secret --outder "
                                "--outfile " +
                                db_ + "leaf.p12") &&
           x509_test::run_quiet("pk12util -i " + db_ + "leaf.p12 -d sql:" + db_ + " -W secret") &&
           x509_test::run_quiet("certutil -A -d sql:" + db_ + " -n ca -t C,C,C -i " + d +
                                "rsa-ca.pem");
  }
  // The directory of the current database, with its closing slash, since file names are appended
  // to it directly. It is empty until one of the makers has run.
  std::string db_;
};

TEST_F(Pkcs7Nss, EnvelopedBothWaysWithCmsutil) {
  PKCS7_REQUIRE_FIXTURES();
  // Both programs are needed: pk12util fills the database and cmsutil then works on it.
  QZ_REQUIRE_PEER(qz_test::program_at_hand("cmsutil") && qz_test::program_at_hand("pk12util"),
                  "cmsutil");
  ASSERT_TRUE(make_database());
  auto cert = pkcs7_test::certificate("rsa", "leaf");
  auto key = pkcs7_test::private_key("rsa", "leaf");
  // This stack only borrows the certificate; no reference is added. It must therefore be released
  // with sk_X509_free, which leaves the elements alone, as cert still frees the certificate.
  STACK_OF(X509)* certs = sk_X509_new_null();
  sk_X509_push(certs, cert.get());
  for (const EVP_CIPHER* cipher : {EVP_aes_128_cbc(), EVP_aes_256_cbc(), EVP_des_ede3_cbc()}) {
    SCOPED_TRACE(OBJ_nid2sn(EVP_CIPHER_nid(cipher)));
    auto in = mem_of(content);
    pkcs7_ptr p7(PKCS7_encrypt(certs, in.get(), cipher, PKCS7_BINARY));
    ASSERT_NE(p7, nullptr);
    x509_test::write_bytes(db_ + "ours.der", pkcs7_test::encode(p7.get()));
    // The output has to equal the content exactly. Error output is captured as well, so even a
    // warning from cmsutil would fail the test.
    EXPECT_EQ(output_of("cmsutil -D -d sql:" + db_ + " -p '' -i " + db_ + "ours.der", db_),
              content);
  }
  sk_X509_free(certs);
  x509_test::write_text(db_ + "content.txt", content);
  // The recipient is named by its nickname in the database, which is why both sides use the same
  // RSA leaf.
  ASSERT_TRUE(x509_test::run_quiet("cmsutil -E -r leaf -d sql:" + db_ + " -i " + db_ +
                                   "content.txt -o " + db_ + "theirs.der"));
  pkcs7_ptr theirs(pkcs7_test::decode(x509_test::read_bytes(db_ + "theirs.der")));
  ASSERT_NE(theirs, nullptr);
  // With the certificate the recipient entry is looked up by issuer and serial; with null the key
  // alone has to find it.
  for (X509* with_cert : {cert.get(), static_cast<X509*>(nullptr)}) {
    auto out = new_mem();
    EXPECT_EQ(PKCS7_decrypt(theirs.get(), key.get(), with_cert, out.get(), PKCS7_BINARY), 1)
        << ERR_error_string(ERR_peek_error(), nullptr);
    EXPECT_EQ(text_of(out.get()), content);
  }
}

TEST_F(Pkcs7Nss, CmsutilVerifiesOurSignature) {
  PKCS7_REQUIRE_FIXTURES();
  QZ_REQUIRE_PEER(qz_test::program_at_hand("cmsutil") && qz_test::program_at_hand("pk12util"),
                  "cmsutil");
  ASSERT_TRUE(make_database());
  auto cert = pkcs7_test::certificate("rsa", "leaf");
  auto key = pkcs7_test::private_key("rsa", "leaf");
  auto in = mem_of(content);
  pkcs7_ptr p7(PKCS7_sign(cert.get(), key.get(), nullptr, in.get(), PKCS7_BINARY));
  ASSERT_NE(p7, nullptr);
  x509_test::write_bytes(db_ + "signed.der", pkcs7_test::encode(p7.get()));
  // The content comes out whatever the trust; the signer's status follows.
  const std::string text =
      output_of("cmsutil -D -d sql:" + db_ + " -i " + db_ + "signed.der -h 1", db_);
  EXPECT_NE(text.find(content), std::string::npos) << text;
  // This database does not hold the CA, so a good status cannot be asked for. Instead the two
  // states that would mean a wrong signature or digest must be absent.
  EXPECT_EQ(text.find("BadSignature"), std::string::npos) << text;
  EXPECT_EQ(text.find("DigestMismatch"), std::string::npos) << text;
}

// What cmsutil -S and p7sign sign verifies with PKCS7_verify and CMS_verify,
// the signer's path checked up to the CA; other content does not.
TEST_F(Pkcs7Nss, WeVerifyCmsutilAndP7signSignatures) {
  PKCS7_REQUIRE_FIXTURES();
  QZ_REQUIRE_PEER(qz_test::program_at_hand("cmsutil") && qz_test::program_at_hand("p7sign") &&
                      qz_test::program_at_hand("pk12util"),
                  "cmsutil");
  ASSERT_TRUE(make_signing_database());
  x509_test::write_text(db_ + "content.txt", content);
  auto ca = pkcs7_test::certificate("rsa", "ca");
  X509_STORE* store = X509_STORE_new();
  // The store adds its own reference, so ca goes on owning the certificate and frees it as usual.
  X509_STORE_add_cert(store, ca.get());
  // The detached field has to agree with the options: cmsutil leaves the content out with -T,
  // while p7sign leaves it out unless -e is given. A wrong value would supply content where it is
  // embedded, or none where it is needed.
  const struct {
    const char* command;
    bool detached;
  } cases[] = {
      {"cmsutil -S -N leaf -Y NONE", false},
      {"cmsutil -S -T -G -P -N leaf -Y NONE", true},
      {"cmsutil -S -H SHA384 -N leaf -Y NONE", false},
      {"p7sign -k leaf", true},
      {"p7sign -e -k leaf", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Both programs take the database, input and output through the same options, so one tail
    // serves every command.
    ASSERT_TRUE(x509_test::run_quiet(std::string(c.command) + " -d sql:" + db_ + " -i " + db_ +
                                     "content.txt -o " + db_ + "theirs.der"));
    const bytes der = x509_test::read_bytes(db_ + "theirs.der");
    pkcs7_ptr p7(pkcs7_test::decode(der));
    ASSERT_NE(p7, nullptr);
    auto indata = c.detached ? mem_of(content) : bio_ptr();
    auto out = new_mem();
    // PKCS7_NOVERIFY is not set, so the signer's path up to the CA and its fitness for e-mail are
    // checked along with the signature.
    EXPECT_EQ(PKCS7_verify(p7.get(), nullptr, store, indata.get(), out.get(), PKCS7_BINARY), 1)
        << ERR_error_string(ERR_peek_error(), nullptr);
    EXPECT_EQ(text_of(out.get()), content);

    // The same bytes are parsed a second time as CMS, so both implementations judge one message.
    // The pointer is a copy because the decoder advances it.
    const unsigned char* p = der.data();
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(cms, nullptr);
    auto cms_in = c.detached ? mem_of(content) : bio_ptr();
    auto cms_out = new_mem();
    EXPECT_EQ(CMS_verify(cms, nullptr, store, cms_in.get(), cms_out.get(), CMS_BINARY), 1)
        << ERR_error_string(ERR_peek_error(), nullptr);
    EXPECT_EQ(text_of(cms_out.get()), content);
    if (c.detached) {
      // One added character must make both verifiers refuse. Each gets its own BIO, since the
      // first check reads its input to the end.
      auto other = mem_of("signed between peers?\n");
      ERR_clear_error();
      EXPECT_EQ(CMS_verify(cms, nullptr, store, other.get(), nullptr, CMS_BINARY), 0);
      auto other7 = mem_of("signed between peers?\n");
      EXPECT_EQ(PKCS7_verify(p7.get(), nullptr, store, other7.get(), nullptr, PKCS7_BINARY), 0);
      // The refusals above were expected; clearing their errors keeps them out of the messages
      // printed for the next case.
      ERR_clear_error();
    }
    CMS_ContentInfo_free(cms);
  }
  X509_STORE_free(store);
}

}  // namespace
