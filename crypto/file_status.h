// What a path names, from the DOS open of an existing object: a directory
// refuses to open as a file.
#pragma once

#include "platform/types.h"

enum class path_kind { missing, file, directory };

struct file_status {
  path_kind kind;
  int32 dos_error;  // IoErr of a path that cannot be reached
};

file_status tolv_file_status(const char* path);
