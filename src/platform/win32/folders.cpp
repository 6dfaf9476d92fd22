// folders.cpp - folder listing on Windows (FindFirstFileA family).
//
// The system matches the pattern against the long name and, on volumes that
// keep them, against the 8.3 alias too, so "KIM?????.???" may also return
// "KIM000123.JPG" through its alias "KIM0~W2M.JPG". The entry always carries
// the long name (cFileName), which is what every caller's counting rules
// look at; an entry that matched only by its alias fails those rules.
#include <cstring>

#include "platform/win32/win32.h"

namespace molva::platform {
namespace {

using win32::FromHandle;
using win32::ToHandle;

void Copy(const WIN32_FIND_DATAA& found, FindData* data) {
  static_assert(sizeof data->name == sizeof found.cFileName, "names of MAX_PATH bytes");
  std::memcpy(data->name, found.cFileName, sizeof data->name);
  data->name[sizeof data->name - 1] = '\0';
  data->is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

FindHandle FindFirst(const char* path_pattern, FindData* data) {
  if (path_pattern == nullptr || data == nullptr) return kInvalidFind;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(path_pattern, &found);
  if (h == INVALID_HANDLE_VALUE) return kInvalidFind;
  Copy(found, data);
  return FromHandle(h);
}

bool FindNext(FindHandle find, FindData* data) {
  if (find == kInvalidFind || data == nullptr) return false;
  WIN32_FIND_DATAA found;
  if (!FindNextFileA(ToHandle(find), &found)) return false;
  Copy(found, data);
  return true;
}

void FindEnd(FindHandle find) {
  if (find != kInvalidFind) FindClose(ToHandle(find));
}

}  // namespace molva::platform
