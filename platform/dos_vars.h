// The environment variables that tests set.
#pragma once

#include <string>

namespace standin {

// The value of a variable set with standin_set_var, or false.
bool dos_variable(const char* name, std::string& value);

}  // namespace standin
