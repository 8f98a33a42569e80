// Writing a value as an S/MIME message: one base64 body with the
// "application/pkcs7-mime" headers, or "multipart/signed" with the content
// in clear and the value as the signature part.
#include <array>
#include <string_view>

#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/mime_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/rand.h"
#include "tolvane/x509.h"

namespace {

// Builds a whole S/MIME message on an output BIO and gives up on it once a write fails.
// SMIME_write_ASN1 turns the flags into a content-type prefix and a line ending, then picks one of
// two layouts: write_multipart for detached content that is at hand, write_opaque otherwise. In
// the multipart layout the digest names go into the header first, then output_data copies the
// content through the item's callbacks, and the value is encoded as the signature part after that.
constexpr const char source_path[] = "crypto/asn1/asn_mime_write";

// Control command that asks a digest for its micalg text; the answer is an allocated string,
// passed back through the pointer argument.
constexpr int micalg_ctrl = 2;
// Control result of a digest without a name of its own, which sends write_micalg to the table.
constexpr int micalg_no_name = -2;
// Length of the random part of the boundary, and also the number of random bytes drawn for it, one
// per character.
constexpr int boundary_length = 32;

// Stops at the first piece that fails; the pieces before it have already gone out.
bool write_texts(BIO* out, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts)
    if (!mime_write_text(out, text)) return false;
  return true;
}

struct micalg_name {
  int nid;
  std::string_view name;
  bool last;  // a GOST digest ends the list
};

// Consulted after write_digest_name has returned unnamed, so a name from the digest itself takes
// precedence.
constexpr std::array<micalg_name, 8> micalg_names = {{
    {NID_sha1, "sha1", false},
    {NID_md5, "md5", false},
    {NID_sha256, "sha-256", false},
    {NID_sha384, "sha-384", false},
    {NID_sha512, "sha-512", false},
    {NID_GOST_R_34_11_94, "gostr3411-94", true},
    {NID_GOST_R_34_11_2012_with_256_bit_hash, "gostr3411-2012-256", true},
    {NID_GOST_R_34_11_2012_with_512_bit_hash, "gostr3411-2012-512", true},
}};

const micalg_name* micalg_by_nid(int nid) {
  for (const micalg_name& entry : micalg_names)
    if (entry.nid == nid) return &entry;
  return nullptr;
}

// What asking the digest led to: a name handled, a name left to the table, an early but successful
// end of the list, or a failed write.
enum class micalg_step { named, unnamed, last, failed };

// The digest's own name through its control slot, when it has one.
micalg_step write_digest_name(BIO* out, const EVP_MD* md) {
  auto* ctrl = md != nullptr ? EVP_MD_meth_get_ctrl(md) : nullptr;
  if (ctrl == nullptr) return micalg_step::unnamed;
  char* name = nullptr;
  // The context is null here, so a digest's control must answer this command without using it.
  const int rv = frame::invoke_callback(ctrl, static_cast<EVP_MD_CTX*>(nullptr), micalg_ctrl, 0,
                                        static_cast<void*>(&name));
  if (rv > 0) {
    const bool ok = name == nullptr || mime_write_text(out, name);
    // The string is ours once the control has succeeded, so it is freed whether or not the write
    // worked.
    CRYPTO_free(name, source_path, __LINE__);
    return ok ? micalg_step::named : micalg_step::failed;
  }
  // A result of -2 goes on to the table; 0 or -1 ends the list, and the names written so far stand
  // as the value.
  return rv == micalg_no_name ? micalg_step::unnamed : micalg_step::last;
}

// The micalg parameter's names, comma-separated; an unrecognised digest
// is "unknown" once. False when a write failed.
bool write_micalg(BIO* out, const TOLVANE_STACK* mdalgs) {
  bool have_unknown = false;
  bool comma = false;
  for (int i = 0; i < TOLVANE_sk_num(mdalgs); ++i) {
    if (comma && !mime_write_text(out, ",")) return false;
    comma = true;
    const auto* alg = static_cast<const X509_ALGOR*>(TOLVANE_sk_value(mdalgs, i));
    const int nid = OBJ_obj2nid(alg->algorithm);
    const EVP_MD* md = EVP_get_digestbyname(OBJ_nid2sn(nid));
    const micalg_step step = write_digest_name(out, md);
    if (step == micalg_step::named) continue;
    if (step == micalg_step::failed) return false;
    if (step == micalg_step::last) return true;
    if (const micalg_name* entry = micalg_by_nid(nid)) {
      if (!mime_write_text(out, entry->name)) return false;
      // Digests after a GOST one are dropped: sha-256, gostr3411-94, sha1 comes out as
      // "sha-256,gostr3411-94" when the names come from the table.
      if (entry->last) return true;
    } else if (have_unknown) {
      // This repeat has already written its comma, so the next name must not add another: unknown,
      // unknown, sha1 gives "unknown,sha1".
      comma = false;
    } else {
      if (!mime_write_text(out, "unknown")) return false;
      have_unknown = true;
    }
  }
  return true;
}

