// tag_bits.h - the presence bits of the ScanState: which word and which
// mask stand for each tag, segment field and option. Most tag bits flip
// each time their tag is met, so that a tag present twice reads as absent;
// the reader says where a bit is set instead.
#pragma once

#include <cstdint>

namespace molva {

struct TagBit {
  uint8_t word;
  uint32_t mask;
};

inline bool HasBit(const uint32_t* words, TagBit bit) { return (words[bit.word] & bit.mask) != 0; }
inline void FlipBit(uint32_t* words, TagBit bit) { words[bit.word] ^= bit.mask; }
inline void SetBit(uint32_t* words, TagBit bit) { words[bit.word] |= bit.mask; }
inline void ClearBit(uint32_t* words, TagBit bit) { words[bit.word] &= ~bit.mask; }

// TiffHeaderBits and MpfHeaderBits.
namespace header_bit {
inline constexpr uint32_t kByteOrderRead = 0x1;
inline constexpr uint32_t kMagicRead = 0x2;
inline constexpr uint32_t kIfd0OffsetRead = 0x4;
inline constexpr uint32_t kLittleEndian = 0x8;  // byte order "II"
}  // namespace header_bit

// Ifd0Tags and Ifd1Tags (9 words each).
namespace ifd_tag {
inline constexpr TagBit kImageWidth{0, 0x1};
inline constexpr TagBit kImageLength{0, 0x2};
inline constexpr TagBit kBitsPerSample{0, 0x4};
inline constexpr TagBit kCompression{0, 0x8};
inline constexpr TagBit kPhotometricInterpretation{0, 0x10};
inline constexpr TagBit kOrientation{0, 0x20};
inline constexpr TagBit kSamplesPerPixel{0, 0x40};
inline constexpr TagBit kPlanarConfiguration{0, 0x80};
inline constexpr TagBit kYCbCrSubSampling{0, 0x100};
inline constexpr TagBit kYCbCrPositioning{0, 0x200};
inline constexpr TagBit kXResolution{0, 0x400};
inline constexpr TagBit kYResolution{0, 0x800};
inline constexpr TagBit kResolutionUnit{0, 0x1000};
inline constexpr TagBit kStripOffsets{1, 0x1};
inline constexpr TagBit kRowsPerStrip{1, 0x2};
inline constexpr TagBit kStripByteCounts{1, 0x4};
inline constexpr TagBit kJPEGInterchangeFormat{1, 0x8};
inline constexpr TagBit kJPEGInterchangeFormatLength{1, 0x10};
inline constexpr TagBit kWhitePoint{2, 0x1};
inline constexpr TagBit kPrimaryChromaticities{2, 0x2};
inline constexpr TagBit kYCbCrCoefficients{2, 0x4};
inline constexpr TagBit kReferenceBlackWhite{2, 0x8};
inline constexpr TagBit kDateTime{3, 0x1};
inline constexpr TagBit kImageDescription{3, 0x2};
inline constexpr TagBit kMake{3, 0x4};
inline constexpr TagBit kModel{3, 0x8};
inline constexpr TagBit kSoftware{3, 0x10};
inline constexpr TagBit kArtist{3, 0x20};
inline constexpr TagBit kCopyright{3, 0x40};
inline constexpr TagBit kFreeOffsets{4, 0x1};          // set (not flipped), with kFreeByteCounts
inline constexpr TagBit kFreeByteCounts{4, 0x2};       // set by FreeOffsets
inline constexpr TagBit kFreeAreaUserComment{4, 0x4};  // flipped by the free-area walk
inline constexpr TagBit kFreeAreaMakerNote{4, 0x8};    // flipped by the free-area walk
inline constexpr TagBit kExifIfdPointer{5, 0x1};
inline constexpr TagBit kGPSInfoIfdPointer{5, 0x2};
inline constexpr TagBit kOtherTag{5, 0x4};  // set by any tag not listed
// Words 6 to 8: the free area's KMetaSeen, KMetaOptions and KInfoFlags.
inline constexpr int kFreeAreaKMetaSeenWord = 6;
inline constexpr int kFreeAreaKMetaOptionsWord = 7;
inline constexpr int kFreeAreaKInfoFlagsWord = 8;
}  // namespace ifd_tag

// ExifTags (2 words).
namespace exif_tag {
inline constexpr TagBit kExifVersion{0, 0x1};
inline constexpr TagBit kFlashpixVersion{0, 0x2};
inline constexpr TagBit kColorSpace{0, 0x4};
inline constexpr TagBit kComponentsConfiguration{0, 0x8};
inline constexpr TagBit kCompressedBitsPerPixel{0, 0x10};
inline constexpr TagBit kPixelXDimension{0, 0x20};
inline constexpr TagBit kPixelYDimension{0, 0x40};
inline constexpr TagBit kMakerNote{0, 0x80};
inline constexpr TagBit kUserComment{0, 0x100};
inline constexpr TagBit kRelatedSoundFile{0, 0x200};
inline constexpr TagBit kDateTimeOriginal{0, 0x400};
inline constexpr TagBit kDateTimeDigitized{0, 0x800};
inline constexpr TagBit kExposureTime{0, 0x1000};
inline constexpr TagBit kFNumber{0, 0x2000};
inline constexpr TagBit kExposureProgram{0, 0x4000};
inline constexpr TagBit kISOSpeedRatings{0, 0x8000};
inline constexpr TagBit kShutterSpeedValue{0, 0x10000};
inline constexpr TagBit kApertureValue{0, 0x20000};
inline constexpr TagBit kBrightnessValue{0, 0x40000};
inline constexpr TagBit kExposureBiasValue{0, 0x80000};
inline constexpr TagBit kMaxApertureValue{0, 0x100000};
inline constexpr TagBit kSubjectDistance{0, 0x200000};
inline constexpr TagBit kMeteringMode{0, 0x400000};
inline constexpr TagBit kLightSource{0, 0x800000};
inline constexpr TagBit kFlash{0, 0x1000000};
inline constexpr TagBit kFocalLength{0, 0x2000000};
inline constexpr TagBit kExposureIndex{0, 0x4000000};
inline constexpr TagBit kSensingMethod{0, 0x8000000};
inline constexpr TagBit kFileSource{0, 0x10000000};
inline constexpr TagBit kSceneType{0, 0x20000000};
inline constexpr TagBit kExposureMode{0, 0x40000000};  // set
inline constexpr TagBit kWhiteBalance{0, 0x80000000};  // set
inline constexpr TagBit kSceneCaptureType{1, 0x1};     // set
inline constexpr TagBit kSharpness{1, 0x2};            // set
inline constexpr TagBit kInteroperabilityIfdPointer{1, 0x4};
inline constexpr TagBit kOtherTag{1, 0x8};
// Not touched by the reader: the caller's request for the maker-note copy,
// kept across the clearing, and ClipImageTags, set before serialising.
inline constexpr TagBit kMakerNoteCopyRequest{1, 0x10};
inline constexpr TagBit kClipImageTags{1, 0x20};
}  // namespace exif_tag

// GpsTags: bit n for GPS tag n (0 to 30).
namespace gps_tag {
inline constexpr TagBit ForTag(uint32_t tag) { return TagBit{0, tag <= 30 ? (1u << tag) : 0x80000000u}; }
inline constexpr TagBit kOtherTag{0, 0x80000000u};
}  // namespace gps_tag

// InteropTags.
namespace interop_tag {
inline constexpr TagBit kInteroperabilityIndex{0, 0x1};
inline constexpr TagBit kInteroperabilityVersion{0, 0x2};
inline constexpr TagBit kOtherTag{0, 0x4};
}  // namespace interop_tag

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
