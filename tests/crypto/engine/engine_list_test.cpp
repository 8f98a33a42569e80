// The engine record, its references and the engine list.
#include <gtest/gtest.h>

#include <string>

#include "support/opener_fixture.h"
#include "tolvane/engine.h"
#include "tolvane/err.h"

namespace {

class EngineListTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ERR_load_ENGINE_strings();
  }
};

struct calls {
  int init = 0;
  int finish = 0;
  int destroy = 0;
  int init_result = 1;
};

// The engine callbacks receive no user pointer, so they find their counters here. A test points
// this at its local calls before an engine can run a callback, and all engines of that test share
// the counts.
calls* seen;

int count_init(ENGINE*) {
  ++seen->init;
  return seen->init_result;
}
int count_finish(ENGINE*) {
  ++seen->finish;
  return 1;
}
int count_destroy(ENGINE*) {
  ++seen->destroy;
  return 1;
}

// The caller owns the creation reference and gives it up with ENGINE_free. The destroy callback
// runs when the last structural reference goes, which is how the tests observe lifetimes.
ENGINE* make_engine(const char* id) {
  ENGINE* e = ENGINE_new();
  ENGINE_set_id(e, id);
  ENGINE_set_name(e, "a test engine");
  ENGINE_set_init_function(e, count_init);
  ENGINE_set_finish_function(e, count_finish);
  ENGINE_set_destroy_function(e, count_destroy);
  return e;
}

// Falls back to the decimal reason number when no text is loaded, because a std::string must not
// be built from a null pointer.
std::string reason_of(unsigned long code) {
  const char* text = ERR_reason_error_string(code);
  return text != nullptr ? text : std::to_string(ERR_GET_REASON(code));
}

TEST_F(EngineListTest, NullArgumentsAndReferenceCounting) {
  EXPECT_EQ(ENGINE_free(nullptr), 1);
  EXPECT_EQ(ENGINE_finish(nullptr), 1);
  EXPECT_EQ(ERR_peek_error(), 0ul);
  EXPECT_EQ(ENGINE_init(nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), ERR_R_PASSED_NULL_PARAMETER);

  calls c;
  seen = &c;
  ENGINE* e = make_engine("qz-count");
  ASSERT_EQ(ENGINE_init(e), 1);
  ASSERT_EQ(ENGINE_init(e), 1);
  EXPECT_EQ(c.init, 1) << "init runs only for the first functional reference";
  // Two inits left two functional references: this finish leaves one, so the callback waits for
  // the next.
  EXPECT_EQ(ENGINE_finish(e), 1);
  EXPECT_EQ(c.finish, 0);
  EXPECT_EQ(ENGINE_finish(e), 1);
  EXPECT_EQ(c.finish, 1);
  EXPECT_EQ(c.destroy, 0) << "the creation reference still holds it";
  EXPECT_EQ(ENGINE_free(e), 1);
  EXPECT_EQ(c.destroy, 1);
}

TEST_F(EngineListTest, RefusedInitChangesNoCount) {
  calls c;
  c.init_result = 0;
  seen = &c;
  ENGINE* e = make_engine("qz-refuse");
  EXPECT_EQ(ENGINE_init(e), 0);
  EXPECT_EQ(c.init, 1);
  // Just the creation reference exists here, so one free must destroy the engine; a reference kept
  // by the refused init would leave destroy at 0.
  ENGINE_free(e);
  EXPECT_EQ(c.destroy, 1) << "the refused init took no structural reference";
}

