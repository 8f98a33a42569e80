// The DES block function: the initial and final permutations as five
// masked swaps between the two words, and sixteen table-driven rounds.
#include <utility>

#include "crypto/des/des_rounds.h"
#include "tolvane/des.h"

namespace {

using namespace tolv::des;

// The sixteen rounds, unrolled: pairs of rounds so that the halves take
// turns without being exchanged. Decryption takes the keys from the last.
template <bool Encrypt, int... I>
inline void rounds(std::uint32_t& left, std::uint32_t& right, const DES_key_schedule* ks,
                   std::integer_sequence<int, I...>) {
  constexpr auto key = [](int i) { return Encrypt ? i : 15 - i; };
  ((left ^= f(right, ks->ks[key(2 * I)].deslong),
    right ^= f(left, ks->ks[key(2 * I + 1)].deslong)),
   ...);
}

}  // namespace

extern "C" void DES_encrypt2(DES_LONG* data, DES_key_schedule* ks, int enc) {
  std::uint32_t right = std::rotl(data[0], 3), left = std::rotl(data[1], 3);
  if (enc) {
    rounds<true>(left, right, ks, std::make_integer_sequence<int, 8>{});
  } else {
    rounds<false>(left, right, ks, std::make_integer_sequence<int, 8>{});
  }
  // The output block is R16 L16: the halves change places.
  data[0] = std::rotr(left, 3);
  data[1] = std::rotr(right, 3);
}

extern "C" void DES_encrypt1(DES_LONG* data, DES_key_schedule* ks, int enc) {
  initial_permutation(data[0], data[1]);
  DES_encrypt2(data, ks, enc);
  final_permutation(data[0], data[1]);
}

extern "C" void DES_encrypt3(DES_LONG* data, DES_key_schedule* ks1, DES_key_schedule* ks2,
                             DES_key_schedule* ks3) {
  initial_permutation(data[0], data[1]);
  DES_encrypt2(data, ks1, DES_ENCRYPT);
  DES_encrypt2(data, ks2, DES_DECRYPT);
  DES_encrypt2(data, ks3, DES_ENCRYPT);
  final_permutation(data[0], data[1]);
}

extern "C" void DES_decrypt3(DES_LONG* data, DES_key_schedule* ks1, DES_key_schedule* ks2,
                             DES_key_schedule* ks3) {
  initial_permutation(data[0], data[1]);
  DES_encrypt2(data, ks3, DES_DECRYPT);
  DES_encrypt2(data, ks2, DES_ENCRYPT);
  DES_encrypt2(data, ks1, DES_DECRYPT);
  final_permutation(data[0], data[1]);
}
