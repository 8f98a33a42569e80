// The time-stamp responder: refused requests give status 2 with their
// text and failure bit; granted ones give tokens that asn1crypto and the
// Python model read (signature, digest, ESS ids, token fields); the time
// text keeps within its digits; contexts answer again and again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/ts/ts_support.h"
#include "platform/standin.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/ts.h"

namespace {

using TsResponder = qz_test::OpenerTest;
using ts_test::bytes;

using ts_test::answer;
using ts_test::ctx_ptr;
using ts_test::other_policy;
using ts_test::request_der;
using ts_test::request_form;
using ts_test::resp_ptr;
using ts_test::responder;

// Collects the positions of the set failure bits. Positions 0 to 31 are tried in rising order, so
// an expected list must be sorted the same way; bits set at 32 or above would go unseen.
std::vector<int> failure_bits(const TS_STATUS_INFO* si) {
  std::vector<int> bits;
  for (int bit = 0; bit < 32; ++bit)
    if (ASN1_BIT_STRING_get_bit(TS_STATUS_INFO_get0_failure_info(si), bit)) bits.push_back(bit);
  return bits;
}

// Gives the first status text, or an empty string when there is none. The test for 0 or less also
// covers a null stack, whose count is -1. The string is built from pointer and length, so it does
// not lean on a closing zero byte; further texts are ignored.
std::string first_text(const TS_STATUS_INFO* si) {
  const auto* texts = TS_STATUS_INFO_get0_text(si);
  if (sk_ASN1_UTF8STRING_num(texts) <= 0) return "";
  const ASN1_UTF8STRING* t = sk_ASN1_UTF8STRING_value(texts, 0);
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(t)),
                     static_cast<size_t>(ASN1_STRING_length(t)));
}

// One refused request: the form is what gets sent, text and bits are what the status info must
// hold afterwards.
struct refusal_case {
  const char* name;
  request_form form;
  const char* text;
  std::vector<int> bits;
};

// All refusals come from one context, so each case also shows that the refusal before it left the
// context able to answer.
TEST_F(TsResponder, RefusedRequestsGiveTheirTextAndBit) {
  PKCS7_REQUIRE_FIXTURES();
  const auto tsa = ts_test::make_tsa();
  ctx_ptr ctx = responder(tsa);
  // Each form starts from defaults that the responder grants and changes one point, so a refusal
  // can be put down to that point alone.
  request_form v2, sha1, parameter, short_digest, extension, policy;
  v2.version = 2;
  sha1.md_nid = NID_sha1;
  // The length follows the digest, 20 bytes for SHA-1, so that the missing entry in the context's
  // digest list is the sole reason to refuse. With 32 bytes left in place the request would be
  // wrong in two ways.
  sha1.digest_length = 20;
  parameter.integer_parameter = true;
  // One byte short of the 32 that SHA-256 gives.
  short_digest.digest_length = 31;
  extension.extension = true;
  // Neither the default policy 1.2.3.4.1 nor the added 1.2.3.4.2.
  policy.policy = "1.2.3.4.9";
  const refusal_case cases[] = {
      {"version 2", v2, "Bad request version.", {TS_INFO_BAD_REQUEST}},
      {"SHA-1 not listed", sha1, "Message digest algorithm is not supported.", {TS_INFO_BAD_ALG}},
      {"digest parameter", parameter, "Superfluous message digest parameter.", {TS_INFO_BAD_ALG}},
      {"31-byte SHA-256", short_digest, "Bad message digest.", {TS_INFO_BAD_DATA_FORMAT}},
      {"any extension", extension, "Unsupported extension.", {TS_INFO_UNACCEPTED_EXTENSION}},
      {"unknown policy", policy, "Requested policy is not supported.", {TS_INFO_UNACCEPTED_POLICY}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resp_ptr resp = answer(ctx.get(), request_der(c.form));
    ASSERT_NE(resp, nullptr);
    const TS_STATUS_INFO* si = TS_RESP_get_status_info(resp.get());
    EXPECT_EQ(ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(si)), TS_STATUS_REJECTION);
    EXPECT_EQ(first_text(si), c.text);
    EXPECT_EQ(failure_bits(si), c.bits);
    // A refusal carries its status and no token, so callers must test the token for null before
    // they read it.
    EXPECT_EQ(TS_RESP_get_token(resp.get()), nullptr);
  }
  // Not a request at all.
  resp_ptr bad = answer(ctx.get(), bytes{0x30, 0x03, 0x02, 0x01});
  // The outer header announces three bytes but two follow, an INTEGER tag and a length of 1
  // without its value, so decoding fails. Even then a response object comes back instead of null,
  // which lets the refusal be sent.
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(first_text(TS_RESP_get_status_info(bad.get())), "Bad request format or system error.");
  EXPECT_EQ(failure_bits(TS_RESP_get_status_info(bad.get())),
            std::vector<int>{TS_INFO_BAD_DATA_FORMAT});
  // No default policy: a refusal without failure bits.
  ctx_ptr bare(TS_RESP_CTX_new());
  TS_RESP_CTX_set_signer_cert(bare.get(), tsa.cert.get());
  TS_RESP_CTX_set_signer_key(bare.get(), tsa.key.get());
  TS_RESP_CTX_add_md(bare.get(), EVP_sha256());
  // Empties the error queue, so that the reasons read below come from this one call and not from
  // the refusals above.
  ERR_clear_error();
  // The default form names no policy, so the responder has to fall back on the default policy that
  // this context lacks.
  resp_ptr no_policy = answer(bare.get(), request_der({}));
  ASSERT_NE(no_policy, nullptr);
  EXPECT_EQ(first_text(TS_RESP_get_status_info(no_policy.get())),
            "Error during response generation.");
  EXPECT_TRUE(failure_bits(TS_RESP_get_status_info(no_policy.get())).empty());
  // The queue hands out the oldest error first: the null pointer that caused the trouble, then the
  // setup error added on top of it. Swapping these two lines would fail the test.
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), TS_R_INVALID_NULL_POINTER);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), TS_R_RESPONSE_SETUP_ERROR);

  // A certificate without the time-stamping purpose is not taken.
  const auto server = ts_test::make_tsa("serverAuth");
  ERR_clear_error();
  // The purpose is judged when the certificate is set, before any request arrives. The context
  // already has a signer certificate here, and the call still has to report 0 for the unsuitable
  // one.
  EXPECT_EQ(TS_RESP_CTX_set_signer_cert(bare.get(), server.cert.get()), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), TS_R_INVALID_SIGNER_CERTIFICATE_PURPOSE);
}

