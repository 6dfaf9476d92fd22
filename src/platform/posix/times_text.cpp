// times_text.cpp - file times, the local time, character services and the
// module handle for POSIX.
#include <sys/stat.h>

#include <ctime>

#include "platform/platform.h"

namespace molva::platform {
namespace {

// Fills LocalTime values from a file's modification time or the clock, both by way of localtime_r
// and FromTm, tests for ASCII letters and digits, and steps through UTF-8 text.
void FromTm(const std::tm& tm, LocalTime* time) {
  time->year = static_cast<uint16_t>(tm.tm_year + 1900);
  time->month = static_cast<uint16_t>(tm.tm_mon + 1);
  time->day = static_cast<uint16_t>(tm.tm_mday);
  time->hour = static_cast<uint16_t>(tm.tm_hour);
  time->minute = static_cast<uint16_t>(tm.tm_min);
  // A leap second, tm_sec 60, is stored as 59.
  time->second = static_cast<uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

}  // namespace

bool FileLastWriteTime(FileHandle file, LocalTime* time) {
  struct stat st;
  if (file == kInvalidFile || ::fstat(static_cast<int>(file), &st) != 0) return false;
  std::tm tm{};
  time_t t = st.st_mtime;
  if (::localtime_r(&t, &tm) == nullptr) return false;
  FromTm(tm, time);
  return true;
}

void LocalTimeNow(LocalTime* time) {
  // When this returns true, the clock is not read.
  if (inject::FixedLocalTime(time)) return;
  std::tm tm{};
  time_t t = std::time(nullptr);
  ::localtime_r(&t, &tm);
  FromTm(tm, time);
}

bool IsCharAlphaNumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

const char* CharNext(const char* p) {
  if (p == nullptr || *p == '\0') return p;
  auto lead = static_cast<unsigned char>(*p);
  int length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  // The bytes C3 A9 move on by two. The terminating zero is below 0x80, so a sequence cut short by
  // the end of the string moves one byte and nothing past the zero is read.
  for (int i = 1; i < length; ++i) {
    auto b = static_cast<unsigned char>(p[i]);
    if (b < 0x80 || b > 0xBF) return p + 1;  // not a valid sequence: one byte
  }
  return p + length;
}

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

uintptr_t ModuleInstance() { return 0; }  // no module resources on POSIX

}  // namespace molva::platform
