// Ciphers and MACs side by side with nettle, Botan and libsodium, each peer
// on its default path and on its portable path, plus the cost of calling a
// block function through frame::invoke_callback. The summary at the end
// gives vs_<peer> for every algorithm and message size (above 1: ours is
// faster); absolute times on these shared machines mean little.
//
// nettle reads NETTLE_FAT_OVERRIDE once, when it is loaded, so its portable
// path is a second copy of the library loaded into a namespace of its own
// after setting the variable. Botan chooses per call and per key set-up,
// so its benchmarks clear or restore the CPU feature bits before they
// build their objects.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "crypto/aes/aes_block.h"
#include "crypto/chacha/chacha.h"
#include "crypto/poly1305/poly1305_core.h"
#include "crypto/ppc_arch.h"
#include "frame/callback.h"
#include "opener.h"
#include "side_by_side.h"
#include "tolvane/aes.h"
#include "tolvane/blowfish.h"
#include "tolvane/camellia.h"
#include "tolvane/des.h"
#include "tolvane/evp.h"
#include "tolvane/modes.h"
#include "tolvane/rc4.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/aes.h>
#include <nettle/arcfour.h>
#include <nettle/blowfish.h>
#include <nettle/camellia.h>
#include <nettle/des.h>
#include <nettle/cbc.h>
#include <nettle/chacha.h>
#include <nettle/ctr.h>
#include <nettle/gcm.h>
#include <nettle/poly1305.h>
#endif
#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/aead.h>
#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <botan/cpuid.h>
#include <botan/mac.h>
#include <botan/stream_cipher.h>
#endif
#ifdef QZ_HAVE_PEER_SODIUM
#include <sodium.h>
#endif

