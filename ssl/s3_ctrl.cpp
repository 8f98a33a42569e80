// The control operations of the TLS and DTLS method records: the commands
// that concern the protocol's own settings (server name, status request,
// ticket keys, SRP, groups, signature algorithms, extra certificates).
#include <climits>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_verify_local.h"
#include "ssl/t1_groups_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "tolvane/ec.h"

namespace {

// Answers numbered control commands that read or change TLS settings on one connection or on a
// context shared by connections. Each ctrl entry point first asks is_holder_command whether the
// command works on a certificate holder or group list; if so, shared_ctrl handles it for both
// objects, with either the connection or the context null. The remaining commands are switched on
// in the entry point itself, and those about handshake state go on to state_ctrl once that state
// is known to exist. Function pointers travel through the two callback entry points, because parg
// is a data pointer. Unknown commands return 0, which for several getters is also an ordinary
// value.
constexpr const char* source_path = "ssl/s3_ctrl";

// Both limits count bytes without the terminating zero, since they are compared with strlen.
constexpr std::size_t max_host_name = 255;
constexpr std::size_t max_srp_user = 255;
constexpr long ticket_keys_length = 80;
// Set in srp_Mask by the context's SRP user name, argument and callback commands; the password and
// strength commands leave the mask alone.
constexpr std::uint32_t kSRP = 0x20;

// The built-in client-password callback: a fresh copy of the password the
// context was given.
char* srp_password_from_info_cb(SSL* s, void*) {
  // Reads the connection's srp_ctx, while set_srp_password stores into the context's. Without a
  // password the callback yields null instead of an empty string.
  if (s->srp_ctx.info == nullptr) return nullptr;
  return CRYPTO_strdup(s->srp_ctx.info, source_path, __LINE__);
}

// Wipes the characters up to the terminator before freeing. The null test is needed because strlen
// cannot take a null pointer.
void clear_free_text(char* text) {
  if (text != nullptr) CRYPTO_clear_free(text, std::strlen(text), source_path, __LINE__);
}

// Sets the server name a connection asks for; a null name just clears it. Type 0 is host_name, the
// one name type the server name extension defines.
long set_host_name(SSL* s, long type, const char* name) {
  if (type != 0) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL3_CTRL, SSL_R_SSL3_EXT_INVALID_SERVERNAME_TYPE, source_path);
    return 0;
  }
  // The old name goes before the new one is checked, so a rejected name leaves the connection with
  // none, not with the previous one.
  CRYPTO_free(s->ext.hostname, source_path, __LINE__);
  s->ext.hostname = nullptr;
  if (name == nullptr) return 1;
  const std::size_t len = std::strlen(name);
  // A name of 255 bytes passes, one of 256 or an empty one is refused.
  if (len == 0 || len > max_host_name) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL3_CTRL, SSL_R_SSL3_EXT_INVALID_SERVERNAME, source_path);
    return 0;
  }
  if ((s->ext.hostname = CRYPTO_strdup(name, source_path, __LINE__)) == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL3_CTRL, ERR_R_INTERNAL_ERROR, source_path);
    return 0;
  }
  return 1;
}

// Copies the session ticket keys in or out of the context, with one block layout for both
// directions: key name, HMAC key, AES key, back to back.
long ticket_keys(SSL_CTX* ctx, int cmd, long larg, unsigned char* keys) {
  // A null buffer asks for the block size, so a caller can get 80 first and then allocate. This
  // comes before the length check, so larg does not matter here.
  if (keys == nullptr) return ticket_keys_length;
  // The copies below trust this length, for reading and writing alike; any value but 80 would let
  // them run past the caller's buffer or leave part of it unused.
  if (larg != ticket_keys_length) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL3_CTX_CTRL, SSL_R_INVALID_TICKET_KEYS_LENGTH, source_path);
    return 0;
  }
  unsigned char* name = keys;
  unsigned char* hmac = name + TLSEXT_KEYNAME_LENGTH;
  unsigned char* aes = hmac + TLSEXT_TICK_KEY_LENGTH;
  // Only the get and set commands reach this function, so the else branch is the get.
  if (cmd == SSL_CTRL_SET_TLSEXT_TICKET_KEYS) {
    std::memcpy(ctx->tick_key_name, name, TLSEXT_KEYNAME_LENGTH);
    std::memcpy(ctx->ticket_keys->tick_hmac_key, hmac, TLSEXT_TICK_KEY_LENGTH);
    std::memcpy(ctx->ticket_keys->tick_aes_key, aes, TLSEXT_TICK_KEY_LENGTH);
  } else {
    std::memcpy(name, ctx->tick_key_name, TLSEXT_KEYNAME_LENGTH);
    std::memcpy(hmac, ctx->ticket_keys->tick_hmac_key, TLSEXT_TICK_KEY_LENGTH);
    std::memcpy(aes, ctx->ticket_keys->tick_aes_key, TLSEXT_TICK_KEY_LENGTH);
  }
  return 1;
}

