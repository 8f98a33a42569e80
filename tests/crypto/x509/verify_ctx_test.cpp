// The verification context: initialisation from a store and the "default"
// set, purpose and trust selection, trusted-stack mode, clean-up and the
// accessors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "crypto/x509/x509_vfy_local.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/crypto/x509/certtool_fixtures.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

using VerifyCtxTest = qz_test::OpenerTest;

// One overload for each type lets a single deleter serve every use of the alias below.
struct deleters {
  void operator()(X509* x) const { X509_free(x); }
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
template <class T>
using owned = std::unique_ptr<T, deleters>;

// Makes a context and initialises it, with or without a store. The context keeps the plain store
// pointer, so a test must declare the store before the context, which is then destroyed first.
owned<X509_STORE_CTX> context_on(X509_STORE* store, X509* x = nullptr, STACK_OF(X509)* untrusted = nullptr) {
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  EXPECT_NE(ctx, nullptr);
  EXPECT_EQ(X509_STORE_CTX_init(ctx.get(), store, x, untrusted), 1);
  return ctx;
}

owned<X509> cert(const std::string& kind, const std::string& what) {
  const x509_test::bytes der = x509_test::fixture(kind, what);
  // A separate pointer, because d2i_X509 advances the one it is given.
  const unsigned char* p = der.data();
  owned<X509> x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  EXPECT_NE(x, nullptr) << kind << " " << what;
  return x;
}

// The tests compare these three by address. No verification is run here, so their results don't
// matter.
int accept_all(int, X509_STORE_CTX*) { return 1; }
int stop_all(int, X509_STORE_CTX*) { return 0; }
int store_check(X509_STORE_CTX*) { return 5; }

// Counts the runs of count_cleanup. A test sets it to 0 before relying on the number.
int cleanups;
int count_cleanup(X509_STORE_CTX*) { return ++cleanups; }

// With no store to copy from, init takes the parameters from the "default" set, here depth 100 and
// trusted-first, and fills the callbacks with built-in ones. Some slots, such as get_crl and
// cleanup, have no built-in function and stay null.
TEST_F(VerifyCtxTest, WithoutAStoreEveryCallbackIsTheDefault) {
  owned<X509_STORE_CTX> ctx = context_on(nullptr);
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(param), 100);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(param), static_cast<unsigned long>(X509_V_FLAG_TRUSTED_FIRST));
  EXPECT_EQ(X509_VERIFY_PARAM_get_inh_flags(param), 0u) << "cleared by the first inheritance";
  X509_STORE_CTX_verify_cb cb = X509_STORE_CTX_get_verify_cb(ctx.get());
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb(0, ctx.get()), 0) << "the default gives back what it is given";
  EXPECT_EQ(cb(1, ctx.get()), 1);
  EXPECT_EQ(X509_STORE_CTX_get_get_issuer(ctx.get()), X509_STORE_CTX_get1_issuer);
  EXPECT_EQ(X509_STORE_CTX_get_lookup_certs(ctx.get()), X509_STORE_CTX_get1_certs);
  EXPECT_EQ(X509_STORE_CTX_get_lookup_crls(ctx.get()), X509_STORE_CTX_get1_crls);
  // Only checked for being set, whereas the three lookups above are compared with public
  // functions.
  EXPECT_NE(X509_STORE_CTX_get_check_issued(ctx.get()), nullptr);
  EXPECT_EQ(X509_STORE_CTX_get_get_crl(ctx.get()), nullptr);
  EXPECT_EQ(X509_STORE_CTX_get_cleanup(ctx.get()), nullptr);
  EXPECT_EQ(X509_STORE_CTX_get0_store(ctx.get()), nullptr);
  EXPECT_EQ(X509_STORE_CTX_get0_chain(ctx.get()), nullptr);
  EXPECT_EQ(X509_STORE_CTX_get1_chain(ctx.get()), nullptr) << "before verification";
  EXPECT_EQ(X509_STORE_CTX_get_error(ctx.get()), 0);
  EXPECT_EQ(X509_STORE_CTX_get0_policy_tree(ctx.get()), nullptr);
  EXPECT_EQ(X509_STORE_CTX_get0_parent_ctx(ctx.get()), nullptr);
}

