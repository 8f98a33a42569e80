// How the platform's file names meet the host's: names are matched without
// regard to case but keep the case they were created with, and "/" is the
// platform's separator and, where a name is empty, its parent folder.
#pragma once

#include <string>
#include <string_view>

namespace standin {

// The host path of the platform path `rest` inside the host folder `root`
// ("" for the current folder): "a/b" is b in a, a leading "/" and each
// further "/" in a row go up one folder ("a//b" is b beside a), a "/" at
// the end changes nothing. Each name takes the case of an existing entry
// that matches it without regard to case, or stays as given.
std::string host_path_in(std::string root, std::string_view rest);

}  // namespace standin
