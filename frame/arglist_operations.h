// The variadic operations' shared implementations over an argument list.
// Their array-form and variadic-twin slots reach `<name>_arglist` with a
// record of the array or the native kind; the public headers declare the
// array forms as applications call them, with the array of words.
#pragma once

#include <cstddef>

#include "tolvane/arglist.h"
#include "tolvane/bio.h"
#include "tolvane/store.h"

extern "C" {

int BIO_vprintf_arglist(BIO* bio, const char* format, ArgListRecord* args);
int BIO_vsnprintf_arglist(char* buf, size_t n, const char* format, ArgListRecord* args);
void ERR_add_error_vdata_arglist(int count, ArgListRecord* args);
int TOLV_STORE_vctrl_arglist(TOLV_STORE_CTX* ctx, int cmd, ArgListRecord* args);

}
