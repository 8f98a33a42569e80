#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/intuition.h"
#include "platform/requester_class.h"
#include "platform_test.h"

namespace {

class RequesterClassTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // Drops requesters recorded earlier in the same process, so that the sizes checked in the
    // tests count their own only.
    standin_take_requesters();
    intuition_base_ = exec->OpenLibrary(exec, "intuition.library", 50);
    ASSERT_NE(intuition_base_, nullptr);
    intuition_ = reinterpret_cast<IntuitionIFace*>(exec->GetInterface(exec, intuition_base_, "main", 1, nullptr));
    class_base_ = exec->OpenLibrary(exec, "requester.class", 44);
    ASSERT_NE(class_base_, nullptr);
    class_iface_ = reinterpret_cast<RequesterIFace*>(exec->GetInterface(exec, class_base_, "main", 1, nullptr));
    ASSERT_NE(class_iface_, nullptr);
  }
  // Undoes SetUp backwards: an interface is dropped before its library is closed, and the class
  // goes before the intuition library. The base comes last, since it expects all of this to be
  // given back.
  void TearDown() override {
    exec->DropInterface(exec, reinterpret_cast<Interface*>(class_iface_));
    exec->CloseLibrary(exec, class_base_);
    exec->DropInterface(exec, reinterpret_cast<Interface*>(intuition_));
    exec->CloseLibrary(exec, intuition_base_);
    // Screen locks and requester objects are not among the StandinCounts, so the base would not
    // notice one left over.
    EXPECT_EQ(standin_public_screen_locks(), 0);
    EXPECT_EQ(standin_requester_objects(), 0);
    PlatformTest::TearDown();
  }

  // Takes the screen lock and the object for one call and gives both back before returning, so a
  // test may call it repeatedly with the same tags.
  uint32 open(const TagItem* tags) {
    Screen* screen = intuition_->LockPubScreen(intuition_, nullptr);
    EXPECT_NE(screen, nullptr);
    Object* object = intuition_->NewObject(intuition_, class_iface_->REQUESTER_GetClass(class_iface_), nullptr, tags);
    EXPECT_NE(object, nullptr);
    uint32 pressed = intuition_->IDoMethod(intuition_, object, RM_OPENREQ, nullptr, nullptr, screen);
    intuition_->DisposeObject(intuition_, object);
    intuition_->UnlockPubScreen(intuition_, nullptr, screen);
    return pressed;
  }

  Library* intuition_base_ = nullptr;
  IntuitionIFace* intuition_ = nullptr;
  Library* class_base_ = nullptr;
  RequesterIFace* class_iface_ = nullptr;
};

TEST_F(RequesterClassTest, MessageRequesterIsShownLiterallyAndAnswered) {
  // The percent signs are there on purpose: with no arguments passed, title and body must come out
  // unchanged and not be read as formats.
  const TagItem tags[] = {{REQ_Type, REQTYPE_INFO},
                          {REQ_TitleText, reinterpret_cast<uintptr_t>("Title %s")},
                          {REQ_Image, 3},
                          {REQ_BodyText, reinterpret_cast<uintptr_t>("Body %s%n")},
                          {REQ_GadgetText, reinterpret_cast<uintptr_t>("Yes|No")},
                          {TAG_DONE, 0}};
  // With nothing queued the first button is pressed, which is number 1.
  EXPECT_EQ(open(tags), 1u);
  // 0 stands for the last button, here "No".
  standin_queue_requester_answer(0);
  EXPECT_EQ(open(tags), 0u);
  auto shown = standin_take_requesters();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].from_class);
  EXPECT_FALSE(shown[0].string_input);
  EXPECT_EQ(shown[0].title, "Title %s");
  EXPECT_EQ(shown[0].body, "Body %s%n");
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(shown[0].image, 3u);
  EXPECT_EQ(shown[1].answer, 0);
}

TEST_F(RequesterClassTest, StringRequesterStoresTheTypedTextUpToItsLimit) {
  char buffer[8] = "old";
  const TagItem tags[] = {{REQ_Type, REQTYPE_STRING},
                          {REQ_TitleText, reinterpret_cast<uintptr_t>("Enter")},
                          {REQ_BodyText, reinterpret_cast<uintptr_t>("Prompt")},
                          {REQ_GadgetText, reinterpret_cast<uintptr_t>("_OK|_Cancel")},
                          {REQS_Buffer, reinterpret_cast<uintptr_t>(buffer)},
                          {REQS_MaxChars, sizeof(buffer) - 1},
                          {REQS_Invisible, 1},
                          {TAG_DONE, 0}};
  // Twelve characters against a limit of seven: "far too" is kept and " long" is cut off.
  standin_queue_requester_text("far too long");
  EXPECT_EQ(open(tags), 1u);
  EXPECT_STREQ(buffer, "far too");
  standin_queue_requester_answer(0);
  EXPECT_EQ(open(tags), 0u);
  // The buffer still held "far too" from the first call, so an empty string shows that it was
  // written again, even though the answer was 0.
  EXPECT_STREQ(buffer, "") << "no scripted text types nothing";
  auto shown = standin_take_requesters();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].string_input);
  EXPECT_TRUE(shown[0].typing_hidden);
  EXPECT_EQ(shown[0].max_chars, 7u);
}

TEST_F(RequesterClassTest, OnlyTheDefaultPublicScreenAndTheRequesterClassAreKnown) {
  // A name other than null is refused, while open() gets its screen by passing null.
  EXPECT_EQ(intuition_->LockPubScreen(intuition_, "Other"), nullptr);
  EXPECT_EQ(intuition_->NewObject(intuition_, nullptr, "button.gadget", nullptr), nullptr);
  // Null is a valid argument here and does nothing; the method call below answers 0 for a null
  // object.
  intuition_->DisposeObject(intuition_, nullptr);
  EXPECT_EQ(intuition_->IDoMethod(intuition_, nullptr, RM_OPENREQ, nullptr, nullptr, nullptr), 0u);
  EXPECT_TRUE(standin_take_requesters().empty());
}

}  // namespace
