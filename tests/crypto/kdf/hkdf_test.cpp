// HKDF through key-derivation contexts in its three modes: RFC 5869 and
// Wycheproof, the limits of the output and of the info, the controls'
// rules and the errors of derive.
#include <cstring>

#include "kdf_test_support.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/hmac.h"

namespace {

using kdf_test::derive_ctx;
using kdf_test::expect_only_kdf_error;
using qz_test::bytes;
using qz_test::hex;
using qz_test::text_bytes;
using qz_test::unhex;

class Hkdf : public qz_test::OpenerTest {
 protected:
  // The digests are loaded so that the string control "md" can find one by name, and the strings
  // so that ErrorTexts has texts to look up.
  void SetUp() override {
    OpenerTest::SetUp();
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_DIGESTS | TOLVANE_INIT_LOAD_CRYPTO_STRINGS,
                                  nullptr),
              1);
  }
};

// Runs one derivation on a fresh context, so no case sees another's key, salt or info. The EXPECT
// checks record a refused control but go on to derive, and a failing derive comes back as empty
// bytes, which is how callers test for refusals. The key must not be empty, since its control then
// returns 0 and fails the test.
bytes hkdf(int mode, const EVP_MD* md, const bytes& key, const bytes& salt, const bytes& info,
           std::size_t len) {
  derive_ctx d(EVP_PKEY_HKDF);
  EXPECT_EQ(EVP_PKEY_CTX_hkdf_mode(d.ctx, mode), 1);
  EXPECT_EQ(d.ctrl_md(EVP_PKEY_CTRL_HKDF_MD, md), 1);
  EXPECT_EQ(d.ctrl(EVP_PKEY_CTRL_HKDF_KEY, key), 1);
  // An empty salt or info is passed on as a zero-length control, which has to return 1 as well.
  EXPECT_EQ(d.ctrl(EVP_PKEY_CTRL_HKDF_SALT, salt), 1);
  EXPECT_EQ(d.ctrl(EVP_PKEY_CTRL_HKDF_INFO, info), 1);
  return d.derive(len);
}

TEST_F(Hkdf, Rfc5869InEachMode) {
  const struct {
    const char* file;
    const EVP_MD* (*md)();
  } files[] = {{"cavp/KDF/rfc-5869-HKDF-SHA256.txt", EVP_sha256},
               {"cavp/KDF/rfc-5869-HKDF-SHA1.txt", EVP_sha1}};
  int cases = 0;
  for (const auto& f : files) {
    // Blank lines split a case into records: fields gather until the OKM
    // closes the case. An empty field may be read as missing.
    qz_test::nist_record r;
    for (const auto& part : qz_test::nist_records(f.file)) {
      // Fields of successive records are merged into r, so the inputs, the PRK and the OKM of one
      // case end up together even when blank lines stand between them.
      for (const auto& [name, value] : part) r[name] = value;
      if (!part.contains("OKM")) continue;
      // A field that is absent becomes empty bytes, so a case with no salt or info line runs like
      // one with an empty value.
      auto field = [&r](const char* name) { return r.contains(name) ? unhex(r.at(name)) : bytes{}; };
      const bytes ikm = field("IKM"), salt = field("salt"), info = field("info");
      const auto len = static_cast<std::size_t>(std::stoul(r.at("L")));
      EXPECT_EQ(hex(hkdf(EVP_PKEY_HKDEF_MODE_EXTRACT_AND_EXPAND, f.md(), ikm, salt, info, len)),
                r.at("OKM"));
      // 64 bytes are asked for although the digests give only 32 or 20. The result is cut to the
      // length derive reports, so comparing with PRK also checks that length.
      EXPECT_EQ(hex(hkdf(EVP_PKEY_HKDEF_MODE_EXTRACT_ONLY, f.md(), ikm, salt, info, 64)),
                r.at("PRK"));
      // Here the key is the pseudo-random key itself and the extract step is skipped, so the salt
      // has no part and is left empty.
      EXPECT_EQ(hex(hkdf(EVP_PKEY_HKDEF_MODE_EXPAND_ONLY, f.md(), unhex(r.at("PRK")), {}, info, len)),
                r.at("OKM"));
      ++cases;
      // Without this, a salt or info of the finished case would stay in r and be used by a
      // following case that lacks the field.
      r.clear();
    }
  }
  // The count keeps the test from passing when a file yields no cases or a record is split in an
  // unexpected way.
  EXPECT_EQ(cases, 7);
}

