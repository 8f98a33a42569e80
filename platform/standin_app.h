/* What an application written in C needs of the platform stand-in to open
   a library: exec's calls as plain functions (on the platform they are
   IExec->OpenLibrary, ->GetInterface, ->DropInterface, ->CloseLibrary) and
   the LIBS: assign. Nothing of this exists on the real platform. */
#ifndef PLATFORM_STANDIN_APP_H
#define PLATFORM_STANDIN_APP_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct Library* standin_OpenLibrary(CONST_STRPTR name, uint32 version);
void standin_CloseLibrary(struct Library* library);
struct Interface* standin_GetInterface(struct Library* library, CONST_STRPTR name, uint32 version);
void standin_DropInterface(struct Interface* iface);
/* Assigns LIBS: to the host folder unless LIBS: is assigned already (by
   the file that the environment variable QUORZA_ASSIGNS names). */
void standin_assign_libs(const char* host_folder);

#ifdef __cplusplus
}
#endif

#endif
