// timer.device and the exec calls that drive devices. The timing units
// wait on the host clock, the E-clock is the host's monotonic clock in
// nanoseconds, the system time is the host's real-time clock and the
// entropy unit reads the host's getrandom. Any number of tasks call these
// at once: nothing here takes a lock, and the failure controls are atomic.
#include <sys/random.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/exec_calls.h"
#include "platform/failures.h"
#include "platform/held.h"
#include "platform/standin.h"
#include "platform/system_interfaces.h"
#include "platform/system_libraries.h"
#include "platform/tag_walk.h"
#include "platform/timer_device.h"

// Outside the namespace, because the io_Unit field of a request points to this type.
struct Unit {
  uint32 number;
};

namespace standin {
namespace {

constexpr uint32 timer_units = UNIT_ENTROPY + 1;
// The index equals the number, so the unit handed out by exec_open_device tells run_request which
// unit was asked for.
constexpr Unit units[timer_units] = {{0}, {1}, {2}, {3}, {4}, {5}};
// Seconds from 1 January 1970, the host's epoch, to 1 January 1978.
constexpr uint64 amiga_epoch_offset = 252460800;

// A failure armed to strike after a number of calls that still pass;
// -1: none armed.
class counted_failure {
 public:
  void arm(unsigned passing) { left_ = static_cast<int32>(passing); }
  void disarm() { left_ = -1; }
  // After arm(2) two calls pass, taking left_ from 2 to 1 to 0; the third and later ones strike,
  // since 0 stays until disarm or a new arm. At -1 the loop is skipped and nothing strikes.
  bool strikes() {
    int32 left = left_.load();
    // A failed exchange reloads left, so tasks calling at once each use up their own passing call.
    while (left > 0 && !left_.compare_exchange_weak(left, left - 1)) {
    }
    return left == 0;
  }

 private:
  std::atomic<int32> left_{-1};  // 32 bits: atomic without a library on the 32-bit target
};

// One bit for each unit number: unit 3 is the mask 8.
std::atomic<uint32> failing_units{0};
counted_failure entropy_read_failure;
counted_failure wait_failure;
std::atomic<bool> entropy_empty{false};
std::atomic<bool> eclock_stopped{false};
std::atomic<uint32> entropy_reads{0};
std::atomic<uint32> waits{0};

// Returns the ticks per second, which are nanoseconds here. Five seconds are 5000000000 ticks,
// stored as ev_hi 1 and ev_lo 705032704.
uint32 timer_read_eclock(TimerIFace*, EClockValue* value) {
  uint64 ticks = 0;
  if (!eclock_stopped) {
    ticks = static_cast<uint64>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count());
  }
  value->ev_hi = static_cast<uint32>(ticks >> 32);
  value->ev_lo = static_cast<uint32>(ticks);
  return 1000000000;
}

void timer_get_sys_time(TimerIFace*, TimeVal* time) {
  auto since_1970 = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  auto micros = static_cast<uint64>(since_1970);
  // A host time of 252460801.5 seconds gives Seconds 1 and Microseconds 500000.
  time->Seconds = static_cast<uint32>(micros / 1000000 - amiga_epoch_offset);
  time->Microseconds = static_cast<uint32>(micros % 1000000);
}

// This record and timer_device point at each other; the extern declaration in the header lets this
// one come first.
TimerIFace timer_main{
    .Data = main_interface_data(&timer_device.library),
    .Obtain = interface_obtain<TimerIFace>,
    .Release = interface_release<TimerIFace>,
    .Expunge = nullptr,
    .Clone = nullptr,
    .ReadEClock = timer_read_eclock,
    .GetSysTime = timer_get_sys_time,
};

Device* timer_device_base() { return reinterpret_cast<Device*>(&timer_device.library); }

int8 read_entropy(IORequest* request) {
  // The length recorded in the message shows whether the request is large enough for the cast
  // below. A request that is too short is not counted as a read.
  if (request->io_Message.mn_Length < sizeof(IOStdReq)) return IOERR_BADLENGTH;
  auto* std_request = reinterpret_cast<IOStdReq*>(request);
  // Cleared first, so that failed and empty reads report no bytes.
  std_request->io_Actual = 0;
  ++entropy_reads;
  if (entropy_read_failure.strikes()) return IOERR_ABORTED;
  if (entropy_empty) return 0;
  // A longer request is shortened, not refused, so callers must go by io_Actual.
  uint32 wanted = std_request->io_Length < timer_entropy_read_max ? std_request->io_Length
                                                                  : timer_entropy_read_max;
  if (wanted > 0 && std_request->io_Data == nullptr) return IOERR_BADLENGTH;
  uint32 got = 0;
  // getrandom may deliver fewer bytes than asked for; the loop collects the rest.
  while (got < wanted) {
    ssize_t n = getrandom(static_cast<uint8*>(std_request->io_Data) + got, wanted - got, 0);
    if (n < 0) return IOERR_ABORTED;
    got += static_cast<uint32>(n);
  }
  std_request->io_Actual = got;
  return 0;
}

// Sleeps on the calling thread for the relative time in the request. The count goes up before the
// armed failure is tried, so failed waits are included.
int8 wait_for_time(IORequest* request) {
  if (request->io_Message.mn_Length < sizeof(TimeRequest)) return IOERR_BADLENGTH;
  const TimeVal& time = reinterpret_cast<TimeRequest*>(request)->Time;
  ++waits;
  if (wait_failure.strikes()) return IOERR_ABORTED;
  std::this_thread::sleep_for(std::chrono::seconds(time.Seconds) +
                              std::chrono::microseconds(time.Microseconds));
  return 0;
}

// Each kind of unit knows a single command: entropy reads on UNIT_ENTROPY, waits on the others.
// The device is compared before io_Unit is used, so a request that was not opened here ends in
// IOERR_NOCMD.
int8 run_request(IORequest* request) {
  if (request->io_Device != timer_device_base() || request->io_Unit == nullptr) {
    return IOERR_NOCMD;
  }
  bool entropy_unit = request->io_Unit->number == UNIT_ENTROPY;
  if (entropy_unit && request->io_Command == TR_READENTROPY) return read_entropy(request);
  if (!entropy_unit && request->io_Command == TR_ADDREQUEST) return wait_for_time(request);
  return IOERR_NOCMD;
}

[[noreturn]] void wrong_object(const char* what, APTR object) {
  std::fprintf(stderr, "FreeSysObject: %p is not %s\n", object, what);
  std::abort();
}

}  // namespace

