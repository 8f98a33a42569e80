// The configuration reader: turns lines of sections, assignments and
// include directives into the value table, resolving quotes, escapes and
// variable references.
#include "crypto/conf/conf_def.h"

#include <cstring>

#include "crypto/conf/conf_local.h"
#include "crypto/dos_errno.h"
#include "crypto/err/err_raise.h"
#include "crypto/file_status.h"
#include "frame/globals.h"
#include "platform/dos.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"

namespace {

constexpr const char source_path[] = "crypto/conf/conf_def";

// One line is read in pieces of at most this many bytes.
constexpr std::size_t piece_size = 512;
// A value may not grow beyond this through variable expansion.
constexpr std::size_t max_value_length = 65536;
// Includes nest at most this deep, so that a chain of files that include
// one another ends with an error instead of exhausting handles or memory.
constexpr int max_include_depth = 8;

void raise(int func, int reason, int line) { err_raise_at(ERR_LIB_CONF, func, reason, source_path, line); }

char escaped(char v) {
  switch (v) {
    case 'r':
      return '\r';
    case 'n':
      return '\n';
    case 'b':
      return '\b';
    case 't':
      return '\t';
    default:
      return v;
  }
}

// Expands the reference at from ("$name", "${name}", "$(name)", each with an
// optional "section::"), appending its value to buf at *to. The running
// length buf->length covers the output so far plus the input still to
// come, so the buffer always holds what remains. Returns the input after
// the reference, or nullptr after raising.
char* expand_reference(const CONF* conf, const char* section, char* from, BUF_MEM* buf, std::size_t* to) {
  char* s = from + 1;
  char close = *s == '{' ? '}' : *s == '(' ? ')' : '\0';
  if (close != '\0') ++s;
  const char* ref_section = section;
  char* name = s;
  char* e = s;
  while (conf_is(conf, *e, CONF_ALNUM)) ++e;
  char* section_end = nullptr;
  if (e[0] == ':' && e[1] == ':') {
    ref_section = name;
    section_end = e;
    *section_end = '\0';
    e += 2;
    name = e;
    while (conf_is(conf, *e, CONF_ALNUM)) ++e;
  }
  char after_name = *e;
  char* name_end = e;
  *name_end = '\0';
  bool closed = close == '\0' || after_name == close;
  const char* value = closed ? conf_get_string(conf, ref_section, name) : nullptr;
  if (section_end != nullptr) *section_end = ':';
  *name_end = after_name;
  if (!closed) {
    raise(CONF_F_STR_COPY, CONF_R_NO_CLOSE_BRACE, 618);
    return nullptr;
  }
  if (close != '\0') ++e;
  if (value == nullptr) {
    raise(CONF_F_STR_COPY, CONF_R_VARIABLE_HAS_NO_VALUE, 638);
    return nullptr;
  }
  std::size_t value_length = std::strlen(value);
  std::size_t reference_length = static_cast<std::size_t>(e - from);
  std::size_t new_length = buf->length - reference_length + value_length;
  if (new_length > max_value_length) {
    raise(CONF_F_STR_COPY, CONF_R_VARIABLE_EXPANSION_TOO_LONG, 643);
    return nullptr;
  }
  if (BUF_MEM_grow_clean(buf, new_length) == 0) {
    raise(CONF_F_STR_COPY, ERR_R_MALLOC_FAILURE, 647);
    return nullptr;
  }
  std::memcpy(buf->data + *to, value, value_length);
  *to += value_length;
  return e;
}

// Value processing: quotes, escapes and references of the text from, in
// the given section (nullptr: only "default" supplies references). The
// result replaces *out.
bool str_copy(const CONF* conf, const char* section, char** out, char* from) {
  BUF_MEM* buf = BUF_MEM_new();
  if (buf == nullptr) return false;
  if (BUF_MEM_grow(buf, std::strlen(from) + 1) == 0) {
    BUF_MEM_free(buf);
    return false;
  }
  std::size_t to = 0;
  for (;;) {
    if (conf_is(conf, *from, CONF_QUOTE)) {
      char q = *from++;
      while (!conf_is_eof(conf, *from) && *from != q) {
        if (conf_is_esc(conf, *from)) {
          ++from;
          if (conf_is_eof(conf, *from)) break;
        }
        buf->data[to++] = *from++;
      }
      if (*from == q) ++from;
    } else if (conf_is(conf, *from, CONF_DQUOTE)) {
      char q = *from++;
      while (!conf_is_eof(conf, *from)) {
        if (*from == q) {
          if (from[1] != q) break;
          ++from;
        }
        buf->data[to++] = *from++;
      }
      if (*from == q) ++from;
    } else if (conf_is_esc(conf, *from)) {
      char v = from[1];
      if (conf_is_eof(conf, v)) break;
      from += 2;
      buf->data[to++] = escaped(v);
    } else if (conf_is_eof(conf, *from)) {
      break;
    } else if (*from == '$') {
      from = expand_reference(conf, section, from, buf, &to);
      if (from == nullptr) {
        BUF_MEM_free(buf);
        return false;
      }
    } else {
      buf->data[to++] = *from++;
    }
  }
  buf->data[to] = '\0';
  CRYPTO_free(*out, source_path, __LINE__);
  *out = buf->data;
  CRYPTO_free(buf, source_path, __LINE__);
  return true;
}

// An input waiting on the include stack, with the path it was opened by
// (nullptr for the caller's BIO).
struct include_frame {
  BIO* bio;
  char* path;
};

// The state of one load.
struct loader {
  CONF* conf;
  BIO* in;                           // the current input
  char* in_path;                     // the path the current input was opened by, or nullptr
  BIO* caller_bio;                   // never freed here
  const char* caller_path;           // the caller's file name, or nullptr
  TOLVANE_STACK* waiting = nullptr;  // of include_frame
  BUF_MEM* buff = nullptr;
  char* section = nullptr;
  CONF_VALUE* sv = nullptr;
  CONF_VALUE* half_built = nullptr;
  char* dir_path = nullptr;
  TOLVANE_DIR_CTX* dir_ctx = nullptr;
  long eline = 0;

