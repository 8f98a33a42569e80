// The file BIO over DOS buffered file handles.
#include <cstring>

#include "crypto/bio/bio_local.h"
#include "crypto/dos_errno.h"
#include "crypto/err/err_raise.h"
#include "frame/globals.h"

namespace {

constexpr const char* source_path = "crypto/bio/bss_file_amiga";
// In bytes; open_file gives this buffer size to each handle it opens.
constexpr int32 dos_buffer_size = 16384;

DOSIFace* dos() { return *frame::IDOS; }
// b->ptr holds the handle value itself, cast to a pointer; it points to no record of this BIO.
BPTR handle_of(BIO* b) { return reinterpret_cast<BPTR>(b->ptr); }

// Queues the system error, then attaches the call as text to that entry, so the order matters. The
// 5 counts the strings that follow: name T:x and mode r give FOpenFromMode('T:x','r').
void raise_open_failure(const char* name, const char* mode) {
  err_raise(ERR_LIB_SYS, SYS_F_FOPEN, tolv_errno_from_dos(dos()->IoErr(dos())), source_path);
  ERR_add_error_data(5, "FOpenFromMode('", name, "','", mode, "')");
}

// Opens by the mode's first letter; 0 without a handle.
BPTR open_file(const char* name, const char* mode) {
  DOSIFace* d = dos();
  int32 dos_mode;
  // Only the first letter counts, so r+ opens as r does: MODE_OLDFILE needs an existing file,
  // while MODE_NEWFILE starts an empty one and MODE_READWRITE keeps the contents and creates a
  // missing file.
  switch (mode[0]) {
    case 'r': dos_mode = MODE_OLDFILE; break;
    case 'w': dos_mode = MODE_NEWFILE; break;
    case 'a': dos_mode = MODE_READWRITE; break;
    default: return 0;
  }
  BPTR file = d->FOpen(d, name, dos_mode, dos_buffer_size);
  // Mode 1004 opens at the start: appending moves to the end first.
  if (file != 0 && mode[0] == 'a' && d->GetFilePosition(d, file) != -1) {
    d->ChangeFilePosition(d, file, 0, OFFSET_END);
  }
  return file;
}

// With shutdown zero the handle belongs to someone else: it stays open, and both ptr and init keep
// their values. Otherwise ptr is cleared after the close, so a second release closes nothing.
void file_release(BIO* b) {
  if (!b->shutdown) return;
  if (b->init && b->ptr != nullptr) {
    dos()->FClose(dos(), handle_of(b));
    b->ptr = nullptr;
  }
  b->init = 0;
}

int file_new(BIO* b) {
  b->init = 0;
  b->num = 0;
  b->ptr = nullptr;
  return 1;
}

int file_free(BIO* b) {
  if (b == nullptr) return 0;
  file_release(b);
  return 1;
}

int file_read(BIO* b, char* out, int outl) {
  if (!b->init || out == nullptr || outl <= 0) return 0;
  DOSIFace* d = dos();
  // FRead returns 0 both at the end of the file and on failure. Clearing the error first lets a
  // non-zero IoErr below mean that this read failed; the end of the file then returns 0 and a
  // failure -1.
  d->SetIoErr(d, 0);
  auto ret = static_cast<int>(d->FRead(d, handle_of(b), out, 1, static_cast<uint32>(outl)));
  if (ret == 0 && d->IoErr(d) != 0) {
    err_raise(ERR_LIB_SYS, SYS_F_FREAD, tolv_errno_from_dos(d->IoErr(d)), source_path);
    err_raise(ERR_LIB_BIO, BIO_F_FILE_READ, ERR_R_SYS_LIB, source_path);
    return -1;
  }
  return ret;
}

int file_write(BIO* b, const char* in, int inl) {
  if (!b->init || in == nullptr || inl <= 0) return 0;
  return static_cast<int>(dos()->FWrite(dos(), handle_of(b), in, 1, static_cast<uint32>(inl)));
}

int file_puts(BIO* b, const char* text) { return file_write(b, text, static_cast<int>(std::strlen(text))); }

int file_gets(BIO* b, char* buf, int size) {
  if (size < 1) return 0;
  // Terminating buf before the init check gives the caller an empty string even when no handle is
  // set.
  buf[0] = '\0';
  if (!b->init) return 0;
  DOSIFace* d = dos();
  // Before version 39 FGets filled the whole size.
  uint32 room = (*frame::DOSBase)->lib_Version < 39 ? static_cast<uint32>(size - 1) : static_cast<uint32>(size);
  if (d->FGets(d, handle_of(b), buf, room) == nullptr) return 0;
  return static_cast<int>(std::strlen(buf));
}

long file_seek(BIO* b, long target) {
  DOSIFace* d = dos();
  int64 old = d->GetFilePosition(d, handle_of(b));
  if (old == -1) return -1;
  if (!d->ChangeFilePosition(d, handle_of(b), static_cast<int64>(target), OFFSET_BEGINNING)) return -1;
  return static_cast<long>(static_cast<int32>(old));
}

long file_tell(BIO* b) {
  DOSIFace* d = dos();
  int64 pos = d->GetFilePosition(d, handle_of(b));
  if (pos == -1) return -1;
  if (!d->ChangeFilePosition(d, handle_of(b), 0, OFFSET_CURRENT)) return -1;
  return static_cast<long>(static_cast<int32>(pos));
}

// Finds the size by moving to the end, then goes back to pos and compares. At position 40 of a
// 100-byte file it moves to 100, returns to 40 and answers 0; at position 100 it answers 1.
long file_eof(BIO* b) {
  DOSIFace* d = dos();
  BPTR f = handle_of(b);
  int64 pos = d->GetFilePosition(d, f);
  if (pos == -1 || !d->ChangeFilePosition(d, f, 0, OFFSET_END)) return 0;
  if (pos < 0 || pos > 0x7fffffff) return 0;
  int64 end = d->GetFilePosition(d, f);
  if (end == -1 || !d->ChangeFilePosition(d, f, pos, OFFSET_BEGINNING)) return 0;
  if (end < 0 || end > 0x7fffffff) return 0;
  return pos == end;
}

long set_filename(BIO* b, long num, const char* name) {
  // The old handle is released under the old shutdown flag, so this must come before num replaces
  // the flag.
  file_release(b);
  b->shutdown = static_cast<int>(num & BIO_CLOSE);
  const char* mode;
  // Append wins over the other bits: append with read gives a+, even when write is set as well.
  // Read with write gives r+, which needs an existing file, while write alone empties it.
  if (num & BIO_FP_APPEND) {
    mode = (num & BIO_FP_READ) ? "a+" : "a";
  } else if ((num & BIO_FP_READ) && (num & BIO_FP_WRITE)) {
    mode = "r+";
  } else if (num & BIO_FP_READ) {
    mode = "r";
  } else if (num & BIO_FP_WRITE) {
    mode = "w";
  } else {
    err_raise(ERR_LIB_BIO, BIO_F_FILE_CTRL, BIO_R_BAD_FOPEN_MODE, source_path);
    return 0;
  }
  BPTR file = open_file(name, mode);
  if (file == 0) {
    raise_open_failure(name, mode);
    err_raise(ERR_LIB_BIO, BIO_F_FILE_CTRL, ERR_R_SYS_LIB, source_path);
    return 0;
  }
  b->ptr = reinterpret_cast<void*>(file);
  b->init = 1;
  return 1;
}

long file_ctrl(BIO* b, int cmd, long num, void* ptr) {
  switch (cmd) {
    case BIO_CTRL_FLUSH:
      if (b->init) dos()->FFlush(dos(), handle_of(b));
      return 1;
    case BIO_C_GET_FILE_PTR:
      if (ptr != nullptr) *static_cast<BPTR*>(ptr) = handle_of(b);
      return 1;
    case BIO_C_FILE_SEEK:
    case BIO_CTRL_RESET:
      return b->init ? file_seek(b, num) : -1;
    case BIO_C_FILE_TELL:
    case BIO_CTRL_INFO:
      return b->init ? file_tell(b) : -1;
    case BIO_CTRL_EOF:
      return b->init ? file_eof(b) : 0;
    case BIO_C_SET_FILE_PTR:
      // Same order as in set_filename: release first, then take over the new flag and handle. Only
      // the BIO_CLOSE bit of num is kept.
      file_release(b);
      b->shutdown = static_cast<int>(num & BIO_CLOSE);
      b->ptr = ptr;
      b->init = 1;
      return 1;
    case BIO_C_SET_FILENAME:
      return set_filename(b, num, static_cast<const char*>(ptr));
    case BIO_CTRL_GET_CLOSE:
      return b->shutdown;
    case BIO_CTRL_SET_CLOSE:
      b->shutdown = static_cast<int>(num);
      return 1;
    case BIO_CTRL_DUP:
      return 1;
    default:
      return 0;
  }
}

constexpr BIO_METHOD file_method = {
    BIO_TYPE_FILE, "FILE pointer (Amiga)", bio_write_adapter, file_write, bio_read_adapter, file_read,
    file_puts,     file_gets,              file_ctrl,         file_new,   file_free,        nullptr,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_s_file(void) { return &file_method; }

extern "C" BIO* BIO_new_file(const char* filename, const char* mode) {
  BPTR file = open_file(filename, mode);
  if (file == 0) {
    raise_open_failure(filename, mode);
    // A missing folder or assign on the way means the file is not there
    // either, as a missing file does.
    const int32 dos_error = dos()->IoErr(dos());
    const bool missing = dos_error == ERROR_OBJECT_NOT_FOUND || dos_error == ERROR_DIR_NOT_FOUND;
    int reason = missing ? BIO_R_NO_SUCH_FILE : ERR_R_SYS_LIB;
    err_raise(ERR_LIB_BIO, BIO_F_BIO_NEW_FILE, reason, source_path);
    return nullptr;
  }
  BIO* b = BIO_new(BIO_s_file());
  if (b == nullptr) {
    dos()->FClose(dos(), file);
    return nullptr;
  }
  // BIO_CLOSE makes the BIO the owner: file_release closes the handle later.
  BIO_ctrl(b, BIO_C_SET_FILE_PTR, BIO_CLOSE, reinterpret_cast<void*>(file));
  return b;
}

extern "C" BIO* BIO_new_fp(BPTR stream, int close_flag) {
  BIO* b = BIO_new(BIO_s_file());
  // On failure the stream stays open and remains the caller's, whatever close_flag says.
  if (b == nullptr) return nullptr;
  BIO_ctrl(b, BIO_C_SET_FILE_PTR, close_flag, reinterpret_cast<void*>(stream));
  return b;
}
