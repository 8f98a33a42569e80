// A value's output as DER or streamed through the indefinite-length form,
// bare, in base64 or between PEM lines; base64 input of a value; and the
// canonical line-end copy of content that streaming and signing read.
#include <cstring>

#include "crypto/asn1/mime_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/evp.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/asn_mime_stream";

bool write_all(BIO* out, const char* data, int len) {
  while (len > 0) {
    const int wrote = BIO_write(out, data, len);
    if (wrote <= 0) return false;
    data += wrote;
    len -= wrote;
  }
  return true;
}

bool copy_binary(BIO* in, BIO* out) {
  char buf[mime_line_size];
  int len;
  while ((len = BIO_read(in, buf, sizeof buf)) > 0)
    if (!write_all(out, buf, len)) return false;
  return true;
}

// Each line goes out with CR LF; with the ASCII canonical flag, trailing
// blanks go and empty lines wait until text follows them.
bool copy_lines(BIO* in, BIO* out, int flags) {
  if ((flags & mime_flag_text) != 0 && !mime_write_text(out, "Content-Type: text/plain\r\n\r\n")) return false;
  char line[mime_line_size];
  int held_back = 0;
  int len;
  while ((len = BIO_gets(in, line, sizeof line)) > 0) {
    const bool eol = mime_strip_eol(line, &len, flags);
    if (len > 0) {
      for (; held_back > 0; --held_back)
        if (!mime_write_text(out, "\r\n")) return false;
      if (!write_all(out, line, len) || (eol && !mime_write_text(out, "\r\n"))) return false;
    } else if ((flags & mime_flag_ascii_crlf) != 0) {
      ++held_back;
    } else if (eol && !mime_write_text(out, "\r\n")) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool mime_write_text(BIO* out, std::string_view text) {
  return write_all(out, text.data(), static_cast<int>(text.size()));
}

void mime_pop_free_until(BIO* top, BIO* stop) {
  while (top != nullptr && top != stop) {
    BIO* next = BIO_pop(top);
    BIO_free(top);
    top = next;
  }
}

// Content goes through a buffer so that a stream below gets large blocks
// (one OCTET STRING each when streaming), not one write a line.
extern "C" int SMIME_crlf_copy(BIO* in, BIO* out, int flags) {
  BIO* buffer = BIO_new(BIO_f_buffer());
  if (buffer == nullptr) return 0;
  out = BIO_push(buffer, out);
  bool ok = (flags & mime_flag_binary) != 0 ? copy_binary(in, out) : copy_lines(in, out, flags);
  ok = BIO_flush(out) > 0 && ok;
  BIO_pop(out);
  BIO_free(buffer);
  return ok ? 1 : 0;
}

extern "C" int i2d_ASN1_bio_stream(BIO* out, ASN1_VALUE* val, BIO* in, int flags, const ASN1_ITEM* it) {
  if ((flags & SMIME_STREAM) == 0) return ASN1_item_i2d_bio(it, out, val) > 0 ? 1 : 0;
  BIO* bio = BIO_new_NDEF(out, val, it);
  if (bio == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_I2D_ASN1_BIO_STREAM, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // The flush writes what follows the content (the filter's suffix).
  const bool copied = SMIME_crlf_copy(in, bio, flags) != 0;
  const bool flushed = BIO_flush(bio) > 0;
  mime_pop_free_until(bio, out);
  return copied && flushed ? 1 : 0;
}

int B64_write_ASN1(BIO* out, ASN1_VALUE* val, BIO* in, int flags, const ASN1_ITEM* it) {
  BIO* b64 = BIO_new(BIO_f_base64());
  if (b64 == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_B64_WRITE_ASN1, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  out = BIO_push(b64, out);
  const int written = i2d_ASN1_bio_stream(out, val, in, flags, it);
  // The flush writes the last base64 group and line end.
  const bool flushed = BIO_flush(out) > 0;
  BIO_pop(out);
  BIO_free(b64);
  return written != 0 && flushed ? 1 : 0;
}

ASN1_VALUE* b64_read_asn1(BIO* bio, const ASN1_ITEM* it) {
  BIO* b64 = BIO_new(BIO_f_base64());
  if (b64 == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_B64_READ_ASN1, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  bio = BIO_push(b64, bio);
  auto* val = static_cast<ASN1_VALUE*>(ASN1_item_d2i_bio(it, bio, nullptr));
  if (val == nullptr) err_raise(ERR_LIB_ASN1, ASN1_F_B64_READ_ASN1, ASN1_R_DECODE_ERROR, source_path);
  static_cast<void>(BIO_flush(bio));
  BIO_pop(bio);
  BIO_free(b64);
  return val;
}

extern "C" int PEM_write_bio_ASN1_stream(BIO* out, ASN1_VALUE* val, BIO* in, int flags, const char* hdr,
                                         const ASN1_ITEM* it) {
  return mime_write_text(out, "-----BEGIN ") && mime_write_text(out, hdr) && mime_write_text(out, "-----\n") &&
                 B64_write_ASN1(out, val, in, flags, it) != 0 && mime_write_text(out, "-----END ") &&
                 mime_write_text(out, hdr) && mime_write_text(out, "-----\n")
             ? 1
             : 0;
}
