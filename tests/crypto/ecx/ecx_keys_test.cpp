// The key-encoding records of X25519, X448, Ed25519 and Ed448: raw keys,
// generation, sizes, comparison, the key-share and digest controls, the
// SubjectPublicKeyInfo and PKCS#8 forms (published files and certtool's
// keys), and the printer's lines for missing keys.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "ecx_key_support.h"
#include "support/counting_allocator.h"
#include "support/missing_peer.h"
#include "tolvane/bio.h"
#include "tolvane/x509.h"

namespace {

using namespace ecx_test;

// Checks the key types against one table of expected sizes through raw construction and key
// generation, then tries controls, printing and encodings on chosen types. Keys come from fixed
// byte patterns, the library's generator, published files or certtool. The encoding tests decode
// DER into a key, encode it again and compare the bytes. Where a refusal's reason matters, it is
// read straight after the failing call, because reading it empties the error queue.
struct key_type {
  int id;
  std::size_t len;
  // The size is what EVP_PKEY_size reports: the shared secret's length for X25519 and X448, the
  // signature's length for the Ed types. ED25519 therefore has 32-byte keys but a size of 64.
  int size, bits, security_bits;
  const char* name;
};
const key_type types[] = {
    {EVP_PKEY_X25519, 32, 32, 253, 128, "X25519"},
    {EVP_PKEY_X448, 56, 56, 448, 224, "X448"},
    {EVP_PKEY_ED25519, 32, 64, 253, 128, "ED25519"},
    {EVP_PKEY_ED448, 57, 114, 456, 224, "ED448"},
};

// Repeatable key bytes that step by 37 modulo 256: seed 0xFF gives ff, 24, 49 and so on. The step
// is odd, so no value repeats within 256 bytes and a shifted or swapped byte shows up in a
// comparison.
qz_test::bytes pattern(std::size_t len, std::uint8_t seed) {
  qz_test::bytes b(len);
  for (std::size_t i = 0; i < len; ++i) b[i] = static_cast<std::uint8_t>(seed + 37 * i);
  return b;
}

TEST_F(EcxKeyTest, RawKeysOfEveryType) {
  for (const auto& t : types) {
    SCOPED_TRACE(t.name);
    const qz_test::bytes priv = pattern(t.len, 0xFF);  // unclamped on purpose
    pkey_ptr key = raw_private(t.id, priv);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EVP_PKEY_id(key.get()), t.id);
    EXPECT_EQ(qz_test::hex(raw_private_of(key.get())), qz_test::hex(priv)) << "stored as given";
    EXPECT_EQ(EVP_PKEY_size(key.get()), t.size);
    EXPECT_EQ(EVP_PKEY_bits(key.get()), t.bits);
    EXPECT_EQ(EVP_PKEY_security_bits(key.get()), t.security_bits);

    // This key holds the public half alone, so the comparison below can match only on public
    // halves.
    pkey_ptr pub = raw_public(t.id, raw_public_of(key.get()));
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(EVP_PKEY_cmp(key.get(), pub.get()), 1);
    size_t len = 0;
    EXPECT_EQ(EVP_PKEY_get_raw_private_key(pub.get(), nullptr, &len), 1);
    EXPECT_EQ(len, t.len) << "the length query needs no private part";
    qz_test::bytes out(t.len);
    EXPECT_EQ(EVP_PKEY_get_raw_private_key(pub.get(), out.data(), &len), 0);
    // On input len is the room on offer, so the call must refuse by this number although out
    // itself is long enough.
    len = t.len - 1;
    EXPECT_EQ(EVP_PKEY_get_raw_public_key(pub.get(), out.data(), &len), 0) << "buffer one short";

    // A result of 0 means the same type with a different key.
    pkey_ptr other = raw_public(t.id, pattern(t.len, 1));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(EVP_PKEY_cmp(key.get(), other.get()), 0);

    // Each refusal is followed by its own ec_raised, which empties the queue, so the second reason
    // cannot be left over from the first.
    for (std::size_t wrong : {t.len - 1, t.len + 1}) {
      EXPECT_EQ(raw_public(t.id, pattern(wrong, 3)), nullptr) << wrong;
      EXPECT_TRUE(ec_raised(EC_R_INVALID_ENCODING)) << wrong;
      EXPECT_EQ(raw_private(t.id, pattern(wrong, 3)), nullptr) << wrong;
      EXPECT_TRUE(ec_raised(EC_R_INVALID_ENCODING)) << wrong;
    }
  }
}

