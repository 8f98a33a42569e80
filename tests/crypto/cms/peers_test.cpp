// CMS enveloped data and S/MIME beside independent implementations: NSS's
// cmsutil decrypts what we encrypt for a certificate and we decrypt what it
// encrypts; a Python model over pycryptodome and asn1crypto decrypts our
// KEK, password and key-agreement (EC and X9.42 DH) recipients and encrypts
// KEK, password, key-agreement and key-identifier key-transport messages
// for us; Python's email and certtool read our S/MIME output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "cms_recipients.h"
#include "crypto/x509/certtool_fixtures.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/python_peer.h"
#include "tolvane/bn.h"
#include "tolvane/pem.h"
#include "tolvane/pkcs7.h"

namespace {

using CmsPeers = qz_test::OpenerTest;
using namespace cms_test;

// These 24 bytes fill no whole number of 16-byte AES blocks but exactly three 8-byte DES blocks,
// so the ciphers used below pad differently: 8 bytes of padding for AES, a full extra block for
// triple DES. The same text is spelled again as a Python literal in python_content, and the two
// must change together.
const std::string content = "enveloped between peers\n";

// Stderr is folded into the returned text and the exit status is not looked at, so a tool that
// fails shows up as text that differs from what the caller expects. The output file has one fixed
// name in dir and is overwritten by the next call; dir has to end in a slash because the name is
// simply appended.
std::string output_of(const std::string& command, const std::string& dir) {
  const std::string out = dir + "cms-peer.out";
  std::system((command + " > " + out + " 2>&1").c_str());
  const bytes b = x509_test::read_bytes(out);
  return std::string(b.begin(), b.end());
}

std::string bytes_text(const bytes& b) { return std::string(b.begin(), b.end()); }

// d2i_AutoPrivateKey moves the pointer it is given past what it parsed, so it gets the separate
// variable p. If the DER does not parse, the returned pointer is null.
pkey_ptr leaf_key() {
  const bytes der = x509_test::fixture("rsa", "leaf-key");
  const unsigned char* p = der.data();
  return pkey_ptr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

// This is the certificate that belongs to leaf_key, from the same "rsa" fixture set, so the two
// can be used as a recipient pair or as signer and key.
x509_ptr leaf_cert() {
  const bytes der = x509_test::fixture("rsa", "leaf");
  const unsigned char* p = der.data();
  return x509_ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

// What a peer encrypted for key opens here, with the recipient's certificate
// (matched by its identifier) and without it (every recipient tried).
void expect_opens(CMS_ContentInfo* cms, EVP_PKEY* key, X509* cert) {
  // The cast gives both list elements the type X509*; a bare nullptr has a type of its own and the
  // list would not deduce.
  for (X509* with_cert : {cert, static_cast<X509*>(nullptr)}) {
    SCOPED_TRACE(with_cert != nullptr ? "with certificate" : "without certificate");
    // A new output per pass keeps the second plaintext from being appended to the first. Both
    // passes decrypt the same parsed message, so this also checks that one decryption leaves the
    // message usable for another.
    auto out = new_mem();
    EXPECT_EQ(CMS_decrypt(cms, key, with_cert, nullptr, out.get(), CMS_BINARY), 1)
        << ERR_error_string(ERR_peek_error(), nullptr);
    EXPECT_EQ(text_of(out.get()), content);
  }
}

// With a certificate for the same key but another issuer, serial and key
// identifier, no recipient matches.
void expect_no_match(CMS_ContentInfo* cms, EVP_PKEY* key) {
  // Serial 99 differs from the serials 11 and 15 that the callers' own certificates carry. The
  // private key is still the right one, so a refusal can come only from comparing the certificate
  // with the recipient identifiers.
  x509_ptr other = issue_certificate(key, 99);
  auto out = new_mem();
  // Errors left by earlier calls are dropped first, so that the reasons drained below belong to
  // this decryption.
  ERR_clear_error();
  EXPECT_EQ(CMS_decrypt(cms, key, other.get(), nullptr, out.get(), CMS_BINARY), 0);
  EXPECT_TRUE(has(drain_cms_reasons(), CMS_R_NO_MATCHING_RECIPIENT));
}

// One RSA key pair serves both directions: it is imported into an NSS database for cmsutil and
// loaded here as DER. Our messages are opened by cmsutil first, then a message made by cmsutil
// goes through expect_opens.
TEST_F(CmsPeers, KeyTransportBothWaysWithCmsutil) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  QZ_REQUIRE_PEER(qz_test::program_at_hand("cmsutil") && qz_test::program_at_hand("pk12util"),
                  "cmsutil");
  const std::string d = x509_test::fixture_dir();
  const std::string db = d + "cms-nss/";
  // The database folder lies in the shared fixture folder and may remain from an earlier run, so
  // it is rebuilt from nothing before certutil creates a database in it.
  ASSERT_TRUE(x509_test::run_quiet("rm -rf " + db + " && mkdir -p " + db));
  ASSERT_TRUE(x509_test::run_quiet("certutil -N -d sql:" + db + " --empty-password"));
  // Key and certificate travel to NSS together in a PKCS#12 file. The password "secret" has to
  // agree with the -W argument of pk12util, and the name "leaf" is the one by which cmsutil -E -r
  // later finds the recipient.
  ASSERT_TRUE(x509_test::run_quiet("certtool --to-p12 --load-privkey " + d +
                                   "rsa-leaf-key.pem --load-certificate " + d +
                                   "rsa-leaf.pem --p12-name leaf --password secret --outder "
                                   "--outfile " +
                                   db + "leaf.p12"));
  ASSERT_TRUE(x509_test::run_quiet("pk12util -i " + db + "leaf.p12 -d sql:" + db + " -W secret"));
  x509_ptr cert = leaf_cert();
  pkey_ptr key = leaf_key();
  STACK_OF(X509)* certs = sk_X509_new_null();
  // The stack holds a plain pointer and takes no reference. The certificate stays owned by cert,
  // which is why sk_X509_free, which frees the stack alone, is the matching release.
  sk_X509_push(certs, cert.get());
  // Without a flag the recipient is named by issuer and serial number, with CMS_USE_KEYID by
  // subject key identifier; cmsutil has to find its key in both cases.
  for (unsigned int id : {0u, static_cast<unsigned int>(CMS_USE_KEYID)}) {
    for (const EVP_CIPHER* cipher : {EVP_aes_128_cbc(), EVP_aes_256_cbc(), EVP_des_ede3_cbc()}) {
      SCOPED_TRACE(std::string(OBJ_nid2sn(EVP_CIPHER_nid(cipher))) + (id ? " key id" : ""));
      // The temporary from mem_of lives until the end of the full expression, long enough for
      // CMS_encrypt to read it. CMS_BINARY keeps the newline as it is; without it the text would
      // be turned into CRLF form and the comparison with content would fail.
      cms_ptr cms(CMS_encrypt(certs, mem_of(content).get(), cipher, CMS_BINARY | id));
      ASSERT_NE(cms, nullptr);
      x509_test::write_bytes(db + "ours.der", encode(cms.get()));
      // The whole output is compared, so a warning printed beside the right plaintext also fails
      // the test.
      EXPECT_EQ(output_of("cmsutil -D -d sql:" + db + " -p '' -i " + db + "ours.der", db), content);
    }
  }
  sk_X509_free(certs);
  x509_test::write_text(db + "content.txt", content);
  ASSERT_TRUE(x509_test::run_quiet("cmsutil -E -r leaf -d sql:" + db + " -i " + db +
                                   "content.txt -o " + db + "theirs.der"));
  cms_ptr theirs = decode(x509_test::read_bytes(db + "theirs.der"));
  ASSERT_NE(theirs, nullptr);
  expect_opens(theirs.get(), key.get(), cert.get());
}

// The Python model: RFC 3394 and RFC 3211 wraps, PBKDF2, X9.63 over ECDH.
const char* const python_model = R"PY(
import os
from asn1crypto import cms, core, algos
from Cryptodome.Cipher import AES
from Cryptodome.Protocol.KDF import PBKDF2
from Cryptodome.Hash import SHA1, SHA224, SHA256, SHA384, SHA512
from Cryptodome.PublicKey import ECC

def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))

