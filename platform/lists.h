// Exec lists: the list record holds a head node (head, tail) and a tail
// node (tail, tail predecessor) that overlap, so that every real node has a
// predecessor and a successor and unlinking needs no list pointer. A List
// begins with a MinList and a Node with a MinNode, so one set of links
// serves both.
#pragma once

#include "platform/types.h"

namespace standin {

void new_min_list(MinList* list);
void add_min_tail(MinList* list, MinNode* node);
void remove_min_node(MinNode* node);
bool min_list_empty(const MinList* list);

void new_list(List* list);
void add_tail(List* list, Node* node);
void remove_node(Node* node);
Node* find_name(List* list, const char* name);

}  // namespace standin
