/* Cipher and digest records and their names. */
#ifndef TOLVANE_EVP_H
#define TOLVANE_EVP_H

#include "tolvane/types.h"
#include <stddef.h>
#include <stdint.h>

#include "tolvane/objects.h"

#ifdef __cplusplus
extern "C" {
#endif

#include <stddef.h>

#include "tolvane/asn1.h"

/* Both types stay incomplete here, so callers can hold only pointers to them: contexts come from
   the _new calls, and fields are reached through the accessors below. That leaves the layouts free
   to change without breaking callers. */
typedef struct evp_cipher_st EVP_CIPHER;
typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

/* 64 bytes is the 512-bit output of the longest fixed-length digests. It does not bound the
   extendable-output digests, whose length the caller picks in EVP_DigestFinalXOF. */
#define EVP_MAX_MD_SIZE 64
/* 64 bytes covers AES-256 in XTS mode, which takes two 32-byte keys in one buffer. */
#define EVP_MAX_KEY_LENGTH 64
#define EVP_MAX_IV_LENGTH 16
/* Room for the block that a Final call may write. It is larger than the 16-byte block of AES, so
   buffers sized by it also suit records with wider blocks. */
#define EVP_MAX_BLOCK_LENGTH 32

/* The cipher and IV that an encrypted PEM block's header names. */
typedef struct evp_cipher_info_st {
  /* Points to a record that the structure does not own. The IV beside it is stored in place with a
     fixed 16 bytes; a cipher with an 8-byte IV uses just the front of it. */
  const EVP_CIPHER* cipher;
  unsigned char iv[EVP_MAX_IV_LENGTH];
} EVP_CIPHER_INFO;

/* ---- Digest records and contexts ---- */

#define EVP_MD_FLAG_XOF 0x0002
/* Asks for the digest's algorithm identifier to be written with its parameters left out, rather
   than with an explicit ASN.1 NULL. The two encodings differ in their bytes, so signatures over
   them differ too. */
#define EVP_MD_FLAG_DIGALGID_ABSENT 0x0008

/* Command for EVP_MD_CTX_ctrl that passes an output length, in p1, to an extendable-output digest. */
#define EVP_MD_CTRL_XOF_LEN 0x3
/* A digest command despite its cipher-like prefix: it belongs with EVP_MD_CTX_ctrl and feeds the
   SSL 3.0 master secret into a running handshake hash. */
#define EVP_CTRL_SSL3_MASTER_SECRET 0x1d

/* Context flags, each a bit of its own, handled by EVP_MD_CTX_set_flags, EVP_MD_CTX_clear_flags
   and EVP_MD_CTX_test_flags. They describe one context, unlike the EVP_MD_FLAG_ bits, which belong
   to the shared record. */
#define EVP_MD_CTX_FLAG_ONESHOT 0x0001
#define EVP_MD_CTX_FLAG_CLEANED 0x0002
#define EVP_MD_CTX_FLAG_REUSE 0x0004
#define EVP_MD_CTX_FLAG_NO_INIT 0x0100
/* Lets a signing or verifying Final finish the context itself instead of a copy. It saves the
   copy, but no more data can be added afterwards. */
#define EVP_MD_CTX_FLAG_FINALISE 0x0200
/* Tells the context that its attached public-key context belongs to somebody else and must not be
   freed with it. This is the ownership that EVP_MD_CTX_set_pkey_ctx promises. */
#define EVP_MD_CTX_FLAG_KEEP_PKEY_CTX 0x0400

EVP_MD_CTX* EVP_MD_CTX_new(void);
/* Returns the context to its empty state while keeping the allocation, so one context can serve
   several unrelated digests. */
int EVP_MD_CTX_reset(EVP_MD_CTX* ctx);
void EVP_MD_CTX_free(EVP_MD_CTX* ctx);
/* Starts a digest. A NULL type starts again with the digest already set, so the usual cycle is one
   Init with a type, any number of Updates, one Final, then another Init. */
int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* impl);
/* Unlike the _ex form this one resets the context first, so flags and other settings made
   beforehand are lost. */
int EVP_DigestInit(EVP_MD_CTX* ctx, const EVP_MD* type);
/* May be called repeatedly: splitting the data differently does not change the digest. Feeding
   "ab" and then "c" equals feeding "abc". */
int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, size_t count);
/* md needs EVP_MD_size bytes, 32 for SHA-256; EVP_MAX_MD_SIZE fits any fixed-length digest. size
   may be NULL if the length is not wanted. After it the context needs a new Init before more data. */
int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* size);
/* Finishes like the _ex form and then resets the context, so a following Init must name the digest
   again. */
int EVP_DigestFinal(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* size);
/* Here the length is an input, not a result: len bytes are produced. It suits only digests with
   EVP_MD_FLAG_XOF; EVP_R_NOT_XOF_OR_INVALID_LENGTH is the reason set aside for others. */
int EVP_DigestFinalXOF(EVP_MD_CTX* ctx, unsigned char* md, size_t len);
/* Duplicates a running digest, after which the two contexts go on independently. This allows a
   shared prefix to be hashed once and finished with several different endings, or an interim value
   to be taken without stopping the main digest. */
int EVP_MD_CTX_copy_ex(EVP_MD_CTX* out, const EVP_MD_CTX* in);
int EVP_MD_CTX_copy(EVP_MD_CTX* out, const EVP_MD_CTX* in);
int EVP_MD_CTX_ctrl(EVP_MD_CTX* ctx, int cmd, int p1, void* p2);
/* Init, Update and Final in one call for data that lies in a single buffer; md and size follow the
   rules of EVP_DigestFinal_ex. */
int EVP_Digest(const void* data, size_t count, unsigned char* md, unsigned int* size,
               const EVP_MD* type, ENGINE* impl);

/* The built-in digest records; every call returns the same record. */
const EVP_MD* EVP_md_null(void);
const EVP_MD* EVP_md2(void);
const EVP_MD* EVP_md4(void);
const EVP_MD* EVP_md5(void);
/* Runs both digests over the same data and joins the results: 16 bytes of MD5 and then 20 of
   SHA-1, 36 in all, as TLS before 1.2 signs them. */
const EVP_MD* EVP_md5_sha1(void);
const EVP_MD* EVP_mdc2(void);
const EVP_MD* EVP_ripemd160(void);
const EVP_MD* EVP_sha1(void);
const EVP_MD* EVP_sha224(void);
const EVP_MD* EVP_sha256(void);
const EVP_MD* EVP_sha384(void);
const EVP_MD* EVP_sha512(void);
/* SHA-512 with its own starting values, cut to 28 bytes. It is therefore not the first 28 bytes of
   an EVP_sha512 result. */
const EVP_MD* EVP_sha512_224(void);
const EVP_MD* EVP_sha512_256(void);
const EVP_MD* EVP_sha3_224(void);
const EVP_MD* EVP_sha3_256(void);
const EVP_MD* EVP_sha3_384(void);
const EVP_MD* EVP_sha3_512(void);
/* The 128 is the security strength, not the output length, which EVP_DigestFinalXOF sets. */
const EVP_MD* EVP_shake128(void);
const EVP_MD* EVP_shake256(void);
const EVP_MD* EVP_whirlpool(void);
const EVP_MD* EVP_blake2b512(void);
const EVP_MD* EVP_blake2s256(void);
const EVP_MD* EVP_sm3(void);

/* ---- Cipher records and contexts ---- */

#define EVP_CIPH_STREAM_CIPHER 0x0
/* Modes are numbers within a field, not separate bits: CFB (3) contains the bit of CBC (2). Code
   must mask with EVP_CIPH_MODE and compare for equality, never test a mode with a bare AND. */
#define EVP_CIPH_ECB_MODE 0x1
#define EVP_CIPH_CBC_MODE 0x2
#define EVP_CIPH_CFB_MODE 0x3
#define EVP_CIPH_OFB_MODE 0x4
#define EVP_CIPH_CTR_MODE 0x5
#define EVP_CIPH_GCM_MODE 0x6
#define EVP_CIPH_CCM_MODE 0x7
/* The low three bits were used up by 0 to 7, so further modes also use bit 16. With the low bits
   alone XTS (0x10001) would read as ECB (1), key wrap as CBC and OCB as CFB. */
#define EVP_CIPH_XTS_MODE 0x10001
#define EVP_CIPH_WRAP_MODE 0x10002
#define EVP_CIPH_OCB_MODE 0x10003
/* Mask of the mode field: bits 0 to 2 and 16 to 19. A flags word 0x110012 (key wrap, custom IV,
   custom cipher) masks to 0x10002, EVP_CIPH_WRAP_MODE. */
#define EVP_CIPH_MODE 0xF0007

/* The property flags from here on use bits 3 to 13 and 20 to 21, all outside EVP_CIPH_MODE, so
   they can be ORed with a mode. A new flag must keep clear of bits 0 to 2 and 16 to 19. */
#define EVP_CIPH_VARIABLE_LENGTH 0x8
/* The record's own init function deals with the IV, and the generic init leaves it alone. */
#define EVP_CIPH_CUSTOM_IV 0x10
/* Has the record's init function called even when no key is given, which a cipher needs if an IV
   may arrive on its own, as in GCM. */
#define EVP_CIPH_ALWAYS_CALL_INIT 0x20
/* The record wants EVP_CTRL_INIT when a context is set up, so that its state has defaults before
   any other control arrives. */
#define EVP_CIPH_CTRL_INIT 0x40
/* Key length changes go to the record as EVP_CTRL_SET_KEY_LENGTH instead of simply being stored in
   the context. */
#define EVP_CIPH_CUSTOM_KEY_LENGTH 0x80
#define EVP_CIPH_NO_PADDING 0x100
#define EVP_CIPH_RAND_KEY 0x200
/* The record gets EVP_CTRL_COPY when a context is copied. State that holds pointers into itself or
   to other memory needs this, because a plain byte copy would leave both contexts sharing it. */
#define EVP_CIPH_CUSTOM_COPY 0x400
#define EVP_CIPH_CUSTOM_IV_LENGTH 0x800
/* Chooses the default handling of the ASN.1 parameters, the IV as an OCTET STRING, so the record
   needs no handlers of its own. */
#define EVP_CIPH_FLAG_DEFAULT_ASN1 0x1000
/* Lengths given to the cipher count bits instead of bytes, which matters for 1-bit CFB. */
#define EVP_CIPH_FLAG_LENGTH_BITS 0x2000
/* The record's data function does its own buffering and finishing. Its result is then a byte
   count, or negative on failure, instead of the 1 or 0 of ordinary records. */
#define EVP_CIPH_FLAG_CUSTOM_CIPHER 0x100000
#define EVP_CIPH_FLAG_AEAD_CIPHER 0x200000

/* Key-wrap records are refused with EVP_R_WRAP_MODE_NOT_ALLOWED unless this flag is put on the
   context, by EVP_CIPHER_CTX_set_flags, before the Init call. Callers must thus opt in to a mode
   whose output size differs from that of ordinary ciphers. */
#define EVP_CIPHER_CTX_FLAG_WRAP_ALLOW 0x1

/* Commands for EVP_CIPHER_CTX_ctrl, which travel in its type argument, with arg and ptr depending
   on the command. The values are hexadecimal and jump from 0x9 to 0x10, that is from 9 to 16. */
#define EVP_CTRL_INIT 0x0
#define EVP_CTRL_SET_KEY_LENGTH 0x1
#define EVP_CTRL_GET_RC2_KEY_BITS 0x2
#define EVP_CTRL_SET_RC2_KEY_BITS 0x3
#define EVP_CTRL_GET_RC5_ROUNDS 0x4
#define EVP_CTRL_SET_RC5_ROUNDS 0x5
#define EVP_CTRL_RAND_KEY 0x6
#define EVP_CTRL_PBE_PRF_NID 0x7
#define EVP_CTRL_COPY 0x8
/* Sets the nonce length in arg. It belongs after the cipher is chosen and before the nonce is
   supplied, because the nonce is read with the length in force at that moment. */
#define EVP_CTRL_AEAD_SET_IVLEN 0x9
/* Reads the tag, arg bytes into ptr, and so makes sense only after the encrypting Final has
   completed it. */
#define EVP_CTRL_AEAD_GET_TAG 0x10
/* Supplies the expected tag when decrypting; it must be there before the decrypting Final in GCM,
   and before the data in CCM. In CCM encryption it also sets the tag length, with ptr NULL. */
#define EVP_CTRL_AEAD_SET_TAG 0x11
#define EVP_CTRL_AEAD_SET_IV_FIXED 0x12
#define EVP_CTRL_GCM_IV_GEN 0x13
/* L is the size in bytes of CCM's length field and fixes the nonce at 15 - L bytes: L = 3 gives a
   12-byte nonce and messages below 2^24 bytes. */
#define EVP_CTRL_CCM_SET_L 0x14
#define EVP_CTRL_CCM_SET_MSGLEN 0x15
/* Passes the 13 bytes that a TLS record authenticates besides its content: an 8-byte sequence
   number, 1 of type, 2 of version and 2 of length. */
#define EVP_CTRL_AEAD_TLS1_AAD 0x16
#define EVP_CTRL_AEAD_SET_MAC_KEY 0x17
#define EVP_CTRL_GCM_SET_IV_INV 0x18
#define EVP_CTRL_GET_IVLEN 0x25
/* The GCM and CCM names are the same numbers as the AEAD ones, so one call works for either mode.
   A switch cannot list two of the equal names, as that would be a duplicate case. */
#define EVP_CTRL_GCM_SET_IVLEN EVP_CTRL_AEAD_SET_IVLEN
#define EVP_CTRL_GCM_GET_TAG EVP_CTRL_AEAD_GET_TAG
#define EVP_CTRL_GCM_SET_TAG EVP_CTRL_AEAD_SET_TAG
#define EVP_CTRL_GCM_SET_IV_FIXED EVP_CTRL_AEAD_SET_IV_FIXED
#define EVP_CTRL_CCM_SET_IVLEN EVP_CTRL_AEAD_SET_IVLEN
#define EVP_CTRL_CCM_GET_TAG EVP_CTRL_AEAD_GET_TAG
#define EVP_CTRL_CCM_SET_TAG EVP_CTRL_AEAD_SET_TAG
#define EVP_CTRL_CCM_SET_IV_FIXED EVP_CTRL_AEAD_SET_IV_FIXED

