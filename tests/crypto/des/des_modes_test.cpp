// The DES and triple-DES modes: the CAVP triple-DES files for ECB, CBC,
// CFB-1, CFB-8, CFB-64 and OFB, the partial-block and ivec rules of each
// mode, and PCBC, CFB-n and OFB-n against a model over an independent ECB
// (pycryptodome), for widths other than 8 and 64.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/vector_files.h"
#include "tolvane/des.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::unhex;

// Runs the DES and triple-DES modes over known answers and compares them with each other.
// schedule() turns a hex key into an unchecked schedule; triple_key builds three of them and an IV
// from a test-file record, and des_fixture gives one fixed key, IV and text. The file-driven tests
// pick input and expected output by direction, and the others check padding, write limits and what
// a call leaves in the ivec. Many calls change the ivec, so tests copy the fixture's IV or build a
// fresh fixture before a run.
void schedule(const std::string& key, DES_key_schedule* ks) {
  DES_cblock k;
  const bytes b = unhex(key);
  std::copy(b.begin(), b.end(), k);
  DES_set_key_unchecked(&k, ks);
}

// The keys and IV of one record. The chaining modes update iv in place, so one object serves for
// one run.
struct triple_key {
  DES_key_schedule k1, k2, k3;
  DES_cblock iv;
  explicit triple_key(const qz_test::nist_record& r) {
    // The known-answer files give one key for all three.
    const auto key = [&](const char* name) { return r.count(name) ? r.at(name) : r.at("KEYs"); };
    // A record with KEYs and without KEY1 to KEY3 gets the same schedule three times; a record
    // with neither makes at() throw.
    schedule(key("KEY1"), &k1);
    schedule(key("KEY2"), &k2);
    schedule(key("KEY3"), &k3);
    const bytes v = r.count("IV") ? unhex(r.at("IV")) : bytes(8);
    std::copy(v.begin(), v.end(), iv);
  }
};

using mode_run = std::function<bytes(triple_key&, bytes, int enc)>;

// CFB-1 files write one bit per character; each bit travels as the top bit
// of a one-byte unit.
bytes bits_in(const std::string& text) {
  // The text "101" becomes the bytes 80 00 80; a character other than '1' counts as a zero bit.
  bytes out;
  for (char c : text) out.push_back(c == '1' ? 0x80 : 0);
  return out;
}
std::string bits_out(const bytes& units) {
  // Reads the top bit alone, so whatever a mode leaves in the lower seven bits does not affect the
  // comparison.
  std::string s;
  for (auto u : units) s += (u & 0x80) ? '1' : '0';
  return s;
}

TEST(DesModes, CavpTripleDesFiles) {
  struct mode {
    const char* folder;
    const char* prefix;
    mode_run run;
  };
  const mode modes[] = {
      {"ECB", "TECB",
       [](triple_key& k, bytes in, int enc) {
         // The ECB function handles one block, so the loop steps by 8 bytes and needs a length
         // that is a multiple of 8.
         bytes out(in.size());
         for (std::size_t i = 0; i < in.size(); i += 8)
           DES_ecb3_encrypt(reinterpret_cast<const_DES_cblock*>(in.data() + i),
                            reinterpret_cast<DES_cblock*>(&out[i]), &k.k1, &k.k2, &k.k3, enc);
         return out;
       }},
      {"CBC", "TCBC",
       [](triple_key& k, bytes in, int enc) {
         bytes out(in.size());
         DES_ede3_cbc_encrypt(in.data(), out.data(), static_cast<long>(in.size()), &k.k1, &k.k2,
                              &k.k3, &k.iv, enc);
         return out;
       }},
      {"CFB", "TCFB64",
       [](triple_key& k, bytes in, int enc) {
         bytes out(in.size());
         int num = 0;
         DES_ede3_cfb64_encrypt(in.data(), out.data(), static_cast<long>(in.size()), &k.k1,
                                &k.k2, &k.k3, &k.iv, &num, enc);
         return out;
       }},
      {"CFB", "TCFB8",
       [](triple_key& k, bytes in, int enc) {
         bytes out(in.size());
         // Width 8 makes each byte a unit of its own, so there is no position inside a block to
         // keep, unlike the num of CFB-64.
         DES_ede3_cfb_encrypt(in.data(), out.data(), 8, static_cast<long>(in.size()), &k.k1,
                              &k.k2, &k.k3, &k.iv, enc);
         return out;
       }},
      {"OFB", "TOFB",
       [](triple_key& k, bytes in, int) {
         // OFB XORs a keystream onto the data, so encryption and decryption are the same call and
         // the direction is ignored.
         bytes out(in.size());
         int num = 0;
         DES_ede3_ofb64_encrypt(in.data(), out.data(), static_cast<long>(in.size()), &k.k1,
                                &k.k2, &k.k3, &k.iv, &num);
         return out;
       }},
  };
  for (const auto& m : modes) {
    for (const char* kind : {"MMT1", "MMT2", "MMT3", "varkey", "subtab"}) {
      // Folder, prefix and kind make up the name: CFB, TCFB64 and MMT1 give CFB/TCFB64MMT1.rsp.
      const std::string file =
          std::string("cavp/ciphers/3DES/") + m.folder + "/" + m.prefix + kind + ".rsp";
      for (const auto& r : qz_test::nist_records(file)) {
        const bool encrypt = r.at("SECTION") == "ENCRYPT";
        triple_key k(r);
        const bytes got = m.run(k, unhex(r.at(encrypt ? "PLAINTEXT" : "CIPHERTEXT")), encrypt);
        EXPECT_EQ(hex(got), r.at(encrypt ? "CIPHERTEXT" : "PLAINTEXT"))
            << file << " COUNT " << r.at("COUNT") << (encrypt ? " enc" : " dec");
      }
    }
  }
}

