// The built-in method "Tolvane PKCS#1 RSA": the four key operations with
// their limits, paddings and private-key blinding.
#include <cstring>

#include "crypto/err/err_local.h"
#include "crypto/rsa/rsa_bn_view.h"
#include "crypto/rsa/rsa_local.h"
#include "crypto/rsa/rsa_tolv.h"
#include "frame/callback.h"

namespace {

// Implements raw RSA encryption, decryption, signing and signature recovery behind one method
// table. Each operation opens an operation_scratch, loads its input into f (padded first when
// encrypting), raises it to the public or private exponent, and writes the result out, through a
// padding check when decrypting. Private operations go through private_operation, which wraps the
// exponentiation in blinding. The Montgomery contexts and blinding records are cached in the RSA
// object, shared between threads, and released by rsa_tolv_finish.
constexpr const char* source_path = "crypto/rsa/rsa_tolv";

// Declared ahead because the method table needs their addresses, while their definitions rely on
// helpers further down.
int rsa_tolv_public_encrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                            int padding);
int rsa_tolv_public_decrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                            int padding);
int rsa_tolv_private_encrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                             int padding);
int rsa_tolv_private_decrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                             int padding);
int rsa_tolv_init(RSA* rsa);
int rsa_tolv_finish(RSA* rsa);

// The entries are positional and follow the field order of RSA_METHOD. The sign and verify
// callbacks stay null, so RSA_sign and RSA_verify use their own DigestInfo code with this method.
constexpr RSA_METHOD tolvane_rsa_method = {
    const_cast<char*>("Tolvane PKCS#1 RSA"),
    rsa_tolv_public_encrypt,
    rsa_tolv_public_decrypt,
    rsa_tolv_private_encrypt,
    rsa_tolv_private_decrypt,
    rsa_tolv_mod_exp,
    BN_mod_exp_mont,
    rsa_tolv_init,
    rsa_tolv_finish,
    RSA_FLAG_METHOD_ONLY,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The scratch of one key operation: a context with an open frame and a
// buffer of RSA_size bytes, wiped when released.
class operation_scratch {
 public:
  // A failed BN_CTX_new is only remembered here; take() reports it, so it must be called before
  // ctx() or buf() is used.
  explicit operation_scratch(const RSA* rsa) : num_(RSA_size(rsa)), ctx_(BN_CTX_new()) {
    if (ctx_ != nullptr) BN_CTX_start(ctx_);
  }
  // Ending the frame gives back every BIGNUM taken from it, f and ret included, so a result must
  // be in the caller's buffer before the scratch goes out of scope.
  ~operation_scratch() {
    BN_CTX_end(ctx_);
    BN_CTX_free(ctx_);
    CRYPTO_clear_free(buf_, static_cast<size_t>(num_), source_path, __LINE__);
  }
  operation_scratch(const operation_scratch&) = delete;
  operation_scratch& operator=(const operation_scratch&) = delete;

  BN_CTX* ctx() const { return ctx_; }
  int num() const { return num_; }
  unsigned char* buf() const { return buf_; }
  // f, ret and buf; false without a context (no error), or after raising
  // "malloc failure".
  bool take(int func, BIGNUM*& f, BIGNUM*& ret) {
    if (ctx_ == nullptr) return false;
    f = BN_CTX_get(ctx_);
    ret = BN_CTX_get(ctx_);
    buf_ = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(num_), source_path, __LINE__));
    // Testing ret covers f as well: once BN_CTX_get has failed, later calls in the same frame fail
    // too.
    if (ret != nullptr && buf_ != nullptr) return true;
    rsa_raise(func, ERR_R_MALLOC_FAILURE, source_path);
    return false;
  }

 private:
  int num_;
  BN_CTX* ctx_;
  unsigned char* buf_ = nullptr;
};

// The value modulo 16. A recovered X9.31 block ends in 12, binary 1100, where bits 2 and 3 give 4
// + 8. As n is odd, n minus such a block is odd, so the two candidates cannot be confused.
int low_nibble(const BIGNUM* a) {
  return BN_is_bit_set(a, 0) | BN_is_bit_set(a, 1) << 1 | BN_is_bit_set(a, 2) << 2 |
         BN_is_bit_set(a, 3) << 3;
}

