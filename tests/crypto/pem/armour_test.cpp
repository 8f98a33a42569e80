// PEM armour: the reader's line rules over a table of edge cases, RFC
// 7468's examples, a file of several blocks walked to its end, the writer's
// line layout, and our blocks read by certtool.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "crypto/pem/pem_test_util.h"
#include "crypto/x509/certtool_pki.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/x509.h"

namespace {

using namespace pem_test;

// Reads PEM text from memory streams and compares each block's name, header, body and newest
// error-queue entry with expected values, then checks the writer in the other direction. Most
// tests build a text, wrap it with reader(), take blocks off it with read_block(), and either
// compare fields or look at the queue. That queue is state shared by consecutive reads, so loops
// that expect particular errors clear it between rounds. The last test hands written blocks to
// certtool as an independent reader.
class PemArmourTest : public qz_test::OpenerTest {
 protected:
  // Reads that fail on purpose leave entries in the queue, so it is emptied before the base
  // class's teardown runs.
  void TearDown() override {
    ERR_clear_error();
    OpenerTest::TearDown();
  }
};

const std::string body64(64, 'A');  // 48 zero bytes
// 68 is a multiple of four, so this is well-formed base64 for 51 zero bytes. Its length alone can
// make the reader refuse it.
const std::string body66(68, 'A');  // a line of 68 characters

// One row of the reader table, filled by position, so the field order must match the rows in
// read_cases(). Rows that succeed leave func and reason at 0, and rows that fail leave the three
// strings empty.
struct read_case {
  const char* what;
  std::string text;
  unsigned int flags;
  bool ok;
  std::string name;     // when ok
  std::string header;   // when ok
  std::string data;     // when ok
  int func;             // when not ok: the newest entry, or 0 for none
  // The test branches on this field and not on func: 0 in a failing row means the read must fail
  // with the queue still empty.
  int reason;
};

// Pairs of rows differ in one thing, so a change of rule shows up as one row flipping. The same
// blanks after a begin line pass with PEM_FLAG_COMPATIBLE and give "no start line" without it. A
// 68-character body line is refused after a header, while 76-character lines pass without one.
std::vector<read_case> read_cases() {
  const std::string hello = "SGVsbG8=\n";
  // Two header lines without the empty line that ends a header; each row adds that "\n" itself,
  // leaves it out or doubles it. The row that succeeds still expects "Hello", because at this
  // level the encryption claim is only header text and the body is not decrypted.
  const std::string proc = "Proc-Type: 4,ENCRYPTED\nDEK-Info: DES-CBC,0011223344556677\n";
  // 300 characters are 75 groups of four, hence the 225 zero bytes its row expects. Two lines of
  // 76 characters give 2 * 57 = 114 in the same way.
  const std::string long_line(300, 'A');
  // "X-Note: " is 8 characters, and 8 + 246 = 254. Its row puts two newlines after it: the first
  // only closes the long line, the second is the empty line that ends the header. The expected
  // header therefore keeps exactly one newline.
  const std::string long_header = "X-Note: " + std::string(246, 'a');  // 254 characters
  return {
      {"text and other garbage before the block", "junk\n\n-----BEGIN X-----\n" + hello + "-----END X-----\n",
       0, true, "X", "", "Hello", 0, 0},
      {"no begin line", "nothing here\n-----END X-----\n", 0, false, "", "", "", PEM_F_GET_NAME,
       PEM_R_NO_START_LINE},
      {"blanks and CR LF after the begin line, compatible",
       "-----BEGIN CERTIFICATE-----   \r\n" + hello + "-----END CERTIFICATE-----\r\n", PEM_FLAG_COMPATIBLE, true,
       "CERTIFICATE", "", "Hello", 0, 0},
      {"blanks after the begin line, default mode",
       "-----BEGIN CERTIFICATE-----   \r\n" + hello + "-----END CERTIFICATE-----\r\n", 0, false, "", "", "",
       PEM_F_GET_NAME, PEM_R_NO_START_LINE},
      {"CR LF in the default mode", "-----BEGIN X-----\r\nSGVsbG8=\r\n-----END X-----\r\n", 0, true, "X", "",
       "Hello", 0, 0},
      {"CR LF under ONLY_B64", "-----BEGIN X-----\r\nSGVsbG8=\r\n-----END X-----\r\n", PEM_FLAG_ONLY_B64, true,
       "X", "", "Hello", 0, 0},
      {"ONLY_B64 cuts a body line at its first other byte",
       "-----BEGIN X-----\nSGVsbG8= trailing words\n-----END X-----\n", PEM_FLAG_ONLY_B64, true, "X", "", "Hello",
       0, 0},
      {"an end line naming another block", "-----BEGIN CERTIFICATE-----\n" + hello + "-----END X509 CRL-----\n",
       0, false, "", "", "", PEM_F_GET_HEADER_AND_DATA, PEM_R_BAD_END_LINE},
      {"no end line", "-----BEGIN X-----\n" + hello, 0, false, "", "", "", PEM_F_GET_HEADER_AND_DATA,
       PEM_R_BAD_END_LINE},
      {"a header and its empty line", "-----BEGIN X-----\n" + proc + "\n" + hello + "-----END X-----\n", 0, true,
       "X", proc, "Hello", 0, 0},
      {"a header without its empty line", "-----BEGIN X-----\n" + proc + hello + "-----END X-----\n", 0, false,
       "", "", "", 0, 0},
      {"two empty lines after a header", "-----BEGIN X-----\n" + proc + "\n\n" + hello + "-----END X-----\n", 0,
       false, "", "", "", PEM_F_GET_HEADER_AND_DATA, PEM_R_BAD_END_LINE},
      {"a body line over 64 characters after a header",
       "-----BEGIN X-----\n" + proc + "\n" + body66 + "\n-----END X-----\n", 0, false, "", "", "", 0, 0},
      {"a short body line before another after a header",
       "-----BEGIN X-----\n" + proc + "\nSGVs\n" + body64 + "\n-----END X-----\n", 0, false, "", "", "",
       PEM_F_GET_HEADER_AND_DATA, PEM_R_BAD_END_LINE},
      {"76-character lines without a header",
       "-----BEGIN X-----\n" + std::string(76, 'A') + "\n" + std::string(76, 'A') + "\n-----END X-----\n", 0,
       true, "X", "", std::string(114, '\0'), 0, 0},
      {"a 300-character line read in two parts", "-----BEGIN X-----\n" + long_line + "\n-----END X-----\n", 0,
       true, "X", "", std::string(225, '\0'), 0, 0},
      {"the newline after a 254-character header part is no empty line",
       "-----BEGIN X-----\n" + long_header + "\n\n" + hello + "-----END X-----\n", 0, true, "X",
       long_header.substr(0, 254) + "\n", "Hello", 0, 0},
      {"a body that decodes to nothing", "-----BEGIN X-----\n-----END X-----\n", 0, false, "", "", "", 0, 0},
      {"bad base64", "-----BEGIN X-----\nSGV*bG8=\n-----END X-----\n", 0, false, "", "", "", PEM_F_PEM_READ_BIO_EX,
       PEM_R_BAD_BASE64_DECODE},
      {"compatible and ONLY_B64 together", "-----BEGIN X-----\n" + hello + "-----END X-----\n",
       PEM_FLAG_COMPATIBLE | PEM_FLAG_ONLY_B64, false, "", "", "", PEM_F_PEM_READ_BIO_EX, ERR_R_BUF_LIB},
      {"secure buffers", "-----BEGIN X-----\n" + hello + "-----END X-----\n",
       PEM_FLAG_SECURE | PEM_FLAG_COMPATIBLE, true, "X", "", "Hello", 0, 0},
  };
}

TEST_F(PemArmourTest, LineRulesOverTheEdgeCases) {
  for (const read_case& c : read_cases()) {
    SCOPED_TRACE(c.what);
    // A row with reason 0 demands an empty queue, so an entry left by the row before would fail
    // it.
    ERR_clear_error();
    bio_ptr in = reader(c.text);
    const block b = read_block(in.get(), c.flags);
    // A mismatch here stops the whole table, since the checks below only make sense once the
    // outcome is the expected one.
    ASSERT_EQ(b.ok, c.ok ? 1 : 0);
    if (c.ok) {
      EXPECT_EQ(b.name, c.name);
      EXPECT_EQ(b.header, c.header);
      EXPECT_EQ(b.data, c.data);
      continue;
    }
    const unsigned long e = ERR_peek_last_error();
    // ERR_peek_last_error() gives 0 for an empty queue, so this tells a silent failure from one
    // that raised an entry.
    if (c.reason == 0) {
      EXPECT_EQ(e, 0u) << "no entry";
    } else {
      // The library part must be PEM even in the row whose reason is the general ERR_R_BUF_LIB.
      EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_PEM);
      EXPECT_EQ(ERR_GET_FUNC(e), c.func);
      EXPECT_EQ(ERR_GET_REASON(e), c.reason);
    }
  }
}

