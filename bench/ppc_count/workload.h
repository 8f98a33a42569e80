// The pieces of work the ppc view counts: a primitive on one back end, run
// over an amount of input (bytes, or whole operations for the big-number
// rows). A measuring program runs one workload per process, under qemu
// with the counting plugin; the view runs it over N and 2N and divides the
// difference of the two counts by N, so that everything else cancels.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace ppc_count {

enum class unit { byte, operation };

struct workload {
  const char* primitive;  // the same name in ours and the peers' programs
  const char* back_end;   // ours: the form; a peer: its name and flavour
  unit per;
  void (*run)(std::size_t amount);
};

// The largest amount of bytes, and of operations, one run takes.
inline constexpr std::size_t max_bytes = std::size_t{1} << 18;
inline constexpr std::size_t max_operations = 64;

// The input every workload reads (a fixed pattern, the same for every
// amount) and a buffer of the same size to write to.
std::span<const unsigned char, max_bytes> input();
std::span<unsigned char, max_bytes> output();

// Key, nonce and the big-number operands, as bytes shared by ours and the
// peers' programs so that both work on the same values.
std::span<const unsigned char, 32> key();
std::span<const unsigned char, 16> nonce();

inline constexpr std::size_t operand_bytes = 256;  // 2048 bits
// An odd modulus with its top bit set, a base below it and an exponent
// of full length, big-endian.
struct operands {
  std::array<unsigned char, operand_bytes> modulus;
  std::array<unsigned char, operand_bytes> base;
  std::array<unsigned char, operand_bytes> exponent;
};
const operands& bignum_operands();

// The public-key rows: scalars and messages are slices of input(), so that
// ours and the peers' programs take the same values (a scalar is reduced
// modulo the group order where the operation asks for one).
std::span<const unsigned char> private_scalar(std::size_t bytes);  // input()[0, bytes)
std::span<const unsigned char> peer_scalar(std::size_t bytes);     // input()[64, 64 + bytes)
std::span<const unsigned char> message(std::size_t bytes);         // input()[128, 128 + bytes)
// The Diffie-Hellman rows use the 2048-bit operands with an exponent of
// this many bits (the top bits of the shared exponent).
inline constexpr std::size_t dh_exponent_bits = 225;
// RFC 9500's RSA-2048 test key (PKCS#1 DER), read from the vectors.
std::span<const unsigned char> rsa_2048_der();

// With --list, prints the workloads as "primitive<TAB>back end<TAB>unit"
// lines; with "primitive back-end amount", runs that workload.
int count_main(int argc, char** argv, std::span<const workload> workloads);

}  // namespace ppc_count
