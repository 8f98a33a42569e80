// Strings printed with escape flags, their dumps and their UTF-8 form; the
// RFC 2253 escapes are compared with GnuTLS' view of the same DER values.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "crypto/asn1/asn1_test_util.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"

namespace {

using namespace asn1_test;

constexpr unsigned long esc_2253 = ASN1_STRFLGS_ESC_2253;

// Prints one value at a time through a memory BIO, checking with each print that the measured
// length agrees with the written one.
class StringPrintTest : public qz_test::OpenerTest {
 protected:
  // The text and the result of ASN1_STRING_print_ex.
  std::pair<std::string, int> print(int type, const bytes& content, unsigned long flags) {
    ASN1_STRING* s = ASN1_STRING_type_new(type);
    ASN1_STRING_set(s, content.data(), static_cast<int>(content.size()));
    BIO* bio = BIO_new(BIO_s_mem());
    int result = ASN1_STRING_print_ex(bio, s, flags);
    // Measuring without a stream gives the same count.
    EXPECT_EQ(ASN1_STRING_print_ex(nullptr, s, flags), result);
    // data points into the BIO's own buffer, so the text is copied out before the BIO is freed.
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(n));
    BIO_free(bio);
    ASN1_STRING_free(s);
    return {text, result};
  }
};

// The length stops at the first zero byte, so table entries that contain one are given in hex.
bytes text_bytes(const char* s) { return bytes(s, s + std::char_traits<char>::length(s)); }

