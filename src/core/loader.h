// loader.h - loading files into memory blocks and writing blocks back.
#pragma once

#include <cstdint>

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

// The truncation check of a whole JPEG or TIFF image: 0, 2 or 37.
ResultCode CheckTruncation(const ByteView& image);

// Writes the first count bytes of the block to a new file of that name.
ResultCode WriteBlockToFile(MemBlock block, uint32_t count, const char* name);

// Replaces the named file by the block through a temporary file in the
// target's folder: the target is never missing or half-written.
ResultCode ReplaceFileFromBlock(MemBlock block, const char* name, uint32_t size);

}  // namespace molva
