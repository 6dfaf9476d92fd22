// memo.h - the user comment (memo) of a file: an 8-byte character code and
// up to 256 bytes of text.
//
//   JPEG, TIFF      Exif UserComment (a format type 8 TIFF: the memo item
//                   of IFD0's free area); only JPEG and format type 4 TIFF
//                   files are written
//   combined file   read from the image behind the header
//   WAVE            the eucm item of the exif list; format types 4 and 7
//                   are written, with 8 zero code bytes and the text cut to
//                   the item's size
//   AVI             the ucmt item of the JUNK chunk (read only)
//   QuickTime       the UserComment of the KEST atom's Exif data (the file
//                   form of the reader only)
//
// Codes: 1 "ASCII", 2 "JIS", 3 "UNICODE" (16-bit units in the caller's
// byte order, copied as they are), 0 any other code bytes (8 zero bytes
// when writing).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/container.h"
#include "core/loader.h"
#include "molva.h"
#include "write/edit_plan.h"

namespace molva {

// The caller's text buffer: 256 text bytes and the zero byte behind them.
inline constexpr size_t kMemoBufferSize = 257;

// The code of 8 code bytes (0 for anything but the three known ones), and
// the 8 code bytes written for a code (zeros for codes other than 1 to 3).
uint16_t MemoCodeOf(const uint8_t bytes[8]);
void MemoCodeBytes(uint16_t code, uint8_t bytes[8]);

// The bytes of a caller's text that are stored: for code 3 twice the
// number of 16-bit units before the zero unit, for the other codes the
// bytes before the zero byte; at most 256 either way (the text is read no
// further).
uint32_t MemoTextLength(uint16_t code, const char* text);

// The readers: *code and the 257-byte text were zeroed by the caller. 21,
// 16 from the block checks; 34 without a memo; 37 for a container without
// one; the parse's failures (41 counts as success, AVI's 45 is returned).
ResultCode ReadMemo(MemBlock block, uint32_t size, uint16_t* code, char* text);
// The file form: the selective load, WAVE files walked from the file,
// QuickTime files read from their KEST atom.
// reading: kHeadOnly loads the file's metadata only (LoadHead).
ResultCode ReadMemo(const char* file_name, uint16_t* code, char* text,
                    FileReading reading = FileReading::kAsExport);

// The plan of WriteMemo for a file of the container: a new head for JPEG
// and TIFF files (UserComment added when missing), the eucm item of a WAVE
// file rewritten in place (8 code bytes and the text).
EditPlan MemoPlan(Container container);

// The setters (the edit pattern of item_edit.h): 21 for a null text; 37
// for an AVI file, a TIFF file that is not of format type 4, a WAVE file
// of another format type than 4 and 7, a code 3 text for a WAVE file
// (whose comment item holds single-byte text), and any other container but
// another RIFF form (0, nothing changed).
ResultCode WriteMemo(MemBlock* block, uint32_t* size, uint16_t code, const char* text);
ResultCode WriteMemo(const char* file_name, uint16_t code, const char* text);

}  // namespace molva
