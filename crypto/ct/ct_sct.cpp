// The SCT record: creation, release, setters and getters.
#include <iterator>

#include "crypto/ct/ct_local.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

// Creates, fills, reads and frees the SCT struct, and tells whether it holds enough to be encoded.
// The SCT owns its byte fields: set0 functions take over the caller's buffer, set1 functions copy
// it, and both free the old value. Each successful setter resets validation_status, since an
// earlier verdict no longer fits changed data. The order of calls matters for the version: the log
// id's length is checked only once v1 is set, and the signature NID reads as undefined until then.
constexpr const char source_path[] = "crypto/ct/ct_sct";

void raise(int func, int reason,
           int line = static_cast<int>(std::source_location::current().line())) {
  ct_raise(func, reason, source_path, line);
}

void free_bytes(unsigned char* p) { CRYPTO_free(p, source_path, __LINE__); }

// Replaces *field with a copy of the bytes; NULL or 0 clears it.
bool copy_bytes(unsigned char** field, size_t* field_len, const unsigned char* in, size_t len,
                int func) {
  // The copy is made before the old value is freed, so a failed allocation leaves the field as it
  // was, and in may even point into the old value.
  unsigned char* copy = nullptr;
  if (in != nullptr && len > 0) {
    copy = static_cast<unsigned char*>(CRYPTO_memdup(in, len, source_path, __LINE__));
    if (copy == nullptr) {
      raise(func, ERR_R_MALLOC_FAILURE);
      return false;
    }
  }
  free_bytes(*field);
  *field = copy;
  *field_len = copy != nullptr ? len : 0;
  return true;
}

// Takes ownership of in, which must come from the CRYPTO allocator because free_bytes releases it
// later.
void take_bytes(unsigned char** field, size_t* field_len, unsigned char* in, size_t len) {
  free_bytes(*field);
  *field = in;
  *field_len = len;
}

void free_sct(SCT* sct) { SCT_free(sct); }

// The TLS names of the two signature schemes a log may use.
struct signature_scheme {
  int nid;
  unsigned char sig_alg;
};
// Both schemes hash with SHA-256, so the table holds just the signature byte.
// SCT_set_signature_nid searches it by nid and SCT_get_signature_nid by sig_alg; a new row serves
// both as long as its hash is SHA-256.
constexpr signature_scheme signature_schemes[] = {
    {NID_sha256WithRSAEncryption, tls_sig_rsa},
    {NID_ecdsa_with_SHA256, tls_sig_ecdsa},
};

// Indexed by the validation status, so the order must follow the numeric values of the enum.
constexpr const char* status_texts[] = {"not set", "unknown log", "valid",
                                        "invalid", "unverified",  "unknown version"};

}  // namespace

