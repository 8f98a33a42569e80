// Exec lists: the List record holds a head node (lh_Head, lh_Tail) and a
// tail node (lh_Tail, lh_TailPred) that overlap, so that every real node has
// a predecessor and a successor and unlinking needs no list pointer.
#pragma once

#include "platform/types.h"

namespace standin {

void new_list(List* list);
void add_tail(List* list, Node* node);
void remove_node(Node* node);
Node* find_name(List* list, const char* name);

}  // namespace standin