// Bounds the cost of a public operation before anything is allocated. The exponent must be smaller
// than the modulus, and for moduli above RSA_SMALL_MODULUS_BITS it also has its own size limit.
bool public_limits_hold(const RSA* rsa, int func) {
  if (BN_num_bits(rsa->n) > RSA_MAX_MODULUS_BITS) {
    rsa_raise(func, RSA_R_MODULUS_TOO_LARGE, source_path);
    return false;
  }
  if (BN_ucmp(rsa->n, rsa->e) <= 0 ||
      (BN_num_bits(rsa->n) > RSA_SMALL_MODULUS_BITS && BN_num_bits(rsa->e) > RSA_MAX_PUBEXP_BITS)) {
    rsa_raise(func, RSA_R_BAD_E_VALUE, source_path);
    return false;
  }
  return true;
}

// Inputs of n or more are refused instead of reduced, since f and f - n would give the same
// result.
bool below_modulus(const BIGNUM* f, const RSA* rsa, int func) {
  if (BN_ucmp(f, rsa->n) < 0) return true;
  rsa_raise(func, RSA_R_DATA_TOO_LARGE_FOR_MODULUS, source_path);
  return false;
}

// Makes sure rsa->mont_n exists, building it under the key's lock so that threads share one
// context. With the flag off nothing is built, and the exponentiation gets whatever mont_n holds,
// possibly null.
bool cache_mont_n(RSA* rsa, BN_CTX* ctx) {
  if (!(rsa->flags & RSA_FLAG_CACHE_MONT_N)) return true;
  return BN_MONT_CTX_set_locked(&rsa->mont_n, rsa->lock, rsa->n, ctx) != nullptr;
}

int public_exp(RSA* rsa, BIGNUM* ret, const BIGNUM* f, BN_CTX* ctx) {
  return frame::invoke_callback(rsa->meth->bn_mod_exp, ret, f, rsa->e, rsa->n, ctx, rsa->mont_n);
}

// Chooses between two cached records: rsa->blinding for the thread it belongs to, and mt_blinding,
// shared by all other threads. local tells the caller which one it got, and so whether it must
// lock the record.
BN_BLINDING* rsa_get_blinding(RSA* rsa, int* local, BN_CTX* ctx) {
  // Held while either record is created, so two threads arriving together cannot both build one
  // and lose the first.
  CRYPTO_THREAD_write_lock(rsa->lock);
  if (rsa->blinding == nullptr) rsa->blinding = RSA_setup_blinding(rsa, ctx);
  BN_BLINDING* ret = rsa->blinding;
  // Either record can fail to be created; the null then reaches blind(), which raises the error.
  if (ret != nullptr) {
    if (BN_BLINDING_is_current_thread(ret)) {
      *local = 1;
    } else {
      *local = 0;
      if (rsa->mt_blinding == nullptr) rsa->mt_blinding = RSA_setup_blinding(rsa, ctx);
      ret = rsa->mt_blinding;
    }
  }
  CRYPTO_THREAD_unlock(rsa->lock);
  return ret;
}

// The blinding state of one private-key operation.
struct blinding_use {
  // Null when the key has blinding switched off; unblind() then leaves the result as it is.
  BN_BLINDING* record = nullptr;
  BIGNUM* unblind = nullptr;  // the saved Ai of a shared record
};

// Replaces f by its blinded value and records in use what unblind() needs to reverse it.
bool blind(RSA* rsa, BIGNUM* f, blinding_use& use, operation_scratch& scratch, int func) {
  if (rsa->flags & RSA_FLAG_BLINDING_OFF) return true;
  int local = 0;
  use.record = rsa_get_blinding(rsa, &local, scratch.ctx());
  if (use.record == nullptr) {
    rsa_raise(func, ERR_R_INTERNAL_ERROR, source_path);
    return false;
  }
  // No other thread uses this record, so it needs no lock, and the unblinding factor can stay
  // inside it until unblind() runs.
  if (local) return BN_BLINDING_convert_ex(f, nullptr, use.record, scratch.ctx()) != 0;
  // Another thread may convert with the shared record before this operation inverts, which changes
  // the factor inside it. A private copy keeps the matching one.
  use.unblind = BN_CTX_get(scratch.ctx());
  if (use.unblind == nullptr) {
    rsa_raise(func, ERR_R_MALLOC_FAILURE, source_path);
    return false;
  }
  // Only the conversion is locked; the slow exponentiation runs outside, and the inversion works
  // from the saved copy.
  BN_BLINDING_lock(use.record);
  int ok = BN_BLINDING_convert_ex(f, use.unblind, use.record, scratch.ctx());
  BN_BLINDING_unlock(use.record);
  return ok != 0;
}

