// C stream files: this build has none, its files are DOS files (the file
// BIO), so opening one always fails.
#pragma once

#include <cstdio>

std::FILE* tolvane_fopen(const char* filename, const char* mode);
