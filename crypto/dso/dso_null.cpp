// The only shared-object method of this build: every slot is empty, so
// every load, bind and lookup ends in "functionality not supported".
#include "crypto/dso/dso_local.h"
#include "frame/opener_data.h"

namespace {

OPENER_GLOBAL(DSO_METHOD, dso_meth_null,
              DSO_METHOD{"NULL shared library method", nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr});

}  // namespace

extern "C" DSO_METHOD* DSO_METHOD_default(void) { return &dso_meth_null.get(); }
