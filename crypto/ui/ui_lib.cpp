// The UI object: entries, the dialogue run through the method's slots,
// result setting with its length rules, prompt texts and the default method.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "crypto/err/err_raise.h"
#include "crypto/ui/ui_local.h"
#include "frame/callback.h"
#include "frame/opener_data.h"

namespace {

// Runs a dialogue with a user through replaceable callbacks. The caller adds entries to a UI
// object, and UI_process takes them through the method's slots in the order open, write, flush,
// read, close, skipping null slots. A callback can store an answer with UI_set_result_ex, which
// checks it and puts it into the buffer the caller gave for the entry. Entries from the dup forms
// own copies of their texts, while those from the add forms point at the caller's, which must
// outlive their use by the UI.
constexpr const char* source_path = "crypto/ui/ui_lib";

// The default argument is evaluated where ui_raise is called, so the recorded line is the
// caller's.
void ui_raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_UI, func, reason, source_path, line);
}

// Until the application sets one, the default is the platform requester method.
OPENER_GLOBAL(const UI_METHOD*, ui_default_method, nullptr);
// Kept apart from the pointer so that a default set to null differs from none set: UI_new_method
// then falls back to UI_null instead of the built-in method.
OPENER_GLOBAL(bool, ui_default_method_set, false);

// With all its slots null, UI_process calls none of them and returns 0, leaving the result buffers
// as they were.
constexpr UI_METHOD ui_null_method = {"Tolvane NULL UI", nullptr, nullptr, nullptr, nullptr,
                                      nullptr,           nullptr, nullptr, nullptr, {nullptr}};

// Frees texts only for entries that own them, and the three extra ones only for booleans, the one
// kind that has them. result_buf and test_buf stay with the caller in either case.
void free_string(void* element) {
  auto* uis = static_cast<UI_STRING*>(element);
  if (uis->flags & OUT_STRING_FREEABLE) {
    CRYPTO_free(const_cast<char*>(uis->out_string), source_path, __LINE__);
    if (uis->type == UIT_BOOLEAN) {
      CRYPTO_free(const_cast<char*>(uis->_.boolean_data.action_desc), source_path, __LINE__);
      CRYPTO_free(const_cast<char*>(uis->_.boolean_data.ok_chars), source_path, __LINE__);
      CRYPTO_free(const_cast<char*>(uis->_.boolean_data.cancel_chars), source_path, __LINE__);
    }
  }
  CRYPTO_free(uis, source_path, __LINE__);
}

