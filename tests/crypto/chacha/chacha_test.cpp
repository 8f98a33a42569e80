/*
 * Runs the ChaCha20 forms of the build, integer, AltiVec and the dispatcher that picks between
 * them, over the same inputs and expects the same bytes. Published vectors settle what is right;
 * after that the integer form is the reference for lengths, alignments and the counter wrap. Tests
 * go through forms() to learn what the processor can run, and through chacha_input and run() to
 * call it. The dispatcher is steered by a process-wide capability word, which is changed for one
 * call and then put back. Some builds also check register preservation or compare with libsodium.
 */
#include "crypto/chacha/chacha.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "crypto/ppc_arch.h"
#include "support/processor_model.h"
#include "support/vector_files.h"

#ifdef QZ_HAVE_PEER_SODIUM
#include <sodium.h>
#endif

namespace {

using qz_test::bytes;
using qz_test::unhex;

using chacha_fn = void (*)(unsigned char*, const unsigned char*, size_t, const std::uint32_t*,
                           const std::uint32_t*);

// Sets the capability word for the scope.
class capabilities {
 public:
  // The old word is saved in the initialiser list, before the body overwrites it. Scopes have to
  // nest, since each one puts back what it found.
  explicit capabilities(std::uint32_t bits) : saved_(*TOLVANE_ppccap_P) {
    *TOLVANE_ppccap_P = bits;
  }
  ~capabilities() { *TOLVANE_ppccap_P = saved_; }