TEST_F(StringPrintTest, Escapes) {
  // Escaping depends on position: in " a b " the outer spaces get a backslash and the inner one
  // does not, and '#' gets one at the start alone. With ESC_QUOTE the whole text is put in quotes
  // instead, though a quote inside it still takes a backslash.
  struct {
    int type;
    const char* text;  // raw bytes, or hex when the entry says so
    bool is_hex;
    // The flags also settle what is escaped, characters or UTF-8 bytes. With ESC_MSB the
    // UTF8String C3 A9 is read as one character and gives \E9, while the T61String E9 with
    // UTF8_CONVERT added becomes two bytes first and gives \C3\A9. Without conversion a character
    // above 0xFF prints as \U and four digits, or \W and eight when four are too few.
    unsigned long flags;
    // A dump is '#' and the content in hex; DUMP_DER puts tag and length in front, so 01 AB
    // becomes #040201AB.
    const char* printed;
  } cases[] = {
      {V_ASN1_PRINTABLESTRING, "a,b", false, esc_2253, "a\\,b"},
      {V_ASN1_PRINTABLESTRING, "a,b", false, esc_2253 | ASN1_STRFLGS_ESC_QUOTE, "\"a,b\""},
      {V_ASN1_PRINTABLESTRING, "#ab", false, esc_2253, "\\#ab"},
      {V_ASN1_PRINTABLESTRING, "#", false, esc_2253, "#"},
      {V_ASN1_PRINTABLESTRING, " ", false, esc_2253, "\\ "},
      {V_ASN1_PRINTABLESTRING, " a b ", false, esc_2253, "\\ a b\\ "},
      {V_ASN1_PRINTABLESTRING, "a#b#", false, esc_2253, "a#b#"},
      {V_ASN1_UTF8STRING, "q\"u", false, esc_2253 | ASN1_STRFLGS_ESC_QUOTE, "q\\\"u"},
      {V_ASN1_UTF8STRING, " a", false, esc_2253 | ASN1_STRFLGS_ESC_QUOTE, "\" a\""},
      {V_ASN1_UTF8STRING, "<+>;", false, esc_2253, "\\<\\+\\>\\;"},
      {V_ASN1_UTF8STRING, "a\\b", false, esc_2253, "a\\\\b"},
      {V_ASN1_UTF8STRING, "a\\b", false, ASN1_STRFLGS_ESC_CTRL, "a\\\\b"},
      {V_ASN1_UTF8STRING, "a\\b", false, 0, "a\\b"},
      {V_ASN1_UTF8STRING, "a\\b", false, ASN1_STRFLGS_ESC_2254, "a\\5Cb"},
      {V_ASN1_IA5STRING, "(a*)", false, ASN1_STRFLGS_ESC_2254, "\\28a\\2A\\29"},
      {V_ASN1_IA5STRING, "00 61", true, ASN1_STRFLGS_ESC_2254, "\\00a"},
      {V_ASN1_IA5STRING, "01 7F", true, ASN1_STRFLGS_ESC_CTRL, "\\01\\7F"},
      {V_ASN1_IA5STRING, "01", true, 0, "\x01"},
      {V_ASN1_T61STRING, "E9", true, ASN1_STRFLGS_ESC_MSB, "\\E9"},
      {V_ASN1_T61STRING, "E9", true, ASN1_STRFLGS_UTF8_CONVERT, "\xC3\xA9"},
      {V_ASN1_T61STRING, "E9", true, ASN1_STRFLGS_UTF8_CONVERT | ASN1_STRFLGS_ESC_MSB, "\\C3\\A9"},
      {V_ASN1_UTF8STRING, "C3 A9", true, ASN1_STRFLGS_ESC_MSB, "\\E9"},
      {V_ASN1_UTF8STRING, "E2 82 AC", true, 0, "\\U20AC"},
      {V_ASN1_UTF8STRING, "E2 82 AC", true, ASN1_STRFLGS_UTF8_CONVERT, "\xE2\x82\xAC"},
      {V_ASN1_BMPSTRING, "20 AC", true, 0, "\\U20AC"},
      {V_ASN1_BMPSTRING, "00 41 00 2C", true, esc_2253, "A\\,"},
      {V_ASN1_UNIVERSALSTRING, "00 01 F6 00", true, 0, "\\W0001F600"},
      {V_ASN1_UNIVERSALSTRING, "00 01 F6 00", true, ASN1_STRFLGS_UTF8_CONVERT,
       "\xF0\x9F\x98\x80"},
      {V_ASN1_OCTET_STRING, "01 AB", true, ASN1_STRFLGS_DUMP_UNKNOWN, "#01AB"},
      {V_ASN1_OCTET_STRING, "01 AB", true, ASN1_STRFLGS_DUMP_UNKNOWN | ASN1_STRFLGS_DUMP_DER,
       "#040201AB"},
      {V_ASN1_OCTET_STRING, "41 42", true, 0, "AB"},
      {V_ASN1_PRINTABLESTRING, "AB", false, ASN1_STRFLGS_DUMP_ALL, "#4142"},
      {V_ASN1_PRINTABLESTRING, "AB", false, ASN1_STRFLGS_DUMP_ALL | ASN1_STRFLGS_DUMP_DER,
       "#13024142"},
      {V_ASN1_PRINTABLESTRING, "AB", false, ASN1_STRFLGS_SHOW_TYPE, "PRINTABLESTRING:AB"},
  };
  for (const auto& c : cases) {
    bytes content = c.is_hex ? hex(c.text) : text_bytes(c.text);
    auto [text, result] = print(c.type, content, c.flags);
    std::string expected = c.printed;
    EXPECT_EQ(text, expected) << c.text << " flags " << c.flags;
    // The result counts the bytes of printed text, escapes included, not the characters of the
    // value.
    EXPECT_EQ(result, static_cast<int>(expected.size())) << c.text;
  }
  // One byte a character whatever the type: a BMPString's zero byte too.
  auto [text, result] = print(V_ASN1_BMPSTRING, hex("00 41"), ASN1_STRFLGS_IGNORE_TYPE);
  // The explicit length keeps the leading zero byte, at which a plain literal would end.
  EXPECT_EQ(text, std::string("\0A", 2));
  EXPECT_EQ(result, 2);
}

TEST_F(StringPrintTest, BadLengthsAndOutput) {
  // A BMPString needs a multiple of two bytes and a UniversalString a multiple of four. Malformed
  // UTF-8 also gives -1, but the table expects no particular reason for it.
  struct {
    int type;
    const char* content;
    int reason;  // 0: no entry of its own
  } cases[] = {
      {V_ASN1_BMPSTRING, "00 41 00", ASN1_R_INVALID_BMPSTRING_LENGTH},
      {V_ASN1_UNIVERSALSTRING, "00 00 41", ASN1_R_INVALID_UNIVERSALSTRING_LENGTH},
      {V_ASN1_UTF8STRING, "C3", 0},
      {V_ASN1_UTF8STRING, "FF FE", 0},
  };
  for (const auto& c : cases) {
    // The queue must be empty here, since the check below takes the oldest entry and would
    // otherwise see one from an earlier case.
    ERR_clear_error();
    auto [text, result] = print(c.type, hex(c.content), 0);
    EXPECT_EQ(result, -1) << c.content;
    EXPECT_EQ(text, "") << c.content;
    if (c.reason != 0) {
      unsigned long e = ERR_get_error();
      EXPECT_EQ(ERR_GET_FUNC(e), ASN1_F_DO_BUF);
      EXPECT_EQ(ERR_GET_REASON(e), c.reason) << c.content;
    }
  }
  ERR_clear_error();
  // A stream that refuses writes fails the print.
  static const char fixed[] = "x";
  BIO* read_only = BIO_new_mem_buf(fixed, 1);
  ASN1_STRING* s = ASN1_STRING_type_new(V_ASN1_UTF8STRING);
  ASN1_STRING_set(s, "abc", 3);
  EXPECT_EQ(ASN1_STRING_print_ex(read_only, s, esc_2253), -1);
  // The dump writes by a path other than the escaped text, so its failure is checked separately.
  EXPECT_EQ(ASN1_STRING_print_ex(read_only, s, ASN1_STRFLGS_DUMP_ALL), -1);
  ASN1_STRING_free(s);
  BIO_free(read_only);
  ERR_clear_error();
}

