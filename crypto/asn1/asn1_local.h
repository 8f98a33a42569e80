// What the item engine and the content routines share inside the ASN.1
// family.
#pragma once

#include <cstddef>

#include "tolvane/asn1.h"
#include "tolvane/asn1t.h"
#include "tolvane/buffer.h"

// Content routines of the universal types that the engine calls.
ASN1_INTEGER* c2i_ASN1_INTEGER(ASN1_INTEGER** a, const unsigned char** pp, long length);
int i2c_ASN1_INTEGER(const ASN1_INTEGER* a, unsigned char** pp);
ASN1_BIT_STRING* c2i_ASN1_BIT_STRING(ASN1_BIT_STRING** a, const unsigned char** pp, long length);
int i2c_ASN1_BIT_STRING(const ASN1_BIT_STRING* a, unsigned char** pp);
ASN1_OBJECT* c2i_ASN1_OBJECT(ASN1_OBJECT** a, const unsigned char** pp, long length);
int c2i_uint64_int(uint64_t* ret, int* neg, const unsigned char** pp, long len);
int i2c_uint64_int(unsigned char* p, uint64_t r, int neg);

// Releases a string's data unless it is streamed, and the record unless it
// is embedded in its parent.
void asn1_string_embed_free(ASN1_STRING* a, int embed);

// Engine steps with the embed flag of the template that reached them.
int asn1_item_embed_new(ASN1_VALUE** pval, const ASN1_ITEM* it, int embed);
void asn1_item_embed_free(ASN1_VALUE** pval, const ASN1_ITEM* it, int embed);
void asn1_primitive_free(ASN1_VALUE** pval, const ASN1_ITEM* it, int embed);
void asn1_template_free(ASN1_VALUE** pval, const ASN1_TEMPLATE* tt);

// Engine utilities.
ASN1_VALUE** asn1_get_field_ptr(ASN1_VALUE** pval, const ASN1_TEMPLATE* tt);
int asn1_get_choice_selector(ASN1_VALUE** pval, const ASN1_ITEM* it);
int asn1_set_choice_selector(ASN1_VALUE** pval, int value, const ASN1_ITEM* it);
int asn1_do_lock(ASN1_VALUE** pval, int op, const ASN1_ITEM* it);
void asn1_enc_init(ASN1_VALUE** pval, const ASN1_ITEM* it);
void asn1_enc_free(ASN1_VALUE** pval, const ASN1_ITEM* it);
int asn1_enc_save(ASN1_VALUE** pval, const unsigned char* in, int inlen, const ASN1_ITEM* it);
int asn1_enc_restore(int* len, unsigned char** out, ASN1_VALUE** pval, const ASN1_ITEM* it);
const ASN1_TEMPLATE* asn1_do_adb(ASN1_VALUE** pval, const ASN1_TEMPLATE* tt, int nullerr);

// The item of a template or of a record's function slot, through the
// accessor as every function pointer is called.
const ASN1_ITEM* asn1_template_item(const ASN1_TEMPLATE* tt);
const ASN1_AUX* asn1_item_aux(const ASN1_ITEM* it);
// Calls the item's callback when it has one; 1 when it has none.
int asn1_item_callback(const ASN1_ITEM* it, int op, ASN1_VALUE** pval, void* arg = nullptr);

// The output of the string and name printers: a callback (non-zero when it
// took the bytes) with its argument, called as every function pointer is.
using asn1_char_io = int(void* arg, const void* buf, int len);
bool asn1_emit_chars(asn1_char_io* io, void* arg, const void* buf, int len);
// Writes to the BIO that arg is; with a null arg it writes nothing and
// succeeds, so a printer only counts.
int asn1_send_bio_chars(void* arg, const void* buf, int len);
// One string under the string flags: the characters written, or -1.
int do_print_ex(asn1_char_io* io, void* arg, unsigned long flags, const ASN1_STRING* str);

// Time text to broken-down time and back.
int asn1_time_to_tm(struct tm* tm, const ASN1_TIME* d);
ASN1_TIME* asn1_time_from_tm(ASN1_TIME* s, struct tm* ts, int type);
int asn1_utctime_to_tm(struct tm* tm, const ASN1_UTCTIME* d);
int asn1_generalizedtime_to_tm(struct tm* tm, const ASN1_GENERALIZEDTIME* d);

// Walks the characters of a multibyte input; see ASN1_mbstring_ncopy.
int traverse_string(const unsigned char* p, int len, int inform,
                    int (*rfunc)(unsigned long value, void* in), void* arg);

// Reads one DER or BER object from the stream into a new buffer stored at
// *pb (the caller releases it); the object's length, or -1.
int asn1_d2i_read_bio(BIO* in, BUF_MEM** pb);

// The item printer's steps (crypto/asn1/tasn_prn).
int asn1_item_print_ctx(BIO* out, ASN1_VALUE** fld, int indent, const ASN1_ITEM* it,
                        const char* fname, const char* sname, int nohdr, const ASN1_PCTX* pctx);
int asn1_template_print_ctx(BIO* out, ASN1_VALUE** fld, int indent, const ASN1_TEMPLATE* tt,
                            const ASN1_PCTX* pctx);
int asn1_print_fsname(BIO* out, int indent, const char* fname, const char* sname,
                      const ASN1_PCTX* pctx);
