// Tests of the rewrite without a maker note that the command-line guard
// makes when a maker note would be cut: afterwards the edits lose nothing,
// and a failure leaves the caller's image.
#include "items/drop_maker_note.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/container.h"
#include "items/edit_kinds.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/jpeg_builder.h"
#include "support/kmeta_builder.h"
#include "support/media_builders.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"
#include "write/loss_report.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::Bytes;
using test::CameraJpeg;
using test::CameraTiff;

// Plans the edit for the container found in the bytes and returns what it would lose. EXPECT is
// used because ASSERT cannot return from a function with a result; after a failure the report
// comes back as far as it was filled.
LossReport Report(const std::vector<uint8_t>& file, EditKind kind) {
  LossReport report;
  const ByteView image(file.data(), file.size());
  EXPECT_EQ(ReportLoss(image, PlanEdit(kind, DetectContainer(image)), &report), XIF_OK);
  return report;
}

Bytes Of(const test::JpegBuilder& builder) { return Bytes().Append(builder.Build()); }

class DropMakerNoteTest : public test::NoLeakTest {};

TEST_F(DropMakerNoteTest, EveryContainerThatHoldsOne) {
  CameraJpeg jpeg;
  jpeg.maker_note = std::string(1500, 'm');
  // The free area goes with the rest of the head.
  jpeg.extra = [](test::TiffBuilder& t) {
    t.FreeArea(test::FreeItem(false, "ucmt", Bytes().Zeros(8).Str("free-area memo")).data());
  };
  CameraTiff tiff;
  tiff.maker_note = std::string(1500, 'm');
  // The movie's picture carries the same Exif data as the JPEG, followed by a further segment, so
  // its 1500-byte maker note lies inside a nested image.
  const Bytes kest =
      Of(test::JpegBuilder().App1(jpeg.Tiff()).Raw(test::KMetaSegment().Directory(0).End().Build()));
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
      {"JPEG", jpeg.Build()}, {"TIFF", tiff.Build()}, {"movie", test::qt::CameraMovie(kest).data()}};
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    // Makes sure that the fixture has the problem at all. Either edit will do, since the plan
    // depends on the container; without a cut beforehand, the empty reports below would prove
    // nothing.
    ASSERT_TRUE(Report(file, EditKind::kClip).maker_note_cut || Report(file, EditKind::kDate).maker_note_cut);
    MemBlock block = test::MakeBlock(file);
    uint32_t size = static_cast<uint32_t>(file.size());
    ASSERT_EQ(DropMakerNote(&block, &size), XIF_OK);
    // Uses the size that the call has updated, and copies the bytes out before the block is freed.
    const std::vector<uint8_t> rebuilt = test::BlockBytes(block, size);
    platform::MemFree(block);
    // The TIFF fixture has no free area, so the memo is looked for in the JPEG.
    if (std::string(name) == "JPEG") {
      const std::string memo = "free-area memo";
      EXPECT_NE(std::search(rebuilt.begin(), rebuilt.end(), memo.begin(), memo.end()), rebuilt.end());
    }
    // (A clip image would now find no maker note to locate it; the report
    // of that edit says so.)
    for (EditKind kind : {EditKind::kDate, EditKind::kRewrite}) {
      const LossReport after = Report(rebuilt, kind);
      EXPECT_TRUE(after.empty()) << (after.empty() ? "" : DescribeLoss(after.items[0]));
    }
  }
}

TEST_F(DropMakerNoteTest, AFailureLeavesTheImage) {
  const std::vector<uint8_t> wave = test::riff::CameraWave().data();
  MemBlock block = test::MakeBlock(wave);
  uint32_t size = static_cast<uint32_t>(wave.size());
  // A WAVE file is refused, although a camera's sound file can hold a note item too.
  EXPECT_EQ(DropMakerNote(&block, &size), XIF_ERR_FORMAT);
  EXPECT_EQ(test::BlockBytes(block, size), wave);
  platform::MemFree(block);

  CameraJpeg jpeg;
  jpeg.maker_note = std::string(1500, 'm');
  const std::vector<uint8_t> file = jpeg.Build();
  // Fails the first to the fourth allocation in turn. A round may also succeed, when the call
  // needs fewer allocations than that, so the checks apply to failures alone.
  for (uint32_t nth = 1; nth <= 4; ++nth) {
    // A fresh block for each round, because a successful call changes its contents and its size.
    block = test::MakeBlock(file);
    size = static_cast<uint32_t>(file.size());
    platform::inject::FailAt(platform::inject::Point::kAlloc, nth);
    const ResultCode result = DropMakerNote(&block, &size);
    platform::inject::Reset();
    if (result != XIF_OK) {
      EXPECT_EQ(result, XIF_ERR_MEMORY) << nth;
      // The bytes are taken with the size variable, so this also fails if the call changed the
      // size before giving up.
      EXPECT_EQ(test::BlockBytes(block, size), file) << nth;
    }
    platform::MemFree(block);
  }
}

}  // namespace
}  // namespace molva
