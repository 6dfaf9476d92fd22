// The single table of the library's exports: name, ordinal and the number of
// 32-bit arguments. Callers bind to these; the Windows module-definition
// file is generated from this table, and the tests check it against the
// declarations in molva.h and against what the library really exports.
#pragma once

// X(name, ordinal, argument_count)
#define MOLVA_EXPORT_TABLE(X)          \
  X(CheckXIFFile, 1, 2)                \
  X(CheckXIFMem, 2, 3)                 \
  X(GetXIFFileInfo, 3, 2)              \
  X(GetXIFMemInfo, 4, 3)               \
  X(GetXIFMemoFile, 5, 3)              \
  X(GetXIFMemoMem, 6, 4)               \
  X(PutXIFMemoFile0, 7, 3)             \
  X(PutXIFMemoMem0, 8, 4)              \
  X(PutXIFMemoFile, 9, 2)              \
  X(PutXIFMemoMem, 10, 3)              \
  X(GetXIFRotationFile, 11, 2)         \
  X(GetXIFRotationMem, 12, 3)          \
  X(PutXIFRotationFile, 13, 2)         \
  X(PutXIFRotationMem, 14, 3)          \
  X(ReadXIFFileToDIB, 15, 5)           \
  X(ReadXIFMemToDIB, 16, 6)            \
  X(WriteXIFFileFromDIB, 17, 4)        \
  X(WriteXIFMemFromDIB, 18, 5)         \
  X(ExtractXIFFromMem0, 19, 3)         \
  X(CreateMemFromXIF0, 20, 3)          \
  X(CreateXIFFromJPGFile, 21, 3)       \
  X(CreateXIFFromJPGMem, 22, 5)        \
  X(ReadAPP1Mem, 23, 4)                \
  X(WriteAPP1Mem, 24, 3)               \
  X(ChangeXIFDIBFromQ7P, 25, 2)        \
  X(ChangeXIFDIBToQ7P, 26, 2)          \
  X(WriteXIFFileFromDIB0, 27, 4)       \
  X(WriteXIFMemFromDIB0, 28, 5)        \
  X(CreateMemFromFile, 29, 3)          \
  X(CreateFileFromMem, 30, 3)          \
  X(ChangeSegOrder, 31, 2)             \
  X(GetXIFFileName, 32, 2)             \
  X(CopyXIFFile, 33, 3)                \
  X(MemToFile, 34, 3)                  \
  X(CheckXIFFileEx, 35, 4)             \
  X(CheckXIFMemEx, 36, 5)              \
  X(CheckXIFLoadableFile, 37, 4)       \
  X(CheckXIFLoadableMem, 38, 5)        \
  X(GetXIFWavFileInfo, 39, 2)          \
  X(GetXIFWavMemInfo, 40, 3)           \
  X(ExtractXIFFromMem, 41, 5)          \
  X(CreateMemFromXIF, 42, 5)           \
  X(ExtractKxWMemFromMem, 43, 6)       \
  X(GetXIFRelFile, 44, 2)              \
  X(GetXIFRelMem, 45, 3)               \
  X(PutXIFRelFile, 46, 2)              \
  X(PutXIFRelMem, 47, 3)               \
  X(ReadThumbnailFileToDIB, 48, 2)     \
  X(ReadThumbnailMemToDIB, 49, 3)      \
  X(ChangeThumbnailDIBFromMem, 50, 3)  \
  X(ModifyXIFMem, 51, 6)               \
  X(CopyXIFFileEx, 52, 7)              \
  X(ConvertXIFFile, 53, 6)             \
  X(GetXIFFileNameEx, 54, 6)           \
  X(ChangeXIFDIBFromQ7PEx, 55, 3)      \
  X(ReadHeadMem, 56, 6)                \
  X(WriteHeadMem, 57, 5)               \
  X(GetXIFFilePrefix, 58, 4)           \
  X(PutXIFFilePrefix, 59, 4)           \
  X(GetMaxDCF98FileNumber, 60, 5)      \
  X(GetXIFDirPrefix, 61, 3)            \
  X(GetMaxDCF98DirNumber, 62, 4)       \
  X(GetXIFDirNameEx, 63, 4)            \
  X(CheckDCF98File, 64, 4)             \
  X(CheckDCF98Mem, 65, 5)              \
  X(WriteXIFFileFromDIBEx, 66, 5)      \
  X(WriteXIFMemFromDIBEx, 67, 6)       \
  X(WriteXIFFileFromDIB1, 68, 5)       \
  X(WriteXIFMemFromDIB1, 69, 6)        \
  X(ConvertXIFFileEx, 70, 7)           \
  X(ConvertQX4ToQX5, 71, 7)            \
  X(GetXIFDateTimeFile, 72, 2)         \
  X(GetXIFDateTimeMem, 73, 3)          \
  X(PutXIFDateTimeFile, 74, 2)         \
  X(PutXIFDateTimeMem, 75, 3)          \
  X(GetAVIFileInfo, 76, 2)             \
  X(GetAVIMemInfo, 77, 3)              \
  X(DelDateTimeFile, 78, 1)            \
  X(DelDateTimeMem, 79, 2)             \
  X(GetXIFKMetaRootFile, 80, 8)        \
  X(GetXIFKMetaRootMem, 81, 9)         \
  X(GetXIFKMetaRelationFile, 82, 5)    \
  X(GetXIFKMetaRelationMem, 83, 6)     \
  X(PutXIFKMetaRootFile, 84, 7)        \
  X(PutXIFKMetaRootMem, 85, 8)         \
  X(PutXIFKMetaRelationFile, 86, 5)    \
  X(PutXIFKMetaRelationMem, 87, 6)     \
  X(GetXIFKMetaStringInfo, 88, 5)      \
  X(GetXIFKMetaRelationInfo, 89, 4)    \
  X(GetXIFGpsFile, 90, 2)              \
  X(GetXIFGpsMem, 91, 3)               \
  X(GetXIFMakerNoteFile, 92, 4)        \
  X(GetXIFMakerNoteMem, 93, 5)         \
  X(GetXIFDistortionInfo, 94, 4)       \
  X(GetXIFFileInfoEx, 95, 2)           \
  X(GetXIFMemInfoEx, 96, 3)            \
  X(GetXIFClipImageFile, 97, 3)        \
  X(GetXIFClipImageMem, 98, 4)         \
  X(PutXIFClipImageFile, 99, 3)        \
  X(PutXIFClipImageMem, 100, 4)        \
  X(GetXIFKMetaRootFileEX, 101, 8)     \
  X(GetXIFKMetaRootMemEX, 102, 9)      \
  X(PutXIFKMetaRootFileEX, 103, 7)     \
  X(PutXIFKMetaRootMemEX, 104, 8)      \
  X(GetXIFKMetaRelationFileEX, 105, 5) \
  X(GetXIFKMetaRelationMemEX, 106, 6)  \
  X(GetXIFCameraSerialNumFile, 107, 2) \
  X(GetXIFCameraSerialNumMem, 108, 3)

// The exports that always answer XIF_ERR_UNSUPPORTED, by argument count.
#define MOLVA_STUB_EXPORTS(X)  \
  X(WriteAPP1Mem, 3)           \
  X(GetXIFDirPrefix, 3)        \
  X(ReadAPP1Mem, 4)            \
  X(GetXIFFilePrefix, 4)       \
  X(PutXIFFilePrefix, 4)       \
  X(WriteXIFFileFromDIB0, 4)   \
  X(GetMaxDCF98DirNumber, 4)   \
  X(WriteHeadMem, 5)           \
  X(GetMaxDCF98FileNumber, 5)  \
  X(WriteXIFFileFromDIB1, 5)   \
  X(WriteXIFMemFromDIB0, 5)    \
  X(ReadHeadMem, 6)            \
  X(PutXIFKMetaRelationMem, 6) \
  X(WriteXIFMemFromDIB1, 6)
