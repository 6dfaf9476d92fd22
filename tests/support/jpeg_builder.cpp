// jpeg_builder.cpp - JPEG streams for test fixtures (see jpeg_builder.h).
#include "jpeg_builder.h"

#include <stdexcept>

namespace molva::test {
namespace {

// The position in natural (row) order of the k-th coefficient in zig-zag
// order.
constexpr uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Tables K.1 and K.2 in natural order.
constexpr uint8_t kLuminanceNatural[64] = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};
// This table and kLuminanceNatural stay in row order so they can be checked against the standard.
// Everything that is written to a stream goes through ToZigZag first.
constexpr uint8_t kChrominanceNatural[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                             24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                             99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                             99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Reorders a row-order table for a DQT segment by reading natural at kZigZag[k] for each output
// position k. For the luminance table, out[2] takes natural[8], which is 12, the first entry of
// the second row. The array reference parameter makes the compiler reject a table that does not
// have 64 entries.
std::array<uint8_t, 64> ToZigZag(const uint8_t (&natural)[64]) {
  std::array<uint8_t, 64> out{};
  for (size_t k = 0; k < 64; ++k) out[k] = natural[kZigZag[k]];
  return out;
}

// Gives 0, 1, ... count - 1. Range(12) gives the DC symbols 0 to 11, which both DC tables list in
// plain ascending order.
std::vector<uint8_t> Range(uint8_t count) {
  std::vector<uint8_t> out;
  for (uint8_t i = 0; i < count; ++i) out.push_back(i);
  return out;
}

// Writes bits most significant first; pads the last byte with 1 bits and
// stuffs a zero byte behind every 0xFF.
class BitWriter {
 public:
  // Appends the low count bits of bits, highest of them first, so Put(0b1010, 4) writes 1, 0, 1,
  // 0. Leading zeros of a code survive only because count is given separately from the value.
  void Put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      current_ = static_cast<uint8_t>((current_ << 1) | ((bits >> i) & 1u));
      if (++filled_ == 8) Flush();
    }
  }
  // Completes a partly filled byte with 1 bits; with nothing pending it adds no byte. Padding goes
  // through Put, so a last byte that becomes 0xFF is stuffed too. The output is moved out, so call
  // this once, as the last step.
  std::vector<uint8_t> Finish() {
    while (filled_ != 0) Put(1, 1);
    return std::move(out_);
  }

 private:
  // The zero byte keeps a decoder from taking a 0xFF in the coded data for the start of a marker.
  void Flush() {
    out_.push_back(current_);
    if (current_ == 0xFF) out_.push_back(0x00);
    current_ = 0;
    filled_ = 0;
  }
  std::vector<uint8_t> out_;
  uint8_t current_ = 0;
  int filled_ = 0;
};

}  // namespace

// kZigZag and the row-order tables are constexpr, so they are ready when this initialiser runs. A
// static object in another source file has no such guarantee about the tables defined from here on
// and should not read them in its own initialiser.
const std::array<uint8_t, 64> kStandardLuminanceQuant = ToZigZag(kLuminanceNatural);
const std::array<uint8_t, 64> kStandardChrominanceQuant = ToZigZag(kChrominanceNatural);

// The counts give the number of codes of length 1 to 16, and their sum must equal the number of
// symbols: 1 + 5 + 6 * 1 = 12. Symbol 0 gets the only 2-bit code, 00, which GrayScan writes.
const HuffmanTable kStandardDcLuminance = {0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, Range(12)};
const HuffmanTable kStandardDcChrominance = {
    0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, Range(12)};
// The counts add up to 162: 37 codes of up to 15 bits and 0x7D = 125 of 16 bits. Codes are
// assigned in symbol order: 00 and 01 go to 0x01 and 0x02, 100 to 0x03, and 1010 to 0x00, the end
// of block. GrayScan hard-codes that 1010, so a change of order here must be matched there.
const HuffmanTable kStandardAcLuminance = {
    0x10,
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22,
     0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33,
     0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34,
     0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55,
     0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76,
     0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96,
     0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5,
     0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4,
     0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1,
     0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA}};
