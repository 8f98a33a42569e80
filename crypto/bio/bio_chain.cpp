// Chains: appending, unlinking, searching, retry state and duplication.
#include "crypto/bio/bio_local.h"

// Links BIOs into doubly linked chains through next_bio and prev_bio, and walks those links to
// free, search, inspect or copy a chain. BIO_push appends after the last BIO and returns the head,
// or returns append itself when there is no chain yet. BIO_dup_chain builds its copy with BIO_push
// and discards it with BIO_free_all on failure.
extern "C" BIO* BIO_push(BIO* b, BIO* append) {
  if (b == nullptr) return append;
  BIO* last = b;
  while (last->next_bio != nullptr) last = last->next_bio;
  last->next_bio = append;
  if (append != nullptr) append->prev_bio = last;
  BIO_ctrl(b, BIO_CTRL_PUSH, 0, last);
  return b;
}

extern "C" BIO* BIO_pop(BIO* b) {
  if (b == nullptr) return nullptr;
  BIO* next = b->next_bio;
  // Sent while b is still linked, so its handler can reach both neighbours.
  BIO_ctrl(b, BIO_CTRL_POP, 0, b);
  if (b->prev_bio != nullptr) b->prev_bio->next_bio = b->next_bio;
  if (b->next_bio != nullptr) b->next_bio->prev_bio = b->prev_bio;
  b->next_bio = nullptr;
  b->prev_bio = nullptr;
  return next;
}

extern "C" void BIO_free_all(BIO* b) {
  while (b != nullptr) {
    BIO* current = b;
    // The count and the next link are read first because BIO_free may release current.
    int references = current->references;
    b = current->next_bio;
    BIO_free(current);
    // A BIO still held elsewhere keeps the rest of the chain for its holders.
    if (references > 1) break;
  }
}

extern "C" BIO* BIO_find_type(BIO* b, int type) {
  // A type with a nonzero low byte names one kind and must match exactly; with a zero low byte it
  // is a class mask, and one shared bit is enough.
  bool exact = (type & 0xff) != 0;
  for (; b != nullptr; b = b->next_bio) {
    if (b->method == nullptr) continue;
    int kind = b->method->type;
    if (exact ? kind == type : (kind & type) != 0) return b;
  }
  return nullptr;
}

extern "C" BIO* BIO_get_retry_BIO(BIO* b, int* reason) {
  BIO* last = b;
  // Follows the chain down while each BIO asks for a retry, so last ends at the deepest one in
  // that unbroken run, or at b itself if b asks for none.
  for (BIO* current = b; current != nullptr && BIO_should_retry(current); current = current->next_bio) {
    last = current;
  }
  if (reason != nullptr) *reason = last->retry_reason;
  return last;
}

extern "C" void BIO_copy_next_retry(BIO* b) {
  // Needs a next BIO, and adds flags without clearing old ones, so callers clear theirs first.
  BIO_set_flags(b, BIO_get_retry_flags(b->next_bio));
  b->retry_reason = b->next_bio->retry_reason;
}

extern "C" BIO* BIO_dup_chain(BIO* in) {
  BIO* head = nullptr;
  BIO* tail = nullptr;
  for (BIO* b = in; b != nullptr; b = b->next_bio) {
    BIO* copy = BIO_new(b->method);
    if (copy == nullptr) {
      BIO_free_all(head);
      return nullptr;
    }
    copy->callback = b->callback;
    copy->callback_ex = b->callback_ex;
    copy->cb_arg = b->cb_arg;
    copy->init = b->init;
    copy->shutdown = b->shutdown;
    copy->flags = b->flags;
    copy->num = b->num;
    if (BIO_ctrl(b, BIO_CTRL_DUP, 0, copy) == 0 ||
        !CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_BIO, &copy->ex_data, &b->ex_data)) {
      // The copy is not linked to head yet, so it has to be freed separately.
      BIO_free(copy);
      BIO_free_all(head);
      return nullptr;
    }
    if (head == nullptr) {
      head = copy;
    } else {
      BIO_push(tail, copy);
    }
    tail = copy;
  }
  return head;
}
