// Re-encrypting a PKCS#12 file under a new pass phrase, keeping its
// algorithms, iteration counts and salt lengths.
#include "crypto/pkcs12/p12_local.h"
#include "tolvane/objects.h"

namespace {

// Changes the pass phrase of a PKCS#12 structure in place. PKCS12_newpass first verifies the MAC
// with the old phrase, and newpass_p12 then rebuilds the content infos one by one: newpass_safe
// decrypts and repacks each, and newpass_bag re-encrypts the shrouded keys inside. The work is
// done on unpacked records, and p12 gets new content only once all of them are converted. The MAC
// is computed last, because it covers the repacked content.
constexpr const char source_path[] = "crypto/pkcs12/p12_npas";

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  pkcs12_raise(func, reason, source_path, line);
}

void free_bag(PKCS12_SAFEBAG* bag) { PKCS12_SAFEBAG_free(bag); }
void free_safe(PKCS7* p7) { PKCS7_free(p7); }

struct pbe_choice {
  int nid;
  int iter;
  int saltlen;
};

// Only PKCS#5 v1.5 and PKCS#12 parameters can be read back this way.
bool alg_get(const X509_ALGOR* alg, pbe_choice* out) {
  if (alg == nullptr) return false;
  // Parameters of another shape, such as those of PBES2, are meant to fail here, which makes the
  // whole change of pass phrase fail.
  auto* pbe = static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(PBEPARAM_item(), alg->parameter));
  if (pbe == nullptr) return false;
  out->nid = OBJ_obj2nid(alg->algorithm);
  out->iter = pbe->iter != nullptr ? static_cast<int>(ASN1_INTEGER_get(pbe->iter)) : 1;
  out->saltlen = pbe->salt->length;
  PBEPARAM_free(pbe);
  return true;
}

bool newpass_bag(PKCS12_SAFEBAG* bag, const char* oldpass, const char* newpass) {
  if (PKCS12_SAFEBAG_get_nid(bag) != NID_pkcs8ShroudedKeyBag) return true;
  // The key is decrypted even though only its wrapping changes, since the new encryption starts
  // from the plain record.
  PKCS8_PRIV_KEY_INFO* p8 = PKCS8_decrypt(bag->value.shkeybag, oldpass, -1);
  if (p8 == nullptr) return false;
  pbe_choice choice;
  X509_SIG* p8new = nullptr;
  if (alg_get(bag->value.shkeybag->algor, &choice)) {
    // Only the length of the old salt is passed on, with no salt bytes.
    p8new = PKCS8_encrypt(choice.nid, nullptr, newpass, -1, nullptr, choice.saltlen, choice.iter, p8);
  }
  PKCS8_PRIV_KEY_INFO_free(p8);
  if (p8new == nullptr) return false;
  // The old record is released only after its replacement exists, so a failure leaves the bag with
  // a valid one.
  X509_SIG_free(bag->value.shkeybag);
  bag->value.shkeybag = p8new;
  return true;
}

bool newpass_bags(STACK_OF(PKCS12_SAFEBAG)* bags, const char* oldpass, const char* newpass) {
  for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
    if (!newpass_bag(sk_PKCS12_SAFEBAG_value(bags, i), oldpass, newpass)) return false;
  }
  return true;
}

