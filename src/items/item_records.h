// item_records.h - what the accessors of single items share: the working
// records of one call, the parse of each container in detect mode, and
// the usual folding of parse results.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/bytes.h"
#include "core/identify.h"
#include "core/loader.h"
#include "core/records.h"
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

  ~ItemRecords() {
    ReleaseRecord(jpeg.Record);
    ReleaseRecord(tiff.Record);
  }
};

// Zero-filled records.
inline std::unique_ptr<ItemRecords> NewItemRecords() { return std::make_unique<ItemRecords>(); }

// Parse and identification in detect mode (FormatType 0). The options a
// caller placed in the records beforehand are kept, as the clearing before
// each parse keeps them.
inline ResultCode ParseJpeg(const ByteView& image, ItemRecords& r) {
  uint16_t format_type = 0;
  uint32_t warnings = 0;
  return IdentifyJpeg(image, &format_type, &warnings, r.jpeg.Scan, r.jpeg.Record);
}
inline ResultCode ParseTiff(const ByteView& image, ItemRecords& r) {
  uint16_t format_type = 0, kind = 0;
  uint32_t warnings = 0;
  return IdentifyTiff(image, &format_type, &warnings, &kind, r.tiff.Scan, r.tiff.Record);
}
inline ResultCode ParseWave(const ByteView& image, ItemRecords& r) {
  uint16_t format_type = 0;
  uint32_t warnings = 0;
  return IdentifyWave(image, &format_type, &warnings, r.wave_flags, r.wave);
}
// A QuickTime skeleton (MovieImage gives one for either form of a movie):
// the KEST content lands in r.jpeg.Record, its scan flags in r.movie.Scan.
inline ResultCode ParseMovie(const ByteView& skeleton, ItemRecords& r) {
  uint32_t warnings = 0;
  uint16_t format_type = 0;
  return IdentifyMovie(skeleton, &format_type, &warnings, r.movie, r.jpeg.Record);
}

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

// The file form of a query: the file loaded (LoadMode::kFile or
// kSelective), the memory form run on the block, the block freed. The
// loader's and the memory form's results.
ResultCode QueryFile(const char* file_name, LoadMode mode,
                     const std::function<ResultCode(MemBlock, uint32_t)>& query);

}  // namespace molva
