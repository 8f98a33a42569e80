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

std::vector<std::string> split_buttons(const std::string& text) {
  std::vector<std::string> buttons;
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type bar = text.find('|', start);
    buttons.push_back(text.substr(start, bar - start));
    if (bar == std::string::npos) return buttons;
    start = bar + 1;
  }
}

}  // namespace

int32 intuition_easy_request_args(IntuitionIFace*, Window*, const EasyStruct* es, uint32*,
                                  const void* args) {
  const auto* words = static_cast<const uintptr_t*>(args);
  StandinRequester requester;
  requester.title = es->es_Title != nullptr ? es->es_Title : "";
  requester.body = format_text(es->es_TextFormat, words);
  requester.buttons = split_buttons(format_text(es->es_GadgetFormat, words));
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
  shown.push_back(requester);
  return requester.answer;
}

}  // namespace standin

void standin_queue_requester_answer(int32 answer) {
  std::lock_guard guard(standin::requesters_lock);
  standin::scripted_answers.push_back(answer);
}

std::vector<StandinRequester> standin_take_requesters() {
  std::lock_guard guard(standin::requesters_lock);
  std::vector<StandinRequester> taken;
  taken.swap(standin::shown);
  return taken;
}
