// The CAST-128 rounds: three round types over S1 to S4; the rotation is
// stored plus 16, which moves the bytes of the rotated word.
#include <bit>
#include <utility>

#include "crypto/cast/cast_s.h"
#include "tolvane/cast.h"

namespace {

using namespace tolv::cast;

template <int Type>
inline CAST_LONG f(CAST_LONG d, const CAST_LONG* k) {
  CAST_LONG t = Type == 1 ? k[0] + d : Type == 2 ? k[0] ^ d : k[0] - d;
  t = std::rotl(t, static_cast<int>(k[1]));
  const CAST_LONG a = s1[(t >> 8) & 0xff], b = s2[t & 0xff], c = s3[t >> 24],
                  e = s4[(t >> 16) & 0xff];
  if constexpr (Type == 1) return ((a ^ b) - c) + e;
  if constexpr (Type == 2) return ((a - b) + c) ^ e;
  return ((a + b) ^ c) - e;
}

// Round i (0-based) has type i % 3 + 1; decryption runs the same rounds
// in reverse order.
template <int I>
inline void round(CAST_LONG& l, CAST_LONG& r, const CAST_KEY* key) {
  const CAST_LONG t = l ^ f<I % 3 + 1>(r, key->data + 2 * I);
  l = r;
  r = t;
}

template <int... I>
inline void forwards(CAST_LONG& l, CAST_LONG& r, const CAST_KEY* key,
                     std::integer_sequence<int, I...>) {
  (round<I>(l, r, key), ...);
}

template <int... I>
inline void backwards(CAST_LONG& l, CAST_LONG& r, const CAST_KEY* key,
                      std::integer_sequence<int, I...>) {
  (round<sizeof...(I) - 1 - I>(l, r, key), ...);
}

}  // namespace

extern "C" void CAST_encrypt(CAST_LONG* data, const CAST_KEY* key) {
  CAST_LONG l = data[0], r = data[1];
  forwards(l, r, key, std::make_integer_sequence<int, 12>{});
  if (!key->short_key) {
    round<12>(l, r, key);
    round<13>(l, r, key);
    round<14>(l, r, key);
    round<15>(l, r, key);
  }
  data[0] = r;
  data[1] = l;
}

extern "C" void CAST_decrypt(CAST_LONG* data, const CAST_KEY* key) {
  CAST_LONG l = data[0], r = data[1];
  if (!key->short_key) {
    round<15>(l, r, key);
    round<14>(l, r, key);
    round<13>(l, r, key);
    round<12>(l, r, key);
  }
  backwards(l, r, key, std::make_integer_sequence<int, 12>{});
  data[0] = r;
  data[1] = l;
}