TEST_F(EngineListTest, ListAddRemoveAndWalk) {
  calls c;
  seen = &c;
  ENGINE* a = make_engine("qz-a");
  ENGINE* b = make_engine("qz-b");
  ASSERT_EQ(ENGINE_add(a), 1);
  ASSERT_EQ(ENGINE_add(b), 1);

  // Shares its id with a, so the add fails and queues two errors, read oldest first: the cause,
  // then the list failure. The list took no reference, so the free below destroys it and counts 1.
  ENGINE* twin = make_engine("qz-a");
  EXPECT_EQ(ENGINE_add(twin), 0);
  EXPECT_EQ(reason_of(ERR_get_error()), "conflicting engine id");
  EXPECT_EQ(reason_of(ERR_get_error()), "internal list error");
  ENGINE_free(twin);

  ENGINE* unlisted = make_engine("qz-unlisted");
  EXPECT_EQ(ENGINE_remove(unlisted), 0);
  EXPECT_EQ(reason_of(ERR_get_error()), "engine is not in the list");
  EXPECT_EQ(reason_of(ERR_get_error()), "internal list error");
  ENGINE_free(unlisted);

  // Has no destroy callback, so freeing it leaves c.destroy alone.
  ENGINE* anonymous = ENGINE_new();
  EXPECT_EQ(ENGINE_add(anonymous), 0);
  EXPECT_EQ(reason_of(ERR_get_error()), "'id' or 'name' missing");
  ENGINE_free(anonymous);

  std::string order;
  // ENGINE_get_next releases the engine passed in and returns the next one with a reference, so a
  // full walk needs no ENGINE_free; leaving the loop early would.
  for (ENGINE* e = ENGINE_get_first(); e != nullptr; e = ENGINE_get_next(e)) {
    order += std::string(ENGINE_get_id(e)) + " ";
  }
  EXPECT_EQ(order, "qz-a qz-b ");
  ENGINE* last = ENGINE_get_last();
  EXPECT_EQ(last, b);
  // Gives up the reference in last, so just before is freed.
  ENGINE* before = ENGINE_get_prev(last);
  EXPECT_EQ(before, a);
  ENGINE_free(before);

  ENGINE* found = ENGINE_by_id("qz-b");
  EXPECT_EQ(found, b);
  ENGINE_free(found);

  // The walk kept one reference at a time: the list's and ours remain.
  ENGINE_free(a);
  ENGINE_free(b);
  EXPECT_EQ(c.destroy, 2) << "the unlisted engines are gone";
  // The frees above dropped the creation references, but the list's keep a and b alive, so the
  // pointers still serve here. Each removal then drops the last reference.
  EXPECT_EQ(ENGINE_remove(a), 1);
  EXPECT_EQ(c.destroy, 3);
  EXPECT_EQ(ENGINE_remove(b), 1);
  EXPECT_EQ(c.destroy, 4);
  EXPECT_EQ(ENGINE_get_first(), nullptr);
}

TEST_F(EngineListTest, ByIdOfACopyFlaggedEngineHandsOutCopies) {
  calls c;
  seen = &c;
  ENGINE* e = make_engine("qz-copied");
  ENGINE_set_flags(e, ENGINE_FLAGS_BY_ID_COPY);
  ASSERT_EQ(ENGINE_add(e), 1);
  ENGINE* first = ENGINE_by_id("qz-copied");
  ENGINE* second = ENGINE_by_id("qz-copied");
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, e);
  EXPECT_NE(first, second);
  EXPECT_STREQ(ENGINE_get_name(first), "a test engine");
  // The copies carry the same destroy callback, so these frees count 2 while e lives on through
  // its creation and list references.
  ENGINE_free(first);
  ENGINE_free(second);
  EXPECT_EQ(c.destroy, 2) << "each copy has its own counts";
  ENGINE_remove(e);
  ENGINE_free(e);
}

TEST_F(EngineListTest, UnknownIdentifierFailsThroughTheDynamicEngine) {
  EXPECT_EQ(ENGINE_by_id("dynamic"), nullptr);
  EXPECT_EQ(reason_of(ERR_get_error()), "no such engine");
  ERR_clear_error();

  // With the built-in engines loaded, an unlisted id goes on to the dynamic engine, which looks
  // for a shared library of that name. Its failure is queued before the final reason.
  ENGINE_load_builtin_engines();
  EXPECT_EQ(ENGINE_by_id("qz-absent"), nullptr);
  unsigned long code;
  std::string reasons;
  const char* data = nullptr;
  int flags = 0;
  while ((code = ERR_get_error_line_data(nullptr, nullptr, &data, &flags)) != 0) {
    reasons += reason_of(code) + ";";
    if (reason_of(code) == "no such engine") {
      ASSERT_NE(data, nullptr);
      EXPECT_STREQ(data, "id=qz-absent");
    }
  }
  EXPECT_NE(reasons.find("dso not found;no such engine;"), std::string::npos) << reasons;
}

EVP_PKEY* no_key(ENGINE*, const char*, UI_METHOD*, void*) { return nullptr; }

TEST_F(EngineListTest, KeyLoadingNeedsAnInitialisedEngineWithALoader) {
  calls c;
  seen = &c;
  ENGINE* e = make_engine("qz-keys");
  // No loader is set either, yet the missing init is reported: that check comes first.
  EXPECT_EQ(ENGINE_load_private_key(e, "k", nullptr, nullptr), nullptr);
  EXPECT_EQ(reason_of(ERR_get_error()), "not initialised");
  ASSERT_EQ(ENGINE_init(e), 1);
  EXPECT_EQ(ENGINE_load_public_key(e, "k", nullptr, nullptr), nullptr);
  EXPECT_EQ(reason_of(ERR_get_error()), "no load function");
  ENGINE_set_load_privkey_function(e, no_key);
  EXPECT_EQ(ENGINE_load_private_key(e, "k", nullptr, nullptr), nullptr);
  EXPECT_EQ(reason_of(ERR_get_error()), "failed loading private key");
  EXPECT_EQ(ENGINE_load_ssl_client_cert(e, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(reason_of(ERR_get_error()), "no load function");
  ENGINE_finish(e);
  ENGINE_free(e);
}

}  // namespace