 private:
  std::uint32_t saved_;
};

void dispatch_integer(unsigned char* out, const unsigned char* in, size_t len,
                      const std::uint32_t* key, const std::uint32_t* counter) {
  // The object needs a name: an unnamed temporary would restore the word before the call below.
  capabilities none(0);
  ChaCha20_ctr32(out, in, len, key, counter);
}

void dispatch_altivec(unsigned char* out, const unsigned char* in, size_t len,
                      const std::uint32_t* key, const std::uint32_t* counter) {
  // Sends the dispatcher to the vector code, so it may be called only where forms() has found an
  // AltiVec unit.
  capabilities altivec(PPC_ALTIVEC | PPC_FPU);
  ChaCha20_ctr32(out, in, len, key, counter);
}

// The name appears in failure messages, to show which form went wrong.
struct named_form {
  const char* name;
  chacha_fn fn;
};

// Every form this build has, and the dispatcher under each capability. On
// a processor without AltiVec the test checks the integer forms and is
// reported skipped for the AltiVec ones.
std::vector<named_form> forms() {
  std::vector<named_form> all = {{"int", ChaCha20_ctr32_int}, {"dispatch(0)", dispatch_integer}};
  if (qz_test::altivec_forms_cannot_run()) {
    // GTEST_SKIP returns without a value, which this function cannot do. The lambda takes that
    // return, the skip is still recorded, and the integer forms go back to the caller.
    [] { GTEST_SKIP() << qz_test::no_altivec_unit << " (the AltiVec forms)"; }();
    return all;
  }
  all.push_back({"dispatch(altivec)", dispatch_altivec});
#ifdef QZ_PPC_ASM
  all.push_back({"vmx", ChaCha20_ctr32_vmx});
#endif
  return all;
}

std::uint32_t le32(const unsigned char* p) {
  // Building the word by shifts gives the same result on either byte order: 01 02 03 04 becomes
  // 0x04030201. Each byte is widened first, so the shift by 24 cannot overflow a signed int.
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// The key and counter words as the cipher functions take them: the block number in counter[0] and
// the nonce in the other three. The nonce 000000000000004a00000000 becomes 0, 0x4a000000, 0. The
// key must have at least 32 bytes and the nonce 12, as neither size is checked.
struct chacha_input {
  std::uint32_t key[8];
  std::uint32_t counter[4];

  chacha_input(const bytes& key_bytes, std::uint32_t block, const bytes& nonce) {
    for (int i = 0; i < 8; ++i) key[i] = le32(&key_bytes[4 * i]);
    counter[0] = block;
    for (int i = 0; i < 3; ++i) counter[1 + i] = le32(&nonce[4 * i]);
  }
};

bytes run(chacha_fn fn, const chacha_input& input, const bytes& message) {
  // A stream cipher adds no padding, so the output is exactly as long as the message.
  bytes out(message.size());
  fn(out.data(), message.data(), message.size(), input.key, input.counter);
  return out;
}

bytes key_0_to_31() {
  bytes key(32);
  for (int i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(i);
  return key;
}

TEST(ChaCha20, Rfc8439Section2_4_2) {
  const chacha_input input(key_0_to_31(), 1, unhex("000000000000004a00000000"));
  const bytes plaintext = qz_test::text_bytes(
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
      "sunscreen "
      "would be it.");
  const bytes expected = unhex(
      "6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0bf91b65c5524733ab8f593dab"
      "cd62b357"
      "1639d624e65152ab8f530c359f0861d807ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91a"
      "b7793736"
      "5af90bbf74a35be6b40b8eedf2785e42874d");
  // The text is 114 bytes, one full block and 50 bytes of the next, so the step from counter 1 to
  // 2 and a partial block are covered too.
  for (const auto& form : forms()) EXPECT_EQ(run(form.fn, input, plaintext), expected) << form.name;
}

TEST(ChaCha20, Rfc8439AppendixA2) {
  const auto records = qz_test::nist_records("cavp/ciphers/ChaCha20/rfc7539.txt");
  // A shortened or misread file would otherwise pass with fewer checks.
  ASSERT_EQ(records.size(), 3u);
  for (const auto& r : records) {
    const chacha_input input(unhex(r.at("KEY")),
                             static_cast<std::uint32_t>(std::stoul(r.at("INITIAL_BLOCK_COUNTER"))),
                             unhex(r.at("NONCE")));
    for (const auto& form : forms()) {
      EXPECT_EQ(run(form.fn, input, unhex(r.at("PLAINTEXT"))), unhex(r.at("CIPHERTEXT")))
          << form.name << " COUNT " << r.at("COUNT");
    }
  }
}

// Lengths around the block and the 256-byte step of the vector form, at
// any alignment and in place: every form gives the integer form's bytes.
TEST(ChaCha20, FormsAgreeOnLengthsAndAlignment) {
  const chacha_input input(key_0_to_31(), 7, unhex("0102030405060708090a0b0c"));
  for (size_t len : {0, 1, 63, 64, 65, 255, 256, 257, 511, 512, 513, 1000, 4096 + 13}) {
    bytes message(len);
    // 11 is odd, so the pattern does not repeat within 256 bytes, and a block taken from the wrong
    // place shows.
    for (size_t i = 0; i < len; ++i) message[i] = static_cast<unsigned char>(i * 11 + 5);
    const bytes reference = run(ChaCha20_ctr32_int, input, message);
    for (const auto& form : forms()) {
      for (size_t in_offset : {0, 1, 7, 15}) {
        for (size_t out_offset : {0, 3, 8}) {
          // The 16 spare bytes leave room for the largest offset, 15. The output is filled with
          // 0xee so that stray writes can be seen.
          bytes in_buffer(len + 16), out_buffer(len + 16, 0xee);
          std::copy(message.begin(), message.end(),
                    in_buffer.begin() + static_cast<long>(in_offset));
          form.fn(out_buffer.data() + out_offset, in_buffer.data() + in_offset, len, input.key,
                  input.counter);
          EXPECT_EQ(bytes(out_buffer.begin() + static_cast<long>(out_offset),
                          out_buffer.begin() + static_cast<long>(out_offset + len)),
                    reference)
              << form.name << " len " << len << " offsets " << in_offset << " " << out_offset;
          // Nothing around the output is touched.
          for (size_t i = 0; i < out_offset; ++i) EXPECT_EQ(out_buffer[i], 0xee);
          for (size_t i = out_offset + len; i < out_buffer.size(); ++i)
            EXPECT_EQ(out_buffer[i], 0xee);
        }
        bytes in_place(len + 16);
        std::copy(message.begin(), message.end(), in_place.begin() + static_cast<long>(in_offset));
        unsigned char* data = in_place.data() + in_offset;
        // With one pointer for both, each form must read its input before it writes over it.
        form.fn(data, data, len, input.key, input.counter);
        EXPECT_EQ(bytes(data, data + len), reference) << form.name << " in place, len " << len;
      }
    }
  }
}

// The block counter wraps to 0 with the nonce words unchanged; the caller's
// counter array is not written.
TEST(ChaCha20, CounterWrapsWithoutCarry) {
  const bytes key = key_0_to_31(), nonce = unhex("000000090000004a00000000");
  // The first run starts on the last block number, so its second block must equal block 0 of the
  // other. A carry would turn the first nonce word from 0x09000000 into 0x09000001 and change the
  // keystream.
  const chacha_input high(key, 0xffffffff, nonce), zero(key, 0, nonce);
  // A message of zeros yields the bare keystream.
  const bytes zeros(512, 0);
  for (const auto& form : forms()) {
    // 128 bytes stay below the 256-byte vector step and 512 make two of them, so the wrap is tried
    // in both situations.
    for (size_t len : {128, 512}) {
      const bytes message(zeros.begin(), zeros.begin() + static_cast<long>(len));
      const bytes out = run(form.fn, high, message);
      const bytes first = run(ChaCha20_ctr32_int, high, bytes(64, 0));
      const bytes rest = run(ChaCha20_ctr32_int, zero, bytes(len - 64, 0));
      EXPECT_EQ(bytes(out.begin(), out.begin() + 64), first) << form.name;
      EXPECT_EQ(bytes(out.begin() + 64, out.end()), rest) << form.name;
      EXPECT_EQ(high.counter[0], 0xffffffffu);
    }
  }
}

#ifdef QZ_PPC_ASM
// The vector form keeps the ABI: v20-v31 and VRSAVE come back as they were.
TEST(ChaCha20, VectorFormKeepsCalleeSavedVectorRegisters) {
  if (qz_test::altivec_forms_cannot_run()) GTEST_SKIP() << qz_test::no_altivec_unit;
  // lvx and stvx ignore the low four bits of an address, so unaligned arrays would be read and
  // written in the wrong place.
  alignas(16) std::uint32_t before[12][4], after[12][4] = {};
  // The words are multiples 1 to 48 of one pattern, all different, so exchanged registers or lanes
  // are noticed as well as lost ones.
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 4; ++j)
      before[i][j] = 0x01010101u * static_cast<std::uint32_t>(i * 4 + j + 1);
  }
  const chacha_input input(key_0_to_31(), 1, bytes(12, 3));
  // 600 bytes hold two full vector steps and a tail of 88, so the main loop and the ending both
  // run.
  bytes data(600, 0x42);
  std::uint32_t* from = &before[0][0];
  std::uint32_t* to = &after[0][0];
  const std::uint32_t vrsave = 0x12345678;
  std::uint32_t vrsave_after, saved;
  // Fills v20 to v31 and VRSAVE, makes the call with its arguments in r3 to r7, and stores the
  // registers again before the compiler can use them. The pointers move on by 16 each time, so
  // they are in-out operands, and they need the b class because addi takes r0 as zero. The
  // early-clobber outputs must not share a register with an input still to be read. VRSAVE gets
  // its own value back at the end.
  __asm__ volatile(
      "mfspr %[saved],256\n\t"
      "mtspr 256,%[vrsave]\n\t"
      ".irp n,20,21,22,23,24,25,26,27,28,29,30,31\n\t"
      "lvx \\n,0,%[from]\n\t"
      "addi %[from],%[from],16\n\t"
      ".endr\n\t"
      "mr 3,%[data]\n\tmr 4,%[data]\n\tmr 5,%[len]\n\tmr 6,%[key]\n\tmr 7,%[counter]\n\t"
      "bl ChaCha20_ctr32_vmx\n\t"
      ".irp n,20,21,22,23,24,25,26,27,28,29,30,31\n\t"
      "stvx \\n,0,%[to]\n\t"
      "addi %[to],%[to],16\n\t"
      ".endr\n\t"
      "mfspr %[vrsave_after],256\n\t"
      "mtspr 256,%[saved]"
      : [from] "+b"(from), [to] "+b"(to), [vrsave_after] "=&r"(vrsave_after), [saved] "=&r"(saved)
      : [vrsave] "r"(vrsave), [data] "r"(data.data()), [len] "r"(data.size()), [key] "r"(input.key),
        [counter] "r"(input.counter)
      : "r0", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12", "lr", "ctr", "cr0",
        "cr1", "cr5", "cr6", "cr7", "xer", "memory", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7",
        "v8", "v9", "v10", "v11", "v12", "v13", "v14", "v15", "v16", "v17", "v18", "v19", "v20",
        "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29", "v30", "v31");
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
  EXPECT_EQ(vrsave_after, vrsave);
  // Shows that the call did its work and did not merely leave the registers alone.
  EXPECT_EQ(bytes(data.begin(), data.begin() + 64),
            run(ChaCha20_ctr32_int, input, bytes(64, 0x42)));
}
#endif

#ifdef QZ_HAVE_PEER_SODIUM
TEST(ChaCha20, AgreesWithLibsodium) {
  // The result is 1 when the library was already set up, so only a negative value is a failure.
  ASSERT_GE(sodium_init(), 0);
  for (size_t len : {1, 64, 100, 256, 1000, 5000}) {
    bytes key(32), nonce(12), message(len);
    randombytes_buf(key.data(), key.size());
    randombytes_buf(nonce.data(), nonce.size());
    randombytes_buf(message.data(), message.size());
    const std::uint32_t block = 0x12345678;
    bytes expected(len);
    // The IETF variant has the same layout, a 32-bit block counter and a 12-byte nonce, and the ic
    // form accepts a starting block.
    crypto_stream_chacha20_ietf_xor_ic(expected.data(), message.data(), len, nonce.data(), block,
                                       key.data());
    // Goes through the dispatcher with the capability word as it stands, so the form normally
    // chosen on this machine is the one compared.
    EXPECT_EQ(run(ChaCha20_ctr32, chacha_input(key, block, nonce), message), expected) << len;
  }
}
#endif

}  // namespace