// One content info in its new form, or NULL; others than data and
// encrypted data are left out (*skip).
PKCS7* newpass_safe(PKCS7* p7, const char* oldpass, const char* newpass, bool* skip) {
  const int bagnid = OBJ_obj2nid(p7->type);
  STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
  pbe_choice choice{};
  *skip = false;
  if (bagnid == NID_pkcs7_data) {
    bags = PKCS12_unpack_p7data(p7);
  } else if (bagnid == NID_pkcs7_encryptedData) {
    bags = PKCS12_unpack_p7encdata(p7, oldpass, -1);
    // The algorithm is read from the old encrypted content here, because the unpacked bags no
    // longer carry it and repacking needs it.
    if (bags != nullptr && !alg_get(p7->d.encrypted->enc_data->algorithm, &choice)) {
      sk_PKCS12_SAFEBAG_pop_free(bags, free_bag);
      return nullptr;
    }
  } else {
    *skip = true;
    return nullptr;
  }
  PKCS7* p7new = nullptr;
  if (bags != nullptr && newpass_bags(bags, oldpass, newpass)) {
    // Plain data stays plain and encrypted data is encrypted again, so each content info keeps its
    // type; shrouded keys in either kind have been converted already.
    p7new = bagnid == NID_pkcs7_data
                ? PKCS12_pack_p7data(bags)
                : PKCS12_pack_p7encdata(choice.nid, newpass, -1, nullptr, choice.saltlen, choice.iter, bags);
  }
  sk_PKCS12_SAFEBAG_pop_free(bags, free_bag);
  return p7new;
}

bool newpass_p12(PKCS12* p12, const char* oldpass, const char* newpass) {
  STACK_OF(PKCS7)* asafes = PKCS12_unpack_authsafes(p12);
  if (asafes == nullptr) return false;
  STACK_OF(PKCS7)* newsafes = sk_PKCS7_new_null();
  bool ok = newsafes != nullptr;
  for (int i = 0; ok && i < sk_PKCS7_num(asafes); ++i) {
    bool skip;
    PKCS7* p7new = newpass_safe(sk_PKCS7_value(asafes, i), oldpass, newpass, &skip);
    if (skip) continue;
    // On a failed push the new record belongs to no list and must be freed here.
    if (p7new == nullptr || sk_PKCS7_push(newsafes, p7new) <= 0) {
      PKCS7_free(p7new);
      ok = false;
    }
  }
  if (ok) {
    // The old content stays aside until the new one and its MAC stand.
    ASN1_OCTET_STRING* old = p12->authsafes->d.data;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int maclen = 0;
    ASN1_OCTET_STRING* macoct = nullptr;
    // The MAC data is known to exist, since PKCS12_newpass has already verified it. Its salt,
    // count and digest are reused and only the value changes.
    X509_SIG_getm(p12->mac->dinfo, nullptr, &macoct);
    // The order matters: the safes are packed into the new octet string, the MAC is computed over
    // that string, and the stored MAC is overwritten only as the last step.
    ok = (p12->authsafes->d.data = ASN1_OCTET_STRING_new()) != nullptr && PKCS12_pack_authsafes(p12, newsafes) &&
         PKCS12_gen_mac(p12, newpass, -1, mac, &maclen) &&
         ASN1_OCTET_STRING_set(macoct, mac, static_cast<int>(maclen));
    if (ok) {
      ASN1_OCTET_STRING_free(old);
    } else {
      // The new content is dropped and the old one put back, so it again fits the MAC value.
      ASN1_OCTET_STRING_free(p12->authsafes->d.data);
      p12->authsafes->d.data = old;
    }
  }
  sk_PKCS7_pop_free(newsafes, free_safe);
  sk_PKCS7_pop_free(asafes, free_safe);
  return ok;
}

}  // namespace

extern "C" int PKCS12_newpass(PKCS12* p12, const char* oldpass, const char* newpass) {
  if (p12 == nullptr) {
    raise(PKCS12_F_PKCS12_NEWPASS, PKCS12_R_INVALID_NULL_PKCS12_POINTER);
    return 0;
  }
  if (!PKCS12_verify_mac(p12, oldpass, -1)) {
    raise(PKCS12_F_PKCS12_NEWPASS, PKCS12_R_MAC_VERIFY_FAILURE);
    return 0;
  }
  if (!newpass_p12(p12, oldpass, newpass)) {
    raise(PKCS12_F_PKCS12_NEWPASS, PKCS12_R_PARSE_ERROR);
    return 0;
  }
  return 1;
}
