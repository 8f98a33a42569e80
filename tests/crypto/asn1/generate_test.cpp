// The generator's text form: the encodings it promises, its failures, and
// the independent decoders' view of what it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "crypto/asn1/asn1_test_util.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace {

using namespace asn1_test;

// Fixture for generator tests. conf_ stays null until load runs, and generate hands it to
// ASN1_generate_nconf as it is, so a test picks by calling load or not whether section names can
// be resolved.
class GenerateTest : public qz_test::OpenerTest {
 protected:
  // The database goes before the base fixture's own teardown. In tests that never call load, conf_
  // is still null here.
  void TearDown() override {
    NCONF_free(conf_);
    qz_test::OpenerTest::TearDown();
  }
  // Call it at most once in a test: conf_ is overwritten, not freed first. A failed assertion
  // leaves only this helper, so the calling test goes on.
  void load(const std::string& text) {
    conf_ = NCONF_new(nullptr);
    // The memory BIO reads the string's own buffer without copying it, so text has to outlive the
    // BIO, which is freed before load returns.
    BIO* in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    long eline = 0;
    // On a syntax error eline holds the number of the bad line, which the failure message then
    // shows.
    ASSERT_EQ(NCONF_load_bio(conf_, in, &eline), 1) << eline;
    BIO_free(in);
  }
  // The DER of the generated value, empty on failure.
  bytes generate(const std::string& str) {
    // A null conf_ is passed on deliberately by tests that want the failure for a missing
    // configuration.
    ASN1_TYPE* t = ASN1_generate_nconf(str.c_str(), conf_);
    if (t == nullptr) return {};
    unsigned char* der = nullptr;
    // With der null on entry, i2d allocates the buffer and leaves it to the caller to release. A
    // negative length is turned into an empty range below, so an encoding failure looks the same
    // to callers as a generation failure: empty bytes.
    const int len = i2d_ASN1_TYPE(t, &der);
    bytes out(der, der + (len > 0 ? len : 0));
    CRYPTO_free(der, "test", 0);
    ASN1_TYPE_free(t);
    return out;
  }
  CONF* conf_ = nullptr;
};

// (function, reason) of every entry, oldest first; empties the queue.
std::vector<std::pair<int, int>> drain() {
  std::vector<std::pair<int, int>> out;
  while (unsigned long e = ERR_get_error()) out.emplace_back(ERR_GET_FUNC(e), ERR_GET_REASON(e));
  return out;
}

// One row pairs a generator string with the hex of the DER it must give; the flags choose which
// outside decoders also see the result.
struct encoding_case {
  const char* str;
  const char* der;
  // dumpasn1 holds some valid encodings for errors (negative INTEGERs,
  // trailing zero bits of a BIT STRING, two-octet OIDs) and the retagged
  // OCTET STRING has no SEQUENCE content: those stay out of its check.
  bool dumpasn1 = true;
  // False just for the retagged OCTET STRING: 30 01 61 announces a SEQUENCE whose single content
  // octet is an identifier with no length after it, which a parser that walks into constructed
  // values must refuse.
  bool asn1crypto = true;
};

// Modifiers are read left to right up to the type name, and the rest is the value, commas
// included: UTF8:a,b gives 61 2C 62. Wrappers apply from the inside out: INT:5 is 02 01 05,
// OCTWRAP puts 04 03 before it, and IMPLICIT:1A replaces the 04 by 41. SET sorts its elements, so
// the BOOL comes first although sect lists the INT first. BITLIST 1,3 sets 0x40 and 0x10, giving
// 50 with 4 unused bits.
constexpr encoding_case encodings[] = {
    {"EXPLICIT:0,UTF8:a,b", "A0 05 0C 03 61 2C 62"},
    {"IMPLICIT:1A,OCTWRAP,INT:5", "41 03 02 01 05"},
    {"IMPLICIT:3,SEQUENCE:sect", "A3 06 02 01 01 01 01 FF"},
    {"SET:sect", "31 06 01 01 FF 02 01 01"},
    {"BITWRAP,OCT:ab", "03 05 00 04 02 61 62", false},
    {"FORMAT:HEX,OCT:0102", "04 02 01 02"},
    {"FORMAT:HEXADECIMAL,OCTETSTRING:01:02", "04 02 01 02"},
    {"FORMAT:HEX,BITSTR:A0", "03 02 00 A0", false},
    {"FORMAT:BITLIST,BITSTRING:1,3", "03 02 04 50"},
    {"NULL", "05 00"},
    {"BOOL:TRUE", "01 01 FF"},
    {"BOOLEAN:no", "01 01 00"},
    {"INTEGER:-0x100", "02 02 FF 00", false},
    {"ENUM:-2", "0A 01 FE", false},
    {"OID:1.2.3", "06 02 2A 03", false},
    {"OBJECT:commonName", "06 03 55 04 03"},
    {"UTC:200101000000Z", "17 0D 32 30 30 31 30 31 30 30 30 30 30 30 5A"},
    {"GENTIME:20200101000000Z", "18 0F 32 30 32 30 30 31 30 31 30 30 30 30 30 30 5A"},
    {"IA5:hi", "16 02 68 69"},
    {"BMP:hi", "1E 04 00 68 00 69"},
    {"FORMAT:UTF8,UNIV:\xC3\xA9", "1C 04 00 00 00 E9", false},
    {"PRINTABLE:ab", "13 02 61 62"},
    {"NUMERIC:12", "12 02 31 32"},
    {"IMP:2P,VISIBLE:x", "C2 01 78"},
    {"EXP:100,SETWRAP,GENSTR:x", "BF 64 05 31 03 1B 01 78"},
    {"IMPLICIT:16U,OCT:a", "30 01 61", false, false},
};

