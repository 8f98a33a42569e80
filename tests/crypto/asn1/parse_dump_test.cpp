// The element listing of ASN1_parse_dump and the universal tag names; real
// certificates from GnuTLS' certtool are listed and compared element by
// element with dumpasn1's view of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/asn1/asn1_test_util.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"

namespace {

using namespace asn1_test;

class ParseDumpTest : public qz_test::OpenerTest {
 protected:
  // The listing and the result of ASN1_parse_dump over the bytes.
  std::pair<std::string, int> dump(const bytes& der, int indent, int dump_setting) {
    BIO* bio = BIO_new(BIO_s_mem());
    int result = ASN1_parse_dump(bio, der.data(), static_cast<long>(der.size()), indent,
                                 dump_setting);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // The bytes belong to the BIO, so they are copied, by length, before it is freed.
    std::string text(data, static_cast<size_t>(n));
    BIO_free(bio);
    return {text, result};
  }
};

// A row gives the offset, the depth, the header and content lengths, and the tag name in a column
// of 18 characters; 1F 1F 00 needs two tag octets, hence hl=3 and tag 31. Integers print signed in
// hexadecimal, so FB is -05. Content that breaks its type's encoding, such as 00 01 with its
// redundant first octet, is marked BAD with its raw octets, and the listing still succeeds.
TEST_F(ParseDumpTest, Listings) {
  struct {
    const char* der;
    // With 1 the name moves in by one space per level: at d=3 the INTEGER has three more than a
    // name at d=0.
    int indent;
    // 0 prints text or short hex on the row itself and leaves BIT STRING and BMPSTRING content
    // out; -1 adds a hex block of the whole content; a positive number caps the block, so 1 shows
    // just the first of three octets.
    int dump;
    const char* listing;
    // 1 for a complete listing, 0 after an error, 2 when end-of-contents octets stand at the top
    // level, where the listing stops before the INTEGER that follows. Rows printed before an error
    // stay in the output.
    int result;
  } cases[] = {
      {"02 01 05", 0, 0, "    0:d=0  hl=2 l=   1 prim: INTEGER           :05\n", 1},
      {"02 01 FB", 0, 0, "    0:d=0  hl=2 l=   1 prim: INTEGER           :-05\n", 1},
      {"0A 01 03", 0, 0, "    0:d=0  hl=2 l=   1 prim: ENUMERATED        :03\n", 1},
      {"02 02 00 01", 0, 0, "    0:d=0  hl=2 l=   2 prim: INTEGER           :BAD INTEGER:[0001]\n",
       1},
      {"01 02 FF 00", 0, 0, "    0:d=0  hl=2 l=   2 prim: BOOLEAN           :BAD BOOLEAN:255:[FF00]\n",
       1},
      {"01 01 FF", 0, 0, "    0:d=0  hl=2 l=   1 prim: BOOLEAN           :255\n", 1},
      {"06 03 55 04 03", 0, 0, "    0:d=0  hl=2 l=   3 prim: OBJECT            :commonName\n", 1},
      {"06 02 80 01", 0, 0, "    0:d=0  hl=2 l=   2 prim: OBJECT            :BAD OBJECT:[8001]\n", 1},
      {"05 00", 0, 0, "    0:d=0  hl=2 l=   0 prim: NULL              \n", 1},
      // Control characters of text contents print as ".", as ASN1_STRING_print writes them.
      {"0C 05 41 1B 5B 32 4A", 0, 0, "    0:d=0  hl=2 l=   5 prim: UTF8STRING        :A.[2J\n", 1},
      {"13 02 44 45", 0, 0, "    0:d=0  hl=2 l=   2 prim: PRINTABLESTRING   :DE\n", 1},
      {"17 0D 32 36 31 32 32 37 30 31 31 39 31 31 5A", 0, 0,
       "    0:d=0  hl=2 l=  13 prim: UTCTIME           :261227011911Z\n", 1},
      {"1E 02 00 41", 0, 0, "    0:d=0  hl=2 l=   2 prim: BMPSTRING         \n", 1},
      {"04 03 61 62 0A", 0, 0, "    0:d=0  hl=2 l=   3 prim: OCTET STRING      :ab\n\n", 1},
      {"04 02 00 FF", 0, 0, "    0:d=0  hl=2 l=   2 prim: OCTET STRING      [HEX DUMP]:00FF\n", 1},
      {"04 02 00 FF", 0, -1,
       "    0:d=0  hl=2 l=   2 prim: OCTET STRING      \n      0000 - 00 ff"
       "                                             ..\n",
       1},
      {"04 03 00 FF 01", 0, 1,
       "    0:d=0  hl=2 l=   3 prim: OCTET STRING      \n      0000 - 00"
       "                                                .\n",
       1},
      {"03 02 00 AA", 0, 0, "    0:d=0  hl=2 l=   2 prim: BIT STRING        \n", 1},
      {"03 02 00 AA", 0, 5,
       "    0:d=0  hl=2 l=   2 prim: BIT STRING        \n      0000 - 00 aa"
       "                                             ..\n",
       1},
      {"1F 1F 00", 0, 0, "    0:d=0  hl=3 l=   0 prim: <ASN1 31>         \n", 1},
      {"82 01 AA", 0, 0, "    0:d=0  hl=2 l=   1 prim: cont [ 2 ]        \n", 1},
      {"5F 21 00", 0, 0, "    0:d=0  hl=3 l=   0 prim: appl [ 33 ]       \n", 1},
      {"E1 00", 0, 0, "    0:d=0  hl=2 l=   0 cons: priv [ 1 ]        \n", 1},
      {"30 80 02 01 05 00 00", 0, 0,
       "    0:d=0  hl=2 l=inf  cons: SEQUENCE          \n"
       "    2:d=1  hl=2 l=   1 prim: INTEGER           :05\n"
       "    5:d=1  hl=2 l=   0 prim: EOC               \n",
       1},
      {"30 08 30 06 30 04 02 02 01 00", 1, 0,
       "    0:d=0  hl=2 l=   8 cons: SEQUENCE          \n"
       "    2:d=1  hl=2 l=   6 cons:  SEQUENCE          \n"
       "    4:d=2  hl=2 l=   4 cons:   SEQUENCE          \n"
       "    6:d=3  hl=2 l=   2 prim:    INTEGER           :0100\n",
       1},
      {"00 00 02 01 01", 0, 0, "    0:d=0  hl=2 l=   0 prim: EOC               \n", 2},
      {"30 05 02 01", 0, 0, "Error in encoding\n", 0},
      {"30 03 02 02 01 00", 0, 0,
       "    0:d=0  hl=2 l=   3 cons: SEQUENCE          \nError in encoding\n", 0},
      {"31 03 02 01 01 02 01", 0, 0,
       "    0:d=0  hl=2 l=   3 cons: SET               \n"
       "    2:d=1  hl=2 l=   1 prim: INTEGER           :01\n"
       "Error in encoding\n",
       0},
  };
  for (const auto& c : cases) {
    auto [listing, result] = dump(hex(c.der), c.indent, c.dump);
    EXPECT_EQ(listing, c.listing) << c.der;
    EXPECT_EQ(result, c.result) << c.der;
    // No report of a bad case passes on to the next one.
    ERR_clear_error();
  }
}

TEST_F(ParseDumpTest, EmptyIntegerContentIsMarkedBad) {
  // The decoder refuses an INTEGER without content octets; the listing
  // marks it and goes on after it.
  auto [listing, result] = dump(hex("30 04 02 00 05 00"), 0, 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(listing,
            "    0:d=0  hl=2 l=   4 cons: SEQUENCE          \n"
            "    2:d=1  hl=2 l=   0 prim: INTEGER           :BAD INTEGER:[]\n"
            "    4:d=1  hl=2 l=   0 prim: NULL              \n");
  ERR_clear_error();
}

TEST_F(ParseDumpTest, DepthLimit) {
  // 128 nested elements reach depth 127, whose content is listed at 128.
  for (int levels : {128, 129}) {
    bytes der;
    // Each level is an indefinite-length SEQUENCE header that is never closed, so a level costs
    // two octets and no lengths need computing.
    for (int i = 0; i < levels; ++i) der.insert(der.end(), {0x30, 0x80});
    auto [listing, result] = dump(der, 0, 0);
    bool refused = listing.find("BAD RECURSION DEPTH\n") != std::string::npos;
    EXPECT_EQ(refused, levels == 129) << levels;
    // The accepted depth is judged by the absent message alone, for its input still ends with the
    // elements open.
    if (refused) EXPECT_EQ(result, 0);
  }
}

// The BIT STRING tells the settings apart: with a hex block its 00 AA would add another line.
TEST_F(ParseDumpTest, ParseIsDumpWithoutHexBlocks) {
  bytes der = hex("30 06 03 02 00 AA 04 00");
  BIO* bio = BIO_new(BIO_s_mem());
  EXPECT_EQ(ASN1_parse(bio, der.data(), static_cast<long>(der.size()), 0), 1);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  EXPECT_EQ(std::string(data, static_cast<size_t>(n)), dump(der, 0, 0).first);
  BIO_free(bio);
}

// 258 and 266 are 2 and 10 plus 256, the types of negative numbers, and take the names of their
// base types; 259, which is 3 plus 256, has no such counterpart. 11 lies within the table but has
// no name of its own, while 31 and -1 lie outside it.
TEST_F(ParseDumpTest, TagNames) {
  struct {
    int tag;
    const char* name;
  } cases[] = {{0, "EOC"},           {6, "OBJECT"},        {11, "<ASN1 11>"},
               {30, "BMPSTRING"},    {31, "(unknown)"},    {-1, "(unknown)"},
               {258, "INTEGER"},     {266, "ENUMERATED"},  {259, "(unknown)"},
               {24, "GENERALIZEDTIME"}};
  for (const auto& c : cases) EXPECT_STREQ(ASN1_tag2str(c.tag), c.name) << c.tag;
}

// ---- Real certificates against dumpasn1 ----

struct element {
  long offset;
  int depth;
  long length;  // -1: indefinite
  std::string tag;
  bool operator==(const element&) const = default;
};

std::ostream& operator<<(std::ostream& os, const element& e) {
  return os << e.offset << " d=" << e.depth << " l=" << e.length << " " << e.tag;
}

// Takes a row apart by its fixed columns: an INTEGER 5 at offset 2 and depth 1 becomes {2, 1, 1,
// "INTEGER"}. Text without the row's form is skipped, such as hex blocks or the rest of a value
// that contains a newline.
std::vector<element> our_elements(const std::string& listing) {
  static const std::regex line(R"(^ *(\d+):d=(\d+) +hl=\d+ l= *(\d+|inf) +(?:cons|prim): (.{18}))");
  std::vector<element> out;
  std::istringstream in(listing);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_search(text, m, line)) continue;
    std::string tag = m[4].str();
    // The column is padded to 18 characters and the names from our_name are not, so the blanks at
    // the end have to go.
    tag.erase(tag.find_last_not_of(' ') + 1);
    out.push_back({std::stol(m[1]), std::stoi(m[2]), m[3] == "inf" ? -1 : std::stol(m[3]), tag});
  }
  return out;
}

