// Objects created from text lines: "OID short-name long name", the long
// name running to the end of the line.
#include "crypto/ctype.h"
#include "tolvane/bio.h"
#include "tolvane/objects.h"

namespace {

constexpr int line_size = 512;

char* skip_blanks(char* p) {
  while (tolv_isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

bool is_alnum(char c) {
  return tolv_ctype_check(static_cast<unsigned char>(c),
                          CTYPE_MASK_lower | CTYPE_MASK_upper | CTYPE_MASK_digit) != 0;
}

}  // namespace

extern "C" int OBJ_create_objects(BIO* in) {
  char buf[line_size];
  int num = 0;
  for (;;) {
    int i = BIO_gets(in, buf, line_size);
    if (i <= 0) return num;
    // The text ends inside the buffer whatever the BIO's method wrote.
    if (i >= line_size) i = line_size - 1;
    buf[i] = '\0';
    // A last line without its line feed keeps all its characters.
    if (buf[i - 1] == '\n') buf[i - 1] = '\0';
    if (!is_alnum(buf[0])) return num;
    char* oid = buf;
    char* p = buf;
    while (tolv_isdigit(static_cast<unsigned char>(*p)) || *p == '.') ++p;
    const char* sn = nullptr;
    const char* ln = nullptr;
    if (*p != '\0') {
      *p++ = '\0';
      p = skip_blanks(p);
      if (*p != '\0') {
        sn = p;
        while (*p != '\0' && !tolv_isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p != '\0') {
          *p++ = '\0';
          p = skip_blanks(p);
          if (*p != '\0') ln = p;
        }
      }
    }
    if (*oid == '\0' || !OBJ_create(oid, sn, ln)) return num;
    ++num;
  }
}