// Makes an entry that is not yet on a list. Prompt, verify and boolean entries need a result
// buffer, while info and error entries come with none. On failure the prompt is not freed here,
// even if freeable: the callers do that, as they know which other copies go with it.
UI_STRING* general_allocate_prompt(const char* prompt, bool prompt_freeable, enum UI_string_types type,
                                   int input_flags, char* result_buf) {
  if (prompt == nullptr) {
    ui_raise(UI_F_GENERAL_ALLOCATE_PROMPT, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  if ((type == UIT_PROMPT || type == UIT_VERIFY || type == UIT_BOOLEAN) && result_buf == nullptr) {
    ui_raise(UI_F_GENERAL_ALLOCATE_PROMPT, UI_R_NO_RESULT_BUFFER);
    return nullptr;
  }
  auto* uis = static_cast<UI_STRING*>(CRYPTO_zalloc(sizeof(UI_STRING), source_path, __LINE__));
  if (uis == nullptr) return nullptr;
  uis->out_string = prompt;
  uis->flags = prompt_freeable ? OUT_STRING_FREEABLE : 0;
  uis->input_flags = input_flags;
  uis->type = type;
  uis->result_buf = result_buf;
  return uis;
}

// Appends the entry, or frees it; the new count or a negative result.
int push_string(UI* ui, UI_STRING* uis) {
  if (ui->strings == nullptr) {
    ui->strings = TOLVANE_sk_new_null();
    if (ui->strings == nullptr) {
      free_string(uis);
      return -1;
    }
  }
  int count = TOLVANE_sk_push(ui->strings, uis);
  if (count <= 0) {
    free_string(uis);
    // A push result of 0 becomes -1, which keeps failures negative and counts positive. The entry
    // is gone by then, along with the texts it owned.
    return count - 1;
  }
  return count;
}

// The duplicate forms hand their copies over: an entry that is not made
// releases them here.
void release_copies(bool freeable, std::initializer_list<const char*> texts) {
  if (!freeable) return;
  for (const char* text : texts) CRYPTO_free(const_cast<char*>(text), source_path, __LINE__);
}

// Until the entry exists, release_copies has to free an owned prompt; afterwards free_string does,
// also when the push fails. That is why no release follows push_string.
int general_allocate_string(UI* ui, const char* prompt, bool prompt_freeable, enum UI_string_types type,
                            int input_flags, char* result_buf, int minsize, int maxsize, const char* test_buf) {
  UI_STRING* uis = general_allocate_prompt(prompt, prompt_freeable, type, input_flags, result_buf);
  if (uis == nullptr) {
    release_copies(prompt_freeable, {prompt});
    return -1;
  }
  uis->_.string_data.result_minsize = minsize;
  uis->_.string_data.result_maxsize = maxsize;
  uis->_.string_data.test_buf = test_buf;
  return push_string(ui, uis);
}

int general_allocate_boolean(UI* ui, const char* prompt, const char* action_desc, const char* ok_chars,
                             const char* cancel_chars, bool texts_freeable, enum UI_string_types type,
                             int input_flags, char* result_buf) {
  if (ok_chars == nullptr || cancel_chars == nullptr) {
    ui_raise(UI_F_GENERAL_ALLOCATE_BOOLEAN, ERR_R_PASSED_NULL_PARAMETER);
    release_copies(texts_freeable, {prompt, action_desc, ok_chars, cancel_chars});
    return -1;
  }
  // Reported, but the entry is still added: the ok set is tested first.
  for (const char* p = ok_chars; *p != '\0'; ++p) {
    if (std::strchr(cancel_chars, *p) != nullptr) {
      ui_raise(UI_F_GENERAL_ALLOCATE_BOOLEAN, UI_R_COMMON_OK_AND_CANCEL_CHARACTERS);
    }
  }
  UI_STRING* uis = general_allocate_prompt(prompt, texts_freeable, type, input_flags, result_buf);
  if (uis == nullptr) {
    release_copies(texts_freeable, {prompt, action_desc, ok_chars, cancel_chars});
    return -1;
  }
  // Set before the push, because a failed push runs free_string, which frees these three too when
  // the entry owns them.
  uis->_.boolean_data.action_desc = action_desc;
  uis->_.boolean_data.ok_chars = ok_chars;
  uis->_.boolean_data.cancel_chars = cancel_chars;
  return push_string(ui, uis);
}

// A copy of text, or nullptr with (40, func, malloc failure) raised.
char* dup_text(const char* text, int func) {
  char* copy = CRYPTO_strdup(text, source_path, __LINE__);
  if (copy == nullptr) ui_raise(func, ERR_R_MALLOC_FAILURE);
  return copy;
}

// A null prompt is passed on rather than copied, so general_allocate_prompt reports a null
// parameter and not a failed allocation. The copy changes hands with the call, so nothing is freed
// here afterwards.
int dup_plain_string(UI* ui, const char* prompt, int func, enum UI_string_types type, int flags, char* result_buf,
                     int minsize, int maxsize, const char* test_buf) {
  char* copy = nullptr;
  if (prompt != nullptr) {
    copy = dup_text(prompt, func);
    if (copy == nullptr) return -1;
  }
  return general_allocate_string(ui, copy, true, type, flags, result_buf, minsize, maxsize, test_buf);
}

// The flag marks user data made by ui_duplicate_data; data the caller supplied is left alone. The
// release goes through the method ui has at that moment, so one set after the copy was made must
// be able to destroy it.
void destroy_duplicated_data(UI* ui) {
  if (ui->flags & UI_FLAG_DUPL_DATA) frame::invoke_callback(ui->meth->ui_destroy_data, ui, ui->user_data);
}

// Shows one queued error through the writer. The entry lives on this stack frame and never joins
// ui->strings, so the writer must not keep a pointer to it.
int print_error(const char* text, size_t, void* u) {
  UI* ui = static_cast<UI*>(u);
  UI_STRING uis{};
  uis.type = UIT_ERROR;
  uis.out_string = text;
  if (ui->meth->ui_write_string != nullptr && frame::invoke_callback(ui->meth->ui_write_string, ui, &uis) <= 0) {
    return -1;
  }
  // 0 stops the printer after this error: the others stay queued.
  return 0;
}

UI_STRING* string_at(UI* ui, int i, int func) {
  if (i < 0) {
    ui_raise(func, UI_R_INDEX_TOO_SMALL);
    return nullptr;
  }
  if (i >= TOLVANE_sk_num(ui->strings)) {
    ui_raise(func, UI_R_INDEX_TOO_LARGE);
    return nullptr;
  }
  return static_cast<UI_STRING*>(TOLVANE_sk_value(ui->strings, i));
}

// A flush or read result: -1 interrupts the run, 0 fails it, anything
// else goes on.
int flush_or_read_outcome(UI* ui, int result, const char* failing_state, const char*& state) {
  // An interruption becomes -2, which UI_process does not report as an error by itself, while a
  // failure becomes -1, which it does. With the flag cleared, UI_CTRL_IS_REDOABLE answers 0 after
  // an interruption, even if an earlier answer had been rejected for its length.
  if (result == -1) {
    ui->flags &= ~UI_FLAG_REDOABLE;
    state = "processing";
    return -2;
  }
  if (result == 0) {
    state = failing_state;
    return -1;
  }
  return 0;
}

// The member pointer picks the slot, and its type must match the function's, so a writer cannot
// land in the flusher's slot. A null function empties the slot again.
template <class Slot>
int set_slot(UI_METHOD* method, Slot UI_METHOD::*slot, Slot function) {
  if (method == nullptr) return -1;
  method->*slot = function;
  return 0;
}

template <class Slot>
Slot get_slot(const UI_METHOD* method, Slot UI_METHOD::*slot) {
  return method != nullptr ? method->*slot : nullptr;
}

bool is_text_kind(const UI_STRING* uis) { return uis->type == UIT_PROMPT || uis->type == UIT_VERIFY; }

}  // namespace

extern "C" {

UI* UI_new(void) { return UI_new_method(nullptr); }

UI* UI_new_method(const UI_METHOD* method) {
  auto* ui = static_cast<UI*>(CRYPTO_zalloc(sizeof(UI), source_path, __LINE__));
  if (ui == nullptr) {
    ui_raise(UI_F_UI_NEW_METHOD, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  ui->lock = CRYPTO_THREAD_lock_new();
  if (ui->lock == nullptr) {
    ui_raise(UI_F_UI_NEW_METHOD, ERR_R_MALLOC_FAILURE);
    CRYPTO_free(ui, source_path, __LINE__);
    return nullptr;
  }
  // Tries the given method, then the default, then UI_null, so ui->meth is not null when the
  // object is handed out; the functions below use it without a check.
  if (method == nullptr) method = UI_get_default_method();
  ui->meth = method != nullptr ? method : UI_null();
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_UI, ui, &ui->ex_data)) {
    CRYPTO_THREAD_lock_free(ui->lock);
    CRYPTO_free(ui, source_path, __LINE__);
    return nullptr;
  }
  return ui;
}

void UI_free(UI* ui) {
  if (ui == nullptr) return;
  // Goes first, since the destroy callback receives ui and needs it still intact.
  destroy_duplicated_data(ui);
  TOLVANE_sk_pop_free(ui->strings, free_string);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_UI, ui, &ui->ex_data);
  CRYPTO_THREAD_lock_free(ui->lock);
  CRYPTO_free(ui, source_path, __LINE__);
}

// The prompt is stored by pointer and must stay valid while the entry is used. The buffer needs
// maxsize + 1 bytes: with a maximum of 8, an answer of 8 characters puts its terminator in the
// ninth.
int UI_add_input_string(UI* ui, const char* prompt, int flags, char* result_buf, int minsize, int maxsize) {
  return general_allocate_string(ui, prompt, false, UIT_PROMPT, flags, result_buf, minsize, maxsize, nullptr);
}

int UI_dup_input_string(UI* ui, const char* prompt, int flags, char* result_buf, int minsize, int maxsize) {
  return dup_plain_string(ui, prompt, UI_F_UI_DUP_INPUT_STRING, UIT_PROMPT, flags, result_buf, minsize, maxsize,
                          nullptr);
}

// test_buf is only kept for callbacks to fetch with UI_get0_test_string; UI_set_result_ex does not
// compare the answer with it.
int UI_add_verify_string(UI* ui, const char* prompt, int flags, char* result_buf, int minsize, int maxsize,
                         const char* test_buf) {
  return general_allocate_string(ui, prompt, false, UIT_VERIFY, flags, result_buf, minsize, maxsize, test_buf);
}

int UI_dup_verify_string(UI* ui, const char* prompt, int flags, char* result_buf, int minsize, int maxsize,
                         const char* test_buf) {
  return dup_plain_string(ui, prompt, UI_F_UI_DUP_VERIFY_STRING, UIT_VERIFY, flags, result_buf, minsize, maxsize,
                          test_buf);
}

int UI_add_input_boolean(UI* ui, const char* prompt, const char* action_desc, const char* ok_chars,
                         const char* cancel_chars, int flags, char* result_buf) {
  return general_allocate_boolean(ui, prompt, action_desc, ok_chars, cancel_chars, false, UIT_BOOLEAN, flags,
                                  result_buf);
}

int UI_dup_input_boolean(UI* ui, const char* prompt, const char* action_desc, const char* ok_chars,
                         const char* cancel_chars, int flags, char* result_buf) {
  const char* texts[4] = {prompt, action_desc, ok_chars, cancel_chars};
  char* copies[4] = {};
  for (int i = 0; i < 4; ++i) {
    // Missing texts stay null and are passed on: action_desc may be null, while the other three
    // are rejected further down, where the copies already made are released.
    if (texts[i] == nullptr) continue;
    copies[i] = dup_text(texts[i], UI_F_UI_DUP_INPUT_BOOLEAN);
    if (copies[i] == nullptr) {
      for (char* copy : copies) CRYPTO_free(copy, source_path, __LINE__);
      return -1;
    }
  }
  return general_allocate_boolean(ui, copies[0], copies[1], copies[2], copies[3], true, UIT_BOOLEAN, flags,
                                  result_buf);
}

int UI_add_info_string(UI* ui, const char* text) {
  return general_allocate_string(ui, text, false, UIT_INFO, 0, nullptr, 0, 0, nullptr);
}

int UI_dup_info_string(UI* ui, const char* text) {
  return dup_plain_string(ui, text, UI_F_UI_DUP_INFO_STRING, UIT_INFO, 0, nullptr, 0, 0, nullptr);
}

int UI_add_error_string(UI* ui, const char* text) {
  return general_allocate_string(ui, text, false, UIT_ERROR, 0, nullptr, 0, 0, nullptr);
}

int UI_dup_error_string(UI* ui, const char* text) {
  return dup_plain_string(ui, text, UI_F_UI_DUP_ERROR_STRING, UIT_ERROR, 0, nullptr, 0, 0, nullptr);
}

char* UI_construct_prompt(UI* ui, const char* object_desc, const char* object_name) {
  // A method with its own constructor replaces everything below, including the null check, so it
  // can be given a null object_desc.
  if (ui->meth->ui_construct_prompt != nullptr) {
    return frame::invoke_callback(ui->meth->ui_construct_prompt, ui, object_desc, object_name);
  }
  if (object_desc == nullptr) return nullptr;
  constexpr char prompt1[] = "Please enter ";
  constexpr char prompt2[] = " for ";
  // Each sizeof leaves out its terminator, which is added once at the allocation. For "pass
  // phrase" and "key" this gives 13 + 11 + 5 + 3 = 32 characters in 33 bytes. The caller has to
  // free the returned string.
  std::size_t len = sizeof(prompt1) - 1 + std::strlen(object_desc);
  if (object_name != nullptr) len += sizeof(prompt2) - 1 + std::strlen(object_name);
  auto* prompt = static_cast<char*>(CRYPTO_malloc(len + 1, source_path, __LINE__));
  if (prompt == nullptr) {
    ui_raise(UI_F_UI_CONSTRUCT_PROMPT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  std::snprintf(prompt, len + 1, "%s%s%s%s", prompt1, object_desc, object_name != nullptr ? prompt2 : "",
                object_name != nullptr ? object_name : "");
  return prompt;
}

// Returns the previous data so that its owner can dispose of it, but null when that was a
// duplicate, which has just been destroyed.
void* UI_add_user_data(UI* ui, void* user_data) {
  void* old_data = ui->user_data;
  if (ui->flags & UI_FLAG_DUPL_DATA) {
    destroy_duplicated_data(ui);
    old_data = nullptr;
  }
  ui->user_data = user_data;
  ui->flags &= ~UI_FLAG_DUPL_DATA;
  return old_data;
}

int UI_dup_user_data(UI* ui, void* user_data) {
  // Both callbacks are required up front, because a copy made without a destroy callback could not
  // be released by UI_free.
  if (ui->meth->ui_duplicate_data == nullptr || ui->meth->ui_destroy_data == nullptr) {
    ui_raise(UI_F_UI_DUP_USER_DATA, UI_R_USER_DATA_DUPLICATION_UNSUPPORTED);
    return -1;
  }
  // The copy is made before the old data is let go, so a failure leaves the old data in place.
  void* duplicate = frame::invoke_callback(ui->meth->ui_duplicate_data, ui, user_data);
  if (duplicate == nullptr) {
    ui_raise(UI_F_UI_DUP_USER_DATA, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  // This call destroys an earlier duplicate and clears the flag, so the flag can only be set after
  // it.
  UI_add_user_data(ui, duplicate);
  ui->flags |= UI_FLAG_DUPL_DATA;
  return 0;
}

void* UI_get0_user_data(UI* ui) { return ui->user_data; }

const char* UI_get0_result(UI* ui, int i) {
  UI_STRING* uis = string_at(ui, i, UI_F_UI_GET0_RESULT);
  return uis != nullptr ? UI_get0_result_string(uis) : nullptr;
}

int UI_get_result_length(UI* ui, int i) {
  UI_STRING* uis = string_at(ui, i, UI_F_UI_GET_RESULT_LENGTH);
  return uis != nullptr ? UI_get_result_string_length(uis) : -1;
}

// Returns 0 on success, -1 with an error raised on failure, and -2 when the flush or read callback
// asked to interrupt.
int UI_process(UI* ui) {
  const UI_METHOD* meth = ui->meth;
  int ok = 0;
  const char* state = nullptr;
  if (meth->ui_open_session != nullptr && frame::invoke_callback(meth->ui_open_session, ui) <= 0) {
    ok = -1;
    state = "opening session";
  }
  if (ok == 0) {
    // A queued error is shown before the entries, and failing to show it does not end the run.
    if (ui->flags & UI_FLAG_PRINT_ERRORS) ERR_print_errors_cb(print_error, ui);
    for (int i = 0; i < TOLVANE_sk_num(ui->strings) && meth->ui_write_string != nullptr; ++i) {
      auto* uis = static_cast<UI_STRING*>(TOLVANE_sk_value(ui->strings, i));
      if (frame::invoke_callback(meth->ui_write_string, ui, uis) <= 0) {
        ok = -1;
        state = "writing strings";
        break;
      }
    }
  }
  if (ok == 0 && meth->ui_flush != nullptr) {
    ok = flush_or_read_outcome(ui, frame::invoke_callback(meth->ui_flush, ui), "flushing", state);
  }
  for (int i = 0; ok == 0 && i < TOLVANE_sk_num(ui->strings) && meth->ui_read_string != nullptr; ++i) {
    auto* uis = static_cast<UI_STRING*>(TOLVANE_sk_value(ui->strings, i));
    ok = flush_or_read_outcome(ui, frame::invoke_callback(meth->ui_read_string, ui, uis), "reading strings", state);
  }
  // Runs even when an earlier step failed, opening included, so a closer has to cope with a
  // session that did not open. A failed close turns -2 into -1, but an earlier state is kept: an
  // interrupted read followed by a failed close is reported as "while processing".
  if (meth->ui_close_session != nullptr && frame::invoke_callback(meth->ui_close_session, ui) <= 0) {
    if (state == nullptr) state = "closing session";
    ok = -1;
  }
  if (ok == -1) {
    ui_raise(UI_F_UI_PROCESS, UI_R_PROCESSING_ERROR);
    ERR_add_error_data(2, "while ", state);
  }
  return ok;
}

int UI_ctrl(UI* ui, int cmd, long i, void*, void (*)(void)) {
  if (ui == nullptr) {
    ui_raise(UI_F_UI_CTRL, ERR_R_PASSED_NULL_PARAMETER);
    return -1;
  }
  switch (cmd) {
    case UI_CTRL_PRINT_ERRORS: {
      int previous = (ui->flags & UI_FLAG_PRINT_ERRORS) != 0;
      if (i != 0) {
        ui->flags |= UI_FLAG_PRINT_ERRORS;
      } else {
        ui->flags &= ~UI_FLAG_PRINT_ERRORS;
      }
      return previous;
    }
    case UI_CTRL_IS_REDOABLE:
      return (ui->flags & UI_FLAG_REDOABLE) != 0;
    default:
      ui_raise(UI_F_UI_CTRL, UI_R_UNKNOWN_CONTROL_COMMAND);
      return -1;
  }
}

int UI_set_ex_data(UI* r, int idx, void* arg) { return CRYPTO_set_ex_data(&r->ex_data, idx, arg); }

void* UI_get_ex_data(UI* r, int idx) { return CRYPTO_get_ex_data(&r->ex_data, idx); }

void UI_set_default_method(const UI_METHOD* meth) {
  *ui_default_method = meth;
  *ui_default_method_set = true;
}

const UI_METHOD* UI_get_default_method(void) {
  return *ui_default_method_set ? *ui_default_method : UI_builtin_method();
}

const UI_METHOD* UI_get_method(UI* ui) { return ui->meth; }

const UI_METHOD* UI_set_method(UI* ui, const UI_METHOD* meth) {
  ui->meth = meth;
  return ui->meth;
}

const UI_METHOD* UI_null(void) { return &ui_null_method; }

enum UI_string_types UI_get_string_type(UI_STRING* uis) { return uis->type; }

int UI_get_input_flags(UI_STRING* uis) { return uis->input_flags; }

const char* UI_get0_output_string(UI_STRING* uis) { return uis->out_string; }

const char* UI_get0_action_string(UI_STRING* uis) {
  return uis->type == UIT_BOOLEAN ? uis->_.boolean_data.action_desc : nullptr;
}

// Only prompt and verify entries hand out a result here; for a boolean the caller looks in the
// buffer it supplied.
const char* UI_get0_result_string(UI_STRING* uis) { return is_text_kind(uis) ? uis->result_buf : nullptr; }

int UI_get_result_string_length(UI_STRING* uis) { return is_text_kind(uis) ? uis->result_len : -1; }

const char* UI_get0_test_string(UI_STRING* uis) {
  return uis->type == UIT_VERIFY ? uis->_.string_data.test_buf : nullptr;
}

int UI_get_result_minsize(UI_STRING* uis) { return is_text_kind(uis) ? uis->_.string_data.result_minsize : -1; }

int UI_get_result_maxsize(UI_STRING* uis) { return is_text_kind(uis) ? uis->_.string_data.result_maxsize : -1; }

int UI_set_result(UI* ui, UI_STRING* uis, const char* result) {
  return UI_set_result_ex(ui, uis, result, static_cast<int>(std::strlen(result)));
}

int UI_set_result_ex(UI* ui, UI_STRING* uis, const char* result, int len) {
  // Cleared first, so that the flag reflects this call alone: it is set again only for an answer
  // of the wrong length, which the user can type anew.
  ui->flags &= ~UI_FLAG_REDOABLE;
  switch (uis->type) {
    case UIT_PROMPT:
    case UIT_VERIFY: {
      char number1[13];
      char number2[13];
      std::snprintf(number1, sizeof(number1), "%d", uis->_.string_data.result_minsize);
      std::snprintf(number2, sizeof(number2), "%d", uis->_.string_data.result_maxsize);
      // A negative length is too small for any entry, whatever its minimum.
      int reason = len < 0 || len < uis->_.string_data.result_minsize ? UI_R_RESULT_TOO_SMALL
                   : len > uis->_.string_data.result_maxsize ? UI_R_RESULT_TOO_LARGE
                                                             : 0;
      // With limits 4 and 8, a length of 3 is too small and 9 too large, while 4 and 8 both pass.
      // A rejected answer leaves result_buf and result_len untouched.
      if (reason != 0) {
        ui->flags |= UI_FLAG_REDOABLE;
        ui_raise(UI_F_UI_SET_RESULT_EX, reason);
        ERR_add_error_data(5, "You must type in ", number1, " to ", number2, " characters");
        return -1;
      }
      if (uis->result_buf == nullptr) {
        ui_raise(UI_F_UI_SET_RESULT_EX, UI_R_NO_RESULT_BUFFER);
        return -1;
      }
      // The copy goes by len, so zero bytes inside the answer are kept, and result_len rather than
      // strlen gives its size.
      std::memcpy(uis->result_buf, result, static_cast<std::size_t>(len));
      uis->result_buf[len] = '\0';
      uis->result_len = len;
      return 0;
    }
    case UIT_BOOLEAN: {
      if (uis->result_buf == nullptr) {
        ui_raise(UI_F_UI_SET_RESULT_EX, UI_R_NO_RESULT_BUFFER);
        return -1;
      }
      uis->result_buf[0] = '\0';
      // The first character found in either set decides and is stored as the first of its set:
      // with ok "yY" and cancel "nN", the answer "Yes" stores 'y'. Other characters are passed
      // over. Without a match the zero byte set above remains, and the call still returns 0.
      for (const char* p = result; *p != '\0'; ++p) {
        if (std::strchr(uis->_.boolean_data.ok_chars, *p) != nullptr) {
          uis->result_buf[0] = uis->_.boolean_data.ok_chars[0];
          break;
        }
        if (std::strchr(uis->_.boolean_data.cancel_chars, *p) != nullptr) {
          uis->result_buf[0] = uis->_.boolean_data.cancel_chars[0];
          break;
        }
      }
      return 0;
    }
    // Info and error entries take no answer, so one offered to them is ignored without an error.
    default:
      return 0;
  }
}

UI_METHOD* UI_create_method(const char* name) {
  auto* method = static_cast<UI_METHOD*>(CRYPTO_zalloc(sizeof(UI_METHOD), source_path, __LINE__));
  if (method != nullptr) {
    method->name = CRYPTO_strdup(name, source_path, __LINE__);
    // The zeroed allocation leaves the slots null, so UI_process skips each step until a setter
    // fills its slot. A failure of either call here or of the allocation above ends in the same
    // error below.
    if (method->name != nullptr && CRYPTO_new_ex_data(CRYPTO_EX_INDEX_UI_METHOD, method, &method->ex_data)) {
      return method;
    }
    CRYPTO_free(const_cast<char*>(method->name), source_path, __LINE__);
    CRYPTO_free(method, source_path, __LINE__);
  }
  ui_raise(UI_F_UI_CREATE_METHOD, ERR_R_MALLOC_FAILURE);
  return nullptr;
}

void UI_destroy_method(UI_METHOD* ui_method) {
  if (ui_method == nullptr) return;
  // The ex_data goes while the method is still intact, as the call is given the method too. UI
  // objects hold only a pointer to their method, so they must not use it after this.
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_UI_METHOD, ui_method, &ui_method->ex_data);
  CRYPTO_free(const_cast<char*>(ui_method->name), source_path, __LINE__);
  CRYPTO_free(ui_method, source_path, __LINE__);
}

int UI_method_set_opener(UI_METHOD* method, int (*opener)(UI* ui)) {
  return set_slot(method, &UI_METHOD::ui_open_session, opener);
}

int UI_method_set_writer(UI_METHOD* method, int (*writer)(UI* ui, UI_STRING* uis)) {
  return set_slot(method, &UI_METHOD::ui_write_string, writer);
}

int UI_method_set_flusher(UI_METHOD* method, int (*flusher)(UI* ui)) {
  return set_slot(method, &UI_METHOD::ui_flush, flusher);
}

int UI_method_set_reader(UI_METHOD* method, int (*reader)(UI* ui, UI_STRING* uis)) {
  return set_slot(method, &UI_METHOD::ui_read_string, reader);
}

int UI_method_set_closer(UI_METHOD* method, int (*closer)(UI* ui)) {
  return set_slot(method, &UI_METHOD::ui_close_session, closer);
}

// The two are set together because UI_dup_user_data refuses to work with only one of them.
int UI_method_set_data_duplicator(UI_METHOD* method, void* (*duplicator)(UI* ui, void* ui_data),
                                  void (*destructor)(UI* ui, void* ui_data)) {
  if (method == nullptr) return -1;
  method->ui_duplicate_data = duplicator;
  method->ui_destroy_data = destructor;
  return 0;
}

int UI_method_set_prompt_constructor(UI_METHOD* method,
                                     char* (*prompt_constructor)(UI* ui, const char* object_desc,
                                                                 const char* object_name)) {
  return set_slot(method, &UI_METHOD::ui_construct_prompt, prompt_constructor);
}

int UI_method_set_ex_data(UI_METHOD* method, int idx, void* data) {
  return CRYPTO_set_ex_data(&method->ex_data, idx, data);
}

int (*UI_method_get_opener(const UI_METHOD* method))(UI*) {
  return get_slot(method, &UI_METHOD::ui_open_session);
}

int (*UI_method_get_writer(const UI_METHOD* method))(UI*, UI_STRING*) {
  return get_slot(method, &UI_METHOD::ui_write_string);
}

int (*UI_method_get_flusher(const UI_METHOD* method))(UI*) { return get_slot(method, &UI_METHOD::ui_flush); }

int (*UI_method_get_reader(const UI_METHOD* method))(UI*, UI_STRING*) {
  return get_slot(method, &UI_METHOD::ui_read_string);
}

int (*UI_method_get_closer(const UI_METHOD* method))(UI*) {
  return get_slot(method, &UI_METHOD::ui_close_session);
}

char* (*UI_method_get_prompt_constructor(const UI_METHOD* method))(UI*, const char*, const char*) {
  return get_slot(method, &UI_METHOD::ui_construct_prompt);
}

void* (*UI_method_get_data_duplicator(const UI_METHOD* method))(UI*, void*) {
  return get_slot(method, &UI_METHOD::ui_duplicate_data);
}

void (*UI_method_get_data_destructor(const UI_METHOD* method))(UI*, void*) {
  return get_slot(method, &UI_METHOD::ui_destroy_data);
}

const void* UI_method_get_ex_data(const UI_METHOD* method, int idx) {
  return CRYPTO_get_ex_data(&method->ex_data, idx);
}

}  // extern "C"
