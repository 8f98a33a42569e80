// The file loader's context, its decoders and what its files share.
#pragma once

#include "crypto/store/store_local.h"
#include "tolvane/bio.h"

// Decoders: try_decode adds to *matchcount when the input is of its kind
// (even when it then fails) and returns an info when it decoded it.
struct FILE_HANDLER {
  const char* name;
  TOLV_STORE_INFO* (*try_decode)(const char* pem_name, const char* pem_header, const unsigned char* blob,
                                 size_t len, void** handler_ctx, int* matchcount, const UI_METHOD* ui_method,
                                 void* ui_data);
  int (*eof)(void* handler_ctx);
  void (*destroy_ctx)(void** handler_ctx);
  int repeatable;
};

// The decoders in the order they are tried.
inline constexpr int file_handler_count = 7;
extern const FILE_HANDLER* const file_handlers[file_handler_count];

// Asks for a pass phrase through the store's UI method; the buffer, or
// none when there is no answer.
char* file_get_pass(const UI_METHOD* ui_method, char* pass, size_t maxsize, const char* prompt_info,
                    void* data);

// What a PEM pass-phrase callback gets: the store's UI method and data.
struct pem_pass_data {
  const UI_METHOD* ui_method;
  void* data;
  const char* prompt_info;
};
int file_get_pem_pass(char* buf, int num, int w, void* data);
