// intuition.library: the easy requester, public screens and BOOPSI
// objects (the requester class's objects only).
#pragma once

#include "platform/types.h"

struct Window;
struct Screen;
struct IClass;
struct Object;

// The easy requester's description. The texts are formats: the body's
// values come first in the argument array, then the buttons'. Buttons are
// separated by "|".
struct EasyStruct {
  uint32 es_StructSize;  // sizeof(EasyStruct)
  uint32 es_Flags;
  CONST_STRPTR es_Title;
  CONST_STRPTR es_TextFormat;
  CONST_STRPTR es_GadgetFormat;
  APTR es_Screen;
  const TagItem* es_TagList;
};

struct IntuitionIFace {
  InterfaceData Data;
  uint32 (*Obtain)(IntuitionIFace* self);
  uint32 (*Release)(IntuitionIFace* self);
  void (*Expunge)(IntuitionIFace* self);
  Interface* (*Clone)(IntuitionIFace* self);

  // Shows the requester and returns the pressed button: 1 for the first,
  // 2 for the second ..., and 0 for the last (so 0 for a single button).
  // args: an array of words as wide as a pointer (values and text pointers).
  int32 (*EasyRequestArgs)(IntuitionIFace* self, Window* window, const EasyStruct* es,
                           uint32* idcmp, const void* args);

  // name NULL: the default public screen.
  Screen* (*LockPubScreen)(IntuitionIFace* self, CONST_STRPTR name);
  void (*UnlockPubScreen)(IntuitionIFace* self, CONST_STRPTR name, Screen* screen);
  // An object of the class, or of the public class named class_id when
  // the class is NULL; the tag list sets its attributes.
  Object* (*NewObject)(IntuitionIFace* self, IClass* cl, CONST_STRPTR class_id, const TagItem* tags);
  void (*DisposeObject)(IntuitionIFace* self, Object* object);
  // Calls the object's method with its message words.
  uint32 (*IDoMethod)(IntuitionIFace* self, Object* object, uint32 method_id, APTR attrs,
                      Window* window, Screen* screen);
};
