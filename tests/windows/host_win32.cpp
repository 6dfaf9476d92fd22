// host_win32.cpp - the table of calls on Windows: MOLVA32.DLL through
// LoadLibraryA and GetProcAddress, blocks through the GlobalAlloc family.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

#include "host.h"

namespace molva::calls::host {
namespace {

// Loads one library and hands out its entry points, can pin the local time that library sees, and
// wraps movable global memory as MemBlock values. Open stores the module handle that the lookups
// and FixLocalTime work on, so it has to succeed first; the block calls do not use that handle.
HMODULE g_module = nullptr;

HGLOBAL ToGlobal(MemBlock block) { return reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(block)); }

}  // namespace

bool Open(const char* library, std::string* error) {
  g_module = LoadLibraryA(library);
  if (g_module == nullptr) *error = "LoadLibraryA failed with error " + std::to_string(GetLastError());
  return g_module != nullptr;
}

void* ByName(const char* name) { return reinterpret_cast<void*>(GetProcAddress(g_module, name)); }

bool HasOrdinals() { return true; }

void* ByOrdinal(int ordinal) {
  // The ordinal travels in the low 16 bits of the name pointer, so 65537 would look up ordinal 1.
  return reinterpret_cast<void*>(GetProcAddress(g_module, MAKEINTRESOURCEA(ordinal)));
}

// The fixed clock: the entry of GetLocalTime in MOLVA32.DLL's import
// address table is pointed at FixedLocalTime.
SYSTEMTIME g_fixed_time{};

void WINAPI FixedLocalTime(LPSYSTEMTIME time) { *time = g_fixed_time; }

bool FixLocalTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                  uint16_t second) {
  // Clearing first leaves wDayOfWeek and wMilliseconds at 0 whatever the date.
  g_fixed_time = SYSTEMTIME{};
  g_fixed_time.wYear = year;
  g_fixed_time.wMonth = month;
  g_fixed_time.wDay = day;
  g_fixed_time.wHour = hour;
  g_fixed_time.wMinute = minute;
  g_fixed_time.wSecond = second;
  // A module handle is the load address, so the header offsets below are added to it.
  auto* base = reinterpret_cast<unsigned char*>(g_module);
  if (base == nullptr) return false;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return false;
  for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       import->Name != 0; ++import) {
    if (_stricmp(reinterpret_cast<const char*>(base + import->Name), "KERNEL32.dll") != 0) continue;
    // The loader overwrites FirstThunk with addresses, so names come from the parallel
    // OriginalFirstThunk array; both pointers must advance together.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++entries) {
      // An import by ordinal holds a number here, not the offset of a name.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), "GetLocalTime") != 0) continue;
      DWORD old = 0;
      // The table may be read-only once loaded, and writing to it would then fault.
      if (!VirtualProtect(&entries->u1.Function, sizeof entries->u1.Function, PAGE_READWRITE, &old))
        return false;
      entries->u1.Function = reinterpret_cast<uintptr_t>(&FixedLocalTime);
      VirtualProtect(&entries->u1.Function, sizeof entries->u1.Function, old, &old);
      return true;
    }
  }
  return false;
}

MemBlock Alloc(uint32_t size) {
  // A movable block is a handle, not an address: its bytes, zeroed here, are reached through Lock.
  return static_cast<MemBlock>(reinterpret_cast<uintptr_t>(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size)));
}
void* Lock(MemBlock block) { return GlobalLock(ToGlobal(block)); }
void Unlock(MemBlock block) { GlobalUnlock(ToGlobal(block)); }
// GlobalSize may report more than Alloc was asked for.
uint32_t Size(MemBlock block) { return static_cast<uint32_t>(GlobalSize(ToGlobal(block))); }
void Free(MemBlock block) { GlobalFree(ToGlobal(block)); }

}  // namespace molva::calls::host
