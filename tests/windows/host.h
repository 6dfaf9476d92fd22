// host.h - what the table of calls needs from the system it runs on: the
// library loaded at run time, its exports found by name (and on Windows by
// ordinal), and the caller's side of memory blocks. host_win32.cpp uses
// LoadLibraryA and the GlobalAlloc family, as a Windows application does;
// host_posix.cpp uses dlopen and the library's own MemBlock functions.
#pragma once

#include <cstdint>
#include <string>

#include "molva.h"

namespace molva::calls::host {

// Loads the library; false (with a reason in *error) when it cannot.
bool Open(const char* library, std::string* error);
// The export of that name, or nullptr.
void* ByName(const char* name);
// Whether exports can be found by ordinal here (Windows only).
bool HasOrdinals();
// The export at that ordinal, or nullptr.
void* ByOrdinal(int ordinal);

// From now on the library's local time (GetLocalTime; POSIX: time() and the
// time zone UTC) is this time, so that the files stamped with it compare
// byte for byte. False when it cannot be fixed.
bool FixLocalTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                  uint16_t second);

// A movable zero-filled block (flags 66), as a caller makes one.
MemBlock Alloc(uint32_t size);
void* Lock(MemBlock block);
void Unlock(MemBlock block);
uint32_t Size(MemBlock block);
void Free(MemBlock block);

}  // namespace molva::calls::host
