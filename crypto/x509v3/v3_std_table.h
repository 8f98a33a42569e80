// The built-in extension table (47 entries in ascending NID order).
#pragma once

#include <cstddef>
#include <span>

#include "tolvane/x509v3.h"

struct x509v3_std_entry {
  int nid;
  const X509V3_EXT_METHOD* method;
};

constexpr std::size_t x509v3_std_count = 47;

std::span<const x509v3_std_entry> x509v3_std_table();
