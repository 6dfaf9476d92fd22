// snapshot.cpp - the RecordSnapshot (see snapshot.h).
#include "image/snapshot.h"

#include <cstddef>
#include <memory>

#include "core/blocks.h"
#include "platform/platform.h"

namespace molva::image {

namespace {

// The record's own blocks, cleared in the copy.
void ForgetBlocks(TiffRecord& record) {
  // Both handles stay with the caller's record. Only the copy loses them, so a record loaded from
  // a snapshot holds 0 in both.
  record.ThumbnailBlock = 0;
  record.MakerNoteCopyBuffer = 0;
}

// The caller's handle is set only after the whole structure has been copied, so a failure leaves
// it unchanged.
template <class Snapshot>
ResultCode Store(const Snapshot& records, MemBlock* snapshot) {
  OwnedBlock out;
  if (!out.Allocate(sizeof(Snapshot))) return XIF_ERR_MEMORY;
  LockedBlock bytes(out.get());
  if (!bytes.ok() || !bytes.Bytes().PutBytes(0, &records, sizeof(Snapshot))) return XIF_ERR_MEMORY;
  // Unlocked first, so that the caller receives a block without a lock left on it.
  bytes.Unlock();
  *snapshot = out.Release();
  return XIF_OK;
}

template <class Snapshot>
ResultCode Load(MemBlock snapshot, Snapshot* records) {
  // A larger block is accepted. Size is the only test of the content, so the caller must choose
  // the LoadSnapshot overload that matches the picture's kind.
  if (platform::MemSize(snapshot) < sizeof(Snapshot)) return XIF_ERR_PARAM;
  LockedBlock bytes(snapshot);
  if (!bytes.ok()) return XIF_ERR_MEMORY;
  return bytes.View().Copy(0, sizeof(Snapshot), records) ? XIF_OK : XIF_ERR_PARAM;
}

}  // namespace

ResultCode MakeSnapshot(const ScanState& scan, const ImageRecord& record, MemBlock* snapshot) {
  auto copy = std::make_unique<JpegSnapshot>();
  copy->Scan = scan;
  copy->Record = record;
  // Must come before Store, which copies the bytes as they stand.
  ForgetBlocks(copy->Record.Tiff);
  return Store(*copy, snapshot);
}

ResultCode MakeSnapshot(const TiffScanState& scan, const TiffRecord& record, MemBlock* snapshot) {
  auto copy = std::make_unique<TiffSnapshot>();
  copy->Scan = scan;
  copy->Record = record;
  ForgetBlocks(copy->Record);
  return Store(*copy, snapshot);
}

// Loading goes through a temporary, so on failure neither output is touched.
ResultCode LoadSnapshot(MemBlock snapshot, ScanState* scan, ImageRecord* record) {
  auto copy = std::make_unique<JpegSnapshot>();
  ResultCode result = Load(snapshot, copy.get());
  if (result != XIF_OK) return result;
  *scan = copy->Scan;
  *record = copy->Record;
  return XIF_OK;
}

ResultCode LoadSnapshot(MemBlock snapshot, TiffScanState* scan, TiffRecord* record) {
  auto copy = std::make_unique<TiffSnapshot>();
  ResultCode result = Load(snapshot, copy.get());
  if (result != XIF_OK) return result;
  *scan = copy->Scan;
  *record = copy->Record;
  return XIF_OK;
}

}  // namespace molva::image