bool unblind(BIGNUM* ret, const blinding_use& use, BN_CTX* ctx) {
  if (use.record == nullptr) return true;
  return BN_BLINDING_invert_ex(ret, use.unblind, use.record, ctx) != 0;
}

// Selects the method's mod_exp callback. Multi-prime and external keys go there even if some CRT
// values are null; an ordinary key needs all five, and otherwise falls back to d.
bool uses_crt(const RSA* rsa) {
  return (rsa->flags & RSA_FLAG_EXTERNAL_KEY) || rsa->version == RSA_ASN1_VERSION_MULTI ||
         (rsa->p != nullptr && rsa->q != nullptr && rsa->dmp1 != nullptr && rsa->dmq1 != nullptr &&
          rsa->iqmp != nullptr);
}

// cache_before_plain asks for mont_n to be prepared on the path through d. Decryption sets it;
// signing has already prepared mont_n by then and passes false.
bool private_exp(RSA* rsa, BIGNUM* ret, BIGNUM* f, operation_scratch& scratch, int func,
                 bool cache_before_plain) {
  if (uses_crt(rsa)) return frame::invoke_callback(rsa->meth->mod_exp, ret, f, rsa, scratch.ctx()) != 0;
  if (rsa->d == nullptr) {
    rsa_raise(func, RSA_R_MISSING_PRIVATE_KEY, source_path);
    return false;
  }
  if (cache_before_plain && !cache_mont_n(rsa, scratch.ctx())) return false;
  // Must outlive the call below, since the exponent passed there comes from the view and not from
  // rsa->d directly.
  rsa_consttime_view d(rsa->d);
  return frame::invoke_callback(rsa->meth->bn_mod_exp, ret, f, d.get(), rsa->n, scratch.ctx(),
                                rsa->mont_n) != 0;
}

// The paddings each operation takes, by padding number.
using add_fn = int (*)(unsigned char* to, int tlen, const unsigned char* from, int flen);
using check_fn = int (*)(unsigned char* to, int tlen, const unsigned char* from, int flen, int num);

struct padding_add {
  int padding;
  add_fn add;
};
struct padding_check {
  int padding;
  check_fn check;
};

// Adapts OAEP to the table's signature, with a null label of length 0.
int add_oaep(unsigned char* to, int tlen, const unsigned char* from, int flen) {
  return RSA_padding_add_PKCS1_OAEP(to, tlen, from, flen, nullptr, 0);
}
int check_oaep(unsigned char* to, int tlen, const unsigned char* from, int flen, int num) {
  return RSA_padding_check_PKCS1_OAEP(to, tlen, from, flen, num, nullptr, 0);
}
// With no padding the whole block is the result, leading zeros included. Both decrypting
// operations pass RSA_size as flen, so to must have room for that many bytes.
int copy_whole_block(unsigned char* to, int, const unsigned char* from, int flen, int) {
  std::memcpy(to, from, static_cast<size_t>(flen));
  return flen;
}

// These tables define what each operation accepts: OAEP and SSLv23 appear only for encryption to
// the public key, X9.31 only for signatures. A number missing from a table is an error for that
// operation.
constexpr padding_add public_encrypt_paddings[] = {{RSA_PAD_PKCS1, RSA_padding_add_PKCS1_type_2},
                                                   {RSA_PAD_SSLV23, RSA_padding_add_SSLv23},
                                                   {RSA_PAD_OAEP, add_oaep},
                                                   {RSA_PAD_NONE, RSA_padding_add_none}};
constexpr padding_add private_encrypt_paddings[] = {{RSA_PAD_PKCS1, RSA_padding_add_PKCS1_type_1},
                                                    {RSA_PAD_X931, RSA_padding_add_X931},
                                                    {RSA_PAD_NONE, RSA_padding_add_none}};
constexpr padding_check public_decrypt_paddings[] = {{RSA_PAD_PKCS1, RSA_padding_check_PKCS1_type_1},
                                                     {RSA_PAD_X931, RSA_padding_check_X931},
                                                     {RSA_PAD_NONE, copy_whole_block}};