/* The context goes through Init, any number of Updates and one Final. The same one can then be
   used again through another Init or EVP_CIPHER_CTX_reset, and is released by EVP_CIPHER_CTX_free. */
EVP_CIPHER_CTX* EVP_CIPHER_CTX_new(void);
int EVP_CIPHER_CTX_reset(EVP_CIPHER_CTX* ctx);
void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* ctx);
/* enc is 1 to encrypt, 0 to decrypt and -1 to keep the present direction. NULL arguments leave
   their part unchanged, so setup can be split: first the cipher, then controls such as the nonce
   length, then key and IV. */
int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl,
                      const unsigned char* key, const unsigned char* iv, int enc);
/* EVP_CipherInit_ex with the direction fixed to encryption; the split setup with NULL arguments
   works here too. */
int EVP_EncryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl,
                       const unsigned char* key, const unsigned char* iv);
int EVP_DecryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl,
                       const unsigned char* key, const unsigned char* iv);
/* Resets the context before setting it up when a cipher is given, so padding and length settings
   made earlier do not survive. The _ex forms keep the context. */
int EVP_CipherInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const unsigned char* key,
                   const unsigned char* iv, int enc);
int EVP_EncryptInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const unsigned char* key,
                    const unsigned char* iv);
int EVP_DecryptInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const unsigned char* key,
                    const unsigned char* iv);
/* Writes whole blocks and keeps the rest for later, so out needs room for inl + block size - 1
   bytes. With 15 bytes held and 17 new ones a 16-byte block cipher writes 32. For the AEAD modes a
   NULL out marks the input as additional authenticated data. */
int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in,
                      int inl);
/* With padding on, the last complete block is held back, since it may be the padding: 32 bytes in
   yield 16 out, and the rest comes from Final. out should therefore have room for inl plus one
   block. */
int EVP_DecryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in,
                      int inl);
int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in,
                     int inl);
/* Adds the padding and writes the last block. There are always 1 to block-size padding bytes: for
   a 16-byte block, 20 bytes of text get 12 and become 32, and 16 bytes get a full 16 and also
   become 32. With padding off, leftover bytes are an error. */
int EVP_EncryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl);
int EVP_EncryptFinal(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl);
/* Checks the padding, or the tag in the AEAD modes. The result must be tested: on failure the
   plaintext that earlier Updates delivered has to be thrown away, because in GCM it comes out
   before the tag is checked. */
int EVP_DecryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl);
int EVP_DecryptFinal(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl);
int EVP_CipherFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl);
int EVP_CipherFinal(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl);
/* The record's data function, with no buffering, padding or checks. */
int EVP_Cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
               unsigned int inl);
int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr);
/* For ciphers with variable key length. It goes between choosing the cipher and giving the key,
   since the key pointer carries no length and the context's length decides how many bytes are
   read. */
int EVP_CIPHER_CTX_set_key_length(EVP_CIPHER_CTX* ctx, int keylen);
/* pad 0 turns the padding off, after which the total data must be a multiple of the block size.
   Call it after the Init that names the cipher, because choosing a cipher clears the setting. */
int EVP_CIPHER_CTX_set_padding(EVP_CIPHER_CTX* ctx, int pad);
/* Fills key with as many random bytes as the context's key length. A record with EVP_CIPH_RAND_KEY
   makes its own key, as DES does to set the parity bits. */
int EVP_CIPHER_CTX_rand_key(EVP_CIPHER_CTX* ctx, unsigned char* key);
/* Copies a context in mid-stream, cipher state included; records with EVP_CIPH_CUSTOM_COPY take
   part through EVP_CTRL_COPY. */
int EVP_CIPHER_CTX_copy(EVP_CIPHER_CTX* out, const EVP_CIPHER_CTX* in);
int EVP_CIPHER_CTX_iv_length(const EVP_CIPHER_CTX* ctx);

/* Registers a record under the short and the long name of its NID. */
int EVP_add_cipher(const EVP_CIPHER* cipher);
int EVP_add_digest(const EVP_MD* digest);

/* The macro takes the existing name first, while OBJ_NAME_add gets the alias first and the name as
   its data. What is stored is thus a name and not a record, and OBJ_NAME_ALIAS marks it so that a
   lookup goes on to that name. */
#define EVP_add_cipher_alias(n, alias) \
  OBJ_NAME_add((alias), OBJ_NAME_TYPE_CIPHER_METH | OBJ_NAME_ALIAS, (n))
/* The same for digests. The type separates the two tables, so a cipher and a digest may share an
   alias. */
#define EVP_add_digest_alias(n, alias) \
  OBJ_NAME_add((alias), OBJ_NAME_TYPE_MD_METH | OBJ_NAME_ALIAS, (n))

/* ---- Record and context accessors ---- */

int EVP_CIPHER_nid(const EVP_CIPHER* cipher);
/* 1 for stream ciphers and for modes that work like them, such as CTR, CFB, OFB and GCM, even
   where the underlying block has 16 bytes. Padding then has nothing to do. */
int EVP_CIPHER_block_size(const EVP_CIPHER* cipher);
int EVP_CIPHER_key_length(const EVP_CIPHER* cipher);
/* 0 means that the cipher takes no IV, as in ECB mode. */
int EVP_CIPHER_iv_length(const EVP_CIPHER* cipher);
unsigned long EVP_CIPHER_flags(const EVP_CIPHER* cipher);
int EVP_CIPHER_impl_ctx_size(const EVP_CIPHER* cipher);
/* The result is an unsigned long to compare with one of the mode values; for an XTS record it is
   0x10001 and not 1. */
#define EVP_CIPHER_mode(c) (EVP_CIPHER_flags(c) & EVP_CIPH_MODE)
const EVP_CIPHER* EVP_CIPHER_CTX_cipher(const EVP_CIPHER_CTX* ctx);
int EVP_CIPHER_CTX_nid(const EVP_CIPHER_CTX* ctx);
int EVP_CIPHER_CTX_block_size(const EVP_CIPHER_CTX* ctx);
/* Can differ from EVP_CIPHER_key_length, which gives the record's default:
   EVP_CIPHER_CTX_set_key_length changes this one alone. Buffers for an actual key should go by the
   context. */
int EVP_CIPHER_CTX_key_length(const EVP_CIPHER_CTX* ctx);
int EVP_CIPHER_CTX_encrypting(const EVP_CIPHER_CTX* ctx);
/* The application's own pointer, separate from the cipher data below, which is the working state
   of the record's functions. */
void* EVP_CIPHER_CTX_get_app_data(const EVP_CIPHER_CTX* ctx);
void EVP_CIPHER_CTX_set_app_data(EVP_CIPHER_CTX* ctx, void* data);
void* EVP_CIPHER_CTX_get_cipher_data(const EVP_CIPHER_CTX* ctx);
/* Returns the previous state, which passes to the caller. */
void* EVP_CIPHER_CTX_set_cipher_data(EVP_CIPHER_CTX* ctx, void* cipher_data);
/* The IV as it was given at Init. EVP_CIPHER_CTX_iv is the working copy, which chaining modes
   overwrite as data goes through. */
const unsigned char* EVP_CIPHER_CTX_original_iv(const EVP_CIPHER_CTX* ctx);
const unsigned char* EVP_CIPHER_CTX_iv(const EVP_CIPHER_CTX* ctx);
/* Points into the context, so writing through it changes the next operation, and the pointer must
   not be used once the context is freed. */
unsigned char* EVP_CIPHER_CTX_iv_noconst(EVP_CIPHER_CTX* ctx);
unsigned char* EVP_CIPHER_CTX_buf_noconst(EVP_CIPHER_CTX* ctx);
/* Position inside the current keystream block for modes such as CFB, OFB and CTR: after 20 bytes
   with a 16-byte block it is 4. Data can thus be split at any byte without changing the output. */
int EVP_CIPHER_CTX_num(const EVP_CIPHER_CTX* ctx);
void EVP_CIPHER_CTX_set_num(EVP_CIPHER_CTX* ctx, int num);
void EVP_CIPHER_CTX_set_flags(EVP_CIPHER_CTX* ctx, int flags);
void EVP_CIPHER_CTX_clear_flags(EVP_CIPHER_CTX* ctx, int flags);
int EVP_CIPHER_CTX_test_flags(const EVP_CIPHER_CTX* ctx, int flags);
/* Expands to EVP_CIPHER_flags(EVP_CIPHER_CTX_cipher(c)) & EVP_CIPH_MODE, so the context needs a
   cipher before the mode is asked for. */
#define EVP_CIPHER_CTX_mode(c) EVP_CIPHER_mode(EVP_CIPHER_CTX_cipher(c))

int EVP_MD_type(const EVP_MD* md);
int EVP_MD_pkey_type(const EVP_MD* md);
/* An int, so that failure can be reported as a negative number. Test it before using it as a size,
   because converting -1 to size_t gives the largest value there is. */
int EVP_MD_size(const EVP_MD* md);
/* The input block of the compression function, not the result: 64 for SHA-256 against a result of
   32. HMAC needs it to pad its key. */
int EVP_MD_block_size(const EVP_MD* md);
unsigned long EVP_MD_flags(const EVP_MD* md);
const EVP_MD* EVP_MD_CTX_md(const EVP_MD_CTX* ctx);
EVP_PKEY_CTX* EVP_MD_CTX_pkey_ctx(const EVP_MD_CTX* ctx);
void* EVP_MD_CTX_md_data(const EVP_MD_CTX* ctx);
/* Reads as a function that takes ctx and returns a pointer to an update function. The returned
   function has the same parameters as EVP_DigestUpdate. */
int (*EVP_MD_CTX_update_fn(EVP_MD_CTX* ctx))(EVP_MD_CTX* ctx, const void* data, size_t count);
/* Replaces the update step in this context only and leaves the shared record as it is, which lets
   signing code route the data somewhere other than the digest. */
void EVP_MD_CTX_set_update_fn(EVP_MD_CTX* ctx,
                              int (*update)(EVP_MD_CTX* ctx, const void* data, size_t count));
void EVP_MD_CTX_set_flags(EVP_MD_CTX* ctx, int flags);
void EVP_MD_CTX_clear_flags(EVP_MD_CTX* ctx, int flags);
int EVP_MD_CTX_test_flags(const EVP_MD_CTX* ctx, int flags);
/* Attaches a public-key context that stays the caller's. */
void EVP_MD_CTX_set_pkey_ctx(EVP_MD_CTX* ctx, EVP_PKEY_CTX* pctx);
/* These go through EVP_MD_CTX_md, so the context must already have a digest. */
#define EVP_MD_CTX_size(e) EVP_MD_size(EVP_MD_CTX_md(e))
#define EVP_MD_CTX_block_size(e) EVP_MD_block_size(EVP_MD_CTX_md(e))
#define EVP_MD_CTX_type(e) EVP_MD_type(EVP_MD_CTX_md(e))

/* The identifier of a cipher's algorithm identifier, 0 for none. */
int EVP_CIPHER_type(const EVP_CIPHER* cipher);
/* Writes the cipher's parameters, typically the IV, into type for storing beside the ciphertext;
   EVP_CIPHER_asn1_to_param reads them back before decryption. Both need a context whose cipher is
   already set, since the record decides the format. */
int EVP_CIPHER_param_to_asn1(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type);
int EVP_CIPHER_asn1_to_param(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type);
/* The default parameter handlers: the IV as an OCTET STRING. */
int EVP_CIPHER_set_asn1_iv(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type);
/* Reads the IV back from the OCTET STRING. The stored length has to match the context's IV length. */
int EVP_CIPHER_get_asn1_iv(EVP_CIPHER_CTX* ctx, ASN1_TYPE* type);

/* ---- Application-built records ---- */

EVP_CIPHER* EVP_CIPHER_meth_new(int cipher_type, int block_size, int key_len);
/* Gives an independent record to adjust, which is the way to vary a built-in one, as those are
   shared and const. */
EVP_CIPHER* EVP_CIPHER_meth_dup(const EVP_CIPHER* cipher);
/* Must wait until no context uses the record any more, since contexts refer to it by pointer. */
void EVP_CIPHER_meth_free(EVP_CIPHER* cipher);
/* The setters from here on fill in what EVP_CIPHER_meth_new did not take. Block size and key
   length have no setter, so they stay as given there. */
int EVP_CIPHER_meth_set_iv_length(EVP_CIPHER* cipher, int iv_len);
int EVP_CIPHER_meth_set_flags(EVP_CIPHER* cipher, unsigned long flags);
/* Size of the state that each context gets for this cipher, reached by
   EVP_CIPHER_CTX_get_cipher_data. The callbacks must keep their data there and not in globals,
   because several contexts can use the record at once. */
int EVP_CIPHER_meth_set_impl_ctx_size(EVP_CIPHER* cipher, int ctx_size);
/* key and iv may each be NULL when the caller sets up in steps, so the callback has to check them
   before reading. */
int EVP_CIPHER_meth_set_init(EVP_CIPHER* cipher,
                             int (*init)(EVP_CIPHER_CTX* ctx, const unsigned char* key,
                                         const unsigned char* iv, int enc));
/* Gets whole blocks unless the record has EVP_CIPH_FLAG_CUSTOM_CIPHER, and returns 1 or 0. With
   that flag it sees the input as it comes, a NULL in stands for Final, and it returns the bytes
   written or a negative number. */
int EVP_CIPHER_meth_set_do_cipher(EVP_CIPHER* cipher,
                                  int (*do_cipher)(EVP_CIPHER_CTX* ctx, unsigned char* out,
                                                   const unsigned char* in, size_t inl));
/* For what the state points to, such as further allocations; the state block itself is the
   context's to release. */
int EVP_CIPHER_meth_set_cleanup(EVP_CIPHER* cipher, int (*cleanup)(EVP_CIPHER_CTX* ctx));
int EVP_CIPHER_meth_set_set_asn1_params(EVP_CIPHER* cipher,
                                        int (*set_asn1_parameters)(EVP_CIPHER_CTX* ctx,
                                                                   ASN1_TYPE* type));
