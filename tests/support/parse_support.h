// parse_support.h - the records of one parse of fixture bytes, for tests:
// cleared as a parse clears them, filled by the scanner or the IFD reader,
// and released (the thumbnail copy freed) when the object goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/bytes.h"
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

// What the tool's listing of a file shows, as bytes: the result and the
// records of the JPEG scan or the TIFF IFD reader over the image (the
// thumbnail copy's bytes in place of its handle; nothing for another
// container). With scan_data_read false the image is scanned under a
// ScanDataNotRead and ScanDataLength, which only the scan data tell, is
// left out (for comparing a head-only image with the whole file).
std::vector<uint8_t> ParsedRecords(const ByteView& image, bool scan_data_read);

}  // namespace molva::test
