/*
 * Runs one named workload a given number of bytes or operations and supplies the data it works on.
 * count_main picks the workload from the table its caller passes, checks the amount against the
 * limit for its unit, fills the static buffers and only then calls run. The accessors return views
 * into those buffers, which stay zero until that fill. The RSA key is separate: it is read from
 * the vectors on first use.
 */
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ppc_count/workload.h"

namespace ppc_count {

namespace {

alignas(16) unsigned char input_bytes[max_bytes];
alignas(16) unsigned char output_bytes[max_bytes];
operands shared_operands;

// A fixed pseudo-random pattern (xorshift32), so that no input is all zero.
void fill_inputs() {
  // The fixed seed gives every run the same operands, so runs with different amounts stay
  // comparable.
  std::uint32_t x = 0x9e3779b9;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<unsigned char>(x >> 24);
  };
  for (unsigned char& c : input_bytes) c = next();
  for (unsigned char& c : shared_operands.modulus) c = next();
  for (unsigned char& c : shared_operands.base) c = next();
  for (unsigned char& c : shared_operands.exponent) c = next();
  // The operands are big-endian: the modulus gets its top bit for full length and its low bit to
  // be odd, while the base loses its top bit and so stays below the modulus.
  shared_operands.modulus[0] |= 0x80;
  shared_operands.modulus[operand_bytes - 1] |= 1;
  shared_operands.base[0] &= 0x7f;
  shared_operands.exponent[0] |= 0x80;
}

const char* unit_name(unit per) { return per == unit::byte ? "byte" : "operation"; }

}  // namespace

std::span<const unsigned char, max_bytes> input() {
  return std::span<const unsigned char, max_bytes>(input_bytes);
}
std::span<unsigned char, max_bytes> output() {
  return std::span<unsigned char, max_bytes>(output_bytes);
}
std::span<const unsigned char, 32> key() { return input().subspan<0, 32>(); }
std::span<const unsigned char, 16> nonce() { return input().subspan<32, 16>(); }
const operands& bignum_operands() { return shared_operands; }
// Scalars of up to 64 bytes end before the peer's scalar at 64, which in turn ends before the
// message at 128; the private scalar shares its bytes with key() and nonce().
std::span<const unsigned char> private_scalar(std::size_t bytes) {
  return input().subspan(0, bytes);
}
std::span<const unsigned char> peer_scalar(std::size_t bytes) { return input().subspan(64, bytes); }
std::span<const unsigned char> message(std::size_t bytes) { return input().subspan(128, bytes); }

std::span<const unsigned char> rsa_2048_der() {
  static const std::vector<unsigned char> der = [] {
    std::ifstream file(QZ_VECTORS_DIR "/pki/rfc/rfc9500/testRSA2048.pem");
    std::stringstream text;
    text << file.rdbuf();
    std::vector<unsigned char> out;
    std::uint32_t bits = 0;
    int count = 0;
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("-----", 0) == 0) continue;
      for (char c : line) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // strchr would also match the terminating zero, hence the guard; padding and line-end
        // characters are not found and are skipped.
        const char* at = c != '\0' ? std::strchr(digits, c) : nullptr;
        if (at == nullptr) continue;
        bits = bits << 6 | static_cast<std::uint32_t>(at - digits);
        if (++count == 4) {
          // Four digits make 24 bits: TWFu is 19, 22, 5, 46, which gives the bytes 4d 61 6e.
          for (int shift : {16, 8, 0}) out.push_back(static_cast<unsigned char>(bits >> shift));
          bits = 0;
          count = 0;
        }
      }
    }
    // Padding leaves a partial group: 3 digits give 2 bytes, 2 give 1.
    if (count == 3) {
      // Three digits hold 18 bits, of which the lowest two are filler and are dropped.
      out.push_back(static_cast<unsigned char>(bits >> 10));
      out.push_back(static_cast<unsigned char>(bits >> 2));
    } else if (count == 2) {
      out.push_back(static_cast<unsigned char>(bits >> 4));
    }
    if (out.empty()) {
      std::fprintf(stderr, "no RSA key in the vectors (%s)\n", QZ_VECTORS_DIR);
      std::exit(2);
    }
    return out;
  }();
  return der;
}

int count_main(int argc, char** argv, std::span<const workload> workloads) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const workload& w : workloads)
      std::printf("%s\t%s\t%s\n", w.primitive, w.back_end, unit_name(w.per));
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s --list | %s PRIMITIVE BACK-END AMOUNT\n", argv[0], argv[0]);
    return 2;
  }
  const workload* chosen = nullptr;
  // There is no early exit, so of two entries with the same names the last one wins.
  for (const workload& w : workloads) {
    if (std::strcmp(w.primitive, argv[1]) == 0 && std::strcmp(w.back_end, argv[2]) == 0)
      chosen = &w;
  }
  if (chosen == nullptr) {
    std::fprintf(stderr, "%s: no workload '%s' on '%s'\n", argv[0], argv[1], argv[2]);
    return 2;
  }
  char* end = nullptr;
  // strtoull reports overflow only through errno, so an old value must not remain. An input of -1
  // wraps to the largest value and is refused by the limit.
  errno = 0;
  unsigned long long amount = std::strtoull(argv[3], &end, 10);
  std::size_t limit = chosen->per == unit::byte ? max_bytes : max_operations;
  if (errno != 0 || end == argv[3] || *end != '\0' || amount == 0 || amount > limit) {
    std::fprintf(stderr, "%s: the amount must be 1 to %zu %ss\n", argv[0], limit,
                 unit_name(chosen->per));
    return 2;
  }
  fill_inputs();
  chosen->run(static_cast<std::size_t>(amount));
  return 0;
}

}  // namespace ppc_count
