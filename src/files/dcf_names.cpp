// dcf_names.cpp - next free file and folder names by listing the folder
// (see dcf_names.h).
#include "files/dcf_names.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/paths.h"
#include "platform/platform.h"

namespace molva {
namespace {

// Paths of these lengths (in bytes) or more are refused with 21.
constexpr size_t kFilePathLimit = 248;
constexpr size_t kFolderPathLimit = 252;

// The largest numbers in use that still leave a next one.
constexpr uint32_t kLastType3Number = 65535;  // KIM, format type 3 (KIM70000 is not counted)
constexpr uint32_t kLastKimNumber = 65535;    // KIM and KSO, format type 4 (KIM70000 is counted)
constexpr uint32_t kLastDcfNumber = 9999;
constexpr uint32_t kFirstDcfFolderNumber = 100;
constexpr uint32_t kLastDcfFolderNumber = 999;
constexpr uint32_t kLastImFolderNumber = 99;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// ASCII comparison without regard to letter case.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// The decimal value of `count` digits at `at`, or false when one is not a
// digit.
bool ReadDigits(std::string_view name, size_t at, size_t count, uint32_t* value) {
  uint32_t v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!IsDigit(name[i])) return false;
    v = v * 10 + static_cast<uint32_t>(name[i] - '0');
  }
  *value = v;
  return true;
}

// One entry of a listing. `name` views the zero-terminated long name of the
// entry, so that CharNext may look at it.
struct Entry {
  std::string_view name;
  bool is_folder;
};

// A free character: a single-byte character that is a letter or a digit by
// the system's classification, or an underscore. `at` is a character start;
// the free characters of every pattern stand where only single-byte
// characters precede them, so checking them in order keeps that true.
bool IsFreeAt(const Entry& entry, size_t at) {
  const char* p = entry.name.data() + at;
  if (platform::CharNext(p) != p + 1) return false;
  return *p == '_' || platform::IsCharAlphaNumeric(*p);
}

bool FreeRun(const Entry& entry, size_t at, size_t count) {
  for (size_t i = at; i < at + count; ++i) {
    if (!IsFreeAt(entry, i)) return false;
  }
  return true;
}

// 12 bytes: a base name of 8, a point and an extension of 3 with no other
// point (so the last point of the name ends the base name).
bool IsEightDotThree(std::string_view name) {
  return name.size() == 12 && name[8] == '.' && name.find('.', 9) == std::string_view::npos;
}

// Each rule returns the number an entry stands for, or 0 when it does not
// count (0 never raises a largest number, so it needs no other sign).
// The rules look at the long name alone: a listing on Windows also matches
// short 8.3 aliases, and those must not make a long name count.

// Format type 3, listed with "KIM?????.???": "KIM", five digits, a point and
// three more characters; 1 to 65535.
uint32_t Type3Number(const Entry& entry) {
  std::string_view name = entry.name;
  uint32_t n = 0;
  if (name.size() != 12 || !EqualsNoCase(name.substr(0, 3), "KIM") || name[8] != '.') return 0;
  if (!ReadDigits(name, 3, 5, &n) || n > kLastType3Number) return 0;
  return n;
}

// Format type 4: "KIM" or "KSO", five digits, and ".JPG", ".TIF" or ".WAV".
uint32_t KimNumber(const Entry& entry) {
  std::string_view name = entry.name;
  uint32_t n = 0;
  if (!IsEightDotThree(name)) return 0;
  std::string_view prefix = name.substr(0, 3);
  std::string_view extension = name.substr(8);
  if (!EqualsNoCase(prefix, "KIM") && !EqualsNoCase(prefix, "KSO")) return 0;
  if (!EqualsNoCase(extension, ".JPG") && !EqualsNoCase(extension, ".TIF") &&
      !EqualsNoCase(extension, ".WAV")) {
    return 0;
  }
  return ReadDigits(name, 3, 5, &n) ? n : 0;
}

// Format types 5, 7 and 8: four free characters and four digits; any
// extension.
uint32_t DcfFileNumber(const Entry& entry) {
  uint32_t n = 0;
  if (!IsEightDotThree(entry.name) || !FreeRun(entry, 0, 4)) return 0;
  return ReadDigits(entry.name, 4, 4, &n) ? n : 0;
}

// A folder of three digits and five free characters.
uint32_t DcfFolderNumber(const Entry& entry) {
  uint32_t n = 0;
  if (!entry.is_folder || entry.name.size() != 8) return 0;
  if (!ReadDigits(entry.name, 0, 3, &n) || !FreeRun(entry, 3, 5)) return 0;
  return n;
}