int EVP_CIPHER_meth_set_get_asn1_params(EVP_CIPHER* cipher,
                                        int (*get_asn1_parameters)(EVP_CIPHER_CTX* ctx,
                                                                   ASN1_TYPE* type));
/* Receives the EVP_CTRL_ commands. It should answer -1 for a command it does not know, which the
   caller can tell from a 0 for failure. */
int EVP_CIPHER_meth_set_ctrl(EVP_CIPHER* cipher,
                             int (*ctrl)(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr));
/* Each getter returns a function pointer in the form its setter takes. They let a replacement
   callback fetch the earlier one from a record and call on to it. */
int (*EVP_CIPHER_meth_get_init(const EVP_CIPHER* cipher))(EVP_CIPHER_CTX* ctx,
                                                          const unsigned char* key,
                                                          const unsigned char* iv, int enc);
int (*EVP_CIPHER_meth_get_do_cipher(const EVP_CIPHER* cipher))(EVP_CIPHER_CTX* ctx,
                                                               unsigned char* out,
                                                               const unsigned char* in,
                                                               size_t inl);
int (*EVP_CIPHER_meth_get_cleanup(const EVP_CIPHER* cipher))(EVP_CIPHER_CTX* ctx);
int (*EVP_CIPHER_meth_get_set_asn1_params(const EVP_CIPHER* cipher))(EVP_CIPHER_CTX* ctx,
                                                                     ASN1_TYPE* type);
int (*EVP_CIPHER_meth_get_get_asn1_params(const EVP_CIPHER* cipher))(EVP_CIPHER_CTX* ctx,
                                                                     ASN1_TYPE* type);
int (*EVP_CIPHER_meth_get_ctrl(const EVP_CIPHER* cipher))(EVP_CIPHER_CTX* ctx, int type, int arg,
                                                          void* ptr);

/* Takes only the two identifiers, unlike the cipher form, so the result size, block size and state
   size must be set before the record is used. */
EVP_MD* EVP_MD_meth_new(int md_type, int pkey_type);
EVP_MD* EVP_MD_meth_dup(const EVP_MD* md);
void EVP_MD_meth_free(EVP_MD* md);
int EVP_MD_meth_set_input_blocksize(EVP_MD* md, int blocksize);
/* Number of bytes that the final callback writes. Callers size their buffers by it, so a value
   that is too small leads to writing past their end. */
int EVP_MD_meth_set_result_size(EVP_MD* md, int resultsize);
/* Bytes of state per context, handed out by EVP_MD_CTX_md_data. */
int EVP_MD_meth_set_app_datasize(EVP_MD* md, int datasize);
int EVP_MD_meth_set_flags(EVP_MD* md, unsigned long flags);
int EVP_MD_meth_set_init(EVP_MD* md, int (*init)(EVP_MD_CTX* ctx));
int EVP_MD_meth_set_update(EVP_MD* md,
                           int (*update)(EVP_MD_CTX* ctx, const void* data, size_t count));
int EVP_MD_meth_set_final(EVP_MD* md, int (*final)(EVP_MD_CTX* ctx, unsigned char* md));
/* Called after the state has been copied byte by byte, to duplicate what the state points to.
   Without it, a state that owns memory would be released twice. */
int EVP_MD_meth_set_copy(EVP_MD* md, int (*copy)(EVP_MD_CTX* to, const EVP_MD_CTX* from));
int EVP_MD_meth_set_cleanup(EVP_MD* md, int (*cleanup)(EVP_MD_CTX* ctx));
int EVP_MD_meth_set_ctrl(EVP_MD* md, int (*ctrl)(EVP_MD_CTX* ctx, int cmd, int p1, void* p2));
int EVP_MD_meth_get_input_blocksize(const EVP_MD* md);
int EVP_MD_meth_get_result_size(const EVP_MD* md);
int EVP_MD_meth_get_app_datasize(const EVP_MD* md);
unsigned long EVP_MD_meth_get_flags(const EVP_MD* md);
int (*EVP_MD_meth_get_init(const EVP_MD* md))(EVP_MD_CTX* ctx);
int (*EVP_MD_meth_get_update(const EVP_MD* md))(EVP_MD_CTX* ctx, const void* data, size_t count);
int (*EVP_MD_meth_get_final(const EVP_MD* md))(EVP_MD_CTX* ctx, unsigned char* md);
int (*EVP_MD_meth_get_copy(const EVP_MD* md))(EVP_MD_CTX* to, const EVP_MD_CTX* from);
int (*EVP_MD_meth_get_cleanup(const EVP_MD* md))(EVP_MD_CTX* ctx);
int (*EVP_MD_meth_get_ctrl(const EVP_MD* md))(EVP_MD_CTX* ctx, int cmd, int p1, void* p2);

/* ---- Names ---- */

const EVP_CIPHER* EVP_get_cipherbyname(const char* name);
const EVP_MD* EVP_get_digestbyname(const char* name);
/* Goes by way of the short name: the identifier becomes its name and the name is looked up. A
   record is found only if it is registered under that name, even when the identifier itself is
   known. */
#define EVP_get_cipherbynid(a) EVP_get_cipherbyname(OBJ_nid2sn(a))
#define EVP_get_digestbynid(a) EVP_get_digestbyname(OBJ_nid2sn(a))
#define EVP_get_cipherbyobj(a) EVP_get_cipherbynid(OBJ_obj2nid(a))
/* Expands in steps to EVP_get_digestbyname(OBJ_nid2sn(OBJ_obj2nid(a))), from the ASN.1 object to
   the identifier, the name and then the record. */
#define EVP_get_digestbyobj(a) EVP_get_digestbynid(OBJ_obj2nid(a))
/* fn gets (record, name, none, arg) for a name and (none, alias, the name
 * it stands for, arg) for an alias. */
void EVP_CIPHER_do_all(void (*fn)(const EVP_CIPHER* ciph, const char* from, const char* to,
                                  void* x),
                       void* arg);
/* Visits the entries in the order of their names, where the plain form makes no promise about
   order. The callback must accept a NULL record, which is what aliases bring. */
void EVP_CIPHER_do_all_sorted(void (*fn)(const EVP_CIPHER* ciph, const char* from,
                                         const char* to, void* x),
                              void* arg);
void EVP_MD_do_all(void (*fn)(const EVP_MD* md, const char* from, const char* to, void* x),
                   void* arg);
void EVP_MD_do_all_sorted(void (*fn)(const EVP_MD* md, const char* from, const char* to, void* x),
                          void* arg);

/* AES records of the classic modes. */
const EVP_CIPHER* EVP_aes_128_ecb(void);
const EVP_CIPHER* EVP_aes_192_ecb(void);
const EVP_CIPHER* EVP_aes_256_ecb(void);
const EVP_CIPHER* EVP_aes_128_cbc(void);
const EVP_CIPHER* EVP_aes_192_cbc(void);
const EVP_CIPHER* EVP_aes_256_cbc(void);
const EVP_CIPHER* EVP_aes_128_ofb(void);
const EVP_CIPHER* EVP_aes_192_ofb(void);
const EVP_CIPHER* EVP_aes_256_ofb(void);
/* Feeds back the full 128-bit block. The cfb1 and cfb8 records feed back 1 and 8 bits and call the
   block cipher for each of these units, so they are slower and their output is not interchangeable
   with this one. */
const EVP_CIPHER* EVP_aes_128_cfb(void);
const EVP_CIPHER* EVP_aes_192_cfb(void);
const EVP_CIPHER* EVP_aes_256_cfb(void);
const EVP_CIPHER* EVP_aes_128_cfb1(void);
const EVP_CIPHER* EVP_aes_192_cfb1(void);
const EVP_CIPHER* EVP_aes_256_cfb1(void);
const EVP_CIPHER* EVP_aes_128_cfb8(void);
const EVP_CIPHER* EVP_aes_192_cfb8(void);
const EVP_CIPHER* EVP_aes_256_cfb8(void);
/* The 16-byte IV is the whole first counter block, counted up as a big-endian number. A key must
   not meet the same counter value twice, or the two texts share keystream. */
const EVP_CIPHER* EVP_aes_128_ctr(void);
const EVP_CIPHER* EVP_aes_192_ctr(void);
const EVP_CIPHER* EVP_aes_256_ctr(void);
/* AES records of the authenticated, tweakable and key-wrap modes. */
const EVP_CIPHER* EVP_aes_128_gcm(void);
/* The GCM records take a 12-byte nonce by default and give a tag of up to 16 bytes. The tag is not
   part of the ciphertext output and moves through the EVP_CTRL_AEAD_GET_TAG and
   EVP_CTRL_AEAD_SET_TAG controls. */
const EVP_CIPHER* EVP_aes_192_gcm(void);
const EVP_CIPHER* EVP_aes_256_gcm(void);
const EVP_CIPHER* EVP_aes_128_ccm(void);
/* CCM puts the message length into its first block, so the total must be announced before any
   additional data, and the message has to pass in a single Update. */
const EVP_CIPHER* EVP_aes_192_ccm(void);
const EVP_CIPHER* EVP_aes_256_ccm(void);
const EVP_CIPHER* EVP_aes_128_ocb(void);
const EVP_CIPHER* EVP_aes_192_ocb(void);
const EVP_CIPHER* EVP_aes_256_ocb(void);
/* RFC 3394 wrap: the input is a multiple of 8 bytes and the output 8 longer, so a 32-byte key
   becomes 40 bytes. The context needs EVP_CIPHER_CTX_FLAG_WRAP_ALLOW. */
const EVP_CIPHER* EVP_aes_128_wrap(void);
const EVP_CIPHER* EVP_aes_192_wrap(void);
const EVP_CIPHER* EVP_aes_256_wrap(void);
/* The RFC 5649 variant pads to a multiple of 8 first and so accepts any length: 20 bytes are
   padded to 24 and wrapped to 32. */
const EVP_CIPHER* EVP_aes_128_wrap_pad(void);
const EVP_CIPHER* EVP_aes_192_wrap_pad(void);
const EVP_CIPHER* EVP_aes_256_wrap_pad(void);
/* XTS takes two AES keys in one buffer, so the key is 32 bytes here and 64 for the 256 form. The
   halves must differ; EVP_R_XTS_DUPLICATED_KEYS is the reason for equal ones. The 16-byte IV is
   the tweak, usually a sector number. */
const EVP_CIPHER* EVP_aes_128_xts(void);
const EVP_CIPHER* EVP_aes_256_xts(void);
/* The stitched AES-CBC-HMAC ciphers: no record on this platform (NULL). */
const EVP_CIPHER* EVP_aes_128_cbc_hmac_sha1(void);
/* As these may return NULL, a caller must test the result and fall back to separate cipher and
   HMAC calls. */
const EVP_CIPHER* EVP_aes_256_cbc_hmac_sha1(void);
const EVP_CIPHER* EVP_aes_128_cbc_hmac_sha256(void);
const EVP_CIPHER* EVP_aes_256_cbc_hmac_sha256(void);
/* The ChaCha20 stream and the ChaCha20-Poly1305 AEAD. */
const EVP_CIPHER* EVP_chacha20(void);
/* Takes a 32-byte key and a 12-byte nonce and makes a 16-byte tag. The plain EVP_chacha20 has a
   16-byte IV instead, a 4-byte little-endian block counter followed by the 12-byte nonce. */
const EVP_CIPHER* EVP_chacha20_poly1305(void);

/* DES, triple-DES (EVP_des_ede and EVP_des_ede3 are the ECB records) and DESX records, and the RFC 3217 triple-DES key wrap. */
const EVP_CIPHER* EVP_des_ecb(void);
const EVP_CIPHER* EVP_des_cbc(void);
const EVP_CIPHER* EVP_des_cfb(void);
const EVP_CIPHER* EVP_des_cfb1(void);
const EVP_CIPHER* EVP_des_cfb8(void);
const EVP_CIPHER* EVP_des_ofb(void);
/* Two-key triple DES with a 16-byte key: encrypt with the first half, decrypt with the second,
   encrypt with the first again. The ede3 records take 24 bytes for three separate keys. With equal
   keys either one reduces to single DES. */
const EVP_CIPHER* EVP_des_ede(void);
const EVP_CIPHER* EVP_des_ede_ecb(void);
const EVP_CIPHER* EVP_des_ede_cbc(void);
const EVP_CIPHER* EVP_des_ede_cfb(void);
const EVP_CIPHER* EVP_des_ede_ofb(void);
const EVP_CIPHER* EVP_des_ede3(void);
const EVP_CIPHER* EVP_des_ede3_ecb(void);
const EVP_CIPHER* EVP_des_ede3_cbc(void);
const EVP_CIPHER* EVP_des_ede3_cfb(void);
const EVP_CIPHER* EVP_des_ede3_cfb1(void);
const EVP_CIPHER* EVP_des_ede3_cfb8(void);
const EVP_CIPHER* EVP_des_ede3_ofb(void);
/* Adds an 8-byte IV and an 8-byte checksum, so a 24-byte key wraps to 40 bytes. It falls under the
   same opt-in flag as the AES wraps. */
const EVP_CIPHER* EVP_des_ede3_wrap(void);
/* Single DES with whitening: 24 key bytes, of which 8 are the DES key and twice 8 are XORed in
   before and after the cipher. */
const EVP_CIPHER* EVP_desx_cbc(void);
/* Camellia, ARIA (with GCM and CCM), Blowfish and CAST-128 records. */
const EVP_CIPHER* EVP_camellia_128_ecb(void);
/* Camellia has the block and key sizes of AES, so buffer and IV rules carry over: 16-byte blocks
   and IVs and keys of 16, 24 or 32 bytes. */
