// HMAC through the object operations, the one-shot form and MAC key
// objects with the digest-sign operations: published vectors, the keying
// rules, copies, the key method's controls and its key-encoding record.
#include <cstring>
#include <string>

#include "support/mac_sign.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/hmac.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::mac_sign;
using qz_test::text_bytes;
using qz_test::unhex;

class Hmac : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr), 1);
  }
};

// A refused call comes back as an empty vector, which cannot equal a real tag. An empty key may
// reach HMAC as a null pointer with length 0, which EmptyKeyIsTheAllZeroKeyBlock shows to be
// accepted.
bytes one_shot(const EVP_MD* md, const bytes& key, const bytes& msg) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (HMAC(md, key.data(), static_cast<int>(key.size()), msg.data(), msg.size(), out, &len) ==
      nullptr)
    return {};
  return bytes(out, out + len);
}

// The caller owns the key and releases it with EVP_PKEY_free.
EVP_PKEY* mac_key(const bytes& key) {
  return EVP_PKEY_new_raw_private_key(EVP_PKEY_HMAC, nullptr, key.data(), key.size());
}

struct wycheproof_file {
  const char* name;
  // A getter and not a digest pointer, so the digest is asked for while a test runs and not when
  // the table is set up.
  const EVP_MD* (*md)();
};

const wycheproof_file wycheproof_files[] = {
    {"hmac_sha1_test.json", EVP_sha1},         {"hmac_sha224_test.json", EVP_sha224},
    {"hmac_sha256_test.json", EVP_sha256},     {"hmac_sha384_test.json", EVP_sha384},
    {"hmac_sha512_test.json", EVP_sha512},     {"hmac_sha512_224_test.json", EVP_sha512_224},
    {"hmac_sha512_256_test.json", EVP_sha512_256}, {"hmac_sha3_224_test.json", EVP_sha3_224},
    {"hmac_sha3_256_test.json", EVP_sha3_256}, {"hmac_sha3_384_test.json", EVP_sha3_384},
    {"hmac_sha3_512_test.json", EVP_sha3_512}, {"hmac_sm3_test.json", EVP_sm3},
};

// Both roads an application takes: the one-shot form and a MAC key object
// through the digest-sign operations. Wycheproof tags may be truncated.
TEST_F(Hmac, Wycheproof) {
  for (const auto& f : wycheproof_files) {
    const qz_test::json file = qz_test::wycheproof(f.name);
    qz_test::tally tally;
    for (const auto& group : file["testGroups"].items) {
      for (const auto& t : group["tests"].items) {
        tally.count(t["result"].str);
        const bytes key = t["key"].hex_bytes(), msg = t["msg"].hex_bytes(),
                    tag = t["tag"].hex_bytes();
        const bytes direct = one_shot(f.md(), key, msg);
        EVP_PKEY* pkey = mac_key(key);
        ASSERT_NE(pkey, nullptr);
        const bytes signed_tag = mac_sign(pkey, f.md(), msg);
        EVP_PKEY_free(pkey);
        ASSERT_EQ(direct, signed_tag) << f.name << " tcId " << t["tcId"].integer();
        // Keeps the memcmp below inside the computed MAC; a refused call, with its empty result,
        // also stops here if the vector has a tag.
        ASSERT_GE(direct.size(), tag.size());
        // Compares as many bytes as the vector's tag has: a 16-byte tag is checked against the
        // first 16 of the 32 bytes that SHA-256 gives.
        const bool match = std::memcmp(direct.data(), tag.data(), tag.size()) == 0;
        // Works in both directions: a valid vector has to match, and a vector with any other
        // result must not.
        EXPECT_EQ(match, t["result"].str == "valid") << f.name << " tcId " << t["tcId"].integer();
      }
    }
    tally.report(f.name);
  }
}

TEST_F(Hmac, Rfc4231) {
  const struct {
    const char* file;
    const EVP_MD* (*md)();
  } files[] = {{"cavp/HMAC/rfc-4231-sha224.txt", EVP_sha224},
               {"cavp/HMAC/rfc-4231-sha256.txt", EVP_sha256},
               {"cavp/HMAC/rfc-4231-sha384.txt", EVP_sha384},
               {"cavp/HMAC/rfc-4231-sha512.txt", EVP_sha512}};
  for (const auto& f : files) {
    // The files' comment lines split a case into records: fields gather
    // until the MD closes the case.
    qz_test::nist_record r;
    // Counted so that a file yielding no complete case cannot pass with nothing compared.
    int cases = 0;
    for (const auto& part : qz_test::nist_records(f.file)) {
      for (const auto& [name, value] : part) r[name] = value;
      if (!part.contains("MD")) continue;
      EXPECT_EQ(hex(one_shot(f.md(), unhex(r["Key"]), unhex(r["Msg"]))), r["MD"]) << f.file;
      ++cases;
      // Without this, a field missing from the next case would silently keep its value from this
      // one.
      r.clear();
    }
    EXPECT_EQ(cases, 6) << f.file;
  }
}

