// The public-key operations: support and initialisation checks, the size
// handling of methods that leave it to the layer, peer keys, generation,
// key checks and MAC keys.
#include <functional>
#include <ostream>
#include <string>

#include "crypto/evp/pkey_local.h"
#include "pkey_test_method.h"
#include "tolvane/bn.h"

namespace {

using pkey_test::expect_no_error;
using pkey_test::expect_only_error;
using pkey_test::Material;
using pkey_test::probe;
using pkey_test::test_type;
using KeyOperationTest = pkey_test::PkeyTest;

// One operation with an output and its length: its init, the call, the
// operation code, the function codes and how to take the slot away.
struct OutputOperation {
  // Used for the generated test's name as well as for printing, so it must be unique in the table
  // and hold just letters, digits and underscores, as gtest requires.
  const char* name;
  int (*init)(EVP_PKEY_CTX*);
  // Gives each call one shape: the rows with an input bind the shared array themselves, and
  // derive, which takes none, fits the same signature.
  std::function<int(EVP_PKEY_CTX*, unsigned char*, size_t*)> run;
  int operation;
  // Init and run report errors under different function codes, so each row carries both.
  int init_func;
  int func;
  // Clears the operation slot but keeps the init slot, so that a later refusal can come only from
  // the absent operation.
  void (*remove)(EVP_PKEY_METHOD*);
};

// gtest names a parameter by its operation (its bytes hold padding).
void PrintTo(const OutputOperation& op, std::ostream* os) { *os << op.name; }

const unsigned char input[4] = {1, 2, 3, 4};

const OutputOperation output_operations[] = {
    {"sign", EVP_PKEY_sign_init,
     [](EVP_PKEY_CTX* c, unsigned char* o, size_t* n) { return EVP_PKEY_sign(c, o, n, input, sizeof input); },
     EVP_PKEY_OP_SIGN, EVP_F_EVP_PKEY_SIGN_INIT, EVP_F_EVP_PKEY_SIGN,
     [](EVP_PKEY_METHOD* m) { EVP_PKEY_meth_set_sign(m, pkey_test::slots::op_init, nullptr); }},
    {"verify_recover", EVP_PKEY_verify_recover_init,
     [](EVP_PKEY_CTX* c, unsigned char* o, size_t* n) {
       return EVP_PKEY_verify_recover(c, o, n, input, sizeof input);
     },
     EVP_PKEY_OP_VERIFYRECOVER, EVP_F_EVP_PKEY_VERIFY_RECOVER_INIT, EVP_F_EVP_PKEY_VERIFY_RECOVER,
     [](EVP_PKEY_METHOD* m) { EVP_PKEY_meth_set_verify_recover(m, pkey_test::slots::op_init, nullptr); }},
    {"encrypt", EVP_PKEY_encrypt_init,
     [](EVP_PKEY_CTX* c, unsigned char* o, size_t* n) {
       return EVP_PKEY_encrypt(c, o, n, input, sizeof input);
     },
     EVP_PKEY_OP_ENCRYPT, EVP_F_EVP_PKEY_ENCRYPT_INIT, EVP_F_EVP_PKEY_ENCRYPT,
     [](EVP_PKEY_METHOD* m) { EVP_PKEY_meth_set_encrypt(m, pkey_test::slots::op_init, nullptr); }},
    {"decrypt", EVP_PKEY_decrypt_init,
     [](EVP_PKEY_CTX* c, unsigned char* o, size_t* n) {
       return EVP_PKEY_decrypt(c, o, n, input, sizeof input);
     },
     EVP_PKEY_OP_DECRYPT, EVP_F_EVP_PKEY_DECRYPT_INIT, EVP_F_EVP_PKEY_DECRYPT,
     [](EVP_PKEY_METHOD* m) { EVP_PKEY_meth_set_decrypt(m, pkey_test::slots::op_init, nullptr); }},
    {"derive", EVP_PKEY_derive_init,
     [](EVP_PKEY_CTX* c, unsigned char* o, size_t* n) { return EVP_PKEY_derive(c, o, n); },
     EVP_PKEY_OP_DERIVE, EVP_F_EVP_PKEY_DERIVE_INIT, EVP_F_EVP_PKEY_DERIVE,
     [](EVP_PKEY_METHOD* m) { EVP_PKEY_meth_set_derive(m, pkey_test::slots::op_init, nullptr); }},
};

class OutputOperationTest : public pkey_test::PkeyTest,
                            public ::testing::WithParamInterface<OutputOperation> {
 protected:
  // Registers the method before making the context, because a context can't be created for a type
  // without one. The flags decide whether the layer or the method answers size queries.
  EVP_PKEY_CTX* context(int flags) {
    add_method(flags);
    pkey_ = new_key(&material_);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey_, nullptr);
    // The context holds its own reference, so the key lives until the context is freed. From here
    // pkey_ is a borrowed pointer that no test may free again.
    EVP_PKEY_free(pkey_);
    return ctx;
  }
  Material material_;
  EVP_PKEY* pkey_ = nullptr;
};

