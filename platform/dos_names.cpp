#include "platform/dos_names.h"

#include <dirent.h>

#include <algorithm>
#include <vector>

namespace standin {
namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return fold(x) == fold(y);
         });
}

// The entry of `folder` that is `name` but for case, the exact one first.
std::string existing_case(const std::string& folder, std::string_view name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::string(name);
  std::string found(name);
  bool exact = false, matched = false;
  // readdir64: the 32-bit target's readdir gives up on 64-bit inode numbers.
  while (dirent64* entry = ::readdir64(dir)) {
    std::string_view candidate(entry->d_name);
    if (candidate == name) {
      exact = true;
      break;
    }
    if (!matched && same_name(candidate, name)) {
      found = candidate;
      matched = true;
    }
  }
  ::closedir(dir);
  return exact ? std::string(name) : found;
}

std::string joined(const std::string& root, const std::vector<std::string>& parts) {
  std::string path = root;
  for (const std::string& part : parts) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += part;
  }
  return path;
}

}  // namespace

std::string host_path_in(std::string root, std::string_view rest) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == '/') {
      // A "/" at the start or after another "/" is the parent; after a
      // name it only separates.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else {
        parts.emplace_back("..");
      }
      ++i;
      continue;
    }
    std::size_t end = std::min(rest.find('/', i), rest.size());
    parts.push_back(existing_case(joined(root, parts), rest.substr(i, end - i)));
    i = end + 1;  // past the separator
  }
  return joined(root, parts);
}

}  // namespace standin
