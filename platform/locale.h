// locale.library and timezone.library: the local time-zone offset.
#pragma once

#include "platform/types.h"

struct Locale {
  CONST_STRPTR loc_LocaleName;
  int32 loc_GMTOffset;  // minutes to add to local time to get UTC
};

struct LocaleIFace {
  InterfaceData Data;
  uint32 (*Obtain)(LocaleIFace* self);
  uint32 (*Release)(LocaleIFace* self);
  void (*Expunge)(LocaleIFace* self);
  Interface* (*Clone)(LocaleIFace* self);

  Locale* (*OpenLocale)(LocaleIFace* self, CONST_STRPTR name);  // NULL: the default
  void (*CloseLocale)(LocaleIFace* self, Locale* locale);
};

constexpr Tag TZA_UTCOffset = 0x80000002;  // value: int32* receiving minutes

struct TimezoneIFace {
  InterfaceData Data;
  uint32 (*Obtain)(TimezoneIFace* self);
  uint32 (*Release)(TimezoneIFace* self);
  void (*Expunge)(TimezoneIFace* self);
  Interface* (*Clone)(TimezoneIFace* self);

  // Fills the attributes the tag list asks for; returns how many.
  uint32 (*GetTimezoneAttrs)(TimezoneIFace* self, const TagItem* tags);
};