TEST_F(EcxKeyTest, GeneratedKeysAreClampedForKeyAgreementOnly) {
  for (const auto& t : types) {
    SCOPED_TRACE(t.name);
    // Random bytes that were never clamped could pass once by luck: 1 in 32 for X25519 (three low
    // bits and two high bits), 1 in 8 for X448. Over eight keys that falls to 1 in 2^40 and 1 in
    // 2^24.
    for (int n = 0; n < 8; ++n) {
      pkey_ctx_ptr ctx(EVP_PKEY_CTX_new_id(t.id, nullptr));
      ASSERT_NE(ctx, nullptr);
      ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
      EVP_PKEY* made = nullptr;
      ASSERT_EQ(EVP_PKEY_keygen(ctx.get(), &made), 1);
      pkey_ptr key(made);
      const qz_test::bytes priv = raw_private_of(key.get());
      ASSERT_EQ(priv.size(), t.len);
      if (t.id == EVP_PKEY_X25519) {
        EXPECT_EQ(priv[0] & 7, 0);
        // Keys are little-endian, so byte 31 is the top one: bit 7 must be clear and bit 6 set.
        EXPECT_EQ(priv[31] & 0xC0, 0x40);
      } else if (t.id == EVP_PKEY_X448) {
        EXPECT_EQ(priv[0] & 3, 0);
        // The top bit of the last byte must be set; the check on byte 0 wants its two low bits
        // clear.
        EXPECT_GE(priv[55], 0x80);
      }
      // The public half is the one derived from the private half.
      pkey_ptr again = raw_private(t.id, priv);
      EXPECT_EQ(qz_test::hex(raw_public_of(again.get())), qz_test::hex(raw_public_of(key.get())));
    }
  }
}

// A public half that cannot be derived (the hash cannot get its context)
// fails the key: never a stored all-zero public key.
using EcxKeyAllocationTest = qz_test::OpenerTest;

TEST_F(EcxKeyAllocationTest, FailedPublicDerivationFailsTheKey) {
  ASSERT_TRUE(qz_test::counting_allocator::install());
  const qz_test::bytes priv = pattern(57, 9);
  // Made before any limit is set, as the reference for the keys that survive the loop.
  const std::string expected = qz_test::hex(raw_public_of(raw_private(EVP_PKEY_ED448, priv).get()));
  int refused = 0;
  // Raising n moves the point of failure step by step through the construction. Each round must
  // end in no key at all or in one with the right public half.
  for (int n = 0; n < 12; ++n) {
    qz_test::counting_allocator::allocations_left = n;
    pkey_ptr key = raw_private(EVP_PKEY_ED448, priv);
    // The limit is lifted at once, so that reading the key back and reporting a failure can
    // allocate freely.
    qz_test::counting_allocator::allocations_left = -1;
    if (key == nullptr) {
      ++refused;
    } else {
      EXPECT_EQ(qz_test::hex(raw_public_of(key.get())), expected) << n;
    }
    ERR_clear_error();
  }
  // Without this the loop would also pass if no allocation failure ever reached the constructor.
  EXPECT_GT(refused, 0);
}

TEST_F(EcxKeyTest, Controls) {
  pkey_ptr x = raw_private(EVP_PKEY_X25519, pattern(32, 5));
  unsigned char* share = nullptr;
  // The call allocates the share and hands it over; it is released below, after its last use.
  ASSERT_EQ(EVP_PKEY_get1_tls_encodedpoint(x.get(), &share), 32u);
  const qz_test::bytes pub = raw_public_of(x.get());
  EXPECT_EQ(qz_test::hex(share, 32), qz_test::hex(pub));
  pkey_ptr peer(EVP_PKEY_new());
  // The peer has a type but no key yet; setting the encoded point supplies its public half.
  ASSERT_EQ(EVP_PKEY_set_type(peer.get(), EVP_PKEY_X25519), 1);
  EXPECT_EQ(EVP_PKEY_set1_tls_encodedpoint(peer.get(), share, 32), 1);
  EXPECT_EQ(EVP_PKEY_cmp(x.get(), peer.get()), 1);
  EXPECT_EQ(EVP_PKEY_set1_tls_encodedpoint(peer.get(), share, 31), 0);
  EXPECT_TRUE(ec_raised(EC_R_INVALID_ENCODING));
  CRYPTO_free(share, __FILE__, __LINE__);

  int nid = -1;
  pkey_ptr ed = raw_private(EVP_PKEY_ED448, pattern(57, 5));
  // The return value 2 marks the answer as mandatory, where 1 would only advise. The nid of 0 then
  // says that no digest goes with this key; starting from -1 shows that it was really written.
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(ed.get(), &nid), 2);
  EXPECT_EQ(nid, 0);

  pkey_ptr empty(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set_type(empty.get(), EVP_PKEY_ED448), 1);
  // A key without a public half cannot be compared, which is told apart from the 0 of two
  // differing keys.
  EXPECT_EQ(EVP_PKEY_cmp(ed.get(), empty.get()), -2);
}

