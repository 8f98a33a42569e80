/* The records that describe ASN.1 types to the item engine: items,
 * templates, ANY DEFINED BY selectors, auxiliary and function records. */
#ifndef TOLVANE_ASN1T_H
#define TOLVANE_ASN1T_H

#include <stdint.h>

#include "tolvane/asn1.h"
#include "tolvane/crypto.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Item kinds. */
#define ASN1_ITYPE_PRIMITIVE 0x0
/* This field holds a single kind number, not a set of bits. ASN1_ITYPE_MSTRING (0x5) shares bits
   with SEQUENCE and EXTERN, so compare itype with == and not with &. */
#define ASN1_ITYPE_SEQUENCE 0x1
#define ASN1_ITYPE_CHOICE 0x2
#define ASN1_ITYPE_EXTERN 0x4
#define ASN1_ITYPE_MSTRING 0x5
#define ASN1_ITYPE_NDEF_SEQUENCE 0x6

struct ASN1_ITEM_st {
  char itype;
  int32_t utype;
  const ASN1_TEMPLATE* templates;
  int32_t tcount;
  /* Untyped because the record behind it depends on the kind of item: ASN1_AUX,
     ASN1_PRIMITIVE_FUNCS and ASN1_EXTERN_FUNCS are all declared below. The compiler cannot notice
     a record that does not match itype. */
  const void* funcs;
  int32_t size;
  const char* sname;
};

/* Template flags. */
#define ASN1_TFLG_OPTIONAL 0x1
/* SET_OF is 0x2, SEQUENCE_OF 0x4 and SET_ORDER both bits, 0x6. Mask with ASN1_TFLG_SK_MASK and
   compare the result, since a plain bit test for SET_OF also succeeds on a SET_ORDER template. */
#define ASN1_TFLG_SET_OF (0x1 << 1)
#define ASN1_TFLG_SEQUENCE_OF (0x2 << 1)
#define ASN1_TFLG_SET_ORDER (0x3 << 1)
#define ASN1_TFLG_SK_MASK (0x3 << 1)
#define ASN1_TFLG_IMPTAG (0x1 << 3)
#define ASN1_TFLG_EXPTAG (0x2 << 3)
#define ASN1_TFLG_TAG_MASK (0x3 << 3)
/* The class sits in bits 6 and 7, as in a BER identifier octet. UNIVERSAL is zero and PRIVATE is
   both bits, so mask with ASN1_TFLG_TAG_CLASS before comparing. An explicit context tag gives 0x10
   | 0x80 = 0x90. */
#define ASN1_TFLG_UNIVERSAL (0x0 << 6)
#define ASN1_TFLG_APPLICATION (0x1 << 6)
#define ASN1_TFLG_CONTEXT (0x2 << 6)
#define ASN1_TFLG_PRIVATE (0x3 << 6)
#define ASN1_TFLG_TAG_CLASS (0x3 << 6)
#define ASN1_TFLG_ADB_OID (0x1 << 8)
#define ASN1_TFLG_ADB_INT (0x1 << 9)
#define ASN1_TFLG_ADB_MASK (0x3 << 8)
#define ASN1_TFLG_NDEF (0x1 << 11)
#define ASN1_TFLG_EMBED (0x1 << 12)

struct ASN1_TEMPLATE_st {
  uint32_t flags;
  /* Holds the tag number alone; its class and the choice between implicit and explicit tagging are
     in flags. */
  int32_t tag;
  uint32_t offset;
  const char* field_name;
  /* The field's item accessor; for an ADB template it returns the
   * ASN1_ADB record. */
  ASN1_ITEM_EXP* item;
};

/* Named ahead of its body because ASN1_ADB points to a table of these. */
typedef struct ASN1_ADB_TABLE_st ASN1_ADB_TABLE;

typedef struct ASN1_ADB_st {
  uint32_t flags;
  uint32_t offset;
  /* The selector is passed by address, so the callback can change the value as well as answer with
     a status. */
  int (*adb_cb)(long* psel);
  const ASN1_ADB_TABLE* tbl;
  int32_t tblcount;
  const ASN1_TEMPLATE* default_tt;
  const ASN1_TEMPLATE* null_tt;
} ASN1_ADB;

struct ASN1_ADB_TABLE_st {
  long value;
  ASN1_TEMPLATE tt;
};

/* Item callback operations. */
#define ASN1_OP_NEW_PRE 0
/* Each POST operation is its PRE partner plus one, so the PRE codes are even and the POST codes
   odd. A new pair has to start at 14 to keep this. */
#define ASN1_OP_NEW_POST 1
#define ASN1_OP_FREE_PRE 2
#define ASN1_OP_FREE_POST 3
#define ASN1_OP_D2I_PRE 4
#define ASN1_OP_D2I_POST 5
#define ASN1_OP_I2D_PRE 6
#define ASN1_OP_I2D_POST 7
#define ASN1_OP_PRINT_PRE 8
#define ASN1_OP_PRINT_POST 9
#define ASN1_OP_STREAM_PRE 10
#define ASN1_OP_STREAM_POST 11
#define ASN1_OP_DETACHED_PRE 12
#define ASN1_OP_DETACHED_POST 13

/* exarg has no fixed type: the print operations go with ASN1_PRINT_ARG and the stream operations
   with ASN1_STREAM_ARG, so check operation before casting it. */
