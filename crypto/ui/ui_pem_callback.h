// The PEM library's default pass-phrase callback, which the wrapper method
// uses when it is given none.
#pragma once

extern "C" int PEM_def_callback(char* buf, int num, int rwflag, void* userdata);
