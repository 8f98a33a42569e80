/* PKCS#7 (RFC 2315) messages: the records, their attributes and building. */
#ifndef TOLVANE_PKCS7_H
#define TOLVANE_PKCS7_H

#include "tolvane/types.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the records of PKCS#7 messages and the calls that build, encode, sign, encrypt and read
   them. A PKCS7 is a content info whose type object selects one member of its union; signed and
   digested records hold a further PKCS7, so messages nest. To build a message, a caller sets the
   type, adds content and signers or recipients, writes the content through the chain from
   PKCS7_dataInit and ends with PKCS7_dataFinal. To read one, the content is drawn through the
   chain from PKCS7_dataDecode, and that chain then goes to the signature checks. The front ends
   near the end offer whole operations on certificates, keys and BIOs. */
typedef struct pkcs7_issuer_and_serial_st {
  /* A serial number is unique only within one issuer, so it takes both fields to name a
     certificate. */
  X509_NAME* issuer;
  ASN1_INTEGER* serial;
} PKCS7_ISSUER_AND_SERIAL;

/* One signer's contribution. digest_alg is the hash of the content, digest_enc_alg the signature
   algorithm and enc_digest the signature itself. When auth_attr is present the signature covers
   the DER of those attributes, and the content is bound in only through the message-digest
   attribute among them. */
typedef struct pkcs7_signer_info_st {
  ASN1_INTEGER* version;
  PKCS7_ISSUER_AND_SERIAL* issuer_and_serial;
  X509_ALGOR* digest_alg;
  /* Covered by the signature, so a change after signing invalidates it. */
  STACK_OF(X509_ATTRIBUTE)* auth_attr;
  X509_ALGOR* digest_enc_alg;
  ASN1_OCTET_STRING* enc_digest;
  /* Outside the signature, so attributes can be added here after signing, and a reader can't take
     them as vouched for by the signer. */
  STACK_OF(X509_ATTRIBUTE)* unauth_attr;
  /* The signing key: not encoded, released with the signer info. */
  EVP_PKEY* pkey;
} PKCS7_SIGNER_INFO;
DEFINE_STACK_OF(PKCS7_SIGNER_INFO);

/* One recipient's copy of the content key, encrypted with that recipient's public key into
   enc_key. Every recipient gets the same content key, so the content is encrypted once however
   many there are. */
typedef struct pkcs7_recip_info_st {
  ASN1_INTEGER* version;
  PKCS7_ISSUER_AND_SERIAL* issuer_and_serial;
  X509_ALGOR* key_enc_algor;
  ASN1_OCTET_STRING* enc_key;
  /* The recipient's certificate: not encoded, released with the info. */
  X509* cert;
} PKCS7_RECIP_INFO;
DEFINE_STACK_OF(PKCS7_RECIP_INFO);

/* Declared ahead of its body because the signed and digested records point to a PKCS7 while the
   PKCS7 union points back to them. */
typedef struct pkcs7_st PKCS7;

/* The C order is not the encoded order: RFC 2315 places the content info right after the digest
   algorithms, before certificates, CRLs and signer infos. The signer list may be empty, as in a
   message that only carries certificates. */
typedef struct pkcs7_signed_st {
  /* RFC 2315 sets version 1 here, in signer infos and in signed-and-enveloped records, and 0 in
     the enveloped, recipient, digested and encrypted ones. */
  ASN1_INTEGER* version;
  /* The digests used by the signers, encoded before the content so that a reader can hash it in
     one pass; the signer infos only follow later. A signer whose digest is not listed here defeats
     that. */
  STACK_OF(X509_ALGOR)* md_algs;
  STACK_OF(X509)* cert;
  STACK_OF(X509_CRL)* crl;
  STACK_OF(PKCS7_SIGNER_INFO)* signer_info;
  /* For a detached signature this still names the content type but carries no content; the reader
     has to supply the data separately. */
  PKCS7* contents;
} PKCS7_SIGNED;