TEST(DesModes, CavpTripleDesCfb1) {
  for (const char* kind : {"MMT1", "MMT2", "MMT3", "varkey"}) {
    const std::string file = std::string("cavp/ciphers/3DES/CFB/TCFB1") + kind + ".rsp";
    for (const auto& r : qz_test::nist_records(file)) {
      const bool encrypt = r.at("SECTION") == "ENCRYPT";
      triple_key k(r);
      const bytes in = bits_in(r.at(encrypt ? "PLAINTEXT" : "CIPHERTEXT"));
      bytes out(in.size());
      // The length counts input bytes. With width 1 each byte is a unit that carries one bit, so
      // in.size() is also the number of bits.
      DES_ede3_cfb_encrypt(in.data(), out.data(), 1, static_cast<long>(in.size()), &k.k1, &k.k2,
                           &k.k3, &k.iv, encrypt);
      EXPECT_EQ(bits_out(out), r.at(encrypt ? "CIPHERTEXT" : "PLAINTEXT"))
          << file << " COUNT " << r.at("COUNT");
    }
  }
}

// Single-DES fixture of the model values below.
struct des_fixture {
  DES_key_schedule ks;
  DES_cblock iv;
  // The 21 bytes are two full blocks and 5 bytes more, so the block modes have to deal with a
  // partial block.
  bytes plaintext = qz_test::text_bytes("Now is the time for a");
  des_fixture() {
    schedule("0123456789abcdef", &ks);
    const bytes v = unhex("1234567890abcdef");
    std::copy(v.begin(), v.end(), iv);
  }
};

TEST(DesModes, PcbcAgainstTheModel) {
  des_fixture f;
  bytes out(24, 0xee);
  DES_cblock iv;
  std::copy(f.iv, f.iv + 8, iv);
  // An input of 21 bytes gives 24 bytes of output: the last block is filled up, so out needs room
  // for whole blocks.
  DES_pcbc_encrypt(f.plaintext.data(), out.data(), 21, &f.ks, &iv, DES_ENCRYPT);
  EXPECT_EQ(hex(out), "e5c7cdde872bf27ccb70b78c59494228558c1c602697aab3");
  EXPECT_EQ(hex(iv, 8), hex(f.iv, 8)) << "ivec is never written";
  bytes back(24, 0xee);
  // Decryption still needs the full 24 bytes of ciphertext, but the length 21 limits what it
  // writes. iv can be used again because the encryption left it alone.
  DES_pcbc_encrypt(out.data(), back.data(), 21, &f.ks, &iv, DES_DECRYPT);
  EXPECT_EQ(bytes(back.begin(), back.begin() + 21), f.plaintext);
  EXPECT_EQ(back[21], 0xee) << "only length bytes are written";
  // A changed block garbles every block after it.
  out[3] ^= 1;
  // The flipped bit is in the first ciphertext block. PCBC chains plaintext and ciphertext
  // together, so the damage does not stop after the next block as it would in CBC.
  DES_pcbc_encrypt(out.data(), back.data(), 24, &f.ks, &iv, DES_DECRYPT);
  bytes padded = f.plaintext;
  padded.resize(24, 0);
  for (int block = 0; block < 3; ++block)
    EXPECT_NE(hex(&back[8 * block], 8), hex(&padded[8 * block], 8)) << block;
}

