// Key-method records and public-key contexts: the built-in table and the
// application's list, creation, duplication and release of contexts, and
// the routing of the generic controls.
#include <array>

#include "pkey_test_method.h"

namespace {

using pkey_test::expect_no_error;
using pkey_test::expect_only_error;
using pkey_test::Material;
using pkey_test::probe;
using pkey_test::test_type;
using KeyMethodTest = pkey_test::PkeyTest;

// The tests steer a test method through the shared probe: some of its fields set what the slots
// answer, others record how often and with what they were called. Typically a test registers the
// method with add_method, makes a context from test_type or from a key, and then compares results,
// queued errors and the probe's records. Registration has to come before the context, which looks
// its method up on creation. A key's release shows in the freed count of its Material, so the
// Material must outlive the key. Positions from 18 on belong to the application's records.
constexpr std::array<int, 18> built_in_types = {6,    28,   116,  408,  855,  894,  912,  920,  973,
                                                1021, 1034, 1035, 1036, 1061, 1062, 1087, 1088, 1172};

// Every position holds the built-in record of the type it names.
TEST_F(KeyMethodTest, BuiltInTableHoldsEachRecordAtItsPosition) {
  EXPECT_EQ(EVP_PKEY_meth_get_count(), 18u);
  for (size_t i = 0; i < built_in_types.size(); ++i) {
    const EVP_PKEY_METHOD* pmeth = EVP_PKEY_meth_get0(i);
    ASSERT_NE(pmeth, nullptr) << i;
    // Position and lookup by type must give the same pointer, which holds only while no added
    // record hides the built-in one.
    EXPECT_EQ(EVP_PKEY_meth_find(built_in_types[i]), pmeth) << i;
    int id = 0, flags = 0;
    EVP_PKEY_meth_get0_info(&id, &flags, pmeth);
    EXPECT_EQ(id, built_in_types[i]) << i;
    EXPECT_EQ(flags & EVP_PKEY_FLAG_DYNAMIC, 0) << i;
  }
  EXPECT_EQ(EVP_PKEY_meth_get0(18), nullptr);
  EXPECT_EQ(EVP_PKEY_meth_find(4242), nullptr);
}

TEST_F(KeyMethodTest, AddedRecordShadowsUntilRemoved) {
  // Fetched before anything is added, so that the later lookup can be compared with the true
  // built-in record.
  const EVP_PKEY_METHOD* built_in = EVP_PKEY_meth_find(EVP_PKEY_RSA);
  EVP_PKEY_METHOD* rsa = EVP_PKEY_meth_new(EVP_PKEY_RSA, 0);
  EVP_PKEY_METHOD* mine = add_method();
  ASSERT_EQ(EVP_PKEY_meth_add0(rsa), 1);
  // 18 built-in records plus the two added ones.
  EXPECT_EQ(EVP_PKEY_meth_get_count(), 20u);
  // Kept in type order.
  EXPECT_EQ(EVP_PKEY_meth_get0(18), rsa);
  // The RSA record was added second but stands first, since its type 6 is below test_type.
  EXPECT_EQ(EVP_PKEY_meth_get0(19), mine);
  EXPECT_EQ(EVP_PKEY_meth_get0(20), nullptr);
  EXPECT_EQ(EVP_PKEY_meth_find(EVP_PKEY_RSA), rsa);
  EXPECT_EQ(EVP_PKEY_meth_remove(rsa), 1);
  // The record is already out of the list, so a second removal finds nothing and reports 0.
  EXPECT_EQ(EVP_PKEY_meth_remove(rsa), 0);
  EXPECT_EQ(EVP_PKEY_meth_find(EVP_PKEY_RSA), built_in);
  EXPECT_EQ(EVP_PKEY_meth_get_count(), 19u);
  EVP_PKEY_meth_free(rsa);  // removing did not free it
}

TEST_F(KeyMethodTest, AddedRecordsBelongToTheirOpener) {
  EVP_PKEY_METHOD* mine = add_method();
  {
    frame::opener_data_scope other(other_opener().base());
    EXPECT_EQ(EVP_PKEY_meth_find(test_type), nullptr);
    EXPECT_EQ(EVP_PKEY_meth_get_count(), 18u);
    // make_method only builds a record, so the add is explicit here, inside the scope; add_method
    // does both and had used the first opener's list.
    EVP_PKEY_METHOD* theirs = pkey_test::make_method(test_type, 0);
    ASSERT_EQ(EVP_PKEY_meth_add0(theirs), 1);
    EXPECT_EQ(EVP_PKEY_meth_find(test_type), theirs);
  }
  EXPECT_EQ(EVP_PKEY_meth_find(test_type), mine);
  EXPECT_EQ(EVP_PKEY_meth_get_count(), 19u);
}

TEST_F(KeyMethodTest, NewRecordAndCopy) {
  // The source has a flag the destination lacks, so a copy that took over flags would show in the
  // second comparison.
  EVP_PKEY_METHOD* src = pkey_test::make_method(test_type, EVP_PKEY_FLAG_AUTOARGLEN);
  EVP_PKEY_meth_set_check(src, [](EVP_PKEY*) { return 1; });
  EVP_PKEY_meth_set_public_check(src, [](EVP_PKEY*) { return 1; });
  EVP_PKEY_meth_set_digest_custom(src, [](EVP_PKEY_CTX*, EVP_MD_CTX*) { return 1; });
  EVP_PKEY_METHOD* dst = EVP_PKEY_meth_new(5000, EVP_PKEY_FLAG_SIGCTX_CUSTOM);
  int id = 0, flags = 0;
  EVP_PKEY_meth_get0_info(&id, &flags, dst);
  EXPECT_EQ(id, 5000);
  // The dynamic flag is added by EVP_PKEY_meth_new itself; the caller passed only the other one.
  EXPECT_EQ(flags, EVP_PKEY_FLAG_SIGCTX_CUSTOM | EVP_PKEY_FLAG_DYNAMIC);
  EVP_PKEY_meth_copy(dst, src);
  // Read again after the copy: type and flags must still be the destination's own.
  EVP_PKEY_meth_get0_info(&id, &flags, dst);
  EXPECT_EQ(id, 5000);
  EXPECT_EQ(flags, EVP_PKEY_FLAG_SIGCTX_CUSTOM | EVP_PKEY_FLAG_DYNAMIC);

  int (*init)(EVP_PKEY_CTX*) = nullptr;
  int (*ctrl)(EVP_PKEY_CTX*, int, int, void*) = nullptr;
  int (*ctrl_str)(EVP_PKEY_CTX*, const char*, const char*) = nullptr;
  int (*check)(EVP_PKEY*) = nullptr;
  // These two start as non-null markers, never called, because the expected result is null: only a
  // getter that really writes can produce it.
  int (*public_check)(EVP_PKEY*) = reinterpret_cast<int (*)(EVP_PKEY*)>(1);
  int (*digest_custom)(EVP_PKEY_CTX*, EVP_MD_CTX*) = reinterpret_cast<int (*)(EVP_PKEY_CTX*, EVP_MD_CTX*)>(1);
  EVP_PKEY_meth_get_init(dst, &init);
  // The getter has two outputs and skips a null one, so each is fetched on its own.
  EVP_PKEY_meth_get_ctrl(dst, &ctrl, nullptr);
  EVP_PKEY_meth_get_ctrl(dst, nullptr, &ctrl_str);
  EVP_PKEY_meth_get_check(dst, &check);
  EVP_PKEY_meth_get_public_check(dst, &public_check);
  EVP_PKEY_meth_get_digest_custom(dst, &digest_custom);
  EXPECT_EQ(init, pkey_test::slots::init);
  EXPECT_EQ(ctrl, pkey_test::slots::ctrl);
  EXPECT_EQ(ctrl_str, pkey_test::slots::ctrl_str);
  // The slot was set from an unnamed lambda, so there is no pointer to compare with, only its
  // presence.
  EXPECT_NE(check, nullptr);
  EXPECT_EQ(public_check, nullptr) << "public_check is not copied";
  EXPECT_EQ(digest_custom, nullptr) << "digest_custom is not copied";
  // Neither record was added to a list, so both are still the test's to free.
  EVP_PKEY_meth_free(src);
  EVP_PKEY_meth_free(dst);
  EVP_PKEY_meth_free(nullptr);
}

TEST_F(KeyMethodTest, ContextNeedsAKeyOrAKnownType) {
  // A missing key gives null without an error entry, unlike an unknown type, which queues one.
  EXPECT_EQ(EVP_PKEY_CTX_new(nullptr, nullptr), nullptr);
  expect_no_error();
  EXPECT_EQ(EVP_PKEY_CTX_new_id(4242, nullptr), nullptr);
  expect_only_error(EVP_F_INT_CTX_NEW, EVP_R_UNSUPPORTED_ALGORITHM);
  Material material;
  // A key can exist without a key method; only creating a context for it needs one.
  EVP_PKEY* pkey = new_key(&material);
  EXPECT_EQ(EVP_PKEY_CTX_new(pkey, nullptr), nullptr) << "no key method registered yet";
  expect_only_error(EVP_F_INT_CTX_NEW, EVP_R_UNSUPPORTED_ALGORITHM);
  EVP_PKEY_CTX_free(nullptr);
  EVP_PKEY_free(pkey);
}

TEST_F(KeyMethodTest, ContextHoldsAReferenceToItsKey) {
  add_method();
  Material material;
  EVP_PKEY* pkey = new_key(&material);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
  ASSERT_NE(ctx, nullptr);
  // Creating the context runs the method's init slot once.
  EXPECT_EQ(probe.init_calls, 1);
  EXPECT_EQ(EVP_PKEY_CTX_get0_pkey(ctx), pkey);
  EXPECT_EQ(EVP_PKEY_CTX_get0_peerkey(ctx), nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(ctx), EVP_PKEY_OP_UNDEFINED);
  // The init slot stored the probe's address as the context's data.
  EXPECT_EQ(EVP_PKEY_CTX_get_data(ctx), &probe);
  // This drops the test's own reference. The key's material is released only with the context's
  // reference.
  EVP_PKEY_free(pkey);
  EXPECT_EQ(material.freed, 0) << "the context still holds the key";
  EVP_PKEY_CTX_free(ctx);
  EXPECT_EQ(material.freed, 1);
  EXPECT_EQ(probe.cleanup_calls, 1);
}

TEST_F(KeyMethodTest, FailedInitLeavesNoContextAndNoCleanup) {
  add_method();
  Material material;
  EVP_PKEY* pkey = new_key(&material);
  // Makes the init slot report failure.
  probe.init = 0;
  EXPECT_EQ(EVP_PKEY_CTX_new(pkey, nullptr), nullptr);
  EXPECT_EQ(probe.init_calls, 1);
  // Cleanup is the counterpart of a successful init, so it must not run for a state that was never
  // set up.
  EXPECT_EQ(probe.cleanup_calls, 0);
  // A single free releases the key, which shows that the failed creation kept no reference of its
  // own.
  EVP_PKEY_free(pkey);
  EXPECT_EQ(material.freed, 1) << "the key's reference count is as it was";
}

TEST_F(KeyMethodTest, AccessorsKeepWhatTheyAreGiven) {
  add_method();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(test_type, nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_get0_pkey(ctx), nullptr);
  int app = 0;
  EVP_PKEY_CTX_set_app_data(ctx, &app);
  EXPECT_EQ(EVP_PKEY_CTX_get_app_data(ctx), &app);
  EVP_PKEY_gen_cb* cb = [](EVP_PKEY_CTX*) { return 1; };
  EVP_PKEY_CTX_set_cb(ctx, cb);
  EXPECT_EQ(EVP_PKEY_CTX_get_cb(ctx), cb);
  int info[2] = {7, 9};
  EVP_PKEY_CTX_set0_keygen_info(ctx, info, 2);
  // Index -1 asks for the number of entries, here 2. Valid indexes are 0 and 1; anything else
  // gives 0, which cannot be told from a stored 0.
  EXPECT_EQ(EVP_PKEY_CTX_get_keygen_info(ctx, -1), 2);
  EXPECT_EQ(EVP_PKEY_CTX_get_keygen_info(ctx, 1), 9);
  EXPECT_EQ(EVP_PKEY_CTX_get_keygen_info(ctx, 2), 0);
  EXPECT_EQ(EVP_PKEY_CTX_get_keygen_info(ctx, -2), 0);
  EVP_PKEY_CTX_free(ctx);
}

TEST_F(KeyMethodTest, DuplicateSharesKeysAndOperationNotState) {
  add_method();
  Material mk, mp;
  EVP_PKEY* pkey = new_key(&mk);
  EVP_PKEY* peer = new_key(&mp);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
  // The operation must be set before a peer can be given, and it is the value the duplicate is
  // later expected to carry.
  ASSERT_EQ(EVP_PKEY_derive_init(ctx), 1);
  ASSERT_EQ(EVP_PKEY_derive_set_peer(ctx, peer), 1);
  int app = 0;
  EVP_PKEY_CTX_set_app_data(ctx, &app);
  EVP_PKEY_CTX_set_cb(ctx, [](EVP_PKEY_CTX*) { return 1; });
  int info[1] = {1};
  EVP_PKEY_CTX_set0_keygen_info(ctx, info, 1);

  // Keys and operation are carried over, and the method's copy slot handles its own data.
  // Application data, callback and key-generation info start empty in the duplicate.
  EVP_PKEY_CTX* dup = EVP_PKEY_CTX_dup(ctx);
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(probe.copy_calls, 1);
  EXPECT_EQ(EVP_PKEY_CTX_get0_pkey(dup), pkey);
  EXPECT_EQ(EVP_PKEY_CTX_get0_peerkey(dup), peer);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(dup), EVP_PKEY_OP_DERIVE);
  EXPECT_EQ(EVP_PKEY_CTX_get_app_data(dup), nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_get_cb(dup), nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_get_keygen_info(dup, -1), 0);
  // The test's references go first, then the original context, so that at the next check the
  // duplicate is the sole holder of both keys.
  EVP_PKEY_free(pkey);
  EVP_PKEY_free(peer);
  EVP_PKEY_CTX_free(ctx);
  EXPECT_EQ(mk.freed + mp.freed, 0) << "the duplicate holds its own references";
  EVP_PKEY_CTX_free(dup);
  EXPECT_EQ(mk.freed + mp.freed, 2);
  // One cleanup for each context, the duplicate's state being separate.
  EXPECT_EQ(probe.cleanup_calls, 2);
}

