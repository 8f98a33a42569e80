// Serverinfo buffers and PEM files: validation, the version-2 layout the
// slot keeps, the extensions registered, and the lookup of the server's
// callbacks.
#include <string>
#include <vector>

#include "ssl/ssl_load_local.h"
#include "tests/ssl/load/load_fixture.h"
#include "tolvane/pem.h"

namespace load_test {
namespace {

using bytes = std::vector<unsigned char>;

// The length is passed along because the records contain zero bytes, at which a plain C string
// would end.
std::string stored(const CERT_PKEY& slot) {
  return std::string(reinterpret_cast<const char*>(slot.serverinfo), slot.serverinfo_length);
}

std::string text(const bytes& b) { return std::string(b.begin(), b.end()); }

// The buffer has to divide into whole records with nothing left over, and an empty buffer is
// refused too.
TEST(ServerinfoBuffer, WholeRecordsOnly) {
  struct row {
    unsigned int version;
    bytes data;
    int valid;
  };
  // A version-1 record is a 2-byte type, a 2-byte length and the data, high byte first: 00 12 00
  // 03 'a' 'b' 'c' is type 18 with 3 bytes. With 'b' last the data is one byte short, and with 'd'
  // added one byte is left that cannot be a header. Version 2 puts a 4-byte context before the
  // type, so its header takes 8 bytes.
  const row rows[] = {
      {SSL_SERVERINFOV1, {0x00, 0x12, 0x00, 0x03, 'a', 'b', 'c'}, 1},
      {SSL_SERVERINFOV1, {0x00, 0x12, 0x00, 0x03, 'a', 'b'}, 0},
      {SSL_SERVERINFOV1, {0x00, 0x12, 0x00, 0x03, 'a', 'b', 'c', 'd'}, 0},
      {SSL_SERVERINFOV1, {0x00, 0x12, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 'z'}, 1},
      {SSL_SERVERINFOV1, {0x00, 0x12, 0x00}, 0},
      {SSL_SERVERINFOV1, {}, 0},
      {SSL_SERVERINFOV2, {0x00, 0x00, 0x01, 0xd0, 0x00, 0x12, 0x00, 0x01, 'a'}, 1},
      {SSL_SERVERINFOV2, {0x00, 0x00, 0x01, 0xd0, 0x00, 0x12, 0x00, 0x02, 'a'}, 0},
      {SSL_SERVERINFOV2, {0x00, 0x00, 0x01}, 0},
      {SSL_SERVERINFOV2, {0x00, 0x00, 0x01, 0xd0, 0x00, 0x12}, 0},
      // A version-1 record read as version 2 lacks its data.
      {SSL_SERVERINFOV2, {0x00, 0x12, 0x00, 0x03, 'a', 'b', 'c'}, 0},
      {3, {0x00, 0x12, 0x00, 0x00}, 0},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    const row& r = rows[i];
    EXPECT_EQ(serverinfo_process_buffer(r.version, r.data.data(), r.data.size(), nullptr), r.valid);
  }
  EXPECT_EQ(serverinfo_process_buffer(SSL_SERVERINFOV1, nullptr, 4, nullptr), 0);
}

TEST(ServerinfoBuffer, FindExtensionWalksVersion2Records) {
  // The first record fills bytes 0 to 8 and has type 18 with one data byte. The second fills bytes
  // 9 to 16 and has type 1000 (03 e8) with no data.
  const bytes info = {0, 0, 0x01, 0xd0, 0x00, 0x12, 0x00, 0x01, 'a',
                      0, 0, 0x00, 0x80, 0x03, 0xe8, 0x00, 0x00};
  const unsigned char* data = nullptr;
  std::size_t len = 99;
  EXPECT_EQ(serverinfo_find_extension(info.data(), info.size(), 18, &data, &len), 1);
  // The result points into the buffer itself, just past the header of 4 + 2 + 2 = 8 bytes, so it
  // is valid only as long as the buffer is.
  EXPECT_EQ(data, info.data() + 8);
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(serverinfo_find_extension(info.data(), info.size(), 1000, &data, &len), 1);
  EXPECT_EQ(len, 0u);
  // Type 19 is absent from a well-formed buffer, which gives 0. The calls below give -1, the
  // answer for a buffer that is empty, null or malformed.
  EXPECT_EQ(serverinfo_find_extension(info.data(), info.size(), 19, &data, &len), 0);
  // Without its last byte the buffer has 16 bytes. The first record uses 9, and the 7 that remain
  // are too few for a header.
  EXPECT_EQ(serverinfo_find_extension(info.data(), info.size() - 1, 19, &data, &len), -1);
  EXPECT_EQ(serverinfo_find_extension(info.data(), 5, 18, &data, &len), -1);
  EXPECT_EQ(serverinfo_find_extension(info.data(), 0, 18, &data, &len), -1);
  EXPECT_EQ(serverinfo_find_extension(nullptr, 9, 18, &data, &len), -1);
}

class ServerinfoTest : public LoadTest {
 protected:
  // Reads the current slot anew on each call. A new context has one before any certificate is
  // installed, which the tests without a certificate rely on.
  CERT_PKEY& current() { return *ctx_->cert->key; }
};

TEST_F(ServerinfoTest, Version1IsStoredWithTheSyntheticContext) {
  x509_ptr cert = certtool_cert("ecdsa");
  ASSERT_EQ(SSL_CTX_use_certificate(ctx_.get(), cert.get()), 1);
  // Two records, type 18 with "abc" and type 1000 with no data, 11 bytes in all. The stored form
  // puts 00 00 01 d0 before each of them, which makes 19 bytes.
  const bytes v1 = {0x00, 0x12, 0x00, 0x03, 'a', 'b', 'c', 0x03, 0xe8, 0x00, 0x00};
  ASSERT_EQ(SSL_CTX_use_serverinfo(ctx_.get(), v1.data(), v1.size()), 1);
  EXPECT_EQ(stored(ctx_slot(SSL_PKEY_ECC)),
            text({0, 0, 0x01, 0xd0, 0x00, 0x12, 0x00, 0x03, 'a', 'b', 'c', 0, 0, 0x01, 0xd0, 0x03,
                  0xe8, 0x00, 0x00}));

  // Version 2 is kept as given, replacing what the slot had; a type
  // registered already makes the buffer invalid, after it was stored.
  const bytes v2 = {0x00, 0x00, 0x04, 0x80, 0x07, 0xd0, 0x00, 0x01, 'x'};
  ASSERT_EQ(SSL_CTX_use_serverinfo_ex(ctx_.get(), SSL_SERVERINFOV2, v2.data(), v2.size()), 1);
  EXPECT_EQ(stored(current()), text(v2));
  // The bytes are the same as in the call before, so the layout is valid and the failure comes
  // from registering type 2000 (07 d0) a second time.
  EXPECT_EQ(SSL_CTX_use_serverinfo_ex(ctx_.get(), SSL_SERVERINFOV2, v2.data(), v2.size()), 0);
  EXPECT_TRUE(raised(SSL_F_SSL_CTX_USE_SERVERINFO_EX, SSL_R_INVALID_SERVERINFO_DATA));
  EXPECT_EQ(stored(current()), text(v2));
}

TEST_F(ServerinfoTest, RefusedBuffersAndRegistrations) {
  const bytes short_v1 = {0x00, 0x12, 0x00, 0x03, 'a', 'b'};
  EXPECT_EQ(SSL_CTX_use_serverinfo(ctx_.get(), short_v1.data(), short_v1.size()), 0);
  EXPECT_TRUE(raised(SSL_F_SSL_CTX_USE_SERVERINFO_EX, SSL_R_INVALID_SERVERINFO_DATA));
  // The record announces 3 bytes and brings 2. The layout is checked before anything is stored, so
  // the slot stays empty.
  EXPECT_EQ(current().serverinfo, nullptr);
  // A length of zero is reported as a missing parameter and not as bad data, though the pointer is
  // valid.
  EXPECT_EQ(SSL_CTX_use_serverinfo(ctx_.get(), short_v1.data(), 0), 0);
  EXPECT_TRUE(raised(SSL_F_SSL_CTX_USE_SERVERINFO_EX, ERR_R_PASSED_NULL_PARAMETER));
  EXPECT_EQ(SSL_CTX_use_serverinfo_ex(nullptr, SSL_SERVERINFOV1, short_v1.data(), 4), 0);
  EXPECT_TRUE(raised(SSL_F_SSL_CTX_USE_SERVERINFO_EX, ERR_R_PASSED_NULL_PARAMETER));

  // The library handles server_name (0) itself.
  const bytes own_type = {0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(SSL_CTX_use_serverinfo(ctx_.get(), own_type.data(), own_type.size()), 0);
  EXPECT_TRUE(raised(SSL_F_SSL_CTX_USE_SERVERINFO_EX, SSL_R_INVALID_SERVERINFO_DATA));
  // The same type twice in one buffer.
  const bytes twice = {0x03, 0xe8, 0x00, 0x00, 0x03, 0xe8, 0x00, 0x00};
  // Both records are whole, so it is the registration of type 1000 that refuses the buffer and not
  // the check of its layout.
  EXPECT_EQ(SSL_CTX_use_serverinfo(ctx_.get(), twice.data(), twice.size()), 0);
}

// The two records differ in context and so in role: type 1000 with context 0x1d0 is registered for
// the server alone, as a version-1 record would be, and type 1001 with context 0x480 for both
// ends.
TEST_F(ServerinfoTest, Context0x1d0RegistersLikeVersion1) {
  const bytes info = {0, 0, 0x01, 0xd0, 0x03, 0xe8, 0x00, 0x00,
                      0, 0, 0x04, 0x80, 0x03, 0xe9, 0x00, 0x00};
  ASSERT_EQ(SSL_CTX_use_serverinfo_ex(ctx_.get(), SSL_SERVERINFOV2, info.data(), info.size()), 1);
  const custom_ext_methods* exts = &ctx_->cert->custext;
  const custom_ext_method* legacy = custom_ext_find(exts, ENDPOINT_SERVER, 1000, nullptr);
  ASSERT_NE(legacy, nullptr);
  EXPECT_EQ(legacy->role, ENDPOINT_SERVER);
  EXPECT_EQ(legacy->context, ssl_serverinfov1_context);
  // The lookup asks for the server's role and still finds an entry registered for both ends.
  const custom_ext_method* other = custom_ext_find(exts, ENDPOINT_SERVER, 1001, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->role, ENDPOINT_BOTH);
  EXPECT_EQ(other->context, 0x480u);
}

// One PEM block of the name and payload.
std::string pem_block(const std::string& name, const bytes& payload) {
  BIO* out = BIO_new(BIO_s_mem());
  EXPECT_GT(PEM_write_bio(out, name.c_str(), "", payload.data(), static_cast<long>(payload.size())),
            0);
  char* p = nullptr;
  // The pointer leads into the BIO's own memory, so the text is copied into a string before the
  // BIO is freed.
  const long n = BIO_get_mem_data(out, &p);
  std::string block(p, static_cast<std::size_t>(n));
  BIO_free(out);
  return block;
}

TEST_F(ServerinfoTest, FileOfBothVersionsBecomesOneVersion2Buffer) {
  // The start of a block's name decides how its payload is read. The version-1 block of 6 bytes
  // gains a 4-byte context and the version-2 block of 8 bytes is taken as it is, so 10 + 8 = 18
  // bytes are stored, in file order.
  put("info.pem", pem_block("SERVERINFO FOR SCT", {0x00, 0x12, 0x00, 0x02, 'h', 'i'}) +
                      pem_block("SERVERINFOV2 FOR X", {0, 0, 0x04, 0x80, 0x07, 0xd0, 0, 0}));
  ASSERT_EQ(SSL_CTX_use_serverinfo_file(ctx_.get(), "QZLOAD:info.pem"), 1);
  EXPECT_EQ(stored(current()), text({0, 0, 0x01, 0xd0, 0x00, 0x12, 0x00, 0x02, 'h', 'i', 0, 0, 0x04,
                                     0x80, 0x07, 0xd0, 0, 0}));
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(ServerinfoTest, FileFailuresLeaveTheSlotAlone) {
  const std::string good = pem_block("SERVERINFO FOR A", {0x03, 0xe8, 0x00, 0x00});
  std::string damaged = pem_block("SERVERINFO FOR B", {0x03, 0xe9, 0x00, 0x01, 'x'});
  // The blocks have no header lines, so the character after the first line break is the first of
  // the base64 body, and an asterisk there makes it undecodable.
  damaged[damaged.find('\n') + 1] = '*';
  struct row {
    std::string file;
    int reason;
  };
  // "SERVERINFO FO" has 13 characters, fewer than the 15 of "SERVERINFO FOR " with its final
  // space. "SERVERINFOV2 FO" has 15, enough for that prefix but not for the 17 of the version-2
  // one. "CERTIFICATE FOR AB" has 18, enough for both, so it is its prefix that is wrong. The
  // bad-data rows have good names and payloads that are no whole record.
  const row rows[] = {
      {pem_block("SERVERINFO FO", {0x03, 0xe8, 0x00, 0x00}), SSL_R_PEM_NAME_TOO_SHORT},
      {pem_block("SERVERINFOV2 FO", {0, 0, 1, 0xd0, 0x03, 0xe8, 0x00, 0x00}),
       SSL_R_PEM_NAME_TOO_SHORT},
      {pem_block("CERTIFICATE FOR AB", {0x03, 0xe8, 0x00, 0x00}), SSL_R_PEM_NAME_BAD_PREFIX},
      {pem_block("SERVERINFO FOR A", {0x03, 0xe8, 0x00, 0x01}), SSL_R_BAD_DATA},
      {pem_block("SERVERINFO FOR A", {0x03, 0xe8, 0x00}), SSL_R_BAD_DATA},
      {pem_block("SERVERINFOV2 FOR A", {0x03, 0xe8, 0x00, 0x00}), SSL_R_BAD_DATA},
      {good + pem_block("SERVERINFOV2 FOR A", {0, 0, 1, 0xd0, 0x03, 0xe8, 0x00, 0x02, 'x'}),
       SSL_R_BAD_DATA},
      {"", SSL_R_NO_PEM_EXTENSIONS},
      {"no blocks here\n", SSL_R_NO_PEM_EXTENSIONS},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    // Every row writes over the same file, so a row sees nothing of the one before.
    put("info.pem", rows[i].file);
    EXPECT_EQ(SSL_CTX_use_serverinfo_file(ctx_.get(), "QZLOAD:info.pem"), 0);
    EXPECT_TRUE(raised(SSL_F_SSL_CTX_USE_SERVERINFO_FILE, rows[i].reason));
    ERR_clear_error();
  }
  // A damaged block after a good one fails too: no partial buffer.
  put("info.pem", good + damaged);
  EXPECT_EQ(SSL_CTX_use_serverinfo_file(ctx_.get(), "QZLOAD:info.pem"), 0);
  // The decoding error stays the PEM library's own, so its library is compared here in place of a
  // call to raised().
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_PEM);
  ERR_clear_error();
  // This covers all the files above, including the two in which a good block came first.
  EXPECT_EQ(current().serverinfo, nullptr);

  EXPECT_EQ(SSL_CTX_use_serverinfo_file(ctx_.get(), "QZLOAD:absent"), 0);
  EXPECT_TRUE(raised(SSL_F_SSL_CTX_USE_SERVERINFO_FILE, ERR_R_SYS_LIB));
  EXPECT_EQ(SSL_CTX_use_serverinfo_file(ctx_.get(), nullptr), 0);
  EXPECT_TRUE(raised(SSL_F_SSL_CTX_USE_SERVERINFO_FILE, ERR_R_PASSED_NULL_PARAMETER));
}

}  // namespace
}  // namespace load_test
