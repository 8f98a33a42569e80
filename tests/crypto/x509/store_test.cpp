// The trust store: its object cache, lookups and lookup methods, and the
// queries verification makes of it.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "crypto/x509/x509_vfy_local.h"
#include "frame/opener_data.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/crypto/x509/certtool_fixtures.h"
#include "tests/crypto/x509/certtool_pki.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/x509_vfy.h"

namespace {

using StoreTest = qz_test::OpenerTest;

// The tests fill a store with decoded certificates and CRLs, then query it directly or through a
// context made on it. Most fixtures come from certtool, and owning pointers release them in
// reverse order of declaration. Where the store has to ask elsewhere, a lookup method built from
// small callbacks answers and counts its calls in one global record, which each test using it
// clears first. CAs that share a subject force the store to tell certificates apart by more than
// their name. The last test runs adds and searches from several threads on one store.
struct deleters {
  void operator()(X509* x) const { X509_free(x); }
  void operator()(X509_CRL* x) const { X509_CRL_free(x); }
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
  void operator()(X509_LOOKUP_METHOD* m) const { X509_LOOKUP_meth_free(m); }
  void operator()(X509_OBJECT* o) const { X509_OBJECT_free(o); }
};
// One deleter type with an overload per library type lets a single alias serve them all;
// unique_ptr does not call it for null.
template <class T>
using owned = std::unique_ptr<T, deleters>;

// Each call decodes afresh, so two calls with the same arguments give equal certificates at
// different addresses. Tests rely on this to tell equality from identity.
owned<X509> cert(const std::string& kind, const std::string& what) {
  const x509_test::bytes der = x509_test::fixture(kind, what);
  // The decoder advances the pointer it is given, so it gets a copy and der itself stays as it is.
  const unsigned char* p = der.data();
  owned<X509> x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  EXPECT_NE(x, nullptr) << kind << " " << what;
  return x;
}

owned<X509_CRL> crl(const std::string& kind) {
  // The set is kept in a local because p points into its bytes until decoding is done.
  const qz_test::certtool_set set = qz_test::certtool_pki(kind);
  const unsigned char* p = set.crl.data();
  owned<X509_CRL> c(d2i_X509_CRL(nullptr, &p, static_cast<long>(set.crl.size())));
  EXPECT_NE(c, nullptr) << kind;
  return c;
}

// The five fixture CAs share one subject, as do their leaves.
const char* const kinds[] = {"rsa", "rsa-pss", "ecdsa", "ed25519", "dsa"};

// An empty fixture directory is taken to mean that certtool is absent. Each test that reads
// fixtures states this before its first one.
#define REQUIRE_CERTTOOL() QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool")

// A null store is accepted, and one test uses that. Callers with a store declare the context after
// it, so the context is destroyed first.
owned<X509_STORE_CTX> context_on(X509_STORE* store) {
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  EXPECT_EQ(X509_STORE_CTX_init(ctx.get(), store, nullptr, nullptr), 1);
  return ctx;
}

TEST_F(StoreTest, EachCertificateIsCachedOnce) {
  REQUIRE_CERTTOOL();
  owned<X509_STORE> store(X509_STORE_new());
  ASSERT_NE(store, nullptr);
  owned<X509> rsa = cert("rsa", "ca");
  owned<X509> again = cert("rsa", "ca");  // equal, not the same record
  EXPECT_EQ(X509_STORE_add_cert(store.get(), rsa.get()), 1);
  // Adding a certificate that is already there counts as success, both for an equal copy and for
  // the very same object, but the cache does not grow.
  EXPECT_EQ(X509_STORE_add_cert(store.get(), again.get()), 1);
  EXPECT_EQ(X509_STORE_add_cert(store.get(), rsa.get()), 1);
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get())), 1);
  std::vector<owned<X509>> cas;
  for (const char* k : kinds) {
    cas.push_back(cert(k, "ca"));
    // The loop offers the rsa CA a fourth time, so five adds bring four new entries: 1 + 4 = 5.
    ASSERT_EQ(X509_STORE_add_cert(store.get(), cas.back().get()), 1);
  }
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get())), 5) << "one run of five under one subject";
  // A null item is refused with 0, in contrast to a duplicate, which returns 1.
  EXPECT_EQ(X509_STORE_add_cert(store.get(), nullptr), 0);
  EXPECT_EQ(X509_STORE_add_crl(store.get(), nullptr), 0);

  owned<X509_CRL> list = crl("p256");
  ASSERT_EQ(X509_STORE_add_crl(store.get(), list.get()), 1);
  ASSERT_EQ(X509_STORE_add_crl(store.get(), list.get()), 1);
  // CRLs sit in the same cache as certificates and are also kept once: 5 + 1 = 6 after two adds.
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get())), 6);

  owned<X509_STORE_CTX> ctx = context_on(store.get());
  STACK_OF(X509)* run = X509_STORE_CTX_get1_certs(ctx.get(), X509_get_subject_name(rsa.get()));
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(sk_X509_num(run), 5);
  // The get1 calls give the caller a reference to each element, so both the stack and its elements
  // are released.
  sk_X509_pop_free(run, X509_free);
  STACK_OF(X509_CRL)* crls = X509_STORE_CTX_get1_crls(ctx.get(), X509_CRL_get_issuer(list.get()));
  ASSERT_NE(crls, nullptr);
  EXPECT_EQ(sk_X509_CRL_num(crls), 1);
  // Comparing addresses shows that the store kept this CRL itself and not a decoded copy.
  EXPECT_EQ(sk_X509_CRL_value(crls, 0), list.get());
  sk_X509_CRL_pop_free(crls, X509_CRL_free);
  owned<X509> leaf = cert("rsa", "leaf");
  // No match is reported as a null stack, not as an empty one.
  EXPECT_EQ(X509_STORE_CTX_get1_certs(ctx.get(), X509_get_subject_name(leaf.get())), nullptr);
}

