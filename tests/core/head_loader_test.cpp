// Tests of the head-only loader (LoadHead): which parts of a large file it
// reads, what it answers for cut and broken files, and failed reads. That
// the queries read the same from its image as from the whole file is
// tested over every query in tests/exports/file_reads_test.cpp and, with
// a few bytes read at a time, by the fuzz checks (tests/hostile).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "core/blocks.h"
#include "core/container.h"
#include "core/loader.h"
#include "items/item_test_util.h"
#include "maker/readers.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/media_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
using test::Join;
namespace riff = test::riff;
namespace qt = test::qt;
namespace combined = test::combined;

// The bytes of a file, counting what the loader reads of them; the n-th
// read (1 = the first) fails when fail_at says so.
class CountingBytes final : public FileBytes {
 public:
  explicit CountingBytes(const std::vector<uint8_t>& file, uint32_t fail_at = 0)
      : file_(file), memory_(ByteView(file_.data(), file_.size())), fail_at_(fail_at) {}
  bool Size(uint64_t* size) override { return memory_.Size(size); }
  bool ReadAt(uint64_t offset, LockedBlock& block, uint32_t at, uint32_t count, uint32_t* done) override {
    *done = 0;
    if (++reads_ == fail_at_) return false;
    if (!memory_.ReadAt(offset, block, at, count, done)) return false;
    bytes_read_ += *done;
    return true;
  }
  uint64_t bytes_read() const { return bytes_read_; }
  uint32_t reads() const { return reads_; }

 private:
  const std::vector<uint8_t>& file_;
  MemoryFileBytes memory_;
  uint32_t fail_at_;
  uint32_t reads_ = 0;
  uint64_t bytes_read_ = 0;
};

// A camera JPEG of about 1 MB of entropy-coded data.
std::vector<uint8_t> LargeJpeg(bool mpf = false) {
  bench::PictureSpec picture;
  picture.scan_bytes = 1 << 20;
  picture.mpf = mpf;
  picture.kmeta = true;
  return bench::PictureJpeg(picture);
}

// The JPEG cut right behind its SOS segment.
std::vector<uint8_t> CutBehindScanHeader(const std::vector<uint8_t>& jpeg) {
  size_t position = 2;
  for (;;) {
    const uint16_t marker = static_cast<uint16_t>(jpeg[position] << 8 | jpeg[position + 1]);
    const uint16_t length = static_cast<uint16_t>(jpeg[position + 2] << 8 | jpeg[position + 3]);
    position += 2 + length;
    if (marker == 0xFFDA) break;
  }
  return std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(position));
}

std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, size_t n) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
}

struct Row {
  const char* name;
  std::vector<uint8_t> file;
  ResultCode expected;
  bool scan_data_read;
  uint64_t most_read;  // bytes the loader may read
};

std::vector<Row> Rows() {
  const std::vector<uint8_t> jpeg = LargeJpeg();
  const std::vector<uint8_t> head = CutBehindScanHeader(jpeg);
  const std::vector<uint8_t> wave = riff::CameraWave(1 << 20).data();
  constexpr uint64_t kHead = 64 << 10;
  constexpr uint64_t kSome = kHead + (16 << 10) + 4096;
  return {
      {"JPEG: the head and the tail", jpeg, XIF_OK, false, kSome},
      {"JPEG with a second image behind EOI", LargeJpeg(true), XIF_OK, false, kSome},
      {"JPEG without EOI: read to its end to tell", Join({Bytes(head), Bytes().Fill(200000, 0x55)}).data(),
       XIF_OK, true, head.size() + 200000},
      // The walk to SOS reads on (two bytes a step) to the end of the file.
      {"JPEG whose segments end before SOS",
       Join({Bytes(Prefix(head, head.size() - 14)), Bytes().Zeros(100000)}).data(), XIF_ERR_READ, true,
       head.size() + 100000},
      {"TIFF: IFDs, values and thumbnail, not the strips", bench::PictureTiff(ByteOrder::kLittle, 1, 1 << 20),
       XIF_OK, true, kSome},
      {"TIFF, big-endian", bench::PictureTiff(ByteOrder::kBig, 2, 1 << 20), XIF_OK, true, kSome},
      {"WAVE: the chunks before data", wave, XIF_OK, true, kHead},
      {"QuickTime: the skeleton",
       Join({qt::Ftyp(), qt::Mdat(1 << 20), qt::Moov(Join({qt::Mvhd(), qt::Trak()}))}).data(), XIF_OK, true,
       kHead + 4096},
      {"combined: the picture's head and the sound",
       combined::File(Bytes(jpeg), riff::CameraWave(200)).data(), XIF_OK, false, kSome + 2048},
      {"not a camera file", Bytes().Str("%PDF-1.4").Fill(300000, 'x').data(), XIF_OK, true, kHead},
      {"7 bytes", Bytes().Str("\xFF\xD8\xFF\xE1\x00\x10").U8(0).data(), XIF_ERR_READ, true, 0},
      {"8 bytes", Bytes().U16BE(0xFFD8).U16BE(0xFFE1).U32BE(0).data(), XIF_ERR_FORMAT, true, 8},
  };
}