/* content_type tells what the plaintext is and stays readable without the key. algorithm holds the
   cipher's identifier with its parameters, such as the IV. enc_data is optional in the standard,
   so it may be null. */
typedef struct pkcs7_enc_content_st {
  ASN1_OBJECT* content_type;
  X509_ALGOR* algorithm;
  ASN1_OCTET_STRING* enc_data;
  /* The cipher chosen for encryption: not encoded, not owned. */
  const EVP_CIPHER* cipher;
} PKCS7_ENC_CONTENT;

/* The content key travels inside the message, once per entry of recipientinfo; any one matching
   private key is enough to open it. */
typedef struct pkcs7_enveloped_st {
  ASN1_INTEGER* version;
  STACK_OF(PKCS7_RECIP_INFO)* recipientinfo;
  PKCS7_ENC_CONTENT* enc_data;
} PKCS7_ENVELOPE;

/* Combines the fields of the signed and the enveloped record, but the content sits encrypted in
   enc_data, so there is no nested PKCS7 here. */
typedef struct pkcs7_signedandenveloped_st {
  ASN1_INTEGER* version;
  STACK_OF(X509_ALGOR)* md_algs;
  STACK_OF(X509)* cert;
  STACK_OF(X509_CRL)* crl;
  STACK_OF(PKCS7_SIGNER_INFO)* signer_info;
  PKCS7_ENC_CONTENT* enc_data;
  STACK_OF(PKCS7_RECIP_INFO)* recipientinfo;
} PKCS7_SIGN_ENVELOPE;

/* A digest over the contents with no key involved: it reveals accidental damage, but anyone who
   alters the contents can recompute it. */
typedef struct pkcs7_digest_st {
  ASN1_INTEGER* version;
  X509_ALGOR* md;
  PKCS7* contents;
  ASN1_OCTET_STRING* digest;
} PKCS7_DIGEST;

/* Has no recipient list, so the key must come from elsewhere, for instance from the pass phrase
   given to PKCS12_pack_p7encdata. */
typedef struct pkcs7_encrypted_st {
  ASN1_INTEGER* version;
  PKCS7_ENC_CONTENT* enc_data;
} PKCS7_ENCRYPT;

/* A content info: the content record that `type` selects. */
struct pkcs7_st {
  /* A saved encoding and its length, neither filled nor read here. */
  unsigned char* asn1;
  long length;
  int state;
  int detached;
  /* The only tag the union has. Test it before touching a member of d: with type pkcs7-data,
     reading d.sign would treat an ASN1_OCTET_STRING as a PKCS7_SIGNED. */
  ASN1_OBJECT* type;
  /* All members are pointers in the same storage. Content is optional in a content info, so the
     pointer can be null even when type is set. */
  union {
    char* ptr;
    ASN1_OCTET_STRING* data;
    PKCS7_SIGNED* sign;
    PKCS7_ENVELOPE* enveloped;
    PKCS7_SIGN_ENVELOPE* signed_and_enveloped;
    PKCS7_DIGEST* digest;
    PKCS7_ENCRYPT* encrypted;
    ASN1_TYPE* other;
  } d;
};
/* Lists of content infos are what PKCS12_pack_authsafes and PKCS12_unpack_authsafes exchange. */
DEFINE_STACK_OF(PKCS7);

/* Controls of PKCS7_ctrl. */
#define PKCS7_OP_SET_DETACHED_SIGNATURE 1
#define PKCS7_OP_GET_DETACHED_SIGNATURE 2

/* Expands to the field itself, so the list is lent and may be null. The name without "signed"
   below stands for the unauthenticated list. */
#define PKCS7_get_signed_attributes(si) ((si)->auth_attr)
#define PKCS7_get_attributes(si) ((si)->unauth_attr)

/* These tests dereference their argument, so it must not be null. They look only at the type and
   say nothing about whether the content is present. */
