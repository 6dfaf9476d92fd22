// Tests of the JPEG segment walk: what each step reports and where it
// leaves the position under the rules of its users (the scanner's five
// bytes, the editors' four, the truncation check's stepping over a length
// below 2), the editors' head walk, and the marker names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/jpeg_segments.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
using Step = JpegSegmentWalk::Step;

// The walk as text: each step with the marker and the position behind it,
// up to the first step that is not a segment or an SOI.
std::string Walk(const Bytes& image, size_t from, JpegWalkRules rules) {
  JpegSegmentWalk walk(test::View(image), from, rules);
  std::string out;
  for (int i = 0; i < 16; ++i) {
    JpegSegment s;
    const Step step = walk.Next(&s);
    char text[48];
    switch (step) {
      case Step::kSegment:
        std::snprintf(text, sizeof text, "seg %04X ->%zu ", s.marker, walk.position());
        break;
      case Step::kSoi:
        std::snprintf(text, sizeof text, "soi ->%zu ", walk.position());
        break;
      case Step::kEnd:
        std::snprintf(text, sizeof text, "end @%zu", walk.position());
        return out + text;
      case Step::kBadLength:
        std::snprintf(text, sizeof text, "bad %04X len %u ->%zu", s.marker, s.length, walk.position());
        // Under the stepping rule the walk goes on over a length below 2.
        if (!rules.step_short_lengths || s.length >= 2) return out + text;
        out += text;
        out += ' ';
        continue;
    }
    out += text;
  }
  return out;
}

TEST(JpegSegmentWalk, StepsUnderEachRuleSet) {
  const JpegWalkRules scanner{5, false};
  const JpegWalkRules editors{4, false};
  const JpegWalkRules truncation{5, true};
  // SOI, a 6-byte APP1, a DQT whose length (1) cannot count itself, then
  // (for the truncation check, which steps over the one byte it counts from
  // its length field) a segment whose marker starts on that field's second
  // byte, and an SOS.
  const Bytes short_length = Bytes()
                                 .U16BE(0xFFD8)
                                 .U16BE(0xFFE1)
                                 .U16BE(4)
                                 .U16BE(0xABCD)
                                 .U16BE(0xFFDB)
                                 .U16BE(1)
                                 .U8(0x77)
                                 .U16BE(2)
                                 .U16BE(0xFFDA)
                                 .U16BE(2)
                                 .Zeros(3);
  const struct {
    const char* name;
    Bytes image;
    size_t from;
    JpegWalkRules rules;
    std::string expected;
  } rows[] = {
      {"a length below 2 ends the scanner's walk behind the marker", short_length, 0, scanner,
       "soi ->2 seg FFE1 ->8 bad FFDB len 1 ->10"},
      {"the truncation check steps over the bytes it counts", short_length, 0, truncation,
       "soi ->2 seg FFE1 ->8 bad FFDB len 1 ->11 seg 0177 ->15 seg FFDA ->19 end @19"},
      {"a segment past the end is a bad length", Bytes().U16BE(0xFFE1).U16BE(40).Zeros(8), 0, scanner,
       "bad FFE1 len 40 ->2"},
      // An empty SOS segment as the last four bytes: the editors take it,
      // the scanner wants a fifth byte.
      {"the editors need four bytes", Bytes().U16BE(0xFFDA).U16BE(2), 0, editors, "seg FFDA ->4 end @4"},
      {"the scanner needs five", Bytes().U16BE(0xFFDA).U16BE(2), 0, scanner, "end @0"},
      {"an SOI stands alone anywhere", Bytes().U16BE(0xFFE0).U16BE(2).U16BE(0xFFD8).U16BE(0xFFD8).Zeros(3), 0,
       scanner, "seg FFE0 ->4 soi ->6 soi ->8 end @8"},
      {"any value is a marker", Bytes().U16BE(0x1234).U16BE(3).U8(0).Zeros(4), 0, scanner,
       "seg 1234 ->5 end @5"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Walk(row.image, row.from, row.rules), row.expected) << row.name;
  }
}

TEST(JpegSegmentWalk, HeadWalkOfTheEditors) {
  const Bytes good =
      Bytes().U16BE(0xFFD8).U16BE(0xFFE1).U16BE(4).Zeros(2).U16BE(0xFFDA).U16BE(2).U8(0x55).U16BE(0xFFD9);
  std::vector<uint16_t> seen;
  EXPECT_EQ(WalkJpegHead(test::View(good), [&](const JpegSegment& s) { seen.push_back(s.marker); }), XIF_OK);
  EXPECT_EQ(seen, (std::vector<uint16_t>{0xFFE1, 0xFFDA}));
  // A visit's failure ends the walk with it.
  EXPECT_EQ(WalkJpegHead(test::View(good), [](const JpegSegment&) -> ResultCode { return XIF_ERR_NO_ITEM; }),
            XIF_ERR_NO_ITEM);

  const struct {
    const char* name;
    Bytes image;
  } refused[] = {
      {"no SOI first", Bytes().U16BE(0xFFE1).U16BE(2).U16BE(0xFFDA).U16BE(2).U8(0)},
      {"a second SOI", Bytes().U16BE(0xFFD8).U16BE(0xFFD8).U16BE(0xFFDA).U16BE(2).U8(0)},
      {"a length below 2", Bytes().U16BE(0xFFD8).U16BE(0xFFE1).U16BE(0).U16BE(0xFFDA).U16BE(2)},
      {"a segment past the end", Bytes().U16BE(0xFFD8).U16BE(0xFFE1).U16BE(9).Zeros(4)},
      {"no SOS", Bytes().U16BE(0xFFD8).U16BE(0xFFE1).U16BE(2)},
  };
  for (const auto& row : refused) {
    EXPECT_EQ(WalkJpegHead(test::View(row.image), [](const JpegSegment&) {}), XIF_ERR_FORMAT) << row.name;
  }
}

TEST(JpegSegmentWalk, MarkerNames) {
  const struct {
    uint16_t marker;
    const char* name;
  } rows[] = {
      {0xFFC0, "SOF0"},  {0xFFC2, "SOF2"}, {0xFFC4, "DHT"},         {0xFFCC, "DAC"},         {0xFFD3, "RST3"},
      {0xFFD8, "SOI"},   {0xFFDA, "SOS"},  {0xFFDB, "DQT"},         {0xFFDD, "DRI"},         {0xFFE0, "APP0"},
      {0xFFED, "APP13"}, {0xFFFE, "COM"},  {0xFFC8, "marker FFC8"}, {0x1234, "marker 1234"},
  };
  for (const auto& row : rows) EXPECT_EQ(MarkerName(row.marker), row.name);
}

}  // namespace
}  // namespace molva
