// The BIO layer's part of the library clean-up.
#include "crypto/bio/bio_addr.h"
#include "crypto/bio/bio_local.h"
#include "crypto/init_steps.h"

void bio_cleanup() {
  BIO_sock_cleanup();
  bio_lookup_cleanup();
  bio_type_index_cleanup();
}