const EVP_CIPHER* EVP_camellia_128_cbc(void);
const EVP_CIPHER* EVP_camellia_128_cfb(void);
const EVP_CIPHER* EVP_camellia_128_cfb1(void);
const EVP_CIPHER* EVP_camellia_128_cfb8(void);
const EVP_CIPHER* EVP_camellia_128_ofb(void);
const EVP_CIPHER* EVP_camellia_128_ctr(void);
const EVP_CIPHER* EVP_camellia_192_ecb(void);
const EVP_CIPHER* EVP_camellia_192_cbc(void);
const EVP_CIPHER* EVP_camellia_192_cfb(void);
const EVP_CIPHER* EVP_camellia_192_cfb1(void);
const EVP_CIPHER* EVP_camellia_192_cfb8(void);
const EVP_CIPHER* EVP_camellia_192_ofb(void);
const EVP_CIPHER* EVP_camellia_192_ctr(void);
const EVP_CIPHER* EVP_camellia_256_ecb(void);
const EVP_CIPHER* EVP_camellia_256_cbc(void);
const EVP_CIPHER* EVP_camellia_256_cfb(void);
const EVP_CIPHER* EVP_camellia_256_cfb1(void);
const EVP_CIPHER* EVP_camellia_256_cfb8(void);
const EVP_CIPHER* EVP_camellia_256_ofb(void);
const EVP_CIPHER* EVP_camellia_256_ctr(void);
const EVP_CIPHER* EVP_aria_128_ecb(void);
const EVP_CIPHER* EVP_aria_128_cbc(void);
const EVP_CIPHER* EVP_aria_128_cfb(void);
const EVP_CIPHER* EVP_aria_128_cfb1(void);
const EVP_CIPHER* EVP_aria_128_cfb8(void);
const EVP_CIPHER* EVP_aria_128_ofb(void);
const EVP_CIPHER* EVP_aria_128_ctr(void);
/* The same controls and order of calls apply as for AES-GCM. */
const EVP_CIPHER* EVP_aria_128_gcm(void);
const EVP_CIPHER* EVP_aria_128_ccm(void);
const EVP_CIPHER* EVP_aria_192_ecb(void);
const EVP_CIPHER* EVP_aria_192_cbc(void);
const EVP_CIPHER* EVP_aria_192_cfb(void);
const EVP_CIPHER* EVP_aria_192_cfb1(void);
const EVP_CIPHER* EVP_aria_192_cfb8(void);
const EVP_CIPHER* EVP_aria_192_ofb(void);
const EVP_CIPHER* EVP_aria_192_ctr(void);
const EVP_CIPHER* EVP_aria_192_gcm(void);
const EVP_CIPHER* EVP_aria_192_ccm(void);
const EVP_CIPHER* EVP_aria_256_ecb(void);
const EVP_CIPHER* EVP_aria_256_cbc(void);
const EVP_CIPHER* EVP_aria_256_cfb(void);
const EVP_CIPHER* EVP_aria_256_cfb1(void);
const EVP_CIPHER* EVP_aria_256_cfb8(void);
const EVP_CIPHER* EVP_aria_256_ofb(void);
const EVP_CIPHER* EVP_aria_256_ctr(void);
const EVP_CIPHER* EVP_aria_256_gcm(void);
const EVP_CIPHER* EVP_aria_256_ccm(void);
/* Blowfish has 8-byte blocks and a variable key length, 16 bytes unless
   EVP_CIPHER_CTX_set_key_length changes it. Small blocks start to repeat after about 2^32 of them,
   so one key should not cover very large amounts of data. */
const EVP_CIPHER* EVP_bf_ecb(void);
const EVP_CIPHER* EVP_bf_cbc(void);
const EVP_CIPHER* EVP_bf_cfb(void);
const EVP_CIPHER* EVP_bf_ofb(void);
const EVP_CIPHER* EVP_cast5_ecb(void);
const EVP_CIPHER* EVP_cast5_cbc(void);
const EVP_CIPHER* EVP_cast5_cfb(void);
const EVP_CIPHER* EVP_cast5_ofb(void);
/* IDEA, RC2, RC4, RC4 with HMAC-MD5 (TLS), RC5-32, SEED, SM4 and null records. */
const EVP_CIPHER* EVP_idea_ecb(void);
const EVP_CIPHER* EVP_idea_cbc(void);
const EVP_CIPHER* EVP_idea_cfb(void);
const EVP_CIPHER* EVP_idea_ofb(void);
const EVP_CIPHER* EVP_rc2_ecb(void);
const EVP_CIPHER* EVP_rc2_cbc(void);
/* RC2 cut to 40 bits, a 5-byte key; the 64 form takes 8 bytes. RC2 also has an effective key
   strength apart from the key length, set by EVP_CTRL_SET_RC2_KEY_BITS, and both sides must agree
   on the two values. */
const EVP_CIPHER* EVP_rc2_40_cbc(void);
const EVP_CIPHER* EVP_rc2_64_cbc(void);
const EVP_CIPHER* EVP_rc2_cfb(void);
const EVP_CIPHER* EVP_rc2_ofb(void);
/* A stream cipher without an IV: each message under the same key would start the same keystream,
   so every stream needs a fresh key. */
const EVP_CIPHER* EVP_rc4(void);
const EVP_CIPHER* EVP_rc4_40(void);
const EVP_CIPHER* EVP_rc4_hmac_md5(void);
/* The number of rounds is adjustable through EVP_CTRL_SET_RC5_ROUNDS, and the decrypting side must
   set the same number. */
const EVP_CIPHER* EVP_rc5_ecb(void);
const EVP_CIPHER* EVP_rc5_cbc(void);
const EVP_CIPHER* EVP_rc5_cfb(void);
const EVP_CIPHER* EVP_rc5_ofb(void);
const EVP_CIPHER* EVP_seed_ecb(void);
const EVP_CIPHER* EVP_seed_cbc(void);
const EVP_CIPHER* EVP_seed_cfb(void);
const EVP_CIPHER* EVP_seed_ofb(void);
const EVP_CIPHER* EVP_sm4_ecb(void);
const EVP_CIPHER* EVP_sm4_cbc(void);
const EVP_CIPHER* EVP_sm4_cfb(void);
const EVP_CIPHER* EVP_sm4_ofb(void);
const EVP_CIPHER* EVP_sm4_ctr(void);
/* Copies input to output unchanged. It lets code that expects a cipher run without encryption and
   gives no protection at all. */
const EVP_CIPHER* EVP_enc_null(void);

/* The configuration module "alg_section". */
void EVP_add_alg_module(void);

/* ---- Pass phrases, base64, filter BIOs and envelopes ---- */

/* The default prompt of the pass-phrase readers (at most 79 characters). */
void EVP_set_pw_prompt(const char* prompt);
char* EVP_get_pw_prompt(void);
/* A non-zero verify asks for the phrase twice and compares the entries, which suits choosing a new
   phrase; use 0 when opening something that exists. */
int EVP_read_pw_string(char* buf, int length, const char* prompt, int verify);
int EVP_read_pw_string_min(char* buf, int minlen, int maxlen, const char* prompt, int verify);
/* Hashes the previous digest, the data and the 8-byte salt, count times over, and repeats until
   key and IV are filled. AES-256-CBC needs 32 + 16 = 48 bytes: three rounds of MD5, or two of
   SHA-256 with 16 bytes left unused. Returns the key length. */
int EVP_BytesToKey(const EVP_CIPHER* type, const EVP_MD* md, const unsigned char* salt,
                   const unsigned char* data, int datal, int count, unsigned char* key, unsigned char* iv);

typedef struct evp_Encode_Ctx_st EVP_ENCODE_CTX;
EVP_ENCODE_CTX* EVP_ENCODE_CTX_new(void);
void EVP_ENCODE_CTX_free(EVP_ENCODE_CTX* ctx);
int EVP_ENCODE_CTX_copy(EVP_ENCODE_CTX* dctx, EVP_ENCODE_CTX* sctx);
/* Number of input bytes waiting in the context for a full line or group. */
int EVP_ENCODE_CTX_num(EVP_ENCODE_CTX* ctx);
void EVP_EncodeInit(EVP_ENCODE_CTX* ctx);
/* Encodes lines of 48 input bytes as 64 characters and a newline, keeping the remainder. From 100
   bytes it writes two lines, 130 characters, and holds 4 bytes, for which EVP_EncodeFinal writes 8
   characters and a newline. A terminating zero follows the text and needs room as well. */
int EVP_EncodeUpdate(EVP_ENCODE_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl);
void EVP_EncodeFinal(EVP_ENCODE_CTX* ctx, unsigned char* out, int* outl);
/* Encodes in one go without newlines and returns the length without the terminating zero. Each
   started group of 3 bytes gives 4 characters: n = 4 returns 8 and needs 9 bytes of room. */
int EVP_EncodeBlock(unsigned char* t, const unsigned char* f, int n);
void EVP_DecodeInit(EVP_ENCODE_CTX* ctx);
/* Returns -1 on bad input, 0 when the end of the data was recognised and 1 when more may follow,
   so 0 is no failure here. */
int EVP_DecodeUpdate(EVP_ENCODE_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl);
int EVP_DecodeFinal(EVP_ENCODE_CTX* ctx, unsigned char* out, int* outl);
/* The count returned includes the bytes that stand for '=' padding: "TQ==" holds one byte, yet the
   result is 3. The caller has to subtract the padding itself. */
int EVP_DecodeBlock(unsigned char* t, const unsigned char* f, int n);

/* The methods are filters: a BIO made from one is pushed on top of another and transforms what
   passes. Writers must flush the chain, or the last base64 group or cipher block never reaches the
   BIO below. */
const BIO_METHOD* BIO_f_md(void);
const BIO_METHOD* BIO_f_base64(void);
const BIO_METHOD* BIO_f_cipher(void);
const BIO_METHOD* BIO_f_reliable(void);
/* k and i are the key and the IV, enc is 1 to encrypt and 0 to decrypt. Call it before data goes
   through the filter. */
int BIO_set_cipher(BIO* b, const EVP_CIPHER* c, const unsigned char* k, const unsigned char* i, int enc);

/* The base64 filter reads and writes base64 without line structure. */
#define BIO_FLAGS_BASE64_NO_NL 0x100
/* Command numbers for BIO_ctrl; the macros below wrap them, so callers seldom use them directly. */
#define BIO_C_SET_MD 111
#define BIO_C_GET_MD 112
#define BIO_C_GET_CIPHER_STATUS 113
#define BIO_C_GET_MD_CTX 120
#define BIO_C_GET_CIPHER_CTX 129
#define BIO_C_SET_MD_CTX 148
/* Passes the record itself, while BIO_get_md passes the address of a pointer to be filled. The
   cast to char* hides the difference from the compiler, so a missing & is not reported. */
#define BIO_set_md(b, md) BIO_ctrl(b, BIO_C_SET_MD, 0, (char*)(md))
#define BIO_get_md(b, mdp) BIO_ctrl(b, BIO_C_GET_MD, 0, (char*)(mdp))
#define BIO_get_md_ctx(b, mdcp) BIO_ctrl(b, BIO_C_GET_MD_CTX, 0, (char*)(mdcp))
#define BIO_set_md_ctx(b, mdcp) BIO_ctrl(b, BIO_C_SET_MD_CTX, 0, (char*)(mdcp))
/* To be asked after the last read: a read that ends looks the same whether the final block was
   good or not, and only this status tells a failed decryption apart. */
#define BIO_get_cipher_status(b) BIO_ctrl(b, BIO_C_GET_CIPHER_STATUS, 0, NULL)
#define BIO_get_cipher_ctx(b, c_pp) BIO_ctrl(b, BIO_C_GET_CIPHER_CTX, 0, (char*)(c_pp))

/* Envelopes: a random key sent under each recipient's RSA key. */
int EVP_PKEY_encrypt_old(unsigned char* enc_key, const unsigned char* key, int key_len, EVP_PKEY* pub_key);
/* dec_key needs as many bytes as the RSA modulus has, not just the length of the expected key. */
int EVP_PKEY_decrypt_old(unsigned char* dec_key, const unsigned char* enc_key, int enc_key_len,
                         EVP_PKEY* private_key);
/* Makes one random key and encrypts it for each of the npubk recipients. ek holds npubk buffers of
   at least EVP_PKEY_size bytes for the matching key, and ekl receives the lengths used. iv is an
   output, to be sent along with the encrypted keys. */
int EVP_SealInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* type, unsigned char** ek, int* ekl, unsigned char* iv,
                 EVP_PKEY** pubk, int npubk);
int EVP_SealFinal(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl);
/* The receiving side: recovers the random key with the private key and starts decryption with the
   IV from the sender. */
int EVP_OpenInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* type, const unsigned char* ek, int ekl,
                 const unsigned char* iv, EVP_PKEY* priv);
int EVP_OpenFinal(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl);
/* Once the key is set up, the data part is ordinary symmetric encryption, so these are only other
   names for the Update calls. */
#define EVP_SealUpdate(a, b, c, d, e) EVP_EncryptUpdate(a, b, c, d, e)
#define EVP_OpenUpdate(a, b, c, d, e) EVP_DecryptUpdate(a, b, c, d, e)

/* ---- Public-key objects, key-encoding and key-method records ---- */

typedef struct evp_pkey_method_st EVP_PKEY_METHOD;
/* The records hold the functions of a key type in two parts: this one for storing, printing and
   comparing keys, EVP_PKEY_METHOD for operations such as signing and deriving. A full new key type
   needs both. */
typedef struct evp_pkey_asn1_method_st EVP_PKEY_ASN1_METHOD;
typedef struct X509_pubkey_st X509_PUBKEY;
typedef struct pkcs8_priv_key_info_st PKCS8_PRIV_KEY_INFO;
typedef struct x509_sig_info_st X509_SIG_INFO;

#define EVP_PKEY_NONE 0
/* Key types are object identifiers (NIDs), so the numbers are scattered and cannot serve as array
   indexes. Some types have several: 19 stands for RSA as 6 does, and 66, 67, 70 and 113 for DSA as
   116 does. EVP_PKEY_type maps such an alias to its base type. */
#define EVP_PKEY_RSA 6
#define EVP_PKEY_RSA2 19
#define EVP_PKEY_DH 28
#define EVP_PKEY_DSA2 66
#define EVP_PKEY_DSA1 67
#define EVP_PKEY_DSA4 70
#define EVP_PKEY_DSA3 113
#define EVP_PKEY_DSA 116
#define EVP_PKEY_EC 408
#define EVP_PKEY_HMAC 855
#define EVP_PKEY_CMAC 894
#define EVP_PKEY_RSA_PSS 912
#define EVP_PKEY_DHX 920
#define EVP_PKEY_SCRYPT 973
#define EVP_PKEY_TLS1_PRF 1021
#define EVP_PKEY_X25519 1034
#define EVP_PKEY_X448 1035
#define EVP_PKEY_HKDF 1036
#define EVP_PKEY_POLY1305 1061
#define EVP_PKEY_SIPHASH 1062
#define EVP_PKEY_ED25519 1087
#define EVP_PKEY_ED448 1088
#define EVP_PKEY_SM2 1172