// Init copies the store's callbacks and parameters into the context, so the store is set up
// completely before the first context is made. The "default" set then fills in what the store left
// open.
TEST_F(VerifyCtxTest, TheStoresCallbacksAndParametersComeFirst) {
  owned<X509_STORE> store(X509_STORE_new());
  X509_STORE_set_verify_cb(store.get(), accept_all);
  X509_STORE_set_check_revocation(store.get(), store_check);
  X509_STORE_set_cleanup(store.get(), count_cleanup);
  X509_STORE_set_depth(store.get(), 5);
  X509_STORE_set_flags(store.get(), X509_V_FLAG_CRL_CHECK);
  X509_STORE_set_trust(store.get(), 2);

  // Two contexts on one store, to show that replacing the callback in the first reaches neither
  // the store nor the second.
  owned<X509_STORE_CTX> first = context_on(store.get());
  owned<X509_STORE_CTX> second = context_on(store.get());
  EXPECT_EQ(X509_STORE_CTX_get_verify_cb(first.get()), accept_all);
  EXPECT_EQ(X509_STORE_CTX_get_check_revocation(first.get()), store_check);
  EXPECT_EQ(X509_STORE_CTX_get0_store(first.get()), store.get());
  X509_STORE_CTX_set_verify_cb(first.get(), stop_all);
  EXPECT_EQ(X509_STORE_CTX_get_verify_cb(first.get()), stop_all);
  EXPECT_EQ(X509_STORE_CTX_get_verify_cb(second.get()), accept_all) << "for that context only";

  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(first.get());
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(param), 5) << "the store's depth, not the default set's";
  // Flags are joined, unlike the depth: CRL_CHECK comes from the store and TRUSTED_FIRST from the
  // default set.
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(param), static_cast<unsigned long>(X509_V_FLAG_CRL_CHECK | X509_V_FLAG_TRUSTED_FIRST));
  EXPECT_EQ(param->trust, 2);

  cleanups = 0;
  X509_STORE_CTX_cleanup(first.get());
  X509_STORE_CTX_cleanup(first.get());
  EXPECT_EQ(cleanups, 1) << "the store's clean-up runs once";
  // The clean-up also releases the parameters, so param is dangling from here on and the context
  // needs another init before use.
  EXPECT_EQ(X509_STORE_CTX_get0_param(first.get()), nullptr);
  ASSERT_EQ(X509_STORE_CTX_init(first.get(), store.get(), nullptr, nullptr), 1) << "initialised again";
  // A new init copies from the store again, so stop_all, set on this context earlier, is gone.
  EXPECT_EQ(X509_STORE_CTX_get_verify_cb(first.get()), accept_all);
  // Freed by hand so that the count can be read at once; release() keeps the unique_ptr from
  // freeing it a second time. The total of 2 is one run from the explicit clean-up and one from
  // this free after the second init.
  X509_STORE_CTX_free(first.release());
  EXPECT_EQ(cleanups, 2);
}

