// read_heads.cpp - the physical limit of reading only the heads of files,
// for bench/compare: every file of the list opened, its first 64 KB (or
// less when it is smaller) read in one read, and closed, through the same
// platform layer as the library's loaders.
//
//   molva_read_heads FILE...
//
// Exit status 1 when some file could not be opened or read.
#include <cstdint>
#include <vector>

#include "core/loader.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  namespace platform = molva::platform;
  std::vector<unsigned char> buffer(molva::HeadLoadOptions{}.first_read);
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const platform::FileHandle file = platform::FileOpenRead(argv[i]);
    if (file == platform::kInvalidFile) {
      status = 1;
      continue;
    }
    uint32_t done = 0;
    if (!platform::FileReadAt(file, 0, buffer.data(), static_cast<uint32_t>(buffer.size()), &done))
      status = 1;
    platform::FileClose(file);
  }
  return status;
}
