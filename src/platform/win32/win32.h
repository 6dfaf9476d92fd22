// win32.h - the one include of the Windows headers, with the settings every
// file of the Win32 backend shares, and the conversions between the
// platform layer's integer handles and Win32 handles.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The platform layer has functions of these names; the backend calls the
// "A" forms by their own names.
#undef CharNext
#undef IsCharAlphaNumeric

#include "platform/platform.h"

namespace molva::platform::win32 {

// A MemBlock is the HGLOBAL itself: the interface fixes it at 32 bits, which
// is the size of a handle in the 32-bit DLL this backend builds.
static_assert(sizeof(HGLOBAL) == sizeof(MemBlock), "the Win32 backend is for 32-bit Windows");

inline HGLOBAL ToGlobal(MemBlock block) { return reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(block)); }
inline MemBlock FromGlobal(HGLOBAL global) {
  return static_cast<MemBlock>(reinterpret_cast<uintptr_t>(global));
}
inline HANDLE ToHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
inline intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }

}  // namespace molva::platform::win32