long set_srp_user(SSL_CTX* ctx, const char* user) {
  // The mask bit is set before the name is looked at, so it stays set even when the name is null
  // or refused.
  ctx->srp_ctx.srp_Mask |= kSRP;
  // As with the host name, the old login is gone whatever becomes of the new one.
  CRYPTO_free(ctx->srp_ctx.login, source_path, __LINE__);
  ctx->srp_ctx.login = nullptr;
  if (user == nullptr) return 1;
  const std::size_t len = std::strlen(user);
  if (len == 0 || len > max_srp_user) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL3_CTX_CTRL, SSL_R_INVALID_SRP_USERNAME, source_path);
    return 0;
  }
  if ((ctx->srp_ctx.login = CRYPTO_strdup(user, source_path, __LINE__)) == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL3_CTX_CTRL, ERR_R_INTERNAL_ERROR, source_path);
    return 0;
  }
  return 1;
}

// The password is a secret: the replaced one is wiped.
long set_srp_password(SSL_CTX* ctx, const char* password) {
  // Installs the built-in callback over one set earlier through
  // SSL_CTRL_SET_SRP_GIVE_CLIENT_PWD_CB; of the two commands, the later call wins.
  ctx->srp_ctx.SRP_give_srp_client_pwd_callback = srp_password_from_info_cb;
  // The copy is made before the old text is wiped, so a pointer to the stored password itself
  // still works as input.
  char* copy = password != nullptr ? CRYPTO_strdup(password, source_path, __LINE__) : nullptr;
  clear_free_text(ctx->srp_ctx.info);
  ctx->srp_ctx.info = copy;
  // Reached for a null password as well as for a failed allocation. Either way the old password is
  // already gone and the context holds none.
  if (copy == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL3_CTX_CTRL, ERR_R_INTERNAL_ERROR, source_path);
    return 0;
  }
  return 1;
}

