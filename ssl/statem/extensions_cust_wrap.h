// Old-style registrations keep their callbacks in wrapper records, owned by
// the list, behind callbacks of the new form.
#pragma once

#include "ssl/statem/custom_ext_local.h"

struct custom_ext_add_fn_wrap {
  void* add_arg;
  custom_ext_add_cb add_cb;
  custom_ext_free_cb free_cb;
};

struct custom_ext_parse_fn_wrap {
  void* parse_arg;
  custom_ext_parse_cb parse_cb;
};

// A registration is old-style when its add_cb is this wrapper.
int custom_ext_add_old_cb_wrap(SSL* s, unsigned int ext_type, unsigned int context,
                               const unsigned char** out, std::size_t* outlen, X509* x,
                               std::size_t chainidx, int* al, void* add_arg);
void custom_ext_free_old_cb_wrap(SSL* s, unsigned int ext_type, unsigned int context,
                                 const unsigned char* out, void* add_arg);
int custom_ext_parse_old_cb_wrap(SSL* s, unsigned int ext_type, unsigned int context,
                                 const unsigned char* in, std::size_t inlen, X509* x,
                                 std::size_t chainidx, int* al, void* parse_arg);
