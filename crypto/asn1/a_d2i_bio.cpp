// Reading one DER or BER object from a stream, and decoding it. The reader
// finds the object's end from its headers alone and never trusts a length
// field with memory: content is read in chunks that grow only as data keeps
// arriving.
#include <climits>
#include <cstdint>

#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/a_d2i_bio";

constexpr size_t header_window = 8;
constexpr size_t first_chunk = 16384;
constexpr size_t last_doubled_chunk = 0x3FFFFFFE;

void read_error(int reason) {
  err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_D2I_READ_BIO, reason, source_path);
}

bool grow_to(BUF_MEM* b, size_t have, size_t more) {
  if (have + more < have || BUF_MEM_grow_clean(b, have + more) == 0) {
    read_error(ERR_R_MALLOC_FAILURE);
    return false;
  }
  return true;
}

// Reads missing content bytes after the len already in the buffer, in
// chunks of 16384 bytes and then twice the chunk before, each one filled
// before the buffer grows again.
bool read_content(BIO* in, BUF_MEM* b, size_t* len, size_t missing) {
  size_t chunk_limit = first_chunk;
  while (missing > 0) {
    size_t chunk = missing < chunk_limit ? missing : chunk_limit;
    if (!grow_to(b, *len, chunk)) return false;
    while (chunk > 0) {
      int got = BIO_read(in, b->data + *len, static_cast<int>(chunk));
      if (got <= 0) {
        read_error(ASN1_R_NOT_ENOUGH_DATA);
        return false;
      }
      *len += static_cast<size_t>(got);
      chunk -= static_cast<size_t>(got);
      missing -= static_cast<size_t>(got);
    }
    if (chunk_limit <= last_doubled_chunk) chunk_limit *= 2;
  }
  return true;
}

// Asks the stream for the bytes that a header's worth of unparsed bytes
// still lacks: -1 on failure, else the bytes it gave (0 for none).
int fill_header_window(BIO* in, BUF_MEM* b, size_t* len, size_t off) {
  size_t unparsed = *len - off;
  if (unparsed >= header_window) return 0;
  size_t missing = header_window - unparsed;
  if (!grow_to(b, *len, missing)) return -1;
  int got = BIO_read(in, b->data + *len, static_cast<int>(missing));
  if (got < 0 && unparsed == 0) {
    read_error(ASN1_R_NOT_ENOUGH_DATA);
    return -1;
  }
  if (got <= 0) return 0;
  *len += static_cast<size_t>(got);
  return got;
}

// Parses the header at off. A header cut short by a read that gave fewer
// bytes than asked is completed by further reads while the stream keeps
// giving bytes; content running past what was read so far is expected.
bool read_header(BIO* in, BUF_MEM* b, size_t* len, size_t* off, long* slen, int* tag,
                 int* flags) {
  for (;;) {
    int got = fill_header_window(in, b, len, *off);
    if (got < 0) return false;
    const auto* header = reinterpret_cast<const unsigned char*>(b->data + *off);
    const unsigned char* p = header;
    int xclass = 0;
    *flags = ASN1_get_object(&p, slen, tag, &xclass, static_cast<long>(*len - *off));
    if (*flags & 0x80) {
      int reason = ERR_GET_REASON(ERR_peek_error());
      if (reason != ASN1_R_TOO_LONG) {
        if (got == 0 || *len - *off >= header_window) return false;
        ERR_clear_error();
        continue;
      }
      ERR_clear_error();
    }
    *off += static_cast<size_t>(p - header);
    return true;
  }
}

// The object's length, or -1 with the buffer still to be released.
long read_object(BIO* in, BUF_MEM* b) {
  size_t len = 0;
  size_t off = 0;
  uint32_t open_indefinite = 0;
  for (;;) {
    long slen = 0;
    int tag = 0;
    int flags = 0;
    if (!read_header(in, b, &len, &off, &slen, &tag, &flags)) return -1;
    if (flags & 1) {
      if (open_indefinite == UINT32_MAX) {
        read_error(ASN1_R_HEADER_TOO_LONG);
        return -1;
      }
      ++open_indefinite;
      continue;
    }
    if (open_indefinite > 0 && slen == 0 && tag == V_ASN1_EOC) {
      if (--open_indefinite == 0) break;
      continue;
    }
    auto content = static_cast<size_t>(slen);
    if (content > len - off) {
      size_t missing = content - (len - off);
      if (missing > static_cast<size_t>(LONG_MAX) || len + missing < len) {
        read_error(ASN1_R_TOO_LONG);
        return -1;
      }
      if (!read_content(in, b, &len, missing)) return -1;
    }
    if (off + content < off) {
      read_error(ASN1_R_TOO_LONG);
      return -1;
    }
    off += content;
    if (open_indefinite == 0) break;
  }
  if (off > static_cast<size_t>(INT_MAX)) {
    read_error(ASN1_R_TOO_LONG);
    return -1;
  }
  return static_cast<long>(off);
}

}  // namespace

int asn1_d2i_read_bio(BIO* in, BUF_MEM** pb) {
  BUF_MEM* b = BUF_MEM_new();
  if (b == nullptr) {
    read_error(ERR_R_MALLOC_FAILURE);
    return -1;
  }
  ERR_clear_error();
  long len = read_object(in, b);
  if (len < 0) {
    BUF_MEM_free(b);
    return -1;
  }
  *pb = b;
  return static_cast<int>(len);
}

extern "C" void* ASN1_d2i_bio(void* (*)(void), d2i_of_void* d2i, BIO* in, void** x) {
  BUF_MEM* b = nullptr;
  int len = asn1_d2i_read_bio(in, &b);
  if (len < 0) return nullptr;
  const auto* p = reinterpret_cast<const unsigned char*>(b->data);
  void* ret = frame::invoke_callback(d2i, x, &p, static_cast<long>(len));
  BUF_MEM_free(b);
  return ret;
}

extern "C" void* ASN1_item_d2i_bio(const ASN1_ITEM* it, BIO* in, void* x) {
  BUF_MEM* b = nullptr;
  int len = asn1_d2i_read_bio(in, &b);
  if (len < 0) return nullptr;
  const auto* p = reinterpret_cast<const unsigned char*>(b->data);
  void* ret = ASN1_item_d2i(static_cast<ASN1_VALUE**>(x), &p, len, it);
  BUF_MEM_free(b);
  return ret;
}