namespace {

// 1350 is the one size that is not a multiple of 16: it is 84 blocks and 6 bytes, and so reaches
// the partial-block paths.
constexpr size_t message_sizes[] = {16, 256, 1024, 1350, 8192, 16384};

// One key for all algorithms, each taking the prefix it needs: 16 bytes for the 128-bit ciphers,
// 24 for triple DES, 32 for ChaCha20. Poly1305 uses the first half as its multiplier and the
// second as the value added at the end.
const unsigned char key_bytes[32] = {
    0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c,
    0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x01};
// Used whole by the 16-byte block modes, as 8 bytes by the 64-bit block ciphers and as 12 bytes
// for GCM and ChaCha20 nonces. In counter mode the last four bytes are a big-endian counter that
// starts at 1.
const unsigned char iv_bytes[16] = {0xca, 0xfe, 0xba, 0xbe, 0xfa, 0xce, 0xdb, 0xad,
                                    0xde, 0xca, 0xf8, 0x88, 0,    0,    0,    1};

std::uint32_t le32(const unsigned char* p) {
  // Builds the value by shifts, so the result does not depend on the host's byte order: 01 02 03
  // 04 gives 0x04030201. Each byte is widened to unsigned first, since shifting an int left by 24
  // could reach the sign bit.
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// Here make does the set-up and returns a callable taking (data, size), which handles one message
// in place. MACs and AEADs write their 16-byte tag at data + size, so the buffer must extend at
// least that far past the message.
template <class Make>
void add(const std::string& algorithm, const std::string& implementation, Make make) {
  side_by_side::add(message_sizes, algorithm, implementation, make);
}

// Ours. Counter mode and GCM run on the multi-block counter routine and
// CBC on AES's own CBC routine, as the AES records do.

AES_KEY aes_key() {
  AES_KEY key;
  AES_set_encrypt_key(key_bytes, 128, &key);
  return key;
}

// The GCM rows' context, with the key it points to.
std::shared_ptr<std::pair<AES_KEY, GCM128_CONTEXT>> gcm_state(block128_f aes) {
  // The GCM context keeps the address of the key, so both live in one heap object. Copies of the
  // closure share it and the address stays valid. The key must be expanded before the init call,
  // which encrypts with it to derive the hash key.
  auto state = std::make_shared<std::pair<AES_KEY, GCM128_CONTEXT>>();
  state->first = aes_key();
  CRYPTO_gcm128_init(&state->second, &state->first, aes);
  return state;
}

void register_ours() {
  // The cast is needed because AES_encrypt takes a typed key pointer where block128_f has a const
  // void*.
  const auto aes = reinterpret_cast<block128_f>(AES_encrypt);
  add("AES-128-CBC", "ours", [] {
    return [key = aes_key()](unsigned char* data, size_t size) {
      // CBC writes the last ciphertext block back into the IV, so each message works on a fresh
      // copy and starts from the same chain value.
      unsigned char iv[16];
      std::memcpy(iv, iv_bytes, 16);
      AES_cbc_encrypt(data, data, size, &key, iv, AES_ENCRYPT);
    };
  });
  add("AES-128-GCM", "ours", [aes] {
    return [state = gcm_state(aes)](unsigned char* data, size_t size) {
      GCM128_CONTEXT* gcm = &state->second;
      // Setting the IV also restarts the hash and the length counts, so one context serves message
      // after message without a new key set-up. A 12-byte IV is used directly in the counter
      // block, with no hashing of its own.
      CRYPTO_gcm128_setiv(gcm, iv_bytes, 12);
      CRYPTO_gcm128_encrypt_ctr32(gcm, data, data, size, aes::ctr32_encrypt_blocks);
      CRYPTO_gcm128_tag(gcm, data + size, 16);
    };
  });
  // GHASH alone: the message as additional data only, as GMAC uses it.
  add("GHASH", "ours", [aes] {
    return [state = gcm_state(aes)](unsigned char* data, size_t size) {
      GCM128_CONTEXT* gcm = &state->second;
      // Even with nothing to encrypt, the tag is masked with one encrypted counter block, so this
      // row still holds that small fixed AES cost.
      CRYPTO_gcm128_setiv(gcm, iv_bytes, 12);
      CRYPTO_gcm128_aad(gcm, data, size);
      CRYPTO_gcm128_tag(gcm, data + size, 16);
    };
  });
  add("AES-128-CTR", "ours", [] {
    return [key = aes_key()](unsigned char* data, size_t size) {
      unsigned char counter[16], ecount[16];
      std::memcpy(counter, iv_bytes, 16);
      // Zero says that no keystream is left over from an earlier call, so ecount may stay
      // uninitialised: it is filled before it is read.
      unsigned num = 0;
      CRYPTO_ctr128_encrypt_ctr32(data, data, size, &key, counter, ecount, &num,
                                  aes::ctr32_encrypt_blocks);
    };
  });
  add("ChaCha20", "ours", [] {
    return [](unsigned char* data, size_t size) {
      std::uint32_t key[8], counter[4];
      for (int i = 0; i < 8; ++i) key[i] = le32(key_bytes + 4 * i);
      // Word 0 is the block counter and words 1 to 3 are the 12-byte nonce. Key and nonce are
      // converted anew for each message, so that small cost is part of the time.
      counter[0] = 0;
      for (int i = 0; i < 3; ++i) counter[1 + i] = le32(iv_bytes + 4 * i);
      ChaCha20_ctr32(data, data, size, key, counter);
    };
  });
  // One key per message, as the MAC is used: init, blocks, padded tail, emit.
  auto poly1305 = [](poly1305_funcs funcs, int (*init)(void*, const unsigned char*)) {
    return [funcs, init] {
      return [funcs, init](unsigned char* data, size_t size) {
        // A plain byte array promises no alignment, while the implementations may keep wider words
        // in it.
        alignas(8) unsigned char st[poly1305_state_size];
        std::uint32_t nonce[4];
        for (int i = 0; i < 4; ++i) nonce[i] = le32(key_bytes + 16 + 4 * i);
        init(st, key_bytes);
        // Rounds down to whole blocks: 1350 gives 1344, leaving a tail of 6 bytes. The last
        // argument of blocks adds the bit just above each 16-byte block, which a full block needs.
        const size_t whole = size & ~size_t{15};
        if (whole != 0) funcs.blocks(st, data, whole, 1);
        if (whole != size) {
          unsigned char last[16] = {};
          std::memcpy(last, data + whole, size - whole);
          // A short block carries its end marker inside the block, here at last[6] for the 6-byte
          // tail, with zeros after it. The call below therefore passes 0 for the extra bit;
          // passing 1 would mark the end twice and change the tag.
          last[size - whole] = 1;
          funcs.blocks(st, last, 16, 0);
        }
        funcs.emit(st, data + size, nonce);
      };
    };
  };
  add("Poly1305", "ours", poly1305({poly1305_blocks_int, poly1305_emit_int}, poly1305_init_int));
  add("Poly1305", "ours-fpu",
      poly1305({poly1305_blocks_fpu, poly1305_emit_fpu}, poly1305_init_fpu));
}

// The older block and stream ciphers: triple DES, Camellia and Blowfish in
// CBC, RC4 beside ChaCha20.
void register_ours_older() {
  add("DES-EDE3-CBC", "ours", [] {
    auto ks = std::make_shared<std::array<DES_key_schedule, 3>>();
    for (int i = 0; i < 3; ++i) {
      DES_cblock k;
      std::memcpy(k, key_bytes + 8 * i, 8);
      // Takes bytes 0 to 7, 8 to 15 and 16 to 23 as the three DES keys. The unchecked call skips
      // the parity and weak-key tests, so arbitrary key bytes are accepted.
      DES_set_key_unchecked(&k, &(*ks)[i]);
    }
    return [ks](unsigned char* data, size_t size) {
      // DES and Blowfish have 8-byte blocks, so their IV is the first half of iv_bytes.
      DES_cblock iv;
      std::memcpy(iv, iv_bytes, 8);
      DES_ede3_cbc_encrypt(data, data, static_cast<long>(size), &(*ks)[0], &(*ks)[1], &(*ks)[2],
                           &iv, DES_ENCRYPT);
    };
  });
  add("Camellia-128-CBC", "ours", [] {
    auto key = std::make_shared<CAMELLIA_KEY>();
    Camellia_set_key(key_bytes, 128, key.get());
    return [key](unsigned char* data, size_t size) {
      unsigned char iv[16];
      std::memcpy(iv, iv_bytes, 16);
      Camellia_cbc_encrypt(data, data, size, key.get(), iv, CAMELLIA_ENCRYPT);
    };
  });
  add("Blowfish-CBC", "ours", [] {
    auto key = std::make_shared<BF_KEY>();
    BF_set_key(key.get(), 16, key_bytes);
    return [key](unsigned char* data, size_t size) {
      unsigned char iv[8];
      std::memcpy(iv, iv_bytes, 8);
      BF_cbc_encrypt(data, data, static_cast<long>(size), key.get(), iv, BF_ENCRYPT);
    };
  });
  add("RC4", "ours", [] {
    auto key = std::make_shared<RC4_KEY>();
    RC4_set_key(key.get(), 16, key_bytes);
    // RC4 has no IV, and its state moves on with each call. The key is set once, so later messages
    // continue the keystream and the row times the cipher without its key set-up.
    return [key](unsigned char* data, size_t size) { RC4(key.get(), size, data, data); };
  });
}

// The calling helper: AES blocks called directly, through a plain function
// pointer and through frame::invoke_callback, and the same for a block
// function that does almost nothing, where the call is all there is.
__attribute__((noinline)) void xor_block(const unsigned char in[16], unsigned char out[16],
                                         const void*) {
  // The function matches block128_f, so its address needs no cast. Being noinline, it remains a
  // real call even where it is named directly; inlined, the direct row would have no call to time.
  for (int i = 0; i < 16; ++i) out[i] = in[i] ^ 0x36;
}

// The first parameter indexes names and selects the kind of call, the second selects the block
// function. Both are compile-time constants, so the timed loop has no branch on them.
template <int how, bool trivial>
void register_call() {
  static const char* const names[] = {"direct", "pointer", "invoke_callback"};
  add(trivial ? "call-trivial" : "call-AES", names[how], [] {
    return [key = aes_key()](unsigned char* data, size_t size) {
      block128_f target = trivial ? xor_block : reinterpret_cast<block128_f>(AES_encrypt);
      // Makes the compiler treat the pointer as unknown. Otherwise it could see which function it
      // holds and turn the pointer call back into a direct one.
      benchmark::DoNotOptimize(target);
      // Only whole blocks are processed: 1350 bytes make 84 calls and the last 6 bytes stay
      // untouched.
      for (size_t i = 0; i + 16 <= size; i += 16) {
        if constexpr (how == 0) {
          if constexpr (trivial) {
            xor_block(data + i, data + i, &key);
          } else {
            AES_encrypt(data + i, data + i, &key);
          }
        } else if constexpr (how == 1) {
          target(data + i, data + i, &key);
        } else {
          frame::invoke_callback(target, data + i, data + i, &key);
        }
      }
    };
  });
}

// The AES records through a cipher context, one message per IV as an
// application sends them: vs_evp is the context's time over the core's,
// the cost of the EVP layer.
std::shared_ptr<EVP_CIPHER_CTX> evp_context(const EVP_CIPHER* cipher) {
  // The shared pointer carries the matching free function, so closures can be copied and the
  // context is released with the last of them.
  std::shared_ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key_bytes, iv_bytes);
  // With padding on, a 16-byte message would grow to 32 bytes, and the row would do more work than
  // the core row of the same name.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  return ctx;
}

void register_evp() {
  // The names must match those given to add for the core routines, since the name is what puts two
  // implementations into one comparison.
  const struct {
    const char* algorithm;
    const EVP_CIPHER* cipher;
  } records[] = {{"AES-128-CBC", EVP_aes_128_cbc()},   {"AES-128-CTR", EVP_aes_128_ctr()},
                 {"DES-EDE3-CBC", EVP_des_ede3_cbc()}, {"Camellia-128-CBC", EVP_camellia_128_cbc()},
                 {"Blowfish-CBC", EVP_bf_cbc()},       {"RC4", EVP_rc4()}};
  for (const auto& [algorithm, cipher] : records) {
    // The cipher pointer is captured by value, because the table is local and gone once this
    // function returns.
    add(algorithm, "evp", [cipher] {
      return [ctx = evp_context(cipher)](unsigned char* data, size_t size) {
        int outl = 0, final_len = 0;
        // Null cipher and key arguments keep those from evp_context, so only the IV is set for
        // each message and key expansion stays out of the time.
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, nullptr, iv_bytes);
        EVP_EncryptUpdate(ctx.get(), data, &outl, data, static_cast<int>(size));
        EVP_EncryptFinal_ex(ctx.get(), data + outl, &final_len);
      };
    });
  }
  add("AES-128-GCM", "evp", [] {
    return [ctx = evp_context(EVP_aes_128_gcm())](unsigned char* data, size_t size) {
      int outl = 0, final_len = 0;
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, nullptr, iv_bytes);
      EVP_EncryptUpdate(ctx.get(), data, &outl, data, static_cast<int>(size));
      EVP_EncryptFinal_ex(ctx.get(), data + outl, &final_len);
      // The tag exists only after the final call, so this must come last.
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, 16, data + size);
    };
  });
}