#define PKCS7_type_is_signed(a) (OBJ_obj2nid((a)->type) == NID_pkcs7_signedData)
#define PKCS7_type_is_encrypted(a) (OBJ_obj2nid((a)->type) == NID_pkcs7_encryptedData)
#define PKCS7_type_is_enveloped(a) (OBJ_obj2nid((a)->type) == NID_pkcs7_envelopedData)
#define PKCS7_type_is_signedAndEnveloped(a) (OBJ_obj2nid((a)->type) == NID_pkcs7_signedAndEnvelopedData)
#define PKCS7_type_is_data(a) (OBJ_obj2nid((a)->type) == NID_pkcs7_data)
#define PKCS7_type_is_digest(a) (OBJ_obj2nid((a)->type) == NID_pkcs7_digestData)

#define PKCS7_set_detached(p, v) PKCS7_ctrl(p, PKCS7_OP_SET_DETACHED_SIGNATURE, v, NULL)
#define PKCS7_get_detached(p) PKCS7_ctrl(p, PKCS7_OP_GET_DETACHED_SIGNATURE, 0, NULL)
/* Asks for the detached state only once the type is known to be signed. The argument is expanded
   twice, so pass an expression without side effects. */
#define PKCS7_is_detached(p7) (PKCS7_type_is_signed(p7) && PKCS7_get_detached(p7))

/* Flags of the front ends; bits not named here pass to the S/MIME and
   copy operations unchanged. */
#define PKCS7_TEXT 0x1
/* Each flag is a single bit, so flags combine with OR: PKCS7_DETACHED | PKCS7_BINARY is 0x40 |
   0x80 = 0xC0. */
#define PKCS7_NOCERTS 0x2
#define PKCS7_NOSIGS 0x4
#define PKCS7_NOCHAIN 0x8
#define PKCS7_NOINTERN 0x10
#define PKCS7_NOVERIFY 0x20
#define PKCS7_DETACHED 0x40
#define PKCS7_BINARY 0x80
#define PKCS7_NOATTR 0x100
#define PKCS7_NOSMIMECAP 0x200
#define PKCS7_NOOLDMIMETYPE 0x400
#define PKCS7_CRLFEOL 0x800
#define PKCS7_STREAM 0x1000
#define PKCS7_NOCRL 0x2000
#define PKCS7_PARTIAL 0x4000
#define PKCS7_REUSE_DIGEST 0x8000
/* Needs an int wider than 16 bits. Before giving a higher bit a meaning here, check the S/MIME and
   copy operations, since unnamed bits reach them too. */
#define PKCS7_NO_DUAL_CONTENT 0x10000

/* ---- Records ---- */

const ASN1_ITEM* PKCS7_ISSUER_AND_SERIAL_item(void);
PKCS7_ISSUER_AND_SERIAL* PKCS7_ISSUER_AND_SERIAL_new(void);
void PKCS7_ISSUER_AND_SERIAL_free(PKCS7_ISSUER_AND_SERIAL* a);
PKCS7_ISSUER_AND_SERIAL* d2i_PKCS7_ISSUER_AND_SERIAL(PKCS7_ISSUER_AND_SERIAL** a, const unsigned char** in,
                                                     long len);
int i2d_PKCS7_ISSUER_AND_SERIAL(PKCS7_ISSUER_AND_SERIAL* a, unsigned char** out);
/* The digest of the record's DER. */
int PKCS7_ISSUER_AND_SERIAL_digest(PKCS7_ISSUER_AND_SERIAL* data, const EVP_MD* type, unsigned char* md,
                                   unsigned int* len);

const ASN1_ITEM* PKCS7_SIGNER_INFO_item(void);
PKCS7_SIGNER_INFO* PKCS7_SIGNER_INFO_new(void);
void PKCS7_SIGNER_INFO_free(PKCS7_SIGNER_INFO* a);
PKCS7_SIGNER_INFO* d2i_PKCS7_SIGNER_INFO(PKCS7_SIGNER_INFO** a, const unsigned char** in, long len);
int i2d_PKCS7_SIGNER_INFO(PKCS7_SIGNER_INFO* a, unsigned char** out);

