// The "dynamic" engine: its commands describe a shared object to load an
// engine from. This platform's shared-object library loads nothing, so a
// "LOAD" ends with "dso not found"; the steps after it are kept in the
// order a loader that works would take them.
#include <cstring>

#include "crypto/engine/eng_local.h"
#include "frame/callback.h"
#include "crypto/dso/dso.h"

namespace {

// Implements an engine whose control commands collect settings and whose LOAD turns that same
// ENGINE object into the one found in a shared object. dynamic_ctrl stores the settings in a
// dynamic_data_ctx attached to the engine as extra data, and dynamic_load uses them to open the
// object, check its version and call its bind function. SO_PATH or ID must be set before LOAD, and
// once an object is held further commands are refused. engine_add_builtin puts the engine on the
// list at start-up.
ENGINE_RAISER("crypto/engine/eng_dyn")

constexpr int dynamic_cmd_so_path = ENGINE_CMD_BASE;
constexpr int dynamic_cmd_no_vcheck = ENGINE_CMD_BASE + 1;
constexpr int dynamic_cmd_id = ENGINE_CMD_BASE + 2;
constexpr int dynamic_cmd_list_add = ENGINE_CMD_BASE + 3;
constexpr int dynamic_cmd_dir_load = ENGINE_CMD_BASE + 4;
constexpr int dynamic_cmd_dir_add = ENGINE_CMD_BASE + 5;
constexpr int dynamic_cmd_load = ENGINE_CMD_BASE + 6;

// Must stay in ascending order of number, since the lookup by number stops at the first one not
// below its target, and must end with the zero entry that stops both lookups.
constexpr ENGINE_CMD_DEFN dynamic_cmd_defns[] = {
    {dynamic_cmd_so_path, "SO_PATH", "Specifies the path to the new ENGINE shared library",
     ENGINE_CMD_FLAG_STRING},
    {dynamic_cmd_no_vcheck, "NO_VCHECK", "Specifies to continue even if version checking fails (boolean)",
     ENGINE_CMD_FLAG_NUMERIC},
    {dynamic_cmd_id, "ID", "Specifies an ENGINE id name for loading", ENGINE_CMD_FLAG_STRING},
    {dynamic_cmd_list_add, "LIST_ADD",
     "Whether to add a loaded ENGINE to the internal list (0=no,1=yes,2=mandatory)", ENGINE_CMD_FLAG_NUMERIC},
    {dynamic_cmd_dir_load, "DIR_LOAD",
     "Specifies whether to load from 'DIR_ADD' directories (0=no,1=yes,2=mandatory)", ENGINE_CMD_FLAG_NUMERIC},
    {dynamic_cmd_dir_add, "DIR_ADD", "Adds a directory from which ENGINEs can be loaded",
     ENGINE_CMD_FLAG_STRING},
    {dynamic_cmd_load, "LOAD", "Load up the ENGINE specified by other settings", ENGINE_CMD_FLAG_NO_INPUT},
    {0, nullptr, nullptr, 0},
};

// The version a loaded engine must accept.
constexpr unsigned long engine_version = 0x30000;

// Handed to the bind function so that the loaded engine can use this library's memory functions
// and static state.
struct dynamic_fns {
  void* static_state;
  CRYPTO_malloc_fn malloc_fn;
  CRYPTO_realloc_fn realloc_fn;
  CRYPTO_free_fn free_fn;
};

using dynamic_v_check_fn = unsigned long (*)(unsigned long version);
using dynamic_bind_engine = int (*)(ENGINE* e, const char* id, const dynamic_fns* fns);

// The settings of one engine, kept between control calls and released by
// dynamic_data_ctx_free_func together with the texts it owns.
struct dynamic_data_ctx {
  // Doubles as the loaded mark: while it is not null, dynamic_ctrl refuses commands.
  DSO* dso;
  // Points into the shared object, like bind_engine, and so is valid only while dso is held.
  dynamic_v_check_fn v_check;
  dynamic_bind_engine bind_engine;
  // Owned; set by SO_PATH, or built from engine_id during a load.
  char* libname;
  int no_vcheck;
  char* engine_id;
  // 0 does not list the engine, 1 tries to, 2 fails the load when listing fails.
  int list_add_value;
  // This and bind_name point to string literals and are not freed.
  const char* vcheck_name;
  const char* bind_name;
  // 0 uses the path alone, 1 the path and then the directories, 2 the directories alone.
  int dir_load;
  TOLVANE_STACK* dirs;  // owned texts
};

// Shared by all engines; -1 until dynamic_get_data_ctx first reserves an index.
OPENER_GLOBAL(int, dynamic_ex_data_idx, -1);

void free_text(void* text) { CRYPTO_free(text, source_path, __LINE__); }

// The extra-data code calls this for engines that never received a context too, hence the null
// test.
void dynamic_data_ctx_free_func(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
  auto* ctx = static_cast<dynamic_data_ctx*>(ptr);
  if (ctx == nullptr) return;
  DSO_free(ctx->dso);
  CRYPTO_free(ctx->libname, source_path, __LINE__);
  CRYPTO_free(ctx->engine_id, source_path, __LINE__);
  TOLVANE_sk_pop_free(ctx->dirs, free_text);
  CRYPTO_free(ctx, source_path, __LINE__);
}

// Builds the context before taking the lock, so the lock covers only the check and the store. If
// another thread attached one in the meantime, that one is returned and the new one discarded.
dynamic_data_ctx* dynamic_set_data_ctx(ENGINE* e) {
  auto* ctx = static_cast<dynamic_data_ctx*>(CRYPTO_zalloc(sizeof(dynamic_data_ctx), source_path, __LINE__));
  if (ctx == nullptr) {
    raise(ENGINE_F_DYNAMIC_SET_DATA_CTX, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  ctx->dirs = TOLVANE_sk_new_null();
  if (ctx->dirs == nullptr) {
    raise(ENGINE_F_DYNAMIC_SET_DATA_CTX, ERR_R_MALLOC_FAILURE);
    CRYPTO_free(ctx, source_path, __LINE__);
    return nullptr;
  }
  ctx->vcheck_name = "v_check";
  ctx->bind_name = "bind_engine";
  ctx->dir_load = 1;
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  auto* found = static_cast<dynamic_data_ctx*>(ENGINE_get_ex_data(e, *dynamic_ex_data_idx));
  if (found == nullptr) ENGINE_set_ex_data(e, *dynamic_ex_data_idx, ctx);
  CRYPTO_THREAD_unlock(*global_engine_lock);
  if (found != nullptr) {
    // Freeing the stack alone is enough, as no directory has been added to it yet.
    TOLVANE_sk_free(ctx->dirs);
    CRYPTO_free(ctx, source_path, __LINE__);
    return found;
  }
  return ctx;
}

dynamic_data_ctx* dynamic_get_data_ctx(ENGINE* e) {
  if (*dynamic_ex_data_idx < 0) {
    const int new_idx = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_ENGINE, 0, nullptr, nullptr, nullptr,
                                                dynamic_data_ctx_free_func);
    if (new_idx == -1) {
      raise(ENGINE_F_DYNAMIC_GET_DATA_CTX, ENGINE_R_NO_INDEX);
      return nullptr;
    }
    CRYPTO_THREAD_write_lock(*global_engine_lock);
    // Tested again under the lock: when two threads both reserve an index, the first one stored is
    // kept and the other goes unused.
    if (*dynamic_ex_data_idx < 0) *dynamic_ex_data_idx = new_idx;
    CRYPTO_THREAD_unlock(*global_engine_lock);
  }
  auto* ctx = static_cast<dynamic_data_ctx*>(ENGINE_get_ex_data(e, *dynamic_ex_data_idx));
  // The context is made on first use, so the engine can be created without one.
  return ctx != nullptr ? ctx : dynamic_set_data_ctx(e);
}

// Returning 0 reports failure, so the dynamic engine itself cannot be initialised. A load clears
// both callbacks before the bind function supplies its own.
int dynamic_init(ENGINE*) { return 0; }
int dynamic_finish(ENGINE*) { return 0; }

// Replaces an owned text: an empty text counts as none (result 0).
int set_text(char** field, const char* text) {
  if (text != nullptr && text[0] == '\0') text = nullptr;
  // The old text goes first, so a failed copy leaves the field null rather than with its former
  // value. The new text must therefore not point into the old one.
  CRYPTO_free(*field, source_path, __LINE__);
  *field = nullptr;
  if (text == nullptr) return 0;
  *field = CRYPTO_strdup(text, source_path, __LINE__);
  return *field != nullptr ? 1 : 0;
}

// The function pointers are cleared along with the object because they point into it.
void unload(dynamic_data_ctx* ctx) {
  ctx->bind_engine = nullptr;
  ctx->v_check = nullptr;
  DSO_free(ctx->dso);
  ctx->dso = nullptr;
}

// Loads the object from the path, then (unless told not to) from each
// directory the path is merged with; true on the first success.
bool int_load(dynamic_data_ctx* ctx) {
  // With dir_load at 2 the bare path is never tried.
  if (ctx->dir_load != 2 && DSO_load(ctx->dso, ctx->libname, nullptr, 0) != nullptr) {
    return true;
  }
  if (ctx->dir_load == 0) return false;
  for (int i = 0; i < TOLVANE_sk_num(ctx->dirs); ++i) {
    const auto* dir = static_cast<const char*>(TOLVANE_sk_value(ctx->dirs, i));
    // The merged name is a fresh allocation, released whether or not the load works. A failed
    // merge ends the search instead of moving on to the next directory.
    char* merged = DSO_merge(ctx->dso, ctx->libname, dir);
    if (merged == nullptr) return false;
    const bool loaded = DSO_load(ctx->dso, merged, nullptr, 0) != nullptr;
    CRYPTO_free(merged, source_path, __LINE__);
    if (loaded) return true;
  }
  return false;
}

int dynamic_load(ENGINE* e, dynamic_data_ctx* ctx) {
  ctx->dso = DSO_new();
  if (ctx->dso == nullptr) return 0;
  if (ctx->libname == nullptr) {
    if (ctx->engine_id == nullptr) return 0;
    DSO_ctrl(ctx->dso, DSO_CTRL_SET_FLAGS, 2, nullptr);
    // Without SO_PATH the file name is derived from the engine id and kept in libname, so a later
    // attempt finds it there.
    ctx->libname = DSO_convert_filename(ctx->dso, ctx->engine_id);
  }
  if (!int_load(ctx)) {
    raise(ENGINE_F_DYNAMIC_LOAD, ENGINE_R_DSO_NOT_FOUND);
    DSO_free(ctx->dso);
    // Clearing the handle lets the caller change the settings and try LOAD again; dynamic_ctrl
    // would otherwise answer that an object is already loaded.
    ctx->dso = nullptr;
    return 0;
  }
  ctx->bind_engine = reinterpret_cast<dynamic_bind_engine>(DSO_bind_func(ctx->dso, ctx->bind_name));
  if (ctx->bind_engine == nullptr) {
    unload(ctx);
    raise(ENGINE_F_DYNAMIC_LOAD, ENGINE_R_DSO_FAILURE);
    return 0;
  }
  // The object is asked which version it supports before its bind function runs. An answer of
  // 0x20000 is refused and 0x30000 accepted; NO_VCHECK skips the question, and a missing check
  // function counts as incompatible.
  if (!ctx->no_vcheck) {
    ctx->v_check = reinterpret_cast<dynamic_v_check_fn>(DSO_bind_func(ctx->dso, ctx->vcheck_name));
    if (ctx->v_check == nullptr || frame::invoke_callback(ctx->v_check, engine_version) < engine_version) {
      unload(ctx);
      raise(ENGINE_F_DYNAMIC_LOAD, ENGINE_R_VERSION_INCOMPATIBILITY);
      return 0;
    }
  }
  // Copied before the fields are cleared, so that a failed bind can put the dynamic engine's name,
  // callbacks and commands back.
  const ENGINE saved = *e;
  dynamic_fns fns{ENGINE_get_static_state(), nullptr, nullptr, nullptr};
  CRYPTO_get_mem_functions(&fns.malloc_fn, &fns.realloc_fn, &fns.free_fn);
  // The bind function starts from empty fields; otherwise anything it left unset would still point
  // at the dynamic engine's own callbacks and commands.
  e->id = e->name = nullptr;
  e->rsa_meth = nullptr;
  e->dsa_meth = nullptr;
  e->dh_meth = nullptr;
  e->rand_meth = nullptr;
  e->ciphers = nullptr;
  e->digests = nullptr;
  e->destroy = e->init = e->finish = nullptr;
  e->ctrl = nullptr;
  e->load_privkey = e->load_pubkey = nullptr;
  e->cmd_defns = nullptr;
  e->flags = 0;
  if (!frame::invoke_callback(ctx->bind_engine, e, static_cast<const char*>(ctx->engine_id),
                              static_cast<const dynamic_fns*>(&fns))) {
    unload(ctx);
    raise(ENGINE_F_DYNAMIC_LOAD, ENGINE_R_INIT_FAILED);
    *e = saved;
    return 0;
  }
  // A failed listing matters only at 2; at 1 the error is cleared and the load still counts as
  // done.
  if (ctx->list_add_value > 0 && !ENGINE_add(e)) {
    if (ctx->list_add_value > 1) {
      raise(ENGINE_F_DYNAMIC_LOAD, ENGINE_R_CONFLICTING_ENGINE_ID);
      return 0;
    }
    ERR_clear_error();
  }
  return 1;
}

// Receives the engine's own commands; the generic queries are answered from dynamic_cmd_defns
// before they get here, as the manual flag is not set.
int dynamic_ctrl(ENGINE* e, int cmd, long i, void* p, void (*)(void)) {
  dynamic_data_ctx* ctx = dynamic_get_data_ctx(e);
  if (ctx == nullptr) {
    raise(ENGINE_F_DYNAMIC_CTRL, ENGINE_R_NOT_LOADED);
    return 0;
  }
  if (ctx->dso != nullptr) {
    raise(ENGINE_F_DYNAMIC_CTRL, ENGINE_R_ALREADY_LOADED);
    return 0;
  }
  switch (cmd) {
    case dynamic_cmd_so_path:
      // An empty or null text clears the setting but still gives 0, which the caller sees as a
      // failed command.
      return set_text(&ctx->libname, static_cast<const char*>(p));
    case dynamic_cmd_no_vcheck:
      ctx->no_vcheck = i != 0 ? 1 : 0;
      return 1;
    case dynamic_cmd_id:
      return set_text(&ctx->engine_id, static_cast<const char*>(p));
    case dynamic_cmd_list_add:
    case dynamic_cmd_dir_load:
      // The unsigned cast covers both ends of the range: -1 becomes a huge number and is refused
      // just like 3.
      if (static_cast<unsigned long>(i) > 2) {
        raise(ENGINE_F_DYNAMIC_CTRL, ENGINE_R_INVALID_ARGUMENT);
        return 0;
      }
      (cmd == dynamic_cmd_list_add ? ctx->list_add_value : ctx->dir_load) = static_cast<int>(i);
      return 1;
    case dynamic_cmd_dir_add: {
      const auto* dir = static_cast<const char*>(p);
      if (dir == nullptr || dir[0] == '\0') {
        raise(ENGINE_F_DYNAMIC_CTRL, ENGINE_R_INVALID_ARGUMENT);
        return 0;
      }
      char* copy = CRYPTO_strdup(dir, source_path, __LINE__);
      // After the push the stack owns the copy and free_text releases it; if the push fails, it is
      // still ours to free.
      if (copy == nullptr || TOLVANE_sk_push(ctx->dirs, copy) <= 0) {
        raise(ENGINE_F_DYNAMIC_CTRL, ERR_R_MALLOC_FAILURE);
        CRYPTO_free(copy, source_path, __LINE__);
        return 0;
      }
      return 1;
    }
    case dynamic_cmd_load:
      return dynamic_load(e, ctx);
    default:
      raise(ENGINE_F_DYNAMIC_CTRL, ENGINE_R_CTRL_COMMAND_NOT_IMPLEMENTED);
      return 0;
  }
}

// Fills a new record with the setters; false when one fails.
bool dynamic_engine_fill(ENGINE* e) {
  // The setters run from left to right and stop at the first failure, after which
  // engine_add_builtin drops the half-filled record.
  return ENGINE_set_id(e, "dynamic") && ENGINE_set_name(e, "Dynamic engine loading support") &&
         ENGINE_set_init_function(e, dynamic_init) && ENGINE_set_finish_function(e, dynamic_finish) &&
         ENGINE_set_ctrl_function(e, dynamic_ctrl) && ENGINE_set_flags(e, ENGINE_FLAGS_BY_ID_COPY) &&
         ENGINE_set_cmd_defns(e, dynamic_cmd_defns);
}

}  // namespace

// Lists a built-in engine made by fill; a duplicate identifier leaves no
// error behind.
void engine_add_builtin(bool (*fill)(ENGINE*)) {
  ENGINE* e = ENGINE_new();
  if (e == nullptr) return;
  if (!fill(e)) {
    ENGINE_free(e);
    return;
  }
  ENGINE_add(e);
  // Gives up the reference from ENGINE_new whether or not the engine was listed; a listed engine
  // is kept by the list's own reference.
  ENGINE_free(e);
  // Empties the thread's whole error queue, including errors raised before this call.
  ERR_clear_error();
}

void engine_load_dynamic_int() { engine_add_builtin(dynamic_engine_fill); }
