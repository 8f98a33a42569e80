/*
 * Defines the frame's per-opener globals inside the library's data segment, each starting as null,
 * so that a data copy made from that segment carries its own set of these pointers.
 */
#include "frame/globals.h"

namespace frame {

OPENER_GLOBAL(ExecIFace*, IExec, nullptr);
OPENER_GLOBAL(Library*, SysBase, nullptr);
OPENER_GLOBAL(LibBase*, own_base, nullptr);
OPENER_GLOBAL(LibBase*, master_base, nullptr);
OPENER_GLOBAL(Library*, DOSBase, nullptr);
OPENER_GLOBAL(DOSIFace*, IDOS, nullptr);
OPENER_GLOBAL(Library*, IntuitionBase, nullptr);
OPENER_GLOBAL(IntuitionIFace*, IIntuition, nullptr);
OPENER_GLOBAL(Library*, UtilityBase, nullptr);
OPENER_GLOBAL(UtilityIFace*, IUtility, nullptr);
OPENER_GLOBAL(Library*, LocaleBase, nullptr);
OPENER_GLOBAL(LocaleIFace*, ILocale, nullptr);

}  // namespace frame
