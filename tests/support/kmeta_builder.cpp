// kmeta_builder.cpp - fixture builders for APP5 segments (see kmeta_builder.h).
#include "support/kmeta_builder.h"

#include <stdexcept>

namespace molva::test {

// Only stores the values; Build writes them, so this may be called before or after the body calls,
// and the last call wins.
KMetaSegment& KMetaSegment::Header(uint16_t segment_number, uint16_t next_segment, uint16_t data_offset,
                                   uint16_t version) {
  segment_number_ = segment_number;
  next_segment_ = next_segment;
  data_offset_ = data_offset;
  version_ = version;
  return *this;
}

// Replaces just the two order bytes that Build writes. Every other number still follows little_,
// so the mark can be made to disagree with the data.
KMetaSegment& KMetaSegment::OrderWord(uint16_t word) {
  has_order_word_ = true;
  order_word_ = word;
  return *this;
}

// The name is zero-padded to a fixed 8 bytes: "S-JIS" takes three zeros. A longer name throws
// before anything is appended.
KMetaSegment& KMetaSegment::Directory(uint16_t count, const std::string& charset) {
  if (charset.size() > 8) throw std::invalid_argument("character-set name longer than 8 bytes");
  body_.U16(little_, count).Str(charset).Zeros(8 - charset.size());
  return *this;
}

// The length counts its own two bytes but not the tag: 4 data bytes give 6.
KMetaSegment& KMetaSegment::Entry(uint16_t tag, const Bytes& data) {
  return EntryWithLength(tag, static_cast<uint16_t>(data.size() + 2), data);
}

KMetaSegment& KMetaSegment::EntryWithLength(uint16_t tag, uint16_t length, const Bytes& data) {
  body_.U16(little_, tag).U16(little_, length).Append(data);
  return *this;
}

KMetaSegment& KMetaSegment::Words(const std::vector<uint16_t>& words) {
  Bytes data;
  for (uint16_t w : words) data.U16(little_, w);
  return Entry(3, data);
}

// Each pair takes 4 bytes, so {1, 2}, {3, 0} makes 8 data bytes and an entry length of 10.
KMetaSegment& KMetaSegment::Relations(const std::vector<std::pair<uint16_t, uint16_t>>& relations) {
  Bytes data;
  for (const auto& [first, chunks] : relations) data.U16(little_, first).U16(little_, chunks);
  return Entry(16, data);
}

KMetaSegment& KMetaSegment::End() {
  body_.U16(little_, 0);
  return *this;
}

KMetaSegment& KMetaSegment::ChunkLength(uint32_t length) {
  body_.U32(little_, length);
  return *this;
}

KMetaSegment& KMetaSegment::Raw(const Bytes& bytes) {
  body_.Append(bytes);
  return *this;
}

Bytes KMetaSegment::Build() const {
  Bytes header;
  // Both default marks are two equal bytes, "II" or "MM".
  header.U16BE(has_order_word_ ? order_word_ : (little_ ? 0x4949 : 0x4D4D));
  header.U16(little_, version_)
      .U16(little_, segment_number_)
      .U16(little_, next_segment_)
      .U16(little_, data_offset_);
  // The body starts at the data offset (the gap, if any, is zero).
  if (data_offset_ > header.size()) header.Zeros(data_offset_ - header.size());
  // Counts the length field (2) and "KMETA" with its zero (6), but not the marker: a 10-byte
  // header with an empty body gives 18.
  const size_t length = 2 + 6 + header.size() + body_.size();
  if (length > 0xFFFF) throw std::invalid_argument("KMETA segment longer than 65535 bytes");
  Bytes b;
  b.U16BE(0xFFE5).U16BE(static_cast<uint16_t>(length)).Str("KMETA").U8(0).Append(header).Append(body_);
  return b;
}

Bytes FreeItem(bool little, const std::string& id, const Bytes& data) {
  Bytes b;
  b.Str(id).U32(little, static_cast<uint32_t>(data.size())).Append(data);
  // The pad byte is not in the stored size: 3 data bytes store 3 and occupy 4.
  if (data.size() % 2 != 0) b.U8(0);
  return b;
}

Bytes App5Segment(const std::string& identifier, const Bytes& body) {
  Bytes b;
  b.U16BE(0xFFE5)
      .U16BE(static_cast<uint16_t>(2 + identifier.size() + body.size()))
      .Str(identifier)
      .Append(body);
  return b;
}

// The explicit 6 keeps the zero byte, where a plain C string would end.
Bytes KInfoSegment(const Bytes& items) { return App5Segment(std::string("KINFO\0", 6), items); }

// Returned unbuilt, so a caller can still set the header or append more.
KMetaSegment FullFirstSegment(bool little) {
  KMetaSegment s(little);
  s.Directory(2, "S-JIS")
      .Entry(1, Bytes().Cstr("A").Cstr("BC"))
      .Entry(2, Bytes().Str("text"))
      .Words({0x1234, 0x5678})
      .Relations({{1, 2}, {3, 0}})
      .Entry(18, Bytes().Str("long text"))
      .End();
  return s;
}

Bytes TiffLeadingSegment() {
  return Bytes{0xFF, 0xE5, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x00};
}

}  // namespace molva::test
