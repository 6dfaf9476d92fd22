// Tests of TakeOverKMeta: the KMETA data of a file carried into a record
// snapshot (JPEG and TIFF forms), what the snapshot holds afterwards, what
// is done when the file cannot give its data, and that no block is lost.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/records.h"
#include "core/tag_bits.h"
#include "items/kmeta_access.h"
#include "maker/kmeta.h"
#include "platform/platform.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/media_builders.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::Bytes;
using test::KMetaSegment;
namespace opt = kmeta_option;
namespace inject = platform::inject;

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The file's KMETA data: a first segment with a relation and its chunk.
Bytes FileKMeta(bool little) {
  return test::Join({KMetaSegment(little)
                         .Directory(1, "ASCII")
                         .Entry(2, Bytes().Str("file text"))
                         .Relations({{1, 1}})
                         .End()
                         .Build(),
                     KMetaSegment(little).Header(1).Chunk(Bytes().Str("file chunk")).Build()});
}

// A snapshot block whose runs refer to relation data of their own (a
// source image read earlier).
template <class Snapshot>
MemBlock SnapshotWithRelations(uint32_t extra = 0) {
  auto s = std::make_unique<Snapshot>();
  auto mark = [](KMetaRun& run, uint32_t& options) {
    options = opt::kFirstSegmentRead | opt::kRelationsTag | opt::kRelationsData | opt::kRelationDataExists;
    run.Area.EntryCount = 1;
    run.Area.RelationsLength = 4;
    run.Area.Relations[0] = RelationEntry{9, 9};
    run.Area.NextSegment = 9;
    run.Area.KMetaCollectBlock = 0x7777;  // not a block of this test: never freed
  };
  if constexpr (std::is_same_v<Snapshot, JpegSnapshot>) {
    mark(s->Record.KMeta, s->Scan.KMetaOptions);
    mark(s->Record.Tiff.Ifd0.FreeArea.KMeta, s->Scan.Tiff.Ifd0Tags[ifd_tag::kFreeAreaKMetaOptionsWord]);
    s->Record.Tiff.Ifd0.ImageWidth = 1234;  // some other field, carried along
  } else {
    mark(s->Record.Ifd0.FreeArea.KMeta, s->Scan.Ifd0Tags[ifd_tag::kFreeAreaKMetaOptionsWord]);
    s->Record.Ifd0.ImageWidth = 1234;
  }
  std::vector<uint8_t> bytes(sizeof(Snapshot) + extra, 0);
  std::memcpy(bytes.data(), s.get(), sizeof(Snapshot));
  return test::MakeBlock(bytes);
}

template <class Snapshot>
std::unique_ptr<Snapshot> Read(MemBlock block) {
  auto s = std::make_unique<Snapshot>();
  const std::vector<uint8_t> bytes = test::BlockBytes(block, sizeof(Snapshot));
  std::memcpy(s.get(), bytes.data(), sizeof(Snapshot));
  return s;
}

// What the writer of a new image builds from a taken-over run reads back as
// the file's root and chunk.
void ExpectRunRebuilds(KMetaRun& run, uint32_t options, uint16_t kind) {
  MemBlock built = 0;
  uint32_t size = 0;
  ASSERT_EQ(BuildKMetaSegments(&built, &size, kind, options, 0, run), XIF_OK);
  Bytes segments = Bytes().Append(test::BlockBytes(built, size));
  platform::MemFree(built);
  if (kind == XIF_KIND_TIFF) {
    ASSERT_EQ(test::Slice(segments.data(), 0, 12), test::TiffLeadingSegment().data());
    segments = Bytes().Append(test::Slice(segments.data(), 12, segments.size() - 12));
  }
  const std::vector<uint8_t> jpeg = test::KMetaJpeg(segments);
  EXPECT_EQ(test::GetRoot(jpeg, false).text, "file text");
  EXPECT_EQ(test::GetChunk(jpeg, false, 1, 1).bytes, Text("file chunk"));
}

class TakeOver : public test::NoLeakTest {};

