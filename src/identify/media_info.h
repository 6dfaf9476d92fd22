// media_info.h - the WAVE and AVI information queries: what the walkers
// found in a WAVE or AVI file, in the fixed caller records WavInfo and
// AviInfo, with the file's last-write time standing in for a missing date
// in the file forms.
#pragma once

#include <cstdint>

#include "molva.h"
#include "platform/platform.h"

namespace molva {

// The file's last-write time in local time (the stand-in for a missing
// recording date); false when the file cannot be opened or its time read.
bool LastWriteTime(const char* file_name, platform::LocalTime* time);

// The caller has zero-filled the record. 21 and 16 from the block checks,
// 37 for a block that is not "RIFF" "WAVE"; the block is identified as
// WAVE in detect mode: a result other than 0 and 41 is returned (the
// record stays zero), 41 counts as success.
ResultCode ReadWavInfo(MemBlock block, uint32_t size, WavInfo* info);
// The file form: the selective load, the same identification with the
// file walk (which loads more of the file as it needs). Whenever the
// creation date is then empty, also after a failure, the file's last-write
// time (local) is written into it as "%4d-%2d-%2d" and into the time as
// "%2d:%2d:%2d"; a file that cannot be opened for that keeps the result.
ResultCode ReadWavInfo(const char* file_name, WavInfo* info);

// 21, 16; 37 unless "RIFF" "AVI "; identified in detect mode; any result
// other than 0 (also the warning 45) is returned with the record zero.
ResultCode ReadAviInfo(MemBlock block, uint32_t size, AviInfo* info);
// The file form: the selective load and ReadAviInfo; an empty recording
// date is then filled from the file's last-write time as
// "%4d:%2d:%2d %2d:%2d:%2d".
ResultCode ReadAviInfo(const char* file_name, AviInfo* info);

}  // namespace molva
