// inject.cpp - failure injection points shared by the backends.
#include <atomic>
#include <mutex>

#include "platform/platform.h"

namespace molva::platform::inject {
namespace {

// Tests arm a countdown per failure point and the backends count it down call by call; separately,
// a mutex guards an optional fixed time that stands in for the clock.
std::atomic<uint32_t> g_countdown[static_cast<int>(Point::kCount)];

std::mutex g_time_mutex;
bool g_time_fixed = false;
LocalTime g_fixed_time{};

}  // namespace

void FailAt(Point point, uint32_t nth) { g_countdown[static_cast<int>(point)].store(nth); }

// Leaves a fixed local time in force; only FixLocalTime(nullptr) ends that.
void Reset() {
  for (auto& c : g_countdown) c.store(0);
}

uint32_t Pending(Point point) {
  const int at = static_cast<int>(point);
  return at >= 0 && at < static_cast<int>(Point::kCount) ? g_countdown[at].load() : 0;
}

bool ShouldFail(Point point) {
  auto& c = g_countdown[static_cast<int>(point)];
  uint32_t value = c.load(std::memory_order_relaxed);
  while (value != 0) {
    // A failed exchange reloads value, so a countdown never drops below 0. Armed with 3, calls see
    // 3, 2, 1 and only the third fails.
    if (c.compare_exchange_weak(value, value - 1)) return value == 1;
  }
  return false;
}

void FixLocalTime(const LocalTime* time) {
  std::lock_guard<std::mutex> lock(g_time_mutex);
  g_time_fixed = time != nullptr;
  if (time != nullptr) g_fixed_time = *time;
}

bool FixedLocalTime(LocalTime* time) {
  std::lock_guard<std::mutex> lock(g_time_mutex);
  // While no time is fixed, *time stays untouched.
  if (g_time_fixed) *time = g_fixed_time;
  return g_time_fixed;
}

}  // namespace molva::platform::inject
