// Tests of the combined image-and-sound header: parsing, writing, and the
// bounded views of the two parts.
#include "core/combined_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/media_builders.h"

namespace molva {
namespace {

using test::Bytes;

// Checks the 1024-byte header that stands before the image and sound parts of a combined file.
// Writing is compared byte for byte with a header from the test builders and then parsed back; the
// refusal tests start from a valid header and spoil one thing at a time. Parsing judges the header
// alone, while CombinedImage and CombinedSound hold its sizes against the file, so a header that
// parses can still name parts that do not fit.
ByteView View(const std::vector<uint8_t>& bytes) { return ByteView(bytes.data(), bytes.size()); }

TEST(CombinedHeader, WriteThenParseKeepsBothSizes) {
  struct Case {
    uint32_t image;
    uint32_t sound;
  };
  // The last pair uses eight different hex digits and the largest 32-bit value, so swapped bytes
  // or a narrowed size would show.
  for (const Case& c : {Case{0, 0}, Case{1024, 0}, Case{3072, 9216}, Case{0x12345678, 0xFFFFFFFF}}) {
    std::vector<uint8_t> bytes(1024, 0);
    ASSERT_EQ(WriteCombinedHeader(MutableByteView(bytes.data(), bytes.size()), c.image, c.sound), XIF_OK);
    EXPECT_EQ(bytes, test::combined::Header(c.image, c.sound).data()) << c.image << " " << c.sound;
    CombinedHeader header{};
    ASSERT_EQ(ParseCombinedHeader(View(bytes), &header), XIF_OK);
    EXPECT_EQ(header.ImageSize, c.image);
    EXPECT_EQ(header.SoundSize, c.sound);
  }
}

TEST(CombinedHeader, SizesAreBigEndianAtTwentyAndTwentyEight) {
  std::vector<uint8_t> bytes = test::combined::Header(0, 0);
  bytes[20] = 0x01, bytes[21] = 0x02, bytes[22] = 0x03, bytes[23] = 0x04;
  bytes[28] = 0x0A, bytes[29] = 0x0B, bytes[30] = 0x0C, bytes[31] = 0x0D;
  CombinedHeader header{};
  ASSERT_EQ(ParseCombinedHeader(View(bytes), &header), XIF_OK);
  EXPECT_EQ(header.ImageSize, 0x01020304u);
  EXPECT_EQ(header.SoundSize, 0x0A0B0C0Du);
}

TEST(CombinedHeader, EveryFillerByteIsChecked) {
  const std::vector<uint8_t> good = test::combined::Header(2048, 0);
  for (size_t offset = 0; offset < 1024; ++offset) {
    const bool size_field = (offset >= 20 && offset < 24) || (offset >= 28 && offset < 32);
    std::vector<uint8_t> bytes = good;
    // No filler byte has the value 0x7F, so this write damages the header at each filler offset.
    // Inside a size field any value parses: 0x7E at offset 20 makes an image of 0x7E000800 bytes,
    // although the view holds just the header.
    bytes[offset] = size_field ? 0x7E : 0x7F;
    // Starting from 1 shows that a refused header sets both sizes to 0 instead of leaving the
    // caller's old values.
    CombinedHeader header{1, 1};
    ResultCode r = ParseCombinedHeader(View(bytes), &header);
    if (size_field) {
      EXPECT_EQ(r, XIF_OK) << offset;
    } else {
      ASSERT_EQ(r, XIF_ERR_FORMAT) << offset;
      EXPECT_EQ(header.ImageSize, 0u);
      EXPECT_EQ(header.SoundSize, 0u);
    }
  }
}

TEST(CombinedHeader, ShortBlocksAreRefused) {
  const std::vector<uint8_t> good = test::combined::Header(0, 0);
  for (size_t size : {size_t{0}, size_t{32}, size_t{1023}}) {
    CombinedHeader header{5, 5};
    EXPECT_EQ(ParseCombinedHeader(ByteView(good.data(), size), &header), XIF_ERR_FORMAT) << size;
    EXPECT_EQ(header.ImageSize, 0u);
    EXPECT_EQ(header.SoundSize, 0u);
  }
  // Bytes behind the header do not matter.
  Bytes longer = Bytes(test::combined::Header(0, 0)).Fill(5, 0);
  CombinedHeader header{};
  EXPECT_EQ(ParseCombinedHeader(View(longer), &header), XIF_OK);
}

TEST(CombinedHeader, WriteRefusesAShortDestination) {
  std::vector<uint8_t> bytes(1023, 0);
  EXPECT_EQ(WriteCombinedHeader(MutableByteView(bytes.data(), bytes.size()), 1, 2), XIF_ERR_PARAM);
  // The refused write must leave the destination untouched, with no partial header in it.
  EXPECT_EQ(bytes, std::vector<uint8_t>(1023, 0));
}

TEST(CombinedHeader, PartsLieInsideTheFileOrAreRefused) {
  const Bytes image = Bytes().Fill(1024, 0xAA);
  const Bytes sound = Bytes().Fill(2048, 0xBB);
  // The file is 4096 bytes: header 0 to 1023, image 1024 to 2047, sound 2048 to 4095.
  const Bytes file = test::combined::File(image, sound);
  CombinedHeader header{};
  ASSERT_EQ(ParseCombinedHeader(View(file), &header), XIF_OK);
  ByteView part;
  ASSERT_TRUE(CombinedImage(View(file), header, &part));
  EXPECT_EQ(part.size(), 1024u);
  EXPECT_EQ(part.OffsetIn(View(file)), 1024u);
  ASSERT_TRUE(CombinedSound(View(file), header, &part));
  EXPECT_EQ(part.size(), 2048u);
  EXPECT_EQ(part.OffsetIn(View(file)), 2048u);

  struct Case {
    uint32_t image;
    uint32_t sound;
    bool image_fits;
    bool sound_fits;
  };
  // The sound starts where the image ends, so an image that does not fit refuses both parts. With
  // 0xFFFFFC00 a 32-bit sum would put the image's end at 0, and 2048 bytes of sound from there
  // would seem to fit.
  const Case cases[] = {
      {1024, 2048, true, true},
      {1024, 2049, true, false},
      {3072, 0, true, true},             // the image alone, up to the end
      {3073, 0, false, false},           // an image larger than the file
      {0xFFFFFC00, 2048, false, false},  // 1024 + A wraps in 32 bits
      {1024, 0xFFFFFFFF, true, false},
  };
  for (const Case& c : cases) {
    CombinedHeader h{c.image, c.sound};
    EXPECT_EQ(CombinedImage(View(file), h, &part), c.image_fits) << c.image << " " << c.sound;
    EXPECT_EQ(CombinedSound(View(file), h, &part), c.sound_fits) << c.image << " " << c.sound;
  }
}

TEST(CombinedHeader, SoundSizeZeroParses) {
  const Bytes file = test::combined::File(test::MinimalJpegStream(), Bytes());
  CombinedHeader header{};
  ASSERT_EQ(ParseCombinedHeader(View(file), &header), XIF_OK);
  EXPECT_EQ(header.SoundSize, 0u);
  ByteView sound;
  ASSERT_TRUE(CombinedSound(View(file), header, &sound));
  EXPECT_TRUE(sound.empty());
}

}  // namespace
}  // namespace molva
