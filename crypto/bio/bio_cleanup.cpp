// The BIO layer's part of the library clean-up.
#include "crypto/bio/bio_local.h"
#include "crypto/init_steps.h"

void bio_cleanup() { bio_type_index_cleanup(); }
