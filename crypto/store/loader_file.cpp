// The "file" loader: a file's PEM blocks or DER objects, one object per
// load, or a directory's entries as names.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "crypto/asn1/asn1_local.h"
#include "crypto/ctype.h"
#include "crypto/dos_errno.h"
#include "crypto/file_status.h"
#include "crypto/store/loader_file_local.h"
#include "crypto/strerror.h"
#include "frame/arglist.h"
#include "frame/callback.h"
#include "frame/opener_data.h"
#include "tolvane/pem.h"

namespace {

STORE_RAISER("crypto/store/loader_file")

constexpr int is_raw = 0;
constexpr int is_pem = 1;
constexpr int is_dir = 2;
constexpr unsigned int file_flag_secmem = 0x1;
// One byte of this is kept for the terminator, so at most 4095 bytes are examined.
constexpr size_t peek_size = 4096;
// A header longer than this holds the encryption lines.
constexpr size_t plain_header_limit = 10;

}  // namespace

// The state of one open URI, created by file_open and released by file_close. The type decides
// which union member is live, so it must be checked before either is touched. The zero-filled
// allocation is a valid start: raw type, no pending decoder, no search name and no expected type.
struct tolv_store_loader_ctx_st {
  int type;
  // Failures so far; file_error reports whether it is above zero. file_load resets it before each
  // load from a file, but not for a directory.
  int errcnt;
  unsigned int flags;
  union {
    struct {
      BIO* file;
      // Set while a repeatable decoder may still hold objects from the last blob; load_from_file
      // drains it before reading on.
      const FILE_HANDLER* last_handler;
      void* last_handler_ctx;
    } file;
    struct {
      TOLVANE_DIR_CTX* ctx;
      int end_reached;
      char* uri;
      // Eight hex digits and the terminator. An empty string means that no search was set and that
      // names are not filtered by hash.
      char search_name[9];
      // The entry read ahead and not yet handed out. Null means the end when end_reached is set,
      // otherwise a failure described by last_errno.
      const char* last_entry;
      int last_errno;
    } dir;
  } _;
  int expected_type;
};

