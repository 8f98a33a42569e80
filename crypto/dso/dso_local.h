// The handle and method records behind DSO.
#pragma once

#include "tolvane/crypto.h"
#include "crypto/dso/dso.h"
#include "tolvane/stack.h"

struct dso_meth_st {
  const char* name;
  int (*dso_load)(DSO* dso);
  int (*dso_unload)(DSO* dso);
  DSO_FUNC_TYPE (*dso_bind_func)(DSO* dso, const char* symname);
  long (*dso_ctrl)(DSO* dso, int cmd, long larg, void* parg);
  DSO_NAME_CONVERTER_FUNC dso_name_converter;
  DSO_MERGER_FUNC dso_merger;
  int (*init)(DSO* dso);
  int (*finish)(DSO* dso);
  int (*pathbyaddr)(void* addr, char* path, int sz);
  void* (*globallookup)(const char* symname);
};

struct dso_st {
  DSO_METHOD* meth;
  TOLVANE_STACK* meth_data;  // the back end's handles of loaded objects
  int references;
  int flags;
  void* ex_data;  // one word, unused in this build
  DSO_NAME_CONVERTER_FUNC name_converter;
  DSO_MERGER_FUNC merger;
  char* filename;         // owned
  char* loaded_filename;  // owned
  CRYPTO_RWLOCK* lock;    // guards references
};
