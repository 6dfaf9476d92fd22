// temp_folder.h - the folder for temporary files pointed at a folder of
// the test's own for the life of the object, so that a test sees every
// temporary file the library makes (and that none is left behind).
#pragma once

#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace molva::test {

// Points the folder for temporary files at a folder of the test's own
// (TMPDIR on POSIX, TMP for GetTempPathA on Windows).
class TempFolder {
 public:
#ifdef _WIN32
  static constexpr const char* kVariable = "TMP";
#else
  static constexpr const char* kVariable = "TMPDIR";
#endif
  TempFolder() {
    const char* old = std::getenv(kVariable);
    had_ = old != nullptr;
    if (had_) old_ = old;
    Set(dir_.path().c_str());
  }
  ~TempFolder() { Set(had_ ? old_.c_str() : nullptr); }
  const TempDir& dir() const { return dir_; }
  // Points the folder for temporary files elsewhere (until the object goes).
  static void PointAt(const std::string& folder) { Set(folder.c_str()); }

 private:
  // value null removes the variable.
  static void Set(const char* value) {
#ifdef _WIN32
    _putenv_s(kVariable, value != nullptr ? value : "");
#else
    if (value != nullptr) {
      setenv(kVariable, value, 1);
    } else {
      unsetenv(kVariable);
    }
#endif
  }

  TempDir dir_;
  bool had_ = false;
  std::string old_;
};

}  // namespace molva::test
