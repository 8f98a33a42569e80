// The X9.42 key derivation (RFC 2631): digests of the shared secret and the
// DER other-information block, whose 32-bit block counter runs from 1.
#include <array>
#include <cstring>

#include "crypto/dh/dh_local.h"
#include "tolvane/asn1.h"
#include "tolvane/cms.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

// Derives key bytes from a DH shared secret. DH_KDF_X9_42 has shared_info encode the other
// information once, then hashes the secret and that block repeatedly, changing only the counter
// bytes between rounds. The result is 1 or 0, and out must have room for outlen bytes.
constexpr const char source_path[] = "crypto/dh/dh_kdf";

// At most 2^30, so the lengths that shared_info casts to int cannot overflow.
constexpr size_t largest_input = size_t{1} << 30;

// Placed where the counter goes, so that the counter's place in the
// encoding can be checked before it is written there.
constexpr unsigned char counter_marker[4] = {0xF3, 0x17, 0x22, 0x53};

// Steps over one element's header (and over an OBJECT IDENTIFIER's content).
bool skip_header(const unsigned char** p, long* remaining, int expected_tag) {
  const unsigned char* q = *p;
  long length = 0;
  int tag = 0;
  int tag_class = 0;
  if (ASN1_get_object(&q, &length, &tag, &tag_class, *remaining) & 0x80) return false;
  if (tag != expected_tag || tag_class != V_ASN1_UNIVERSAL) return false;
  // Other elements are entered rather than skipped, so the next call sees their first child.
  if (tag == V_ASN1_OBJECT) q += length;
  *remaining -= q - *p;
  *p = q;
  return *remaining >= 0;
}

// The other-information block with the marker as its counter; *counter
// points at the marker inside it.
int shared_info(unsigned char** der, unsigned char** counter, ASN1_OBJECT* key_oid, size_t outlen,
                const unsigned char* ukm, size_t ukmlen) {
  unsigned char marker[4];
  std::memcpy(marker, counter_marker, sizeof(marker));
  ASN1_OCTET_STRING counter_octets{4, V_ASN1_OCTET_STRING, marker, 0};
  ASN1_TYPE counter_type{};
  counter_type.type = V_ASN1_OCTET_STRING;
  counter_type.value.octet_string = &counter_octets;
  X509_ALGOR key_info{key_oid, &counter_type};
  ASN1_OCTET_STRING ukm_octets{static_cast<int>(ukmlen), V_ASN1_OCTET_STRING,
                               const_cast<unsigned char*>(ukm), 0};
  const int derlen = CMS_SharedInfo_encode(der, &key_info, ukm != nullptr ? &ukm_octets : nullptr,
                                           static_cast<int>(outlen));
  if (derlen <= 0) return derlen;
  const unsigned char* p = *der;
  long remaining = derlen;
  // The path leads through the outer sequence, the key info sequence and its OID to the counter's
  // octets. If the marker is not found there, the result is 0, while *der stays allocated for the
  // caller to free.
  if (!skip_header(&p, &remaining, V_ASN1_SEQUENCE) ||
      !skip_header(&p, &remaining, V_ASN1_SEQUENCE) ||
      !skip_header(&p, &remaining, V_ASN1_OBJECT) ||
      !skip_header(&p, &remaining, V_ASN1_OCTET_STRING) || remaining < 4 ||
      CRYPTO_memcmp(p, counter_marker, 4) != 0)
    return 0;
  *counter = *der + (p - *der);
  return derlen;
}

}  // namespace

extern "C" int DH_KDF_X9_42(unsigned char* out, size_t outlen, const unsigned char* Z,
                            size_t Zlen, ASN1_OBJECT* key_oid, const unsigned char* ukm,
                            size_t ukmlen, const EVP_MD* md) {
  if (Zlen > largest_input || ukmlen > largest_input || outlen > largest_input) return 0;
  EVP_MD_CTX* mctx = EVP_MD_CTX_new();
  if (mctx == nullptr) return 0;
  const int mdlen = EVP_MD_size(md);
  unsigned char* der = nullptr;
  unsigned char* counter = nullptr;
  const int derlen =
      mdlen > 0 ? shared_info(&der, &counter, key_oid, outlen, ukm, ukmlen) : 0;
  bool ok = derlen > 0;
  std::array<unsigned char, EVP_MAX_MD_SIZE> block{};
  // With SHA-1 and 24 bytes wanted, round 1 writes 20 bytes and round 2 supplies the last 4. For
  // 40 bytes the loop ends after round 2 without an extra digest, and for 0 bytes nothing is
  // written and the call succeeds.
  for (uint32_t i = 1; ok; ++i) {
    // Written big-endian straight into the encoding, so the rest of the block is the same in each
    // round.
    counter[0] = static_cast<unsigned char>(i >> 24);
    counter[1] = static_cast<unsigned char>(i >> 16);
    counter[2] = static_cast<unsigned char>(i >> 8);
    counter[3] = static_cast<unsigned char>(i);
    if (!EVP_DigestInit_ex(mctx, md, nullptr) || !EVP_DigestUpdate(mctx, Z, Zlen) ||
        !EVP_DigestUpdate(mctx, der, static_cast<size_t>(derlen))) {
      ok = false;
      break;
    }
    if (outlen >= static_cast<size_t>(mdlen)) {
      if (!EVP_DigestFinal_ex(mctx, out, nullptr)) ok = false;
      outlen -= static_cast<size_t>(mdlen);
      out += mdlen;
      if (outlen == 0) break;
    } else {
      // The digest writes its full length, which would run past out, so it goes to a buffer that
      // is wiped because its unused tail is derived from the secret.
      if (!EVP_DigestFinal_ex(mctx, block.data(), nullptr)) ok = false;
      if (outlen > 0) std::memcpy(out, block.data(), outlen);
      TOLVANE_cleanse(block.data(), block.size());
      break;
    }
  }
  CRYPTO_free(der, source_path, __LINE__);
  EVP_MD_CTX_free(mctx);
  return ok ? 1 : 0;
}
