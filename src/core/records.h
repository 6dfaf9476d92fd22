// records.h - the fixed-size plain records into which every JPEG and TIFF
// file is parsed (ImageRecord, ScanState and their TIFF parts), and the
// clearing and release rules around a parse.
//
// The records hold no pointers: blocks are handles, positions in blocks are
// offsets, so the layout (and a snapshot of it) is the same in 32-bit and
// 64-bit builds. Numbers are in host order; raw bytes in file order. Text
// fields hold their capacity plus one zero byte; a text as long as its
// capacity is not terminated inside the capacity, but the extra byte is.
// The field order is the interface: snapshots are these records copied as
// one block, so every size and the nesting offsets are asserted below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "molva.h"

namespace molva {

struct Rational {
  uint32_t Numerator;
  uint32_t Denominator;
};

struct SRational {
  int32_t Numerator;
  int32_t Denominator;
};

// Capacities of the record (longer values are cut, more values dropped).
inline constexpr uint32_t kMaxQuantTables = 3;
inline constexpr uint32_t kHuffmanDcBytes = 28;   // 16 counts + 12 symbols
inline constexpr uint32_t kHuffmanAcBytes = 178;  // 16 counts + 162 symbols
inline constexpr uint32_t kMaxStrips = 384;
inline constexpr uint32_t kMaxIsoValues = 256;
inline constexpr uint32_t kMakerNoteRoom = 1280;
inline constexpr uint32_t kTextRoom = 256;  // ImageDescription, Make, Software, Copyright, UserComment
inline constexpr uint32_t kDateTimeRoom = 19;
inline constexpr uint32_t kModelRoom = 15;
inline constexpr uint32_t kArtistRoom = 32;
inline constexpr uint32_t kGpsLongTextRoom = 32;  // GPSSatellites, GPSProcessingMethod, GPSAreaInformation
inline constexpr uint32_t kGpsMapDatumRoom = 10;
inline constexpr uint32_t kGpsDateStampRoom = 12;
inline constexpr uint32_t kFreeAreaMakerNoteRoom = 1024;
inline constexpr uint32_t kMaxMpEntries = 2;
inline constexpr uint32_t kKMetaNamesRoom = 2560;
inline constexpr uint32_t kKMetaTextRoom = 2560;
inline constexpr uint32_t kKMetaLongTextRoom = 2600;
inline constexpr uint32_t kKMetaMaxEntries = 20;
inline constexpr uint32_t kKInfoChunkRoom = 1280;

// The JPEG tables and headers of a stream: the first fields of the
// ImageRecord, and the layout of ThumbnailTables.
struct JpegTables {
  uint8_t QuantTables[kMaxQuantTables][64];
  uint8_t HuffmanDc0[kHuffmanDcBytes];
  uint8_t HuffmanAc0[kHuffmanAcBytes];
  uint8_t HuffmanDc1[kHuffmanDcBytes];
  uint8_t HuffmanAc1[kHuffmanAcBytes];
  uint16_t FrameHeight;
  uint16_t FrameWidth;
  uint8_t SamplingY;  // horizontal factor in the high nibble
  uint8_t SamplingCb;
  uint8_t SamplingCr;
  uint8_t ScanHeader[10];
};

// One relation of the KMETA relation table.
struct RelationEntry {
  uint16_t FirstSegment;
  uint16_t ChunkCount;
};

// The KMETA reader's results and state (first segment's header and
// directory, the caller's requests and the gathering state). The *Length
// fields are data lengths in bytes (the entry's length word - 2): words and
// relations hold 2 and 4 bytes per element.
struct KMetaArea {
  uint16_t ByteOrder;
  uint16_t Version;
  uint16_t SegmentNumber;
  uint16_t NextSegment;  // while gathering: the continuation segment expected next
  uint16_t DataOffset;
  uint16_t EntryCount;
  uint8_t CharacterSet[8];
  uint16_t NamesTag;
  uint16_t NamesLength;
  uint8_t Names[kKMetaNamesRoom];
  uint16_t TextTag;
  uint16_t TextLength;
  uint8_t Text[kKMetaTextRoom];
  uint16_t RelationsTag;
  uint16_t RelationsLength;
  RelationEntry Relations[kKMetaMaxEntries];
  uint16_t WordsTag;
  uint16_t WordsLength;
  uint16_t Words[kKMetaMaxEntries];
  uint16_t LongTextTag;
  uint16_t LongTextLength;
  uint8_t LongText[kKMetaLongTextRoom];
  uint16_t EndTag;
  uint16_t RequestedRelation;  // 1-based; 0 = none
  uint16_t RequestedChunk;     // 1-based; 0 = none
  MemBlock KMetaCollectBlock;  // caller's block for gathered bytes
  uint32_t GatheredBytes;
  uint32_t KMetaCollectPtr;  // write offset into KMetaCollectBlock
  uint32_t PendingBytes;
  uint16_t ChunksToGo;
  uint16_t ContinuationCount;
  uint32_t KMetaCollectedBytes;
  uint16_t HighestSegment;
  uint16_t KMetaSegmentCount;
  uint32_t KMetaTotalBytes;
};

// The maker-note chunk of a KINFO segment.
struct KInfoArea {
  uint8_t KInfoIdentifier[6];
  uint32_t ChunkId;      // the 4 id bytes as they stand in the file ("mnrt")
  uint32_t ChunkOffset;  // offset of the chunk's data from the TIFF header
  uint32_t ChunkSize;    // as stored
  uint8_t ChunkData[kKInfoChunkRoom];
};

// The run from KMetaIdentifier to the end of KInfoArea that is kept across
// the clearing of a record. It also carries copies of the KMetaOptions and
// KInfoFlags words that belong to it, so that a run moved on its own (from
// one record to another) keeps its options.
struct KMetaRun {
  uint8_t KMetaIdentifier[6];
  KMetaArea Area;
  KInfoArea KInfo;
  uint32_t KMetaOptionsCopy;
  uint32_t KInfoFlagsCopy;
};

// What the walk of an IFD's free area found.
struct FreeAreaItems {
  uint32_t UserCommentCode[2];  // the 8 character-code bytes as they stand in the file
  char UserComment[kTextRoom + 1];
  uint8_t MakerNoteCopy[kFreeAreaMakerNoteRoom];
  uint32_t MakerNoteCopySize;
  uint32_t MakerNoteCopyOffset;  // of the data from the TIFF header
  uint32_t UserCommentSize;      // bytes of comment text stored
  KMetaRun KMeta;
};

struct IfdRecord {
  uint32_t ImageWidth;
  uint32_t ImageLength;
  uint16_t BitsPerSample[3];
  uint16_t Compression;
  uint16_t PhotometricInterpretation;
  uint16_t Orientation;
  uint16_t SamplesPerPixel;
  uint16_t PlanarConfiguration;
  uint16_t YCbCrSubSampling[2];
  uint16_t YCbCrPositioning;
  Rational XResolution;
  Rational YResolution;
  uint16_t ResolutionUnit;
  uint32_t StripCount;  // the count of StripOffsets as found (not capped)
  uint32_t StripOffsets[kMaxStrips];
  uint32_t RowsPerStrip;
  uint32_t StripByteCounts[kMaxStrips];
  uint32_t JPEGInterchangeFormat;
  uint32_t JPEGInterchangeFormatLength;
  Rational WhitePoint[2];
  Rational PrimaryChromaticities[6];
  Rational YCbCrCoefficients[3];
  Rational ReferenceBlackWhite[6];
  char DateTime[kDateTimeRoom + 1];
  char ImageDescription[kTextRoom + 1];
  uint16_t ImageDescriptionLength;
  char Make[kTextRoom + 1];
  uint16_t MakeLength;
  char Model[kModelRoom + 1];
  char Software[kTextRoom + 1];
  uint16_t SoftwareLength;
  char Artist[kArtistRoom];
  char Copyright[kTextRoom + 1];
  uint16_t CopyrightLength;
  uint32_t FreeOffsets;
  uint32_t FreeByteCounts;
  FreeAreaItems FreeArea;
  uint32_t ExifIfdPointer;
  uint32_t GPSInfoIfdPointer;
  uint32_t NextIfdOffset;
};

struct ExifIfdRecord {
  uint8_t ExifVersion[4];
  uint8_t FlashpixVersion[4];
  uint16_t ColorSpace;
  uint8_t ComponentsConfiguration[4];
  Rational CompressedBitsPerPixel;
  uint32_t PixelXDimension;
  uint32_t PixelYDimension;
  uint8_t MakerNote[kMakerNoteRoom];
  uint16_t MakerNoteLength;  // after capping
  uint32_t MakerNoteOffset;  // of the value from the TIFF header
  uint8_t UserCommentCode[8];
  char UserComment[kTextRoom + 1];
  char RelatedSoundFile[13];
  char DateTimeOriginal[20];
  char DateTimeDigitized[20];
  Rational ExposureTime;
  Rational FNumber;
  uint16_t ExposureProgram;
  uint16_t ISOSpeedRatings[kMaxIsoValues];
  uint16_t ISOSpeedRatingsCount;
  SRational ShutterSpeedValue;
  Rational ApertureValue;
  SRational BrightnessValue;
  SRational ExposureBiasValue;
  Rational MaxApertureValue;
  Rational SubjectDistance;
  uint16_t MeteringMode;
  uint16_t LightSource;
  uint16_t Flash;
  Rational FocalLength;
  Rational ExposureIndex;
  uint16_t SensingMethod;
  uint8_t FileSource;
  uint8_t SceneType;
  uint16_t ExposureMode;
  uint16_t WhiteBalance;
  uint16_t SceneCaptureType;
  uint16_t Sharpness;
  uint32_t InteroperabilityIfdPointer;
  uint32_t NextIfdOffset;
  uint32_t ClipImageLength;  // set by callers before serialising
  uint32_t ClipImageOffset;
};

struct GpsIfdRecord {
  uint8_t GPSVersionID[4];
  uint8_t GPSLatitudeRef[2];
  Rational GPSLatitude[3];
  uint8_t GPSLongitudeRef[2];
  Rational GPSLongitude[3];
  uint8_t GPSAltitudeRef;
  Rational GPSAltitude;
  Rational GPSTimeStamp[3];
  uint8_t GPSSatellites[kGpsLongTextRoom];
  uint8_t GPSStatus[2];
  uint8_t GPSMeasureMode[2];
  Rational GPSDOP;
  uint8_t GPSSpeedRef[2];
  Rational GPSSpeed;
  uint8_t GPSTrackRef[2];
  Rational GPSTrack;
  uint8_t GPSImgDirectionRef[2];
  Rational GPSImgDirection;
  uint8_t GPSMapDatum[kGpsMapDatumRoom];
  uint8_t GPSDestLatitudeRef[2];
  Rational GPSDestLatitude[3];
  uint8_t GPSDestLongitudeRef[2];
  Rational GPSDestLongitude[3];
  uint8_t GPSDestBearingRef[2];
  Rational GPSDestBearing;
  uint8_t GPSDestDistanceRef[2];
  Rational GPSDestDistance;
  uint8_t GPSProcessingMethod[kGpsLongTextRoom];
  uint8_t GPSAreaInformation[kGpsLongTextRoom];
  uint8_t GPSDateStamp[kGpsDateStampRoom];
  uint16_t GPSDifferential;
  uint32_t NextIfdOffset;
};

struct InteropIfdRecord {
  uint8_t InteroperabilityIndex[4];
  uint8_t InteroperabilityVersion[4];
  uint32_t NextIfdOffset;
};

struct MpfRecord {
  uint8_t Identifier[4];  // "MPF" and a zero byte
  uint16_t ByteOrder;
  uint16_t Magic;
  uint32_t FirstIfdOffset;
  uint8_t MPFVersion[4];
  uint16_t MPFVersionCount;
  uint32_t NumberOfImages;
  uint16_t NumberOfImagesCount;
  uint32_t MPEntryOffset;
  uint16_t MPEntryCount;
  uint8_t MPEntry[kMaxMpEntries][16];  // raw, in the MPF byte order
  uint32_t NextIfdOffset;
};

// The part of the ImageRecord that a TIFF file fills alone, and that the
// serialiser and the templates work on.
struct TiffRecord {
  uint8_t ExifIdentifier[4];
  uint16_t TiffByteOrder;  // 0x4949 "II" or 0x4D4D "MM"
  uint16_t TiffMagic;
  uint32_t Ifd0Offset;
  IfdRecord Ifd0;
  ExifIfdRecord ExifIfd;
  GpsIfdRecord GpsIfd;
  InteropIfdRecord InteropIfd;
  IfdRecord Ifd1;
  JpegTables ThumbnailTables;
  MemBlock ThumbnailBlock;  // owned by the record; freed by ReleaseRecord
  uint32_t ThumbnailSize;
  uint32_t CallerWord;  // set by callers before a parse and kept by it
  uint32_t MakerNoteCopySize;
  MemBlock MakerNoteCopyBuffer;  // caller's block for the maker-note copy
  uint32_t App1SegmentSize;
};

struct ImageRecord {
  JpegTables Jpeg;
  TiffRecord Tiff;
  KMetaRun KMeta;
  uint32_t App5SegmentSize;
  MpfRecord Mpf;
  uint32_t App2SegmentSize;
  uint32_t ScanPosition;
  uint32_t CopiedSegmentBytes;
  uint32_t ScanDataLength;
};

// Flags of a JPEG stream's segments; also the layout of ThumbnailScan.
struct JpegScanFlags {
  uint32_t SoiSeen;
  uint32_t DqtCount;
  uint32_t DhtCount;
  uint32_t Sof0Parity;
  uint32_t SosSeen;
  uint32_t EoiSeen;
  uint32_t ExifApp1Parity;
  uint32_t App1FollowsSoi;
  uint32_t KMetaSeen;
  uint32_t MpfSeen;
  uint32_t OtherSegmentSeen;
  uint32_t DqtTables;
  uint32_t DhtTables;
  uint32_t Sof0Fields;
  uint32_t SosFields;
};

struct TiffScanState {
  uint32_t TiffHeaderBits;
  uint32_t Ifd0Tags[9];
  uint32_t ExifTags[2];
  uint32_t GpsTags;
  uint32_t InteropTags;
  uint32_t Ifd1Tags[9];
  JpegScanFlags ThumbnailScan;
};

struct ScanState {
  JpegScanFlags Jpeg;
  TiffScanState Tiff;
  uint32_t KMetaOptions;
  uint32_t KInfoFlags;
  uint32_t MpfHeaderBits;
  uint32_t MpfTags;
};

// A snapshot of a parse (RecordSnapshot): the two records as one block.
struct JpegSnapshot {
  ScanState Scan;
  ImageRecord Record;
};

struct TiffSnapshot {
  TiffScanState Scan;
  TiffRecord Record;
};

// A JPEG parse's working records. About 43 KB: allocate it (MakeParse) or
// keep it off small stacks.
struct JpegParse {
  ScanState Scan;
  ImageRecord Record;
};

static_assert(sizeof(JpegTables) == 622, "JpegTables layout");
static_assert(sizeof(KMetaArea) == 7920, "KMetaArea layout");
static_assert(sizeof(KInfoArea) == 1300, "KInfoArea layout");
static_assert(sizeof(KMetaRun) == 9236, "KMetaRun layout");
static_assert(sizeof(FreeAreaItems) == 10540, "FreeAreaItems layout");
static_assert(sizeof(IfdRecord) == 14944, "IfdRecord layout");
static_assert(sizeof(ExifIfdRecord) == 2272, "ExifIfdRecord layout");
static_assert(sizeof(GpsIfdRecord) == 348, "GpsIfdRecord layout");
static_assert(sizeof(InteropIfdRecord) == 12, "InteropIfdRecord layout");
static_assert(sizeof(MpfRecord) == 72, "MpfRecord layout");
static_assert(sizeof(TiffRecord) == 33180, "TiffRecord layout");
static_assert(sizeof(ImageRecord) == 43132, "ImageRecord layout");
static_assert(sizeof(JpegScanFlags) == 60, "JpegScanFlags layout");
static_assert(sizeof(TiffScanState) == 152, "TiffScanState layout");
static_assert(sizeof(ScanState) == 228, "ScanState layout");
static_assert(sizeof(JpegSnapshot) == 43360, "JPEG snapshot layout");
static_assert(sizeof(TiffSnapshot) == 33332, "TIFF snapshot layout");
static_assert(offsetof(ImageRecord, Tiff) == 624, "TiffRecord nesting");
static_assert(offsetof(ImageRecord, KMeta) == 33804, "KMETA run nesting");
static_assert(offsetof(TiffRecord, ThumbnailTables) == 32532, "ThumbnailTables nesting");
static_assert(offsetof(ScanState, Tiff) == 60, "TiffScanState nesting");
static_assert(offsetof(IfdRecord, FreeArea) == 4392, "free-area nesting");
static_assert(offsetof(ExifIfdRecord, ClipImageLength) == 2264, "clip fields");

// Zero-fills both records before a JPEG parse, keeping what the caller set
// up: the whole KMETA run, the caller word, MakerNoteCopySize and
// MakerNoteCopyBuffer, KMetaOptions, KInfoFlags and the maker-note copy
// request bit.
void ClearForJpegParse(ScanState& scan, ImageRecord& record);
// Zero-fills both TIFF parts before a TIFF parse, keeping the last two
// words of Ifd0Tags (the free area's KMetaOptions and KInfoFlags) and the
// free area's KMETA run of IFD0.
void ClearForTiffParse(TiffScanState& scan, TiffRecord& record);
// Frees the thumbnail copy a parse attached to the record, if any.
void ReleaseRecord(TiffRecord& record);
inline void ReleaseRecord(ImageRecord& record) { ReleaseRecord(record.Tiff); }

}  // namespace molva
