// bench_files.cpp - camera-like files for benchmarks (see bench_files.h).
#include "bench_files.h"

#include <cstdio>
#include <string>

#include "support/jpeg_builder.h"
#include "support/kmeta_builder.h"
#include "support/maker_note_builder.h"
#include "support/tiff_builder.h"

namespace molva::bench {
namespace {

using test::Bytes;
using test::JpegBuilder;
using test::TaggedBlock;
using test::TiffBuilder;

constexpr size_t kLargeScan = 1 << 20;  // from here on the frame is 2560 x 1920

std::string DateOf(uint32_t seed) {
  char text[32];
  std::snprintf(text, sizeof text, "20%02u:%02u:%02u %02u:%02u:%02u", 4 + seed % 20, 1 + seed % 12,
                1 + seed % 28, seed % 24, seed % 60, (seed * 7) % 60);
  return text;
}

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A 160 x 120 thumbnail with a few kilobytes of entropy-coded data, as
// cameras write it.
std::vector<uint8_t> Thumbnail(uint32_t seed) {
  return JpegBuilder()
      .Soi()
      .StandardDqt()
      .Sof0(120, 160)
      .StandardDht()
      .Sos()
      .ScanData(test::NoisyScanData(4000, seed))
      .Eoi()
      .Build();
}

// The maker note with its serial number and camera-information block,
// built for the offset from the TIFF header at which it lies.
Bytes MakerNote(uint32_t seed, uint32_t offset) {
  char serial[32];
  std::snprintf(serial, sizeof serial, "SN%014u", seed);
  return TaggedBlock::MakerNote()
      .Data(1, 7, Bytes().Str("0100"))
      .Long(3, seed)
      .Field(4, 3, 1, 0x00020000)
      .Data(5, 2, Bytes().Str(serial))
      .Long(0x1002, 1)
      .Nested(0x2001, TaggedBlock::CameraInfo()
                          .Long(2, 7)
                          .Data(4, 2, Bytes().Str("LENS 7.5-22.5mm").Zeros(5))
                          .Rational(10, 1000 + seed % 100, 3)
                          .Shorts(17, 3, 7))
      .Build(offset);
}

// Where the entries that point into the data must point; found by a first
// build (the layout does not depend on the values).
struct Places {
  uint32_t maker_note = 0;
  uint32_t interop = 0;
};

// The camera's Exif IFD with its interoperability IFD (entries in ascending
// tag order, as cameras write them), and the GPS IFD. A JPEG names its
// sound file; the camera's RGB TIFF files have none.
void AddExifIfds(TiffBuilder& t, const PictureSpec& picture, uint16_t width, uint16_t height, bool sound,
                 const Places& at) {
  const uint32_t s = picture.seed;
  t.Exif()
      .Rational(33434, 1, 30 + s % 970)
      .Rational(33437, 28 + s % 50, 10)
      .Short(34850, 2)
      .Shorts(34855, {static_cast<uint16_t>(100 + s % 700)})
      .Undefined(36864, Text("0220"))
      .Ascii(36867, DateOf(s))
      .Ascii(36868, DateOf(s))
      .Undefined(37121, {1, 2, 3, 0})
      .Rational(37122, 2, 1)
      .SRational(37377, 6 + static_cast<int32_t>(s % 4), 1)
      .Rational(37378, 3, 1)
      .SRational(37380, -static_cast<int32_t>(s % 3), 3)
      .Rational(37381, 3, 1)
      .Short(37383, 5)
      .Short(37384, 0)
      .Short(37385, static_cast<uint16_t>(s % 2 == 0 ? 16 : 25))
      .Rational(37386, 75 + s % 150, 10);
  if (picture.maker_note) t.Undefined(37500, MakerNote(s, at.maker_note).data());
  t.Undefined(37510, test::Bytes().Str(std::string("ASCII\0\0\0", 8)).Str("memo text").data())
      .Undefined(40960, Text("0100"))
      .Short(40961, 1)
      .Long(40962, width)
      .Long(40963, height);
  if (sound) t.Ascii(40964, "KIMG0001.WAV");
  t.RawEntry(40965, test::kTypeLong, 1, at.interop)
      .Undefined(41728, {3})
      .Undefined(41729, {1})
      .Short(41986, 0)
      .Short(41987, 0)
      .Short(41990, 0)
      .Short(41994, 0);
  t.Interop().Ascii(1, "R98").Undefined(2, Text("0100"));
  if (picture.gps) {
    t.Gps()
        .Entry(0, test::kTypeByte, 4, {2, 2, 0, 0})
        .Ascii(1, "N")
        .Rationals(2, {{35, 1}, {s % 60, 1}, {1234, 100}})
        .Ascii(3, "E")
        .Rationals(4, {{139, 1}, {(s * 3) % 60, 1}, {5678, 100}})
        .Byte(5, 0)
        .Rational(6, 12345 + s, 100)
        .Rationals(7, {{s % 24, 1}, {s % 60, 1}, {0, 1}})
        .Ascii(18, "WGS-84")
        .Ascii(29, DateOf(s).substr(0, 10));
  }
}

bool IsLarge(const PictureSpec& picture) { return picture.scan_bytes >= kLargeScan; }
uint16_t WidthOf(const PictureSpec& picture) { return IsLarge(picture) ? 2560 : 640; }
uint16_t HeightOf(const PictureSpec& picture) { return IsLarge(picture) ? 1920 : 480; }

TiffBuilder JpegHead(const PictureSpec& picture, const Places& at) {
  TiffBuilder t(picture.order);
  t.Ifd0()
      .Ascii(271, "KESTO      ")
      .Ascii(272, "QX-" + std::to_string(3 + picture.seed % 5))
      .Short(274, 1)
      .Rational(282, 72, 1)
      .Rational(283, 72, 1)
      .Short(296, 2)
      .Ascii(305, "Firmware 1.02")
      .Ascii(306, DateOf(picture.seed))
      .Short(531, 1)
      .Ascii(33432, "Copyright 2004 camera owner");
  AddExifIfds(t, picture, WidthOf(picture), HeightOf(picture), true, at);
  t.Ifd1()
      .Short(259, 6)
      .Rational(282, 72, 1)
      .Rational(283, 72, 1)
      .Short(296, 2)
      .JpegThumbnail(Thumbnail(picture.seed));
  return t;
}

// The MP index of a primary image and one dependent image, in the
// picture's byte order (attribute, size, offset, two entry numbers each).
std::vector<uint8_t> MpIndex(ByteOrder order, uint32_t primary_size, uint32_t second_size,
                             uint32_t second_offset) {
  const bool little = order == ByteOrder::kLittle;
  Bytes entries;
  entries.U32(little, 0x20030000).U32(little, primary_size).U32(little, 0).U16(little, 2).U16(little, 0);
  entries.U32(little, 0x00010001)
      .U32(little, second_size)
      .U32(little, second_offset)
      .U16(little, 0)
      .U16(little, 0);
  return TiffBuilder(order)
      .Ifd0()
      .Undefined(45056, Text("0100"))
      .Long(45057, 2)
      .Undefined(45058, entries.data())
      .Build();
}

std::string XmpPacket(uint32_t seed) {
  std::string packet =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
      "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
      "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
      "<xmp:CreatorTool>Camera Firmware 1.02</xmp:CreatorTool>\n"
      "<xmp:Rating>" +
      std::to_string(seed % 6) +
      "</xmp:Rating>\n"
      "</rdf:Description></rdf:RDF></x:xmpmeta>\n";
  packet += std::string(2048, ' ');  // the padding writers leave for edits in place
  packet += "\n<?xpacket end='w'?>";
  return packet;
}

// Builds once to find the places, then again with them.
template <class Make>
std::vector<uint8_t> BuildPlaced(const PictureSpec& picture, Make&& make) {
  const TiffBuilder first = make(Places{});
  Places at;
  if (picture.maker_note) at.maker_note = first.DataOffset(test::Ifd::kExif, 37500);
  at.interop = first.IfdOffset(test::Ifd::kInterop);
  return make(at).Build();
}

}  // namespace

std::vector<uint8_t> ExifTiff(const PictureSpec& picture) {
  return BuildPlaced(picture, [&](const Places& at) { return JpegHead(picture, at); });
}

std::vector<uint8_t> PictureJpeg(const PictureSpec& picture) {
  const std::vector<uint8_t> second = Thumbnail(picture.seed + 1);
  // Built twice when an MPF index must name the sizes and offsets of the
  // first build (the index has the same size either way).
  uint32_t primary_size = 0;
  uint32_t mpf_header = 0;
  std::vector<uint8_t> out;
  for (int pass = 0; pass < (picture.mpf ? 2 : 1); ++pass) {
    const bool little = picture.order == ByteOrder::kLittle;
    JpegBuilder j;
    j.Soi().App1(ExifTiff(picture));
    if (picture.xmp) j.Xmp(XmpPacket(picture.seed));
    if (picture.mpf) {
      mpf_header = static_cast<uint32_t>(j.size() + 8);  // marker, length, "MPF\0"
      const uint32_t second_offset = pass == 0 ? 0 : primary_size - mpf_header;
      j.Mpf(MpIndex(picture.order, primary_size, static_cast<uint32_t>(second.size()), second_offset));
    }
    if (picture.kmeta) {
      j.Raw(test::KMetaSegment(little).Directory(1).Words({7}).Relations({{1, 1}}).End().Build());
      j.Raw(
          test::KMetaSegment(little).Header(1, 0).Chunk(Bytes().Str("relation data of the camera")).Build());
    }
    j.StandardDqt().Sof0(HeightOf(picture), WidthOf(picture), 0x21).StandardDht().Sos();
    j.ScanData(test::NoisyScanData(picture.scan_bytes, picture.seed)).Eoi();
    primary_size = static_cast<uint32_t>(j.size());
    if (picture.mpf) j.Raw(second);
    out = j.Build();
  }
  return out;
}

std::vector<uint8_t> PictureTiff(ByteOrder order, uint32_t seed, size_t image_bytes) {
  constexpr uint32_t kWidth = 1280;
  constexpr uint32_t kRowsPerStrip = 16;
  constexpr uint32_t kStripBytes = kWidth * 3 * kRowsPerStrip;
  constexpr uint32_t kThumbnailBytes = 160 * 120 * 3;
  const auto strip_count = static_cast<uint32_t>(image_bytes / kStripBytes + 1);
  // The thumbnail's strip and the image's strips follow the IFDs' values
  // (as the builder's tail), so that StripOffsets and StripByteCounts keep
  // their places in tag order.
  std::vector<uint8_t> tail = test::NoisyScanData(kThumbnailBytes, seed);
  for (uint32_t i = 0; i < strip_count; ++i) {
    const std::vector<uint8_t> strip = test::NoisyScanData(kStripBytes, seed + 1 + i);
    tail.insert(tail.end(), strip.begin(), strip.end());
  }
  PictureSpec picture;
  picture.order = order;
  picture.seed = seed;
  uint32_t tail_at = 0;
  auto rgb = [](TiffBuilder& t, uint32_t width, uint32_t height) -> TiffBuilder& {
    return t.Long(256, width).Long(257, height).Shorts(258, {8, 8, 8}).Short(259, 1).Short(262, 2);
  };
  auto make = [&](const Places& at) {
    std::vector<uint32_t> offsets(strip_count);
    for (uint32_t i = 0; i < strip_count; ++i) offsets[i] = tail_at + kThumbnailBytes + i * kStripBytes;
    TiffBuilder t(order);
    rgb(t.Ifd0(), kWidth, strip_count * kRowsPerStrip)
        .Ascii(271, "KESTO      ")
        .Ascii(272, "QX-7")
        .Longs(273, offsets)
        .Short(274, 1)
        .Short(277, 3)
        .Long(278, kRowsPerStrip)
        .Longs(279, std::vector<uint32_t>(strip_count, kStripBytes))
        .Rational(282, 300, 1)
        .Rational(283, 300, 1)
        .Short(284, 1)
        .Short(296, 2)
        .Ascii(305, "Firmware 1.02")
        .Ascii(306, DateOf(seed))
        .Ascii(33432, "Copyright");
    AddExifIfds(t, picture, kWidth, static_cast<uint16_t>(strip_count * kRowsPerStrip), false, at);
    rgb(t.Ifd1(), 160, 120)
        .Long(273, tail_at)
        .Short(277, 3)
        .Long(278, 120)
        .Long(279, kThumbnailBytes)
        .Rational(282, 72, 1)
        .Rational(283, 72, 1)
        .Short(284, 1)
        .Short(296, 2);
    t.Tail(tail);
    return t;
  };
  tail_at = make(Places{}).Size() - static_cast<uint32_t>(tail.size());
  return BuildPlaced(picture, make);
}

}  // namespace molva::bench
