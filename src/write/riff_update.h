// riff_update.h - the in-place updates of RIFF files: the items of a WAVE
// file's "LIST" "INFO" and "LIST" "exif" rewritten from a WaveRecord, and
// the "IDIT" chunk of an AVI file's header list rewritten from an
// AviRecord.
//
// Both change only chunk data inside the caller's block: the chunk sizes,
// the layout of the file, the block's handle and size stay as they are.
// Each item receives as much of its record field as its chunk holds; the
// bytes behind the copied part are left alone. Each update checks every
// item it is to write before it writes the first one, so a failed update
// leaves the block unchanged.
#pragma once

#include <cstdint>

#include "media/avi.h"
#include "media/riff_items.h"
#include "media/wave.h"
#include "molva.h"

namespace molva {

// The WAVE memo's "eucm" item holds single-byte text behind eight zero code
// bytes, whatever the memo's code. Text of 16-bit units is not written
// there: cut at its first zero byte it would be stored as another text.
inline bool RiffCommentAccepts(uint16_t code) { return code != XIF_MEMO_UNICODE; }

// The bytes an "eucm" item must hold to keep a text of text_bytes whole:
// the code bytes and the text, of which at most kRiffCommentTextRoom bytes
// are written.
inline uint32_t RiffCommentBytes(uint32_t text_bytes) {
  return kRiffCommentCodeBytes + (text_bytes < kRiffCommentTextRoom ? text_bytes : kRiffCommentTextRoom);
}

// Rewrites the items of a WAVE image (the first size bytes of block) whose
// presence bits are set: info_items takes the info_item bits (INAM 10,
// IGNR 10, ICRD 11, ICMT 128, IART 14, ICOP 26, ISFT 48 bytes at most),
// exif_items the exif_item bits (ever 4, etim 10, ecor 12, emdl 16, emnt
// 112, erel 13 bytes at most; eucm: a chunk of at least 8 bytes receives
// the 8 code bytes and then up to 256 bytes of the comment text, a shorter
// chunk the first bytes of the text). Every such item of every "INFO" and
// "exif" list before the first "data" chunk is written; other bits (kOther)
// are ignored. A caller passes only the bits of the items it changed.
//
// The walk covers the top-level chunks behind the 12-byte RIFF header up to
// and including the first "data" chunk or the end of the image; a list
// whose type lies beyond the image ends it.
// Results: 21 when the size exceeds the block; 16 when the block cannot be
// locked; 37 when the image is not "RIFF" "WAVE", when a "LIST" of another
// type than "INFO" and "exif" (or too small to hold a type) is met before
// "data", or when an item to be written does not lie inside its list and
// the image (its stated size, as far as it is written, reaches beyond).
ResultCode UpdateRiffChunks(MemBlock block, uint32_t size, uint32_t info_items, uint32_t exif_items,
                            const WaveRecord& record);

// Copies into every "IDIT" chunk of every top-level "LIST" "hdrl" of an AVI
// image the first min(chunk size, 196) bytes of record.RecordingDate. The
// walk covers the top-level chunks behind the RIFF header up to "idx1" or
// the end of the image (as the AVI walk reads them); "LIST" "INFO" and
// "LIST" "movi" are stepped over.
// Results: 21, 16 as above; 37 when the image is not "RIFF" "AVI ", when a
// top-level "LIST" of another type (or too small to hold a type) is met,
// or when an "IDIT" chunk does not lie inside its list and the image.
ResultCode UpdateAviDateChunk(MemBlock block, uint32_t size, const AviRecord& record);

}  // namespace molva