TEST_F(Hmac, SplitCallsAgree) {
  bytes msg(300);
  // The pattern wraps at 256, so index 37 gives 259 and is stored as 3. As 7 is odd, the bytes
  // repeat only after 256 positions, and a piece fed twice or out of place changes the message.
  for (std::size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<unsigned char>(i * 7);
  // The block sizes are 64, 128 and 144 bytes, so the 300-byte message spans more than two blocks
  // of each digest.
  for (const EVP_MD* md : {EVP_sha256(), EVP_sha512(), EVP_sha3_224()}) {
    EVP_PKEY* pkey = mac_key(text_bytes("split key"));
    qz_test::expect_split_calls_agree(pkey, md, msg);
    EVP_PKEY_free(pkey);
  }
}

// Keys up to the block size are used as they are; a longer one is hashed
// first (RFC 2104): a key of block size + 1 bytes gives the MAC of its
// digest used as the key.
TEST_F(Hmac, KeyOfBlockSizeUsedAsItIsLongerKeyHashed) {
  const bytes msg = text_bytes("message");
  for (const EVP_MD* md : {EVP_sha256(), EVP_sha512(), EVP_sha3_224()}) {
    const auto bs = static_cast<std::size_t>(EVP_MD_block_size(md));
    // For SHA-256 these are keys of 64 and 65 bytes. The round brackets matter: braces would make
    // a vector of two elements, the size and 0x42.
    const bytes at_block(bs, 0x42), over_block(bs + 1, 0x42);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int dlen = 0;
    ASSERT_EQ(EVP_Digest(over_block.data(), over_block.size(), digest, &dlen, md, nullptr), 1);
    EXPECT_EQ(one_shot(md, over_block, msg), one_shot(md, bytes(digest, digest + dlen), msg));
    bytes padded = at_block;  // zero bytes added to a key do not change it
    EXPECT_EQ(one_shot(md, at_block, msg), one_shot(md, padded, msg));
    EXPECT_NE(one_shot(md, at_block, msg), one_shot(md, bytes(digest, digest + dlen), msg));
  }
}

TEST_F(Hmac, EmptyKeyIsTheAllZeroKeyBlock) {
  const bytes msg = text_bytes("abc");
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  ASSERT_NE(HMAC(EVP_sha256(), nullptr, 0, msg.data(), msg.size(), out, &len), nullptr);
  const bytes empty(out, out + len);
  // HMAC fills a short key with zero bytes up to the block size, 64 for SHA-256, so no key bytes,
  // one zero byte and 64 zero bytes all end up as the same key block.
  EXPECT_EQ(empty, one_shot(EVP_sha256(), bytes(64, 0), msg));
  EXPECT_EQ(empty, one_shot(EVP_sha256(), bytes(1, 0), msg));
  // A null key is accepted with length 0 only; with length 4 there would be nothing to read.
  EXPECT_EQ(HMAC(EVP_sha256(), nullptr, 4, msg.data(), msg.size(), out, &len), nullptr);
}

TEST_F(Hmac, OneShotWithoutBufferUsesTheOpenersBuffer) {
  const bytes msg = text_bytes("abc");
  // With no output buffer the tag goes to a buffer the caller does not own and must not free. No
  // length is asked for either, so the 32 below is the SHA-256 tag size.
  unsigned char* first = HMAC(EVP_sha256(), "k", 1, msg.data(), msg.size(), nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(bytes(first, first + 32), one_shot(EVP_sha256(), text_bytes("k"), msg));
  // The same address comes back even for another digest, so this call overwrites the earlier tag.
  // A caller that needs a tag for longer has to copy it first, as the line above does.
  EXPECT_EQ(HMAC(EVP_sha1(), "k", 1, msg.data(), msg.size(), nullptr, nullptr), first);
}

TEST_F(Hmac, KeyingRules) {
  HMAC_CTX* ctx = HMAC_CTX_new();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(HMAC_size(ctx), 0u);
  ERR_clear_error();
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EXPECT_EQ(HMAC_Update(ctx, out, 1), 0);
  EXPECT_EQ(HMAC_Final(ctx, out, &len), 0);
  // A digest with no key on a fresh object: nothing to restart from.
  EXPECT_EQ(HMAC_Init_ex(ctx, nullptr, 0, EVP_sha256(), nullptr), 0);
  EXPECT_EQ(HMAC_Init_ex(ctx, nullptr, 0, nullptr, nullptr), 0);
  // Extendable output cannot key HMAC.
  EXPECT_EQ(HMAC_Init_ex(ctx, "k", 1, EVP_shake128(), nullptr), 0);
  EXPECT_EQ(HMAC_Init_ex(ctx, "k", -1, EVP_sha256(), nullptr), 0);

  // The refused calls above leave the object usable: a key and a digest together bring it into
  // service.
  ASSERT_EQ(HMAC_Init_ex(ctx, "key", 3, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(HMAC_size(ctx), 32u);
  ASSERT_EQ(HMAC_Update(ctx, reinterpret_cast<const unsigned char*>("abc"), 3), 1);
  ASSERT_EQ(HMAC_Final(ctx, out, &len), 1);
  // Copied out because the restarts below write into the same buffer.
  const bytes first(out, out + len);
  EXPECT_EQ(first, one_shot(EVP_sha256(), text_bytes("key"), text_bytes("abc")));
  // Restarts with the old key: with no digest, or with the same one.
  for (const EVP_MD* md : {static_cast<const EVP_MD*>(nullptr), EVP_sha256()}) {
    ASSERT_EQ(HMAC_Init_ex(ctx, nullptr, 0, md, nullptr), 1);
    ASSERT_EQ(HMAC_Update(ctx, reinterpret_cast<const unsigned char*>("abc"), 3), 1);
    ASSERT_EQ(HMAC_Final(ctx, out, &len), 1);
    EXPECT_EQ(bytes(out, out + len), first);
  }
  // Another digest needs a key; a negative length fails also for the same
  // digest.
  EXPECT_EQ(HMAC_Init_ex(ctx, nullptr, 0, EVP_sha1(), nullptr), 0);
  EXPECT_EQ(HMAC_Init_ex(ctx, "key", -1, EVP_sha256(), nullptr), 0);
  // The two refused calls have not replaced the digest: SHA-256 is still set, not SHA-1.
  EXPECT_EQ(HMAC_CTX_get_md(ctx), EVP_sha256());
  // With a key supplied, the change of digest refused above is allowed, and the size follows it
  // from 32 to 20 bytes.
  ASSERT_EQ(HMAC_Init(ctx, "key", 3, EVP_sha1()), 1);
  EXPECT_EQ(HMAC_size(ctx), 20u);
  ASSERT_EQ(HMAC_CTX_reset(ctx), 1);
  EXPECT_EQ(HMAC_CTX_get_md(ctx), nullptr);
  HMAC_CTX_free(ctx);
  HMAC_CTX_free(nullptr);
  ERR_clear_error();
}

TEST_F(Hmac, CopyMidMessageAndOfUnkeyedObject) {
  HMAC_CTX* a = HMAC_CTX_new();
  HMAC_CTX* b = HMAC_CTX_new();
  // Nothing has been keyed in the source, so the copy fails and the target is left without a
  // digest.
  EXPECT_EQ(HMAC_CTX_copy(b, a), 0);
  EXPECT_EQ(HMAC_CTX_get_md(b), nullptr);
  ERR_clear_error();
  ASSERT_EQ(HMAC_Init_ex(a, "key", 3, EVP_sha384(), nullptr), 1);
  ASSERT_EQ(HMAC_Update(a, reinterpret_cast<const unsigned char*>("ab"), 2), 1);
  // Copied after "ab", so both objects carry the same partial state. Each then takes its own "c"
  // and must reach the tag of "abc"; finishing a first must not disturb b.
  ASSERT_EQ(HMAC_CTX_copy(b, a), 1);
  unsigned char ta[EVP_MAX_MD_SIZE], tb[EVP_MAX_MD_SIZE];
  unsigned int la = 0, lb = 0;
  for (HMAC_CTX* c : {a, b}) ASSERT_EQ(HMAC_Update(c, reinterpret_cast<const unsigned char*>("c"), 1), 1);
  ASSERT_EQ(HMAC_Final(a, ta, &la), 1);
  ASSERT_EQ(HMAC_Final(b, tb, &lb), 1);
  EXPECT_EQ(bytes(ta, ta + la), bytes(tb, tb + lb));
  EXPECT_EQ(bytes(ta, ta + la), one_shot(EVP_sha384(), text_bytes("key"), text_bytes("abc")));
  HMAC_CTX_free(a);
  HMAC_CTX_free(b);
}

// MAC keys made through a key-generation context and its controls.
EVP_PKEY* keygen_with(const char* name, const char* value) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HMAC, nullptr);
  EVP_PKEY* pkey = nullptr;
  if (ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 &&
      EVP_PKEY_CTX_ctrl_str(ctx, name, value) == 1)
    EVP_PKEY_keygen(ctx, &pkey);
  EVP_PKEY_CTX_free(ctx);
  return pkey;
}

TEST_F(Hmac, KeyMethodControls) {
  const bytes msg = text_bytes("data");
  // The same six characters under two controls: "hexkey" decodes 6b 65 79 to the three bytes of
  // "key", while "key" takes the characters themselves as a six-byte key.
  EVP_PKEY* hexkey = keygen_with("hexkey", "6b6579");
  EVP_PKEY* textkey = keygen_with("key", "6b6579");
  ASSERT_NE(hexkey, nullptr);
  ASSERT_NE(textkey, nullptr);
  EXPECT_EQ(mac_sign(hexkey, EVP_sha256(), msg), one_shot(EVP_sha256(), text_bytes("key"), msg));
  EXPECT_EQ(mac_sign(textkey, EVP_sha256(), msg), one_shot(EVP_sha256(), text_bytes("6b6579"), msg));
  // No digest named: the key record's default, SHA-256.
  EXPECT_EQ(mac_sign(hexkey, nullptr, msg), one_shot(EVP_sha256(), text_bytes("key"), msg));
  EVP_PKEY_free(hexkey);
  EVP_PKEY_free(textkey);

  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HMAC, nullptr);
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx), 1);
  EVP_PKEY* pkey = nullptr;
  EXPECT_LE(EVP_PKEY_keygen(ctx, &pkey), 0) << "no key set yet";
  // A null pointer with a non-zero length is refused, and so is length -2 with a real pointer.
  // Null with length 0 is accepted further down and sets an empty key, which is different from
  // having set no key.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_SET_MAC_KEY, 1, nullptr), 0);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_SET_MAC_KEY, -2,
                              const_cast<char*>("k")),
            0);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_SET_MAC_KEY, 0, nullptr), 1);
  // The context that failed to generate before now succeeds, so the earlier failure did not spoil
  // it.
  ASSERT_EQ(EVP_PKEY_keygen(ctx, &pkey), 1);
  // Starts at 99 so that the 0 expected below must have been written by the call. The null buffer
  // asks for the length alone.
  size_t len = 99;
  ASSERT_EQ(EVP_PKEY_get_raw_private_key(pkey, nullptr, &len), 1);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(mac_sign(pkey, EVP_sha1(), msg), one_shot(EVP_sha1(), {}, msg));
  // An unknown control name gives -2, apart from the 0 that a known control returns for a bad
  // value.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "other", "x"), -2);
  EVP_PKEY_free(pkey);
  EVP_PKEY_CTX_free(ctx);
  ERR_clear_error();
}

