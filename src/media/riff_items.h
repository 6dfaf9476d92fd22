// riff_items.h - what the RIFF walkers keep of the item lists of WAVE and
// AVI files: the texts of a "LIST" "INFO", user comment items, and the
// presence bits of the INFO and WAVE "exif" items; and the item walks that
// the WAVE and AVI walkers share.
//
// Texts are copied raw from the file, cut at their width; a shorter text is
// followed by zero bytes (the field is cleared before each copy), a text as
// long as the field is not terminated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"
#include "core/riff_chunks.h"

namespace molva {

// The texts of a "LIST" "INFO" (247 bytes). The fields carry the item
// identifiers, so that a writer finds the field of each item by its name.
struct RiffInfoItems {
  uint8_t INAM[10];   // title
  uint8_t IGNR[10];   // genre
  uint8_t ICRD[11];   // creation date
  uint8_t ICMT[128];  // comment
  uint8_t IART[14];   // artist
  uint8_t ICOP[26];   // copyright
  uint8_t ISFT[48];   // software
};

// A user comment item (the WAVE "eucm", the AVI JUNK "ucmt"): an 8-byte
// character code kept raw in two words (in file byte order, so it compares
// as 8 bytes) and up to 256 bytes of text with a zero byte behind.
struct RiffComment {
  uint32_t Code[2];
  uint8_t Text[257];
};

inline constexpr uint32_t kRiffCommentCodeBytes = sizeof(RiffComment::Code);
inline constexpr uint32_t kRiffCommentTextRoom = 256;

// InfoItems of WaveFlags and AviFlags: bits 0-6 flip at each item met;
// kOther is set by any other item. Bits 0-6 are also the presence bits that
// the in-place RIFF update takes.
namespace info_item {
inline constexpr uint32_t kINAM = 0x01;
inline constexpr uint32_t kIGNR = 0x02;
inline constexpr uint32_t kICRD = 0x04;
inline constexpr uint32_t kICMT = 0x08;
inline constexpr uint32_t kIART = 0x10;
inline constexpr uint32_t kICOP = 0x20;
inline constexpr uint32_t kISFT = 0x40;
inline constexpr uint32_t kOther = 0x80;
}  // namespace info_item

// ExifItems of WaveFlags, in the same manner.
namespace exif_item {
inline constexpr uint32_t kever = 0x01;
inline constexpr uint32_t ketim = 0x02;
inline constexpr uint32_t kecor = 0x04;
inline constexpr uint32_t kemdl = 0x08;
inline constexpr uint32_t kemnt = 0x10;
inline constexpr uint32_t keucm = 0x20;
inline constexpr uint32_t kerel = 0x40;
inline constexpr uint32_t kOther = 0x80;
}  // namespace exif_item

static_assert(sizeof(RiffInfoItems) == 247, "RiffInfoItems layout");
static_assert(sizeof(RiffComment) == 268, "RiffComment layout");

// Copies min(data size, width) bytes into the field, zero-filling it first.
void CopyText(const ByteView& data, uint8_t* field, size_t width);

// Copies a user comment item: with a stated size of 8 or more, its first 8
// bytes are the code and up to 256 more the text; a shorter item is text
// alone. The comment is cleared first.
void CopyComment(const RiffChunk& item, RiffComment& comment);

// A known item of an item list: its presence bit, and the text field it
// fills (or the comment, for a user comment item).
struct ListItem {
  char id[5];
  uint32_t bit;
  uint8_t* field;
  size_t width;
  RiffComment* comment;
};

// Walks the items of a list body: a known item flips its bit and fills its
// field; any other item sets other_bit and is passed over.
void WalkListItems(const ByteView& body, const ListItem* items, size_t count, uint32_t other_bit,
                   uint32_t& bits);

// The item walk of a "LIST" "INFO" (WAVE and AVI).
void WalkInfoItems(const ByteView& body, uint32_t& bits, RiffInfoItems& info);

}  // namespace molva
