// The digest context rules: binding and re-binding, finishing twice,
// copies of running contexts, the extendable-output final, controls, flags,
// errors and what a failed call leaves behind.
#include <cstring>
#include <string>

#include "crypto/evp/digest_fixtures.h"
#include "crypto/evp/evp_local.h"
#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "tolvane/sha.h"

namespace {

using namespace evp_test;
using qz_test::hex;
using qz_test::text_bytes;

using DigestCtxTest = qz_test::OpenerTest;

// The expected values of most tests come from the one-shot call, so those tests compare the
// context path with it. The fixed value for the empty message below ties it to a known result.
std::string sha256_hex(const char* text) { return hex(oneshot(EVP_sha256(), text_bytes(text))); }

// Uses the _ex final, so the record stays bound and the context can be started again without
// naming it. The buffer is sized from the context, which must have a record by then.
bytes finish(EVP_MD_CTX* ctx) {
  bytes out(static_cast<std::size_t>(EVP_MD_CTX_size(ctx)));
  EXPECT_EQ(EVP_DigestFinal_ex(ctx, out.data(), nullptr), 1);
  return out;
}

// An application's record whose slots count their calls.
struct counted {
  // The slots are plain function pointers without an argument for the test's own data, so the
  // counts have to be static. All counted objects share them.
  static inline int inits = 0, updates = 0, finals = 0, cleanups = 0;
  static int init(EVP_MD_CTX*) { return ++inits, 1; }
  static int update(EVP_MD_CTX*, const void*, size_t) { return ++updates, 1; }
  // Reports success without writing the 4 result bytes, so tests must not look at the output
  // buffer.
  static int final(EVP_MD_CTX*, unsigned char*) { return ++finals, 1; }
  static int cleanup(EVP_MD_CTX*) { return ++cleanups, 1; }

  counted() {
    // Each new object starts the shared counts from zero, so one test does not see the calls of
    // another.
    inits = updates = finals = cleanups = 0;
    md = EVP_MD_meth_new(5000, 0);
    // The result size of 4 is what lets the tests finish into a 4-byte buffer.
    EVP_MD_meth_set_result_size(md, 4);
    // The context provides 16 bytes of state for this record. No slot touches them, so they show
    // what the context itself put there.
    EVP_MD_meth_set_app_datasize(md, 16);
    EVP_MD_meth_set_init(md, init);
    EVP_MD_meth_set_update(md, update);
    EVP_MD_meth_set_final(md, final);
    EVP_MD_meth_set_cleanup(md, cleanup);
  }
  // Tests declare this object before their context. Locals are destroyed in reverse order, so the
  // context goes first and can still reach the record's cleanup slot.
  ~counted() { EVP_MD_meth_free(md); }
  EVP_MD* md;
};

TEST_F(DigestCtxTest, UpdateOfNothingCallsNothing) {
  counted c;
  auto ctx = new_md_ctx();
  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), c.md, nullptr), 1);
  // A null pointer is fine with length 0, as the call succeeds without reaching the record.
  EXPECT_EQ(EVP_DigestUpdate(ctx.get(), nullptr, 0), 1);
  EXPECT_EQ(counted::updates, 0);
  // Also when a MAC method has replaced the update slot.
  EVP_MD_CTX_set_update_fn(ctx.get(), nullptr);
  // With the update slot empty, going through it would call a null pointer, so the length has to
  // be tested first.
  EXPECT_EQ(EVP_DigestUpdate(ctx.get(), nullptr, 0), 1);
  EXPECT_EQ(EVP_MD_CTX_update_fn(ctx.get()), nullptr);
  // EVP_Digest of nothing calls no update either.
  unsigned char out[4];
  EXPECT_EQ(EVP_Digest(nullptr, 0, out, nullptr, c.md, nullptr), 1);
  EXPECT_EQ(counted::updates, 0);
  // One init came from the context above and one from EVP_Digest, which runs init and final even
  // when there is no data.
  EXPECT_EQ(counted::inits, 2);
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(DigestCtxTest, InitWithoutRecordOnAFreshContextFails) {
  auto ctx = new_md_ctx();
  EXPECT_EQ(EVP_DigestInit_ex(ctx.get(), nullptr, nullptr), 0);
  // last_function only peeks at the error, while last_reason clears the queue. The function has to
  // be read first, here and in the other tests.
  EXPECT_EQ(last_function(), EVP_F_EVP_DIGESTINIT_EX);
  EXPECT_EQ(last_reason(), EVP_R_NO_DIGEST_SET);
  // The failed init must leave the context unbound, which is what lets the next init start as on a
  // new one.
  EXPECT_EQ(EVP_MD_CTX_md(ctx.get()), nullptr);
  // The context is still usable.
  EXPECT_EQ(EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr), 1);
  EXPECT_EQ(hex(finish(ctx.get())), sha256_hex(""));
}

