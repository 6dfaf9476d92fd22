// maker_note_builder.h - fixture builder for the cameras' maker note and
// its camera-information block: an IFD-like block (big-endian) behind a
// prefix, with entries whose values sit in the entry or behind the
// next-IFD offset. Offsets written into entries count from the TIFF
// header, so a block is built for the offset at which it will lie.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace molva::test {

class TaggedBlock {
 public:
  // The bytes before the count word.
  explicit TaggedBlock(const Bytes& prefix) : prefix_(prefix) {}
  // A maker note: the 6-byte signature and two zero bytes.
  static TaggedBlock MakerNote(const std::string& signature = std::string("Kesto\0", 6));
  // A camera-information block: the header text padded to 20 bytes.
  static TaggedBlock CameraInfo(const std::string& header = "[Kesto Camera Info]");

  // An entry whose value field holds the big-endian number value.
  TaggedBlock& Field(uint16_t tag, uint16_t type, uint32_t count, uint32_t value);
  TaggedBlock& Long(uint16_t tag, uint32_t value) { return Field(tag, 4, 1, value); }
  // A SHORT entry with count 2: the two values in the value field.
  TaggedBlock& Shorts(uint16_t tag, uint16_t first, uint16_t second) {
    return Field(tag, 3, 2, (uint32_t{first} << 16) | second);
  }
  // An entry with the data given: in the value field (zero-padded) when it
  // fits its 4 bytes, else behind the next-IFD offset. count defaults to
  // the data's size.
  TaggedBlock& Data(uint16_t tag, uint16_t type, const Bytes& data, int64_t count = -1);
  // A RATIONAL entry (always out of line).
  TaggedBlock& Rational(uint16_t tag, uint32_t numerator, uint32_t denominator);
  // An UNDEFINED entry holding a nested block, built for its own offset.
  TaggedBlock& Nested(uint16_t tag, const TaggedBlock& block);
  // The entry count written, instead of the number of entries.
  TaggedBlock& CountWord(uint16_t count);

  // The block, its first byte lying `offset` bytes behind the TIFF header.
  Bytes Build(uint32_t offset) const;

 private:
  struct Item {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t field;  // when inline
    bool out_of_line;
    Bytes data;
    std::shared_ptr<TaggedBlock> nested;
  };

  Bytes prefix_;
  std::vector<Item> items_;
  int32_t count_word_ = -1;
};

}  // namespace molva::test