TEST_F(StringPrintTest, ToUtf8) {
  // The result is the length in bytes: E9 is one byte as a T61String and two in UTF-8. An octet
  // string has no character set to convert from and is refused.
  struct {
    int type;
    const char* content;
    int result;
    const char* utf8;
  } cases[] = {
      {V_ASN1_OCTET_STRING, "41", -1, nullptr},
      {V_ASN1_BMPSTRING, "00 41", 1, "A"},
      {V_ASN1_T61STRING, "E9", 2, "\xC3\xA9"},
      {V_ASN1_UNIVERSALSTRING, "00 01 F6 00", 4, "\xF0\x9F\x98\x80"},
      {V_ASN1_UTF8STRING, "", 0, ""},
      {V_ASN1_BMPSTRING, "00", -1, nullptr},
  };
  for (const auto& c : cases) {
    ASN1_STRING* s = ASN1_STRING_type_new(c.type);
    bytes b = hex(c.content);
    ASN1_STRING_set(s, b.data(), static_cast<int>(b.size()));
    unsigned char* out = nullptr;
    EXPECT_EQ(ASN1_STRING_to_UTF8(&out, s), c.result) << c.content;
    if (c.result >= 0) {
      // An empty value still yields a buffer, holding just the terminating zero that EXPECT_STREQ
      // relies on.
      ASSERT_NE(out, nullptr);
      EXPECT_STREQ(reinterpret_cast<char*>(out), c.utf8);
    }
    // The caller owns the converted text and releases it with the library's own allocator.
    CRYPTO_free(out, __FILE__, __LINE__);
    ASN1_STRING_free(s);
  }
  ERR_clear_error();
}