// Setting a trust fills an empty field and never replaces a chosen one. Setting 3 and then 2
// returns 1 both times, yet the field stays 3, so a return of 1 doesn't prove that the value was
// taken.
TEST_F(VerifyCtxTest, TrustIsChosenOnlyWhenUnset) {
  owned<X509_STORE_CTX> ctx = context_on(nullptr);
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  ERR_clear_error();
  EXPECT_EQ(X509_STORE_CTX_set_trust(ctx.get(), 99), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_X509, X509_F_X509_STORE_CTX_PURPOSE_INHERIT, X509_R_UNKNOWN_TRUST_ID,
                                   "crypto/x509/x509_vfy_ctx"}));
  // A refused id leaves the field at 0, which still counts as unset, so the next call can fill it.
  EXPECT_EQ(param->trust, 0);
  EXPECT_EQ(X509_STORE_CTX_set_trust(ctx.get(), 3), 1);
  EXPECT_EQ(X509_STORE_CTX_set_trust(ctx.get(), 2), 1);
  EXPECT_EQ(param->trust, 3) << "a chosen trust stays";
  EXPECT_EQ(X509_STORE_CTX_purpose_inherit(ctx.get(), 0, 0, 0), 1) << "nothing asked";

  EXPECT_EQ(X509_STORE_CTX_set_default(ctx.get(), "no such set"), 0);
  // A fresh context is needed because ctx already has a trust that the named set wouldn't replace.
  owned<X509_STORE_CTX> server = context_on(nullptr);
  ASSERT_EQ(X509_STORE_CTX_set_default(server.get(), "ssl_server"), 1);
  EXPECT_EQ(X509_STORE_CTX_get0_param(server.get())->purpose, 2);
  EXPECT_EQ(X509_STORE_CTX_get0_param(server.get())->trust, 3);
}

// Setting a purpose also sets the trust that belongs to it. The two are numbered differently:
// purpose 2 brings trust 3, and purpose 1 brings trust 2.
TEST_F(VerifyCtxTest, PurposesFillTheirTrust) {
  owned<X509_STORE_CTX> ctx = context_on(nullptr);
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  ASSERT_EQ(X509_STORE_CTX_set_purpose(ctx.get(), 2), 1);
  EXPECT_EQ(param->purpose, 2);
  EXPECT_EQ(param->trust, 3);
  // Reports success although nothing changes, just as for the trust.
  ASSERT_EQ(X509_STORE_CTX_set_purpose(ctx.get(), 1), 1);
  EXPECT_EQ(param->purpose, 2) << "both were set already";
  EXPECT_EQ(param->trust, 3);

  owned<X509_STORE_CTX> any = context_on(nullptr);
  ERR_clear_error();
  EXPECT_EQ(X509_STORE_CTX_set_purpose(any.get(), 7), 0) << "Any Purpose has no trust of its own";
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), X509_R_UNKNOWN_PURPOSE_ID);
  EXPECT_EQ(X509_STORE_CTX_set_purpose(any.get(), 999), 0);
  // Neither refused call has left a partial setting behind.
  EXPECT_EQ(X509_STORE_CTX_get0_param(any.get())->purpose, 0);

  // A store's purpose gives its trust to every context.
  owned<X509_STORE> store(X509_STORE_new());
  ASSERT_EQ(X509_STORE_set_purpose(store.get(), 1), 1);
  // The store was given a purpose and no trust; the trust of 2 is worked out while the context is
  // initialised.
  owned<X509_STORE_CTX> client = context_on(store.get());
  EXPECT_EQ(X509_STORE_CTX_get0_param(client.get())->trust, 2);
}