TEST_F(StoreTest, ObjectsHoldOneReference) {
  REQUIRE_CERTTOOL();
  owned<X509> ca = cert("ecdsa", "ca");
  owned<X509_OBJECT> obj(X509_OBJECT_new());
  ASSERT_NE(obj, nullptr);
  // A new object has no content type yet but already counts one reference.
  EXPECT_EQ(X509_OBJECT_get_type(obj.get()), X509_LU_NONE);
  EXPECT_EQ(X509_OBJECT_up_ref_count(obj.get()), 1);
  ASSERT_EQ(X509_OBJECT_set1_X509(obj.get(), ca.get()), 1);
  EXPECT_EQ(X509_OBJECT_get_type(obj.get()), X509_LU_X509);
  EXPECT_EQ(X509_OBJECT_get0_X509(obj.get()), ca.get());
  // Asking for the other kind gives null, so a stored certificate is not handed out as a CRL.
  EXPECT_EQ(X509_OBJECT_get0_X509_CRL(obj.get()), nullptr);
  EXPECT_EQ(X509_OBJECT_get0_X509(nullptr), nullptr);
  // A null target makes the setter return 0, and the null getter above gives null too.
  EXPECT_EQ(X509_OBJECT_set1_X509(nullptr, ca.get()), 0);

  owned<X509_CRL> list = crl("rsa");
  ASSERT_EQ(X509_OBJECT_set1_X509_CRL(obj.get(), list.get()), 1) << "drops the certificate";
  EXPECT_EQ(X509_OBJECT_get0_X509(obj.get()), nullptr);
  EXPECT_EQ(X509_OBJECT_get0_X509_CRL(obj.get()), list.get());
  // The object goes first and drops its reference to the CRL; the test's own reference is then the
  // last. The certificate was already dropped by the object when the CRL replaced it.
  obj.reset();
  list.reset();  // the last references go; the sanitizers see any double release
  ca.reset();

  // Searches of a stack of objects.
  owned<X509_STORE> store(X509_STORE_new());
  owned<X509> a = cert("rsa", "ca");
  owned<X509> b = cert("dsa", "ca");
  owned<X509> leaf = cert("rsa", "leaf");
  // The leaf is added first so that the cache also holds a certificate with another subject, and
  // the search has something to pass over.
  ASSERT_EQ(X509_STORE_add_cert(store.get(), leaf.get()), 1);
  ASSERT_EQ(X509_STORE_add_cert(store.get(), a.get()), 1);
  STACK_OF(X509_OBJECT)* objs = X509_STORE_get0_objects(store.get());
  X509_NAME* ca_name = X509_get_subject_name(a.get());
  // The position is not assumed, only that one exists; later checks use the index found here.
  const int idx = X509_OBJECT_idx_by_subject(objs, X509_LU_X509, ca_name);
  ASSERT_GE(idx, 0);
  EXPECT_EQ(X509_OBJECT_retrieve_by_subject(objs, X509_LU_X509, ca_name), sk_X509_OBJECT_value(objs, idx));
  EXPECT_EQ(X509_OBJECT_idx_by_subject(objs, X509_LU_NONE, ca_name), -1);
  // The type is part of the search key: the name is present, but only on a certificate, so a CRL
  // search gives -1.
  EXPECT_EQ(X509_OBJECT_idx_by_subject(objs, X509_LU_CRL, ca_name), -1);
  // The probe lives on the stack and merely borrows the certificates, so it must not be released
  // as an object that owns them.
  X509_OBJECT probe{};
  probe.type = X509_LU_X509;
  probe.data.x509 = b.get();
  // A match needs the whole certificate to agree. Both CAs have the same subject, yet only a is in
  // the store.
  EXPECT_EQ(X509_OBJECT_retrieve_match(objs, &probe), nullptr) << "same subject, other certificate";
  probe.data.x509 = a.get();
  EXPECT_EQ(X509_OBJECT_retrieve_match(objs, &probe), sk_X509_OBJECT_value(objs, idx));
}

