// Libraries loaded from library files, as exec's library list holds their
// masters. Opening, closing and expunging are serialised, as the system
// does them under one lock, so that a master is never unloaded while it
// is being opened.
#pragma once

#include "platform/types.h"

namespace standin {

// The master's manager Open; the file is loaded first when no master of
// that name is in the list.
Library* open_disk_library(const char* name, uint32 version);
// The copy's manager Close, then unloading when it hands back a segment list.
void close_disk_library(Library* copy);
// The master's manager Expunge, then unloading when it hands back one.
void expunge_disk_library(Library* master);

}  // namespace standin
