// paths.h - splitting multibyte file names into folder, base name and
// extension. Names are scanned character by character (CharNext), so the
// trail byte of a double-byte character is never taken for a separator.
#pragma once

#include <string>

namespace molva {

struct PathParts {
  std::string folder;     // up to and including the last separator; "" if none
  std::string base;       // the name without its extension
  std::string extension;  // from the last "." of the name on, or ""
};

// Index of the last separator ("\", on POSIX also "/") in the name, or
// std::string::npos.
size_t LastSeparator(const char* name);
// Index of the last character of the name that is any of the given single
// bytes (tested only at character starts), or std::string::npos.
size_t LastCharOf(const char* name, const char* bytes);
PathParts SplitPath(const char* name);
// The folder part joined with a name: a separator is added unless the
// folder is empty or already ends with one.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace molva
