// Slots 1 to 4: the per-task context a task makes by handing over its
// socket library and error variable, and its removal.
#include <thread>
#include <vector>

#include "frame/lib_base.h"
#include "frame/ptr_table.h"
#include "frame/task_context.h"
#include "support/library_file.h"

namespace {

using qz_test::call_slot;

// A socket interface made by the test: it records what the library
// registers and how often it is released.
struct FakeSocket {
  // Must stay the first member: the callbacks get only a SocketIFace pointer, and fake_of casts
  // that back to the whole FakeSocket.
  SocketIFace iface{};
  int32* registered_errno = nullptr;
  uint32 break_mask = 0;
  int registrations = 0;
  int releases = 0;
};

FakeSocket* fake_of(SocketIFace* iface) { return reinterpret_cast<FakeSocket*>(iface); }

void make_fake(FakeSocket& fake) {
  // The lambdas capture nothing, so they convert to plain function pointers; they find their
  // counters through the self pointer they are given.
  fake.iface.Release = [](SocketIFace* self) -> uint32 { return ++fake_of(self)->releases; };
  fake.iface.SocketBaseTagList = [](SocketIFace* self, const TagItem* tags) -> uint32 {
    FakeSocket* f = fake_of(self);
    ++f->registrations;
    for (const TagItem* t = tags; t->ti_Tag != TAG_DONE; ++t) {
      // A later call overwrites what an earlier one recorded, so a null pointer registered at
      // clean-up replaces the address from initialisation.
      if (t->ti_Tag == SBTM_SETVAL_ERRNOLONGPTR) f->registered_errno = reinterpret_cast<int32*>(t->ti_Data);
      if (t->ti_Tag == SBTM_SETVAL_BREAKMASK) f->break_mask = static_cast<uint32>(t->ti_Data);
    }
    return 0;
  };
}

// Opens the library once per test and reaches the context calls by slot number. The contexts are
// checked by reading the library's own task table, since the calls themselves return only a
// status.
class TaskContextTest : public qz_test::LibraryFileTest {
 protected:
  void SetUp() override {
    LibraryFileTest::SetUp();
    make_fake(fake_);
    library_ = open_library();
    ASSERT_NE(library_, nullptr);
    iface_ = main_interface(library_);
  }
  void TearDown() override {
    // A test may have closed the library itself; close_now leaves library_ null, so it is not
    // closed a second time here. The same check covers a SetUp that failed to open it.
    if (library_ != nullptr) close_now();
    LibraryFileTest::TearDown();
  }
  void close_now() {
    // The interface belongs to the opened library, so it is dropped before the library is closed.
    drop(iface_);
    close_library(library_);
    library_ = nullptr;
  }

  uint32 init(std::vector<TagItem> tags, QuorzaIFace* through = nullptr) {
    // The list is taken by value, so the terminator goes onto this call's own copy, and init({})
    // passes a list that holds just TAG_DONE.
    tags.push_back({TAG_DONE, 0});
    return call_slot<uint32>(through ? through : iface_, 1, static_cast<const TagItem*>(tags.data()));
  }
  uint32 cleanup(QuorzaIFace* through = nullptr) {
    return call_slot<uint32>(through ? through : iface_, 3, static_cast<const TagItem*>(nullptr));
  }

  // The calling task's contexts in the task table, in probe order of the
  // table's slots, made through the opener with this number.
  std::vector<TaskContext*> contexts(uint32 opener_number) {
    PtrTable* table = reinterpret_cast<LibBase*>(library_)->master->task_table;
    Task* task = exec_->FindTask(exec_, nullptr);
    std::vector<TaskContext*> found;
    for (int i = 0; i < table->size; ++i) {
      auto* context = static_cast<TaskContext*>(table->slots[i].value);
      // The key is compared first, so a context is looked into only when its entry belongs to the
      // calling task; values in empty slots or of other tasks are not followed.
      if (table->slots[i].key == reinterpret_cast<std::uintptr_t>(task) &&
          context->opener_number == opener_number) {
        found.push_back(context);
      }
    }
    return found;
  }
  uint32 number() { return reinterpret_cast<LibBase*>(library_)->opener_number; }