TEST(LoadHead, ReadsTheMetadataWhereItLies) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    const uint32_t live = platform::MemLiveBlocks();
    CountingBytes bytes(row.file);
    LoadedFile loaded;
    ASSERT_EQ(LoadHead(bytes, HeadLoadOptions{}, &loaded), row.expected);
    EXPECT_LE(bytes.bytes_read(), row.most_read);
    if (row.expected == XIF_OK) {
      EXPECT_EQ(loaded.scan_data_read, row.scan_data_read);
      EXPECT_EQ(loaded.file_size, row.file.size());
      const std::vector<uint8_t> image = test::BlockBytes(loaded.block.get(), loaded.size);
      if (DetectContainer(ByteView(row.file.data(), row.file.size())) == Container::kQuickTime) {
        EXPECT_EQ(image, qt::Skeleton(Bytes(row.file)).data());
      } else {
        // What was loaded is the file's; the rest stayed zero.
        ASSERT_EQ(image.size(), row.file.size());
        size_t differing = 0;
        for (size_t i = 0; i < image.size(); ++i) differing += image[i] != 0 && image[i] != row.file[i];
        EXPECT_EQ(differing, 0u);
      }
    } else {
      EXPECT_FALSE(loaded.block);
    }
    loaded.block.Reset();
    EXPECT_EQ(platform::MemLiveBlocks(), live);
  }
}

// A file read whole in one read when it is no larger than the first read;
// its scan data are left alone all the same when its tail tells that it
// ends, as for any other file.
TEST(LoadHead, SmallFilesAreReadWholeAtOnce) {
  bench::PictureSpec picture;
  picture.scan_bytes = 20000;
  const std::vector<uint8_t> jpeg = bench::PictureJpeg(picture);
  ASSERT_LT(jpeg.size(), size_t{64 << 10});
  CountingBytes bytes(jpeg);
  LoadedFile loaded;
  ASSERT_EQ(LoadHead(bytes, HeadLoadOptions{}, &loaded), XIF_OK);
  EXPECT_EQ(bytes.reads(), 1u);
  EXPECT_FALSE(loaded.scan_data_read);
  EXPECT_EQ(test::BlockBytes(loaded.block.get(), loaded.size), jpeg);
}

