/*
 * Does the multi-word arithmetic on a large arc: mul_add builds the number up from zero one digit
 * or group at a time, and div takes it apart again, lowest digit first, through its remainders.
 * The methods share used_, the count of words in use. sub and div trim zero words off the top, so
 * zero is used_ == 0 and bits can measure from the top word alone. Callers check ok() before doing
 * arithmetic, since words_ is null after a failed allocation.
 */
#include "crypto/asn1/oid_arc.h"

#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/oid_arc";

}  // namespace

oid_arc::oid_arc(size_t max_words)
    : words_(static_cast<uint32_t*>(
          CRYPTO_zalloc((max_words + 1) * sizeof(uint32_t), source_path, __LINE__))),
      capacity_(max_words + 1) {}

oid_arc::~oid_arc() { CRYPTO_free(words_, source_path, __LINE__); }

void oid_arc::mul_add(uint32_t factor, uint32_t addend) {
  // 64 bits always suffice: the largest product of two 32-bit values plus a 32-bit carry stays
  // below 2^64.
  uint64_t carry = addend;
  for (size_t i = 0; i < used_; ++i) {
    carry += static_cast<uint64_t>(words_[i]) * factor;
    words_[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  // The capacity is sized by the caller from the input, so it holds every
  // word the input can produce.
  if (carry != 0 && used_ < capacity_) words_[used_++] = static_cast<uint32_t>(carry);
}

void oid_arc::sub(uint32_t amount) {
  uint64_t borrow = amount;
  for (size_t i = 0; i < used_ && borrow != 0; ++i) {
    uint64_t w = words_[i];
    // A word smaller than the borrow wraps around and takes 1 from the next: subtracting 1 from
    // the words {0, 1} gives {0xFFFFFFFF, 0}, which is then trimmed to one word.
    words_[i] = static_cast<uint32_t>(w - borrow);
    borrow = w < borrow ? 1 : 0;
  }
  while (used_ > 0 && words_[used_ - 1] == 0) --used_;
}

uint32_t oid_arc::div(uint32_t divisor) {
  uint64_t rem = 0;
  for (size_t i = used_; i-- > 0;) {
    // Goes from the top word down. rem is below divisor, so each partial quotient fits in 32 bits.
    // The divisor must not be zero.
    uint64_t cur = (rem << 32) | words_[i];
    words_[i] = static_cast<uint32_t>(cur / divisor);
    rem = cur % divisor;
  }
  while (used_ > 0 && words_[used_ - 1] == 0) --used_;
  return static_cast<uint32_t>(rem);
}

size_t oid_arc::bits() const {
  if (used_ == 0) return 0;
  // The words below the top one count in full: {0, 5} has 32 + 3 = 35 bits.
  size_t b = (used_ - 1) * 32;
  for (uint32_t top = words_[used_ - 1]; top != 0; top >>= 1) ++b;
  return b;
}
