// camera_files.cpp - whole camera files for tests (see camera_files.h).
#include "support/camera_files.h"

#include <algorithm>

namespace molva::test {
namespace {

// Copies the bytes of s as they are, inner zeros included, and adds no terminator. A literal that
// holds zeros needs its length given, since its plain conversion to std::string stops at the first
// one.
std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

// The builder is stateful: Ifd0(), Exif(), Interop() and Ifd1() select the directory that the
// following entries go into, so moving a line past one of these calls moves its tag to another
// directory.
std::vector<uint8_t> CameraJpeg::Tiff() const {
  TiffBuilder t(order);
  t.Ifd0().Ascii(271, make).Ascii(272, model);
  if (dcf_tags) {
    t.Short(274, orientation)
        .Rational(282, x_resolution, 1)
        .Rational(283, x_resolution, 1)
        .Short(296, resolution_unit)
        .Short(531, 1);
    if (copyright) t.Ascii(33432, "Copyright 2004 camera owner");
  }
  t.Exif().Undefined(36864, Text("0220"));
  if (dcf_tags) {
    t.Undefined(40960, Text("0100"))
        .Short(40961, 1)
        .Undefined(37121, {1, 2, 3, 0})
        .Long(40962, width)
        .Long(40963, height)
        .Ascii(36868, "2004:03:07 09:05:02");
    if (compressed_bits_per_pixel) t.Rational(37122, 2, 1);
  }
  if (!date_time_original.empty()) t.Ascii(36867, date_time_original);
  if (!maker_note.empty()) t.Undefined(37500, Text(maker_note));
  if (user_comment) {
    // The character code field is 8 bytes, so the three zeros after "ASCII" have to be kept.
    std::vector<uint8_t> comment = Text(std::string("ASCII\0\0\0", 8));
    for (char c : std::string("memo text")) comment.push_back(static_cast<uint8_t>(c));
    t.Undefined(37510, comment);
  }
  if (related_sound_file) t.Ascii(40964, "KIMG0001.WAV");  // 13 bytes with its zero
  // The thumbnail depends on dcf_tags too: with dcf_tags off, the thumbnail switch has no effect.
  if (dcf_tags) {
    t.Interop().Ascii(1, interop_index).Undefined(2, Text("0100"));
    if (thumbnail) {
      t.Ifd1()
          .Short(259, 6)
          .Rational(282, 72, 1)
          .Rational(283, 72, 1)
          .Short(296, 2)
          .JpegThumbnail(MinimalJpeg(thumbnail_width, thumbnail_height));
    }
  }
  // Whichever directory was selected last, extra starts in IFD0.
  t.Ifd0();
  if (extra) extra(t);
  return t.Build();
}

std::vector<uint8_t> CameraJpeg::Build() const {
  JpegBuilder j;
  j.Soi();
  if (app0_first) j.App(0, Text(std::string("JFIF\0\x01\x02\x00\x00\x01\x00\x01\x00\x00", 14)));
  if (exif) j.App1(Tiff());
  if (!stream.empty()) {
    // SOI is already written, so the stream's own two SOI bytes are skipped; a stream that is not
    // empty must have at least those two. The early return leaves sampling_y, standard_tables,
    // scan_bytes and end_of_image without effect.
    j.Raw(std::vector<uint8_t>(stream.begin() + 2, stream.end()));
    return j.Build();
  }
  j.StandardDqt().Sof0(height, width, sampling_y);
  if (standard_tables) {
    j.StandardDht();
  } else {
    // Swapping two symbols in a copy keeps the table's size and set of symbols, so only a
    // comparison of the contents tells it from the standard one.
    HuffmanTable changed = kStandardAcLuminance;
    std::swap(changed.symbols[0], changed.symbols[1]);
    j.Dht({kStandardDcLuminance, kStandardDcChrominance, changed, kStandardAcChrominance});
  }
  // The filler 0x55 contains no 0xFF, so it cannot be taken for a marker.
  j.Sos().ScanData(std::vector<uint8_t>(scan_bytes, 0x55));
  if (end_of_image) j.Eoi();
  return j.Build();
}

CameraJpeg CameraJpeg::Format3() {
  CameraJpeg j;
  // Tiff() tests the fields below apart from dcf_tags, so each has to be switched off as well.
  j.dcf_tags = false;
  j.user_comment = false;
  j.related_sound_file = false;
  j.maker_note.clear();
  j.date_time_original.clear();
  return j;
}

CameraJpeg CameraJpeg::Format4() {
  CameraJpeg j;
  j.width = 1280;
  j.height = 960;
  j.maker_note = "Ll2;Ld2;Md4920:";
  // Turning dcf_tags off drops the interoperability IFD and IFD1 but also the ordinary tags, and
  // this puts a fixed set of those back. The sizes are literals: changing width or height on the
  // result alters the frame but not these entries, and assigning another extra loses them all.
  j.extra = [](TiffBuilder& t) {
    t.Short(274, 1).Rational(282, 72, 1).Rational(283, 72, 1).Short(296, 2).Short(531, 1);
    t.Exif()
        .Undefined(40960, {'0', '1', '0', '0'})
        .Short(40961, 1)
        .Undefined(37121, {1, 2, 3, 0})
        .Rational(37122, 2, 1)
        .Long(40962, 1280)
        .Long(40963, 960);
  };
  j.dcf_tags = false;
  return j;
}

std::vector<uint8_t> CameraTiff::Build() const {
  TiffBuilder t(order);
  const uint32_t rows = height != 0 ? height : strips > 1 ? strips : 8;
  // With samples the division rounds up: 10 rows in 4 strips gives 3 a strip, cut as 3, 3, 3 and
  // 1. Rounding can also yield fewer strips than asked: 5 rows in 4 gives 2 a strip, so 3 strips.
  // strips is the divisor here and must not be 0.
  const uint32_t rows_per_strip = samples.empty() ? (strips > 1 ? 1 : rows) : (rows + strips - 1) / strips;
  // The image rows (of row_bytes each) of a plane, cut into strips.
  auto cut = [&](const std::vector<uint8_t>& plane, size_t row_bytes,
                 std::vector<std::vector<uint8_t>>* out) {
    for (uint32_t y = 0; y < rows; y += rows_per_strip) {
      // Both ends are clamped to the plane, so samples shorter than the picture give short or
      // empty strips instead of a read past the end.
      const size_t from = std::min(plane.size(), y * row_bytes);
      const size_t to = std::min(plane.size(), std::min<size_t>(rows, y + rows_per_strip) * row_bytes);
      out->emplace_back(plane.begin() + from, plane.begin() + to);
    }
  };
  auto image = [&](size_t row_bytes, uint8_t fill) {
    std::vector<std::vector<uint8_t>> out;
    if (samples.empty()) {
      cut(std::vector<uint8_t>(row_bytes * rows, fill), row_bytes, &out);
    } else if (planar == 2) {
      const size_t plane = samples.size() / 3;
      for (size_t c = 0; c < 3; ++c) {
        cut(std::vector<uint8_t>(samples.begin() + c * plane, samples.begin() + (c + 1) * plane),
            row_bytes / 3, &out);
      }
    } else {
      cut(samples, row_bytes, &out);
    }
    return out;
  };
  t.Ifd0().Long(256, width).Long(257, rows);
  switch (kind) {
    case CameraTiffKind::kYcc:
      t.Shorts(258, {8, 8, 8}).Short(259, 1).Short(262, 6).Short(277, 3).Shorts(530, {2, 1}).Short(531, 1);
      // Two pixels share a 4-byte unit and an odd width is rounded up: 16 pixels take 32 bytes a
      // row, 17 take 36.
      t.Short(284, 1).Strips(image((width + 1) / 2 * 4, 0x80));
      break;
    case CameraTiffKind::kRgb:
      t.Shorts(258, {8, 8, 8}).Short(259, 1).Short(262, 2).Short(277, 3).Short(284, planar);
      t.Strips(image(width * 3, 0x80));
      break;
    case CameraTiffKind::kBilevel:
      t.Short(258, 1).Short(259, 4).Short(262, 0).Short(277, 1);
      if (samples.empty()) {
        t.Strips(image((width + 7) / 8, 0x00));
      } else {
        // Compressed data has no fixed row length to cut at, so it goes in whole as one strip, and
        // RowsPerStrip below then covers all rows.
        t.Strips({samples});
      }
      break;
  }
  t.Long(278, kind == CameraTiffKind::kBilevel && !samples.empty() ? rows : rows_per_strip)
      .Rational(282, 200, 1)
      .Rational(283, 200, 1)
      .Short(296, 2);
  t.Ascii(271, "KESTO      ")
      .Ascii(272, "QX-7")
      .Short(274, 1)
      .Ascii(306, date_time)
      .Ascii(33432, "Copyright");
  if (exif && kind != CameraTiffKind::kBilevel) {
    t.Exif().Undefined(36864, {'0', '2', '2', '0'}).Undefined(40960, {'0', '1', '0', '0'}).Short(40961, 1);
    if (!maker_note.empty()) t.Undefined(37500, std::vector<uint8_t>(maker_note.begin(), maker_note.end()));
    if (!date_time_original.empty()) t.Ascii(36867, date_time_original);
    if (kind == CameraTiffKind::kRgb) {
      t.Ascii(36867, "2004:03:07 09:05:02").Ascii(36868, "2004:03:07 09:05:02");
    } else {
      t.Undefined(37510, {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'm'}).Ascii(40964, "KIMG0001.WAV");
    }
  }
  if (kind == CameraTiffKind::kRgb) {
    // A second image of 8 x 4 pixels, whose single strip holds 8 * 4 * 3 = 96 bytes; it does not
    // depend on the exif switch.
    t.Ifd1().Long(256, 8).Long(257, 4).Shorts(258, {8, 8, 8}).Short(259, 1).Short(262, 2).Short(277, 3);
    t.Short(284, 1).Rational(282, 72, 1).Rational(283, 72, 1).Short(296, 2).Long(278, 4);
    t.Strips({std::vector<uint8_t>(8 * 4 * 3, 0x40)});
  }
  t.Ifd0();
  if (extra) extra(t);
  return t.Build();
}

}  // namespace molva::test