TEST_F(DigestCtxTest, FinishedContextRestartsWithTheSameRecordAndState) {
  auto ctx = new_md_ctx();
  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr), 1);
  // The state's address is kept to show later that the same buffer is used again.
  void* state = EVP_MD_CTX_md_data(ctx.get());
  EVP_DigestUpdate(ctx.get(), "first", 5);
  EXPECT_EQ(hex(finish(ctx.get())), sha256_hex("first"));
  // The state is wiped, not freed, and the record stays bound.
  EXPECT_EQ(EVP_MD_CTX_md(ctx.get()), EVP_sha256());
  const bytes zero(sizeof(SHA256_CTX));
  // Reading through the old pointer after the final is allowed only because the context still owns
  // the buffer.
  EXPECT_EQ(std::memcmp(state, zero.data(), zero.size()), 0);

  // A null record means the one already bound; the init runs again and must rebuild the wiped
  // state before the next update.
  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), nullptr, nullptr), 1);
  EXPECT_EQ(EVP_MD_CTX_md_data(ctx.get()), state);
  EVP_DigestUpdate(ctx.get(), "second", 6);
  EXPECT_EQ(hex(finish(ctx.get())), sha256_hex("second"));
  // The same record again keeps the buffer too.
  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr), 1);
  EXPECT_EQ(EVP_MD_CTX_md_data(ctx.get()), state);
}

TEST_F(DigestCtxTest, AnotherRecordGetsAFreshZeroFilledState) {
  counted c;
  auto ctx = new_md_ctx();
  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr), 1);
  EVP_DigestUpdate(ctx.get(), "abc", 3);
  // The context goes from a used SHA-512 state straight to another record, without a final or
  // reset in between.
  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), c.md, nullptr), 1);
  EXPECT_EQ(EVP_MD_CTX_md(ctx.get()), c.md);
  const bytes zero(16);
  // The record's own init writes nothing, so these 16 zero bytes can only come from the context.
  // Leftovers of the SHA-512 state would show here.
  EXPECT_EQ(std::memcmp(EVP_MD_CTX_md_data(ctx.get()), zero.data(), zero.size()), 0);
  // Binding also replaces the context's update function, or data would still go to SHA-512.
  EXPECT_EQ(EVP_MD_CTX_update_fn(ctx.get()), &counted::update);
}

TEST_F(DigestCtxTest, CleanupRunsOnceWhetherFinishedOrReset) {
  counted c;
  auto ctx = new_md_ctx();
  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), c.md, nullptr), 1);
  unsigned char out[4];
  ASSERT_EQ(EVP_DigestFinal_ex(ctx.get(), out, nullptr), 1);
  // The final runs the cleanup slot itself, and the reset after it must not run it a second time.
  EXPECT_EQ(counted::cleanups, 1);
  EXPECT_EQ(EVP_MD_CTX_reset(ctx.get()), 1);
  EXPECT_EQ(counted::cleanups, 1);
  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), c.md, nullptr), 1);
  // This time no final came first, so the reset has to do the cleanup, which brings the count to
  // 2.
  EXPECT_EQ(EVP_MD_CTX_reset(ctx.get()), 1);
  EXPECT_EQ(counted::cleanups, 2);
  // Null is accepted by both reset and free, so callers need no test of their own.
  EXPECT_EQ(EVP_MD_CTX_reset(nullptr), 1);
  EVP_MD_CTX_free(nullptr);
}

TEST_F(DigestCtxTest, NoInitFlagBindsOnly) {
  counted c;
  auto ctx = new_md_ctx();
  // The flag must be set before the init, which then stores the record but makes no state, sets no
  // update function and calls no init slot.
  EVP_MD_CTX_set_flags(ctx.get(), EVP_MD_CTX_FLAG_NO_INIT);
  EXPECT_EQ(EVP_DigestInit_ex(ctx.get(), c.md, nullptr), 1);
  EXPECT_EQ(EVP_MD_CTX_md(ctx.get()), c.md);
  EXPECT_EQ(EVP_MD_CTX_md_data(ctx.get()), nullptr);
  EXPECT_EQ(EVP_MD_CTX_update_fn(ctx.get()), nullptr);
  EXPECT_EQ(counted::inits, 0);
}

