/*
 * Keeps named test variables in one map behind a mutex: standin_set_var writes them and
 * dos_variable copies a value out under the lock, leaving the caller's string alone when the name
 * is not set.
 */
#include "platform/dos_vars.h"

#include <map>
#include <mutex>

#include "platform/standin.h"

namespace standin {
namespace {

std::mutex vars_lock;
std::map<std::string, std::string> vars;

}  // namespace

bool dos_variable(const char* name, std::string& value) {
  std::lock_guard guard(vars_lock);
  auto found = vars.find(name);
  if (found == vars.end()) return false;
  value = found->second;
  return true;
}

}  // namespace standin

void standin_set_var(const char* name, const char* value) {
  std::lock_guard guard(standin::vars_lock);
  // A null value deletes the variable; an empty one stays set.
  if (value == nullptr) {
    standin::vars.erase(name);
  } else {
    standin::vars[name] = value;
  }
}
