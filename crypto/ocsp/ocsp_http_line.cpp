// The status line of an HTTP response: only code 200 is accepted.
#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "crypto/ocsp/ocsp_http_local.h"
#include "tolvane/err.h"

namespace {

// Walks a status line token by token and succeeds only when the code is the number 200. The code
// and the reason are ended by NULs written over the whitespace behind them, so the buffer must be
// writable and no longer serves as a whole line afterwards.
constexpr const char source_path[] = "crypto/ocsp/ocsp_http_line";

char* skip_token(char* p) {
  while (*p != '\0' && !tolv_isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

char* skip_blanks(char* p) {
  while (*p != '\0' && tolv_isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

void raise_parse_error() {
  err_raise(ERR_LIB_OCSP, OCSP_F_PARSE_HTTP_LINE1, OCSP_R_SERVER_RESPONSE_PARSE_ERROR, source_path);
}

}  // namespace

bool ocsp_http_parse_status_line(char* line) {
  // The protocol version is not looked at.
  char* code = skip_token(line);
  if (*code == '\0') {
    raise_parse_error();
    return false;
  }
  code = skip_blanks(code);
  if (*code == '\0') {
    raise_parse_error();
    return false;
  }
  char* reason = skip_token(code);
  // Whitespace must follow the code, but the line's own end is enough, so "HTTP/1.0 200" before a
  // CR LF passes with an empty reason.
  if (*reason == '\0') {
    raise_parse_error();
    return false;
  }
  *reason++ = '\0';
  unsigned long status = 0;
  // Code 404 builds up as 4, 40, 404; 20000 stops growing at 2000 and so cannot be taken for 200.
  for (const char* d = code; *d != '\0'; ++d) {
    if (*d < '0' || *d > '9') return false;
    // Any code this long is not 200; saturate rather than wrap.
    if (status < 1000) status = status * 10 + static_cast<unsigned long>(*d - '0');
  }
  reason = skip_blanks(reason);
  char* end = reason + std::char_traits<char>::length(reason);
  while (end > reason && tolv_isspace(static_cast<unsigned char>(end[-1]))) *--end = '\0';
  if (status == 200) return true;
  err_raise(ERR_LIB_OCSP, OCSP_F_PARSE_HTTP_LINE1, OCSP_R_SERVER_RESPONSE_ERROR, source_path);
  if (*reason == '\0') {
    ERR_add_error_data(2, "Code=", code);
  } else {
    ERR_add_error_data(4, "Code=", code, ",Reason=", reason);
  }
  return false;
}
