// Key blobs and PVK files against a writer and reader of their own in
// Python over pycryptodome's keys, SHA-1 and RC4: its files read here (the
// blobs byte for byte as we write them), ours read there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/pass_phrase.h"
#include "tolvane/bio.h"
#include "tolvane/bn.h"
#include "tolvane/dsa.h"
#include "tolvane/evp.h"
#include "tolvane/pem.h"
#include "tolvane/rsa.h"

namespace {

using PvkPeerTest = qz_test::OpenerTest;
using bytes = std::vector<unsigned char>;

// make <dir>: keys as PKCS#8, their blobs and PVK files. check <dir>: reads
// the files ours_* and prints "ok <name>" for each that holds its key.
const char script[] = R"(import struct, sys, os
from Cryptodome.PublicKey import RSA, DSA
from Cryptodome.Hash import SHA1
from Cryptodome.Cipher import ARC4
from Cryptodome.Random import get_random_bytes

PASS = b'peer pass phrase'
mode, d = sys.argv[1], sys.argv[2]
path = lambda n: os.path.join(d, n)

def le(n, size):
    return n.to_bytes(size, 'little')

def rsa_blob(k, private):
    bits = k.n.bit_length(); nb = (bits + 7) // 8; hb = (bits + 15) // 16
    head = bytes([7 if private else 6, 2, 0, 0]) + struct.pack('<III', 0xa400, 0x32415352 if private else 0x31415352, bits)
    body = le(k.e, 4) + le(k.n, nb)
    if private:
        body += b''.join(le(v, hb) for v in (k.p, k.q, k.d % (k.p - 1), k.d % (k.q - 1), pow(k.q, -1, k.p)))
        body += le(k.d, nb)
    return head + body

def dsa_blob(k, private):
    bits = k.p.bit_length(); nb = (bits + 7) // 8
    head = bytes([7 if private else 6, 2, 0, 0]) + struct.pack('<III', 0x2200, 0x32535344 if private else 0x31535344, bits)
    return head + le(k.p, nb) + le(k.q, 20) + le(k.g, nb) + (le(k.x, 20) if private else le(k.y, nb)) + b'\xff' * 24

def rc4_key(salt, password, weak):
    key = bytearray(SHA1.new(salt + password).digest()[:16])
    if weak:
        key[5:] = bytes(11)
    return bytes(key)

def pvk(blob, level, keytype, password=PASS):
    if level == 0:
        return struct.pack('<6I', 0xb0b5f11e, 0, keytype, 0, 0, len(blob)) + blob
    salt = get_random_bytes(16)
    enc = ARC4.new(rc4_key(salt, password, level == 1)).encrypt(blob[8:])
    return struct.pack('<6I', 0xb0b5f11e, 0, keytype, 1, 16, len(blob)) + salt + blob[:8] + enc

def read_pvk(data):
    magic, _, _, _, saltlen, keylen = struct.unpack('<6I', data[:24])
    assert magic == 0xb0b5f11e and len(data) == 24 + saltlen + keylen
    salt, blob = data[24:24 + saltlen], data[24 + saltlen:]
    if not saltlen:
        return blob
    for weak in (False, True):
        plain = blob[:8] + ARC4.new(rc4_key(salt, PASS, weak)).decrypt(blob[8:])
        if plain[8:12] in (b'RSA2', b'DSS2'):
            return plain
    raise ValueError('bad decrypt')

if mode == 'make':
    rsa = RSA.generate(2048)
    dsa = DSA.generate(1024)
    files = {
        'rsa.p8': rsa.export_key(format='DER', pkcs=8), 'dsa.p8': dsa.export_key(format='DER', pkcs8=True),
        'rsa_priv.blob': rsa_blob(rsa, True), 'rsa_pub.blob': rsa_blob(rsa, False),
        'dsa_priv.blob': dsa_blob(dsa, True), 'dsa_pub.blob': dsa_blob(dsa, False),
        'rsa_l0.pvk': pvk(rsa_blob(rsa, True), 0, 1), 'rsa_l1.pvk': pvk(rsa_blob(rsa, True), 1, 1),
        'rsa_l2.pvk': pvk(rsa_blob(rsa, True), 2, 1), 'dsa_l1.pvk': pvk(dsa_blob(dsa, True), 1, 2),
        'rsa_empty.pvk': pvk(rsa_blob(rsa, True), 2, 1, b''),
    }
    for name, data in files.items():
        open(path(name), 'wb').write(data)
else:
    rsa = RSA.import_key(open(path('rsa.p8'), 'rb').read())
    dsa = DSA.import_key(open(path('dsa.p8'), 'rb').read())
    expected = {
        'ours_rsa_priv.blob': rsa_blob(rsa, True), 'ours_rsa_pub.blob': rsa_blob(rsa, False),
        'ours_dsa_priv.blob': dsa_blob(dsa, True), 'ours_dsa_pub.blob': dsa_blob(dsa, False),
        'ours_rsa_l0.pvk': rsa_blob(rsa, True), 'ours_rsa_l1.pvk': rsa_blob(rsa, True),
        'ours_rsa_l2.pvk': rsa_blob(rsa, True), 'ours_dsa_l2.pvk': dsa_blob(dsa, True),
    }
    for name, blob in sorted(expected.items()):
        data = open(path(name), 'rb').read()
        if name.endswith('.pvk'):
            data = read_pvk(data)
        print('ok' if data == blob else 'differs', name)
)";