TEST_F(EcxKeyTest, PrinterLinesForMissingKeys) {
  pkey_ptr empty(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set_type(empty.get(), EVP_PKEY_X448), 1);
  pkey_ptr pub = raw_public(EVP_PKEY_X448, pattern(56, 2));
  BIO* out = BIO_new(BIO_s_mem());
  // A missing half is printed as a line of its own and still counts as success. The indents 2 and
  // 0 show up as the blanks in the expected text.
  EXPECT_EQ(EVP_PKEY_print_public(out, empty.get(), 2, nullptr), 1);
  EXPECT_EQ(EVP_PKEY_print_private(out, pub.get(), 0, nullptr), 1);
  char* text = nullptr;
  // The pointer leads into the BIO's own memory, which has no terminating zero: the text is taken
  // by length, and before the BIO is freed.
  const long n = BIO_get_mem_data(out, &text);
  EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)), "  <INVALID PUBLIC KEY>\n<INVALID PRIVATE KEY>\n");
  BIO_free(out);
}

// The private form: name line, then each half as a hex dump, 15 bytes a
// line, four blanks further in.
TEST_F(EcxKeyTest, PrintedKeys) {
  qz_test::bytes priv(32);
  for (std::size_t i = 0; i < priv.size(); ++i) priv[i] = static_cast<std::uint8_t>(i);
  pkey_ptr key = raw_private(EVP_PKEY_ED25519, priv);
  const std::string pub = qz_test::hex(raw_public_of(key.get()));
  std::string pub_lines;
  // Lines start at bytes 0, 15 and 30, so 32 bytes fill two lines and leave two bytes on a third.
  // A colon follows each byte but the last, also at a line's end. The five blanks are the indent
  // of 1 passed below plus four.
  for (std::size_t i = 0; i < 32; ++i) {
    if (i % 15 == 0) pub_lines += i == 0 ? "     " : "\n     ";
    pub_lines += pub.substr(2 * i, 2) + (i + 1 < 32 ? ":" : "\n");
  }
  BIO* out = BIO_new(BIO_s_mem());
  ASSERT_EQ(EVP_PKEY_print_private(out, key.get(), 1, nullptr), 1);
  char* text = nullptr;
  const long n = BIO_get_mem_data(out, &text);
  EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)),
            " ED25519 Private-Key:\n priv:\n"
            "     00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:\n"
            "     0f:10:11:12:13:14:15:16:17:18:19:1a:1b:1c:1d:\n"
            "     1e:1f\n pub:\n" + pub_lines);
  BIO_free(out);
}

qz_test::bytes der_of_public(EVP_PKEY* key) {
  // A null pointer makes the encoder allocate the buffer, which the caller then has to free.
  unsigned char* der = nullptr;
  const int n = i2d_PUBKEY(key, &der);
  EXPECT_GT(n, 0);
  // On failure n is not positive, and the range is empty instead of running backwards.
  qz_test::bytes out(der, der + (n > 0 ? n : 0));
  CRYPTO_free(der, __FILE__, __LINE__);
  return out;
}

qz_test::bytes der_of_private(EVP_PKEY* key) {
  PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(key);
  EXPECT_NE(p8, nullptr);
  unsigned char* der = nullptr;
  // EXPECT_NE does not stop the function, so a missing p8 is turned into a length of -1 and ends
  // as an empty result.
  const int n = p8 != nullptr ? i2d_PKCS8_PRIV_KEY_INFO(p8, &der) : -1;
  qz_test::bytes out(der, der + (n > 0 ? n : 0));
  CRYPTO_free(der, __FILE__, __LINE__);
  PKCS8_PRIV_KEY_INFO_free(p8);
  return out;
}

// The published key files decode and encode back byte for byte.
TEST_F(EcxKeyTest, PublishedKeyFiles) {
  const struct {
    const char* folder;
    const char* stem;
    int id;
  } files[] = {{"Ed25519", "ed25519", EVP_PKEY_ED25519}, {"Ed448", "ed448", EVP_PKEY_ED448}, {"X448", "x448", EVP_PKEY_X448}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.stem);
    const std::string base = std::string("cavp/asymmetric/") + f.folder + "/" + f.stem;
    const std::string pub_text = qz_test::read_file(base + "-pub.der");
    const std::string priv_text = qz_test::read_file(base + "-pkcs8.der");
    const qz_test::bytes pub_der(pub_text.begin(), pub_text.end()), priv_der(priv_text.begin(), priv_text.end());
    pkey_ptr pub = public_from_der(pub_der);
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(EVP_PKEY_id(pub.get()), f.id);
    EXPECT_EQ(qz_test::hex(der_of_public(pub.get())), qz_test::hex(pub_der));
    pkey_ptr priv = private_from_der(priv_der);
    ASSERT_NE(priv, nullptr);
    // Comparing the whole encoding also covers the version, the algorithm and the inner wrapping
    // of the key, which a comparison of raw keys would miss.
    EXPECT_EQ(qz_test::hex(der_of_private(priv.get())), qz_test::hex(priv_der));
  }
}

