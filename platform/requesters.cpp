// Requesters without a screen: written to the error stream, recorded for
// tests, answered from a queue of scripted answers or by the first button.
#include "platform/requesters.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "platform/standin.h"

namespace standin {
namespace {

std::mutex requesters_lock;
std::deque<int32> scripted_answers;
std::deque<std::string> scripted_texts;
std::vector<StandinRequester> shown;

// The platform's formatting of requester texts: %s, %c, %%, and %d, %u, %x
// (with or without "l"), each value one word of the argument array.
std::string format_text(const char* format, const uintptr_t*& args) {
  std::string out;
  if (format == nullptr) return out;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    if (*p == 'l') ++p;
    char buf[32];
    switch (*p) {
      case '\0':
        return out;
      case '%':
        out += '%';
        break;
      case 's': {
        const char* text = args != nullptr ? reinterpret_cast<const char*>(*args++) : nullptr;
        out += text != nullptr ? text : "";
        break;
      }
      case 'c':
        out += args != nullptr ? static_cast<char>(*args++) : '?';
        break;
      case 'd':
      case 'u':
      case 'x': {
        uint32 value = args != nullptr ? static_cast<uint32>(*args++) : 0;
        const char* spec = *p == 'd' ? "%d" : *p == 'u' ? "%u" : "%x";
        if (*p == 'd') {
          std::snprintf(buf, sizeof(buf), spec, static_cast<int32>(value));
        } else {
          std::snprintf(buf, sizeof(buf), spec, value);
        }
        out += buf;
        break;
      }
      default:
        out += '%';
        out += *p;
        break;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> split_requester_buttons(const std::string& text) {
  std::vector<std::string> buttons;
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type bar = text.find('|', start);
    buttons.push_back(text.substr(start, bar - start));
    if (bar == std::string::npos) return buttons;
    start = bar + 1;
  }
}

int32 show_requester(StandinRequester requester) {
  std::lock_guard guard(requesters_lock);
  if (!scripted_answers.empty()) {
    requester.answer = scripted_answers.front();
    scripted_answers.pop_front();
  } else {
    requester.answer = requester.buttons.size() > 1 ? 1 : 0;
  }
  std::fprintf(stderr, "[requester] %s\n%s\n[", requester.title.c_str(), requester.body.c_str());
  for (std::size_t i = 0; i < requester.buttons.size(); ++i) {
    std::fprintf(stderr, "%s%s", i == 0 ? "" : "|", requester.buttons[i].c_str());
  }
  std::fprintf(stderr, "] -> %d\n", static_cast<int>(requester.answer));
  int32 answer = requester.answer;
  shown.push_back(std::move(requester));
  return answer;
}

std::string take_typed_text() {
  std::lock_guard guard(requesters_lock);
  if (scripted_texts.empty()) return {};
  std::string text = std::move(scripted_texts.front());
  scripted_texts.pop_front();
  return text;
}

int32 intuition_easy_request_args(IntuitionIFace*, Window*, const EasyStruct* es, uint32*,
                                  const void* args) {
  const auto* words = static_cast<const uintptr_t*>(args);
  StandinRequester requester;
  requester.title = es->es_Title != nullptr ? es->es_Title : "";
  requester.body = format_text(es->es_TextFormat, words);
  requester.buttons = split_requester_buttons(format_text(es->es_GadgetFormat, words));
  return show_requester(std::move(requester));
}

}  // namespace standin

void standin_queue_requester_answer(int32 answer) {
  std::lock_guard guard(standin::requesters_lock);
  standin::scripted_answers.push_back(answer);
}

void standin_queue_requester_text(const char* text) {
  std::lock_guard guard(standin::requesters_lock);
  standin::scripted_texts.emplace_back(text);
}

std::vector<StandinRequester> standin_take_requesters() {
  std::lock_guard guard(standin::requesters_lock);
  std::vector<StandinRequester> taken;
  taken.swap(standin::shown);
  return taken;
}