TEST_F(TakeOver, AJpegFileIntoAJpegSnapshot) {
  test::TempDir dir;
  const std::string file = dir.Write("old.jpg", test::KMetaJpeg(FileKMeta(true)));
  MemBlock snapshot = SnapshotWithRelations<JpegSnapshot>(16);
  const MemBlock old = snapshot;
  ASSERT_EQ(TakeOverKMeta(file.c_str(), &snapshot), XIF_OK);
  ASSERT_NE(snapshot, old);  // a new block; the old one was freed
  EXPECT_EQ(platform::MemSize(snapshot), sizeof(JpegSnapshot));

  auto s = Read<JpegSnapshot>(snapshot);
  EXPECT_EQ(s->Record.Tiff.Ifd0.ImageWidth, 1234u);
  KMetaRun& run = s->Record.KMeta;
  EXPECT_EQ(s->Scan.Jpeg.KMetaSeen, 1u);
  EXPECT_NE(s->Scan.KMetaOptions & opt::kFirstSegmentRead, 0u);
  EXPECT_EQ(s->Scan.KMetaOptions & opt::kCollect, 0u);
  EXPECT_EQ(run.KMetaOptionsCopy, s->Scan.KMetaOptions);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(run.Area.Text), run.Area.TextLength), "file text");
  // The file's IFD0 had no free area: that run is the file's, empty.
  EXPECT_EQ(s->Scan.Tiff.Ifd0Tags[ifd_tag::kFreeAreaKMetaOptionsWord], 0u);
  EXPECT_EQ(s->Record.Tiff.Ifd0.FreeArea.KMeta.Area.KMetaCollectBlock, 0u);
  // The continuation segment came along in the collect block.
  ASSERT_NE(run.Area.KMetaCollectBlock, 0u);
  ExpectRunRebuilds(run, s->Scan.KMetaOptions, XIF_KIND_JPEG);

  FreeKMetaCollectBlocks(snapshot);
  EXPECT_EQ(Read<JpegSnapshot>(snapshot)->Record.KMeta.Area.KMetaCollectBlock, 0u);
  platform::MemFree(snapshot);
}

TEST_F(TakeOver, ATiffFileIntoATiffSnapshot) {
  test::TempDir dir;
  const std::string file = dir.Write("old.tif", test::KMetaTiff(FileKMeta(false)));
  MemBlock snapshot = SnapshotWithRelations<TiffSnapshot>();
  ASSERT_EQ(TakeOverKMeta(file.c_str(), &snapshot), XIF_OK);
  EXPECT_EQ(platform::MemSize(snapshot), sizeof(TiffSnapshot));
  auto s = Read<TiffSnapshot>(snapshot);
  EXPECT_EQ(s->Record.Ifd0.ImageWidth, 1234u);
  KMetaRun& run = s->Record.Ifd0.FreeArea.KMeta;
  const uint32_t options = s->Scan.Ifd0Tags[ifd_tag::kFreeAreaKMetaOptionsWord];
  EXPECT_EQ(s->Scan.Ifd0Tags[ifd_tag::kFreeAreaKMetaSeenWord], 1u);
  EXPECT_EQ(options & opt::kCollect, 0u);
  ASSERT_NE(run.Area.KMetaCollectBlock, 0u);
  ExpectRunRebuilds(run, options, XIF_KIND_TIFF);
  FreeKMetaCollectBlocks(snapshot);
  platform::MemFree(snapshot);
}

// A file without relation data leaves no collect block behind.
TEST_F(TakeOver, AFileWithoutRelationData) {
  test::TempDir dir;
  const std::string file = dir.Write(
      "old.jpg", test::KMetaJpeg(KMetaSegment().Directory(0).Entry(2, Bytes().Str("t")).End().Build()));
  MemBlock snapshot = SnapshotWithRelations<JpegSnapshot>();
  ASSERT_EQ(TakeOverKMeta(file.c_str(), &snapshot), XIF_OK);
  auto s = Read<JpegSnapshot>(snapshot);
  EXPECT_EQ(s->Record.KMeta.Area.KMetaCollectBlock, 0u);
  EXPECT_EQ(s->Scan.KMetaOptions & opt::kRelationDataExists, 0u);
  platform::MemFree(snapshot);
}

