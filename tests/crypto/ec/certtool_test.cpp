// SEC 1 private keys exchanged with GnuTLS's certtool (host only): keys it
// makes decode here and pass the key check, keys made here it reads back
// with the same public key.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "ec_support.h"
#include "support/missing_peer.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

using namespace ec_test;
using EcCerttoolTest = ec_test::EcOpenerTest;

// The command's exit status and its standard output.
int run(const std::string& command, std::string* out) {
  // Standard error is discarded, so a caller sees just the exit status and the text appended to
  // `out`. A command the shell cannot find ends with status 127, which is how have_certtool()
  // notices a missing tool.
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out->append(buf, n);
  // pclose() yields a wait status, not an exit code: exit code 1 arrives as 256 and has to be
  // unpacked. A child ended by a signal has no exit code and is reported as -1, like a failed
  // popen(), so no caller takes it for success.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string temp_path(const char* name) {
  // The process id keeps test processes that run side by side apart. Within one process the same
  // name gives the same path, so each curve's round reuses the files of the round before and
  // removes them when done.
  return std::string("/tmp/qz_ec_") + std::to_string(getpid()) + "_" + name;
}

bool have_certtool() {
  std::string out;
  return run("certtool --version", &out) == 0;
}

TEST_F(EcCerttoolTest, KeysTravelBothWays) {
  QZ_REQUIRE_PEER(have_certtool(), "certtool");
  const struct {
    const char* name;
    int nid;
  } curves[] = {{"secp256r1", 415}, {"secp384r1", 715}, {"secp521r1", 716}};
  for (const auto& c : curves) {
    SCOPED_TRACE(c.name);
    const std::string theirs = temp_path("theirs.der");
    std::string out;
    // Asserting on the exit status stops the test here if certtool does not know the curve, before
    // a missing file is read as an empty key.
    ASSERT_EQ(run(std::string("certtool --generate-privkey --key-type=ecdsa --curve=") + c.name +
                      " --outder --outfile " + theirs, &out), 0);
    std::ifstream in(theirs, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const qz_test::bytes der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(theirs.c_str());
    // The decoder takes the pointer by address and advances it past what it read, so it gets a
    // copy and `der` keeps its start.
    const unsigned char* p = der.data();
    key_ptr key(d2i_ECPrivateKey(nullptr, &p, static_cast<long>(der.size())));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EC_GROUP_get_curve_name(EC_KEY_get0_group(key.get())), c.nid);
    EXPECT_TRUE(EC_KEY_check_key(key.get()));

    // Seeding with the curve's number gives each curve its own stream and the same key on each
    // run, so a failure can be repeated.
    reseed_random(static_cast<std::uint64_t>(c.nid));
    key_ptr ours(EC_KEY_new_by_curve_name(c.nid));
    ASSERT_TRUE(EC_KEY_generate_key(ours.get()));
    // A null output pointer asks the encoder to allocate the buffer, which then belongs to this
    // test and is freed once written out.
    unsigned char* encoded = nullptr;
    const int len = i2d_ECPrivateKey(ours.get(), &encoded);
    ASSERT_GT(len, 0);
    const std::string mine = temp_path("ours.der");
    // The stream is a temporary destroyed at the end of this statement. That flushes and closes
    // the file, which must happen before certtool opens it.
    std::ofstream(mine, std::ios::binary).write(reinterpret_cast<const char*>(encoded), len);
    CRYPTO_free(encoded, __FILE__, __LINE__);
    // run() appends, so whatever the key generation printed has to go before this output is
    // searched.
    out.clear();
    // The status is kept rather than asserted at once, so that the private key file is removed
    // even when certtool refuses it.
    const int status = run("certtool -k --inder --infile " + mine, &out);
    std::remove(mine.c_str());
    ASSERT_EQ(status, 0);
    // certtool prints the public point's x in hex, colon-separated.
    bn_ptr x(BN_new());
    EC_POINT_get_affine_coordinates(EC_KEY_get0_group(ours.get()), EC_KEY_get0_public_key(ours.get()),
                                    x.get(), nullptr, nullptr);
    std::string digits;
    // The leading newline ties the match to the start of a line, so an "x:" inside other text is
    // not taken for the coordinate.
    const size_t x_at = out.find("\nx:");
    ASSERT_NE(x_at, std::string::npos);
    const size_t y_at = out.find("\ny:", x_at);
    // Skips the three characters of "\nx:" and stops before "\ny:". With x_at 100 and y_at 200,
    // that is 97 characters from position 103. Colons, line breaks and indentation are not hex
    // digits and drop out.
    for (char ch : out.substr(x_at + 3, y_at - x_at - 3)) {
      if (std::isxdigit(static_cast<unsigned char>(ch))) digits += static_cast<char>(std::toupper(ch));
    }
    // BN_bn2hex writes upper case without leading zero bytes, while certtool's text may carry
    // them. The loop below drops "00" pairs while certtool's string is the longer one: "00AB12"
    // against "AB12" loses one pair and then matches.
    std::string expected = to_hex(x.get());
    while (digits.size() > expected.size() && digits.compare(0, 2, "00") == 0) digits.erase(0, 2);
    EXPECT_EQ(digits, expected);
  }
}