def aes_wrap(kek, key):
    n = len(key) // 8
    a, r = b'\xa6' * 8, [key[8 * i:8 * i + 8] for i in range(n)]
    ecb = AES.new(kek, AES.MODE_ECB)
    for j in range(6):
        for i in range(n):
            b = ecb.encrypt(a + r[i])
            a, r[i] = xor(b[:8], (n * j + i + 1).to_bytes(8, 'big')), b[8:]
    return a + b''.join(r)

def aes_unwrap(kek, wrapped):
    n = len(wrapped) // 8 - 1
    a, r = wrapped[:8], [wrapped[8 * i + 8:8 * i + 16] for i in range(n)]
    ecb = AES.new(kek, AES.MODE_ECB)
    for j in range(5, -1, -1):
        for i in range(n - 1, -1, -1):
            b = ecb.decrypt(xor(a, (n * j + i + 1).to_bytes(8, 'big')) + r[i])
            a, r[i] = b[:8], b[8:]
    assert a == b'\xa6' * 8, 'integrity check'
    return b''.join(r)

def pwri_unwrap(kek, iv, c):
    xn = xor(AES.new(kek, AES.MODE_ECB).decrypt(c[-16:]), c[-32:-16])
    p = AES.new(kek, AES.MODE_CBC, iv).decrypt(AES.new(kek, AES.MODE_CBC, xn).decrypt(c))
    assert xor(p[1:4], b'\xff\xff\xff') == p[4:7], 'check bytes'
    return p[4:4 + p[0]]

def pwri_wrap(kek, iv, key):
    block = bytes([len(key)]) + xor(key[:3], b'\xff\xff\xff') + key
    block += os.urandom(-len(block) % 16 if len(block) >= 32 else 32 - len(block))
    x = AES.new(kek, AES.MODE_CBC, iv).encrypt(block)
    return AES.new(kek, AES.MODE_CBC, x[-16:]).encrypt(x)

def open_content(eci, cek):
    iv = eci['content_encryption_algorithm']['parameters'].native
    pt = AES.new(cek, AES.MODE_CBC, iv).decrypt(eci['encrypted_content'].native)
    return pt[:-pt[-1]]

def seal_content(cek):
    iv, pt = os.urandom(16), CONTENT
    pt += bytes([16 - len(pt) % 16]) * (16 - len(pt) % 16)
    return cms.EncryptedContentInfo({
        'content_type': 'data',
        'content_encryption_algorithm': {'algorithm': 'aes128_cbc', 'parameters': iv},
        'encrypted_content': AES.new(cek, AES.MODE_CBC, iv).encrypt(pt)})