// Giving a context a trusted stack swaps its lookup functions for ones that search that stack by
// subject. The two CA certificates share a subject, so a query with the RSA one's name finds both,
// in stack order, and passes over the leaf between them.
TEST_F(VerifyCtxTest, TrustedStacksAnswerSubjectQueries) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  owned<X509> rsa = cert("rsa", "ca");
  owned<X509> leaf = cert("rsa", "leaf");
  owned<X509> ec = cert("ecdsa", "ca");
  STACK_OF(X509)* trusted = sk_X509_new_null();
  // Pushing takes no reference. The stack only borrows the certificates, so it is released at the
  // end with sk_X509_free and not with sk_X509_pop_free.
  sk_X509_push(trusted, rsa.get());
  sk_X509_push(trusted, leaf.get());
  sk_X509_push(trusted, ec.get());
  owned<X509_STORE_CTX> ctx = context_on(nullptr);
  X509_STORE_CTX_set0_trusted_stack(ctx.get(), trusted);
  X509_STORE_CTX_lookup_certs_fn lookup = X509_STORE_CTX_get_lookup_certs(ctx.get());
  ASSERT_NE(lookup, X509_STORE_CTX_get1_certs);
  EXPECT_NE(X509_STORE_CTX_get_get_issuer(ctx.get()), X509_STORE_CTX_get1_issuer);
  STACK_OF(X509)* found = lookup(ctx.get(), X509_get_subject_name(rsa.get()));
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(sk_X509_num(found), 2);
  EXPECT_EQ(sk_X509_value(found, 0), rsa.get());
  EXPECT_EQ(sk_X509_value(found, 1), ec.get());
  // The result holds its own references, so the certificates are released along with the stack.
  sk_X509_pop_free(found, X509_free);
  X509_NAME* nobody = X509_NAME_new();
  // No match gives null, not an empty stack.
  EXPECT_EQ(lookup(ctx.get(), nobody), nullptr);
  X509_NAME_free(nobody);
  // The context never owned this stack, so the test frees it. Nothing may look up through ctx
  // afterwards.
  sk_X509_free(trusted);
}

// The child is never initialised; its fields are set directly. Because it has a parent, its
// clean-up only drops the parameter pointer and frees nothing, and the parent can go on using the
// set. Freeing it there would make the parent release it twice.
TEST_F(VerifyCtxTest, ChildContextsShareTheirParentsParameters) {
  owned<X509_STORE_CTX> parent = context_on(nullptr);
  owned<X509_STORE_CTX> child(X509_STORE_CTX_new());
  child->param = parent->param;
  child->parent = parent.get();
  X509_STORE_CTX_cleanup(child.get());
  EXPECT_EQ(child->param, nullptr);
  X509_STORE_CTX_set_depth(parent.get(), 3);
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(X509_STORE_CTX_get0_param(parent.get())), 3) << "still the parent's";
  // The clean-up clears the parameters but keeps the link to the parent.
  EXPECT_EQ(X509_STORE_CTX_get0_parent_ctx(child.get()), parent.get());
}

