// parse_support.cpp - the records of one parse of fixture bytes (see
// parse_support.h).
#include "parse_support.h"

#include "core/blocks.h"
#include "core/bytes.h"
#include "core/container.h"
#include "core/ifd_reader.h"
#include "core/scanner.h"
#include "maker/readers.h"
#include "support/test_support.h"

namespace molva::test {

// Runs the library's JPEG scanner or TIFF reader over bytes in memory and keeps the resulting
// records for tests to look at. The two classes clear their state, parse in the constructor and
// release the record in the destructor. ParsedRecords does the same within one call, after
// detecting the container, and flattens the outcome into bytes that can be compared.
ScannedJpeg::ScannedJpeg(const std::vector<uint8_t>& bytes,
                         const std::function<void(ScanState&, ImageRecord&)>& setup)
    : parse_(std::make_unique<JpegParse>()) {
  ClearForJpegParse(parse_->Scan, parse_->Record);
  if (setup) setup(parse_->Scan, parse_->Record);
  result_ = ScanJpeg(ByteView(bytes.data(), bytes.size()), kMakerReaders, parse_->Scan, parse_->Record);
}

// Runs before parse_ is destroyed, so the record still exists when its resources are released.
ScannedJpeg::~ScannedJpeg() { ReleaseRecord(parse_->Record); }

ReadTiff::ReadTiff(const std::vector<uint8_t>& bytes, int64_t offset_limit)
    : snapshot_(std::make_unique<TiffSnapshot>()) {
  ClearForTiffParse(snapshot_->Scan, snapshot_->Record);
  // Only a negative value means the default; 0 is passed on as a real limit.
  uint32_t limit =
      offset_limit < 0 ? static_cast<uint32_t>(bytes.size()) : static_cast<uint32_t>(offset_limit);
  result_ = ReadTiffData(ByteView(bytes.data(), bytes.size()), limit, kMakerReaders, snapshot_->Scan,
                         snapshot_->Record);
}

ReadTiff::~ReadTiff() { ReleaseRecord(snapshot_->Record); }

// The records are appended as raw memory, so the output follows the structs' layout and is only
// comparable within one build.
std::vector<uint8_t> ParsedRecords(const ByteView& image, bool scan_data_read) {
  std::vector<uint8_t> out;
  auto append = [&out](const void* p, size_t n) {
    const auto* bytes = static_cast<const uint8_t*>(p);
    out.insert(out.end(), bytes, bytes + n);
  };
  // The thumbnail copy's bytes, and the record without its handle.
  auto thumbnail = [&](TiffRecord& tiff) {
    // The bytes must be copied before the release, which gives up the block they are read from.
    const std::vector<uint8_t> bytes = BlockBytes(tiff.ThumbnailBlock, tiff.ThumbnailSize);
    ReleaseRecord(tiff);
    append(bytes.data(), bytes.size());
  };
  // A named object, so that it stays in force until the function returns and covers whichever
  // parse runs below.
  const ScanDataNotRead scope(!scan_data_read);
  switch (DetectContainer(image)) {
    case Container::kJpeg: {
      auto parse = std::make_unique<JpegParse>();
      ClearForJpegParse(parse->Scan, parse->Record);
      const ResultCode r = ScanJpeg(image, kMakerReaders, parse->Scan, parse->Record);
      append(&r, sizeof r);
      thumbnail(parse->Record.Tiff);
      // Cleared for either value of scan_data_read, and before the record is copied out.
      parse->Record.ScanDataLength = 0;
      append(parse.get(), sizeof *parse);
      break;
    }
    case Container::kTiff: {
      auto parse = std::make_unique<TiffSnapshot>();
      ClearForTiffParse(parse->Scan, parse->Record);
      // The reader's limit has 32 bits. Without the cap a 5 GiB image would wrap to a limit of 1
      // GiB.
      const uint32_t limit = image.size() > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(image.size());
      const ResultCode r = ReadTiffData(image, limit, kMakerReaders, parse->Scan, parse->Record);
      append(&r, sizeof r);
      thumbnail(parse->Record);
      append(parse.get(), sizeof *parse);
      break;
    }
    // The output stays empty here, whereas a JPEG or TIFF gives at least the result code, even
    // when parsing fails.
    default:
      break;
  }
  return out;
}

}  // namespace molva::test