SystemLibrary timer_device{system_library_header("timer.device", system_library_version, 0),
                           &timer_main.Data};

APTR allocate_port() {
  auto* port = static_cast<MsgPort*>(host_allocate(sizeof(MsgPort)));
  if (port == nullptr) return nullptr;
  std::memset(port, 0, sizeof(MsgPort));
  // The node type is the mark by which free_port recognises its objects.
  port->mp_Node.ln_Type = NT_MSGPORT;
  return port;
}

void free_port(APTR object) {
  auto* port = static_cast<MsgPort*>(object);
  if (port->mp_Node.ln_Type != NT_MSGPORT) wrong_object("a message port", object);
  port->mp_Node.ln_Type = 0;
  host_free(port);
}

APTR allocate_io_request(const TagItem* tags) {
  std::size_t size = get_tag_data(ASOIOR_Size, sizeof(IORequest), tags);
  // mn_Length has 16 bits: a size of 70000 would be recorded as 4464 and mislead the length checks
  // of the commands.
  if (size < sizeof(IORequest) || size > UINT16_MAX) return nullptr;
  auto* request = static_cast<IORequest*>(host_allocate(size));
  if (request == nullptr) return nullptr;
  // Zeroing leaves io_Device null, so a request that was never opened can be freed.
  std::memset(request, 0, size);
  request->io_Message.mn_Node.ln_Type = NT_MESSAGE;
  request->io_Message.mn_ReplyPort = reinterpret_cast<MsgPort*>(get_tag_data(ASOIOR_ReplyPort, 0, tags));
  request->io_Message.mn_Length = static_cast<uint16>(size);
  return request;
}

void free_io_request(APTR object) {
  auto* request = static_cast<IORequest*>(object);
  if (request->io_Message.mn_Node.ln_Type != NT_MESSAGE) wrong_object("an I/O request", object);
  // Freeing an open request would leave the device's open count up for good, so it must go through
  // exec_close_device first.
  if (request->io_Device != nullptr) {
    std::fprintf(stderr, "FreeSysObject: I/O request %p is still open\n", object);
    std::abort();
  }
  request->io_Message.mn_Node.ln_Type = 0;
  host_free(request);
}

int8 exec_open_device(ExecIFace*, CONST_STRPTR name, uint32 unit, IORequest* request, uint32) {
  // Cleared before anything can fail: after a failed open the request counts as closed, can be
  // freed, and must not be passed to exec_close_device.
  request->io_Device = nullptr;
  request->io_Unit = nullptr;
  bool known = name != nullptr && std::strcmp(name, "timer.device") == 0 && unit < timer_units;
  // The shift is reached only for a known unit, which keeps it within the mask.
  if (!known || (failing_units.load() & (1u << unit)) != 0) {
    request->io_Error = IOERR_OPENFAIL;
    return IOERR_OPENFAIL;
  }
  // Atomic, because tasks open and close the device at once without a lock.
  std::atomic_ref(timer_device.library.lib_OpenCnt).fetch_add(1);
  request->io_Device = timer_device_base();
  request->io_Unit = const_cast<Unit*>(&units[unit]);
  request->io_Error = 0;
  return 0;
}

void exec_close_device(ExecIFace*, IORequest* request) {
  if (request->io_Device != timer_device_base()) {
    std::fprintf(stderr, "CloseDevice: request %p is not open\n", static_cast<void*>(request));
    std::abort();
  }
  std::atomic_ref(timer_device.library.lib_OpenCnt).fetch_sub(1);
  // Marks the request as closed: closing it again aborts, while freeing it or opening it anew
  // works.
  request->io_Device = nullptr;
  request->io_Unit = nullptr;
}

// Runs the command to its end on the calling thread; the result is both stored and returned, and
// no reply goes to the port.
int8 exec_do_io(ExecIFace*, IORequest* request) {
  request->io_Error = run_request(request);
  return request->io_Error;
}

// The counts of reads and waits are left standing, so tests compare them before and after.
void clear_timer_failures() {
  failing_units = 0;
  entropy_read_failure.disarm();
  wait_failure.disarm();
  entropy_empty = false;
  eclock_stopped = false;
}

}  // namespace standin

// Adds to the units failing already; only clear_timer_failures takes them back.
void standin_fail_timer_unit(uint32 unit) { standin::failing_units |= 1u << unit; }
void standin_fail_entropy_reads(unsigned passing) { standin::entropy_read_failure.arm(passing); }
void standin_entropy_reads_empty(bool empty) { standin::entropy_empty = empty; }
void standin_fail_timer_waits(unsigned passing) { standin::wait_failure.arm(passing); }
void standin_stop_eclock(bool stopped) { standin::eclock_stopped = stopped; }

StandinTimerCounts standin_timer_counts() {
  return {.entropy_reads = standin::entropy_reads.load(), .waits = standin::waits.load()};
}
