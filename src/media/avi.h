// avi.h - the walk of a RIFF AVI file: the header list with its main header
// and stream lists, the "INFO" list, the maker's items in the top-level
// "JUNK" chunk (the thumbnail among them), the "movi" list and the "idx1"
// chunk, into an AviRecord and its walk state AviFlags.
//
// Numbers are in host order. The four-character codes that the record
// keeps as numbers (chunk identifiers, stream types and handlers, the video
// compression) are read big-endian, so that their first character is the
// most significant byte ("vids" is 0x76696473).
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "core/records.h"
#include "media/riff_items.h"
#include "molva.h"

namespace molva {

// The "avih" chunk from its identifier on (64 bytes in the file).
struct AviMainHeader {
  uint32_t Identifier;  // "avih" as a big-endian number
  uint32_t Size;
  uint32_t MicroSecPerFrame;
  uint32_t MaxBytesPerSec;
  uint32_t PaddingGranularity;
  uint32_t Flags;
  uint32_t TotalFrames;
  uint32_t InitialFrames;
  uint32_t Streams;
  uint32_t SuggestedBufferSize;
  uint32_t Width;
  uint32_t Height;
  uint32_t Reserved[4];
};

// A "strh" chunk from its identifier on (64 bytes in the file).
struct AviStreamHeader {
  uint32_t Identifier;  // "strh", big-endian number
  uint32_t Size;
  uint32_t Type;     // "vids" or "auds", big-endian number
  uint32_t Handler;  // big-endian number
  uint32_t Flags;
  uint16_t Priority;
  uint16_t Language;
  uint32_t InitialFrames;
  uint32_t Scale;
  uint32_t Rate;
  uint32_t Start;
  uint32_t Length;
  uint32_t SuggestedBufferSize;
  uint32_t Quality;
  uint32_t SampleSize;
  int16_t FrameLeft;
  int16_t FrameTop;
  int16_t FrameRight;
  int16_t FrameBottom;
};

// The first 40 bytes of a video stream's "strf" data (a bitmap information
// header).
struct AviVideoFormat {
  uint32_t Size;
  int32_t Width;
  int32_t Height;
  uint16_t Planes;
  uint16_t BitCount;
  uint32_t Compression;  // "MJPG" is 0x4D4A5047
  uint32_t SizeImage;
  int32_t XPelsPerMeter;
  int32_t YPelsPerMeter;
  uint32_t ClrUsed;
  uint32_t ClrImportant;
};

// The 18 bytes of an audio stream's "strf" data.
struct AviAudioFormat {
  uint16_t FormatTag;
  uint16_t Channels;
  uint32_t SamplesPerSec;
  uint32_t AvgBytesPerSec;
  uint16_t BlockAlign;
  uint16_t BitsPerSample;
  uint16_t ExtraSize;
};

// Big-endian numbers of the four-character codes compared by the walk and
// by identification.
inline constexpr uint32_t FourCc(const char (&c)[5]) {
  return (uint32_t{static_cast<uint8_t>(c[0])} << 24) | (uint32_t{static_cast<uint8_t>(c[1])} << 16) |
         (uint32_t{static_cast<uint8_t>(c[2])} << 8) | uint32_t{static_cast<uint8_t>(c[3])};
}
inline constexpr uint32_t kStreamTypeVideo = FourCc("vids");
inline constexpr uint32_t kStreamTypeAudio = FourCc("auds");
inline constexpr uint32_t kCompressionMjpg = FourCc("MJPG");

struct AviRecord {
  AviMainHeader MainHeader;
  AviStreamHeader VideoStreamHeader;
  AviVideoFormat VideoFormat;
  AviStreamHeader AudioStreamHeader;
  AviAudioFormat AudioFormat;
  uint8_t RecordingDate[196];  // "IDIT" data, raw
  RiffInfoItems Info;
  // The items of the top-level "JUNK" chunk.
  RiffComment JunkUserComment;  // "ucmt"
  uint8_t JunkMakerNote[112];   // "mnrt"
  uint8_t JunkKdc[4];           // "kdc " or "kdc2"
  JpegTables ThumbnailTables;   // "thum", as the thumbnail scan records it
  MemBlock ThumbnailBlock;      // a copy of the "thum" JPEG stream; ReleaseAviRecord frees it
  uint32_t ThumbnailSize;
};

// VideoBits and AudioBits of AviFlags.
namespace stream_bit {
inline constexpr uint32_t kHeader = 0x1;  // flips at the stream's "strh"
inline constexpr uint32_t kFormat = 0x2;  // flips at its "strf"
inline constexpr uint32_t kOther = 0x4;   // set by any other chunk of its stream list
}  // namespace stream_bit

struct AviFlags {
  uint32_t HdrlFlip;   // flips at every "LIST" "hdrl"
  uint32_t InfoFlip;   // flips at every "LIST" "INFO"
  uint32_t JunkFlip;   // flips at every top-level "JUNK"
  uint32_t MoviFlip;   // flips at every "LIST" "movi"
  uint32_t Idx1Found;  // 1 once "idx1" was met; ends the walk
  uint32_t AvihFlip;
  uint32_t VideoBits;  // stream_bit
  uint32_t AudioBits;  // stream_bit
  uint32_t IditFlip;
  uint32_t HdrlOther;  // 1 when the header list or a stream list holds another chunk
  uint32_t InfoItems;  // info_item bits
  uint32_t JunkUcmtFlip;
  uint32_t JunkMnrtFlip;
  uint32_t JunkKdcFlip;
  JpegScanFlags ThumbnailScan;
  uint32_t JunkOther;  // 1 when an unknown item ended the JUNK walk
};

static_assert(sizeof(AviMainHeader) == 64, "AviMainHeader layout");
static_assert(sizeof(AviStreamHeader) == 64, "AviStreamHeader layout");
static_assert(sizeof(AviVideoFormat) == 40, "AviVideoFormat layout");
static_assert(sizeof(AviAudioFormat) == 20, "AviAudioFormat layout (18 bytes and padding)");
static_assert(sizeof(AviRecord) == 1712, "AviRecord layout");
static_assert(sizeof(AviFlags) == 120, "AviFlags layout");

// Walks an AVI image (whole, or the selective image of the loader, whose
// unloaded bytes are zero). The caller zero-fills both records before the
// first walk; a walk after "idx1" was found does nothing. XIF_ERR_FORMAT
// when the image is not "RIFF" with "AVI " at 8, or a top-level "LIST" of
// another type than "INFO", "hdrl" and "movi" (or too small to hold a type)
// is met; XIF_ERR_MEMORY when the thumbnail cannot be copied. On a failure
// the records hold what was walked before it, without a thumbnail block.
// On success the record may own a thumbnail block: ReleaseAviRecord.
// Chunks and items reaching beyond the image or their list are read as far
// as they lie inside, and the walk over that container stops there.
ResultCode WalkAvi(const ByteView& image, AviFlags& flags, AviRecord& record);

// Frees the thumbnail copy of a walk, if any.
void ReleaseAviRecord(AviRecord& record);

}  // namespace molva
