// Shared parts of the vector-file tests: digests by name, the sampling of
// big files on the slow target, and the SubjectPublicKeyInfo of Wycheproof's
// ECDH files read far enough to find the point.
#pragma once

#include <string>

#include "crypto/asn1/asn1_object_record.h"
#include "ec_support.h"
#include "tolvane/objects.h"
#include "tolvane/sha.h"

namespace ec_test {

// Every case on the host; every seventh under the emulator.
constexpr int vector_stride = sizeof(void*) == 4 ? 7 : 1;

inline qz_test::bytes digest(const std::string& name, const qz_test::bytes& msg) {
  qz_test::bytes out(64);
  const unsigned char* m = msg.data();
  const size_t n = msg.size();
  if (name == "SHA-1") {
    out.resize(20);
    SHA1(m, n, out.data());
  } else if (name == "SHA-224") {
    out.resize(28);
    SHA224(m, n, out.data());
  } else if (name == "SHA-256") {
    out.resize(32);
    SHA256(m, n, out.data());
  } else if (name == "SHA-384") {
    out.resize(48);
    SHA384(m, n, out.data());
  } else if (name == "SHA-512") {
    SHA512(m, n, out.data());
  } else {
    ADD_FAILURE() << "digest " << name;
    out.clear();
  }
  return out;
}

// One DER element: tag, contents; false when the input ends early.
inline bool der_element(const qz_test::bytes& in, size_t& pos, int& tag, qz_test::bytes& content) {
  if (pos + 2 > in.size()) return false;
  tag = in[pos++];
  size_t len = in[pos++];
  if (len & 0x80) {
    const size_t octets = len & 0x7F;
    if (octets == 0 || octets > 3 || pos + octets > in.size()) return false;
    len = 0;
    for (size_t i = 0; i < octets; ++i) len = len << 8 | in[pos++];
  }
  if (pos + len > in.size()) return false;
  content.assign(in.begin() + static_cast<long>(pos), in.begin() + static_cast<long>(pos + len));
  pos += len;
  return true;
}

// The point octets of a SubjectPublicKeyInfo whose parameters name the
// group's curve; empty for anything else (explicit parameters, another
// curve, broken DER).
inline qz_test::bytes spki_point(const qz_test::bytes& spki, int nid) {
  size_t pos = 0;
  int tag = 0;
  qz_test::bytes outer, alg, bits, oid, param;
  if (!der_element(spki, pos, tag, outer) || tag != 0x30 || pos != spki.size()) return {};
  pos = 0;
  if (!der_element(outer, pos, tag, alg) || tag != 0x30) return {};
  if (!der_element(outer, pos, tag, bits) || tag != 0x03 || pos != outer.size()) return {};
  size_t apos = 0;
  if (!der_element(alg, apos, tag, oid) || tag != 0x06) return {};
  if (!der_element(alg, apos, tag, param) || tag != 0x06 || apos != alg.size()) return {};
  const ASN1_OBJECT* curve = OBJ_nid2obj(nid);
  if (param.size() != static_cast<size_t>(curve->length) ||
      !std::equal(param.begin(), param.end(), curve->data)) {
    return {};
  }
  if (bits.empty() || bits[0] != 0) return {};
  return qz_test::bytes(bits.begin() + 1, bits.end());
}

}  // namespace ec_test
