// kmeta_parse.cpp - the common start of the KMETA accessors (see
// kmeta_parse.h).
#include "items/kmeta_parse.h"

#include "core/container.h"
#include "core/tag_bits.h"
#include "identify/identify.h"

namespace molva {
namespace {

// The parse results that the KMETA accessors take as success.
bool Folds(KMetaKind kind, ResultCode result) {
  // 41 passes for all three kinds, but 42 only for JPEG, 44 only for TIFF and 46 only for
  // QuickTime. A result of 0 gives false too; Parse then returns it unchanged.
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

// The TIFF flags are words of the Ifd0Tags array, reached by index. As with App5Place, the
// pointers lead into the caller's records, which must outlive the place.
KMetaPlace FreeAreaPlace(TiffScanState& scan, TiffRecord& record) {
  uint32_t* words = scan.Ifd0Tags;
  return KMetaPlace{&record.Ifd0.FreeArea.KMeta, &words[ifd_tag::kFreeAreaKMetaSeenWord],
                    &words[ifd_tag::kFreeAreaKMetaOptionsWord], &words[ifd_tag::kFreeAreaKInfoFlagsWord]};
}

KMetaParse::KMetaParse() : records_(std::make_unique<Records>()) {}

// A QuickTime parse needs no release of its own, since its content lands in the JPEG record.
KMetaParse::~KMetaParse() {
  ReleaseRecord(records_->jpeg.Record);
  ReleaseRecord(records_->tiff.Record);
}

// Must come first: the kind set here decides which records place, PrepareCollect and Parse work
// on.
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
  return App5Place(jpeg_scan(), records_->jpeg.Record);
}

// Runs after Start, since place depends on the kind, and before Parse, which works with the
// requests set here.
ResultCode KMetaParse::PrepareCollect(uint32_t collect_size, uint16_t relation, uint16_t chunk,
                                      OwnedBlock* collect) {
  if (!collect->Allocate(collect_size)) return XIF_ERR_MEMORY;
  // A trial lock, released at once, so that a block that cannot be locked fails here and not in
  // the middle of the parse.
  if (!LockedBlock(collect->get()).ok()) {
    collect->Reset();
    return XIF_ERR_MEMORY;
  }
  KMetaPlace p = place();
  KMetaArea& a = p.run->Area;
  *p.options |= kmeta_option::kCollect;
  p.run->KMetaOptionsCopy = *p.options;
  a.RequestedRelation = relation;
  a.RequestedChunk = chunk;
  a.ChunksToGo = chunk;
  a.PendingBytes = 0;
  a.GatheredBytes = 0;
  // The run gets the bare handle only; collect stays the owner and must keep the block until Parse
  // is done.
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
      result = IdentifyMovie(skeleton_.skeleton(), &format_type, &warnings, records_->movie,
                             records_->jpeg.Record);
      break;
  }
  return Folds(kind_, result) ? ResultCode{XIF_OK} : result;
}

}  // namespace molva