// The method answers size queries itself unless it asks the layer to.
TEST_P(OutputOperationTest, MethodWithoutAutoArgLenSeesEveryCall) {
  const OutputOperation& op = GetParam();
  EVP_PKEY_CTX* ctx = context(0);
  ASSERT_EQ(op.init(ctx), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(ctx), op.operation);
  probe.written = 11;
  size_t len = 0;
  // Without the flag, even a call with a null output reaches the slot, and the 11 comes from the
  // method.
  EXPECT_EQ(op.run(ctx, nullptr, &len), 1);
  EXPECT_EQ(len, 11u);
  unsigned char out[1];
  len = 1;
  // The buffer holds 1 byte while the method reports 11. The layer does not compare them: without
  // the flag, checking the room is the method's own duty.
  EXPECT_EQ(op.run(ctx, out, &len), 1);
  EXPECT_EQ(probe.op_calls, 2);
  EXPECT_EQ(op.run(ctx, out, &len), 1) << "one init serves many operations";
  EXPECT_EQ(op.run(ctx, out, nullptr), -1) << "no place for the length";
  expect_only_error(op.func, ERR_R_PASSED_NULL_PARAMETER);
  // Still 3 after the call with no length pointer, so the layer refused that one before reaching
  // the slot.
  EXPECT_EQ(probe.op_calls, 3);
  probe.op = -7;
  EXPECT_EQ(op.run(ctx, out, &len), -7) << "the method's result passes through";
  EVP_PKEY_CTX_free(ctx);
}

TEST_P(OutputOperationTest, AutoArgLenAnswersFromTheKeySize) {
  const OutputOperation& op = GetParam();
  EVP_PKEY_CTX* ctx = context(EVP_PKEY_FLAG_AUTOARGLEN);
  ASSERT_EQ(op.init(ctx), 1);
  size_t len = 0;
  EXPECT_EQ(op.run(ctx, nullptr, &len), 1);
  // The 64 is the record's key size, an upper bound for the output rather than its exact length.
  EXPECT_EQ(len, 64u);
  EXPECT_EQ(probe.op_calls, 0) << "the size query does not reach the method";
  EXPECT_EQ(op.run(ctx, nullptr, nullptr), -1);
  expect_only_error(op.func, ERR_R_PASSED_NULL_PARAMETER);
  unsigned char out[64];
  // One byte less than the key size is refused with 0, without asking the method, and len keeps
  // its 63 instead of being changed to the size needed.
  len = 63;
  EXPECT_EQ(op.run(ctx, out, &len), 0);
  expect_only_error(op.func, EVP_R_BUFFER_TOO_SMALL);
  EXPECT_EQ(len, 63u);
  EXPECT_EQ(probe.op_calls, 0);
  // With room for 64 bytes the method runs and lowers len to the 40 it wrote, so callers must read
  // len again after the call.
  probe.written = 40;
  len = 64;
  EXPECT_EQ(op.run(ctx, out, &len), 1);
  EXPECT_EQ(len, 40u);
  // A key size of 0 can't bound anything, so even the size query fails instead of reporting a
  // length of 0.
  probe.key_size = 0;
  EXPECT_EQ(op.run(ctx, nullptr, &len), 0);
  expect_only_error(op.func, EVP_R_INVALID_KEY);
  EVP_PKEY_CTX_free(ctx);
}

