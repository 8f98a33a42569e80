/* BUF_MEM: a growable byte buffer, and byte reversal. */
#ifndef TOLVANE_BUFFER_H
#define TOLVANE_BUFFER_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The block is taken from the secure heap (the plain heap here). */
#define BUF_MEM_FLAG_SECURE 0x01

typedef struct buf_mem_st {
  size_t length; /* bytes in use */
  char* data;
  size_t max; /* size of the block */
  unsigned long flags;
} BUF_MEM;

BUF_MEM* BUF_MEM_new(void);
BUF_MEM* BUF_MEM_new_ex(unsigned long flags);
void BUF_MEM_free(BUF_MEM* buffer);
/* New length, or 0 on failure (the buffer stays as it was). */
size_t BUF_MEM_grow(BUF_MEM* buffer, size_t length);
/* As BUF_MEM_grow, but no byte that leaves the buffer stays readable. */
size_t BUF_MEM_grow_clean(BUF_MEM* buffer, size_t length);
/* NULL src reverses dst in place. */
void BUF_reverse(unsigned char* dst, const unsigned char* src, size_t size);

#define BUF_F_BUF_MEM_GROW 100
#define BUF_F_BUF_MEM_GROW_CLEAN 105
#define BUF_F_BUF_MEM_NEW 101

int ERR_load_BUF_strings(void);

#ifdef __cplusplus
}
#endif

#endif