TEST_F(PemArmourTest, TextsOfTheLibrary) {
  // The texts have to be registered before the lookups. Each lookup packs only the parts it needs
  // and leaves the others 0.
  ERR_load_PEM_strings();
  EXPECT_STREQ(ERR_lib_error_string(ERR_PACK(ERR_LIB_PEM, 0, 0)), "PEM routines");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_PEM, PEM_F_GET_NAME, 0)), "get_name");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_PEM, 0, PEM_R_NO_START_LINE)), "no start line");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_PEM, 0, PEM_R_UNEXPECTED_DEK_IV)), "unexpected dek iv");
}

// The byte count a DER object claims in its header.
size_t der_size(const std::string& der) {
  // Tag and first length byte are the least a header can have; a shorter input claims nothing.
  if (der.size() < 2) return 0;
  // Plain char may be signed. Without the cast a byte such as 0x82 could turn negative and pass
  // for a short length below.
  const auto first = static_cast<unsigned char>(der[1]);
  // Short form: the byte is the content length itself, so 30 05 gives 2 + 5 = 7.
  if (first < 0x80) return 2 + first;
  size_t n = 0;
  const size_t count = first & 0x7f;
  // Long form: the low seven bits of the first length byte say how many big-endian length bytes
  // follow. For 30 82 01 0A, count is 2, n becomes 0x010A = 266 and the result is 2 + 2 + 266 =
  // 270. The second loop condition keeps a truncated object from being read past its end.
  for (size_t i = 0; i < count && 2 + i < der.size(); ++i) n = n << 8 | static_cast<unsigned char>(der[2 + i]);
  return 2 + count + n;
}