def envelope(name, ri, version):
    cek = os.urandom(16)
    env = cms.EnvelopedData({'version': version,
                             'recipient_infos': [cms.RecipientInfo(name=name, value=ri(cek))],
                             'encrypted_content_info': seal_content(cek)})
    return cms.ContentInfo({'content_type': 'enveloped_data', 'content': env}).dump()

def recipient(path):
    env = cms.ContentInfo.load(open(path, 'rb').read())['content']
    return env['recipient_infos'][0].chosen, env['encrypted_content_info']

def pwri_kek(ri):
    kda = ri['key_derivation_algorithm']['parameters']
    inner = algos.EncryptionAlgorithm.load(ri['key_encryption_algorithm']['parameters'].dump())
    kek = PBKDF2(PASSWORD, kda['salt'].native, 16, kda['iteration_count'].native,
                 hmac_hash_module=SHA1)
    return kek, inner['parameters'].native

KDF_HASHES = {'1.3.133.16.840.63.0.2': SHA1, '1.3.132.1.11.0': SHA224,
              '1.3.132.1.11.1': SHA256, '1.3.132.1.11.2': SHA384, '1.3.132.1.11.3': SHA512}

def kari_cek(ri, key_path):
    priv = ECC.import_key(open(key_path, 'rb').read())
    point = ri['originator'].chosen['public_key'].native
    n = (priv.pointQ.size_in_bytes())
    x = ECC.EccPoint(int.from_bytes(point[1:1 + n], 'big'), int.from_bytes(point[1 + n:], 'big'),
                     curve=priv.curve)
    z = int((x * priv.d).x).to_bytes(n, 'big')
    kea = ri['key_encryption_algorithm']
    wrap_der = core.Any.load(kea['parameters'].dump()).dump()
    keylen = {'2.16.840.1.101.3.4.1.5': 16, '2.16.840.1.101.3.4.1.25': 24,
              '2.16.840.1.101.3.4.1.45': 32}[core.ObjectIdentifier.load(
                  core.Sequence.load(wrap_der)[0].dump()).dotted]
    shared = wrap_der + bytes([0xa2, 6, 4, 4]) + (keylen * 8).to_bytes(4, 'big')
    if ri['ukm'].native is not None:
        ukm = ri['ukm'].native
        shared = wrap_der + bytes([0xa0, len(ukm) + 2, 4, len(ukm)]) + ukm + shared[len(wrap_der):]
    shared = bytes([0x30, len(shared)]) + shared
    h = KDF_HASHES[kea['algorithm'].dotted]
    kek, counter = b'', 1
    while len(kek) < keylen:
        kek += h.new(z + counter.to_bytes(4, 'big') + shared).digest()
        counter += 1
    rek = ri['recipient_encrypted_keys'][0]
    return aes_unwrap(kek[:keylen], rek['encrypted_key'].native)

def kari_recipient(cert_path, by_key_id=False):
    from asn1crypto import x509
    cert = x509.Certificate.load(open(cert_path, 'rb').read())
    rpub = ECC.import_key(cert.public_key.dump())
    eph = ECC.generate(curve=rpub.curve)
    n = rpub.pointQ.size_in_bytes()
    z = int((rpub.pointQ * eph.d).x).to_bytes(n, 'big')
    wrap = algos.AlgorithmIdentifier({'algorithm': '2.16.840.1.101.3.4.1.5'}).dump()
    shared = wrap + bytes([0xa2, 6, 4, 4, 0, 0, 0, 0x80])
    kek = SHA1.new(z + b'\0\0\0\1' + bytes([0x30, len(shared)]) + shared).digest()[:16]
    def make(cek):
        return cms.KeyAgreeRecipientInfo({
            'version': 'v3',
            'originator': cms.OriginatorIdentifierOrKey(name='originator_key', value={
                'algorithm': cert.public_key['algorithm'],
                'public_key': b'\x04' + int(eph.pointQ.x).to_bytes(n, 'big') +
                              int(eph.pointQ.y).to_bytes(n, 'big')}),
            'key_encryption_algorithm': {'algorithm': '1.3.133.16.840.63.0.2',
                                         'parameters': core.Any.load(wrap)},
            'recipient_encrypted_keys': [{
                'rid': cms.KeyAgreementRecipientIdentifier(
                    name='r_key_id', value={'subject_key_identifier': cert.key_identifier})
                    if by_key_id else cms.KeyAgreementRecipientIdentifier(
                        name='issuer_and_serial_number',
                        value={'issuer': cert.issuer, 'serial_number': cert.serial_number}),
                'encrypted_key': aes_wrap(kek, cek)}]})
    return make
)PY";

// The content as the model's CONTENT.
const std::string python_content = "CONTENT = b'enveloped between peers\\n'\n";

