/*
 * molva.h - the public C interface of the molva camera-file library.
 *
 * The library reads, checks and edits the files of one line of digital
 * cameras: Exif JPEG (with the maker's KMETA APP5 and multi-picture APP2
 * segments), Exif TIFF, RIFF WAVE and AVI, QuickTime, and combined
 * picture-and-sound files.
 *
 * Conventions shared by every export:
 *  - Every export returns a ResultCode; 0 (XIF_OK) is success.
 *  - Every result an export writes is zeroed (records zero-filled) on entry,
 *    before any check, so a failed call leaves defined zero results.
 *  - A file is passed either by name (a zero-terminated multibyte string)
 *    or as a whole file image in a MemBlock together with its stated size,
 *    which must not exceed the block's size.
 *  - Read-only memory forms take the block and the size by value; editing
 *    memory forms take pointers to both and, on success, replace the
 *    caller's block by the edited image (the old handle is then invalid).
 *  - Editing file forms write the file back through a temporary file in the
 *    target's folder that replaces the target only after a complete write;
 *    a failed edit leaves the file untouched. The new file keeps the old
 *    one's owner, group, permission bits, extended attributes and ACLs
 *    (POSIX; an edit that cannot keep the owner and group fails with 3); a
 *    symbolic link is followed and stays; a file of several hard links gets
 *    a new file under the name edited only. While an edit runs, another
 *    edit of the same file waits for it (10 seconds at most, then 7).
 *  - Only regular files are opened (a folder, FIFO, socket or device gives
 *    1 or, as an output, 3); a file larger than the file size limit (1 GiB
 *    unless the library was built with another MOLVA_MAX_FILE_SIZE) gives 6
 *    before anything is allocated.
 *  - Blocks handed out by an export belong to the caller, who frees them
 *    (GlobalFree on Windows, MemBlockFree elsewhere).
 *  - On POSIX systems both "\" and "/" separate folder names in paths.
 *
 * Thread safety: parsing, queries and edits use only the caller's blocks and
 * may run on several threads at once on different blocks.
 */
#ifndef MOLVA_H
#define MOLVA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define MOLVA_CALL __stdcall
#define MOLVA_API
#else
#define MOLVA_CALL
#define MOLVA_API __attribute__((visibility("default")))
#endif

#define MOLVA_VERSION_MAJOR 0
#define MOLVA_VERSION_MINOR 1
#define MOLVA_VERSION_PATCH 0

/* ------------------------------------------------------------------------ */
/* Result codes                                                             */
/* ------------------------------------------------------------------------ */

typedef uint32_t ResultCode;

/* X(value, name, meaning): the one table of result codes. */
#define MOLVA_RESULT_CODES(X)                                                                               \
  X(0, XIF_OK, "success")                                                                                   \
  X(1, XIF_ERR_OPEN, "no file name was given, or the file cannot be opened for reading")                    \
  X(2, XIF_ERR_READ,                                                                                        \
    "a read returned fewer bytes than requested, or the file is shorter than its own "                      \
    "structure says (truncated file)")                                                                      \
  X(3, XIF_ERR_CREATE, "the output file cannot be created or replaced")                                     \
  X(4, XIF_ERR_WRITE, "writing the output file failed for a reason other than a full disk")                 \
  X(5, XIF_ERR_DISK_FULL, "writing the output file failed because the disk is full")                        \
  X(6, XIF_ERR_TOO_LARGE, "the file is larger than the file size limit")                                    \
  X(7, XIF_ERR_BUSY, "another edit of the file did not finish in time, or the file was replaced meanwhile") \
  X(16, XIF_ERR_MEMORY, "a memory block cannot be allocated, resized or locked")                            \
  X(17, XIF_ERR_CANCELLED, "the user cancelled a long image conversion")                                    \
  X(18, XIF_ERR_DIALOG, "the progress dialog cannot be created")                                            \
  X(19, XIF_ERR_DIBLIB, "the DIB utility library failed")                                                   \
  X(21, XIF_ERR_PARAM,                                                                                      \
    "bad argument: a null pointer or name, a stated size larger than the block, a value "                   \
    "outside its range, or a name too long for its buffer")                                                 \
  X(34, XIF_ERR_NO_ITEM, "the requested item is not present in the file")                                   \
  X(37, XIF_ERR_FORMAT,                                                                                     \
    "the file's structure is broken, or the file is not of a kind that the operation "                      \
    "handles")                                                                                              \
  X(39, XIF_ERR_NO_NUMBER, "no free DCF file or directory number is left")                                  \
  X(41, XIF_WARN_JPEG,                                                                                      \
    "conformance warning: the JPEG, continuous-tone TIFF or WAVE file is usable but "                       \
    "deviates from the rules of its format type")                                                           \
  X(42, XIF_ERR_NO_EXIF, "a JPEG file without the Exif APP1 segment or its Exif IFD")                       \
  X(43, XIF_ERR_DIRECTORY,                                                                                  \
    "a directory argument is empty or does not name an existing "                                           \
    "directory")                                                                                            \
  X(44, XIF_WARN_TIFF, "conformance warning for a bilevel TIFF file, or a TIFF file without an Exif IFD")   \
  X(45, XIF_WARN_AVI, "conformance warning for an AVI file")                                                \
  X(46, XIF_WARN_QUICKTIME, "conformance warning for a QuickTime file")                                     \
  X(48, XIF_ERR_DECODER, "the JPEG decoder reported a failure")                                             \
  X(49, XIF_ERR_ENCODER, "the JPEG encoder reported a failure")                                             \
  X(50, XIF_ERR_CODEC, "the colour conversion reported a failure")                                          \
  X(80, XIF_ERR_NO_KXW, "the block holds no extractable combined image-and-sound data")                     \
  X(81, XIF_ERR_NO_RELATED, "no related file is recorded, or the recorded one is not found")                \
  X(83, XIF_ERR_NO_THUMBNAIL, "the file has no thumbnail")                                                  \
  X(84, XIF_ERR_UNSUPPORTED, "the operation is not supported")                                              \
  X(85, XIF_ERR_FORMAT_TYPE, "the format type is not valid for this operation or this file")                \
  X(86, XIF_ERR_FILE_KIND, "the file-kind argument is not valid for the format type")                       \
  X(87, XIF_ERR_NO_SERIAL, "the maker note holds no camera serial number")                                  \
  X(96, XIF_ERR_MMR, "the bilevel (MMR) decoder failed")