constexpr padding_check private_decrypt_paddings[] = {
    {RSA_PAD_PKCS1, RSA_padding_check_PKCS1_type_2},
    {RSA_PAD_OAEP, check_oaep},
    {RSA_PAD_SSLV23, RSA_padding_check_SSLv23},
    {RSA_PAD_NONE, copy_whole_block}};

// Returns a pointer into the static table, or null after raising the error, so callers only have
// to stop.
template <class Entry, std::size_t N>
const Entry* find_padding(const Entry (&table)[N], int padding, int func) {
  for (const Entry& entry : table)
    if (entry.padding == padding) return &entry;
  rsa_raise(func, RSA_R_UNKNOWN_PADDING_TYPE, source_path);
  return nullptr;
}

// The padded input of an encrypting operation, read into f.
template <std::size_t N>
bool pad_input(const padding_add (&table)[N], int padding, const unsigned char* from, int flen,
               const RSA* rsa, operation_scratch& scratch, BIGNUM* f, int func) {
  const padding_add* entry = find_padding(table, padding, func);
  // The padding fills the whole scratch buffer, so the number read from it always has RSA_size
  // bytes.
  if (entry == nullptr || entry->add(scratch.buf(), scratch.num(), from, flen) <= 0) return false;
  // The range test matters mainly without padding, where the caller supplies the entire block and
  // it can be n or more.
  return BN_bin2bn(scratch.buf(), scratch.num(), f) != nullptr && below_modulus(f, rsa, func);
}

// The input of a decrypting operation, read into f.
bool read_input(const unsigned char* from, int flen, const RSA* rsa, operation_scratch& scratch,
                BIGNUM* f, int func) {
  // Shorter input is accepted and read as a number with its leading zeros left off; longer input
  // is refused before it is converted.
  if (flen > scratch.num()) {
    rsa_raise(func, RSA_R_DATA_GREATER_THAN_MOD_LEN, source_path);
    return false;
  }
  return BN_bin2bn(from, flen, f) != nullptr && below_modulus(f, rsa, func);
}

int rsa_tolv_public_encrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                            int padding) {
  constexpr int func = RSA_F_RSA_TOLV_PUBLIC_ENCRYPT;
  if (!public_limits_hold(rsa, func)) return -1;
  operation_scratch scratch(rsa);
  BIGNUM *f, *ret;
  // The order matters: take() supplies f, ret and the buffer, pad_input fills f, and mont_n must
  // be ready before public_exp passes it on.
  if (!scratch.take(func, f, ret) ||
      !pad_input(public_encrypt_paddings, padding, from, flen, rsa, scratch, f, func) ||
      !cache_mont_n(rsa, scratch.ctx()) || !public_exp(rsa, ret, f, scratch.ctx()))
    return -1;
  // Pads with zeros on the left, so the output has RSA_size bytes even when the number is shorter.
  return BN_bn2binpad(ret, to, scratch.num());
}

int rsa_tolv_public_decrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                            int padding) {
  constexpr int func = RSA_F_RSA_TOLV_PUBLIC_DECRYPT;
  if (!public_limits_hold(rsa, func)) return -1;
  operation_scratch scratch(rsa);
  BIGNUM *f, *ret;
  if (!scratch.take(func, f, ret) || !read_input(from, flen, rsa, scratch, f, func) ||
      !cache_mont_n(rsa, scratch.ctx()) || !public_exp(rsa, ret, f, scratch.ctx()))
    return -1;
  // X9.31 signatures are the smaller of s and n - s.
  if (padding == RSA_PAD_X931 && low_nibble(ret) != 12 && !BN_sub(ret, rsa->n, ret)) return -1;
  int num = scratch.num();
  // The checks expect a block of full length, so the leading zero bytes lost in the number are
  // restored here.
  if (BN_bn2binpad(ret, scratch.buf(), num) < 0) return -1;
  const padding_check* entry = find_padding(public_decrypt_paddings, padding, func);
  if (entry == nullptr) return -1;
  // The capacity passed for to is the modulus size; the caller's buffer must be at least that
  // large.
  int r = entry->check(to, num, scratch.buf(), num, num);
  if (r < 0) rsa_raise(func, RSA_R_PADDING_CHECK_FAILED, source_path);
  return r;
}