// Must stay equal to PASS in the script: one side encrypts with its own constant and the other
// decrypts with the other, in both directions.
const char peer_pass[] = "peer pass phrase";

struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;

// A file that cannot be opened gives an empty vector, not an error, so a missing peer file shows
// up later as a failed parse or an unequal comparison.
bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the Python process opens the file.
void write_file(const std::string& path, const bytes& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                              static_cast<std::streamsize>(b.size()));
}

// True means only that the interpreter ended with status 0. In check mode a blob that differs is
// printed and does not change the status, so the caller must also compare the output. Standard
// error goes to the same file, where a Python traceback can be read.
bool run_script(const std::string& dir, const char* mode, const std::string& output) {
  const std::string command = "/usr/bin/python3 " + dir + "/peer.py " + mode + " " + dir + " > " + output + " 2>&1";
  return std::system(command.c_str()) == 0;
}

// Serves both i2b_PrivateKey_bio and i2b_PublicKey_bio, which share this signature. The bytes are
// copied out before BIO_free, because data points into the stream's own memory.
bytes written(int (*write)(BIO*, EVP_PKEY*), EVP_PKEY* k) {
  BIO* out = BIO_new(BIO_s_mem());
  EXPECT_GT(write(out, k), 0);
  char* data = nullptr;
  const long n = BIO_get_mem_data(out, &data);
  bytes b(data, data + n);
  BIO_free(out);
  return b;
}

// Level 0 leaves the blob in clear; the script reads the higher levels by trying the full RC4 key
// first and then the one cut to 5 bytes.
bytes written_pvk(EVP_PKEY* k, int level) {
  BIO* out = BIO_new(BIO_s_mem());
  EXPECT_GT(i2b_PVK_bio(out, k, level, qz_test::pass_phrase_of_argument, const_cast<char*>(peer_pass)), 0);
  char* data = nullptr;
  const long n = BIO_get_mem_data(out, &data);
  bytes b(data, data + n);
  BIO_free(out);
  return b;
}

// The caller owns the key returned, which is null when the file is refused. An empty pass is a
// real pass phrase here, used for rsa_empty.pvk.
EVP_PKEY* read_pvk_file(const bytes& file, const char* pass) {
  BIO* in = BIO_new_mem_buf(file.data(), static_cast<int>(file.size()));
  EVP_PKEY* k = b2i_PVK_bio(in, qz_test::pass_phrase_of_argument, const_cast<char*>(pass));
  BIO_free(in);
  return k;
}

// EVP_PKEY_cmp looks at the public half only, so a reader that garbled d or x would still pass it.
// The private number is therefore compared separately. Once the comparison has answered 1 both
// keys have the same type, which lets the type of a choose the branch for b too.
bool same_private_numbers(EVP_PKEY* a, EVP_PKEY* b) {
  if (EVP_PKEY_cmp(a, b) != 1) return false;
  const BIGNUM *sa = nullptr, *sb = nullptr;
  if (EVP_PKEY_id(a) == EVP_PKEY_RSA) {
    RSA_get0_key(EVP_PKEY_get0_RSA(a), nullptr, nullptr, &sa);
    RSA_get0_key(EVP_PKEY_get0_RSA(b), nullptr, nullptr, &sb);
  } else {
    DSA_get0_key(EVP_PKEY_get0_DSA(a), nullptr, &sa);
    DSA_get0_key(EVP_PKEY_get0_DSA(b), nullptr, &sb);
  }
  // Without the null checks two keys that both lack a private number could count as equal.
  return sa != nullptr && sb != nullptr && BN_cmp(sa, sb) == 0;
}

