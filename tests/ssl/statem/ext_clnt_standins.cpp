// The PSK binder of the extension framework, which these tests do not link:
// it marks the binder bytes and keeps where they start.
#include <cstring>

#include "tests/ssl/statem/ext_clnt_standins.h"
#include "tolvane/evp.h"

extern "C" int tls_psk_do_binder(SSL*, const EVP_MD* md, const unsigned char*,
                                 std::size_t binderoffset, const unsigned char*,
                                 unsigned char* binderout, SSL_SESSION*, int, int external) {
  std::memset(binderout, external != 0 ? 0xE0 : 0xB0, static_cast<std::size_t>(EVP_MD_size(md)));
  ext_clnt_test::binder_offsets.push_back(binderoffset);
  return 1;
}
