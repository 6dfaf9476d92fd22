// file_times.cpp - setting a file's last-write time (see file_times.h);
// utime is there on POSIX systems and with mingw-w64.
#include "support/file_times.h"

#include <utime.h>

#include <ctime>

namespace molva::test {

bool SetLocalWriteTime(const std::string& path, int year, int month, int day, int hour, int minute,
                       int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  utimbuf times{};
  times.actime = times.modtime = std::mktime(&tm);
  return ::utime(path.c_str(), &times) == 0;
}

}  // namespace molva::test
