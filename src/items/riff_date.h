// riff_date.h - the structural edits that the date setters make in RIFF
// files before the in-place update writes the date: room for the date
// items of a format type 8 WAVE file, and the "IDIT" chunk of a format
// type 8 AVI file inserted and removed.
//
// Each builds the changed image in a new block (the caller's image is
// only read), so a failure never leaves a half-changed image behind; the
// RIFF size and the sizes of the lists that grow or shrink change by the
// bytes inserted into or removed from them.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "items/item_edit.h"
#include "molva.h"

namespace molva {

// What a format type 8 WAVE file lacks for a date.
struct WaveDateRoom {
  bool info_list;  // no "LIST" "INFO": one with an ICRD item of 12 zero bytes goes behind "fmt " (32 bytes)
  bool icrd;       // the INFO list lacks ICRD: the item (12 zero bytes) is appended to it (20 bytes)
  bool etim;       // the "exif" list lacks etim: the item (size 9, 10 zero bytes) is appended (18 bytes)
};

// Builds the WAVE image with the room asked for. The walk covers the
// top-level chunks up to "data", as the WAVE walk reads them; the items go
// into the last INFO and the last exif list met, the new INFO list behind
// the first "fmt " chunk. 37 when a list of another type (or without a
// type) is met, when the chunk or list to insert behind or into does not
// lie inside the image, or when the sizes would not fit 32 bits; 16.
ResultCode MakeWaveDateRoom(const ByteView& image, const WaveDateRoom& room, EditResult& out);

// Inserts an "IDIT" chunk of size 20 with 20 zero bytes at the end of the
// first top-level "LIST" "hdrl" (28 bytes). When that list already holds an
// "IDIT" chunk nothing is built and *inserted is false (the update then
// writes into the existing chunks). 37 when there is no hdrl list inside
// the image or the sizes would not fit 32 bits; 16.
ResultCode InsertAviDateChunk(const ByteView& image, EditResult& out, bool* inserted);

// Removes the chunk that InsertAviDateChunk inserted: the last 28 bytes of
// the first top-level "LIST" "hdrl", which must be its last sub-chunk, an
// "IDIT" chunk of size 20; anything else there is refused with 37 rather
// than cut. 37 also when the hdrl list does not lie inside the image; 16.
ResultCode RemoveAviDateChunk(const ByteView& image, EditResult& out);

}  // namespace molva
