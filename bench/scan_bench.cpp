// Benchmarks of the reading core: scanning a JPEG whose entropy-coded part
// is large (the end-of-image search dominates), reading a TIFF head and
// the Exif APP1 of a camera file, and identifying whole files.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench_files.h"
#include "core/blocks.h"
#include "core/bytes.h"
#include "core/ifd_reader.h"
#include "core/records.h"
#include "core/scanner.h"
#include "identify/identify.h"
#include "maker/readers.h"
#include "support/jpeg_builder.h"
#include "support/test_support.h"

namespace molva {
namespace {

constexpr size_t kLargeScan = 5 << 20;

bench::PictureSpec LargeSpec() {
  bench::PictureSpec picture;
  picture.scan_bytes = kLargeScan;
  return picture;
}

void BM_ScanJpeg5MB(benchmark::State& state) {
  const std::vector<uint8_t> jpeg = bench::PictureJpeg(LargeSpec());
  auto parse = std::make_unique<JpegParse>();
  const ByteView image(jpeg.data(), jpeg.size());
  for (auto _ : state) {
    ClearForJpegParse(parse->Scan, parse->Record);
    ResultCode r = ScanJpeg(image, kMakerReaders, parse->Scan, parse->Record);
    benchmark::DoNotOptimize(r);
    if (r != XIF_OK || parse->Scan.Jpeg.EoiSeen != 1) state.SkipWithError("scan failed");
    ReleaseRecord(parse->Record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(jpeg.size()));
}
BENCHMARK(BM_ScanJpeg5MB)->Unit(benchmark::kMillisecond);

// The IFD reader over a TIFF file (IFD0 with 60 KB of strips, Exif, GPS
// and interoperability IFDs) and over the payload of an Exif APP1 segment
// with a maker note, GPS data and a thumbnail, in both byte orders (arg 0
// big-endian, 1 little-endian).
void BM_ReadTiffHead(benchmark::State& state) {
  const ByteOrder order = state.range(0) == 0 ? ByteOrder::kBig : ByteOrder::kLittle;
  const std::vector<uint8_t> tiff = bench::PictureTiff(order, 1, 60000);
  auto snapshot = std::make_unique<TiffSnapshot>();
  const ByteView data(tiff.data(), tiff.size());
  for (auto _ : state) {
    ClearForTiffParse(snapshot->Scan, snapshot->Record);
    ResultCode r = ReadTiffData(data, static_cast<uint32_t>(tiff.size()), kMakerReaders, snapshot->Scan,
                                snapshot->Record);
    benchmark::DoNotOptimize(r);
    if (r != XIF_OK) state.SkipWithError("read failed");
    ReleaseRecord(snapshot->Record);
  }
}
BENCHMARK(BM_ReadTiffHead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReadExifApp1(benchmark::State& state) {
  bench::PictureSpec picture;
  picture.order = state.range(0) == 0 ? ByteOrder::kBig : ByteOrder::kLittle;
  const std::vector<uint8_t> payload = test::Bytes().Str("Exif").Zeros(2).Append(bench::ExifTiff(picture));
  auto parse = std::make_unique<JpegParse>();
  const ByteView data(payload.data(), payload.size());
  const auto limit = static_cast<uint32_t>(payload.size() + 2);  // the APP1 length field
  for (auto _ : state) {
    ClearForJpegParse(parse->Scan, parse->Record);
    ResultCode r = ReadTiffData(data, limit, kMakerReaders, parse->Scan.Tiff, parse->Record.Tiff);
    benchmark::DoNotOptimize(r);
    if (r != XIF_OK || parse->Record.Tiff.ThumbnailSize == 0 || parse->Scan.Tiff.GpsTags == 0) {
      state.SkipWithError("read failed");
    }
    ReleaseRecord(parse->Record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_ReadExifApp1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The identification behind CheckXIFMemEx (detect mode) of a whole camera
// JPEG: arg 0 a small one (60 KB of scan data), arg 1 a 5 MB one.
void BM_IdentifyMemory(benchmark::State& state) {
  bench::PictureSpec picture = state.range(0) == 0 ? bench::PictureSpec() : LargeSpec();
  const std::vector<uint8_t> jpeg = bench::PictureJpeg(picture);
  const ByteView image(jpeg.data(), jpeg.size());
  for (auto _ : state) {
    uint16_t format_type = 0;
    uint16_t file_kind = 0;
    uint32_t warnings = 0;
    ResultCode r = IdentifyMemory(image, &format_type, &warnings, &file_kind);
    benchmark::DoNotOptimize(r);
    if (file_kind != XIF_KIND_JPEG) state.SkipWithError("not identified");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(jpeg.size()));
}
BENCHMARK(BM_IdentifyMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace molva
