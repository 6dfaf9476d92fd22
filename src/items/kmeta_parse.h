// kmeta_parse.h - the common start of the KMETA accessors: the container
// told by its first bytes, the records of one parse, where the KMETA run of
// the container lies in them, the read modes set up before the parse, and
// the parse and identification with the conformance results folded.
#pragma once

#include <cstdint>
#include <memory>

#include "core/blocks.h"
#include "core/bytes.h"
#include "core/records.h"
#include "items/kmeta_access.h"
#include "media/movie.h"
#include "media/movie_image.h"
#include "molva.h"

namespace molva {

enum class KMetaKind : uint8_t { kJpeg, kTiff, kQuickTime };

// The KMETA run of a parse and the words of the ScanState that belong to it.
struct KMetaPlace {
  KMetaRun* run;
  uint32_t* seen;
  uint32_t* options;
  uint32_t* kinfo_flags;
};

// Places of the runs in the two record layouts.
KMetaPlace App5Place(ScanState& scan, ImageRecord& record);
KMetaPlace FreeAreaPlace(TiffScanState& scan, TiffRecord& record);

// One parse of a file image for a KMETA accessor.
class KMetaParse {
 public:
  KMetaParse();
  ~KMetaParse();
  KMetaParse(const KMetaParse&) = delete;
  KMetaParse& operator=(const KMetaParse&) = delete;

  // Tells the container (37 for one the form does not handle: the plain
  // forms take JPEG and TIFF, the EX forms also QuickTime); for QuickTime it
  // also opens the skeleton (16). The image must stay locked while image()
  // is read: through Parse, and through a rebuild that reads the old bytes.
  ResultCode Start(const ByteView& image, KMetaForm form);
  // Carry-over mode (relation and chunk 0) or relation mode: a zero-filled
  // collect block of collect_size bytes, owned by *collect, is handed to the
  // run, with the requests. 16 when it cannot be made or locked.
  ResultCode PrepareCollect(uint32_t collect_size, uint16_t relation, uint16_t chunk, OwnedBlock* collect);
  // Parses and identifies in detect mode, folding JPEG 41 and 42, TIFF 41
  // and 44, QuickTime 41 and 46 into 0.
  ResultCode Parse();

  KMetaKind kind() const { return kind_; }
  const ByteView& image() const { return image_; }
  bool whole_movie() const { return skeleton_.whole(); }
  KMetaPlace place();
  KMetaArea& area() { return place().run->Area; }
  uint32_t& options() { return *place().options; }

  // The records of each container (JPEG and QuickTime share the JPEG ones;
  // a QuickTime parse's scan state is the one of the movie flags).
  ScanState& jpeg_scan() {
    return kind_ == KMetaKind::kQuickTime ? records_->movie.Scan : records_->jpeg.Scan;
  }
  ImageRecord& jpeg_record() { return records_->jpeg.Record; }
  TiffScanState& tiff_scan() { return records_->tiff.Scan; }
  TiffRecord& tiff_record() { return records_->tiff.Record; }

 private:
  struct Records {
    JpegParse jpeg;
    TiffSnapshot tiff;
    MovieFlags movie;
  };
  std::unique_ptr<Records> records_;
  KMetaKind kind_ = KMetaKind::kJpeg;
  ByteView image_;
  MovieImage skeleton_;
};

}  // namespace molva
