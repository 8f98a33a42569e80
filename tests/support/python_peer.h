// Python peers run with the modules that wrap the preinstalled toolkit
// (hashlib's _hashlib, ssl's _ssl) made unimportable: hashlib then falls
// back on its built-in digests, and asn1crypto's x509, keys and crl
// modules, which import hashlib, never map the toolkit's library.
#pragma once

namespace qz_test {

// The first line of every `python3 -c` program of the tests.
inline constexpr const char* python_prelude = "import sys; sys.modules['_hashlib'] = None; sys.modules['_ssl'] = None\n";

}  // namespace qz_test