// Here too the counts add up to 162 (43 + 0x77). The end-of-block symbol 0x00 comes first and so
// gets the code 00, unlike in the luminance table.
const HuffmanTable kStandardAcChrominance = {
    0x11,
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13,
     0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0, 0x15, 0x62,
     0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26, 0x27, 0x28, 0x29,
     0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54,
     0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75,
     0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94,
     0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3,
     0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2,
     0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA,
     0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA}};

std::vector<uint8_t> HuffmanTable::Bytes() const {
  std::vector<uint8_t> out(counts.begin(), counts.end());
  out.insert(out.end(), symbols.begin(), symbols.end());
  return out;
}

JpegBuilder& JpegBuilder::Marker(uint16_t marker) {
  bytes_.push_back(static_cast<uint8_t>(marker >> 8));
  bytes_.push_back(static_cast<uint8_t>(marker));
  return *this;
}

// The length field counts its own two bytes but not the marker, so the largest payload is 0xFFFD
// bytes, which gives the length 0xFFFF. The check comes before the cast, which would otherwise
// wrap.
JpegBuilder& JpegBuilder::Segment(uint16_t marker, const std::vector<uint8_t>& payload) {
  if (payload.size() > 0xFFFD) throw std::logic_error("JpegBuilder: payload too large for a segment");
  return SegmentWithLength(marker, static_cast<uint16_t>(payload.size() + 2), payload);
}

// The length is written without any comparison with payload, and the whole payload follows it.
JpegBuilder& JpegBuilder::SegmentWithLength(uint16_t marker, uint16_t length,
                                            const std::vector<uint8_t>& payload) {
  Marker(marker);
  bytes_.push_back(static_cast<uint8_t>(length >> 8));
  bytes_.push_back(static_cast<uint8_t>(length));
  return Raw(payload);
}

// The number is added to the APP0 marker without a range check: 5 gives 0xFFE5, while a value
// above 15 would leave the APPn range.
JpegBuilder& JpegBuilder::App(int n, const std::vector<uint8_t>& payload) {
  return Segment(static_cast<uint16_t>(kMarkerApp0 + n), payload);
}

// The six identifier bytes count towards the segment limit, which leaves 65527 bytes for tiff;
// Segment throws beyond that.
JpegBuilder& JpegBuilder::App1(const std::vector<uint8_t>& tiff) {
  std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  return App(1, payload);
}

JpegBuilder& JpegBuilder::Xmp(const std::string& packet) {
  // sizeof counts the terminating zero of the array, so the identifier takes 29 bytes. Using
  // strlen here would drop the separator before the packet.
  std::vector<uint8_t> payload(kXmpNamespace, kXmpNamespace + sizeof kXmpNamespace);  // with its zero
  payload.insert(payload.end(), packet.begin(), packet.end());
  return App(1, payload);
}

JpegBuilder& JpegBuilder::KMeta(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> payload = {'K', 'M', 'E', 'T', 'A', 0};
  payload.insert(payload.end(), body.begin(), body.end());
  return App(5, payload);
}

JpegBuilder& JpegBuilder::Mpf(const std::vector<uint8_t>& tiff) {
  std::vector<uint8_t> payload = {'M', 'P', 'F', 0};
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  return App(2, payload);
}

// Values are written one byte each and as they stand, so they must be in zig-zag order already,
// and an id with a non-zero precision nibble does not widen them. Each table takes 65 bytes; the
// two standard ones give a payload of 130 and a length field of 132.
JpegBuilder& JpegBuilder::Dqt(const std::vector<QuantTable>& tables) {
  std::vector<uint8_t> payload;
  for (const QuantTable& t : tables) {
    payload.push_back(t.id);
    payload.insert(payload.end(), t.values.begin(), t.values.end());
  }
  return Segment(kMarkerDqt, payload);
}

JpegBuilder& JpegBuilder::StandardDqt() {
  return Dqt({{0, kStandardLuminanceQuant}, {1, kStandardChrominanceQuant}});
}

// Each table takes 17 bytes plus its symbols. The four standard tables give 4 * 17 + 2 * 12 + 2 *
// 162 = 416 payload bytes.
JpegBuilder& JpegBuilder::Dht(const std::vector<HuffmanTable>& tables) {
  std::vector<uint8_t> payload;
  for (const HuffmanTable& t : tables) {
    payload.push_back(t.class_id);
    std::vector<uint8_t> bytes = t.Bytes();
    payload.insert(payload.end(), bytes.begin(), bytes.end());
  }
  return Segment(kMarkerDht, payload);
}

