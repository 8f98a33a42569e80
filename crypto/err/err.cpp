// The per-task error queue: a ring of 16 slots that holds up to 15 errors,
// kept in a thread-local value of the opener.
#include <cstdarg>
#include <cstdint>

#include "crypto/err/err_local.h"
#include "crypto/err/errno_preserver.h"
#include "crypto/init_steps.h"
#include "frame/arglist.h"
#include "frame/arglist_operations.h"
#include "frame/opener_data.h"

namespace {

// Records errors for each task and hands them back from the oldest or the newest end. The slots
// after bottom, up to and including top, hold the errors; the slot at bottom holds no live entry,
// so bottom == top means an empty queue. Raising advances top, and reading with removal advances
// bottom. The queue comes from get_state, which makes it on first use and answers null when it
// cannot be made or is still being made; callers then give up without raising anything.
constexpr const char* source_path = "crypto/err/err";

OPENER_GLOBAL(CRYPTO_ONCE, err_init_once, 0);
OPENER_GLOBAL(int, err_init_result, 0);
OPENER_GLOBAL(int, err_thread_local_made, 0);
OPENER_GLOBAL(CRYPTO_THREAD_LOCAL, err_thread_local, 0);

// The task's value while its queue is being made further up its call chain.
ERR_STATE* const busy_marker = reinterpret_cast<ERR_STATE*>(UINTPTR_MAX);

// No destructor is given for the thread-local value, so a task's finished queue is freed by
// err_delete_thread_state and not by the thread's end alone.
void err_do_init() {
  *err_thread_local_made = 1;
  *err_init_result = CRYPTO_THREAD_init_local(&*err_thread_local, nullptr);
}

// The steps wrap round the ring: previous(0) is 15 and following(15) is 0.
int previous(int i) { return i > 0 ? i - 1 : ERR_NUM_ERRORS - 1; }
int following(int i) { return (i + 1) % ERR_NUM_ERRORS; }

void clear_slot(ERR_STATE* es, int i) {
  err_clear_data(es, i);
  es->err_flags[i] = 0;
  es->err_buffer[i] = 0;
  es->err_file[i] = nullptr;
  es->err_line[i] = -1;
}

void free_state(ERR_STATE* es) {
  for (int i = 0; i < ERR_NUM_ERRORS; ++i) err_clear_data(es, i);
  CRYPTO_free(es, source_path, __LINE__);
}

ERR_STATE* make_state() {
  // The marker goes in before anything that may raise an error. Such an error comes back to
  // get_state, meets the marker and is dropped; without it the making of the queue would recurse.
  if (!CRYPTO_THREAD_set_local(&*err_thread_local, busy_marker)) return nullptr;
  auto* es = static_cast<ERR_STATE*>(CRYPTO_zalloc(sizeof(ERR_STATE), source_path, __LINE__));
  if (es == nullptr) {
    // Back to null, because a marker left behind would keep this task from recording errors from
    // then on.
    CRYPTO_THREAD_set_local(&*err_thread_local, nullptr);
    return nullptr;
  }
  if (!tolv_init_thread_start(TOLVANE_INIT_THREAD_ERR_STATE) ||
      !CRYPTO_THREAD_set_local(&*err_thread_local, es)) {
    free_state(es);
    CRYPTO_THREAD_set_local(&*err_thread_local, nullptr);
    return nullptr;
  }
  // The first queue of an opener brings in every library's texts.
  TOLVANE_init_crypto(TOLVANE_INIT_LOAD_CRYPTO_STRINGS, nullptr);
  // The queue was stored before the texts were loaded, so errors raised by that load are recorded.
  // A failed load does not matter to the result.
  return es;
}

ERR_STATE* get_state() {
  if (!TOLVANE_init_crypto(TOLVANE_INIT_BASE_ONLY, nullptr)) return nullptr;
  CRYPTO_THREAD_run_once(&*err_init_once, err_do_init);
  // The run-once callback returns nothing, so its outcome is kept here. It is not run again: after
  // a failure each later call gets null.
  if (!*err_init_result) return nullptr;
  auto* es = static_cast<ERR_STATE*>(CRYPTO_THREAD_get_local(&*err_thread_local));
  if (es == busy_marker) return nullptr;
  if (es == nullptr) es = make_state();
  return es;
}

// Entries marked for clearing go at the next get or peek, from either end.
void discard_cleared(ERR_STATE* es) {
  // With bottom 0, top 3 and slots 1 and 3 marked, top falls to 2, bottom rises to 1, and slot 2
  // is left. A marked entry between two unmarked ones stays until it reaches an end.
  while (es->bottom != es->top) {
    if (es->err_flags[es->top] & ERR_FLAG_CLEAR) {
      clear_slot(es, es->top);
      es->top = previous(es->top);
      continue;
    }
    int oldest = following(es->bottom);
    if (es->err_flags[oldest] & ERR_FLAG_CLEAR) {
      es->bottom = oldest;
      clear_slot(es, oldest);
      continue;
    }
    break;
  }
}

enum class entry { oldest, newest };

unsigned long get_error_values(bool remove, entry which, const char** file, int* line,
                               const char** data, int* flags) {
  errno_preserver keep_errno;
  ERR_STATE* es = get_state();
  if (es == nullptr) return 0;
  discard_cleared(es);
  if (es->bottom == es->top) return 0;

  int i = which == entry::newest ? es->top : following(es->bottom);
  unsigned long code = es->err_buffer[i];
  if (remove) {
    // Slot i becomes the new bottom. Removal is asked only together with the oldest entry; with
    // the newest, this line would drop the whole queue.
    es->bottom = i;
    es->err_buffer[i] = 0;
  }
  // The two are filled only as a pair: passing one of them without the other leaves it untouched.
  if (file != nullptr && line != nullptr) {
    if (es->err_file[i] == nullptr) {
      *file = "NA";
      *line = 0;
    } else {
      *file = es->err_file[i];
      *line = es->err_line[i];
    }
  }
  // The text handed out still belongs to the slot, even after removal. The caller must not free it
  // and may use it only until the slot is cleared or reused or the queue is freed. When data is
  // not wanted, a removal releases the text at once.
  if (data != nullptr) {
    if (es->err_data[i] == nullptr) {
      *data = "";
      if (flags != nullptr) *flags = 0;
    } else {
      *data = es->err_data[i];
      if (flags != nullptr) *flags = es->err_data_flags[i];
    }
  } else if (remove) {
    err_clear_data(es, i);
  }
  return code;
}

// Attaches to the newest entry, so it has to follow the raise it belongs to, with no other error
// raised in between.
void set_error_data(ERR_STATE* es, char* data, int flags) {
  err_clear_data(es, es->top);
  es->err_data[es->top] = data;
  es->err_data_flags[es->top] = flags;
}

}  // namespace

