// host_posix.cpp - the table of calls on Linux: libmolva.so through dlopen
// and dlsym, blocks through the library's MemBlock functions.
#include <dlfcn.h>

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
