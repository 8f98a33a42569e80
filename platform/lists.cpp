/*
 * Keeps doubly linked lists whose two end nodes lie inside the list record, so inserting and
 * unlinking need no case for an empty list or an end position. The work is done on MinList and
 * MinNode; the List and Node functions cast and forward to it, which the assertions on matching
 * offsets make possible. A list has to go through new_min_list or new_list before anything is
 * added or searched.
 */
#include "platform/lists.h"

#include <cstddef>
#include <cstring>

namespace standin {
namespace {

static_assert(offsetof(List, lh_Head) == offsetof(MinList, mlh_Head) &&
              offsetof(List, lh_Tail) == offsetof(MinList, mlh_Tail) &&
              offsetof(List, lh_TailPred) == offsetof(MinList, mlh_TailPred));
static_assert(offsetof(Node, ln_Succ) == offsetof(MinNode, mln_Succ) &&
              offsetof(Node, ln_Pred) == offsetof(MinNode, mln_Pred));

// The head node starts at the list's head pointer, the tail node at its
// tail pointer; taken from the record's address, since the pointers may lie
// off their natural alignment.
MinNode* head_node(MinList* list) { return reinterpret_cast<MinNode*>(list); }
MinNode* tail_node(MinList* list) {
  return reinterpret_cast<MinNode*>(reinterpret_cast<std::byte*>(list) + offsetof(MinList, mlh_Tail));
}

MinList* as_min_list(List* list) { return reinterpret_cast<MinList*>(list); }
MinNode* as_min_node(Node* node) { return reinterpret_cast<MinNode*>(node); }

}  // namespace

void new_min_list(MinList* list) {
  // An empty list's end nodes point at each other. The null in mlh_Tail is the tail node's
  // successor, which is how walks recognise the end.
  list->mlh_Head = tail_node(list);
  list->mlh_Tail = nullptr;
  list->mlh_TailPred = head_node(list);
}

void add_min_tail(MinList* list, MinNode* node) {
  MinNode* last = list->mlh_TailPred;
  node->mln_Succ = tail_node(list);
  node->mln_Pred = last;
  last->mln_Succ = node;
  list->mlh_TailPred = node;
}

// The node keeps its old links, so removing it twice would write into its former neighbours.
void remove_min_node(MinNode* node) {
  node->mln_Pred->mln_Succ = node->mln_Succ;
  node->mln_Succ->mln_Pred = node->mln_Pred;
}

bool min_list_empty(const MinList* list) { return list->mlh_Head->mln_Succ == nullptr; }

void new_list(List* list) { new_min_list(as_min_list(list)); }

void add_tail(List* list, Node* node) { add_min_tail(as_min_list(list), as_min_node(node)); }

void remove_node(Node* node) { remove_min_node(as_min_node(node)); }

Node* find_name(List* list, const char* name) {
  // Only ln_Succ is read before the tail node ends the loop, as that node has no name field. The
  // first of several equal names wins.
  for (Node* node = list->lh_Head; node->ln_Succ != nullptr; node = node->ln_Succ) {
    if (node->ln_Name != nullptr && std::strcmp(node->ln_Name, name) == 0) {
      return node;
    }
  }
  return nullptr;
}

}  // namespace standin