// Only text flagged ERR_TXT_MALLOCED belongs to the queue and is freed; other text is left to its
// owner.
void err_clear_data(ERR_STATE* es, int i) {
  if (es->err_data_flags[i] & ERR_TXT_MALLOCED) {
    CRYPTO_free(es->err_data[i], source_path, __LINE__);
    es->err_data[i] = nullptr;
  }
  es->err_data_flags[i] = 0;
}

extern "C" ERR_STATE* ERR_get_state(void) {
  errno_preserver keep_errno;
  return get_state();
}

extern "C" void ERR_put_error(int lib, int func, int reason, const char* file, int line) {
  errno_preserver keep_errno;
  unsigned long code = ERR_PACK(lib, func, reason);
  ERR_STATE* es = get_state();
  if (es == nullptr) return;
  es->top = following(es->top);
  // A full ring gives up its oldest error. With bottom 0 and top 15, top wraps to 0 and bottom
  // moves to 1, so slots 2 to 15 and 0 hold the 15 errors.
  if (es->top == es->bottom) es->bottom = following(es->bottom);
  es->err_flags[es->top] = 0;
  es->err_buffer[es->top] = code;
  es->err_file[es->top] = file;
  es->err_line[es->top] = line;
  // A reused slot may still own the text of an earlier error. Freeing it ends the life of a
  // pointer that ERR_get_error_line_data handed out.
  err_clear_data(es, es->top);
}

extern "C" unsigned long ERR_get_error(void) {
  return get_error_values(true, entry::oldest, nullptr, nullptr, nullptr, nullptr);
}

extern "C" unsigned long ERR_get_error_line(const char** file, int* line) {
  return get_error_values(true, entry::oldest, file, line, nullptr, nullptr);
}

extern "C" unsigned long ERR_get_error_line_data(const char** file, int* line, const char** data,
                                                 int* flags) {
  return get_error_values(true, entry::oldest, file, line, data, flags);
}

extern "C" unsigned long ERR_peek_error(void) {
  return get_error_values(false, entry::oldest, nullptr, nullptr, nullptr, nullptr);
}

extern "C" unsigned long ERR_peek_error_line(const char** file, int* line) {
  return get_error_values(false, entry::oldest, file, line, nullptr, nullptr);
}

extern "C" unsigned long ERR_peek_error_line_data(const char** file, int* line,
                                                  const char** data, int* flags) {
  return get_error_values(false, entry::oldest, file, line, data, flags);
}

extern "C" unsigned long ERR_peek_last_error(void) {
  return get_error_values(false, entry::newest, nullptr, nullptr, nullptr, nullptr);
}

extern "C" unsigned long ERR_peek_last_error_line(const char** file, int* line) {
  return get_error_values(false, entry::newest, file, line, nullptr, nullptr);
}

extern "C" unsigned long ERR_peek_last_error_line_data(const char** file, int* line,
                                                       const char** data, int* flags) {
  return get_error_values(false, entry::newest, file, line, data, flags);
}