// ret = f^d mod n, blinded unless the key says otherwise.
bool private_operation(RSA* rsa, BIGNUM* ret, BIGNUM* f, operation_scratch& scratch, int func,
                       bool cache_before_plain) {
  // Example with n = 33, e = 3, d = 7, f = 2 and the random factor 5: f becomes 2 * 5^3 mod 33 =
  // 19, and 19^7 mod 33 = 13. Multiplying by 20, the inverse of 5, gives 29, which is 2^7 mod 33.
  // The private exponentiation never sees f itself.
  blinding_use blinding;
  return blind(rsa, f, blinding, scratch, func) &&
         private_exp(rsa, ret, f, scratch, func, cache_before_plain) &&
         unblind(ret, blinding, scratch.ctx());
}

int rsa_tolv_private_encrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                             int padding) {
  constexpr int func = RSA_F_RSA_TOLV_PRIVATE_ENCRYPT;
  operation_scratch scratch(rsa);
  BIGNUM *f, *ret;
  if (!scratch.take(func, f, ret) ||
      !pad_input(private_encrypt_paddings, padding, from, flen, rsa, scratch, f, func) ||
      !cache_mont_n(rsa, scratch.ctx()) || !private_operation(rsa, ret, f, scratch, func, false))
    return -1;
  const BIGNUM* out = ret;
  if (padding == RSA_PAD_X931) {
    // The smaller of s and n - s: the signature format of X9.31.
    if (!BN_sub(f, rsa->n, ret)) return -1;
    // With n = 33 and ret = 29, f is 4 and is the one written. f can be overwritten because the
    // padded input is no longer needed.
    if (BN_cmp(ret, f) > 0) out = f;
  }
  return BN_bn2binpad(out, to, scratch.num());
}

int rsa_tolv_private_decrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                             int padding) {
  constexpr int func = RSA_F_RSA_TOLV_PRIVATE_DECRYPT;
  operation_scratch scratch(rsa);
  BIGNUM *f, *ret;
  // The public limits are not checked on this path. mont_n is prepared inside private_exp, and
  // only if the key goes through d.
  if (!scratch.take(func, f, ret) || !read_input(from, flen, rsa, scratch, f, func) ||
      !private_operation(rsa, ret, f, scratch, func, true))
    return -1;
  int num = scratch.num();
  if (BN_bn2binpad(ret, scratch.buf(), num) < 0) return -1;
  const padding_check* entry = find_padding(private_decrypt_paddings, padding, func);
  if (entry == nullptr) return -1;
  int r = entry->check(to, num, scratch.buf(), num, num);
  // Raised whatever the outcome and cleared again without a branch when the
  // block was good, so that the path does not tell a padding oracle apart.
  rsa_raise(func, RSA_R_PADDING_CHECK_FAILED, source_path);
  // The shift isolates the sign bit of r: for -1 it is 1 and the argument becomes 0, keeping the
  // error; for a length of 0 or more the argument is 1 and the error is dropped.
  err_clear_last_constant_time(1 & ~(static_cast<unsigned int>(r) >> (sizeof(int) * 8 - 1)));
  return r;
}

// Turns on the caching that cache_mont_n tests for. Other flags already set on the key are kept.
int rsa_tolv_init(RSA* rsa) {
  rsa->flags |= RSA_FLAG_CACHE_MONT_N | RSA_FLAG_CACHE_MONT_PRIMES;
  return 1;
}

int rsa_tolv_finish(RSA* rsa) {
  // The blinding records borrow mont_n: they go with it and are made again
  // when needed.
  BN_BLINDING_free(rsa->blinding);
  BN_BLINDING_free(rsa->mt_blinding);
  // Cleared so that a later use builds new records and a second call does not free the old ones
  // again.
  rsa->blinding = rsa->mt_blinding = nullptr;
  BN_MONT_CTX_free(rsa->mont_n);
  BN_MONT_CTX_free(rsa->mont_p);
  BN_MONT_CTX_free(rsa->mont_q);
  rsa->mont_n = rsa->mont_p = rsa->mont_q = nullptr;
  // Primes beyond p and q carry their own Montgomery context. Only that context is released here;
  // the prime's entry stays in the key.
  for (int i = 0; i < rsa_extra_prime_count(rsa); ++i) {
    RSA_PRIME_INFO* pinfo = rsa_prime_info(rsa, i);
    BN_MONT_CTX_free(pinfo->m);
    pinfo->m = nullptr;
  }
  return 1;
}

}  // namespace

// The table is constant and has static lifetime, so callers share it and must not free it.
extern "C" const RSA_METHOD* RSA_builtin_method(void) { return &tolvane_rsa_method; }
