// SubjectPublicKeyInfo of RSA, EC and DSA keys made by GnuTLS's certtool and by
// Botan (host only): each reads into a key equal to the one read from the
// private key directly, and writes back byte for byte; Botan reads ours.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/bn.h"
#include "tolvane/dsa.h"
#include "tolvane/ec.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/rsa.h"
#include "tolvane/x509.h"

#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/auto_rng.h>
#include <botan/data_src.h>
#include <botan/rsa.h>
#include <botan/x509_key.h>
#endif

namespace {

using qz_test::bytes;
using qz_test::hex;
using SpkiPeersTest = qz_test::OpenerTest;

// Public keys made by other programs are decoded, compared with a second source of the same key,
// and encoded again. In the certtool test, shell commands leave a private key and its public form
// in two files, and both are read into key objects that must agree. The bytes then go through the
// reader and writer of the matching key type, and a reader of another type must refuse them. The
// Botan test works in memory and ends by having the peer load the bytes written here.
int run(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
  // A command that was killed or could not be started gives -1, so callers can test for 0 alone; a
  // shell that finds no such program exits with 127.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bytes read_file(const std::string& path) {
  // A file that cannot be opened yields an empty result, which then fails in the key decoding.
  std::ifstream in(path, std::ios::binary);
  return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bytes i2d_of(EVP_PKEY* pkey) {
  // A null pointer asks the encoder to allocate the buffer, which is why it is released with the
  // library's own CRYPTO_free.
  unsigned char* der = nullptr;
  int len = i2d_PUBKEY(pkey, &der);
  // A failed encoding gives a length of zero or less and so an empty result, which the callers'
  // comparison with the expected bytes then reports.
  bytes out(der, der + (len > 0 ? len : 0));
  CRYPTO_free(der, __FILE__, __LINE__);
  return out;
}

// The key read from the SubjectPublicKeyInfo, which must use all of it.
EVP_PKEY* read_spki(const bytes& spki) {
  const unsigned char* p = spki.data();
  EVP_PKEY* pkey = d2i_PUBKEY(nullptr, &p, static_cast<long>(spki.size()));
  // On success the decoder must have moved p to the end, so trailing bytes would show up here; on
  // failure p must still be at the start.
  EXPECT_EQ(p, pkey != nullptr ? spki.data() + spki.size() : spki.data());
  return pkey;
}

TEST_F(SpkiPeersTest, CerttoolKeys) {
  // Running the version command doubles as the test for presence, as any exit code but 0 counts as
  // absent.
  QZ_REQUIRE_PEER(run("certtool --version") == 0, "certtool");
  const std::string key = "/tmp/qz_spki_" + std::to_string(getpid()) + "_key.der";
  const std::string pub = "/tmp/qz_spki_" + std::to_string(getpid()) + "_pub.der";
  const char* kinds[] = {"--key-type=rsa --bits=1024", "--key-type=ecdsa --curve=secp256r1",
                         "--key-type=ecdsa --curve=secp384r1", "--key-type=dsa --bits=2048"};
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(run(std::string("certtool --generate-privkey --outder ") + kind + " --outfile " + key), 0);
    ASSERT_EQ(run("certtool --pubkey-info --inder --outder --load-privkey " + key + " --outfile " + pub), 0);
    const bytes priv = read_file(key), spki = read_file(pub);
    const bool rsa_key = std::string(kind).find("=rsa") != std::string::npos;
    // The equals sign matters: "ecdsa" contains "dsa", but "=ecdsa" does not contain "=dsa", so EC
    // kinds fall through to the last branch.
    const bool dsa_key = std::string(kind).find("=dsa") != std::string::npos;

    // The private key read directly, as a key object.
    const unsigned char* p = priv.data();
    // Assigning hands the typed key over to this object, so freeing direct at the end of the round
    // frees that key too.
    EVP_PKEY* direct = EVP_PKEY_new();
    if (rsa_key) {
      RSA* rsa = d2i_RSAPrivateKey(nullptr, &p, static_cast<long>(priv.size()));
      ASSERT_NE(rsa, nullptr);
      EVP_PKEY_assign(direct, EVP_PKEY_RSA, rsa);
    } else if (dsa_key) {
      DSA* dsa = d2i_DSAPrivateKey(nullptr, &p, static_cast<long>(priv.size()));
      ASSERT_NE(dsa, nullptr);
      EVP_PKEY_assign(direct, EVP_PKEY_DSA, dsa);
    } else {
      EC_KEY* ec = d2i_ECPrivateKey(nullptr, &p, static_cast<long>(priv.size()));
      ASSERT_NE(ec, nullptr);
      EVP_PKEY_assign(direct, EVP_PKEY_EC, ec);
    }

    EVP_PKEY* pkey = read_spki(spki);
    ASSERT_NE(pkey, nullptr);
    // The comparison returns 1 for equal keys, unlike BN_cmp and EC_POINT_cmp below, where 0 means
    // equal.
    EXPECT_EQ(EVP_PKEY_cmp(pkey, direct), 1);
    EXPECT_EQ(hex(i2d_of(pkey)), hex(spki));
    // A key object holding the private half must still write just the public structure.
    EXPECT_EQ(hex(i2d_of(direct)), hex(spki)) << "written from the private key";

    // The typed forms of the same bytes.
    p = spki.data();
    if (rsa_key) {
      RSA* rsa = d2i_RSA_PUBKEY(nullptr, &p, static_cast<long>(spki.size()));
      ASSERT_NE(rsa, nullptr);
      // The get0 calls lend pointers owned by their key, so neither modulus is freed here.
      EXPECT_EQ(BN_cmp(RSA_get0_n(rsa), RSA_get0_n(EVP_PKEY_get0_RSA(direct))), 0);
      unsigned char* der = nullptr;
      int len = i2d_RSA_PUBKEY(rsa, &der);
      EXPECT_EQ(hex(der, static_cast<size_t>(len)), hex(spki));
      CRYPTO_free(der, __FILE__, __LINE__);
      RSA_free(rsa);
      // Decoding moved p to the end, so it is set back before the same bytes are offered to the
      // wrong reader.
      p = spki.data();
      EXPECT_EQ(d2i_DSA_PUBKEY(nullptr, &p, static_cast<long>(spki.size())), nullptr);
    } else if (dsa_key) {
      DSA* dsa = d2i_DSA_PUBKEY(nullptr, &p, static_cast<long>(spki.size()));
      ASSERT_NE(dsa, nullptr);
      const BIGNUM *y, *want_y;
      // Only the public value is wanted, so null is passed for the private one.
      DSA_get0_key(dsa, &y, nullptr);
      DSA_get0_key(EVP_PKEY_get0_DSA(direct), &want_y, nullptr);
      EXPECT_EQ(BN_cmp(y, want_y), 0);
      unsigned char* der = nullptr;
      int len = i2d_DSA_PUBKEY(dsa, &der);
      EXPECT_EQ(hex(der, static_cast<size_t>(len)), hex(spki));
      CRYPTO_free(der, __FILE__, __LINE__);
      // Replacing a key at the address releases the one there.
      DSA* into = DSA_new();
      p = spki.data();
      // The macro takes into by reference, so the comparison sees the pointer as the call left it.
      ASSERT_EQ(d2i_DSA_PUBKEY(&into, &p, static_cast<long>(spki.size())), into);
      EXPECT_NE(into, dsa);
      DSA_free(into);
      DSA_free(dsa);
      p = spki.data();
      EXPECT_EQ(d2i_RSA_PUBKEY(nullptr, &p, static_cast<long>(spki.size())), nullptr);
    } else {
      EC_KEY* ec = d2i_EC_PUBKEY(nullptr, &p, static_cast<long>(spki.size()));
      ASSERT_NE(ec, nullptr);
      const EC_KEY* want = EVP_PKEY_get0_EC_KEY(direct);
      // The points are compared on the group of the directly read key; the null lets the library
      // make its own scratch context.
      EXPECT_EQ(EC_POINT_cmp(EC_KEY_get0_group(want), EC_KEY_get0_public_key(ec), EC_KEY_get0_public_key(want),
                             nullptr),
                0);
      unsigned char* der = nullptr;
      int len = i2d_EC_PUBKEY(ec, &der);
      EXPECT_EQ(hex(der, static_cast<size_t>(len)), hex(spki));
      CRYPTO_free(der, __FILE__, __LINE__);
      EC_KEY_free(ec);
      p = spki.data();
      EXPECT_EQ(d2i_RSA_PUBKEY(nullptr, &p, static_cast<long>(spki.size())), nullptr);
    }
    // Each branch ends with a refused read from the start of the bytes, so p must not have moved.
    EXPECT_EQ(p, spki.data()) << "the refused typed read leaves the input alone";
    // The refused read may leave entries in the error queue, which must not carry over to the next
    // kind.
    ERR_clear_error();
    EVP_PKEY_free(pkey);
    EVP_PKEY_free(direct);
  }
  // The kinds take turns with the same two files, so one removal after the loop is enough.
  std::remove(key.c_str());
  std::remove(pub.c_str());
}

#ifdef QZ_HAVE_PEER_BOTAN
TEST_F(SpkiPeersTest, BotanRsaKeys) {
  Botan::AutoSeeded_RNG rng;
  Botan::RSA_PrivateKey theirs(rng, 1024);
  // Encoding the private key object through the X509 functions writes only its public part.
  const std::vector<uint8_t> spki = Botan::X509::BER_encode(theirs);
  EVP_PKEY* pkey = read_spki(bytes(spki.begin(), spki.end()));
  ASSERT_NE(pkey, nullptr);
  const RSA* rsa = EVP_PKEY_get0_RSA(pkey);
  const std::vector<uint8_t> n = Botan::BigInt::encode(theirs.get_n());
  // Rounding up to whole bytes: a 1024-bit modulus needs (1024 + 7) / 8 = 128. Both sides are
  // big-endian without leading zeros, so the hex texts can be compared.
  bytes ours_n(static_cast<size_t>((BN_num_bits(RSA_get0_n(rsa)) + 7) / 8));
  BN_bn2bin(RSA_get0_n(rsa), ours_n.data());
  EXPECT_EQ(hex(ours_n), hex(bytes(n.begin(), n.end())));
  const bytes written = i2d_of(pkey);
  EXPECT_EQ(hex(written), hex(bytes(spki.begin(), spki.end())));
  Botan::DataSource_Memory source(written.data(), written.size());
  std::unique_ptr<Botan::Public_Key> back(Botan::X509::load_key(source));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->algo_name(), "RSA");
  // Encoding the reloaded key closes the circle: the peer's bytes, our key, our bytes, the peer's
  // key, and the first bytes again.
  EXPECT_EQ(Botan::X509::BER_encode(*back), spki);
  EVP_PKEY_free(pkey);
}
#endif

}  // namespace