TEST_F(KeyMethodTest, DuplicateNeedsTheCopySlotToSucceed) {
  EVP_PKEY_METHOD* pmeth = add_method();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(test_type, nullptr);
  // The copy slot runs and reports failure.
  probe.copy = 0;
  EXPECT_EQ(EVP_PKEY_CTX_dup(ctx), nullptr);
  EXPECT_EQ(probe.cleanup_calls, 0) << "a failed copy made no state to clean";
  // Without a copy slot the state cannot be duplicated, so the call is refused; neither kind of
  // refusal queues an error.
  EVP_PKEY_meth_set_copy(pmeth, nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_dup(ctx), nullptr);
  expect_no_error();
  EVP_PKEY_CTX_free(ctx);
}

// The layer's checks before a command reaches the method, in their order.
TEST_F(KeyMethodTest, ControlRouting) {
  EVP_PKEY_METHOD* pmeth = add_method();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(test_type, nullptr);
  // The arguments after the context are key type and operation, where -1 accepts any. It does not
  // excuse a context on which no operation has been set.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, -1, 0x1001, 0, nullptr), -1);
  expect_only_error(EVP_F_EVP_PKEY_CTX_CTRL, EVP_R_NO_OPERATION_SET);
  // Passes the first check, so the calls below can reach the later ones.
  ASSERT_EQ(EVP_PKEY_sign_init(ctx), 1);
  // A key type that does not match gives -1 silently, while a wrong operation also gives -1 but
  // queues an error.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_DSA, -1, 0x1001, 0, nullptr), -1);
  expect_no_error();
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, EVP_PKEY_OP_DERIVE, 0x1001, 0, nullptr), -1);
  expect_only_error(EVP_F_EVP_PKEY_CTX_CTRL, EVP_R_INVALID_OPERATION);
  // None of the refused commands reached the method.
  EXPECT_EQ(probe.ctrl_calls, 0);

  int arg = 0;
  // The operation argument is a mask: signing is one of the operations within the signature group,
  // so the command goes through.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, test_type, EVP_PKEY_OP_TYPE_SIG, 0x1001, 3, &arg), 1);
  EXPECT_EQ(probe.ctrl_cmd, 0x1001);
  EXPECT_EQ(probe.ctrl_p1, 3);
  EXPECT_EQ(probe.ctrl_p2, &arg);
  // The method's 0 and -1 are handed back as they are; only -2, tested next, makes the layer add
  // an error.
  for (int answer : {0, -1}) {
    probe.ctrl = answer;
    EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, -1, 0x1001, 0, nullptr), answer);
    expect_no_error();
  }
  probe.ctrl = -2;
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, -1, 0x1001, 0, nullptr), -2);
  expect_only_error(EVP_F_EVP_PKEY_CTX_CTRL, EVP_R_COMMAND_NOT_SUPPORTED);
  probe.ctrl = 1;

  // The 64-bit value travels by address, whole on 32-bit targets too.
  EVP_PKEY_meth_set_ctrl(
      pmeth,
      [](EVP_PKEY_CTX*, int, int, void* p2) {
        // The halves 0x12345678 and 0x9ABCDEF0 differ, so a value cut to 32 bits or with its
        // halves swapped would not compare equal.
        return *static_cast<uint64_t*>(p2) == 0x123456789ABCDEF0ull ? 1 : 0;
      },
      nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_uint64(ctx, -1, -1, 0x1001, 0x123456789ABCDEF0ull), 1);
  // The context uses the registered record itself, so changing a slot affects a context that
  // already exists. A missing ctrl slot answers like an unsupported command, and so does a null
  // context.
  EVP_PKEY_meth_set_ctrl(pmeth, nullptr, nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, -1, 0x1001, 0, nullptr), -2);
  expect_only_error(EVP_F_EVP_PKEY_CTX_CTRL, EVP_R_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(nullptr, -1, -1, 0x1001, 0, nullptr), -2);
  expect_only_error(EVP_F_EVP_PKEY_CTX_CTRL, EVP_R_COMMAND_NOT_SUPPORTED);
  EVP_PKEY_CTX_free(ctx);
}