void register_callback_cost() {
  // Within a group the block function and the loop are the same, so the differences between its
  // rows come from the way of calling.
  register_call<0, false>();
  register_call<1, false>();
  register_call<2, false>();
  register_call<0, true>();
  register_call<1, true>();
  register_call<2, true>();
}

#ifdef QZ_HAVE_PEER_NETTLE
// One loaded copy of nettle. Its Poly1305 core is taken as it is: the
// public interface only has Poly1305-AES.
struct nettle_library {
  // The types come from nettle's header, so a changed signature is caught when this is compiled.
  // Going through pointers is what lets two loaded copies stand side by side.
  decltype(&nettle_aes128_set_encrypt_key) aes_set_key;
  decltype(&nettle_aes128_encrypt) aes_encrypt;
  decltype(&nettle_cbc_encrypt) cbc;
  decltype(&nettle_ctr_crypt) ctr;
  decltype(&nettle_gcm_aes128_set_key) gcm_set_key;
  decltype(&nettle_gcm_aes128_set_iv) gcm_set_iv;
  decltype(&nettle_gcm_aes128_update) gcm_update;
  decltype(&nettle_gcm_aes128_encrypt) gcm_encrypt;
  decltype(&nettle_gcm_aes128_digest) gcm_digest;
  decltype(&nettle_chacha_set_key) chacha_key;
  decltype(&nettle_chacha_set_nonce96) chacha_nonce;
  decltype(&nettle_chacha_crypt32) chacha_crypt;
  // These three types are written by hand, so the compiler cannot check them against the library.
  // They have to be kept in step with it.
  void (*poly_key)(poly1305_ctx*, const uint8_t*);
  void (*poly_block)(poly1305_ctx*, const uint8_t*, unsigned);
  void (*poly_digest)(poly1305_ctx*, nettle_block16*);
  decltype(&nettle_des3_set_key) tdes_set_key;
  decltype(&nettle_des3_encrypt) tdes_encrypt;
  decltype(&nettle_camellia128_set_encrypt_key) camellia_set_key;
  decltype(&nettle_camellia128_crypt) camellia_crypt;
  decltype(&nettle_blowfish_set_key) bf_set_key;
  decltype(&nettle_blowfish_encrypt) bf_encrypt;
  decltype(&nettle_arcfour_set_key) rc4_set_key;
  decltype(&nettle_arcfour_crypt) rc4_crypt;
};

