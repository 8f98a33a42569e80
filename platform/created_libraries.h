// Library bases made by CreateLibrary, each with the interfaces made for it.
#pragma once

#include "platform/types.h"

namespace standin {

// Makes the base and every interface it describes, then runs its init
// function with this segment list; init's result.
Library* create_library(const TagItem* tags, BPTR seglist);
// The interface of that name, of at least that version, of a base made by
// CreateLibrary; nullptr when the base has none (or was not made so).
Interface* created_interface(Library* base, const char* name, uint32 version);

}  // namespace standin