// The time that test_clock hands out. The test changes it between answers, and the context sees
// the change because it holds a pointer to it.
struct clock_value {
  long sec;
  long usec;
  int calls;
};

// Time callback that reads the clock_value registered with it. That object must stay alive as long
// as the context may be asked for an answer. Returning 1 reports that both values were filled in.
int test_clock(TS_RESP_CTX*, void* data, long* sec, long* usec) {
  auto* c = static_cast<clock_value*>(data);
  ++c->calls;
  *sec = c->sec;
  *usec = c->usec;
  return 1;
}

// Sets its own status and failure bit before it returns 0. That order matters: the refusal then
// keeps this text instead of the general one that the unfit times below receive. The two time
// pointers are left unwritten.
int failing_clock(TS_RESP_CTX* ctx, void*, long*, long*) {
  TS_RESP_CTX_set_status_info(ctx, TS_STATUS_REJECTION, "Time is not available.");
  TS_RESP_CTX_add_failure_info(ctx, TS_INFO_TIME_NOT_AVAILABLE);
  return 0;
}

// Returns the time exactly as encoded, with fraction and closing Z. The response must hold a
// token, so callers first check that its TSTInfo is not null. The const_cast is there because the
// getter takes a non-const response.
std::string time_text(const TS_RESP* resp) {
  const ASN1_GENERALIZEDTIME* t =
      TS_TST_INFO_get_time(TS_RESP_get_tst_info(const_cast<TS_RESP*>(resp)));
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(t)),
                     static_cast<size_t>(ASN1_STRING_length(t)));
}