template <class F>
void resolve(void* handle, F& slot, const char* name) {
  // The cast takes its type from the slot. A missing symbol ends the program here with its name,
  // instead of crashing later inside a benchmark.
  slot = reinterpret_cast<F>(dlsym(handle, name));
  if (slot == nullptr) {
    std::fprintf(stderr, "nettle: %s not found\n", name);
    std::exit(1);
  }
}

nettle_library load_nettle(bool portable) {
  void* handle;
  if (portable) {
    setenv("NETTLE_FAT_OVERRIDE", "none", 1);
    // The new namespace forces a separate copy with its own static state; a plain dlopen would
    // return the copy already loaded. The variable is set only around this call, so a default load
    // is unaffected whichever comes first.
    handle = dlmopen(LM_ID_NEWLM, "libnettle.so.8", RTLD_NOW | RTLD_LOCAL);
    unsetenv("NETTLE_FAT_OVERRIDE");
  } else {
    handle = dlopen("libnettle.so.8", RTLD_NOW);
  }
  if (handle == nullptr) {
    std::fprintf(stderr, "nettle: %s\n", dlerror());
    std::exit(1);
  }
  // The handle is not kept and never closed: the pointers collected here are valid only while the
  // library stays loaded.
  nettle_library n;
  resolve(handle, n.aes_set_key, "nettle_aes128_set_encrypt_key");
  resolve(handle, n.aes_encrypt, "nettle_aes128_encrypt");
  resolve(handle, n.cbc, "nettle_cbc_encrypt");
  resolve(handle, n.ctr, "nettle_ctr_crypt");
  resolve(handle, n.gcm_set_key, "nettle_gcm_aes128_set_key");
  resolve(handle, n.gcm_set_iv, "nettle_gcm_aes128_set_iv");
  resolve(handle, n.gcm_update, "nettle_gcm_aes128_update");
  resolve(handle, n.gcm_encrypt, "nettle_gcm_aes128_encrypt");
  resolve(handle, n.gcm_digest, "nettle_gcm_aes128_digest");
  resolve(handle, n.chacha_key, "nettle_chacha_set_key");
  resolve(handle, n.chacha_nonce, "nettle_chacha_set_nonce96");
  resolve(handle, n.chacha_crypt, "nettle_chacha_crypt32");
  resolve(handle, n.poly_key, "_nettle_poly1305_set_key");
  resolve(handle, n.poly_block, "_nettle_poly1305_block");
  resolve(handle, n.poly_digest, "_nettle_poly1305_digest");
  resolve(handle, n.tdes_set_key, "nettle_des3_set_key");
  resolve(handle, n.tdes_encrypt, "nettle_des3_encrypt");
  resolve(handle, n.camellia_set_key, "nettle_camellia128_set_encrypt_key");
  resolve(handle, n.camellia_crypt, "nettle_camellia128_crypt");
  resolve(handle, n.bf_set_key, "nettle_blowfish_set_key");
  resolve(handle, n.bf_encrypt, "nettle_blowfish_encrypt");
  resolve(handle, n.rc4_set_key, "nettle_arcfour_set_key");
  resolve(handle, n.rc4_crypt, "nettle_arcfour_crypt");
  return n;
}

