// parse_support.h - the records of one parse of fixture bytes, for tests:
// cleared as a parse clears them, filled by the scanner or the IFD reader,
// and released (the thumbnail copy freed) when the object goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/records.h"
#include "molva.h"

namespace molva::test {

// A JPEG parse: ClearForJpegParse, then setup (to place caller options in
// the records), then ScanJpeg over the bytes.
class ScannedJpeg {
 public:
  explicit ScannedJpeg(const std::vector<uint8_t>& bytes,
                       const std::function<void(ScanState&, ImageRecord&)>& setup = {});
  ~ScannedJpeg();
  ScannedJpeg(const ScannedJpeg&) = delete;
  ScannedJpeg& operator=(const ScannedJpeg&) = delete;

  ResultCode result() const { return result_; }
  ScanState& scan() { return parse_->Scan; }
  ImageRecord& record() { return parse_->Record; }
  JpegScanFlags& flags() { return parse_->Scan.Jpeg; }
  TiffRecord& tiff() { return parse_->Record.Tiff; }

 private:
  std::unique_ptr<JpegParse> parse_;
  ResultCode result_ = XIF_OK;
};

// A TIFF parse: ClearForTiffParse, then ReadTiffData over the bytes with
// offset_limit (the size of the bytes when not given).
class ReadTiff {
 public:
  explicit ReadTiff(const std::vector<uint8_t>& bytes, int64_t offset_limit = -1);
  ~ReadTiff();
  ReadTiff(const ReadTiff&) = delete;
  ReadTiff& operator=(const ReadTiff&) = delete;

  ResultCode result() const { return result_; }
  TiffScanState& scan() { return snapshot_->Scan; }
  TiffRecord& record() { return snapshot_->Record; }

 private:
  std::unique_ptr<TiffSnapshot> snapshot_;
  ResultCode result_ = XIF_OK;
};

}  // namespace molva::test