const ASN1_ITEM* PKCS7_RECIP_INFO_item(void);
PKCS7_RECIP_INFO* PKCS7_RECIP_INFO_new(void);
void PKCS7_RECIP_INFO_free(PKCS7_RECIP_INFO* a);
PKCS7_RECIP_INFO* d2i_PKCS7_RECIP_INFO(PKCS7_RECIP_INFO** a, const unsigned char** in, long len);
int i2d_PKCS7_RECIP_INFO(PKCS7_RECIP_INFO* a, unsigned char** out);

const ASN1_ITEM* PKCS7_SIGNED_item(void);
PKCS7_SIGNED* PKCS7_SIGNED_new(void);
void PKCS7_SIGNED_free(PKCS7_SIGNED* a);
PKCS7_SIGNED* d2i_PKCS7_SIGNED(PKCS7_SIGNED** a, const unsigned char** in, long len);
int i2d_PKCS7_SIGNED(PKCS7_SIGNED* a, unsigned char** out);

const ASN1_ITEM* PKCS7_ENC_CONTENT_item(void);
PKCS7_ENC_CONTENT* PKCS7_ENC_CONTENT_new(void);
void PKCS7_ENC_CONTENT_free(PKCS7_ENC_CONTENT* a);
PKCS7_ENC_CONTENT* d2i_PKCS7_ENC_CONTENT(PKCS7_ENC_CONTENT** a, const unsigned char** in, long len);
int i2d_PKCS7_ENC_CONTENT(PKCS7_ENC_CONTENT* a, unsigned char** out);

const ASN1_ITEM* PKCS7_ENVELOPE_item(void);
PKCS7_ENVELOPE* PKCS7_ENVELOPE_new(void);
void PKCS7_ENVELOPE_free(PKCS7_ENVELOPE* a);
PKCS7_ENVELOPE* d2i_PKCS7_ENVELOPE(PKCS7_ENVELOPE** a, const unsigned char** in, long len);
int i2d_PKCS7_ENVELOPE(PKCS7_ENVELOPE* a, unsigned char** out);

const ASN1_ITEM* PKCS7_SIGN_ENVELOPE_item(void);
PKCS7_SIGN_ENVELOPE* PKCS7_SIGN_ENVELOPE_new(void);
void PKCS7_SIGN_ENVELOPE_free(PKCS7_SIGN_ENVELOPE* a);
PKCS7_SIGN_ENVELOPE* d2i_PKCS7_SIGN_ENVELOPE(PKCS7_SIGN_ENVELOPE** a, const unsigned char** in, long len);
int i2d_PKCS7_SIGN_ENVELOPE(PKCS7_SIGN_ENVELOPE* a, unsigned char** out);

const ASN1_ITEM* PKCS7_DIGEST_item(void);
PKCS7_DIGEST* PKCS7_DIGEST_new(void);
void PKCS7_DIGEST_free(PKCS7_DIGEST* a);
PKCS7_DIGEST* d2i_PKCS7_DIGEST(PKCS7_DIGEST** a, const unsigned char** in, long len);
int i2d_PKCS7_DIGEST(PKCS7_DIGEST* a, unsigned char** out);

const ASN1_ITEM* PKCS7_ENCRYPT_item(void);
PKCS7_ENCRYPT* PKCS7_ENCRYPT_new(void);
void PKCS7_ENCRYPT_free(PKCS7_ENCRYPT* a);
PKCS7_ENCRYPT* d2i_PKCS7_ENCRYPT(PKCS7_ENCRYPT** a, const unsigned char** in, long len);
int i2d_PKCS7_ENCRYPT(PKCS7_ENCRYPT* a, unsigned char** out);