// A lookup method whose counters show what the store asked of it.
struct calls {
  // One counter per callback, compared with exact totals so that a repeated or missing call is
  // noticed.
  int new_item, free, init, shutdown, by_subject;
  // Borrowed from the test, which must keep the certificate alive while the lookup can still be
  // asked. Null means that no certificate is found.
  X509* cert;      // what it finds (and adds to the store)
  X509_CRL* crl;
};
// Global because the callbacks are plain function pointers. Totals and borrowed pointers would
// leak from one test into the next if seen were not reset.
calls seen;

int count_new_item(X509_LOOKUP* lu) {
  ++seen.new_item;
  // Attaching the record's address lets the free callback check that the lookup still carries what
  // was set here.
  X509_LOOKUP_set_method_data(lu, &seen);
  return 1;
}
void count_free(X509_LOOKUP* lu) {
  // Counts only if the method data is intact, so a lost or changed pointer shows up as a missing
  // free.
  if (X509_LOOKUP_get_method_data(lu) == &seen) ++seen.free;
}
// The unusual 7 proves that the caller receives the callback's own result, since a method without
// this slot gives 1.
int count_init(X509_LOOKUP*) { return ++seen.init, 7; }
int count_shutdown(X509_LOOKUP*) { return ++seen.shutdown, 1; }
int refuse_new_item(X509_LOOKUP*) { return 0; }
// The sum shows that both the command and the long argument arrive: 1 and 2 give 3.
int answer_ctrl(X509_LOOKUP*, int cmd, const char*, long argl, char**) { return cmd + static_cast<int>(argl); }

