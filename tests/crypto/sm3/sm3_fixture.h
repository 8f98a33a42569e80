// Our SM3, for the test file that includes nettle's header: nettle's macros
// take the names sm3_init, sm3_update and sm3_digest.
#pragma once

#include "support/digest_harness.h"

qz_test::digest_under_test sm3();
