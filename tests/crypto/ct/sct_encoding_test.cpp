// SCTs and SCT lists in the TLS encoding and as DER octet strings, the
// record's setters and the base64 forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ct_fixtures.h"
#include "support/opener_fixture.h"
#include "tolvane/objects.h"

namespace {

using ct_test::bytes;
using qz_test::hex;
using qz_test::unhex;

// A v1 SCT: log id 32 x 0x11, timestamp 0x0102030405060708, then the
// extensions, hash and signature bytes, the signature length and bytes.
bytes v1_sct(const bytes& ext, unsigned char hash, unsigned char sig_alg, const bytes& sig,
             const bytes& trailing = {}) {
  // The fixed parts take 1 + 32 + 8 + 2 + 2 + 2 = 47 bytes, so 3 bytes of extensions and 8 of
  // signature make 58. The extension length sits at offsets 41 and 42, high byte first; a test
  // below patches offset 42 and depends on this layout.
  bytes out{0};
  out.insert(out.end(), 32, 0x11);
  for (int i = 1; i <= 8; ++i) out.push_back(static_cast<unsigned char>(i));
  out.push_back(static_cast<unsigned char>(ext.size() >> 8));
  out.push_back(static_cast<unsigned char>(ext.size()));
  out.insert(out.end(), ext.begin(), ext.end());
  out.push_back(hash);
  out.push_back(sig_alg);
  out.push_back(static_cast<unsigned char>(sig.size() >> 8));
  out.push_back(static_cast<unsigned char>(sig.size()));
  out.insert(out.end(), sig.begin(), sig.end());
  // Appended after the signature and not counted in any length field.
  out.insert(out.end(), trailing.begin(), trailing.end());
  return out;
}

// Puts a two-byte length before each entry and a two-byte total before them all. total_adjust
// falsifies the total and leaves the entries alone: one 48-byte entry gives a body of 50, and with
// an adjustment of 1 the header claims 51.
bytes list_of(const std::vector<bytes>& entries, int total_adjust = 0) {
  bytes body;
  for (const bytes& e : entries) {
    body.push_back(static_cast<unsigned char>(e.size() >> 8));
    body.push_back(static_cast<unsigned char>(e.size()));
    body.insert(body.end(), e.begin(), e.end());
  }
  // A negative adjustment becomes a huge unsigned value, but the sum wraps round to the intended
  // one: 50 and -1 give 49.
  const size_t total = body.size() + static_cast<size_t>(total_adjust);
  bytes out{static_cast<unsigned char>(total >> 8), static_cast<unsigned char>(total)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// With a null out, i2o_SCT allocates the buffer and the caller has to free it. A failed encoding
// comes back as an empty vector, so comparing it with the expected bytes fails the test.
bytes encoded(const SCT* sct) {
  unsigned char* out = nullptr;
  const int len = i2o_SCT(sct, &out);
  bytes b;
  if (len > 0) b.assign(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

// The list counterpart of encoded(), with the same ownership and the same empty result on failure.
bytes encoded_list(const STACK_OF(SCT)* list) {
  unsigned char* out = nullptr;
  const int len = i2o_SCT_LIST(list, &out);
  bytes b;
  if (len > 0) b.assign(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

// These tests build their input by hand and do not need the generator, so they run without Python.
// The queue is cleared so that last_reason() cannot report an error from before the test.
class SctEncodingTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ERR_clear_error();
  }
};

TEST_F(SctEncodingTest, V1SctDecodesAndReencodesByteForByte) {
  const bytes in = v1_sct(unhex("aabbcc"), 4, 3, unhex("3006020101020101"));
  SCT* sct = ct_test::decode_sct(in);
  ASSERT_NE(sct, nullptr);
  EXPECT_EQ(SCT_get_version(sct), SCT_VERSION_V1);
  EXPECT_EQ(SCT_get_timestamp(sct), 0x0102030405060708u);
  // Hash 4 and signature 3 are the TLS codes for SHA-256 and ECDSA; the record reports the pair as
  // one NID.
  EXPECT_EQ(SCT_get_signature_nid(sct), NID_ecdsa_with_SHA256);
  unsigned char* p = nullptr;
  EXPECT_EQ(SCT_get0_log_id(sct, &p), 32u);
  EXPECT_EQ(hex(p, 32), std::string(64, '1'));
  EXPECT_EQ(SCT_get0_extensions(sct, &p), 3u);
  EXPECT_EQ(hex(p, 3), "aabbcc");
  EXPECT_EQ(SCT_get0_signature(sct, &p), 8u);
  // The entry type is not part of the encoding, so decoding cannot know it and leaves it unset.
  EXPECT_EQ(SCT_get_log_entry_type(sct), CT_LOG_ENTRY_TYPE_NOT_SET);
  // With a null output pointer nothing is written and just the length is returned.
  EXPECT_EQ(i2o_SCT(sct, nullptr), static_cast<int>(in.size()));
  EXPECT_EQ(encoded(sct), in);
  SCT_free(sct);
}

// For a version other than v1 the layout is unknown, so the bytes, version byte included, are kept
// and written back unchanged.
TEST_F(SctEncodingTest, OpaqueVersionIsKeptWhole) {
  const bytes in = unhex("01deadbeef");
  SCT* sct = ct_test::decode_sct(in);
  ASSERT_NE(sct, nullptr);
  EXPECT_EQ(static_cast<int>(SCT_get_version(sct)), 1);
  EXPECT_EQ(encoded(sct), in);
  SCT_free(sct);
}

TEST_F(SctEncodingTest, BadSctsFailWithTheirReason) {
  struct bad_case {
    const char* what;
    bytes in;
    int reason;
  };
  // The v1 header up to and including the extension length is 1 + 32 + 8 + 2 = 43 bytes, so 42
  // zero bytes are one short. The second row has 47 bytes: the signature part holds its algorithms
  // and a zero length, with no signature after them.
  const bad_case cases[] = {
      {"42 bytes of v1", bytes(42, 0), CT_R_SCT_INVALID},
      {"signature part of 4 bytes (E = 0, S = 0)", v1_sct({}, 4, 3, {}),
       CT_R_SCT_INVALID_SIGNATURE},
      {"DSA signature algorithm", v1_sct({}, 4, 2, unhex("01")), CT_R_SCT_INVALID_SIGNATURE},
      {"SHA-1 hash", v1_sct({}, 2, 3, unhex("01")), CT_R_SCT_INVALID_SIGNATURE},
      {"signature longer than the bytes",
       [] {
         // The length field still says 2, but one signature byte is left.
         bytes b = v1_sct({}, 4, 3, unhex("0102"));
         b.pop_back();
         return b;
       }(),
       CT_R_SCT_INVALID_SIGNATURE},
      {"extensions longer than the bytes",
       [] {
         bytes b = v1_sct({}, 4, 3, unhex("01"));
         // The low byte of the extension length. The SCT has 48 bytes, so 5 follow this field
         // while it now claims 6.
         b[42] = 6;
         return b;
       }(),
       CT_R_SCT_INVALID},
  };
  for (const bad_case& c : cases) {
    ERR_clear_error();
    // A failed decode must neither replace nor free the caller's SCT, nor move the cursor. The
    // SCT_free at the end of the loop relies on that.
    SCT* previous = SCT_new();
    SCT* kept = previous;
    const unsigned char* p = c.in.data();
    EXPECT_EQ(o2i_SCT(&kept, &p, c.in.size()), nullptr) << c.what;
    EXPECT_EQ(kept, previous) << c.what;
    EXPECT_EQ(p, c.in.data()) << c.what;
    // The expected reason may lie beneath later errors, so the whole queue is searched; this also
    // empties it for the next check.
    bool found = false;
    while (const unsigned long e = ERR_get_error()) found = found || ERR_GET_REASON(e) == c.reason;
    EXPECT_TRUE(found) << c.what;
    SCT_free(previous);
  }
  // The pointer refers to a real byte, so the zero length is the one thing wrong with this call.
  const unsigned char zero = 0;
  const unsigned char* p = &zero;
  EXPECT_EQ(o2i_SCT(nullptr, &p, 0), nullptr);
  EXPECT_EQ(ct_test::last_reason(), CT_R_SCT_INVALID);
}

TEST_F(SctEncodingTest, ShortestSignatureAndTrailingBytes) {
  // 48 bytes: E = 0 and a one-byte signature.
  const bytes shortest = v1_sct({}, 4, 3, unhex("01"));
  // The 47 fixed bytes plus one of signature.
  ASSERT_EQ(shortest.size(), 48u);
  SCT* sct = ct_test::decode_sct(shortest);
  ASSERT_NE(sct, nullptr);
  SCT_free(sct);
  // Bytes after the signature are skipped; the cursor passes them.
  const bytes padded = v1_sct({}, 4, 1, unhex("0102"), unhex("ffff"));
  // Signature code 1 is RSA, so this also decodes the other accepted algorithm.
  const unsigned char* p = padded.data();
  sct = o2i_SCT(nullptr, &p, padded.size());
  ASSERT_NE(sct, nullptr);
  EXPECT_EQ(p, padded.data() + padded.size());
  // The two trailing bytes are not stored, so they are absent when the SCT is written again.
  EXPECT_EQ(encoded(sct), bytes(padded.begin(), padded.end() - 2));
  SCT_free(sct);
}

TEST_F(SctEncodingTest, ListsDecodeAndReencode) {
  const bytes a = v1_sct({}, 4, 3, unhex("01"));
  // An entry of an unknown version, to show that a list may mix it with v1 entries.
  const bytes b = unhex("02cafe");
  // 2 bytes of total, 2 + 48 for the first entry and 2 + 3 for the second: 57 in all.
  const bytes in = list_of({a, b});
  const unsigned char* p = in.data();
  STACK_OF(SCT)* list = o2i_SCT_LIST(nullptr, &p, in.size());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(p, in.data() + in.size());
  ASSERT_EQ(sk_SCT_num(list), 2);
  EXPECT_EQ(encoded_list(list), in);
  EXPECT_EQ(i2o_SCT_LIST(list, nullptr), static_cast<int>(in.size()));
  // Into a caller's buffer: the cursor moves past the encoding.
  bytes buffer(in.size() + 4);
  // A non-null pointer makes i2o_SCT_LIST write in place. The four spare bytes let the check tell
  // a cursor at the end of the encoding from one at the end of the buffer.
  unsigned char* out = buffer.data();
  EXPECT_EQ(i2o_SCT_LIST(list, &out), static_cast<int>(in.size()));
  EXPECT_EQ(out, buffer.data() + in.size());
  EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + static_cast<long>(in.size())), in);

  // The DER form wraps the same bytes in an OCTET STRING.
  unsigned char* der = nullptr;
  const int der_len = i2d_SCT_LIST(list, &der);
  ASSERT_GT(der_len, 0);
  bytes der_bytes(der, der + der_len);
  CRYPTO_free(der, __FILE__, __LINE__);
  // Builds the header as tag 04 and a single length byte, which DER allows up to 127. The list has
  // 57 bytes; entries that took it past 127 would need the long form here.
  EXPECT_EQ(hex(der_bytes), "04" + hex(bytes{static_cast<unsigned char>(in.size())}) + hex(in));
  const unsigned char* dp = der_bytes.data();
  STACK_OF(SCT)* again = d2i_SCT_LIST(nullptr, &dp, der_len);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(dp, der_bytes.data() + der_len);
  EXPECT_EQ(encoded_list(again), in);
  SCT_LIST_free(again);
  SCT_LIST_free(list);

  // A total of zero is a valid list: the result is an empty stack, not null, and it encodes back
  // to the same two bytes.
  const bytes empty = unhex("0000");
  p = empty.data();
  list = o2i_SCT_LIST(nullptr, &p, empty.size());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(sk_SCT_num(list), 0);
  EXPECT_EQ(encoded_list(list), empty);
  SCT_LIST_free(list);
}

TEST_F(SctEncodingTest, BadListsFail) {
  const bytes good = v1_sct({}, 4, 3, unhex("01"));
  const bytes short_sig = v1_sct({}, 4, 3, {});
  struct bad_case {
    const char* what;
    bytes in;
  };
  // In 00020000 the total of 2 matches and covers one entry length of zero, which is refused. In
  // 000100 the total of 1 matches too, but a single byte cannot hold an entry length.
  const bad_case cases[] = {
      {"one byte", unhex("00")},
      {"total one more than the bytes", list_of({good}, 1)},
      {"total one less than the bytes", list_of({good}, -1)},
      {"zero-length entry", unhex("00020000")},
      {"entry longer than the list", unhex("0004000501020304")},
      {"entry length cut short", unhex("000100")},
      {"bad second entry", list_of({good, short_sig})},
  };
  for (const bad_case& c : cases) {
    ERR_clear_error();
    const unsigned char* p = c.in.data();
    EXPECT_EQ(o2i_SCT_LIST(nullptr, &p, c.in.size()), nullptr) << c.what;
    // Even when the fault lies inside an entry, as with the bad second one, the list's own reason
    // is the newest in the queue.
    EXPECT_EQ(ct_test::last_reason(), CT_R_SCT_LIST_INVALID) << c.what;
  }
  // A caller's list is emptied and keeps what was decoded before the fault.
  STACK_OF(SCT)* mine = sk_SCT_new_null();
  // The list takes over these blank SCTs. They are there to show that decoding clears what the
  // caller had.
  sk_SCT_push(mine, SCT_new());
  sk_SCT_push(mine, SCT_new());
  const bytes partly = list_of({good, short_sig});
  const unsigned char* p = partly.data();
  STACK_OF(SCT)* kept = mine;
  EXPECT_EQ(o2i_SCT_LIST(&kept, &p, partly.size()), nullptr);
  EXPECT_EQ(kept, mine);
  // Both blank SCTs are gone and the good entry decoded before the fault has stayed, hence 1. The
  // list still belongs to the caller, who frees it.
  EXPECT_EQ(sk_SCT_num(mine), 1);
  SCT_LIST_free(mine);
}

TEST_F(SctEncodingTest, OverlongListsAreNotEncoded) {
  STACK_OF(SCT)* list = sk_SCT_new_null();
  // Each SCT encodes to 47 + 60000 = 60047 bytes, which fits a 16-bit length. Two of them with
  // their length fields need 120098, more than the 65535 that the list's total can express.
  const bytes big_sig(60000, 0x5a);
  for (int i = 0; i < 2; ++i) {
    SCT* sct = SCT_new();
    ASSERT_EQ(SCT_set_version(sct, SCT_VERSION_V1), 1);
    // The temporary vector lives until the end of this statement, which is enough because the set1
    // functions copy their input.
    ASSERT_EQ(SCT_set1_log_id(sct, bytes(32, 1).data(), 32), 1);
    ASSERT_EQ(SCT_set_signature_nid(sct, NID_sha256WithRSAEncryption), 1);
    ASSERT_EQ(SCT_set1_signature(sct, big_sig.data(), big_sig.size()), 1);
    sk_SCT_push(list, sct);
  }
  unsigned char* out = nullptr;
  EXPECT_EQ(i2o_SCT_LIST(list, &out), -1);
  // The failure leaves out null, so there is no buffer to free.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ct_test::last_reason(), CT_R_SCT_LIST_INVALID);
  SCT_LIST_free(list);
}

TEST_F(SctEncodingTest, SettersCheckAndResetTheStatus) {
  SCT* sct = SCT_new();
  const bytes id31(31, 7);
  // Any length goes while the version is not set; v1 wants 32.
  EXPECT_EQ(SCT_set1_log_id(sct, id31.data(), id31.size()), 1);
  // Setting the version does not look back at the id already stored, so the 31 bytes stay in the
  // record.
  EXPECT_EQ(SCT_set_version(sct, SCT_VERSION_V1), 1);
  // Such an id does not fill the 32 bytes of a v1 encoding.
  ASSERT_EQ(SCT_set_signature_nid(sct, NID_ecdsa_with_SHA256), 1);
  // Borrows one byte of the id as a signature; its value does not matter, it just has to be
  // present for the encoding to get as far as the id.
  ASSERT_EQ(SCT_set1_signature(sct, id31.data(), 1), 1);
  EXPECT_EQ(i2o_SCT(sct, nullptr), -1);
  EXPECT_EQ(ct_test::last_reason(), CT_R_SCT_INVALID);
  // Drops the signature again, so that the record is incomplete for the i2o_SCT call further down.
  SCT_set0_signature(sct, nullptr, 0);
  // The same call succeeded above; now that the version is v1, the length is checked.
  EXPECT_EQ(SCT_set1_log_id(sct, id31.data(), id31.size()), 0);
  EXPECT_EQ(ct_test::last_reason(), CT_R_INVALID_LOG_ID_LENGTH);
  EXPECT_EQ(SCT_set_version(sct, static_cast<sct_version_t>(1)), 0);
  EXPECT_EQ(ct_test::last_reason(), CT_R_UNSUPPORTED_VERSION);
  EXPECT_EQ(SCT_set_log_entry_type(sct, CT_LOG_ENTRY_TYPE_NOT_SET), 0);
  EXPECT_EQ(ct_test::last_reason(), CT_R_UNSUPPORTED_ENTRY_TYPE);
  EXPECT_EQ(SCT_set_signature_nid(sct, NID_sha1WithRSAEncryption), 0);
  EXPECT_EQ(ct_test::last_reason(), CT_R_UNRECOGNIZED_SIGNATURE_NID);
  unsigned char* out = nullptr;
  // The record has no signature now, so the reason is that it is not set, unlike the
  // CT_R_SCT_INVALID that the wrong id gave above.
  EXPECT_EQ(i2o_SCT(sct, &out), -1);
  EXPECT_EQ(ct_test::last_reason(), CT_R_SCT_NOT_SET);

  struct source_case {
    sct_source_t source;
    ct_log_entry_type_t entry_type;
  };
  // One SCT goes through the rows in order, so each row starts from the state the last one left.
  // An SCT embedded in a certificate was issued for the precertificate, hence its different entry
  // type; the other rows read X509.
  for (const source_case c : {source_case{SCT_SOURCE_TLS_EXTENSION, CT_LOG_ENTRY_TYPE_X509},
                              source_case{SCT_SOURCE_X509V3_EXTENSION, CT_LOG_ENTRY_TYPE_PRECERT},
                              source_case{SCT_SOURCE_OCSP_STAPLED_RESPONSE, CT_LOG_ENTRY_TYPE_X509},
                              source_case{SCT_SOURCE_UNKNOWN, CT_LOG_ENTRY_TYPE_X509}}) {
    EXPECT_EQ(SCT_set_source(sct, c.source), 1);
    EXPECT_EQ(SCT_get_source(sct), c.source);
    EXPECT_EQ(SCT_get_log_entry_type(sct), c.entry_type);
  }
  EXPECT_STREQ(SCT_validation_status_string(sct), "not set");
  SCT_set1_extensions(sct, nullptr, 0);
  EXPECT_EQ(SCT_get0_extensions(sct, &out), 0u);
  EXPECT_EQ(out, nullptr);
  SCT_free(sct);
}

TEST_F(SctEncodingTest, FromBase64) {
  // 43 characters and one '=' are 44, which decode to 33 bytes less one for the padding. The '='
  // is added where the id is used.
  const std::string log_id(43, 'E');  // 32 bytes with one '=' of padding
  // Signature part: hash 4, ECDSA, length 2, bytes 0x3000.
  SCT* sct =
      SCT_new_from_base64(0, (log_id + "=").c_str(), CT_LOG_ENTRY_TYPE_X509, 5, "qrs=", "BAMAAjAA");
  ASSERT_NE(sct, nullptr);
  unsigned char* p = nullptr;
  EXPECT_EQ(SCT_get0_log_id(sct, &p), 32u);
  EXPECT_EQ(SCT_get0_extensions(sct, &p), 2u);
  EXPECT_EQ(hex(p, 2), "aabb");
  EXPECT_EQ(SCT_get0_signature(sct, &p), 2u);
  EXPECT_EQ(SCT_get_timestamp(sct), 5u);
  SCT_free(sct);

  struct bad_case {
    const char* what;
    unsigned char version;
    std::string log_id, ext, sig;
    int reason;
  };
  // Each row changes one argument of a call that otherwise works. 42 characters and "==" give 33 -
  // 2 = 31 bytes of id. "BAMA" gives 3 bytes, fewer than the 4 that the two algorithm codes and
  // the signature length need.
  const bad_case cases[] = {
      {"version 1", 1, log_id + "=", "", "BAMAAjAA", CT_R_SCT_UNSUPPORTED_VERSION},
      {"log id of 31 bytes", 0, std::string(42, 'E') + "==", "", "BAMAAjAA",
       CT_R_INVALID_LOG_ID_LENGTH},
      {"three padding characters", 0, log_id + "=", "q===", "BAMAAjAA", CT_R_BASE64_DECODE_ERROR},
      {"not base64", 0, log_id + "=", "", "BA*AAjAA", CT_R_BASE64_DECODE_ERROR},
      {"signature part too short", 0, log_id + "=", "", "BAMA", CT_R_SCT_INVALID_SIGNATURE},
  };
  for (const bad_case& c : cases) {
    // Two rows share CT_R_BASE64_DECODE_ERROR, so an error left from one must not count for the
    // next.
    ERR_clear_error();
    EXPECT_EQ(SCT_new_from_base64(c.version, c.log_id.c_str(), CT_LOG_ENTRY_TYPE_X509, 0,
                                  c.ext.c_str(), c.sig.c_str()),
              nullptr)
        << c.what;
    bool found = false;
    while (const unsigned long e = ERR_get_error()) found = found || ERR_GET_REASON(e) == c.reason;
    EXPECT_TRUE(found) << c.what;
  }
  // All the other arguments are valid here, so the null result comes from the entry type, which
  // has to be a real one.
  EXPECT_EQ(
      SCT_new_from_base64(0, (log_id + "=").c_str(), CT_LOG_ENTRY_TYPE_NOT_SET, 0, "", "BAMAAjAA"),
      nullptr);
}

TEST_F(SctEncodingTest, ErrorTexts) {
  // The texts have to be registered first; without them the error functions cannot turn the codes
  // into these names.
  ASSERT_EQ(ERR_load_CT_strings(), 1);
  const bytes bad = unhex("000100");
  const unsigned char* p = bad.data();
  ASSERT_EQ(o2i_SCT_LIST(nullptr, &p, bad.size()), nullptr);
  char text[256];
  ERR_error_string_n(ERR_peek_last_error(), text, sizeof text);
  // The whole text is compared, number included, so renumbering the library, the function or the
  // reason breaks this check even if the words stay the same.
  EXPECT_STREQ(text, "error:3206F069:CT routines:o2i_SCT_LIST:sct list invalid");
  // The unused part of the packed code is zero: a function's name is looked up without a reason,
  // and below a reason's text without a function.
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_CT, CT_F_CT_POLICY_EVAL_CTX_NEW, 0)),
               "CT_POLICY_EVAL_CTX_new");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_CT, 0, CT_R_SCT_FUTURE_TIMESTAMP)),
               "sct future timestamp");
}

}  // namespace
