// Environment lookups for configuration, engines and the random seed file.
#pragma once

// The variable's value, or NULL when it is not set. The text lives in the
// calling task's environment buffer until the task's next lookup.
const char* tolv_safe_getenv(const char* name);