TEST(DesModes, CfbWithOtherWidthsAgainstTheModel) {
  struct {
    int numbits;
    const char* out;
    const char* ivec;
  } cases[] = {
      {12, "f309c9225182d81c7f72a6d79aaefb48d2fb623c", "7a6d9aafb4d2f623"},
      {20, "f309629a38bd2ca28e1d00e98480c8f383fc6f558e", "e8480cf383f6f558"},
      {1, "f327ff2d80ee12beb674a3b4d6fb5d0d491884edfe", "cf121579bdf5b787"},
      {63, "f3096249c7f46e51e915c224f79f0970", "748ae1127bcf84b8"},
  };
  for (const auto& c : cases) {
    des_fixture f;
    // n is the unit size in bytes and done the part of the 21 bytes that fills whole units: width
    // 12 gives 2 and 20, width 20 gives 3 and 21, width 63 gives 8 and 16.
    const std::size_t n = (c.numbits + 7) / 8, done = 21 / n * n;
    bytes out(21, 0xee);
    DES_cfb_encrypt(f.plaintext.data(), out.data(), c.numbits, 21, &f.ks, &f.iv, DES_ENCRYPT);
    EXPECT_EQ(hex(out.data(), done), c.out) << c.numbits;
    EXPECT_EQ(hex(f.iv, 8), c.ivec) << c.numbits;
    for (std::size_t i = done; i < 21; ++i) EXPECT_EQ(out[i], 0xee) << "a short remainder stays";
    des_fixture g;
    bytes back(21);
    DES_cfb_encrypt(out.data(), back.data(), c.numbits, static_cast<long>(done), &g.ks, &g.iv,
                    DES_DECRYPT);
    EXPECT_EQ(hex(back.data(), done), hex(f.plaintext.data(), done)) << c.numbits;
    // The ivec is fed with ciphertext in both directions, so decryption ends with the same value
    // as encryption.
    EXPECT_EQ(hex(g.iv, 8), c.ivec) << c.numbits;
  }
}

TEST(DesModes, OfbWithOtherWidthsAgainstTheModel) {
  struct {
    int numbits;
    long units;
    const char* out;
    const char* ivec;
  } cases[] = {
      {12, 3, "f30980063806", "b9dafcde6bf71655"},
      {20, 2, "f30902438301", "abcdefbd6635a62e"},
      {64, 2, "f3096249c7f46e5135f24a242eeb3d3f", "5d976a504786581f"},
  };
  for (const auto& c : cases) {
    des_fixture f;
    const std::size_t n = (c.numbits + 7) / 8;
    // The extra byte is a guard. Unlike in CFB, the length is a number of units: width 12 with 3
    // units writes 2 * 3 = 6 bytes.
    bytes out(n * c.units + 1, 0xee);
    DES_ofb_encrypt(f.plaintext.data(), out.data(), c.numbits, c.units, &f.ks, &f.iv);
    EXPECT_EQ(hex(out.data(), n * c.units), c.out) << c.numbits;
    EXPECT_EQ(out.back(), 0xee) << "length counts units";
    EXPECT_EQ(hex(f.iv, 8), c.ivec) << c.numbits;
  }
}

TEST(DesModes, WidthsOutsideTheRangeChangeNothing) {
  for (int numbits : {0, 65, -3}) {
    des_fixture f;
    bytes out(16, 0xee);
    DES_cfb_encrypt(f.plaintext.data(), out.data(), numbits, 16, &f.ks, &f.iv, DES_ENCRYPT);
    DES_ofb_encrypt(f.plaintext.data(), out.data(), numbits, 2, &f.ks, &f.iv);
    // Sixteen bytes of 0xee print as 32 letters e, so this shows that neither call wrote to out.
    // The widths tried lie just outside 1 to 64, plus a negative one.
    EXPECT_EQ(hex(out), std::string(32, 'e')) << numbits;
    EXPECT_EQ(hex(f.iv, 8), "1234567890abcdef") << numbits;
  }
}

