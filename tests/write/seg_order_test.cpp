// Tests of ChangeSegOrder: the head segments put into the recommended
// order in a block of the same size, and the heads it refuses, which leave
// the caller's block as it was.
#include <gtest/gtest.h>

#include <vector>

#include "molva.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/jpeg_builder.h"
#include "support/test_support.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::JpegBuilder;

// The segments a row's head is made of, by name.
enum class Seg { kApp0, kApp1, kXmp, kApp5, kCom, kDqt, kDht, kDri, kSof0 };

// Appends one segment and returns the same builder. The contents are fixed for each kind, so two
// heads made of the same kinds differ in nothing but their order.
JpegBuilder& Add(JpegBuilder& j, Seg s) {
  switch (s) {
    case Seg::kApp0:
      // The length is given because the text has a zero inside: 4 letters, the zero and 2 version
      // bytes make 7.
      return j.App(0, test::Text(std::string("JFIF\0\x01\x02", 7)));
    case Seg::kApp1:
      // A complete TIFF structure, so that the segment counts as Exif.
      return j.App1(test::CameraJpeg::Format3().Tiff());
    case Seg::kXmp:
      return j.Xmp();
    case Seg::kApp5:
      return j.App(5, test::Text("maker"));
    case Seg::kCom:
      return j.Segment(test::kMarkerCom, test::Text("comment"));
    case Seg::kDqt:
      return j.StandardDqt();
    case Seg::kDht:
      return j.StandardDht();
    case Seg::kDri:
      // The restart interval is a 16-bit big-endian number, here 4.
      return j.Segment(test::kMarkerDri, {0, 4});
    case Seg::kSof0:
      return j.Sof0(480, 640, 0x21);
  }
  return j;
}

// The tests build both input and expected result here. The scan bytes are 0x55, which cannot be
// taken for the 0xFF that starts a marker.
std::vector<uint8_t> Jpeg(const std::vector<Seg>& head) {
  JpegBuilder j;
  j.Soi();
  for (Seg s : head) Add(j, s);
  j.Sos().ScanData(std::vector<uint8_t>(40, 0x55)).Eoi();
  return j.Build();
}

using SegOrder = test::NoLeakTest;

TEST_F(SegOrder, PutsTheHeadIntoTheRecommendedOrder) {
  using enum Seg;
  struct Row {
    const char* name;
    std::vector<Seg> head;
    std::vector<Seg> expected;
  };
  // DRI is optional and belongs between DHT and SOF0. A head that is in order already is accepted
  // and gives the same bytes.
  const std::vector<Row> rows = {
      {"APP1 behind the frame", {kDqt, kDht, kSof0, kApp1}, {kApp1, kDqt, kDht, kSof0}},
      {"frame first, with DRI", {kSof0, kDri, kDht, kDqt, kApp1}, {kApp1, kDqt, kDht, kDri, kSof0}},
      {"already in order", {kApp1, kDqt, kDht, kSof0}, {kApp1, kDqt, kDht, kSof0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<uint8_t> image = Jpeg(row.head);
    // The call takes the address of the handle and may change it, so the block is freed at the end
    // through the current value and not by an owner holding the first one.
    MemBlock block = test::MakeBlock(image);
    ASSERT_EQ(ChangeSegOrder(&block, static_cast<uint32_t>(image.size())), XIF_OK);
    EXPECT_EQ(platform::MemSize(block), image.size());
    // Compares the complete file, so the scan data behind the head must be unchanged too.
    EXPECT_EQ(test::BlockBytes(block), Jpeg(row.expected));
    platform::MemFree(block);
  }
}

TEST_F(SegOrder, SizeZeroMeansTheWholeBlock) {
  const std::vector<uint8_t> image = Jpeg({Seg::kDqt, Seg::kDht, Seg::kSof0, Seg::kApp1});
  MemBlock block = test::MakeBlock(image);
  ASSERT_EQ(ChangeSegOrder(&block, 0), XIF_OK);
  EXPECT_EQ(test::BlockBytes(block), Jpeg({Seg::kApp1, Seg::kDqt, Seg::kDht, Seg::kSof0}));
  platform::MemFree(block);
}

TEST_F(SegOrder, Refusals) {
  using enum Seg;
  // The camera fixture without its Exif part gives a result code of its own, different from the
  // format error of the other rows.
  test::CameraJpeg no_exif = test::CameraJpeg::Format3();
  no_exif.exif = false;
  struct Row {
    const char* name;
    std::vector<uint8_t> image;
    ResultCode result;
  };
  // The order has one place each for APP1, DQT, DHT and SOF0, plus the optional DRI. A second
  // segment of a kind, one of another kind, or a missing DHT is refused, even if the rest is in
  // order.
  const std::vector<Row> rows = {
      {"two DQT segments", Jpeg({kApp1, kDqt, kDqt, kDht, kSof0}), XIF_ERR_FORMAT},
      {"a second APP1 (XMP)", Jpeg({kApp1, kXmp, kDqt, kDht, kSof0}), XIF_ERR_FORMAT},
      {"APP0", Jpeg({kApp0, kApp1, kDqt, kDht, kSof0}), XIF_ERR_FORMAT},
      {"APP5", Jpeg({kApp1, kApp5, kDqt, kDht, kSof0}), XIF_ERR_FORMAT},
      {"comment", Jpeg({kApp1, kDqt, kCom, kDht, kSof0}), XIF_ERR_FORMAT},
      {"no Exif", no_exif.Build(), XIF_ERR_NO_EXIF},
      {"no DHT", Jpeg({kApp1, kDqt, kSof0}), XIF_ERR_FORMAT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemBlock block = test::MakeBlock(row.image);
    // Kept to show that a refusal leaves the handle alone as well as the bytes.
    const MemBlock old = block;
    EXPECT_EQ(ChangeSegOrder(&block, static_cast<uint32_t>(row.image.size())), row.result);
    EXPECT_EQ(block, old);
    EXPECT_EQ(test::BlockBytes(block), row.image);
    platform::MemFree(block);
  }
  EXPECT_EQ(ChangeSegOrder(nullptr, 0), XIF_ERR_PARAM);
  const std::vector<uint8_t> image = Jpeg({kDqt, kDht, kSof0, kApp1});
  MemBlock block = test::MakeBlock(image);
  // One byte more than the block holds is a parameter error.
  EXPECT_EQ(ChangeSegOrder(&block, static_cast<uint32_t>(image.size()) + 1), XIF_ERR_PARAM);
  // Set after MakeBlock, so that the failure hits the allocation in ChangeSegOrder and not the one
  // for the test's own block. This head needs reordering, and the block must still have its old
  // order afterwards.
  platform::inject::FailAt(platform::inject::Point::kAlloc, 1);
  EXPECT_EQ(ChangeSegOrder(&block, static_cast<uint32_t>(image.size())), XIF_ERR_MEMORY);
  platform::inject::Reset();
  EXPECT_EQ(test::BlockBytes(block), image);
  platform::MemFree(block);
}

}  // namespace
}  // namespace molva