int find_by_subject(X509_LOOKUP* lu, X509_LOOKUP_TYPE type, X509_NAME* name, X509_OBJECT* ret) {
  ++seen.by_subject;
  // The null test comes before the name comparison, so a test that sets no certificate may pass a
  // null name, as the dispatch test does.
  if (type == X509_LU_X509 && seen.cert != nullptr && X509_NAME_cmp(name, X509_get_subject_name(seen.cert)) == 0) {
    // As the file lookups do: into the cache, then the cached item.
    X509_STORE_add_cert(X509_LOOKUP_get_store(lu), seen.cert);
    // No reference is taken for ret here; the cache entry and the test keep the certificate alive.
    ret->type = X509_LU_X509;
    ret->data.x509 = seen.cert;
    return 1;
  }
  // Unlike a certificate, a CRL is not added to the store, so the test can tell the lookup's
  // answer from the cached one.
  if (type == X509_LU_CRL && seen.crl != nullptr && X509_NAME_cmp(name, X509_CRL_get_issuer(seen.crl)) == 0) {
    ret->type = X509_LU_CRL;
    ret->data.crl = seen.crl;
    return 1;
  }
  return 0;
}

// The control, issuer-and-serial, fingerprint and alias slots stay empty, which the dispatch test
// needs. Tests declare the method before the store so that it outlives the lookups made from it.
owned<X509_LOOKUP_METHOD> counting_method() {
  owned<X509_LOOKUP_METHOD> m(X509_LOOKUP_meth_new("counting"));
  EXPECT_NE(m, nullptr);
  EXPECT_EQ(X509_LOOKUP_meth_set_new_item(m.get(), count_new_item), 1);
  EXPECT_EQ(X509_LOOKUP_meth_set_free(m.get(), count_free), 1);
  EXPECT_EQ(X509_LOOKUP_meth_set_init(m.get(), count_init), 1);
  EXPECT_EQ(X509_LOOKUP_meth_set_shutdown(m.get(), count_shutdown), 1);
  EXPECT_EQ(X509_LOOKUP_meth_set_get_by_subject(m.get(), find_by_subject), 1);
  return m;
}

TEST_F(StoreTest, LookupsDispatchToTheirMethodsSlots) {
  seen = {};
  owned<X509_LOOKUP_METHOD> m = counting_method();
  EXPECT_EQ(X509_LOOKUP_meth_get_new_item(m.get()), count_new_item);
  EXPECT_EQ(X509_LOOKUP_meth_get_get_by_subject(m.get()), find_by_subject);
  // Slots that were never set read back as null.
  EXPECT_EQ(X509_LOOKUP_meth_get_ctrl(m.get()), nullptr);
  EXPECT_EQ(X509_LOOKUP_meth_get_get_by_alias(m.get()), nullptr);

  X509_LOOKUP* lu = X509_LOOKUP_new(m.get());
  ASSERT_NE(lu, nullptr);
  // Creating the lookup already runs the new-item callback; init is a separate call.
  EXPECT_EQ(seen.new_item, 1);
  EXPECT_EQ(X509_LOOKUP_init(lu), 7);
  EXPECT_EQ(X509_LOOKUP_ctrl(lu, 1, nullptr, 2, nullptr), 1) << "no ctrl slot";
  // The slot is filled after the lookup was made and still takes effect, so the lookup consults
  // the method itself and not a copy of its slots.
  X509_LOOKUP_meth_set_ctrl(m.get(), answer_ctrl);
  EXPECT_EQ(X509_LOOKUP_ctrl(lu, 1, nullptr, 2, nullptr), 3);
  X509_OBJECT out{};
  // The counter tells a callback that found nothing from one that was not called, since both cases
  // return 0.
  EXPECT_EQ(X509_LOOKUP_by_subject(lu, X509_LU_X509, nullptr, &out), 0);
  EXPECT_EQ(seen.by_subject, 1);
  // Set directly in the structure. The counter must then stay at 1.
  lu->skip = 1;
  EXPECT_EQ(X509_LOOKUP_by_subject(lu, X509_LU_X509, nullptr, &out), 0);
  EXPECT_EQ(seen.by_subject, 1) << "a skipped lookup is not asked";
  // The remaining three searches have no callback in this method, and each simply finds nothing.
  EXPECT_EQ(X509_LOOKUP_by_issuer_serial(lu, X509_LU_X509, nullptr, nullptr, &out), 0);
  EXPECT_EQ(X509_LOOKUP_by_fingerprint(lu, X509_LU_X509, nullptr, 0, &out), 0);
  EXPECT_EQ(X509_LOOKUP_by_alias(lu, X509_LU_X509, "a", 1, &out), 0);
  EXPECT_EQ(X509_LOOKUP_shutdown(lu), 1);
  X509_LOOKUP_free(lu);
  // Shutdown does not free: the free callback runs once, from the explicit call to
  // X509_LOOKUP_free.
  EXPECT_EQ(seen.free, 1);
  X509_LOOKUP_free(nullptr);

  // Without a method, and with a method of no slots.
  X509_LOOKUP* bare = X509_LOOKUP_new(nullptr);
  ASSERT_NE(bare, nullptr);
  // Without a method, a control call gives -1, while with a method that lacks the slot it gives 1.
  // Init and shutdown differ likewise, 0 against 1.
  EXPECT_EQ(X509_LOOKUP_ctrl(bare, 1, nullptr, 0, nullptr), -1);
  EXPECT_EQ(X509_LOOKUP_init(bare), 0);
  EXPECT_EQ(X509_LOOKUP_shutdown(bare), 0);
  EXPECT_EQ(X509_LOOKUP_by_subject(bare, X509_LU_X509, nullptr, &out), 0);
  X509_LOOKUP_free(bare);
  owned<X509_LOOKUP_METHOD> empty(X509_LOOKUP_meth_new("empty"));
  X509_LOOKUP* plain = X509_LOOKUP_new(empty.get());
  EXPECT_EQ(X509_LOOKUP_init(plain), 1);
  EXPECT_EQ(X509_LOOKUP_shutdown(plain), 1);
  X509_LOOKUP_free(plain);

  X509_LOOKUP_meth_set_new_item(empty.get(), refuse_new_item);
  // When the new-item callback returns 0, no lookup is handed out, so there is nothing to free.
  EXPECT_EQ(X509_LOOKUP_new(empty.get()), nullptr) << "a method that refuses to start";
}

