// kmeta_parse.cpp - the common start of the KMETA accessors (see
// kmeta_parse.h).
#include "maker/kmeta_parse.h"

#include "core/container.h"
#include "core/identify.h"
#include "core/tag_bits.h"

namespace molva {
namespace {

// Runs the parse that the KMETA accessors share. Start picks the kind from the container and must
// come first, because the later steps branch on it. PrepareCollect, when data is to be gathered,
// goes between Start and Parse, since the segment reader consults its settings during the scan.
// Parse then fills the records, and place() gives one view of the KMETA run and its flag words
// wherever the kind keeps them. A whole movie is first reduced to a small skeleton copy, which is
// parsed in its stead.
constexpr uint32_t kAtomHeader = 8;
constexpr uint8_t kPadByte = 0x1A;

bool IsMoov(const ByteView& image, size_t at) { return image.Equals(at + 4, "moov", 4); }

// An empty tail counts as padding, so a movie that ends exactly with its last atom passes.
bool OnlyPadding(const ByteView& image, size_t at) {
  for (size_t i = at; i < image.size(); ++i) {
    uint8_t b = 0;
    if (!image.U8(i, &b) || b != kPadByte) return false;
  }
  return true;
}

// The skeleton size of a whole movie, by the loader's rule (each top-level
// atom its 8-byte header, "moov" whole); false when the image is not a
// whole movie: an atom with a size below 8 or reaching beyond the image
// before its end, no "moov", or bytes behind the atoms other than padding.
bool MeasureWholeMovie(const ByteView& image, uint64_t* skeleton_size) {
  *skeleton_size = 0;
  size_t at = 0;
  bool moov = false;
  uint32_t size = 0;
  // The minimum of 8 also guarantees progress. Atoms of 32, 100 ("moov") and 5000 bytes measure 8
  // + 100 + 8 = 116.
  while (image.U32Big(at, &size) && size >= kAtomHeader && image.Contains(at, size)) {
    if (IsMoov(image, at)) {
      moov = true;
      *skeleton_size += size;
    } else {
      *skeleton_size += kAtomHeader;
    }
    at += size;
  }
  return moov && OnlyPadding(image, at);
}

// Names the results that still count as a successful parse for a kind. A JPEG without Exif is
// among them because its KMETA data sits in APP5 segments of its own.
bool Folds(KMetaKind kind, ResultCode result) {
  switch (kind) {
    case KMetaKind::kJpeg:
      return result == XIF_WARN_JPEG || result == XIF_ERR_NO_EXIF;
    case KMetaKind::kTiff:
      return result == XIF_WARN_JPEG || result == XIF_WARN_TIFF;
    case KMetaKind::kQuickTime:
      return result == XIF_WARN_JPEG || result == XIF_WARN_QUICKTIME;
  }
  return false;
}

}  // namespace

KMetaPlace App5Place(ScanState& scan, ImageRecord& record) {
  return KMetaPlace{&record.KMeta, &scan.Jpeg.KMetaSeen, &scan.KMetaOptions, &scan.KInfoFlags};
}

KMetaPlace FreeAreaPlace(TiffScanState& scan, TiffRecord& record) {
  // For TIFF the flags are words of IFD0's tag array, so a write through the returned pointers
  // changes the scan state itself.
  uint32_t* words = scan.Ifd0Tags;
  return KMetaPlace{&record.Ifd0.FreeArea.KMeta, &words[ifd_tag::kFreeAreaKMetaSeenWord],
                    &words[ifd_tag::kFreeAreaKMetaOptionsWord], &words[ifd_tag::kFreeAreaKInfoFlagsWord]};
}

ResultCode MovieSkeleton::Open(const ByteView& image) {
  uint64_t size = 0;
  whole_ = MeasureWholeMovie(image, &size);
  if (!whole_) {
    // Anything but a whole movie is parsed in place; view_ then borrows the caller's bytes.
    view_ = image;
    return XIF_OK;
  }
  if (size == 0 || size > image.size()) return XIF_ERR_FORMAT;  // the skeleton is a part of the image
  if (!block_.Allocate(static_cast<uint32_t>(size))) return XIF_ERR_MEMORY;
  // The lock is kept in a member because view_ points into the block after Open returns.
  locked_ = LockedBlock(block_.get());
  if (!locked_.ok()) return XIF_ERR_MEMORY;
  ByteWriter w(locked_.Bytes());
  size_t at = 0;
  uint32_t atom = 0;
  // Stopping at the measured size leaves trailing padding out of the copy. Headers are copied
  // verbatim, so a shortened atom still states its full size.
  while (w.position() < size && image.U32Big(at, &atom)) {
    ByteView part;
    image.Sub(at, IsMoov(image, at) ? atom : kAtomHeader, &part);
    w.View(part);
    at += atom;
  }
  if (!w.ok() || w.position() != size) return XIF_ERR_FORMAT;
  view_ = locked_.View(static_cast<uint32_t>(size));
  return XIF_OK;
}

KMetaParse::KMetaParse() : records_(std::make_unique<Records>()) {}

KMetaParse::~KMetaParse() {
  ReleaseRecord(records_->jpeg.Record);
  ReleaseRecord(records_->tiff.Record);
}

ResultCode KMetaParse::Start(const ByteView& image, KMetaForm form) {
  image_ = image;
  switch (DetectContainer(image)) {
    case Container::kJpeg:
      kind_ = KMetaKind::kJpeg;
      return XIF_OK;
    case Container::kTiff:
      kind_ = KMetaKind::kTiff;
      return XIF_OK;
    case Container::kQuickTime:
      if (form != KMetaForm::kEx) return XIF_ERR_FORMAT;
      kind_ = KMetaKind::kQuickTime;
      return skeleton_.Open(image);
    default:
      return XIF_ERR_FORMAT;
  }
}

KMetaPlace KMetaParse::place() {
  if (kind_ == KMetaKind::kTiff) return FreeAreaPlace(records_->tiff.Scan, records_->tiff.Record);
  // JPEG and movie parses share this place, as both fill the JPEG record.
  return App5Place(jpeg_scan(), records_->jpeg.Record);
}

ResultCode KMetaParse::PrepareCollect(uint32_t collect_size, uint16_t relation, uint16_t chunk,
                                      OwnedBlock* collect) {
  if (!collect->Allocate(collect_size)) return XIF_ERR_MEMORY;
  // A trial lock, released at once: a block that cannot be locked is reported before the scan
  // starts.
  if (!LockedBlock(collect->get()).ok()) {
    collect->Reset();
    return XIF_ERR_MEMORY;
  }
  KMetaPlace p = place();
  KMetaArea& a = p.run->Area;
  *p.options |= kmeta_option::kCollect;
  // Kept in step here because the reader refreshes the copy just when it meets a KMETA segment.
  p.run->KMetaOptionsCopy = *p.options;
  a.RequestedRelation = relation;
  a.RequestedChunk = chunk;
  // GatherChunks counts this down at each chunk length: with 3, two chunks are passed over and the
  // third, at 0, is appended. Relation and chunk both 0 select the raw carry-over instead.
  a.ChunksToGo = chunk;
  a.PendingBytes = 0;
  a.GatheredBytes = 0;
  // The area borrows the handle; *collect stays the owner and must outlive the parse.
  a.KMetaCollectBlock = collect->get();
  a.KMetaCollectPtr = 0;
  return XIF_OK;
}

ResultCode KMetaParse::Parse() {
  uint16_t format_type = 0;
  uint32_t warnings = 0;
  ResultCode result = XIF_OK;
  switch (kind_) {
    case KMetaKind::kJpeg:
      result = IdentifyJpeg(image_, &format_type, &warnings, records_->jpeg.Scan, records_->jpeg.Record);
      break;
    case KMetaKind::kTiff: {
      uint16_t file_kind = 0;
      result = IdentifyTiff(image_, &format_type, &warnings, &file_kind, records_->tiff.Scan,
                            records_->tiff.Record);
      break;
    }
    case KMetaKind::kQuickTime:
      result =
          IdentifyMovie(skeleton_.view(), &format_type, &warnings, records_->movie, records_->jpeg.Record);
      break;
  }
  return Folds(kind_, result) ? ResultCode{XIF_OK} : result;
}

}  // namespace molva