long add_extra_cert(SSL_CTX* ctx, X509* x) {
  // The stack is created on first use, so a null extra_certs means that no extra certificate was
  // added since the start or the last clear.
  if (ctx->extra_certs == nullptr && (ctx->extra_certs = sk_X509_new_null()) == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL3_CTX_CTRL, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // No reference is added: on success the stack owns x and SSL_CTRL_CLEAR_EXTRA_CHAIN_CERTS frees
  // it, while on failure it remains the caller's.
  if (!sk_X509_push(ctx->extra_certs, x)) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL3_CTX_CTRL, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  return 1;
}

// The temporary DH parameters, wrapped in a key of their own after the
// security check has accepted their size.
long set_tmp_dh(const SSL* s, const SSL_CTX* ctx, CERT* cert, DH* dh, int func) {
  if (dh == nullptr) {
    err_raise(ERR_LIB_SSL, func, ERR_R_PASSED_NULL_PARAMETER, source_path);
    return 0;
  }
  EVP_PKEY* key = EVP_PKEY_new();
  // EVP_PKEY_set1_DH takes its own reference, so the caller keeps its dh and must still free it.
  if (key == nullptr || !EVP_PKEY_set1_DH(key, dh)) {
    EVP_PKEY_free(key);
    err_raise(ERR_LIB_SSL, func, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  const int bits = EVP_PKEY_security_bits(key);
  // A connection is judged by its own security settings, a context by the context's; s is null
  // exactly when the command came through ssl3_ctx_ctrl.
  const int allowed = s != nullptr ? ssl_security(s, SSL_SECOP_TMP_DH, bits, 0, key)
                                   : ssl_ctx_security(ctx, SSL_SECOP_TMP_DH, bits, 0, key);
  if (!allowed) {
    EVP_PKEY_free(key);
    err_raise(ERR_LIB_SSL, func, SSL_R_DH_KEY_TOO_SMALL, source_path);
    return 0;
  }
  // The old parameters are released only now, after every check, so a failed call leaves the
  // previous ones in use.
  EVP_PKEY_free(cert->dh_tmp);
  cert->dh_tmp = key;
  return 1;
}

// An EC key stands for its named curve: the one group to offer.
long set_tmp_ecdh(std::uint16_t** groups, std::size_t* groups_len, const EC_KEY* key, int func) {
  if (key == nullptr) {
    err_raise(ERR_LIB_SSL, func, ERR_R_PASSED_NULL_PARAMETER, source_path);
    return 0;
  }
  const EC_GROUP* group = EC_KEY_get0_group(key);
  if (group == nullptr) {
    err_raise(ERR_LIB_SSL, func, ERR_R_PASSED_INVALID_ARGUMENT, source_path);
    return 0;
  }
  int nid = EC_GROUP_get_curve_name(group);
  // Nid 0 means that the curve has no name, as with explicit parameters, so there is no group to
  // offer. This path returns 0 without queuing an error.
  if (nid == 0) return 0;
  // Replaces the whole group list with this single entry; the key itself is not kept.
  return tls1_set_groups(groups, groups_len, &nid, 1);
}

// The certificate types a server asks for; the old list goes first.
long set_cert_types(CERT* cert, const unsigned char* types, long count) {
  // Clearing pointer and length together keeps them consistent on each early return below. A bad
  // count or failed copy therefore leaves an empty list, not the old one.
  CRYPTO_free(cert->ctype, source_path, __LINE__);
  cert->ctype = nullptr;
  cert->ctype_len = 0;
  if (types == nullptr || count == 0) return 1;
  // The list must fit a one-byte count: 255 types are accepted, 256 are refused.
  if (count < 0 || count > 0xff) return 0;
  cert->ctype = static_cast<unsigned char*>(
      CRYPTO_memdup(types, static_cast<std::size_t>(count), source_path, __LINE__));
  if (cert->ctype == nullptr) return 0;
  cert->ctype_len = static_cast<std::uint32_t>(count);
  return 1;
}

// A server makes the key chosen for its handshake the current one; suites
// without certificates leave the holder alone.
long choose_server_cert(SSL* s) {
  // Without a chosen cipher suite the server cannot yet know which key the handshake will use.
  if (!s->server || s->s3 == nullptr || s->s3->tmp.new_cipher == nullptr) return 0;
  // Returns 2, not 1, so a caller can tell that no certificate is needed from a key having been
  // selected.
  if ((s->s3->tmp.new_cipher->auth_mask & (SSL_aNULL | SSL_aSRP)) != 0) return 2;
  if (s->s3->tmp.cert == nullptr) return 0;
  // The holder now points at the handshake's key entry; nothing is copied, so later holder
  // commands act on that very entry.
  s->cert->key = s->s3->tmp.cert;
  return 1;
}

// Commands on a holder or a group list that both objects share; exactly
// one of s and ctx is given.
long shared_ctrl(SSL* s, SSL_CTX* ctx, CERT* cert, std::uint16_t** groups, std::size_t* groups_len,
                 int cmd, long larg, void* parg, int func) {
  switch (cmd) {
    case SSL_CTRL_SET_TMP_DH:
      return set_tmp_dh(s, ctx, cert, static_cast<DH*>(parg), func);
    case SSL_CTRL_SET_TMP_ECDH:
      return set_tmp_ecdh(groups, groups_len, static_cast<const EC_KEY*>(parg), func);
    case SSL_CTRL_CHAIN: {
      auto* chain = static_cast<STACK_OF(X509)*>(parg);
      // By the library's naming, a nonzero larg picks the set1 form, which leaves the caller its
      // own reference, and zero the set0 form, which takes the caller's over. The chain
      // certificate command below uses larg in the same way.
      return larg != 0 ? ssl_cert_set1_chain(s, ctx, chain) : ssl_cert_set0_chain(s, ctx, chain);
    }
    case SSL_CTRL_CHAIN_CERT: {
      auto* x = static_cast<X509*>(parg);
      return larg != 0 ? ssl_cert_add1_chain_cert(s, ctx, x) : ssl_cert_add0_chain_cert(s, ctx, x);
    }
    case SSL_CTRL_SET_GROUPS:
      // Here larg is the number of ints in parg, not a size in bytes.
      return tls1_set_groups(groups, groups_len, static_cast<int*>(parg),
                             static_cast<std::size_t>(larg));
    case SSL_CTRL_SET_GROUPS_LIST:
      return tls1_set_groups_list(groups, groups_len, static_cast<const char*>(parg));
    case SSL_CTRL_SET_SIGALGS:
    case SSL_CTRL_SET_CLIENT_SIGALGS:
      // The last argument tells the client list from the general one, which lets both commands
      // share a call. The string variants below do the same.
      return tls1_set_sigalgs(cert, static_cast<const int*>(parg), static_cast<std::size_t>(larg),
                              cmd == SSL_CTRL_SET_CLIENT_SIGALGS);
    case SSL_CTRL_SET_SIGALGS_LIST:
    case SSL_CTRL_SET_CLIENT_SIGALGS_LIST:
      return tls1_set_sigalgs_list(cert, static_cast<const char*>(parg),
                                   cmd == SSL_CTRL_SET_CLIENT_SIGALGS_LIST);
    case SSL_CTRL_SET_CLIENT_CERT_TYPES:
      return set_cert_types(cert, static_cast<const unsigned char*>(parg), larg);
    case SSL_CTRL_BUILD_CERT_CHAIN:
      return ssl_build_cert_chain(s, ctx, static_cast<int>(larg));
    case SSL_CTRL_SET_VERIFY_CERT_STORE:
    case SSL_CTRL_SET_CHAIN_CERT_STORE:
      // The command picks the chain or the verify store, and larg decides whether the store gets a
      // reference of its own.
      return ssl_cert_set_cert_store(cert, static_cast<X509_STORE*>(parg),
                                     cmd == SSL_CTRL_SET_CHAIN_CERT_STORE, larg != 0);
    // Hands out the current key's chain itself without a new reference, so the caller must not
    // free it.
    case SSL_CTRL_GET_CHAIN_CERTS:
      *static_cast<STACK_OF(X509)**>(parg) = cert->key->chain;
      return 1;
    case SSL_CTRL_SELECT_CURRENT_CERT:
      return ssl_cert_select_current(cert, static_cast<X509*>(parg));
    case SSL_CTRL_SET_CURRENT_CERT:
      // Only a connection has a handshake to take the key from; on a context the same larg goes on
      // to ssl_cert_set_current.
      if (s != nullptr && larg == SSL_CERT_SET_SERVER) return choose_server_cert(s);
      return ssl_cert_set_current(cert, larg);
    case SSL_CTRL_SET_DH_AUTO:
      cert->dh_tmp_auto = static_cast<std::int32_t>(larg);
      return 1;
    default:
      return 0;
  }
}

// Digest of a signature scheme.
long scheme_digest(const SIGALG_LOOKUP* lu, void* parg) {
  // With no scheme recorded, the caller's int is left untouched, so the result has to be checked
  // before reading it.
  if (lu == nullptr) return 0;
  *static_cast<int*>(parg) = lu->hash;
  return 1;
}

// An ephemeral key, with a new reference for the caller.
long lend_key(const SSL* s, EVP_PKEY* key, void* parg) {
  if (s->session == nullptr || key == nullptr) return 0;
  // The caller must release this reference with EVP_PKEY_free.
  EVP_PKEY_up_ref(key);
  *static_cast<EVP_PKEY**>(parg) = key;
  return 1;
}

// The groups the peer offered, as curve NIDs; groups the table does not
// know as the marker bit with their wire value.
long peer_groups(const SSL* s, int* out) {
  if (s->session == nullptr) return 0;
  constexpr int nid_unknown = 0x1000000;
  const std::size_t n = s->ext.peer_supportedgroups_len;
  // A null out asks only for the count. The array carries no length of its own, so a caller should
  // size it from that first call.
  if (out != nullptr) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint16_t id = s->ext.peer_supportedgroups[i];
      const TLS_GROUP_INFO* group = tls1_group_id_lookup(id);
      // A known group gives its NID. An unknown id 0x1234 becomes 0x1001234: the marker lies above
      // the 16 bits of any id, so the wire value can be masked out again.
      out[i] = group != nullptr ? group->nid : nid_unknown | id;
    }
  }
  return static_cast<long>(n);
}

// Commands answered from the TLS state record.
long state_ctrl(SSL* s, int cmd, void* parg) {
  SSL3_STATE* s3 = s->s3;
  switch (cmd) {
    case SSL_CTRL_GET_NUM_RENEGOTIATIONS: return s3->num_renegotiations;
    // Returns the count as it was before the reset; the total kept beside it is not touched.
    case SSL_CTRL_CLEAR_NUM_RENEGOTIATIONS: {
      const long count = s3->num_renegotiations;
      s3->num_renegotiations = 0;
      return count;
    }
    case SSL_CTRL_GET_TOTAL_RENEGOTIATIONS: return s3->total_renegotiations;
    case SSL_CTRL_GET_FLAGS: return s3->flags;
    case SSL_CTRL_GET_CLIENT_CERT_TYPES:
      // Only a client that has received a certificate request has types to report.
      if (s->server || !s3->tmp.cert_req) return 0;
      // Lends the state's own array, and a null parg asks just for the length.
      if (parg != nullptr) *static_cast<const unsigned char**>(parg) = s3->tmp.ctype;
      return static_cast<long>(s3->tmp.ctype_len);
    case SSL_CTRL_GET_PEER_SIGNATURE_NID: return scheme_digest(s3->tmp.peer_sigalg, parg);
    case SSL_CTRL_GET_SIGNATURE_NID: return scheme_digest(s3->tmp.sigalg, parg);
    case SSL_CTRL_GET_PEER_TMP_KEY: return lend_key(s, s3->peer_tmp, parg);
    case SSL_CTRL_GET_TMP_KEY: return lend_key(s, s3->tmp.pkey, parg);
    default: return 0;
  }
}

// Must list the same commands as the switch in shared_ctrl: one missing here never gets there, and
// one missing there returns 0 without reaching the entry point's own switch.
bool is_holder_command(int cmd) {
  switch (cmd) {
    case SSL_CTRL_SET_TMP_DH:
    case SSL_CTRL_SET_TMP_ECDH:
    case SSL_CTRL_CHAIN:
    case SSL_CTRL_CHAIN_CERT:
    case SSL_CTRL_SET_GROUPS:
    case SSL_CTRL_SET_GROUPS_LIST:
    case SSL_CTRL_SET_SIGALGS:
    case SSL_CTRL_SET_SIGALGS_LIST:
    case SSL_CTRL_SET_CLIENT_SIGALGS:
    case SSL_CTRL_SET_CLIENT_SIGALGS_LIST:
    case SSL_CTRL_SET_CLIENT_CERT_TYPES:
    case SSL_CTRL_BUILD_CERT_CHAIN:
    case SSL_CTRL_SET_VERIFY_CERT_STORE:
    case SSL_CTRL_SET_CHAIN_CERT_STORE:
    case SSL_CTRL_GET_CHAIN_CERTS:
    case SSL_CTRL_SELECT_CURRENT_CERT:
    case SSL_CTRL_SET_CURRENT_CERT:
    case SSL_CTRL_SET_DH_AUTO: return true;
    default: return false;
  }
}

}  // namespace

