// utility.library: tag lists.
#pragma once

#include <cstdint>
#include "platform/types.h"

struct UtilityIFace {
  InterfaceData Data;
  uint32 (*Obtain)(UtilityIFace* self);
  uint32 (*Release)(UtilityIFace* self);
  void (*Expunge)(UtilityIFace* self);
  Interface* (*Clone)(UtilityIFace* self);

  // The value of the first item with this tag, following TAG_MORE links and
  // passing over TAG_IGNORE and TAG_SKIP; the default when there is none.
  std::uintptr_t (*GetTagData)(UtilityIFace* self, Tag tag, std::uintptr_t default_value,
                               const TagItem* tags);
  const TagItem* (*FindTagItem)(UtilityIFace* self, Tag tag, const TagItem* tags);
};