TEST_F(TsResponder, TimeTextSerialAndClock) {
  PKCS7_REQUIRE_FIXTURES();
  const auto tsa = ts_test::make_tsa();
  ctx_ptr ctx = responder(tsa);
  // 2026-12-28 22:05:06 UTC.
  clock_value clock{1798495506, 250000, 0};
  // The context keeps the address of clock, so the later writes to clock take effect without
  // registering the callback again.
  TS_RESP_CTX_set_time_cb(ctx.get(), test_clock, &clock);
  struct precision_case {
    unsigned digits;
    long usec;
    const char* text;
  };
  // The fraction is cut off, not rounded, and loses its trailing zeros: 250000 microseconds at 3
  // digits is .250, written .25, and 999999 at 1 digit is .9. When no digit is left the point goes
  // too, so 1000 microseconds at 2 digits is .00 and leaves the plain seconds.
  const precision_case cases[] = {
      {0, 250000, "20261228220506Z"},   {3, 250000, "20261228220506.25Z"},
      {6, 0, "20261228220506Z"},        {6, 123456, "20261228220506.123456Z"},
      {1, 999999, "20261228220506.9Z"}, {2, 1000, "20261228220506Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(TS_RESP_CTX_set_clock_precision_digits(ctx.get(), c.digits), 1);
    clock.usec = c.usec;
    resp_ptr resp = answer(ctx.get(), request_der({}));
    ASSERT_NE(resp, nullptr);
    // Fatal on purpose, since time_text below reads through this pointer.
    ASSERT_NE(TS_RESP_get_tst_info(resp.get()), nullptr);
    EXPECT_EQ(time_text(resp.get()), c.text);
    // Every token gets serial 1 under the default serial callback.
    EXPECT_EQ(ASN1_INTEGER_get(TS_TST_INFO_get_serial(TS_RESP_get_tst_info(resp.get()))), 1);
  }
  // Six digits, the full microseconds, were accepted above; seven is one too many and the setter
  // returns 0.
  EXPECT_EQ(TS_RESP_CTX_set_clock_precision_digits(ctx.get(), 7), 0);

  // Times that do not fit the text: refused, no overflow.
  struct unfit_time {
    // Wider than long, so that the last value can be written down on hosts where long has 32 bits
    // and then be skipped there.
    long long sec;
    long usec;
  };
  // The first two sit just outside the microsecond range 0 to 999999, one on each side. The last
  // is the first second of the year 10000, which needs five year digits.
  const unfit_time unfit[] = {{1798495506, 1000000}, {1798495506, -1}, {253402300800LL, 0}};
  for (const auto& u : unfit) {
    // A 32-bit long cannot carry a year past 9999.
    if (u.sec > 0x7FFFFFFFLL && sizeof(long) < 8) continue;
    // Assigns the whole struct in place, so the address held by the context stays valid.
    clock = {static_cast<long>(u.sec), u.usec, 0};
    ERR_clear_error();
    resp_ptr resp = answer(ctx.get(), request_der({}));
    ASSERT_NE(resp, nullptr);
    // test_clock itself succeeds here, so the failure arises when the text is made and the general
    // text is used.
    EXPECT_EQ(first_text(TS_RESP_get_status_info(resp.get())), "Error during TSTInfo generation.");
    EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), TS_R_COULD_NOT_SET_TIME);
  }

  // A clock that fails gives its own refusal.
  TS_RESP_CTX_set_time_cb(ctx.get(), failing_clock, nullptr);
  // The same context is used once more, after the failed answers above, now with a callback that
  // needs no data.
  resp_ptr resp = answer(ctx.get(), request_der({}));
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(first_text(TS_RESP_get_status_info(resp.get())), "Time is not available.");
  EXPECT_EQ(failure_bits(TS_RESP_get_status_info(resp.get())),
            std::vector<int>{TS_INFO_TIME_NOT_AVAILABLE});
}

// One way to set up the responder and the request, with the lines that the Python model must print
// for the resulting token. A null ess_md leads to the v1 attribute with SHA-1 ids.
struct token_case {
  const char* name;
  const EVP_MD* ess_md;
  int flags;
  bool cert_req;
  const char* policy;
  std::vector<std::string> lines;
};

