#include "platform/lists.h"

#include <cstring>

namespace standin {
namespace {

Node* head_node(List* list) { return reinterpret_cast<Node*>(&list->lh_Head); }
Node* tail_node(List* list) { return reinterpret_cast<Node*>(&list->lh_Tail); }

}  // namespace

void new_list(List* list) {
  list->lh_Head = tail_node(list);
  list->lh_Tail = nullptr;
  list->lh_TailPred = head_node(list);
}

void add_tail(List* list, Node* node) {
  Node* last = list->lh_TailPred;
  node->ln_Succ = tail_node(list);
  node->ln_Pred = last;
  last->ln_Succ = node;
  list->lh_TailPred = node;
}

void remove_node(Node* node) {
  node->ln_Pred->ln_Succ = node->ln_Succ;
  node->ln_Succ->ln_Pred = node->ln_Pred;
}

Node* find_name(List* list, const char* name) {
  for (Node* node = list->lh_Head; node->ln_Succ != nullptr; node = node->ln_Succ) {
    if (node->ln_Name != nullptr && std::strcmp(node->ln_Name, name) == 0) {
      return node;
    }
  }
  return nullptr;
}

}  // namespace standin