// SubjectPublicKeyInfo with a parameter, or with a key of the wrong
// length, is refused with "invalid encoding".
TEST_F(EcxKeyTest, MalformedEncodingsAreRefused) {
  pkey_ptr key = raw_private(EVP_PKEY_ED25519, pattern(32, 7));
  const qz_test::bytes good = der_of_public(key.get());
  ASSERT_EQ(good.size(), 44u);
  // 30 2a 30 05 06 03 2b 65 70 03 21 00 <32 bytes>
  qz_test::bytes with_null = {0x30, 0x2c, 0x30, 0x07, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x05, 0x00};
  // The tail from offset 9 is the untouched BIT STRING. The two added bytes 05 00 are counted in
  // both lengths (05 becomes 07, 2a becomes 2c), so the DER stays well formed and only the
  // parameter can be at fault.
  with_null.insert(with_null.end(), good.begin() + 9, good.end());
  EXPECT_EQ(public_from_der(with_null), nullptr);
  EXPECT_TRUE(ec_raised(EC_R_INVALID_ENCODING));
  qz_test::bytes short_key = {0x30, 0x29, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x03, 0x20, 0x00};
  // Takes 31 of the 32 key bytes. The lengths shrink to match: 20 is the unused-bits byte plus 31,
  // and 29 is 7 bytes of algorithm plus 34 of BIT STRING.
  short_key.insert(short_key.end(), good.begin() + 12, good.end() - 1);
  EXPECT_EQ(public_from_der(short_key), nullptr);
  EXPECT_TRUE(ec_raised(EC_R_INVALID_ENCODING));

  // A PKCS#8 whose private-key octets are not an inner OCTET STRING.
  qz_test::bytes p8 = der_of_private(key.get());
  ASSERT_EQ(p8.size(), 48u);
  // Only the tag changes, no length, so the outer structure still parses and the refusal has to
  // come from reading the inner octets.
  p8[14] = 0x05;  // 04 22 | 04 20 <key>: the inner tag
  EXPECT_EQ(private_from_der(p8), nullptr);
  ERR_clear_error();
}

// The command's exit status and its standard output.
int run(const std::string& command, std::string* out) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out->append(buf, n);
  // The output has been read to its end by now, so the command is not cut off while writing, and
  // pclose can collect its status.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

qz_test::bytes read_and_remove(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. A file that cannot be opened gives empty bytes.
  const qz_test::bytes der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return der;
}

// Keys made by GnuTLS's certtool load, give certtool's public key, and
// encode back to certtool's bytes.
TEST_F(EcxKeyTest, CerttoolKeys) {
  std::string version;
  // Asking for the version shows whether certtool can be run at all; the text itself is not used.
  QZ_REQUIRE_PEER(run("certtool --version", &version) == 0, "certtool");
  const struct {
    const char* type;
    int id;
  } kinds[] = {{"ed25519", EVP_PKEY_ED25519}, {"ed448", EVP_PKEY_ED448}, {"x25519", EVP_PKEY_X25519}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.type);
    // The process id keeps concurrent runs apart, and the type keeps the rounds of this loop
    // apart.
    const std::string stem = std::string("/tmp/qz_ecx_") + std::to_string(getpid()) + "_" + k.type;
    std::string out;
    if (run(std::string("certtool --generate-privkey --key-type=") + k.type + " --outder --outfile " + stem +
                ".key",
            &out) != 0) {
      // A failed run may still have left a file behind. The failure is recorded without ending the
      // test, so the other types get their turn.
      std::remove((stem + ".key").c_str());
      ADD_FAILURE() << "certtool could not make the key";
      continue;
    }
    ASSERT_EQ(run("certtool --load-privkey " + stem + ".key --inder --pubkey-info --outder --outfile " + stem +
                      ".pub",
                  &out),
              0);
    // Both files are read and removed before the decoding checks, whose assertions can leave the
    // test early.
    const qz_test::bytes priv_der = read_and_remove(stem + ".key");
    const qz_test::bytes pub_der = read_and_remove(stem + ".pub");
    pkey_ptr priv = private_from_der(priv_der);
    ASSERT_NE(priv, nullptr);
    EXPECT_EQ(EVP_PKEY_id(priv.get()), k.id);
    pkey_ptr pub = public_from_der(pub_der);
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(EVP_PKEY_cmp(priv.get(), pub.get()), 1) << "the derived public key is certtool's";
    EXPECT_EQ(qz_test::hex(der_of_public(priv.get())), qz_test::hex(pub_der));
    EXPECT_EQ(qz_test::hex(der_of_private(priv.get())), qz_test::hex(priv_der));
  }
}

}  // namespace
