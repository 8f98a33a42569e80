// What the name-constraint checks share: their result codes (verification
// codes) and the comparison of one name with one subtree's base.
#pragma once

#include "tolvane/x509v3.h"

namespace nc_code {
constexpr int ok = 0;
constexpr int unspecified = 1;
constexpr int out_of_mem = 17;
constexpr int permitted_violation = 47;
constexpr int excluded_violation = 48;
constexpr int subtree_minmax = 49;
constexpr int unsupported_constraint_type = 51;
constexpr int unsupported_name_syntax = 53;
}  // namespace nc_code

// 0 when gen lies within base (of the same type), 47 when it does not, or
// the code of a name or base that cannot be compared.
int nc_match_single(GENERAL_NAME* gen, GENERAL_NAME* base);