TEST_F(Hkdf, StringControls) {
  derive_ctx d(EVP_PKEY_HKDF);
  ASSERT_EQ(d.str("mode", "EXTRACT_AND_EXPAND"), 1);
  ASSERT_EQ(d.str("md", "SHA256"), 1);
  ASSERT_EQ(d.str("hexkey", "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"), 1);
  ASSERT_EQ(d.str("hexsalt", "000102030405060708090a0b0c"), 1);
  ASSERT_EQ(d.str("hexinfo", "f0f1f2f3f4"), 1);
  // The two pieces form the ten bytes f0 to f9. The expected output belongs to the joined info, so
  // a second piece that replaced the first would show up here.
  ASSERT_EQ(d.str("hexinfo", "f5f6f7f8f9"), 1);  // info pieces add up
  EXPECT_EQ(hex(d.derive(42)),
            "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
  // A mode name has to match in full: the short form returns 0.
  EXPECT_EQ(d.str("mode", "EXPAND"), 0);
  ERR_clear_error();
  EXPECT_EQ(d.str("md", "no such digest"), 0);
  // The failed digest lookup is reported by the EVP library and not by the KDF library, so
  // expect_only_kdf_error does not fit here.
  EXPECT_EQ(ERR_GET_LIB(ERR_get_error()), ERR_LIB_EVP);
  ERR_clear_error();
  // An unknown control name gives -2, which sets it apart from a known control with a bad value,
  // which gives 0.
  EXPECT_EQ(d.str("colour", "blue"), -2);
  expect_only_kdf_error(KDF_F_PKEY_HKDF_CTRL_STR, KDF_R_UNKNOWN_PARAMETER_TYPE);
  derive_ctx text(EVP_PKEY_HKDF);
  ASSERT_EQ(text.str("md", "SHA1"), 1);
  ASSERT_EQ(text.str("key", "secret"), 1);
  ASSERT_EQ(text.str("salt", "salt"), 1);
  ASSERT_EQ(text.str("info", "info"), 1);
  // No mode was set on this context, so the match with mode 0 shows that extract and expand is the
  // default.
  EXPECT_EQ(text.derive(20), hkdf(0, EVP_sha1(), text_bytes("secret"), text_bytes("salt"),
                                  text_bytes("info"), 20));
}

TEST_F(Hkdf, Wycheproof) {
  const struct {
    const char* file;
    const EVP_MD* (*md)();
  } files[] = {{"hkdf_sha1_test.json", EVP_sha1},
               {"hkdf_sha256_test.json", EVP_sha256},
               {"hkdf_sha384_test.json", EVP_sha384},
               {"hkdf_sha512_test.json", EVP_sha512}};
  for (const auto& f : files) {
    const qz_test::json file = qz_test::wycheproof(f.file);
    qz_test::tally tally;
    for (const auto& group : file["testGroups"].items) {
      for (const auto& t : group["tests"].items) {
        tally.count(t["result"].str);
        const auto size = static_cast<std::size_t>(t["size"].integer());
        // Mode 0 is extract and expand. An oversized request makes this return empty bytes and not
        // a short output.
        const bytes okm = hkdf(0, f.md(), t["ikm"].hex_bytes(), t["salt"].hex_bytes(),
                               t["info"].hex_bytes(), size);
        // The invalid cases ask for more than 255 blocks.
        if (t["result"].str == "valid")
          EXPECT_EQ(hex(okm), t["okm"].str) << f.file << " tcId " << t["tcId"].integer();
        else
          EXPECT_TRUE(okm.empty()) << f.file << " tcId " << t["tcId"].integer();
        // The refused cases may leave errors behind, and these must not pile up over the loop.
        ERR_clear_error();
      }
    }
    tally.report(f.file);
  }
}

// RFC 5869 numbers its output blocks with a single byte starting at 1, so 255 digests is the most
// it can give: 255 * 32 = 8160 for SHA-256 and 255 * 64 = 16320 for SHA-512. The one-byte key also
// shows that expand-only sets no minimum key length.
TEST_F(Hkdf, OutputOfAtMost255Blocks) {
  const struct {
    const EVP_MD* (*md)();
    std::size_t limit;
  } cases[] = {{EVP_sha256, 8160}, {EVP_sha512, 16320}};
  for (const auto& c : cases) {
    for (int mode : {EVP_PKEY_HKDEF_MODE_EXTRACT_AND_EXPAND, EVP_PKEY_HKDEF_MODE_EXPAND_ONLY}) {
      const bytes at_limit = hkdf(mode, c.md(), text_bytes("k"), {}, {}, c.limit);
      EXPECT_EQ(at_limit.size(), c.limit);
      // One byte over the limit must fail as a whole; an output cut to the limit would not be
      // empty.
      EXPECT_TRUE(hkdf(mode, c.md(), text_bytes("k"), {}, {}, c.limit + 1).empty());
      // Shorter outputs are prefixes.
      const bytes shorter = hkdf(mode, c.md(), text_bytes("k"), {}, {}, 33);
      EXPECT_EQ(shorter, bytes(at_limit.begin(), at_limit.begin() + 33));
    }
  }
  ERR_clear_error();
}

// A digest without output cannot expand (and must not divide by zero).
TEST_F(Hkdf, DigestWithoutOutputIsRefused) {
  EXPECT_TRUE(hkdf(EVP_PKEY_HKDEF_MODE_EXPAND_ONLY, EVP_md_null(), bytes(32, 1), {}, {}, 32).empty());
  ERR_clear_error();
}

// A salt of none is RFC 5869's default: digest-size zero bytes.
TEST_F(Hkdf, MissingSaltIsTheZeroSalt) {
  // The salt is the HMAC key of the extract step, and HMAC pads a short key with zeros, so no
  // bytes and 32 zero bytes lead to the same key. The 40 bytes reach into a second block.
  EXPECT_EQ(hkdf(0, EVP_sha256(), text_bytes("ikm"), {}, {}, 40),
            hkdf(0, EVP_sha256(), text_bytes("ikm"), bytes(32, 0), {}, 40));
}

TEST_F(Hkdf, InfoOfAtMost1024Bytes) {
  derive_ctx d(EVP_PKEY_HKDF);
  ASSERT_EQ(d.ctrl_md(EVP_PKEY_CTRL_HKDF_MD, EVP_sha256()), 1);
  ASSERT_EQ(d.ctrl(EVP_PKEY_CTRL_HKDF_KEY, text_bytes("k")), 1);
  ASSERT_EQ(d.ctrl(EVP_PKEY_CTRL_HKDF_INFO, bytes(1000, 1)), 1);
  // 1000 + 25 = 1025 is one byte too many. The piece is refused whole, so the 24 bytes sent next
  // still fit and bring the info to exactly 1024.
  EXPECT_EQ(d.ctrl(EVP_PKEY_CTRL_HKDF_INFO, bytes(25, 2)), 0);
  ASSERT_EQ(d.ctrl(EVP_PKEY_CTRL_HKDF_INFO, bytes(24, 2)), 1);
  bytes info(1000, 1);
  info.insert(info.end(), 24, 2);
  // The other context gets the same 1024 bytes in one piece. Equal outputs prove that nothing of
  // the refused piece was kept.
  EXPECT_EQ(d.derive(50), hkdf(0, EVP_sha256(), text_bytes("k"), {}, info, 50));
  // Derive does not empty the collected info, so even one more byte is refused afterwards.
  EXPECT_EQ(d.ctrl(EVP_PKEY_CTRL_HKDF_INFO, bytes(1, 3)), 0);
}

TEST_F(Hkdf, ControlRules) {
  derive_ctx d(EVP_PKEY_HKDF);
  EXPECT_EQ(d.ctrl_md(EVP_PKEY_CTRL_HKDF_MD, nullptr), 0);
  ASSERT_EQ(d.ctrl_md(EVP_PKEY_CTRL_HKDF_MD, EVP_sha256()), 1);
  ASSERT_EQ(d.ctrl(EVP_PKEY_CTRL_HKDF_KEY, text_bytes("k")), 1);
  ASSERT_EQ(d.ctrl(EVP_PKEY_CTRL_HKDF_SALT, text_bytes("salt")), 1);
  // An empty salt leaves the earlier one.
  ASSERT_EQ(d.ctrl(EVP_PKEY_CTRL_HKDF_SALT, {}), 1);
  EXPECT_EQ(d.derive(32), hkdf(0, EVP_sha256(), text_bytes("k"), text_bytes("salt"), {}, 32));
  // A negative length is refused for the salt, unlike the zero length above, which is accepted and
  // ignored.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(d.ctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_HKDF_SALT, -1,
                              const_cast<char*>("x")),
            0);
  // An empty key cannot be copied, and no key is left.
  ERR_clear_error();
  EXPECT_EQ(d.ctrl(EVP_PKEY_CTRL_HKDF_KEY, {}), 0);
  ERR_clear_error();
  EXPECT_TRUE(d.derive(32).empty());
  expect_only_kdf_error(KDF_F_PKEY_HKDF_DERIVE, KDF_R_MISSING_KEY);
  // Mode 3 is stored, and derive then fails without an error.
  ASSERT_EQ(d.ctrl(EVP_PKEY_CTRL_HKDF_KEY, text_bytes("k")), 1);
  // The control does not check the range of the mode, so a wrong value is only noticed at derive.
  ASSERT_EQ(EVP_PKEY_CTX_hkdf_mode(d.ctx, 3), 1);
  EXPECT_TRUE(d.derive(32).empty());
  EXPECT_EQ(ERR_peek_error(), 0u);
  // derive_init starts afresh: what came before is lost.
  ASSERT_EQ(EVP_PKEY_derive_init(d.ctx), 1);
  // Digest and key are both gone now, and the error names the digest, so derive tests for the
  // digest before the key.
  EXPECT_TRUE(d.derive(32).empty());
  expect_only_kdf_error(KDF_F_PKEY_HKDF_DERIVE, KDF_R_MISSING_MESSAGE_DIGEST);
}

