// The named TLS command lists of the "ssl_conf" module, for the TLS
// library's configuration of contexts and connections.
#pragma once

#include <cstddef>

struct ssl_conf_cmd_st;

// Registers the module "ssl_conf".
void conf_add_ssl_module();

// The index of the list of that name; 0 when there is none.
int conf_ssl_name_find(const char* name, std::size_t* idx);
// The commands of the list at an index from conf_ssl_name_find.
const ssl_conf_cmd_st* conf_ssl_get(std::size_t idx, const char** name, std::size_t* cnt);
// The command and argument at idx (below the list's count).
void conf_ssl_get_cmd(const ssl_conf_cmd_st* cmd, std::size_t idx, const char** cmdstr, const char** arg);
