// The frame's per-opener globals: the platform libraries and interfaces
// this opener holds, its own base and its master.
#pragma once

#include "frame/opener_data.h"
#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/intuition.h"
#include "platform/locale.h"
#include "platform/utility.h"

struct LibBase;

namespace frame {

// Written by init; every data copy starts with them.
extern opener_global<ExecIFace*> IExec;
extern opener_global<Library*> SysBase;

extern opener_global<LibBase*> own_base;  // this opener's copy (the master in the master)
extern opener_global<LibBase*> master_base;

// In the master: what init opened; in a copy: what the copy's set-up opened.
extern opener_global<Library*> DOSBase;
extern opener_global<DOSIFace*> IDOS;
extern opener_global<Library*> IntuitionBase;
extern opener_global<IntuitionIFace*> IIntuition;
extern opener_global<Library*> UtilityBase;
extern opener_global<UtilityIFace*> IUtility;
extern opener_global<Library*> LocaleBase;
extern opener_global<LocaleIFace*> ILocale;

}  // namespace frame
