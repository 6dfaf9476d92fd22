// maker_note_builder.cpp - fixture builder for maker notes (see
// maker_note_builder.h).
#include "support/maker_note_builder.h"

#include <stdexcept>

namespace molva::test {

// Throws unless the signature has exactly 6 bytes; the two zero bytes then make an 8-byte prefix,
// so the count word lies at offset 8 of the block.
TaggedBlock TaggedBlock::MakerNote(const std::string& signature) {
  if (signature.size() != 6) throw std::invalid_argument("a maker-note signature has 6 bytes");
  Bytes prefix;
  prefix.Str(signature).U16BE(0);
  return TaggedBlock(prefix);
}

// The default header text has 19 characters, so one zero fills it to 20; a longer text throws
// before the padding length could wrap.
TaggedBlock TaggedBlock::CameraInfo(const std::string& header) {
  if (header.size() > 20) throw std::invalid_argument("a camera-information header has 20 bytes");
  Bytes prefix;
  prefix.Str(header).Zeros(20 - header.size());
  return TaggedBlock(prefix);
}

TaggedBlock& TaggedBlock::Field(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  items_.push_back(Item{tag, type, count, value, false, Bytes(), nullptr});
  return *this;
}

TaggedBlock& TaggedBlock::Data(uint16_t tag, uint16_t type, const Bytes& data, int64_t count) {
  const uint32_t n = count < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(count);
  if (data.size() <= 4) {
    uint32_t field = 0;
    // The first byte goes into the top bits, so the big-endian field keeps the data's order: bytes
    // 01 02 become 0x01020000.
    for (size_t i = 0; i < data.size(); ++i) field |= uint32_t{data.data()[i]} << (24 - 8 * i);
    return Field(tag, type, n, field);
  }
  items_.push_back(Item{tag, type, n, 0, true, data, nullptr});
  return *this;
}

TaggedBlock& TaggedBlock::Rational(uint16_t tag, uint32_t numerator, uint32_t denominator) {
  Bytes data;
  data.U32BE(numerator).U32BE(denominator);
  items_.push_back(Item{tag, 5, 1, 0, true, data, nullptr});
  return *this;
}

TaggedBlock& TaggedBlock::Nested(uint16_t tag, const TaggedBlock& block) {
  // The block is copied, so later changes to the caller's object do not reach this entry. The
  // count 0 is a placeholder that Build replaces.
  items_.push_back(Item{tag, 7, 0, 0, true, Bytes(), std::make_shared<TaggedBlock>(block)});
  return *this;
}

TaggedBlock& TaggedBlock::CountWord(uint16_t count) {
  count_word_ = count;
  return *this;
}

Bytes TaggedBlock::Build(uint32_t offset) const {
  Bytes entries;
  Bytes values;
  // With an 8-byte prefix and two entries the values start at 8 + 2 + 24 + 4 = 38. The real number
  // of items counts here, even when CountWord states another.
  const size_t value_start = prefix_.size() + 2 + 12 * items_.size() + 4;
  for (const Item& item : items_) {
    uint32_t count = item.count;
    uint32_t field = item.field;
    if (item.out_of_line) {
      const uint32_t at = static_cast<uint32_t>(offset + value_start + values.size());
      // A nested block is built only now because its own offsets depend on where it lands; its
      // size, and so the entry's count, is known only afterwards.
      Bytes data = item.nested ? item.nested->Build(at) : item.data;
      if (item.nested) count = static_cast<uint32_t>(data.size());
      field = at;
      values.Append(data);
      // The pad byte keeps the next value at an even distance from this one and is not part of the
      // entry's count.
      if (data.size() % 2 != 0) values.U8(0);
    }
    entries.U16BE(item.tag).U16BE(item.type).U32BE(count).U32BE(field);
  }
  Bytes b = prefix_;
  b.U16BE(count_word_ < 0 ? static_cast<uint16_t>(items_.size()) : static_cast<uint16_t>(count_word_));
  b.Append(entries).U32BE(0).Append(values);
  return b;
}

}  // namespace molva::test
