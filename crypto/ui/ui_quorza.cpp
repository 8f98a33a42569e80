// The platform requester method: prompts in string requesters, texts and
// questions in message requesters of "requester.class", with the easy
// requester when the class or an object cannot be had.
#include <cstdint>
#include <cstring>

#include "crypto/ui/ui_local.h"
#include "frame/globals.h"
#include "frame/opener_data.h"
#include "platform/intuition.h"
#include "platform/requester_class.h"

namespace {

constexpr const char* source_path = "crypto/ui/ui_quorza";

constexpr int answer_buffer_size = 8192;

enum message_kind { message_information = 0, message_error = 2, message_question = 3 };

// The class library, its interface and the requester class, opened around
// each requester and closed after it.
class requester_class_use {
 public:
  requester_class_use() {
    exec_ = *frame::IExec;
    base_ = exec_->OpenLibrary(exec_, "requester.class", 44);
    if (base_ == nullptr) return;
    iface_ = reinterpret_cast<RequesterIFace*>(exec_->GetInterface(exec_, base_, "main", 1, nullptr));
    if (iface_ != nullptr) cl_ = iface_->REQUESTER_GetClass(iface_);
  }
  ~requester_class_use() {
    exec_->DropInterface(exec_, reinterpret_cast<Interface*>(iface_));
    exec_->CloseLibrary(exec_, base_);
  }
  requester_class_use(const requester_class_use&) = delete;
  requester_class_use& operator=(const requester_class_use&) = delete;

  IClass* requester_class() const { return cl_; }

 private:
  ExecIFace* exec_;
  Library* base_ = nullptr;
  RequesterIFace* iface_ = nullptr;
  IClass* cl_ = nullptr;
};

// The default public screen, locked for one requester.
class public_screen_lock {
 public:
  explicit public_screen_lock(IntuitionIFace* intuition)
      : intuition_(intuition), screen_(intuition->LockPubScreen(intuition, nullptr)) {}
  ~public_screen_lock() { intuition_->UnlockPubScreen(intuition_, nullptr, screen_); }
  public_screen_lock(const public_screen_lock&) = delete;
  public_screen_lock& operator=(const public_screen_lock&) = delete;

  Screen* screen() const { return screen_; }