// When the file cannot give its data, the snapshot keeps its own runs; once
// the file is known to be a JPEG or TIFF file, they no longer refer to
// relation data, whatever happens next.
TEST_F(TakeOver, FilesThatGiveNothing) {
  test::TempDir dir;
  const std::string movie = dir.Write("old.mov", test::KMetaMovie(FileKMeta(false)));
  const std::string wave = dir.Write("old.wav", test::riff::CameraWave().data());
  const std::string broken =
      dir.Write("broken.jpg", test::KMetaJpeg(KMetaSegment().OrderWord(0x494D).Directory(0).End().Build()));
  const struct {
    const char* name;
    std::string file;
    ResultCode result;
    bool dropped;
  } rows[] = {
      {"missing", dir.File("none.jpg"), XIF_ERR_OPEN, false},
      {"QuickTime", movie, XIF_ERR_UNSUPPORTED, false},
      {"WAVE", wave, XIF_ERR_UNSUPPORTED, false},
      {"broken KMETA", broken, XIF_ERR_FORMAT, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    MemBlock snapshot = SnapshotWithRelations<JpegSnapshot>();
    const MemBlock old = snapshot;
    EXPECT_EQ(TakeOverKMeta(row.file.c_str(), &snapshot), row.result);
    EXPECT_EQ(snapshot, old);
    auto s = Read<JpegSnapshot>(snapshot);
    if (!row.dropped) {
      EXPECT_EQ(s->Record.KMeta.Area.NextSegment, 9u);
      EXPECT_EQ(s->Record.KMeta.Area.KMetaCollectBlock, 0x7777u);
    } else {
      for (KMetaRun* run : {&s->Record.KMeta, &s->Record.Tiff.Ifd0.FreeArea.KMeta}) {
        EXPECT_EQ(run->Area.NextSegment, 0u);
        EXPECT_EQ(run->Area.RelationsLength, 0u);
        EXPECT_EQ(run->Area.Relations[0].FirstSegment, 0u);
        EXPECT_EQ(run->Area.KMetaCollectBlock, 0u);
        EXPECT_EQ(run->KMetaOptionsCopy & opt::kRelationDataExists, 0u);
      }
      EXPECT_EQ(s->Scan.KMetaOptions & opt::kRelationDataExists, 0u);
      EXPECT_NE(s->Scan.KMetaOptions & opt::kFirstSegmentRead, 0u);  // the rest stays
      EXPECT_EQ(s->Record.Tiff.Ifd0.ImageWidth, 1234u);
    }
    platform::MemFree(snapshot);
  }
}

TEST_F(TakeOver, SnapshotsItCannotUse) {
  test::TempDir dir;
  const std::string file = dir.Write("old.jpg", test::KMetaJpeg(FileKMeta(false)));
  MemBlock none = 0;
  EXPECT_EQ(TakeOverKMeta(file.c_str(), &none), XIF_ERR_PARAM);
  EXPECT_EQ(TakeOverKMeta(file.c_str(), nullptr), XIF_ERR_PARAM);
  MemBlock small = test::MakeBlock(std::vector<uint8_t>(sizeof(TiffSnapshot) - 1, 0));
  const MemBlock old = small;
  EXPECT_EQ(TakeOverKMeta(file.c_str(), &small), XIF_ERR_PARAM);
  EXPECT_EQ(small, old);
  platform::MemFree(small);
}

TEST_F(TakeOver, EveryAllocationAndLockFailure) {
  test::TempDir dir;
  const std::string file = dir.Write("old.jpg", test::KMetaJpeg(FileKMeta(true)));
  for (inject::Point point : {inject::Point::kAlloc, inject::Point::kLock}) {
    bool done = false;
    for (uint32_t nth = 1; !done && nth < 50; ++nth) {
      SCOPED_TRACE(nth);
      MemBlock snapshot = SnapshotWithRelations<JpegSnapshot>();
      const MemBlock old = snapshot;
      inject::FailAt(point, nth);
      const ResultCode result = TakeOverKMeta(file.c_str(), &snapshot);
      inject::Reset();
      if (result == XIF_OK) {
        done = true;
        FreeKMetaCollectBlocks(snapshot);
      } else {
        EXPECT_EQ(result, XIF_ERR_MEMORY);
        EXPECT_EQ(snapshot, old);
      }
      platform::MemFree(snapshot);
    }
    EXPECT_TRUE(done);
  }
}

}  // namespace
}  // namespace molva