TEST_F(Hkdf, OutputBufferRules) {
  for (int mode : {EVP_PKEY_HKDEF_MODE_EXTRACT_AND_EXPAND, EVP_PKEY_HKDEF_MODE_EXTRACT_ONLY,
                   EVP_PKEY_HKDEF_MODE_EXPAND_ONLY}) {
    derive_ctx d(EVP_PKEY_HKDF);
    ASSERT_EQ(EVP_PKEY_CTX_hkdf_mode(d.ctx, mode), 1);
    ASSERT_EQ(d.ctrl_md(EVP_PKEY_CTRL_HKDF_MD, EVP_sha384()), 1);
    // 48 bytes is the SHA-384 digest size, so the same key can serve as the pseudo-random key in
    // the expand-only mode.
    ASSERT_EQ(d.ctrl(EVP_PKEY_CTRL_HKDF_KEY, bytes(48, 7)), 1);
    // The odd start value shows that the 48 expected below is written by the query and is not left
    // over.
    std::size_t len = 5;
    const int query = EVP_PKEY_derive(d.ctx, nullptr, &len);
    if (mode == EVP_PKEY_HKDEF_MODE_EXTRACT_ONLY) {
      EXPECT_EQ(query, 1);
      EXPECT_EQ(len, 48u);
      // The pseudo-random key is written whole: a shorter buffer is refused
      // with nothing written.
      bytes buf(47, 0xa5);
      len = buf.size();
      ERR_clear_error();
      EXPECT_EQ(EVP_PKEY_derive(d.ctx, buf.data(), &len), 0);
      EXPECT_EQ(buf, bytes(47, 0xa5));
      expect_only_kdf_error(KDF_F_PKEY_HKDF_DERIVE, KDF_R_BUFFER_TOO_SMALL);
    } else {
      EXPECT_NE(query, 1) << "the expanding modes have no size query";
      unsigned char untouched = 0x5a;
      // A request for zero bytes succeeds in the expanding modes and must leave the buffer alone.
      len = 0;
      EXPECT_EQ(EVP_PKEY_derive(d.ctx, &untouched, &len), 1);
      EXPECT_EQ(untouched, 0x5a);
    }
    ERR_clear_error();
  }
}

TEST_F(Hkdf, ErrorTexts) {
  EXPECT_STREQ(ERR_lib_error_string(ERR_PACK(ERR_LIB_KDF, 0, 0)), "KDF routines");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_KDF, KDF_F_TLS1_PRF_ALG, 0)), "tls1_prf_alg");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_KDF, 0, KDF_R_MISSING_SALT)), "missing salt");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_KDF, 0, KDF_R_BUFFER_TOO_SMALL)),
               "buffer too small");
  // The loader can be called directly and reports success with 1.
  EXPECT_EQ(ERR_load_KDF_strings(), 1);
}

}  // namespace
