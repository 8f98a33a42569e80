/*
 * Exercises the generic BIO layer: argument checks, callbacks, reference counts, chains,
 * duplication and methods defined by the application. The callback tests install a recorder that
 * appends to the shared list calls, run an operation and then check the recorded sequence. Since
 * that list and before_result outlive a single test, they are set again before use, and callbacks
 * are removed before the final free so that it runs undisturbed. Expected failures are checked by
 * taking their codes from the error queue in order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/bio/bio_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"

namespace {

using BioLibTest = qz_test::OpenerTest;

// One record per callback call. ex_callback fills the same fields differently: argi holds the
// length and argl the processed count.
struct callback_call {
  int oper;
  int argi;
  long argl;
  long ret;
};
std::vector<callback_call> calls;
// Answer of recording_callback to a before-call: 1 lets the operation run, 0 refuses it.
long before_result = 1;

// The BIO_CB_RETURN bit tells the after-call from the before-call. The after-call has to hand ret
// back, because its return value becomes the result the caller sees.
long recording_callback(BIO*, int oper, const char*, int argi, long argl, long ret) {
  calls.push_back({oper, argi, argl, ret});
  if ((oper & BIO_CB_RETURN) == 0) return before_result;
  return ret;
}

// Takes the oldest entry off the queue, unlike ERR_peek_error, so repeated calls walk through the
// errors.
unsigned long next_error() { return ERR_get_error(); }

TEST_F(BioLibTest, NegativeLengthsAndNullBios) {
  BIO* b = BIO_new(BIO_s_mem());
  ASSERT_NE(b, nullptr);
  char buf[4];
  // Read and write treat a negative length as a quiet 0, whereas gets below also queues an error.
  EXPECT_EQ(BIO_read(b, buf, -1), 0);
  EXPECT_EQ(BIO_write(b, "x", -1), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(BIO_write(nullptr, "x", 1), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // A null BIO is an error for read, with -2 and a queue entry, but not for write, which just
  // returned 0.
  EXPECT_EQ(BIO_read(nullptr, buf, 1), -2);
  EXPECT_EQ(next_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_READ_INTERN, BIO_R_UNSUPPORTED_METHOD));
  EXPECT_EQ(BIO_gets(b, buf, -1), 0);
  EXPECT_EQ(next_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_GETS, BIO_R_INVALID_ARGUMENT));
  EXPECT_EQ(BIO_ctrl(nullptr, BIO_CTRL_PENDING, 0, nullptr), 0);
  size_t n = 99;
  EXPECT_EQ(BIO_read_ex(b, buf, 0, &n), 0);
  EXPECT_EQ(BIO_free(nullptr), 0);
  EXPECT_EQ(BIO_number_read(nullptr), 0u);
  EXPECT_EQ(BIO_free(b), 1);
}

TEST_F(BioLibTest, OldCallbackSeesLengthsAndCounts) {
  BIO* b = BIO_new(BIO_s_mem());
  calls.clear();
  before_result = 1;
  BIO_set_callback(b, recording_callback);
  EXPECT_EQ(BIO_write(b, "hello", 5), 5);
  char buf[16];
  EXPECT_EQ(BIO_read(b, buf, 10), 5);
  // Each operation makes a before-call and an after-call: the write is at 0 and 1, the read at 2
  // and 3.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].oper, BIO_CB_WRITE);
  EXPECT_EQ(calls[0].argi, 5);
  EXPECT_EQ(calls[1].oper, BIO_CB_WRITE | BIO_CB_RETURN);
  EXPECT_EQ(calls[1].ret, 5);
  EXPECT_EQ(calls[2].argi, 10);
  EXPECT_EQ(calls[3].ret, 5);  // the bytes read, not the method's 1
  EXPECT_EQ(BIO_number_read(b), 5u);
  EXPECT_EQ(BIO_number_written(b), 5u);

  calls.clear();
  // For a control, argi carries the command and argl the long argument.
  EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_PENDING, 7, nullptr), 0);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].argi, BIO_CTRL_PENDING);
  EXPECT_EQ(calls[0].argl, 7);

  // A refusing before-call keeps the method from running.
  before_result = 0;
  calls.clear();
  EXPECT_EQ(BIO_write(b, "abc", 3), 0);
  // A refused operation gets no after-call, so the before-call stands alone.
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(BIO_pending(b), 0);
  before_result = 1;
  BIO_set_callback(b, nullptr);
  BIO_free(b);
}

TEST_F(BioLibTest, PutsAndGetsThroughCallbacks) {
  BIO* b = BIO_new(BIO_s_mem());
  calls.clear();
  before_result = 1;
  BIO_set_callback(b, recording_callback);
  // Two lines of 9 bytes each, newline included, make 18; the gets below stops after the first 9.
  EXPECT_EQ(BIO_puts(b, "line one\nline two\n"), 18);
  char buf[32];
  EXPECT_EQ(BIO_gets(b, buf, sizeof(buf)), 9);
  EXPECT_STREQ(buf, "line one\n");
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].ret, 18);
  EXPECT_EQ(calls[2].argi, 32);
  EXPECT_EQ(calls[3].ret, 9);
  EXPECT_EQ(BIO_number_read(b), 0u);  // gets does not count
  BIO_set_callback(b, nullptr);
  BIO_free(b);
}

// Returning ret unchanged lets the operation go ahead and keeps its result. A null processed
// pointer is recorded as -1.
long ex_callback(BIO*, int oper, const char*, size_t len, int, long, int ret, size_t* processed) {
  calls.push_back({oper, static_cast<int>(len), processed != nullptr ? static_cast<long>(*processed) : -1, ret});
  return ret;
}

TEST_F(BioLibTest, ExtendedCallbackTakesPrecedence) {
  BIO* b = BIO_new(BIO_s_mem());
  calls.clear();
  BIO_set_callback(b, recording_callback);
  BIO_set_callback_ex(b, ex_callback);
  EXPECT_EQ(BIO_write(b, "abcd", 4), 4);
  // Two records instead of four show that the old callback is not called while an extended one is
  // set.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].argi, 4);
  EXPECT_EQ(calls[1].argl, 4);  // the written count
  // The extended callback sees success as 1 and the count separately, while the old one gets the
  // count itself as ret.
  EXPECT_EQ(calls[1].ret, 1);
  BIO_set_callback_ex(b, nullptr);
  BIO_set_callback(b, nullptr);
  BIO_free(b);
}

// Refuses the free alone; other operations keep their result.
long refuse_free(BIO*, int oper, const char*, int, long, long ret) {
  return oper == BIO_CB_FREE ? 0 : ret;
}

TEST_F(BioLibTest, FreeCallbackCanStopDestruction) {
  BIO* b = BIO_new(BIO_s_null());
  BIO_set_callback(b, refuse_free);
  EXPECT_EQ(BIO_free(b), 0);
  // The count drops before the callback is asked, so a refusal leaves a live BIO with count 0. It
  // is put back to 1 below so that the second free can reach 0 and finish.
  EXPECT_EQ(b->references, 0);
  BIO_set_callback(b, nullptr);
  b->references = 1;
  EXPECT_EQ(BIO_free(b), 1);
}

TEST_F(BioLibTest, ReferencesAndFreeAll) {
  BIO* a = BIO_new(BIO_s_null());
  BIO* b = BIO_new(BIO_s_null());
  BIO* c = BIO_new(BIO_s_null());
  BIO_push(a, b);
  // Pushing onto a appends at the end of its chain, which gives a, b, c.
  BIO_push(a, c);
  EXPECT_EQ(BIO_up_ref(b), 1);
  // Frees a, drops one reference of b and stops: c stays with b's holder.
  BIO_free_all(a);
  EXPECT_EQ(b->references, 1);
  EXPECT_EQ(BIO_next(b), c);
  BIO_free_all(b);
}

TEST_F(BioLibTest, ChainsFindAndPop) {
  BIO_METHOD* cipher = BIO_meth_new(BIO_TYPE_CIPHER, "cipher");
  // Both methods share one type and differ in name only, so a search by type finds whichever comes
  // first in the chain.
  BIO_METHOD* reliable = BIO_meth_new(BIO_TYPE_CIPHER, "reliable");
  BIO* f1 = BIO_new(reliable);
  BIO* f2 = BIO_new(cipher);
  BIO* sink = BIO_new(BIO_s_mem());
  // BIO_push returns its first argument, so the nested calls build f1, f2, sink.
  BIO_push(BIO_push(f1, f2), sink);
  EXPECT_EQ(f2->prev_bio, f1);
  // A class such as BIO_TYPE_FILTER matches a BIO of any type in that class; a full type must
  // match exactly.
  EXPECT_EQ(BIO_find_type(f1, BIO_TYPE_FILTER), f1);
  EXPECT_EQ(BIO_find_type(f1, BIO_TYPE_CIPHER), f1);
  EXPECT_EQ(BIO_find_type(f1, BIO_TYPE_MEM), sink);
  EXPECT_EQ(BIO_find_type(f1, BIO_TYPE_SOURCE_SINK), sink);
  EXPECT_EQ(BIO_find_type(f1, BIO_TYPE_NULL), nullptr);

  // Pop returns the BIO that followed and joins the neighbours. f2 then belongs to no chain and
  // needs its own free.
  EXPECT_EQ(BIO_pop(f2), sink);
  EXPECT_EQ(BIO_next(f1), sink);
  EXPECT_EQ(sink->prev_bio, f1);
  EXPECT_EQ(f2->next_bio, nullptr);
  EXPECT_EQ(f2->prev_bio, nullptr);
  BIO_free(f2);
  BIO_free_all(f1);
  // The methods are freed last because the BIOs made from them still refer to them.
  BIO_meth_free(cipher);
  BIO_meth_free(reliable);
}

TEST_F(BioLibTest, RetryBioAndCopy) {
  BIO* f = BIO_new(BIO_s_null());
  BIO* sink = BIO_new(BIO_s_mem());
  BIO_push(f, sink);
  int reason = -1;
  // Without a retry flag on f the search stops there and leaves reason alone.
  EXPECT_EQ(BIO_get_retry_BIO(f, &reason), f);
  char buf[4];
  // The read goes to the sink directly, so f has no retry flags until BIO_copy_next_retry takes
  // them over.
  EXPECT_EQ(BIO_read(sink, buf, 4), -1);
  sink->retry_reason = 3;
  BIO_copy_next_retry(f);
  EXPECT_EQ(BIO_get_retry_flags(f), BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY);
  EXPECT_EQ(BIO_get_retry_BIO(f, &reason), sink);
  EXPECT_EQ(reason, 3);
  BIO_free_all(f);
}

TEST_F(BioLibTest, DupChainCopiesFields) {
  BIO* a = BIO_new(BIO_s_null());
  BIO* b = BIO_new(BIO_s_mem());
  BIO_push(a, b);
  a->num = 42;
  BIO_set_flags(a, 0x100000);
  BIO* copy = BIO_dup_chain(a);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->num, 42);
  EXPECT_EQ(BIO_test_flags(copy, 0x100000), 0x100000);
  ASSERT_NE(BIO_next(copy), nullptr);
  EXPECT_EQ(BIO_method_type(BIO_next(copy)), BIO_TYPE_MEM);
  EXPECT_STREQ(BIO_method_name(BIO_next(copy)), "memory buffer");
  // The copy is a chain of its own, so both chains are freed.
  BIO_free_all(copy);
  BIO_free_all(a);
}

TEST_F(BioLibTest, Indent) {
  BIO* b = BIO_new(BIO_s_mem());
  // The indent is clamped to 0 and the maximum: -3 writes nothing, 10 with maximum 4 writes 4, and
  // a maximum of -1 adds nothing to those 4.
  EXPECT_EQ(BIO_indent(b, -3, 10), 1);
  EXPECT_EQ(BIO_pending(b), 0);
  EXPECT_EQ(BIO_indent(b, 10, 4), 1);
  EXPECT_EQ(BIO_pending(b), 4);
  EXPECT_EQ(BIO_indent(b, 5, -1), 1);
  EXPECT_EQ(BIO_pending(b), 4);
  BIO_free(b);
}

// Leaves the BIO uninitialised, so writes fail until the test calls BIO_set_init.
int app_create(BIO* b) {
  BIO_set_init(b, 0);
  return 1;
}
// Takes at most 2 bytes, which makes a write of 4 come back short.
int app_write(BIO*, const char*, int n) { return n > 2 ? 2 : n; }
long app_ctrl(BIO*, int, long, void*) { return 1; }
long app_callback_ctrl(BIO*, int, BIO_info_cb*) { return 5; }
int refuse_create(BIO*) { return 0; }

TEST_F(BioLibTest, ApplicationMethods) {
  EXPECT_EQ(BIO_get_new_index(), 129);
  EXPECT_EQ(BIO_get_new_index(), 130);
  BIO_METHOD* m = BIO_meth_new(131 | BIO_TYPE_SOURCE_SINK, "app");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(BIO_meth_set_write(m, app_write), 1);
  EXPECT_EQ(BIO_meth_get_write(m), app_write);
  EXPECT_NE(BIO_meth_get_write_ex(m), nullptr);  // the adapter
  EXPECT_EQ(BIO_meth_set_create(m, app_create), 1);
  EXPECT_EQ(BIO_meth_set_ctrl(m, app_ctrl), 1);
  EXPECT_EQ(BIO_meth_set_callback_ctrl(m, app_callback_ctrl), 1);

  BIO* b = BIO_new(m);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(BIO_write(b, "abcd", 4), -2);
  EXPECT_EQ(next_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_WRITE_INTERN, BIO_R_UNINITIALIZED));
  EXPECT_EQ(BIO_ctrl(b, 99, 0, nullptr), 1);  // control ignores init
  BIO_set_init(b, 1);
  EXPECT_EQ(BIO_write(b, "abcd", 4), 2);
  EXPECT_EQ(BIO_puts(b, "x"), -2);
  EXPECT_EQ(next_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_PUTS, BIO_R_UNSUPPORTED_METHOD));
  // Of the two commands tried, BIO_CTRL_SET_CALLBACK reaches the method, while 13 is turned away
  // with -2 before it.
  EXPECT_EQ(BIO_callback_ctrl(b, BIO_CTRL_SET_CALLBACK, nullptr), 5);
  EXPECT_EQ(BIO_callback_ctrl(b, 13, nullptr), -2);
  EXPECT_EQ(next_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_CALLBACK_CTRL, BIO_R_UNSUPPORTED_METHOD));
  BIO_free(b);

  // Clearing the extended write also clears the old one that was set through the adapter.
  BIO_meth_set_write_ex(m, nullptr);
  EXPECT_EQ(BIO_meth_get_write(m), nullptr);
  BIO_meth_set_create(m, refuse_create);
  EXPECT_EQ(BIO_new(m), nullptr);
  EXPECT_EQ(next_error(), ERR_PACK(ERR_LIB_BIO, BIO_F_BIO_NEW, ERR_R_INIT_FAIL));
  BIO_meth_free(m);
  BIO_meth_free(nullptr);
}

TEST_F(BioLibTest, IndexCounterIsPerOpener) {
  EXPECT_EQ(BIO_get_new_index(), 129);
  int other = 0;
  // The other opener starts at 129 again, and its call does not advance the counter here, which
  // goes on to 130.
  other_opener().run_in_task([&] { other = BIO_get_new_index(); });
  EXPECT_EQ(other, 129);
  EXPECT_EQ(BIO_get_new_index(), 130);
}

}  // namespace