JpegBuilder& JpegBuilder::StandardDht() {
  return Dht({kStandardDcLuminance, kStandardAcLuminance, kStandardDcChrominance, kStandardAcChrominance});
}

// Height comes before width, as in the segment itself. The sampling bytes hold the horizontal
// factor in the high nibble and the vertical one in the low nibble, and GrayScan must get the same
// sampling_y for its block count to fit.
JpegBuilder& JpegBuilder::Sof0(uint16_t height, uint16_t width, uint8_t sampling_y, uint8_t sampling_cb,
                               uint8_t sampling_cr) {
  return Segment(kMarkerSof0, {8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                               static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 3,  //
                               1, sampling_y, 0,                                                  //
                               2, sampling_cb, 1,                                                 //
                               3, sampling_cr, 1});
}

JpegBuilder& JpegBuilder::Sos() { return Segment(kMarkerSos, {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}); }

// Nothing is stuffed or padded here, so the caller supplies the bytes as they should stand in the
// stream.
JpegBuilder& JpegBuilder::ScanData(const std::vector<uint8_t>& bytes) { return Raw(bytes); }

JpegBuilder& JpegBuilder::GrayScan(uint16_t height, uint16_t width, uint8_t sampling_y) {
  int h = sampling_y >> 4;
  int v = sampling_y & 0x0F;
  if (h < 1 || h > 2 || v < 1 || v > 2) throw std::logic_error("JpegBuilder::GrayScan: sampling");
  // Whole MCUs, rounded up in each direction: with 2x2 sampling an MCU covers 16x16 pixels, so a
  // width of 17 gives (17 + 15) / 16 = 2 columns. A width or height of 0 gives no MCU and no scan
  // bytes.
  size_t mcus = ((width + 8u * h - 1) / (8u * h)) * ((height + 8u * v - 1) / (8u * v));
  BitWriter bits;
  for (size_t m = 0; m < mcus; ++m) {
    // An MCU holds h * v luminance blocks, then one Cb and one Cr block. At 2x2 that is 4 * 6 + 2
    // * 4 = 32 bits, so a 16x16 image gives the bytes 28 A2 8A 00.
    for (int y = 0; y < h * v; ++y) {
      bits.Put(0b00, 2);    // luminance DC: difference 0
      bits.Put(0b1010, 4);  // luminance AC: end of block
    }
    for (int c = 0; c < 2; ++c) {
      bits.Put(0b00, 2);  // chrominance DC: difference 0
      bits.Put(0b00, 2);  // chrominance AC: end of block
    }
  }
  return Raw(bits.Finish());
}

// Must not be given the vector that Build() of the same builder refers to, since insert may not
// read from its own container.
JpegBuilder& JpegBuilder::Raw(const std::vector<uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

// Takes width first, while Sof0 and GrayScan take height first. Build() returns a reference into
// the temporary builder; returning by value copies the bytes before that builder is destroyed.
std::vector<uint8_t> MinimalJpeg(uint16_t width, uint16_t height) {
  return JpegBuilder()
      .Soi()
      .StandardDqt()
      .Sof0(height, width)
      .StandardDht()
      .Sos()
      .GrayScan(height, width)
      .Eoi()
      .Build();
}

std::vector<uint8_t> NoisyScanData(size_t size, uint32_t seed) {
  std::vector<uint8_t> out;
  out.reserve(size);
  // Zero is a fixed point of xorshift and would yield only zero bytes, so seed 0 gives the same
  // data as seed 1.
  uint32_t state = seed != 0 ? seed : 1;
  while (out.size() < size) {
    state ^= state << 13;  // xorshift32
    state ^= state >> 17;
    state ^= state << 5;
    auto byte = static_cast<uint8_t>(state);
    out.push_back(byte);
    // This can take the output one byte past size when the 0xFF was the last byte that fitted.
    if (byte == 0xFF) out.push_back(0x00);
  }
  out.resize(size);
  // If the cut removed the stuffed zero, the data would end in a bare 0xFF, which could form a
  // marker with whatever follows. The test for empty covers size 0.
  if (!out.empty() && out.back() == 0xFF) out.back() = 0x00;
  return out;
}

}  // namespace molva::test