TEST_F(PemArmourTest, ReadsTheExamplesOfRfc7468) {
  // The second column is the label exactly as the begin line has it. Older spellings such as "X509
  // CERTIFICATE" are expected back unchanged, since read_block() reports names and does not map
  // them to types.
  const std::vector<std::pair<std::string, std::string>> figures = {
      {"5.1-fig06-certificate.pem", "CERTIFICATE"},
      {"5.2-fig07-certificate-with-explanatory-text.pem", "CERTIFICATE"},
      {"6-fig08-crl.pem", "X509 CRL"},
      {"7-fig09-pkcs10-request.pem", "CERTIFICATE REQUEST"},
      {"8-fig10-pkcs7.pem", "PKCS7"},
      {"9-fig11-cms.pem", "CMS"},
      {"10-fig12-pkcs8-private-key.pem", "PRIVATE KEY"},
      {"11-fig13-pkcs8-encrypted-private-key.pem", "ENCRYPTED PRIVATE KEY"},
      {"12-fig14-attribute-certificate.pem", "ATTRIBUTE CERTIFICATE"},
      {"13-fig15-public-key.pem", "PUBLIC KEY"},
      {"appA-fig16-nonstandard-x509-certificate-label.pem", "X509 CERTIFICATE"},
      {"appA-fig17-nonstandard-x.509-certificate-label.pem", "X.509 CERTIFICATE"},
      {"appA-fig18-nonstandard-new-certificate-request-label.pem", "NEW CERTIFICATE REQUEST"},
  };
  for (const auto& [file, label] : figures) {
    SCOPED_TRACE(file);
    const std::string text = qz_test::read_file("pki/rfc/rfc7468/" + file);
    // A braced list needs one element type, hence unsigned{} around the macros beside 0u. Each
    // mode gets a new reader, because reading uses up the stream.
    for (unsigned int flags : {0u, unsigned{PEM_FLAG_COMPATIBLE}, unsigned{PEM_FLAG_ONLY_B64}}) {
      bio_ptr in = reader(text);
      const block b = read_block(in.get(), flags);
      ASSERT_EQ(b.ok, 1);
      EXPECT_EQ(b.name, label);
      EXPECT_EQ(b.header, "");
      // Must stay an ASSERT, as the next check indexes the first byte.
      ASSERT_FALSE(b.data.empty());
      // 0x30 is the DER tag of a SEQUENCE, the outer type expected of every figure.
      EXPECT_EQ(b.data[0], '\x30');
      // Comparing the claimed size with the decoded size catches bytes lost or added at the end of
      // the body, which the tag check would miss.
      EXPECT_EQ(der_size(b.data), b.data.size());
      // Each figure holds a single block, so a second read on the same stream must run into its
      // end and not find another begin line in the surrounding text.
      EXPECT_EQ(read_block(in.get(), flags).ok, 0);
      EXPECT_EQ(newest_reason(), PEM_R_NO_START_LINE);
      // Without this, the entry from this round would still be there to satisfy the next round's
      // check of the reason.
      ERR_clear_error();
    }
  }
  // The typed readers take their figures, the older label included.
  bio_ptr cert = reader(qz_test::read_file("pki/rfc/rfc7468/appA-fig16-nonstandard-x509-certificate-label.pem"));
  X509* x = PEM_read_bio_X509(cert.get(), nullptr, nullptr, nullptr);
  EXPECT_NE(x, nullptr);
  X509_free(x);
  bio_ptr p8 = reader(qz_test::read_file("pki/rfc/rfc7468/11-fig13-pkcs8-encrypted-private-key.pem"));
  // An X509_SIG holds the key still encrypted, so parsing it needs neither a callback nor a pass
  // phrase.
  X509_SIG* sig = PEM_read_bio_PKCS8(p8.get(), nullptr, nullptr, nullptr);
  EXPECT_NE(sig, nullptr);
  X509_SIG_free(sig);
}

