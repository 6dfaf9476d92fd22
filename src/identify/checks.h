// checks.h - the operations behind the check exports: the format-3 check,
// detection, the check against a given format type, and the DCF check,
// each in a memory form (the caller's block and its stated size) and a file
// form (a named file, loaded here and freed before the return).
//
// The caller has zeroed every output; the outputs are required (the
// exports refuse null pointers). The file forms that run the DCF path test
// take the drive splitter, so that tests can place a file at the root of a
// drive without one (the exports pass the platform's).
#pragma once

#include <cstdint>

#include "core/dcf_path.h"
#include "molva.h"

namespace molva {

// Scans the block as a JPEG and applies the format-3 rules; *warnings gets
// the low 16 bits of their warning word.
ResultCode CheckFormat3Mem(MemBlock block, uint32_t size, uint16_t* warnings);
// Loads the whole file and does the same.
ResultCode CheckFormat3File(const char* file_name, uint16_t* warnings);

// Detects the format type with the memory identification.
ResultCode DetectMem(MemBlock block, uint32_t size, uint16_t* format_type, uint32_t* warnings,
                     uint16_t* file_kind);
// Detects with the file identification over the selective load. A combined
// file (kind 4 or 5) is refused with 37 even when it identifies; a JPEG
// detected as 7, 5 or 256 is also judged by its place (the DCF path test):
// path bits turn the result into 41.
ResultCode DetectFile(const char* file_name, DriveSplitter split, uint16_t* format_type, uint32_t* warnings,
                      uint16_t* file_kind);

// Judges the block against the given format type (0 is refused with 85).
ResultCode CheckLoadableMem(MemBlock block, uint32_t size, uint16_t format_type, uint32_t* warnings,
                            uint16_t* file_kind);
// The same for a named file (file identification). A combined file that
// identifies gives 37. A JPEG checked as 8, 7, 5 or 256 is also judged by
// its place: path bits are added to the warnings, and a result of 0 or 41
// becomes 41 (a hard failure stays as it is).
ResultCode CheckLoadableFile(const char* file_name, DriveSplitter split, uint16_t format_type,
                             uint32_t* warnings, uint16_t* file_kind);

// Judges the block as a JPEG by the format-256 rules. *status is 1 for a
// result of 0; information receives FrameWidth, FrameHeight and 422
// (sampling 0x21, 0x11, 0x11), 420 (0x22, 0x11, 0x11) or 999, whenever the
// JPEG scan itself succeeded.
ResultCode CheckDcf98Mem(MemBlock block, uint32_t size, uint16_t* status, uint32_t* warnings,
                         uint32_t information[3]);
// Loads the whole file and judges it as CheckDcf98Mem does; a result other
// than 0 and 41 is returned. Then the DCF path test: path bits are added to
// the warnings and the result is 41; without them the status becomes the
// directory type (1 DCF, 2 old style).
ResultCode CheckDcf98File(const char* file_name, DriveSplitter split, uint16_t* status, uint32_t* warnings,
                          uint32_t information[3]);

}  // namespace molva