TEST_F(StoreTest, TheStoreOwnsOneLookupPerMethod) {
  seen = {};
  owned<X509_LOOKUP_METHOD> m = counting_method();
  owned<X509_LOOKUP_METHOD> other(X509_LOOKUP_meth_new("other"));
  {
    // The inner block ends the store's life before the counters are read, while both methods are
    // still alive.
    owned<X509_STORE> store(X509_STORE_new());
    X509_LOOKUP* lu = X509_STORE_add_lookup(store.get(), m.get());
    ASSERT_NE(lu, nullptr);
    EXPECT_EQ(X509_LOOKUP_get_store(lu), store.get());
    // Adding the same method again returns the existing lookup, so the new-item count stays at 1.
    EXPECT_EQ(X509_STORE_add_lookup(store.get(), m.get()), lu);
    X509_LOOKUP* lu2 = X509_STORE_add_lookup(store.get(), other.get());
    ASSERT_NE(lu2, nullptr);
    EXPECT_NE(lu2, lu);
    EXPECT_EQ(seen.new_item, 1);
  }
  // The test calls neither function itself: destroying the store shuts its lookup down once and
  // frees it once.
  EXPECT_EQ(seen.shutdown, 1);
  EXPECT_EQ(seen.free, 1);
}

TEST_F(StoreTest, LookupsAreAskedWhenTheCacheCannotAnswer) {
  REQUIRE_CERTTOOL();
  seen = {};
  owned<X509> ca = cert("rsa", "ca");
  seen.cert = ca.get();
  owned<X509_LOOKUP_METHOD> m = counting_method();
  owned<X509_STORE> store(X509_STORE_new());
  ASSERT_NE(X509_STORE_add_lookup(store.get(), m.get()), nullptr);
  owned<X509_STORE_CTX> ctx = context_on(store.get());
  X509_NAME* name = X509_get_subject_name(ca.get());

  X509_OBJECT out{};
  // The cache is empty, so the store must ask the lookup, which also puts the certificate into the
  // cache.
  ASSERT_EQ(X509_STORE_CTX_get_by_subject(ctx.get(), X509_LU_X509, name, &out), 1);
  EXPECT_EQ(out.data.x509, ca.get());
  // The result carries a reference for the caller, though find_by_subject took none; without this
  // call it would leak.
  X509_free(out.data.x509);
  EXPECT_EQ(seen.by_subject, 1);
  owned<X509_OBJECT> obj(X509_STORE_CTX_get_obj_by_subject(ctx.get(), X509_LU_X509, name));
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(X509_OBJECT_get0_X509(obj.get()), ca.get());
  // The second query must be answered from the cache, so the count does not move.
  EXPECT_EQ(seen.by_subject, 1) << "now cached";

  // CRLs: the lookups first, the cached one when they find none.
  owned<X509_CRL> cached = crl("rsa");
  // Decoded twice from the same fixture, so the two have equal content and one issuer, and only
  // the address shows which was returned.
  owned<X509_CRL> newer = crl("rsa");
  ASSERT_EQ(X509_STORE_add_crl(store.get(), cached.get()), 1);
  seen.crl = newer.get();
  X509_NAME* issuer = X509_CRL_get_issuer(cached.get());
  ASSERT_EQ(X509_STORE_CTX_get_by_subject(ctx.get(), X509_LU_CRL, issuer, &out), 1);
  EXPECT_EQ(out.data.crl, newer.get());
  X509_CRL_free(out.data.crl);
  // The lookup was asked although a matching CRL is cached, which sets CRLs apart from the
  // certificate query above.
  EXPECT_EQ(seen.by_subject, 2);
  seen.crl = nullptr;
  ASSERT_EQ(X509_STORE_CTX_get_by_subject(ctx.get(), X509_LU_CRL, issuer, &out), 1);
  EXPECT_EQ(out.data.crl, cached.get());
  X509_CRL_free(out.data.crl);
  // The lookup is asked again and finds nothing this time; only then is the cached CRL used, so
  // the count rises to 3.
  EXPECT_EQ(seen.by_subject, 3);

  owned<X509> leaf = cert("rsa", "leaf");
  // Neither the cache nor the lookup knows the leaf's subject, so one call gives 0 and the other
  // null.
  EXPECT_EQ(X509_STORE_CTX_get_by_subject(ctx.get(), X509_LU_X509, X509_get_subject_name(leaf.get()), &out), 0);
  EXPECT_EQ(X509_STORE_CTX_get_obj_by_subject(ctx.get(), X509_LU_X509, X509_get_subject_name(leaf.get())), nullptr);
  // The name is known, but a search without a type still finds nothing.
  EXPECT_EQ(X509_STORE_CTX_get_by_subject(ctx.get(), X509_LU_NONE, name, &out), 0);
}

