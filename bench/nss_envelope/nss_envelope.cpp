// NSS's side of the CMS envelope benchmark, in a file of its own: NSS's
// headers define names (KU_*) that ours define too.
#include "bench/nss_envelope/nss_envelope.h"

#include <cert.h>
#include <nss.h>
#include <smime.h>

#include <cstring>

namespace nss_envelope {

namespace {
// Held from a successful open() until close(); round() borrows it, and null means there is nothing
// to close.
CERTCertificate* cert = nullptr;
}  // namespace

bool open(const std::string& database, const std::string& nickname) {
  if (NSS_Initialize(("sql:" + database).c_str(), "", "", "", NSS_INIT_READONLY) != SECSuccess)
    return false;
  cert = CERT_FindCertByNickname(CERT_GetDefaultCertDB(), nickname.c_str());
  // A missing nickname undoes the initialisation here, because close() returns early while cert is
  // null and would leave NSS running.
  if (cert == nullptr) NSS_Shutdown();
  return cert != nullptr;
}

// A failed step leaves ok false or a later pointer null, so control still reaches the clean-up and
// the result is false.
bool round(const std::string& content) {
  NSSCMSMessage* cmsg = NSS_CMSMessage_Create(nullptr);
  NSSCMSEnvelopedData* env =
      cmsg != nullptr ? NSS_CMSEnvelopedData_Create(cmsg, SEC_OID_AES_128_CBC, 128) : nullptr;
  NSSCMSRecipientInfo* ri = env != nullptr ? NSS_CMSRecipientInfo_Create(cmsg, cert) : nullptr;
  // Holds the encoded bytes der points to, so it must outlive the decoding.
  PLArenaPool* arena = PORT_NewArena(1024);
  SECItem in{siBuffer, reinterpret_cast<unsigned char*>(const_cast<char*>(content.data())),
             static_cast<unsigned int>(content.size())};
  SECItem der{siBuffer, nullptr, 0};
  // Nests plain data in enveloped data in the message; its data pointer stays null because the
  // bytes arrive through in when encoding.
  bool ok = ri != nullptr && arena != nullptr &&
            NSS_CMSEnvelopedData_AddRecipient(env, ri) == SECSuccess &&
            NSS_CMSContentInfo_SetContent_EnvelopedData(
                cmsg, NSS_CMSMessage_GetContentInfo(cmsg), env) == SECSuccess &&
            NSS_CMSContentInfo_SetContent_Data(cmsg, NSS_CMSEnvelopedData_GetContentInfo(env),
                                               nullptr, PR_FALSE) == SECSuccess &&
            NSS_CMSDEREncode(cmsg, &in, &der, arena) == SECSuccess;
  if (cmsg != nullptr) NSS_CMSMessage_Destroy(cmsg);
  NSSCMSMessage* back =
      ok ? NSS_CMSMessage_CreateFromDER(&der, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
         : nullptr;
  const SECItem* plain = back != nullptr ? NSS_CMSMessage_GetContent(back) : nullptr;
  // plain belongs to back, so the comparison comes before back is destroyed.
  ok = plain != nullptr && plain->len == content.size() &&
       std::memcmp(plain->data, content.data(), content.size()) == 0;
  if (back != nullptr) NSS_CMSMessage_Destroy(back);
  if (arena != nullptr) PORT_FreeArena(arena, PR_FALSE);
  return ok;
}

void close() {
  if (cert == nullptr) return;
  // Released before NSS_Shutdown, which fails while certificates are still referenced.
  CERT_DestroyCertificate(cert);
  cert = nullptr;
  NSS_Shutdown();
}

}  // namespace nss_envelope
