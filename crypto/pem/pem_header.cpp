// The encryption header of a PEM block: the "Proc-Type:" and "DEK-Info:"
// lines, read into a cipher and IV, and composed for the writer.
#include <cstring>

#include "crypto/pem/pem_local.h"
#include "tolvane/bio.h"
#include "tolvane/evp.h"

namespace {

// Parsing and composing mirror each other. PEM_get_EVP_CIPHER_INFO walks the text from left to
// right, the Proc-Type line before the DEK-Info line, and fills the record that PEM_do_header
// decrypts with. PEM_proc_type and then PEM_dek_info append the same two lines to a buffer, which
// must already hold a zero-terminated string.
PEM_RAISER("crypto/pem/pem_header")

bool blank(char c) { return c == ' ' || c == '\t'; }

char* skip_blanks(char* p) {
  while (blank(*p)) ++p;
  return p;
}

// The terminating zero also gives -1, so load_iv stops at the end of a short text.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Exactly 2 x num hexadecimal digits into the IV, high nibble first.
bool load_iv(char** from, unsigned char* to, size_t num) {
  char* p = *from;
  // The digits are OR-ed in below, so the bytes must start at zero.
  std::memset(to, 0, num);
  for (size_t i = 0; i < num * 2; ++i) {
    const int v = hex_value(*p);
    if (v < 0) {
      raise(PEM_F_LOAD_IV, PEM_R_BAD_IV_CHARS);
      return false;
    }
    ++p;
    // For "A7", the first digit gives 10 << 4 = 0xA0 and the second adds 7, making 0xA7.
    to[i / 2] |= static_cast<unsigned char>(v << ((i & 1) ? 0 : 4));
  }
  *from = p;
  return true;
}

// Appends to the zero-terminated text in the PEM_BUFSIZE buffer, bounded by
// the room left: the count written.
template <class... A>
int append(char* buf, const char* format, A... args) {
  const size_t used = std::strlen(buf);
  // One byte is reserved for the terminator.
  if (used >= PEM_BUFSIZE - 1) return 0;
  const int n = BIO_snprintf(buf + used, PEM_BUFSIZE - used, format, args...);
  return n > 0 ? n : 0;
}

}  // namespace

extern "C" int PEM_get_EVP_CIPHER_INFO(char* header, EVP_CIPHER_INFO* cipher) {
  // Cleared before the first return, so that a block without a header yields a null cipher, which
  // PEM_do_header takes as not encrypted.
  cipher->cipher = nullptr;
  std::memset(cipher->iv, 0, sizeof(cipher->iv));
  if (header == nullptr || *header == '\0' || *header == '\n') return 1;

  constexpr const char proc_type[] = "Proc-Type:";
  if (std::strncmp(header, proc_type, sizeof(proc_type) - 1) != 0) {
    raise(PEM_F_PEM_GET_EVP_CIPHER_INFO, PEM_R_NOT_PROC_TYPE);
    return 0;
  }
  header = skip_blanks(header + sizeof(proc_type) - 1);
  // Only version 4 is accepted; this return raises no error of its own.
  if (header[0] != '4' || header[1] != ',') return 0;
  header = skip_blanks(header + 2);

  constexpr const char encrypted[] = "ENCRYPTED";
  constexpr size_t encrypted_length = sizeof(encrypted) - 1;
  // The word must end here, so "ENCRYPTEDX" is refused. strchr also finds the terminating zero,
  // hence the separate test for it.
  if (std::strncmp(header, encrypted, encrypted_length) != 0 ||
      std::strchr(" \t\r\n", header[encrypted_length]) == nullptr || header[encrypted_length] == '\0') {
    raise(PEM_F_PEM_GET_EVP_CIPHER_INFO, PEM_R_NOT_ENCRYPTED);
    return 0;
  }
  header += encrypted_length;
  while (blank(*header) || *header == '\r') ++header;
  if (*header != '\n') {
    raise(PEM_F_PEM_GET_EVP_CIPHER_INFO, PEM_R_SHORT_HEADER);
    return 0;
  }
  ++header;

  constexpr const char dek_info[] = "DEK-Info:";
  if (std::strncmp(header, dek_info, sizeof(dek_info) - 1) != 0) {
    raise(PEM_F_PEM_GET_EVP_CIPHER_INFO, PEM_R_NOT_DEK_INFO);
    return 0;
  }
  header = skip_blanks(header + sizeof(dek_info) - 1);

  // The name runs to the first blank, tab or comma; the header is changed
  // only for the lookup.
  char* name_end = header;
  while (*name_end != '\0' && !blank(*name_end) && *name_end != ',') ++name_end;
  const char kept = *name_end;
  *name_end = '\0';
  const EVP_CIPHER* enc = EVP_get_cipherbyname(header);
  *name_end = kept;
  // Set before the IV is checked, so callers must go by the return value and not by this field.
  cipher->cipher = enc;
  header = skip_blanks(name_end);
  if (enc == nullptr) {
    raise(PEM_F_PEM_GET_EVP_CIPHER_INFO, PEM_R_UNSUPPORTED_ENCRYPTION);
    return 0;
  }
  const int iv_length = EVP_CIPHER_iv_length(enc);
  // A comma must follow the name exactly when the cipher takes an IV.
  if (iv_length > 0) {
    if (*header != ',') {
      raise(PEM_F_PEM_GET_EVP_CIPHER_INFO, PEM_R_MISSING_DEK_IV);
      return 0;
    }
    ++header;
  } else if (*header == ',') {
    raise(PEM_F_PEM_GET_EVP_CIPHER_INFO, PEM_R_UNEXPECTED_DEK_IV);
    return 0;
  }
  // A registered cipher may claim an IV the record cannot hold.
  if (iv_length < 0 || iv_length > static_cast<int>(sizeof(cipher->iv))) {
    raise(PEM_F_PEM_GET_EVP_CIPHER_INFO, PEM_R_UNSUPPORTED_ENCRYPTION);
    return 0;
  }
  // A 16-byte IV needs 32 digits; a length of 0 reads none and succeeds. Text after the digits is
  // not examined.
  return load_iv(&header, cipher->iv, static_cast<size_t>(iv_length)) ? 1 : 0;
}

extern "C" void PEM_proc_type(char* buf, int type) {
  const char* word = type == PEM_TYPE_ENCRYPTED   ? "ENCRYPTED"
                     : type == PEM_TYPE_MIC_CLEAR ? "MIC-CLEAR"
                     : type == PEM_TYPE_MIC_ONLY  ? "MIC-ONLY"
                                                  : "BAD-TYPE";
  append(buf, "Proc-Type: 4,%s\n", word);
}

extern "C" void PEM_dek_info(char* buf, const char* type, int len, const char* str) {
  if (append(buf, "DEK-Info: %s,", type) == 0) return;
  for (int i = 0; i < len; ++i) {
    // Without the cast a negative char would be sign-extended, and 0x9C would print as FFFFFF9C.
    if (append(buf, "%02X", static_cast<unsigned char>(str[i])) == 0) return;
  }
  // Needs room for the newline and the terminator.
  if (std::strlen(buf) + 2 <= PEM_BUFSIZE) append(buf, "\n");
}