 private:
  IntuitionIFace* intuition_;
  Screen* screen_;
};

// Opens the object modally and disposes of it; nullptr objects are left
// to the caller's fallback.
uint32 open_requester_object(IntuitionIFace* intuition, Object* object, Screen* screen) {
  uint32 pressed = intuition->IDoMethod(intuition, object, RM_OPENREQ, nullptr, nullptr, screen);
  intuition->DisposeObject(intuition, object);
  return pressed;
}

std::uintptr_t text_word(const char* text) { return reinterpret_cast<std::uintptr_t>(text); }

// The number of the button pressed: from the left 1, 2, ..., the last 0.
int requester_message(int kind, const char* title, const char* body, const char* buttons) {
  IntuitionIFace* intuition = *frame::IIntuition;
  uint32 image = kind >= 0 && kind <= 3 ? static_cast<uint32>(kind + 1) : 1;
  public_screen_lock screen(intuition);
  requester_class_use requester_class;
  Object* object = nullptr;
  if (requester_class.requester_class() != nullptr) {
    const TagItem tags[] = {{REQ_Type, REQTYPE_INFO},    {REQ_TitleText, text_word(title)},
                            {REQ_Image, image},          {REQ_BodyText, text_word(body)},
                            {REQ_GadgetText, text_word(buttons)}, {TAG_DONE, 0}};
    object = intuition->NewObject(intuition, requester_class.requester_class(), nullptr, tags);
  }
  if (object != nullptr) return static_cast<int>(open_requester_object(intuition, object, screen.screen()));
  // Title and body are shown as they stand: a "%" in a file name is no format.
  const EasyStruct es{sizeof(EasyStruct), 0, title, "%s", buttons, nullptr, nullptr};
  const std::uintptr_t args[] = {text_word(body)};
  return intuition->EasyRequestArgs(intuition, nullptr, &es, nullptr, args);
}

// The button pressed in a string requester that writes into answer, or
// -1 when the requester could not be had.
int string_requester(UI_STRING* uis, const char* title, char* answer) {
  IntuitionIFace* intuition = *frame::IIntuition;
  public_screen_lock screen(intuition);
  answer[0] = '\0';
  requester_class_use requester_class;
  Object* object = nullptr;
  if (requester_class.requester_class() != nullptr) {
    bool hidden = (UI_get_input_flags(uis) & UI_INPUT_FLAG_ECHO) == 0;
    const TagItem tags[] = {{REQ_Type, REQTYPE_STRING},
                            {REQ_TitleText, text_word(title)},
                            {REQ_BodyText, text_word(UI_get0_output_string(uis))},
                            {REQ_GadgetText, text_word("_OK|_Cancel")},
                            {REQS_Buffer, text_word(answer)},
                            {REQS_MaxChars, answer_buffer_size - 1},
                            {REQ_Image, 4},
                            {REQS_AllowEmpty, 1},
                            {REQS_Invisible, hidden ? 1u : 0u},
                            {TAG_DONE, 0}};
    object = intuition->NewObject(intuition, requester_class.requester_class(), nullptr, tags);
  }
  if (object == nullptr) return -1;
  return static_cast<int>(open_requester_object(intuition, object, screen.screen()));
}

int read_text(UI* ui, UI_STRING* uis) {
  auto* answer = static_cast<char*>(CRYPTO_malloc(answer_buffer_size, source_path, __LINE__));
  if (answer == nullptr) return 0;
  bool verify = UI_get_string_type(uis) == UIT_VERIFY;
  int pressed = string_requester(uis, verify ? "Verifying input" : "Please enter a string", answer);
  if (pressed < 0) {
    requester_message(message_error, "Quorza error", "Could not open string requester!", "Cancel");
  }
  // The requester keeps the typed text within the buffer; the zero byte
  // at its end holds even if it did not.
  answer[answer_buffer_size - 1] = '\0';
  bool stored = pressed == 1 && UI_set_result(ui, uis, answer) >= 0;
  CRYPTO_clear_free(answer, answer_buffer_size, source_path, __LINE__);
  if (!stored) return 0;
  if (verify) {
    const char* first = UI_get0_test_string(uis);
    const char* second = UI_get0_result_string(uis);
    int length = UI_get_result_string_length(uis);
    bool same = first != nullptr && std::strlen(first) == static_cast<std::size_t>(length) &&
                CRYPTO_memcmp(first, second, static_cast<std::size_t>(length)) == 0;
    if (!same) {
      requester_message(message_error, "Error", "Verify error!", "Cancel");
      return 0;
    }
  }
  return 1;
}

int read_boolean(UI* ui, UI_STRING* uis) {
  const char* ok_chars = uis->_.boolean_data.ok_chars;
  const char* cancel_chars = uis->_.boolean_data.cancel_chars;
  char ok = ok_chars[0];
  char cancel = cancel_chars[0];
  bool yes_no = (ok == 'y' || ok == 'Y') && (cancel == 'n' || cancel == 'N');
  int pressed = requester_message(message_question, "Question", UI_get0_output_string(uis),
                                  yes_no ? "Yes|No" : "OK|Cancel");
  const char answer[2] = {pressed != 0 ? ok : cancel, '\0'};
  return UI_set_result(ui, uis, answer) >= 0 ? 1 : 0;
}

int quorza_open(UI*) { return 1; }
int quorza_flush(UI*) { return 1; }
int quorza_close(UI*) { return 1; }

int quorza_write(UI*, UI_STRING* uis) {
  switch (UI_get_string_type(uis)) {
    case UIT_ERROR:
      requester_message(message_error, "Quorza caller error", UI_get0_output_string(uis), "Continue");
      break;
    case UIT_INFO:
      requester_message(message_information, "Quorza caller information", UI_get0_output_string(uis),
                        "Continue");
      break;
    default:
      break;
  }
  return 1;
}

int quorza_read(UI* ui, UI_STRING* uis) {
  switch (UI_get_string_type(uis)) {
    case UIT_PROMPT:
    case UIT_VERIFY:
      return read_text(ui, uis);
    case UIT_BOOLEAN:
      return read_boolean(ui, uis);
    default:
      return 1;
  }
}

OPENER_GLOBAL(UI_METHOD, ui_quorza_method,
              UI_METHOD{"Quorza user interface", quorza_open, quorza_write, quorza_flush, quorza_read,
                        quorza_close, nullptr, nullptr, nullptr, {nullptr}});

}  // namespace

extern "C" UI_METHOD* UI_builtin_method(void) { return &*ui_quorza_method; }