TEST_F(StoreTest, CertificatesOfANameComeFromALookupWhenNoneIsCached) {
  REQUIRE_CERTTOOL();
  seen = {};
  owned<X509> ca = cert("ed25519", "ca");
  seen.cert = ca.get();
  owned<X509_LOOKUP_METHOD> m = counting_method();
  owned<X509_STORE> store(X509_STORE_new());
  X509_STORE_add_lookup(store.get(), m.get());
  owned<X509_STORE_CTX> ctx = context_on(store.get());
  // Nothing is cached yet. The lookup finds the CA and adds it to the store, and the stack then
  // holds that very certificate.
  STACK_OF(X509)* found = X509_STORE_CTX_get1_certs(ctx.get(), X509_get_subject_name(ca.get()));
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(sk_X509_num(found), 1);
  EXPECT_EQ(sk_X509_value(found, 0), ca.get());
  sk_X509_pop_free(found, X509_free);

  // A CRL found by no lookup nor in the cache.
  owned<X509_CRL> list = crl("p256");
  // The lookup has no CRL to offer, as seen.crl is still null, and none was added to the store.
  // The result is null, not an empty stack.
  EXPECT_EQ(X509_STORE_CTX_get1_crls(ctx.get(), X509_CRL_get_issuer(list.get())), nullptr);
}

