// Helpers the X.509 v3 code shares.
#pragma once

#include "tolvane/conf.h"

// Frees a list of name/value records and the records (a null list is fine).
void x509v3_conf_list_free(STACK_OF(CONF_VALUE)* list);