enum MolvaResultCode {
#define MOLVA_RESULT_ENUM(value, name, meaning) name = value,
  MOLVA_RESULT_CODES(MOLVA_RESULT_ENUM)
#undef MOLVA_RESULT_ENUM
};

/* ------------------------------------------------------------------------ */
/* Format types, file kinds, warning bits, character sets                   */
/* ------------------------------------------------------------------------ */

/* FormatType: the rule set a file follows (16-bit). */
enum MolvaFormatType {
  XIF_FORMAT_DETECT = 0,
  XIF_FORMAT_3 = 3,    /* earliest camera format, 640 x 480 JPEG */
  XIF_FORMAT_4 = 4,    /* maker note with the text code "Md49" */
  XIF_FORMAT_5 = 5,    /* DCF JPEG with the full tag set */
  XIF_FORMAT_7 = 7,    /* DCF JPEG, TIFF YCbCr or bilevel, WAVE mu-law, AVI */
  XIF_FORMAT_8 = 8,    /* as 7; TIFF RGB with thumbnail, WAVE PCM 16-bit */
  XIF_FORMAT_9 = 9,    /* accepted in place of 7 as input, never reported */
  XIF_FORMAT_10 = 10,  /* QuickTime movie */
  XIF_FORMAT_256 = 256 /* generic DCF/Exif JPEG */
};

/* FileKind: the container kind that identification reports (16-bit). */
enum MolvaFileKind {
  XIF_KIND_JPEG = 1,
  XIF_KIND_TIFF = 2,
  XIF_KIND_WAVE = 3,
  XIF_KIND_COMBINED_JPEG = 4,
  XIF_KIND_COMBINED_TIFF = 5,
  XIF_KIND_AVI = 6,
  XIF_KIND_TIFF_RGB = 7,
  XIF_KIND_TIFF_BILEVEL = 8,
  XIF_KIND_QUICKTIME = 9
};

/* X(mask, name, meaning): the warning bits of the check exports. */
#define MOLVA_WARNING_BITS(X)                                                      \
  X(0x1u, XIF_WB_IMAGE_SIZE, "image size is not 640 x 480")                        \
  X(0x2u, XIF_WB_HUFFMAN, "a Huffman table differs from the standard table")       \
  X(0x4u, XIF_WB_COLOR_LAYOUT,                                                     \
    "colour layout deviates (sampling, photometric interpretation, subsampling, "  \
    "bits per sample or video compression)")                                       \
  X(0x8u, XIF_WB_STRUCTURE,                                                        \
    "structure deviates: a required segment, tag, chunk or atom is missing or an " \
    "unexpected one is present")                                                   \
  X(0x10u, XIF_WB_DCF_TAG, "a DCF-required tag or value is missing or wrong")      \
  X(0x20u, XIF_WB_THUMBNAIL, "thumbnail is missing or is not a 160 x 120 JPEG")    \
  X(0x100u, XIF_WB_DCF_NAME, "the file name is not a DCF file name")               \
  X(0x200u, XIF_WB_DCF_DIRECTORY, "the directory is not a DCF directory")          \
  X(0x10000u, XIF_WB_SOUND_FORMAT, "sound format tag wrong")                       \
  X(0x20000u, XIF_WB_SAMPLE_RATE, "sample rate wrong")                             \
  X(0x40000u, XIF_WB_BITS_PER_SAMPLE, "bits per sample wrong")                     \
  X(0x80000u, XIF_WB_CHANNELS, "channel count wrong")                              \
  X(0x100000u, XIF_WB_BLOCK_ALIGN, "block alignment is zero")                      \
  X(0x200000u, XIF_WB_FACT_LENGTH, "the WAVE fact sample length is zero")

enum MolvaWarningBit {
#define MOLVA_WARNING_ENUM(mask, name, meaning) name = mask,
  MOLVA_WARNING_BITS(MOLVA_WARNING_ENUM)
#undef MOLVA_WARNING_ENUM
};

/* KMetaCharset: character sets of the maker's KMETA texts. */
enum MolvaKMetaCharset {
  XIF_CHARSET_NONE = 0,
  XIF_CHARSET_ASCII = 1,
  XIF_CHARSET_JIS = 2,
  XIF_CHARSET_UNICODE = 3,
  XIF_CHARSET_SJIS = 4,
  XIF_CHARSET_8859_1 = 5,
  XIF_CHARSET_BIG5 = 6,
  XIF_CHARSET_GB2312 = 7,
  XIF_CHARSET_KSC5601 = 8,
  XIF_CHARSET_8859_5 = 9
};

/* Memo character codes of the user comment. */
enum MolvaMemoCode { XIF_MEMO_NONE = 0, XIF_MEMO_ASCII = 1, XIF_MEMO_JIS = 2, XIF_MEMO_UNICODE = 3 };

/* ------------------------------------------------------------------------ */
/* Memory blocks                                                            */
/* ------------------------------------------------------------------------ */

/* A movable global memory block, as a 32-bit handle (0 = none) in every
 * build. On Windows it is the HGLOBAL of GlobalAlloc; elsewhere a handle of
 * the library's own block table (see the MemBlock functions at the end). */
typedef uint32_t MemBlock;

/* ------------------------------------------------------------------------ */
/* Caller records. All multi-byte numbers are little-endian (host order on  */
/* the supported machines); byte offsets are part of the interface.         */
/* ------------------------------------------------------------------------ */

