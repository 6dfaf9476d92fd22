// Tests of the shared free-area and KINFO walks: what each item is taken
// to be, where the walk ends, and that a visitor can end it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maker/free_area_walk.h"
#include "support/kmeta_builder.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;

// One item as the walk reports it.
struct Seen {
  FreeItemType type;
  size_t offset;
  // For a tagged item this is the value of its size field, for a segment its full length with the
  // marker. It may exceed what the area holds; the next two fields count bytes really present: the
  // whole item with header and padding, and its data, which is 0 for segments.
  uint32_t size;
  size_t bytes;
  size_t data;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> Walk(const Bytes& area, bool little, size_t* end) {
  std::vector<Seen> seen;
  *end = WalkFreeAreaItems(
      View(area), 0, little ? ByteOrder::kLittle : ByteOrder::kBig, [&](const FreeItemView& item) {
        seen.push_back(Seen{item.type, item.offset, item.size, item.bytes.size(), item.data.size()});
        // Never ends the walk itself, so the end position depends on the area alone.
        return true;
      });
  return seen;
}

constexpr auto kNote = FreeItemType::kMakerNote;
constexpr auto kComment = FreeItemType::kUserComment;
constexpr auto kSegment = FreeItemType::kSegment;

TEST(FreeAreaWalk, ItemsAndWhereTheWalkEnds) {
  // The length field counts itself and "KINF", 2 + 4 = 6; the marker adds 2. It stays big-endian
  // even in the little-endian row.
  const Bytes app5 = Bytes().U16BE(0xFFE5).U16BE(6).Str("KINF");  // 8 bytes
  struct Row {
    const char* name;
    bool little;
    Bytes area;
    std::vector<Seen> seen;
    // Can lie beyond the area. A tagged item cut short ends the walk at the area's end (12, not
    // 108), but a segment with length 100 gives 2 + 100 = 102 in an area of 8 bytes, so a caller
    // must compare it with the size before using it as an index.
    size_t end;
  };
  const Row rows[] = {
      {"an odd item is padded to even, in the TIFF byte order",
       true,
       Bytes().Append(test::FreeItem(true, "mnrt", Bytes().Str("abc"))).Append(app5),
       {{kNote, 0, 3, 12, 3}, {kSegment, 12, 8, 8, 0}},
       20},
      {"big-endian sizes",
       false,
       Bytes().Append(test::FreeItem(false, "ucmt", Bytes().Str("ab"))),
       {{kComment, 0, 2, 10, 2}},
       10},
      {"anything else ends the walk where it stands",
       false,
       Bytes().Append(app5).Str("JUNK").Zeros(4),
       {{kSegment, 0, 8, 8, 0}},
       8},
      {"a size field cut by the end ends the walk before the item",
       false,
       Bytes().Append(app5).Str("mnrt").U16BE(0),
       {{kSegment, 0, 8, 8, 0}},
       8},
      {"data beyond the end: the item as far as it lies inside, the walk ends behind it",
       false,
       Bytes().Str("mnrt").U32BE(100).Str("abcd"),
       {{kNote, 0, 100, 12, 4}},
       12},
      {"a segment beyond the end",
       false,
       Bytes().U16BE(0xFFE5).U16BE(100).Zeros(4),
       {{kSegment, 0, 102, 8, 0}},
       102},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    size_t end = 0;
    EXPECT_EQ(Walk(row.area, row.little, &end), row.seen);
    EXPECT_EQ(end, row.end);
  }
}

TEST(FreeAreaWalk, AVisitorEndsTheWalkBehindAnItem) {
  const Bytes area = Bytes()
                         .Append(test::FreeItem(false, "mnrt", Bytes().Str("ab")))
                         .Append(test::FreeItem(false, "ucmt", Bytes().Str("cd")));
  int visits = 0;
  const size_t end = WalkFreeAreaItems(View(area), 0, ByteOrder::kBig, [&](const FreeItemView&) {
    ++visits;
    return false;
  });
  EXPECT_EQ(visits, 1);
  // The item that ended the walk counts as passed: 8 bytes of header and 2 of data give 10, where
  // the unvisited item starts.
  EXPECT_EQ(end, 10u);
}

TEST(FreeAreaWalk, KInfoChunksStopAtASegment) {
  const Bytes body = Bytes()
                         .Append(test::FreeItem(true, "mnrt", Bytes().Str("abcd")))
                         .Append(test::FreeItem(true, "ucmt", Bytes().Str("e")))
                         .U16BE(0xFFE5)
                         .U16BE(2);
  std::vector<Seen> seen;
  const size_t end = WalkKInfoChunks(View(body), ByteOrder::kLittle, [&](const FreeItemView& chunk) {
    seen.push_back(Seen{chunk.type, chunk.offset, chunk.size, chunk.bytes.size(), chunk.data.size()});
    return true;
  });
  EXPECT_EQ(seen, (std::vector<Seen>{{kNote, 0, 4, 12, 4}, {kComment, 12, 1, 10, 1}}));
  // The chunks take 8 + 4 = 12 and 8 + 1 + 1 (padding) = 10 bytes. The walk ends at 22, on the
  // segment marker, and does not report the segment, unlike WalkFreeAreaItems.
  EXPECT_EQ(end, 22u);
}

}  // namespace
}  // namespace molva