TEST_F(DigestCtxTest, FinalReportsTheRecordSize) {
  auto ctx = new_md_ctx();
  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), EVP_shake128(), nullptr), 1);
  unsigned char out[16];
  unsigned int size = 0;
  EXPECT_EQ(EVP_DigestFinal_ex(ctx.get(), out, &size), 1);
  // The plain final gives SHAKE128 the record's size of 16 bytes, though the function could give
  // more.
  EXPECT_EQ(size, 16u);
  // The plain final resets the context.
  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr), 1);
  unsigned char sha1[20];
  EXPECT_EQ(EVP_DigestFinal(ctx.get(), sha1, &size), 1);
  EXPECT_EQ(size, 20u);
  // Unlike the _ex form used above, this final drops the record, so a later init has to name one.
  EXPECT_EQ(EVP_MD_CTX_md(ctx.get()), nullptr);
}

TEST_F(DigestCtxTest, ExtendableOutputFinal) {
  auto ctx = new_md_ctx();
  // Output of any length, 0 included.
  const struct {
    std::size_t len;
    const char* prefix;  // SHAKE256("abc"), FIPS 202 example
  } cases[] = {{0, ""},
               {32, "483366601360a8771c6863080cc4114d8db44530f8f1e1ee4f94ea37e78b5739"},
               {100, "483366601360a8771c6863080cc4114d8db44530f8f1e1ee4f94ea37e78b5739"}};
  for (const auto& c : cases) {
    ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), EVP_shake256(), nullptr), 1);
    EVP_DigestUpdate(ctx.get(), "abc", 3);
    // One byte more than asked for is reserved. It must still be 0x5a afterwards, and with length
    // 0 it is the only byte, so nothing at all may be written.
    bytes out(c.len + 1, 0x5a);
    EXPECT_EQ(EVP_DigestFinalXOF(ctx.get(), out.data(), c.len), 1) << c.len;
    EXPECT_EQ(out[c.len], 0x5a) << c.len;
    // Longer output of an extendable function begins with the shorter one. The 100-byte case can
    // thus be checked on its first 32 bytes, which are 64 hex digits.
    EXPECT_EQ(hex(out).substr(0, std::strlen(c.prefix)), c.prefix);
  }
  // Not an extendable-output record, or a length beyond the signed range.
  const struct {
    const EVP_MD* md;
    // 0x80000000 is one more than the largest signed 32-bit value, 2147483647.
    std::size_t len;
  } refused[] = {{EVP_sha256(), 32}, {EVP_shake128(), std::size_t{0x80000000u}}};
  for (const auto& r : refused) {
    ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), r.md, nullptr), 1);
    // The buffer is far smaller than the second length, so the refusal has to come before any
    // output is written.
    unsigned char out[32];
    EXPECT_EQ(EVP_DigestFinalXOF(ctx.get(), out, r.len), 0);
    EXPECT_EQ(last_function(), EVP_F_EVP_DIGESTFINALXOF);
    EXPECT_EQ(last_reason(), EVP_R_NOT_XOF_OR_INVALID_LENGTH);
    // The context can still be finished.
    EXPECT_EQ(EVP_DigestFinal_ex(ctx.get(), out, nullptr), 1);
  }
}

// A copy of a running context finishes to the same digest as the source,
// in either order and whatever the destination held.
TEST_F(DigestCtxTest, CopiesOfRunningContexts) {
  // The records have states of different kinds and sizes, among them the joined MD5 and SHA-1
  // state, so the copy cannot depend on one layout.
  for (const EVP_MD* md : {EVP_sha256(), EVP_sha3_512(), EVP_md5_sha1(), EVP_blake2s256()}) {
    const std::string want = hex(oneshot(md, text_bytes("running digest")));
    auto source = new_md_ctx();
    ASSERT_EQ(EVP_DigestInit_ex(source.get(), md, nullptr), 1);
    // 8 bytes are less than a block of any of these records, so the copy has to carry buffered
    // input as well.
    EVP_DigestUpdate(source.get(), "running ", 8);

    // Three destinations are tried: one without a record, one already on the same record and one
    // holding MD4, whose state is of another kind.
    auto fresh = new_md_ctx();
    auto same = new_md_ctx();
    ASSERT_EQ(EVP_DigestInit_ex(same.get(), md, nullptr), 1);
    void* same_state = EVP_MD_CTX_md_data(same.get());
    auto other = new_md_ctx();
    ASSERT_EQ(EVP_DigestInit_ex(other.get(), EVP_md4(), nullptr), 1);
    ASSERT_EQ(EVP_MD_CTX_copy_ex(fresh.get(), source.get()), 1);
    ASSERT_EQ(EVP_MD_CTX_copy_ex(same.get(), source.get()), 1);
    ASSERT_EQ(EVP_MD_CTX_copy(other.get(), source.get()), 1);
    // The destination with the same record keeps its state buffer.
    EXPECT_EQ(EVP_MD_CTX_md_data(same.get()), same_state);
    // Each context needs a state of its own; with a shared one, feeding the source would change
    // the copy.
    EXPECT_NE(EVP_MD_CTX_md_data(fresh.get()), EVP_MD_CTX_md_data(source.get()));

    EVP_DigestUpdate(source.get(), "digest", 6);
    EXPECT_EQ(hex(finish(source.get())), want);
    // The source is finished and freed before the copies go on, so a copy that still pointed into
    // it would not give the right digest.
    source.reset();
    for (EVP_MD_CTX* copy : {fresh.get(), same.get(), other.get()}) {
      EVP_DigestUpdate(copy, "digest", 6);
      EXPECT_EQ(hex(finish(copy)), want) << EVP_MD_type(md);
    }
  }
}