TEST(DesModes, CbcPartialBlocksAndIvec) {
  des_fixture f;
  DES_cblock iv;
  std::copy(f.iv, f.iv + 8, iv);
  bytes out(16, 0xee);
  DES_ncbc_encrypt(f.plaintext.data(), out.data(), 12, &f.ks, &iv, DES_ENCRYPT);
  EXPECT_EQ(hex(iv, 8), hex(&out[8], 8)) << "ivec holds the second ciphertext block";
  // The zero padding: the same as encrypting the padded 16 bytes.
  bytes padded(f.plaintext.begin(), f.plaintext.begin() + 12), whole(16);
  padded.resize(16, 0);
  DES_cblock iv2;
  std::copy(f.iv, f.iv + 8, iv2);
  DES_ncbc_encrypt(padded.data(), whole.data(), 16, &f.ks, &iv2, DES_ENCRYPT);
  EXPECT_EQ(out, whole);

  // The encryption moved iv on, so decryption has to start from the first value again.
  std::copy(f.iv, f.iv + 8, iv);
  bytes back(16, 0xee);
  // Decryption needs the whole second ciphertext block, so out must hold 16 bytes although the
  // length is 12; only 12 are written.
  DES_ncbc_encrypt(out.data(), back.data(), 12, &f.ks, &iv, DES_DECRYPT);
  EXPECT_EQ(bytes(back.begin(), back.begin() + 12),
            bytes(f.plaintext.begin(), f.plaintext.begin() + 12));
  EXPECT_EQ(back[12], 0xee);
  EXPECT_EQ(hex(iv, 8), hex(&out[8], 8));

  // Length 0 writes nothing and keeps ivec.
  DES_ncbc_encrypt(f.plaintext.data(), back.data(), 0, &f.ks, &iv, DES_ENCRYPT);
  EXPECT_EQ(hex(iv, 8), hex(&out[8], 8));
}

TEST(DesModes, CbcWithoutIvecWriteBack) {
  des_fixture f;
  bytes one(16), split(16);
  DES_cblock iv;
  std::copy(f.iv, f.iv + 8, iv);
  DES_cbc_encrypt(f.plaintext.data(), one.data(), 16, &f.ks, &iv, DES_ENCRYPT);
  EXPECT_EQ(hex(iv, 8), "1234567890abcdef");
  DES_cbc_encrypt(f.plaintext.data(), split.data(), 8, &f.ks, &iv, DES_ENCRYPT);
  // This call starts from the IV again instead of the last ciphertext block, so the first halves
  // agree and the second halves differ.
  DES_cbc_encrypt(f.plaintext.data() + 8, split.data() + 8, 8, &f.ks, &iv, DES_ENCRYPT);
  EXPECT_EQ(hex(one.data(), 8), hex(split.data(), 8));
  EXPECT_NE(hex(one.data() + 8, 8), hex(split.data() + 8, 8));
  // The chaining form gives the same bytes in one call or two.
  DES_ncbc_encrypt(f.plaintext.data(), split.data(), 8, &f.ks, &iv, DES_ENCRYPT);
  // Continues from the ciphertext block that the call before left in iv. That call could start
  // from the original IV without a new copy, because DES_cbc_encrypt does not write it.
  DES_ncbc_encrypt(f.plaintext.data() + 8, split.data() + 8, 8, &f.ks, &iv, DES_ENCRYPT);
  EXPECT_EQ(one, split);
}

TEST(DesModes, TripleDesWithOneKeyIsSingleDes) {
  des_fixture f;
  DES_cblock iv1, iv3;
  std::copy(f.iv, f.iv + 8, iv1);
  std::copy(f.iv, f.iv + 8, iv3);
  bytes single(24), triple(24);
  DES_ncbc_encrypt(f.plaintext.data(), single.data(), 21, &f.ks, &iv1, DES_ENCRYPT);
  // Three steps with one key leave a single encryption; the padded last block and the final ivec
  // have to agree too.
  DES_ede3_cbc_encrypt(f.plaintext.data(), triple.data(), 21, &f.ks, &f.ks, &f.ks, &iv3,
                       DES_ENCRYPT);
  EXPECT_EQ(single, triple);
  EXPECT_EQ(hex(iv1, 8), hex(iv3, 8));
}

