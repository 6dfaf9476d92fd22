// host_posix.cpp - the table of calls on Linux: libmolva.so through dlopen
// and dlsym, blocks through the library's MemBlock functions.
#include <dlfcn.h>

#include <cstdlib>
#include <ctime>

#include "host.h"

namespace molva::calls::host {
namespace {

// Open sets this handle before Resolve or ByName look anything up, so Open comes first.
void* g_library = nullptr;
// Taking the types from molva.h keeps these pointers in step with its declarations without linking
// the library.
decltype(&::MemBlockAlloc) g_alloc = nullptr;
decltype(&::MemBlockLock) g_lock = nullptr;
decltype(&::MemBlockUnlock) g_unlock = nullptr;
decltype(&::MemBlockSize) g_size = nullptr;
decltype(&::MemBlockFree) g_free = nullptr;

template <class F>
bool Resolve(const char* name, F* f) {
  *f = reinterpret_cast<F>(dlsym(g_library, name));
  return *f != nullptr;
}

}  // namespace

bool Open(const char* library, std::string* error) {
  // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps the
  // library's names out of global lookup.
  g_library = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (g_library == nullptr) {
    *error = dlerror();
    return false;
  }
  // Stops at the first missing name, so the block functions below need a true result from Open.
  if (!Resolve("MemBlockAlloc", &g_alloc) || !Resolve("MemBlockLock", &g_lock) ||
      !Resolve("MemBlockUnlock", &g_unlock) || !Resolve("MemBlockSize", &g_size) ||
      !Resolve("MemBlockFree", &g_free)) {
    *error = "the library lacks the MemBlock functions";
    return false;
  }
  return true;
}

// The fixed clock: this program defines time() (and exports it, see
// CMakeLists.txt), so the library's calls of it come here; in UTC its
// seconds are the fields given.
bool g_time_fixed = false;
time_t g_fixed_seconds = 0;

bool FixLocalTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                  uint16_t second) {
  setenv("TZ", "UTC0", 1);
  tzset();
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  g_fixed_seconds = timegm(&tm);
  g_time_fixed = true;
  return true;
}

void* ByName(const char* name) { return dlsym(g_library, name); }

bool HasOrdinals() { return false; }

void* ByOrdinal(int) { return nullptr; }

// 66 is 0x42, the movable bit 0x02 plus the zero-fill bit 0x40.
MemBlock Alloc(uint32_t size) { return g_alloc(66, size); }
void* Lock(MemBlock block) { return g_lock(block); }
void Unlock(MemBlock block) { g_unlock(block); }
uint32_t Size(MemBlock block) { return g_size(block); }
void Free(MemBlock block) { g_free(block); }

}  // namespace molva::calls::host

extern "C" time_t time(time_t* out) {
  using namespace molva::calls::host;
  time_t now = g_fixed_seconds;
  if (!g_time_fixed) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    now = ts.tv_sec;
  }
  if (out != nullptr) *out = now;
  return now;
}
