// reads.cpp - the tool's interface (tools/molva/library.h): the read-only
// file forms with a choice of reading, and the scope that tells the parses
// of this thread that a head-only load left the scan data out.
#include "core/scanner.h"
#include "exports/file_reads.h"
#include "molva/library.h"

namespace molva::tool {
namespace {

// Any value other than kHeadOnly maps to kAsExport, so a Reading added later would read as the
// exports do until it gets a case here.
FileReading Of(Reading reading) {
  return reading == Reading::kHeadOnly ? FileReading::kHeadOnly : FileReading::kAsExport;
}

}  // namespace

// The core object is made even when active is false, so the destructor has one to delete in both
// cases.
ScanDataNotRead::ScanDataNotRead(bool active) : scope_(new molva::ScanDataNotRead(active)) {}
// The cast gives back the type the constructor allocated; the core destructor, which ends the
// scope, runs only through that type.
ScanDataNotRead::~ScanDataNotRead() { delete static_cast<molva::ScanDataNotRead*>(scope_); }

// Like the other forms below, this translates only the reading: the pointers go through unchanged,
// and the result comes back as file_reads gives it. Nothing is checked or cleared here first.
ResultCode GetXIFDateTimeFile(const char* file_name, DateTimeDesc* date, Reading reading) {
  return file_reads::GetXIFDateTimeFile(file_name, date, Of(reading));
}
ResultCode GetXIFMemoFile(const char* file_name, uint16_t* code, char* text, Reading reading) {
  return file_reads::GetXIFMemoFile(file_name, code, text, Of(reading));
}
ResultCode GetXIFRotationFile(const char* file_name, uint16_t* orientation, Reading reading) {
  return file_reads::GetXIFRotationFile(file_name, orientation, Of(reading));
}
ResultCode GetXIFRelFile(const char* file_name, char* related_name, Reading reading) {
  return file_reads::GetXIFRelFile(file_name, related_name, Of(reading));
}
ResultCode GetXIFGpsFile(const char* file_name, GpsDesc* gps, Reading reading) {
  return file_reads::GetXIFGpsFile(file_name, gps, Of(reading));
}
// No Block here takes hold of the handle, so whatever the call stores in out_block passes straight
// to the caller, with the size and offset that describe it.
ResultCode GetXIFMakerNoteFile(const char* file_name, MemBlock* out_block, uint32_t* out_size,
                               uint32_t* out_offset, Reading reading) {
  return file_reads::GetXIFMakerNoteFile(file_name, out_block, out_size, out_offset, Of(reading));
}
ResultCode GetXIFCameraSerialNumFile(const char* file_name, uint8_t* serial, Reading reading) {
  return file_reads::GetXIFCameraSerialNumFile(file_name, serial, Of(reading));
}
ResultCode GetXIFClipImageFile(const char* file_name, MemBlock* out_block, uint32_t* out_length,
                               Reading reading) {
  return file_reads::GetXIFClipImageFile(file_name, out_block, out_length, Of(reading));
}
// As with the maker note, a handle stored in out_block is the caller's concern.
ResultCode GetXIFKMetaRelationFileEX(const char* file_name, uint16_t* relation, uint16_t* chunk,
                                     MemBlock* out_block, uint32_t* out_size, Reading reading) {
  return file_reads::GetXIFKMetaRelationFileEX(file_name, relation, chunk, out_block, out_size, Of(reading));
}

}  // namespace molva::tool