// The table is taken by value and copied into each closure, so the rows do not depend on the
// caller's object.
void register_nettle(const std::string& variant, const nettle_library n) {
  auto aes_key = [n] {
    aes128_ctx key;
    // The schedule is made by the same copy of the library that later encrypts with it, so default
    // and portable code are not mixed.
    n.aes_set_key(&key, key_bytes);
    return key;
  };
  add("AES-128-CBC", variant, [n, aes_key] {
    return [n, key = aes_key()](unsigned char* data, size_t size) {
      uint8_t iv[16];
      std::memcpy(iv, iv_bytes, 16);
      // The generic CBC routine calls the cipher through an untyped context pointer, hence the
      // cast. It needs the block size, and takes the length before destination and source. Like
      // ours, it updates the IV in place.
      n.cbc(&key, reinterpret_cast<nettle_cipher_func*>(n.aes_encrypt), 16, iv, size, data, data);
    };
  });
  add("AES-128-GCM", variant, [n] {
    auto gcm = std::make_shared<gcm_aes128_ctx>();
    n.gcm_set_key(gcm.get(), key_bytes);
    return [n, gcm](unsigned char* data, size_t size) {
      n.gcm_set_iv(gcm.get(), 12, iv_bytes);
      n.gcm_encrypt(gcm.get(), size, data, data);
      n.gcm_digest(gcm.get(), 16, data + size);
    };
  });
  add("GHASH", variant, [n] {
    auto gcm = std::make_shared<gcm_aes128_ctx>();
    n.gcm_set_key(gcm.get(), key_bytes);
    return [n, gcm](unsigned char* data, size_t size) {
      n.gcm_set_iv(gcm.get(), 12, iv_bytes);
      n.gcm_update(gcm.get(), size, data);
      n.gcm_digest(gcm.get(), 16, data + size);
    };
  });
  add("AES-128-CTR", variant, [n, aes_key] {
    return [n, key = aes_key()](unsigned char* data, size_t size) {
      uint8_t counter[16];
      std::memcpy(counter, iv_bytes, 16);
      n.ctr(&key, reinterpret_cast<nettle_cipher_func*>(n.aes_encrypt), 16, counter, size, data,
            data);
    };
  });
  add("ChaCha20", variant, [n] {
    auto ctx = std::make_shared<chacha_ctx>();
    n.chacha_key(ctx.get(), key_bytes);
    return [n, ctx](unsigned char* data, size_t size) {
      // Setting the nonce also returns the block counter to 0, so each message starts at the same
      // keystream position as ours. The key is loaded once, outside the timed call.
      n.chacha_nonce(ctx.get(), iv_bytes);
      n.chacha_crypt(ctx.get(), size, data, data);
    };
  });
  add("Poly1305", variant, [n] {
    return [n](unsigned char* data, size_t size) {
      poly1305_ctx ctx;
      n.poly_key(&ctx, key_bytes);
      size_t i = 0;
      // This core takes one block per call, so 1350 bytes need 84 calls through the pointer and
      // one more for the padded tail. The last argument is the extra high bit, 1 for full blocks
      // and 0 for the tail.
      for (; i + 16 <= size; i += 16) n.poly_block(&ctx, data + i, 1);
      if (i != size) {
        uint8_t last[16] = {};
        std::memcpy(last, data + i, size - i);
        last[size - i] = 1;
        n.poly_block(&ctx, last, 0);
      }
      nettle_block16 s;
      // The digest call reads the value to add from s and leaves the tag there, so s must be
      // filled afresh for every message.
      std::memcpy(s.b, key_bytes + 16, 16);
      n.poly_digest(&ctx, &s);
      std::memcpy(data + size, s.b, 16);
    };
  });
}
#endif