TEST_F(DigestCtxTest, CopyOfAnUnboundContextFails) {
  auto out = new_md_ctx();
  auto in = new_md_ctx();
  EXPECT_EQ(EVP_MD_CTX_copy_ex(out.get(), in.get()), 0);
  EXPECT_EQ(last_function(), EVP_F_EVP_MD_CTX_COPY_EX);
  EXPECT_EQ(last_reason(), EVP_R_INPUT_NOT_INITIALIZED);
  // A null source gives the same reason as a source without a record. The queue was emptied by
  // last_reason above, so this error is a new one.
  EXPECT_EQ(EVP_MD_CTX_copy_ex(out.get(), nullptr), 0);
  EXPECT_EQ(last_reason(), EVP_R_INPUT_NOT_INITIALIZED);
}

TEST_F(DigestCtxTest, ControlsWithoutARecordOrCommandAnswerZeroQuietly) {
  auto ctx = new_md_ctx();
  // Three ways to get 0: no record bound here, then SHA-256, which has no control slot, then
  // SHA-1, which has one but does not take this command.
  EXPECT_EQ(EVP_MD_CTX_ctrl(ctx.get(), EVP_MD_CTRL_XOF_LEN, 10, nullptr), 0);
  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr), 1);
  EXPECT_EQ(EVP_MD_CTX_ctrl(ctx.get(), EVP_MD_CTRL_XOF_LEN, 10, nullptr), 0);
  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr), 1);
  EXPECT_EQ(EVP_MD_CTX_ctrl(ctx.get(), EVP_MD_CTRL_XOF_LEN, 10, nullptr), 0);
  // The answers above are not treated as errors, so nothing may be queued.
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), EVP_shake128(), nullptr), 1);
  EXPECT_EQ(EVP_MD_CTX_ctrl(ctx.get(), EVP_MD_CTRL_XOF_LEN, 10, nullptr), 1);
}

// Attached public-key contexts belong to the caller: replacing one frees
// neither.
TEST_F(DigestCtxTest, AttachedPublicKeyContextsStayTheCallers) {
  auto ctx = new_md_ctx();
  // The addresses of two ints stand in for public-key contexts. They are on the stack, so a
  // context that freed or used them as real ones would misbehave.
  int first = 0, second = 0;
  auto* a = reinterpret_cast<EVP_PKEY_CTX*>(&first);
  auto* b = reinterpret_cast<EVP_PKEY_CTX*>(&second);
  EVP_MD_CTX_set_pkey_ctx(ctx.get(), a);
  // Attaching a context sets the flag that marks it as the caller's; attaching null clears it
  // again below.
  EXPECT_NE(EVP_MD_CTX_test_flags(ctx.get(), EVP_MD_CTX_FLAG_KEEP_PKEY_CTX), 0);
  EVP_MD_CTX_set_pkey_ctx(ctx.get(), b);
  EXPECT_EQ(EVP_MD_CTX_pkey_ctx(ctx.get()), b);
  EVP_MD_CTX_set_pkey_ctx(ctx.get(), nullptr);
  EXPECT_EQ(EVP_MD_CTX_test_flags(ctx.get(), EVP_MD_CTX_FLAG_KEEP_PKEY_CTX), 0);
  EVP_MD_CTX_set_flags(ctx.get(), EVP_MD_CTX_FLAG_FINALISE | EVP_MD_CTX_FLAG_ONESHOT);
  EVP_MD_CTX_clear_flags(ctx.get(), EVP_MD_CTX_FLAG_ONESHOT);
  // The wide mask shows that only FINALISE is left, so clearing one flag did not disturb the other
  // and the attach calls left none behind.
  EXPECT_EQ(EVP_MD_CTX_test_flags(ctx.get(), 0xffff), EVP_MD_CTX_FLAG_FINALISE);
  EXPECT_EQ(EVP_MD_CTX_md(nullptr), nullptr);
  EXPECT_EQ(EVP_MD_size(nullptr), -1);
  EXPECT_EQ(last_function(), EVP_F_EVP_MD_SIZE);
  EXPECT_EQ(last_reason(), EVP_R_MESSAGE_DIGEST_IS_NULL);
}