// Both rows that name sect need the section loaded here. The order of its entries matters, since
// the SEQUENCE row keeps it and the SET row does not.
TEST_F(GenerateTest, Encodings) {
  load("[sect]\na = INT:1\nb = BOOL:Y\n");
  for (const auto& c : encodings) EXPECT_EQ(generate(c.str), hex(c.der)) << c.str;
  // Success must also be silent: an entry left in the queue by any of the rows would fail here.
  EXPECT_EQ(drain(), (std::vector<std::pair<int, int>>{}));
}

// Writes each generated value to a file of its own and lets two outside programs judge it. This
// catches a mistake shared by the generator and the hand-written hex, which the byte comparison
// can't see.
TEST_F(GenerateTest, IndependentDecodersAcceptTheEncodings) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("dumpasn1"), "dumpasn1");
  QZ_REQUIRE_PEER(std::system("/usr/bin/python3 -c 'import asn1crypto' 2> /dev/null") == 0, "asn1crypto");
  load("[sect]\na = INT:1\nb = BOOL:Y\n");
  const std::string folder = ::testing::TempDir();
  std::string files;
  int n = 0;
  for (const auto& c : encodings) {
    const bytes der = generate(c.str);
    // The counter advances for rows that a decoder skips too, so the number in a file name is the
    // row's index in the table.
    const std::string path = folder + "qz_gen_" + std::to_string(n++) + ".der";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(der.data(), 1, der.size(), f);
    std::fclose(f);
    // Paths gather behind a leading space each, so that a single Python run at the end takes them
    // as its arguments.
    if (c.asn1crypto) files += " " + path;
    if (c.dumpasn1) EXPECT_EQ(std::system(("dumpasn1 -z " + path + " > /dev/null 2>&1").c_str()), 0) << c.str;
  }
  // asn1crypto's strict parser reads each file as one DER element, walks
  // into every constructed one and decodes each universal value.
  const std::string script =
      "import sys\n"
      "from asn1crypto import core, parser\n"
      "def walk(data):\n"
      "    cls, method, tag, header, contents, trailer = parser.parse(data, strict=True)\n"
      "    if method == 1:\n"
      "        while contents:\n"
      "            n = parser.peek(contents)\n"
      "            walk(contents[:n])\n"
      "            contents = contents[n:]\n"
      "    elif cls == 0 and tag != 10:\n"
      "        core.load(data, strict=True).native\n"
      "for p in sys.argv[1:]:\n"
      "    walk(open(p, 'rb').read())\n";
  // The script needs no result of its own: a parse error raises an exception, which ends Python
  // with a nonzero status. Primitive values of the universal class are decoded as well, except tag
  // 10, ENUMERATED, where just the framing is checked. Context and application tags get framing
  // checks alone.
  const std::string script_path = folder + "qz_gen_check.py";
  FILE* f = std::fopen(script_path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(script.c_str(), f);
  std::fclose(f);
  EXPECT_EQ(std::system(("/usr/bin/python3 " + script_path + files).c_str()), 0);
}