#ifdef QZ_HAVE_PEER_NETTLE
void register_nettle_older(const std::string& variant, const nettle_library n) {
  add("DES-EDE3-CBC", variant, [n] {
    auto key = std::make_shared<des3_ctx>();
    n.tdes_set_key(key.get(), key_bytes);
    return [n, key](unsigned char* data, size_t size) {
      uint8_t iv[8];
      std::memcpy(iv, iv_bytes, 8);
      n.cbc(key.get(), reinterpret_cast<nettle_cipher_func*>(n.tdes_encrypt), 8, iv, size, data,
            data);
    };
  });
  add("Camellia-128-CBC", variant, [n] {
    auto key = std::make_shared<camellia128_ctx>();
    n.camellia_set_key(key.get(), key_bytes);
    return [n, key](unsigned char* data, size_t size) {
      uint8_t iv[16];
      std::memcpy(iv, iv_bytes, 16);
      // Camellia has one function for both directions; the schedule decides, and here it was made
      // by the encrypting set-up.
      n.cbc(key.get(), reinterpret_cast<nettle_cipher_func*>(n.camellia_crypt), 16, iv, size,
            data, data);
    };
  });
  add("Blowfish-CBC", variant, [n] {
    auto key = std::make_shared<blowfish_ctx>();
    n.bf_set_key(key.get(), 16, key_bytes);
    return [n, key](unsigned char* data, size_t size) {
      uint8_t iv[8];
      std::memcpy(iv, iv_bytes, 8);
      n.cbc(key.get(), reinterpret_cast<nettle_cipher_func*>(n.bf_encrypt), 8, iv, size,
            data, data);
    };
  });
  add("RC4", variant, [n] {
    auto key = std::make_shared<arcfour_ctx>();
    n.rc4_set_key(key.get(), 16, key_bytes);
    return [n, key](unsigned char* data, size_t size) {
      n.rc4_crypt(key.get(), size, data, data);
    };
  });
}
#endif

