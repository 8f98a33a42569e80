// A scripted application method: each slot records its call in the UI's
// user data and answers what the test set.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tolvane/err.h"
#include "tolvane/ui.h"

namespace ui_test {

// The script stays with the test, and a UI only points to it. One script can therefore serve
// several dialogues, and calls keeps growing until the test clears it.
struct Script {
  std::map<std::string, int> results;  // slot name -> result (default 1)
  std::vector<std::string> answers;    // read answers, in entry order
  std::vector<std::string> calls;

  // The keys are the bare names open, write, flush, read and close, without the text that calls
  // adds. Setting results["write"] = 0 therefore fails each write, whatever it shows.
  int answer(const std::string& slot) {
    auto found = results.find(slot);
    return found != results.end() ? found->second : 1;
  }
};

// The cast is unchecked: the test must add a Script as user data before the first slot runs and
// keep it alive until the last one has.
inline Script& script_of(UI* ui) { return *static_cast<Script*>(UI_get0_user_data(ui)); }

inline int open_slot(UI* ui) {
  script_of(ui).calls.push_back("open");
  return script_of(ui).answer("open");
}

inline int write_slot(UI* ui, UI_STRING* uis) {
  script_of(ui).calls.push_back(std::string("write:") + UI_get0_output_string(uis));
  return script_of(ui).answer("write");
}

inline int flush_slot(UI* ui) {
  script_of(ui).calls.push_back("flush");
  return script_of(ui).answer("flush");
}

inline int read_slot(UI* ui, UI_STRING* uis) {
  Script& script = script_of(ui);
  script.calls.push_back(std::string("read:") + UI_get0_output_string(uis));
  bool answered = UI_get_string_type(uis) == UIT_PROMPT || UI_get_string_type(uis) == UIT_VERIFY ||
                  UI_get_string_type(uis) == UIT_BOOLEAN;
  // Strings that take no answer are recorded but use up nothing. With answers {"a", "b"}, a prompt
  // and then a verify string get "a" and "b"; once the list is empty, the result stays unset.
  if (answered && !script.answers.empty()) {
    UI_set_result(ui, uis, script.answers.front().c_str());
    script.answers.erase(script.answers.begin());
  }
  return script.answer("read");
}

inline int close_slot(UI* ui) {
  script_of(ui).calls.push_back("close");
  return script_of(ui).answer("close");
}

// The caller owns the method and releases it with UI_destroy_method.
inline UI_METHOD* scripted_method() {
  UI_METHOD* method = UI_create_method("scripted");
  UI_method_set_opener(method, open_slot);
  UI_method_set_writer(method, write_slot);
  UI_method_set_flusher(method, flush_slot);
  UI_method_set_reader(method, read_slot);
  UI_method_set_closer(method, close_slot);
  return method;
}

// The oldest queued error's reason and data text; the queue is emptied.
struct RaisedError {
  int lib = 0;
  int reason = 0;
  std::string data;
};

inline RaisedError take_error() {
  const char* file = nullptr;
  int line = 0;
  const char* data = nullptr;
  int flags = 0;
  unsigned long code = ERR_get_error_line_data(&file, &line, &data, &flags);
  // The text is copied into a string before the queue is cleared, because data points into the
  // queue's own entry. An empty queue gives code 0, so lib and reason are 0 and data is "".
  RaisedError raised{ERR_GET_LIB(code), ERR_GET_REASON(code), (flags & ERR_TXT_STRING) && data ? data : ""};
  ERR_clear_error();
  return raised;
}

}  // namespace ui_test
