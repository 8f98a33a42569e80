// Store contexts: a URI opened through the loader of its scheme, objects
// loaded one by one, with the expected type and the caller's filter.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "crypto/ctype.h"
#include "crypto/store/store_local.h"
#include "frame/arglist_operations.h"
#include "frame/callback.h"

struct tolv_store_ctx_st {
  const TOLV_STORE_LOADER* loader;
  TOLV_STORE_LOADER_CTX* loader_ctx;
  const UI_METHOD* ui_method;
  void* ui_data;
  TOLV_STORE_post_process_info_fn post_process;
  void* post_process_data;
  int expected_type;
  int loading;
};

namespace {

STORE_RAISER("crypto/store/store_lib")

constexpr size_t scheme_copy_size = 256;

// The schemes to try for the URI, in order: "file" first unless another
// scheme is followed by "//".
int schemes_of(const char* uri, char (&copy)[scheme_copy_size], const char* schemes[2]) {
  schemes[0] = "file";
  const size_t length = std::min(std::strlen(uri), sizeof copy - 1);
  std::memcpy(copy, uri, length);
  copy[length] = '\0';
  char* colon = std::strchr(copy, ':');
  if (colon == nullptr) return 1;
  *colon = '\0';
  if (tolv_equal_ignoring_case(copy, "file")) return 1;
  const bool authority = colon[1] == '/' && colon[2] == '/';
  if (authority) {
    schemes[0] = copy;
    return 1;
  }
  schemes[1] = copy;
  return 2;
}

}  // namespace

extern "C" TOLV_STORE_CTX* TOLV_STORE_open(const char* uri, const UI_METHOD* ui_method, void* ui_data,
                                           TOLV_STORE_post_process_info_fn post_process, void* post_process_data) {
  char scheme_copy[scheme_copy_size];
  const char* schemes[2] = {nullptr, nullptr};
  const int count = schemes_of(uri, scheme_copy, schemes);
  ERR_set_mark();
  const TOLV_STORE_LOADER* loader = nullptr;
  TOLV_STORE_LOADER_CTX* loader_ctx = nullptr;
  for (int i = 0; i < count && loader_ctx == nullptr; ++i) {
    loader = tolv_store_get0_loader_int(schemes[i]);
    if (loader != nullptr) loader_ctx = frame::invoke_callback(loader->open, loader, uri, ui_method, ui_data);
  }
  if (loader_ctx == nullptr) {
    ERR_clear_last_mark();
    return nullptr;
  }
  auto* ctx = static_cast<TOLV_STORE_CTX*>(CRYPTO_zalloc(sizeof(TOLV_STORE_CTX), source_path, __LINE__));
  if (ctx == nullptr) {
    raise(TOLV_STORE_F_TOLV_STORE_OPEN, ERR_R_MALLOC_FAILURE);
    ERR_clear_last_mark();
    frame::invoke_callback(loader->closefn, loader_ctx);
    return nullptr;
  }
  ctx->loader = loader;
  ctx->loader_ctx = loader_ctx;
  ctx->ui_method = ui_method;
  ctx->ui_data = ui_data;
  ctx->post_process = post_process;
  ctx->post_process_data = post_process_data;
  // The errors of schemes tried before the one that opened go.
  ERR_pop_to_mark();
  return ctx;
}

extern "C" int TOLV_STORE_vctrl_arglist(TOLV_STORE_CTX* ctx, int cmd, ArgListRecord* args) {
  if (ctx->loader->ctrl == nullptr) return 0;
  ArgListRecord copy{};
  copy.mode = args->mode;
  if (args->mode == ARGLIST_NATIVE) {
    va_copy(copy.list.native, args->list.native);
  } else {
    copy.list.array = args->list.array;
  }
  const int ret = frame::invoke_callback(ctx->loader->ctrl, ctx->loader_ctx, cmd, &copy);
  if (copy.mode == ARGLIST_NATIVE) va_end(copy.list.native);
  return ret;
}

extern "C" int TOLV_STORE_ctrl(TOLV_STORE_CTX* ctx, int cmd, ...) {
  ArgListRecord args{};
  args.mode = ARGLIST_NATIVE;
  va_start(args.list.native, cmd);
  const int ret = TOLV_STORE_vctrl_arglist(ctx, cmd, &args);
  va_end(args.list.native);
  return ret;
}

extern "C" int TOLV_STORE_expect(TOLV_STORE_CTX* ctx, int expected_type) {
  if (ctx->loading) {
    raise(TOLV_STORE_F_TOLV_STORE_EXPECT, TOLV_STORE_R_LOADING_STARTED);
    return 0;
  }
  ctx->expected_type = expected_type;
  if (ctx->loader->expect == nullptr) return 1;
  return frame::invoke_callback(ctx->loader->expect, ctx->loader_ctx, expected_type);
}

extern "C" int TOLV_STORE_find(TOLV_STORE_CTX* ctx, const TOLV_STORE_SEARCH* search) {
  if (ctx->loading) {
    raise(TOLV_STORE_F_TOLV_STORE_FIND, TOLV_STORE_R_LOADING_STARTED);
    return 0;
  }
  if (ctx->loader->find == nullptr) {
    raise(TOLV_STORE_F_TOLV_STORE_FIND, TOLV_STORE_R_UNSUPPORTED_OPERATION);
    return 0;
  }
  return frame::invoke_callback(ctx->loader->find, ctx->loader_ctx, search);
}

extern "C" int TOLV_STORE_supports_search(TOLV_STORE_CTX* ctx, int search_type) {
  if (ctx->loader->find == nullptr) return 0;
  TOLV_STORE_SEARCH query{};
  query.search_type = search_type;
  return frame::invoke_callback(ctx->loader->find, static_cast<TOLV_STORE_LOADER_CTX*>(nullptr),
                                static_cast<const TOLV_STORE_SEARCH*>(&query));
}

extern "C" TOLV_STORE_INFO* TOLV_STORE_load(TOLV_STORE_CTX* ctx) {
  ctx->loading = 1;
  for (;;) {
    if (TOLV_STORE_eof(ctx)) return nullptr;
    TOLV_STORE_INFO* info = frame::invoke_callback(ctx->loader->load, ctx->loader_ctx, ctx->ui_method, ctx->ui_data);
    if (info == nullptr) return nullptr;
    if (ctx->post_process != nullptr) {
      info = frame::invoke_callback(ctx->post_process, info, ctx->post_process_data);
      if (info == nullptr) continue;
    }
    // Names pass whatever is expected: they may lead to such objects.
    const int type = TOLV_STORE_INFO_get_type(info);
    if (ctx->expected_type != 0 && type != TOLV_STORE_INFO_NAME && type != ctx->expected_type) {
      TOLV_STORE_INFO_free(info);
      continue;
    }
    return info;
  }
}

extern "C" int TOLV_STORE_eof(TOLV_STORE_CTX* ctx) { return frame::invoke_callback(ctx->loader->eof, ctx->loader_ctx); }

extern "C" int TOLV_STORE_error(TOLV_STORE_CTX* ctx) {
  return frame::invoke_callback(ctx->loader->error, ctx->loader_ctx);
}

extern "C" int TOLV_STORE_close(TOLV_STORE_CTX* ctx) {
  if (ctx == nullptr) return 1;
  const int ret = frame::invoke_callback(ctx->loader->closefn, ctx->loader_ctx);
  CRYPTO_free(ctx, source_path, __LINE__);
  return ret;
}
