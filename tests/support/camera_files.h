// camera_files.h - whole camera files for tests that identify files or read
// their information: a JPEG or TIFF with the tag set of a chosen format
// type, built through JpegBuilder and TiffBuilder, with switches for the
// single deviations that the rule sets look at.
//
//   CameraJpeg jpeg;                      // a DCF JPEG with the full tag set
//   jpeg.thumbnail_height = 112;          // ... whose thumbnail is 160 x 112
//   std::vector<uint8_t> bytes = jpeg.Build();
//
//   CameraJpeg old = CameraJpeg::Format3();  // 640 x 480, make and model only
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/jpeg_builder.h"
#include "support/tiff_builder.h"

namespace molva::test {

struct CameraJpeg {
  ByteOrder order = kBig;
  // The frame.
  uint16_t width = 640;
  uint16_t height = 480;
  uint8_t sampling_y = 0x21;
  // The segments around the Exif APP1.
  bool app0_first = false;      // a JFIF APP0 between SOI and the APP1
  bool exif = true;             // the Exif APP1 at all
  bool standard_tables = true;  // else the AC luminance table differs by one symbol
  bool end_of_image = true;
  // IFD0.
  std::string make = "KESTO      ";  // written with its zero byte: 12 bytes
  std::string model = "QX-3";
  bool dcf_tags = true;  // YCbCrPositioning, resolutions, Orientation, Copyright; the Exif
                         // IFD's DCF tag set; the interoperability IFD; IFD1 and its thumbnail
  bool copyright = true;
  uint16_t orientation = 1;
  uint16_t resolution_unit = 2;
  uint32_t x_resolution = 72;
  // The Exif IFD.
  bool user_comment = true;
  bool related_sound_file = true;
  bool compressed_bits_per_pixel = true;
  std::string maker_note = "Ll2;Ld2:";                     // without "Md49"; empty: no MakerNote
  std::string date_time_original = "2004:03:07 09:05:02";  // empty: no DateTimeOriginal
  std::string interop_index = "R98";
  // IFD1.
  bool thumbnail = true;
  uint16_t thumbnail_width = 160;
  uint16_t thumbnail_height = 120;
  // More entries, added last (TiffBuilder selects IFD0 first).
  std::function<void(TiffBuilder&)> extra;
  // Bytes of entropy-coded data (the file's size class follows from it).
  size_t scan_bytes = 64;
  // A whole JPEG stream (JpegOfDib) whose segments behind SOI (tables,
  // frame, scan, EOI) replace the built ones; width and height then only go
  // into the Exif IFD (set them to the stream's).
  std::vector<uint8_t> stream;

  // The Exif TIFF data and the whole JPEG.
  std::vector<uint8_t> Tiff() const;
  std::vector<uint8_t> Build() const;

  // The earliest format: 640 x 480, standard tables, the maker's Make and
  // Model, no DCF tags.
  static CameraJpeg Format3();
  // A format-4 JPEG: the fixed tag set with "Md49" in the maker note, but no
  // DCF interoperability IFD or thumbnail.
  static CameraJpeg Format4();
};

enum class CameraTiffKind { kYcc, kRgb, kBilevel };

struct CameraTiff {
  ByteOrder order = kLittle;
  CameraTiffKind kind = CameraTiffKind::kYcc;
  bool exif = true;  // an Exif IFD (with ExifVersion, FlashpixVersion, ColorSpace, MakerNote, ...)
  std::string maker_note = "Ll2;Ld2;Md4920:";
  std::string date_time = "2001:02:03 04:05:06";  // IFD0 DateTime
  std::string date_time_original;                 // empty: none
  // IFD0's image in this many strips of one row each (the image that many
  // rows high); 1: one strip of 8 rows.
  uint32_t strips = 1;
  // The picture: width x height (height 0: as strips says) and its samples
  // (4:2:2 units, chunky or planar RGB as planar says, or for kBilevel the
  // T.6 data of one strip, EncodeT6). With samples, the rows are cut into
  // the strips, ceil(height / strips) rows a strip (for planar RGB that
  // many strips a plane). Without samples, flat 0x80 (0x00 for kBilevel).
  uint32_t width = 16;
  uint32_t height = 0;
  uint16_t planar = 1;
  std::vector<uint8_t> samples;
  std::function<void(TiffBuilder&)> extra;

  std::vector<uint8_t> Build() const;
};

}  // namespace molva::test
