// The portable SHA-512 compression function (FIPS 180-4, 6.4.2).
#include "crypto/byte_order.h"
#include "crypto/sha/sha2_rounds.h"
#include "crypto/sha/sha_local.h"

namespace {

constexpr std::uint64_t K512[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

// Supplies the generic rounds with everything specific to the 64-bit word size. sha2_rounds uses
// only static members, so no object of this type is needed.
struct sha512_variant {
  using word = std::uint64_t;
  static constexpr int round_count = 80;
  static constexpr const word* k = K512;
  // The big sigmas use three rotations, so the flag is false and the third count rotates too.
  static constexpr tolv::sha2_sigma<word> big_sigma0{28, 34, 39, false};
  static constexpr tolv::sha2_sigma<word> big_sigma1{14, 18, 41, false};
  // Here the third count is a shift. For x = 1, sigma0 rotates the bit to positions 63 and 56 and
  // shifts it out in the last term, giving 0x8100000000000000.
  static constexpr tolv::sha2_sigma<word> sigma0{1, 8, 7, true};
  static constexpr tolv::sha2_sigma<word> sigma1{19, 61, 6, true};
  // Called with an offset of 8 bytes per word for the first sixteen rounds.
  static word load(const unsigned char* p) { return tolv::load_be64(p); }
};

}  // namespace

// Takes h as eight chaining words and in as blocks of 128 bytes, sixteen words of 8; with zero
// blocks h is unchanged.
void sha512_block_portable(std::uint64_t* h, const void* in, std::size_t blocks) {
  tolv::sha2_blocks<sha512_variant>(h, in, blocks);
}