/* GetXIFFileInfo, GetXIFMemInfo: 136 bytes. */
typedef struct FileInfo {
  uint32_t Size;                      /* 0: bytes of the image (or whole file) */
  uint16_t Width;                     /* 4 */
  uint16_t Height;                    /* 6 */
  uint16_t XResolution;               /* 8: dots per inch */
  uint16_t YResolution;               /* 10 */
  uint16_t FormatCode;                /* 12: 1 (type 3), 4, 5, 7, 8, 9 (QuickTime), 10 (256), 2 */
  uint16_t Year;                      /* 14: DateTimeOriginal */
  uint8_t Month;                      /* 16 */
  uint8_t Day;                        /* 17 */
  uint8_t Hour;                       /* 18 */
  uint8_t Minute;                     /* 19 */
  uint8_t Second;                     /* 20 */
  uint8_t CompressionClass;           /* 21: 0, 1, 2 for JPEG; 3 otherwise */
  uint8_t Make[12];                   /* 22 */
  uint8_t Model[16];                  /* 34 */
  uint8_t Reserved1[2];               /* 50 */
  uint32_t ExposureTime;              /* 52: microseconds, from ShutterSpeedValue */
  uint16_t FNumber;                   /* 56: times 100, from ApertureValue */
  uint16_t LightSource;               /* 58 */
  uint16_t Flash;                     /* 60 */
  uint8_t Copyright1[24];             /* 62: Copyright bytes 0 to 23 */
  uint8_t Reserved2;                  /* 86 */
  uint8_t Copyright2[24];             /* 87: Copyright bytes 24 to 47 */
  uint8_t Reserved3;                  /* 111 */
  uint8_t MakerFlag;                  /* 112 */
  uint8_t Reserved4[3];               /* 113 */
  uint32_t FocalLength;               /* 116: hundredths of a millimetre */
  uint16_t PhotometricInterpretation; /* 120 */
  uint16_t PlanarConfiguration;       /* 122 */
  uint8_t Reserved5[12];              /* 124 */
} FileInfo;

/* GetXIFFileInfoEx, GetXIFMemInfoEx: 312 bytes. */
typedef struct FileInfoEx {
  uint32_t FocalLength[2];      /* 0: numerator, denominator */
  uint32_t ApertureValue[2];    /* 8 */
  uint32_t ExposureTime[2];     /* 16 */
  uint32_t FNumber[2];          /* 24 */
  uint16_t ExposureProgram;     /* 32: 0xFFFF when absent */
  uint16_t ISOSpeedRatings;     /* 34: first value */
  int32_t ExposureBiasValue[2]; /* 36 */
  uint16_t MeteringMode;        /* 44: 0xFFFF when absent */
  uint16_t LightSource;         /* 46: 0xFFFF when absent */
  uint16_t Flash;               /* 48: 0xFFFF when absent */
  uint16_t SceneCaptureType;    /* 50: 0xFFFF when absent */
  uint16_t Sharpness;           /* 52: 0xFFFF when absent */
  uint8_t Reserved[258];        /* 54 */
} FileInfoEx;

/* Date and time exports: 8 bytes. */
typedef struct DateTimeDesc {
  uint16_t Year;
  uint8_t Month;
  uint8_t Day;
  uint8_t Hour;
  uint8_t Minute;
  uint8_t Second;
  uint8_t Reserved;
} DateTimeDesc;

/* GetXIFGpsFile, GetXIFGpsMem: the GPS IFD, 344 bytes. A RATIONAL is two
 * uint32_t (numerator, denominator); raw bytes as in the file. */
typedef struct GpsDesc {
  uint8_t GPSVersionID[4];
  uint8_t GPSLatitudeRef[2];
  uint32_t GPSLatitude[3][2];
  uint8_t GPSLongitudeRef[2];
  uint32_t GPSLongitude[3][2];
  uint8_t GPSAltitudeRef;
  uint32_t GPSAltitude[2];
  uint32_t GPSTimeStamp[3][2];
  uint8_t GPSSatellites[32];
  uint8_t GPSStatus[2];
  uint8_t GPSMeasureMode[2];
  uint32_t GPSDOP[2];
  uint8_t GPSSpeedRef[2];
  uint32_t GPSSpeed[2];
  uint8_t GPSTrackRef[2];
  uint32_t GPSTrack[2];
  uint8_t GPSImgDirectionRef[2];
  uint32_t GPSImgDirection[2];
  uint8_t GPSMapDatum[10];
  uint8_t GPSDestLatitudeRef[2];
  uint32_t GPSDestLatitude[3][2];
  uint8_t GPSDestLongitudeRef[2];
  uint32_t GPSDestLongitude[3][2];
  uint8_t GPSDestBearingRef[2];
  uint32_t GPSDestBearing[2];
  uint8_t GPSDestDistanceRef[2];
  uint32_t GPSDestDistance[2];
  uint8_t GPSProcessingMethod[32];
  uint8_t GPSAreaInformation[32];
  uint8_t GPSDateStamp[12];
  uint16_t GPSDifferential;
} GpsDesc;

/* GetXIFDistortionInfo: 16 bytes. */
typedef struct DistortionInfo {
  uint32_t ValueA;    /* maker-note tag 3 */
  uint32_t ValueB;    /* camera-information tag 17: first u16 high, second low */
  uint32_t Numerator; /* camera-information tag 10 */
  uint32_t Denominator;
} DistortionInfo;

/* GetXIFWavFileInfo, GetXIFWavMemInfo: 1132 bytes. */
typedef struct WavInfo {
  uint16_t FormatTag;       /* 0 */
  uint16_t Channels;        /* 2 */
  uint32_t SamplesPerSec;   /* 4 */
  uint32_t AvgBytesPerSec;  /* 8 */
  uint16_t BlockAlign;      /* 12 */
  uint16_t BitsPerSample;   /* 14 */
  uint16_t ExtraFormatSize; /* 16 */
  uint16_t Reserved1;       /* 18 */
  uint32_t SampleLength;    /* 20: "fact" */
  uint8_t Title[10];        /* 24: "INAM" */
  uint8_t Genre[10];        /* 34: "IGNR" */
  uint8_t CreationDate[12]; /* 44: "ICRD", or the file's date */
  uint8_t Artist[14];       /* 56: "IART" */
  uint8_t Copyright[26];    /* 70: "ICOP" */
  uint8_t Time[10];         /* 96: "etim", or the file's time */
  uint8_t Reserved2[1026];  /* 106 */
} WavInfo;

