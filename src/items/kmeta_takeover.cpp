// kmeta_takeover.cpp - the KMETA data of an existing file carried into a
// record snapshot before a new image is written under the file's name (see
// kmeta_access.h).
#include <memory>

#include "core/loader.h"
#include "core/tag_bits.h"
#include "items/kmeta_access.h"
#include "items/kmeta_parse.h"

namespace molva {
namespace {

namespace opt = kmeta_option;

// A snapshot's records, copied out of its block: the JPEG form (ScanState
// and ImageRecord) or the TIFF form (TiffScanState and TiffRecord), told by
// the block's size.
class SnapshotCopy {
 public:
  // False when the block is smaller than the TIFF form.
  bool Open(uint32_t block_size) {
    if (block_size >= sizeof(JpegSnapshot)) {
      jpeg_ = std::make_unique<JpegSnapshot>();
    } else if (block_size >= sizeof(TiffSnapshot)) {
      tiff_ = std::make_unique<TiffSnapshot>();
    } else {
      return false;
    }
    return true;
  }
  uint32_t size() const { return jpeg_ ? sizeof(JpegSnapshot) : sizeof(TiffSnapshot); }
  void* data() { return jpeg_ ? static_cast<void*>(jpeg_.get()) : static_cast<void*>(tiff_.get()); }

  // The runs the snapshot has: the APP5 run (JPEG form only) and IFD0's
  // free-area run.
  bool has_app5() const { return jpeg_ != nullptr; }
  KMetaPlace App5() { return App5Place(jpeg_->Scan, jpeg_->Record); }
  KMetaPlace FreeArea() {
    return jpeg_ ? FreeAreaPlace(jpeg_->Scan.Tiff, jpeg_->Record.Tiff)
                 : FreeAreaPlace(tiff_->Scan, tiff_->Record);
  }

  bool Read(MemBlock block) {
    LockedBlock locked(block);
    return locked.ok() && locked.View().Copy(0, size(), data());
  }
  bool Write(MemBlock block) {
    LockedBlock locked(block);
    return locked.ok() && locked.Bytes().PutBytes(0, data(), size());
  }

 private:
  std::unique_ptr<JpegSnapshot> jpeg_;
  std::unique_ptr<TiffSnapshot> tiff_;
};

// A run that no longer refers to relation data.
void DropRelationData(KMetaPlace place) {
  KMetaArea& a = place.run->Area;
  *place.options &= ~opt::kRelationDataExists;
  a.NextSegment = 0;
  a.RelationsLength = 0;
  for (RelationEntry& e : a.Relations) e = RelationEntry{};
  a.KMetaCollectBlock = 0;
  a.KMetaCollectPtr = 0;
  a.KMetaCollectedBytes = 0;
  place.run->KMetaOptionsCopy = *place.options;
}

// Copies the run and its ScanState words; the copy is a plain parse result
// (no caller requests, no collect option).
void TakeRun(KMetaPlace from, KMetaPlace to) {
  *to.run = *from.run;
  *to.seen = *from.seen;
  *to.options = *from.options & ~opt::kCollect;
  *to.kinfo_flags = *from.kinfo_flags;
  KMetaArea& a = to.run->Area;
  a.RequestedRelation = 0;
  a.RequestedChunk = 0;
  a.ChunksToGo = 0;
  a.PendingBytes = 0;
  a.GatheredBytes = 0;
  to.run->KMetaOptionsCopy = *to.options;
  to.run->KInfoFlagsCopy = *to.kinfo_flags;
}

}  // namespace

ResultCode TakeOverKMeta(const char* file_name, MemBlock* snapshot) {
  if (snapshot == nullptr || *snapshot == 0) return XIF_ERR_PARAM;
  SnapshotCopy copy;
  if (!copy.Open(platform::MemSize(*snapshot))) return XIF_ERR_PARAM;

  LoadedFile file;
  ResultCode result = Load(file_name, LoadMode::kFile, &file);
  if (result != XIF_OK) return result;
  const uint32_t size = file.size;
  LockedBlock locked;
  result = LockImage(file.block.get(), size, &locked);
  if (result != XIF_OK) return result;
  KMetaParse parse;
  if (parse.Start(locked.View(size), KMetaForm::kPlain) != XIF_OK) return XIF_ERR_UNSUPPORTED;

  // Whatever happens next, the snapshot refers to no relation data.
  if (!copy.Read(*snapshot)) return XIF_ERR_MEMORY;
  if (copy.has_app5()) DropRelationData(copy.App5());
  DropRelationData(copy.FreeArea());
  if (!copy.Write(*snapshot)) return XIF_ERR_MEMORY;

  OwnedBlock collect;
  result = parse.PrepareCollect(size, 0, 0, &collect);
  if (result != XIF_OK) return result;
  result = parse.Parse();
  locked.Unlock();
  file.block.Reset();
  if (result != XIF_OK) return result;

  OwnedBlock replacement;
  if (!replacement.Allocate(copy.size())) return XIF_ERR_MEMORY;
  // The runs the snapshot shares with the file's kind. The run read in
  // carry-over mode (JPEG: the APP5 run; TIFF: IFD0's free-area run) refers
  // to the collect block.
  KMetaPlace collecting{};
  if (parse.kind() == KMetaKind::kJpeg) {
    if (copy.has_app5()) {
      collecting = copy.App5();
      TakeRun(parse.place(), collecting);
    }
    TakeRun(FreeAreaPlace(parse.jpeg_scan().Tiff, parse.jpeg_record().Tiff), copy.FreeArea());
  } else {
    collecting = copy.FreeArea();
    TakeRun(parse.place(), collecting);
  }
  // The collect block goes with the run when it carries continuation
  // segments; otherwise it is freed here and the run refers to none.
  const bool carried = collecting.run != nullptr && (*collecting.options & opt::kRelationDataExists) != 0;
  if (collecting.run != nullptr && !carried) {
    collecting.run->Area.KMetaCollectBlock = 0;
    collecting.run->Area.KMetaCollectedBytes = 0;
  }
  if (!copy.Write(replacement.get())) return XIF_ERR_MEMORY;

  platform::MemFree(*snapshot);
  *snapshot = replacement.Release();
  if (carried) collect.Release();
  return XIF_OK;
}

void FreeKMetaCollectBlocks(MemBlock snapshot) {
  SnapshotCopy copy;
  if (snapshot == 0 || !copy.Open(platform::MemSize(snapshot)) || !copy.Read(snapshot)) return;
  bool changed = false;
  auto free_run = [&](KMetaPlace place) {
    KMetaArea& a = place.run->Area;
    if (a.KMetaCollectBlock == 0) return;
    platform::MemFree(a.KMetaCollectBlock);
    a.KMetaCollectBlock = 0;
    a.KMetaCollectedBytes = 0;
    *place.options &= ~opt::kRelationDataExists;
    place.run->KMetaOptionsCopy = *place.options;
    changed = true;
  };
  if (copy.has_app5()) free_run(copy.App5());
  free_run(copy.FreeArea());
  if (changed) copy.Write(snapshot);
}

}  // namespace molva
