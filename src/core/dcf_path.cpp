// dcf_path.cpp - the DCF path test (see dcf_path.h).
#include "core/dcf_path.h"

#include "core/paths.h"
#include "molva.h"
#include "platform/platform.h"

namespace molva {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// text[from, from + count) equals the upper-case letters, ignoring case.
bool SameLetters(const std::string& text, size_t from, const char* upper) {
  for (size_t i = 0; upper[i] != '\0'; ++i) {
    if (from + i >= text.size() || Upper(text[from + i]) != upper[i]) return false;
  }
  return true;
}

bool NameChars(const std::string& text, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i) {
    if (!platform::IsCharAlphaNumeric(text[i]) && text[i] != '_') return false;
  }
  return true;
}

// The decimal number of text[from, from + count), or -1 unless every
// character is a digit.
int Digits(const std::string& text, size_t from, size_t count) {
  int value = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Positions below count from 0: "\DCIM\" is 0 to 5, the number 6 to 8, the
// five free characters 9 to 13, the closing separator 14.
bool IsDcfFolder(const std::string& folder) {
  if (folder.size() != 15) return false;
  if (!platform::IsPathSeparator(folder[0]) || !SameLetters(folder, 1, "DCIM") ||
      !platform::IsPathSeparator(folder[5])) {
    return false;
  }
  int number = Digits(folder, 6, 3);
  return number >= 100 && number <= 999 && NameChars(folder, 9, 5);
}

// "\IM" 0 to 2, the number 3 and 4, four free characters 5 to 8, the
// separator 9.
bool IsOldStyleFolder(const std::string& folder) {
  if (folder.size() != 10) return false;
  if (!platform::IsPathSeparator(folder[0]) || !SameLetters(folder, 1, "IM")) return false;
  int number = Digits(folder, 3, 2);
  return number >= 1 && number <= 99 && NameChars(folder, 5, 4);
}

bool IsDcfFileName(const PathParts& parts) {
  if (parts.base.size() != 8 || parts.extension.size() != 4 || !SameLetters(parts.extension, 0, ".JPG")) {
    return false;
  }
  int number = Digits(parts.base, 4, 4);
  return NameChars(parts.base, 0, 4) && number >= 1 && number <= 9999;
}

bool SplitWithPlatform(const char* path, std::string* drive, std::string* rest) {
  return platform::SplitDrive(path, drive, rest);
}

}  // namespace

void DcfPathTest(const char* name, uint16_t* directory_type, uint32_t* bits) {
  DcfPathTest(name, &SplitWithPlatform, directory_type, bits);
}

void DcfPathTest(const char* name, DriveSplitter split, uint16_t* directory_type, uint32_t* bits) {
  *directory_type = 0;
  *bits = 0;
  std::string drive;
  std::string rest;
  PathParts parts;
  if (name != nullptr && split(name, &drive, &rest)) {
    parts = SplitPath(rest.c_str());
  } else {
    parts = SplitPath(name);
    parts.folder.clear();  // not placed on a drive: no DCF folder
  }
  if (IsDcfFolder(parts.folder)) {
    *directory_type = kDcfDirectory;
  } else if (IsOldStyleFolder(parts.folder)) {
    *directory_type = kOldStyleDirectory;
  } else {
    *bits |= XIF_WB_DCF_DIRECTORY;
  }
  if (!IsDcfFileName(parts)) *bits |= XIF_WB_DCF_NAME;
}

}  // namespace molva
