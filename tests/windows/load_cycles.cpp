// load_cycles.cpp - loads MOLVA32.DLL, makes one call and frees it again,
// many times over, as a host that needs the library only now and then does,
// and fails when a cycle leaves more behind than the thread library linked
// into the DLL does: its record of the loading thread, two handles (an
// event and a thread handle) and a few hundred bytes.
//
//   molva_load_cycles <library> [cycles]
//
// Memory is what the process heaps hold in use (the C runtime allocates
// from them); handles are counted by asking for the information of every
// handle value.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "molva.h"

namespace {

size_t HeapBytesInUse() {
  HANDLE heaps[64];
  DWORD count = GetProcessHeaps(64, heaps);
  size_t total = 0;
  for (DWORD i = 0; i < count && i < 64; ++i) {
    PROCESS_HEAP_ENTRY entry = {};
    HeapLock(heaps[i]);
    while (HeapWalk(heaps[i], &entry)) {
      if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) total += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
}

int OpenHandles() {
  int count = 0;
  for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

using CheckFile = ResultCode(MOLVA_CALL*)(const char*, uint16_t*);

// One cycle: load, check a file that is not there, free.
bool Cycle(const char* library) {
  HMODULE module = LoadLibraryA(library);
  if (module == nullptr) {
    std::fprintf(stderr, "molva_load_cycles: cannot load %s (error %lu)\n", library, GetLastError());
    return false;
  }
  auto check = reinterpret_cast<CheckFile>(reinterpret_cast<void*>(GetProcAddress(module, "CheckXIFFile")));
  uint16_t warnings = 0;
  bool called = check != nullptr && check("no such file.jpg", &warnings) != XIF_OK;
  FreeLibrary(module);
  if (!called) std::fprintf(stderr, "molva_load_cycles: CheckXIFFile missing or answering 0\n");
  return called;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: molva_load_cycles <library> [cycles]\n");
    return 2;
  }
  const int cycles = argc == 3 ? std::atoi(argv[2]) : 50;
  // The first cycle loads what stays for the whole process (the system
  // DLLs the library imports); counting starts after it.
  if (cycles < 1 || !Cycle(argv[1])) return 1;
  const size_t bytes_before = HeapBytesInUse();
  const int handles_before = OpenHandles();
  for (int i = 0; i < cycles; ++i) {
    if (!Cycle(argv[1])) return 1;
  }
  const double bytes = (static_cast<double>(HeapBytesInUse()) - static_cast<double>(bytes_before)) / cycles;
  const double handles = static_cast<double>(OpenHandles() - handles_before) / cycles;
  std::printf("%d cycles: %.0f bytes and %.2f handles left behind per cycle\n", cycles, bytes, handles);
  if (bytes > 1024 || handles > 2) {
    std::fprintf(stderr,
                 "molva_load_cycles: a load and free of the library leaks more than the thread library's "
                 "two handles and few hundred bytes\n");
    return 1;
  }
  return 0;
}