// A folder of "IM", two digits and four free characters.
uint32_t ImFolderNumber(const Entry& entry) {
  uint32_t n = 0;
  if (!entry.is_folder || entry.name.size() != 8 || !EqualsNoCase(entry.name.substr(0, 2), "IM")) return 0;
  if (!ReadDigits(entry.name, 2, 2, &n) || !FreeRun(entry, 4, 4)) return 0;
  return n;
}

bool EndsWithSeparator(const std::string& path) {
  return !path.empty() && LastSeparator(path.c_str()) == path.size() - 1;
}

bool IsExistingFolder(const std::string& path) {
  uint32_t attributes = platform::FileAttributes(path.c_str());
  return attributes != platform::kInvalidAttributes && (attributes & platform::kAttributeDirectory) != 0;
}

// The path checks of the format types 4 to 8 and of folder names: 21 for a
// path of `limit` bytes or more, 43 for an empty one or one that names no
// existing folder. *folder receives the path ending in a separator.
ResultCode CheckFolder(const char* path, size_t limit, std::string* folder) {
  size_t length = std::strlen(path);
  if (length >= limit) return XIF_ERR_PARAM;
  if (length == 0) return XIF_ERR_DIRECTORY;
  *folder = path;
  if (!EndsWithSeparator(*folder)) *folder += '\\';
  return IsExistingFolder(*folder) ? XIF_OK : XIF_ERR_DIRECTORY;
}

// The largest number that `rule` finds among the entries of the folder (a
// path ending in a separator) that match the pattern, and at least `floor`.
template <class Rule>
uint32_t LargestNumber(const std::string& folder, const char* pattern, uint32_t floor, Rule rule) {
  uint32_t largest = floor;
  std::string path_pattern = folder + pattern;
  platform::FindData data{};
  platform::FindHandle find = platform::FindFirst(path_pattern.c_str(), &data);
  if (find == platform::kInvalidFind) return largest;
  do {
    data.name[sizeof data.name - 1] = '\0';
    uint32_t n = rule(Entry{std::string_view(data.name), data.is_folder});
    if (n > largest) largest = n;
  } while (platform::FindNext(find, &data));
  platform::FindEnd(find);
  return largest;
}

// The next number of a folder of files by the rule of the format type (4 or
// 5, 7, 8).
ResultCode NextFileNumber(uint16_t format_type, const char* path, uint32_t* next) {
  std::string folder;
  ResultCode result = CheckFolder(path, kFilePathLimit, &folder);
  if (result != XIF_OK) return result;
  const bool kim = format_type == 4;
  uint32_t largest =
      kim ? LargestNumber(folder, "*.*", 0, KimNumber) : LargestNumber(folder, "*.*", 0, DcfFileNumber);
  uint32_t last = kim ? kLastKimNumber : kLastDcfNumber;
  if (largest >= last) return XIF_ERR_NO_NUMBER;
  *next = largest + 1;
  return XIF_OK;
}

// Formats prefix, number and extension into a name buffer: five digits for
// format type 4, four for the others. The numbers given are below 100000
// (or 10000), so the name always fits its 12 characters.
void FormatName(char* out, uint16_t format_type, const char* prefix, uint32_t number, const char* extension) {
  char text[32];
  int length =
      format_type == 4
          ? std::snprintf(text, sizeof text, "%s%05ld%s", prefix, static_cast<long>(number), extension)
          : std::snprintf(text, sizeof text, "%s%04ld%s", prefix, static_cast<long>(number), extension);
  if (length > 0 && static_cast<size_t>(length) < kDcfNameSize) {
    std::memcpy(out, text, static_cast<size_t>(length) + 1);
  }
}

// The names of format types 4, 5, 7 and 8 for a free number. The caller
// clears both outputs on failure.
ResultCode BuildFileNames(uint16_t format_type, uint32_t number, uint16_t image_kind, uint16_t sound_kind,
                          char* image_name, char* sound_name) {
  const bool kim = format_type == 4;
  const char* image_prefix = kim ? "KIM" : "KIMG";
  const char* extension = nullptr;
  switch (image_kind) {
    case kImageKindNone:
      if (sound_kind == kSoundKindNone || format_type == 5) return XIF_ERR_PARAM;
      break;
    case kImageKindJpeg:
      extension = ".JPG";
      break;
    case kImageKindTiff:
      if (format_type == 5) return XIF_ERR_FILE_KIND;
      extension = ".TIF";
      break;
    case kImageKindMovie:
      if (format_type != 7 && format_type != 8) return XIF_ERR_FILE_KIND;
      image_prefix = "KMOV";
      extension = ".AVI";
      break;
    default:
      return XIF_ERR_FILE_KIND;
  }
  if (extension != nullptr) {
    if (image_name == nullptr) return XIF_ERR_PARAM;  // asked for, nowhere to put it
    FormatName(image_name, format_type, image_prefix, number, extension);
  }

  if (sound_kind == kSoundKindNone) return XIF_OK;
  if (sound_kind != kSoundKindWave) return XIF_ERR_FILE_KIND;
  if (image_kind == kImageKindMovie) return XIF_ERR_PARAM;  // a movie carries its own sound
  if (sound_name == nullptr) return XIF_ERR_PARAM;
  const char* sound_prefix = image_kind != kImageKindNone ? image_prefix : kim ? "KSO" : "KSOU";
  FormatName(sound_name, format_type, sound_prefix, number, ".WAV");
  return XIF_OK;
}