// The model's tests, each in a folder of its own that goes at the end.
class CmsModel : public CmsPeers {
 protected:
  // If the peer check or mkdtemp ends this early, dir is still empty, and TearDown relies on that
  // to know that there is no folder to remove.
  void SetUp() override {
    CmsPeers::SetUp();
    QZ_REQUIRE_PEER(std::system("/usr/bin/python3 -c 'import asn1crypto.cms, Cryptodome' "
                                ">/dev/null 2>&1") == 0,
                    "python3 with asn1crypto and pycryptodome");
    // mkdtemp writes the generated name over the six X characters, so the pattern has to be a
    // writable array and not a pointer to a literal.
    char pattern[] = "/tmp/qz_cms_model_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The trailing slash lets the tests form paths by appending a file name.
    dir = std::string(pattern) + "/";
  }
  void TearDown() override {
    if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
    CmsPeers::TearDown();
  }

  // Runs the model followed by program; its output.
  std::string python(const std::string& program) {
    // The script is the prelude, then the model's functions, then the caller's lines, so a program
    // can call the model directly. A Python traceback or a failed assert in the model lands in the
    // returned text and makes the caller's comparison fail with the cause on view.
    const std::string script = dir + "cms-model.py";
    x509_test::write_text(script, std::string(qz_test::python_prelude) + python_model + program);
    return output_of("/usr/bin/python3 " + script, dir);
  }

  // Writes cert as DER into the folder; the file's path.
  std::string write_certificate(X509* cert, const std::string& name) {
    // Given a null pointer, i2d_X509 allocates the buffer itself and leaves it to the caller,
    // hence the CRYPTO_free once the bytes have been copied out.
    unsigned char* der = nullptr;
    const int len = i2d_X509(cert, &der);
    x509_test::write_bytes(dir + name, bytes(der, der + len));
    CRYPTO_free(der, __FILE__, __LINE__);
    return dir + name;
  }

  // The message that program (after CONTENT and RECIPIENT, the path of
  // cert) leaves in MESSAGE.
  cms_ptr model_message(X509* cert, const std::string& program) {
    const std::string path = dir + "theirs.der";
    // EXPECT_EQ is used because ASSERT_EQ returns without a value and cannot stand in a function
    // that returns one; callers therefore check the result for null. "written" is printed after
    // the file is written, so an exception anywhere earlier changes the output. CONTENT comes
    // first because seal_content reads it when the program calls envelope.
    EXPECT_EQ(
        python(python_content + "RECIPIENT = '" + write_certificate(cert, "recipient.der") + "'\n" +
               program + "open('" + path + "', 'wb').write(MESSAGE)\nprint('written')\n"),
        "written\n");
    return decode(x509_test::read_bytes(path));
  }

  // Path of the test's own folder, ending in a slash, or empty while none has been made.
  std::string dir;
};

// The add0 functions take over the buffers they are given and free them with the library's
// allocator, so literals and arrays have to be copied to that heap first. Exactly n bytes are
// copied; a terminating zero is included only if n counts it.
unsigned char* owned_copy(const void* p, size_t n) {
  auto* copy = static_cast<unsigned char*>(CRYPTO_malloc(n, __FILE__, __LINE__));
  memcpy(copy, p, n);
  return copy;
}

// The key-encryption key for both directions, handed to Python as hex. Its 16 bytes make the
// model's AES an AES-128.
const unsigned char kek_bytes[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                     0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};