#ifdef QZ_HAVE_PEER_BOTAN
// Botan's features as probed, or none of the x86 ones.
void botan_features(bool portable) {
  // Probing again brings back bits that an earlier portable row cleared. The bits are shared by
  // the whole process, so each set-up calls this first instead of relying on what the previous row
  // left.
  Botan::CPUID::initialize();
  if (!portable) return;
  using C = Botan::CPUID;
  for (auto bit :
       {C::CPUID_SSE2_BIT, C::CPUID_SSSE3_BIT, C::CPUID_SSE41_BIT, C::CPUID_SSE42_BIT,
        C::CPUID_AVX2_BIT, C::CPUID_AVX512F_BIT, C::CPUID_AVX512DQ_BIT, C::CPUID_AVX512BW_BIT,
        C::CPUID_AVX512_ICL_BIT, C::CPUID_AESNI_BIT, C::CPUID_CLMUL_BIT, C::CPUID_SHA_BIT,
        C::CPUID_AVX512_AES_BIT, C::CPUID_AVX512_CLMUL_BIT, C::CPUID_BMI1_BIT, C::CPUID_BMI2_BIT,
        C::CPUID_ADX_BIT}) {
    C::clear_cpuid_bit(bit);
  }
}

void register_botan(const std::string& variant, bool portable) {
  add("AES-128-CBC", variant, [portable] {
    botan_features(portable);
    // The factory's unique pointer becomes a shared one, so that the closure holding it can be
    // copied.
    std::shared_ptr<Botan::Cipher_Mode> cbc =
        Botan::Cipher_Mode::create_or_throw("AES-128/CBC/NoPadding", Botan::ENCRYPTION, "base");
    cbc->set_key(key_bytes, 16);
    return [cbc](unsigned char* data, size_t size) {
      cbc->start(iv_bytes, 16);
      cbc->process(data, size);
    };
  });
  add("AES-128-GCM", variant, [portable] {
    botan_features(portable);
    std::shared_ptr<Botan::AEAD_Mode> gcm =
        Botan::AEAD_Mode::create_or_throw("AES-128/GCM", Botan::ENCRYPTION, "base");
    gcm->set_key(key_bytes, 16);
    auto tail = std::make_shared<Botan::secure_vector<uint8_t>>();
    // Room for a partial unit and the 16-byte tag is reserved in advance, so the timed calls need
    // not allocate.
    tail->reserve(gcm->update_granularity() + 16);
    // The bulk in place; the last partial unit and the tag through finish.
    return [gcm, tail](unsigned char* data, size_t size) {
      // Process accepts only multiples of the update granularity. With a unit of 64, 1350 bytes
      // split into 1344 in place and 6 for finish.
      const size_t bulk = size - size % gcm->update_granularity();
      gcm->start(iv_bytes, 12);
      gcm->process(data, bulk);
      tail->assign(data + bulk, data + size);
      // Finish encrypts the tail and appends the tag to it, so the copy back restores the last
      // bytes and puts the tag at data + size. If the message is a multiple of the unit, the tail
      // holds the tag alone.
      gcm->finish(*tail);
      std::memcpy(data + bulk, tail->data(), tail->size());
    };
  });
  add("AES-128-CTR", variant, [portable] {
    botan_features(portable);
    std::shared_ptr<Botan::StreamCipher> ctr =
        Botan::StreamCipher::create_or_throw("CTR-BE(AES-128)", "base");
    ctr->set_key(key_bytes, 16);
    return [ctr](unsigned char* data, size_t size) {
      ctr->set_iv(iv_bytes, 16);
      ctr->cipher1(data, size);
    };
  });
  add("ChaCha20", variant, [portable] {
    botan_features(portable);
    std::shared_ptr<Botan::StreamCipher> chacha =
        Botan::StreamCipher::create_or_throw("ChaCha(20)", "base");
    chacha->set_key(key_bytes, 32);
    return [chacha](unsigned char* data, size_t size) {
      chacha->set_iv(iv_bytes, 12);
      chacha->cipher1(data, size);
    };
  });
  add("Poly1305", variant, [portable] {
    botan_features(portable);
    std::shared_ptr<Botan::MessageAuthenticationCode> poly =
        Botan::MessageAuthenticationCode::create_or_throw("Poly1305", "base");
    return [poly](unsigned char* data, size_t size) {
      // The key is set for every message, because a Poly1305 key is meant for one message and the
      // other implementations here do the same.
      poly->set_key(key_bytes, 32);
      poly->update(data, size);
      poly->final(data + size);
    };
  });
}
#endif

