/*
 * Keeps the set of open DOS handles under one mutex. An opener holds lock_file_table across
 * file_in_use, the host's open and add_open_file, while open_file and remove_open_file take the
 * lock themselves and so must not be called with it held.
 */
#include "platform/dos_file_table.h"

#include <sys/stat.h>

#include <set>

#include "platform/held.h"

namespace standin {
namespace {

std::mutex table_lock;
std::set<DosFile*> open_files;

void report(const char* call, BPTR file) {
  std::fprintf(stderr, "%s: %p is not an open file (closed already, or never opened)\n", call,
               reinterpret_cast<void*>(file));
  count_up(Held::misuse);
}

}  // namespace

std::unique_lock<std::mutex> lock_file_table() { return std::unique_lock(table_lock); }

int32 file_in_use(const std::string& path, bool exclusive) {
  struct stat64 st;
  // A path that cannot be examined, such as a file yet to be created, counts as free.
  if (::stat64(path.c_str(), &st) != 0) return 0;
  for (const DosFile* file : open_files) {
    // Device and inode identify the file, so another path or a hard link to it matches too.
    if (file->device == st.st_dev && file->inode == st.st_ino && (exclusive || file->exclusive)) {
      return ERROR_OBJECT_IN_USE;
    }
  }
  return 0;
}

void add_open_file(DosFile* file) {
  open_files.insert(file);
  count_up(Held::file);
}

DosFile* open_file(BPTR file, const char* call) {
  auto* f = reinterpret_cast<DosFile*>(file);
  std::lock_guard guard(table_lock);
  // Only the pointer's value is compared; an unknown handle is not dereferenced.
  if (!open_files.contains(f)) {
    report(call, file);
    return nullptr;
  }
  return f;
}

bool remove_open_file(BPTR file) {
  std::lock_guard guard(table_lock);
  if (open_files.erase(reinterpret_cast<DosFile*>(file)) == 0) {
    report("FClose", file);
    return false;
  }
  count_down(Held::file);
  return true;
}

}  // namespace standin
