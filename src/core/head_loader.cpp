// head_loader.cpp - the head-only loader (LoadHead, see loader.h): a file's
// metadata read where it lies, into an image of the file's size of which
// nothing else is loaded.
//
// The parts to load are found by running, over the partly loaded image,
// the walks that the queries run later (the truncation check, the IFD
// reader, the JPEG scan for a clip image) with the image as their
// ByteDemand: each tells the image what it is about to read, the image
// reads what it does not hold yet, and the walk goes on over the bytes it
// asked for. A query's parse over the finished image thus reads only bytes
// that were loaded.
#include <algorithm>
#include <memory>
#include <vector>

#include "core/blocks.h"
#include "core/byte_demand.h"
#include "core/combined_header.h"
#include "core/container.h"
#include "core/ifd_reader.h"
#include "core/loader.h"
#include "core/loader_parts.h"
#include "core/records.h"
#include "core/riff_chunks.h"
#include "core/scanner.h"
#include "core/tag_bits.h"

namespace molva {
namespace {

// The bytes that tell the container of a file ("RIFF", its size, "WAVE").
constexpr uint32_t kContainerBytes = 12;

// Files from this size on get a sparse block (MemAllocSparse). Filling a
// heap block with zeros costs about 0.1 ms per MB; each page of a fresh
// mapping that a load touches costs a page fault (a few microseconds), and
// a head-only load touches some 20 of them.
constexpr uint32_t kSparseFrom = 1 << 20;

// An image of the file's size in a sparse block, with the ranges of it
// that hold the file's bytes; the rest is zero.
class PartialImage final : public ByteDemand, public loader_parts::Pieces {
 public:
  PartialImage(FileBytes& bytes, LockedBlock& block, uint32_t size, uint32_t read_ahead)
      : bytes_(bytes), block_(block), size_(size), read_ahead_(read_ahead) {}

  ByteView Image() const override { return block_.View(size_); }
  // A read of the file failed (or found fewer bytes than its size said):
  // the load fails with 2.
  bool failed() const { return failed_; }
  // Every byte of the file is loaded.
  bool complete() const { return loaded_.size() == 1 && loaded_[0].start == 0 && loaded_[0].end == size_; }

  // Loads the part of [offset, offset + count) inside the file that is not
  // loaded yet, together with what is missing of the read-ahead bytes from
  // offset on.
  void Load(uint64_t offset, uint64_t count) { Load(offset, count, read_ahead_); }
  void Load(uint64_t offset, uint64_t count, uint64_t read_ahead) {
    if (failed_ || offset >= size_) return;
    const uint64_t end = offset + std::min<uint64_t>(std::max(count, read_ahead), size_ - offset);
    uint64_t at = offset;
    while (at < end && !failed_) {
      // The first loaded range that ends behind `at`.
      auto next = std::find_if(loaded_.begin(), loaded_.end(), [&](const Range& r) { return r.end > at; });
      if (next != loaded_.end() && next->start <= at) {
        at = next->end;
        continue;
      }
      const uint64_t gap_end = next == loaded_.end() ? end : std::min(end, next->start);
      ReadGap(at, gap_end);
      at = gap_end;
    }
  }

  // ByteDemand: the bytes of a sub-view of the image.
  void Need(const ByteView& bytes) override {
    const size_t offset = bytes.OffsetIn(Image());
    if (offset != kNotFound && !bytes.empty()) Load(offset, bytes.size());
  }

  // Pieces: [offset, offset + count) exactly, inside the file.
  bool Read(uint64_t offset, uint64_t count) override {
    if (offset > size_ || count > size_ - offset) return false;
    Load(offset, count, 0);
    return !failed_;
  }

  // Whether FF D9 stands in [from, to), which is loaded.
  bool HoldsEndOfImage(uint64_t from, uint64_t to) const {
    ByteView part;
    return Image().Sub(static_cast<size_t>(from), static_cast<size_t>(to - from), &part) &&
           part.FindPair(0, 0xFF, 0xD9) != kNotFound;
  }

 private:
  struct Range {
    uint64_t start;
    uint64_t end;
  };