const ASN1_ITEM* PKCS7_item(void);
PKCS7* PKCS7_new(void);
void PKCS7_free(PKCS7* a);
PKCS7* d2i_PKCS7(PKCS7** a, const unsigned char** in, long len);
int i2d_PKCS7(PKCS7* a, unsigned char** out);
/* The streaming (indefinite-length) form where the items allow it. */
int i2d_PKCS7_NDEF(PKCS7* a, unsigned char** out);
/* A deep copy through encoding and decoding. */
PKCS7* PKCS7_dup(PKCS7* p7);
int PKCS7_print_ctx(BIO* out, PKCS7* x, int indent, const ASN1_PCTX* pctx);
PKCS7* d2i_PKCS7_bio(BIO* bp, PKCS7** p7);
int i2d_PKCS7_bio(BIO* bp, PKCS7* p7);

/* Authenticated attributes as signing writes them (DER order, the list
   reordered) and as verification digests them (the order received). */
const ASN1_ITEM* PKCS7_ATTR_SIGN_item(void);
/* Kept apart from the signing form because the signature was made over particular bytes: sorting a
   list that arrived in another order would change the digest and make an intact signature fail. */
const ASN1_ITEM* PKCS7_ATTR_VERIFY_item(void);

/* ---- Attributes of signer infos ---- */

int PKCS7_add_signed_attribute(PKCS7_SIGNER_INFO* p7si, int nid, int type, void* data);
int PKCS7_add_attribute(PKCS7_SIGNER_INFO* p7si, int nid, int atrtype, void* value);
ASN1_TYPE* PKCS7_get_signed_attribute(PKCS7_SIGNER_INFO* si, int nid);
ASN1_TYPE* PKCS7_get_attribute(PKCS7_SIGNER_INFO* si, int nid);
ASN1_OCTET_STRING* PKCS7_digest_from_attributes(STACK_OF(X509_ATTRIBUTE)* sk);
int PKCS7_set_signed_attributes(PKCS7_SIGNER_INFO* p7si, STACK_OF(X509_ATTRIBUTE)* sk);
int PKCS7_set_attributes(PKCS7_SIGNER_INFO* p7si, STACK_OF(X509_ATTRIBUTE)* sk);
/* RFC 2315 requires both a content-type and a message-digest attribute as soon as a signer has any
   authenticated attribute. */
int PKCS7_add_attrib_content_type(PKCS7_SIGNER_INFO* si, ASN1_OBJECT* coid);
int PKCS7_add0_attrib_signing_time(PKCS7_SIGNER_INFO* si, ASN1_TIME* t);
int PKCS7_add1_attrib_digest(PKCS7_SIGNER_INFO* si, const unsigned char* md, int mdlen);
int PKCS7_add_attrib_smimecap(PKCS7_SIGNER_INFO* si, STACK_OF(X509_ALGOR)* cap);
STACK_OF(X509_ALGOR)* PKCS7_get_smimecap(PKCS7_SIGNER_INFO* si);
/* In S/MIME the order of the capabilities expresses preference, so build the list with the
   preferred algorithm first. */
int PKCS7_simple_smimecap(STACK_OF(X509_ALGOR)* sk, int nid, int arg);

/* ---- Accessors (all lend) ---- */

STACK_OF(PKCS7_SIGNER_INFO)* PKCS7_get_signer_info(PKCS7* p7);
void PKCS7_SIGNER_INFO_get0_algs(PKCS7_SIGNER_INFO* si, EVP_PKEY** pk, X509_ALGOR** pdig, X509_ALGOR** psig);
void PKCS7_RECIP_INFO_get0_alg(PKCS7_RECIP_INFO* ri, X509_ALGOR** penc);
PKCS7_ISSUER_AND_SERIAL* PKCS7_get_issuer_and_serial(PKCS7* p7, int idx);
/* Certificates are optional in a message, so the signer's may not be among them; this is why
   PKCS7_verify and PKCS7_get0_signers accept further ones. */
X509* PKCS7_cert_from_signer_info(PKCS7* p7, PKCS7_SIGNER_INFO* si);
int PKCS7_set0_type_other(PKCS7* p7, int type, ASN1_TYPE* other);

/* ---- Building ---- */

