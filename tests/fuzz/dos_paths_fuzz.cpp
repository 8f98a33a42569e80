// Fuzz target of the stand-in's translation of platform path names to host
// paths (case matching against a real folder, "/" as the parent). Every
// result lies under the assign's folder or climbs out of it only by leading
// parents, and holds no empty component.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "platform/standin.h"

namespace {

// A folder with a few entries for the case matching, removed at exit.
struct fuzz_folder {
  std::string path;
  fuzz_folder() {
    char pattern[] = "/tmp/qz_fuzz_dos_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    path = pattern;
    ::mkdir((path + "/Deeper").c_str(), 0755);
    if (FILE* f = std::fopen((path + "/Keys.PEM").c_str(), "w")) std::fclose(f);
    standin_set_assign("QZFUZZ", path.c_str());
  }
  ~fuzz_folder() { std::system(("rm -rf " + path).c_str()); }
};

const std::string& root() {
  static const fuzz_folder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = root();
  std::string name(reinterpret_cast<const char*>(data), size);
  if (name.find('\0') != std::string::npos) return 0;
  const std::string path = "QZFUZZ:" + name;
  char out[8192];
  if (!standin_host_path(path.c_str(), out, sizeof out)) return 0;
  const std::string host = out;
  if (host.compare(0, folder.size(), folder) != 0) std::abort();
  std::string rest = host.substr(folder.size());
  if (rest.find("//") != std::string::npos) std::abort();
  // Parents come first: after a name, none.
  bool named = false;
  for (std::size_t start = 1; start < rest.size();) {
    std::size_t end = std::min(rest.find('/', start), rest.size());
    bool parent = rest.compare(start, end - start, "..") == 0;
    if (parent && named && name.find("..") == std::string::npos) std::abort();
    named = named || !parent;
    start = end + 1;
  }
  return 0;
}
