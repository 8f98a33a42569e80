// The library's init function and its manager interface "__library".
#pragma once

#include "frame/lib_base.h"

Library* library_init(Library* base, BPTR seglist, ExecIFace* exec);

uint32 manager_obtain(LibraryManagerInterface* self);
uint32 manager_release(LibraryManagerInterface* self);
Library* manager_open(LibraryManagerInterface* self, uint32 version);
BPTR manager_close(LibraryManagerInterface* self);
BPTR manager_expunge(LibraryManagerInterface* self);

// The creation tags, also used for every opener's copy.
extern const TagItem library_creation_tags[];

// The id string the library header carries.
extern const char library_id_string[];

// Releases what init obtained, deletes the master and hands back its
// segment list.
BPTR library_final_expunge(LibBase* master);
