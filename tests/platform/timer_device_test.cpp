/*
 * Drives timer.device through its I/O requests: opening units, reading entropy, waiting, and
 * reading the clocks through the device's interface. A request needs a reply port and must be
 * opened on a unit before a command is sent with DoIO. The fixture's helpers make ports and
 * requests and record them, so that its TearDown can close and free them in the right order.
 * Injected faults count down over successful calls, and the tests check both the returned error
 * and what the request holds afterwards.
 */
#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "platform/timer_device.h"
#include "platform_test.h"

namespace {

class TimerDevice : public PlatformTest {
 protected:
  void TearDown() override {
    for (IORequest* request : requests_) {
      // CloseDevice sets io_Device to null, so a request that a test has closed itself, or that
      // never opened, is not closed again here.
      if (request->io_Device != nullptr) exec->CloseDevice(exec, request);
      exec->FreeSysObject(exec, ASOT_IOREQUEST, request);
    }
    // Ports go after the requests, which still name them as reply ports.
    for (MsgPort* port : ports_) exec->FreeSysObject(exec, ASOT_PORT, port);
    PlatformTest::TearDown();
  }

  MsgPort* port() {
    // The port belongs to the fixture once recorded; a failed allocation is returned as null and
    // not recorded.
    auto* port = static_cast<MsgPort*>(exec->AllocSysObjectTags(exec, ASOT_PORT, nullptr));
    if (port != nullptr) ports_.push_back(port);
    return port;
  }

  // Allocates as many bytes as the request type needs and records them as a plain IORequest, so
  // Request must begin with one. The fixture frees it, not the caller.
  template <class Request>
  Request* request(MsgPort* reply_port) {
    const TagItem tags[] = {{ASOIOR_ReplyPort, reinterpret_cast<uintptr_t>(reply_port)},
                            {ASOIOR_Size, sizeof(Request)},
                            {TAG_DONE, 0}};
    auto* request = static_cast<Request*>(exec->AllocSysObjectTags(exec, ASOT_IOREQUEST, tags));
    if (request != nullptr) requests_.push_back(reinterpret_cast<IORequest*>(request));
    return request;
  }

  IOStdReq* open_entropy_unit() {
    auto* r = request<IOStdReq>(port());
    // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value;
    // the request is returned even when the open failed.
    EXPECT_EQ(exec->OpenDevice(exec, "timer.device", UNIT_ENTROPY, reinterpret_cast<IORequest*>(r), 0), 0);
    return r;
  }

  TimeRequest* open_timer_unit() {
    auto* r = request<TimeRequest>(port());
    EXPECT_EQ(exec->OpenDevice(exec, "timer.device", UNIT_VBLANK, &r->Request, 0), 0);
    return r;
  }

  // Returns the error from DoIO; how many bytes arrived must be read from the request's io_Actual.
  int8 read_entropy(IOStdReq* r, uint8* buffer, uint32 length) {
    r->io_Command = TR_READENTROPY;
    r->io_Data = buffer;
    r->io_Length = length;
    return exec->DoIO(exec, reinterpret_cast<IORequest*>(r));
  }

  // Blocks until the time has passed or the wait fails. The time is a length from now, with the
  // seconds fixed at 0.
  int8 wait(TimeRequest* r, uint32 micros) {
    r->Request.io_Command = TR_ADDREQUEST;
    r->Time = {0, micros};
    return exec->DoIO(exec, &r->Request);
  }

  // The request must be open, since its io_Device is followed here. The caller drops the
  // interface.
  TimerIFace* timer_interface(IORequest* opened) {
    return reinterpret_cast<TimerIFace*>(
        exec->GetInterface(exec, &opened->io_Device->dd_Library, "main", 1, nullptr));
  }

 private:
  std::vector<IORequest*> requests_;
  std::vector<MsgPort*> ports_;
};

TEST_F(TimerDevice, RequestsCarryTheirReplyPortAndSize) {
  MsgPort* reply = port();
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->mp_Node.ln_Type, NT_MSGPORT);
  auto* r = request<TimeRequest>(reply);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Request.io_Message.mn_ReplyPort, reply);
  EXPECT_EQ(r->Request.io_Message.mn_Length, sizeof(TimeRequest));
  EXPECT_EQ(r->Request.io_Device, nullptr);

  // One byte less than the smallest request is refused, even before any device is involved.
  const TagItem too_small[] = {{ASOIOR_Size, sizeof(IORequest) - 1}, {TAG_DONE, 0}};
  EXPECT_EQ(exec->AllocSysObjectTags(exec, ASOT_IOREQUEST, too_small), nullptr);
  standin_fail_allocation(1);
  EXPECT_EQ(exec->AllocSysObjectTags(exec, ASOT_PORT, nullptr), nullptr);
}