typedef int ASN1_aux_cb(int operation, ASN1_VALUE** in, const ASN1_ITEM* it, void* exarg);

/* These are bits of ASN1_AUX.flags and can be combined. REFCOUNT goes with ref_offset and
   ref_lock, ENCODING with enc_offset. */
#define ASN1_AFLG_REFCOUNT 1
#define ASN1_AFLG_ENCODING 2
#define ASN1_AFLG_BROKEN 4

typedef struct ASN1_AUX_st {
  void* app_data;
  int32_t flags;
  int32_t ref_offset;
  int32_t ref_lock;
  ASN1_aux_cb* asn1_cb;
  int32_t enc_offset;
} ASN1_AUX;

/* A value's copy of its received encoding. */
typedef struct ASN1_ENCODING_st {
  unsigned char* enc;
  long len;
  int modified;
} ASN1_ENCODING;

typedef struct ASN1_STREAM_ARG_st {
  struct bio_st* out;
  struct bio_st* ndef_bio;
  unsigned char** boundary;
} ASN1_STREAM_ARG;

typedef struct ASN1_PRINT_ARG_st {
  struct bio_st* out;
  int indent;
  const struct asn1_pctx_st* pctx;
} ASN1_PRINT_ARG;

/* The header cache of one decoding run. */
struct ASN1_TLC_st {
  char valid;
  int ret;
  long plen;
  int ptag;
  int pclass;
  int hdrlen;
};
typedef ASN1_TLC ASN1_DECODE_CTX;

typedef int ASN1_primitive_new(ASN1_VALUE** pval, const ASN1_ITEM* it);
typedef void ASN1_primitive_free(ASN1_VALUE** pval, const ASN1_ITEM* it);
typedef void ASN1_primitive_clear(ASN1_VALUE** pval, const ASN1_ITEM* it);
typedef int ASN1_primitive_c2i(ASN1_VALUE** pval, const unsigned char* cont, int len, int utype,
                               char* free_cont, const ASN1_ITEM* it);
typedef int ASN1_primitive_i2c(ASN1_VALUE** pval, unsigned char* cont, int* putype,
                               const ASN1_ITEM* it);
typedef int ASN1_primitive_print(struct bio_st* out, ASN1_VALUE** pval, const ASN1_ITEM* it,
                                 int indent, const struct asn1_pctx_st* pctx);

typedef struct ASN1_PRIMITIVE_FUNCS_st {
  void* app_data;
  uint32_t flags;
  ASN1_primitive_new* prim_new;
  /* prim_free and prim_clear have types with the same signature, so swapping them in an
     initializer compiles without a warning. The order of the slots matters wherever the record is
     filled by position. */
  ASN1_primitive_free* prim_free;
  ASN1_primitive_clear* prim_clear;
  ASN1_primitive_c2i* prim_c2i;
  ASN1_primitive_i2c* prim_i2c;
  ASN1_primitive_print* prim_print;
} ASN1_PRIMITIVE_FUNCS;

typedef int ASN1_ex_new_func(ASN1_VALUE** pval, const ASN1_ITEM* it);
typedef void ASN1_ex_free_func(ASN1_VALUE** pval, const ASN1_ITEM* it);
typedef int ASN1_ex_d2i(ASN1_VALUE** pval, const unsigned char** in, long len,
                        const ASN1_ITEM* it, int tag, int aclass, char opt, ASN1_TLC* ctx);
typedef int ASN1_ex_i2d(ASN1_VALUE** pval, unsigned char** out, const ASN1_ITEM* it, int tag,
                        int aclass);
typedef int ASN1_ex_print_func(struct bio_st* out, ASN1_VALUE** pval, int indent,
                               const char* fname, const struct asn1_pctx_st* pctx);

typedef struct ASN1_EXTERN_FUNCS_st {
  void* app_data;
  ASN1_ex_new_func* asn1_ex_new;
  ASN1_ex_free_func* asn1_ex_free;
  /* Clearing reuses the free function's type, so the compiler cannot tell the two slots apart. */
  ASN1_ex_free_func* asn1_ex_clear;
  ASN1_ex_d2i* asn1_ex_d2i;
  ASN1_ex_i2d* asn1_ex_i2d;
  ASN1_ex_print_func* asn1_ex_print;
} ASN1_EXTERN_FUNCS;

/* The engine's entry points for the inner structure of external items. */
int ASN1_item_ex_new(ASN1_VALUE** pval, const ASN1_ITEM* it);
/* The four engine functions here have the same signatures as ASN1_ex_new_func, ASN1_ex_free_func,
   ASN1_ex_d2i and ASN1_ex_i2d, so code in those slots can pass its arguments straight on. Change a
   signature and its typedef together. */
void ASN1_item_ex_free(ASN1_VALUE** pval, const ASN1_ITEM* it);
int ASN1_item_ex_d2i(ASN1_VALUE** pval, const unsigned char** in, long len, const ASN1_ITEM* it,
                     int tag, int aclass, char opt, ASN1_TLC* ctx);
int ASN1_item_ex_i2d(ASN1_VALUE** pval, unsigned char** out, const ASN1_ITEM* it, int tag,
                     int aclass);

#ifdef __cplusplus
}
#endif

#endif