  void ReadGap(uint64_t start, uint64_t end) {
    uint32_t done = 0;
    const auto count = static_cast<uint32_t>(end - start);
    if (!bytes_.ReadAt(start, block_, static_cast<uint32_t>(start), count, &done) || done != count) {
      failed_ = true;
      return;
    }
    // Insert and merge with the neighbours it touches.
    auto at = std::lower_bound(loaded_.begin(), loaded_.end(), start,
                               [](const Range& r, uint64_t value) { return r.start < value; });
    at = loaded_.insert(at, Range{start, end});
    if (at != loaded_.begin() && std::prev(at)->end == at->start) {
      std::prev(at)->end = at->end;
      at = std::prev(loaded_.erase(at));
    }
    if (std::next(at) != loaded_.end() && std::next(at)->start == at->end) {
      at->end = std::next(at)->end;
      loaded_.erase(std::next(at));
    }
  }

  FileBytes& bytes_;
  LockedBlock& block_;
  uint32_t size_;
  uint32_t read_ahead_;
  std::vector<Range> loaded_;  // sorted, disjoint, never touching
  bool failed_ = false;
};

const MakerReaders& ReadersOf(const HeadLoadOptions& options) {
  return options.readers != nullptr ? *options.readers : kNoMakerReaders;
}

// The JPEG image `jpeg` (the file, or a combined file's picture part): its
// segments up to SOS, the clip image its maker note locates when asked, and
// whether it ends. *scan_data_read is false when an end-of-image marker
// was found behind the scan header in the image's last bytes (the scan then
// leaves the scan data alone, loaded or not), true when the rest of the
// image had to be read to tell. Returns the truncation check's result (0 or
// 2).
ResultCode LoadJpegHead(PartialImage& partial, const ByteView& jpeg, const HeadLoadOptions& options,
                        bool* scan_data_read) {
  size_t scan_start = 0;
  const ResultCode result = WalkJpegToScan(jpeg, &partial, &scan_start);
  if (options.with_clip && result == XIF_OK) {
    auto parse = std::make_unique<JpegParse>();
    ClearForJpegParse(parse->Scan, parse->Record);
    SetBit(parse->Scan.Tiff.ExifTags, exif_tag::kMakerNoteCopyRequest);
    ScanJpeg(jpeg, ReadersOf(options), parse->Scan, parse->Record, &partial);
    ReleaseRecord(parse->Record);
  }
  const size_t base = jpeg.OffsetIn(partial.Image());
  if (result != XIF_OK || base == kNotFound) {
    *scan_data_read = true;
    return result;
  }
  // The first end-of-image marker behind the scan header exists when any
  // does, and the image's last bytes hold one in every camera file.
  const uint64_t tail =
      std::max<uint64_t>(scan_start, jpeg.size() > options.tail ? jpeg.size() - options.tail : 0);
  partial.Load(base + tail, jpeg.size() - tail, 0);
  *scan_data_read = !partial.HoldsEndOfImage(base + tail, base + jpeg.size());
  if (*scan_data_read) partial.Load(base + scan_start, jpeg.size() - scan_start, 0);
  return XIF_OK;
}

// The parts of a TIFF image (the file, or a combined file's picture part,
// whatever its magic number) that the IFD reader reads.
void LoadTiffHead(PartialImage& partial, const ByteView& tiff, const MakerReaders& readers) {
  auto parse = std::make_unique<TiffSnapshot>();
  ClearForTiffParse(parse->Scan, parse->Record);
  const uint32_t limit = tiff.size() > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(tiff.size());
  ReadTiffData(tiff, limit, readers, parse->Scan, parse->Record, &partial);
  ReleaseRecord(parse->Record);
}

// A WAVE file's chunks up to the header of "data", as the WAVE walk reads
// them (it ends at "data").
void LoadWaveHead(PartialImage& partial) {
  const ByteView image = partial.Image();
  uint64_t position = 12;
  RiffChunk chunk;
  while (position < image.size()) {
    partial.Load(position, 8);
    if (!ReadRiffChunk(image, position, &chunk) || chunk.Is("data")) return;
    partial.Load(position + 8, chunk.Next - position);  // its data and the next header
    position = chunk.Next;
  }
}

// A combined file: its header, the picture part, the sound part whole.
void LoadCombinedHead(PartialImage& partial, const HeadLoadOptions& options, bool* scan_data_read) {
  const ByteView image = partial.Image();
  partial.Load(0, kCombinedHeaderSize);
  CombinedHeader header{};
  if (ParseCombinedHeader(image, &header) != XIF_OK) return;
  ByteView part;
  if (CombinedSound(image, header, &part)) partial.Need(part);
  if (!CombinedImage(image, header, &part)) return;
  partial.Need(part.FirstUpTo(kContainerBytes));
  ByteOrder order;
  if (DetectContainer(part) == Container::kJpeg) {
    // A cut picture part is the identification's to judge.
    LoadJpegHead(partial, part, options, scan_data_read);
  } else if (TiffByteOrderOf(part, &order)) {
    LoadTiffHead(partial, part, ReadersOf(options));
  }
}

}  // namespace

ResultCode LoadHead(FileBytes& bytes, const HeadLoadOptions& options, LoadedFile* file) {
  file->block.Reset();
  file->size = 0;
  file->file_size = 0;
  file->scan_data_read = true;
  uint32_t size = 0;
  ResultCode r = loader_parts::CheckedSize(bytes, &size);
  if (r != XIF_OK) return r;
  if (size < 8) return XIF_ERR_READ;

  // A block from the heap below kSparseFrom: its zero fill costs less than
  // the page faults of fresh pages for what is loaded into it. A file of at
  // most first_read bytes is read whole by the first read.
  OwnedBlock block(size < kSparseFrom ? platform::MemAlloc(platform::kMemDefault, size)
                                      : platform::MemAllocSparse(size));
  if (!block) return XIF_ERR_MEMORY;
  bool scan_data_read = true;
  {
    LockedBlock locked(block.get());
    if (!locked.ok()) return XIF_ERR_MEMORY;
    PartialImage partial(bytes, locked, size, options.read_ahead);
    partial.Load(0, std::max(options.first_read, kContainerBytes));
    const ByteView image = partial.Image();
    if (partial.failed()) return XIF_ERR_READ;
    const Container container = DetectContainer(image);
    // 37 for fewer than 9 bytes, as the truncation check of the whole-file
    // loaders answers.
    if (container != Container::kQuickTime && size < 9) return XIF_ERR_FORMAT;
    switch (container) {
      case Container::kQuickTime: {
        locked.Unlock();
        block.Reset();
        uint32_t skeleton_size = 0;
        r = loader_parts::LoadSkeleton(bytes, size, &block, &skeleton_size);
        if (r != XIF_OK) return r;
        file->block = std::move(block);
        file->size = skeleton_size;
        file->file_size = size;
        return XIF_OK;
      }
      case Container::kJpeg:
        r = LoadJpegHead(partial, image, options, &scan_data_read);
        break;
      case Container::kTiff:
        r = CheckTruncation(image, &partial);
        if (r == XIF_OK && !partial.complete()) LoadTiffHead(partial, image, ReadersOf(options));
        break;
      case Container::kCombined:
        LoadCombinedHead(partial, options, &scan_data_read);
        break;
      case Container::kWave:
        if (!partial.complete()) LoadWaveHead(partial);
        break;
      case Container::kAvi:
        if (!partial.complete() && !partial.failed() && !loader_parts::LoadAviPieces(partial, size)) {
          return XIF_ERR_READ;
        }
        break;
      default: {
        // "II" or "MM" without the magic number: no TIFF to the truncation
        // check, but the file information and the tags read it as one.
        ByteOrder order;
        if (TiffByteOrderOf(image, &order) && !partial.complete())
          LoadTiffHead(partial, image, ReadersOf(options));
        break;
      }
    }
    if (partial.failed()) return XIF_ERR_READ;
    if (r != XIF_OK) return r;
  }
  file->block = std::move(block);
  file->size = size;
  file->file_size = size;
  file->scan_data_read = scan_data_read;
  return XIF_OK;
}

}  // namespace molva