TEST_P(OutputOperationTest, NotInitialisedOrNotSupported) {
  const OutputOperation& op = GetParam();
  EVP_PKEY_CTX* ctx = context(0);
  size_t len = 0;
  EXPECT_EQ(op.run(ctx, nullptr, &len), -1);
  expect_only_error(op.func, EVP_R_OPERATON_NOT_INITIALIZED);
  // Another operation is now active. Having some initialised operation is not enough: it must be
  // the one being run.
  ASSERT_EQ(EVP_PKEY_verify_init(ctx), 1);
  EXPECT_EQ(op.run(ctx, nullptr, &len), -1);
  expect_only_error(op.func, EVP_R_OPERATON_NOT_INITIALIZED);

  // The init slot refuses. Its 0 is returned, and the verify operation set above is cleared too,
  // so the context can't go on with the earlier one.
  probe.op_init = 0;
  EXPECT_EQ(op.init(ctx), 0);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(ctx), EVP_PKEY_OP_UNDEFINED) << "a failed init leaves none";
  probe.op_init = 1;

  // The context uses the registered record itself, so removing the slot there takes effect on a
  // context that already exists.
  op.remove(const_cast<EVP_PKEY_METHOD*>(EVP_PKEY_meth_find(test_type)));
  EXPECT_EQ(op.init(ctx), -2);
  expect_only_error(op.init_func, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(ctx), EVP_PKEY_OP_UNDEFINED);
  // The operation is undefined here, yet the answer is -2 and not -1: support is checked before
  // initialisation.
  EXPECT_EQ(op.run(ctx, nullptr, &len), -2);
  expect_only_error(op.func, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  // A null context is reported in the same way as an unsupported operation, and is not
  // dereferenced.
  EXPECT_EQ(op.init(nullptr), -2);
  expect_only_error(op.init_func, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  EXPECT_EQ(probe.op_calls, 0);
  EVP_PKEY_CTX_free(ctx);
}

// The names come from the rows, so a failing case can be picked by operation rather than by index.
INSTANTIATE_TEST_SUITE_P(Operations, OutputOperationTest, ::testing::ValuesIn(output_operations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyOperationTest, VerifyHasNoSizeHandling) {
  add_method(EVP_PKEY_FLAG_AUTOARGLEN);
  Material material;
  // With this flag and a size of 0, the operations with an output fail as INVALID_KEY. Verify
  // writes no output, so it must never ask for the size.
  probe.key_size = 0;
  EVP_PKEY* pkey = new_key(&material);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
  EXPECT_EQ(EVP_PKEY_verify(ctx, input, sizeof input, input, sizeof input), -1);
  expect_only_error(EVP_F_EVP_PKEY_VERIFY, EVP_R_OPERATON_NOT_INITIALIZED);
  ASSERT_EQ(EVP_PKEY_verify_init(ctx), 1);
  // A result of 0 is an ordinary answer, a signature that does not match, so the layer queues no
  // error for it.
  probe.op = 0;
  EXPECT_EQ(EVP_PKEY_verify(ctx, input, sizeof input, input, sizeof input), 0);
  EXPECT_EQ(probe.op_calls, 1);
  expect_no_error();
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(pkey);
}

class PeerTest : public pkey_test::PkeyTest {
 protected:
  // The method has to be registered before the context is made. The peer is a second key of the
  // same type with its own material, so that the tests can change one side alone.
  void SetUp() override {
    PkeyTest::SetUp();
    add_method();
    key_ = new_key(&key_material_);
    ctx_ = EVP_PKEY_CTX_new(key_, nullptr);
    peer_ = new_key(&peer_material_);
  }
  void TearDown() override {
    // The context goes first and drops its references to the key and the peer; the fixture's own
    // references follow. A test that has already freed its peer sets peer_ to null, which
    // EVP_PKEY_free accepts.
    EVP_PKEY_CTX_free(ctx_);
    EVP_PKEY_free(key_);
    EVP_PKEY_free(peer_);
    PkeyTest::TearDown();
  }
  Material key_material_, peer_material_;
  EVP_PKEY* key_ = nullptr;
  EVP_PKEY* peer_ = nullptr;
  EVP_PKEY_CTX* ctx_ = nullptr;
};

TEST_F(PeerTest, StoredWithAReferenceAfterBothNotifications) {
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx_, peer_), -1);
  expect_only_error(EVP_F_EVP_PKEY_DERIVE_SET_PEER, EVP_R_OPERATON_NOT_INITIALIZED);
  ASSERT_EQ(EVP_PKEY_derive_init(ctx_), 1);
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx_, peer_), 1);
  // The method is told twice: with p1 of 0 to ask whether the peer is acceptable, then with 1 once
  // it is being set. The probe keeps the last value, hence 1.
  EXPECT_EQ(probe.ctrl_calls, 2);
  EXPECT_EQ(probe.ctrl_p1, 1);
  EXPECT_EQ(EVP_PKEY_CTX_get0_peerkey(ctx_), peer_);
  // This drops the test's reference. The material stays because the context took one of its own,
  // and the pointer is cleared so that TearDown does not free it a second time.
  EVP_PKEY_free(peer_);
  EXPECT_EQ(peer_material_.freed, 0);
  peer_ = nullptr;
}