// Several blocks with text between them come one by one, and the stream
// ends in "no start line".
TEST_F(PemArmourTest, WalksAFileOfSeveralBlocksToItsEnd) {
  const std::vector<std::string> files = {"5.2-fig07-certificate-with-explanatory-text.pem", "6-fig08-crl.pem",
                                          "7-fig09-pkcs10-request.pem", "10-fig12-pkcs8-private-key.pem",
                                          "13-fig15-public-key.pem"};
  std::string text = "A bundle of examples.\r\n\r\n";
  // The leading "\n" puts the filler on a line of its own even if a file lacks a final newline.
  for (const std::string& f : files) text += qz_test::read_file("pki/rfc/rfc7468/" + f) + "\nbetween blocks\n";
  bio_ptr in = reader(text);
  std::vector<std::string> names;
  // Any failed read ends the loop, a damaged block included. The two checks after it tell the
  // cases apart: all five names must have come, and the newest reason must be the one for the end
  // of the stream.
  for (;;) {
    const block b = read_block(in.get());
    if (!b.ok) break;
    names.push_back(b.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"CERTIFICATE", "X509 CRL", "CERTIFICATE REQUEST", "PRIVATE KEY",
                                             "PUBLIC KEY"}));
  EXPECT_EQ(newest_reason(), PEM_R_NO_START_LINE);
}

TEST_F(PemArmourTest, WriterLayout) {
  // One buffer serves both writes: 48 bytes fill a 64-character line exactly, and the 49th spills
  // into a second line.
  const std::string data(49, 'x');
  bio_ptr one = writer();
  // The return value counts body characters with their newlines and leaves out the begin and end
  // lines: 64 + 1 = 65.
  EXPECT_EQ(PEM_write_bio(one.get(), "X", "", reinterpret_cast<const unsigned char*>(data.data()), 48), 65);
  std::string line;
  // "eHh4" is "xxx" in base64, so 16 copies stand for 48 bytes.
  for (int i = 0; i < 16; ++i) line += "eHh4";
  EXPECT_EQ(written(one.get()), "-----BEGIN X-----\n" + line + "\n-----END X-----\n");

  bio_ptr two = writer();
  // The extra byte adds "eA==" and a newline, so 65 + 5 = 70.
  EXPECT_EQ(PEM_write_bio(two.get(), "X", "", reinterpret_cast<const unsigned char*>(data.data()), 49), 70);
  EXPECT_EQ(written(two.get()), "-----BEGIN X-----\n" + line + "\neA==\n-----END X-----\n");

  const char header[] = "Proc-Type: 4,ENCRYPTED\nDEK-Info: DES-CBC,0011223344556677\n";
  bio_ptr with_header = writer();
  EXPECT_GT(PEM_write_bio(with_header.get(), "X", header, reinterpret_cast<const unsigned char*>("Hello"), 5), 0);
  bio_ptr back = reader(written(with_header.get()));
  const block b = read_block(back.get());
  // Equality here includes the header's last newline but no second one: the empty line separating
  // header from body belongs to the armour and is not returned.
  EXPECT_EQ(b.header, header);
  EXPECT_EQ(b.data, "Hello");

  // An empty body: both lines are written, and the call fails.
  bio_ptr empty = writer();
  // Callers have to go by the return value, since the output already looks like a block. The
  // reader refuses this same text in the row "a body that decodes to nothing".
  EXPECT_EQ(PEM_write_bio(empty.get(), "X", "", reinterpret_cast<const unsigned char*>(""), 0), 0);
  EXPECT_EQ(written(empty.get()), "-----BEGIN X-----\n-----END X-----\n");
  EXPECT_EQ(ERR_GET_FUNC(ERR_peek_last_error()), PEM_F_PEM_WRITE_BIO);
  EXPECT_EQ(newest_reason(), ERR_R_BUF_LIB);
}