TEST_F(PvkPeerTest, PycryptodomeFilesBothWays) {
  // The probe imports the RC4 module under the same Cryptodome name the script uses, so a missing
  // interpreter and a missing package both give a status other than 0.
  QZ_REQUIRE_PEER(std::system("/usr/bin/python3 -c 'import Cryptodome.Cipher.ARC4' >/dev/null 2>&1") == 0,
                  "pycryptodome");
  // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
  // and dir is copied from it only afterwards.
  char pattern[] = "/tmp/qz_pvk_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::ofstream(dir + "/peer.py") << script;
  ASSERT_TRUE(run_script(dir, "make", dir + "/make.out")) << std::string(read_file(dir + "/make.out").begin(),
                                                                          read_file(dir + "/make.out").end());
  // Index 0 is the RSA key and index 1 the DSA key; the PVK loop and the files written for the
  // peer rely on that order.
  pkey_ptr keys[2];
  const char* kinds[2] = {"rsa", "dsa"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(kinds[i]);
    const std::string k = kinds[i];
    const bytes p8 = read_file(dir + "/" + k + ".p8");
    // The decoders take the address of this pointer, so a separate variable is used and set again
    // before each parse.
    const unsigned char* p = p8.data();
    // The PKCS#8 file gives a reference key that never passed through the blob reader, so an error
    // in that reader cannot hide on both sides of the comparisons.
    keys[i].reset(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(p8.size())));
    ASSERT_NE(keys[i], nullptr);
    // Their blobs read, and ours are the same bytes.
    const bytes priv = read_file(dir + "/" + k + "_priv.blob");
    const bytes pub = read_file(dir + "/" + k + "_pub.blob");
    p = priv.data();
    pkey_ptr from_priv(b2i_PrivateKey(&p, static_cast<long>(priv.size())));
    ASSERT_NE(from_priv, nullptr);
    EXPECT_TRUE(same_private_numbers(from_priv.get(), keys[i].get()));
    p = pub.data();
    pkey_ptr from_pub(b2i_PublicKey(&p, static_cast<long>(pub.size())));
    ASSERT_NE(from_pub, nullptr);
    // A public blob carries no private number, so the public comparison is all that can be asked
    // of it.
    EXPECT_EQ(EVP_PKEY_cmp(from_pub.get(), keys[i].get()), 1);
    // Equality byte for byte is possible because a blob holds nothing random: each number is
    // little-endian at a width fixed by the bit length, and the last 24 bytes of a DSA blob are
    // 0xff.
    EXPECT_EQ(written(i2b_PrivateKey_bio, keys[i].get()), priv);
    EXPECT_EQ(written(i2b_PublicKey_bio, keys[i].get()), pub);
  }
  // For 2048 bits: 16 of header, 4 for the exponent, 256 for the modulus, five numbers of 128 for
  // the primes and CRT values, and 256 for d, together 1172.
  EXPECT_EQ(read_file(dir + "/rsa_priv.blob").size(), 1172u);
  // Level 1 files use an RC4 key whose bytes from the sixth on are zero and level 2 files the full
  // 16 bytes. Nothing in the header tells them apart, so the reader has to find out by trying.
  for (const char* name : {"rsa_l0.pvk", "rsa_l1.pvk", "rsa_l2.pvk", "dsa_l1.pvk"}) {
    SCOPED_TRACE(name);
    pkey_ptr k(read_pvk_file(read_file(dir + "/" + name), peer_pass));
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(same_private_numbers(k.get(), keys[name[0] == 'r' ? 0 : 1].get()));
  }
  // Only level 0 can be compared as a whole file, since the script draws a random salt for the
  // other levels.
  EXPECT_EQ(written_pvk(keys[0].get(), 0), read_file(dir + "/rsa_l0.pvk"));
  // With an empty pass phrase the RC4 key is derived from the salt alone. Such a file is still
  // readable, although the writer refuses to make one.
  pkey_ptr empty(read_pvk_file(read_file(dir + "/rsa_empty.pvk"), ""));
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(same_private_numbers(empty.get(), keys[0].get()));

  // The names must match the keys of the script's expected table. A file missing from this list
  // makes its open() raise, and the check then ends with a status other than 0.
  write_file(dir + "/ours_rsa_priv.blob", written(i2b_PrivateKey_bio, keys[0].get()));
  write_file(dir + "/ours_rsa_pub.blob", written(i2b_PublicKey_bio, keys[0].get()));
  write_file(dir + "/ours_dsa_priv.blob", written(i2b_PrivateKey_bio, keys[1].get()));
  write_file(dir + "/ours_dsa_pub.blob", written(i2b_PublicKey_bio, keys[1].get()));
  write_file(dir + "/ours_rsa_l0.pvk", written_pvk(keys[0].get(), 0));
  write_file(dir + "/ours_rsa_l1.pvk", written_pvk(keys[0].get(), 1));
  write_file(dir + "/ours_rsa_l2.pvk", written_pvk(keys[0].get(), 2));
  write_file(dir + "/ours_dsa_l2.pvk", written_pvk(keys[1].get(), 2));
  // Check mode loads rsa.p8 and dsa.p8 again from the make step, so both runs have to share one
  // directory.
  ASSERT_TRUE(run_script(dir, "check", dir + "/check.out"));
  const bytes out = read_file(dir + "/check.out");
  // The script sorts by name, which fixes the order of the lines: l2 before priv, dsa before rsa.
  // Since error output lands in the same file, a stray warning would also break the equality.
  EXPECT_EQ(std::string(out.begin(), out.end()),
            "ok ours_dsa_l2.pvk\nok ours_dsa_priv.blob\nok ours_dsa_pub.blob\nok ours_rsa_l0.pvk\n"
            "ok ours_rsa_l1.pvk\nok ours_rsa_l2.pvk\nok ours_rsa_priv.blob\nok ours_rsa_pub.blob\n");
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
