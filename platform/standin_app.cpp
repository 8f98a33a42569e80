// exec's calls for applications written in C (platform/standin_app.h).
#include "platform/standin_app.h"

#include "platform/standin.h"

extern "C" {

// These wrappers fetch the exec interface on each call and pass it as the first argument, which C
// callers need not know about.
Library* standin_OpenLibrary(CONST_STRPTR name, uint32 version) {
  ExecIFace* exec = standin_exec();
  return exec->OpenLibrary(exec, name, version);
}

void standin_CloseLibrary(Library* library) {
  ExecIFace* exec = standin_exec();
  exec->CloseLibrary(exec, library);
}

Interface* standin_GetInterface(Library* library, CONST_STRPTR name, uint32 version) {
  ExecIFace* exec = standin_exec();
  // The last argument is the tag list; none is passed.
  return exec->GetInterface(exec, library, name, version, nullptr);
}

void standin_DropInterface(Interface* iface) {
  ExecIFace* exec = standin_exec();
  exec->DropInterface(exec, iface);
}

void standin_assign_libs(const char* host_folder) {
  char folder[512];
  // The lookup only tests whether the assign exists; the path it writes is dropped.
  if (!standin_host_path("LIBS:", folder, sizeof folder)) standin_set_assign("LIBS", host_folder);
}
}