  FakeSocket fake_;
  Library* library_ = nullptr;
  QuorzaIFace* iface_ = nullptr;
};

TEST_F(TaskContextTest, AnInterfaceIsUsedUnchangedAndItsBaseIgnored) {
  int32 my_errno = 7;
  ASSERT_EQ(init({{CTX_TAG_SOCKET_BASE, 0x1234},
                  {CTX_TAG_SOCKET_IFACE, reinterpret_cast<std::uintptr_t>(&fake_.iface)},
                  {CTX_TAG_ERRNO_PTR, reinterpret_cast<std::uintptr_t>(&my_errno)}}),
            0u);
  auto found = contexts(number());
  ASSERT_EQ(found.size(), 1u);
  // 0x1234 is no usable library base. Null here shows that the value was not kept once an
  // interface came with it.
  EXPECT_EQ(found[0]->socket_base, nullptr);
  EXPECT_EQ(found[0]->socket_iface, &fake_.iface);
  EXPECT_EQ(found[0]->errno_ptr, &my_errno);
  EXPECT_EQ(fake_.registrations, 1);
  EXPECT_EQ(fake_.registered_errno, &my_errno);
  EXPECT_EQ(fake_.break_mask, SIGBREAKF_CTRL_C);
  EXPECT_EQ(cleanup(), 0u);
  EXPECT_EQ(fake_.releases, 0) << "an interface the task handed over is not dropped";
  EXPECT_TRUE(contexts(number()).empty());
}

TEST_F(TaskContextTest, AnInterfaceVariableWinsAndIsReadAtEveryUse) {
  SocketIFace* variable = &fake_.iface;
  FakeSocket other;
  make_fake(other);
  // The plain interface comes first in the list and still loses to the variable, so the choice
  // does not depend on being first.
  ASSERT_EQ(init({{CTX_TAG_SOCKET_IFACE, reinterpret_cast<std::uintptr_t>(&other.iface)},
                  {CTX_TAG_SOCKET_IFACE_PTR, reinterpret_cast<std::uintptr_t>(&variable)}}),
            0u);
  TaskContext* context = contexts(number()).at(0);
  EXPECT_EQ(context->socket_iface, nullptr);
  EXPECT_EQ(context->socket_iface_ptr, &variable);
  EXPECT_EQ(fake_.registrations, 1);
  EXPECT_EQ(other.registrations, 0);
  EXPECT_EQ(fake_.registered_errno, context->errno_store) << "the context's own word by default";
  EXPECT_EQ(cleanup(), 0u);
  // Only the fake's SocketBaseTagList writes this field after set-up, so null means that clean-up
  // called it again with a null address.
  EXPECT_EQ(fake_.registered_errno, nullptr) << "the registration does not outlive the context";
}

TEST_F(TaskContextTest, AnEmptyInterfaceVariableIsNeverRegistered) {
  SocketIFace* variable = nullptr;
  ASSERT_EQ(init({{CTX_TAG_SOCKET_IFACE_PTR, reinterpret_cast<std::uintptr_t>(&variable)}}), 0u);
  // Filled only after initialisation, so the count of 0 below shows that the library did not
  // register later, though the context is marked as registered.
  variable = &fake_.iface;
  EXPECT_EQ(fake_.registrations, 0);
  EXPECT_NE(contexts(number()).at(0)->errno_registered, 0u);
  EXPECT_EQ(cleanup(), 0u);
}

TEST_F(TaskContextTest, TheVariadicFormsPassTheirTagsOn) {
  // Slots 2 and 4 take their tags as plain arguments, where slots 1 and 3 take a pointer to a
  // list; the casts give the calls their variadic type.
  auto twin_init = reinterpret_cast<uint32 (*)(QuorzaIFace*, ...)>(QUORZA_SLOT(iface_, 2));
  auto twin_cleanup = reinterpret_cast<uint32 (*)(QuorzaIFace*, ...)>(QUORZA_SLOT(iface_, 4));
  ASSERT_EQ(twin_init(iface_, CTX_TAG_SOCKET_IFACE, reinterpret_cast<std::uintptr_t>(&fake_.iface), TAG_DONE), 0u);
  EXPECT_EQ(contexts(number()).at(0)->socket_iface, &fake_.iface);
  EXPECT_EQ(twin_cleanup(iface_, TAG_DONE), 0u);
  EXPECT_TRUE(contexts(number()).empty());
}

TEST_F(TaskContextTest, CleanupWithoutAContextChangesNothing) {
  EXPECT_EQ(cleanup(), 0u);
  EXPECT_TRUE(contexts(number()).empty());
}

TEST_F(TaskContextTest, InitialisingTwiceStacksContextsAndEachCleanupRemovesOne) {
  ASSERT_EQ(init({}), 0u);
  ASSERT_EQ(init({}), 0u);
  EXPECT_EQ(contexts(number()).size(), 2u);
  cleanup();
  EXPECT_EQ(contexts(number()).size(), 1u);
  cleanup();
  EXPECT_TRUE(contexts(number()).empty());
}

TEST_F(TaskContextTest, EachOpenerSeesAndRemovesOnlyItsOwnContexts) {
  Library* second = open_library();
  ASSERT_NE(second, nullptr);
  QuorzaIFace* second_iface = main_interface(second);
  uint32 second_number = reinterpret_cast<LibBase*>(second)->opener_number;
  ASSERT_EQ(init({}), 0u);
  // Both contexts are made by the same task and so share a table key; only the opener number tells
  // them apart.
  ASSERT_EQ(init({}, second_iface), 0u);
  EXPECT_EQ(contexts(number()).size(), 1u);
  EXPECT_EQ(contexts(second_number).size(), 1u);
  drop(second_iface);
  close_library(second);
  EXPECT_TRUE(contexts(second_number).empty()) << "the last close purges its contexts";
  EXPECT_EQ(contexts(number()).size(), 1u) << "other openers keep theirs";
  cleanup();
}

TEST_F(TaskContextTest, TheLastClosePurgesTheContextsOfOtherTasks) {
  // The context is keyed by the other thread's task, so contexts(), which looks for the calling
  // task, would not find it. That is why the table is scanned directly below.
  std::thread other([&] { ASSERT_EQ(init({{CTX_TAG_SOCKET_IFACE, reinterpret_cast<std::uintptr_t>(&fake_.iface)}}), 0u); });
  other.join();
  PtrTable* table = reinterpret_cast<LibBase*>(library_)->master->task_table;
  ASSERT_EQ(table->count, 1);
  TaskContext* context = nullptr;
  for (int i = 0; i < table->size; ++i) {
    // Keys 0 and 1 are passed over as not being tasks. With a count of 1 there is a single entry
    // left to find.
    if (table->slots[i].key > 1) context = static_cast<TaskContext*>(table->slots[i].value);
  }
  ASSERT_NE(context, nullptr);
  // Kept before the close, because the context that holds this pointer is purged with it, while
  // the word itself is freed at the end of the test.
  int32* word = context->errno_store;
  ASSERT_EQ(fake_.registered_errno, word);
  close_now();
  EXPECT_EQ(table->count, 0);
  standin_flush_libraries();
  // Only the error word that the other task's socket library may still
  // write to stays behind, and it is still writable.
  EXPECT_EQ(standin_counts().allocations, baseline_.allocations + 1);
  *fake_.registered_errno = 35;
  // The library left this word allocated, the one allocation above the baseline, so the test frees
  // it.
  exec_->FreeVec(exec_, word);
}

}  // namespace
