/*
 * Holds the failures a test has asked for and answers whether a given library, interface or
 * allocation is to fail now. Named libraries and interfaces keep failing until
 * standin_clear_failures, while a chosen allocation fails once. The name sets share one mutex; the
 * allocation countdown is a separate atomic, so counting an allocation takes no lock.
 */
#include "platform/failures.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/standin.h"

namespace standin {
namespace {

std::mutex failures_lock;
std::set<std::string> failing_libraries;
std::set<std::pair<std::string, std::string>> failing_interfaces;
// Allocations still to pass, counting the one that fails; 0: none fails.
std::atomic<unsigned> allocations_to_failure{0};

}  // namespace

bool library_fails(const char* library_name) {
  std::lock_guard guard(failures_lock);
  return library_name != nullptr && failing_libraries.contains(library_name);
}

bool interface_fails(const char* library_name, const char* interface_name) {
  if (library_name == nullptr || interface_name == nullptr) {
    return false;
  }
  std::lock_guard guard(failures_lock);
  return failing_interfaces.contains({library_name, interface_name});
}

bool allocation_fails() {
  unsigned left = allocations_to_failure.load();
  // A failed exchange reloads left, so a call takes at most one step. With 3 set, successive calls
  // see 3, 2 and 1, and the third fails; at 0 the countdown is off and nothing is subtracted.
  while (left != 0 && !allocations_to_failure.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

}  // namespace standin

void standin_fail_library(const char* library_name) {
  std::lock_guard guard(standin::failures_lock);
  standin::failing_libraries.insert(library_name);
}

void standin_fail_interface(const char* library_name, const char* interface_name) {
  std::lock_guard guard(standin::failures_lock);
  standin::failing_interfaces.insert({library_name, interface_name});
}

void standin_fail_allocation(unsigned nth) { standin::allocations_to_failure = nth; }

void standin_clear_failures() {
  std::lock_guard guard(standin::failures_lock);
  standin::failing_libraries.clear();
  standin::failing_interfaces.clear();
  standin::allocations_to_failure = 0;
  // Runs with failures_lock held, so neither of these calls may take that lock: std::mutex is not
  // recursive.
  standin::clear_timer_failures();
  standin::clear_datagram_failures();
}
