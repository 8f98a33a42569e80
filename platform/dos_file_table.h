// The open DOS file handles: which host file each one has open and how, so
// that a file opened with MODE_NEWFILE is the opener's alone, and a handle
// closed twice or never opened is noticed.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/dos.h"

namespace standin {

struct DosFile {
  std::FILE* stream;
  // Of 64 bits also on the 32-bit target, whose host folders may have
  // inode numbers that do not fit 32.
  dev_t device;
  ino64_t inode;
  bool exclusive;  // opened with MODE_NEWFILE
};

// Held across a check and the open that follows it.
std::unique_lock<std::mutex> lock_file_table();

// With the table locked: ERROR_OBJECT_IN_USE when the host file at `path`
// is open exclusively, or open at all and `exclusive` is asked; else 0.
int32 file_in_use(const std::string& path, bool exclusive);

// With the table locked: enters an opened handle.
void add_open_file(DosFile* file);

// The handle, or nullptr (reported on the standard error stream and counted
// as a misuse) when `file` is not an open handle.
DosFile* open_file(BPTR file, const char* call);

// Takes an open handle out; false (reported) when it is not one.
bool remove_open_file(BPTR file);

}  // namespace standin