// dumpasn1's names in ours; context tags "[n]" as "cont [ n ]".
std::string our_name(const std::string& theirs) {
  // Compared as prefixes, since dumpasn1 writes values or braces behind the name: "INTEGER 7"
  // becomes INTEGER. No entry is the beginning of another, so their order is free; a name that
  // extends another would have to stand before it.
  static const std::pair<const char*, const char*> names[] = {
      {"OBJECT IDENTIFIER", "OBJECT"}, {"BIT STRING", "BIT STRING"},
      {"OCTET STRING", "OCTET STRING"}, {"PrintableString", "PRINTABLESTRING"},
      {"UTF8String", "UTF8STRING"}, {"IA5String", "IA5STRING"},
      {"UTCTime", "UTCTIME"}, {"GeneralizedTime", "GENERALIZEDTIME"},
      {"SEQUENCE", "SEQUENCE"}, {"SET", "SET"}, {"INTEGER", "INTEGER"},
      {"BOOLEAN", "BOOLEAN"}, {"NULL", "NULL"}, {"BMPString", "BMPSTRING"}};
  static const std::regex context(R"(^\[(\d+)\])");
  std::smatch m;
  if (std::regex_search(theirs, m, context)) return "cont [ " + m[1].str() + " ]";
  for (const auto& [from, to] : names)
    if (theirs.rfind(from, 0) == 0) return to;
  // An unlisted name passes unchanged and so turns up in the comparison instead of vanishing.
  return theirs;
}

