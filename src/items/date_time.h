// date_time.h - the recording date and time of a file: read from, set in
// and (AVI only) deleted from each container.
//
//   JPEG, TIFF       Exif DateTimeOriginal ("%04d:%02d:%02d %02d:%02d:%02d");
//                    a format type 8 TIFF is read from IFD0 DateTime; only
//                    JPEG and format type 4 TIFF files are written
//   combined file    read from the JPEG or TIFF image behind the header
//   WAVE             the INFO item ICRD ("%04d-%02d-%02d") and the exif
//                    item etim ("%02d:%02d:%02d"); both must be present
//   AVI              the IDIT chunk ("%04d:%02d:%02d %2d:%2d:%2d")
//   other RIFF forms nothing: 0 with a zero date, or 0 and nothing changed
//
// Texts are read field by field: the year as "%4d" from character 0, the
// other fields as "%2d" from characters 5, 8, 11, 14 and 17 (ICRD: 0, 5,
// 8; etim: 0, 3, 6); a field that does not convert reads as 0.
#pragma once

#include <cstdint>

#include "core/container.h"
#include "core/loader.h"
#include "molva.h"
#include "write/edit_plan.h"

namespace molva {

// The years the setters take.
inline constexpr int kFirstDateYear = 1997;
inline constexpr int kLastDateYear = 2099;

// The date check of the setters: year 1997 to 2099, month 1 to 12, a day
// that the month has (February 29 in Gregorian leap years), hour below 24,
// minute below 60, second at most 59. The reserved byte is not looked at.
bool IsValidDate(const DateTimeDesc& date);

// The readers. The caller has zeroed the date. 21 and 16 from the block
// checks; 34 when the file holds no date; 37 for a container that holds
// none (or a parse result folded into it); the parse's failures.
ResultCode ReadDateTime(MemBlock block, uint32_t size, DateTimeDesc* date);
// The file form: the selective load, WAVE files walked from the file.
// When an AVI file has no IDIT chunk or a WAVE file lacks ICRD or etim, the
// date is filled from the file's last-write time (local time) and the
// result is still 34; a file that cannot be opened for that leaves it zero.
// reading: kHeadOnly loads the file's metadata only (LoadHead).
ResultCode ReadDateTime(const char* file_name, DateTimeDesc* date,
                        FileReading reading = FileReading::kAsExport);

// The setters (the edit pattern of item_edit.h). 21 for a date the check
// refuses (before the image is looked at); 37 for a container or format
// type that cannot take a date here.
//   AVI: a format type 8 file without an IDIT chunk gets one (28 bytes at
//   the end of the header list) before the date is written.
//   WAVE: format types 4, 7 and 8; a format type 8 file that lacks the
//   INFO list, its ICRD item or the etim item gets room for them first.
ResultCode WriteDateTime(MemBlock* block, uint32_t* size, const DateTimeDesc& date);
ResultCode WriteDateTime(const char* file_name, const DateTimeDesc& date);

// The plan of WriteDateTime for a file of the container: a new head for
// JPEG and TIFF files (DateTimeOriginal added when missing), the ICRD and
// etim items of a WAVE file or the IDIT chunk of an AVI file rewritten in
// place, with the bytes their texts take.
EditPlan DatePlan(Container container);
// The plan of DeleteDateTime: nothing the file held is touched.
EditPlan DeleteDatePlan(Container container);

// Removes the IDIT chunk that WriteDateTime inserted into a format type 8
// AVI file (the last 28 bytes of its header list, which must be that
// chunk); anything else gives 37.
ResultCode DeleteDateTime(MemBlock* block, uint32_t* size);
ResultCode DeleteDateTime(const char* file_name);

}  // namespace molva