TEST(DesModes, DesxWithZeroWhiteningIsCbc) {
  des_fixture f;
  DES_cblock iv1, iv2, zero = {};
  std::copy(f.iv, f.iv + 8, iv1);
  std::copy(f.iv, f.iv + 8, iv2);
  bytes cbc(24), desx(24);
  DES_ncbc_encrypt(f.plaintext.data(), cbc.data(), 21, &f.ks, &iv1, DES_ENCRYPT);
  DES_xcbc_encrypt(f.plaintext.data(), desx.data(), 21, &f.ks, &iv2, &zero, &zero, DES_ENCRYPT);
  EXPECT_EQ(cbc, desx);
  EXPECT_EQ(hex(iv1, 8), hex(iv2, 8));
  // With whitening, decryption undoes encryption, in place.
  DES_cblock inw = {1, 2, 3, 4, 5, 6, 7, 8}, outw = {9, 8, 7, 6, 5, 4, 3, 2};
  std::copy(f.iv, f.iv + 8, iv1);
  std::copy(f.iv, f.iv + 8, iv2);
  bytes buffer = f.plaintext;
  // Encryption in place writes 24 bytes for a length of 21, so the buffer is enlarged first.
  buffer.resize(24, 0);
  DES_xcbc_encrypt(buffer.data(), buffer.data(), 21, &f.ks, &iv1, &inw, &outw, DES_ENCRYPT);
  EXPECT_NE(bytes(buffer.begin(), buffer.begin() + 21), f.plaintext);
  // Decryption starts from iv2, an unused copy of the IV, because the encryption moved iv1 on.
  DES_xcbc_encrypt(buffer.data(), buffer.data(), 21, &f.ks, &iv2, &inw, &outw, DES_DECRYPT);
  EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + 21), f.plaintext);
  EXPECT_EQ(hex(iv1, 8), hex(iv2, 8));
}

// The byte-position modes give the same bytes however a message is split.
TEST(DesModes, Cfb64AndOfb64SplitAcrossCalls) {
  using stream = std::function<void(const unsigned char*, unsigned char*, long, DES_cblock*, int*)>;
  des_fixture f;
  const stream modes[] = {
      [&](const unsigned char* in, unsigned char* out, long n, DES_cblock* iv, int* num) {
        DES_cfb64_encrypt(in, out, n, &f.ks, iv, num, DES_ENCRYPT);
      },
      [&](const unsigned char* in, unsigned char* out, long n, DES_cblock* iv, int* num) {
        DES_ofb64_encrypt(in, out, n, &f.ks, iv, num);
      },
      [&](const unsigned char* in, unsigned char* out, long n, DES_cblock* iv, int* num) {
        DES_ede3_cfb64_encrypt(in, out, n, &f.ks, &f.ks, &f.ks, iv, num, DES_ENCRYPT);
      },
      [&](const unsigned char* in, unsigned char* out, long n, DES_cblock* iv, int* num) {
        DES_ede3_ofb64_encrypt(in, out, n, &f.ks, &f.ks, &f.ks, iv, num);
      },
  };
  for (const auto& run : modes) {
    DES_cblock iv1, iv2;
    std::copy(f.iv, f.iv + 8, iv1);
    std::copy(f.iv, f.iv + 8, iv2);
    // The position and the ivec together are the state of a stream, so each way of running the
    // message has its own pair.
    int num1 = 0, num2 = 0;
    bytes one(13), split(13);
    run(f.plaintext.data(), one.data(), 13, &iv1, &num1);
    run(f.plaintext.data(), split.data(), 5, &iv2, &num2);
    run(f.plaintext.data() + 5, split.data() + 5, 8, &iv2, &num2);
    EXPECT_EQ(one, split);
    // 13 = 8 + 5, so the position ends at 5. In the split run the second call first uses up the 3
    // bytes left in the block, then takes 5 from a new one.
    EXPECT_EQ(num1, 5);
    EXPECT_EQ(num2, 5);
    EXPECT_EQ(hex(iv1, 8), hex(iv2, 8));
  }
}

TEST(DesModes, Ofb64WithoutANewBlockKeepsIvec) {
  des_fixture f;
  int num = 0;
  bytes out(8);
  DES_ofb64_encrypt(f.plaintext.data(), out.data(), 3, &f.ks, &f.iv, &num);
  const std::string after_first = hex(f.iv, 8);
  // Three bytes used part of the first keystream block and four more bring the position to 7,
  // still inside it, so no new block is made and the ivec must not move.
  DES_ofb64_encrypt(f.plaintext.data() + 3, out.data() + 3, 4, &f.ks, &f.iv, &num);
  EXPECT_EQ(num, 7);
  EXPECT_EQ(hex(f.iv, 8), after_first);
  DES_ofb64_encrypt(f.plaintext.data(), out.data(), 0, &f.ks, &f.iv, &num);
  EXPECT_EQ(num, 7);
  EXPECT_EQ(hex(f.iv, 8), after_first);
}

}  // namespace
