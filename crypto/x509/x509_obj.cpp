// The one-line text of a name: "/type=value" per entry, bytes outside
// printable ASCII as \xHH.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

// Builds the text either in a growing BUF_MEM, when the caller gives no buffer, or straight in the
// caller's buffer. Each entry is measured first and written second, both passes using the same
// shown positions and the same printable test, so the measured length and the written bytes agree.
// A growing text fails as a whole when it gets too long, whereas a fixed buffer ends after the
// last entry that fits.
constexpr const char source_path[] = "crypto/x509/x509_obj";

// No value, and no whole text, may pass this.
constexpr int oneline_max = 0x100000;
constexpr int default_size = 200;
// Room for the dotted form of an object without a short name.
constexpr int dotted_size = 80;

void raise(int reason) { err_raise(ERR_LIB_X509, X509_F_X509_NAME_ONELINE, reason, source_path); }

// Which byte positions of each group of four are shown: all of them, or
// only the last of a GeneralString that holds 32-bit characters of Latin-1.
void shown_positions(const ASN1_STRING* value, bool shown[4]) {
  shown[0] = shown[1] = shown[2] = shown[3] = true;
  if (value->type != V_ASN1_GENERALSTRING || value->length % 4 != 0) return;
  // A length of 4 with bytes 00 00 00 41 leaves only the last position nonzero, so the text is "A"
  // and not "\x00\x00\x00A". One nonzero byte in the first three positions of any group shows all
  // four.
  bool nonzero[4] = {false, false, false, false};
  for (int j = 0; j < value->length; ++j) {
    if (value->data[j] != 0) nonzero[j & 3] = true;
  }
  if (!(nonzero[0] || nonzero[1] || nonzero[2])) shown[0] = shown[1] = shown[2] = false;
}

bool printable(unsigned char c) { return c >= ' ' && c <= '~'; }

}  // namespace

// With a null buf the caller owns the returned text and frees it, as X509_NAME_print does;
// otherwise the result is buf itself.
extern "C" char* X509_NAME_oneline(const X509_NAME* a, char* buf, int len) {
  static const char hex[] = "0123456789ABCDEF";
  BUF_MEM* b = nullptr;
  if (buf == nullptr) {
    b = BUF_MEM_new();
    if (b == nullptr || BUF_MEM_grow(b, default_size) == 0) {
      raise(ERR_R_MALLOC_FAILURE);
      BUF_MEM_free(b);
      return nullptr;
    }
    b->data[0] = '\0';
    len = default_size;
  } else if (len <= 0) {
    return nullptr;
  }
  if (a == nullptr) {
    if (b != nullptr) {
      buf = b->data;
      // Frees only the BUF_MEM header; its data lives on as the returned text.
      CRYPTO_free(b, source_path, __LINE__);
    }
    TOLVANE_strlcpy(buf, "NO X509_NAME", static_cast<size_t>(len));
    return buf;
  }
  --len;  // room for the final 0
  int l = 0;
  int i;
  char* p = nullptr;
  for (i = 0; i < sk_X509_NAME_ENTRY_num(a->entries); ++i) {
    const X509_NAME_ENTRY* ne = sk_X509_NAME_ENTRY_value(a->entries, i);
    char dotted[dotted_size];
    const int nid = OBJ_obj2nid(ne->object);
    const char* s = nid == NID_undef ? nullptr : OBJ_nid2sn(nid);
    if (s == nullptr) {
      i2t_ASN1_OBJECT(dotted, sizeof dotted, ne->object);
      s = dotted;
    }
    const int l1 = static_cast<int>(std::strlen(s));
    const ASN1_STRING* value = ne->value;
    // Checked before measuring, so that l2, at most four times 0x100000, cannot overflow an int.
    if (value->length > oneline_max) {
      raise(X509_R_NAME_TOO_LONG);
      BUF_MEM_free(b);
      return nullptr;
    }
    bool shown[4];
    shown_positions(value, shown);
    int l2 = 0;
    for (int j = 0; j < value->length; ++j) {
      // A printable byte takes one character and any other takes four, as \xHH.
      if (shown[j & 3]) l2 += printable(value->data[j]) ? 1 : 4;
    }
    const int lold = l;
    // Slash, type, equals sign and value: CN with "ab" adds 1 + 2 + 1 + 2 = 6, for "/CN=ab".
    l += 1 + l1 + 1 + l2;
    if (l > oneline_max) {
      raise(X509_R_NAME_TOO_LONG);
      BUF_MEM_free(b);
      return nullptr;
    }
    if (b != nullptr) {
      if (BUF_MEM_grow(b, static_cast<size_t>(l) + 1) == 0) {
        raise(ERR_R_MALLOC_FAILURE);
        BUF_MEM_free(b);
        return nullptr;
      }
      // Taken afresh for each entry, since growing may have moved the data.
      p = b->data + lold;
    } else if (l > len) {
      // The entry is left out whole; the text so far already ends in a zero.
      break;
    } else {
      p = buf + lold;
    }
    *p++ = '/';
    std::memcpy(p, s, static_cast<size_t>(l1));
    p += l1;
    *p++ = '=';
    for (int j = 0; j < value->length; ++j) {
      if (!shown[j & 3]) continue;
      const unsigned char c = value->data[j];
      if (printable(c)) {
        *p++ = static_cast<char>(c);
      } else {
        *p++ = '\\';
        *p++ = 'x';
        *p++ = hex[c >> 4];
        *p++ = hex[c & 15];
      }
    }
    *p = '\0';
  }
  if (b != nullptr) {
    p = b->data;
    CRYPTO_free(b, source_path, __LINE__);
  } else {
    p = buf;
  }
  // No entry was written, either because the name is empty or because the first one did not fit,
  // so the terminator is still needed.
  if (i == 0) *p = '\0';
  return p;
}
