// dos.library's path joining.
#include <cstring>
#include <string>

#include "platform/dos_files.h"

namespace standin {

int32 dos_add_part(DOSIFace*, STRPTR path, CONST_STRPTR name, uint32 size) {
  std::string joined;
  // A name containing a colon replaces path outright instead of being appended.
  if (std::strchr(name, ':') != nullptr) {
    joined = name;
  } else {
    joined = path;
    if (!joined.empty() && joined.back() != ':' && joined.back() != '/') joined += '/';
    joined += name;
  }
  // The terminating NUL counts: "dir" and "a" make "dir/a", which needs size 6. With size 5 path
  // is left unchanged.
  if (joined.size() + 1 > size) return DOSFALSE;
  std::memcpy(path, joined.c_str(), joined.size() + 1);
  return DOSTRUE;
}

}  // namespace standin
