// loader.h - loading files into memory blocks and writing blocks back.
#pragma once

#include <cstdint>

#include "core/blocks.h"
#include "core/bytes.h"
#include "molva.h"

namespace molva {

// Loads the whole file (a QuickTime file as its skeleton image) into a new
// block: 0, 1, 2, 16 or 37 (truncated JPEG or TIFF structure: 2).
ResultCode LoadFile(const char* name, MemBlock* block, uint32_t* size);

// Loads every byte of the file, QuickTime files included (for the editing
// file forms, which must never write a skeleton back over a movie); the
// truncation check as for LoadFile.
ResultCode LoadWholeFile(const char* name, MemBlock* block, uint32_t* size);

// The selective loader of the read-only queries: WAVE files load only their
// first 7000 bytes (the stated size is what was loaded), AVI files only
// their header, index and first frame (at their own offsets in a block of
// the file's size), QuickTime files as skeletons; *file_size receives the
// real size of the file on disk.
ResultCode LoadSelective(const char* name, MemBlock* block, uint32_t* size, uint32_t* file_size);

// Which of the three loaders loads a file.
enum class LoadMode {
  kFile,       // LoadFile: every byte, a QuickTime movie as its skeleton
  kWhole,      // LoadWholeFile: every byte
  kSelective,  // LoadSelective: the parts the read-only queries read
};

// A loaded file, its block freed when it goes out of scope.
struct LoadedFile {
  OwnedBlock block;
  uint32_t size = 0;       // of the loaded image
  uint32_t file_size = 0;  // of the file on disk (LoadSelective only)
};

// Loads the file in the mode given into *file (which is emptied first): the
// loader's results.
ResultCode Load(const char* name, LoadMode mode, LoadedFile* file);

// The truncation check of a whole JPEG or TIFF image: 0, 2 or 37.
ResultCode CheckTruncation(const ByteView& image);

// Writes the first count bytes of the block to a new file of that name.
ResultCode WriteBlockToFile(MemBlock block, uint32_t count, const char* name);

// What a write does when a file of the target's name exists.
enum class ExistingFile {
  kReplace,  // the new file takes its place
  kKeep,     // it stays, and the write fails with XIF_ERR_CREATE
};

// Writes the first count bytes of the block to the named file through a
// temporary file in the target's folder (written, flushed, then renamed to
// the target's name): the target is never missing or half-written, and a
// failed write leaves no file behind. 21 when count exceeds the block; 3
// for a name that names no file (null, empty, ending in a separator or
// ":"), a temporary file that cannot be made, or a rename that fails (with
// kKeep also because the name is taken); 4, 5 for a failed write; 16.
ResultCode WriteFileFromBlock(MemBlock block, uint32_t count, const char* name, ExistingFile existing);

// Replaces the named file by the whole block (all MemSize bytes: the size
// argument is not used) through WriteFileFromBlock.
ResultCode ReplaceFileFromBlock(MemBlock block, const char* name, uint32_t size);

}  // namespace molva