// Control commands for one connection. The result depends on the command: a success flag, a count,
// a length or a stored value.
long ssl3_ctrl(SSL* s, int cmd, long larg, void* parg) {
  // Only servers request client certificates. The test stands before the dispatch because
  // shared_ctrl does not look at the role; a context has none, so ssl3_ctx_ctrl has no such test.
  if (cmd == SSL_CTRL_SET_CLIENT_CERT_TYPES && !s->server) return 0;
  if (is_holder_command(cmd)) {
    return shared_ctrl(s, nullptr, s->cert, &s->ext.supportedgroups, &s->ext.supportedgroups_len,
                       cmd, larg, parg, SSL_F_SSL3_CTRL);
  }
  switch (cmd) {
    // A callback cannot come in through parg, so this command is an error here and belongs to
    // ssl3_callback_ctrl.
    case SSL_CTRL_SET_TMP_DH_CB:
      err_raise(ERR_LIB_SSL, SSL_F_SSL3_CTRL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, source_path);
      return 0;
    case SSL_CTRL_SET_TLSEXT_HOSTNAME: return set_host_name(s, larg, static_cast<char*>(parg));
    case SSL_CTRL_SET_TLSEXT_DEBUG_ARG: s->ext.debug_arg = parg; return 1;
    case SSL_CTRL_SET_TLSEXT_STATUS_REQ_TYPE:
      s->ext.status_type = static_cast<std::int32_t>(larg);
      return 1;
    case SSL_CTRL_GET_TLSEXT_STATUS_REQ_TYPE: return s->ext.status_type;
    case SSL_CTRL_GET_TLSEXT_STATUS_REQ_EXTS:
      *static_cast<X509_EXTENSIONS**>(parg) = s->ext.ocsp.exts;
      return 1;
    case SSL_CTRL_SET_TLSEXT_STATUS_REQ_EXTS:
      // The pointer is stored as given, without a copy, so the caller must not free the stack
      // while the connection uses it.
      s->ext.ocsp.exts = static_cast<X509_EXTENSIONS*>(parg);
      return 1;
    case SSL_CTRL_GET_TLSEXT_STATUS_REQ_IDS:
      *static_cast<STACK_OF(OCSP_RESPID)**>(parg) = s->ext.ocsp.ids;
      return 1;
    case SSL_CTRL_SET_TLSEXT_STATUS_REQ_IDS:
      s->ext.ocsp.ids = static_cast<STACK_OF(OCSP_RESPID)*>(parg);
      return 1;
    case SSL_CTRL_GET_TLSEXT_STATUS_REQ_OCSP_RESP:
      *static_cast<unsigned char**>(parg) = s->ext.ocsp.resp;
      // An empty response, or one whose length does not fit the long result, is reported as -1.
      // The pointer has been written by then, so callers must go by the result.
      if (s->ext.ocsp.resp_len == 0 ||
          s->ext.ocsp.resp_len > static_cast<std::size_t>(LONG_MAX)) {
        return -1;
      }
      return static_cast<long>(s->ext.ocsp.resp_len);
    case SSL_CTRL_SET_TLSEXT_STATUS_REQ_OCSP_RESP:
      // The connection takes over parg and frees it with CRYPTO_free when it is replaced, so the
      // buffer must come from the matching allocator.
      CRYPTO_free(s->ext.ocsp.resp, source_path, __LINE__);
      s->ext.ocsp.resp = static_cast<unsigned char*>(parg);
      s->ext.ocsp.resp_len = static_cast<std::size_t>(larg);
      return 1;
    case SSL_CTRL_GET_GROUPS: return peer_groups(s, static_cast<int*>(parg));
    // Lends the peer's list and returns its length; the bytes still belong to the connection.
    case SSL_CTRL_GET_EC_POINT_FORMATS:
      *static_cast<const unsigned char**>(parg) = s->ext.peer_ecpointformats;
      return static_cast<long>(s->ext.peer_ecpointformats_len);
    case SSL_CTRL_GET_SHARED_GROUP: {
      const std::uint16_t id = tls1_shared_group(s, static_cast<int>(larg));
      // For -1 the number from tls1_shared_group is returned as it is; for other values it is a
      // group id to be turned into a NID, or 0 if the table lacks it.
      if (larg == -1) return id;
      const TLS_GROUP_INFO* group = tls1_group_id_lookup(id);
      return group != nullptr ? group->nid : 0;
    }
    case SSL_CTRL_GET_NUM_RENEGOTIATIONS:
    case SSL_CTRL_CLEAR_NUM_RENEGOTIATIONS:
    case SSL_CTRL_GET_TOTAL_RENEGOTIATIONS:
    case SSL_CTRL_GET_FLAGS:
    case SSL_CTRL_GET_CLIENT_CERT_TYPES:
    case SSL_CTRL_GET_PEER_SIGNATURE_NID:
    case SSL_CTRL_GET_PEER_TMP_KEY:
    case SSL_CTRL_GET_SIGNATURE_NID:
    case SSL_CTRL_GET_TMP_KEY:
      // Without the protocol state there is nothing to report.
      if (s->s3 == nullptr) return 0;
      return state_ctrl(s, cmd, parg);
    default: return 0;
  }
}

