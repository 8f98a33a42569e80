// A priority queue of items ordered by an 8-byte big-endian priority: the
// queues of buffered records and of handshake messages awaiting reassembly
// or retransmission. The queue owns neither its items nor their data.
#pragma once

#include <cstddef>

struct pitem_st {
  unsigned char priority[8];  // compared bytewise
  void* data;                 // the user's
  pitem_st* next;
};
typedef struct pitem_st pitem;

struct pqueue_st {
  pitem* items;  // the first item, or null
};
typedef struct pqueue_st pqueue;

// An iterator is the position of the next item to hand out.
typedef struct pitem_st* piterator;

extern "C" {
pitem* pitem_new(unsigned char* prio64be, void* data);
void pitem_free(pitem* item);

pqueue* pqueue_new(void);
void pqueue_free(pqueue* pq);

// The item, or null (and the item not inserted) when one of equal priority
// is queued.
pitem* pqueue_insert(pqueue* pq, pitem* item);
pitem* pqueue_peek(pqueue* pq);
pitem* pqueue_pop(pqueue* pq);
pitem* pqueue_find(pqueue* pq, unsigned char* prio64be);
pitem* pqueue_iterator(pqueue* pq);
pitem* pqueue_next(piterator* iter);
std::size_t pqueue_size(pqueue* pq);
}
