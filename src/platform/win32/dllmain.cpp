// dllmain.cpp - the DLL entry point: it keeps the module instance handle for
// the library's own resources, and on FreeLibrary gives back the memory the
// statically linked C++ runtime would leave behind.
#include <atomic>

#include "platform/win32/win32.h"

namespace molva::platform {
namespace {

std::atomic<uintptr_t> g_instance{0};

}  // namespace

uintptr_t ModuleInstance() { return g_instance.load(); }

}  // namespace molva::platform

// libstdc++'s hook for leak checkers: frees the emergency pool from which
// exceptions are thrown when memory runs out (about 18 KB, allocated when
// the runtime starts and otherwise never freed). Not in its headers.
namespace __gnu_cxx {
void __freeres() noexcept;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) {
    molva::platform::g_instance.store(reinterpret_cast<uintptr_t>(instance));
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    // FreeLibrary (at the end of the process the system takes everything
    // back): the runtime in this DLL is unloaded with it, so a host that
    // loads and frees the DLL again and again would lose the pool each time.
    __gnu_cxx::__freeres();
  }
  return TRUE;
}
