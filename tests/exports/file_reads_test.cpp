// The read-only file forms with the head-only loader (exports/file_reads.h)
// against their exports, on every file of the corpora: the real camera
// files, the generated corpus of the benchmarks (bench/bench_files.h),
// a sample of every container and large files of each kind. Every query
// must give the outcome its export gives, and the parse that the tool
// shows (the JPEG scan, the TIFF IFDs) the same records, except what only
// the scan data tell (ScanDataLength).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "core/blocks.h"
#include "core/container.h"
#include "core/ifd_reader.h"
#include "core/loader.h"
#include "core/records.h"
#include "core/scanner.h"
#include "items/item_test_util.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/export_calls.h"
#include "support/fuzz_checks.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/media_builders.h"
#include "support/parse_support.h"
#include "support/sample_files.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
using test::Join;
namespace riff = test::riff;
namespace qt = test::qt;
namespace combined = test::combined;

struct NamedFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The generated corpus of the benchmarks, in the mix of bench/make_corpus
// (every combination of segments in both byte orders), small and large.
std::vector<NamedFile> BenchFiles() {
  std::vector<NamedFile> files;
  for (unsigned i = 0; i < 24; ++i) {
    bench::PictureSpec picture;
    picture.order = i % 2 == 0 ? ByteOrder::kBig : ByteOrder::kLittle;
    picture.seed = 1 + i;
    const unsigned variant = i / 2;
    picture.gps = variant % 3 != 2;
    picture.maker_note = variant % 5 != 4;
    picture.xmp = variant % 4 == 1;
    picture.mpf = variant % 6 == 3;
    picture.kmeta = variant % 7 == 5;
    picture.scan_bytes = i % 4 == 3 ? (1u << 20) : 20000 + (i * 7919) % 100000;
    files.push_back({"bench jpeg " + std::to_string(i), bench::PictureJpeg(picture)});
  }
  for (unsigned i = 0; i < 4; ++i) {
    const ByteOrder order = i % 2 == 0 ? ByteOrder::kBig : ByteOrder::kLittle;
    files.push_back(
        {"bench tiff " + std::to_string(i), bench::PictureTiff(order, 2000 + i, i < 2 ? 60000 : 1 << 20)});
  }
  return files;
}

// Large files of the other kinds, so that the head-only loader reads only
// parts of them.
std::vector<NamedFile> LargeFiles() {
  std::vector<NamedFile> files;
  // A camera JPEG with a clip image stored behind it.
  std::vector<uint8_t> jpeg = test::CameraJpegWithNote(test::CameraJpeg(), test::KestoNote());
  jpeg.insert(jpeg.end() - 2, 300000, 0x55);
  MemBlock block = test::MakeBlock(jpeg);
  uint32_t size = static_cast<uint32_t>(jpeg.size());
  const std::vector<uint8_t> clip = Bytes().U16BE(0xFFD8).Fill(30000, 0x33).U16BE(0xFFD9).data();
  uint32_t clip_size = static_cast<uint32_t>(clip.size());
  if (PutXIFClipImageMem(&block, &size, &clip_size, clip.data()) == XIF_OK) {
    files.push_back({"camera JPEG with a clip image", test::BlockBytes(block, size)});
  }
  platform::MemFree(block);
  files.push_back({"camera JPEG without EOI", std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 2)});
  // A TIFF whose free area holds KMETA, with more image data behind.
  Bytes tiff(test::KMetaTiff(test::KMetaSegment()
                                 .Directory(1)
                                 .Entry(1, Bytes().Cstr("name"))
                                 .Words({3})
                                 .Relations({{1, 1}})
                                 .End()
                                 .Build()));
  files.push_back({"TIFF with KMETA in its free area", tiff.Zeros(300000).data()});
  files.push_back({"WAVE", riff::CameraWave(300000).data()});
  const Bytes kest = test::KestContentWithClip(Bytes(), Bytes().U16BE(0xFFD8).Fill(2000, 0x21).U16BE(0xFFD9));
  files.push_back(
      {"QuickTime", Join({qt::Ftyp(), qt::Mdat(300000),
                          qt::Moov(Join({qt::Mvhd(), qt::Trak(), qt::Trak(), qt::Udta(qt::Kest(kest))}))})
                        .data()});
  bench::PictureSpec picture;
  picture.scan_bytes = 300000;
  files.push_back({"combined picture and sound",
                   combined::File(Bytes(bench::PictureJpeg(picture)), riff::CameraWave(5000)).data()});
  return files;
}