#ifdef __SANITIZE_ADDRESS__
// GCC defines this macro when building with AddressSanitizer.
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// A BMPString whose UTF-8 form passes INT_MAX bytes (three a character):
// refused before anything is allocated. The value is one 2 MiB block of
// characters mapped again and again, so it costs no memory.
TEST_F(StringPrintTest, ToUtf8RefusesAnOutputBeyondTheIntRange) {
  if (sizeof(void*) != 8) GTEST_SKIP() << "needs a 64-bit address space";
  // Two walks over 1.4 GB take seconds natively, most of a minute sanitized.
  if (sanitized) GTEST_SKIP() << "too slow under the sanitizer";
  constexpr size_t block = 2u << 20;
  // The byte length still fits an int, as ASN1_STRING needs; just the output, 715827884 * 3,
  // passes INT_MAX, by 5.
  constexpr size_t length = 1431655768;  // 715827884 characters, 2147483652 bytes of UTF-8
  // Rounded up, as the length is no multiple of the block: 1431655768 / 2097152 is about 682.7, so
  // 683 blocks are mapped.
  constexpr size_t blocks = (length + block - 1) / block;
  const int fd = memfd_create("qz_bmp_block", 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, block), 0);
  auto* first = static_cast<unsigned char*>(mmap(nullptr, block, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  ASSERT_NE(first, MAP_FAILED);
  // BMPString characters are big-endian, high byte first. U+4E00 lies above U+07FF, so it takes
  // three bytes in UTF-8.
  for (size_t i = 0; i < block; i += 2) {
    first[i] = 0x4E;  // U+4E00
    first[i + 1] = 0x00;
  }
  // The characters stay in the memory file while fd is open; this drops just the writable view.
  munmap(first, block);
  // Reserves one unbroken address range first. MAP_FIXED replaces whatever is mapped at its
  // address, so without the reservation the loop below could overwrite mappings that belong to
  // something else.
  auto* area = static_cast<unsigned char*>(
      mmap(nullptr, blocks * block, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  ASSERT_NE(area, MAP_FAILED);
  for (size_t i = 0; i < blocks; ++i)
    ASSERT_NE(mmap(area + i * block, block, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0), MAP_FAILED);
  // The mappings keep the memory file alive after its descriptor is closed.
  close(fd);

  // Lives on the stack and borrows the mapping, so it must not go to ASN1_STRING_free; munmap
  // releases the data.
  ASN1_STRING bmp{};
  bmp.type = V_ASN1_BMPSTRING;
  bmp.length = static_cast<int>(length);
  bmp.data = area;
  unsigned char* out = nullptr;
  ERR_clear_error();
  EXPECT_EQ(ASN1_STRING_to_UTF8(&out, &bmp), -1);
  EXPECT_EQ(out, nullptr);
  // The refusal is reported with the reason of a failed allocation.
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), ERR_R_MALLOC_FAILURE);
  munmap(area, blocks * block);
}

// ---- Against GnuTLS ----

// The string that follows the commonName OID in a DER certificate.
bool common_name(const bytes& der, int* type, bytes* value) {
  // Tag 06, length 3, then 55 04 03 for 2.5.4.3. The first match wins: in a certificate the issuer
  // comes before the subject, which makes no difference here because a self-signed one carries the
  // same name in both.
  const bytes oid = hex("06 03 55 04 03");
  // The extra 2 keeps the tag and length bytes that follow the OID inside the buffer.
  for (size_t i = 0; i + oid.size() + 2 <= der.size(); ++i) {
    if (!std::equal(oid.begin(), oid.end(), der.begin() + static_cast<long>(i))) continue;
    size_t at = i + oid.size();
    *type = der[at];
    size_t len = der[at + 1];
    // Only the one-byte length form is read. From 0x80 on the byte would announce further length
    // bytes, and the value would start elsewhere.
    if (len > 0x7F || at + 2 + len > der.size()) return false;
    value->assign(der.begin() + static_cast<long>(at + 2), der.begin() + static_cast<long>(at + 2 + len));
    return true;
  }
  return false;
}

TEST_F(StringPrintTest, Rfc2253EscapesMatchGnutls) {
  QZ_REQUIRE_PEER(host_tools_at_hand("certtool"), "certtool");
  // A folder of this run's own: runs of the ppc passes may overlap.
  char folder[] = "/tmp/qz_string_print_XXXXXX";
  // mkdtemp writes the final name over the X's, so folder has to be a writable array.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = std::string(folder) + "/";
  std::string key = dir + "k.pem";
  ASSERT_EQ(std::system(("certtool --generate-privkey --key-type ecdsa --outfile " + key +
                         " > /dev/null 2>&1").c_str()), 0);
  // Template values (certtool's template reader takes \" for a quote).
  const char* values[] = {"a,b",   "#ab",  " lead", "trail ", "q\\\"uote", "x+y",
                          "<>;",   "in ner", "=eq",  "caf\xC3\xA9", "mid#dle", "two  spaces", "#"};
  for (const char* value : values) {
    std::string tmpl = dir + "v.tmpl";
    FILE* t = std::fopen(tmpl.c_str(), "w");
    ASSERT_NE(t, nullptr);
    std::fprintf(t, "cn = \"%s\"\nserial = 1\nexpiration_days = 1\n", value);
    std::fclose(t);
    std::string cert = dir + "v.der";
    // Each value gets a certificate of its own; the key is made once and shared.
    ASSERT_EQ(std::system(("certtool --generate-self-signed --load-privkey " + key +
                           " --template " + tmpl + " --outder --outfile " + cert +
                           " > /dev/null 2>&1").c_str()), 0);
    std::string info = run("certtool -i --inder --infile " + cert + " 2>/dev/null");
    size_t at = info.find("Subject: CN=");
    ASSERT_NE(at, std::string::npos) << value;
    size_t end = info.find('\n', at);
    // "Subject: CN=" is 12 characters long, so this takes the rest of the line. It holds the name
    // alone, as the template sets no other subject field.
    std::string theirs = info.substr(at + 12, end - at - 12);
    bytes der = read_file(cert);
    int type = 0;
    bytes content;
    ASSERT_TRUE(common_name(der, &type, &content)) << value;
    // Both sides start from the same DER value, so a difference can come from the escaping alone.
    // UTF8_CONVERT is needed for the accented value, which would otherwise print as the single
    // byte E9 instead of C3 A9.
    auto [ours, result] = print(type, content, esc_2253 | ASN1_STRFLGS_UTF8_CONVERT);
    // A lone '#' is both first and last character: only the rule for the
    // last one applies here, GnuTLS escapes it as a first one.
    if (std::string(value) == "#") {
      EXPECT_EQ(ours, "#");
      EXPECT_EQ(theirs, "\\#");
      continue;
    }
    EXPECT_EQ(ours, theirs) << value;
  }
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