// Each case writes its response into the folder, runs the model on that folder and looks for the
// expected lines in the output. A second check then sends the response through the library's own
// encoder and decoder.
TEST_F(TsResponder, TokensReadByThePythonModel) {
  PKCS7_REQUIRE_FIXTURES();
  // The shell reports 0 when both modules can be imported; output is dropped to keep a traceback
  // out of the test log.
  QZ_REQUIRE_PEER(
      std::system("/usr/bin/python3 -c 'import asn1crypto.tsp, Cryptodome' >/dev/null 2>&1") == 0,
      "asn1crypto and pycryptodome");
  const auto tsa = ts_test::make_tsa();
  const ts_test::process_folder folder("ts_tokens");
  const std::string& dir = folder.path;
  // Both certificates are shared by all cases and written once; the response file is written anew
  // for each case.
  x509_test::write_bytes(dir + "/tsa.der", ts_test::encode(tsa.cert.get(), i2d_X509));
  x509_test::write_bytes(dir + "/ca.der", ts_test::encode(tsa.ca.get(), i2d_X509));
  std::ifstream in(std::string(QZ_TESTS_DIR) + "/crypto/ts/token_model.py");
  const std::string model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  // The expected values come from the helpers: nonce 1515870810 is the 0x5A5A5A5A that request_der
  // sets, serial 1 is the default, and the policy is 1.2.3.4.1 unless the request names the other
  // one. Accuracy [1, 500, 100] is the seconds, milliseconds and microseconds set below.
  const token_case cases[] = {
      {"plain: ESS v1, certificates",
       nullptr,
       0,
       true,
       nullptr,
       {"status granted", "version v3", "certs tsa ca", "content type tst_info", "serial 1",
        "accuracy None", "ordering False", "nonce 1515870810", "tsa None", "policy 1.2.3.4.1",
        "attrs content_type message_digest signing_certificate signing_time",
        "content type attr tst_info", "message digest True", "signature ok", "ess v1 sha1:tsa"}},
      {"all flags: name, ordering, chain ids, accuracy",
       EVP_sha1(),
       TS_RESP_FLAG_TSA_NAME | TS_RESP_FLAG_ORDERING | TS_RESP_FLAG_ESS_CERT_ID_CHAIN,
       false,
       other_policy,
       {"certs ", "accuracy [1, 500, 100]", "ordering True", "tsa Quorza TSA", "policy 1.2.3.4.2",
        "signature ok", "ess v1 sha1:tsa sha1:ca/Quorza Test CA#1"}},
      {"ESS v2 under SHA-256 names no digest",
       EVP_sha256(),
       TS_RESP_FLAG_ESS_CERT_ID_CHAIN,
       true,
       nullptr,
       {"signature ok", "ess v2 sha256(default):tsa sha256(default):ca/Quorza Test CA#1"}},
      {"ESS v2 under SHA-512",
       EVP_sha512(),
       0,
       true,
       nullptr,
       {"signature ok", "ess v2 sha512:tsa"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new context for each case, since the added flags, the accuracy and the ESS digest would
    // otherwise carry over into the next one.
    ctx_ptr ctx = responder(tsa);
    // The stack borrows the CA certificate. sk_X509_free releases the stack but not its elements,
    // so tsa remains the owner, and the context must hold its own list once the call returns.
    STACK_OF(X509)* certs = sk_X509_new_null();
    sk_X509_push(certs, tsa.ca.get());
    ASSERT_EQ(TS_RESP_CTX_set_certs(ctx.get(), certs), 1);
    sk_X509_free(certs);
    TS_RESP_CTX_set_ess_cert_id_digest(ctx.get(), c.ess_md);
    TS_RESP_CTX_add_flags(ctx.get(), c.flags);
    // Cases with flags also get an accuracy; the first case has none and expects "accuracy None".
    if (c.flags != 0) ASSERT_EQ(TS_RESP_CTX_set_accuracy(ctx.get(), 1, 500, 100), 1);
    request_form form;
    form.cert_req = c.cert_req;
    form.policy = c.policy;
    resp_ptr resp = answer(ctx.get(), request_der(form));
    ASSERT_NE(resp, nullptr);
    ASSERT_NE(TS_RESP_get_token(resp.get()), nullptr)
        << first_text(TS_RESP_get_status_info(resp.get()));
    x509_test::write_bytes(dir + "/resp.der", ts_test::encode(resp.get(), i2d_TS_RESP));
    const std::string out = pkcs7_test::python_output(model, dir);
    ASSERT_FALSE(out.empty());
    // The line break is part of the search, so the end of a line has to match but its start does
    // not. That is how "certs " with nothing after it proves that the token carries no
    // certificates.
    for (const auto& line : c.lines)
      EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    // Our own reader agrees on the contents it decodes.
    resp_ptr again(ts_test::decode(ts_test::encode(resp.get(), i2d_TS_RESP), d2i_TS_RESP));
    ASSERT_NE(again, nullptr);
    // Comparing encoded bytes covers every field of the TSTInfo at once: one lost or altered in
    // decoding would show up as a difference.
    EXPECT_EQ(ts_test::encode(TS_RESP_get_tst_info(again.get()), i2d_TS_TST_INFO),
              ts_test::encode(TS_RESP_get_tst_info(resp.get()), i2d_TS_TST_INFO));
  }
}

}  // namespace

namespace {

// The serial, time and extension callbacks as 68k code: each runs once
// under the emulator and its results arrive as the native ones would.
struct m68k_calls {
  // Each counter is raised by its own callback and must stand at 1 after the single answer.
  int serial = 0;
  int time = 0;
  int extension = 0;
};

// The user pointer is the one given to standin_m68k_function, not the data registered with the
// context. The new integer is handed over to the library as a 32-bit result, which holds a whole
// pointer only where pointers have 4 bytes.
uint32 m68k_serial(const M68kCall*, void* user) {
  ++static_cast<m68k_calls*>(user)->serial;
  ASN1_INTEGER* serial = ASN1_INTEGER_new();
  ASN1_INTEGER_set(serial, 77);
  return static_cast<uint32>(reinterpret_cast<std::uintptr_t>(serial));
}

// Stack words count the arguments from 0: context, data, seconds, microseconds. Words 2 and 3 are
// therefore the addresses to fill. Half a second at one digit of precision must read ".5" in the
// token.
uint32 m68k_time(const M68kCall* call, void* user) {
  ++static_cast<m68k_calls*>(user)->time;
  *reinterpret_cast<long*>(static_cast<std::uintptr_t>(call->stack_word(2))) = 1798495506;
  *reinterpret_cast<long*>(static_cast<std::uintptr_t>(call->stack_word(3))) = 500000;
  return 1;
}

// Word 2 is the data argument, after context and extension. The test registers &calls as data, so
// if that pointer did arrive, this would return 0 and the request would be refused.
uint32 m68k_extension(const M68kCall* call, void* user) {
  ++static_cast<m68k_calls*>(user)->extension;
  // The data stored with the callback is not passed on.
  return call->stack_word(2) == 0 ? 1 : 0;
}

TEST_F(TsResponder, CallbacksAs68kCode) {
  // The callbacks pass pointers through 32-bit words, so the test has no meaning with wider ones.
  // GTEST_SKIP leaves the body here, while the rest must still compile on such hosts.
  if constexpr (sizeof(void*) != 4) GTEST_SKIP() << "no 68k code on a 64-bit host";
  PKCS7_REQUIRE_FIXTURES();
  const auto tsa = ts_test::make_tsa();
  ctx_ptr ctx = responder(tsa);
  m68k_calls calls;
  // &calls is tied to the function itself here, which is how the counters are reached although
  // serial and time are registered with null data.
  APTR serial = standin_m68k_function(m68k_serial, &calls);
  APTR clock = standin_m68k_function(m68k_time, &calls);
  APTR extension = standin_m68k_function(m68k_extension, &calls);
  TS_RESP_CTX_set_serial_cb(ctx.get(), reinterpret_cast<TS_serial_cb>(serial), nullptr);
  TS_RESP_CTX_set_time_cb(ctx.get(), reinterpret_cast<TS_time_cb>(clock), nullptr);
  TS_RESP_CTX_set_extension_cb(ctx.get(), reinterpret_cast<TS_extension_cb>(extension), &calls);
  TS_RESP_CTX_set_clock_precision_digits(ctx.get(), 1);
  request_form form;
  // Without an extension callback this request is refused as "Unsupported extension."; here the
  // callback decides and accepts it.
  form.extension = true;
  resp_ptr resp = answer(ctx.get(), request_der(form));
  ASSERT_NE(resp, nullptr);
  TS_TST_INFO* tst = TS_RESP_get_tst_info(resp.get());
  ASSERT_NE(tst, nullptr) << first_text(TS_RESP_get_status_info(resp.get()));
  EXPECT_EQ(ASN1_INTEGER_get(TS_TST_INFO_get_serial(tst)), 77);
  EXPECT_EQ(time_text(resp.get()), "20261228220506.5Z");
  EXPECT_EQ(calls.serial, 1);
  EXPECT_EQ(calls.time, 1);
  EXPECT_EQ(calls.extension, 1);
  // Released after the last answer. The context still stores these callbacks until the end of the
  // test, so it must not be asked again below this point.
  standin_m68k_function_free(extension);
  standin_m68k_function_free(clock);
  standin_m68k_function_free(serial);
}

}  // namespace
