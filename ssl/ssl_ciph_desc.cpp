// Texts of a suite: its algorithm names, its one-line description, the
// protocol names of version words and the short name of a registry name.
#include <cstdint>

#include "crypto/err/err_raise.h"
#include "ssl/ssl_cipher_local.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"

namespace {

// Turns a suite's masks and version words into display text. The mask accessors look for a table
// row equal to the suite's mask and return its string literal, and the one-line description joins
// those names with the suite name and the text of its lowest TLS version. The tables are constant,
// so no call order is needed; the only memory a caller can come to own is a description buffer
// allocated on request.
constexpr const char* source_path = "ssl/ssl_ciph_desc";
// Both the smallest buffer a caller may pass to the description and the size it allocates itself.
constexpr int description_size = 128;

struct mask_text {
  std::uint32_t mask;
  const char* text;
};

template <std::size_t N>
const char* text_of(const mask_text (&table)[N], std::uint32_t mask) {
  // The whole mask word has to be equal, not just one bit, so a suite carrying two bits needs a
  // row for the pair: SSL_aGOST01 | SSL_aGOST12 gives "GOST12", while SSL_aGOST01 by itself gives
  // "GOST01". A word with no row gives "unknown" rather than null, so the result can go straight
  // to a "%s".
  for (const mask_text& row : table) {
    if (row.mask == mask) return row.text;
  }
  return "unknown";
}

constexpr mask_text kx_texts[] = {
    {SSL_kRSA, "RSA"},       {SSL_kDHE, "DH"},          {SSL_kECDHE, "ECDH"},
    {SSL_kPSK, "PSK"},       {SSL_kGOST, "GOST"},       {SSL_kSRP, "SRP"},
    {SSL_kRSAPSK, "RSAPSK"}, {SSL_kECDHEPSK, "ECDHEPSK"}, {SSL_kDHEPSK, "DHEPSK"},
    {SSL_kANY, "any"},
};

// aGOST12 alone has no text: the GOST 2012 suites carry both GOST bits.
constexpr mask_text auth_texts[] = {
    {SSL_aRSA, "RSA"},     {SSL_aDSS, "DSS"},       {SSL_aNULL, "None"},
    {SSL_aECDSA, "ECDSA"}, {SSL_aPSK, "PSK"},       {SSL_aGOST01, "GOST01"},
    {SSL_aSRP, "SRP"},     {SSL_aGOST01 | SSL_aGOST12, "GOST12"}, {SSL_aANY, "any"},
};

constexpr mask_text enc_texts[] = {
    {SSL_DES, "DES(56)"},
    {SSL_3DES, "3DES(168)"},
    {SSL_RC4, "RC4(128)"},
    {SSL_RC2, "RC2(128)"},
    {SSL_IDEA, "IDEA(128)"},
    {SSL_eNULL, "None"},
    {SSL_AES128, "AES(128)"},
    {SSL_AES256, "AES(256)"},
    {SSL_AES128GCM, "AESGCM(128)"},
    {SSL_AES256GCM, "AESGCM(256)"},
    {SSL_AES128CCM, "AESCCM(128)"},
    {SSL_AES256CCM, "AESCCM(256)"},
    {SSL_AES128CCM8, "AESCCM8(128)"},
    {SSL_AES256CCM8, "AESCCM8(256)"},
    {SSL_CAMELLIA128, "Camellia(128)"},
    {SSL_CAMELLIA256, "Camellia(256)"},
    {SSL_ARIA128GCM, "ARIAGCM(128)"},
    {SSL_ARIA256GCM, "ARIAGCM(256)"},
    {SSL_SEED, "SEED(128)"},
    {SSL_eGOST2814789CNT, "GOST89(256)"},
    {SSL_eGOST2814789CNT12, "GOST89(256)"},
    {SSL_CHACHA20POLY1305, "CHACHA20/POLY1305(256)"},
};

constexpr mask_text mac_texts[] = {
    {SSL_MD5, "MD5"},         {SSL_SHA1, "SHA1"},       {SSL_SHA256, "SHA256"},
    {SSL_SHA384, "SHA384"},   {SSL_AEAD, "AEAD"},       {SSL_GOST89MAC, "GOST89"},
    {SSL_GOST89MAC12, "GOST89"}, {SSL_GOST94, "GOST94"}, {SSL_GOST12_256, "GOST2012"},
    {SSL_GOST12_512, "GOST2012"},
};

}  // namespace

const char* ssl_protocol_to_string(int version) {
  switch (version) {
    case 0x304:
      return "TLSv1.3";
    case 0x303:
      return "TLSv1.2";
    case 0x302:
      return "TLSv1.1";
    case 0x301:
      return "TLSv1";
    case 0x300:
      return "SSLv3";
    // DTLS numbers its versions downwards: 0xFEFD is newer than 0xFEFF, so these words can't be
    // ordered as plain integers.
    case 0xFEFD:
      return "DTLSv1.2";
    case 0xFEFF:
      return "DTLSv1";
    case 0x100:
      return "DTLSv0.9";
    default:
      return "unknown";
  }
}

extern "C" {

const char* SSL_CIPHER_get_kx_name(const SSL_CIPHER* c) { return text_of(kx_texts, c->kx_mask); }

const char* SSL_CIPHER_get_auth_name(const SSL_CIPHER* c) {
  return text_of(auth_texts, c->auth_mask);
}

const char* SSL_CIPHER_get_enc_name(const SSL_CIPHER* c) { return text_of(enc_texts, c->enc_mask); }

const char* SSL_CIPHER_get_mac_name(const SSL_CIPHER* c) { return text_of(mac_texts, c->mac_mask); }

// With a null buf, size is ignored and the text goes into a fresh block that the caller has to
// free. With a buffer of its own the caller gets the same pointer back.
char* SSL_CIPHER_description(const SSL_CIPHER* c, char* buf, int size) {
  if (buf == nullptr) {
    buf = static_cast<char*>(CRYPTO_malloc(description_size, source_path, __LINE__));
    if (buf == nullptr) {
      err_raise(ERR_LIB_SSL, SSL_F_SSL_CIPHER_DESCRIPTION, ERR_R_MALLOC_FAILURE, source_path);
      return nullptr;
    }
    size = description_size;
  } else if (size < description_size) {
    // A buffer of 127 bytes or less is refused with null and no raised error, unlike a failed
    // allocation.
    return nullptr;
  }
  // The widths are minimums, so columns line up only for short names: a 20-character name is
  // padded to 23, while the 29 characters of ECDHE-ECDSA-AES256-GCM-SHA384 push the rest to the
  // right.
  BIO_snprintf(buf, static_cast<size_t>(size), "%-23s %s Kx=%-8s Au=%-4s Enc=%-9s Mac=%-4s\n",
               c->name, ssl_protocol_to_string(c->tls_min), SSL_CIPHER_get_kx_name(c),
               SSL_CIPHER_get_auth_name(c), SSL_CIPHER_get_enc_name(c),
               SSL_CIPHER_get_mac_name(c));
  return buf;
}

// Takes the registry name and returns the suite's own short name; a null or unknown name gives
// "(NONE)", so callers need no null check for those cases.
const char* TOLVANE_cipher_name(const char* stdname) {
  if (stdname == nullptr) return "(NONE)";
  const SSL_CIPHER* c = ssl3_suite_by_registry_name(stdname);
  return c != nullptr ? c->name : "(NONE)";
}

}  // extern "C"