qz_test::bytes read_file(const std::string& path) {
  // A file that cannot be opened reads as an empty vector, so a missing file shows up as a
  // decoding failure in the caller.
  std::ifstream in(path, std::ios::binary);
  return qz_test::bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// certtool's SubjectPublicKeyInfo of its own key is the public half of
// that key here.
TEST_F(EcCerttoolTest, PublicKeyInfo) {
  QZ_REQUIRE_PEER(have_certtool(), "certtool");
  for (const char* curve : {"secp256r1", "secp521r1"}) {
    SCOPED_TRACE(curve);
    const std::string key_file = temp_path("key.der");
    const std::string spki_file = temp_path("spki.der");
    std::string out;
    ASSERT_EQ(run(std::string("certtool --generate-privkey --key-type=ecdsa --curve=") + curve +
                      " --outder --outfile " + key_file, &out), 0);
    // Both files must exist before either is read: certtool derives the public half from the key
    // file it has just written.
    ASSERT_EQ(run("certtool --pubkey-info --load-privkey " + key_file + " --inder --outder --outfile " + spki_file,
                  &out), 0);
    const qz_test::bytes key_der = read_file(key_file);
    const qz_test::bytes spki = read_file(spki_file);
    std::remove(key_file.c_str());
    std::remove(spki_file.c_str());
    const unsigned char* p = key_der.data();
    key_ptr priv(d2i_ECPrivateKey(nullptr, &p, static_cast<long>(key_der.size())));
    ASSERT_NE(priv, nullptr);
    // The pointer was advanced by the private key's decoder and is set to the second buffer before
    // it is used again.
    p = spki.data();
    pkey_ptr pub(d2i_PUBKEY(nullptr, &p, static_cast<long>(spki.size())));
    ASSERT_NE(pub, nullptr);
    pkey_ptr priv_pkey = wrap(priv.get());
    // The comparison gives 1 for a match, 0 for different keys and negative values when the keys
    // cannot be compared, so testing for nonzero would accept an error.
    EXPECT_EQ(EVP_PKEY_cmp(pub.get(), priv_pkey.get()), 1);
    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(priv_pkey.get(), &der);
    // A failed encoding gives an empty range here, which then differs from certtool's bytes.
    // Comparing whole encodings also covers the algorithm identifier and the point format, which
    // the key comparison above does not.
    EXPECT_EQ(qz_test::bytes(der, der + (len > 0 ? len : 0)), spki);
    CRYPTO_free(der, __FILE__, __LINE__);
  }
}

// certtool's PKCS#8 keys (unencrypted) decode to the same key as its
// SEC 1 form; ours it reads back with the same public key.
TEST_F(EcCerttoolTest, Pkcs8Keys) {
  QZ_REQUIRE_PEER(have_certtool(), "certtool");
  for (const char* curve : {"secp256r1", "secp384r1"}) {
    SCOPED_TRACE(curve);
    const std::string key_file = temp_path("key.der");
    const std::string p8_file = temp_path("key.p8");
    std::string out;
    ASSERT_EQ(run(std::string("certtool --generate-privkey --key-type=ecdsa --curve=") + curve +
                      " --outder --outfile " + key_file, &out), 0);
    ASSERT_EQ(run("certtool --to-p8 --password \"\" --load-privkey " + key_file + " --inder --outder --outfile " +
                      p8_file, &out), 0);
    const qz_test::bytes key_der = read_file(key_file);
    const qz_test::bytes p8_der = read_file(p8_file);
    std::string sec1_text;
    ASSERT_EQ(run("certtool -k --inder --infile " + key_file, &sec1_text), 0);
    std::remove(key_file.c_str());
    const unsigned char* p = key_der.data();
    key_ptr sec1(d2i_ECPrivateKey(nullptr, &p, static_cast<long>(key_der.size())));
    ASSERT_NE(sec1, nullptr);
    p = p8_der.data();
    PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(p8_der.size()));
    ASSERT_NE(p8, nullptr);
    pkey_ptr from_p8(EVP_PKCS82PKEY(p8));
    // The key made from the structure is independent of it, so it can be released before the
    // assertion that might leave the test.
    PKCS8_PRIV_KEY_INFO_free(p8);
    ASSERT_NE(from_p8, nullptr);
    // Comparing the private scalars shows that both encodings carried the same secret.
    EXPECT_EQ(BN_cmp(EC_KEY_get0_private_key(EVP_PKEY_get0_EC_KEY(from_p8.get())), EC_KEY_get0_private_key(sec1.get())),
              0);

    // Ours, read by certtool: the same key identifier as its own form.
    pkey_ptr sec1_pkey = wrap(sec1.get());
    p8 = EVP_PKEY2PKCS8(sec1_pkey.get());
    ASSERT_NE(p8, nullptr);
    unsigned char* der = nullptr;
    const int len = i2d_PKCS8_PRIV_KEY_INFO(p8, &der);
    PKCS8_PRIV_KEY_INFO_free(p8);
    ASSERT_GT(len, 0);
    // This replaces certtool's own PKCS#8 file with ours, so the bytes certtool gave must have
    // been read into `p8_der` earlier.
    std::ofstream(p8_file, std::ios::binary).write(reinterpret_cast<const char*>(der), len);
    // The buffer holds a private key, so it is wiped as well as freed. The assertion on `len`
    // above keeps the cast to an unsigned size from wrapping.
    CRYPTO_clear_free(der, static_cast<size_t>(len), __FILE__, __LINE__);
    std::string p8_text;
    ASSERT_EQ(run("certtool -k --pkcs8 --password \"\" --inder --infile " + p8_file, &p8_text), 0);
    std::remove(p8_file.c_str());
    const auto key_id = [](const std::string& text) {
      const size_t at = text.find("Public Key ID:");
      return at == std::string::npos ? std::string() : text.substr(at, text.find("sha1:", at) - at);
    };
    EXPECT_FALSE(key_id(sec1_text).empty());
    EXPECT_EQ(key_id(p8_text), key_id(sec1_text));
  }
}

}  // namespace
