// The RC5-32 records: ECB, CBC, 64-bit CFB and OFB with a variable key
// length and 8, 12 or 16 rounds (12 unless set between binding and keying).
#include "crypto/err/err_raise.h"
#include "crypto/evp/e_block_family.h"
#include "tolvane/evp.h"
#include "tolvane/rc5.h"

namespace {

// Holds a round count beside the RC5 schedule and offers the cipher in four modes. Binding sends
// EVP_CTRL_INIT, which stores the default rounds, and a ctrl call may then change them.
// r_32_12_16_init_key builds the schedule from the key length and that count, so rounds changed
// after keying leave the existing schedule as it is until the next keying.
constexpr const char* source_path = "crypto/evp/e_rc5";

struct EVP_RC5_KEY {
  int rounds;
  RC5_32_KEY ks;
};

RC5_32_KEY* rc5_schedule(EVP_RC5_KEY* s) { return &s->ks; }

using rc5_traits =
    block_family::routines<EVP_RC5_KEY, rc5_schedule, RC5_32_ecb_encrypt, RC5_32_cbc_encrypt,
                           RC5_32_cfb64_encrypt, RC5_32_ofb64_encrypt>;

EVP_RC5_KEY* rc5_state(EVP_CIPHER_CTX* ctx) { return block_family::state_of<rc5_traits>(ctx); }

// The schedule takes keys of at most 255 bytes.
int r_32_12_16_init_key(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int) {
  auto* s = rc5_state(ctx);
  const int key_len = EVP_CIPHER_CTX_key_length(ctx);
  // Lengths 0 to 255 pass; 256 is refused before the schedule is touched.
  if (key_len < 0 || key_len >= 256) {
    err_raise(ERR_LIB_EVP, EVP_F_R_32_12_16_INIT_KEY, EVP_R_BAD_KEY_LENGTH, source_path);
    return 0;
  }
  RC5_32_set_key(&s->ks, key_len, key, s->rounds);
  return 1;
}

int rc5_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr) {
  auto* s = rc5_state(ctx);
  switch (type) {
    case EVP_CTRL_INIT:
      s->rounds = RC5_12_ROUNDS;
      return 1;
    case EVP_CTRL_GET_RC5_ROUNDS:
      *static_cast<int*>(ptr) = s->rounds;
      return 1;
    case EVP_CTRL_SET_RC5_ROUNDS:
      // The check comes before the store, so a refused count leaves the previous setting in force.
      if (arg != RC5_8_ROUNDS && arg != RC5_12_ROUNDS && arg != RC5_16_ROUNDS) {
        err_raise(ERR_LIB_EVP, EVP_F_RC5_CTRL, EVP_R_UNSUPPORTED_NUMBER_OF_ROUNDS, source_path);
        return 0;
      }
      s->rounds = arg;
      return 1;
    default:
      // -1 tells a command not handled here from 0, a refused round count.
      return -1;
  }
}

constexpr evp_record::record_functions rc5_functions = {r_32_12_16_init_key, nullptr, nullptr,
                                                        rc5_ctrl, sizeof(EVP_RC5_KEY)};

// EVP_CIPH_CTRL_INIT is what has the default rounds stored at binding; without it the first keying
// could read a count that was never set.
constexpr std::uint32_t variable = EVP_CIPH_VARIABLE_LENGTH | EVP_CIPH_CTRL_INIT;

constexpr EVP_CIPHER rc5_ecb = evp_record::make({121, 8, 16, 0, EVP_CIPH_ECB_MODE | variable},
                                                rc5_functions, block_family::ecb<rc5_traits>);
constexpr EVP_CIPHER rc5_cbc = evp_record::make({120, 8, 16, 8, EVP_CIPH_CBC_MODE | variable},
                                                rc5_functions, block_family::cbc<rc5_traits>);
// CFB and OFB take input of any length, hence block size 1, while the IV still fills one 8-byte
// cipher block.
constexpr EVP_CIPHER rc5_cfb = evp_record::make({122, 1, 16, 8, EVP_CIPH_CFB_MODE | variable},
                                                rc5_functions, block_family::cfb<rc5_traits>);
constexpr EVP_CIPHER rc5_ofb = evp_record::make({123, 1, 16, 8, EVP_CIPH_OFB_MODE | variable},
                                                rc5_functions, block_family::ofb<rc5_traits>);

}  // namespace

extern "C" const EVP_CIPHER* EVP_rc5_ecb(void) { return &rc5_ecb; }
extern "C" const EVP_CIPHER* EVP_rc5_cbc(void) { return &rc5_cbc; }
extern "C" const EVP_CIPHER* EVP_rc5_cfb(void) { return &rc5_cfb; }
extern "C" const EVP_CIPHER* EVP_rc5_ofb(void) { return &rc5_ofb; }