// Control commands for a context. Holder commands pass a null connection, which makes shared_ctrl
// and its helpers use the context's settings.
long ssl3_ctx_ctrl(SSL_CTX* ctx, int cmd, long larg, void* parg) {
  if (is_holder_command(cmd)) {
    return shared_ctrl(nullptr, ctx, ctx->cert, &ctx->supportedgroups, &ctx->supportedgroups_len,
                       cmd, larg, parg, SSL_F_SSL3_CTX_CTRL);
  }
  switch (cmd) {
    case SSL_CTRL_SET_TMP_DH_CB:
      err_raise(ERR_LIB_SSL, SSL_F_SSL3_CTX_CTRL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED,
                source_path);
      return 0;
    case SSL_CTRL_EXTRA_CHAIN_CERT: return add_extra_cert(ctx, static_cast<X509*>(parg));
    case SSL_CTRL_SET_TLSEXT_SERVERNAME_ARG: ctx->servername_arg = parg; return 1;
    case SSL_CTRL_GET_TLSEXT_TICKET_KEYS:
    case SSL_CTRL_SET_TLSEXT_TICKET_KEYS:
      return ticket_keys(ctx, cmd, larg, static_cast<unsigned char*>(parg));
    case SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB_ARG: ctx->status_arg = parg; return 1;
    case SSL_CTRL_SET_TLSEXT_STATUS_REQ_TYPE:
      ctx->status_type = static_cast<std::int32_t>(larg);
      return 1;
    case SSL_CTRL_GET_TLSEXT_STATUS_REQ_TYPE: return ctx->status_type;
    case SSL_CTRL_SET_SRP_ARG:
      ctx->srp_ctx.srp_Mask |= kSRP;
      ctx->srp_ctx.SRP_cb_arg = parg;
      return 1;
    case SSL_CTRL_SET_TLS_EXT_SRP_USERNAME:
      return set_srp_user(ctx, static_cast<const char*>(parg));
    case SSL_CTRL_SET_TLS_EXT_SRP_STRENGTH:
      ctx->srp_ctx.strength = static_cast<int>(larg);
      return 1;
    case SSL_CTRL_SET_TLS_EXT_SRP_PASSWORD:
      return set_srp_password(ctx, static_cast<const char*>(parg));
    // With larg 0, a context without extra certificates reports the current key's chain instead. A
    // nonzero larg asks for the extra list alone, which may be null. Either stack is lent, not
    // copied.
    case SSL_CTRL_GET_EXTRA_CHAIN_CERTS:
      *static_cast<STACK_OF(X509)**>(parg) =
          ctx->extra_certs == nullptr && larg == 0 ? ctx->cert->key->chain : ctx->extra_certs;
      return 1;
    case SSL_CTRL_CLEAR_EXTRA_CHAIN_CERTS:
      sk_X509_pop_free(ctx->extra_certs, X509_free);
      // The null makes the next add_extra_cert start a new stack instead of pushing onto the freed
      // one.
      ctx->extra_certs = nullptr;
      return 1;
    // Here parg points to a variable of function pointer type, which receives the callback.
    case SSL_CTRL_GET_TLSEXT_STATUS_REQ_CB:
      *reinterpret_cast<int (**)(SSL*, void*)>(parg) = ctx->status_cb;
      return 1;
    case SSL_CTRL_GET_TLSEXT_STATUS_REQ_CB_ARG:
      *static_cast<void**>(parg) = ctx->status_arg;
      return 1;
    default: return 0;
  }
}