TEST_F(PeerTest, MethodThatTakesThePeerItself) {
  // Setting a peer is not limited to derive: a context initialised for encryption accepts one too.
  ASSERT_EQ(EVP_PKEY_encrypt_init(ctx_), 1);
  // A 2 from the first notification means that the method has dealt with the peer. The layer
  // reports success, skips the second notification and stores nothing.
  probe.peer_ctrl_first = 2;
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx_, peer_), 1);
  EXPECT_EQ(probe.ctrl_calls, 1);
  EXPECT_EQ(EVP_PKEY_CTX_get0_peerkey(ctx_), nullptr);
}

TEST_F(PeerTest, RefusedPeers) {
  ASSERT_EQ(EVP_PKEY_derive_init(ctx_), 1);
  // The method's refusal, at either notification.
  probe.peer_ctrl_first = 0;
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx_, peer_), 0);
  probe.peer_ctrl_first = 1;
  // The first notification now passes and the second refuses. The peer must not remain in the
  // context after that, and the method's -1 is returned without an error from the layer.
  probe.ctrl = -1;
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx_, peer_), -1);
  EXPECT_EQ(EVP_PKEY_CTX_get0_peerkey(ctx_), nullptr);
  probe.ctrl = 1;
  expect_no_error();

  // Parameters that compare unequal; not comparable (-2) passes, and so
  // does a peer without parameters of its own.
  probe.param_cmp = 0;
  // The method accepts this peer at the first notification, but the layer then makes its own
  // comparison and refuses on 0.
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx_, peer_), -1);
  expect_only_error(EVP_F_EVP_PKEY_DERIVE_SET_PEER, EVP_R_DIFFERENT_PARAMETERS);
  // The comparison would still give 0, so success here shows that it is skipped for a peer without
  // parameters.
  peer_material_.missing = 1;
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx_, peer_), 1);
  peer_material_.missing = 0;
  probe.param_cmp = -2;
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx_, peer_), 1);
  probe.param_cmp = 1;

  EVP_PKEY_ASN1_METHOD* other = pkey_test::make_asn1_method(pkey_test::other_type, "OTHER");
  ASSERT_EQ(EVP_PKEY_asn1_add0(other), 1);
  Material m;
  EVP_PKEY* stranger = EVP_PKEY_new();
  ASSERT_EQ(EVP_PKEY_assign(stranger, pkey_test::other_type, &m), 1);
  // The type check fails before the stored peer is touched, so the one accepted above is still in
  // place.
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx_, stranger), -1);
  expect_only_error(EVP_F_EVP_PKEY_DERIVE_SET_PEER, EVP_R_DIFFERENT_KEY_TYPES);
  EXPECT_EQ(EVP_PKEY_CTX_get0_peerkey(ctx_), peer_) << "the earlier peer stays";
  EVP_PKEY_free(stranger);

  // A context made from a type alone can be initialised for derive, but there is no own key to
  // match the peer against.
  EVP_PKEY_CTX* keyless = EVP_PKEY_CTX_new_id(test_type, nullptr);
  ASSERT_EQ(EVP_PKEY_derive_init(keyless), 1);
  EXPECT_EQ(EVP_PKEY_derive_set_peer(keyless, peer_), -1);
  expect_only_error(EVP_F_EVP_PKEY_DERIVE_SET_PEER, EVP_R_NO_KEY_SET);
  EVP_PKEY_CTX_free(keyless);
}