// Accepts as issuer the candidate whose key verifies the certificate.
int signed_by(X509_STORE_CTX*, X509* x, X509* issuer) { return X509_verify(x, X509_get0_pubkey(issuer)) > 0; }
// Rejects even candidates whose name fits, to show that a matching subject alone does not make an
// issuer.
int never_issued(X509_STORE_CTX*, X509*, X509*) { return 0; }

TEST_F(StoreTest, TheIssuerIsTheAcceptedOneOfItsRun) {
  REQUIRE_CERTTOOL();
  owned<X509_STORE> store(X509_STORE_new());
  std::vector<owned<X509>> cas;
  for (const char* k : kinds) {
    cas.push_back(cert(k, "ca"));
    ASSERT_EQ(X509_STORE_add_cert(store.get(), cas.back().get()), 1);
  }
  // All five CAs match the leaf's issuer name, so the name cannot decide; this callback picks the
  // one whose key verifies the signature. It is installed before the contexts are made.
  X509_STORE_set_check_issued(store.get(), signed_by);
  for (size_t i = 0; i < cas.size(); ++i) {
    owned<X509> leaf = cert(kinds[i], "leaf");
    owned<X509_STORE_CTX> ctx = context_on(store.get());
    X509* issuer = nullptr;
    ASSERT_EQ(X509_STORE_CTX_get1_issuer(&issuer, ctx.get(), leaf.get()), 1) << kinds[i];
    // Compared by content, which tells the five apart although their subjects are equal.
    EXPECT_EQ(X509_cmp(issuer, cas[i].get()), 0) << kinds[i];
    // A get1 result belongs to the caller, separately from the copy held in cas.
    X509_free(issuer);
  }
  X509_STORE_set_check_issued(store.get(), never_issued);
  owned<X509_STORE_CTX> ctx = context_on(store.get());
  owned<X509> leaf = cert("rsa", "leaf");
  // Starts out non-null so that the check below proves the failed call cleared it.
  X509* issuer = leaf.get();
  EXPECT_EQ(X509_STORE_CTX_get1_issuer(&issuer, ctx.get(), leaf.get()), 0);
  EXPECT_EQ(issuer, nullptr);

  // A context without a store is valid but has nowhere to search, so the issuer query gives 0 and
  // the name query null.
  owned<X509_STORE_CTX> bare = context_on(nullptr);
  EXPECT_EQ(X509_STORE_CTX_get1_issuer(&issuer, bare.get(), leaf.get()), 0) << "no store";
  EXPECT_EQ(X509_STORE_CTX_get1_certs(bare.get(), X509_get_subject_name(leaf.get())), nullptr);
}

