// Sections of the "ssl_conf" configuration module applied to contexts and
// connections.
#pragma once

#include "ssl/ssl_local.h"

extern "C" {
// The commands of a named section (the system flag: the "system_default"
// section when the name is null, a missing section not reported, and no
// certificate or key commands); 1 or 0.
int ssl_do_config(SSL* s, SSL_CTX* ctx, const char* name, int system);
// The "system_default" section, for a new context.
int ssl_ctx_apply_system_config(SSL_CTX* ctx);
}
