// Walking tag lists the way utility.library does, for every call of the
// stand-in that reads tags.
#pragma once

#include <cstdint>
#include "platform/types.h"

namespace standin {

// The item at or after *cursor that carries data, following TAG_MORE and
// passing over TAG_IGNORE and TAG_SKIP; advances *cursor past it. nullptr
// at the end of the list.
const TagItem* next_tag_item(const TagItem** cursor);
const TagItem* find_tag_item(Tag tag, const TagItem* tags);
std::uintptr_t get_tag_data(Tag tag, std::uintptr_t default_value, const TagItem* tags);

// Calls answer(item) for every data item; returns how many answer accepted.
template <class Answer>
int answer_tags(const TagItem* tags, Answer answer) {
  int answered = 0;
  while (const TagItem* item = next_tag_item(&tags)) {
    answered += answer(*item) ? 1 : 0;
  }
  return answered;
}

}  // namespace standin
