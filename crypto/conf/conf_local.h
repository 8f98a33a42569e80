// What the configuration files share inside the family: the value-table
// primitives, the readers' slots and the initialisation settings.
#pragma once

#include "tolvane/conf.h"

// The configuration settings of library initialisation.
struct tolvane_init_settings_st {
  char* filename;  // NULL for the default file
  char* appname;
  unsigned long flags;
};

// The value table (crypto/conf/conf_api).
int conf_new_data(CONF* conf);
CONF_VALUE* conf_new_section(CONF* conf, const char* section);
CONF_VALUE* conf_get_section(const CONF* conf, const char* section);
STACK_OF(CONF_VALUE)* conf_get_section_values(const CONF* conf, const char* section);
int conf_add_string(CONF* conf, CONF_VALUE* section, CONF_VALUE* value);
char* conf_get_string(const CONF* conf, const char* section, const char* name);
void conf_free_data(CONF* conf);
