// The object store: scheme choice, the loader registry, loading with an
// expected type and a filter, infos and searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/store.h"

namespace {

// A test loader that records which schemes were opened and hands out the
// infos it is given, one per load.
struct loader_state {
  // Schemes in the order they were opened; a test clears it before each URI it checks.
  std::vector<std::string> opened;
  bool open_fails = false;
  // Each info passes to the store when it is loaded, so the fixture doesn't free what was handed
  // out.
  std::vector<TOLV_STORE_INFO*> infos;
  // Position of the next info; it must go back to 0 when infos is replaced, or the new list looks
  // used up.
  size_t next = 0;
};
// The callbacks reach the test's data through this pointer, which SetUp aims at the current
// fixture before anything is opened.
loader_state* state;

TOLV_STORE_LOADER_CTX* test_open(const TOLV_STORE_LOADER* loader, const char*, const UI_METHOD*, void*) {
  // The scheme is recorded before the result is chosen, so a refused open would show as well.
  state->opened.push_back(TOLV_STORE_LOADER_get0_scheme(loader));
  // The context is just the state in disguise; the other callbacks ignore it and use the global.
  return state->open_fails ? nullptr : reinterpret_cast<TOLV_STORE_LOADER_CTX*>(state);
}
TOLV_STORE_INFO* test_load(TOLV_STORE_LOADER_CTX*, const UI_METHOD*, void*) {
  return state->next < state->infos.size() ? state->infos[state->next++] : nullptr;
}
// True exactly when test_load would return null, so the end and the last info agree.
int test_eof(TOLV_STORE_LOADER_CTX*) { return state->next >= state->infos.size(); }
int test_error(TOLV_STORE_LOADER_CTX*) { return 0; }
int test_close(TOLV_STORE_LOADER_CTX*) { return 1; }

// Fills in five callbacks; the registry test below shows that leaving out even the error callback
// makes registration fail.
TOLV_STORE_LOADER* make_loader(const char* scheme) {
  TOLV_STORE_LOADER* loader = TOLV_STORE_LOADER_new(nullptr, scheme);
  TOLV_STORE_LOADER_set_open(loader, test_open);
  TOLV_STORE_LOADER_set_load(loader, test_load);
  TOLV_STORE_LOADER_set_eof(loader, test_eof);
  TOLV_STORE_LOADER_set_error(loader, test_error);
  TOLV_STORE_LOADER_set_close(loader, test_close);
  return loader;
}

class StoreTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    // Must come before registration, since an open through this loader writes to the state.
    state = &state_;
    ERR_load_STORE_strings();
    loader_ = make_loader("qzt");
    ASSERT_EQ(TOLV_STORE_register_loader(loader_), 1);
  }
  void TearDown() override {
    // Unregistering gives the loader back and the caller frees it, as the registry doesn't own it.
    TOLV_STORE_LOADER_free(TOLV_STORE_unregister_loader("qzt"));
    ERR_clear_error();
    OpenerTest::TearDown();
  }
  // Makes a heap copy for a name info, which takes the string over; the tests free only the info.
  static char* text(const char* s) { return CRYPTO_strdup(s, "store_test", __LINE__); }
  loader_state state_;
  TOLV_STORE_LOADER* loader_ = nullptr;
};

// Drains the error queue from the oldest entry on, so a comparison with a one-element list also
// proves that nothing else was raised.
std::vector<int> reasons() {
  std::vector<int> out;
  while (unsigned long code = ERR_get_error()) out.push_back(ERR_GET_REASON(code));
  return out;
}

