// making.cpp - files the tool makes from nothing (tools/molva/library.h):
// the camera-style sample file, with its pictures encoded through the
// codec drivers, and the Exif block a format type's template gives.
#include <cstring>
#include <memory>

#include "core/blocks.h"
#include "core/records.h"
#include "core/tag_bits.h"
#include "core/templates.h"
#include "image/codec/codec.h"
#include "image/dib.h"
#include "image/drivers.h"
#include "molva/library.h"
#include "write/exif_writer.h"
#include "write/splice.h"

namespace molva::tool {
namespace {

// rgb: width x height pixels, 3 bytes each (red, green, blue), top row
// first; quality on the library's scale. The JPEG stream (baseline, YCbCr
// 4:2:2, the standard Huffman tables, no JFIF segment, as the cameras write
// them), or an empty vector when encoding fails.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb, int width, int height, uint16_t quality) {
  // An empty result stands for every failure here. The product is formed in size_t because width
  // is cast first; 640 x 480 pixels need 921600 bytes.
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) return {};
  const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  // DIB rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of 16,
  // while 640 pixels take 1920 with no padding.
  const uint32_t stride = image::DibStride(w, 24);
  OwnedBlock dib;
  if (!dib.Allocate(image::RasterSize(image::kDibHeaderSize, stride, h))) return {};
  {
    // The inner scope ends the lock on the pixels before the DIB is handed to the raster
    // conversion below.
    image::LockedPixels pixels(dib.get());
    image::DibHeader header;
    header.width = width;
    header.height = height;
    header.size_image = stride * h;
    if (!pixels.ok() || !image::WriteDibHeader(pixels.bytes(), header)) return {};
    // Bottom-up rows of blue, green, red.
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* from = &rgb[static_cast<size_t>(y) * w * 3];
      // Row 0 of the input goes to the last row of the DIB: with 480 rows and a stride of 1920 it
      // starts 479 x 1920 = 919680 bytes behind the header.
      uint8_t* to = pixels.data() + image::kDibHeaderSize + static_cast<size_t>(h - 1 - y) * stride;
      for (uint32_t x = 0; x < w; ++x) {
        to[3 * x] = from[3 * x + 2];
        to[3 * x + 1] = from[3 * x + 1];
        to[3 * x + 2] = from[3 * x];
      }
    }
  }
  OwnedBlock raster, jpeg;
  uint32_t size = 0;
  if (image::DibToEncodeRaster(dib.get(), raster.Receive(), nullptr, nullptr) != XIF_OK ||
      image::EncodeRasterToJpeg(raster.get(), jpeg.Receive(), &size,
                                image::codec::MakeEncodeParams(quality, 0), nullptr, nullptr, w,
                                h) != XIF_OK) {
    return {};
  }
  LockedBlock locked(jpeg.get());
  // The view covers the size the encoder reported, not the size of the block.
  ByteView view = locked.View(size);
  std::vector<uint8_t> out(view.size());
  if (!view.Copy(0, view.size(), out.data())) return {};
  return out;
}

// The same constants size the pixels and fill the Exif dimension tags in BuildSample, so the tags
// agree with the picture. The thumbnail is a quarter of the picture each way.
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
  // One row for each bar from left to right, as red, green and blue.
  static const uint8_t kBars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                      {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      // The bars fill the upper two thirds: rows 0 to 319 of 480, or 0 to 79 of 120.
      if (y < height * 2 / 3) {
        // Multiplying before dividing spreads the eight bars evenly: at width 640 each is 80
        // pixels wide, and x = 639 gives 5112 / 640 = 7, the last bar.
        const uint8_t* bar = kBars[x * 8 / width];
        p[0] = bar[0];
        p[1] = bar[1];
        p[2] = bar[2];
      } else {
        // Dividing by width - 1 lets the last column reach 255. The width must therefore be at
        // least 2.
        auto grey = static_cast<uint8_t>(x * 255 / (width - 1));
        p[0] = p[1] = p[2] = grey;
      }
    }
  }
  return rgb;
}

// A new block holding the bytes.
bool BlockFrom(const std::vector<uint8_t>& bytes, OwnedBlock* block) {
  // False when the allocation, the lock or the copy fails; the block stays with the caller's owner
  // in each case.
  if (!block->Allocate(static_cast<uint32_t>(bytes.size()))) return false;
  LockedBlock locked(block->get());
  return locked.ok() && locked.Bytes().PutBytes(0, bytes.data(), bytes.size());
}

