// maker_items.h - the maker data of a file handed to callers: the maker
// note's bytes (JPEG: the Exif IFD's MakerNote; TIFF: the maker-note chunk
// of the free area) and the camera serial number (maker-note tag 5).
#pragma once

#include <cstdint>

#include "core/loader.h"
#include "molva.h"

namespace molva {

inline constexpr uint32_t kSerialNumberSize = 16;

// The file's maker note in a new block that the caller owns, its length
// and its offset from the TIFF header (the offset the note's own value
// offsets count from). JPEG (parse results 41 and 42 count as success):
// the Exif IFD's MakerNote, at most the 1280 bytes kept. TIFF (41 and 44
// count as success): the "mnrt" chunk of a KINFO segment in IFD0's free
// area (at most 1280 bytes), else the free area's own "mnrt" item (at most
// 1024 bytes). 34 when there is none; 37 for another kind of image; 21,
// 16, other parse failures. On failure no block is handed out.
ResultCode GetMakerNoteMem(MemBlock block, uint32_t size, MemBlock* out, uint32_t* out_size,
                           uint32_t* out_offset);
// The same on a file loaded whole.
// reading: kHeadOnly loads the file's metadata only (LoadHead).
ResultCode GetMakerNoteFile(const char* file_name, MemBlock* out, uint32_t* out_size, uint32_t* out_offset,
                            FileReading reading = FileReading::kAsExport);

// The 16 bytes of maker-note tag 5 of a JPEG image (parse results 41 and 42
// count as success) or of the Exif data in a QuickTime movie's KEST atom
// (41 and 46 count as success). 34 when the file has no maker note of
// these cameras (the reader's result), 87 when the note has no tag 5; 37
// for another kind of image (TIFF included); 21, 16, parse failures.
ResultCode GetSerialNumberMem(MemBlock block, uint32_t size, uint8_t* serial);
ResultCode GetSerialNumberFile(const char* file_name, uint8_t* serial,
                               FileReading reading = FileReading::kAsExport);

}  // namespace molva
