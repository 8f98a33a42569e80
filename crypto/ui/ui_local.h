// The records behind UI, UI_STRING and UI_METHOD, shared by the library,
// the platform requester method and the utilities.
#pragma once

#include "tolvane/crypto.h"
#include "tolvane/stack.h"
#include "tolvane/ui.h"

struct ui_method_st {
  const char* name;  // owned when made by UI_create_method
  int (*ui_open_session)(UI* ui);
  int (*ui_write_string)(UI* ui, UI_STRING* uis);
  int (*ui_flush)(UI* ui);
  int (*ui_read_string)(UI* ui, UI_STRING* uis);
  int (*ui_close_session)(UI* ui);
  void* (*ui_duplicate_data)(UI* ui, void* ui_data);
  void (*ui_destroy_data)(UI* ui, void* ui_data);
  char* (*ui_construct_prompt)(UI* ui, const char* object_desc, const char* object_name);
  CRYPTO_EX_DATA ex_data;
};

struct ui_string_st {
  enum UI_string_types type;
  const char* out_string;
  int input_flags;
  char* result_buf;
  int result_len;
  union {
    struct {
      int result_minsize;
      int result_maxsize;
      const char* test_buf;  // verify only
    } string_data;
    struct {
      const char* action_desc;
      const char* ok_chars;
      const char* cancel_chars;
    } boolean_data;
  } _;
  int flags;
};

// UI_STRING flags: the entry owns out_string (and a boolean's other texts).
constexpr int OUT_STRING_FREEABLE = 0x01;

struct ui_st {
  const UI_METHOD* meth;
  TOLVANE_STACK* strings;
  void* user_data;
  CRYPTO_EX_DATA ex_data;
  unsigned int flags;
  CRYPTO_RWLOCK* lock;
};

constexpr unsigned int UI_FLAG_REDOABLE = 0x0001;
constexpr unsigned int UI_FLAG_DUPL_DATA = 0x0002;
constexpr unsigned int UI_FLAG_PRINT_ERRORS = 0x0100;