TEST_F(TimerDevice, OpensOnlyItsOwnUnits) {
  auto* r = request<IOStdReq>(port());
  auto* io = reinterpret_cast<IORequest*>(r);
  // The three refused opens use the same request, which stays unopened and can still be opened on
  // another unit below.
  EXPECT_EQ(exec->OpenDevice(exec, "timer.device", UNIT_ENTROPY + 1, io, 0), IOERR_OPENFAIL);
  EXPECT_EQ(exec->OpenDevice(exec, "serial.device", 0, io, 0), IOERR_OPENFAIL);
  EXPECT_EQ(io->io_Device, nullptr);
  standin_fail_timer_unit(UNIT_ENTROPY);
  EXPECT_EQ(exec->OpenDevice(exec, "timer.device", UNIT_ENTROPY, io, 0), IOERR_OPENFAIL);
  EXPECT_EQ(io->io_Error, IOERR_OPENFAIL);
  ASSERT_EQ(exec->OpenDevice(exec, "timer.device", UNIT_VBLANK, io, 0), 0);
  // An open device is counted among the open libraries, so a device left open shows up in the same
  // balance.
  EXPECT_EQ(standin_counts().open_libraries, at_start().open_libraries + 1);
  exec->CloseDevice(exec, io);
  EXPECT_EQ(io->io_Device, nullptr);
}

TEST_F(TimerDevice, EntropyUnitGivesAtMostTwentyBytesARead) {
  IOStdReq* r = open_entropy_unit();
  std::array<uint8, 64> buffer{};
  ASSERT_EQ(read_entropy(r, buffer.data(), buffer.size()), 0);
  // Asking for 64 bytes is no error: the read is cut to the limit, io_Actual tells the true
  // number, and the zeroes behind it show that the rest of the buffer was not touched.
  EXPECT_EQ(r->io_Actual, timer_entropy_read_max);
  EXPECT_TRUE(std::all_of(buffer.begin() + timer_entropy_read_max, buffer.end(),
                          [](uint8 b) { return b == 0; }));
  EXPECT_EQ(read_entropy(r, buffer.data(), 7), 0);
  EXPECT_EQ(r->io_Actual, 7u);
  std::array<uint8, 20> first{}, second{};
  read_entropy(r, first.data(), first.size());
  read_entropy(r, second.data(), second.size());
  // Two reads of 20 random bytes agree by chance once in 2^160, so equal arrays would mean
  // repeated output.
  EXPECT_NE(first, second);
}

TEST_F(TimerDevice, CommandsBelongToTheirUnits) {
  IOStdReq* entropy = open_entropy_unit();
  entropy->io_Command = TR_ADDREQUEST;
  EXPECT_EQ(exec->DoIO(exec, reinterpret_cast<IORequest*>(entropy)), IOERR_NOCMD);
  TimeRequest* timer = open_timer_unit();
  timer->Request.io_Command = TR_READENTROPY;
  EXPECT_EQ(exec->DoIO(exec, &timer->Request), IOERR_NOCMD);
  // A request too small for its command's fields.
  auto* small = request<IORequest>(port());
  // The unit accepts a plain IORequest; the size is checked only when a command needs fields
  // beyond it, here the data pointer and length.
  ASSERT_EQ(exec->OpenDevice(exec, "timer.device", UNIT_ENTROPY, small, 0), 0);
  small->io_Command = TR_READENTROPY;
  EXPECT_EQ(exec->DoIO(exec, small), IOERR_BADLENGTH);
}

