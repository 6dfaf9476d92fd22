// file_blocks.cpp - the helpers of the whole-file operations (see
// file_blocks.h).
#include "files/file_blocks.h"

#include <cstring>

#include "core/loader.h"
#include "core/paths.h"
#include "identify/checks.h"
#include "items/related.h"
#include "platform/platform.h"
#include "write/output_block.h"

namespace molva {

// An empty folder gives "\name", and the length test comes first so that length - 1 is never taken
// from 0.
std::string InFolder(const char* folder, const char* name) {
  std::string path = folder;
  const size_t length = path.size();
  const size_t separator = LastSeparator(folder);
  // A separator is one byte: it ends the folder when it is the last byte.
  if (length == 0 || separator != length - 1) path += '\\';
  path += name;
  return path;
}

ResultCode PadTo1024(OwnedBlock& block, uint32_t* size) {
  const uint64_t rounded = RoundUpTo1024(*size);
  // The sum is kept in 64 bits because a size above 0xFFFFFC00 rounds up to 2^32, which a uint32_t
  // cannot hold.
  if (rounded > UINT32_MAX) return XIF_ERR_MEMORY;
  const auto padded = static_cast<uint32_t>(rounded);
  if (platform::MemSize(block.get()) != padded) {
    const MemBlock resized = platform::MemReAlloc(block.get(), padded, 0);
    if (resized == 0) return XIF_ERR_MEMORY;
    // The reallocation has already taken over the old handle, so it is let go here first; Reset
    // must not free it.
    block.Release();
    block.Reset(resized);
  }
  LockedBlock locked(block.get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  // For a size of 1500 the block becomes 2048 bytes and the last 548 are filled; *size changes
  // only after that.
  locked.Bytes().Fill(*size, padded - *size, kImagePadByte);
  *size = padded;
  return XIF_OK;
}

// *copy is assigned only once the bytes are in place, so a failure leaves what it held.
ResultCode CopyOfBlock(MemBlock block, uint32_t size, OwnedBlock* copy) {
  LockedBlock source;
  ResultCode r = LockImage(block, size, &source);
  if (r != XIF_OK) return r;
  OwnedBlock made;
  if (!made.Allocate(size)) return XIF_ERR_MEMORY;
  {
    LockedBlock target(made.get());
    if (!target.ok()) return XIF_ERR_MEMORY;
    target.Bytes().PutView(0, source.View(size));
  }
  *copy = std::move(made);
  return XIF_OK;
}

ResultCode SetRelatedName(OwnedBlock& block, uint32_t* size, const char* name) {
  MemBlock handle = block.Release();
  ResultCode r = PutRelatedMem(&handle, size, name);
  block.Reset(handle);  // the edit replaced it, or left it as it was
  // An image that cannot take the name counts as success; other failures reach the caller.
  return r == XIF_ERR_FORMAT || r == XIF_ERR_NO_RELATED ? ResultCode{XIF_OK} : r;
}

ResultCode ClearRelatedName(OwnedBlock& block, uint32_t* size) {
  char spaces[kRelatedNameSize];
  std::memset(spaces, ' ', kRelatedNameSize - 1);
  spaces[kRelatedNameSize - 1] = '\0';
  return SetRelatedName(block, size, spaces);
}

FileIdentity IdentifyPath(const std::string& path) {
  FileIdentity id;
  id.result = DetectFile(path.c_str(), &platform::SplitDrive, &id.format_type, &id.warnings, &id.file_kind);
  return id;
}

ResultCode WriteNewFiles(const NewFile* files, size_t count, bool* left) {
  if (left != nullptr) *left = false;
  for (size_t i = 0; i < count; ++i) {
    const ResultCode r =
        WriteFileFromBlock(files[i].block, files[i].size, files[i].path.c_str(), ExistingFile::kKeep);
    if (r == XIF_OK) continue;
    // Only files made by this call are deleted: if files[2] fails, 0 and 1 go, while files[2] may
    // be an existing file that kKeep protected.
    for (size_t j = 0; j < i; ++j) {
      if (!platform::FileDelete(files[j].path.c_str()) && left != nullptr) *left = true;
    }
    return r;
  }
  return XIF_OK;
}

}  // namespace molva