// Encodes both pictures, fills a parse record from a template, builds the APP1 block from it with
// the thumbnail, and puts that block at the head of the encoded picture. exif_date must be 20
// bytes with its closing zero, since all 20 are copied.
ResultCode BuildSample(const char exif_date[20], MemBlock* out, uint32_t* out_size) {
  *out = 0;
  *out_size = 0;
  std::vector<uint8_t> picture = EncodeJpeg(TestPattern(kWidth, kHeight), kWidth, kHeight, kPictureQuality);
  std::vector<uint8_t> thumbnail =
      EncodeJpeg(TestPattern(kThumbWidth, kThumbHeight), kThumbWidth, kThumbHeight, kThumbQuality);
  if (picture.empty() || thumbnail.empty()) return XIF_ERR_ENCODER;

  auto parse = std::make_unique<JpegParse>();
  TiffScanState& scan = parse->Scan.Tiff;
  TiffRecord& record = parse->Record.Tiff;
  // Comes before the sample's own values, so that these stand over whatever the template filled
  // in.
  ResultCode result = ApplyJpegTemplate(7, scan, record);
  if (result != XIF_OK) return result;
  record.ExifIfd.PixelXDimension = kWidth;
  record.ExifIfd.PixelYDimension = kHeight;
  // The writer is given the scan state along with the record, so each value set here has its tag
  // bit set too; a value alone would not be marked as present.
  SetBit(scan.ExifTags, exif_tag::kPixelXDimension);
  SetBit(scan.ExifTags, exif_tag::kPixelYDimension);
  std::memcpy(record.ExifIfd.DateTimeOriginal, exif_date, 20);
  std::memcpy(record.ExifIfd.DateTimeDigitized, exif_date, 20);
  SetBit(scan.ExifTags, exif_tag::kDateTimeOriginal);
  SetBit(scan.ExifTags, exif_tag::kDateTimeDigitized);
  const char kSoftware[] = "molva sample";
  std::memcpy(record.Ifd0.Software, kSoftware, sizeof kSoftware);
  // sizeof counts the closing zero: 12 characters give a length of 13, the same number of bytes as
  // copied above.
  record.Ifd0.SoftwareLength = sizeof kSoftware;
  SetBit(scan.Ifd0Tags, ifd_tag::kSoftware);

  OwnedBlock thumb, stream;
  if (!BlockFrom(thumbnail, &thumb) || !BlockFrom(picture, &stream)) return XIF_ERR_MEMORY;
  MemBlock app1 = 0;
  uint32_t app1_size = 0;
  result = BuildExifBlock(&app1, &app1_size, kExifApp1Mode, scan, record, thumb.get(),
                          static_cast<uint32_t>(thumbnail.size()));
  // Ownership is taken before the result is tested, so a block handed back by a failed call is
  // released as well. ReplaceJpegHead below is given the plain handle, and owned_app1 still
  // releases it afterwards.
  OwnedBlock owned_app1(app1);
  if (result != XIF_OK) return result;
  return ReplaceJpegHead(stream.get(), static_cast<uint32_t>(picture.size()), app1, app1_size, 0, out,
                         out_size);
}

// State and record in one object, so that MakeTemplate gets both with one allocation.
struct TemplateParts {
  TiffScanState scan;
  TiffRecord record;
};

}  // namespace

ResultCode MakeSample(const std::string& exif_date, Block* block, uint32_t* size) {
  *size = 0;
  char date[20] = {};
  // The Exif form of a date, such as "2004:01:31 12:00:00", has 19 characters. The buffer has 20
  // zeroed bytes, so the copy leaves the closing zero in place.
  if (exif_date.size() != 19) return XIF_ERR_PARAM;
  std::memcpy(date, exif_date.data(), 19);
  return BuildSample(date, block->Receive(), size);
}

// Builds the Exif block of a template alone, with no thumbnail, and reports where its parts were
// put. size and layout are cleared first, so a failing template leaves them empty.
ResultCode MakeTemplate(uint16_t format_type, bool tiff, Block* block, uint32_t* size,
                        TemplateBlock* layout) {
  *size = 0;
  *layout = TemplateBlock{};
  auto parts = std::make_unique<TemplateParts>();
  ResultCode result = tiff ? ApplyTiffTemplate(format_type, parts->scan, parts->record)
                           : ApplyJpegTemplate(format_type, parts->scan, parts->record);
  if (result != XIF_OK) return result;
  ExifLayout found{};
  result = BuildExifBlock(block->Receive(), size, tiff ? kExifTiffHeadMode : kExifApp1Mode, parts->scan,
                          parts->record, 0, 0, &found);
  static_assert(kLayoutIfds == 5);
  layout->tiff_header_at = found.TiffHeaderStart;
  layout->free_area_size = found.FreeAreaSize;
  // Runs whatever BuildExifBlock returned, copying found as it stands; the result goes back to the
  // caller after it.
  for (int i = 0; i < kLayoutIfds; ++i) {
    const ExifLayoutIfd& ifd = found.Ifds[i];
    TemplateIfd& out = layout->ifds[i];
    out.written = ifd.Written;
    out.offset = ifd.Offset;
    out.size = ifd.Size;
    // An IFD that was not written gets no entries, though its offset and size are still copied.
    for (uint32_t e = 0; ifd.Written && e < ifd.EntryCount; ++e) {
      const ExifLayoutEntry& entry = ifd.Entries[e];
      out.entries.push_back({entry.Tag, entry.Type, entry.Count, entry.ValueOffset});
    }
  }
  return result;
}

}  // namespace molva::tool