long PKCS7_ctrl(PKCS7* p7, int cmd, long larg, char* parg);
/* Comes before the other building calls, since the type decides which lists exist. Signers,
   certificates and CRLs have a place only in signed and signed-and-enveloped records, recipients
   only in enveloped and signed-and-enveloped ones. */
int PKCS7_set_type(PKCS7* p7, int type);
/* Only the signed and digested records have a contents field to take a nested message. */
int PKCS7_set_content(PKCS7* p7, PKCS7* p7_data);
int PKCS7_content_new(PKCS7* p7, int type);
int PKCS7_add_signer(PKCS7* p7, PKCS7_SIGNER_INFO* p7i);
int PKCS7_add_certificate(PKCS7* p7, X509* x509);
int PKCS7_add_crl(PKCS7* p7, X509_CRL* x509);
int PKCS7_SIGNER_INFO_set(PKCS7_SIGNER_INFO* p7i, X509* x509, EVP_PKEY* pkey, const EVP_MD* dgst);
/* The returned signer info is the handle for adding attributes; authenticated ones must be in
   place before PKCS7_dataFinal signs. */
PKCS7_SIGNER_INFO* PKCS7_add_signature(PKCS7* p7, X509* x509, EVP_PKEY* pkey, const EVP_MD* dgst);
int PKCS7_set_digest(PKCS7* p7, const EVP_MD* md);
int PKCS7_add_recipient_info(PKCS7* p7, PKCS7_RECIP_INFO* ri);
int PKCS7_RECIP_INFO_set(PKCS7_RECIP_INFO* p7i, X509* x509);
PKCS7_RECIP_INFO* PKCS7_add_recipient(PKCS7* p7, X509* x509);
/* Applies to the records with an enc_data part: enveloped, signed-and-enveloped and encrypted. The
   cipher pointer itself is not encoded; a reader learns the cipher from the algorithm field. */
int PKCS7_set_cipher(PKCS7* p7, const EVP_CIPHER* cipher);
/* Marks the content string for the streaming encoder; 1 or 0. */
int PKCS7_stream(unsigned char*** boundary, PKCS7* p7);

/* ---- Content processing ---- */

/* The chain through which content is written; bio is the sink at its end
   (null: chosen from the message). */
BIO* PKCS7_dataInit(PKCS7* p7, BIO* bio);
/* The chain through which content is read; pcert may be null (every
   recipient is tried), in_bio is detached content or null. */
BIO* PKCS7_dataDecode(PKCS7* p7, EVP_PKEY* pkey, BIO* in_bio, X509* pcert);
/* Signs, digests and stores the content written through a writing chain. */
int PKCS7_dataFinal(PKCS7* p7, BIO* bio);
/* 1 valid, -1 digest or signature mismatch, 0 other failures. */
int PKCS7_signatureVerify(BIO* bio, PKCS7* p7, PKCS7_SIGNER_INFO* si, X509* x509);
/* Takes a store and a context for checking the signer's certificate, whereas PKCS7_signatureVerify
   is handed a certificate and no store. Since that call reports a mismatch as -1, compare its
   result with 1 instead of testing for nonzero. Read the content through the chain to its end
   first, or the digests cover only part of it. */
int PKCS7_dataVerify(X509_STORE* cert_store, X509_STORE_CTX* ctx, BIO* bio, PKCS7* p7,
                     PKCS7_SIGNER_INFO* si);
/* Receives no content and no key: the key comes from the pkey field, and what is signed is the
   authenticated attributes. They must therefore be complete, message digest included, before the
   call. */
int PKCS7_SIGNER_INFO_sign(PKCS7_SIGNER_INFO* si);
/* Takes the chain by address so that its head can be replaced when a digest BIO joins it. */
int PKCS7_bio_add_digest(BIO** pbio, X509_ALGOR* alg);
/* Signers that use the same digest can meet at the same context, so finish the hash on a copy to
   keep the running one usable for the next signer. */
BIO* PKCS7_find_digest(EVP_MD_CTX** pmd, BIO* bio, int nid);

/* ---- Front ends, S/MIME and streaming ---- */