// Large bodies go through the writer in chunks and come back whole.
TEST_F(PemArmourTest, LargeBodiesRoundTrip) {
  std::string data;
  // 7 and 256 share no factor, so the low byte runs through all 256 values before repeating. Zero
  // bytes and bytes above 0x7f are thus all in the body.
  for (int i = 0; i < 20000; ++i) data.push_back(static_cast<char>(i * 7));
  bio_ptr out = writer();
  ASSERT_GT(PEM_write_bio(out.get(), "BIG", "", reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<long>(data.size())),
            0);
  for (unsigned int flags : {0u, unsigned{PEM_FLAG_COMPATIBLE}, unsigned{PEM_FLAG_ONLY_B64}}) {
    // The output is taken from the same writer in every round, so the loop relies on written()
    // giving the whole text each time.
    bio_ptr in = reader(written(out.get()));
    const block b = read_block(in.get(), flags);
    EXPECT_EQ(b.data.size(), data.size());
    // A plain truth check keeps 20000 binary bytes out of the failure message; the size check
    // before it gives the readable hint.
    EXPECT_TRUE(b.data == data);
  }
}

// Our certificate, CRL and request blocks as certtool reads them.
TEST_F(PemArmourTest, CerttoolReadsOurBlocks) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("certtool"), "certtool");
  const qz_test::certtool_set set = qz_test::certtool_pki("rsa");
  ASSERT_FALSE(set.dir.empty());
  const auto ca = qz_test::certtool_file(set.dir + "/ca.der");
  // The d2i functions move the pointer past what they parsed, so they get p and not the buffer's
  // own pointer, and p is set anew before each call.
  const unsigned char* p = ca.data();
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(ca.size()));
  p = set.crl.data();
  X509_CRL* crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(set.crl.size()));
  p = set.req.data();
  X509_REQ* req = d2i_X509_REQ(nullptr, &p, static_cast<long>(set.req.size()));
  ASSERT_TRUE(cert != nullptr && crl != nullptr && req != nullptr);
  struct peer_case {
    const char* option;
    // std::function gives the three lambdas, each of its own type, a common type to sit in one
    // table.
    std::function<int(BIO*)> write;
  };
  // The lambdas hold references to cert, crl and req, so these may only be freed after the loop
  // has run.
  const std::vector<peer_case> cases = {
      {"-i", [&](BIO* b) { return PEM_write_bio_X509(b, cert); }},
      {"--crl-info", [&](BIO* b) { return PEM_write_bio_X509_CRL(b, crl); }},
      {"--crq-info", [&](BIO* b) { return PEM_write_bio_X509_REQ(b, req); }},
  };
  for (const peer_case& c : cases) {
    SCOPED_TRACE(c.option);
    bio_ptr out = writer();
    // These typed writers report success as 1, unlike PEM_write_bio(), which returns a length.
    ASSERT_EQ(c.write(out.get()), 1);
    temp_file file(".pem");
    file.write(written(out.get()));
    // Only the result of run() is checked; what certtool prints is not compared.
    EXPECT_EQ(run(std::string("certtool ") + c.option + " --infile " + file.path()), 0);
  }
  X509_free(cert);
  X509_CRL_free(crl);
  X509_REQ_free(req);
}

}  // namespace
