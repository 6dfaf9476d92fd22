// dates.cpp - dates and date shifts as people type them (see dates.h).
#include "dates.h"

#include <cstdio>

#include "library.h"

namespace molva::cli {
namespace {

// The years the library's date setters take.
constexpr int kFirstYear = tool::kFirstDateYear;
constexpr int kLastYear = tool::kLastDateYear;

// Century years are leap only when 400 divides them: 2000 is a leap year, 1900 is not.
bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month indexes the table unchecked, so callers must establish 1 to 12 first; ParseDate and
  // IsRealDate both test the month before they come here.
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

const char* MonthName(int month) {
  static const char* const kNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
  return kNames[month - 1];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Days from 1970-01-01 of a date in the Gregorian calendar (any year).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March here, so January and February belong to the year before and a
  // leap day is the last day of its year.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are moved down by 399 first to get the
  // floor; yoe then stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // With March as month 0, (153 * m + 2) / 5 gives the days before a month: 31 for April, 61 for
  // May, 306 for January.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 Gregorian years have 146097 days, and 719468 is the day count from 0000-03-01 to
  // 1970-01-01. For 1970-01-01 itself, era 4 gives 584388 and doe is 135080, which sum to 719468,
  // so the result is 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: it undoes the same steps with the same March-based year, and adds
// the year back for January and February at the end.
void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The divisions take out the leap days before dividing by 365. On the last day of an era, 146096
  // - 100 + 4 - 1 = 145999, which gives year 399 and not 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

}  // namespace

std::string ParseDate(const std::string& text, DateTimeDesc* date) {
  // dddd?dd?dd?dd:dd:dd with the separators of one of the three forms.
  const char form[] = "dddd-dd-dd dd:dd:dd";
  // The length must be exactly 19, which also keeps every index into form and text within bounds
  // below.
  bool shape = text.size() == sizeof form - 1;
  for (size_t i = 0; shape && i < text.size(); ++i) {
    if (form[i] == 'd') {
      shape = IsDigit(text[i]);
    } else if (i == 4 || i == 7) {
      // The second date separator must equal the first, so "2004-03:07" is refused.
      shape = text[i] == text[4] && (text[i] == '-' || text[i] == ':');
    } else if (i == 10) {
      // The "T" goes only with dashes; the Exif form with colons needs a space.
      shape = text[i] == ' ' || (text[i] == 'T' && text[4] == '-');
    } else {
      shape = text[i] == form[i];
    }
  }
  if (!shape) {
    return "\"" + text +
           "\" is not a date of the form YYYY-MM-DD hh:mm:ss (or YYYY:MM:DD hh:mm:ss, or "
           "YYYY-MM-DDThh:mm:ss)";
  }
  // The shape check has already proved that these places hold digits, and at most four are read,
  // so neither a bad character nor an overflow can occur here.
  auto number = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  char why[128] = "";
  // The order matters: the month is proved to be 1 to 12 before MonthName and DaysInMonth use it
  // as an index. "2023-02-29 00:00:00" passes the year and month tests and ends with "February
  // 2023 has days 01 to 28, not 29".
  if (year < kFirstYear || year > kLastYear) {
    std::snprintf(why, sizeof why, "the year is %d to %d, not %d", kFirstYear, kLastYear, year);
  } else if (month < 1 || month > 12) {
    std::snprintf(why, sizeof why, "the month is 01 to 12, not %02d", month);
  } else if (day < 1 || day > DaysInMonth(year, month)) {
    std::snprintf(why, sizeof why, "%s %d has days 01 to %d, not %02d", MonthName(month), year,
                  DaysInMonth(year, month), day);
  } else if (hour > 23 || minute > 59 || second > 59) {
    std::snprintf(why, sizeof why, "the time is 00:00:00 to 23:59:59, not %02d:%02d:%02d", hour, minute,
                  second);
  }
  // An empty reason means that all tests passed. On an error the caller's date is left untouched.
  if (why[0] != '\0') return "\"" + text + "\": " + why;
  *date = DateTimeDesc{};
  date->Year = static_cast<uint16_t>(year);
  date->Month = static_cast<uint8_t>(month);
  date->Day = static_cast<uint8_t>(day);
  date->Hour = static_cast<uint8_t>(hour);
  date->Minute = static_cast<uint8_t>(minute);
  date->Second = static_cast<uint8_t>(second);
  return "";
}

std::string DateText(const DateTimeDesc& d) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", d.Year, d.Month, d.Day, d.Hour, d.Minute,
                d.Second);
  return text;
}

bool IsZeroDate(const DateTimeDesc& d) {
  return d.Year == 0 && d.Month == 0 && d.Day == 0 && d.Hour == 0 && d.Minute == 0 && d.Second == 0;
}

// The && chain stops at a bad month, so DaysInMonth is never asked about one.
bool IsRealDate(const DateTimeDesc& d) {
  return d.Year >= kFirstYear && d.Year <= kLastYear && d.Month >= 1 && d.Month <= 12 && d.Day >= 1 &&
         d.Day <= DaysInMonth(d.Year, d.Month) && d.Hour < 24 && d.Minute < 60 && d.Second < 60;
}

