/*
 * Walks tag lists with a caller-held cursor, resolving the control tags on the way; the lookups
 * build on that walk and take the first match.
 */
#include <cstdint>
#include "platform/tag_walk.h"

namespace standin {

const TagItem* next_tag_item(const TagItem** cursor) {
  const TagItem* item = *cursor;
  while (item != nullptr) {
    switch (item->ti_Tag) {
      case TAG_DONE:
        item = nullptr;
        break;
      case TAG_MORE:
        // The rest of this list is abandoned; a null ti_Data ends the walk.
        item = reinterpret_cast<const TagItem*>(item->ti_Data);
        break;
      case TAG_IGNORE:
        ++item;
        break;
      case TAG_SKIP:
        // Passes the TAG_SKIP item itself and ti_Data more: with 2, the walk resumes three items
        // on.
        item += item->ti_Data + 1;
        break;
      default:
        *cursor = item + 1;
        return item;
    }
  }
  *cursor = nullptr;
  return nullptr;
}

const TagItem* find_tag_item(Tag tag, const TagItem* tags) {
  while (const TagItem* item = next_tag_item(&tags)) {
    if (item->ti_Tag == tag) {
      return item;
    }
  }
  return nullptr;
}

std::uintptr_t get_tag_data(Tag tag, std::uintptr_t default_value, const TagItem* tags) {
  const TagItem* item = find_tag_item(tag, tags);
  return item != nullptr ? item->ti_Data : default_value;
}

}  // namespace standin
