// memblock_exports.cpp - the MemBlock functions that callers on systems
// without Win32 global memory use to make, lock and free blocks.
#include "molva.h"
#include "platform/platform.h"

namespace platform = molva::platform;

extern "C" {

MOLVA_API MemBlock MemBlockAlloc(uint32_t flags, uint32_t size) { return platform::MemAlloc(flags, size); }
MOLVA_API void* MemBlockLock(MemBlock block) { return platform::MemLock(block); }
MOLVA_API int MemBlockUnlock(MemBlock block) { return platform::MemUnlock(block) ? 1 : 0; }
MOLVA_API uint32_t MemBlockSize(MemBlock block) { return platform::MemSize(block); }
MOLVA_API MemBlock MemBlockReAlloc(MemBlock block, uint32_t size, uint32_t flags) {
  return platform::MemReAlloc(block, size, flags);
}
MOLVA_API MemBlock MemBlockFree(MemBlock block) { return platform::MemFree(block); }

}  // extern "C"