PKCS7* PKCS7_sign(X509* signcert, EVP_PKEY* pkey, STACK_OF(X509)* certs, BIO* data, int flags);
PKCS7_SIGNER_INFO* PKCS7_sign_add_signer(PKCS7* p7, X509* signcert, EVP_PKEY* pkey,
                                         const EVP_MD* md, int flags);
int PKCS7_final(PKCS7* p7, BIO* data, int flags);
/* Content reaches out while it is read, before the signatures are checked:
   a caller discards what out received when the result is 0. */
int PKCS7_verify(PKCS7* p7, STACK_OF(X509)* certs, X509_STORE* store, BIO* indata, BIO* out,
                 int flags);
/* The signer certificates, lent; the caller frees only the list. */
STACK_OF(X509)* PKCS7_get0_signers(PKCS7* p7, STACK_OF(X509)* certs, int flags);
/* No key is passed in or handed back: the content key reaches the readers only through the
   recipient infos made for certs. */
PKCS7* PKCS7_encrypt(STACK_OF(X509)* certs, BIO* in, const EVP_CIPHER* cipher, int flags);
int PKCS7_decrypt(PKCS7* p7, EVP_PKEY* pkey, X509* cert, BIO* data, int flags);
int SMIME_write_PKCS7(BIO* bio, PKCS7* p7, BIO* data, int flags);
/* bcont is for the content of a detached (multipart) message, which the caller then passes to
   PKCS7_verify as indata. */
PKCS7* SMIME_read_PKCS7(BIO* bio, BIO** bcont);
/* The content is read from in while the output is being written, so its length is not known
   beforehand; that is what the indefinite-length form is for. */
int i2d_PKCS7_bio_stream(BIO* out, PKCS7* p7, BIO* in, int flags);
int PEM_write_bio_PKCS7_stream(BIO* out, PKCS7* p7, BIO* in, int flags);
/* The BIO the content is written into; flushing it writes the trailer. */
BIO* BIO_new_PKCS7(BIO* out, PKCS7* p7);

int ERR_load_PKCS7_strings(void);

/* Function codes of the PKCS7 library. */
#define PKCS7_F_PKCS7_ADD_CERTIFICATE 100
/* Function and reason codes are separate number ranges: 101 is this function and also
   PKCS7_R_DIGEST_FAILURE. The function codes have gaps, such as 106 and 120 to 123, and end at
   139. */
#define PKCS7_F_PKCS7_ADD_CRL 101
#define PKCS7_F_PKCS7_ADD_RECIPIENT_INFO 102
#define PKCS7_F_PKCS7_ADD_SIGNER 103
#define PKCS7_F_PKCS7_CTRL 104
#define PKCS7_F_PKCS7_DATAINIT 105
#define PKCS7_F_PKCS7_DATAVERIFY 107
#define PKCS7_F_PKCS7_SET_CIPHER 108
#define PKCS7_F_PKCS7_SET_CONTENT 109
#define PKCS7_F_PKCS7_SET_TYPE 110
#define PKCS7_F_PKCS7_DATADECODE 112
#define PKCS7_F_PKCS7_SIGNATUREVERIFY 113
#define PKCS7_F_PKCS7_DECRYPT 114
#define PKCS7_F_PKCS7_ENCRYPT 115
#define PKCS7_F_PKCS7_SIGN 116
#define PKCS7_F_PKCS7_VERIFY 117
#define PKCS7_F_PKCS7_ADD_ATTRIB_SMIMECAP 118
#define PKCS7_F_PKCS7_SIMPLE_SMIMECAP 119
#define PKCS7_F_PKCS7_GET0_SIGNERS 124
#define PKCS7_F_PKCS7_BIO_ADD_DIGEST 125
#define PKCS7_F_PKCS7_SET_DIGEST 126
#define PKCS7_F_PKCS7_FIND_DIGEST 127
#define PKCS7_F_PKCS7_DATAFINAL 128
#define PKCS7_F_PKCS7_SIGNER_INFO_SET 129
#define PKCS7_F_PKCS7_RECIP_INFO_SET 130
#define PKCS7_F_PKCS7_ADD_SIGNATURE 131
#define PKCS7_F_PKCS7_ENCODE_RINFO 132
#define PKCS7_F_PKCS7_DECRYPT_RINFO 133
#define PKCS7_F_PKCS7_FINAL 134
#define PKCS7_F_PKCS7_ADD0_ATTRIB_SIGNING_TIME 135
#define PKCS7_F_DO_PKCS7_SIGNED_ATTRIB 136
#define PKCS7_F_PKCS7_SIGN_ADD_SIGNER 137
#define PKCS7_F_PKCS7_COPY_EXISTING_DIGEST 138
#define PKCS7_F_PKCS7_SIGNER_INFO_SIGN 139

