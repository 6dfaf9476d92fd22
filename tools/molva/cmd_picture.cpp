// cmd_picture.cpp - "molva decode" and "molva encode": JPEG streams to and
// from pictures (PNG or BMP) through the library's codec drivers, with a
// progress bar on a terminal and Ctrl-C cancelling cleanly.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli.h"
#include "core/blocks.h"
#include "describe.h"
#include "image/codec/codec.h"
#include "image/drivers.h"
#include "molva.h"
#include "number_args.h"
#include "picture_files.h"
#include "platform/platform.h"

namespace molva::cli {
namespace {

// Ctrl-C while a conversion runs: the progress callback answers -1 at its
// next event, the driver releases everything and returns
// XIF_ERR_CANCELLED, and no output file is written.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

class InterruptScope {
 public:
  InterruptScope() {
    g_interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
  }
  ~InterruptScope() { sigaction(SIGINT, &previous_, nullptr); }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  struct sigaction previous_ {};
};

// The progress callback: a bar on stderr when it is a terminal.
struct Bar {
  bool show = false;
  const char* label = "";
  int last = -1;
};
Bar g_bar;

int32_t MOLVA_CALL OnProgress(uint32_t event, uint32_t value, uint32_t) {
  if (g_bar.show) {
    if (event == XIF_PROGRESS_PERCENT && static_cast<int>(value) != g_bar.last) {
      g_bar.last = static_cast<int>(value);
      char bar[41];
      const uint32_t filled = value > 100 ? 40 : value * 40 / 100;
      for (uint32_t i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
      bar[40] = '\0';
      std::fprintf(stderr, "\r%s [%s] %3u%%", g_bar.label, bar, value);
    } else if (event == XIF_PROGRESS_END && g_bar.last >= 0) {
      std::fprintf(stderr, "\r%*s\r", 60, "");
      g_bar.last = -1;
    }
  }
  return g_interrupted ? -1 : 0;
}

ProgressRecord CallbackRecord(const char* label) {
  g_bar.show = isatty(STDERR_FILENO) != 0;
  g_bar.label = label;
  g_bar.last = -1;
  ProgressRecord record{};
  record.First.Callback = OnProgress;
  return record;
}

std::vector<uint8_t> BlockBytes(MemBlock block, uint32_t size) {
  LockedBlock locked(block);
  ByteView view = locked.View(size);
  std::vector<uint8_t> bytes(view.size());
  view.Copy(0, view.size(), bytes.data());
  return bytes;
}

MemBlock BlockFrom(const std::vector<uint8_t>& bytes) {
  OwnedBlock block;
  if (!block.Allocate(static_cast<uint32_t>(bytes.size()))) return 0;
  LockedBlock locked(block.get());
  if (!locked.ok() || !locked.Bytes().PutBytes(0, bytes.data(), bytes.size())) return 0;
  locked.Unlock();
  return block.Release();
}

// Writes the bytes through the library's safe replacement (a temporary
// file renamed over the target).
ResultCode WriteOutput(const std::string& name, const std::vector<uint8_t>& bytes) {
  OwnedBlock block(BlockFrom(bytes));
  if (!block) return XIF_ERR_MEMORY;
  return CreateFileFromMem(block.get(), name.c_str(), static_cast<uint32_t>(bytes.size()));
}

void Fail(Context& context, const std::string& file, ResultCode code, const std::string& why = "") {
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(file);
    json.Key("result").Result(code);
    if (!why.empty()) json.Key("error").String(why);
    json.EndObject();
    json.Finish();
    return;
  }
  if (why.empty()) {
    std::fprintf(context.err, "%s: %s\n", file.c_str(), DescribeResult(code).c_str());
  } else {
    std::fprintf(context.err, "%s: %s\n", file.c_str(), why.c_str());
  }
}

void Done(Context& context, const std::string& input, const std::string& output, uint32_t width,
          uint32_t height, uint32_t bytes) {
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(input);
    json.Key("result").Result(XIF_OK);
    json.Key("output").String(output);
    json.Key("width").Unsigned(width);
    json.Key("height").Unsigned(height);
    json.Key("bytes").Unsigned(bytes);
    json.EndObject();
    json.Finish();
    return;
  }
  std::fprintf(context.out, "%s: %u x %u, %u bytes\n", output.c_str(), width, height, bytes);
}

int RunDecode(Context& context, Args& args) {
  bool have_scale = false;
  const std::string scale_text = args.Value("scale", &have_scale);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  uint16_t scale = 8;
  if (files.size() != 2 ||
      (have_scale && (!ParseFormatType(scale_text, &scale) || (scale != 1 && scale != 2 && scale != 8))) ||
      (!IsPngName(files[1]) && !IsBmpName(files[1]))) {
    std::fprintf(context.err, "usage: molva decode FILE OUT.png|OUT.bmp [--scale 1|2|8] [--json]\n");
    return kExitUsage;
  }
  const std::string& input = files[0];
  const std::string& output = files[1];
  FileBlock file(input);
  if (file.result() != XIF_OK) {
    Fail(context, input, file.result());
    return kExitFailed;
  }
  InterruptScope interrupt;
  const ProgressRecord record = CallbackRecord("decoding");
  const ReadOptions options{static_cast<uint8_t>(scale), static_cast<uint8_t>(scale), 1};
  OwnedBlock raster;
  ResultCode result = image::JpegToYccRaster(file.block(), file.size(), raster.Receive(), &options, &record);
  OwnedBlock dib;
  if (result == XIF_OK) result = image::YccRasterToDib(raster.get(), dib.Receive(), nullptr, nullptr);
  raster.Reset();
  if (result == XIF_OK && g_interrupted) result = XIF_ERR_CANCELLED;
  if (result != XIF_OK) {
    Fail(context, input, result);
    return kExitFailed;
  }
  const std::vector<uint8_t> dib_bytes = BlockBytes(dib.get(), platform::MemSize(dib.get()));
  dib.Reset();
  std::vector<uint8_t> bytes;
  std::string why;
  if (IsBmpName(output)) {
    bytes = BmpFromDib(dib_bytes);
  } else if (!PngFromDib(dib_bytes, &bytes, &why)) {
    Fail(context, output, XIF_ERR_WRITE, "PNG: " + why);
    return kExitFailed;
  }
  result = WriteOutput(output, bytes);
  if (result != XIF_OK) {
    Fail(context, output, result);
    return kExitFailed;
  }
  uint32_t width = 0, height = 0;
  std::memcpy(&width, dib_bytes.data() + 4, 4);
  std::memcpy(&height, dib_bytes.data() + 8, 4);
  Done(context, input, output, width, height, static_cast<uint32_t>(bytes.size()));
  return kExitOk;
}

int RunEncode(Context& context, Args& args) {
  bool have_quality = false;
  const std::string quality_text = args.Value("quality", &have_quality);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  uint16_t quality = 0;
  if (files.size() != 2 || !have_quality || !ParseFormatType(quality_text, &quality) ||
      quality < image::codec::kQualityMin || quality > image::codec::kQualityMax ||
      (!IsPngName(files[0]) && !IsBmpName(files[0]))) {
    std::fprintf(context.err, "usage: molva encode IN.png|IN.bmp OUT.jpg --quality 50..8067 [--json]\n");
    return kExitUsage;
  }
  const std::string& input = files[0];
  const std::string& output = files[1];
  FileBlock file(input);
  if (file.result() != XIF_OK) {
    Fail(context, input, file.result());
    return kExitFailed;
  }
  std::vector<uint8_t> picture = BlockBytes(file.block(), file.size());
  std::vector<uint8_t> dib_bytes;
  std::string why;
  if (!(IsPngName(input) ? DibFromPng(picture, &dib_bytes, &why) : DibFromBmp(picture, &dib_bytes, &why))) {
    Fail(context, input, XIF_ERR_FORMAT, why);
    return kExitFailed;
  }
  picture.clear();
  OwnedBlock dib(BlockFrom(dib_bytes));
  if (!dib) {
    Fail(context, input, XIF_ERR_MEMORY);
    return kExitFailed;
  }
  // A BMP of another bit count is widened to 24 bits first.
  OwnedBlock full;
  if (image::codec::DibToFullColor(0, dib.get(), full.Receive(), 0, 0) != image::codec::kOk) {
    Fail(context, input, XIF_ERR_FORMAT, "not a DIB of 1, 4, 8, 16, 24 or 32 bits");
    return kExitFailed;
  }
  if (full) dib = static_cast<OwnedBlock&&>(full);
  int32_t width = 0, height = 0;
  {
    LockedBlock locked(dib.get());
    uint32_t w = 0, h = 0;
    locked.View().U32Little(4, &w);
    locked.View().U32Little(8, &h);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
  }
  if (height < 0) {
    Fail(context, input, XIF_ERR_FORMAT, "a top-down BMP: rows must be stored bottom-up");
    return kExitFailed;
  }
  InterruptScope interrupt;
  const ProgressRecord record = CallbackRecord("encoding");
  WriteOptions options{};
  options.Quality = quality;
  options.ProgressMode = 1;
  OwnedBlock raster;
  ResultCode result = image::DibToEncodeRaster(dib.get(), raster.Receive(), &options, &record);
  dib.Reset();
  OwnedBlock jpeg;
  uint32_t jpeg_size = 0;
  if (result == XIF_OK) {
    result = image::EncodeRasterToJpeg(raster.get(), jpeg.Receive(), &jpeg_size,
                                       image::codec::MakeEncodeParams(quality, 0), &options, &record,
                                       static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  }
  raster.Reset();
  if (result == XIF_OK && g_interrupted) result = XIF_ERR_CANCELLED;
  if (result == XIF_OK) result = CreateFileFromMem(jpeg.get(), output.c_str(), jpeg_size);
  if (result != XIF_OK) {
    Fail(context, result == XIF_ERR_CANCELLED ? input : output, result);
    return kExitFailed;
  }
  Done(context, input, output, static_cast<uint32_t>(width), static_cast<uint32_t>(height), jpeg_size);
  return kExitOk;
}

const Register kDecode{{"decode", "FILE OUT.png|OUT.bmp [--scale 1|2|8] [--json]",
                        "decode a JPEG stream into a PNG or BMP picture",
                        "Decodes the JPEG stream of FILE (a JPEG file, with or without Exif data) at\n"
                        "full size or reduced in the decoder itself, and writes the picture as PNG\n"
                        "(8-bit RGB) or as BMP (the 24-bit DIB the library makes), by the name's end.\n"
                        "  --scale N    the size in eighths: 8 full size (the default), 2 a quarter,\n"
                        "               1 an eighth across and down\n"
                        "On a terminal a progress bar runs on stderr; Ctrl-C cancels (result 17)\n"
                        "and writes nothing.",
                        &RunDecode}};

const Register kEncode{{"encode", "IN.png|IN.bmp OUT.jpg --quality 50..8067 [--json]",
                        "encode a PNG or BMP picture as a JPEG stream",
                        "Encodes the picture as a baseline JPEG stream (YCbCr 4:2:2, the standard\n"
                        "Huffman tables, no JFIF or Exif segment) through the library's encoder.\n"
                        "  --quality Q  50 (smallest file) to 8067 (every quantisation step 1): the\n"
                        "               standard tables scaled continuously, a larger value never\n"
                        "               giving a smaller file\n"
                        "BMP files of 1, 4, 8, 16 and 32 bits are widened to 24 bits first. On a\n"
                        "terminal a progress bar runs on stderr; Ctrl-C cancels (result 17) and\n"
                        "writes nothing.",
                        &RunEncode}};

}  // namespace
}  // namespace molva::cli
