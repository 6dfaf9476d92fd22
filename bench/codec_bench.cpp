// Benchmarks of the codec layer against libjpeg-turbo's own colour
// conversion (its SIMD code):
//
//   BM_CodecConvert/0, /1       YccToBgrRow, BgrToYccRow over the rows of a
//                               2048 x 1536 picture (bytes: the rows
//                               written)
//   BM_CodecDecode/0, /1, /2    the decoder's rows of that picture's JPEG
//                               stream: YCbCr (no conversion), libjpeg-
//                               turbo's BGR, YCbCr then YccToBgrRow
//   BM_CodecEncode/0, /1, /2    the encoder from YCbCr rows, from BGR rows
//                               converted by libjpeg-turbo, from BGR rows
//                               through BgrToYccRow
//
// The conversion's share of a decode or an encode is the difference to /0
// (bench/codec_compare turns the three into MB/s). The picture is the
// corpus night scene (photo_canon_hdr_NO.jpg) when the corpus is there,
// else a generated one of the same size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/codec/codec.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

using namespace image::codec;

constexpr uint32_t kWidth = 2048, kHeight = 1536;

// The picture as a JPEG stream, and its rows in both colour spaces.
struct Picture {
  std::vector<uint8_t> jpeg;
  std::vector<uint8_t> ycc, bgr;  // kWidth x 3 bytes a row, no padding
  uint32_t width = 0, height = 0;
};

struct Source {
  const std::vector<uint8_t>* bytes;
  size_t offset;
};

uint32_t ReadSource(void* state, uint8_t* destination, uint32_t wanted) {
  auto* s = static_cast<Source*>(state);
  const size_t left = s->bytes->size() - s->offset;
  const size_t n = wanted < left ? wanted : left;
  if (n > 0) std::memcpy(destination, s->bytes->data() + s->offset, n);
  s->offset += n;
  return static_cast<uint32_t>(n);
}

// Decodes the whole stream into rows (YCbCr, or libjpeg-turbo's BGR), each
// into the same row buffer or into consecutive rows of out.
bool DecodeRows(const std::vector<uint8_t>& jpeg, bool libjpeg_bgr, std::vector<uint8_t>* out, bool keep,
                bool convert = false, uint32_t* width = nullptr) {
  Source source{&jpeg, 0};
  JpegInfo info{};
  JpegDecoder* decoder = nullptr;
  if (JpegDecodeOpen(ReadSource, &source, &info, &decoder) != kOk) return false;
  const DecodeParams params = MakeDecodeParams(8, 8);
  JpegOutput output{};
  bool ok = (libjpeg_bgr ? JpegDecodeSetupLibjpegBgr(decoder, &params)
                         : JpegDecodeSetup(decoder, &params, 0)) == kOk &&
            JpegDecodeGetOutput(decoder, &output) == kOk;
  const size_t row = output.row_bytes;
  if (width != nullptr) *width = output.width;
  if (ok) out->resize(keep ? row * output.rows : row);
  std::vector<uint8_t> converted(convert ? row : 0);
  for (uint32_t y = 0; ok && y < output.rows; ++y) {
    uint8_t* destination = out->data() + (keep ? row * y : 0);
    ok = JpegDecodeRow(decoder, destination) == kOk;
    if (convert) YccToBgrRow(converted.data(), destination, output.width);
  }
  JpegDecodeClose(decoder);
  return ok;
}

const Picture& ThePicture() {
  static const Picture picture = [] {
    Picture p;
    if (test::HaveCorpus()) p.jpeg = test::ReadFile(test::CorpusFile("photo_canon_hdr_NO.jpg"));
    if (p.jpeg.empty()) p.jpeg = test::JpegOfDib(test::NaturalDib(kWidth, kHeight), 4000);
    if (!DecodeRows(p.jpeg, false, &p.ycc, true, false, &p.width) ||
        !DecodeRows(p.jpeg, true, &p.bgr, true)) {
      p.jpeg.clear();
      return p;
    }
    p.height = static_cast<uint32_t>(p.ycc.size() / (size_t{p.width} * 3));
    return p;
  }();
  return picture;
}

void BM_CodecConvert(benchmark::State& state) {
  const Picture& p = ThePicture();
  if (p.jpeg.empty()) return state.SkipWithError("no picture");
  const bool to_bgr = state.range(0) == 0;
  const size_t row = size_t{p.width} * 3;
  std::vector<uint8_t> out(row * p.height);
  for (auto _ : state) {
    for (uint32_t y = 0; y < p.height; ++y) {
      if (to_bgr) {
        YccToBgrRow(&out[row * y], &p.ycc[row * y], p.width);
      } else {
        BgrToYccRow(&out[row * y], &p.bgr[row * y], p.width);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_CodecConvert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CodecDecode(benchmark::State& state) {
  const Picture& p = ThePicture();
  if (p.jpeg.empty()) return state.SkipWithError("no picture");
  std::vector<uint8_t> row;
  for (auto _ : state) {
    if (!DecodeRows(p.jpeg, state.range(0) == 1, &row, false, state.range(0) == 2))
      state.SkipWithError("decode");
    benchmark::DoNotOptimize(row.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(p.ycc.size()));
}
BENCHMARK(BM_CodecDecode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The encoder's row callback: the next row of the rows being encoded,
// converted by BgrToYccRow when g_convert is set.
const uint8_t* g_next = nullptr;
bool g_convert = false;

uint32_t FeedRow(const uint32_t* bytes_per_row, uint8_t* destination, uint32_t, uint32_t) {
  if (g_convert) {
    BgrToYccRow(destination, g_next, *bytes_per_row / 3);
  } else {
    std::memcpy(destination, g_next, *bytes_per_row);
  }
  g_next += *bytes_per_row;
  return 1;
}

void BM_CodecEncode(benchmark::State& state) {
  const Picture& p = ThePicture();
  if (p.jpeg.empty()) return state.SkipWithError("no picture");
  const EncodeParams params = MakeEncodeParams(4000, 0);
  const EncodeImageDesc image = MakeEncodeImageDesc(p.width, p.height);
  const uint32_t bytes_per_row = p.width * 3;
  const bool libjpeg_bgr = state.range(0) == 1;
  g_convert = state.range(0) == 2;
  uint8_t chunk[1920];
  for (auto _ : state) {
    g_next = state.range(0) == 0 ? p.ycc.data() : p.bgr.data();
    JpegEncoder* encoder = nullptr;
    const uint32_t opened = libjpeg_bgr
                                ? JpegEncodeOpenLibjpegBgr(&params, &image, FeedRow, &bytes_per_row, &encoder)
                                : JpegEncodeOpen(&params, &image, FeedRow, &bytes_per_row, &encoder);
    if (opened != kOk) return state.SkipWithError("open");
    uint32_t status = kChunkMore, count = 0;
    while (status == kChunkMore) status = JpegEncodeChunk(encoder, chunk, sizeof chunk, &count);
    JpegEncodeClose(encoder);
    if (status != kChunkDone) return state.SkipWithError("encode");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(p.ycc.size()));
}
BENCHMARK(BM_CodecEncode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molva
