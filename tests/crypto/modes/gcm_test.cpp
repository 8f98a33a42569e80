/*
 * Checks GCM sealing and opening against published vectors, then its handling of cuts, alignment,
 * limits, counter wrap and allocated contexts. A message runs in a fixed order: init with the key
 * schedule, setiv, additional data, message bytes, then tag or finish. gcm_run follows that path
 * and returns the computed tag for the caller to compare, while gcm_open lets finish judge a given
 * tag, as a receiver would. Tests that need a particular internal state drive the context
 * themselves and write its fields directly.
 */
#include <gtest/gtest.h>

#include "crypto/modes/aes_functions.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"

namespace {

using qz_test::bytes;
using qz_test::unhex;

// The result of a run in either direction: text is the output, ciphertext or plaintext, and tag is
// the full 16-byte tag computed on the way. After decryption the tag has not been compared with
// anything yet.
struct sealed {
  bytes text;
  bytes tag;
};

// One GCM message: the additional data and the message are fed in the
// given pieces (one piece for an empty list), the message bytes start at
// offset in their buffers, and the ctr32 form is used when stream is set.
struct gcm_run {
  // Piece lists need not add up to the data length: feed shortens pieces that reach past the end
  // and sends what remains in one more call. The members are set by position in brace
  // initialisers, so their order matters.
  std::vector<size_t> aad_pieces, message_pieces;
  size_t offset = 0;
  bool stream = false;

  sealed crypt(const bytes& key, const bytes& iv, const bytes& aad, const bytes& input,
               bool encrypt) const {
    // The schedule is declared before the context and outlives it, because the later calls are
    // given no key of their own and work through the one passed to init.
    const AES_KEY schedule = aes_modes::encryption_key(key);
    GCM128_CONTEXT ctx;
    CRYPTO_gcm128_init(&ctx, &schedule, aes_modes::encrypt_block);
    CRYPTO_gcm128_setiv(&ctx, iv.data(), iv.size());
    feed(aad.size(), aad_pieces,
         [&](size_t at, size_t n) { EXPECT_EQ(CRYPTO_gcm128_aad(&ctx, aad.data() + at, n), 0); });
    // The extra byte keeps the buffer from being empty, so data is a real address even for an
    // empty message at offset 0.
    bytes buffer(input.size() + offset + 1);
    std::copy(input.begin(), input.end(), buffer.begin() + offset);
    unsigned char* data = buffer.data() + offset;
    // Input and output are the same address, so each run also covers in-place operation. The
    // lambdas use EXPECT_EQ rather than ASSERT_EQ because crypt returns a value, and a fatal
    // assertion needs a void function.
    feed(input.size(), message_pieces, [&](size_t at, size_t n) {
      int status;
      if (stream) {
        status = encrypt ? CRYPTO_gcm128_encrypt_ctr32(&ctx, data + at, data + at, n,
                                                       aes_modes::ctr32_blocks)
                         : CRYPTO_gcm128_decrypt_ctr32(&ctx, data + at, data + at, n,
                                                       aes_modes::ctr32_blocks);
      } else {
        status = encrypt ? CRYPTO_gcm128_encrypt(&ctx, data + at, data + at, n)
                         : CRYPTO_gcm128_decrypt(&ctx, data + at, data + at, n);
      }
      EXPECT_EQ(status, 0);
    });
    sealed result{bytes(data, data + input.size()), bytes(16)};
    CRYPTO_gcm128_tag(&ctx, result.tag.data(), 16);
    return result;
  }

