// A distinguished name from the pairs of a configuration section.
#include <cstring>

#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

extern "C" int X509V3_NAME_from_section(X509_NAME* nm, STACK_OF(CONF_VALUE)* dn_sk, unsigned long chtype) {
  if (nm == nullptr) return 0;
  for (int i = 0; i < sk_CONF_VALUE_num(dn_sk); ++i) {
    const CONF_VALUE* v = sk_CONF_VALUE_value(dn_sk, i);
    // "1.OU" and "2.OU" both name an OU: what follows the first ":", "," or
    // "." is the type, when something follows.
    const char* type = v->name;
    for (const char* p = type; *p != '\0'; ++p) {
      if (*p == ':' || *p == ',' || *p == '.') {
        if (p[1] != '\0') type = p + 1;
        break;
      }
    }
    int mval = 0;
    if (*type == '+') {
      mval = -1;
      ++type;
    }
    if (!X509_NAME_add_entry_by_txt(nm, type, static_cast<int>(chtype),
                                    reinterpret_cast<const unsigned char*>(v->value), -1, -1, mval)) {
      return 0;
    }
  }
  return 1;
}
