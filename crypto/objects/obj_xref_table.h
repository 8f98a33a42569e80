// The signature algorithms whose digest and public-key algorithm are
// fixed: (signature, digest, public key) by NID, sorted by signature, and
// an index of the rows with a digest, sorted by (digest, public key).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

struct nid_triple {
  int sign_id;
  int hash_id;  // 0: the signature algorithm does not fix the digest
  int pkey_id;
};

namespace obj_xref {

constexpr nid_triple sigoid_srt[] = {
    {7, 3, 6},  // RSA-MD2: MD2, rsaEncryption
    {8, 4, 6},  // RSA-MD5: MD5, rsaEncryption
    {42, 41, 6},  // RSA-SHA: SHA, rsaEncryption
    {65, 64, 6},  // RSA-SHA1: SHA1, rsaEncryption
    {66, 41, 116},  // DSA-SHA: SHA, DSA
    {70, 64, 67},  // DSA-SHA1-old: SHA1, DSA-old
    {96, 95, 6},  // RSA-MDC2: MDC2, rsaEncryption
    {104, 4, 19},  // RSA-NP-MD5: MD5, RSA
    {113, 64, 116},  // DSA-SHA1: SHA1, DSA
    {115, 64, 19},  // RSA-SHA1-2: SHA1, RSA
    {119, 117, 6},  // RSA-RIPEMD160: RIPEMD160, rsaEncryption
    {396, 257, 6},  // RSA-MD4: MD4, rsaEncryption
    {416, 64, 408},  // ecdsa-with-SHA1: SHA1, id-ecPublicKey
    {668, 672, 6},  // RSA-SHA256: SHA256, rsaEncryption
    {669, 673, 6},  // RSA-SHA384: SHA384, rsaEncryption
    {670, 674, 6},  // RSA-SHA512: SHA512, rsaEncryption
    {671, 675, 6},  // RSA-SHA224: SHA224, rsaEncryption
    {791, 0, 408},  // ecdsa-with-Recommended: UNDEF, id-ecPublicKey
    {792, 0, 408},  // ecdsa-with-Specified: UNDEF, id-ecPublicKey
    {793, 675, 408},  // ecdsa-with-SHA224: SHA224, id-ecPublicKey
    {794, 672, 408},  // ecdsa-with-SHA256: SHA256, id-ecPublicKey
    {795, 673, 408},  // ecdsa-with-SHA384: SHA384, id-ecPublicKey
    {796, 674, 408},  // ecdsa-with-SHA512: SHA512, id-ecPublicKey
    {802, 675, 116},  // dsa_with_SHA224: SHA224, DSA
    {803, 672, 116},  // dsa_with_SHA256: SHA256, DSA
    {807, 809, 811},  // id-GostR3411-94-with-GostR3410-2001: md_gost94, gost2001
    {808, 809, 812},  // id-GostR3411-94-with-GostR3410-94: md_gost94, gost94
    {852, 809, 850},  // id-GostR3411-94-with-GostR3410-94-cc: md_gost94, gost94cc
    {853, 809, 851},  // id-GostR3411-94-with-GostR3410-2001-cc: md_gost94, gost2001cc
    {912, 0, 6},  // RSASSA-PSS: UNDEF, rsaEncryption
    {936, 64, 946},  // dhSinglePass-stdDH-sha1kdf-scheme: SHA1, dh-std-kdf
    {937, 675, 946},  // dhSinglePass-stdDH-sha224kdf-scheme: SHA224, dh-std-kdf
    {938, 672, 946},  // dhSinglePass-stdDH-sha256kdf-scheme: SHA256, dh-std-kdf
    {939, 673, 946},  // dhSinglePass-stdDH-sha384kdf-scheme: SHA384, dh-std-kdf
    {940, 674, 946},  // dhSinglePass-stdDH-sha512kdf-scheme: SHA512, dh-std-kdf
    {941, 64, 947},  // dhSinglePass-cofactorDH-sha1kdf-scheme: SHA1, dh-cofactor-kdf
    {942, 675, 947},  // dhSinglePass-cofactorDH-sha224kdf-scheme: SHA224, dh-cofactor-kdf
    {943, 672, 947},  // dhSinglePass-cofactorDH-sha256kdf-scheme: SHA256, dh-cofactor-kdf
    {944, 673, 947},  // dhSinglePass-cofactorDH-sha384kdf-scheme: SHA384, dh-cofactor-kdf
    {945, 674, 947},  // dhSinglePass-cofactorDH-sha512kdf-scheme: SHA512, dh-cofactor-kdf
    {985, 982, 979},  // id-tc26-signwithdigest-gost3410-2012-256: md_gost12_256, gost2012_256
    {986, 983, 980},  // id-tc26-signwithdigest-gost3410-2012-512: md_gost12_512, gost2012_512
    {1087, 0, 1087},  // ED25519: UNDEF, ED25519
    {1088, 0, 1088},  // ED448: UNDEF, ED448
    {1116, 1096, 6},  // id-rsassa-pkcs1-v1_5-with-sha3-224: SHA3-224, rsaEncryption
    {1117, 1097, 6},  // id-rsassa-pkcs1-v1_5-with-sha3-256: SHA3-256, rsaEncryption
    {1118, 1098, 6},  // id-rsassa-pkcs1-v1_5-with-sha3-384: SHA3-384, rsaEncryption
    {1119, 1099, 6},  // id-rsassa-pkcs1-v1_5-with-sha3-512: SHA3-512, rsaEncryption
};

constexpr bool sorted_by_signature() {
  for (size_t i = 1; i < std::size(sigoid_srt); ++i) {
    if (sigoid_srt[i - 1].sign_id >= sigoid_srt[i].sign_id) return false;
  }
  return true;
}
static_assert(sorted_by_signature());

// The sign of a - b, without the overflow of the difference.
constexpr int nid_order(int a, int b) { return (a > b) - (a < b); }

constexpr int sigx_order(const nid_triple& a, const nid_triple& b) {
  if (a.hash_id != b.hash_id) return nid_order(a.hash_id, b.hash_id);
  return nid_order(a.pkey_id, b.pkey_id);
}

constexpr size_t rows_with_digest() {
  size_t n = 0;
  for (const nid_triple& t : sigoid_srt) n += t.hash_id != 0;
  return n;
}

constexpr auto sigoid_srt_xref = [] {
  std::array<const nid_triple*, rows_with_digest()> index{};
  size_t n = 0;
  for (const nid_triple& t : sigoid_srt) {
    if (t.hash_id != 0) index[n++] = &t;
  }
  std::sort(index.begin(), index.end(),
            [](const nid_triple* a, const nid_triple* b) { return sigx_order(*a, *b) < 0; });
  return index;
}();

constexpr bool pairs_unique() {
  for (size_t i = 1; i < sigoid_srt_xref.size(); ++i) {
    if (sigx_order(*sigoid_srt_xref[i - 1], *sigoid_srt_xref[i]) == 0) return false;
  }
  return true;
}
static_assert(pairs_unique());

}  // namespace obj_xref