/* An alias record has no functions of its own and only leads to the base type. ASN1_PKEY_DYNAMIC
   marks a record made at run time, the only kind that may be freed. */
#define ASN1_PKEY_ALIAS 0x1
#define ASN1_PKEY_DYNAMIC 0x2
#define ASN1_PKEY_SIGPARAM_NULL 0x4

/* Operations for the pkey_ctrl callback given to EVP_PKEY_asn1_set_ctrl. They let the PKCS#7, CMS
   and TLS code ask a key type for its details without knowing the type. */
#define ASN1_PKEY_CTRL_PKCS7_SIGN 0x1
#define ASN1_PKEY_CTRL_PKCS7_ENCRYPT 0x2
#define ASN1_PKEY_CTRL_DEFAULT_MD_NID 0x3
#define ASN1_PKEY_CTRL_CMS_SIGN 0x5
#define ASN1_PKEY_CTRL_CMS_ENVELOPE 0x7
#define ASN1_PKEY_CTRL_CMS_RI_TYPE 0x8
#define ASN1_PKEY_CTRL_SET1_TLS_ENCPT 0x9
#define ASN1_PKEY_CTRL_GET1_TLS_ENCPT 0xa

#define EVP_PKEY_FLAG_DYNAMIC 0x1
/* Lets the generic code answer a size query and reject short buffers by EVP_PKEY_size, so the
   method's functions need not do so. */
#define EVP_PKEY_FLAG_AUTOARGLEN 0x2
/* The method's signctx function takes over the finishing of the digest, which the generic code
   otherwise does before it signs. */
#define EVP_PKEY_FLAG_SIGCTX_CUSTOM 0x4

/* No operation has been started yet; the init calls move a context to one of the operations below. */
#define EVP_PKEY_OP_UNDEFINED 0
/* Each operation is a bit of its own, so a context holds one value while a control can name
   several it is valid for. The first is 2, and bit 0 stays unused. */
#define EVP_PKEY_OP_PARAMGEN (1 << 1)
#define EVP_PKEY_OP_KEYGEN (1 << 2)
#define EVP_PKEY_OP_SIGN (1 << 3)
#define EVP_PKEY_OP_VERIFY (1 << 4)
#define EVP_PKEY_OP_VERIFYRECOVER (1 << 5)
#define EVP_PKEY_OP_SIGNCTX (1 << 6)
#define EVP_PKEY_OP_VERIFYCTX (1 << 7)
#define EVP_PKEY_OP_ENCRYPT (1 << 8)
#define EVP_PKEY_OP_DECRYPT (1 << 9)
#define EVP_PKEY_OP_DERIVE (1 << 10)
/* 8 + 16 + 32 + 64 + 128 = 248 (0xF8). As optype of EVP_PKEY_CTX_ctrl it lets a command through in
   any signing or verifying state and stops it elsewhere. EVP_PKEY_OP_DERIVE belongs to none of the
   three groups. */
#define EVP_PKEY_OP_TYPE_SIG                                                  \
  (EVP_PKEY_OP_SIGN | EVP_PKEY_OP_VERIFY | EVP_PKEY_OP_VERIFYRECOVER |       \
   EVP_PKEY_OP_SIGNCTX | EVP_PKEY_OP_VERIFYCTX)
#define EVP_PKEY_OP_TYPE_CRYPT (EVP_PKEY_OP_ENCRYPT | EVP_PKEY_OP_DECRYPT)
#define EVP_PKEY_OP_TYPE_GEN (EVP_PKEY_OP_PARAMGEN | EVP_PKEY_OP_KEYGEN)

/* Commands that methods share, 1 to 14. The same number may mean something else as an EVP_CTRL_
   cipher command, so the two sets must not be mixed. */
#define EVP_PKEY_CTRL_MD 1
#define EVP_PKEY_CTRL_PEER_KEY 2
#define EVP_PKEY_CTRL_PKCS7_ENCRYPT 3
#define EVP_PKEY_CTRL_PKCS7_DECRYPT 4
#define EVP_PKEY_CTRL_PKCS7_SIGN 5
#define EVP_PKEY_CTRL_SET_MAC_KEY 6
#define EVP_PKEY_CTRL_DIGESTINIT 7
#define EVP_PKEY_CTRL_SET_IV 8
#define EVP_PKEY_CTRL_CMS_ENCRYPT 9
#define EVP_PKEY_CTRL_CMS_DECRYPT 10
#define EVP_PKEY_CTRL_CMS_SIGN 11
#define EVP_PKEY_CTRL_CIPHER 12
#define EVP_PKEY_CTRL_GET_MD 13
#define EVP_PKEY_CTRL_SET_DIGEST_SIZE 14
/* Commands of a single algorithm start here, well clear of the shared ones. Two algorithms may use
   the same number, which is why EVP_PKEY_CTX_ctrl also checks the key type. */
#define EVP_PKEY_ALG_CTRL 0x1000

/* A function type, not a pointer type, hence the * where it is used. The callback reports progress
   of key generation, and returning 0 stops it. */
typedef int EVP_PKEY_gen_cb(EVP_PKEY_CTX* ctx);

/* Key objects. */
EVP_PKEY* EVP_PKEY_new(void);
/* Adds a reference, and each one needs its own EVP_PKEY_free; the key goes away with the last.
   Holders share a single object, so a change made through one is seen by all. */
int EVP_PKEY_up_ref(EVP_PKEY* pkey);
void EVP_PKEY_free(EVP_PKEY* pkey);
int EVP_PKEY_set_type(EVP_PKEY* pkey, int type);
int EVP_PKEY_set_type_str(EVP_PKEY* pkey, const char* str, int len);
/* Changes the type number while keeping the key, for types with the same base, such as an EC key
   that is to be used as SM2. */
int EVP_PKEY_set_alias_type(EVP_PKEY* pkey, int type);
/* Gives the type as it was set, aliases included, while EVP_PKEY_base_id gives the base type.
   Compare base types when asking whether a key is RSA, since 19 is RSA as well as 6. */
int EVP_PKEY_id(const EVP_PKEY* pkey);
int EVP_PKEY_base_id(const EVP_PKEY* pkey);
int EVP_PKEY_type(int type);
int EVP_PKEY_set1_engine(EVP_PKEY* pkey, ENGINE* e);
ENGINE* EVP_PKEY_get0_engine(const EVP_PKEY* pkey);
/* On success the key object passes to pkey and the caller must no longer free it; on failure it
   stays with the caller. */
int EVP_PKEY_assign(EVP_PKEY* pkey, int type, void* key);
void* EVP_PKEY_get0(const EVP_PKEY* pkey);
/* The set1 calls add a reference, so the caller keeps its own and still has to free it. */
int EVP_PKEY_set1_RSA(EVP_PKEY* pkey, RSA* key);
int EVP_PKEY_set1_DSA(EVP_PKEY* pkey, DSA* key);
int EVP_PKEY_set1_EC_KEY(EVP_PKEY* pkey, EC_KEY* key);
int EVP_PKEY_set1_DH(EVP_PKEY* pkey, DH* key);
/* The get0 calls lend the inner key, which lives only as long as pkey. They return NULL for a key
   of another type, so the result needs a test. */
RSA* EVP_PKEY_get0_RSA(EVP_PKEY* pkey);
DSA* EVP_PKEY_get0_DSA(EVP_PKEY* pkey);
EC_KEY* EVP_PKEY_get0_EC_KEY(EVP_PKEY* pkey);
DH* EVP_PKEY_get0_DH(EVP_PKEY* pkey);
/* The get1 calls add a reference that the caller must free, which keeps the inner key alive after
   pkey is gone. */
RSA* EVP_PKEY_get1_RSA(EVP_PKEY* pkey);
DSA* EVP_PKEY_get1_DSA(EVP_PKEY* pkey);
EC_KEY* EVP_PKEY_get1_EC_KEY(EVP_PKEY* pkey);
DH* EVP_PKEY_get1_DH(EVP_PKEY* pkey);
/* Lends the raw key bytes and stores their number in len; the bytes are not a C string and may
   contain zeros. */
const unsigned char* EVP_PKEY_get0_hmac(const EVP_PKEY* pkey, size_t* len);
const unsigned char* EVP_PKEY_get0_poly1305(const EVP_PKEY* pkey, size_t* len);
const unsigned char* EVP_PKEY_get0_siphash(const EVP_PKEY* pkey, size_t* len);
/* For key types whose key is a plain byte string, such as X25519, Ed25519 and the MAC types. RSA
   and EC keys have structure and come in by other ways. */
EVP_PKEY* EVP_PKEY_new_raw_private_key(int type, ENGINE* e, const unsigned char* priv, size_t len);
EVP_PKEY* EVP_PKEY_new_raw_public_key(int type, ENGINE* e, const unsigned char* pub, size_t len);
/* With priv NULL only the length is stored in len. Otherwise len must hold the buffer's size on
   entry and gets the bytes written. */
int EVP_PKEY_get_raw_private_key(const EVP_PKEY* pkey, unsigned char* priv, size_t* len);
int EVP_PKEY_get_raw_public_key(const EVP_PKEY* pkey, unsigned char* pub, size_t* len);
EVP_PKEY* EVP_PKEY_new_CMAC_key(ENGINE* e, const unsigned char* priv, size_t len,
                                const EVP_CIPHER* cipher);
/* The largest output, such as a signature, that the key can produce: 256 bytes for a 2048-bit RSA
   key. The actual length may be smaller, as with DSA and ECDSA, so use the length that the
   operation returns. */
int EVP_PKEY_size(const EVP_PKEY* pkey);
int EVP_PKEY_bits(const EVP_PKEY* pkey);
/* Estimated strength rather than size: 112 for a 2048-bit RSA key, where EVP_PKEY_bits says 2048. */
int EVP_PKEY_security_bits(const EVP_PKEY* pkey);
int EVP_PKEY_save_parameters(EVP_PKEY* pkey, int mode);
int EVP_PKEY_missing_parameters(const EVP_PKEY* pkey);
/* Fills in domain parameters, such as a DSA group, that a key was stored without. The types must
   match. */
int EVP_PKEY_copy_parameters(EVP_PKEY* to, const EVP_PKEY* from);
int EVP_PKEY_cmp_parameters(const EVP_PKEY* a, const EVP_PKEY* b);
/* Not an ordering: 1 means equal, 0 different, -1 different types and -2 that the comparison is
   not supported. A test for non-zero would take the negative results for a match. */
int EVP_PKEY_cmp(const EVP_PKEY* a, const EVP_PKEY* b);
int EVP_PKEY_print_public(BIO* out, const EVP_PKEY* pkey, int indent, ASN1_PCTX* pctx);
int EVP_PKEY_print_private(BIO* out, const EVP_PKEY* pkey, int indent, ASN1_PCTX* pctx);
int EVP_PKEY_print_params(BIO* out, const EVP_PKEY* pkey, int indent, ASN1_PCTX* pctx);
int EVP_PKEY_get_default_digest_nid(EVP_PKEY* pkey, int* pnid);
int EVP_PKEY_set1_tls_encodedpoint(EVP_PKEY* pkey, const unsigned char* pt, size_t ptlen);
/* Allocates the encoding, stores it in *ppt for the caller to free and returns its length, 0 on
   failure. */
size_t EVP_PKEY_get1_tls_encodedpoint(EVP_PKEY* pkey, unsigned char** ppt);
const EVP_PKEY_ASN1_METHOD* EVP_PKEY_get0_asn1(const EVP_PKEY* pkey);

/* Key-encoding method records. */
int EVP_PKEY_asn1_get_count(void);
const EVP_PKEY_ASN1_METHOD* EVP_PKEY_asn1_get0(int idx);
/* pe is an output that receives the engine supplying the record, if there is one. Aliases are
   followed, so the record returned may carry another number than type. */
const EVP_PKEY_ASN1_METHOD* EVP_PKEY_asn1_find(ENGINE** pe, int type);
const EVP_PKEY_ASN1_METHOD* EVP_PKEY_asn1_find_str(ENGINE** pe, const char* str, int len);
/* Hands the record over without copying it, so it must stay valid from then on. A second one for
   the same type is refused with reason 179. */
int EVP_PKEY_asn1_add0(const EVP_PKEY_ASN1_METHOD* ameth);
/* Makes the type number from lead to the record of type to, so the base type comes first. */
int EVP_PKEY_asn1_add_alias(int to, int from);
int EVP_PKEY_asn1_get0_info(int* ppkey_id, int* pkey_base_id, int* ppkey_flags,
                            const char** pinfo, const char** ppem_str,
                            const EVP_PKEY_ASN1_METHOD* ameth);
EVP_PKEY_ASN1_METHOD* EVP_PKEY_asn1_new(int id, int flags, const char* pem_str, const char* info);
/* Takes over the functions while dst keeps its own identity, such as its type number and names.
   Copy first and then set the functions that should differ. */
void EVP_PKEY_asn1_copy(EVP_PKEY_ASN1_METHOD* dst, const EVP_PKEY_ASN1_METHOD* src);
void EVP_PKEY_asn1_free(EVP_PKEY_ASN1_METHOD* ameth);
/* The public half of the record: decoding from and encoding to the certificate form of a key,
   comparison, printing and sizes. */
void EVP_PKEY_asn1_set_public(EVP_PKEY_ASN1_METHOD* ameth,
                              int (*pub_decode)(EVP_PKEY* pk, X509_PUBKEY* pub),
                              int (*pub_encode)(X509_PUBKEY* pub, const EVP_PKEY* pk),
                              int (*pub_cmp)(const EVP_PKEY* a, const EVP_PKEY* b),
                              int (*pub_print)(BIO* out, const EVP_PKEY* pkey, int indent,
                                               ASN1_PCTX* pctx),
                              int (*pkey_size)(const EVP_PKEY* pk),
                              int (*pkey_bits)(const EVP_PKEY* pk));
