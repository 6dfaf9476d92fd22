// wildcard.cpp - Win32 wildcard matching (see wildcard.h).
#include "platform/wildcard.h"

namespace molva::platform {
namespace {

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Patterns are short and names at most 259 characters, so plain
// backtracking on "*" is cheap enough.
bool Match(const char* p, const char* n) {
  for (;;) {
    if (*p == '\0') return *n == '\0';
    if (*p == '*') {
      while (*p == '*') ++p;
      if (*p == '\0') return true;
      for (const char* s = n;; ++s) {
        if (Match(p, s)) return true;
        if (*s == '\0') return false;
      }
    }
    if (*p == '?') {
      if (*n == '\0' || *n == '.') {
        while (*p == '?') ++p;  // a run of "?" matches nothing here
        continue;
      }
      ++p;
      ++n;
      continue;
    }
    if (*p == '.' && *n == '\0') {
      const char* q = p + 1;
      while (*q == '?' || *q == '*') ++q;
      return *q == '\0';
    }
    if (Fold(*p) != Fold(*n)) return false;
    ++p;
    ++n;
  }
}

}  // namespace

bool WildcardMatch(const char* pattern, const char* name) {
  if (pattern == nullptr || name == nullptr) return false;
  return Match(pattern, name);
}

}  // namespace molva::platform
