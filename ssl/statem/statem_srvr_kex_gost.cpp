// The GOST ClientKeyExchange: the key-transport blob of a GOST_KX_MESSAGE,
// decrypted with the server's GOST key into a 32-byte pre-master secret.
// The primitives are whatever the public-key layer offers for GOST keys.
#include "crypto/asn1/item.h"
#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/statem_srvr_msg.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_srvr_kex_gost";
constexpr int func = SSL_F_TLS_PROCESS_CKE_GOST;

constexpr std::size_t gost_pms_len = 32;
// The public-key context's control: did the peer key take part?
constexpr int gost_ctrl_peer_key = 2;

constexpr ASN1_TEMPLATE gost_kx_fields[] = {
    asn1::field(offsetof(GOST_KX_MESSAGE, kxBlob), "kxBlob", ASN1_ANY_item),
    asn1::field(offsetof(GOST_KX_MESSAGE, opaqueBlob), "opaqueBlob", ASN1_ANY_item).optional(),
};
constexpr ASN1_ITEM gost_kx_item =
    asn1::sequence<GOST_KX_MESSAGE>("GOST_KX_MESSAGE", gost_kx_fields);

void fatal(SSL* s, int al, int reason, int line) {
  statem_fatal_error(s, al, func, reason, source_path, line);
}

EVP_PKEY* gost_key(const SSL* s) {
  const CERT_PKEY* keys = s->cert->pkeys;
  const std::uint32_t auth = s->s3->tmp.new_cipher->auth_mask;
  if ((auth & SSL_aGOST12) != 0) {
    for (std::size_t idx : {SSL_PKEY_GOST12_512, SSL_PKEY_GOST12_256, SSL_PKEY_GOST01}) {
      if (keys[idx].privatekey != nullptr) return keys[idx].privatekey;
    }
    return nullptr;
  }
  return (auth & SSL_aGOST01) != 0 ? keys[SSL_PKEY_GOST01].privatekey : nullptr;
}

bool decrypt_pms(SSL* s, EVP_PKEY_CTX* pctx, PACKET* pkt) {
  const unsigned char* start = PACKET_data(pkt);
  const unsigned char* p = start;
  GOST_KX_MESSAGE* msg = d2i_GOST_KX_MESSAGE(nullptr, &p, static_cast<long>(PACKET_remaining(pkt)));
  bool ok = false;
  if (msg == nullptr || msg->kxBlob == nullptr || msg->kxBlob->type != V_ASN1_SEQUENCE) {
    fatal(s, SSL_AD_DECODE_ERROR, SSL_R_DECRYPTION_FAILED, __LINE__);
  } else if (static_cast<std::size_t>(p - start) != PACKET_remaining(pkt)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, SSL_R_DECRYPTION_FAILED, __LINE__);
  } else {
    // The decoder keeps a SEQUENCE inside an ANY as its whole encoding.
    const ASN1_STRING* blob = msg->kxBlob->value.sequence;
    unsigned char pms[gost_pms_len];
    std::size_t pms_len = sizeof(pms);
    if (EVP_PKEY_decrypt(pctx, pms, &pms_len, blob->data, static_cast<std::size_t>(blob->length)) <=
        0) {
      fatal(s, SSL_AD_DECODE_ERROR, SSL_R_DECRYPTION_FAILED, __LINE__);
    } else {
      ok = ssl_make_master_secret(s, pms, sizeof(pms), 0) != 0;
    }
    TOLVANE_cleanse(pms, sizeof(pms));
  }
  GOST_KX_MESSAGE_free(msg);
  return ok;
}

}  // namespace

QZ_ASN1_RECORD_OPERATIONS(GOST_KX_MESSAGE, gost_kx_item)

int tls_process_cke_gost(SSL* s, PACKET* pkt) {
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(gost_key(s), nullptr);
  if (pctx == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_MALLOC_FAILURE, __LINE__);
    return 0;
  }
  if (EVP_PKEY_decrypt_init(pctx) <= 0) {
    EVP_PKEY_CTX_free(pctx);
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR, __LINE__);
    return 0;
  }
  // The client certificate's key may take part in the agreement; a key
  // that cannot serves for authentication only.
  EVP_PKEY* client_pub = s->session->peer != nullptr ? X509_get0_pubkey(s->session->peer) : nullptr;
  if (client_pub != nullptr && EVP_PKEY_derive_set_peer(pctx, client_pub) <= 0) {
    ERR_clear_error();
  }
  const bool ok = decrypt_pms(s, pctx, pkt);
  if (ok &&
      EVP_PKEY_CTX_ctrl(pctx, -1, -1, EVP_PKEY_CTRL_PEER_KEY, gost_ctrl_peer_key, nullptr) > 0) {
    s->statem.no_cert_verify = 1;
  }
  EVP_PKEY_CTX_free(pctx);
  return ok ? 1 : 0;
}