TEST_F(TimerDevice, EntropyFaults) {
  IOStdReq* r = open_entropy_unit();
  std::array<uint8, 20> buffer{};
  // The number is how many reads still succeed: the first read passes, and the second and later
  // ones fail until the failures are cleared.
  standin_fail_entropy_reads(1);
  EXPECT_EQ(read_entropy(r, buffer.data(), buffer.size()), 0);
  EXPECT_EQ(read_entropy(r, buffer.data(), buffer.size()), IOERR_ABORTED);
  EXPECT_EQ(r->io_Actual, 0u);
  EXPECT_NE(read_entropy(r, buffer.data(), buffer.size()), 0) << "the failure stays";
  standin_clear_failures();
  standin_entropy_reads_empty(true);
  // An empty read reports success with 0 bytes, so a caller that looks only at the error would
  // take an unfilled buffer for entropy.
  EXPECT_EQ(read_entropy(r, buffer.data(), buffer.size()), 0);
  EXPECT_EQ(r->io_Actual, 0u);
}

TEST_F(TimerDevice, WaitsAndTheirFaults) {
  TimeRequest* r = open_timer_unit();
  const uint32 waits_before = standin_timer_counts().waits;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(wait(r, 2000), 0);
  // The clock must be steady: a change of the system time during the wait would spoil the
  // measurement.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(2000));
  standin_fail_timer_waits(2);
  EXPECT_EQ(wait(r, 1), 0);
  EXPECT_EQ(wait(r, 1), 0);
  EXPECT_EQ(wait(r, 1), IOERR_ABORTED);
  // One wait of 2000 microseconds and three of 1 make 4, so the failed wait is counted as well.
  EXPECT_EQ(standin_timer_counts().waits, waits_before + 4);
}

TEST_F(TimerDevice, InterfaceReadsTheClocks) {
  TimeRequest* r = open_timer_unit();
  TimerIFace* timer = timer_interface(&r->Request);
  ASSERT_NE(timer, nullptr);
  EClockValue a{}, b{};
  EXPECT_GT(timer->ReadEClock(timer, &a), 0u);
  // The short wait lets the clock advance, as the comparison below is strict and two readings in a
  // row could be equal.
  wait(r, 1);
  timer->ReadEClock(timer, &b);
  // The high half is widened to 64 bits before the shift, because shifting a 32-bit value by 32 is
  // undefined.
  EXPECT_GT((uint64{b.ev_hi} << 32 | b.ev_lo), (uint64{a.ev_hi} << 32 | a.ev_lo));
  standin_stop_eclock(true);
  // The earlier reading in this variable was not zero, so both zeroes must come from this call.
  timer->ReadEClock(timer, &a);
  EXPECT_EQ(a.ev_hi, 0u);
  EXPECT_EQ(a.ev_lo, 0u);

  TimeVal now{};
  // The system time still runs while the other clock is stopped.
  timer->GetSysTime(timer, &now);
  // Since 1978: 2020-01-01 is 1,325,376,000 s after its start.
  EXPECT_GT(now.Seconds, 1325376000u);
  EXPECT_LT(now.Microseconds, 1000000u);
  exec->DropInterface(exec, reinterpret_cast<Interface*>(timer));
}

TEST_F(TimerDevice, TasksUseTheDeviceAtOnce) {
  std::vector<std::thread> tasks;
  for (int t = 0; t < 8; ++t) {
    tasks.emplace_back([this] {
      // Each thread makes and frees its own port and request. The fixture's helpers would add to
      // vectors shared by all threads without a lock, while read_entropy touches only the request
      // it is given.
      auto* reply = static_cast<MsgPort*>(exec->AllocSysObjectTags(exec, ASOT_PORT, nullptr));
      const TagItem tags[] = {{ASOIOR_ReplyPort, reinterpret_cast<uintptr_t>(reply)},
                              {ASOIOR_Size, sizeof(IOStdReq)},
                              {TAG_DONE, 0}};
      auto* r = static_cast<IOStdReq*>(exec->AllocSysObjectTags(exec, ASOT_IOREQUEST, tags));
      auto* io = reinterpret_cast<IORequest*>(r);
      for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(exec->OpenDevice(exec, "timer.device", UNIT_ENTROPY, io, 0), 0);
        uint8 buffer[20];
        EXPECT_EQ(read_entropy(r, buffer, sizeof buffer), 0);
        exec->CloseDevice(exec, io);
      }
      exec->FreeSysObject(exec, ASOT_IOREQUEST, r);
      exec->FreeSysObject(exec, ASOT_PORT, reply);
    });
  }
  // The threads use the fixture through this, so they must end before it is torn down.
  for (auto& t : tasks) t.join();
}

}  // namespace
