// dllmain.cpp - the DLL entry point: it keeps the module instance handle for
// the library's own resources. Nothing else is set up or torn down.
#include <atomic>

#include "platform/win32/win32.h"

namespace molva::platform {
namespace {

std::atomic<uintptr_t> g_instance{0};

}  // namespace

uintptr_t ModuleInstance() { return g_instance.load(); }

}  // namespace molva::platform

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) {
    molva::platform::g_instance.store(reinterpret_cast<uintptr_t>(instance));
  }
  return TRUE;
}