/* GetAVIFileInfo, GetAVIMemInfo: 336 bytes. */
typedef struct AviInfo {
  uint8_t Title[10];             /* 0: "INAM" */
  uint8_t Genre[10];             /* 10: "IGNR" */
  uint8_t Artist[14];            /* 20: "IART" */
  uint8_t Copyright[26];         /* 34: "ICOP" */
  uint8_t RecordingDate[21];     /* 60: "IDIT", or the file's date and time */
  uint8_t Reserved1;             /* 81 */
  uint8_t MainHeader[64];        /* 82: "avih" chunk from its identifier on */
  uint8_t Reserved2[2];          /* 146 */
  uint8_t VideoStreamHeader[64]; /* 148 */
  uint8_t VideoFormat[40];       /* 212 */
  uint8_t AudioStreamHeader[64]; /* 252 */
  uint8_t AudioFormat[18];       /* 316 */
  uint8_t Reserved3[2];          /* 334 */
} AviInfo;

/* Picture readers and writers: 272 bytes. */
typedef struct ImageDesc {
  MemBlock Dib;             /* 0: packed DIB, owned by the caller */
  MemBlock Snapshot;        /* 4: records of the parse, or 0 */
  uint16_t CommentCode;     /* 8 */
  uint8_t CommentText[257]; /* 10 */
  uint8_t Reserved1;        /* 267 */
  uint16_t Orientation;     /* 268 */
  uint8_t LdDigit;          /* 270 */
  uint8_t Reserved2;        /* 271 */
} ImageDesc;

/* Thumbnail readers: 72 bytes. */
typedef struct ThumbDesc {
  MemBlock Dib;
  uint16_t Orientation;
  uint8_t Reserved[66];
} ThumbDesc;

/* Picture readers: 3 bytes. */
typedef struct ReadOptions {
  uint8_t HorizontalScale; /* eighths: 1, 2 or 8 */
  uint8_t VerticalScale;
  uint8_t ProgressMode; /* 0 none, 1 callback, 2 English dialog, 3 Japanese dialog */
} ReadOptions;

/* Picture writers: 8 bytes (the interface reads the first 7). */
typedef struct WriteOptions {
  uint8_t SizeClass; /* 0 middle, 1 smallest, 2 largest JPEG; 3 TIFF */
  uint8_t Reserved1;
  uint16_t Quality;   /* starting JPEG quality, 50 to 8067 */
  uint16_t PassLimit; /* above 1: search the quality */
  uint8_t ProgressMode;
  uint8_t Reserved2;
} WriteOptions;

/* Progress events of the callback (ProgressMode 1). */
enum MolvaProgressEvent {
  XIF_PROGRESS_START = 1,
  XIF_PROGRESS_END = 2,
  XIF_PROGRESS_PERCENT = 16,
  XIF_PROGRESS_PASS = 19
};

/* The callback returns -1 to ask for a cancel. */
typedef int32_t(MOLVA_CALL* ProgressFunc)(uint32_t event, uint32_t value, uint32_t user_value);

/* Progress record: the callback and its user value for ProgressMode 1; for
 * the dialog modes 2 and 3 the first field is the owner window handle. */
typedef struct ProgressRecord {
  union {
    ProgressFunc Callback;
    void* OwnerWindow;
  } First;
  uint32_t UserValue;
} ProgressRecord;

/* ------------------------------------------------------------------------ */
/* The exports, in ordinal order.                                           */
/* Texts of 13 bytes (related file names) and 257 bytes (memo texts) are    */
/* caller buffers of at least that size.                                    */
/* ------------------------------------------------------------------------ */

/* Identification and validation. */
MOLVA_API ResultCode MOLVA_CALL CheckXIFFile(const char* file_name, uint16_t* warnings);
MOLVA_API ResultCode MOLVA_CALL CheckXIFMem(MemBlock block, uint32_t size, uint16_t* warnings);
/* File information. */
MOLVA_API ResultCode MOLVA_CALL GetXIFFileInfo(const char* file_name, FileInfo* info);
MOLVA_API ResultCode MOLVA_CALL GetXIFMemInfo(MemBlock block, uint32_t size, FileInfo* info);
/* Memo: code is a MolvaMemoCode, text a 257-byte buffer. */
MOLVA_API ResultCode MOLVA_CALL GetXIFMemoFile(const char* file_name, uint16_t* code, char* text);
MOLVA_API ResultCode MOLVA_CALL GetXIFMemoMem(MemBlock* block, uint32_t* size, uint16_t* code, char* text);
MOLVA_API ResultCode MOLVA_CALL PutXIFMemoFile0(const char* file_name, uint16_t code, const char* text);
MOLVA_API ResultCode MOLVA_CALL PutXIFMemoMem0(MemBlock* block, uint32_t* size, uint16_t code,
                                               const char* text);
MOLVA_API ResultCode MOLVA_CALL PutXIFMemoFile(const char* file_name, const char* text);
MOLVA_API ResultCode MOLVA_CALL PutXIFMemoMem(MemBlock* block, uint32_t* size, const char* text);
/* Orientation (1 to 8). */
MOLVA_API ResultCode MOLVA_CALL GetXIFRotationFile(const char* file_name, uint16_t* orientation);
MOLVA_API ResultCode MOLVA_CALL GetXIFRotationMem(MemBlock* block, uint32_t* size, uint16_t* orientation);
MOLVA_API ResultCode MOLVA_CALL PutXIFRotationFile(const char* file_name, uint16_t orientation);
MOLVA_API ResultCode MOLVA_CALL PutXIFRotationMem(MemBlock* block, uint32_t* size, uint16_t orientation);
/* Pictures to and from packed DIBs. */
MOLVA_API ResultCode MOLVA_CALL ReadXIFFileToDIB(const char* file_name, ImageDesc* desc,
                                                 uint16_t* format_type, const ReadOptions* options,
                                                 ProgressRecord* progress);