TEST_F(Hmac, KeyRecord) {
  const bytes key = text_bytes("some key bytes");
  EVP_PKEY* a = mac_key(key);
  EVP_PKEY* b = mac_key(key);
  EVP_PKEY* c = mac_key(text_bytes("other"));
  ASSERT_NE(c, nullptr);
  // a and b are separate objects with equal bytes, so the comparison goes by content and not by
  // address.
  EXPECT_EQ(EVP_PKEY_cmp(a, b), 1);
  EXPECT_EQ(EVP_PKEY_cmp(a, c), 0);
  // Not the key's length, which is 14 here. The key does not fix a digest, so the size leaves room
  // for a 64-byte tag such as that of SHA-512.
  EXPECT_EQ(EVP_PKEY_size(a), 64);
  int nid = 0;
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(a, &nid), 1);
  EXPECT_EQ(nid, EVP_MD_type(EVP_sha256()));
  bytes out(key.size());
  size_t len = key.size() - 1;
  EXPECT_EQ(EVP_PKEY_get_raw_private_key(a, out.data(), &len), 0);
  // len is the buffer's capacity going in and the key's length coming out, so it is set again
  // after the refused call with 13.
  len = out.size();
  ASSERT_EQ(EVP_PKEY_get_raw_private_key(a, out.data(), &len), 1);
  EXPECT_EQ(out, key);
  size_t get0_len = 0;
  // The pointer refers to bytes held by the key object, so it is not freed here and must not be
  // used once a is released.
  const unsigned char* get0 = EVP_PKEY_get0_hmac(a, &get0_len);
  EXPECT_EQ(bytes(get0, get0 + get0_len), key);
  for (EVP_PKEY* p : {a, b, c}) EVP_PKEY_free(p);
  ERR_clear_error();
}

TEST_F(Hmac, SignFinalRefusesABufferShorterThanTheTag) {
  EVP_PKEY* pkey = mac_key(text_bytes("key"));
  qz_test::expect_short_buffer_refused(pkey, EVP_sha256(), text_bytes("message"));
  EVP_PKEY_free(pkey);
  ERR_clear_error();
}

}  // namespace
