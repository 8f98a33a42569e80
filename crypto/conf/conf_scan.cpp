// The reader's scanners: blanks, names, quoted runs, escapes and comments,
// each decided by the method's character classes.
#include <cstring>

#include "crypto/conf/conf_def.h"

namespace {

// An escape pair, or the escape alone when the line ends after it.
char* scan_esc(const CONF* conf, char* p) { return conf_is_eof(conf, p[1]) ? p + 1 : p + 2; }

char* scan_quote(const CONF* conf, char* p) {
  char q = *p++;
  while (!conf_is_eof(conf, *p) && *p != q) {
    if (conf_is_esc(conf, *p)) {
      ++p;
      if (conf_is_eof(conf, *p)) return p;
    }
    ++p;
  }
  if (*p == q) ++p;
  return p;
}

// A doubled quote inside the run stands for one quote.
char* scan_dquote(const CONF* conf, char* p) {
  char q = *p++;
  while (!conf_is_eof(conf, *p)) {
    if (*p == q) {
      if (p[1] != q) break;
      ++p;
    }
    ++p;
  }
  if (*p == q) ++p;
  return p;
}

}  // namespace

char* eat_ws(const CONF* conf, char* p) {
  while (conf_is_ws(conf, *p) && !conf_is_eof(conf, *p)) ++p;
  return p;
}

void trim_ws(const CONF* conf, char* start) {
  std::size_t n = std::strlen(start);
  while (n > 0 && conf_is_ws(conf, start[n - 1])) --n;
  start[n] = '\0';
}

char* eat_alpha_numeric(const CONF* conf, char* p) {
  for (;;) {
    if (conf_is_esc(conf, *p)) {
      p = scan_esc(conf, p);
      continue;
    }
    if (!conf_is(conf, *p, CONF_ALNUM_PUNCT)) return p;
    ++p;
  }
}

void clear_comments(const CONF* conf, char* p) {
  for (;;) {
    if (conf_is(conf, *p, CONF_FCOMMENT)) {
      *p = '\0';
      return;
    }
    if (!conf_is_ws(conf, *p)) break;
    ++p;
  }
  for (;;) {
    if (conf_is(conf, *p, CONF_COMMENT)) {
      *p = '\0';
      return;
    }
    if (conf_is(conf, *p, CONF_DQUOTE)) {
      p = scan_dquote(conf, p);
    } else if (conf_is(conf, *p, CONF_QUOTE)) {
      p = scan_quote(conf, p);
    } else if (conf_is_esc(conf, *p)) {
      p = scan_esc(conf, p);
    } else if (conf_is_eof(conf, *p)) {
      return;
    } else {
      ++p;
    }
  }
}