MOLVA_API ResultCode MOLVA_CALL ReadXIFMemToDIB(MemBlock block, uint32_t size, ImageDesc* desc,
                                                uint16_t* format_type, const ReadOptions* options,
                                                ProgressRecord* progress);
MOLVA_API ResultCode MOLVA_CALL WriteXIFFileFromDIB(const char* file_name, ImageDesc* desc,
                                                    WriteOptions* options, ProgressRecord* progress);
MOLVA_API ResultCode MOLVA_CALL WriteXIFMemFromDIB(MemBlock* out_block, uint32_t* out_size, ImageDesc* desc,
                                                   WriteOptions* options, ProgressRecord* progress);
/* Whole-file operations. Every file they write goes through a temporary
 * file in the target's folder that takes the target's name only after a
 * complete write; files loaded for copying and combining, and so the
 * copies, are padded with 0x1A bytes to a multiple of 1024.
 * ExtractXIFFromMem0: the first size bytes of a format-3 image to the
 * named file (replacing one that exists). CreateMemFromXIF0: a file loaded
 * padded (a format-3 file with its segments in the standard order).
 * CreateXIFFromJPG*: a plain 640 x 480 JPEG made an Exif file of format
 * type 3 (template_snapshot: a record snapshot, or 0); the file form writes
 * over the source when target_name is null. */
MOLVA_API ResultCode MOLVA_CALL ExtractXIFFromMem0(MemBlock block, uint32_t size, const char* target_name);
MOLVA_API ResultCode MOLVA_CALL CreateMemFromXIF0(const char* file_name, MemBlock* out_block,
                                                  uint32_t* out_size);
MOLVA_API ResultCode MOLVA_CALL CreateXIFFromJPGFile(const char* source_name, const char* target_name,
                                                     MemBlock template_snapshot);
MOLVA_API ResultCode MOLVA_CALL CreateXIFFromJPGMem(MemBlock block, uint32_t size, MemBlock template_snapshot,
                                                    MemBlock* out_block, uint32_t* out_size);
/* Always XIF_ERR_UNSUPPORTED. */
MOLVA_API ResultCode MOLVA_CALL ReadAPP1Mem(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4);
MOLVA_API ResultCode MOLVA_CALL WriteAPP1Mem(uint32_t a1, uint32_t a2, uint32_t a3);
/* Fixed frame sizes. */
MOLVA_API ResultCode MOLVA_CALL ChangeXIFDIBFromQ7P(MemBlock dib, MemBlock* out_dib);
MOLVA_API ResultCode MOLVA_CALL ChangeXIFDIBToQ7P(MemBlock dib, MemBlock* out_dib);
/* Always XIF_ERR_UNSUPPORTED. */
MOLVA_API ResultCode MOLVA_CALL WriteXIFFileFromDIB0(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4);
MOLVA_API ResultCode MOLVA_CALL WriteXIFMemFromDIB0(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                                    uint32_t a5);
/* Loading and saving. */
MOLVA_API ResultCode MOLVA_CALL CreateMemFromFile(MemBlock* out_block, const char* file_name,
                                                  uint32_t* out_size);
MOLVA_API ResultCode MOLVA_CALL CreateFileFromMem(MemBlock block, const char* file_name, uint32_t size);
/* Segment editing. */
MOLVA_API ResultCode MOLVA_CALL ChangeSegOrder(MemBlock* block, uint32_t size);
/* DCF naming: name is a 13-byte buffer. The names are computed by listing
 * the folder: two calls without a file created between return the same
 * name, so callers that create files concurrently must serialise.
 * A folder path of exactly two characters is taken as a drive and gets a
 * separator appended, so "C:" lists the root folder "C:\". POSIX has no
 * drives: there "C:" becomes "C:/", the folder named "C:" in the current
 * folder. */
MOLVA_API ResultCode MOLVA_CALL GetXIFFileName(const char* folder, char* name);
/* A format-3 file copied under another name, padded. */
MOLVA_API ResultCode MOLVA_CALL CopyXIFFile(const char* source_name, const char* target_name,
                                            uint16_t* warnings);
MOLVA_API ResultCode MOLVA_CALL MemToFile(MemBlock block, uint32_t count, const char* file_name);
/* Identification with format type and file kind. */
MOLVA_API ResultCode MOLVA_CALL CheckXIFFileEx(const char* file_name, uint16_t* format_type,
                                               uint32_t* warnings, uint16_t* file_kind);
MOLVA_API ResultCode MOLVA_CALL CheckXIFMemEx(MemBlock block, uint32_t size, uint16_t* format_type,
                                              uint32_t* warnings, uint16_t* file_kind);
MOLVA_API ResultCode MOLVA_CALL CheckXIFLoadableFile(const char* file_name, uint16_t format_type,
                                                     uint32_t* warnings, uint16_t* file_kind);
MOLVA_API ResultCode MOLVA_CALL CheckXIFLoadableMem(MemBlock block, uint32_t size, uint16_t format_type,
                                                    uint32_t* warnings, uint16_t* file_kind);
/* WAVE information. */
MOLVA_API ResultCode MOLVA_CALL GetXIFWavFileInfo(const char* file_name, WavInfo* info);
MOLVA_API ResultCode MOLVA_CALL GetXIFWavMemInfo(MemBlock block, uint32_t size, WavInfo* info);
/* Whole-file operations; names are 13-byte buffers. Files written under
 * new DCF names never replace an existing file, and when the second file
 * of a pair (a picture and its sound) cannot be written the first is
 * removed again: a failed call leaves the target folder as it was.
 * ExtractXIFFromMem: a block saved under the next free names of its format
 * type (a combined file as a picture and a sound). CreateMemFromXIF: a
 * picture and a sound of one folder joined into a combined file (one of
 * them alone: that file, padded). ExtractKxWMemFromMem: the two parts of a
 * combined file. */
MOLVA_API ResultCode MOLVA_CALL ExtractXIFFromMem(MemBlock block, uint32_t size, const char* directory,
                                                  char* image_name, char* sound_name);
