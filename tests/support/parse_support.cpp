// parse_support.cpp - the records of one parse of fixture bytes (see
// parse_support.h).
#include "parse_support.h"

#include "core/bytes.h"
#include "core/ifd_reader.h"
#include "core/scanner.h"
#include "maker/readers.h"

namespace molva::test {

ScannedJpeg::ScannedJpeg(const std::vector<uint8_t>& bytes,
                         const std::function<void(ScanState&, ImageRecord&)>& setup)
    : parse_(std::make_unique<JpegParse>()) {
  ClearForJpegParse(parse_->Scan, parse_->Record);
  if (setup) setup(parse_->Scan, parse_->Record);
  result_ = ScanJpeg(ByteView(bytes.data(), bytes.size()), kMakerReaders, parse_->Scan, parse_->Record);
}

ScannedJpeg::~ScannedJpeg() { ReleaseRecord(parse_->Record); }

ReadTiff::ReadTiff(const std::vector<uint8_t>& bytes, int64_t offset_limit)
    : snapshot_(std::make_unique<TiffSnapshot>()) {
  ClearForTiffParse(snapshot_->Scan, snapshot_->Record);
  uint32_t limit =
      offset_limit < 0 ? static_cast<uint32_t>(bytes.size()) : static_cast<uint32_t>(offset_limit);
  result_ = ReadTiffData(ByteView(bytes.data(), bytes.size()), limit, kMakerReaders, snapshot_->Scan,
                         snapshot_->Record);
}

ReadTiff::~ReadTiff() { ReleaseRecord(snapshot_->Record); }

}  // namespace molva::test