TEST_F(PeerTest, MethodWithoutDeriveOrCtrl) {
  auto* pmeth = const_cast<EVP_PKEY_METHOD*>(EVP_PKEY_meth_find(test_type));
  ASSERT_EQ(EVP_PKEY_derive_init(ctx_), 1);
  // The derive slot is still present, but a peer is handed over through the control slot, so
  // without it the operation counts as unsupported.
  EVP_PKEY_meth_set_ctrl(pmeth, nullptr, nullptr);
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx_, peer_), -2);
  expect_only_error(EVP_F_EVP_PKEY_DERIVE_SET_PEER, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
}

// Both generation calls share one signature, so plain function pointers are enough and no adapter
// is needed as in OutputOperation.
struct Generation {
  const char* name;
  int (*init)(EVP_PKEY_CTX*);
  int (*run)(EVP_PKEY_CTX*, EVP_PKEY**);
  int init_func;
  int func;
};

void PrintTo(const Generation& gen, std::ostream* os) { *os << gen.name; }

const Generation generations[] = {
    {"paramgen", EVP_PKEY_paramgen_init, EVP_PKEY_paramgen, EVP_F_EVP_PKEY_PARAMGEN_INIT,
     EVP_F_EVP_PKEY_PARAMGEN},
    {"keygen", EVP_PKEY_keygen_init, EVP_PKEY_keygen, EVP_F_EVP_PKEY_KEYGEN_INIT, EVP_F_EVP_PKEY_KEYGEN},
};

class GenerationTest : public pkey_test::PkeyTest, public ::testing::WithParamInterface<Generation> {};

TEST_P(GenerationTest, MakesTheKeyObjectAndDropsItOnFailure) {
  const Generation& gen = GetParam();
  add_method();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(test_type, nullptr);
  EVP_PKEY* pkey = nullptr;
  EXPECT_EQ(gen.run(ctx, &pkey), -1);
  expect_only_error(gen.func, EVP_R_OPERATON_NOT_INITIALIZED);
  ASSERT_EQ(gen.init(ctx), 1);
  // With nowhere to put the key the call gives -1 and queues no error, so this failure can be seen
  // only in the result.
  EXPECT_EQ(gen.run(ctx, nullptr), -1);
  expect_no_error();
  // The pointer is null on entry, so the call makes the key object and the caller owns it.
  ASSERT_EQ(gen.run(ctx, &pkey), 1);
  ASSERT_NE(pkey, nullptr);
  EVP_PKEY* again = pkey;
  // The pointer is not null now, so the same object is used again; again and pkey both point to
  // it.
  EXPECT_EQ(gen.run(ctx, &again), 1);
  EXPECT_EQ(again, pkey) << "a key passed in is filled, not replaced";
  // A failure frees the key object, even one the caller made.
  probe.op = 0;
  // The caller's pointer is set to null so that it can't be freed twice. Other copies are not:
  // again now points to a released key and must not be used.
  EXPECT_EQ(gen.run(ctx, &pkey), 0);
  EXPECT_EQ(pkey, nullptr);
  // This time the call makes the object itself, and on failure frees it and leaves the pointer
  // null.
  EXPECT_EQ(gen.run(ctx, &pkey), 0);
  EXPECT_EQ(pkey, nullptr);
  EVP_PKEY_CTX_free(ctx);
}