std::string ParseShift(const std::string& text, int64_t* seconds) {
  // Built up front because every refusal below returns the same message.
  const std::string wrong = "\"" + text +
                            "\" is not a shift such as +1:00:00, -0:30 (hours and minutes), +1 days or "
                            "\"-2 days 1:30\"";
  size_t i = 0;
  auto skip_spaces = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  skip_spaces();
  // One sign covers the whole shift, not just its first part: "-2 days 1:30" is -(172800 + 5400) =
  // -178200 seconds.
  int sign = 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    sign = text[i] == '-' ? -1 : 1;
    ++i;
  }
  int64_t total = 0;
  bool any = false;
  constexpr int64_t kLargest = 400LL * 366 * 86400;  // no shift spans the years the library takes
  while (true) {
    skip_spaces();
    if (i == text.size()) break;
    // A number, then " days" (or " day", "d"), or a time h[:mm[:ss]].
    int64_t parts[3] = {0, 0, 0};
    int count = 0;
    while (count < 3) {
      // A digit must follow the start of a part and every colon, so "1:" and "1::30" are refused.
      if (i == text.size() || !IsDigit(text[i])) return wrong;
      int64_t v = 0;
      while (i < text.size() && IsDigit(text[i])) {
        v = v * 10 + (text[i++] - '0');
        // Tested after each digit, so v never grows large enough for the next multiplication by
        // ten to overflow.
        if (v > kLargest) return wrong;
      }
      parts[count++] = v;
      if (i < text.size() && text[i] == ':') {
        ++i;
        continue;
      }
      break;
    }
    // The end of the number is remembered because the spaces after it are skipped to look for a
    // unit, which may not be there.
    const size_t unit_start = i;
    skip_spaces();
    size_t unit_end = i;
    while (unit_end < text.size() && text[unit_end] >= 'a' && text[unit_end] <= 'z') ++unit_end;
    // Only lower-case letters form a unit. In "1 Days" the unit is empty, the 1 counts as an hour,
    // and the next pass then refuses the "D".
    const std::string unit = text.substr(i, unit_end - i);
    // A day count is a single number; "1:30 days" falls through to the refusal.
    if (count == 1 && (unit == "days" || unit == "day" || unit == "d")) {
      total += parts[0] * 86400;
      i = unit_end;
    } else if (unit.empty()) {
      i = unit_start;
      // Hours have no such limit, so "36:00:00" is 129600 seconds. A number alone is hours, and
      // "0:30" is 30 minutes because the second part is always minutes.
      if ((count >= 2 && parts[1] > 59) || (count == 3 && parts[2] > 59)) return wrong;
      total += parts[0] * 3600 + parts[1] * 60 + parts[2];
    } else {
      return wrong;
    }
    // Testing after every addition keeps the sum bounded however many parts the text has.
    if (total > kLargest) return wrong;
    any = true;
  }
  // Empty text, spaces alone or a sign alone give no part and are refused, while "0" is a valid
  // shift of nothing.
  if (!any) return wrong;
  *seconds = sign * total;
  return "";
}

std::string ShiftText(int64_t seconds) {
  const char sign = seconds < 0 ? '-' : '+';
  // The negation is done unsigned because the most negative int64_t has no positive counterpart.
  const uint64_t total = seconds < 0 ? 0 - static_cast<uint64_t>(seconds) : static_cast<uint64_t>(seconds);
  const uint64_t days = total / 86400, rest = total % 86400;
  char text[64];
  // "days" is written even for 1, which ParseShift accepts. -178200 gives 2 days and a rest of
  // 5400, so "-2 days 1:30:00"; zero gives "+0:00:00".
  if (days != 0 && rest == 0) {
    std::snprintf(text, sizeof text, "%c%llu days", sign, static_cast<unsigned long long>(days));
  } else if (days != 0) {
    std::snprintf(text, sizeof text, "%c%llu days %llu:%02llu:%02llu", sign,
                  static_cast<unsigned long long>(days), static_cast<unsigned long long>(rest / 3600),
                  static_cast<unsigned long long>(rest / 60 % 60),
                  static_cast<unsigned long long>(rest % 60));
  } else {
    std::snprintf(
        text, sizeof text, "%c%llu:%02llu:%02llu", sign, static_cast<unsigned long long>(rest / 3600),
        static_cast<unsigned long long>(rest / 60 % 60), static_cast<unsigned long long>(rest % 60));
  }
  return text;
}

bool ShiftDate(const DateTimeDesc& d, int64_t seconds, DateTimeDesc* shifted) {
  // Both dates become plain seconds from 1970-01-01, so month ends and leap years need no handling
  // of their own in the addition.
  const int64_t start =
      DaysFromCivil(d.Year, d.Month, d.Day) * 86400 + d.Hour * 3600 + d.Minute * 60 + d.Second;
  const int64_t moved = start + seconds;
  int64_t days = moved / 86400, rest = moved % 86400;
  // Division truncates toward zero, so a moment before 1970 can leave a negative rest. For -1,
  // days 0 and rest -1 become day -1 and rest 86399, which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(days, &year, &month, &day);
  // Tested before the year is narrowed to 16 bits; on false the output is left as it was.
  if (year < kFirstYear || year > kLastYear) return false;
  *shifted = DateTimeDesc{};
  shifted->Year = static_cast<uint16_t>(year);
  shifted->Month = static_cast<uint8_t>(month);
  shifted->Day = static_cast<uint8_t>(day);
  shifted->Hour = static_cast<uint8_t>(rest / 3600);
  shifted->Minute = static_cast<uint8_t>(rest / 60 % 60);
  shifted->Second = static_cast<uint8_t>(rest % 60);
  return true;
}

}  // namespace molva::cli
