// Devices as exec drives them (message ports, I/O requests, OpenDevice and
// DoIO) and the records of timer.device: its timing units, its entropy
// unit and its interface "main" with the E-clock and the system time.
#pragma once

#include "platform/types.h"

// Node types of messages and ports.
constexpr uint8 NT_MSGPORT = 4;
constexpr uint8 NT_MESSAGE = 5;

PLATFORM_RECORDS_BEGIN

struct MsgPort {
  Node mp_Node;
  uint8 mp_Flags;
  uint8 mp_SigBit;
  APTR mp_SigTask;
  List mp_MsgList;
};

struct Message {
  Node mn_Node;
  MsgPort* mn_ReplyPort;
  uint16 mn_Length;  // bytes of the whole request, set at its allocation
};

// A device is a library; its units are the device's own business.
struct Device {
  Library dd_Library;
};
struct Unit;

struct IORequest {
  Message io_Message;
  Device* io_Device;
  Unit* io_Unit;
  uint16 io_Command;
  uint8 io_Flags;
  int8 io_Error;
};

struct IOStdReq {
  Message io_Message;
  Device* io_Device;
  Unit* io_Unit;
  uint16 io_Command;
  uint8 io_Flags;
  int8 io_Error;
  uint32 io_Actual;
  uint32 io_Length;
  APTR io_Data;
  uint32 io_Offset;
};

PLATFORM_RECORDS_END

// Errors of an I/O request (io_Error, and the results of OpenDevice and
// DoIO).
constexpr int8 IOERR_OPENFAIL = -1;
constexpr int8 IOERR_ABORTED = -2;
constexpr int8 IOERR_NOCMD = -3;
constexpr int8 IOERR_BADLENGTH = -4;

// System objects of AllocSysObjectTags for devices, and their tags.
constexpr uint32 ASOT_IOREQUEST = 0;
constexpr uint32 ASOT_PORT = 6;
constexpr Tag ASOIOR_Size = 0x8000000A;
constexpr Tag ASOIOR_ReplyPort = 0x8000000B;

PLATFORM_RECORDS_BEGIN

struct TimeVal {
  uint32 Seconds;
  uint32 Microseconds;
};

struct TimeRequest {
  IORequest Request;
  TimeVal Time;
};

struct EClockValue {
  uint32 ev_hi;
  uint32 ev_lo;
};

PLATFORM_RECORDS_END

// Units of timer.device: the timing units wait (TR_ADDREQUEST with a
// TimeRequest); the entropy unit hands out random bytes (TR_READENTROPY
// with an IOStdReq, at most timer_entropy_read_max bytes a read).
constexpr uint32 UNIT_MICROHZ = 0;
constexpr uint32 UNIT_VBLANK = 1;
constexpr uint32 UNIT_ECLOCK = 2;
constexpr uint32 UNIT_WAITUNTIL = 3;
constexpr uint32 UNIT_WAITECLOCK = 4;
constexpr uint32 UNIT_ENTROPY = 5;
constexpr uint16 TR_ADDREQUEST = 9;
constexpr uint16 TR_READENTROPY = 12;
constexpr uint32 timer_entropy_read_max = 20;

// The interface "main" of timer.device.
struct TimerIFace {
  InterfaceData Data;
  uint32 (*Obtain)(TimerIFace* self);
  uint32 (*Release)(TimerIFace* self);
  void (*Expunge)(TimerIFace* self);
  Interface* (*Clone)(TimerIFace* self);
  // Fills the free-running E-clock; returns its ticks per second.
  uint32 (*ReadEClock)(TimerIFace* self, EClockValue* value);
  // Fills the system time: seconds since 1 January 1978, microseconds.
  void (*GetSysTime)(TimerIFace* self, TimeVal* time);
};