#ifdef QZ_HAVE_PEER_BOTAN
void register_botan_older(const std::string& variant, bool portable) {
  const struct {
    const char* algorithm;
    const char* mode;
    size_t iv;
  } cbc_modes[] = {{"DES-EDE3-CBC", "TripleDES/CBC/NoPadding", 8},
                   {"Camellia-128-CBC", "Camellia-128/CBC/NoPadding", 16},
                   {"Blowfish-CBC", "Blowfish/CBC/NoPadding", 8}};
  for (const auto& m : cbc_modes) {
    // The table entry is copied into the closure, since cbc_modes does not outlive this function.
    add(m.algorithm, variant, [portable, m] {
      botan_features(portable);
      std::shared_ptr<Botan::Cipher_Mode> cbc =
          Botan::Cipher_Mode::create_or_throw(m.mode, Botan::ENCRYPTION, "base");
      // Triple DES takes three 8-byte keys, the other two ciphers a 128-bit key.
      cbc->set_key(key_bytes, std::string(m.algorithm) == "DES-EDE3-CBC" ? 24 : 16);
      return [cbc, iv = m.iv](unsigned char* data, size_t size) {
        cbc->start(iv_bytes, iv);
        cbc->process(data, size);
      };
    });
  }
  add("RC4", variant, [portable] {
    botan_features(portable);
    std::shared_ptr<Botan::StreamCipher> rc4 = Botan::StreamCipher::create_or_throw("RC4", "base");
    rc4->set_key(key_bytes, 16);
    // As in the other RC4 rows, nothing is reset between messages and the keystream runs on.
    return [rc4](unsigned char* data, size_t size) { rc4->cipher1(data, size); };
  });
}
#endif

#ifdef QZ_HAVE_PEER_SODIUM
void register_sodium() {
  // A negative result is failure; 1 only means that the library was already initialised.
  if (sodium_init() < 0) std::exit(1);
  add("ChaCha20", "sodium", [] {
    return [](unsigned char* data, size_t size) {
      // The 0 is the starting block counter, the same as ours. The raw key is passed on every
      // call, so there is no set-up outside the timed part.
      crypto_stream_chacha20_ietf_xor_ic(data, data, size, iv_bytes, 0, key_bytes);
    };
  });
  add("Poly1305", "sodium", [] {
    return [](unsigned char* data, size_t size) {
      crypto_onetimeauth_poly1305(data + size, data, size, key_bytes);
    };
  });
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // Declared first so that it outlives everything below: the registrations and the runs all happen
  // while it exists.
  const opener_for_benchmark opener;
  side_by_side::initialize(argc, argv);
  register_ours();
  register_ours_older();
  register_evp();
  register_callback_cost();
#ifdef QZ_HAVE_PEER_NETTLE
  // Each copy is loaded once and its table handed to both registration functions.
  const nettle_library nettle = load_nettle(false), nettle_portable = load_nettle(true);
  register_nettle("nettle", nettle);
  register_nettle("nettle-portable", nettle_portable);
  register_nettle_older("nettle", nettle);
  register_nettle_older("nettle-portable", nettle_portable);
#endif
#ifdef QZ_HAVE_PEER_BOTAN
  register_botan("botan", false);
  register_botan("botan-portable", true);
  register_botan_older("botan", false);
  register_botan_older("botan-portable", true);
#endif
#ifdef QZ_HAVE_PEER_SODIUM
  register_sodium();
#endif
  // Called last, so that every row is registered before anything is run and compared.
  return side_by_side::run_and_report();
}
