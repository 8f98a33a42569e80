// requester.class: the system requester windows as BOOPSI objects.
#pragma once

#include "platform/types.h"

struct IClass;

// Attributes of a requester object.
constexpr uint32 REQ_Type = 0x85045001;
constexpr uint32 REQ_TitleText = 0x85045002;
constexpr uint32 REQ_BodyText = 0x85045003;
constexpr uint32 REQ_GadgetText = 0x85045004;
constexpr uint32 REQ_Image = 0x85045007;
constexpr uint32 REQS_AllowEmpty = 0x85045101;
constexpr uint32 REQS_Buffer = 0x85045102;
constexpr uint32 REQS_MaxChars = 0x85045104;
constexpr uint32 REQS_Invisible = 0x85045203;

// Values of REQ_Type.
constexpr uint32 REQTYPE_INFO = 0;
constexpr uint32 REQTYPE_STRING = 2;

// Opens the requester modally: message words attributes, window, screen.
constexpr uint32 RM_OPENREQ = 0x650001;

struct RequesterIFace {
  InterfaceData Data;
  uint32 (*Obtain)(RequesterIFace* self);
  uint32 (*Release)(RequesterIFace* self);
  void (*Expunge)(RequesterIFace* self);
  Interface* (*Clone)(RequesterIFace* self);
  IClass* (*REQUESTER_GetClass)(RequesterIFace* self);
};