namespace {

void raise_system(int func, int number) {
  char text[256];
  // The error is raised before the text is added, because the text is attached to the latest
  // error.
  raise(func, ERR_R_SYS_LIB);
  if (tolvane_strerror_r(number, text, sizeof text)) ERR_add_error_data(1, text);
}

void destroy_pending(TOLV_STORE_LOADER_CTX* ctx) {
  if (ctx->_.file.last_handler != nullptr && ctx->_.file.last_handler->destroy_ctx != nullptr) {
    ctx->_.file.last_handler->destroy_ctx(&ctx->_.file.last_handler_ctx);
  }
  // Clearing both fields makes a second call harmless, so this can run when a decoder is drained
  // and again when the context is freed.
  ctx->_.file.last_handler = nullptr;
  ctx->_.file.last_handler_ctx = nullptr;
}

// Frees what the context owns except the BIO chain and the directory handle, which file_close
// releases first.
void free_context(TOLV_STORE_LOADER_CTX* ctx) {
  if (ctx == nullptr) return;
  // The two union members overlap, so running destroy_pending on a directory context would read
  // its fields as a decoder.
  if (ctx->type == is_dir) {
    CRYPTO_free(ctx->_.dir.uri, source_path, __LINE__);
  } else {
    destroy_pending(ctx);
  }
  CRYPTO_free(ctx, source_path, __LINE__);
}

// The read-ahead of a directory's next entry.
void read_dir_entry(TOLV_STORE_LOADER_CTX* ctx, const char* path) {
  // A null entry can mean the end or a failure, and errno tells them apart. It must be zeroed
  // first, or an old value would turn a normal end into an error.
  errno = 0;
  ctx->_.dir.last_entry = TOLVANE_DIR_read(&ctx->_.dir.ctx, path);
  ctx->_.dir.last_errno = errno;
  if (ctx->_.dir.last_entry == nullptr && ctx->_.dir.last_errno == 0) ctx->_.dir.end_reached = 1;
}

struct candidate {
  const char* path;
  bool must_be_absolute;
};

// The paths a URI may name: the URI itself, then a "file:" URI's path.
int candidates_of(const char* uri, candidate out[2]) {
  // Fills out and returns how many entries are valid. "file:/etc/x" gives two: the whole string as
  // a plain file name, then "/etc/x". Zero means an error has been raised.
  int count = 0;
  out[count++] = {uri, false};
  // The length is tested first so that the five-character view stays inside the string.
  if (std::strlen(uri) < 5 || !tolv_equal_ignoring_case(std::string_view(uri, 5), "file:")) return count;
  const char* p = uri + 5;
  if (std::strncmp(p, "//", 2) != 0) {
    out[count++] = {p, true};
    return count;
  }
  p += 2;
  if (std::strlen(p) >= 10 && tolv_equal_ignoring_case(std::string_view(p, 10), "localhost/")) {
    p += 9;
  } else if (*p != '/') {
    raise(TOLV_STORE_F_FILE_OPEN, TOLV_STORE_R_URI_AUTHORITY_UNSUPPORTED);
    return 0;
  }
  // Overwrites the first candidate, so a URI with an authority is not also tried as a literal file
  // name.
  out[0] = {p, true};
  return 1;
}

TOLV_STORE_LOADER_CTX* file_open(const TOLV_STORE_LOADER*, const char* uri, const UI_METHOD*, void*) {
  candidate candidates[2];
  const int count = candidates_of(uri, candidates);
  const char* path = nullptr;
  path_kind kind = path_kind::missing;
  // The first candidate that exists wins. Each missing one leaves an error behind, so if none
  // exists the caller sees why; once one is found those errors are cleared.
  for (int i = 0; i < count && path == nullptr; ++i) {
    // A relative path after "file:" ends the open at once.
    if (candidates[i].must_be_absolute && candidates[i].path[0] != '/') {
      raise(TOLV_STORE_F_FILE_OPEN, TOLV_STORE_R_PATH_MUST_BE_ABSOLUTE);
      ERR_add_error_data(1, candidates[i].path);
      return nullptr;
    }
    const file_status status = tolv_file_status(candidates[i].path);
    if (status.kind == path_kind::missing) {
      err_raise_at(ERR_LIB_SYS, SYS_F_STAT, tolv_errno_from_dos(status.dos_error), source_path, __LINE__);
      ERR_add_error_data(1, candidates[i].path);
      continue;
    }
    path = candidates[i].path;
    kind = status.kind;
  }
  if (path == nullptr) return nullptr;
  ERR_clear_error();
  auto* ctx = static_cast<TOLV_STORE_LOADER_CTX*>(CRYPTO_zalloc(sizeof(TOLV_STORE_LOADER_CTX), source_path, __LINE__));
  if (ctx == nullptr) {
    raise(TOLV_STORE_F_FILE_OPEN, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  if (kind == path_kind::directory) {
    ctx->type = is_dir;
    // Keeps the URI as the caller gave it, not the path taken from it, because the names handed
    // out later are built on it: "file:/certs" yields "file:/certs/a.pem".
    ctx->_.dir.uri = CRYPTO_strdup(uri, source_path, __LINE__);
    if (ctx->_.dir.uri == nullptr) {
      raise(TOLV_STORE_F_FILE_OPEN, ERR_R_MALLOC_FAILURE);
      free_context(ctx);
      return nullptr;
    }
    // Reading one entry ahead lets file_eof answer before the first load; an empty directory is at
    // its end straight away.
    read_dir_entry(ctx, path);
    if (ctx->_.dir.last_entry == nullptr && ctx->_.dir.last_errno != 0) {
      raise_system(TOLV_STORE_F_FILE_OPEN, ctx->_.dir.last_errno);
      free_context(ctx);
      return nullptr;
    }
    return ctx;
  }
  BIO* buffer = BIO_new(BIO_f_buffer());
  BIO* file = BIO_new_file(path, "rb");
  if (buffer == nullptr || file == nullptr) {
    BIO_free(buffer);
    BIO_free(file);
    free_context(ctx);
    return nullptr;
  }
  // The chain's head is the buffer, which is what makes peeking possible. Both BIOs are released
  // together through this pointer by BIO_free_all.
  ctx->_.file.file = BIO_push(buffer, file);
  char peeked[peek_size] = {};
  // Peeking leaves the bytes in the buffer, so the first load still starts at the beginning of the
  // file. If nothing can be peeked, the type stays is_raw.
  if (BIO_ctrl(ctx->_.file.file, BIO_CTRL_PEEK, sizeof peeked - 1, peeked) > 0) {
    peeked[sizeof peeked - 1] = '\0';
    // The marker may stand anywhere in the peeked text, so leading comments are fine. The view
    // ends at the first zero byte, and a marker beyond it does not count.
    ctx->type = std::string_view(peeked).find("-----BEGIN ") != std::string_view::npos ? is_pem : is_raw;
  }
  return ctx;
}

int file_ctrl(TOLV_STORE_LOADER_CTX* ctx, int cmd, ArgListRecord* args) {
  // Other commands are accepted and ignored.
  if (cmd != TOLV_STORE_C_USE_SECMEM) return 1;
  // The argument is a pointer to an int, not the int itself, and it must point to 0 or 1.
  const int* use_secmem = static_cast<const int*>(frame::arglist_next_pointer(args));
  if (use_secmem == nullptr || (*use_secmem != 0 && *use_secmem != 1)) {
    raise(TOLV_STORE_F_FILE_CTRL, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  if (*use_secmem) {
    // read_pem picks the allocator by this flag and release picks the matching free, so it must
    // not change between the two. Both run within one load, so changing it between loads is fine.
    ctx->flags |= file_flag_secmem;
  } else {
    ctx->flags &= ~file_flag_secmem;
  }
  return 1;
}

int file_expect(TOLV_STORE_LOADER_CTX* ctx, int expected) {
  // Zero accepts every type. Otherwise load_from_file drops objects of other types, and
  // matches_search rules out names that cannot fit.
  ctx->expected_type = expected;
  return 1;
}

int file_find(TOLV_STORE_LOADER_CTX* ctx, const TOLV_STORE_SEARCH* search) {
  if (TOLV_STORE_SEARCH_get_type(search) != TOLV_STORE_SEARCH_BY_NAME) {
    if (ctx != nullptr) raise(TOLV_STORE_F_FILE_FIND, TOLV_STORE_R_UNSUPPORTED_SEARCH_TYPE);
    return 0;
  }
  // A null context asks merely whether the search type is supported. That is also why the error
  // above is raised just when there is a context.
  if (ctx == nullptr) return 1;
  if (ctx->type != is_dir) {
    raise(TOLV_STORE_F_FILE_FIND, TOLV_STORE_R_SEARCH_ONLY_SUPPORTED_FOR_DIRECTORIES);
    return 0;
  }
  const unsigned long hash = X509_NAME_hash(TOLV_STORE_SEARCH_get0_name(search));
  // A hash of 0x1a2b is stored as "00001a2b". The mask keeps 32 bits where unsigned long is wider,
  // so the text always fits the nine bytes.
  std::snprintf(ctx->_.dir.search_name, sizeof ctx->_.dir.search_name, "%08lx", hash & 0xffffffffUL);
  return 1;
}

// The object's decoding by the decoders in turn; an embedded object is
// decoded again in its new form.
struct decoded {
  TOLV_STORE_INFO* info;
  // How many decoders' matches were counted. One with a null info means the object was recognised
  // but could not be decoded.
  int matchcount;
};

// Runs each decoder over the blob and repeats with the new blob when the result is an embedded
// object. An encrypted PKCS#8 key takes two passes: the first yields the decrypted "PRIVATE KEY"
// blob, the second the key.
decoded file_load_try_decode(TOLV_STORE_LOADER_CTX* ctx, const char* pem_name, const char* pem_header,
                             const unsigned char* blob, size_t len, const UI_METHOD* ui_method, void* ui_data) {
  char* embedded_name = nullptr;
  BUF_MEM* embedded_blob = nullptr;
  decoded result{nullptr, 0};
  for (;;) {
    const FILE_HANDLER* match = nullptr;
    void* kept_ctx = nullptr;
    // Counts start afresh on each pass, so the caller sees the matches for the final form alone.
    result = {nullptr, 0};
    // The loop goes on after a match, because a second match is what reveals ambiguous content.
    for (int i = 0; i < file_handler_count; ++i) {
      const FILE_HANDLER* handler = file_handlers[i];
      void* handler_ctx = nullptr;
      int count = 0;
      TOLV_STORE_INFO* info =
          handler->try_decode(pem_name, pem_header, blob, len, &handler_ctx, &count, ui_method, ui_data);
      if (count <= 0) continue;
      // One decoder context is kept at a time; the earlier match's is destroyed before it is
      // replaced.
      if (match != nullptr && match->destroy_ctx != nullptr && kept_ctx != nullptr) match->destroy_ctx(&kept_ctx);
      match = handler;
      kept_ctx = handler_ctx;
      result.matchcount += count;
      // From the second match on no object is kept, and the caller is left with a null info and a
      // count above one. A single decoder can cause this by reporting several matches itself.
      if (result.matchcount > 1) {
        TOLV_STORE_INFO_free(result.info);
        TOLV_STORE_INFO_free(info);
        result.info = nullptr;
      } else if (result.info == nullptr) {
        result.info = info;
      }
    }
    // A sole repeatable match hands its context to the loader for the next loads. In other cases
    // nobody will resume it, so it is destroyed here.
    if (result.matchcount == 1 && match->repeatable) {
      ctx->_.file.last_handler = match;
      ctx->_.file.last_handler_ctx = kept_ctx;
    } else if (match != nullptr && match->destroy_ctx != nullptr && kept_ctx != nullptr) {
      match->destroy_ctx(&kept_ctx);
    }
    if (result.info == nullptr || TOLV_STORE_INFO_get_type(result.info) != TOLV_STORE_INFO_EMBEDDED) break;
    // Decode the embedded object instead; the previous one goes after.
    char* previous_name = embedded_name;
    BUF_MEM* previous_blob = embedded_blob;
    embedded_name = result.info->_.embedded.pem_name;
    embedded_blob = result.info->_.embedded.blob;
    // Frees the info record alone: its name and blob now belong to the local variables.
    CRYPTO_free(result.info, source_path, __LINE__);
    result.info = nullptr;
    // The old name and blob could not go earlier, since the decoders were reading them during the
    // pass that just ended.
    CRYPTO_free(previous_name, source_path, __LINE__);
    BUF_MEM_free(previous_blob);
    pem_name = embedded_name;
    blob = reinterpret_cast<const unsigned char*>(embedded_blob->data);
    len = embedded_blob->length;
  }
  CRYPTO_free(embedded_name, source_path, __LINE__);
  BUF_MEM_free(embedded_blob);
  return result;
}

// One object read from the file: a PEM block (decrypted when its header
// says so) or a DER object.
struct object {
  char* pem_name = nullptr;
  char* pem_header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  // When set, it owns the bytes that data points into, so data must not be freed separately.
  BUF_MEM* raw = nullptr;
};

// May return false with some fields of o already filled, so the caller releases o on both
// outcomes.
bool read_pem(TOLV_STORE_LOADER_CTX* ctx, object& o, const UI_METHOD* ui_method, void* ui_data) {
  const bool secure = (ctx->flags & file_flag_secmem) != 0;
  const int read = secure ? PEM_read_bio_ex(ctx->_.file.file, &o.pem_name, &o.pem_header, &o.data, &o.len,
                                          PEM_FLAG_SECURE | PEM_FLAG_COMPATIBLE)
                          : PEM_read_bio(ctx->_.file.file, &o.pem_name, &o.pem_header, &o.data, &o.len);
  if (read <= 0) return false;
  if (std::strlen(o.pem_header) <= plain_header_limit) return true;
  EVP_CIPHER_INFO cipher{};
  pem_pass_data pass_data{ui_method, ui_data, "PEM"};
  // The block is decrypted in place, and o.len is updated to the length of the plain data.
  return PEM_get_EVP_CIPHER_INFO(o.pem_header, &cipher) &&
         PEM_do_header(&cipher, o.data, &o.len, file_get_pem_pass, &pass_data);
}

bool read_raw(TOLV_STORE_LOADER_CTX* ctx, object& o) {
  // Reads one DER object and leaves what follows for the next load. The PEM name stays null, which
  // tells the decoders to judge by content.
  const int length = asn1_d2i_read_bio(ctx->_.file.file, &o.raw);
  if (length < 0) return false;
  o.data = reinterpret_cast<unsigned char*>(o.raw->data);
  o.len = length;
  return true;
}

void release(TOLV_STORE_LOADER_CTX* ctx, object& o) {
  if (o.raw != nullptr) {
    BUF_MEM_free(o.raw);
  } else if (ctx->flags & file_flag_secmem) {
    CRYPTO_secure_clear_free(o.pem_name, o.pem_name != nullptr ? std::strlen(o.pem_name) : 0, source_path, __LINE__);
    CRYPTO_secure_clear_free(o.pem_header, o.pem_header != nullptr ? std::strlen(o.pem_header) : 0, source_path,
                             __LINE__);
    CRYPTO_secure_clear_free(o.data, static_cast<size_t>(o.len), source_path, __LINE__);
  } else {
    CRYPTO_free(o.pem_name, source_path, __LINE__);
    CRYPTO_free(o.pem_header, source_path, __LINE__);
    // A decrypted block is key material: it is wiped before release.
    CRYPTO_clear_free(o.data, static_cast<size_t>(o.len), source_path, __LINE__);
  }
  // Resetting the fields leaves no dangling pointers, so a further release would have nothing to
  // free.
  o = object{};
}

// Returns the next object from the pending decoder if there is one, otherwise from the file. Null
// means the end or a failure, and errcnt tells which.
TOLV_STORE_INFO* load_from_file(TOLV_STORE_LOADER_CTX* ctx, const UI_METHOD* ui_method, void* ui_data) {
  for (;;) {
    if (ctx->_.file.last_handler != nullptr) {
      int count = 0;
      // With no blob, the decoder is asked for the next object from its stored context.
      TOLV_STORE_INFO* info = ctx->_.file.last_handler->try_decode(
          nullptr, nullptr, nullptr, 0, &ctx->_.file.last_handler_ctx, &count, ui_method, ui_data);
      if (info != nullptr) return info;
      destroy_pending(ctx);
    }
    if (BIO_eof(ctx->_.file.file)) return nullptr;
    decoded result{nullptr, 0};
    do {
      object o;
      // An unreadable object ends the load and counts as an error, which file_error then reports.
      if (!(ctx->type == is_pem ? read_pem(ctx, o, ui_method, ui_data) : read_raw(ctx, o))) {
        release(ctx, o);
        ctx->errcnt++;
        return nullptr;
      }
      result = file_load_try_decode(ctx, o.pem_name, o.pem_header, o.data, static_cast<size_t>(o.len), ui_method,
                                    ui_data);
      if (result.info == nullptr) {
        // A raw object that fits several decoders gets an error of its own. For a single match the
        // general error is added just when the decoder left none, so that it does not hide a more
        // exact cause.
        if (o.pem_name == nullptr && result.matchcount > 1) {
          raise(TOLV_STORE_F_FILE_LOAD, TOLV_STORE_R_AMBIGUOUS_CONTENT_TYPE);
        } else if (result.matchcount == 1 && ERR_peek_error() == 0) {
          raise(TOLV_STORE_F_FILE_LOAD, TOLV_STORE_R_UNSUPPORTED_CONTENT_TYPE);
          if (o.pem_name != nullptr) ERR_add_error_data(3, "PEM type is '", o.pem_name, "'");
        }
        // Recognised but not delivered counts as a failure; an object that no decoder recognised
        // does not.
        if (result.matchcount > 0) ctx->errcnt++;
      } else {
        // Decoders that did not fit may have queued parse errors, which mean nothing once another
        // one has succeeded.
        ERR_clear_error();
      }
      // Comes after the error text above, which still reads o.pem_name.
      release(ctx, o);
      if (result.matchcount > 1) return nullptr;
    } while (result.matchcount == 0 && !BIO_eof(ctx->_.file.file) && ctx->errcnt == 0);
    if (result.info == nullptr) return nullptr;
    if (ctx->expected_type != 0 && TOLV_STORE_INFO_get_type(result.info) != ctx->expected_type) {
      TOLV_STORE_INFO_free(result.info);
      // Starting over looks at the pending decoder first, so the remaining objects of the same
      // container are not lost.
      continue;
    }
    return result.info;
  }
}

// Whether a directory entry is one of the hashed names searched for.
bool matches_search(const TOLV_STORE_LOADER_CTX* ctx, const char* name) {
  if (ctx->_.dir.search_name[0] == '\0') return true;
  const int expected = ctx->expected_type;
  // Hashed names exist here for certificates and CRLs alone, so other expected types cannot match.
  if (expected != 0 && expected != TOLV_STORE_INFO_CERT && expected != TOLV_STORE_INFO_CRL) return false;
  // Ten characters is the shortest form, as in "1a2b3c4d.0": eight hash digits, a dot and one
  // digit.
  if (std::strlen(name) < 10 || !tolv_equal_ignoring_case(std::string_view(name, 8), ctx->_.dir.search_name) ||
      name[8] != '.') {
    return false;
  }
  const char* p = name + 9;
  // "1a2b3c4d.r0" names a CRL and "1a2b3c4d.0" a certificate. With no expected type both pass.
  const bool crl_name = *p == 'r';
  if (crl_name) {
    if (expected != 0 && expected != TOLV_STORE_INFO_CRL) return false;
    ++p;
  } else if (expected == TOLV_STORE_INFO_CRL) {
    return false;
  }
  // Catches "1a2b3c4d.r", which is long enough for the length test but has no number.
  if (*p == '\0') return false;
  for (; *p != '\0'; ++p) {
    if (!tolv_isdigit(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

char* file_name_to_uri(const TOLV_STORE_LOADER_CTX* ctx, const char* name) {
  const char* uri = ctx->_.dir.uri;
  const size_t uri_length = std::strlen(uri);
  // The length test guards the look at the last character when the URI is empty.
  const char* separator = uri_length > 0 && uri[uri_length - 1] == '/' ? "" : "/";
  // "certs" and "a.pem" need 5 + 1 + 5 + 1 = 12 bytes; "certs/" brings its own slash and also
  // needs 12.
  const size_t length = uri_length + std::strlen(separator) + std::strlen(name) + 1;
  auto* out = static_cast<char*>(CRYPTO_zalloc(length, source_path, __LINE__));
  if (out == nullptr) {
    raise(TOLV_STORE_F_FILE_NAME_TO_URI, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  std::snprintf(out, length, "%s%s%s", uri, separator, name);
  return out;
}

// Hands out the entry that was read ahead and then reads the next one, skipping entries until one
// fits.
TOLV_STORE_INFO* load_from_directory(TOLV_STORE_LOADER_CTX* ctx) {
  for (;;) {
    const char* entry = ctx->_.dir.last_entry;
    if (entry == nullptr) {
      // The normal end returns null without an error; a failed read is counted and raised.
      if (ctx->_.dir.end_reached) return nullptr;
      ctx->errcnt++;
      raise_system(TOLV_STORE_F_FILE_LOAD, ctx->_.dir.last_errno);
      return nullptr;
    }
    char* uri = nullptr;
    // Leaves out "." and ".." along with other names that start with a dot.
    if (entry[0] != '.' && matches_search(ctx, entry)) {
      // The URI is built before the next read, which replaces the current entry.
      uri = file_name_to_uri(ctx, entry);
      if (uri == nullptr) return nullptr;
    }
    read_dir_entry(ctx, ctx->_.dir.uri);
    if (uri != nullptr) {
      TOLV_STORE_INFO* info = TOLV_STORE_INFO_new_NAME(uri);
      if (info == nullptr) {
        // On success the info owns the URI; on failure it is still ours to free.
        CRYPTO_free(uri, source_path, __LINE__);
        raise(TOLV_STORE_F_FILE_LOAD, ERR_R_STORE_LIB);
      }
      return info;
    }
    if (ctx->_.dir.end_reached) return nullptr;
  }
}

TOLV_STORE_INFO* file_load(TOLV_STORE_LOADER_CTX* ctx, const UI_METHOD* ui_method, void* ui_data) {
  if (ctx->type == is_dir) return load_from_directory(ctx);
  // File loads start with a clean count and error queue, because load_from_file uses both to
  // decide whether to go on and whether to add an error.
  ctx->errcnt = 0;
  ERR_clear_error();
  return load_from_file(ctx, ui_method, ui_data);
}

int file_eof(TOLV_STORE_LOADER_CTX* ctx) {
  if (ctx->type == is_dir) return ctx->_.dir.end_reached;
  // Objects still held by the decoder come before the end of the file. eof is called without a
  // null test, so a repeatable decoder must supply it.
  if (ctx->_.file.last_handler != nullptr && !ctx->_.file.last_handler->eof(ctx->_.file.last_handler_ctx)) return 0;
  return BIO_eof(ctx->_.file.file);
}

int file_error(TOLV_STORE_LOADER_CTX* ctx) { return ctx->errcnt > 0 ? 1 : 0; }

int file_close(TOLV_STORE_LOADER_CTX* ctx) {
  if (ctx->type == is_dir) {
    TOLVANE_DIR_end(&ctx->_.dir.ctx);
  } else {
    BIO_free_all(ctx->_.file.file);
  }
  // Last, since the handle or BIO chain released above is reached through the context.
  free_context(ctx);
  return 1;
}

OPENER_GLOBAL(TOLV_STORE_LOADER, file_loader,
              {"file", nullptr, file_open, file_ctrl, file_expect, file_find, file_load, file_eof, file_error,
               file_close});

void store_file_loader_deinit() { tolv_store_unregister_loader_int(file_loader->scheme); }

}  // namespace

int tolv_store_file_loader_init() {
  const int ret = tolv_store_register_loader_int(&*file_loader);
  // Unregisters the loader at library shutdown. The return value reflects the registration alone.
  TOLVANE_atexit(store_file_loader_deinit);
  return ret;
}