  // Cuts total bytes into calls f(position, count). With total 49 and pieces 5, 3072, 16 the calls
  // are (0, 5), (5, 44) and (49, 0): the second is shortened and the third is an empty call, which
  // the mode must accept too.
  template <class F>
  static void feed(size_t total, const std::vector<size_t>& pieces, F&& f) {
    size_t at = 0;
    for (size_t piece : pieces) {
      const size_t n = std::min(piece, total - at);
      f(at, n);
      at += n;
    }
    // Sends the remainder after a short list. An empty list makes one call with everything, even
    // when total is 0, so the default gcm_run still makes its additional data and message calls
    // for empty input.
    if (at < total || pieces.empty()) f(at, total - at);
  }
};

// McGrew and Viega's GCM test cases with AES-128: 96-bit IVs, and
// the 64-bit and 480-bit IVs that go through GHASH in setiv.
TEST(Gcm, McGrewViegaTestCases) {
  const bytes key = unhex("feffe9928665731c6d6a8f9467308308");
  const bytes plaintext = unhex(
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
      "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
  const bytes aad = unhex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
  // 60 bytes are three blocks and 12 bytes, so the cases using this end in a partial block.
  const bytes short_plain(plaintext.begin(), plaintext.begin() + 60);
  struct {
    bytes key, iv, aad, plain;
    const char *cipher, *tag;
  } cases[] = {
      {bytes(16), bytes(12), {}, {}, "", "58e2fccefa7e3061367f1d57a4e7455a"},
      {bytes(16),
       bytes(12),
       {},
       bytes(16),
       "0388dace60b6a392f328c2b971b2fe78",
       "ab6e47d42cec13bdf53a67b21257bddf"},
      {key,
       unhex("cafebabefacedbaddecaf888"),
       {},
       plaintext,
       "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
       "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091473f5985",
       "4d5c2af327cd64a62cf35abd2ba6fab4"},
      {key, unhex("cafebabefacedbaddecaf888"), aad, short_plain,
       "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
       "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091",
       "5bc94fbc3221a5db94fae95ae7121a47"},
      {key, unhex("cafebabefacedbad"), aad, short_plain,
       "61353b4c2806934a777ff51fa22a4755699b2a714fcdc6f83766e5f97b6c7423"
       "73806900e49f24b22b097544d4896b424989b5e1ebac0f07c23f4598",
       "3612d2e79e3b0785561be14aaca2fccb"},
      {key,
       unhex("9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728"
             "c3c0c95156809539fcf0e2429a6b525416aedbf5a0de6a57a637b39b"),
       aad, short_plain,
       "8ce24998625615b603a033aca13fb894be9112a5c3a211a8ba262a3cca7e2ca7"
       "01e4a9a4fba43c90ccdcb281d48c7c6fd62875d2aca417034c34aee5",
       "619cc5aefffe0bfa462af43c1699d050"},
  };
  for (const auto& c : cases) {
    for (bool stream : {false, true}) {
      const gcm_run run{{}, {}, 0, stream};
      const sealed out = run.crypt(c.key, c.iv, c.aad, c.plain, true);
      EXPECT_EQ(out.text, unhex(c.cipher));
      EXPECT_EQ(out.tag, unhex(c.tag)) << c.tag;
      // Decryption starts from the published ciphertext, not from out.text, so it is checked
      // independently of the encryption above. The tag must be the same in both directions because
      // GHASH runs over the ciphertext.
      const sealed back = run.crypt(c.key, c.iv, c.aad, unhex(c.cipher), false);
      EXPECT_EQ(back.text, c.plain);
      EXPECT_EQ(back.tag, unhex(c.tag));
    }
  }
}

// A caller of the mode refuses an empty IV (the mode itself accepts one).
bool gcm_open(const bytes& key, const bytes& iv, const bytes& aad, const bytes& ct,
              const bytes& tag, bytes& pt) {
  // The length check keeps oversized tags away from the mode. Past this point pt is filled before
  // the tag is judged, so a false result can leave decrypted bytes in it; callers must go by the
  // return value first.
  if (iv.empty() || tag.size() > 16) return false;
  const AES_KEY schedule = aes_modes::encryption_key(key);
  GCM128_CONTEXT ctx;
  CRYPTO_gcm128_init(&ctx, &schedule, aes_modes::encrypt_block);
  CRYPTO_gcm128_setiv(&ctx, iv.data(), iv.size());
  if (CRYPTO_gcm128_aad(&ctx, aad.data(), aad.size()) != 0) return false;
  pt.resize(ct.size());
  if (CRYPTO_gcm128_decrypt(&ctx, ct.data(), pt.data(), ct.size()) != 0) return false;
  // finish returns 0 for a match and compares tag.size() bytes, which is how truncated tags are
  // accepted.
  return CRYPTO_gcm128_finish(&ctx, tag.data(), tag.size()) == 0;
}

TEST(Gcm, Wycheproof) {
  const qz_test::json file = qz_test::wycheproof("aes_gcm_test.json");
  qz_test::tally tally;
  for (const auto& group : file["testGroups"].items) {
    for (const auto& t : group["tests"].items) {
      const std::string result = t["result"].str;
      tally.count(result);
      const bytes key = t["key"].hex_bytes(), iv = t["iv"].hex_bytes(), aad = t["aad"].hex_bytes();
      const bytes msg = t["msg"].hex_bytes(), ct = t["ct"].hex_bytes(), tag = t["tag"].hex_bytes();
      bytes pt;
      const bool accepted = gcm_open(key, iv, aad, ct, tag, pt);
      // A valid record is also sealed again and must give the same ciphertext and tag, while an
      // invalid one just has to be refused. Records with another result are counted but not
      // checked.
      if (result == "valid") {
        EXPECT_TRUE(accepted) << "tcId " << t["tcId"].integer();
        EXPECT_EQ(pt, msg) << "tcId " << t["tcId"].integer();
        const sealed sealed_msg = gcm_run{}.crypt(key, iv, aad, msg, true);
        EXPECT_EQ(sealed_msg.text, ct) << "tcId " << t["tcId"].integer();
        EXPECT_EQ(sealed_msg.tag, tag) << "tcId " << t["tcId"].integer();
      } else if (result == "invalid") {
        EXPECT_FALSE(accepted) << "tcId " << t["tcId"].integer();
      }
    }
  }
  tally.report("aes_gcm_test.json");
  // These floors catch a file that was read or parsed as nearly empty, where the loop would
  // otherwise pass without comparing much.
  EXPECT_GT(tally.valid, 200);
  EXPECT_GT(tally.invalid, 80);
}

// The CAVP decryption files: truncated tags compare only their own
// length, and the FAIL records must be refused.
TEST(Gcm, CavpDecryptFiles) {
  int passed = 0, failed = 0;
  for (const char* size : {"128", "192", "256"}) {
    const std::string name = std::string("cavp/ciphers/AES/GCM/gcmDecrypt") + size + ".rsp";
    for (const auto& r : qz_test::nist_records(name)) {
      // Records without a Key hold no case to open and are left out of both counters.
      if (!r.contains("Key")) continue;
      bytes pt;
      const bool accepted = gcm_open(unhex(r.at("Key")), unhex(r.at("IV")), unhex(r.at("AAD")),
                                     unhex(r.at("CT")), unhex(r.at("Tag")), pt);
      if (r.contains("FAIL")) {
        EXPECT_FALSE(accepted) << name << " Count " << r.at("Count");
        ++failed;
      } else {
        EXPECT_TRUE(accepted) << name << " Count " << r.at("Count");
        EXPECT_EQ(pt, unhex(r.at("PT"))) << name << " Count " << r.at("Count");
        ++passed;
      }
    }
  }
  // Each keyed record raises exactly one of the counters, so the sum must be three files of 7875
  // records, 23625 in all, however they divide into passes and failures.
  EXPECT_EQ(passed + failed, 3 * 7875);
  EXPECT_GT(failed, 3000);
}

// Additional data and message cut into any pieces, at odd or aligned
// addresses, through either form: the one-call result.
TEST(Gcm, SplitCallsAlignmentAndForms) {
  const bytes key = unhex("000102030405060708090a0b0c0d0e0f");
  const bytes iv = unhex("cafebabefacedbaddecaf888");
  // Both lengths end in a partial block: 49 is three blocks and 1 byte, 3093 is 193 blocks and 5
  // bytes.
  bytes aad(49), message(3072 + 16 + 5);
  // The bytes vary with position, so that neighbouring blocks differ and a piece taken from the
  // wrong place would show in the text or the tag.
  for (size_t i = 0; i < aad.size(); ++i) aad[i] = static_cast<unsigned char>(i * 7);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<unsigned char>(i * 13 + 1);
  const sealed reference = gcm_run{}.crypt(key, iv, aad, message, true);

  // The same lists cut both inputs. The second and third add up to exactly 49, the additional data
  // length; for the message they cover the first 49 bytes and feed sends the other 3044 in one
  // call.
  const std::vector<std::vector<size_t>> cuts = {{},
                                                 {1, 15, 16, 17},
                                                 {17, 16, 15, 1},
                                                 {3072 + 16 + 5},
                                                 {5, 3072, 16},
                                                 {16, 16, 3072},
                                                 {48, 1, 47, 3000}};
  for (const auto& aad_cut : cuts) {
    for (const auto& message_cut : cuts) {
      for (size_t offset : {0, 1}) {
        for (bool stream : {false, true}) {
          const gcm_run run{aad_cut, message_cut, offset, stream};
          const sealed out = run.crypt(key, iv, aad, message, true);
          EXPECT_EQ(out.text, reference.text);
          EXPECT_EQ(out.tag, reference.tag);
          const sealed back = run.crypt(key, iv, aad, reference.text, false);
          EXPECT_EQ(back.text, message);
          EXPECT_EQ(back.tag, reference.tag);
        }
      }
    }
  }
  // Byte by byte, the longest cut there is.
  gcm_run bytewise;
  // One piece of 1 for each byte gives 49 additional data calls and 3093 message calls, so block
  // state has to survive between single bytes. stream keeps its default, so this goes through the
  // block form.
  bytewise.aad_pieces.assign(aad.size(), 1);
  bytewise.message_pieces.assign(message.size(), 1);
  const sealed out = bytewise.crypt(key, iv, aad, message, true);
  EXPECT_EQ(out.text, reference.text);
  EXPECT_EQ(out.tag, reference.tag);
}

// Additional data only: no message call, or an empty one, both give the
// tag over the additional data alone (also when it ends in a partial
// block); the CAVP files check that tag's value.
TEST(Gcm, AdditionalDataOnly) {
  const bytes key = unhex("feffe9928665731c6d6a8f9467308308");
  const bytes iv = unhex("cafebabefacedbaddecaf888");
  // 16 bytes fill a block exactly; 20 leave four bytes pending, which must still be hashed when
  // the tag is made.
  for (size_t aad_len : {16, 20}) {
    const bytes aad(aad_len, 0xa5);
    const AES_KEY schedule = aes_modes::encryption_key(key);
    bytes tags[2];
    for (int with_empty_call = 0; with_empty_call < 2; ++with_empty_call) {
      GCM128_CONTEXT ctx;
      CRYPTO_gcm128_init(&ctx, &schedule, aes_modes::encrypt_block);
      CRYPTO_gcm128_setiv(&ctx, iv.data(), iv.size());
      ASSERT_EQ(CRYPTO_gcm128_aad(&ctx, aad.data(), aad.size()), 0);
      // An empty message call must not count as message data: additional data is still accepted
      // after it, whereas one message byte would make the same call return -2, as the Limits test
      // shows.
      if (with_empty_call) {
        ASSERT_EQ(CRYPTO_gcm128_encrypt(&ctx, nullptr, nullptr, 0), 0);
        EXPECT_EQ(CRYPTO_gcm128_aad(&ctx, aad.data(), 0), 0) << "no message byte has been seen yet";
      }
      tags[with_empty_call].resize(16);
      CRYPTO_gcm128_tag(&ctx, tags[with_empty_call].data(), 16);
    }
    EXPECT_EQ(tags[0], tags[1]);
  }
}

TEST(Gcm, FinishAndTagResults) {
  const bytes key = unhex("feffe9928665731c6d6a8f9467308308"), message(20, 0x61);
  const bytes iv = unhex("cafebabefacedbaddecaf888");
  const AES_KEY schedule = aes_modes::encryption_key(key);
  // Each candidate tag is judged by a new context over the same message, because finish completes
  // the computation in its context and a second verdict from it would not be reliable.
  auto finished = [&](const bytes& tag, size_t len, const unsigned char* tag_ptr) {
    GCM128_CONTEXT ctx;
    CRYPTO_gcm128_init(&ctx, &schedule, aes_modes::encrypt_block);
    CRYPTO_gcm128_setiv(&ctx, iv.data(), iv.size());
    unsigned char out[20];
    CRYPTO_gcm128_encrypt(&ctx, message.data(), out, 20);
    return CRYPTO_gcm128_finish(&ctx, tag_ptr != nullptr ? tag_ptr : tag.data(), len);
  };
  GCM128_CONTEXT ctx;
  CRYPTO_gcm128_init(&ctx, &schedule, aes_modes::encrypt_block);
  CRYPTO_gcm128_setiv(&ctx, iv.data(), iv.size());
  unsigned char out[20];
  CRYPTO_gcm128_encrypt(&ctx, message.data(), out, 20);
  // The fill value makes a write past the tag visible: 20 bytes are requested, and the last four
  // must still be 0xee.
  bytes tag(20, 0xee);
  CRYPTO_gcm128_tag(&ctx, tag.data(), 20);
  EXPECT_EQ(bytes(tag.begin() + 16, tag.end()), bytes(4, 0xee)) << "tag copies at most 16 bytes";
  tag.resize(16);

  EXPECT_EQ(finished(tag, 16, nullptr), 0);
  // A 12-byte length compares just the first 12 bytes of the tag, so the prefix of a correct tag
  // matches.
  EXPECT_EQ(finished(tag, 12, nullptr), 0);
  // A step of 9 moves on one byte and one bit each time: bit 0 is byte 0, bit 9 is byte 1 mask 2,
  // and the last, 126, is byte 15 mask 0x40. A single flipped bit must give 1, the result for a
  // mismatch.
  for (size_t bit = 0; bit < 128; bit += 9) {
    bytes flipped = tag;
    flipped[bit / 8] ^= static_cast<unsigned char>(1 << (bit % 8));
    EXPECT_EQ(finished(flipped, 16, nullptr), 1) << bit;
  }
  const bytes long_tag(17, 0);
  // -1 marks a call that cannot be judged, here a tag longer than 16 bytes or a null pointer, as
  // opposed to 1 for a tag that differs.
  EXPECT_EQ(finished(long_tag, 17, nullptr), -1);
  EXPECT_EQ(CRYPTO_gcm128_finish(&ctx, nullptr, 16), -1);
}

// The limits apply to the running totals and leave them unchanged when
// refused; additional data after message data is refused.
TEST(Gcm, Limits) {
  const bytes key(16, 1), iv(12, 2);
  const AES_KEY schedule = aes_modes::encryption_key(key);
  GCM128_CONTEXT ctx;
  CRYPTO_gcm128_init(&ctx, &schedule, aes_modes::encrypt_block);
  CRYPTO_gcm128_setiv(&ctx, iv.data(), iv.size());
  unsigned char data[32] = {};

  // The running total is set by hand, since feeding that much data is not practical. From 2^61 -
  // 1, two more bytes would pass the limit of 2^61 and are refused, while one more lands on it and
  // is accepted.
  ctx.len[0] = (std::uint64_t{1} << 61) - 1;
  EXPECT_EQ(CRYPTO_gcm128_aad(&ctx, data, 2), -1);
  EXPECT_EQ(ctx.len[0], (std::uint64_t{1} << 61) - 1);
  EXPECT_EQ(CRYPTO_gcm128_aad(&ctx, data, 1), 0);
  EXPECT_EQ(ctx.len[0], std::uint64_t{1} << 61);

  // setiv starts a new message under the same key. After one message byte the phase has changed,
  // and additional data then fails with -2, distinct from the -1 of an exceeded limit.
  CRYPTO_gcm128_setiv(&ctx, iv.data(), iv.size());
  ASSERT_EQ(CRYPTO_gcm128_encrypt(&ctx, data, data, 1), 0);
  EXPECT_EQ(CRYPTO_gcm128_aad(&ctx, data, 1), -2);

  // 2^36 - 32 bytes are 2^32 - 2 blocks of 16. One byte below that, a two-byte call must fail in
  // either form without moving the total, which is why the final one-byte call still fits.
  const std::uint64_t message_max = (std::uint64_t{1} << 36) - 32;
  ctx.len[1] = message_max - 1;
  EXPECT_EQ(CRYPTO_gcm128_encrypt(&ctx, data, data, 2), -1);
  EXPECT_EQ(CRYPTO_gcm128_decrypt_ctr32(&ctx, data, data, 2, aes_modes::ctr32_blocks), -1);
  EXPECT_EQ(ctx.len[1], message_max - 1);
  EXPECT_EQ(CRYPTO_gcm128_encrypt(&ctx, data, data, 1), 0);
}

// The counter wraps modulo 2^32 in the last four bytes; the first twelve
// bytes never change.
TEST(Gcm, CounterWrapsInTheLowWord) {
  const bytes key = unhex("000102030405060708090a0b0c0d0e0f");
  const AES_KEY schedule = aes_modes::encryption_key(key);
  for (bool stream : {false, true}) {
    GCM128_CONTEXT ctx;
    CRYPTO_gcm128_init(&ctx, &schedule, aes_modes::encrypt_block);
    // The temporary IV is destroyed at the end of this statement, so the calls below rely on what
    // setiv stored in the context.
    CRYPTO_gcm128_setiv(&ctx, bytes(12, 9).data(), 12);
    // Put the counter two blocks before the wrap.
    ctx.Yi[12] = ctx.Yi[13] = ctx.Yi[14] = 0xff;
    ctx.Yi[15] = 0xfe;
    const bytes prefix(ctx.Yi, ctx.Yi + 12);
    // Zero input turns the output into the keystream. Its four blocks use the low words fffffffe,
    // ffffffff, 0 and 1, so the counter must end at 2, and bytes 32 to 47 come from low word 0.
    bytes zeros(64, 0);
    if (stream) {
      CRYPTO_gcm128_encrypt_ctr32(&ctx, zeros.data(), zeros.data(), 64, aes_modes::ctr32_blocks);
    } else {
      CRYPTO_gcm128_encrypt(&ctx, zeros.data(), zeros.data(), 64);
    }
    EXPECT_EQ(bytes(ctx.Yi, ctx.Yi + 12), prefix);
    EXPECT_EQ(aes_modes::be32(ctx.Yi + 12), 2u);
    // The third keystream block is E(prefix || 0).
    bytes counter0 = prefix;
    // Growing the 12-byte prefix to 16 appends four zero bytes, which is the counter block just
    // after the wrap.
    counter0.resize(16, 0);
    AES_encrypt(counter0.data(), counter0.data(), &schedule);
    EXPECT_EQ(bytes(zeros.begin() + 32, zeros.begin() + 48), counter0) << stream;
  }
}

}  // namespace

namespace {

// The empty subclass keeps the fixture's behaviour and gives the test its own suite name, which
// TEST_F takes from the class.
class GcmAllocated : public qz_test::OpenerTest {};

TEST_F(GcmAllocated, ANewContextWorksAsAnInitialisedOne) {
  std::vector<unsigned char> key(16, 0x42), iv(12, 0x24), plain(40, 0x11);
  AES_KEY schedule = aes_modes::encryption_key(key);
  GCM128_CONTEXT local;
  CRYPTO_gcm128_init(&local, &schedule, aes_modes::encrypt_block);
  GCM128_CONTEXT* made = CRYPTO_gcm128_new(&schedule, aes_modes::encrypt_block);
  ASSERT_NE(made, nullptr);
  std::vector<unsigned char> expected(plain.size()), got(plain.size());
  // Both contexts share one schedule and get the same IV and plaintext; each result goes to its
  // own buffer, chosen by comparing the pointer with made.
  for (GCM128_CONTEXT* ctx : {&local, made}) {
    CRYPTO_gcm128_setiv(ctx, iv.data(), iv.size());
    ASSERT_EQ(CRYPTO_gcm128_encrypt(ctx, plain.data(), ctx == made ? got.data() : expected.data(), plain.size()), 0);
  }
  EXPECT_EQ(got, expected);
  // Just the context from CRYPTO_gcm128_new is released; local has automatic storage. Releasing a
  // null pointer must do nothing.
  CRYPTO_gcm128_release(made);
  CRYPTO_gcm128_release(nullptr);
}

}  // namespace