MOLVA_API ResultCode MOLVA_CALL CreateMemFromXIF(const char* directory, const char* image_name,
                                                 const char* sound_name, MemBlock* out_block,
                                                 uint32_t* out_size);
MOLVA_API ResultCode MOLVA_CALL ExtractKxWMemFromMem(MemBlock block, uint32_t size, MemBlock* image_block,
                                                     uint32_t* image_size, MemBlock* sound_block,
                                                     uint32_t* sound_size);
/* Related file: name is a 13-byte buffer. */
MOLVA_API ResultCode MOLVA_CALL GetXIFRelFile(const char* file_name, char* related_name);
MOLVA_API ResultCode MOLVA_CALL GetXIFRelMem(MemBlock* block, uint32_t* size, char* related_name);
MOLVA_API ResultCode MOLVA_CALL PutXIFRelFile(const char* file_name, const char* related_name);
MOLVA_API ResultCode MOLVA_CALL PutXIFRelMem(MemBlock* block, uint32_t* size, const char* related_name);
/* Thumbnails to packed DIBs. */
MOLVA_API ResultCode MOLVA_CALL ReadThumbnailFileToDIB(const char* file_name, ThumbDesc* desc);
MOLVA_API ResultCode MOLVA_CALL ReadThumbnailMemToDIB(MemBlock block, uint32_t size, ThumbDesc* desc);
MOLVA_API ResultCode MOLVA_CALL ChangeThumbnailDIBFromMem(uint16_t format_type, MemBlock thumbnail,
                                                          ThumbDesc* desc);
/* Format type 4 to 3 (mode 48). flag: 1 when the thumbnail was removed. */
MOLVA_API ResultCode MOLVA_CALL ModifyXIFMem(uint32_t mode, MemBlock source, uint32_t source_size,
                                             uint16_t* flag, MemBlock* out_block, uint32_t* out_size);
/* A picture, a sound, or a format-4 picture and its sound copied from one
 * folder into a DCF folder under the next free names (a pair records each
 * other's new name); same guarantees as ExtractXIFFromMem. */
MOLVA_API ResultCode MOLVA_CALL CopyXIFFileEx(const char* source_directory, const char* source_image,
                                              const char* source_sound, const char* target_directory,
                                              char* image_name, char* sound_name, uint32_t* warnings);
/* Conversions of a picture to a newer format type, file to file (the
 * target replaced through a temporary file, or left as it was): options is
 * one byte, the progress mode (0 to 3; 1 to 3 need progress). The picture
 * is decoded and encoded again in the size class its CompressedBitsPerPixel
 * names. ConvertXIFFile: a format-3 picture as format 4 (format_type 4).
 * ConvertQX4ToQX5: a format-4 picture (JPEG or TIFF) as format 5 fitted into
 * the frame of frame_size_code 1 (640 x 480), 5 (896 x 600) or 6 (1792 x
 * 1200). ConvertXIFFileEx: to format 4, or to format 5 from either (format
 * 3 through format 4 in memory, that step without progress). */
MOLVA_API ResultCode MOLVA_CALL ConvertXIFFile(const char* source_name, const char* target_name,
                                               uint16_t format_type, uint32_t* warnings,
                                               const uint8_t* options, ProgressRecord* progress);
/* DCF naming: image_name and sound_name are 13-byte buffers; a name that is
 * asked for (kind other than 0) needs its buffer: when it is null the call
 * gives XIF_ERR_PARAM and writes nothing through it. Same listing caveat as
 * GetXIFFileName. */
MOLVA_API ResultCode MOLVA_CALL GetXIFFileNameEx(uint16_t format_type, const char* folder,
                                                 uint16_t image_kind, uint16_t sound_kind, char* image_name,
                                                 char* sound_name);
MOLVA_API ResultCode MOLVA_CALL ChangeXIFDIBFromQ7PEx(MemBlock dib, uint32_t frame_size_code,
                                                      MemBlock* out_dib);
/* Always XIF_ERR_UNSUPPORTED. */
MOLVA_API ResultCode MOLVA_CALL ReadHeadMem(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5,
                                            uint32_t a6);
MOLVA_API ResultCode MOLVA_CALL WriteHeadMem(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5);
MOLVA_API ResultCode MOLVA_CALL GetXIFFilePrefix(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4);
MOLVA_API ResultCode MOLVA_CALL PutXIFFilePrefix(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4);
MOLVA_API ResultCode MOLVA_CALL GetMaxDCF98FileNumber(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                                      uint32_t a5);
MOLVA_API ResultCode MOLVA_CALL GetXIFDirPrefix(uint32_t a1, uint32_t a2, uint32_t a3);
MOLVA_API ResultCode MOLVA_CALL GetMaxDCF98DirNumber(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4);
/* DCF folder naming: folder_name is a 13-byte buffer; format_type and
 * folder_kind are read from their low 16 bits. */
MOLVA_API ResultCode MOLVA_CALL GetXIFDirNameEx(const char* parent, uint32_t format_type,
                                                uint32_t folder_kind, char* folder_name);
/* DCF 98 check: information is an array of three that receives the width,
 * the height and 422, 420 or 999 (room for fewer is overwritten). */
MOLVA_API ResultCode MOLVA_CALL CheckDCF98File(const char* file_name, uint16_t* status, uint32_t* warnings,
                                               uint32_t information[3]);
MOLVA_API ResultCode MOLVA_CALL CheckDCF98Mem(MemBlock block, uint32_t size, uint16_t* status,
                                              uint32_t* warnings, uint32_t information[3]);
MOLVA_API ResultCode MOLVA_CALL WriteXIFFileFromDIBEx(const char* file_name, uint32_t format_type,
                                                      ImageDesc* desc, WriteOptions* options,
                                                      ProgressRecord* progress);
MOLVA_API ResultCode MOLVA_CALL WriteXIFMemFromDIBEx(MemBlock* out_block, uint32_t* out_size,
                                                     uint32_t format_type, ImageDesc* desc,
                                                     WriteOptions* options, ProgressRecord* progress);
