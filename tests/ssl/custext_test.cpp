/*
 * Exercises custom TLS extensions from registration on a context to writing and parsing on a
 * connection. Callbacks record what they receive in the shared object seen and answer with the
 * results set there, so a test sets its answers first, runs a message and then reads the counters.
 * Registrations go on the context before a connection is made, because the connection works on its
 * own copy with its own sent and received flags. Connections run no handshake: the role is
 * assigned directly, and custom_ext_add and custom_ext_parse are called as a message would call
 * them. The later tests cover copying the registrations, including the case where memory runs out.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ssl/cert_local.h"
#include "ssl/statem/custom_ext_local.h"
#include "ssl/wpacket.h"
#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/ssl/ssl_test_support.h"

namespace {

using bytes = std::vector<unsigned char>;
using ssl_test::ctx_ptr;
using ssl_test::ssl_ptr;

// The old-style registration functions take no context argument. This is the value they are
// expected to store in the method's context.
constexpr unsigned int old_style_context = 0x1d0;
constexpr unsigned int client_hello = SSL_EXT_CLIENT_HELLO;
constexpr unsigned int server_hello = SSL_EXT_TLS1_2_SERVER_HELLO;

// What the callbacks saw and what they answer.
struct calls {
  // A negative alert means the callback leaves *al alone; any other value is written there. The
  // results default to 1, so a test only sets what should go differently.
  int adds = 0, frees = 0, parses = 0;
  int add_result = 1, parse_result = 1;
  int alert = -1;
  bytes parsed;
  void* arg = nullptr;
};
// The callbacks are plain functions that reach this object by name. The fixture's SetUp resets it,
// so counts do not carry over between its tests.
calls seen;

// It has static storage because the add callbacks hand out its address, which is still read after
// they have returned.
const unsigned char add_body[] = {0xC0, 0xFF, 0xEE};

// Old form of the add callback, without the context, certificate and chain arguments. It sets the
// output even when add_result declines or fails, so the caller has to go by the return value.
int old_add(SSL*, unsigned int, const unsigned char** out, size_t* outlen, int* al, void* arg) {
  ++seen.adds;
  seen.arg = arg;
  *out = add_body;
  *outlen = sizeof add_body;
  if (seen.alert >= 0) *al = seen.alert;
  return seen.add_result;
}
void old_free(SSL*, unsigned int, const unsigned char* out, void*) {
  // The free callback must get back the very pointer that the add callback handed out, not a copy
  // of the bytes.
  EXPECT_EQ(out, add_body);
  ++seen.frees;
}
int old_parse(SSL*, unsigned int, const unsigned char* in, size_t inlen, int* al, void* arg) {
  ++seen.parses;
  seen.arg = arg;
  // The bytes are copied, since the input is only certain to exist during the call.
  seen.parsed.assign(in, in + inlen);
  if (seen.alert >= 0) *al = seen.alert;
  return seen.parse_result;
}
// New form of the add callback. It ignores its argument and the alert, so tests that check those
// use the old form.
int new_add(SSL*, unsigned int, unsigned int, const unsigned char** out, size_t* outlen, X509*,
            size_t, int*, void*) {
  ++seen.adds;
  *out = add_body;
  *outlen = sizeof add_body;
  return seen.add_result;
}
void new_free(SSL*, unsigned int, unsigned int, const unsigned char*, void*) { ++seen.frees; }
int new_parse(SSL*, unsigned int, unsigned int, const unsigned char*, size_t, X509*, size_t,
              int* al, void*) {
  ++seen.parses;
  if (seen.alert >= 0) *al = seen.alert;
  return seen.parse_result;
}

class CustextTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    qz_test::OpenerTest::SetUp();
    // Must come before a test changes any answer. Assigning a fresh object restores the defaults
    // and clears the counters, the recorded bytes and the argument together.
    seen = calls{};
    ctx.reset(SSL_CTX_new(TLS_method()));
    ASSERT_NE(ctx, nullptr);
  }
  void TearDown() override {
    // The context is released before the base fixture tears down, so it is freed while the base's
    // set-up is still in force.
    ctx.reset();
    qz_test::OpenerTest::TearDown();
  }
  // A connection of either role with a copy of the context's registrations.
  ssl_ptr connection(int server) {
    // The copy is taken here, so extensions registered on the context have to be in place before
    // this call.
    ssl_ptr s(SSL_new(ctx.get()));
    EXPECT_NE(s, nullptr);
    if (s != nullptr) s->server = server;
    return s;
  }
  // The extensions a connection writes into a message of this context.
  bytes written(SSL* s, unsigned int context, int* result) {
    // Runs custom_ext_add over a fresh buffer with no certificate and chain index 0. The return
    // value goes to *result, separate from the bytes, because a failed call may already have
    // written some extensions.
    BUF_MEM* buf = BUF_MEM_new();
    WPACKET pkt;
    EXPECT_EQ(WPACKET_init(&pkt, buf), 1);
    *result = custom_ext_add(s, static_cast<int>(context), &pkt, nullptr, 0, 0x304);
    std::size_t n = 0;
    WPACKET_get_total_written(&pkt, &n);
    // The bytes are copied out before the packet is cleaned up and the buffer freed. Only the n
    // written bytes count, as the buffer itself may be larger.
    bytes out(buf->data, buf->data + n);
    WPACKET_cleanup(&pkt);
    BUF_MEM_free(buf);
    return out;
  }

  // Owned by the fixture. A test may reset it early to check that something outlives the context.
  ctx_ptr ctx;
};

TEST_F(CustextTest, RegistrationRefusesTypesTheLibraryOwnsAndBadCallbacks) {
  struct {
    const char* what;
    unsigned int type, context;
    bool with_add, with_free;
    int result;
  } cases[] = {
      {"server_name is built in", 0, client_hello, true, true, 0},
      {"renegotiation_info is built in", 65281, client_hello, true, true, 0},
      {"SCTs may be registered", 18, client_hello, true, true, 1},
      {"above 16 bits", 65536, client_hello, true, true, 0},
      {"free without add", 1000, client_hello, false, true, 0},
      {"neither callback", 1001, client_hello, false, false, 1},
      {"signature_algorithms_cert is the application's", 50, client_hello, true, false, 1},
      {"cryptopro_bug is the application's", 65000, client_hello, true, false, 1},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so that an error seen after the call can only come from that row.
    ERR_clear_error();
    EXPECT_EQ(SSL_CTX_add_custom_ext(ctx.get(), c.type, c.context, c.with_add ? new_add : nullptr,
                                     c.with_free ? new_free : nullptr, nullptr, new_parse, nullptr),
              c.result)
        << c.what;
    // A refusal is reported by the return value alone: even the rows with result 0 leave the error
    // queue empty.
    EXPECT_EQ(ERR_peek_error(), 0u) << c.what;
  }
  // Four rows expect 1: types 18, 1001, 50 and 65000. Refused rows take no slot, so the first
  // entry is type 18 although it stands third in the table.
  EXPECT_EQ(ctx->cert->custext.meths_count, 4u);
  const custom_ext_method& m = ctx->cert->custext.meths[0];
  EXPECT_EQ(m.ext_type, 18);
  EXPECT_EQ(m.role, ENDPOINT_BOTH);
  EXPECT_EQ(m.context, client_hello);
  EXPECT_EQ(m.ext_flags, 0u);

  // The client's SCTs belong to CT validation once it is on.
  ctx_ptr ct(SSL_CTX_new(TLS_method()));
  // The callback is put straight into the field, which turns CT validation on for this context
  // without going through a setter. The same type is then refused for the ClientHello but accepted
  // for the certificate message.
  ct->ct_validation_callback = [](const CT_POLICY_EVAL_CTX*, const STACK_OF(SCT)*, void*) {
    return 1;
  };
  EXPECT_EQ(SSL_CTX_add_custom_ext(ct.get(), 18, client_hello, nullptr, nullptr, nullptr, nullptr,
                                   nullptr),
            0);
  EXPECT_EQ(SSL_CTX_add_custom_ext(ct.get(), 18, SSL_EXT_TLS1_3_CERTIFICATE, nullptr, nullptr,
                                   nullptr, nullptr, nullptr),
            1);
}

TEST_F(CustextTest, OneRegistrationPerTypeAndRole) {
  SSL_CTX* c = ctx.get();
  EXPECT_EQ(SSL_CTX_add_server_custom_ext(c, 1000, old_add, old_free, nullptr, old_parse, nullptr),
            1);
  EXPECT_EQ(SSL_CTX_add_server_custom_ext(c, 1000, old_add, old_free, nullptr, old_parse, nullptr),
            0);
  // The server's registration does not count as the client's, so the same type can still be added
  // for the other role.
  EXPECT_EQ(SSL_CTX_has_client_custom_extension(c, 1000), 0);
  EXPECT_EQ(SSL_CTX_add_client_custom_ext(c, 1000, old_add, old_free, nullptr, old_parse, nullptr),
            1);
  EXPECT_EQ(SSL_CTX_has_client_custom_extension(c, 1000), 1);
  // A registration for both roles clashes with either single-role entry, so it is refused even
  // though its callbacks differ.
  EXPECT_EQ(SSL_CTX_add_custom_ext(c, 1000, client_hello, new_add, nullptr, nullptr, nullptr,
                                   nullptr),
            0);
  // A registration for both roles takes the type from either.
  EXPECT_EQ(SSL_CTX_add_custom_ext(c, 2000, client_hello, new_add, nullptr, nullptr, nullptr,
                                   nullptr),
            1);
  EXPECT_EQ(SSL_CTX_has_client_custom_extension(c, 2000), 1);
  EXPECT_EQ(SSL_CTX_add_server_custom_ext(c, 2000, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

  const custom_ext_methods& exts = ctx->cert->custext;
  // The accepted calls leave server 1000, client 1000 and the shared 2000, in that order. The
  // three refused ones add nothing.
  ASSERT_EQ(exts.meths_count, 3u);
  EXPECT_EQ(exts.meths[0].context, old_style_context);
  // Starts at a value that is no valid position here, so the 1 checked below must have been
  // written by the lookup.
  std::size_t idx = 9;
  EXPECT_EQ(custom_ext_find(&exts, ENDPOINT_CLIENT, 1000, &idx), &exts.meths[1]);
  EXPECT_EQ(idx, 1u);
  // Searching for both roles matches an entry of either role, and the first in the array wins: the
  // server's at 0, not the client's at 1.
  EXPECT_EQ(custom_ext_find(&exts, ENDPOINT_BOTH, 1000, nullptr), &exts.meths[0]);
  // The reverse holds as well: a search for one role finds an entry registered for both.
  EXPECT_EQ(custom_ext_find(&exts, ENDPOINT_SERVER, 2000, nullptr), &exts.meths[2]);
  EXPECT_EQ(custom_ext_find(&exts, ENDPOINT_SERVER, 3000, nullptr), nullptr);
}

TEST(Custext, TheLibrarysOwnTypes) {
  const unsigned int own[] = {0,  1,  5,  10, 11, 12, 13, 14, 16, 18,    21,
                              22, 23, 35, 41, 42, 43, 44, 45, 47, 49, 51, 13172, 65281};
  std::vector<unsigned int> found;
  // Runs one past the largest 16-bit type, so 65536 is also shown to be unsupported. Types are
  // found in ascending order, which is why the expected list is sorted.
  for (unsigned int t = 0; t <= 0x10000; ++t) {
    if (SSL_extension_supported(t)) found.push_back(t);
  }
  EXPECT_EQ(found, std::vector<unsigned int>(std::begin(own), std::end(own)));
}

TEST_F(CustextTest, AClientWritesItsExtensionsIntoTheClientHelloOnce) {
  ASSERT_EQ(SSL_CTX_add_custom_ext(ctx.get(), 3000, client_hello, nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
            1);
  ASSERT_EQ(SSL_CTX_add_client_custom_ext(ctx.get(), 3001, old_add, old_free, &seen, old_parse,
                                          nullptr),
            1);
  // A captureless lambda converts to the callback pointer. Returning 0 means the extension is left
  // out, which is not an error.
  auto declining = [](SSL*, unsigned int, unsigned int, const unsigned char**, size_t*, X509*,
                      size_t, int*, void*) { return 0; };
  ASSERT_EQ(SSL_CTX_add_custom_ext(ctx.get(), 3002, client_hello, declining, nullptr, nullptr,
                                   nullptr, nullptr),
            1);
  ssl_ptr s = connection(0);
  int result = 0;
  // The first goes out empty, the second through the old form; the third
  // declines.
  EXPECT_EQ(written(s.get(), client_hello, &result),
            (bytes{0x0B, 0xB8, 0x00, 0x00, 0x0B, 0xB9, 0x00, 0x03, 0xC0, 0xFF, 0xEE}));
  EXPECT_EQ(result, 1);
  // Only the old-style entry calls old_add: 3000 has no add callback and 3002 has its own.
  EXPECT_EQ(seen.adds, 1);
  EXPECT_EQ(seen.frees, 1);
  EXPECT_EQ(seen.arg, &seen);
  EXPECT_EQ(s->cert->custext.meths[0].ext_flags, SSL_EXT_FLAG_SENT);
  // Declining leaves the flag clear, so a reply of type 3002 would count as one to something not
  // sent.
  EXPECT_EQ(s->cert->custext.meths[2].ext_flags, 0u);
  // The context's own registrations are untouched.
  EXPECT_EQ(ctx->cert->custext.meths[0].ext_flags, 0u);

  // A second ClientHello without clearing the flags is an internal error.
  ERR_clear_error();
  // The first entry, 3000, is still marked as sent, so the call fails before it reaches old_add
  // and seen.adds stays at 1.
  written(s.get(), client_hello, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(qz_test::first_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_CUSTOM_EXT_ADD, ERR_R_INTERNAL_ERROR,
                                   "ssl/statem/extensions_cust_msg"}));
  EXPECT_EQ(seen.adds, 1);
  // Clears the flags so that the same connection may write its extensions again.
  custom_ext_init(&s->cert->custext);
  EXPECT_EQ(s->cert->custext.meths[0].ext_flags, 0u);

  // A failing callback ends the handshake.
  ERR_clear_error();
  s.reset();
  s = connection(0);
  // Negative is a failure, unlike the 0 that declines. The new connection starts with clear flags,
  // so the error comes from the callback and not from a repeated send.
  seen.add_result = -1;
  written(s.get(), client_hello, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_R_CALLBACK_FAILED);
  EXPECT_EQ(s->statem.state, 1);
}

TEST_F(CustextTest, AServerAnswersOnlyWhatTheClientHelloCarried) {
  ASSERT_EQ(SSL_CTX_add_server_custom_ext(ctx.get(), 4000, old_add, old_free, nullptr, old_parse,
                                          &seen),
            1);
  ssl_ptr s = connection(1);
  int result = 0;
  // No ClientHello has carried type 4000 yet, so the server writes nothing and never asks the
  // callback. That still counts as success.
  EXPECT_EQ(written(s.get(), server_hello, &result), bytes{});
  EXPECT_EQ(result, 1);
  EXPECT_EQ(seen.adds, 0);

  const unsigned char body[] = {0x01, 0x02};
  // Parsing marks the entry as received, and this mark lets the next write answer it. The output
  // starts with 0x0FA0, which is 4000, then the length 3 and the body.
  ASSERT_EQ(custom_ext_parse(s.get(), client_hello, 4000, body, sizeof body, nullptr, 0), 1);
  EXPECT_EQ(seen.parsed, (bytes{0x01, 0x02}));
  EXPECT_EQ(seen.arg, &seen);
  EXPECT_EQ(s->cert->custext.meths[0].ext_flags, SSL_EXT_FLAG_RECEIVED);
  EXPECT_EQ(written(s.get(), server_hello, &result), (bytes{0x0F, 0xA0, 0x00, 0x03, 0xC0, 0xFF, 0xEE}));
  EXPECT_EQ(result, 1);
  // Types nobody registered for this role are left to others.
  EXPECT_EQ(custom_ext_parse(s.get(), client_hello, 4001, body, sizeof body, nullptr, 0), 1);
  // Still 1 from type 4000: the unknown type returned success without reaching a parser.
  EXPECT_EQ(seen.parses, 1);
}

TEST_F(CustextTest, AReplyToWhatWasNotSentIsRefused) {
  ASSERT_EQ(SSL_CTX_add_client_custom_ext(ctx.get(), 5000, old_add, nullptr, nullptr, old_parse,
                                          nullptr),
            1);
  ssl_ptr s = connection(0);
  ERR_clear_error();
  // Nothing was written on this connection, so its sent flag is clear and the reply is refused
  // before the parser is called.
  EXPECT_EQ(custom_ext_parse(s.get(), server_hello, 5000, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(qz_test::first_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_CUSTOM_EXT_PARSE, SSL_R_BAD_EXTENSION,
                                   "ssl/statem/extensions_cust_msg"}));
  EXPECT_EQ(s->statem.state, 1);
  EXPECT_EQ(seen.parses, 0);

  // Sent: the reply reaches the parser, which may refuse it.
  s = connection(0);
  int result = 0;
  written(s.get(), client_hello, &result);
  ASSERT_EQ(result, 1);
  seen.parse_result = 0;
  seen.alert = 47;
  ERR_clear_error();
  EXPECT_EQ(custom_ext_parse(s.get(), server_hello, 5000, add_body, 1, nullptr, 0), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), SSL_R_BAD_EXTENSION);
  // One byte of add_body was passed, and its arrival shows that this refusal came from the parser,
  // unlike the first.
  EXPECT_EQ(seen.parsed, (bytes{0xC0}));

  // Flags follow a connection to another holder with the same registrations.
  custom_ext_methods copy{};
  ASSERT_EQ(custom_exts_copy(&copy, &ctx->cert->custext), 1);
  EXPECT_EQ(copy.meths[0].ext_flags, 0u);
  // Only the flags are carried over; the entries come from the copy made before. Entry 0 goes from
  // 0 to the sent flag that the write set on the connection.
  EXPECT_EQ(custom_exts_copy_flags(&copy, &s->cert->custext), 1);
  EXPECT_EQ(copy.meths[0].ext_flags, SSL_EXT_FLAG_SENT);
  custom_exts_free(&copy);
}

TEST_F(CustextTest, ACopyKeepsOldStyleRegistrationsAfterItsSourceIsFreed) {
  ASSERT_EQ(SSL_CTX_add_client_custom_ext(ctx.get(), 6000, old_add, old_free, &seen, old_parse,
                                          &seen),
            1);
  ASSERT_EQ(SSL_CTX_add_custom_ext(ctx.get(), 6001, client_hello, new_add, nullptr, nullptr,
                                   nullptr, nullptr),
            1);
  custom_ext_methods copy{};
  ASSERT_EQ(custom_exts_copy(&copy, &ctx->cert->custext), 1);
  // From here the copy must stand on its own. Old-style callbacks are reached through wrapper data
  // passed as the callback argument, so the copy needs its own wrappers and not pointers into the
  // freed context.
  ctx.reset();
  ASSERT_EQ(copy.meths_count, 2u);
  const custom_ext_method& m = copy.meths[0];
  const unsigned char* out = nullptr;
  std::size_t outlen = 0;
  int al = 0;
  // The add_arg passed here belongs to the registration. That seen.arg ends up as &seen shows the
  // wrapper handing on the caller's original argument.
  EXPECT_EQ(m.add_cb(nullptr, 6000, client_hello, &out, &outlen, nullptr, 0, &al, m.add_arg), 1);
  EXPECT_EQ(outlen, 3u);
  m.free_cb(nullptr, 6000, client_hello, out, m.add_arg);
  EXPECT_EQ(m.parse_cb(nullptr, 6000, client_hello, add_body, 2, nullptr, 0, &al, m.parse_arg), 1);
  EXPECT_EQ(seen.adds, 1);
  EXPECT_EQ(seen.frees, 1);
  EXPECT_EQ(seen.parsed, (bytes{0xC0, 0xFF}));
  EXPECT_EQ(seen.arg, &seen);
  custom_exts_free(&copy);
  EXPECT_EQ(copy.meths, nullptr);
  // Freeing also empties the holder, so no stale pointer or count is left in it.
  EXPECT_EQ(copy.meths_count, 0u);
}

TEST(CustextAllocation, AFailedCopyLeavesNothing) {
  qz_test::opener_copy opener;
  // The opener and its scope are declared before the context, so the context is destroyed first,
  // while both still exist.
  frame::opener_data_scope scope(opener.base());
  ASSERT_TRUE(qz_test::counting_allocator::install());
  ctx_ptr ctx(SSL_CTX_new(TLS_method()));
  ASSERT_NE(ctx, nullptr);
  for (unsigned int t = 7000; t < 7003; ++t) {
    // Even with null callbacks, an old-style registration has an add and a parse wrapper, so these
    // entries still cost allocations when copied.
    ASSERT_EQ(SSL_CTX_add_server_custom_ext(ctx.get(), t, nullptr, nullptr, nullptr, nullptr,
                                            nullptr),
              1);
  }
  // The array and two wrappers for each of the three.
  for (int succeeding = 0;; ++succeeding) {
    const int before = qz_test::counting_allocator::live_blocks;
    custom_ext_methods copy{};
    qz_test::counting_allocator::allocations_left = succeeding;
    const int ok = custom_exts_copy(&copy, &ctx->cert->custext);
    qz_test::counting_allocator::allocations_left = -1;
    if (ok) {
      // One array plus 2 wrappers for each of 3 entries makes 7. The rounds with 0 to 6 allowed
      // allocations must all fail, and the one with 7 is the first to succeed.
      EXPECT_EQ(succeeding, 7);
      EXPECT_EQ(copy.meths_count, 3u);
      custom_exts_free(&copy);
      EXPECT_EQ(qz_test::counting_allocator::live_blocks, before);
      break;
    }
    // A failed copy frees what it had built and leaves a null array, so the caller has nothing to
    // release.
    EXPECT_EQ(copy.meths, nullptr) << succeeding;
    EXPECT_EQ(qz_test::counting_allocator::live_blocks, before) << succeeding;
  }
  ERR_clear_error();
}

}  // namespace
