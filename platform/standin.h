// Controls of the platform stand-in for programs and tests: where the
// system's IExec comes from, the assign table, failure injection and what
// is still held. Nothing of this exists on the real platform.
#pragma once

#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/exec.h"

// The exec interface an application finds at start.
ExecIFace* standin_exec();

// Assigns: "LIBS" -> host folder. Also read, at first use, from the file
// named by the environment variable QUORZA_ASSIGNS (lines "NAME: folder").
void standin_set_assign(const char* name, const char* host_folder);
// The host path of an AmigaOS path ("LIBS:x.library"), or false.
bool standin_host_path(const char* amiga_path, char* out, std::size_t out_size);

// Asks every loaded library to expunge itself, as the system does when
// memory runs low: a master left loaded after a failed open goes away.
void standin_flush_libraries();

// The offset that CopyDataSegment reports with each copy of a library file
// loaded from now on (a file keeps the offset it was loaded with). The
// default is 0x8000, as PowerPC small-data code has it.
void standin_set_data_base_offset(uint32 offset);

// Failure injection. A library named here cannot be opened, an interface
// named here on a library cannot be obtained ("dos.library", "main").
void standin_fail_library(const char* library_name);
void standin_fail_interface(const char* library_name, const char* interface_name);
// The nth allocation from now (1 = the next) of any kind fails: pooled
// blocks, AllocVecTags, system objects, libraries and their interfaces,
// data-segment copies. 0 turns this off.
void standin_fail_allocation(unsigned nth);
// timer.device (platform/timer_device.h), set and read without a lock: a
// unit named here cannot be opened; after `passing` more reads (waits)
// every read of the entropy unit (wait of a timing unit) fails; reads of
// the entropy unit succeed with no bytes; the E-clock stands still at 0.
void standin_fail_timer_unit(uint32 unit);
void standin_fail_entropy_reads(unsigned passing);
void standin_entropy_reads_empty(bool empty);
void standin_fail_timer_waits(unsigned passing);
void standin_stop_eclock(bool stopped);
// Reads of the entropy unit and waits done so far, failed ones included.
struct StandinTimerCounts {
  uint32 entropy_reads;
  uint32 waits;
};
StandinTimerCounts standin_timer_counts();
// Sends of datagrams longer than `size` bytes fail with EMSGSIZE (40), as
// over a link with that MTU; 0 turns this off.
void standin_fail_datagrams_above(uint32 size);
// Clears every failure set above.
void standin_clear_failures();

// What is still held: host allocations made for callers (pooled blocks,
// AllocVecTags blocks, system objects, library bases and interfaces, data
// copies), the number of library files loaded, ELF handles reopened with
// OpenElfTags and not yet closed, open sockets and 68k functions.
struct StandinCounts {
  std::size_t allocations;
  std::size_t pools;
  std::size_t semaphores;
  std::size_t libraries;  // bases made by CreateLibrary, not yet deleted
  std::size_t data_copies;
  std::size_t loaded_files;
  std::size_t open_libraries;  // system libraries opened and not closed
  std::size_t elf_handles;
  std::size_t sockets;         // socket library descriptors not yet closed
  std::size_t m68k_functions;  // made by standin_m68k_function, not yet freed
  std::size_t interfaces;      // obtained with GetInterface, not yet dropped
  std::size_t files;           // DOS file handles opened, not yet closed
  // Calls the platform would fault on, each also written to the standard
  // error stream: an interface dropped more often than it was obtained, a
  // file handle closed twice or never opened. Never counts down.
  std::size_t misuses;
};
StandinCounts standin_counts();

// The time-zone sources: the offset that locale.library's default locale and
// timezone.library report. standin_fail_library("timezone.library") takes
// timezone.library away.
void standin_set_gmt_offset(int minutes);
void standin_set_timezone_offset(int minutes);

// What GetCPUInfoTags answers: the processor family (GCIT_Family) and the
// vector unit (GCIT_VectorUnit). By default the ppc target reports the
// processor it runs on (platform/cpu_info.h), the host family 0 without a
// vector unit.
void standin_set_cpu(uint32 family, uint32 vector_unit);

// Names that the socket library's gethostbyname resolves, besides numeric
// ones and "localhost": the name (any case) stands for these dotted IPv4
// addresses, in this order; an empty list makes a host without addresses.
void standin_set_host(const char* name, std::initializer_list<const char*> addresses);

// The Ctrl-C break of a task (the stand-in's FindTask(NULL) of its thread):
// the task's blocking socket call, or the next one that has to wait, fails
// with error 4 while the task's break mask holds SIGBREAKF_CTRL_C. The break
// stays pending until such a call takes it.
void standin_signal_break(Task* task);

// A 68k function: a host handler placed at an emulated address. When 68k
// code under EmulateTags reaches the address, the handler runs with the
// registers of that moment; its result goes to d0 and the function returns
// (rts) to its caller.
struct M68kCall {
  uint32 d[8];
  uint32 a[8];
  uint32 stack_end;  // the first address above the emulator's stack
  // The i-th 32-bit word above the return address: argument i of a 68k
  // stack call.
  uint32 stack_word(unsigned i) const;
};
using M68kHandler = uint32 (*)(const M68kCall* call, void* user);
// An address that IsNative reports as 68k code (on the 32-bit target).
APTR standin_m68k_function(M68kHandler handler, void* user);
void standin_m68k_function_free(APTR function);

// Requesters (intuition's EasyRequestArgs and requester.class objects):
// each is written to the error stream and recorded. It is answered by the
// oldest scripted answer, or by its first button when none is queued; a
// string requester takes the oldest scripted typed text (else nothing).
struct StandinRequester {
  std::string title;
  std::string body;  // formatted with the values
  std::vector<std::string> buttons;
  int32 answer;
  bool from_class = false;  // a requester.class object, not an easy requester
  uint32 image = 0;         // the class's image number
  bool string_input = false;
  bool typing_hidden = false;
  uint32 max_chars = 0;  // string requester: the most characters accepted
};
void standin_queue_requester_answer(int32 answer);
void standin_queue_requester_text(const char* text);
// Public screens locked and requester objects alive now.
int standin_public_screen_locks();
int standin_requester_objects();
// The requesters shown so far, oldest first; the record is emptied.
std::vector<StandinRequester> standin_take_requesters();

// A task that called exec's Wait with no signals sleeps for good: true once
// it does.
bool standin_task_stopped(Task* task);

// Environment variables that dos.library's GetVar finds before the host's
// environment; a NULL value removes one.
void standin_set_var(const char* name, const char* value);
