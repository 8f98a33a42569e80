// Wait contexts: the descriptors a job waits on, and which of them changed
// since the job last paused.
#include "crypto/async/async_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "crypto/async/async_wait";

void entry_free(async_fd_entry* entry) { CRYPTO_free(entry, source_path, __LINE__); }

}  // namespace

extern "C" ASYNC_WAIT_CTX* ASYNC_WAIT_CTX_new(void) {
  return static_cast<ASYNC_WAIT_CTX*>(CRYPTO_zalloc(sizeof(ASYNC_WAIT_CTX), source_path, __LINE__));
}

extern "C" void ASYNC_WAIT_CTX_free(ASYNC_WAIT_CTX* ctx) {
  if (ctx == nullptr) return;
  async_fd_entry* entry = ctx->fds;
  while (entry != nullptr) {
    if (!entry->del && entry->cleanup != nullptr) {
      frame::invoke_callback(entry->cleanup, ctx, entry->key, entry->fd, entry->custom_data);
    }
    async_fd_entry* next = entry->next;
    entry_free(entry);
    entry = next;
  }
  CRYPTO_free(ctx, source_path, __LINE__);
}

extern "C" int ASYNC_WAIT_CTX_set_wait_fd(ASYNC_WAIT_CTX* ctx, const void* key, int fd,
                                          void* custom_data, ASYNC_WAIT_CTX_CLEANUP cleanup) {
  auto* entry =
      static_cast<async_fd_entry*>(CRYPTO_zalloc(sizeof(async_fd_entry), source_path, __LINE__));
  if (entry == nullptr) {
    err_raise(ERR_LIB_ASYNC, ASYNC_F_ASYNC_WAIT_CTX_SET_WAIT_FD, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  entry->key = key;
  entry->fd = fd;
  entry->custom_data = custom_data;
  entry->cleanup = cleanup;
  entry->add = 1;
  entry->next = ctx->fds;
  ctx->fds = entry;
  ++ctx->numadd;
  return 1;
}

extern "C" int ASYNC_WAIT_CTX_get_fd(ASYNC_WAIT_CTX* ctx, const void* key, int* fd,
                                     void** custom_data) {
  for (async_fd_entry* entry = ctx->fds; entry != nullptr; entry = entry->next) {
    if (entry->del || entry->key != key) continue;
    *fd = entry->fd;
    *custom_data = entry->custom_data;
    return 1;
  }
  return 0;
}

extern "C" int ASYNC_WAIT_CTX_get_all_fds(ASYNC_WAIT_CTX* ctx, int* fd, size_t* numfds) {
  *numfds = 0;
  for (async_fd_entry* entry = ctx->fds; entry != nullptr; entry = entry->next) {
    if (entry->del) continue;
    if (fd != nullptr) fd[*numfds] = entry->fd;
    ++*numfds;
  }
  return 1;
}

extern "C" int ASYNC_WAIT_CTX_get_changed_fds(ASYNC_WAIT_CTX* ctx, int* addfd, size_t* numaddfds,
                                              int* delfd, size_t* numdelfds) {
  *numaddfds = ctx->numadd;
  *numdelfds = ctx->numdel;
  if (addfd == nullptr && delfd == nullptr) return 1;
  size_t added = 0;
  size_t deleted = 0;
  for (async_fd_entry* entry = ctx->fds; entry != nullptr; entry = entry->next) {
    if (entry->del && !entry->add) {
      if (delfd != nullptr) delfd[deleted++] = entry->fd;
    } else if (entry->add && !entry->del) {
      if (addfd != nullptr) addfd[added++] = entry->fd;
    }
  }
  return 1;
}

extern "C" int ASYNC_WAIT_CTX_clear_fd(ASYNC_WAIT_CTX* ctx, const void* key) {
  for (async_fd_entry** link = &ctx->fds; *link != nullptr; link = &(*link)->next) {
    async_fd_entry* entry = *link;
    if (entry->del || entry->key != key) continue;
    if (entry->add == 1) {
      *link = entry->next;
      entry_free(entry);
      --ctx->numadd;
    } else {
      entry->del = 1;
      ++ctx->numdel;
    }
    return 1;
  }
  return 0;
}

void async_wait_ctx_reset_counts(ASYNC_WAIT_CTX* ctx) {
  ctx->numadd = 0;
  ctx->numdel = 0;
  async_fd_entry** link = &ctx->fds;
  while (*link != nullptr) {
    async_fd_entry* entry = *link;
    if (entry->del) {
      *link = entry->next;
      entry_free(entry);
    } else {
      entry->add = 0;
      link = &entry->next;
    }
  }
}
