// tag_bits.h - the presence bits of the ScanState: which word and which
// mask stand for each tag, segment field and option. Most tag bits flip
// each time their tag is met, so that a tag present twice reads as absent;
// the reader says where a bit is set instead.
#pragma once

#include <cstdint>

#include "core/exif_tags.h"

namespace molva {

struct TagBit {
  uint8_t word;
  uint32_t mask;
};

inline bool HasBit(const uint32_t* words, TagBit bit) { return (words[bit.word] & bit.mask) != 0; }
inline void FlipBit(uint32_t* words, TagBit bit) { words[bit.word] ^= bit.mask; }
inline void SetBit(uint32_t* words, TagBit bit) { words[bit.word] |= bit.mask; }
inline void ClearBit(uint32_t* words, TagBit bit) { words[bit.word] &= ~bit.mask; }

// The bits of the tags of the tag table (exif_tags.h): ifd_tag::kMake.
#define MOLVA_TAG_BIT(Tag, Name, Word, Mask, ...) inline constexpr TagBit k##Name{Word, Mask};

// TiffHeaderBits and MpfHeaderBits.
namespace header_bit {
inline constexpr uint32_t kByteOrderRead = 0x1;
inline constexpr uint32_t kMagicRead = 0x2;
inline constexpr uint32_t kIfd0OffsetRead = 0x4;
inline constexpr uint32_t kLittleEndian = 0x8;  // byte order "II"
}  // namespace header_bit

// Ifd0Tags and Ifd1Tags (9 words each). FreeOffsets is set, not flipped,
// and sets FreeByteCounts too.
namespace ifd_tag {
MOLVA_IMAGE_TAGS(MOLVA_TAG_BIT)
inline constexpr TagBit kFreeAreaUserComment{4, 0x4};  // flipped by the free-area walk
inline constexpr TagBit kFreeAreaMakerNote{4, 0x8};    // flipped by the free-area walk
inline constexpr TagBit kOtherTag{5, 0x4};             // set by any tag not listed
// Words 6 to 8: the free area's KMetaSeen, KMetaOptions and KInfoFlags.
inline constexpr int kFreeAreaKMetaSeenWord = 6;
inline constexpr int kFreeAreaKMetaOptionsWord = 7;
inline constexpr int kFreeAreaKInfoFlagsWord = 8;
}  // namespace ifd_tag

// ExifTags (2 words).
namespace exif_tag {
MOLVA_EXIF_TAGS(MOLVA_TAG_BIT)
inline constexpr TagBit kOtherTag{1, 0x8};
// Not touched by the reader: the caller's request for the maker-note copy,
// kept across the clearing, and ClipImageTags, set before serialising.
inline constexpr TagBit kMakerNoteCopyRequest{1, 0x10};
inline constexpr TagBit kClipImageTags{1, 0x20};
}  // namespace exif_tag

// GpsTags: bit n for GPS tag n (0 to 30).
namespace gps_tag {
MOLVA_GPS_TAGS(MOLVA_TAG_BIT)
inline constexpr TagBit ForTag(uint32_t tag) { return TagBit{0, tag <= 30 ? (1u << tag) : 0x80000000u}; }
inline constexpr TagBit kOtherTag{0, 0x80000000u};
}  // namespace gps_tag

// InteropTags.
namespace interop_tag {
MOLVA_INTEROP_TAGS(MOLVA_TAG_BIT)
inline constexpr TagBit kOtherTag{0, 0x4};
}  // namespace interop_tag

#undef MOLVA_TAG_BIT

// MpfTags.
namespace mpf_tag {
inline constexpr uint32_t kMPFVersion = 0x1;
inline constexpr uint32_t kNumberOfImages = 0x2;
inline constexpr uint32_t kMPEntry = 0x4;
inline constexpr uint32_t kOtherTag = 0x20;
}  // namespace mpf_tag

// KMetaOptions.
namespace kmeta_option {
inline constexpr uint32_t kFirstSegmentRead = 1u << 0;
inline constexpr uint32_t kByteOrderRead = 1u << 1;
inline constexpr uint32_t kVersionRead = 1u << 2;
inline constexpr uint32_t kSegmentNumberRead = 1u << 3;
inline constexpr uint32_t kNextSegmentRead = 1u << 4;
inline constexpr uint32_t kDataOffsetRead = 1u << 5;
inline constexpr uint32_t kEntryCountRead = 1u << 6;
inline constexpr uint32_t kCharacterSetRead = 1u << 7;
inline constexpr uint32_t kNamesTag = 1u << 8;
inline constexpr uint32_t kNamesLength = 1u << 9;
inline constexpr uint32_t kNamesData = 1u << 10;
inline constexpr uint32_t kTextTag = 1u << 11;
inline constexpr uint32_t kTextLength = 1u << 12;
inline constexpr uint32_t kTextData = 1u << 13;
inline constexpr uint32_t kRelationsTag = 1u << 14;
inline constexpr uint32_t kRelationsLength = 1u << 15;
inline constexpr uint32_t kRelationsData = 1u << 16;
inline constexpr uint32_t kWordsTag = 1u << 17;
inline constexpr uint32_t kWordsLength = 1u << 18;
inline constexpr uint32_t kWordsData = 1u << 19;
inline constexpr uint32_t kLongTextTag = 1u << 20;
inline constexpr uint32_t kLongTextLength = 1u << 21;
inline constexpr uint32_t kLongTextData = 1u << 22;
inline constexpr uint32_t kEndSeen = 1u << 23;
inline constexpr uint32_t kRelationDataExists = 1u << 24;
inline constexpr uint32_t kCollect = 1u << 25;  // caller option
inline constexpr uint32_t kLittleEndian = 1u << 26;
}  // namespace kmeta_option

// KInfoFlags.
namespace kinfo_flag {
inline constexpr uint32_t kKInfoRead = 1u << 0;
inline constexpr uint32_t kMakerNoteChunks = 0x1Eu;  // bits 1-4, flipped per "mnrt" chunk
inline constexpr uint32_t kMakerNoteChunk = 1u << 1;
inline constexpr uint32_t kLittleEndianTiff = 1u << 5;
}  // namespace kinfo_flag

}  // namespace molva
