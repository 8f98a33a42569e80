// The method and context records behind COMP.
#pragma once

#include <cstdint>

#include "tolvane/comp.h"

struct comp_method_st {
  int type;  // object identifier; 0 when no compression is available
  const char* name;
  int (*init)(COMP_CTX* ctx);
  void (*finish)(COMP_CTX* ctx);
  int (*compress)(COMP_CTX* ctx, unsigned char* out, unsigned int olen, unsigned char* in,
                  unsigned int ilen);
  int (*expand)(COMP_CTX* ctx, unsigned char* out, unsigned int olen, unsigned char* in,
                unsigned int ilen);
};

struct comp_ctx_st {
  COMP_METHOD* meth;
  std::uint32_t compress_in;
  std::uint32_t compress_out;
  std::uint32_t expand_in;
  std::uint32_t expand_out;
  void* data;  // the method's own
};
