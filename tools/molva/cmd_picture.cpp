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

// A failure of a file: the result, or what is wrong with a picture file.
void Fail(Report& out, const std::string& file, ResultCode code, const std::string& why = "") {
  out.json()["file"] = file;
  out.json()["result"] = ResultJson(code);
  if (why.empty()) {
    out.Fail(file, code);
    return;
  }
  out.json()["error"] = why;
  out.Error("%s: %s", file.c_str(), why.c_str());
  out.Failed();
}

void Done(Report& out, const std::string& input, const std::string& output, uint32_t width, uint32_t height,
          uint32_t bytes) {
  Json& json = out.json();
  json["file"] = input;
  json["result"] = ResultJson(XIF_OK);
  json["output"] = output;
  json["width"] = width;
  json["height"] = height;
  json["bytes"] = bytes;
  out.Print("%s: %u x %u, %u bytes\n", output.c_str(), width, height, bytes);
}

void Decode(Report& report, const std::string& input, const std::string& output, uint16_t scale) {
  FileBlock file(input);
  if (file.result() != XIF_OK) {
    Fail(report, input, file.result());
    return;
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
    Fail(report, input, result);
    return;
  }
  const std::vector<uint8_t> dib_bytes = BlockBytes(dib.get(), platform::MemSize(dib.get()));
  dib.Reset();
  std::vector<uint8_t> bytes;
  std::string why;
  if (IsBmpName(output)) {
    bytes = BmpFromDib(dib_bytes);
  } else if (!PngFromDib(dib_bytes, &bytes, &why)) {
    Fail(report, output, XIF_ERR_WRITE, "PNG: " + why);
    return;
  }
  result = WriteOutput(output, bytes);
  if (result != XIF_OK) {
    Fail(report, output, result);
    return;
  }
  uint32_t width = 0, height = 0;
  std::memcpy(&width, dib_bytes.data() + 4, 4);
  std::memcpy(&height, dib_bytes.data() + 8, 4);
  Done(report, input, output, width, height, static_cast<uint32_t>(bytes.size()));
}

void Encode(Report& report, const std::string& input, const std::string& output, uint16_t quality) {
  FileBlock file(input);
  if (file.result() != XIF_OK) {
    Fail(report, input, file.result());
    return;
  }
  std::vector<uint8_t> picture = BlockBytes(file.block(), file.size());
  std::vector<uint8_t> dib_bytes;
  std::string why;
  if (!(IsPngName(input) ? DibFromPng(picture, &dib_bytes, &why) : DibFromBmp(picture, &dib_bytes, &why))) {
    Fail(report, input, XIF_ERR_FORMAT, why);
    return;
  }
  picture.clear();
  OwnedBlock dib(BlockFrom(dib_bytes));
  if (!dib) {
    Fail(report, input, XIF_ERR_MEMORY);
    return;
  }
  // A BMP of another bit count is widened to 24 bits first.
  OwnedBlock full;
  if (image::codec::DibToFullColor(0, dib.get(), full.Receive(), 0, 0) != image::codec::kOk) {
    Fail(report, input, XIF_ERR_FORMAT, "not a DIB of 1, 4, 8, 16, 24 or 32 bits");
    return;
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
    Fail(report, input, XIF_ERR_FORMAT, "a top-down BMP: rows must be stored bottom-up");
    return;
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
    Fail(report, result == XIF_ERR_CANCELLED ? input : output, result);
    return;
  }
  Done(report, input, output, static_cast<uint32_t>(width), static_cast<uint32_t>(height), jpeg_size);
}

bool IsPictureName(const std::string& name) { return IsPngName(name) || IsBmpName(name); }

class DecodeCommand final : public Command {
  void Define(Options& o) override {
    o.OneOf("--scale", "N", &scale_, {1, 2, 8},
            "the size in eighths: 8 full size (the default), 2 a quarter, 1 an eighth across and down");
    o.Argument("FILE", &input_, "a JPEG file, with or without Exif data");
    o.Argument("OUT", &output_, "the picture to write: OUT.png or OUT.bmp");
    o.Check([this] {
      return IsPictureName(output_) ? std::string() : "OUT ends in .png or .bmp, not \"" + output_ + "\"";
    });
  }
  int Run(Context& context) override {
    return RunOne(context, input_, [&](Report& report) { Decode(report, input_, output_, scale_); });
  }
  uint16_t scale_ = 8;
  std::string input_, output_;
};

class EncodeCommand final : public Command {
  void Define(Options& o) override {
    o.Number(
        "--quality", "Q", &quality_, image::codec::kQualityMin, image::codec::kQualityMax,
        "50 (smallest file) to 8067 (every quantisation step 1): the standard tables scaled continuously, a "
        "larger value never giving a smaller file",
        &has_quality_);
    o.Argument("IN", &input_, "the picture: IN.png or IN.bmp");
    o.Argument("OUT", &output_, "the JPEG stream to write");
    o.Check([this] {
      if (!has_quality_) return std::string("--quality is needed");
      return IsPictureName(input_) ? std::string() : "IN ends in .png or .bmp, not \"" + input_ + "\"";
    });
  }
  int Run(Context& context) override {
    return RunOne(context, input_, [&](Report& report) { Encode(report, input_, output_, quality_); });
  }
  uint16_t quality_ = 0;
  bool has_quality_ = false;
  std::string input_, output_;
};

const Register<DecodeCommand> kDecode{
    "decode", "decode a JPEG stream into a PNG or BMP picture",
    "Decodes the JPEG stream of FILE at full size or reduced in the decoder\n"
    "itself, and writes the picture as PNG (8-bit RGB) or as BMP (the 24-bit\n"
    "DIB the library makes), by the name's end. On a terminal a progress bar\n"
    "runs on stderr; Ctrl-C cancels (result 17) and writes nothing."};

const Register<EncodeCommand> kEncode{
    "encode", "encode a PNG or BMP picture as a JPEG stream",
    "Encodes the picture as a baseline JPEG stream (YCbCr 4:2:2, the standard\n"
    "Huffman tables, no JFIF or Exif segment) through the library's encoder.\n"
    "BMP files of 1, 4, 8, 16 and 32 bits are widened to 24 bits first. On a\n"
    "terminal a progress bar runs on stderr; Ctrl-C cancels (result 17) and\n"
    "writes nothing."};

}  // namespace
}  // namespace molva::cli
