// Benchmarks of the reading core: scanning a JPEG whose entropy-coded part
// is large (the end-of-image search dominates), and reading a TIFF head.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/bytes.h"
#include "core/ifd_reader.h"
#include "core/records.h"
#include "core/scanner.h"
#include "support/jpeg_builder.h"
#include "support/tiff_builder.h"

namespace molva {
namespace {

using test::kBig;
using test::TiffBuilder;

// A camera-like Exif head with a value in every IFD and a thumbnail.
TiffBuilder Head() {
  TiffBuilder b(kBig);
  b.Ifd0()
      .Ascii(271, "Maker")
      .Ascii(272, "Model")
      .Short(274, 1)
      .Rational(282, 72, 1)
      .Rational(283, 72, 1)
      .Short(296, 2)
      .Ascii(306, "2024:01:02 03:04:05")
      .Short(531, 2);
  b.Exif()
      .Rational(33434, 1, 60)
      .Rational(33437, 28, 10)
      .Shorts(34855, {100})
      .Undefined(36864, {'0', '2', '2', '0'})
      .Ascii(36867, "2024:01:02 03:04:05")
      .Ascii(36868, "2024:01:02 03:04:05")
      .Undefined(37500, std::vector<uint8_t>(600, 7))
      .Undefined(37510, std::vector<uint8_t>(264, 'c'))
      .Long(40962, 4000)
      .Long(40963, 3000);
  b.Interop().Ascii(1, "R98");
  b.Gps().Rationals(2, {{35, 1}, {40, 1}, {0, 1}}).Rationals(4, {{139, 1}, {45, 1}, {0, 1}});
  b.Ifd1().Short(259, 6).JpegThumbnail(test::MinimalJpeg(160, 120));
  return b;
}

void BM_ScanJpeg5MB(benchmark::State& state) {
  const std::vector<uint8_t> jpeg = test::JpegBuilder()
                                        .Soi()
                                        .App1(Head().Build())
                                        .StandardDqt()
                                        .Sof0(1920, 2560)
                                        .StandardDht()
                                        .Sos()
                                        .ScanData(test::NoisyScanData(5 << 20))
                                        .Eoi()
                                        .Build();
  auto parse = std::make_unique<JpegParse>();
  const ByteView image(jpeg.data(), jpeg.size());
  for (auto _ : state) {
    ClearForJpegParse(parse->Scan, parse->Record);
    ResultCode r = ScanJpeg(image, parse->Scan, parse->Record);
    benchmark::DoNotOptimize(r);
    if (r != XIF_OK || parse->Scan.Jpeg.EoiSeen != 1) state.SkipWithError("scan failed");
    ReleaseRecord(parse->Record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(jpeg.size()));
}
BENCHMARK(BM_ScanJpeg5MB)->Unit(benchmark::kMillisecond);

void BM_ReadTiffHead(benchmark::State& state) {
  const std::vector<uint8_t> tiff = Head().Build();
  auto snapshot = std::make_unique<TiffSnapshot>();
  const ByteView data(tiff.data(), tiff.size());
  for (auto _ : state) {
    ClearForTiffParse(snapshot->Scan, snapshot->Record);
    ResultCode r = ReadTiffData(data, static_cast<uint32_t>(tiff.size()), snapshot->Scan, snapshot->Record);
    benchmark::DoNotOptimize(r);
    if (r != XIF_OK) state.SkipWithError("read failed");
    ReleaseRecord(snapshot->Record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(tiff.size()));
}
BENCHMARK(BM_ReadTiffHead)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace molva