// No configuration is loaded, which is what makes SEQUENCE:sect fail. Problems in the modifiers or
// the type name end with the generator's own ASN1_R_UNKNOWN_TAG entry, while a bad value ends with
// an entry from ASN1_F_ASN1_STR2TYPE.
TEST_F(GenerateTest, Failures) {
  constexpr int gen = ASN1_F_ASN1_GENERATE_V3;
  constexpr int cb = ASN1_F_ASN1_CB;
  constexpr int s2t = ASN1_F_ASN1_STR2TYPE;
  struct {
    std::string str;
    // Oldest first, so the cause stands before the entry of the caller that gave up. NUMERIC:abc
    // shows why both matter: the final entry says ERR_R_MALLOC_FAILURE, and the illegal characters
    // are named only by the one before it.
    std::vector<std::pair<int, int>> errors;
  } cases[] = {
      {"NULL,INT:1", {{cb, ASN1_R_MISSING_VALUE}, {gen, ASN1_R_UNKNOWN_TAG}}},
      {"EXPLICIT", {{gen, ASN1_R_UNKNOWN_TAG}}},
      {"EXPLICIT:1", {{gen, ASN1_R_UNKNOWN_TAG}}},
      {"", {{gen, ASN1_R_UNKNOWN_TAG}}},
      {"REAL:1", {{cb, ASN1_R_UNKNOWN_TAG}, {gen, ASN1_R_UNKNOWN_TAG}}},
      {"int:1", {{cb, ASN1_R_UNKNOWN_TAG}, {gen, ASN1_R_UNKNOWN_TAG}}},
      {"EXP:1X,INT:1", {{ASN1_F_PARSE_TAGGING, ASN1_R_INVALID_MODIFIER}, {gen, ASN1_R_UNKNOWN_TAG}}},
      {"EXP:-1,INT:1", {{ASN1_F_PARSE_TAGGING, ASN1_R_INVALID_NUMBER}, {gen, ASN1_R_UNKNOWN_TAG}}},
      {"EXP:99999999999,INT:1", {{ASN1_F_PARSE_TAGGING, ASN1_R_INVALID_NUMBER}, {gen, ASN1_R_UNKNOWN_TAG}}},
      {"IMP:1,IMP:2,INT:1", {{cb, ASN1_R_ILLEGAL_NESTED_TAGGING}, {gen, ASN1_R_UNKNOWN_TAG}}},
      {"IMP:1,EXP:2,INT:1", {{ASN1_F_APPEND_EXP, ASN1_R_ILLEGAL_IMPLICIT_TAG}, {gen, ASN1_R_UNKNOWN_TAG}}},
      {"FORMAT,INT:1", {{cb, ASN1_R_UNKNOWN_FORMAT}, {gen, ASN1_R_UNKNOWN_TAG}}},
      {"FORMAT:OCTAL,INT:1", {{cb, ASN1_R_UNKNOWN_FORMAT}, {gen, ASN1_R_UNKNOWN_TAG}}},
      {"SEQUENCE:sect", {{gen, ASN1_R_SEQUENCE_OR_SET_NEEDS_CONFIG}}},
      {"NULL:x", {{s2t, ASN1_R_ILLEGAL_NULL_VALUE}}},
      {"BOOL:maybe", {{X509V3_F_X509V3_GET_VALUE_BOOL, X509V3_R_INVALID_BOOLEAN_STRING}, {s2t, ASN1_R_ILLEGAL_BOOLEAN}}},
      {"FORMAT:HEX,BOOL:TRUE", {{s2t, ASN1_R_NOT_ASCII_FORMAT}}},
      {"INT:12x", {{X509V3_F_S2I_ASN1_INTEGER, X509V3_R_BN_DEC2BN_ERROR}, {s2t, ASN1_R_ILLEGAL_INTEGER}}},
      {"FORMAT:UTF8,INT:1", {{s2t, ASN1_R_INTEGER_NOT_ASCII_FORMAT}}},
      {"OID:no such name", {{ASN1_F_A2D_ASN1_OBJECT, ASN1_R_FIRST_NUM_TOO_LARGE}, {s2t, ASN1_R_ILLEGAL_OBJECT}}},
      {"UTC:bad", {{s2t, ASN1_R_ILLEGAL_TIME_VALUE}}},
      {"FORMAT:HEX,OCT:0g", {{CRYPTO_F_TOLVANE_HEXSTR2BUF, CRYPTO_R_ILLEGAL_HEX_DIGIT}, {s2t, ASN1_R_ILLEGAL_HEX}}},
      {"FORMAT:BITLIST,OCT:1", {{s2t, ASN1_R_ILLEGAL_BITSTRING_FORMAT}}},
      {"FORMAT:BITLIST,BITSTR:1,x", {{s2t, ASN1_R_LIST_ERROR}}},
      {"FORMAT:BITLIST,BITSTR:-3", {{ASN1_F_BITSTR_CB, ASN1_R_INVALID_NUMBER}, {s2t, ASN1_R_LIST_ERROR}}},
      {"FORMAT:HEX,IA5:a", {{s2t, ASN1_R_ILLEGAL_FORMAT}}},
      {"NUMERIC:abc", {{ASN1_F_ASN1_MBSTRING_NCOPY, ASN1_R_ILLEGAL_CHARACTERS}, {s2t, ERR_R_MALLOC_FAILURE}}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(generate(c.str).empty()) << c.str;
    // The whole queue is compared, so an extra entry fails as much as a missing one. Draining also
    // leaves the next row an empty queue.
    EXPECT_EQ(drain(), c.errors) << c.str;
  }
}

// Twenty wrappers are the most the generator takes, and section nesting has a limit of its own.
// The wrapper half runs before load, as it needs no configuration.
TEST_F(GenerateTest, WrapperAndSectionDepth) {
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "SEQWRAP,";
  const bytes der = generate(twenty + "NULL");
  // NULL takes 2 octets and each of the 20 wrappers adds a 2-octet header: 2 + 20 * 2 = 42. The
  // outermost length octet therefore reads 40.
  ASSERT_EQ(der.size(), 42u);
  EXPECT_EQ(der[0], 0x30);
  EXPECT_EQ(der[1], 40);
  // One more SEQWRAP makes 21 and is refused while the modifiers are parsed, before anything is
  // encoded.
  EXPECT_TRUE(generate("SEQWRAP," + twenty + "NULL").empty());
  EXPECT_EQ(drain(), (std::vector<std::pair<int, int>>{{ASN1_F_APPEND_EXP, ASN1_R_DEPTH_EXCEEDED},
                                                       {ASN1_F_ASN1_GENERATE_V3, ASN1_R_UNKNOWN_TAG}}));
  // A section that names itself runs into the nesting limit.
  load("[loop]\nx = SEQUENCE:loop\n[missing]\nx = SEQUENCE:nowhere\n");
  EXPECT_TRUE(generate("SEQUENCE:loop").empty());
  // A single entry is expected although the failure passes back through many levels: the callers
  // in the recursion add none of their own.
  EXPECT_EQ(drain(), (std::vector<std::pair<int, int>>{{ASN1_F_ASN1_GENERATE_V3, ASN1_R_ILLEGAL_NESTED_TAGGING}}));
  // The section called missing does exist; it is the section its entry points to, nowhere, that
  // does not.
  EXPECT_TRUE(generate("SEQUENCE:missing").empty());
  // Without a value there is no section to look up, and the result is an empty SEQUENCE.
  EXPECT_EQ(generate("SEQ"), hex("30 00"));
  // The errors of the failed lookup above were not compared, so they are dropped here.
  ERR_clear_error();
}

TEST_F(GenerateTest, NameWithoutObjectIdentifierIsAnIllegalObject) {
  // "HMAC" names an object that has no identifier, so nothing to encode:
  // alone, tagged, wrapped or as an element of a section, through the
  // configuration entry and the extension context's entry.
  load("[elements]\nalg = OID:HMAC\n");
  X509V3_CTX v3 = {};
  // The context borrows the same database, so both entry points resolve the section called
  // elements alike.
  X509V3_set_nconf(&v3, conf_);
  for (const char* str : {"OID:HMAC", "IMP:1,OBJECT:HMAC", "EXP:0,OID:HMAC", "SEQUENCE:elements"}) {
    for (bool through_v3 : {false, true}) {
      ASN1_TYPE* t = through_v3 ? ASN1_generate_v3(str, &v3) : ASN1_generate_nconf(str, conf_);
      EXPECT_EQ(t, nullptr) << str;
      // Matters just when the expectation above fails and a value did come back.
      ASN1_TYPE_free(t);
      const char* data = nullptr;
      int flags = 0;
      // Takes the oldest entry off the queue together with its text. The text still belongs to the
      // queue, so it is read at once and not freed, and it counts as a string only if
      // ERR_TXT_STRING is set in flags.
      const unsigned long e = ERR_get_error_line_data(nullptr, nullptr, &data, &flags);
      EXPECT_EQ(ERR_GET_FUNC(e), ASN1_F_ASN1_STR2TYPE) << str;
      EXPECT_EQ(ERR_GET_REASON(e), ASN1_R_ILLEGAL_OBJECT) << str;
      EXPECT_STREQ((flags & ERR_TXT_STRING) ? data : "", "string=HMAC") << str;
      // Nothing may be left after that one entry, even for the section case, where the failure
      // comes from a nested value. An unknown name such as the one in Failures leaves two entries
      // instead.
      EXPECT_EQ(drain(), (std::vector<std::pair<int, int>>{})) << str;
    }
  }
}

// A zeroed context has no database methods, so the section lookup itself fails, and its entry is
// the only one: the generator adds none on top.
TEST_F(GenerateTest, ExtensionContextWithoutDatabase) {
  X509V3_CTX ctx = {};
  EXPECT_EQ(ASN1_generate_v3("SEQUENCE:any", &ctx), nullptr);
  EXPECT_EQ(drain(), (std::vector<std::pair<int, int>>{
                         {X509V3_F_X509V3_GET_SECTION, X509V3_R_OPERATION_NOT_DEFINED}}));
}

}  // namespace
