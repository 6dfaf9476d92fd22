// item_records.h - what the accessors of single items share: the working
// records of one call, the parse of each container in detect mode, and
// the usual folding of parse results.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/blocks.h"
#include "core/bytes.h"
#include "core/loader.h"
#include "core/records.h"
#include "identify/identify.h"
#include "media/avi.h"
#include "media/movie.h"
#include "media/wave.h"
#include "molva.h"

namespace molva {

// The records of one accessor call (about 80 KB, so they are allocated:
// NewItemRecords). The thumbnail copies a parse attaches are freed when the
// records go.
struct ItemRecords {
  JpegParse jpeg;     // a JPEG file, and the KEST content of a QuickTime movie
  TiffSnapshot tiff;  // a TIFF file
  MovieFlags movie;   // the walk of a QuickTime skeleton
  WaveFlags wave_flags;
  WaveRecord wave;
  AviFlags avi_flags;
  AviRecord avi;

  ~ItemRecords() {
    ReleaseRecord(jpeg.Record);
    ReleaseRecord(tiff.Record);
    ReleaseAviRecord(avi);
  }
};

// The named file behind a selectively loaded image, for the WAVE walk,
// which loads more of it as it needs (IdentifyWaveFile).
struct FileSource {
  const char* name;
  LockedBlock* block;
  uint32_t* loaded;
};

// Zero-filled records.
inline std::unique_ptr<ItemRecords> NewItemRecords() { return std::make_unique<ItemRecords>(); }

// Parse and identification in detect mode (FormatType 0); *format_type
// (when given) receives the format type detected. The options a caller
// placed in the records beforehand are kept, as the clearing before each
// parse keeps them.
ResultCode ParseJpeg(const ByteView& image, ItemRecords& r, uint16_t* format_type = nullptr);
ResultCode ParseTiff(const ByteView& image, ItemRecords& r, uint16_t* format_type = nullptr);
// A WAVE image held whole (file null) or selectively loaded from the file.
ResultCode ParseWave(const ByteView& image, const FileSource* file, ItemRecords& r,
                     uint16_t* format_type = nullptr);
inline ResultCode ParseWave(const ByteView& image, ItemRecords& r) { return ParseWave(image, nullptr, r); }
ResultCode ParseAvi(const ByteView& image, ItemRecords& r, uint16_t* format_type = nullptr);
// A JPEG or TIFF image parsed by ParseJpeg or ParseTiff: *scan and *record
// point at the Exif records in r. 37 (pointers untouched) for another
// container; else the parse's result.
ResultCode ParsePicture(const ByteView& image, ItemRecords& r, const TiffScanState** scan,
                        const TiffRecord** record);
// A QuickTime skeleton (MovieImage gives one for either form of a movie):
// the KEST content lands in r.jpeg.Record, its scan flags in r.movie.Scan.
inline ResultCode ParseMovie(const ByteView& skeleton, ItemRecords& r) {
  uint32_t warnings = 0;
  uint16_t format_type = 0;
  return IdentifyMovie(skeleton, &format_type, &warnings, r.movie, r.jpeg.Record);
}
// The same for a QuickTime image in either form: its skeleton made by
// MovieImage (16 when that fails), then ParseMovie.
ResultCode ParseMovieImage(const ByteView& image, ItemRecords& r);

// The fold of the orientation and related-file accessors: a warning (41)
// counts as success; a JPEG without Exif (42) and a TIFF warning (44)
// become 37; anything else stays.
inline ResultCode FoldParseResult(ResultCode result) {
  if (result == XIF_WARN_JPEG) return XIF_OK;
  if (result == XIF_ERR_NO_EXIF || result == XIF_WARN_TIFF) return XIF_ERR_FORMAT;
  return result;
}

// Whether a parsed file is of format type 4, as the setters that write only
// into format-4 files require: it satisfies the format-4 rule set. (The
// detected format type is not enough: detection tries the rule sets in a
// fixed order and reports the first one satisfied, so a format-4 file that
// also satisfies the type-7 rules is detected as 7. TIFF files are judged
// by the format-4 rules directly, ParseTiffForEdit.)
bool IsFormat4Jpeg(const JpegParse& parse);
bool IsFormat4Wave(const WaveFlags& flags, const WaveRecord& record);

// The picture of a combined file: the image part behind its 1024-byte
// header. 37 when the header is broken or the part does not lie inside.
ResultCode CombinedPicture(const ByteView& file, ByteView* picture);

// The start of the memory form of a picture query: LockImage, then for a
// combined file its picture. *image: the first size bytes of the block, or
// the picture of the combined file they hold.
ResultCode LockPicture(MemBlock block, uint32_t size, LockedBlock* locked, ByteView* image);

// The file form of a query: the file loaded (in the mode given), the memory
// form run on the block (under a ScanDataNotRead when the loader left the
// scan data out), the block freed. The loader's and the memory form's
// results.
ResultCode QueryFile(const char* file_name, LoadMode mode,
                     const std::function<ResultCode(MemBlock, uint32_t)>& query);

// The file form of a query that reads the selectively loaded image itself:
// the file loaded (LoadMode::kSelective, or its head only) and locked,
// query(image, file) run on the bytes loaded, the file naming it for the
// WAVE walk. The loader's and the query's results; 16 when the block cannot
// be locked.
ResultCode QueryLoadedFile(const char* file_name,
                           const std::function<ResultCode(const ByteView&, const FileSource&)>& query,
                           FileReading reading = FileReading::kAsExport);

}  // namespace molva
