// Calls into the static archive with no opener set up: there is no memory
// pool and no run-once guard, so every call that needs them reports its
// failure; a call that needs neither still works.
#include <cstdio>
#include <cstring>

#include "tolvane/bio.h"
#include "tolvane/bn.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/rand.h"
#include "tolvane/sha.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  std::fflush(stdout);
  if (!ok) ++failures;
}

}  // namespace

int main() {
  check(TOLVANE_init_crypto(0, nullptr) == 0, "TOLVANE_init_crypto fails");
  check(BN_new() == nullptr, "BN_new fails");
  check(BIO_new(BIO_s_mem()) == nullptr, "BIO_new fails");
  check(EVP_MD_CTX_new() == nullptr, "EVP_MD_CTX_new fails");
  unsigned char random[16];
  check(RAND_bytes(random, sizeof random) != 1, "RAND_bytes fails");
  check(ERR_get_error() == 0, "no error queue without memory");
  check(EVP_get_digestbyname("SHA256") == nullptr, "no name table");

  // FIPS 180-2, appendix B.1.
  static const unsigned char expected[4] = {0xba, 0x78, 0x16, 0xbf};
  unsigned char md[SHA256_DIGEST_LENGTH];
  check(SHA256(reinterpret_cast<const unsigned char*>("abc"), 3, md) == md && std::memcmp(md, expected, 4) == 0,
        "SHA256 needs neither and works");
  return failures == 0 ? 0 : 1;
}