/* The private half, which converts from and to PKCS#8. */
void EVP_PKEY_asn1_set_private(EVP_PKEY_ASN1_METHOD* ameth,
                               int (*priv_decode)(EVP_PKEY* pk, const PKCS8_PRIV_KEY_INFO* p8inf),
                               int (*priv_encode)(PKCS8_PRIV_KEY_INFO* p8, const EVP_PKEY* pk),
                               int (*priv_print)(BIO* out, const EVP_PKEY* pkey, int indent,
                                                 ASN1_PCTX* pctx));
/* For types with domain parameters. param_missing lets generic code notice an incomplete key, and
   param_copy then fills it from another one. */
void EVP_PKEY_asn1_set_param(EVP_PKEY_ASN1_METHOD* ameth,
                             int (*param_decode)(EVP_PKEY* pkey, const unsigned char** pder,
                                                 int derlen),
                             int (*param_encode)(const EVP_PKEY* pkey, unsigned char** pder),
                             int (*param_missing)(const EVP_PKEY* pk),
                             int (*param_copy)(EVP_PKEY* to, const EVP_PKEY* from),
                             int (*param_cmp)(const EVP_PKEY* a, const EVP_PKEY* b),
                             int (*param_print)(BIO* out, const EVP_PKEY* pkey, int indent,
                                                ASN1_PCTX* pctx));
/* Releases the key material inside pkey; the surrounding object is the generic code's to free. */
void EVP_PKEY_asn1_set_free(EVP_PKEY_ASN1_METHOD* ameth, void (*pkey_free)(EVP_PKEY* pkey));
void EVP_PKEY_asn1_set_ctrl(EVP_PKEY_ASN1_METHOD* ameth,
                            int (*pkey_ctrl)(EVP_PKEY* pkey, int op, long arg1, void* arg2));
void EVP_PKEY_asn1_set_security_bits(EVP_PKEY_ASN1_METHOD* ameth,
                                     int (*pkey_security_bits)(const EVP_PKEY* pk));
/* For types whose signature identifiers need more than a digest and key pair, such as RSA-PSS. The
   result also tells how to go on: 1 means all done and 2 that the default handling should
   continue; item_sign may also return 3, identifiers set but signature still to be made. */
void EVP_PKEY_asn1_set_item(EVP_PKEY_ASN1_METHOD* ameth,
                            int (*item_verify)(EVP_MD_CTX* ctx, const ASN1_ITEM* it, void* asn,
                                               X509_ALGOR* a, ASN1_BIT_STRING* sig,
                                               EVP_PKEY* pkey),
                            int (*item_sign)(EVP_MD_CTX* ctx, const ASN1_ITEM* it, void* asn,
                                             X509_ALGOR* alg1, X509_ALGOR* alg2,
                                             ASN1_BIT_STRING* sig));
void EVP_PKEY_asn1_set_siginf(EVP_PKEY_ASN1_METHOD* ameth,
                              int (*siginf_set)(X509_SIG_INFO* siginf, const X509_ALGOR* alg,
                                                const ASN1_STRING* sig));
void EVP_PKEY_asn1_set_check(EVP_PKEY_ASN1_METHOD* ameth, int (*pkey_check)(const EVP_PKEY* pk));
void EVP_PKEY_asn1_set_public_check(EVP_PKEY_ASN1_METHOD* ameth,
                                    int (*pkey_pub_check)(const EVP_PKEY* pk));
void EVP_PKEY_asn1_set_param_check(EVP_PKEY_ASN1_METHOD* ameth,
                                   int (*pkey_param_check)(const EVP_PKEY* pk));
/* This setter and the three after it serve the raw-key calls such as EVP_PKEY_new_raw_private_key,
   so only types with plain byte keys need them. */
void EVP_PKEY_asn1_set_set_priv_key(EVP_PKEY_ASN1_METHOD* ameth,
                                    int (*set_priv_key)(EVP_PKEY* pk, const unsigned char* priv,
                                                        size_t len));
void EVP_PKEY_asn1_set_set_pub_key(EVP_PKEY_ASN1_METHOD* ameth,
                                   int (*set_pub_key)(EVP_PKEY* pk, const unsigned char* pub,
                                                      size_t len));
void EVP_PKEY_asn1_set_get_priv_key(EVP_PKEY_ASN1_METHOD* ameth,
                                    int (*get_priv_key)(const EVP_PKEY* pk, unsigned char* priv,
                                                        size_t* len));
void EVP_PKEY_asn1_set_get_pub_key(EVP_PKEY_ASN1_METHOD* ameth,
                                   int (*get_pub_key)(const EVP_PKEY* pk, unsigned char* pub,
                                                      size_t* len));

/* Public-key operation contexts. */
EVP_PKEY_CTX* EVP_PKEY_CTX_new(EVP_PKEY* pkey, ENGINE* e);
/* For operations that start without a key, such as generation or key derivation functions, where
   only the type is known. */
EVP_PKEY_CTX* EVP_PKEY_CTX_new_id(int id, ENGINE* e);
EVP_PKEY_CTX* EVP_PKEY_CTX_dup(EVP_PKEY_CTX* ctx);
void EVP_PKEY_CTX_free(EVP_PKEY_CTX* ctx);
/* keytype and optype are conditions, with -1 for any; cmd is carried out only if both fit the
   context. Success is positive, and -2 says that the command is unknown to the method, so test for
   a result above 0. */
int EVP_PKEY_CTX_ctrl(EVP_PKEY_CTX* ctx, int keytype, int optype, int cmd, int p1, void* p2);
/* The text form, for options from a command line or configuration file: the method turns name and
   value into a control of the kind above. */
int EVP_PKEY_CTX_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value);
/* Exists because p1 is an int and cannot carry 64 bits on every platform; scrypt's parameters need
   this width. */
int EVP_PKEY_CTX_ctrl_uint64(EVP_PKEY_CTX* ctx, int keytype, int optype, int cmd, uint64_t value);
/* Passes the characters of str as they are, while EVP_PKEY_CTX_hex2ctrl decodes pairs of digits
   first: "4142" gives 4 bytes here and 2 there. */
int EVP_PKEY_CTX_str2ctrl(EVP_PKEY_CTX* ctx, int cmd, const char* str);
int EVP_PKEY_CTX_hex2ctrl(EVP_PKEY_CTX* ctx, int cmd, const char* hex);
int EVP_PKEY_CTX_md(EVP_PKEY_CTX* ctx, int optype, int cmd, const char* md);
int EVP_PKEY_CTX_get_operation(EVP_PKEY_CTX* ctx);
void EVP_PKEY_CTX_set0_keygen_info(EVP_PKEY_CTX* ctx, int* dat, int datlen);
/* The method's own state, set up by its init function. Applications use the app_data pair below,
   as overwriting this one would break the method. */
void EVP_PKEY_CTX_set_data(EVP_PKEY_CTX* ctx, void* data);
void* EVP_PKEY_CTX_get_data(EVP_PKEY_CTX* ctx);
EVP_PKEY* EVP_PKEY_CTX_get0_pkey(EVP_PKEY_CTX* ctx);
EVP_PKEY* EVP_PKEY_CTX_get0_peerkey(EVP_PKEY_CTX* ctx);
void EVP_PKEY_CTX_set_app_data(EVP_PKEY_CTX* ctx, void* data);
void* EVP_PKEY_CTX_get_app_data(EVP_PKEY_CTX* ctx);
void EVP_PKEY_CTX_set_cb(EVP_PKEY_CTX* ctx, EVP_PKEY_gen_cb* cb);
EVP_PKEY_gen_cb* EVP_PKEY_CTX_get_cb(EVP_PKEY_CTX* ctx);
/* An idx of -1 asks for the number of values; 0 up to that number less 1 picks one. Meant to be
   called from the generation callback. */
int EVP_PKEY_CTX_get_keygen_info(EVP_PKEY_CTX* ctx, int idx);

/* Key-method records. */
EVP_PKEY_METHOD* EVP_PKEY_meth_new(int id, int flags);
void EVP_PKEY_meth_get0_info(int* ppkey_id, int* pflags, const EVP_PKEY_METHOD* meth);
/* Copies the functions but leaves dst its own type number and flags, so a variant starts as a copy
   and then replaces single entries. */
void EVP_PKEY_meth_copy(EVP_PKEY_METHOD* dst, const EVP_PKEY_METHOD* src);
void EVP_PKEY_meth_free(EVP_PKEY_METHOD* pmeth);
/* The record is not copied and must outlive its registration. EVP_PKEY_meth_remove takes it out of
   the list without freeing it. */
int EVP_PKEY_meth_add0(const EVP_PKEY_METHOD* pmeth);
int EVP_PKEY_meth_remove(const EVP_PKEY_METHOD* pmeth);
const EVP_PKEY_METHOD* EVP_PKEY_meth_find(int type);
size_t EVP_PKEY_meth_get_count(void);
const EVP_PKEY_METHOD* EVP_PKEY_meth_get0(size_t idx);

/* init runs when a context is made and allocates the method's state, copy duplicates it for
   EVP_PKEY_CTX_dup, and cleanup releases it. A method that sets one of them usually needs all
   three. */
void EVP_PKEY_meth_set_init(EVP_PKEY_METHOD* pmeth, int (*init)(EVP_PKEY_CTX* ctx));
void EVP_PKEY_meth_set_copy(EVP_PKEY_METHOD* pmeth,
                            int (*copy)(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src));
void EVP_PKEY_meth_set_cleanup(EVP_PKEY_METHOD* pmeth, void (*cleanup)(EVP_PKEY_CTX* ctx));
/* From here on an operation comes as a pair: the _init function runs when the context enters the
   state, the other does the work. The first may be NULL if there is nothing to prepare. */
void EVP_PKEY_meth_set_paramgen(EVP_PKEY_METHOD* pmeth, int (*paramgen_init)(EVP_PKEY_CTX* ctx),
                                int (*paramgen)(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey));
void EVP_PKEY_meth_set_keygen(EVP_PKEY_METHOD* pmeth, int (*keygen_init)(EVP_PKEY_CTX* ctx),
                              int (*keygen)(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey));
void EVP_PKEY_meth_set_sign(EVP_PKEY_METHOD* pmeth, int (*sign_init)(EVP_PKEY_CTX* ctx),
                            int (*sign)(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen,
                                        const unsigned char* tbs, size_t tbslen));
void EVP_PKEY_meth_set_verify(EVP_PKEY_METHOD* pmeth, int (*verify_init)(EVP_PKEY_CTX* ctx),
                              int (*verify)(EVP_PKEY_CTX* ctx, const unsigned char* sig,
                                            size_t siglen, const unsigned char* tbs,
                                            size_t tbslen));
void EVP_PKEY_meth_set_verify_recover(EVP_PKEY_METHOD* pmeth,
                                      int (*verify_recover_init)(EVP_PKEY_CTX* ctx),
                                      int (*verify_recover)(EVP_PKEY_CTX* ctx, unsigned char* sig,
                                                            size_t* siglen,
                                                            const unsigned char* tbs,
                                                            size_t tbslen));
/* These take the digest context instead of a finished digest, for algorithms such as HMAC that
   must be involved while the data is hashed. */
void EVP_PKEY_meth_set_signctx(EVP_PKEY_METHOD* pmeth,
                               int (*signctx_init)(EVP_PKEY_CTX* ctx, EVP_MD_CTX* mctx),
                               int (*signctx)(EVP_PKEY_CTX* ctx, unsigned char* sig,
                                              size_t* siglen, EVP_MD_CTX* mctx));
void EVP_PKEY_meth_set_verifyctx(EVP_PKEY_METHOD* pmeth,
                                 int (*verifyctx_init)(EVP_PKEY_CTX* ctx, EVP_MD_CTX* mctx),
                                 int (*verifyctx)(EVP_PKEY_CTX* ctx, const unsigned char* sig,
                                                  size_t siglen, EVP_MD_CTX* mctx));
void EVP_PKEY_meth_set_encrypt(EVP_PKEY_METHOD* pmeth, int (*encrypt_init)(EVP_PKEY_CTX* ctx),
                               int (*encrypt)(EVP_PKEY_CTX* ctx, unsigned char* out,
                                              size_t* outlen, const unsigned char* in,
                                              size_t inlen));
void EVP_PKEY_meth_set_decrypt(EVP_PKEY_METHOD* pmeth, int (*decrypt_init)(EVP_PKEY_CTX* ctx),
                               int (*decrypt)(EVP_PKEY_CTX* ctx, unsigned char* out,
                                              size_t* outlen, const unsigned char* in,
                                              size_t inlen));
void EVP_PKEY_meth_set_derive(EVP_PKEY_METHOD* pmeth, int (*derive_init)(EVP_PKEY_CTX* ctx),
                              int (*derive)(EVP_PKEY_CTX* ctx, unsigned char* key,
                                            size_t* keylen));
/* ctrl does the work on binary values; ctrl_str only translates text and then calls it, so the
   checks belong in ctrl. */
void EVP_PKEY_meth_set_ctrl(EVP_PKEY_METHOD* pmeth,
                            int (*ctrl)(EVP_PKEY_CTX* ctx, int type, int p1, void* p2),
                            int (*ctrl_str)(EVP_PKEY_CTX* ctx, const char* type,
                                            const char* value));
/* For algorithms that need the whole message at once, such as Ed25519, which passes over it twice.
   Splitting the data into Updates is then not possible, the case of EVP_R_ONLY_ONESHOT_SUPPORTED. */
void EVP_PKEY_meth_set_digestsign(EVP_PKEY_METHOD* pmeth,
                                  int (*digestsign)(EVP_MD_CTX* ctx, unsigned char* sig,
                                                    size_t* siglen, const unsigned char* tbs,
                                                    size_t tbslen));
void EVP_PKEY_meth_set_digestverify(EVP_PKEY_METHOD* pmeth,
                                    int (*digestverify)(EVP_MD_CTX* ctx, const unsigned char* sig,
                                                        size_t siglen, const unsigned char* tbs,
                                                        size_t tbslen));