/* Reason codes of the PKCS7 library. */
#define PKCS7_R_DIGEST_FAILURE 101
#define PKCS7_R_OPERATION_NOT_SUPPORTED_ON_THIS_TYPE 104
#define PKCS7_R_SIGNATURE_FAILURE 105
#define PKCS7_R_UNABLE_TO_FIND_CERTIFICATE 106
#define PKCS7_R_UNABLE_TO_FIND_MEM_BIO 107
#define PKCS7_R_UNABLE_TO_FIND_MESSAGE_DIGEST 108
#define PKCS7_R_UNKNOWN_DIGEST_TYPE 109
#define PKCS7_R_UNKNOWN_OPERATION 110
#define PKCS7_R_UNSUPPORTED_CIPHER_TYPE 111
#define PKCS7_R_UNSUPPORTED_CONTENT_TYPE 112
#define PKCS7_R_WRONG_CONTENT_TYPE 113
#define PKCS7_R_WRONG_PKCS7_TYPE 114
#define PKCS7_R_NO_RECIPIENT_MATCHES_CERTIFICATE 115
#define PKCS7_R_CIPHER_NOT_INITIALIZED 116
#define PKCS7_R_CERTIFICATE_VERIFY_ERROR 117
#define PKCS7_R_CONTENT_AND_DATA_PRESENT 118
#define PKCS7_R_DECRYPT_ERROR 119
#define PKCS7_R_ERROR_ADDING_RECIPIENT 120
#define PKCS7_R_ERROR_SETTING_CIPHER 121
#define PKCS7_R_NO_CONTENT 122
#define PKCS7_R_NO_SIGNATURES_ON_DATA 123
#define PKCS7_R_PKCS7_ADD_SIGNATURE_ERROR 124
#define PKCS7_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE 127
#define PKCS7_R_SIGNER_CERTIFICATE_NOT_FOUND 128
#define PKCS7_R_SMIME_TEXT_ERROR 129
#define PKCS7_R_NO_SIGNERS 142
#define PKCS7_R_INVALID_NULL_POINTER 143
#define PKCS7_R_CIPHER_HAS_NO_OBJECT_IDENTIFIER 144
#define PKCS7_R_PKCS7_DATASIGN 145
#define PKCS7_R_SIGNING_CTRL_FAILURE 147
#define PKCS7_R_SIGNING_NOT_SUPPORTED_FOR_THIS_KEY_TYPE 148
#define PKCS7_R_ENCRYPTION_CTRL_FAILURE 149
#define PKCS7_R_ENCRYPTION_NOT_SUPPORTED_FOR_THIS_KEY_TYPE 150
#define PKCS7_R_NO_DEFAULT_DIGEST 151
#define PKCS7_R_CTRL_ERROR 152
#define PKCS7_R_PKCS7_ADD_SIGNER_ERROR 153
#define PKCS7_R_NO_MATCHING_DIGEST_TYPE_FOUND 154
/* The highest reason code, so 156 is the next one free above it. Changing an existing number would
   break callers already built with it. */
#define PKCS7_R_INVALID_SIGNED_DATA_TYPE 155

#ifdef __cplusplus
}
#endif

#endif