// The content part: copied straight, or through the BIOs that the item's
// detached-signing callback puts in front of the output (digests).
bool output_data(BIO* out, BIO* data, ASN1_VALUE* val, int flags, const ASN1_ITEM* it) {
  if ((flags & mime_flag_reuse_digest) != 0) return SMIME_crlf_copy(data, out, flags) != 0;
  const ASN1_AUX* aux = asn1_item_aux(it);
  if (aux == nullptr || aux->asn1_cb == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_OUTPUT_DATA, ASN1_R_STREAMING_NOT_SUPPORTED, source_path);
    return false;
  }
  ASN1_STREAM_ARG sarg = {out, nullptr, nullptr};
  // The callback returns the head of its chain in sarg.ndef_bio. The content has to be copied into
  // that, not into out, or the added BIOs would see none of it.
  if (asn1_item_callback(it, ASN1_OP_DETACHED_PRE, &val, &sarg) <= 0) return false;
  const bool copied = sarg.ndef_bio != nullptr && SMIME_crlf_copy(data, sarg.ndef_bio, flags) != 0;
  // Runs even after a failed copy, and before the chain is taken down, because the callback
  // reaches the chain through sarg.
  const bool finished = asn1_item_callback(it, ASN1_OP_DETACHED_POST, &val, &sarg) > 0;
  mime_pop_free_until(sarg.ndef_bio, out);
  return copied && finished;
}

// The && chain fixes the order of the parts. The header gives the boundary four leading dashes and
// a delimiter line puts two more in front, hence six; the closing line also ends in two. The value
// is encoded after output_data because the DETACHED_POST callback can still change it once the
// content has passed through.
bool write_multipart(BIO* bio, ASN1_VALUE* val, BIO* data, int flags, const TOLVANE_STACK* mdalgs,
                     const ASN1_ITEM* it, std::string_view prefix, std::string_view eol) {
  std::array<unsigned char, boundary_length> random{};
  if (RAND_bytes(random.data(), boundary_length) <= 0) return false;
  std::array<char, boundary_length> bound_chars{};
  // The low four bits pick one hex digit: 0xA7 gives '7' and 0x3C gives 'C'.
  for (int i = 0; i < boundary_length; ++i) bound_chars[i] = "0123456789ABCDEF"[random[i] & 0xF];
  const std::string_view bound(bound_chars.data(), bound_chars.size());
  return write_texts(bio, {"MIME-Version: 1.0", eol, "Content-Type: multipart/signed;", " protocol=\"", prefix,
                           "signature\";", " micalg=\""}) &&
         write_micalg(bio, mdalgs) &&
         write_texts(bio, {"\"; boundary=\"----", bound, "\"", eol, eol, "This is an S/MIME signed message", eol,
                           eol, "------", bound, eol}) &&
         output_data(bio, data, val, flags, it) &&
         write_texts(bio, {eol, "------", bound, eol, "Content-Type: ", prefix, "signature;",
                           " name=\"smime.p7s\"", eol, "Content-Transfer-Encoding: base64", eol,
                           "Content-Disposition: attachment;", " filename=\"smime.p7s\"", eol, eol}) &&
         B64_write_ASN1(bio, val, nullptr, 0, it) != 0 &&
         write_texts(bio, {eol, "------", bound, "--", eol, eol});
}

// An empty result makes write_opaque leave the smime-type parameter out. For signed data a null
// digest list means certs-only, while a list that exists but is empty still gives signed-data.
std::string_view smime_type(int ctype_nid, int econt_nid, const TOLVANE_STACK* mdalgs) {
  switch (ctype_nid) {
    case NID_pkcs7_envelopedData:
      return "enveloped-data";
    case NID_pkcs7_signedData:
      if (econt_nid == NID_id_smime_ct_receipt) return "signed-receipt";
      return mdalgs != nullptr ? "signed-data" : "certs-only";
    case NID_id_smime_ct_compressedData:
      return "compressed-data";
    default:
      return {};
  }
}

// Here data and flags are handed to B64_write_ASN1 instead of the content being copied separately.
// The second line ending after the transfer encoding is the blank line that separates headers from
// body.
bool write_opaque(BIO* bio, ASN1_VALUE* val, BIO* data, int flags, int ctype_nid, int econt_nid,
                  const TOLVANE_STACK* mdalgs, const ASN1_ITEM* it, std::string_view prefix,
                  std::string_view eol) {
  const std::string_view type = smime_type(ctype_nid, econt_nid, mdalgs);
  const std::string_view file = ctype_nid == NID_id_smime_ct_compressedData ? "smime.p7z" : "smime.p7m";
  return write_texts(bio, {"MIME-Version: 1.0", eol, "Content-Disposition: attachment;", " filename=\"", file, "\"",
                           eol, "Content-Type: ", prefix, "mime;"}) &&
         (type.empty() || write_texts(bio, {" smime-type=", type, ";"})) &&
         write_texts(bio, {" name=\"", file, "\"", eol, "Content-Transfer-Encoding: base64", eol, eol}) &&
         B64_write_ASN1(bio, val, data, flags, it) != 0 && mime_write_text(bio, eol);
}

}  // namespace

// A detached request without data falls back to write_opaque, as there is no content to send in
// clear. On a return of 0 part of the message may already be on bio.
extern "C" int SMIME_write_ASN1(BIO* bio, ASN1_VALUE* val, BIO* data, int flags, int ctype_nid, int econt_nid,
                                TOLVANE_STACK* mdalgs, const ASN1_ITEM* it) {
  const std::string_view prefix = (flags & SMIME_OLDMIME) != 0 ? "application/x-pkcs7-" : "application/pkcs7-";
  const std::string_view eol = (flags & SMIME_CRLFEOL) != 0 ? "\r\n" : "\n";
  const bool written = (flags & mime_flag_detached) != 0 && data != nullptr
                           ? write_multipart(bio, val, data, flags, mdalgs, it, prefix, eol)
                           : write_opaque(bio, val, data, flags, ctype_nid, econt_nid, mdalgs, it, prefix, eol);
  return written ? 1 : 0;
}