TEST_F(StoreTest, ReferencesParametersCallbacksAndData) {
  X509_STORE* store = X509_STORE_new();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(X509_STORE_up_ref(store), 1);
  // Two references exist after the up_ref, so this release leaves one and the calls below still
  // have a live store.
  X509_STORE_free(store);
  EXPECT_EQ(X509_STORE_set_flags(store, X509_V_FLAG_CRL_CHECK), 1) << "still alive";
  EXPECT_EQ(X509_STORE_set_depth(store, 4), 1);
  EXPECT_EQ(X509_STORE_set_trust(store, 3), 1);
  // An unknown trust value is refused, and the check for 3 further down shows that the earlier
  // setting survives.
  EXPECT_EQ(X509_STORE_set_trust(store, 77), 0);
  X509_VERIFY_PARAM* param = X509_STORE_get0_param(store);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(param), static_cast<unsigned long>(X509_V_FLAG_CRL_CHECK));
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(param), 4);
  EXPECT_EQ(param->trust, 3);
  X509_VERIFY_PARAM* other = X509_VERIFY_PARAM_new();
  X509_VERIFY_PARAM_set_depth(other, 9);
  EXPECT_EQ(X509_STORE_set1_param(store, other), 1);
  // The caller's parameters can be freed straight away. The pointer taken from the store earlier
  // stays usable and shows the new depth of 9.
  X509_VERIFY_PARAM_free(other);
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(param), 9);

  EXPECT_EQ(X509_STORE_get_check_issued(store), nullptr);
  X509_STORE_set_check_issued(store, signed_by);
  EXPECT_EQ(X509_STORE_get_check_issued(store), signed_by);
  EXPECT_EQ(X509_STORE_get_verify_cb(store), nullptr);

  // Static so that the lambda can use it without a capture, which it needs to convert to a plain
  // function pointer.
  static int freed = 0;
  const int idx = CRYPTO_get_ex_new_index(
      CRYPTO_EX_INDEX_X509_STORE, 0, nullptr, nullptr, nullptr,
      [](void*, void* value, CRYPTO_EX_DATA*, int, long, void*) { freed += value != nullptr; });
  ASSERT_GE(idx, 0);
  int marker = 0;
  // The store keeps just the pointer; marker is a local that is still in scope when the store is
  // freed.
  EXPECT_EQ(X509_STORE_set_ex_data(store, idx, &marker), 1);
  EXPECT_EQ(X509_STORE_get_ex_data(store, idx), &marker);
  EXPECT_EQ(X509_STORE_lock(store), 1);
  EXPECT_EQ(X509_STORE_unlock(store), 1);
  // This drops the last reference, which runs the free callback. It counts only non-null data, so
  // a store that never set any adds nothing.
  X509_STORE_free(store);
  EXPECT_EQ(freed, 1) << "the data goes with the store";
  X509_STORE_free(nullptr);
}

TEST_F(StoreTest, TasksShareAStore) {
  REQUIRE_CERTTOOL();
  owned<X509_STORE> store(X509_STORE_new());
  std::vector<owned<X509>> cas;
  for (const char* k : kinds) cas.push_back(cert(k, "ca"));
  std::vector<std::thread> tasks;
  // Failures are counted atomically in the tasks and checked once by the main thread.
  std::atomic<int> failures{0};
  // Fetched on the main thread, as each task needs it to set up its own scope.
  const void* base = opener().base();
  for (int t = 0; t < 6; ++t) {
    // The task number is captured by value because the loop goes on changing t; the rest is shared
    // by reference and outlives the joined threads.
    tasks.emplace_back([&, t] {
      // Declared first, so it is in place before the task's first library call and ends after its
      // last.
      frame::opener_data_scope scope(base);
      X509_STORE_CTX* ctx = X509_STORE_CTX_new();
      X509_STORE_CTX_init(ctx, store.get(), nullptr, nullptr);
      for (int i = 0; i < 50; ++i) {
        // The tasks start at different CAs and cycle through them: task 3 at step 4 adds number 7
        // % 5 = 2. This mixes first adds with duplicates.
        if (X509_STORE_add_cert(store.get(), cas[(t + i) % 5].get()) != 1) ++failures;
        STACK_OF(X509)* run = X509_STORE_CTX_get1_certs(ctx, X509_get_subject_name(cas[0].get()));
        // The task has just added a certificate with this subject, so an empty answer is a failure
        // whatever the other tasks have done.
        if (run == nullptr) ++failures;
        sk_X509_pop_free(run, X509_free);
      }
      // The context is freed before the thread's library state is closed down, as freeing it is
      // itself a library call.
      X509_STORE_CTX_free(ctx);
      TOLVANE_thread_stop();
    });
  }
  // The joins must come before the checks and before the store is destroyed, since the tasks use
  // both by reference.
  for (auto& t : tasks) t.join();
  EXPECT_EQ(failures.load(), 0);
  // Six tasks with 50 adds each make 300 adds, and still each CA is cached once.
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get())), 5);
}

}  // namespace
