// make_pictures.cpp - writes the generated camera files of the reader
// comparison (bench/reader_compare), built with the test-side builders:
// Exif JPEG files of the cameras' frame sizes with a real picture and a
// JPEG thumbnail, the three TIFF kinds, and a motion-JPEG AVI.
//
//   molva_make_pictures DIR [--small]
//
// --small: small pictures only (the smoke run of the test command).
#include <cstdio>
#include <cstring>
#include <string>

#include "support/camera_files.h"
#include "support/media_builders.h"
#include "support/mmr_builder.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace {

using namespace molva::test;

void Jpeg(const std::string& dir, uint16_t width, uint16_t height) {
  CameraJpeg camera;
  camera.width = width;
  camera.height = height;
  camera.stream = JpegOfDib(NaturalDib(width, height), 3000);
  camera.thumbnail = false;
  const std::vector<uint8_t> thumbnail = JpegOfDib(NaturalDib(160, 120), 1000);
  camera.extra = [&](TiffBuilder& t) {
    t.Ifd1().Short(259, 6).Rational(282, 72, 1).Rational(283, 72, 1).Short(296, 2).JpegThumbnail(thumbnail);
  };
  WriteFile(dir + "/jpeg-" + std::to_string(width) + "x" + std::to_string(height) + ".jpg", camera.Build());
}

void Tiff(const std::string& dir, CameraTiffKind kind, uint32_t width, uint32_t height) {
  CameraTiff tiff;
  tiff.kind = kind;
  tiff.width = width;
  tiff.height = height;
  const char* name = "mmr";
  if (kind == CameraTiffKind::kBilevel) {
    tiff.samples =
        EncodeT6(width, height, [&](uint32_t x, uint32_t y) { return DrawnPagePixel(x, y, width, height); });
  } else {
    const std::vector<uint8_t> picture = NaturalDib(width, height);
    tiff.samples = kind == CameraTiffKind::kYcc ? YccUnitsOfDib(picture) : RgbOfDib(picture);
    tiff.strips = (height + 15) / 16;  // strips of 16 rows, as the cameras write them
    name = kind == CameraTiffKind::kYcc ? "ycc" : "rgb";
  }
  WriteFile(dir + "/tiff-" + name + "-" + std::to_string(width) + "x" + std::to_string(height) + ".tif",
            tiff.Build());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--small") != 0)) {
    std::fprintf(stderr, "usage: molva_make_pictures DIR [--small]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool small = argc == 3;
  Jpeg(dir, 640, 480);
  if (!small) {
    Jpeg(dir, 1280, 960);
    Jpeg(dir, 2048, 1536);
  }
  const uint32_t w = small ? 320 : 1280, h = small ? 240 : 960;
  Tiff(dir, CameraTiffKind::kYcc, w, h);
  Tiff(dir, CameraTiffKind::kRgb, w, h);
  Tiff(dir, CameraTiffKind::kBilevel, small ? 432 : 1728, small ? 560 : 2240);  // a fax page, 200 dpi
  const std::vector<uint8_t> frame = WithoutDht(JpegOfDib(NaturalDib(320, 240), 3000));
  WriteFile(
      dir + "/movie-320x240.avi",
      riff::CameraAvi(riff::kMuLaw8k, Bytes(frame), Bytes(JpegOfDib(NaturalDib(160, 120), 1000))).data());
  return 0;
}
