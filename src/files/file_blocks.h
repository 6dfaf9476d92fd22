// file_blocks.h - what the whole-file operations share: paths of a name in
// a folder, blocks padded to a multiple of 1024, the related-file name of
// a copy, identification of a named file, and writing one or two new files
// so that a failure leaves nothing behind.
#pragma once

#include <cstdint>
#include <string>

#include "core/blocks.h"
#include "molva.h"

namespace molva {

// The folder, a "\" unless it already ends with a separator (scanned by
// character, so a trail byte is never taken for one), and the name.
std::string InFolder(const char* folder, const char* name);

// Pads the block to a multiple of 1024 bytes with 0x1A behind the first
// *size bytes; *size becomes the rounded size. 16 when the block cannot be
// resized or locked (the block is then as it was).
ResultCode PadTo1024(OwnedBlock& block, uint32_t* size);

// Copies the first size bytes of the caller's block into a new block.
ResultCode CopyOfBlock(MemBlock block, uint32_t size, OwnedBlock* copy);

// Records a related-file name in the image (PutXIFRelMem). Formats and
// kinds that record none (the setter's 37) and a missing name (81) leave
// the image as it is and count as success; other failures are returned.
ResultCode SetRelatedName(OwnedBlock& block, uint32_t* size, const char* name);
// The same with 12 spaces: no related file.
ResultCode ClearRelatedName(OwnedBlock& block, uint32_t* size);

// Identifies a named file in detect mode (the file identification with the
// DCF path test, as CheckXIFFileEx).
struct FileIdentity {
  ResultCode result = XIF_OK;
  uint16_t format_type = 0;
  uint32_t warnings = 0;
  uint16_t file_kind = 0;
};
FileIdentity IdentifyPath(const std::string& path);
// Whether the warning bits are only those of the DCF path test (a file
// outside a DCF folder, or under another name): what a copy into a DCF
// folder under a new name mends.
inline bool OnlyDcfPathWarnings(uint32_t warnings) {
  return (warnings & ~uint32_t{XIF_WB_DCF_NAME | XIF_WB_DCF_DIRECTORY}) == 0;
}

// A file to be written: the first size bytes of the block under the path.
struct NewFile {
  MemBlock block = 0;
  uint32_t size = 0;
  std::string path;
};

// Writes the files one after the other, each under a name that must not be
// taken yet (WriteFileFromBlock, ExistingFile::kKeep). When a write fails,
// the files this call wrote before it are removed again and its result is
// returned; *left (when given) then tells whether one of them could not be
// removed.
ResultCode WriteNewFiles(const NewFile* files, size_t count, bool* left = nullptr);

}  // namespace molva