// The messages are all written first and one growing Python program then opens them in a single
// run. The model takes the first recipient of a message, so each message here has exactly one.
TEST_F(CmsModel, PythonModelReadsOurSymmetricAndAgreementRecipients) {
  cms_ptr kek(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  // The key wrap algorithm is given as 0, which leaves the choice to the library by key length: 16
  // bytes mean AES-128 wrap.
  ASSERT_NE(CMS_add0_recipient_key(kek.get(), 0, owned_copy(kek_bytes, 16), 16,
                                   owned_copy("ours", 4), 4, nullptr, nullptr, nullptr),
            nullptr);
  cms_ptr pwri(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  // Length -1 makes the library measure the password itself, so the copy is 12 bytes: the 11
  // characters and their terminating zero. The three zeros leave iteration count, wrap and
  // derivation to defaults, and the model reads the salt and count from the message instead of
  // assuming them.
  ASSERT_NE(
      CMS_add0_recipient_password(pwri.get(), 0, 0, 0, owned_copy("open sesame", 12), -1, nullptr),
      nullptr);
  for (CMS_ContentInfo* cms : {kek.get(), pwri.get()}) {
    // A structure built by CMS_EnvelopedData_create has no content yet. Marking it as not detached
    // makes CMS_final store the ciphertext inside, where open_content looks for it.
    CMS_set_detached(cms, 0);
    ASSERT_EQ(CMS_final(cms, mem_of(content).get(), nullptr, CMS_BINARY), 1);
  }
  x509_test::write_bytes(dir + "kek.der", encode(kek.get()));
  x509_test::write_bytes(dir + "pwri.der", encode(pwri.get()));
  // For the KEK message aes_unwrap turns 24 wrapped bytes into the 16-byte content key: two 8-byte
  // halves, six rounds, step counter running from 12 down to 1, after which the first 8 bytes must
  // all be a6. For the password message, encrypted twice in CBC mode, pwri_unwrap decrypts the
  // last block and XORs it with the block before; that gives the last block of the first pass,
  // which was the IV of the second. Then it undoes both passes and checks bytes 1 to 3 against the
  // key's first three.
  std::string program =
      "CONTENT = b''\nPASSWORD = b'open sesame'\n"
      "ri, eci = recipient('" +
      dir +
      "kek.der')\n"
      "print(open_content(eci, aes_unwrap(bytes.fromhex('" +
      qz_test::hex(kek_bytes, 16) +
      "'), ri['encrypted_key'].native)).decode(), end='')\n"
      "ri, eci = recipient('" +
      dir +
      "pwri.der')\n"
      "kek, iv = pwri_kek(ri)\n"
      "print(open_content(eci, pwri_unwrap(kek, iv, ri['encrypted_key'].native)).decode(), "
      "end='')\n";
  // The two curves have coordinates of 32 and 48 bytes, and kari_cek splits the originator's point
  // accordingly: 04, x, y, so 65 or 97 bytes. The shared secret is padded to the coordinate length
  // before hashing, since a dropped leading zero would give another key. The model takes hash and
  // wrap from the message, so it follows whichever the library picks.
  for (int curve : {NID_prime256v1, NID_secp384r1}) {
    pkey_ptr key = ec_key(curve);
    x509_ptr cert = issue_certificate(key.get(), 9);
    STACK_OF(X509)* certs = sk_X509_new_null();
    sk_X509_push(certs, cert.get());
    cms_ptr kari(CMS_encrypt(certs, mem_of(content).get(), EVP_aes_128_cbc(), CMS_BINARY));
    // The stack is freed before the assertion, which may leave the test.
    sk_X509_free(certs);
    ASSERT_NE(kari, nullptr);
    // The curve's number in the name keeps the files of both passes apart, because Python opens
    // them only after the loop.
    const std::string name = "kari" + std::to_string(curve);
    x509_test::write_bytes(dir + name + ".der", encode(kari.get()));
    // The model needs the recipient's private key to redo the agreement. It goes to disk in the
    // test's folder, which TearDown removes.
    unsigned char* der = nullptr;
    const int len = i2d_PrivateKey(key.get(), &der);
    x509_test::write_bytes(dir + name + ".key", bytes(der, der + len));
    CRYPTO_free(der, __FILE__, __LINE__);
    program += "ri, eci = recipient('" + dir + name +
               ".der')\n"
               "print(open_content(eci, kari_cek(ri, '" +
               dir + name +
               ".key')).decode(), "
               "end='')\n";
  }
  // Four messages give four copies: KEK, password and one for each curve. The prints use end=''
  // because the content brings its own newline.
  EXPECT_EQ(python(program), content + content + content + content);
}

TEST_F(CmsModel, WeReadPythonModelSymmetricRecipients) {
  // envelope draws the content key and passes it to the lambda, which returns the recipient
  // holding it wrapped. Salt and count 1000 are used for deriving the key and also written into
  // the message, as is iv for the wrap. pwri_wrap builds one length byte, three check bytes and
  // the 16-byte key, 20 in all, fills up with random bytes to 32 and encrypts that twice, the
  // second time with the last block of the first pass as IV.
  const std::string program =
      python_content +
      "PASSWORD = b'py pass'\n"
      "KEK = bytes.fromhex('" +
      qz_test::hex(kek_bytes, 16) +
      "')\n"
      "open('" +
      dir +
      "kek.der', 'wb').write(envelope('kekri', lambda cek: cms.KEKRecipientInfo({"
      "'version': 'v4', 'kekid': {'key_identifier': b'py-kek'},"
      "'key_encryption_algorithm': {'algorithm': 'aes128_wrap'},"
      "'encrypted_key': aes_wrap(KEK, cek)}), 'v2'))\n"
      "salt, iv = os.urandom(8), os.urandom(16)\n"
      "pkek = PBKDF2(PASSWORD, salt, 16, 1000, hmac_hash_module=SHA1)\n"
      "inner = algos.EncryptionAlgorithm({'algorithm': 'aes128_cbc', 'parameters': iv})\n"
      "open('" +
      dir +
      "pwri.der', 'wb').write(envelope('pwri', lambda cek: "
      "cms.PasswordRecipientInfo({'version': 'v0',"
      "'key_derivation_algorithm': {'algorithm': 'pbkdf2', 'parameters': {"
      "'salt': algos.Pbkdf2Salt(name='specified', value=salt), 'iteration_count': 1000}},"
      "'key_encryption_algorithm': {'algorithm': '1.2.840.113549.1.9.16.3.9',"
      "'parameters': core.Any.load(inner.dump())},"
      "'encrypted_key': pwri_wrap(pkek, iv, cek)}), 'v3'))\n"
      "print('written')\n";
  ASSERT_EQ(python(program), "written\n");
  cms_ptr kek = decode(x509_test::read_bytes(dir + "kek.der"));
  ASSERT_NE(kek, nullptr);
  // The function takes a non-const pointer, so the constant key is copied to a local array. Being
  // a set1 function it leaves that array with the caller.
  unsigned char key[16];
  memcpy(key, kek_bytes, 16);
  // This has to equal the key_identifier that the program above wrote, byte for byte and without a
  // terminating zero.
  const unsigned char id[] = {'p', 'y', '-', 'k', 'e', 'k'};
  // A call with no key, certificate or output decrypts nothing yet and still has to succeed, so
  // that the key can be supplied separately afterwards.
  ASSERT_EQ(CMS_decrypt(kek.get(), nullptr, nullptr, nullptr, nullptr, 0), 1);
  // This step finds the recipient and recovers the content key, which stays with the message. The
  // CMS_decrypt call below can therefore pass no key at all and just decrypt the content.
  ASSERT_EQ(CMS_decrypt_set1_key(kek.get(), key, sizeof key, id, sizeof id), 1)
      << ERR_error_string(ERR_peek_error(), nullptr);
  auto out = new_mem();
  EXPECT_EQ(CMS_decrypt(kek.get(), nullptr, nullptr, nullptr, out.get(), CMS_BINARY), 1);
  EXPECT_EQ(text_of(out.get()), content);

  cms_ptr pwri = decode(x509_test::read_bytes(dir + "pwri.der"));
  ASSERT_NE(pwri, nullptr);
  unsigned char pass[] = "py pass";
  ASSERT_EQ(CMS_decrypt(pwri.get(), nullptr, nullptr, nullptr, nullptr, 0), 1);
  // With -1 the length is taken from the terminating zero, giving the 7 characters of the model's
  // PASSWORD.
  ASSERT_EQ(CMS_decrypt_set1_password(pwri.get(), pass, -1), 1)
      << ERR_error_string(ERR_peek_error(), nullptr);
  // Replacing the output drops the text of the KEK message, which would otherwise stand before
  // this one.
  out = new_mem();
  EXPECT_EQ(CMS_decrypt(pwri.get(), nullptr, nullptr, nullptr, out.get(), CMS_BINARY), 1);
  EXPECT_EQ(text_of(out.get()), content);
}

TEST_F(CmsModel, WeReadPythonModelKeyAgreement) {
  for (int curve : {NID_prime256v1, NID_secp384r1}) {
    // The strings are pasted into the program as Python literals. "True" makes the model name the
    // recipient by subject key identifier, "False" by issuer and serial number, so both ways of
    // matching are run on both curves.
    for (const char* by_key_id : {"False", "True"}) {
      SCOPED_TRACE(std::to_string(curve) + (by_key_id[0] == 'T' ? " by key id" : ""));
      pkey_ptr key = ec_key(curve);
      x509_ptr cert = issue_certificate(key.get(), 11);
      // kari_recipient makes a one-time key on the certificate's curve and hashes the shared x
      // coordinate, the counter 1 and the shared info with SHA-1. That info is the 13-byte wrap
      // identifier plus 8 bytes giving the key length, a2 06 04 04 00 00 00 80 for 128 bits, so
      // its SEQUENCE length is 21. One 20-byte digest covers the 16 bytes needed, so no second
      // round occurs.
      const std::string program =
          std::string("MESSAGE = envelope('kari', kari_recipient(RECIPIENT, ") + by_key_id +
          "), 'v2')\n";
      cms_ptr theirs = model_message(cert.get(), program);
      ASSERT_NE(theirs, nullptr);
      expect_opens(theirs.get(), key.get(), cert.get());
      // The identifier in the message is now compared with a certificate for the same key that
      // should not match, which shows that holding the right key is not enough when a certificate
      // is given.
      expect_no_match(theirs.get(), key.get());
    }
  }
}

// X9.42 DH key agreement (id-alg-ESDH, RFC 2631): the model agrees on ZZ
// (padded to the prime's length) with the originator's key, derives the
// key-encryption key with SHA-1 over ZZ and OtherInfo, and unwraps.
TEST_F(CmsModel, PythonModelReadsOurDhAgreement) {
  pkey_ptr key = dhx_key();
  ASSERT_NE(key, nullptr);
  x509_ptr cert = issue_certificate(key.get(), 13);
  ASSERT_NE(cert, nullptr);
  // Both numbers are borrowed from the key and must not be freed; the hex strings made from them
  // belong to the test and are freed once copied into the program.
  const BIGNUM *p = nullptr, *x = nullptr;
  DH_get0_pqg(EVP_PKEY_get0_DH(key.get()), &p, nullptr, nullptr);
  DH_get0_key(EVP_PKEY_get0_DH(key.get()), nullptr, &x);
  char* p_hex = BN_bn2hex(p);
  char* x_hex = BN_bn2hex(x);
  // BN_bn2hex gives bare digits, so 0x is added to make them Python integers.
  std::string program = "P, X = 0x" + std::string(p_hex) + ", 0x" + x_hex + "\n";
  CRYPTO_free(p_hex, __FILE__, __LINE__);
  CRYPTO_free(x_hex, __FILE__, __LINE__);
  // The public key is a BIT STRING, so its first content byte, the count of unused bits, is
  // skipped before the INTEGER is read. Unlike the EC derivation, the counter sits inside the
  // hashed structure, next to the wrap's identifier. SHA-1 gives 20 bytes a round: a 16-byte key
  // takes one round, a 32-byte key two, with 40 bytes cut to 32. The helper der writes a one-byte
  // length, so its bodies have to stay under 128 bytes.
  program += R"PY(
def der(tag, body):
    return bytes([tag, len(body)]) + body

def dh_cek(ri):
    assert ri['key_encryption_algorithm']['algorithm'].dotted == '1.2.840.113549.1.9.16.3.5'
    pub = ri['originator'].chosen
    assert pub['algorithm']['algorithm'].dotted == '1.2.840.10046.2.1'
    y = core.Integer.load(pub['public_key'].contents[1:]).native
    z = pow(y, X, P).to_bytes((P.bit_length() + 7) // 8, 'big')
    wrap = core.Sequence.load(core.Any.load(
        ri['key_encryption_algorithm']['parameters'].dump()).dump())
    oid = core.ObjectIdentifier.load(wrap[0].dump())
    keylen = {'2.16.840.1.101.3.4.1.5': 16, '2.16.840.1.101.3.4.1.25': 24,
              '2.16.840.1.101.3.4.1.45': 32}[oid.dotted]
    ukm = ri['ukm'].native
    kek, counter = b'', 1
    while len(kek) < keylen:
        info = der(0x30, oid.dump() + der(0x04, counter.to_bytes(4, 'big')))
        if ukm is not None:
            info += der(0xa0, der(0x04, ukm))
        info += der(0xa2, der(0x04, (keylen * 8).to_bytes(4, 'big')))
        kek += SHA1.new(z + der(0x30, info)).digest()
        counter += 1
    return aes_unwrap(kek[:keylen], ri['recipient_encrypted_keys'][0]['encrypted_key'].native)
)PY";
  STACK_OF(X509)* certs = sk_X509_new_null();
  sk_X509_push(certs, cert.get());
  // open_content works for both ciphers because it hands AES the unwrapped key as it is, and the
  // key's length selects the variant.
  for (const EVP_CIPHER* cipher : {EVP_aes_128_cbc(), EVP_aes_256_cbc()}) {
    cms_ptr kari(CMS_encrypt(certs, mem_of(content).get(), cipher, CMS_BINARY));
    ASSERT_NE(kari, nullptr) << ERR_error_string(ERR_peek_error(), nullptr);
    // The cipher's name keeps the two files apart until the single Python run after the loop.
    const std::string name = std::string("dh-") + OBJ_nid2sn(EVP_CIPHER_nid(cipher)) + ".der";
    x509_test::write_bytes(dir + name, encode(kari.get()));
    program += "ri, eci = recipient('" + dir + name + "')\n" +
               "print(open_content(eci, dh_cek(ri)).decode(), end='')\n";
  }
  sk_X509_free(certs);
  EXPECT_EQ(python(program), content + content);
}

// The other way: the model makes the ephemeral DH key in the recipient's
// group and wraps the content key; we decrypt with and without the
// recipient's certificate.
TEST_F(CmsModel, WeReadPythonModelDhAgreement) {
  pkey_ptr key = dhx_key();
  ASSERT_NE(key, nullptr);
  x509_ptr cert = issue_certificate(key.get(), 14);
  ASSERT_NE(cert, nullptr);
  // The hashed info mirrors what dh_cek builds. wrap[2:] drops the SEQUENCE header and leaves the
  // 11-byte identifier; with the 6-byte counter the new SEQUENCE has length 13 - 2 + 6 = 17. The
  // counter is fixed at 1 because one SHA-1 digest already covers the 16-byte key. The shared
  // value is padded to the prime's length, and g to the power e goes into the message so that the
  // recipient can compute the same value.
  cms_ptr theirs = model_message(cert.get(), R"PY(
from asn1crypto import x509
cert = x509.Certificate.load(open(RECIPIENT, 'rb').read())
params = cert.public_key['algorithm']['parameters']
p, g = params['p'].native, params['g'].native
e = int.from_bytes(os.urandom(64), 'big')
z = pow(cert.public_key['public_key'].native, e, p).to_bytes((p.bit_length() + 7) // 8, 'big')
wrap = algos.AlgorithmIdentifier({'algorithm': '2.16.840.1.101.3.4.1.5'}).dump()
info = bytes([0x30, len(wrap) - 2 + 6]) + wrap[2:] + b'\x04\x04\0\0\0\1'
info += bytes([0xa2, 6, 4, 4, 0, 0, 0, 0x80])
kek = SHA1.new(z + bytes([0x30, len(info)]) + info).digest()[:16]
def make(cek):
    return cms.KeyAgreeRecipientInfo({
        'version': 'v3',
        'originator': cms.OriginatorIdentifierOrKey(name='originator_key', value={
            'algorithm': cert.public_key['algorithm'], 'public_key': pow(g, e, p)}),
        'key_encryption_algorithm': {'algorithm': '1.2.840.113549.1.9.16.3.5',
                                     'parameters': core.Any.load(wrap)},
        'recipient_encrypted_keys': [{
            'rid': cms.KeyAgreementRecipientIdentifier(
                name='issuer_and_serial_number',
                value={'issuer': cert.issuer, 'serial_number': cert.serial_number}),
            'encrypted_key': aes_wrap(kek, cek)}]})
MESSAGE = envelope('kari', make, 'v2')
)PY");
  ASSERT_NE(theirs, nullptr);
  expect_opens(theirs.get(), key.get(), cert.get());
}

// Key transport to a recipient named by its subject key identifier (cmsutil
// makes none): the model encrypts the content key with RSA PKCS#1 v1.5 for
// the key of the certificate. With a certificate the identifier must match;
// PKCS#7's recipient info names issuer and serial only, so the message is
// not a PKCS#7 one.
TEST_F(CmsModel, WeReadKeyTransportByKeyIdentifier) {
  bob b;
  x509_ptr cert = issue_certificate(b.key.get(), 15);
  // The model encrypts a fresh 16-byte content key directly under the certificate's RSA key; no
  // derived key or key wrap is involved, unlike in the tests above.
  cms_ptr theirs = model_message(cert.get(), R"PY(
from asn1crypto import x509
from Cryptodome.Cipher import PKCS1_v1_5
from Cryptodome.PublicKey import RSA
cert = x509.Certificate.load(open(RECIPIENT, 'rb').read())
rsa = PKCS1_v1_5.new(RSA.import_key(cert.public_key.dump()))
MESSAGE = envelope('ktri', lambda cek: cms.KeyTransRecipientInfo({
    'version': 'v2',
    'rid': cms.RecipientIdentifier(name='subject_key_identifier', value=cert.key_identifier),
    'key_encryption_algorithm': {'algorithm': 'rsaes_pkcs1v15'},
    'encrypted_key': rsa.encrypt(cek)}), 'v2')
)PY");
  ASSERT_NE(theirs, nullptr);
  // The recipient is borrowed from the message and lives as long as theirs.
  CMS_RecipientInfo* ri = sk_CMS_RecipientInfo_value(CMS_get0_RecipientInfos(theirs.get()), 0);
  ASN1_OCTET_STRING* keyid = nullptr;
  // The call fills in the key identifier or the issuer and serial, whichever the message carries,
  // and accepts null for outputs that are not wanted. A keyid that is not null therefore proves
  // which form was parsed.
  ASSERT_EQ(CMS_RecipientInfo_ktri_get0_signer_id(ri, &keyid, nullptr, nullptr), 1);
  ASSERT_NE(keyid, nullptr);
  // Zero means that the certificate matches, as with strcmp.
  EXPECT_EQ(CMS_RecipientInfo_ktri_cert_cmp(ri, cert.get()), 0);
  expect_opens(theirs.get(), b.key.get(), cert.get());
  expect_no_match(theirs.get(), b.key.get());

  // The parsed message is encoded again and offered to the PKCS#7 parser, which expects an issuer
  // and serial SEQUENCE where this message has a tagged key identifier.
  const bytes der = encode(theirs.get());
  const unsigned char* p = der.data();
  PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(der.size()));
  EXPECT_EQ(p7, nullptr);
  // Freeing null does nothing; the call matters if the expectation above fails and a structure was
  // returned.
  PKCS7_free(p7);
  // The refused parse leaves errors in the queue, which are removed here so that they do not
  // outlast the check.
  ERR_clear_error();
}

TEST_F(CmsPeers, SmimeReadByPythonEmailAndCerttool) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  const std::string d = x509_test::fixture_dir();
  x509_ptr cert = leaf_cert();
  pkey_ptr key = leaf_key();
  // The script prints media type, kind and number of parts. A signed message without parts has no
  // smime-type on a multipart header but one on its own, so protocol is the fallback for
  // multipart/signed. The payload of a single-part message is a string whose len would count
  // characters, hence the fixed 1.
  const std::string program =
      "import email, sys\n"
      "m = email.message_from_bytes(open(sys.argv[1], 'rb').read())\n"
      "print(m.get_content_type(), m.get_param('smime-type') or m.get_param('protocol'),"
      " len(m.get_payload()) if m.is_multipart() else 1)\n";
  x509_test::write_text(d + "cms-email.py", std::string(qz_test::python_prelude) + program);
  // One way of writing the message: flags goes both to CMS_sign and to SMIME_write_CMS, and
  // expected is the line the script prints, without its newline.
  struct row {
    const char* what;
    unsigned int flags;
    const char* expected;
  };
  // CMS_NOOLDMIMETYPE is the flag that yields the application/x-pkcs7-mime spelling, whatever its
  // name suggests. In the multipart row CMS_STREAM puts off the signing until the message is
  // written, and leaving out CMS_BINARY lets the text be signed in CRLF form.
  const row rows[] = {
      {"opaque", CMS_BINARY, "application/pkcs7-mime signed-data 1"},
      {"old types", CMS_BINARY | CMS_NOOLDMIMETYPE, "application/x-pkcs7-mime signed-data 1"},
      {"multipart", CMS_DETACHED | CMS_STREAM, "multipart/signed application/pkcs7-signature 2"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    cms_ptr cms(CMS_sign(cert.get(), key.get(), nullptr, mem_of(content).get(), r.flags));
    ASSERT_NE(cms, nullptr);
    auto out = new_mem();
    // The writer gets a new content source, because signing has read the first one to its end in
    // the opaque rows. In the detached row the readable part is written from this source and
    // signed along the way.
    ASSERT_EQ(
        SMIME_write_CMS(out.get(), cms.get(), mem_of(content).get(), static_cast<int>(r.flags)), 1);
    x509_test::write_text(d + "cms-smime.eml", text_of(out.get()));
    EXPECT_EQ(output_of("/usr/bin/python3 " + d + "cms-email.py " + d + "cms-smime.eml", d),
              std::string(r.expected) + "\n");
    // The detached row stops here: its text lies outside the signature structure, and the certtool
    // call below is given no separate data to verify.
    if (!(r.flags & CMS_DETACHED)) {
      ASSERT_TRUE(x509_test::run_quiet("certtool --smime-to-p7 --infile " + d +
                                       "cms-smime.eml --outfile " + d + "cms-smime.p7"));
      const std::string text =
          output_of("certtool --p7-verify --infile " + d + "cms-smime.p7 --load-certificate " + d +
                        "rsa-leaf.pem",
                    d);
      // certtool prints details of the signer as well, so the status line is searched for instead
      // of comparing the whole output.
      EXPECT_NE(text.find("Signature status: ok"), std::string::npos) << text;
    }
  }
}

}  // namespace