TEST_F(DigestCtxTest, RecordBuilderCopiesAreIndependent) {
  EVP_MD* md = EVP_MD_meth_dup(EVP_sha256());
  ASSERT_NE(md, nullptr);
  // The duplicate starts equal in every byte of the record, the slots included.
  EXPECT_EQ(std::memcmp(md, EVP_sha256(), sizeof *md), 0);
  EVP_MD_meth_set_flags(md, 0);
  EXPECT_EQ(EVP_MD_meth_get_flags(md), 0u);
  // Clearing the flags of the duplicate must not reach the shared built-in record, which other
  // tests use as well.
  EXPECT_EQ(EVP_MD_flags(EVP_sha256()), static_cast<unsigned long>(EVP_MD_FLAG_DIGALGID_ABSENT));
  // A built copy digests like the original.
  EXPECT_EQ(hex(oneshot(md, text_bytes("abc"))), sha256_hex("abc"));
  EXPECT_EQ(EVP_MD_meth_get_result_size(md), 32);
  EXPECT_EQ(EVP_MD_meth_get_input_blocksize(md), 64);
  EXPECT_EQ(EVP_MD_meth_get_app_datasize(md), static_cast<int>(sizeof(SHA256_CTX)));
  EXPECT_NE(EVP_MD_meth_get_update(md), nullptr);
  // SHA-256 has no control slot, and the duplicate reports that as null.
  EXPECT_EQ(EVP_MD_meth_get_ctrl(md), nullptr);
  EVP_MD_meth_free(md);
  EVP_MD* empty = EVP_MD_meth_new(1, 2);
  // A new record has only the two types given, here 1 and 2; slots not yet set read as null.
  EXPECT_EQ(EVP_MD_meth_get_init(empty), nullptr);
  EXPECT_EQ(EVP_MD_pkey_type(empty), 2);
  EVP_MD_meth_free(empty);
}

// A failed allocation leaves no record bound over missing state: the next
// init allocates again instead of running on nothing.
TEST_F(DigestCtxTest, FailedAllocationsLeaveUsableContexts) {
  ASSERT_TRUE(qz_test::counting_allocator::install());
  // Both contexts, and the source's state, are made while allocations still work, so that only the
  // calls under test meet the failure.
  auto ctx = new_md_ctx();
  auto source = new_md_ctx();
  ASSERT_EQ(EVP_DigestInit_ex(source.get(), EVP_sha256(), nullptr), 1);
  EVP_DigestUpdate(source.get(), "abc", 3);
  // The error queue exists before allocations fail.
  EXPECT_EQ(EVP_MD_size(nullptr), -1);
  // Drops the error that was raised just to create the queue, so the reasons read below belong to
  // the failed allocations.
  ERR_clear_error();

  // 0 makes the next allocation fail, and -1 further down lifts the limit again.
  qz_test::counting_allocator::allocations_left = 0;
  EXPECT_EQ(EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr), 0);
  // ERR_GET_REASON keeps the low 12 bits of a code, so the constant is cut to the same width
  // before the comparison.
  EXPECT_EQ(last_reason(), ERR_R_MALLOC_FAILURE & 0xfff);
  EXPECT_EQ(EVP_MD_CTX_md(ctx.get()), nullptr);
  EXPECT_EQ(EVP_MD_CTX_copy_ex(ctx.get(), source.get()), 0);
  EXPECT_EQ(last_reason(), ERR_R_MALLOC_FAILURE & 0xfff);
  // The failed copy must not leave SHA-256 bound without a state; an init with that same record
  // would otherwise take the missing buffer for one it can keep.
  EXPECT_EQ(EVP_MD_CTX_md(ctx.get()), nullptr);
  qz_test::counting_allocator::allocations_left = -1;

  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr), 1);
  EVP_DigestUpdate(ctx.get(), "abc", 3);
  EXPECT_EQ(hex(finish(ctx.get())), sha256_hex("abc"));
}

}  // namespace
