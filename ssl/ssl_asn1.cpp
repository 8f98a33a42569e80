// The DER form of a session: the SSL_SESSION_ASN1 sequence and the mapping
// between it and the session record.
#include <cstddef>
#include <cstring>
#include <ctime>

#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"

namespace {

// Converts between a session record and DER by way of SSL_SESSION_ASN1, an intermediate struct
// whose layout the session_fields table describes. Encoding fills that struct with views of the
// session's own memory and hands it to asn1::i2d, so nothing is copied or released afterwards.
// Decoding goes the other way: asn1::d2i allocates the struct, fill_session checks it and copies
// or moves its fields into the session, and asn1::release frees what remains. A field moved out
// must therefore be nulled in the struct first, or it would be freed under the session.
constexpr const char* source_path = "ssl/ssl_asn1";

// The encoder writes this number and fill_session refuses a sequence with another one, so raising
// it makes previously stored sessions undecodable.
constexpr std::uint32_t session_format_version = 1;
// The lifetime of a decoded session that carries none.
constexpr std::int32_t decoded_default_timeout = 3;

// A null pointer member stands for an absent field. In the encoder the pointers are borrowed from
// the session or the stack; in the decoder the struct owns them until fill_session takes some
// over.
struct SSL_SESSION_ASN1 {
  std::uint32_t version;
  std::int32_t ssl_version;
  ASN1_OCTET_STRING* cipher;
  ASN1_OCTET_STRING* session_id;
  ASN1_OCTET_STRING* master_key;
  ASN1_OCTET_STRING* key_arg;
  std::int64_t time;
  std::int64_t timeout;
  X509* peer;
  ASN1_OCTET_STRING* session_id_context;
  std::int32_t verify_result;
  ASN1_OCTET_STRING* tlsext_hostname;
  ASN1_OCTET_STRING* psk_identity_hint;
  ASN1_OCTET_STRING* psk_identity;
  std::uint64_t tlsext_tick_lifetime_hint;
  ASN1_OCTET_STRING* tlsext_tick;
  ASN1_OCTET_STRING* comp_id;
  ASN1_OCTET_STRING* srp_username;
  std::uint64_t flags;
  std::uint32_t tlsext_tick_age_add;
  std::uint32_t max_early_data;
  ASN1_OCTET_STRING* alpn_selected;
  std::uint32_t tlsext_max_fragment_len_mode;
  ASN1_OCTET_STRING* ticket_appdata;
};

// Derives both the offset and the field's name from the member, so a table row cannot name one
// member and address another.
#define QZ_SESS_FIELD(member, item) \
  asn1::field(offsetof(SSL_SESSION_ASN1, member), #member, item)

// The rows are in the order of the encoded sequence, so moving one changes the format. The
// integers are held by value in the struct, hence embed() on each of them. The first five rows are
// mandatory, which is why fill_session reads cipher without a null test; the optional ones are
// told apart by their tag numbers, so a new field needs a number of its own.
constexpr ASN1_TEMPLATE session_fields[] = {
    QZ_SESS_FIELD(version, UINT32_item).embed(),
    QZ_SESS_FIELD(ssl_version, INT32_item).embed(),
    QZ_SESS_FIELD(cipher, ASN1_OCTET_STRING_item),
    QZ_SESS_FIELD(session_id, ASN1_OCTET_STRING_item),
    QZ_SESS_FIELD(master_key, ASN1_OCTET_STRING_item),
    QZ_SESS_FIELD(key_arg, ASN1_OCTET_STRING_item).implicit_tag(0).optional(),
    QZ_SESS_FIELD(time, ZINT64_item).explicit_tag(1).optional().embed(),
    QZ_SESS_FIELD(timeout, ZINT64_item).explicit_tag(2).optional().embed(),
    QZ_SESS_FIELD(peer, X509_item).explicit_tag(3).optional(),
    QZ_SESS_FIELD(session_id_context, ASN1_OCTET_STRING_item).explicit_tag(4).optional(),
    QZ_SESS_FIELD(verify_result, ZINT32_item).explicit_tag(5).optional().embed(),
    QZ_SESS_FIELD(tlsext_hostname, ASN1_OCTET_STRING_item).explicit_tag(6).optional(),
    QZ_SESS_FIELD(psk_identity_hint, ASN1_OCTET_STRING_item).explicit_tag(7).optional(),
    QZ_SESS_FIELD(psk_identity, ASN1_OCTET_STRING_item).explicit_tag(8).optional(),
    QZ_SESS_FIELD(tlsext_tick_lifetime_hint, ZUINT64_item).explicit_tag(9).optional().embed(),
    QZ_SESS_FIELD(tlsext_tick, ASN1_OCTET_STRING_item).explicit_tag(10).optional(),
    QZ_SESS_FIELD(comp_id, ASN1_OCTET_STRING_item).explicit_tag(11).optional(),
    QZ_SESS_FIELD(srp_username, ASN1_OCTET_STRING_item).explicit_tag(12).optional(),
    QZ_SESS_FIELD(flags, ZUINT64_item).explicit_tag(13).optional().embed(),
    QZ_SESS_FIELD(tlsext_tick_age_add, ZUINT32_item).explicit_tag(14).optional().embed(),
    QZ_SESS_FIELD(max_early_data, ZUINT32_item).explicit_tag(15).optional().embed(),
    QZ_SESS_FIELD(alpn_selected, ASN1_OCTET_STRING_item).explicit_tag(16).optional(),
    QZ_SESS_FIELD(tlsext_max_fragment_len_mode, ZUINT32_item).explicit_tag(17).optional().embed(),
    QZ_SESS_FIELD(ticket_appdata, ASN1_OCTET_STRING_item).explicit_tag(18).optional(),
};

#undef QZ_SESS_FIELD

// Encoding, decoding and release all go through this one item, so they agree on the layout.
constexpr ASN1_ITEM session_item = asn1::sequence<SSL_SESSION_ASN1>("SSL_SESSION_ASN1", session_fields);

void raise(int reason) {
  err_raise(ERR_LIB_SSL, SSL_F_D2I_SSL_SESSION, reason, source_path);
}

// The encoder reads the session's bytes in place.
void view(ASN1_OCTET_STRING** dest, ASN1_OCTET_STRING* os, const unsigned char* data,
          std::size_t len) {
  // Only the header is filled in and dest ends up pointing at it, so both os and data must stay
  // alive until the encoding is done.
  os->type = V_ASN1_OCTET_STRING;
  os->length = static_cast<int>(len);
  os->data = const_cast<unsigned char*>(data);
  os->flags = 0;
  *dest = os;
}

// A null text leaves dest untouched; the encoder zeroed the struct beforehand, so the field then
// counts as absent.
void view_text(ASN1_OCTET_STRING** dest, ASN1_OCTET_STRING* os, const char* text) {
  if (text != nullptr) {
    view(dest, os, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
  }
}

// A fixed-size field: absent gives length 0; longer than the field fails.
template <std::size_t N>
bool copy_fixed(unsigned char (&dest)[N], std::uint32_t* len, const ASN1_OCTET_STRING* src) {
  // Only the length is reset here; old bytes stay in dest, so readers must go by the length.
  if (src == nullptr) {
    *len = 0;
    return true;
  }
  // The bound is checked before anything is written. With N = 32, a 32-byte string fits exactly
  // and a 33-byte one is refused, leaving dest and its length as they were.
  if (src->length < 0 || static_cast<std::size_t>(src->length) > N) return false;
  if (src->length > 0) std::memcpy(dest, src->data, static_cast<std::size_t>(src->length));
  *len = static_cast<std::uint32_t>(src->length);
  return true;
}

// A text field: replaced by a terminated copy, cleared when absent.
bool copy_text(char** dest, const ASN1_OCTET_STRING* src) {
  // The old text goes first because a session supplied by the caller may already hold one.
  CRYPTO_free(*dest, source_path, __LINE__);
  *dest = nullptr;
  if (src == nullptr) return true;
  const auto len = static_cast<std::size_t>(src->length);
  // The decoded string is counted, not terminated, so one more byte is needed: 11 bytes of text
  // allocate 12, with the terminator at index 11. An empty string gives "" rather than null, which
  // keeps it distinct from an absent one.
  auto* text = static_cast<char*>(CRYPTO_malloc(len + 1, source_path, __LINE__));
  if (text == nullptr) return false;
  if (len > 0) std::memcpy(text, src->data, len);
  text[len] = '\0';
  *dest = text;
  return true;
}

// An owned byte field: takes the decoded bytes over, or none when absent.
void take_bytes(unsigned char** dest, std::uint32_t* len, ASN1_OCTET_STRING* src) {
  CRYPTO_free(*dest, source_path, __LINE__);
  *dest = nullptr;
  *len = 0;
  if (src == nullptr) return;
  *dest = src->data;
  *len = static_cast<std::uint32_t>(src->length);
  // The bytes now belong to the session; without this, asn1::release would free them too.
  src->data = nullptr;
}

// Goes by the high byte, with 0x100 as the one exact value: 0x0303 >> 8 is 0x03 and passes, 0x0203
// >> 8 is 0x02 and does not.
bool known_protocol(std::int32_t v) { return (v >> 8) == 0x03 || (v >> 8) == 0xfe || v == 0x100; }

// Steps after the decoding of the sequence; false on a refused field.
bool fill_session(SSL_SESSION* ret, SSL_SESSION_ASN1* as) {
  // The checks on versions and cipher come before any owned field of the session is replaced.
  if (as->version != session_format_version) {
    raise(SSL_R_UNKNOWN_SSL_VERSION);
    return false;
  }
  if (!known_protocol(as->ssl_version)) {
    raise(SSL_R_UNSUPPORTED_SSL_VERSION);
    return false;
  }
  ret->ssl_version = as->ssl_version;
  // The length must be exactly 2, since the next statement reads both bytes.
  if (as->cipher->length != 2) {
    raise(SSL_R_CIPHER_CODE_WRONG_LENGTH);
    return false;
  }
  // Rebuilds the full id from the two stored bytes: 0x13 and 0x01 give 0x03000000 | 0x1300 | 0x01
  // = 0x03001301. The encoder keeps only the low 16 bits of the id.
  const std::uint32_t id = 0x03000000u | static_cast<std::uint32_t>(as->cipher->data[0]) << 8 |
                           as->cipher->data[1];
  ret->cipher_id = id;
  // An id without a known suite refuses the session, so a decoded session has a non-null cipher.
  // No error is raised at this point.
  if ((ret->cipher = ssl3_suite_by_id(id)) == nullptr) return false;
  if (!copy_fixed(ret->session_id, &ret->session_id_length, as->session_id)) return false;
  if (!copy_fixed(ret->master_key, &ret->master_key_length, as->master_key)) return false;
  // Zero counts as absent, and the session is then dated from the moment of decoding.
  ret->time = as->time != 0 ? static_cast<std::int32_t>(as->time)
                            : static_cast<std::int32_t>(std::time(nullptr));
  ret->timeout = as->timeout != 0 ? static_cast<std::int32_t>(as->timeout) : decoded_default_timeout;
  X509_free(ret->peer);
  ret->peer = as->peer;
  // Ownership of the certificate has passed to the session, so the struct must not release it
  // again.
  as->peer = nullptr;
  if (!copy_fixed(ret->sid_ctx, &ret->sid_ctx_length, as->session_id_context)) return false;
  ret->verify_result = as->verify_result;
  if (!copy_text(&ret->ext.hostname, as->tlsext_hostname)) return false;
  if (!copy_text(&ret->psk_identity_hint, as->psk_identity_hint)) return false;
  if (!copy_text(&ret->psk_identity, as->psk_identity)) return false;
  ret->ext.tick_lifetime_hint = static_cast<std::uint32_t>(as->tlsext_tick_lifetime_hint);
  ret->ext.tick_age_add = as->tlsext_tick_age_add;
  take_bytes(&ret->ext.tick, &ret->ext.ticklen, as->tlsext_tick);
  // An absent method means 0, matching the encoder, which leaves the field out for 0. When present
  // it must be a single byte.
  if (as->comp_id != nullptr) {
    if (as->comp_id->length != 1) {
      raise(SSL_R_BAD_LENGTH);
      return false;
    }
    ret->compress_meth = as->comp_id->data[0];
  } else {
    ret->compress_meth = 0;
  }
  if (!copy_text(&ret->srp_username, as->srp_username)) return false;
  ret->flags = static_cast<std::uint32_t>(as->flags);
  ret->ext.max_early_data = as->max_early_data;
  take_bytes(&ret->ext.alpn_selected, &ret->ext.alpn_selected_len, as->alpn_selected);
  ret->ext.max_fragment_len_mode = static_cast<std::uint8_t>(as->tlsext_max_fragment_len_mode);
  take_bytes(&ret->ticket_appdata, &ret->ticket_appdata_len, as->ticket_appdata);
  return true;
}

}  // namespace

extern "C" int i2d_SSL_SESSION(const SSL_SESSION* in, unsigned char** pp) {
  // A session without any cipher cannot be encoded, as the cipher field is mandatory; the result
  // is then 0 and pp is not touched.
  if (in == nullptr || (in->cipher == nullptr && in->cipher_id == 0)) return 0;
  SSL_SESSION_ASN1 as;
  // Fields that are not set below must read as null or zero, which is how absence is expressed.
  std::memset(&as, 0, sizeof(as));
  ASN1_OCTET_STRING cipher, comp_id, master_key, session_id, sid_ctx, hostname, psk_hint,
      psk_identity, srp_username, tick, alpn, appdata;
  as.version = session_format_version;
  as.ssl_version = in->ssl_version;
  // The suite's own id wins; the bare cipher_id serves a session whose suite pointer is not set.
  const std::uint32_t id = in->cipher != nullptr ? in->cipher->id : in->cipher_id;
  // An id of 0x03001301 yields 0x13, 0x01. The array is a named local because the view made of it
  // is read only in the final call.
  const unsigned char cipher_bytes[2] = {static_cast<unsigned char>(id >> 8),
                                         static_cast<unsigned char>(id)};
  view(&as.cipher, &cipher, cipher_bytes, sizeof(cipher_bytes));
  const unsigned char comp_byte = static_cast<unsigned char>(in->compress_meth);
  if (in->compress_meth != 0) view(&as.comp_id, &comp_id, &comp_byte, 1);
  view(&as.master_key, &master_key, in->master_key, in->master_key_length);
  view(&as.session_id, &session_id, in->session_id, in->session_id_length);
  view(&as.session_id_context, &sid_ctx, in->sid_ctx, in->sid_ctx_length);
  as.time = in->time;
  as.timeout = in->timeout;
  as.verify_result = in->verify_result;
  // Borrowed without a new reference, which is fine as this struct is never passed to
  // asn1::release.
  as.peer = in->peer;
  view_text(&as.tlsext_hostname, &hostname, in->ext.hostname);
  view_text(&as.psk_identity_hint, &psk_hint, in->psk_identity_hint);
  view_text(&as.psk_identity, &psk_identity, in->psk_identity);
  view_text(&as.srp_username, &srp_username, in->srp_username);
  if (in->ext.tick != nullptr) view(&as.tlsext_tick, &tick, in->ext.tick, in->ext.ticklen);
  if (in->ext.tick_lifetime_hint > 0) as.tlsext_tick_lifetime_hint = in->ext.tick_lifetime_hint;
  as.tlsext_tick_age_add = in->ext.tick_age_add;
  as.flags = in->flags;
  as.max_early_data = in->ext.max_early_data;
  if (in->ext.alpn_selected != nullptr) {
    view(&as.alpn_selected, &alpn, in->ext.alpn_selected, in->ext.alpn_selected_len);
  }
  as.tlsext_max_fragment_len_mode = in->ext.max_fragment_len_mode;
  if (in->ticket_appdata != nullptr) {
    view(&as.ticket_appdata, &appdata, in->ticket_appdata, in->ticket_appdata_len);
  }
  return asn1::i2d(&as, pp, &session_item);
}

extern "C" SSL_SESSION* d2i_SSL_SESSION(SSL_SESSION** a, const unsigned char** pp, long length) {
  // Works on a copy of the position, so that the caller's pointer moves past the session only on
  // success.
  const unsigned char* p = *pp;
  SSL_SESSION_ASN1* as = asn1::d2i<SSL_SESSION_ASN1>(nullptr, &p, length, &session_item);
  if (as == nullptr) return nullptr;
  // An existing session in *a is filled in place; otherwise a new one is made.
  SSL_SESSION* ret = a != nullptr && *a != nullptr ? *a : SSL_SESSION_new();
  if (ret == nullptr || !fill_session(ret, as)) {
    asn1::release(as, &session_item);
    // Frees only a session created here. When *a was null it differs from ret, so the new session
    // goes; when *a is ret, it still belongs to the caller.
    if (ret != nullptr && (a == nullptr || *a != ret)) SSL_SESSION_free(ret);
    return nullptr;
  }
  asn1::release(as, &session_item);
  if (a != nullptr && *a == nullptr) *a = ret;
  *pp = p;
  return ret;
}
