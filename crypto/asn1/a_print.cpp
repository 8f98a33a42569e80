// The printable-type guess and narrowing a UniversalString.
#include "crypto/asn1/asn1_local.h"
#include "crypto/ctype.h"
#include "tolvane/bio.h"

// Guesses the narrowest of three string types for a run of bytes, narrows a UniversalString in
// place and re-guesses its type, and prints a string with dots for bytes outside printable ASCII,
// CR and LF.
extern "C" int ASN1_PRINTABLE_type(const unsigned char* s, int len) {
  if (s == nullptr) return V_ASN1_PRINTABLESTRING;
  bool ia5 = false;
  bool t61 = false;
  // At -1 the count never drops, so only a NUL byte ends the loop.
  if (len <= 0) len = -1;
  while (len != 0 && *s != '\0') {
    int c = *s++;
    if (!tolv_ctype_check(c, CTYPE_MASK_asn1print)) ia5 = true;
    if (c & 0x80) t61 = true;
    if (len > 0) --len;
  }
  if (t61) return V_ASN1_T61STRING;
  if (ia5) return V_ASN1_IA5STRING;
  return V_ASN1_PRINTABLESTRING;
}

extern "C" int ASN1_UNIVERSALSTRING_to_string(ASN1_UNIVERSALSTRING* s) {
  if (s->type != V_ASN1_UNIVERSALSTRING) return 0;
  if ((s->length % 4) != 0) return 0;
  unsigned char* p = s->data;
  for (int i = 0; i < s->length; i += 4) {
    if (p[0] != 0 || p[1] != 0 || p[2] != 0) return 0;
    p += 4;
  }
  p = s->data;
  // The write position never passes the read at i + 3, so 00 00 00 41 shrinks to 41 within the
  // same buffer.
  for (int i = 0; i < s->length; i += 4) *p++ = s->data[i + 3];
  *p = '\0';
  s->length /= 4;
  s->type = ASN1_PRINTABLE_type(s->data, s->length);
  return 1;
}

extern "C" int ASN1_STRING_print(BIO* bp, const ASN1_STRING* v) {
  if (v == nullptr) return 0;
  char buf[80];
  int n = 0;
  for (int i = 0; i < v->length; ++i) {
    unsigned char c = v->data[i];
    buf[n++] = ((c > '~' || c < ' ') && c != '\n' && c != '\r') ? '.' : static_cast<char>(c);
    if (n >= 80) {
      if (BIO_write(bp, buf, n) <= 0) return 0;
      n = 0;
    }
  }
  if (n > 0 && BIO_write(bp, buf, n) <= 0) return 0;
  return 1;
}
