// The compression method of a build without zlib: type 0, no slots.
#include "crypto/comp/comp_local.h"
#include "crypto/init_steps.h"
#include "frame/opener_data.h"

namespace {

OPENER_GLOBAL(COMP_METHOD, zlib_method_nozlib, COMP_METHOD{0, "(undef)", nullptr, nullptr, nullptr, nullptr});

}  // namespace

extern "C" COMP_METHOD* COMP_zlib(void) { return &zlib_method_nozlib.get(); }

// Nothing was set up, so nothing is released.
void COMP_zlib_cleanup() {}