bool IsNamingFormatType(uint16_t format_type) {
  return format_type >= 3 && format_type <= 8 && format_type != 6;
}

}  // namespace

void ClearDcfName(char* name) {
  if (name != nullptr) std::memset(name, 0, kDcfNameSize);
}

ResultCode NextKimFileName(const char* folder, char* name) {
  ClearDcfName(name);
  if (folder == nullptr || name == nullptr) return XIF_ERR_PARAM;
  std::string path = folder;
  if (path.size() < 2) return XIF_ERR_DIRECTORY;
  if (path.size() == 2) {
    path += '\\';  // a drive: its root folder
  } else if (path.size() > 4 && EndsWithSeparator(path)) {
    path.pop_back();
  }
  if (!IsExistingFolder(path)) return XIF_ERR_DIRECTORY;
  if (!EndsWithSeparator(path)) path += '\\';
  uint32_t largest = LargestNumber(path, "KIM?????.???", 0, Type3Number);
  if (largest >= kLastType3Number) return XIF_ERR_NO_NUMBER;
  std::snprintf(name, kDcfNameSize, "%s%05ld%s", "KIM", static_cast<long>(largest + 1), ".JPG");
  return XIF_OK;
}

ResultCode NextFileNames(uint16_t format_type, const char* folder, uint16_t image_kind, uint16_t sound_kind,
                         char* image_name, char* sound_name) {
  ClearDcfName(image_name);
  ClearDcfName(sound_name);
  if (folder == nullptr || (image_name == nullptr && sound_name == nullptr)) return XIF_ERR_PARAM;
  if (!IsNamingFormatType(format_type)) return XIF_ERR_FORMAT_TYPE;
  if (format_type == 3) {
    if (image_kind == kImageKindNone) return XIF_ERR_PARAM;
    if (image_kind != kImageKindJpeg || sound_kind != kSoundKindNone) return XIF_ERR_FILE_KIND;
    return NextKimFileName(folder, image_name);
  }
  uint32_t number = 0;
  ResultCode result = NextFileNumber(format_type, folder, &number);
  if (result == XIF_OK)
    result = BuildFileNames(format_type, number, image_kind, sound_kind, image_name, sound_name);
  if (result != XIF_OK) {
    ClearDcfName(image_name);
    ClearDcfName(sound_name);
  }
  return result;
}

ResultCode NextFolderName(const char* parent, uint16_t format_type, uint16_t folder_kind, char* folder_name) {
  ClearDcfName(folder_name);
  if (parent == nullptr || folder_name == nullptr) return XIF_ERR_PARAM;
  if (format_type != 5 && format_type != 7 && format_type != 8) return XIF_ERR_FORMAT_TYPE;
  if (folder_kind != kFolderKindDcf && folder_kind != kFolderKindIm) return XIF_ERR_FILE_KIND;
  std::string folder;
  ResultCode result = CheckFolder(parent, kFolderPathLimit, &folder);
  if (result != XIF_OK) return result;
  if (folder_kind == kFolderKindDcf) {
    uint32_t largest = LargestNumber(folder, "????????", kFirstDcfFolderNumber - 1, DcfFolderNumber);
    if (largest >= kLastDcfFolderNumber) return XIF_ERR_NO_NUMBER;
    std::snprintf(folder_name, kDcfNameSize, "%03ld%s", static_cast<long>(largest + 1), "KESTO");
  } else {
    uint32_t largest = LargestNumber(folder, "IM??????", 0, ImFolderNumber);
    if (largest >= kLastImFolderNumber) return XIF_ERR_NO_NUMBER;
    std::snprintf(folder_name, kDcfNameSize, "IM%02ld%s", static_cast<long>(largest + 1), "KIDX");
  }
  return XIF_OK;
}

}  // namespace molva