// Rows start with offset and length; after the colon and its space come two blanks per level, so
// four blanks mean depth 2. Lines without these numbers, such as closing braces, are skipped.
std::vector<element> dumpasn1_elements(const std::string& listing) {
  static const std::regex line(R"(^ *(\d+) +(\d+|NDEF): ( *)(\S.*)$)");
  std::vector<element> out;
  std::istringstream in(listing);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_search(text, m, line)) continue;
    int depth = static_cast<int>(m[3].length()) / 2;
    out.push_back({std::stol(m[1]), depth, m[2] == "NDEF" ? -1 : std::stol(m[2]),
                   our_name(m[4].str())});
  }
  return out;
}

TEST_F(ParseDumpTest, CertificatesMatchDumpasn1) {
  QZ_REQUIRE_PEER(host_tools_at_hand("dumpasn1"), "dumpasn1");
  QZ_REQUIRE_PEER(host_tools_at_hand("certtool"), "certtool");
  std::string dir = ::testing::TempDir() + "qz_parse_dump/";
  // -p accepts a directory left by a run that an ASSERT ended before the removal below.
  ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
  {
    FILE* t = std::fopen((dir + "cert.tmpl").c_str(), "w");
    ASSERT_NE(t, nullptr);
    std::fputs("cn = \"Parse, Dump \\\"Test\\\"\"\norganization = \"Example+Org\"\n"
               "country = \"DE\"\nserial = 7\nexpiration_days = 30\nca\n"
               "dns_name = \"a.example\"\nemail = \"x@example.org\"\n"
               "policy1 = 1.3.6.1.4.1.5484.1.10.99.1.0\n",
               t);
    // Closed here so that the text is written out before certtool reads it.
    std::fclose(t);
  }
  // The three kinds differ in their algorithm parameters (a curve OBJECT, a NULL, none) and in the
  // size and form of key and signature.
  const char* key_types[] = {"--key-type ecdsa --curve secp256r1", "--key-type rsa --bits 2048",
                             "--key-type ed25519"};
  std::vector<std::string> files;
  int n = 0;
  for (const char* key_type : key_types) {
    std::string key = dir + "k" + std::to_string(n) + ".pem";
    std::string cert = dir + "c" + std::to_string(n) + ".der";
    std::string req = dir + "r" + std::to_string(n) + ".der";
    std::string quiet = " > /dev/null 2>&1";
    ASSERT_EQ(std::system(("certtool --generate-privkey " + std::string(key_type) +
                           " --outfile " + key + quiet).c_str()), 0);
    // The key must exist first: the certificate and the request are both signed with it. n keeps
    // the files of the key types apart.
    ASSERT_EQ(std::system(("certtool --generate-self-signed --load-privkey " + key +
                           " --template " + dir + "cert.tmpl --outder --outfile " + cert + quiet)
                              .c_str()), 0);
    ASSERT_EQ(std::system(("certtool --generate-request --load-privkey " + key + " --template " +
                           dir + "cert.tmpl --outder --outfile " + req + quiet).c_str()), 0);
    files.push_back(cert);
    files.push_back(req);
    ++n;
  }
  for (const std::string& file : files) {
    bytes der = read_file(file);
    ASSERT_FALSE(der.empty()) << file;
    auto [listing, result] = dump(der, 0, 0);
    EXPECT_EQ(result, 1) << file;
    // -e: no listing inside OCTET STRING and BIT STRING contents, as ours.
    auto theirs = dumpasn1_elements(run("dumpasn1 -e -l " + file + " 2>/dev/null"));
    auto ours = our_elements(listing);
    // Two empty vectors would compare equal; this catches a tool that printed nothing, or rows
    // that the pattern does not match.
    ASSERT_GT(theirs.size(), 10u) << file;
    EXPECT_EQ(ours, theirs) << file << "\n" << listing;
  }
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
