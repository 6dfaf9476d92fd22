// times_text.cpp - file times, the local time and the character services of
// the system code page on Windows.
#include "platform/win32/win32.h"

namespace molva::platform {
namespace {

void FromSystemTime(const SYSTEMTIME& st, LocalTime* time) {
  time->year = st.wYear;
  time->month = st.wMonth;
  time->day = st.wDay;
  time->hour = st.wHour;
  time->minute = st.wMinute;
  time->second = st.wSecond;
}

}  // namespace

bool FileLastWriteTime(FileHandle file, LocalTime* time) {
  if (file == kInvalidFile) return false;
  FILETIME written, local;
  SYSTEMTIME st;
  if (!GetFileTime(win32::ToHandle(file), nullptr, nullptr, &written) ||
      !FileTimeToLocalFileTime(&written, &local) || !FileTimeToSystemTime(&local, &st)) {
    return false;
  }
  FromSystemTime(st, time);
  return true;
}

void LocalTimeNow(LocalTime* time) {
  if (inject::FixedLocalTime(time)) return;
  SYSTEMTIME st;
  GetLocalTime(&st);
  FromSystemTime(st, time);
}

bool IsCharAlphaNumeric(char c) { return IsCharAlphaNumericA(c) != FALSE; }

const char* CharNext(const char* p) {
  if (p == nullptr) return p;
  return CharNextA(p);  // stays on the zero byte; a lead byte before it steps one
}

bool IsPathSeparator(char c) { return c == '\\'; }

}  // namespace molva::platform