INSTANTIATE_TEST_SUITE_P(Operations, GenerationTest, ::testing::ValuesIn(generations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyOperationTest, ProgressReachesTheContextCallback) {
  add_method();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(test_type, nullptr);
  int info[2] = {};
  // The array is lent, not copied, so it must last as long as generation can report progress. The
  // 2 is its number of elements.
  EVP_PKEY_CTX_set0_keygen_info(ctx, info, 2);
  // The callback goes on while the first element is 2 and stops otherwise. It gets the context
  // alone, so it has to read the progress through it.
  EVP_PKEY_CTX_set_cb(ctx, [](EVP_PKEY_CTX* c) { return EVP_PKEY_CTX_get_keygen_info(c, 0) == 2 ? 1 : 0; });
  BN_GENCB* cb = BN_GENCB_new();
  evp_pkey_set_cb_translate(cb, ctx);
  // The array starts at zero, so a result of 1 proves that 2 and 17 were stored before the
  // callback ran.
  EXPECT_EQ(BN_GENCB_call(cb, 2, 17), 1);
  EXPECT_EQ(info[0], 2);
  EXPECT_EQ(info[1], 17);
  // The first element is now 3, so the callback gives 0, and this goes back to the caller.
  EXPECT_EQ(BN_GENCB_call(cb, 3, 0), 0) << "the application's answer stops the generation";
  BN_GENCB_free(cb);
  EVP_PKEY_CTX_free(ctx);
}

// The method's own checks come first, then the key-encoding record's.
TEST_F(KeyOperationTest, KeyChecks) {
  EVP_PKEY_METHOD* pmeth = add_method();
  EVP_PKEY_CTX* keyless = EVP_PKEY_CTX_new_id(test_type, nullptr);
  EXPECT_EQ(EVP_PKEY_check(keyless), 0);
  expect_only_error(EVP_F_EVP_PKEY_CHECK, EVP_R_NO_KEY_SET);
  EVP_PKEY_CTX_free(keyless);

  Material material;
  EVP_PKEY* pkey = new_key(&material);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
  // The method has no check slot yet, so the record's answer is used, and its 3 is passed on
  // rather than reduced to 1.
  probe.pkey_check = 3;
  EXPECT_EQ(EVP_PKEY_check(ctx), 3) << "no init needed";
  // Neither the method nor the record has this check, so it counts as unsupported and not as
  // failed.
  EXPECT_EQ(EVP_PKEY_public_check(ctx), -2);
  expect_only_error(EVP_F_EVP_PKEY_PUBLIC_CHECK, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  EXPECT_EQ(EVP_PKEY_param_check(ctx), -2);
  expect_only_error(EVP_F_EVP_PKEY_PARAM_CHECK, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  EVP_PKEY_meth_set_check(pmeth, [](EVP_PKEY*) { return 5; });
  EVP_PKEY_meth_set_param_check(pmeth, [](EVP_PKEY*) { return 6; });
  // The record would still answer 3; the 5 shows that the method's slot now takes its place. The
  // parameter check, unsupported a moment ago, works through the method alone.
  EXPECT_EQ(EVP_PKEY_check(ctx), 5);
  EXPECT_EQ(EVP_PKEY_param_check(ctx), 6);
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(pkey);
}

TEST_F(KeyOperationTest, MacKeyInOneCall) {
  static const unsigned char key[5] = {'h', 'e', 'l', 'l', 'o'};
  // The type has a key-encoding record but no method yet. Creating the inner context fails, and
  // its error is the one reported.
  EXPECT_EQ(EVP_PKEY_new_mac_key(test_type, nullptr, key, sizeof key), nullptr);
  expect_only_error(EVP_F_INT_CTX_NEW, EVP_R_UNSUPPORTED_ALGORITHM);
  EVP_PKEY_METHOD* pmeth = add_method();
  EVP_PKEY* pkey = EVP_PKEY_new_mac_key(test_type, nullptr, key, sizeof key);
  ASSERT_NE(pkey, nullptr);
  // The key bytes reach the method through a control call on a temporary context: p1 is the
  // length, 5, and p2 is the caller's own pointer. A method that needs the bytes later has to copy
  // them.
  EXPECT_EQ(probe.ctrl_cmd, EVP_PKEY_CTRL_SET_MAC_KEY);
  EXPECT_EQ(probe.ctrl_p1, 5);
  EXPECT_EQ(probe.ctrl_p2, key);
  // The returned key does not depend on the temporary context, which is already freed along with
  // the method's data.
  EXPECT_EQ(probe.cleanup_calls, 1) << "the context is gone";
  EVP_PKEY_free(pkey);

  // When the method refuses the bytes the caller gets null, and the layer adds no error of its
  // own.
  probe.ctrl = 0;
  EXPECT_EQ(EVP_PKEY_new_mac_key(test_type, nullptr, key, sizeof key), nullptr);
  expect_no_error();
  probe.ctrl = 1;
  // Without a keygen slot the call already stops at the keygen init, whose function code appears
  // in the error.
  EVP_PKEY_meth_set_keygen(pmeth, nullptr, nullptr);
  EXPECT_EQ(EVP_PKEY_new_mac_key(test_type, nullptr, key, sizeof key), nullptr);
  expect_only_error(EVP_F_EVP_PKEY_KEYGEN_INIT, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
}

}  // namespace