// With the clip, the bytes the maker note locates behind the image are
// loaded too, and nothing else of the scan data.
TEST(LoadHead, TheClipImageWhereTheMakerNoteLocatesIt) {
  // A camera JPEG whose maker note has the clip tags, with 1 MB more of
  // entropy-coded data.
  std::vector<uint8_t> jpeg = test::CameraJpegWithNote(test::CameraJpeg(), test::KestoNote());
  ASSERT_EQ(test::Be16(jpeg, jpeg.size() - 2), 0xFFD9);
  jpeg.insert(jpeg.end() - 2, 1 << 20, 0x55);
  MemBlock block = test::MakeBlock(jpeg);
  uint32_t size = static_cast<uint32_t>(jpeg.size());
  // A clip larger than the tail the loader reads, ending in EOI.
  const std::vector<uint8_t> clip = Bytes().U16BE(0xFFD8).Fill(40000, 0x33).U16BE(0xFFD9).data();
  uint32_t clip_size = static_cast<uint32_t>(clip.size());
  ASSERT_EQ(PutXIFClipImageMem(&block, &size, &clip_size, clip.data()), XIF_OK);
  const std::vector<uint8_t> file = test::BlockBytes(block, size);
  platform::MemFree(block);
  const auto clip_at = std::search(file.begin() + 1000, file.end(), clip.begin(), clip.end());
  ASSERT_NE(clip_at, file.end());

  for (bool with_clip : {false, true}) {
    SCOPED_TRACE(with_clip);
    CountingBytes bytes(file);
    HeadLoadOptions options;
    options.with_clip = with_clip;
    options.readers = &kMakerReaders;
    LoadedFile loaded;
    ASSERT_EQ(LoadHead(bytes, options, &loaded), XIF_OK);
    const std::vector<uint8_t> image = test::BlockBytes(loaded.block.get(), loaded.size);
    const size_t at = static_cast<size_t>(clip_at - file.begin());
    const auto loaded_clip = image.begin() + static_cast<ptrdiff_t>(at);
    EXPECT_EQ(std::equal(clip.begin(), clip.end(), loaded_clip), with_clip);
    EXPECT_EQ(std::equal(clip.begin(), clip.begin() + 1000, loaded_clip), with_clip);
    EXPECT_LE(bytes.bytes_read(), (64u << 10) + (16u << 10) + 4096 + (with_clip ? clip.size() : 0));
  }
}

// A failing read at any step fails the load with 2, hands out nothing and
// leaves nothing allocated.
TEST(LoadHead, AFailedReadFailsTheLoad) {
  for (const Row& row : Rows()) {
    if (row.expected != XIF_OK) continue;
    SCOPED_TRACE(row.name);
    for (uint32_t n = 1;; ++n) {
      const uint32_t live = platform::MemLiveBlocks();
      CountingBytes bytes(row.file, n);
      LoadedFile loaded;
      const ResultCode r = LoadHead(bytes, HeadLoadOptions{}, &loaded);
      if (bytes.reads() < n) {
        EXPECT_EQ(r, XIF_OK);  // the load made fewer reads
        break;
      }
      EXPECT_EQ(r, XIF_ERR_READ) << "read " << n;
      EXPECT_FALSE(loaded.block);
      EXPECT_EQ(platform::MemLiveBlocks(), live);
      ASSERT_LT(n, 100u);
    }
  }
}

TEST(LoadHead, FilesAboveTheLimitAreRefusedFirst) {
  const std::vector<uint8_t> jpeg = LargeJpeg();
  const uint64_t limit = MaxFileSize();
  SetMaxFileSize(jpeg.size() - 1);
  CountingBytes bytes(jpeg);
  LoadedFile loaded;
  EXPECT_EQ(LoadHead(bytes, HeadLoadOptions{}, &loaded), XIF_ERR_TOO_LARGE);
  EXPECT_EQ(bytes.reads(), 0u);
  SetMaxFileSize(limit);
}

// The file forms load the head of a named file; what is not a regular
// file is refused as every loader refuses it.
TEST(LoadHead, ThroughTheFileLayer) {
  test::TempDir dir;
  const std::vector<uint8_t> jpeg = LargeJpeg();
  LoadedFile loaded;
  ASSERT_EQ(Load(dir.Write("KIMG0001.JPG", jpeg).c_str(), LoadMode::kHead, &loaded), XIF_OK);
  EXPECT_FALSE(loaded.scan_data_read);
  EXPECT_EQ(loaded.size, jpeg.size());
  EXPECT_EQ(Load(dir.path().c_str(), LoadMode::kHead, &loaded), XIF_ERR_OPEN);
  EXPECT_EQ(Load(dir.File("none.jpg").c_str(), LoadMode::kHead, &loaded), XIF_ERR_OPEN);
  EXPECT_EQ(Load(nullptr, LoadMode::kHead, &loaded), XIF_ERR_OPEN);
  EXPECT_FALSE(loaded.block);
}

}  // namespace
}  // namespace molva
