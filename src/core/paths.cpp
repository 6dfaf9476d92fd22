// paths.cpp - multibyte-safe splitting of file names.
#include "core/paths.h"

#include <cstring>

#include "platform/platform.h"

namespace molva {

// Overwrites the result at every match on a forward walk, since a multibyte name cannot be scanned
// reliably from its end. Null and empty names both give npos.
size_t LastSeparator(const char* name) {
  size_t last = std::string::npos;
  if (name == nullptr) return last;
  for (const char* p = name; *p != '\0'; p = platform::CharNext(p)) {
    if (platform::IsPathSeparator(*p)) last = static_cast<size_t>(p - name);
  }
  return last;
}

size_t LastCharOf(const char* name, const char* bytes) {
  size_t last = std::string::npos;
  if (name == nullptr) return last;
  for (const char* p = name; *p != '\0'; p = platform::CharNext(p)) {
    // The loop stops at the zero byte, so strchr never gets to match the terminator of bytes.
    if (std::strchr(bytes, *p) != nullptr) last = static_cast<size_t>(p - name);
  }
  return last;
}

PathParts SplitPath(const char* name) {
  PathParts parts;
  if (name == nullptr) return parts;
  std::string whole(name);
  size_t sep = LastSeparator(name);
  size_t start = sep == std::string::npos ? 0 : sep + 1;
  parts.folder = whole.substr(0, start);
  const char* file = name + start;
  // Searching only behind the folder keeps a dot in a folder name out of the extension: "a.b\c"
  // gives "a.b\", "c" and "", while ".x" gives an empty base and extension ".x".
  size_t dot = LastCharOf(file, ".");
  if (dot == std::string::npos) {
    parts.base = file;
  } else {
    parts.base.assign(file, dot);
    parts.extension = file + dot;
  }
  return parts;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || platform::IsPathSeparator(folder.back())) return folder + name;
  return folder + '\\' + name;
}

}  // namespace molva
