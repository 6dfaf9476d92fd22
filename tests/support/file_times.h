// file_times.h - setting a file's last-write time from a test (the library
// itself reads it only through the platform layer).
#pragma once

#include <string>

namespace molva::test {

// Sets the file's last-write (and access) time to a local date and time;
// false when the system refuses.
bool SetLocalWriteTime(const std::string& path, int year, int month, int day, int hour, int minute,
                       int second);

}  // namespace molva::test
