// The platform's entropy source: timer.device's entropy unit, and when it
// cannot be used or stops delivering, the jitter of one-microsecond timer
// waits read on the E-clock. Raw bytes never enter the pool: each 20-byte
// block is hashed with SHA-1 and only digest bytes are credited. A timer
// unit kept open for the opener's life supplies the nonce and additional
// data.
#include <algorithm>
#include <array>
#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/rand/rand_local.h"
#include "frame/globals.h"
#include "frame/opener_data.h"
#include "platform/timer_device.h"
#include "tolvane/sha.h"

namespace {

using tolv::store_be32;

constexpr std::size_t sample_block_len = 20;
constexpr std::size_t jitter_samples = 16;
constexpr unsigned waits_per_sample = 999;
constexpr std::size_t fallback_pass_bytes = 5;
// Reads of the entropy unit in a row that may deliver nothing before the
// jitter takes over: a unit that keeps answering with no bytes would
// otherwise be read for ever.
constexpr unsigned entropy_reads_without_progress = 8;

OPENER_GLOBAL(TimeRequest*, kept_timer_request, nullptr);
OPENER_GLOBAL(TimerIFace*, kept_timer, nullptr);

ExecIFace* exec() { return *frame::IExec; }

MsgPort* new_port() {
  return static_cast<MsgPort*>(exec()->AllocSysObjectTags(exec(), ASOT_PORT, nullptr));
}

template <class Request>
Request* new_request(MsgPort* port) {
  const TagItem tags[] = {{ASOIOR_ReplyPort, reinterpret_cast<uintptr_t>(port)},
                          {ASOIOR_Size, sizeof(Request)},
                          {TAG_DONE, 0}};
  return static_cast<Request*>(exec()->AllocSysObjectTags(exec(), ASOT_IOREQUEST, tags));
}

// Hashes the block and credits the first n digest bytes with 8 bits each.
void add_digest(RAND_POOL* pool, const unsigned char* block, std::size_t n) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(block, sample_block_len, digest);
  rand_pool_add(pool, digest, n, 8 * n);
  TOLVANE_cleanse(digest, sizeof digest);
}

// Reads the entropy unit until the need is met, a read fails or the unit
// stops delivering; returns what is still needed.
std::size_t read_entropy_unit(RAND_POOL* pool, MsgPort* port, std::size_t needed) {
  auto* request = new_request<IOStdReq>(port);
  if (request == nullptr) return needed;
  auto* io = reinterpret_cast<IORequest*>(request);
  if (exec()->OpenDevice(exec(), "timer.device", UNIT_ENTROPY, io, 0) != 0) {
    exec()->FreeSysObject(exec(), ASOT_IOREQUEST, request);
    return needed;
  }
  unsigned char block[sample_block_len];
  unsigned empty_reads = 0;
  while (needed > 0 && empty_reads < entropy_reads_without_progress) {
    std::memset(block, 0, sizeof block);
    request->io_Command = TR_READENTROPY;
    request->io_Data = block;
    request->io_Length = sizeof block;
    if (exec()->DoIO(exec(), io) != 0) break;
    std::size_t n = std::min<std::size_t>(request->io_Actual, needed);
    empty_reads = n == 0 ? empty_reads + 1 : 0;
    if (n == 0) continue;
    needed -= n;
    add_digest(pool, block, n);
  }
  TOLVANE_cleanse(block, sizeof block);
  exec()->CloseDevice(exec(), io);
  exec()->FreeSysObject(exec(), ASOT_IOREQUEST, request);
  return needed;
}

struct jitter_timer {
  TimeRequest* request;
  TimerIFace* timer;
  EClockValue previous;
};

// One sample: the low byte of the E-clock's advance over a wait, taken
// only when the reading before the wait was not zero.
bool jitter_sample(jitter_timer& t, unsigned char& sample) {
  for (unsigned wait = 0; wait <= waits_per_sample; ++wait) {
    if (wait == waits_per_sample) return false;
    t.request->Request.io_Command = TR_ADDREQUEST;
    t.request->Time = {0, 1};
    if (exec()->DoIO(exec(), &t.request->Request) != 0) return false;
    uint32 remembered = t.previous.ev_lo;
    t.timer->ReadEClock(t.timer, &t.previous);
    if (remembered != 0) {
      sample = static_cast<unsigned char>((t.previous.ev_lo & 0xFF) - (remembered & 0xFF));
      return true;
    }
  }
  return false;
}

void jitter_passes(RAND_POOL* pool, jitter_timer& t, std::size_t needed) {
  t.timer->ReadEClock(t.timer, &t.previous);
  unsigned char block[sample_block_len];
  while (needed > 0) {
    std::memset(block, 0, sizeof block);
    bool complete = true;
    for (std::size_t i = 0; i < jitter_samples && complete; ++i) {
      complete = jitter_sample(t, block[i]);
    }
    TimeVal now{};
    t.timer->GetSysTime(t.timer, &now);
    store_be32(block + jitter_samples, now.Microseconds);
    if (!complete) break;
    std::size_t n = std::min(needed, fallback_pass_bytes);
    add_digest(pool, block, n);
    needed -= n;
  }
  TOLVANE_cleanse(block, sizeof block);
}