void EVP_PKEY_meth_set_check(EVP_PKEY_METHOD* pmeth, int (*check)(EVP_PKEY* pkey));
void EVP_PKEY_meth_set_public_check(EVP_PKEY_METHOD* pmeth, int (*check)(EVP_PKEY* pkey));
void EVP_PKEY_meth_set_param_check(EVP_PKEY_METHOD* pmeth, int (*check)(EVP_PKEY* pkey));
/* Called as digest signing starts, to put data in front of the message, as SM2 does with its hash
   of the signer's identity. */
void EVP_PKEY_meth_set_digest_custom(EVP_PKEY_METHOD* pmeth,
                                     int (*digest_custom)(EVP_PKEY_CTX* ctx, EVP_MD_CTX* mctx));

/* The getters write function pointers through their arguments, hence the double pointers, and
   mirror the setters above. A wrapper method can fetch the functions of an existing one and call
   them from its own. */
void EVP_PKEY_meth_get_init(const EVP_PKEY_METHOD* pmeth, int (**pinit)(EVP_PKEY_CTX* ctx));
void EVP_PKEY_meth_get_copy(const EVP_PKEY_METHOD* pmeth,
                            int (**pcopy)(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src));
void EVP_PKEY_meth_get_cleanup(const EVP_PKEY_METHOD* pmeth,
                               void (**pcleanup)(EVP_PKEY_CTX* ctx));
void EVP_PKEY_meth_get_paramgen(const EVP_PKEY_METHOD* pmeth,
                                int (**pparamgen_init)(EVP_PKEY_CTX* ctx),
                                int (**pparamgen)(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey));
void EVP_PKEY_meth_get_keygen(const EVP_PKEY_METHOD* pmeth,
                              int (**pkeygen_init)(EVP_PKEY_CTX* ctx),
                              int (**pkeygen)(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey));
void EVP_PKEY_meth_get_sign(const EVP_PKEY_METHOD* pmeth, int (**psign_init)(EVP_PKEY_CTX* ctx),
                            int (**psign)(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen,
                                          const unsigned char* tbs, size_t tbslen));
void EVP_PKEY_meth_get_verify(const EVP_PKEY_METHOD* pmeth,
                              int (**pverify_init)(EVP_PKEY_CTX* ctx),
                              int (**pverify)(EVP_PKEY_CTX* ctx, const unsigned char* sig,
                                              size_t siglen, const unsigned char* tbs,
                                              size_t tbslen));
void EVP_PKEY_meth_get_verify_recover(const EVP_PKEY_METHOD* pmeth,
                                      int (**pverify_recover_init)(EVP_PKEY_CTX* ctx),
                                      int (**pverify_recover)(EVP_PKEY_CTX* ctx,
                                                              unsigned char* sig, size_t* siglen,
                                                              const unsigned char* tbs,
                                                              size_t tbslen));
void EVP_PKEY_meth_get_signctx(const EVP_PKEY_METHOD* pmeth,
                               int (**psignctx_init)(EVP_PKEY_CTX* ctx, EVP_MD_CTX* mctx),
                               int (**psignctx)(EVP_PKEY_CTX* ctx, unsigned char* sig,
                                                size_t* siglen, EVP_MD_CTX* mctx));
void EVP_PKEY_meth_get_verifyctx(const EVP_PKEY_METHOD* pmeth,
                                 int (**pverifyctx_init)(EVP_PKEY_CTX* ctx, EVP_MD_CTX* mctx),
                                 int (**pverifyctx)(EVP_PKEY_CTX* ctx, const unsigned char* sig,
                                                    size_t siglen, EVP_MD_CTX* mctx));
void EVP_PKEY_meth_get_encrypt(const EVP_PKEY_METHOD* pmeth,
                               int (**pencrypt_init)(EVP_PKEY_CTX* ctx),
                               int (**pencryptfn)(EVP_PKEY_CTX* ctx, unsigned char* out,
                                                  size_t* outlen, const unsigned char* in,
                                                  size_t inlen));
void EVP_PKEY_meth_get_decrypt(const EVP_PKEY_METHOD* pmeth,
                               int (**pdecrypt_init)(EVP_PKEY_CTX* ctx),
                               int (**pdecrypt)(EVP_PKEY_CTX* ctx, unsigned char* out,
                                                size_t* outlen, const unsigned char* in,
                                                size_t inlen));
void EVP_PKEY_meth_get_derive(const EVP_PKEY_METHOD* pmeth,
                              int (**pderive_init)(EVP_PKEY_CTX* ctx),
                              int (**pderive)(EVP_PKEY_CTX* ctx, unsigned char* key,
                                              size_t* keylen));
void EVP_PKEY_meth_get_ctrl(const EVP_PKEY_METHOD* pmeth,
                            int (**pctrl)(EVP_PKEY_CTX* ctx, int type, int p1, void* p2),
                            int (**pctrl_str)(EVP_PKEY_CTX* ctx, const char* type,
                                              const char* value));
/* The function parameter is an output here as in the other getters, though its name has no leading
   p. */
void EVP_PKEY_meth_get_digestsign(const EVP_PKEY_METHOD* pmeth,
                                  int (**digestsign)(EVP_MD_CTX* ctx, unsigned char* sig,
                                                     size_t* siglen, const unsigned char* tbs,
                                                     size_t tbslen));
void EVP_PKEY_meth_get_digestverify(const EVP_PKEY_METHOD* pmeth,
                                    int (**digestverify)(EVP_MD_CTX* ctx,
                                                         const unsigned char* sig, size_t siglen,
                                                         const unsigned char* tbs,
                                                         size_t tbslen));
void EVP_PKEY_meth_get_check(const EVP_PKEY_METHOD* pmeth, int (**pcheck)(EVP_PKEY* pkey));
void EVP_PKEY_meth_get_public_check(const EVP_PKEY_METHOD* pmeth,
                                    int (**pcheck)(EVP_PKEY* pkey));
void EVP_PKEY_meth_get_param_check(const EVP_PKEY_METHOD* pmeth,
                                   int (**pcheck)(EVP_PKEY* pkey));
void EVP_PKEY_meth_get_digest_custom(const EVP_PKEY_METHOD* pmeth,
                                     int (**pdigest_custom)(EVP_PKEY_CTX* ctx,
                                                            EVP_MD_CTX* mctx));

/* Public-key operations. */
int EVP_PKEY_sign_init(EVP_PKEY_CTX* ctx);
/* tbs is the finished digest, not the message. With sig NULL only the maximum length is stored in
   siglen; otherwise siglen must hold the buffer's size on entry and gets the actual length, which
   may be smaller. */
int EVP_PKEY_sign(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen,
                  const unsigned char* tbs, size_t tbslen);
int EVP_PKEY_verify_init(EVP_PKEY_CTX* ctx);
/* 1 means a good signature, 0 a bad one and a negative number some other failure. Only a
   comparison with 1 is right, as a test for non-zero would accept errors. */
int EVP_PKEY_verify(EVP_PKEY_CTX* ctx, const unsigned char* sig, size_t siglen,
                    const unsigned char* tbs, size_t tbslen);
int EVP_PKEY_verify_recover_init(EVP_PKEY_CTX* ctx);
/* Returns the data that was signed instead of comparing it, which only some algorithms such as RSA
   allow. */
int EVP_PKEY_verify_recover(EVP_PKEY_CTX* ctx, unsigned char* rout, size_t* routlen,
                            const unsigned char* sig, size_t siglen);
int EVP_PKEY_encrypt_init(EVP_PKEY_CTX* ctx);
/* The same two-step pattern as for signing: ask for the length with out NULL, allocate, and call
   again. */
int EVP_PKEY_encrypt(EVP_PKEY_CTX* ctx, unsigned char* out, size_t* outlen,
                     const unsigned char* in, size_t inlen);
int EVP_PKEY_decrypt_init(EVP_PKEY_CTX* ctx);
int EVP_PKEY_decrypt(EVP_PKEY_CTX* ctx, unsigned char* out, size_t* outlen,
                     const unsigned char* in, size_t inlen);
int EVP_PKEY_derive_init(EVP_PKEY_CTX* ctx);
/* Goes between EVP_PKEY_derive_init and EVP_PKEY_derive. The peer's key must be of the same type
   and share the domain parameters. */
int EVP_PKEY_derive_set_peer(EVP_PKEY_CTX* ctx, EVP_PKEY* peer);
/* The result is the raw shared secret, which is not evenly random and should go through a key
   derivation function before use. */
int EVP_PKEY_derive(EVP_PKEY_CTX* ctx, unsigned char* key, size_t* keylen);
int EVP_PKEY_paramgen_init(EVP_PKEY_CTX* ctx);
int EVP_PKEY_paramgen(EVP_PKEY_CTX* ctx, EVP_PKEY** ppkey);
int EVP_PKEY_keygen_init(EVP_PKEY_CTX* ctx);
/* Stores the new key in *ppkey. If that is NULL on entry an object is allocated, so the variable
   must be initialised; an existing object is filled instead. */
int EVP_PKEY_keygen(EVP_PKEY_CTX* ctx, EVP_PKEY** ppkey);
int EVP_PKEY_check(EVP_PKEY_CTX* ctx);
/* Checks only the public part, for keys that come from a peer; EVP_PKEY_check wants the whole
   pair. */
int EVP_PKEY_public_check(EVP_PKEY_CTX* ctx);
int EVP_PKEY_param_check(EVP_PKEY_CTX* ctx);
EVP_PKEY* EVP_PKEY_new_mac_key(int type, ENGINE* e, const unsigned char* key, int keylen);

/* Digest signing and verification. */
int EVP_DigestSignInit(EVP_MD_CTX* ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e,
                       EVP_PKEY* pkey);
/* With sigret NULL it gives the maximum length, and the digest can still be finished by a second
   call. */
int EVP_DigestSignFinal(EVP_MD_CTX* ctx, unsigned char* sigret, size_t* siglen);
/* Update and Final in one call, and the only way for Ed25519 and Ed448, which also want a NULL
   digest type at Init. */
int EVP_DigestSign(EVP_MD_CTX* ctx, unsigned char* sigret, size_t* siglen,
                   const unsigned char* tbs, size_t tbslen);
/* If pctx is not NULL it receives the public-key context, for setting options such as the RSA
   padding before the first data. It belongs to ctx and must not be freed by the caller. */
int EVP_DigestVerifyInit(EVP_MD_CTX* ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e,
                         EVP_PKEY* pkey);
/* As with EVP_PKEY_verify, nothing but 1 means a valid signature. */
int EVP_DigestVerifyFinal(EVP_MD_CTX* ctx, const unsigned char* sig, size_t siglen);
int EVP_DigestVerify(EVP_MD_CTX* ctx, const unsigned char* sigret, size_t siglen,
                     const unsigned char* tbs, size_t tbslen);
/* The older interface: md receives the signature, not a digest, and s its length. The buffer needs
   EVP_PKEY_size bytes. */
int EVP_SignFinal(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* s, EVP_PKEY* pkey);
int EVP_VerifyFinal(EVP_MD_CTX* ctx, const unsigned char* sigbuf, unsigned int siglen,
                    EVP_PKEY* pkey);
/* In the older interface the key appears only at Final, so starting and feeding are plain digest
   calls and one hash can be signed with different keys. */
#define EVP_SignInit_ex(a, b, c) EVP_DigestInit_ex(a, b, c)
#define EVP_SignInit(a, b) EVP_DigestInit(a, b)
#define EVP_SignUpdate(a, b, c) EVP_DigestUpdate(a, b, c)
#define EVP_VerifyInit_ex(a, b, c) EVP_DigestInit_ex(a, b, c)
#define EVP_VerifyInit(a, b) EVP_DigestInit(a, b)
#define EVP_VerifyUpdate(a, b, c) EVP_DigestUpdate(a, b, c)
/* Feeding data is the same for both interfaces; a method that wants the data itself replaces the
   context's update function. */
#define EVP_DigestSignUpdate(a, b, c) EVP_DigestUpdate(a, b, c)
#define EVP_DigestVerifyUpdate(a, b, c) EVP_DigestUpdate(a, b, c)

/* ---- Password-based encryption ---- */

/* Kinds of entry of the password-based-encryption table. */
#define EVP_PBE_TYPE_OUTER 0x0
/* Outer entries are complete schemes, PRF entries the hash functions inside PBKDF2, and KDF
   entries the derivation functions inside PBES2. Lookups name the kind, so the same identifier can
   appear under more than one. */
#define EVP_PBE_TYPE_PRF 0x1
#define EVP_PBE_TYPE_KDF 0x2

/* Derives a key (and IV) from a password and the scheme's parameters and
 * sets them into ctx. Non-zero on success. */
typedef int EVP_PBE_KEYGEN(EVP_CIPHER_CTX* ctx, const char* pass, int passlen, ASN1_TYPE* param,
                           const EVP_CIPHER* cipher, const EVP_MD* md, int en_de);

/* A NULL password is the empty one; passlen -1 takes the text's length. */
int EVP_PBE_CipherInit(ASN1_OBJECT* pbe_obj, const char* pass, int passlen, ASN1_TYPE* param,
                       EVP_CIPHER_CTX* ctx, int en_de);
/* Identifies cipher and digest by NID, with -1 where the scheme itself fixes none, as PBES2 reads
   them from its parameters. */
int EVP_PBE_alg_add_type(int pbe_type, int pbe_nid, int cipher_nid, int md_nid, EVP_PBE_KEYGEN* keygen);
int EVP_PBE_alg_add(int nid, const EVP_CIPHER* cipher, const EVP_MD* md, EVP_PBE_KEYGEN* keygen);
/* The application's entries first, then the built-in ones. */
int EVP_PBE_find(int type, int pbe_nid, int* pcnid, int* pmnid, EVP_PBE_KEYGEN** pkeygen);
/* Kind and identifier of built-in entry num; 0 past the end. */
int EVP_PBE_get(int* ptype, int* ppbe_nid, size_t num);
/* Drops the entries that the application added; the built-in ones remain available. */
void EVP_PBE_cleanup(void);

/* The key/IV generators: PKCS#5 v1.5 (PBES1), PBES2, and PBES2 with
 * scrypt. */
