/* Block compression. This build has no compression method: the one method
 * has type 0, which tells callers that none is available. */
#ifndef TOLVANE_COMP_H
#define TOLVANE_COMP_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct comp_method_st COMP_METHOD;
typedef struct comp_ctx_st COMP_CTX;

COMP_CTX* COMP_CTX_new(COMP_METHOD* meth);
void COMP_CTX_free(COMP_CTX* ctx);
const COMP_METHOD* COMP_CTX_get_method(const COMP_CTX* ctx);
/* 0 when the context has no method. */
int COMP_CTX_get_type(const COMP_CTX* ctx);
int COMP_get_type(const COMP_METHOD* meth);
const char* COMP_get_name(const COMP_METHOD* meth);
/* Bytes written to out, or -1 when the method cannot do it. */
int COMP_compress_block(COMP_CTX* ctx, unsigned char* out, int olen, unsigned char* in, int ilen);
int COMP_expand_block(COMP_CTX* ctx, unsigned char* out, int olen, unsigned char* in, int ilen);
/* The "(undef)" method of type 0. */
COMP_METHOD* COMP_zlib(void);

/* Function codes of library 41. */
#define COMP_F_COMP_CTX_NEW 100

#ifdef __cplusplus
}
#endif

#endif