void jitter_fallback(RAND_POOL* pool, MsgPort* port, std::size_t needed) {
  auto* request = new_request<TimeRequest>(port);
  if (request == nullptr) return;
  if (exec()->OpenDevice(exec(), "timer.device", UNIT_VBLANK, &request->Request, 0) != 0) {
    exec()->FreeSysObject(exec(), ASOT_IOREQUEST, request);
    return;
  }
  Device* device = request->Request.io_Device;
  auto* timer = device == nullptr ? nullptr
                                  : reinterpret_cast<TimerIFace*>(exec()->GetInterface(
                                        exec(), &device->dd_Library, "main", 1, nullptr));
  if (timer != nullptr) {
    jitter_timer t{request, timer, {}};
    jitter_passes(pool, t, needed);
    exec()->DropInterface(exec(), reinterpret_cast<Interface*>(timer));
  }
  exec()->CloseDevice(exec(), &request->Request);
  exec()->FreeSysObject(exec(), ASOT_IOREQUEST, request);
}

}  // namespace

std::size_t rand_pool_acquire_entropy(RAND_POOL* pool) {
  std::size_t needed = rand_pool_bytes_needed(pool, 1);
  if (needed == 0) return rand_pool_entropy_available(pool);
  MsgPort* port = new_port();
  if (port == nullptr) return rand_pool_entropy_available(pool);
  needed = read_entropy_unit(pool, port, needed);
  if (needed > 0) jitter_fallback(pool, port, needed);
  exec()->FreeSysObject(exec(), ASOT_PORT, port);
  return rand_pool_entropy_available(pool);
}

// The stand-in's tasks are all plain tasks, never DOS processes: the
// task's address stands in the process identifier's place.
int rand_pool_add_nonce_data(RAND_POOL* pool) {
  unsigned char data[16] = {};
  store_be32(data, static_cast<uint32>(reinterpret_cast<uintptr_t>(exec()->FindTask(exec(), nullptr))));
  store_be32(data + 4, static_cast<uint32>(CRYPTO_THREAD_get_current_id()));
  TimeVal now{};
  (*kept_timer)->GetSysTime(*kept_timer, &now);
  store_be32(data + 8, now.Seconds);
  store_be32(data + 12, now.Microseconds);
  return rand_pool_add(pool, data, sizeof data, 0);
}

int rand_pool_add_additional_data(RAND_POOL* pool) {
  unsigned char data[12] = {};
  store_be32(data, static_cast<uint32>(CRYPTO_THREAD_get_current_id()));
  EClockValue clock{};
  (*kept_timer)->ReadEClock(*kept_timer, &clock);
  store_be32(data + 4, clock.ev_hi);
  store_be32(data + 8, clock.ev_lo);
  return rand_pool_add(pool, data, sizeof data, 0);
}

int rand_pool_init() {
  MsgPort* port = new_port();
  if (port == nullptr) return 0;
  auto* request = new_request<TimeRequest>(port);
  if (request == nullptr) {
    exec()->FreeSysObject(exec(), ASOT_PORT, port);
    return 0;
  }
  bool opened = exec()->OpenDevice(exec(), "timer.device", UNIT_VBLANK, &request->Request, 0) == 0;
  Device* device = opened ? request->Request.io_Device : nullptr;
  auto* timer = device == nullptr ? nullptr
                                  : reinterpret_cast<TimerIFace*>(exec()->GetInterface(
                                        exec(), &device->dd_Library, "main", 1, nullptr));
  if (timer == nullptr) {
    if (opened) exec()->CloseDevice(exec(), &request->Request);
    exec()->FreeSysObject(exec(), ASOT_IOREQUEST, request);
    exec()->FreeSysObject(exec(), ASOT_PORT, port);
    return 0;
  }
  *kept_timer_request = request;
  *kept_timer = timer;
  return 1;
}

void rand_pool_cleanup() {
  TimeRequest* request = *kept_timer_request;
  if (request == nullptr) return;
  MsgPort* port = request->Request.io_Message.mn_ReplyPort;
  exec()->DropInterface(exec(), reinterpret_cast<Interface*>(*kept_timer));
  exec()->CloseDevice(exec(), &request->Request);
  exec()->FreeSysObject(exec(), ASOT_IOREQUEST, request);
  exec()->FreeSysObject(exec(), ASOT_PORT, port);
  *kept_timer_request = nullptr;
  *kept_timer = nullptr;
}

void rand_pool_keep_random_devices_open(int) {}
