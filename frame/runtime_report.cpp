#include "frame/runtime_report.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "frame/globals.h"

void show_internal_error(const char* message, const char* button) {
  IntuitionIFace* intuition = *frame::IIntuition;
  if (intuition == nullptr) return;
  EasyStruct es{};
  es.es_StructSize = sizeof(EasyStruct);
  es.es_Title = "Quorza/Tolvane internal error";
  // The body is a format: the message goes in as its value, so that percent
  // signs in it are shown as they are.
  es.es_TextFormat = "%s";
  es.es_GadgetFormat = button;
  const std::uintptr_t args[] = {reinterpret_cast<std::uintptr_t>(message)};
  intuition->EasyRequestArgs(intuition, nullptr, &es, nullptr, args);
}

int runtime_error_requester(std::FILE*, const char* format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  if (n < 0) message[0] = '\0';
  show_internal_error(message, "Ok");
  return static_cast<int>(std::strlen(message));
}

void runtime_error_output(const char* text) {
  if (text == nullptr) return;
  runtime_error_requester(nullptr, "%s\n", text);
}

void runtime_abort() {
  runtime_error_output("abort() called");
  ExecIFace* exec = *frame::IExec;
  // Should the sleep ever end, the task still goes no further.
  for (;;) exec->Wait(exec, 0);
}
