// One opener's data copy, made by the frame's own set-up (as the unit tests
// make theirs), current for the benchmark's lifetime.
#pragma once

#include "frame/globals.h"
#include "support/opener_fixture.h"

struct opener_for_benchmark {
  qz_test::opener_copy copy;
  frame::opener_data_scope scope{copy.base()};
};