extern "C" {

SCT* SCT_new(void) {
  auto* sct = static_cast<SCT*>(CRYPTO_zalloc(sizeof(SCT), source_path, __LINE__));
  if (sct == nullptr) {
    raise(CT_F_SCT_NEW, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // Zero is the number of v1, so zeroed memory alone would make a new SCT pass for a v1 one.
  sct->entry_type = CT_LOG_ENTRY_TYPE_NOT_SET;
  sct->version = SCT_VERSION_NOT_SET;
  return sct;
}

void SCT_free(SCT* sct) {
  if (sct == nullptr) return;
  free_bytes(sct->log_id);
  free_bytes(sct->ext);
  free_bytes(sct->sig);
  free_bytes(sct->sct);
  CRYPTO_free(sct, source_path, __LINE__);
}

// Frees the SCTs in the stack and then the stack itself.
void SCT_LIST_free(STACK_OF(SCT)* a) { sk_SCT_pop_free(a, free_sct); }

int SCT_set_version(SCT* sct, sct_version_t version) {
  // Other versions enter through o2i_SCT, which writes the field directly. A log id set earlier is
  // not rechecked here; i2o_SCT tests its length before encoding.
  if (version != SCT_VERSION_V1) {
    raise(CT_F_SCT_SET_VERSION, CT_R_UNSUPPORTED_VERSION);
    return 0;
  }
  sct->version = version;
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  return 1;
}

int SCT_set_log_entry_type(SCT* sct, ct_log_entry_type_t entry_type) {
  if (entry_type != CT_LOG_ENTRY_TYPE_X509 && entry_type != CT_LOG_ENTRY_TYPE_PRECERT) {
    raise(CT_F_SCT_SET_LOG_ENTRY_TYPE, CT_R_UNSUPPORTED_ENTRY_TYPE);
    return 0;
  }
  sct->entry_type = entry_type;
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  return 1;
}

int SCT_set0_log_id(SCT* sct, unsigned char* log_id, size_t log_id_len) {
  // The buffer changes hands only on success: after a return of 0 the caller still owns log_id.
  if (sct->version == SCT_VERSION_V1 && log_id_len != CT_V1_HASHLEN) {
    raise(CT_F_SCT_SET0_LOG_ID, CT_R_INVALID_LOG_ID_LENGTH);
    return 0;
  }
  take_bytes(&sct->log_id, &sct->log_id_len, log_id, log_id_len);
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  return 1;
}

int SCT_set1_log_id(SCT* sct, const unsigned char* log_id, size_t log_id_len) {
  // Before the version is set, any length is accepted.
  if (sct->version == SCT_VERSION_V1 && log_id_len != CT_V1_HASHLEN) {
    raise(CT_F_SCT_SET1_LOG_ID, CT_R_INVALID_LOG_ID_LENGTH);
    return 0;
  }
  if (!copy_bytes(&sct->log_id, &sct->log_id_len, log_id, log_id_len, CT_F_SCT_SET1_LOG_ID))
    return 0;
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  return 1;
}

void SCT_set_timestamp(SCT* sct, uint64_t timestamp) {
  sct->timestamp = timestamp;
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
}

// Turns one NID into the two algorithm bytes. It works before the version is set, and an unknown
// NID leaves both bytes unchanged.
int SCT_set_signature_nid(SCT* sct, int nid) {
  for (const signature_scheme& scheme : signature_schemes) {
    if (scheme.nid != nid) continue;
    sct->hash_alg = tls_hash_sha256;
    sct->sig_alg = scheme.sig_alg;
    sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
    return 1;
  }
  raise(CT_F_SCT_SET_SIGNATURE_NID, CT_R_UNRECOGNIZED_SIGNATURE_NID);
  return 0;
}

// This can't fail, so the SCT owns ext as soon as the call is made.
void SCT_set0_extensions(SCT* sct, unsigned char* ext, size_t ext_len) {
  take_bytes(&sct->ext, &sct->ext_len, ext, ext_len);
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
}

// Null or a zero length clears the extensions and returns 1; a 0 means that the copy failed and
// the old value is still there.
int SCT_set1_extensions(SCT* sct, const unsigned char* ext, size_t ext_len) {
  if (!copy_bytes(&sct->ext, &sct->ext_len, ext, ext_len, CT_F_SCT_SET1_EXTENSIONS)) return 0;
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  return 1;
}

void SCT_set0_signature(SCT* sct, unsigned char* sig, size_t sig_len) {
  take_bytes(&sct->sig, &sct->sig_len, sig, sig_len);
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
}

int SCT_set1_signature(SCT* sct, const unsigned char* sig, size_t sig_len) {
  if (!copy_bytes(&sct->sig, &sct->sig_len, sig, sig_len, CT_F_SCT_SET1_SIGNATURE)) return 0;
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  return 1;
}

// The source also decides the entry type: SCTs from the TLS extension or an OCSP response cover
// the final certificate, those embedded in a certificate cover the pre-certificate. An unknown
// source leaves the entry type as it was.
int SCT_set_source(SCT* sct, sct_source_t source) {
  sct->source = source;
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  switch (source) {
    case SCT_SOURCE_TLS_EXTENSION:
    case SCT_SOURCE_OCSP_STAPLED_RESPONSE:
      return SCT_set_log_entry_type(sct, CT_LOG_ENTRY_TYPE_X509);
    case SCT_SOURCE_X509V3_EXTENSION:
      return SCT_set_log_entry_type(sct, CT_LOG_ENTRY_TYPE_PRECERT);
    case SCT_SOURCE_UNKNOWN:
      break;
  }
  return 1;
}

sct_version_t SCT_get_version(const SCT* sct) { return static_cast<sct_version_t>(sct->version); }
ct_log_entry_type_t SCT_get_log_entry_type(const SCT* sct) {
  return static_cast<ct_log_entry_type_t>(sct->entry_type);
}

// The pointer still belongs to the SCT and is good until the log id is set again or the SCT is
// freed.
size_t SCT_get0_log_id(const SCT* sct, unsigned char** log_id) {
  *log_id = sct->log_id;
  return sct->log_id_len;
}

uint64_t SCT_get_timestamp(const SCT* sct) { return sct->timestamp; }

// Defined just for v1 with SHA-256 and a signature byte from the table, which lets
// o2i_SCT_signature and SCT_signature_is_complete use it as their test for a supported algorithm.
int SCT_get_signature_nid(const SCT* sct) {
  if (sct->version != SCT_VERSION_V1 || sct->hash_alg != tls_hash_sha256) return NID_undef;
  for (const signature_scheme& scheme : signature_schemes)
    if (scheme.sig_alg == sct->sig_alg) return scheme.nid;
  return NID_undef;
}

size_t SCT_get0_extensions(const SCT* sct, unsigned char** ext) {
  *ext = sct->ext;
  return sct->ext_len;
}

size_t SCT_get0_signature(const SCT* sct, unsigned char** sig) {
  *sig = sct->sig;
  return sct->sig_len;
}

sct_source_t SCT_get_source(const SCT* sct) { return static_cast<sct_source_t>(sct->source); }

sct_validation_status_t SCT_get_validation_status(const SCT* sct) {
  return static_cast<sct_validation_status_t>(sct->validation_status);
}

const char* SCT_validation_status_string(const SCT* sct) {
  // As unsigned, a negative status becomes a very large number, so one comparison guards both ends
  // of the table.
  const auto status = static_cast<unsigned>(sct->validation_status);
  return status < std::size(status_texts) ? status_texts[status] : "unknown status";
}

}  // extern "C"

// Tells whether i2o_SCT has what it needs: the log id and signature for v1, the raw bytes for
// another version. The timestamp, extensions and entry type play no part.
int SCT_is_complete(const SCT* sct) {
  switch (sct->version) {
    case SCT_VERSION_NOT_SET:
      return 0;
    case SCT_VERSION_V1:
      return sct->log_id != nullptr && SCT_signature_is_complete(sct);
    default:
      return sct->sct != nullptr;
  }
}

// This is also false for any version but v1, because the NID is then undefined.
int SCT_signature_is_complete(const SCT* sct) {
  return SCT_get_signature_nid(sct) != NID_undef && sct->sig != nullptr && sct->sig_len > 0;
}
