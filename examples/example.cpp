// Opens quorza_v111e.library as an application does, obtains its interface
// "main", tells what it opened and closes it again.
#include <cstdio>

#include "interfaces/quorza.h"
#include "platform/standin.h"

int main() {
  char folder[512];
  if (!standin_host_path("LIBS:", folder, sizeof folder)) standin_set_assign("LIBS", QZ_LIBS_DIR);

  ExecIFace* IExec = standin_exec();
  Library* base = IExec->OpenLibrary(IExec, "quorza_v111e.library", 4);
  if (base == nullptr) {
    std::fprintf(stderr, "cannot open quorza_v111e.library\n");
    return 20;
  }
  auto* IQuorza = reinterpret_cast<QuorzaIFace*>(IExec->GetInterface(IExec, base, "main", 1, nullptr));
  if (IQuorza == nullptr) {
    std::fprintf(stderr, "quorza_v111e.library has no interface \"main\"\n");
    IExec->CloseLibrary(IExec, base);
    return 20;
  }
  std::printf("library:  %s\n", base->lib_Node.ln_Name);
  std::printf("version:  %u.%u\n", base->lib_Version, base->lib_Revision);
  std::printf("id:       %s", base->lib_IdString);
  std::printf("interface \"main\" version %u\n", IQuorza->Data.Version);

  IExec->DropInterface(IExec, reinterpret_cast<Interface*>(IQuorza));
  IExec->CloseLibrary(IExec, base);
  return 0;
}