/* Always XIF_ERR_UNSUPPORTED. */
MOLVA_API ResultCode MOLVA_CALL WriteXIFFileFromDIB1(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                                     uint32_t a5);
MOLVA_API ResultCode MOLVA_CALL WriteXIFMemFromDIB1(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                                    uint32_t a5, uint32_t a6);
MOLVA_API ResultCode MOLVA_CALL ConvertXIFFileEx(const char* source_name, const char* target_name,
                                                 uint16_t format_type, uint32_t frame_size_code,
                                                 uint32_t* warnings, const uint8_t* options,
                                                 ProgressRecord* progress);
MOLVA_API ResultCode MOLVA_CALL ConvertQX4ToQX5(const char* source_name, const char* target_name,
                                                uint16_t format_type, uint32_t frame_size_code,
                                                uint32_t* warnings, const uint8_t* options,
                                                ProgressRecord* progress);
/* Date and time. */
MOLVA_API ResultCode MOLVA_CALL GetXIFDateTimeFile(const char* file_name, DateTimeDesc* date);
MOLVA_API ResultCode MOLVA_CALL GetXIFDateTimeMem(MemBlock* block, uint32_t* size, DateTimeDesc* date);
MOLVA_API ResultCode MOLVA_CALL PutXIFDateTimeFile(const char* file_name, const DateTimeDesc* date);
MOLVA_API ResultCode MOLVA_CALL PutXIFDateTimeMem(MemBlock* block, uint32_t* size, const DateTimeDesc* date);
/* AVI information. */
MOLVA_API ResultCode MOLVA_CALL GetAVIFileInfo(const char* file_name, AviInfo* info);
MOLVA_API ResultCode MOLVA_CALL GetAVIMemInfo(MemBlock block, uint32_t size, AviInfo* info);
MOLVA_API ResultCode MOLVA_CALL DelDateTimeFile(const char* file_name);
MOLVA_API ResultCode MOLVA_CALL DelDateTimeMem(MemBlock* block, uint32_t* size);
/* KMETA root and relations. All caller data by pointer; names and text are
 * caller buffers of 2560 bytes (text: 2600 for the EX forms), relations of
 * 80 bytes (20 entries of FirstSegment and ChunkCount, u16 each). */
MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRootFile(const char* file_name, uint16_t* count, uint16_t* charset,
                                                    uint16_t* names_length, char* names,
                                                    uint16_t* text_length, char* text, uint8_t* relations);
MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRootMem(MemBlock* block, uint32_t* size, uint16_t* count,
                                                   uint16_t* charset, uint16_t* names_length, char* names,
                                                   uint16_t* text_length, char* text, uint8_t* relations);
MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRelationFile(const char* file_name, uint16_t* relation,
                                                        uint16_t* chunk, MemBlock* out_block,
                                                        uint32_t* out_size);
MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRelationMem(MemBlock* block, uint32_t* size, uint16_t* relation,
                                                       uint16_t* chunk, MemBlock* out_block,
                                                       uint32_t* out_size);
MOLVA_API ResultCode MOLVA_CALL PutXIFKMetaRootFile(const char* file_name, uint16_t* count, uint16_t* charset,
                                                    uint16_t* names_length, const char* names,
                                                    uint16_t* text_length, const char* text);
MOLVA_API ResultCode MOLVA_CALL PutXIFKMetaRootMem(MemBlock* block, uint32_t* size, uint16_t* count,
                                                   uint16_t* charset, uint16_t* names_length,
                                                   const char* names, uint16_t* text_length,
                                                   const char* text);
MOLVA_API ResultCode MOLVA_CALL PutXIFKMetaRelationFile(const char* file_name, uint16_t* relation,
                                                        uint16_t* chunk, MemBlock* data_block,
                                                        uint32_t* data_size);
/* Always XIF_ERR_UNSUPPORTED. */
MOLVA_API ResultCode MOLVA_CALL PutXIFKMetaRelationMem(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                                       uint32_t a5, uint32_t a6);
/* name: a 40-byte buffer. */
MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaStringInfo(const char* names, uint16_t* names_length,
                                                      uint16_t* index, char* name, uint16_t* name_length);
MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRelationInfo(const uint8_t* relations, uint16_t* relations_length,
                                                        uint16_t* relation, uint16_t* chunk_count);
/* GPS. */
MOLVA_API ResultCode MOLVA_CALL GetXIFGpsFile(const char* file_name, GpsDesc* gps);
MOLVA_API ResultCode MOLVA_CALL GetXIFGpsMem(MemBlock* block, uint32_t* size, GpsDesc* gps);
/* Maker note. */
MOLVA_API ResultCode MOLVA_CALL GetXIFMakerNoteFile(const char* file_name, MemBlock* out_block,
                                                    uint32_t* out_size, uint32_t* out_offset);
MOLVA_API ResultCode MOLVA_CALL GetXIFMakerNoteMem(MemBlock* block, uint32_t* size, MemBlock* out_block,
                                                   uint32_t* out_size, uint32_t* out_offset);
MOLVA_API ResultCode MOLVA_CALL GetXIFDistortionInfo(MemBlock* maker_note, uint32_t* size, uint32_t* offset,
                                                     DistortionInfo* info);
/* File information, second set. */
MOLVA_API ResultCode MOLVA_CALL GetXIFFileInfoEx(const char* file_name, FileInfoEx* info);
MOLVA_API ResultCode MOLVA_CALL GetXIFMemInfoEx(MemBlock block, uint32_t size, FileInfoEx* info);
/* Clip image: the returned block holds the clip in its first bytes. */
MOLVA_API ResultCode MOLVA_CALL GetXIFClipImageFile(const char* file_name, MemBlock* out_block,
                                                    uint32_t* out_length);
MOLVA_API ResultCode MOLVA_CALL GetXIFClipImageMem(MemBlock* block, uint32_t* size, MemBlock* out_block,
                                                   uint32_t* out_length);
