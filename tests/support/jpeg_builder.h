// jpeg_builder.h - builds JPEG streams for test fixtures, segment by
// segment, so that a test shows the segments that matter:
//
//   std::vector<uint8_t> jpeg = JpegBuilder()
//       .Soi()
//       .App1(TiffBuilder(kLittle).Ifd0().Short(274, 6).Build())
//       .StandardDqt().Sof0(16, 16).StandardDht().Sos()
//       .GrayScan(16, 16)
//       .Eoi()
//       .Build();
//
// Every segment gets a correct big-endian length field unless a test asks
// for another one (SegmentWithLength). The standard tables are those of
// ITU-T T.81 Annex K; with them, Sof0 (sampling 0x22, 0x11, 0x11), Sos and
// GrayScan give a stream that a JPEG decoder decodes to a flat grey image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace molva::test {

// JPEG markers.
inline constexpr uint16_t kMarkerSoi = 0xFFD8;
inline constexpr uint16_t kMarkerEoi = 0xFFD9;
inline constexpr uint16_t kMarkerSof0 = 0xFFC0;
inline constexpr uint16_t kMarkerDht = 0xFFC4;
inline constexpr uint16_t kMarkerSos = 0xFFDA;
inline constexpr uint16_t kMarkerDqt = 0xFFDB;
inline constexpr uint16_t kMarkerDri = 0xFFDD;
inline constexpr uint16_t kMarkerApp0 = 0xFFE0;
inline constexpr uint16_t kMarkerCom = 0xFFFE;

// A quantisation table: identifier (precision in the high nibble) and 64
// entries in the zig-zag order of a DQT segment.
struct QuantTable {
  uint8_t id;
  std::array<uint8_t, 64> values;
};

// A Huffman table: class (0 DC, 1 AC) in the high nibble and identifier in
// the low nibble, 16 code-length counts and the symbols.
struct HuffmanTable {
  uint8_t class_id;
  std::array<uint8_t, 16> counts;
  std::vector<uint8_t> symbols;

  // The bytes of the table as they stand in a DHT segment, without the
  // class byte: counts, then symbols.
  std::vector<uint8_t> Bytes() const;
};

// ITU-T T.81 Annex K, tables K.1 and K.2, in zig-zag order.
extern const std::array<uint8_t, 64> kStandardLuminanceQuant;
extern const std::array<uint8_t, 64> kStandardChrominanceQuant;
// Annex K.3: DC luminance (class 0x00), DC chrominance (0x01), AC
// luminance (0x10), AC chrominance (0x11).
extern const HuffmanTable kStandardDcLuminance;
extern const HuffmanTable kStandardDcChrominance;
extern const HuffmanTable kStandardAcLuminance;
extern const HuffmanTable kStandardAcChrominance;

// The XMP packet identifier of an XMP APP1 segment (with its zero byte).
inline constexpr char kXmpNamespace[] = "http://ns.adobe.com/xap/1.0/";

class JpegBuilder {
 public:
  JpegBuilder& Soi() { return Marker(kMarkerSoi); }
  JpegBuilder& Eoi() { return Marker(kMarkerEoi); }
  // Two marker bytes, no length.
  JpegBuilder& Marker(uint16_t marker);
  // A marker segment with a correct length field (payload size + 2).
  JpegBuilder& Segment(uint16_t marker, const std::vector<uint8_t>& payload);
  // A marker segment whose length field says length, whatever follows.
  JpegBuilder& SegmentWithLength(uint16_t marker, uint16_t length, const std::vector<uint8_t>& payload);
  // APPn (n = 0 to 15) with any payload.
  JpegBuilder& App(int n, const std::vector<uint8_t>& payload);
  // An Exif APP1: "Exif", two zero bytes, then the TIFF data.
  JpegBuilder& App1(const std::vector<uint8_t>& tiff);
  // An XMP APP1: the namespace identifier, its zero byte, then the packet.
  JpegBuilder& Xmp(const std::string& packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
  // An APP5 "KMETA", a zero byte, then body (from the 10-byte header on).
  JpegBuilder& KMeta(const std::vector<uint8_t>& body);
  // An MPF APP2: "MPF", a zero byte, then the TIFF data of the MP index.
  JpegBuilder& Mpf(const std::vector<uint8_t>& tiff);
  // One DQT segment with the given tables.
  JpegBuilder& Dqt(const std::vector<QuantTable>& tables);
  // One DQT segment with tables 0 (luminance) and 1 (chrominance) of Annex K.
  JpegBuilder& StandardDqt();
  // One DHT segment with the given tables.
  JpegBuilder& Dht(const std::vector<HuffmanTable>& tables);
  // One DHT segment with the four tables of Annex K.
  JpegBuilder& StandardDht();
  // A baseline frame of three components (identifiers 1, 2, 3; quantisation
  // tables 0, 1, 1) with 8-bit precision.
  JpegBuilder& Sof0(uint16_t height, uint16_t width, uint8_t sampling_y = 0x22, uint8_t sampling_cb = 0x11,
                    uint8_t sampling_cr = 0x11);
  // The scan header of the three components (DC/AC tables 0/0, 1/1, 1/1),
  // full spectral range: a payload of 10 bytes.
  JpegBuilder& Sos();
  // Entropy-coded bytes as given.
  JpegBuilder& ScanData(const std::vector<uint8_t>& bytes);
  // The entropy-coded data of a flat grey image of that size, for the
  // standard Huffman tables and the Sof0 sampling given (0x11, 0x21 or
  // 0x22 for Y; 0x11 for Cb and Cr): every block has DC difference 0 and
  // an immediate end of block.
  JpegBuilder& GrayScan(uint16_t height, uint16_t width, uint8_t sampling_y = 0x22);
  JpegBuilder& Raw(const std::vector<uint8_t>& bytes);

  // The bytes written so far (the offset of the next one).
  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& Build() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A complete small baseline JPEG, decodable to flat grey: SOI, DQT, SOF0,
// DHT, SOS, scan data, EOI.
std::vector<uint8_t> MinimalJpeg(uint16_t width = 16, uint16_t height = 16);

// size bytes of pseudo-random entropy-coded data (from seed) in which every
// 0xFF is followed by a stuffed 0x00 and no marker appears: for scans with
// a large entropy-coded part.
std::vector<uint8_t> NoisyScanData(size_t size, uint32_t seed = 1);

}  // namespace molva::test
