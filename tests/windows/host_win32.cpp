// host_win32.cpp - the table of calls on Windows: MOLVA32.DLL through
// LoadLibraryA and GetProcAddress, blocks through the GlobalAlloc family.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "host.h"

namespace molva::calls::host {
namespace {

HMODULE g_module = nullptr;

// Goes through uintptr_t so that the integer has pointer width before it becomes a handle.
HGLOBAL ToGlobal(MemBlock block) { return reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(block)); }

}  // namespace

bool Open(const char* library, std::string* error) {
  g_module = LoadLibraryA(library);
  // The error code is read before another system call can replace it.
  if (g_module == nullptr) *error = "LoadLibraryA failed with error " + std::to_string(GetLastError());
  return g_module != nullptr;
}

void* ByName(const char* name) { return reinterpret_cast<void*>(GetProcAddress(g_module, name)); }

bool HasOrdinals() { return true; }

void* ByOrdinal(int ordinal) {
  // The ordinal travels in the low word of the name pointer, so it must fit 16 bits.
  return reinterpret_cast<void*>(GetProcAddress(g_module, MAKEINTRESOURCEA(ordinal)));
}

MemBlock Alloc(uint32_t size) {
  // A movable block yields a handle, not an address: call Lock before touching the bytes.
  return static_cast<MemBlock>(reinterpret_cast<uintptr_t>(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size)));
}
void* Lock(MemBlock block) { return GlobalLock(ToGlobal(block)); }
void Unlock(MemBlock block) { GlobalUnlock(ToGlobal(block)); }
// GlobalSize can report more than was asked for in Alloc.
uint32_t Size(MemBlock block) { return static_cast<uint32_t>(GlobalSize(ToGlobal(block))); }
void Free(MemBlock block) { GlobalFree(ToGlobal(block)); }

}  // namespace molva::calls::host
