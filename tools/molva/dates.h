// dates.h - dates and date shifts as people type them on the command line.
#pragma once

#include <cstdint>
#include <string>

#include "molva.h"

namespace molva::cli {

// "YYYY-MM-DD hh:mm:ss", the Exif form "YYYY:MM:DD hh:mm:ss", or ISO 8601
// with a "T" between date and time ("2004-03-07T09:05:02"). A date the
// library would refuse (years 1997 to 2099, a day the month has, hours
// below 24...) is refused here with what is allowed: "" on success, else
// the reason.
std::string ParseDate(const std::string& text, DateTimeDesc* date);

// "YYYY-MM-DD hh:mm:ss".
std::string DateText(const DateTimeDesc& date);
bool IsZeroDate(const DateTimeDesc& date);
// A date the library's setters take (years 1997 to 2099, a day the month
// has, a time of day).
bool IsRealDate(const DateTimeDesc& date);

// A shift of dates: "+1:00:00", "-0:30" (hours and minutes), "+1 days",
// "-2 days 1:30", each part with an optional sign before the first; the
// seconds it shifts by. "" on success, else the reason.
std::string ParseShift(const std::string& text, int64_t* seconds);

// A shift as ParseShift takes it: "+1:00:00", "-0:30:00", "+1 days",
// "-2 days 1:30:00".
std::string ShiftText(int64_t seconds);

// The date shifted by the seconds (the Gregorian calendar, no time zone);
// false when the result falls outside the years the library takes.
bool ShiftDate(const DateTimeDesc& date, int64_t seconds, DateTimeDesc* shifted);

}  // namespace molva::cli
