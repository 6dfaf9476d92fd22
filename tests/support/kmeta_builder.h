// kmeta_builder.h - fixture builders for the maker's APP5 segments: KMETA
// first and continuation segments, KINFO segments, and the items of a TIFF
// free area. Each call appends the bytes it names, so a test shows the
// bytes that matter.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace molva::test {

// One KMETA APP5 segment: FF E5, the big-endian length (computed), "KMETA"
// and a zero byte, the five header words, then the body the test appends
// (a directory for a first segment, chunk data for a continuation
// segment). Header words, directory words and chunk lengths are written in
// the segment's byte order.
class KMetaSegment {
 public:
  explicit KMetaSegment(bool little = false) : little_(little) {}

  // The header words; without a call: segment 0, next 0, data offset 10.
  KMetaSegment& Header(uint16_t segment_number, uint16_t next_segment = 0, uint16_t data_offset = 10,
                       uint16_t version = 0x0100);
  // Replaces the byte-order word ("II" or "MM" by default), e.g. by "IM".
  KMetaSegment& OrderWord(uint16_t word);

  // Directory start: the entry count and the character-set name (padded
  // with zero bytes to 8).
  KMetaSegment& Directory(uint16_t count, const std::string& charset = "ASCII");
  // An entry: tag, length (data + 2), data.
  KMetaSegment& Entry(uint16_t tag, const Bytes& data);
  // An entry with the length word given (for mismatches).
  KMetaSegment& EntryWithLength(uint16_t tag, uint16_t length, const Bytes& data);
  // The word table (tag 3) and the relation table (tag 16) in the
  // segment's byte order; relations are {FirstSegment, ChunkCount}.
  KMetaSegment& Words(const std::vector<uint16_t>& words);
  KMetaSegment& Relations(const std::vector<std::pair<uint16_t, uint16_t>>& relations);
  KMetaSegment& End();

  // Chunk data: a 32-bit length in the segment's byte order, raw bytes.
  KMetaSegment& ChunkLength(uint32_t length);
  KMetaSegment& Raw(const Bytes& bytes);
  // A whole chunk: its length and its bytes.
  KMetaSegment& Chunk(const Bytes& bytes) {
    return ChunkLength(static_cast<uint32_t>(bytes.size())).Raw(bytes);
  }

  Bytes Build() const;

 private:
  bool little_;
  bool has_order_word_ = false;
  uint16_t order_word_ = 0;
  uint16_t segment_number_ = 0;
  uint16_t next_segment_ = 0;
  uint16_t data_offset_ = 10;
  uint16_t version_ = 0x0100;
  Bytes body_;
};

// A first segment (count 2, "S-JIS") with every entry the reader keeps, in
// the order the writer uses: names "A" and "BC", text, word table,
// relation table, long text, end.
KMetaSegment FullFirstSegment(bool little);

// A free-area or KINFO item: the 4-byte id, the 32-bit size in the TIFF
// byte order, the data and a pad byte when the size is odd.
Bytes FreeItem(bool little, const std::string& id, const Bytes& data);
// A KINFO APP5 segment holding the given items.
Bytes KInfoSegment(const Bytes& items);
// An APP5 segment with any 6-byte identifier and body.
Bytes App5Segment(const std::string& identifier, const Bytes& body);
// The 12-byte APP5 segment that leads the KMETA bytes of a TIFF free area.
Bytes TiffLeadingSegment();

}  // namespace molva::test
