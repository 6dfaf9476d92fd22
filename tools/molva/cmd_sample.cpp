// cmd_sample.cpp - "molva sample": makes a small camera-style file with the
// library's own writer, so that the tool can be tried without a camera: a
// 640 x 480 Exif JPEG of format type 7 (DCF) with a 160 x 120 thumbnail,
// its Exif data from the format's default template.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "core/blocks.h"
#include "core/loader.h"
#include "core/records.h"
#include "core/tag_bits.h"
#include "core/templates.h"
#include "dates.h"
#include "jpeg_encode.h"
#include "molva.h"
#include "write/exif_writer.h"
#include "write/splice.h"

namespace molva::cli {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kThumbWidth = 160;
constexpr int kThumbHeight = 120;
// On the library's quality scale: about the quantisation of libjpeg's
// quality 90 for the picture and 75 for the thumbnail (a fifth and a half
// of the standard tables).
constexpr uint16_t kPictureQuality = 3970;
constexpr uint16_t kThumbQuality = 2723;

// Colour bars over a grey ramp: something a viewer shows recognisably.
std::vector<uint8_t> TestPattern(int width, int height) {
  static const uint8_t kBars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                      {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      if (y < height * 2 / 3) {
        const uint8_t* bar = kBars[x * 8 / width];
        p[0] = bar[0];
        p[1] = bar[1];
        p[2] = bar[2];
      } else {
        auto grey = static_cast<uint8_t>(x * 255 / (width - 1));
        p[0] = p[1] = p[2] = grey;
      }
    }
  }
  return rgb;
}

// A new block holding the bytes.
bool BlockFrom(const std::vector<uint8_t>& bytes, OwnedBlock* block) {
  if (!block->Allocate(static_cast<uint32_t>(bytes.size()))) return false;
  LockedBlock locked(block->get());
  return locked.ok() && locked.Bytes().PutBytes(0, bytes.data(), bytes.size());
}

ResultCode MakeSample(const char exif_date[20], MemBlock* out, uint32_t* out_size) {
  *out = 0;
  *out_size = 0;
  std::vector<uint8_t> picture = EncodeJpeg(TestPattern(kWidth, kHeight), kWidth, kHeight, kPictureQuality);
  std::vector<uint8_t> thumbnail =
      EncodeJpeg(TestPattern(kThumbWidth, kThumbHeight), kThumbWidth, kThumbHeight, kThumbQuality);
  if (picture.empty() || thumbnail.empty()) return XIF_ERR_ENCODER;

  auto parse = std::make_unique<JpegParse>();
  TiffScanState& scan = parse->Scan.Tiff;
  TiffRecord& record = parse->Record.Tiff;
  ResultCode result = ApplyJpegTemplate(7, scan, record);
  if (result != XIF_OK) return result;
  record.ExifIfd.PixelXDimension = kWidth;
  record.ExifIfd.PixelYDimension = kHeight;
  SetBit(scan.ExifTags, exif_tag::kPixelXDimension);
  SetBit(scan.ExifTags, exif_tag::kPixelYDimension);
  std::memcpy(record.ExifIfd.DateTimeOriginal, exif_date, 20);
  std::memcpy(record.ExifIfd.DateTimeDigitized, exif_date, 20);
  SetBit(scan.ExifTags, exif_tag::kDateTimeOriginal);
  SetBit(scan.ExifTags, exif_tag::kDateTimeDigitized);
  const char kSoftware[] = "molva sample";
  std::memcpy(record.Ifd0.Software, kSoftware, sizeof kSoftware);
  record.Ifd0.SoftwareLength = sizeof kSoftware;
  SetBit(scan.Ifd0Tags, ifd_tag::kSoftware);

  OwnedBlock thumb, stream;
  if (!BlockFrom(thumbnail, &thumb) || !BlockFrom(picture, &stream)) return XIF_ERR_MEMORY;
  MemBlock app1 = 0;
  uint32_t app1_size = 0;
  result = BuildExifBlock(&app1, &app1_size, kExifApp1Mode, scan, record, thumb.get(),
                          static_cast<uint32_t>(thumbnail.size()));
  OwnedBlock owned_app1(app1);
  if (result != XIF_OK) return result;
  return ReplaceJpegHead(stream.get(), static_cast<uint32_t>(picture.size()), app1, app1_size, 0, out,
                         out_size);
}

class Sample final : public Command {
  void Define(Options& o) override {
    o.Value("--date", "DATE", "the recording date (YYYY-MM-DD hh:mm:ss; default 2003-01-05 09:05:03)",
            nullptr, [this](const std::string& option, const std::string& text) {
              DateTimeDesc date{};
              const std::string error = ParseDate(text, &date);
              if (!error.empty()) return option + ": " + error;
              // "YYYY:MM:DD hh:mm:ss", the Exif form of the date.
              std::string exif = DateText(date);
              exif[4] = exif[7] = ':';
              exif.copy(exif_date_, sizeof exif_date_ - 1);
              return std::string();
            });
    o.Argument("FILE", &file_, "the file to write");
  }

  int Run(Context& context) override {
    return RunOne(context, file_, [&](Report& out) {
      MemBlock block = 0;
      uint32_t size = 0;
      ResultCode result = MakeSample(exif_date_, &block, &size);
      OwnedBlock owned(block);
      if (result == XIF_OK) result = WriteBlockToFile(block, size, file_.c_str());
      Json& json = out.json();
      json["file"] = file_;
      json["result"] = ResultJson(result);
      out.Fail(result);
      if (result != XIF_OK) return;
      json["size"] = size;
      out.Print("%s: a %d x %d Exif JPEG of format type 7 with a %d x %d thumbnail, %u bytes\n",
                file_.c_str(), kWidth, kHeight, kThumbWidth, kThumbHeight, size);
    });
  }

  char exif_date_[20] = "2003:01:05 09:05:03";
  std::string file_;
};

const Register<Sample> kSample{"sample", "make a small camera-style sample file (Exif JPEG, format type 7)",
                               "The picture is a test pattern of 640 x 480 pixels with a 160 x 120\n"
                               "thumbnail; its Exif data come from the format type's default template,\n"
                               "with the given recording date (2003-01-05 09:05:03 when none is given)."};

}  // namespace
}  // namespace molva::cli
