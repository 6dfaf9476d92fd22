// file_reads.h - the read-only file forms of the exports with a choice of
// how the file is loaded: as the export loads it (FileReading::kAsExport,
// what the exports themselves call), or its metadata only
// (FileReading::kHeadOnly, the head-only loader), for programs that link
// the library's internals (the tool's read commands). Each zeroes its
// outputs, checks its arguments and turns what is thrown into a result
// code exactly as its export does; with kHeadOnly the results equal the
// export's, except that a JPEG's scan data are not read (see LoadHead).
#pragma once

#include <cstdint>

#include "core/loader.h"
#include "molva.h"

namespace molva::file_reads {

ResultCode GetXIFDateTimeFile(const char* file_name, DateTimeDesc* date, FileReading reading);
ResultCode GetXIFMemoFile(const char* file_name, uint16_t* code, char* text, FileReading reading);
ResultCode GetXIFRotationFile(const char* file_name, uint16_t* orientation, FileReading reading);
ResultCode GetXIFRelFile(const char* file_name, char* related_name, FileReading reading);
ResultCode GetXIFGpsFile(const char* file_name, GpsDesc* gps, FileReading reading);
ResultCode GetXIFMakerNoteFile(const char* file_name, MemBlock* out_block, uint32_t* out_size,
                               uint32_t* out_offset, FileReading reading);
ResultCode GetXIFCameraSerialNumFile(const char* file_name, uint8_t* serial, FileReading reading);
ResultCode GetXIFClipImageFile(const char* file_name, MemBlock* out_block, uint32_t* out_length,
                               FileReading reading);
ResultCode GetXIFKMetaRootFile(const char* file_name, uint16_t* count, uint16_t* charset,
                               uint16_t* names_length, char* names, uint16_t* text_length, char* text,
                               uint8_t* relations, FileReading reading);
ResultCode GetXIFKMetaRootFileEX(const char* file_name, uint16_t* count, uint16_t* charset,
                                 uint16_t* names_length, char* names, uint16_t* text_length, char* text,
                                 uint8_t* relations, FileReading reading);
ResultCode GetXIFKMetaRelationFile(const char* file_name, uint16_t* relation, uint16_t* chunk,
                                   MemBlock* out_block, uint32_t* out_size, FileReading reading);
ResultCode GetXIFKMetaRelationFileEX(const char* file_name, uint16_t* relation, uint16_t* chunk,
                                     MemBlock* out_block, uint32_t* out_size, FileReading reading);
ResultCode GetXIFFileInfo(const char* file_name, FileInfo* info, FileReading reading);
ResultCode GetXIFFileInfoEx(const char* file_name, FileInfoEx* info, FileReading reading);

}  // namespace molva::file_reads
