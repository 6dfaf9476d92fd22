// Benchmarks of the editing core: serialising the Exif head of a camera
// file, and splicing a new head into a 5 MB JPEG image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench_files.h"
#include "core/bytes.h"
#include "core/records.h"
#include "core/scanner.h"
#include "maker/readers.h"
#include "platform/platform.h"
#include "support/test_support.h"
#include "write/exif_writer.h"
#include "write/splice.h"

namespace molva {
namespace {

// A scanned camera JPEG whose records stay filled for the benchmark.
struct ScannedPicture {
  explicit ScannedPicture(const bench::PictureSpec& shape) : bytes(bench::PictureJpeg(shape)) {
    ClearForJpegParse(parse->Scan, parse->Record);
    result = ScanJpeg(ByteView(bytes.data(), bytes.size()), kMakerReaders, parse->Scan, parse->Record);
  }
  ~ScannedPicture() { ReleaseRecord(parse->Record); }

  std::vector<uint8_t> bytes;
  std::unique_ptr<JpegParse> parse = std::make_unique<JpegParse>();
  ResultCode result = XIF_OK;
};

// BuildExifBlock of the APP1 of a camera file (maker note, GPS, thumbnail),
// read in either byte order (arg 0 big-endian, 1 little-endian).
void BM_BuildExifBlock(benchmark::State& state) {
  bench::PictureSpec shape;
  shape.order = state.range(0) == 0 ? ByteOrder::kBig : ByteOrder::kLittle;
  ScannedPicture picture(shape);
  if (picture.result != XIF_OK) state.SkipWithError("scan failed");
  TiffRecord& record = picture.parse->Record.Tiff;
  uint32_t built = 0;
  for (auto _ : state) {
    MemBlock block = 0;
    ResultCode r = BuildExifBlock(&block, &built, kExifApp1Mode, picture.parse->Scan.Tiff, record,
                                  record.ThumbnailBlock, record.ThumbnailSize);
    benchmark::DoNotOptimize(r);
    if (r != XIF_OK) state.SkipWithError("build failed");
    platform::MemFree(block);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * built);
}
BENCHMARK(BM_BuildExifBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ReplaceJpegHead: a new APP1 spliced into a 5 MB image (the copy of the
// scan data dominates).
void BM_ReplaceJpegHead5MB(benchmark::State& state) {
  bench::PictureSpec shape;
  shape.scan_bytes = 5 << 20;
  ScannedPicture picture(shape);
  TiffRecord& record = picture.parse->Record.Tiff;
  MemBlock app1 = 0;
  uint32_t app1_size = 0;
  if (picture.result != XIF_OK ||
      BuildExifBlock(&app1, &app1_size, kExifApp1Mode, picture.parse->Scan.Tiff, record,
                     record.ThumbnailBlock, record.ThumbnailSize) != XIF_OK) {
    state.SkipWithError("setup failed");
  }
  MemBlock image = test::MakeBlock(picture.bytes);
  const auto image_size = static_cast<uint32_t>(picture.bytes.size());
  for (auto _ : state) {
    MemBlock out = 0;
    uint32_t out_size = 0;
    ResultCode r = ReplaceJpegHead(image, image_size, app1, app1_size, 0, &out, &out_size);
    benchmark::DoNotOptimize(r);
    if (r != XIF_OK) state.SkipWithError("splice failed");
    platform::MemFree(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * image_size);
  platform::MemFree(image);
  platform::MemFree(app1);
}
BENCHMARK(BM_ReplaceJpegHead5MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molva