int PKCS5_PBE_keyivgen(EVP_CIPHER_CTX* ctx, const char* pass, int passlen, ASN1_TYPE* param,
                       const EVP_CIPHER* cipher, const EVP_MD* md, int en_de);
int PKCS5_v2_PBE_keyivgen(EVP_CIPHER_CTX* ctx, const char* pass, int passlen, ASN1_TYPE* param,
                          const EVP_CIPHER* cipher, const EVP_MD* md, int en_de);
/* The same scheme as PBES2 with PBKDF2, but param carries scrypt's cost parameters, which must
   match those used for encryption. */
int PKCS5_v2_scrypt_keyivgen(EVP_CIPHER_CTX* ctx, const char* pass, int passlen, ASN1_TYPE* param,
                             const EVP_CIPHER* cipher, const EVP_MD* md, int en_de);
/* Does nothing: the built-in schemes need no registration. */
void PKCS5_PBE_add(void);

/* PBKDF2 with HMAC over digest; 1 on success. */
int PKCS5_PBKDF2_HMAC(const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter,
                      const EVP_MD* digest, int keylen, unsigned char* out);
/* The SHA-1 form of the function above. The output is made in blocks of the digest's size, each
   costing iter rounds: 48 bytes take three 20-byte blocks, with the last 12 bytes dropped. */
int PKCS5_PBKDF2_HMAC_SHA1(const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter,
                           int keylen, unsigned char* out);
/* scrypt; maxmem 0 means 32 MiB. With key NULL only the parameters are
 * checked. */
int EVP_PBE_scrypt(const char* pass, size_t passlen, const unsigned char* salt, size_t saltlen, uint64_t N,
                   uint64_t r, uint64_t p, uint64_t maxmem, unsigned char* key, size_t keylen);

/* ---- Errors (library 6) ---- */

#define EVP_F_EVP_DECRYPTFINAL_EX 101
/* Function numbers for ERR_PACK, which name the place of an error. With library 6, function 101
   and reason 109, a wrong final block length packs to 0x0606506D. */
#define EVP_F_EVP_OPENINIT 102
#define EVP_F_EVP_PKEY_COPY_PARAMETERS 103
#define EVP_F_EVP_PKEY_DECRYPT 104
#define EVP_F_EVP_PKEY_ENCRYPT 105
#define EVP_F_EVP_PKEY_NEW 106
#define EVP_F_EVP_SIGNFINAL 107
#define EVP_F_EVP_VERIFYFINAL 108
#define EVP_F_RC2_MAGIC_TO_METH 109
#define EVP_F_EVP_MD_CTX_COPY_EX 110
#define EVP_F_EVP_PKCS82PKEY 111
#define EVP_F_EVP_PKEY2PKCS8 113
#define EVP_F_EVP_PBE_ALG_ADD 115
#define EVP_F_EVP_PBE_CIPHERINIT 116
#define EVP_F_PKCS5_PBE_KEYIVGEN 117
#define EVP_F_PKCS5_V2_PBE_KEYIVGEN 118
#define EVP_F_EVP_PKEY_GET0_DH 119
#define EVP_F_EVP_PKEY_GET0_DSA 120
#define EVP_F_EVP_PKEY_GET0_RSA 121
#define EVP_F_EVP_CIPHER_CTX_SET_KEY_LENGTH 122
#define EVP_F_EVP_CIPHERINIT_EX 123
#define EVP_F_EVP_CIPHER_CTX_CTRL 124
#define EVP_F_RC5_CTRL 125
#define EVP_F_EVP_ENCRYPTFINAL_EX 127
#define EVP_F_EVP_DIGESTINIT_EX 128
#define EVP_F_EVP_PKEY_GET0_EC_KEY 131
#define EVP_F_AES_INIT_KEY 133
#define EVP_F_EVP_PKEY_CTX_CTRL 137
#define EVP_F_EVP_PKEY_DECRYPT_INIT 138
#define EVP_F_EVP_PKEY_ENCRYPT_INIT 139
#define EVP_F_EVP_PKEY_SIGN 140
#define EVP_F_EVP_PKEY_SIGN_INIT 141
#define EVP_F_EVP_PKEY_VERIFY 142
#define EVP_F_EVP_PKEY_VERIFY_INIT 143
#define EVP_F_EVP_PKEY_VERIFY_RECOVER 144
#define EVP_F_EVP_PKEY_VERIFY_RECOVER_INIT 145
#define EVP_F_EVP_PKEY_KEYGEN 146
#define EVP_F_EVP_PKEY_KEYGEN_INIT 147
#define EVP_F_EVP_PKEY_PARAMGEN 148
#define EVP_F_EVP_PKEY_PARAMGEN_INIT 149
#define EVP_F_EVP_PKEY_CTX_CTRL_STR 150
#define EVP_F_EVP_PKEY_DECRYPT_OLD 151
#define EVP_F_EVP_PKEY_ENCRYPT_OLD 152
#define EVP_F_EVP_PKEY_DERIVE 153
#define EVP_F_EVP_PKEY_DERIVE_INIT 154
#define EVP_F_EVP_PKEY_DERIVE_SET_PEER 155
#define EVP_F_EVP_PKEY_CTX_DUP 156
#define EVP_F_INT_CTX_NEW 157
#define EVP_F_PKEY_SET_TYPE 158
#define EVP_F_CAMELLIA_INIT_KEY 159
#define EVP_F_EVP_PBE_ALG_ADD_TYPE 160
#define EVP_F_DO_SIGVER_INIT 161
#define EVP_F_EVP_MD_SIZE 162
#define EVP_F_EVP_CIPHER_CTX_COPY 163
#define EVP_F_PKCS5_V2_PBKDF2_KEYIVGEN 164
#define EVP_F_AESNI_INIT_KEY 165
#define EVP_F_EVP_DECRYPTUPDATE 166
#define EVP_F_EVP_ENCRYPTUPDATE 167
#define EVP_F_EVP_PKEY_CTX_MD 168
#define EVP_F_AES_OCB_CIPHER 169
#define EVP_F_AES_WRAP_CIPHER 170
#define EVP_F_DES_EDE3_WRAP_CIPHER 171
#define EVP_F_EVP_PKEY_GET0_SIPHASH 172
#define EVP_F_UPDATE 173
#define EVP_F_EVP_DIGESTFINALXOF 174
#define EVP_F_ARIA_CCM_INIT_KEY 175
#define EVP_F_ARIA_GCM_INIT_KEY 176
#define EVP_F_ALG_MODULE_INIT 177
#define EVP_F_AES_T4_INIT_KEY 178
#define EVP_F_CMLL_T4_INIT_KEY 179
#define EVP_F_PKCS5_V2_SCRYPT_KEYIVGEN 180
#define EVP_F_EVP_PBE_SCRYPT 181
#define EVP_F_CHACHA20_POLY1305_CTRL 182
#define EVP_F_EVP_PKEY_GET0_HMAC 183
#define EVP_F_EVP_PKEY_GET0_POLY1305 184
#define EVP_F_ARIA_INIT_KEY 185
#define EVP_F_EVP_PKEY_CHECK 186
#define EVP_F_EVP_PKEY_SET1_ENGINE 187
#define EVP_F_EVP_PKEY_ASN1_ADD0 188
#define EVP_F_EVP_PKEY_PARAM_CHECK 189
#define EVP_F_EVP_PKEY_PUBLIC_CHECK 190
#define EVP_F_EVP_PKEY_NEW_RAW_PRIVATE_KEY 191
#define EVP_F_EVP_PKEY_NEW_RAW_PUBLIC_KEY 192
#define EVP_F_EVP_PKEY_NEW_CMAC_KEY 193
#define EVP_F_EVP_PKEY_METH_ADD0 194
#define EVP_F_EVP_PKEY_METH_NEW 195
#define EVP_F_AES_GCM_CTRL 196
#define EVP_F_ARIA_GCM_CTRL 197
#define EVP_F_B64_NEW 198
#define EVP_F_ENC_NEW 199
#define EVP_F_OK_NEW 200
#define EVP_F_S390X_AES_GCM_CTRL 201
#define EVP_F_EVP_PKEY_GET_RAW_PRIVATE_KEY 202
#define EVP_F_EVP_PKEY_GET_RAW_PUBLIC_KEY 203
#define EVP_F_EVP_CIPHER_ASN1_TO_PARAM 204
#define EVP_F_EVP_CIPHER_PARAM_TO_ASN1 205
#define EVP_F_EVP_PKEY_SET_ALIAS_TYPE 206
#define EVP_F_AESNI_XTS_INIT_KEY 207
#define EVP_F_AES_T4_XTS_INIT_KEY 208
#define EVP_F_AES_XTS_INIT_KEY 209
#define EVP_F_EVP_ENCRYPTDECRYPTUPDATE 219
#define EVP_F_R_32_12_16_INIT_KEY 242
/* This library's own reasons start at 100, above the generic ones, which end at 72. A reason below
   100 in an error of library 6 is therefore one of the ERR_R_ values. */
#define EVP_R_BAD_DECRYPT 100
#define EVP_R_DIFFERENT_KEY_TYPES 101
#define EVP_R_MISSING_PARAMETERS 103
#define EVP_R_PUBLIC_KEY_NOT_RSA 106
#define EVP_R_UNSUPPORTED_CIPHER 107
#define EVP_R_UNSUPPORTED_KEY_SIZE 108
/* Decryption ended on an incomplete block, so the ciphertext was cut or extended;
   EVP_R_BAD_DECRYPT instead means full blocks with wrong padding, often the sign of a wrong key. */
#define EVP_R_WRONG_FINAL_BLOCK_LENGTH 109
#define EVP_R_INPUT_NOT_INITIALIZED 111
#define EVP_R_DECODE_ERROR 114
#define EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM 118
#define EVP_R_KEYGEN_FAILURE 120
#define EVP_R_UNKNOWN_PBE_ALGORITHM 121
#define EVP_R_CIPHER_PARAMETER_ERROR 122
#define EVP_R_UNSUPPORTED_KEYLENGTH 123
#define EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION 124
#define EVP_R_UNSUPPORTED_PRF 125
#define EVP_R_UNSUPPORTED_SALT_TYPE 126
#define EVP_R_EXPECTING_AN_RSA_KEY 127
#define EVP_R_EXPECTING_A_DH_KEY 128
#define EVP_R_EXPECTING_A_DSA_KEY 129
#define EVP_R_INVALID_KEY_LENGTH 130
#define EVP_R_NO_CIPHER_SET 131
#define EVP_R_CTRL_NOT_IMPLEMENTED 132
#define EVP_R_CTRL_OPERATION_NOT_IMPLEMENTED 133
#define EVP_R_INITIALIZATION_ERROR 134
#define EVP_R_UNSUPPORTED_NUMBER_OF_ROUNDS 135
#define EVP_R_DATA_NOT_MULTIPLE_OF_BLOCK_LENGTH 138
#define EVP_R_NO_DIGEST_SET 139
#define EVP_R_EXPECTING_A_EC_KEY 142
#define EVP_R_AES_KEY_SETUP_FAILED 143
#define EVP_R_METHOD_NOT_SUPPORTED 144
#define EVP_R_PRIVATE_KEY_DECODE_ERROR 145
#define EVP_R_PRIVATE_KEY_ENCODE_ERROR 146
#define EVP_R_COMMAND_NOT_SUPPORTED 147
#define EVP_R_INVALID_OPERATION 148
#define EVP_R_NO_OPERATION_SET 149
#define EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE 150
#define EVP_R_OPERATON_NOT_INITIALIZED 151
#define EVP_R_INVALID_DIGEST 152
#define EVP_R_DIFFERENT_PARAMETERS 153
#define EVP_R_NO_KEY_SET 154
#define EVP_R_BUFFER_TOO_SMALL 155
#define EVP_R_UNSUPPORTED_ALGORITHM 156
#define EVP_R_CAMELLIA_KEY_SETUP_FAILED 157
#define EVP_R_NO_DEFAULT_DIGEST 158
#define EVP_R_MESSAGE_DIGEST_IS_NULL 159
#define EVP_R_UNKNOWN_CIPHER 160
#define EVP_R_UNKNOWN_DIGEST 161
/* Input and output may be the same buffer or entirely separate. A shifted overlap would overwrite
   input that is still to be read. */
#define EVP_R_PARTIALLY_OVERLAPPING_BUFFERS 162
#define EVP_R_INVALID_KEY 163
#define EVP_R_EXPECTING_A_POLY1305_KEY 164
#define EVP_R_ERROR_LOADING_SECTION 165
#define EVP_R_ERROR_SETTING_FIPS_MODE 166
#define EVP_R_FIPS_MODE_NOT_SUPPORTED 167
#define EVP_R_INVALID_FIPS_MODE 168
#define EVP_R_UNKNOWN_OPTION 169
#define EVP_R_WRAP_MODE_NOT_ALLOWED 170
#define EVP_R_ILLEGAL_SCRYPT_PARAMETERS 171
#define EVP_R_MEMORY_LIMIT_EXCEEDED 172
#define EVP_R_COPY_ERROR 173
#define EVP_R_EXPECTING_AN_HMAC_KEY 174
#define EVP_R_EXPECTING_A_SIPHASH_KEY 175
#define EVP_R_ARIA_KEY_SETUP_FAILED 176
#define EVP_R_ONLY_ONESHOT_SUPPORTED 177
#define EVP_R_NOT_XOF_OR_INVALID_LENGTH 178
#define EVP_R_PKEY_APPLICATION_ASN1_METHOD_ALREADY_REGISTERED 179
#define EVP_R_KEY_SETUP_FAILED 180
#define EVP_R_PBKDF2_ERROR 181
#define EVP_R_GET_RAW_KEY_FAILED 182
#define EVP_R_XTS_DUPLICATED_KEYS 183
/* Lengths are reported in an int, so input close to INT_MAX together with bytes already held could
   exceed it. Very large data has to be passed in smaller pieces. */
#define EVP_R_OUTPUT_WOULD_OVERFLOW 184
#define EVP_R_INVALID_IV_LENGTH 194
#define EVP_R_BAD_KEY_LENGTH 195

#ifdef __cplusplus
}
#endif

#endif
