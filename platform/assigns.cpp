// Assigns: AmigaOS volume names ("LIBS:", "Quorza:") mapped to host
// folders. Names are case-insensitive, as on the system.
#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/assigns.h"
#include "platform/dos_names.h"
#include "platform/standin.h"

namespace {

// Guards both the map and the flag below; the public functions take it, the helpers that touch
// either expect it held.
std::mutex assigns_lock;
std::map<std::string, std::string> assigns;  // upper-case name without colon -> folder
bool assign_file_read = false;

// The form in which the map holds a name: "libs:" and "Libs" both give "LIBS". One trailing colon
// at most is dropped.
std::string assign_key(std::string_view name) {
  if (!name.empty() && name.back() == ':') {
    name.remove_suffix(1);
  }
  std::string key(name);
  for (char& c : key) {
    // toupper is undefined for negative values, which a plain char above 127 may be, hence the
    // step through unsigned char.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return key;
}

std::string_view trimmed(std::string_view text) {
  const char* blanks = " \t\r";
  std::size_t first = text.find_first_not_of(blanks);
  // Text of blanks alone has no first character; substr would throw on npos.
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// With assigns_lock held.
void add_assigns_of(const char* file_name) {
  std::ifstream file(file_name);
  for (std::string line; std::getline(file, line);) {
    // The first colon ends the name, so a folder may itself contain colons.
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      continue;
    }
    std::string_view name = trimmed(std::string_view(line).substr(0, colon));
    std::string_view folder = trimmed(std::string_view(line).substr(colon + 1));
    if (!name.empty() && !folder.empty()) {
      // A later line for the same name replaces the earlier one.
      assigns[assign_key(name)] = folder;
    }
  }
}

// With assigns_lock held.
void read_assign_file_once() {
  if (!assign_file_read) {
    // Set before the reading, so a file that cannot be opened is not tried again.
    assign_file_read = true;
    if (const char* file_name = std::getenv("QUORZA_ASSIGNS")) {
      add_assigns_of(file_name);
    }
  }
}

}  // namespace

void standin::read_assign_file(const char* file_name) {
  std::lock_guard guard(assigns_lock);
  // The environment's file goes first, so that the assigns added here win over it;
  // standin_set_assign keeps the same order.
  read_assign_file_once();
  add_assigns_of(file_name);
}

void standin_set_assign(const char* name, const char* host_folder) {
  std::lock_guard guard(assigns_lock);
  read_assign_file_once();
  assigns[assign_key(name)] = host_folder;
}

// A path without a volume is relative to the current folder, on the
// system as on the host.
bool standin_host_path(const char* amiga_path, char* out, std::size_t out_size) {
  std::string_view path(amiga_path);
  std::size_t colon = path.find(':');
  std::string host_path;
  if (colon == std::string_view::npos) {
    host_path = standin::host_path_in("", path);
  } else {
    std::lock_guard guard(assigns_lock);
    read_assign_file_once();
    auto found = assigns.find(assign_key(path.substr(0, colon)));
    if (found == assigns.end()) {
      return false;
    }
    host_path = standin::host_path_in(found->second, path.substr(colon + 1));
  }
  // Equal sizes fail too, as the closing 0 needs a byte: 9 characters need an out_size of 10.
  if (host_path.size() >= out_size) {
    return false;
  }
  std::memcpy(out, host_path.c_str(), host_path.size() + 1);
  return true;
}