MOLVA_API ResultCode MOLVA_CALL PutXIFClipImageFile(const char* file_name, uint32_t* length,
                                                    const uint8_t* clip);
MOLVA_API ResultCode MOLVA_CALL PutXIFClipImageMem(MemBlock* block, uint32_t* size, uint32_t* length,
                                                   const uint8_t* clip);
/* KMETA root and relations, EX forms (also QuickTime; long text). */
MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRootFileEX(const char* file_name, uint16_t* count,
                                                      uint16_t* charset, uint16_t* names_length, char* names,
                                                      uint16_t* text_length, char* text, uint8_t* relations);
MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRootMemEX(MemBlock* block, uint32_t* size, uint16_t* count,
                                                     uint16_t* charset, uint16_t* names_length, char* names,
                                                     uint16_t* text_length, char* text, uint8_t* relations);
MOLVA_API ResultCode MOLVA_CALL PutXIFKMetaRootFileEX(const char* file_name, uint16_t* count,
                                                      uint16_t* charset, uint16_t* names_length,
                                                      const char* names, uint16_t* text_length,
                                                      const char* text);
MOLVA_API ResultCode MOLVA_CALL PutXIFKMetaRootMemEX(MemBlock* block, uint32_t* size, uint16_t* count,
                                                     uint16_t* charset, uint16_t* names_length,
                                                     const char* names, uint16_t* text_length,
                                                     const char* text);
MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRelationFileEX(const char* file_name, uint16_t* relation,
                                                          uint16_t* chunk, MemBlock* out_block,
                                                          uint32_t* out_size);
MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRelationMemEX(MemBlock* block, uint32_t* size, uint16_t* relation,
                                                         uint16_t* chunk, MemBlock* out_block,
                                                         uint32_t* out_size);
/* Camera serial number: serial is a 16-byte buffer. */
MOLVA_API ResultCode MOLVA_CALL GetXIFCameraSerialNumFile(const char* file_name, uint8_t* serial);
MOLVA_API ResultCode MOLVA_CALL GetXIFCameraSerialNumMem(MemBlock block, uint32_t size, uint8_t* serial);

/* ------------------------------------------------------------------------ */
/* MemBlock functions (not on Windows, where callers use GlobalAlloc and    */
/* its family). They follow the Win32 global-memory semantics.              */
/* ------------------------------------------------------------------------ */
#if !defined(_WIN32)
#define MEMBLOCK_MOVEABLE 0x0002u
#define MEMBLOCK_ZEROINIT 0x0040u
#define MEMBLOCK_DEFAULT 0x0042u /* 66: movable and zero-filled */

/* Allocates a block; 0 on failure. */
MOLVA_API MemBlock MemBlockAlloc(uint32_t flags, uint32_t size);
/* Locks the block and returns its bytes; NULL on failure. Locks nest. */
MOLVA_API void* MemBlockLock(MemBlock block);
/* Undoes one lock; returns non-zero while the block stays locked. */
MOLVA_API int MemBlockUnlock(MemBlock block);
/* The block's size in bytes; 0 for an invalid handle. */
MOLVA_API uint32_t MemBlockSize(MemBlock block);
/* Resizes an unlocked block, keeping its bytes; returns the (possibly new)
 * handle, or 0 on failure with the old block unchanged. */
MOLVA_API MemBlock MemBlockReAlloc(MemBlock block, uint32_t size, uint32_t flags);
/* Frees the block; returns 0 on success, the handle itself on failure. */
MOLVA_API MemBlock MemBlockFree(MemBlock block);
#endif

#ifdef __cplusplus
} /* extern "C" */
#endif

#ifdef __cplusplus
static_assert(sizeof(FileInfo) == 136, "FileInfo layout");
static_assert(sizeof(FileInfoEx) == 312, "FileInfoEx layout");
static_assert(sizeof(DateTimeDesc) == 8, "DateTimeDesc layout");
static_assert(sizeof(GpsDesc) == 344, "GpsDesc layout");
static_assert(sizeof(DistortionInfo) == 16, "DistortionInfo layout");
static_assert(sizeof(WavInfo) == 1132, "WavInfo layout");
static_assert(sizeof(AviInfo) == 336, "AviInfo layout");
static_assert(sizeof(ImageDesc) == 272, "ImageDesc layout");
static_assert(sizeof(ThumbDesc) == 72, "ThumbDesc layout");
static_assert(sizeof(ReadOptions) == 3, "ReadOptions layout");
static_assert(sizeof(WriteOptions) >= 7, "WriteOptions layout");
static_assert(sizeof(MemBlock) == 4, "MemBlock is a 32-bit handle");
/* The progress record holds a pointer: 8 bytes in the 32-bit DLL. */
static_assert(offsetof(ProgressRecord, UserValue) == sizeof(void*), "ProgressRecord layout");
static_assert(sizeof(void*) != 4 || sizeof(ProgressRecord) == 8, "ProgressRecord layout");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(FileInfo) == 136, "FileInfo layout");
_Static_assert(sizeof(FileInfoEx) == 312, "FileInfoEx layout");
_Static_assert(sizeof(DateTimeDesc) == 8, "DateTimeDesc layout");
_Static_assert(sizeof(GpsDesc) == 344, "GpsDesc layout");
_Static_assert(sizeof(DistortionInfo) == 16, "DistortionInfo layout");
_Static_assert(sizeof(WavInfo) == 1132, "WavInfo layout");
_Static_assert(sizeof(AviInfo) == 336, "AviInfo layout");
_Static_assert(sizeof(ImageDesc) == 272, "ImageDesc layout");
_Static_assert(sizeof(ThumbDesc) == 72, "ThumbDesc layout");
_Static_assert(sizeof(ReadOptions) == 3, "ReadOptions layout");
_Static_assert(sizeof(WriteOptions) >= 7, "WriteOptions layout");
_Static_assert(offsetof(ProgressRecord, UserValue) == sizeof(void*), "ProgressRecord layout");
_Static_assert(sizeof(void*) != 4 || sizeof(ProgressRecord) == 8, "ProgressRecord layout");
#endif

#endif /* MOLVA_H */