std::vector<NamedFile> AllFiles() {
  std::vector<NamedFile> files = BenchFiles();
  for (NamedFile& f : LargeFiles()) files.push_back(std::move(f));
  for (const test::SampleFile& s : test::SampleFiles()) files.push_back({"sample " + s.name, s.bytes});
  if (test::HaveCorpus()) {
    for (const auto& entry : std::filesystem::directory_iterator(test::CorpusFile(""))) {
      const std::string name = entry.path().filename().string();
      if (name != "README.md") files.push_back({"corpus " + name, test::ReadFile(entry.path().string())});
    }
  }
  return files;
}

const test::FileExport& ExportNamed(const char* name) {
  for (const test::FileExport& e : test::FileExports()) {
    if (std::strcmp(e.name, name) == 0) return e;
  }
  ADD_FAILURE() << "no export " << name;
  return test::FileExports().front();
}

TEST(HeadOnlyReads, EveryQueryAnswersAsItsExport) {
  test::TempDir dir;
  for (const NamedFile& file : AllFiles()) {
    SCOPED_TRACE(file.name);
    // A DCF name, as the related-file query looks for its partner by it.
    const std::string path = dir.Write("KIMG0001.JPG", file.bytes);
    for (const test::FileExport& head : test::HeadOnlyFileExports()) {
      const test::CallOutcome expected = ExportNamed(head.name).call(path.c_str(), test::CallArgs());
      const test::CallOutcome got = head.call(path.c_str(), test::CallArgs());
      EXPECT_TRUE(got == expected) << head.name << ": result " << got.result << ", the export's "
                                   << expected.result;
    }
  }
}

// The records of the parse that the tool shows.
std::vector<uint8_t> Parsed(const LoadedFile& file, bool scan_data_read) {
  LockedBlock locked(file.block.get());
  return test::ParsedRecords(locked.View(file.size), scan_data_read);
}

TEST(HeadOnlyReads, TheParseShowsTheSameRecords) {
  test::TempDir dir;
  size_t heads = 0;
  for (const NamedFile& file : AllFiles()) {
    SCOPED_TRACE(file.name);
    const std::string path = dir.Write("KIMG0001.JPG", file.bytes);
    LoadedFile whole, head;
    const ResultCode whole_result = Load(path.c_str(), LoadMode::kFile, &whole);
    ASSERT_EQ(Load(path.c_str(), LoadMode::kHead, &head), whole_result);
    if (whole_result != XIF_OK) continue;
    heads += head.scan_data_read ? 0 : 1;
    EXPECT_EQ(Parsed(head, head.scan_data_read), Parsed(whole, head.scan_data_read));
  }
  EXPECT_GT(heads, 0u);  // some JPEG was read without its scan data
}

// The same over the memory forms, with the head-only loader reading a few
// bytes at a time and nothing ahead (as the fuzz targets run it), so that
// every byte a query reads must have been asked for by the walks.
TEST(HeadOnlyReads, EveryByteAQueryReadsIsAskedFor) {
  for (const NamedFile& file : AllFiles()) {
    SCOPED_TRACE(file.name);
    for (const test::MemExport& e : test::MemExports()) {
      EXPECT_EQ(test::CheckHeadOnlyRead(e, file.bytes, test::CallArgs()), "");
    }
  }
}

}  // namespace
}  // namespace molva
