/*
 * Opens, closes and expunges libraries that live in files, keeping their masters in one list.
 * open_disk_library looks in that list by file name and loads the file on a miss; the library's
 * own manager interface then makes the copy to hand out. Close and LibExpunge may return a segment
 * list, which is the sign to unload the file. One recursive lock is held through each of these
 * operations, including the calls into library code.
 */
#include "platform/disk_libraries.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/created_libraries.h"
#include "platform/library_file.h"
#include "platform/lists.h"
#include "platform/standin.h"

namespace standin {
namespace {

// Recursive because standin_flush_libraries holds it while calling expunge_disk_library, and
// library code run under it may open or close another library on the same thread.
std::recursive_mutex& library_lock() {
  static std::recursive_mutex lock;
  return lock;
}

// exec's library list: the masters of the loaded library files.
List& library_list() {
  // Built at first use, so the list is initialised before anything is searched or added.
  static struct LibraryList {
    List list;
    LibraryList() { new_list(&list); }
  } libraries;
  return libraries.list;
}

// The list holds libraries by the name in their resident tag, which is
// the file's name.
const char* file_part(const char* name) {
  // "LIBS:sub/a.library" gives "a.library"; a name without ':' or '/' comes back whole, and one
  // that ends in either gives an empty string.
  const char* part = name;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == ':' || *c == '/') {
      part = c + 1;
    }
  }
  return part;
}

// Version 0 accepts any version; nullptr when the base was not made by CreateLibrary or has no
// "__library" interface.
LibraryManagerInterface* manager_of(Library* base) {
  return reinterpret_cast<LibraryManagerInterface*>(created_interface(base, "__library", 0));
}

// A name without a volume lives in LIBS:.
Library* load_master(const char* name) {
  std::string amiga_path = std::strchr(name, ':') != nullptr ? name : std::string("LIBS:") + name;
  char host_path[PATH_MAX];
  if (!standin_host_path(amiga_path.c_str(), host_path, sizeof host_path)) {
    return nullptr;
  }
  LibraryFile* file = load_library_file(host_path);
  if (file == nullptr) {
    return nullptr;
  }
  const Resident* resident = file->resident;
  Library* master = nullptr;
  if ((resident->rt_Flags & RTF_AUTOINIT) != 0) {
    master = create_library(static_cast<const TagItem*>(resident->rt_Init), seglist_of(file));
  }
  // Reached both without RTF_AUTOINIT and when creation or init fails; the file has no user then.
  if (master == nullptr) {
    unload_library_file(file);
    return nullptr;
  }
  // Listed only after init has succeeded, so a search cannot find a half-made master.
  add_tail(&library_list(), &master->lib_Node);
  return master;
}

LibraryManagerInterface* manager_or_abort(const char* call, Library* base) {
  LibraryManagerInterface* manager = manager_of(base);
  if (manager == nullptr) {
    std::fprintf(stderr, "%s: %p is not a library\n", call, static_cast<void*>(base));
    std::abort();
  }
  return manager;
}

void unload(const char* call, BPTR seglist) {
  LibraryFile* file = library_file_of(seglist);
  if (file == nullptr) {
    std::fprintf(stderr, "%s: %#lx is not a segment list\n", call, static_cast<unsigned long>(seglist));
    std::abort();
  }
  unload_library_file(file);
}

}  // namespace

Library* open_disk_library(const char* name, uint32 version) {
  std::lock_guard guard(library_lock());
  // The cast from the node found needs lib_Node to be the first member of Library.
  auto master = reinterpret_cast<Library*>(find_name(&library_list(), file_part(name)));
  if (master == nullptr) {
    master = load_master(name);
  }
  // Exec asks the library only when it is recent enough; a loaded one that
  // is not stays loaded until memory is flushed.
  if (master == nullptr || master->lib_Version < version) {
    return nullptr;
  }
  LibraryManagerInterface* manager = manager_of(master);
  if (manager == nullptr || manager->Open == nullptr) {
    return nullptr;
  }
  return manager->Open(manager, version);
}

void close_disk_library(Library* copy) {
  std::lock_guard guard(library_lock());
  LibraryManagerInterface* manager = manager_or_abort("CloseLibrary", copy);
  // The file is unloaded only after Close has returned, since the code of Close itself lies in it.
  if (BPTR seglist = manager->Close(manager)) {
    unload("CloseLibrary", seglist);
  }
}

void expunge_disk_library(Library* master) {
  std::lock_guard guard(library_lock());
  LibraryManagerInterface* manager = manager_or_abort("RemLibrary", master);
  if (BPTR seglist = manager->LibExpunge(manager)) {
    unload("RemLibrary", seglist);
  }
}

}  // namespace standin

void standin_flush_libraries() {
  std::lock_guard guard(standin::library_lock());
  List& libraries = standin::library_list();
  for (Node* node = libraries.lh_Head; node->ln_Succ != nullptr;) {
    // Fetched first, because the expunge may free the node along with its library. The loop ends
    // at the list's tail, whose ln_Succ is null.
    Node* next = node->ln_Succ;
    standin::expunge_disk_library(reinterpret_cast<Library*>(node));
    node = next;
  }
}