  void free_input() {
    if (in != caller_bio) BIO_free(in);
    CRYPTO_free(in_path, source_path, __LINE__);
    in = nullptr;
    in_path = nullptr;
  }
  // Back to the including input; false when none waits.
  bool pop_input() {
    if (TOLVANE_sk_num(waiting) <= 0) return false;
    auto* frame = static_cast<include_frame*>(TOLVANE_sk_pop(waiting));
    free_input();
    in = frame->bio;
    in_path = frame->path;
    CRYPTO_free(frame, source_path, __LINE__);
    return true;
  }
  void end_directory() {
    TOLVANE_DIR_end(&dir_ctx);
    dir_ctx = nullptr;
    CRYPTO_free(dir_path, source_path, __LINE__);
    dir_path = nullptr;
  }
  void release() {
    while (pop_input()) {
    }
    free_input();
    TOLVANE_sk_free(waiting);
    waiting = nullptr;
    if (dir_ctx != nullptr || dir_path != nullptr) end_directory();
    BUF_MEM_free(buff);
    buff = nullptr;
    CRYPTO_free(section, source_path, __LINE__);
    section = nullptr;
  }
  bool being_read(const char* path) const {
    if (caller_path != nullptr && std::strcmp(caller_path, path) == 0) return true;
    if (in_path != nullptr && std::strcmp(in_path, path) == 0) return true;
    for (int i = 0; i < TOLVANE_sk_num(waiting); ++i) {
      auto* frame = static_cast<const include_frame*>(TOLVANE_sk_value(waiting, i));
      if (frame->path != nullptr && std::strcmp(frame->path, path) == 0) return true;
    }
    return false;
  }
};

bool ends_with_nocase(const char* name, std::size_t length, const char* suffix) {
  std::size_t n = std::strlen(suffix);
  if (length <= n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = name[length - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The next readable "*.conf" or "*.cnf" file of the directory, opened; its
// full name goes to *full_name. nullptr (with the iteration ended) when
// none is left.
BIO* get_next_file(const char* path, TOLVANE_DIR_CTX** dir_ctx, char** full_name) {
  const char* entry;
  std::size_t path_length = std::strlen(path);
  while ((entry = TOLVANE_DIR_read(dir_ctx, path)) != nullptr) {
    std::size_t n = std::strlen(entry);
    if (!ends_with_nocase(entry, n, ".conf") && !ends_with_nocase(entry, n, ".cnf")) continue;
    std::size_t size = path_length + n + 2;
    auto* name = static_cast<char*>(CRYPTO_zalloc(size, source_path, __LINE__));
    if (name == nullptr) {
      raise(CONF_F_GET_NEXT_FILE, ERR_R_MALLOC_FAILURE, 740);
      break;
    }
    TOLVANE_strlcpy(name, path, size);
    TOLVANE_strlcat(name, "/", size);
    TOLVANE_strlcat(name, entry, size);
    BIO* bio = BIO_new_file(name, "r");
    if (bio != nullptr) {
      *full_name = name;
      return bio;
    }
    CRYPTO_free(name, source_path, __LINE__);
  }
  TOLVANE_DIR_end(dir_ctx);
  *dir_ctx = nullptr;
  return nullptr;
}

// The path's file status; raises the system error when the path cannot be
// reached.
path_kind file_status_of(const char* path) {
  const file_status status = tolv_file_status(path);
  if (status.kind == path_kind::missing) {
    err_raise_at(ERR_LIB_SYS, SYS_F_STAT, tolv_errno_from_dos(status.dos_error), source_path, 692);
    ERR_add_error_data(1, path);
  }
  return status.kind;
}

// Refuses a path that would read a file already being read, or nest the
// includes too deep.
bool include_allowed(const loader& ld, const char* path) {
  int reason = 0;
  if (ld.being_read(path)) {
    reason = CONF_R_RECURSIVE_INCLUDE;
  } else if (TOLVANE_sk_num(ld.waiting) >= max_include_depth) {
    reason = CONF_R_INCLUDE_NESTING_TOO_DEEP;
  }
  if (reason == 0) return true;
  err_raise(ERR_LIB_CONF, CONF_F_PROCESS_INCLUDE, reason, source_path);
  ERR_add_error_data(1, path);
  return false;
}

// The include directive: reads the named file, or the directory's files,
// at this point. A directive that cannot be followed is passed over; only
// a failure to keep the current input ends the load (false).
bool process_include(loader& ld, const char* psection, char* p) {
  char* path = nullptr;
  if (!str_copy(ld.conf, psection, &path, p)) return false;
  BIO* next = nullptr;
  char* next_path = nullptr;
  path_kind kind = include_allowed(ld, path) ? file_status_of(path) : path_kind::missing;
  if (kind == path_kind::directory) {
    if (ld.dir_ctx != nullptr) {
      raise(CONF_F_PROCESS_INCLUDE, CONF_R_RECURSIVE_DIRECTORY_INCLUDE, 701);
      ERR_add_error_data(1, path);
    } else {
      next = get_next_file(path, &ld.dir_ctx, &next_path);
      if (next != nullptr) {
        ld.dir_path = path;
        path = nullptr;
      }
    }
  } else if (kind == path_kind::file) {
    next = BIO_new_file(path, "r");
    if (next != nullptr) {
      next_path = path;
      path = nullptr;
    }
  }
  CRYPTO_free(path, source_path, __LINE__);
  if (next == nullptr) return true;
  if (ld.waiting == nullptr) ld.waiting = TOLVANE_sk_new_null();
  auto* frame =
      ld.waiting == nullptr
          ? nullptr
          : static_cast<include_frame*>(CRYPTO_malloc(sizeof(include_frame), source_path, __LINE__));
  if (frame == nullptr || !TOLVANE_sk_push(ld.waiting, frame)) {
    raise(CONF_F_DEF_LOAD_BIO, ERR_R_MALLOC_FAILURE, ld.waiting == nullptr ? 392 : 398);
    CRYPTO_free(frame, source_path, __LINE__);
    BIO_free(next);
    CRYPTO_free(next_path, source_path, __LINE__);
    return false;
  }
  frame->bio = ld.in;
  frame->path = ld.in_path;
  ld.in = next;
  ld.in_path = next_path;
  return true;
}

// The directory's next file, or the including input, becomes current;
// false when the load is complete.
bool next_input(loader& ld) {
  if (ld.dir_ctx != nullptr) {
    char* next_path = nullptr;
    BIO* next = get_next_file(ld.dir_path, &ld.dir_ctx, &next_path);
    if (next != nullptr) {
      ld.free_input();
      ld.in = next;
      ld.in_path = next_path;
      return true;
    }
    ld.end_directory();
  }
  return ld.pop_input();
}

// A section header; start points after the "[".
bool read_section_header(loader& ld, char* s) {
  const CONF* conf = ld.conf;
  char* start = eat_ws(conf, s);
  char* ss = start;
  char* end;
  for (;;) {
    end = eat_alpha_numeric(conf, ss);
    char* p = eat_ws(conf, end);
    if (*p == ']') break;
    if (*p == '\0' || ss == p) {
      raise(CONF_F_DEF_LOAD_BIO, CONF_R_MISSING_CLOSE_SQUARE_BRACKET, 338);
      return false;
    }
    ss = p;
  }
  *end = '\0';
  if (!str_copy(conf, nullptr, &ld.section, start)) return false;
  ld.sv = conf_get_section(conf, ld.section);
  if (ld.sv == nullptr) ld.sv = conf_new_section(ld.conf, ld.section);
  if (ld.sv == nullptr) {
    raise(CONF_F_DEF_LOAD_BIO, CONF_R_UNABLE_TO_CREATE_NEW_SECTION, 348);
    return false;
  }
  return true;
}

bool read_assignment(loader& ld, const char* psection, char* pname, char* end, char* p) {
  *end = '\0';
  char* start = eat_ws(ld.conf, p + 1);
  trim_ws(ld.conf, start);
  auto* v = static_cast<CONF_VALUE*>(CRYPTO_malloc(sizeof(CONF_VALUE), source_path, __LINE__));
  if (v == nullptr) {
    raise(CONF_F_DEF_LOAD_BIO, ERR_R_MALLOC_FAILURE, 416);
    return false;
  }
  ld.half_built = v;
  v->section = nullptr;
  v->value = nullptr;
  v->name = CRYPTO_strdup(pname, source_path, __LINE__);
  if (v->name == nullptr) {
    raise(CONF_F_DEF_LOAD_BIO, ERR_R_MALLOC_FAILURE, 422);
    return false;
  }
  if (!str_copy(ld.conf, psection, &v->value, start)) return false;
  CONF_VALUE* target = ld.sv;
  if (std::strcmp(psection, ld.section) != 0) {
    target = conf_get_section(ld.conf, psection);
    if (target == nullptr) target = conf_new_section(ld.conf, psection);
    if (target == nullptr) {
      raise(CONF_F_DEF_LOAD_BIO, CONF_R_UNABLE_TO_CREATE_NEW_SECTION, 434);
      return false;
    }
  }
  if (conf_add_string(ld.conf, target, v) == 0) {
    raise(CONF_F_DEF_LOAD_BIO, ERR_R_MALLOC_FAILURE, 440);
    return false;
  }
  ld.half_built = nullptr;
  return true;
}

// One logical line, comments removed.
bool read_line(loader& ld, char* buf) {
  const CONF* conf = ld.conf;
  char* s = eat_ws(conf, buf);
  if (conf_is_eof(conf, *s)) return true;
  if (*s == '[') return read_section_header(ld, s + 1);
  char* pname = s;
  char* end = eat_alpha_numeric(conf, s);
  const char* psection = ld.section;
  if (end[0] == ':' && end[1] == ':') {
    *end = '\0';
    end += 2;
    psection = pname;
    pname = end;
    end = eat_alpha_numeric(conf, end);
  }
  char* p = eat_ws(conf, end);
  // An include: a name beginning with ".include" followed by blanks or "=".
  if (std::strncmp(pname, ".include", 8) == 0 && (p != end || *p == '=')) {
    trim_ws(conf, p);
    if (*p == '=') p = eat_ws(conf, p + 1);
    return process_include(ld, psection, p);
  }
  if (*p != '=') {
    raise(CONF_F_DEF_LOAD_BIO, CONF_R_MISSING_EQUAL_SIGN, 407);
    return false;
  }
  return read_assignment(ld, psection, pname, end, p);
}

bool start_load(loader& ld) {
  ld.buff = BUF_MEM_new();
  if (ld.buff == nullptr) {
    raise(CONF_F_DEF_LOAD_BIO, ERR_R_BUF_LIB, 203);
    return false;
  }
  ld.section = CRYPTO_strdup("default", source_path, __LINE__);
  if (ld.section == nullptr) {
    raise(CONF_F_DEF_LOAD_BIO, ERR_R_MALLOC_FAILURE, 209);
    return false;
  }
  if (conf_new_data(ld.conf) == 0) {
    raise(CONF_F_DEF_LOAD_BIO, ERR_R_MALLOC_FAILURE, 214);
    return false;
  }
  ld.sv = conf_new_section(ld.conf, ld.section);
  if (ld.sv == nullptr) {
    raise(CONF_F_DEF_LOAD_BIO, CONF_R_UNABLE_TO_CREATE_NEW_SECTION, 220);
    return false;
  }
  return true;
}

// Reads until the last input ends.
bool read_all(loader& ld) {
  const CONF* conf = ld.conf;
  std::size_t bufnum = 0;
  bool again = false;
  bool first_read = true;
  for (;;) {
    if (BUF_MEM_grow(ld.buff, bufnum + piece_size) == 0) {
      raise(CONF_F_DEF_LOAD_BIO, ERR_R_BUF_LIB, 228);
      return false;
    }
    char* p = ld.buff->data + bufnum;
    *p = '\0';
    BIO_gets(ld.in, p, static_cast<int>(piece_size - 1));
    p[piece_size - 1] = '\0';
    std::size_t ii = std::strlen(p);
    std::size_t i = ii;
    if (first_read) {
      first_read = false;
      if (i >= 3 && static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB &&
          static_cast<unsigned char>(p[2]) == 0xBF) {
        std::memmove(p, p + 3, i - 3 + 1);
        ii = i = i - 3;
      }
    }
    if (i == 0 && !again) {
      if (!next_input(ld)) return true;
      continue;
    }
    again = false;
    while (i > 0 && (p[i - 1] == '\r' || p[i - 1] == '\n')) --i;
    if (ii != 0 && i == ii) {
      again = true;
    } else {
      p[i] = '\0';
      ++ld.eline;
    }
    bufnum += i;
    char* data = ld.buff->data;
    if (bufnum >= 1 && conf_is_esc(conf, data[bufnum - 1]) &&
        (bufnum == 1 || !conf_is_esc(conf, data[bufnum - 2]))) {
      --bufnum;
      again = true;
    }
    if (again) continue;
    bufnum = 0;
    clear_comments(conf, data);
    if (!read_line(ld, data)) return false;
  }
}

// The load of the caller's input, read from the file of that name when
// one is given.
int load_input(CONF* conf, BIO* in, const char* name, long* line) {
  TOLVANE_LHASH* table_before = conf->data;
  loader ld{};
  ld.conf = conf;
  ld.in = in;
  ld.caller_bio = in;
  ld.caller_path = name;
  if (start_load(ld) && read_all(ld)) {
    ld.release();
    return 1;
  }
  ld.release();
  if (line != nullptr) *line = ld.eline;
  char number[24];
  BIO_snprintf(number, sizeof(number), "%ld", ld.eline);
  ERR_add_error_data(2, "line ", number);
  if (table_before == nullptr) conf_free_data(conf);
  if (ld.half_built != nullptr) {
    CRYPTO_free(ld.half_built->name, source_path, __LINE__);
    CRYPTO_free(ld.half_built->value, source_path, __LINE__);
    CRYPTO_free(ld.half_built, source_path, __LINE__);
  }
  return 0;
}

}  // namespace

int def_load_bio(CONF* conf, BIO* in, long* line) { return load_input(conf, in, nullptr, line); }

int def_load(CONF* conf, const char* name, long* line) {
  BIO* in = BIO_new_file(name, "rb");
  if (in == nullptr) {
    if (ERR_GET_REASON(ERR_peek_last_error()) == BIO_R_NO_SUCH_FILE) {
      raise(CONF_F_DEF_LOAD, CONF_R_NO_SUCH_FILE, 168);
    } else {
      raise(CONF_F_DEF_LOAD, ERR_R_SYS_LIB, 170);
    }
    return 0;
  }
  int ret = load_input(conf, in, name, line);
  BIO_free(in);
  return ret;
}