TEST_F(VerifyCtxTest, ChainsAndDataAreReleasedByTheCleanUp) {
  QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool");
  owned<X509> leaf = cert("ed25519", "leaf");
  owned<X509> ca = cert("ed25519", "ca");
  owned<X509_STORE_CTX> ctx = context_on(nullptr, leaf.get());
  EXPECT_EQ(X509_STORE_CTX_get0_cert(ctx.get()), leaf.get());
  STACK_OF(X509)* chain = sk_X509_new_null();
  // The context takes over the chain and its clean-up releases each certificate in it. The extra
  // references pay for that, while leaf and ca keep their own.
  X509_up_ref(leaf.get());
  X509_up_ref(ca.get());
  sk_X509_push(chain, leaf.get());
  sk_X509_push(chain, ca.get());
  X509_STORE_CTX_set0_verified_chain(ctx.get(), chain);
  EXPECT_EQ(X509_STORE_CTX_get0_chain(ctx.get()), chain);
  // A new stack with references of its own, so it outlives the clean-up and has to be released
  // separately.
  STACK_OF(X509)* copy = X509_STORE_CTX_get1_chain(ctx.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(sk_X509_num(copy), 2);
  EXPECT_EQ(sk_X509_value(copy, 1), ca.get());

  // Static because the callback below is a lambda turned into a plain function pointer, which
  // can't capture a local variable. It counts only non-null values, so a context without data in
  // this slot adds nothing.
  static int freed = 0;
  const int idx = CRYPTO_get_ex_new_index(
      CRYPTO_EX_INDEX_X509_STORE_CTX, 0, nullptr, nullptr, nullptr,
      [](void*, void* value, CRYPTO_EX_DATA*, int, long, void*) { freed += value != nullptr; });
  // Only its address is stored. The callback counts the value and doesn't free it, so a local
  // variable will do.
  int marker = 0;
  ASSERT_EQ(X509_STORE_CTX_set_ex_data(ctx.get(), idx, &marker), 1);
  EXPECT_EQ(X509_STORE_CTX_get_ex_data(ctx.get(), idx), &marker);
  X509_STORE_CTX_cleanup(ctx.get());
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(X509_STORE_CTX_get0_chain(ctx.get()), nullptr);
  EXPECT_EQ(X509_STORE_CTX_get_ex_data(ctx.get(), idx), nullptr);
  sk_X509_pop_free(copy, X509_free);  // the last references of the copy
}

// Sets fields through the public functions and reads them back, including the flags that some
// setters switch on as a side effect.
TEST_F(VerifyCtxTest, AccessorsReachTheirFields) {
  owned<X509_STORE_CTX> ctx = context_on(nullptr);
  X509_STORE_CTX_set_error(ctx.get(), 10);
  X509_STORE_CTX_set_error_depth(ctx.get(), 2);
  EXPECT_EQ(X509_STORE_CTX_get_error(ctx.get()), 10);
  EXPECT_EQ(X509_STORE_CTX_get_error_depth(ctx.get()), 2);
  // Not a real object. The pointer is only stored and compared, so nothing here may read through
  // it.
  X509* marker = reinterpret_cast<X509*>(0x1000);
  X509_STORE_CTX_set_current_cert(ctx.get(), marker);
  EXPECT_EQ(X509_STORE_CTX_get_current_cert(ctx.get()), marker);
  X509_STORE_CTX_set_time(ctx.get(), 0, 1234);
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  EXPECT_EQ(X509_VERIFY_PARAM_get_time(param), 1234);
  // Setting a time also sets the flag that makes verification use it instead of the current time.
  EXPECT_TRUE(X509_VERIFY_PARAM_get_flags(param) & X509_V_FLAG_USE_CHECK_TIME);
  X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_INHIBIT_MAP);
  // Asking for a policy option such as INHIBIT_MAP switches on policy checking as well.
  EXPECT_TRUE(X509_VERIFY_PARAM_get_flags(param) & X509_V_FLAG_POLICY_CHECK);
  X509_STORE_CTX_set_depth(ctx.get(), 7);
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(param), 7);
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  X509_STORE_CTX_set0_untrusted(ctx.get(), untrusted);
  EXPECT_EQ(X509_STORE_CTX_get0_untrusted(ctx.get()), untrusted);
  X509_STORE_CTX_set0_crls(ctx.get(), nullptr);
  X509_STORE_CTX_set_verify(ctx.get(), store_check);
  EXPECT_EQ(X509_STORE_CTX_get_verify(ctx.get()), store_check);
  X509_VERIFY_PARAM* mine = X509_VERIFY_PARAM_new();
  // The context takes ownership of mine and releases the set it had, so param must not be used
  // after this, and the test doesn't free mine.
  X509_STORE_CTX_set0_param(ctx.get(), mine);
  EXPECT_EQ(X509_STORE_CTX_get0_param(ctx.get()), mine);
  EXPECT_EQ(X509_STORE_CTX_get_num_untrusted(ctx.get()), 0);
  EXPECT_EQ(X509_STORE_CTX_get_explicit_policy(ctx.get()), 0);
  EXPECT_EQ(X509_STORE_CTX_get0_current_issuer(ctx.get()), nullptr);
  EXPECT_EQ(X509_STORE_CTX_get0_current_crl(ctx.get()), nullptr);
  X509_STORE_CTX_set0_dane(ctx.get(), nullptr);
  // The untrusted stack stays the caller's: the context doesn't free it.
  sk_X509_free(untrusted);
  // Freeing null is allowed and does nothing.
  X509_STORE_CTX_free(nullptr);
}

}  // namespace
