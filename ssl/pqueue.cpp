// The priority queue: a singly linked list kept in ascending order.
#include "ssl/pqueue.h"

#include <cstring>

#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"
#include "tolvane/ssl.h"

namespace {

// Links caller-supplied items through their own next fields, lowest priority first, so peek and
// pop work at the head while insert, find and size walk the list. An item can therefore be in only
// one queue at a time, and nothing here locks.
constexpr const char* source_path = "ssl/pqueue";

// Byte order equals numeric order only because priorities are big-endian: 0x01ff sorts before
// 0x0200, decided by the seventh byte.
int priority_compare(const unsigned char* a, const unsigned char* b) {
  return std::memcmp(a, b, 8);
}

}  // namespace

extern "C" {

// Copies the eight priority bytes but keeps only the pointer to data.
pitem* pitem_new(unsigned char* prio64be, void* data) {
  auto* item = static_cast<pitem*>(CRYPTO_malloc(sizeof(pitem), source_path, __LINE__));
  if (item == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_PITEM_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  std::memcpy(item->priority, prio64be, sizeof(item->priority));
  item->data = data;
  item->next = nullptr;
  return item;
}

// Frees the item alone; its data must be released separately.
void pitem_free(pitem* item) { CRYPTO_free(item, source_path, __LINE__); }

pqueue* pqueue_new(void) {
  auto* pq = static_cast<pqueue*>(CRYPTO_zalloc(sizeof(pqueue), source_path, __LINE__));
  if (pq == nullptr) err_raise(ERR_LIB_SSL, SSL_F_PQUEUE_NEW, ERR_R_MALLOC_FAILURE, source_path);
  return pq;
}

// Items still queued are not freed, so pop them first.
void pqueue_free(pqueue* pq) { CRYPTO_free(pq, source_path, __LINE__); }

pitem* pqueue_insert(pqueue* pq, pitem* item) {
  // Tracks the pointer to be rewritten, so inserting at the head needs no special case. Adding 5
  // to 3, 7 stops with link at the next field of 3.
  pitem** link = &pq->items;
  while (*link != nullptr) {
    const int cmp = priority_compare(item->priority, (*link)->priority);
    // Nothing has been written yet, so the caller still holds the item.
    if (cmp == 0) return nullptr;
    if (cmp < 0) break;
    link = &(*link)->next;
  }
  item->next = *link;
  *link = item;
  return item;
}

pitem* pqueue_peek(pqueue* pq) { return pq->items; }

pitem* pqueue_pop(pqueue* pq) {
  pitem* item = pq->items;
  if (item != nullptr) pq->items = item->next;
  return item;
}

pitem* pqueue_find(pqueue* pq, unsigned char* prio64be) {
  for (pitem* item = pq->items; item != nullptr; item = item->next) {
    if (priority_compare(item->priority, prio64be) == 0) return item;
  }
  return nullptr;
}

pitem* pqueue_iterator(pqueue* pq) { return pq->items; }

pitem* pqueue_next(piterator* iter) {
  if (iter == nullptr || *iter == nullptr) return nullptr;
  // Reads the successor before handing the item out.
  pitem* item = *iter;
  *iter = item->next;
  return item;
}

std::size_t pqueue_size(pqueue* pq) {
  std::size_t count = 0;
  for (pitem* item = pq->items; item != nullptr; item = item->next) ++count;
  return count;
}

}  // extern "C"