extern "C" void ERR_clear_error(void) {
  errno_preserver keep_errno;
  ERR_STATE* es = get_state();
  if (es == nullptr) return;
  for (int i = 0; i < ERR_NUM_ERRORS; ++i) clear_slot(es, i);
  es->top = es->bottom = 0;
}

extern "C" int ERR_set_mark(void) {
  errno_preserver keep_errno;
  ERR_STATE* es = get_state();
  // An empty queue has no entry to carry a mark. A later ERR_pop_to_mark then removes all that was
  // raised since, which gives the same empty queue.
  if (es == nullptr || es->bottom == es->top) return 0;
  // The mark is one bit, not a count: two marks on the same entry are undone by a single pop.
  es->err_flags[es->top] |= ERR_FLAG_MARK;
  return 1;
}

// Drops the errors newer than the last mark and keeps the marked entry: A (marked), B, C becomes
// A, unmarked. Without a mark the queue is emptied and 0 returned, which also happens when so many
// errors followed that the marked entry fell out of the ring.
extern "C" int ERR_pop_to_mark(void) {
  errno_preserver keep_errno;
  ERR_STATE* es = get_state();
  if (es == nullptr) return 0;
  while (es->bottom != es->top && !(es->err_flags[es->top] & ERR_FLAG_MARK)) {
    clear_slot(es, es->top);
    es->top = previous(es->top);
  }
  if (es->bottom == es->top) return 0;
  es->err_flags[es->top] &= ~ERR_FLAG_MARK;
  return 1;
}

extern "C" int ERR_clear_last_mark(void) {
  errno_preserver keep_errno;
  ERR_STATE* es = get_state();
  if (es == nullptr) return 0;
  // Searches from the newest entry down and takes off only the mark; the errors stay.
  for (int i = es->top; i != es->bottom; i = previous(i)) {
    if (es->err_flags[i] & ERR_FLAG_MARK) {
      es->err_flags[i] &= ~ERR_FLAG_MARK;
      return 1;
    }
  }
  return 0;
}

// Marks the newest entry for clearing when flag is non-zero, with the same
// store either way, so that whether an error was raised does not show in
// the caller's timing.
void err_clear_last_constant_time(int flag) {
  errno_preserver keep_errno;
  ERR_STATE* es = get_state();
  if (es == nullptr) return;
  auto x = static_cast<unsigned int>(flag);
  // For 4, 0u - x is 0xFFFFFFFC, the top bit of the OR shifts down to 1, and 0u - 1 gives all
  // ones. For 0 each step stays 0.
  unsigned int all_ones_if_set = 0u - ((x | (0u - x)) >> 31);
  // On an empty queue the flag lands in the bottom slot, which the scans do not read;
  // ERR_put_error resets it when the slot is next taken.
  es->err_flags[es->top] |= static_cast<int>(all_ones_if_set & ERR_FLAG_CLEAR);
}

extern "C" void ERR_set_error_data(char* data, int flags) {
  errno_preserver keep_errno;
  ERR_STATE* es = get_state();
  if (es == nullptr) return;
  set_error_data(es, data, flags);
}

// Takes over text in either case: it is freed here when there is no queue, otherwise with its
// slot. It must come from the CRYPTO_malloc family, and the caller must not use it afterwards.
void err_attach_owned_text(char* text) {
  ERR_STATE* es = get_state();
  if (es == nullptr) {
    CRYPTO_free(text, source_path, __LINE__);
    return;
  }
  set_error_data(es, text, ERR_TXT_MALLOCED | ERR_TXT_STRING);
}

extern "C" void ERR_add_error_vdata_arglist(int count, ArgListRecord* args) {
  errno_preserver keep_errno;
  err_add_error_texts(
      count, [args] { return static_cast<const char*>(frame::arglist_next_pointer(args)); });
}

// Each variable argument must be a char pointer, and count must not exceed their number, since the
// list carries neither length nor types.
extern "C" void ERR_add_error_data(int count, ...) {
  ArgListRecord args{};
  args.mode = ARGLIST_NATIVE;
  va_start(args.list.native, count);
  ERR_add_error_vdata_arglist(count, &args);
  va_end(args.list.native);
}

void err_delete_thread_state() {
  errno_preserver keep_errno;
  // Without this check the look-up could use a thread-local key that err_do_init has not made yet.
  if (!*err_thread_local_made) return;
  auto* es = static_cast<ERR_STATE*>(CRYPTO_THREAD_get_local(&*err_thread_local));
  if (es == nullptr || es == busy_marker) return;
  // Detached before it is freed, so that nothing reached from the freeing finds the old queue
  // through get_state.
  CRYPTO_THREAD_set_local(&*err_thread_local, nullptr);
  free_state(es);
}

// Frees no task's queue: err_delete_thread_state needs the key and so has to run earlier.
void err_cleanup() {
  if (*err_thread_local_made) CRYPTO_THREAD_cleanup_local(&*err_thread_local);
  err_strings_cleanup();
}