// A method with its own digest set-up takes commands before any operation.
TEST_F(KeyMethodTest, DigestCustomMethodSkipsTheOperationChecks) {
  EVP_PKEY_METHOD* pmeth = add_method();
  EVP_PKEY_meth_set_digest_custom(pmeth, [](EVP_PKEY_CTX*, EVP_MD_CTX*) { return 1; });
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(test_type, nullptr);
  // No operation was initialised, and a particular one is asked for; either would be refused for
  // an ordinary method.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, EVP_PKEY_OP_DERIVE, 0x1001, 0, nullptr), 1);
  EXPECT_EQ(probe.ctrl_calls, 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_DSA, -1, 0x1001, 0, nullptr), -1) << "the type still counts";
  expect_no_error();
  EVP_PKEY_CTX_free(ctx);
}

TEST_F(KeyMethodTest, StringControls) {
  EVP_PKEY_METHOD* pmeth = add_method();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(test_type, nullptr);
  ASSERT_EQ(EVP_PKEY_sign_init(ctx), 1);
  // 5 is the string slot's own answer, distinct from the 1 that the ctrl slot gives, so the result
  // tells which of them handled the command.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "mode", "fast"), 5);
  EXPECT_EQ(probe.ctrl_str_name, "mode");
  EXPECT_EQ(probe.ctrl_str_value, "fast");
  // "digest" is the layer's own, for every method with string controls.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "digest", "no-such-digest"), 0);
  expect_only_error(EVP_F_EVP_PKEY_CTX_MD, EVP_R_INVALID_DIGEST);
  // A null digest name fails in the same way as an unknown one.
  EXPECT_EQ(EVP_PKEY_CTX_md(ctx, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_MD, nullptr), 0);
  expect_only_error(EVP_F_EVP_PKEY_CTX_MD, EVP_R_INVALID_DIGEST);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "Digest", "x"), 5) << "the name is exact";
  // The two failed digest lookups stopped before ctrl, and "Digest" went to the string slot.
  EXPECT_EQ(probe.ctrl_calls, 0);
  // The name is resolved to a digest first; the method's ctrl then receives the digest pointer,
  // not the text.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "digest", "sha256"), 1);
  EXPECT_EQ(probe.ctrl_cmd, EVP_PKEY_CTRL_MD);
  EXPECT_EQ(probe.ctrl_p2, EVP_sha256());
  // Restarts the count for the helper calls below.
  probe.ctrl_calls = 0;

  // The helpers call the method's ctrl directly, with text or bytes.
  EXPECT_EQ(EVP_PKEY_CTX_str2ctrl(ctx, 0x1002, "secret"), 1);
  EXPECT_EQ(probe.ctrl_cmd, 0x1002);
  EXPECT_EQ(probe.ctrl_bytes, "secret");
  // Pairs of hex digits, with colons allowed between them, become bytes: 41, 42, 43 arrive as
  // "ABC".
  EXPECT_EQ(EVP_PKEY_CTX_hex2ctrl(ctx, 0x1003, "41:42:43"), 1);
  EXPECT_EQ(probe.ctrl_cmd, 0x1003);
  EXPECT_EQ(probe.ctrl_bytes, "ABC");
  // G is no hex digit, so decoding fails before ctrl is called and the count stays at 2, one call
  // for each helper that succeeded.
  EXPECT_EQ(EVP_PKEY_CTX_hex2ctrl(ctx, 0x1003, "4G"), 0);
  EXPECT_EQ(probe.ctrl_calls, 2);
  // The failed decoding may leave entries, and the next check accepts no error but its own.
  ERR_clear_error();

  // ctrl remains while the string slot is removed. "digest" is then refused too, although it would
  // need only ctrl, because the presence of string controls is checked first.
  EVP_PKEY_meth_set_ctrl(pmeth, pkey_test::slots::ctrl, nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "digest", "sha256"), -2);
  expect_only_error(EVP_F_EVP_PKEY_CTX_CTRL_STR, EVP_R_COMMAND_NOT_SUPPORTED);
  EVP_PKEY_CTX_free(ctx);
}

}  // namespace
