// item_records.cpp - helpers shared by the item accessors (see
// item_records.h).
#include "items/item_records.h"

#include "core/blocks.h"
#include "core/combined_header.h"
#include "core/container.h"
#include "core/loader.h"
#include "core/scanner.h"
#include "maker/readers.h"
#include "media/movie_image.h"

namespace molva {

// Turns a file name, a block or a byte view into parsed ItemRecords for the item accessors. Each
// Parse function runs one container's identification and returns its result unfolded, dropping the
// warnings; where a format type is asked for, it is handed out even when the result is a failure.
// LockPicture and CombinedPicture narrow a block to the picture in it, ready for ParsePicture.
// QueryFile and QueryLoadedFile free the loaded block on return, so a query must keep nothing that
// points into it.
ResultCode ParseJpeg(const ByteView& image, ItemRecords& r, uint16_t* format_type) {
  uint16_t detected = 0;
  uint32_t warnings = 0;
  const ResultCode result = IdentifyJpeg(image, &detected, &warnings, r.jpeg.Scan, r.jpeg.Record);
  if (format_type != nullptr) *format_type = detected;
  return result;
}

ResultCode ParseTiff(const ByteView& image, ItemRecords& r, uint16_t* format_type) {
  uint16_t detected = 0, kind = 0;
  uint32_t warnings = 0;
  const ResultCode result = IdentifyTiff(image, &detected, &warnings, &kind, r.tiff.Scan, r.tiff.Record);
  if (format_type != nullptr) *format_type = detected;
  return result;
}

ResultCode ParseWave(const ByteView& image, const FileSource* file, ItemRecords& r, uint16_t* format_type) {
  uint16_t detected = 0;
  uint32_t warnings = 0;
  // With a file given, image is ignored: the walk works on the file's own lock and on its loaded
  // count, passed by pointer.
  const ResultCode result = file != nullptr ? IdentifyWaveFile(file->name, *file->block, file->loaded,
                                                               &detected, &warnings, r.wave_flags, r.wave)
                                            : IdentifyWave(image, &detected, &warnings, r.wave_flags, r.wave);
  if (format_type != nullptr) *format_type = detected;
  return result;
}

ResultCode ParseAvi(const ByteView& image, ItemRecords& r, uint16_t* format_type) {
  uint16_t detected = 0;
  uint32_t warnings = 0;
  const ResultCode result = IdentifyAvi(image, &detected, &warnings, r.avi_flags, r.avi);
  if (format_type != nullptr) *format_type = detected;
  return result;
}

ResultCode ParseMovieImage(const ByteView& image, ItemRecords& r) {
  MovieImage movie;
  ResultCode result = movie.Open(image);
  if (result != XIF_OK) return result;
  return ParseMovie(movie.skeleton(), r);
}

ResultCode ParsePicture(const ByteView& image, ItemRecords& r, const TiffScanState** scan,
                        const TiffRecord** record) {
  // The pointers are set before the parse, so they are set even when it fails; they live no longer
  // than r. A combined file ends in 37 here, so its picture has to be taken out first, as
  // LockPicture does.
  switch (DetectContainer(image)) {
    case Container::kJpeg:
      *scan = &r.jpeg.Scan.Tiff;
      *record = &r.jpeg.Record.Tiff;
      return ParseJpeg(image, r);
    case Container::kTiff:
      *scan = &r.tiff.Scan;
      *record = &r.tiff.Record;
      return ParseTiff(image, r);
    default:
      return XIF_ERR_FORMAT;
  }
}

ResultCode CombinedPicture(const ByteView& file, ByteView* picture) {
  CombinedHeader header{};
  ResultCode result = ParseCombinedHeader(file, &header);
  if (result != XIF_OK) return result;
  return CombinedImage(file, header, picture) ? XIF_OK : XIF_ERR_FORMAT;
}

ResultCode LockPicture(MemBlock block, uint32_t size, LockedBlock* locked, ByteView* image) {
  ResultCode result = LockImage(block, size, locked);
  if (result != XIF_OK) return result;
  *image = locked->View(size);
  // An unrecognised container passes here too; refusing it is left to the parse that follows.
  if (DetectContainer(*image) != Container::kCombined) return XIF_OK;
  return CombinedPicture(*image, image);
}

bool IsFormat4Jpeg(const JpegParse& parse) {
  uint32_t warnings = 0;
  // Only a plain 0 counts: a warning from the rules means not format 4, unlike in FoldParseResult,
  // where 41 is success.
  return ApplyJpegRules(XIF_FORMAT_4, parse.Scan, parse.Record, &warnings) == XIF_OK;
}

bool IsFormat4Wave(const WaveFlags& flags, const WaveRecord& record) {
  uint32_t warnings = 0;
  return ApplyWaveRules(XIF_FORMAT_4, flags, record, &warnings) == XIF_OK;
}

ResultCode QueryLoadedFile(const char* file_name,
                           const std::function<ResultCode(const ByteView&, const FileSource&)>& query,
                           FileReading reading) {
  LoadedFile file;
  ResultCode result = Load(file_name, ReadingMode(reading, LoadMode::kSelective), &file, &kMakerReaders);
  if (result != XIF_OK) return result;
  // Declared after file, so the lock is released before the block is freed. source points at this
  // lock and at file.size, so it holds only during the query.
  LockedBlock locked(file.block.get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  const FileSource source{file_name, &locked, &file.size};
  const ScanDataNotRead scope(!file.scan_data_read);
  return query(locked.View(file.size), source);
}

ResultCode QueryFile(const char* file_name, LoadMode mode,
                     const std::function<ResultCode(MemBlock, uint32_t)>& query) {
  LoadedFile file;
  ResultCode result = Load(file_name, mode, &file, &kMakerReaders);
  if (result != XIF_OK) return result;
  const ScanDataNotRead scope(!file.scan_data_read);
  // The block goes over unlocked, so query has to lock it itself.
  return query(file.block.get(), file.size);
}

}  // namespace molva
