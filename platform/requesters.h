// intuition's easy requester on a host without a screen.
#pragma once

#include "platform/intuition.h"

namespace standin {

int32 intuition_easy_request_args(IntuitionIFace* self, Window* window, const EasyStruct* es,
                                  uint32* idcmp, const void* args);

}  // namespace standin
