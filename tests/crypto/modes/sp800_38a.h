// The AES-128 examples of NIST SP 800-38A appendix F.
#pragma once

#include "support/vector_files.h"

namespace sp800_38a {

inline const qz_test::bytes key = qz_test::unhex("2b7e151628aed2a6abf7158809cf4f3c");
inline const qz_test::bytes iv = qz_test::unhex("000102030405060708090a0b0c0d0e0f");
// The starting block for ctr; cbc, the CFB forms and ofb start from iv.
inline const qz_test::bytes counter = qz_test::unhex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
// Four 16-byte blocks; the spaces only mark block boundaries and must not count as data in unhex.
inline const qz_test::bytes plaintext = qz_test::unhex(
    "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");

inline const qz_test::bytes cbc = qz_test::unhex(
    "7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7");
inline const qz_test::bytes cfb128 = qz_test::unhex(
    "3b3fd92eb72dad20333449f8e83cfb4a c8a64537a0b3a93fcde3cdad9f1ce58b"
    "26751f67a3cbb140b1808cf187a4f4df c04b05357c5d1c0eeac4c66f9ff7f2e6");
// Its first block equals that of cfb128, as both XOR the first plaintext block with the encrypted
// iv. They part at the second, where CFB feeds back ciphertext and OFB the cipher's output.
inline const qz_test::bytes ofb = qz_test::unhex(
    "3b3fd92eb72dad20333449f8e83cfb4a 7789508d16918f03f53c52dac54ed825"
    "9740051e9c5fecf64344f7a82260edcc 304c6528f659c77866a510d9c1d6ae5e");
inline const qz_test::bytes ctr = qz_test::unhex(
    "874d6191b620e3261bef6864990db6ce 9806f66b7970fdff8617187bb9fffdff"
    "5ae4df3edbd5d35e5b4f09020db03eab 1e031dda2fbe03d1792170a0f3009cee");
// CFB8 over the first 18 plaintext bytes; CFB1 over the first 16 bits.
inline const qz_test::bytes cfb8 = qz_test::unhex("3b79424c9c0dd436bace9e0ed4586a4f32b9");
// One result bit per plaintext bit, highest bit first: 0x68 holds 0, 1, 1, 0, 1, 0, 0, 0.
inline const qz_test::bytes cfb1 = qz_test::unhex("68b3");

}  // namespace sp800_38a