TEST_F(StoreTest, SchemesAreTriedInTheirOrder) {
  struct row {
    const char* uri;
    std::vector<std::string> opened;
  };
  // The file loader opens nothing here, so the test loader's record shows
  // whether its scheme came first, second or not at all.
  const row rows[] = {
      {"qzt:thing", {"qzt"}},   {"qzt://host/thing", {"qzt"}}, {"FILE:qzt", {}},
      {"no colon here", {}},    {"File://localhost/x", {}},
  };
  for (const row& r : rows) {
    // Without this a row would also show the opens of the rows before it.
    state_.opened.clear();
    TOLV_STORE_CTX* ctx = TOLV_STORE_open(r.uri, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(state_.opened, r.opened) << r.uri;
    if (!r.opened.empty()) {
      ASSERT_NE(ctx, nullptr) << r.uri;
      EXPECT_EQ(ERR_peek_error(), 0ul) << r.uri << ": the file loader's errors go once qzt opened it";
    } else {
      EXPECT_EQ(ctx, nullptr) << r.uri;
      EXPECT_NE(ERR_peek_error(), 0ul) << r.uri << ": all errors stay when nothing opened it";
    }
    // The context is null for rows that nothing opened, so this also passes null to close.
    TOLV_STORE_close(ctx);
    ERR_clear_error();
  }
}

TEST_F(StoreTest, RegistryChecksSchemesAndSlots) {
  // Digits, plus, minus and dot are fine after a leading letter: x9 passes, while 9x below fails
  // on its first character.
  for (const char* good : {"a+b-c.d", "x9"}) {
    TOLV_STORE_LOADER* loader = make_loader(good);
    EXPECT_EQ(TOLV_STORE_register_loader(loader), 1) << good;
    // The same pointer comes back, so registering made no copy.
    EXPECT_EQ(TOLV_STORE_unregister_loader(good), loader);
    TOLV_STORE_LOADER_free(loader);
  }
  for (const char* bad : {"9x", "a_b", "a b"}) {
    TOLV_STORE_LOADER* loader = make_loader(bad);
    EXPECT_EQ(TOLV_STORE_register_loader(loader), 0) << bad;
    const char* data = nullptr;
    int flags = 0;
    EXPECT_EQ(ERR_GET_REASON(ERR_get_error_line_data(nullptr, nullptr, &data, &flags)), TOLV_STORE_R_INVALID_SCHEME);
    // The message names the refused scheme, for example scheme=9x.
    EXPECT_EQ(std::string(data), std::string("scheme=") + bad);
    // A refused loader still belongs to the caller.
    TOLV_STORE_LOADER_free(loader);
  }
  TOLV_STORE_LOADER* incomplete = make_loader("qzi");
  // Removes one callback from an otherwise complete loader, so the refusal can only be about that
  // gap.
  TOLV_STORE_LOADER_set_error(incomplete, nullptr);
  EXPECT_EQ(TOLV_STORE_register_loader(incomplete), 0);
  EXPECT_EQ(reasons(), std::vector<int>{TOLV_STORE_R_LOADER_INCOMPLETE});
  TOLV_STORE_LOADER_free(incomplete);

  // The fixture registered qzt, so QZT is unknown, whereas the file scheme above is accepted in
  // capitals.
  EXPECT_EQ(TOLV_STORE_unregister_loader("QZT"), nullptr) << "schemes compare with their case";
  EXPECT_EQ(reasons(), std::vector<int>{TOLV_STORE_R_UNREGISTERED_SCHEME});
  // A null scheme is refused when the loader is created, so there is nothing to free.
  EXPECT_EQ(TOLV_STORE_LOADER_new(nullptr, nullptr), nullptr);
  EXPECT_EQ(reasons(), std::vector<int>{TOLV_STORE_R_INVALID_SCHEME});
}

// A filter owns the info it receives. To drop one it must free it and return null, and the store
// then goes on to the next.
TOLV_STORE_INFO* reject_all(TOLV_STORE_INFO* info, void*) {
  TOLV_STORE_INFO_free(info);
  return nullptr;
}

TEST_F(StoreTest, LoadingHonoursTheExpectedTypeAndTheFilter) {
  EVP_PKEY* key = EVP_PKEY_new();
  // The order matters: the unwanted key comes first, so the first load must skip it to reach the
  // name.
  state_.infos = {TOLV_STORE_INFO_new_PKEY(key), TOLV_STORE_INFO_new_NAME(text("qzt:next")),
                  TOLV_STORE_INFO_new_PARAMS(EVP_PKEY_new())};
  TOLV_STORE_CTX* ctx = TOLV_STORE_open("qzt:x", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  // The expected type has to be set before the first load; the same call after loading is refused
  // below.
  EXPECT_EQ(TOLV_STORE_expect(ctx, TOLV_STORE_INFO_PARAMS), 1);
  TOLV_STORE_INFO* first = TOLV_STORE_load(ctx);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TOLV_STORE_INFO_get_type(first), TOLV_STORE_INFO_NAME) << "names pass, the key did not";
  EXPECT_STREQ(TOLV_STORE_INFO_get0_NAME(first), "qzt:next");
  // Parameters match the expected type, so they come through after the name.
  TOLV_STORE_INFO* second = TOLV_STORE_load(ctx);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(TOLV_STORE_INFO_get_type(second), TOLV_STORE_INFO_PARAMS);
  EXPECT_EQ(TOLV_STORE_load(ctx), nullptr);
  EXPECT_NE(TOLV_STORE_eof(ctx), 0);
  EXPECT_EQ(TOLV_STORE_expect(ctx, TOLV_STORE_INFO_PKEY), 0);
  EXPECT_EQ(reasons(), std::vector<int>{TOLV_STORE_R_LOADING_STARTED});
  // A search is refused for the same reason as a late expectation, and the caller keeps ownership
  // of it.
  TOLV_STORE_SEARCH* search = TOLV_STORE_SEARCH_by_alias("a");
  EXPECT_EQ(TOLV_STORE_find(ctx, search), 0);
  EXPECT_EQ(reasons(), std::vector<int>{TOLV_STORE_R_LOADING_STARTED});
  TOLV_STORE_SEARCH_free(search);
  TOLV_STORE_INFO_free(first);
  TOLV_STORE_INFO_free(second);
  TOLV_STORE_close(ctx);

  state_.infos = {TOLV_STORE_INFO_new_NAME(text("a")), TOLV_STORE_INFO_new_NAME(text("b"))};
  // The first part left the position at 3. Without the reset the loader would report the end at
  // once and the filter would never run.
  state_.next = 0;
  ctx = TOLV_STORE_open("qzt:x", nullptr, nullptr, reject_all, nullptr);
  // One load call takes both names, has each rejected, and returns null only when the loader runs
  // out.
  EXPECT_EQ(TOLV_STORE_load(ctx), nullptr) << "a filter that rejects everything reads to the end";
  EXPECT_NE(TOLV_STORE_eof(ctx), 0);
  TOLV_STORE_close(ctx);
}

TEST_F(StoreTest, InfosAndSearches) {
  TOLV_STORE_INFO* name = TOLV_STORE_INFO_new_NAME(text("file:/x"));
  // Without a description the result is an empty string, not null, and it is a copy that the
  // caller frees.
  char* desc = TOLV_STORE_INFO_get1_NAME_description(name);
  EXPECT_STREQ(desc, "");
  CRYPTO_free(desc, "store_test", __LINE__);
  // get1 raises an error for the wrong type, while get0 below returns null quietly, which makes
  // get0 suitable for probing.
  EXPECT_EQ(TOLV_STORE_INFO_get1_PKEY(name), nullptr);
  EXPECT_EQ(reasons(), std::vector<int>{TOLV_STORE_R_NOT_A_KEY});
  EXPECT_EQ(TOLV_STORE_INFO_get0_PKEY(name), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0ul);
  TOLV_STORE_INFO* key = TOLV_STORE_INFO_new_PKEY(EVP_PKEY_new());
  // Only names can have a description; passing null leaves nothing to free when the call is
  // refused.
  EXPECT_EQ(TOLV_STORE_INFO_set0_NAME_description(key, nullptr), 0);
  EXPECT_EQ(reasons(), std::vector<int>{ERR_R_PASSED_INVALID_ARGUMENT});
  EXPECT_EQ(TOLV_STORE_INFO_get1_NAME(key), nullptr);
  EXPECT_EQ(reasons(), std::vector<int>{TOLV_STORE_R_NOT_A_NAME});
  TOLV_STORE_INFO_free(name);
  TOLV_STORE_INFO_free(key);

  // 0 and 6 lie outside the known types and give null instead of a text.
  EXPECT_EQ(TOLV_STORE_INFO_type_string(0), nullptr);
  EXPECT_EQ(TOLV_STORE_INFO_type_string(6), nullptr);
  EXPECT_STREQ(TOLV_STORE_INFO_type_string(TOLV_STORE_INFO_CERT), "Certificate");

  // A fingerprint of the wrong size for its digest makes no search.
  const unsigned char fingerprint[20] = {0};
  // SHA-256 produces 32 bytes, so 20 can't be one of its fingerprints; SHA-1 produces 20 and is
  // accepted below.
  EXPECT_EQ(TOLV_STORE_SEARCH_by_key_fingerprint(EVP_sha256(), fingerprint, sizeof fingerprint), nullptr);
  const char* data = nullptr;
  int flags = 0;
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error_line_data(nullptr, nullptr, &data, &flags)),
            TOLV_STORE_R_FINGERPRINT_SIZE_DOES_NOT_MATCH_DIGEST);
  EXPECT_STREQ(data, "SHA256 size is 32, fingerprint size is 20");
  TOLV_STORE_SEARCH* search = TOLV_STORE_SEARCH_by_key_fingerprint(EVP_sha1(), fingerprint, sizeof fingerprint);
  ASSERT_NE(search, nullptr);
  size_t length = 0;
  // The same pointer comes back, so the search borrows the bytes and the array must outlive it.
  EXPECT_EQ(TOLV_STORE_SEARCH_get0_bytes(search, &length), fingerprint);
  EXPECT_EQ(length, sizeof fingerprint);
  EXPECT_EQ(TOLV_STORE_SEARCH_get_type(search), TOLV_STORE_SEARCH_BY_KEY_FINGERPRINT);
  TOLV_STORE_SEARCH_free(search);
}

}  // namespace
