// open_file.h - a file opened through the platform layer and closed when it
// goes out of scope, and moving its position by distances beyond the
// signed 32-bit distance the platform's seek takes.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace molva {

// Closes the file (when it was opened) when it goes out of scope.
class OpenFile {
 public:
  explicit OpenFile(platform::FileHandle file) : file_(file) {}
  ~OpenFile() {
    if (file_ != platform::kInvalidFile) platform::FileClose(file_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  bool ok() const { return file_ != platform::kInvalidFile; }
  platform::FileHandle get() const { return file_; }

 private:
  platform::FileHandle file_;
};

// Moves the file position forward, in steps of at most 0x7FFFFFFF bytes.
inline bool SkipForward(platform::FileHandle file, uint64_t distance) {
  while (distance != 0) {
    const uint32_t step = distance > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<uint32_t>(distance);
    if (!platform::FileSeek(file, static_cast<int32_t>(step), platform::SeekFrom::kCurrent, nullptr)) {
      return false;
    }
    distance -= step;
  }
  return true;
}

// Moves the file position to an offset from the start: one seek when the
// offset fits the seek's distance, otherwise steps on from the start.
inline bool SeekFromStart(platform::FileHandle file, uint64_t position) {
  if (position <= 0x7FFFFFFFu) {
    return platform::FileSeek(file, static_cast<int32_t>(position), platform::SeekFrom::kBegin, nullptr);
  }
  return platform::FileSeek(file, 0, platform::SeekFrom::kBegin, nullptr) && SkipForward(file, position);
}

}  // namespace molva