// Stores a connection's callbacks, cast back from the generic function pointer to the type under
// which they will be called; fp must really have that type.
long ssl3_callback_ctrl(SSL* s, int cmd, void (*fp)(void)) {
  switch (cmd) {
    case SSL_CTRL_SET_TLSEXT_DEBUG_CB:
      s->ext.debug_cb = reinterpret_cast<decltype(s->ext.debug_cb)>(fp);
      break;
    case SSL_CTRL_SET_NOT_RESUMABLE_SESS_CB:
      s->not_resumable_session_cb = reinterpret_cast<SSL_not_resumable_cb>(fp);
      break;
    case SSL_CTRL_SET_TMP_DH_CB:
      s->cert->dh_tmp_cb = reinterpret_cast<SSL_tmp_dh_cb>(fp);
      break;
    default: break;
  }
  // The result is 0 for stored and unknown commands alike, so unlike that of the context variant
  // it tells a caller nothing.
  return 0;
}

// Stores a context's callbacks, returning 1 when one was stored and 0 for an unknown command. A
// null fp is stored like any other value and so removes the callback.
long ssl3_ctx_callback_ctrl(SSL_CTX* ctx, int cmd, void (*fp)(void)) {
  switch (cmd) {
    case SSL_CTRL_SET_TLSEXT_SERVERNAME_CB:
      ctx->servername_cb = reinterpret_cast<decltype(ctx->servername_cb)>(fp);
      return 1;
    case SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB:
      ctx->status_cb = reinterpret_cast<decltype(ctx->status_cb)>(fp);
      return 1;
    case SSL_CTRL_SET_TLSEXT_TICKET_KEY_CB:
      ctx->ticket_key_cb = reinterpret_cast<decltype(ctx->ticket_key_cb)>(fp);
      return 1;
    case SSL_CTRL_SET_TLS_EXT_SRP_USERNAME_CB:
      ctx->srp_ctx.srp_Mask |= kSRP;
      ctx->srp_ctx.TLS_ext_srp_username_callback =
          reinterpret_cast<decltype(ctx->srp_ctx.TLS_ext_srp_username_callback)>(fp);
      return 1;
    case SSL_CTRL_SET_SRP_VERIFY_PARAM_CB:
      ctx->srp_ctx.srp_Mask |= kSRP;
      ctx->srp_ctx.SRP_verify_param_callback =
          reinterpret_cast<decltype(ctx->srp_ctx.SRP_verify_param_callback)>(fp);
      return 1;
    // Replaces the built-in password callback if set_srp_password installed it; the stored
    // password itself stays in place.
    case SSL_CTRL_SET_SRP_GIVE_CLIENT_PWD_CB:
      ctx->srp_ctx.srp_Mask |= kSRP;
      ctx->srp_ctx.SRP_give_srp_client_pwd_callback =
          reinterpret_cast<decltype(ctx->srp_ctx.SRP_give_srp_client_pwd_callback)>(fp);
      return 1;
    case SSL_CTRL_SET_NOT_RESUMABLE_SESS_CB:
      ctx->not_resumable_session_cb = reinterpret_cast<SSL_not_resumable_cb>(fp);
      return 1;
    case SSL_CTRL_SET_TMP_DH_CB:
      ctx->cert->dh_tmp_cb = reinterpret_cast<SSL_tmp_dh_cb>(fp);
      return 1;
    default: return 0;
  }
}
