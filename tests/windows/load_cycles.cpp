// load_cycles.cpp - loads MOLVA32.DLL, makes one call and frees it again,
// many times over, as a host that needs the library only now and then does:
//
//   memory  a memory-form call (CheckXIFMem without a block);
//   file    a file call that fails (CheckXIFFile on a missing file), which
//           sets the thread's failure reason;
//   thread  the file cycle in a thread of its own, which then ends.
//
// Each cycle must leave the DLL unloaded (a DLL that the runtime keeps
// loaded for the end of a thread frees itself from that thread's exit and
// hangs it), a thread must end, and what a cycle leaves behind must stay
// within what README-WINDOWS.md states: the thread library's record of the
// calling thread (two handles, a few hundred bytes) and, after a file call,
// that thread's storage of the library's thread-local values (two handles
// and about a kilobyte more), which nothing frees once the DLL is gone, not
// even the end of the thread.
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

enum class Kind { kMemory, kFile, kThread };

struct Case {
  const char* name;
  Kind kind;
  double max_bytes;  // left behind per cycle
  double max_handles;
};

const char* g_library = nullptr;

template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// One cycle on this thread: load, one call, free; false with a message when
// a step fails or the DLL is still loaded after FreeLibrary.
bool Cycle(bool file_call) {
  HMODULE module = LoadLibraryA(g_library);
  if (module == nullptr) {
    std::fprintf(stderr, "molva_load_cycles: cannot load %s (error %lu)\n", g_library, GetLastError());
    return false;
  }
  uint16_t warnings = 0;
  ResultCode result = XIF_OK;
  if (file_call) {
    auto check = Export<ResultCode(MOLVA_CALL*)(const char*, uint16_t*)>(module, "CheckXIFFile");
    if (check != nullptr) result = check("no such file.jpg", &warnings);
  } else {
    auto check = Export<ResultCode(MOLVA_CALL*)(MemBlock, uint32_t, uint16_t*)>(module, "CheckXIFMem");
    if (check != nullptr) result = check(0, 0, &warnings);
  }
  FreeLibrary(module);
  if (result == XIF_OK) {
    std::fprintf(stderr, "molva_load_cycles: the call is missing or answered 0\n");
    return false;
  }
  if (GetModuleHandleA(g_library) != nullptr) {
    std::fprintf(stderr, "molva_load_cycles: %s is still loaded after FreeLibrary\n", g_library);
    return false;
  }
  return true;
}

DWORD WINAPI ThreadCycle(LPVOID ok) {
  *static_cast<bool*>(ok) = Cycle(true);
  return 0;
}

bool Run(Kind kind) {
  if (kind != Kind::kThread) return Cycle(kind == Kind::kFile);
  bool ok = false;
  HANDLE thread = CreateThread(nullptr, 0, &ThreadCycle, &ok, 0, nullptr);
  if (thread == nullptr) return false;
  const bool ended = WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
  CloseHandle(thread);
  if (!ended) std::fprintf(stderr, "molva_load_cycles: the thread did not end within 10 s\n");
  return ended && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: molva_load_cycles <library> [cycles]\n");
    return 2;
  }
  g_library = argv[1];
  const int cycles = argc == 3 ? std::atoi(argv[2]) : 50;
  if (cycles < 1) return 2;
  const Case cases[] = {
      {"memory", Kind::kMemory, 1024, 2},
      {"file", Kind::kFile, 2048, 4},
      {"thread", Kind::kThread, 2048, 4},
  };
  bool passed = true;
  for (const Case& c : cases) {
    // The first cycle loads what stays for the whole process (the system
    // DLLs the library imports); counting starts after it.
    if (!Run(c.kind)) return 1;
    const size_t bytes_before = HeapBytesInUse();
    const int handles_before = OpenHandles();
    for (int i = 0; i < cycles; ++i) {
      if (!Run(c.kind)) return 1;
    }
    const double bytes = (static_cast<double>(HeapBytesInUse()) - static_cast<double>(bytes_before)) / cycles;
    const double handles = static_cast<double>(OpenHandles() - handles_before) / cycles;
    const bool within = bytes <= c.max_bytes && handles <= c.max_handles;
    std::printf(
        "%-6s %d cycles: %.0f bytes and %.2f handles left behind per cycle (at most %.0f and %.0f)%s\n",
        c.name, cycles, bytes, handles, c.max_bytes, c.max_handles, within ? "" : ": too much");
    passed = passed && within;
  }
  return passed ? 0 : 1;
}
