// sample_files.cpp - one well-formed file of every container (see
// sample_files.h).
#include "support/sample_files.h"

#include <chrono>
#include <filesystem>

#include "support/camera_files.h"
#include "support/jpeg_builder.h"
#include "support/kmeta_builder.h"
#include "support/media_builders.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace molva::test {
namespace {

// A camera JPEG with a first KMETA segment, one continuation segment of a
// relation, and an MPF index of two entries behind the Exif APP1.
std::vector<uint8_t> JpegWithMakerSegments() {
  // Two index entries of 16 bytes each. Byte i holds the value i, so every position in the block
  // can be told apart.
  std::vector<uint8_t> entries(32);
  for (size_t i = 0; i < entries.size(); ++i) entries[i] = static_cast<uint8_t>(i);
  // The index is a TIFF structure of its own, big-endian whatever the Exif part uses, with offsets
  // counted from its own header. The version's four bytes fit the value field; the 32 entry bytes
  // go behind IFD0.
  const std::vector<uint8_t> mpf = TiffBuilder(kBig)
                                       .Ifd0()
                                       .Undefined(45056, {'0', '1', '0', '0'})
                                       .Long(45057, 2)
                                       .Undefined(45058, entries)
                                       .Build();
  const Bytes first = KMetaSegment()
                          .Directory(1, "ASCII")
                          .Entry(1, Bytes().Cstr("root"))
                          .Entry(2, Bytes().Str("text"))
                          .Relations({{1, 1}})
                          .End()
                          .Build();
  const Bytes continuation = KMetaSegment().Header(1).Chunk(Bytes().Str("chunk data")).Build();
  return JpegBuilder()
      .Soi()
      .App1(CameraJpeg().Tiff())
      .Raw(first)
      .Raw(continuation)
      .Mpf(mpf)
      .StandardDqt()
      .Sof0(16, 16)
      .StandardDht()
      .Sos()
      .GrayScan(16, 16)
      .Eoi()
      .Build();
}

std::vector<SampleFile> Make() {
  std::vector<SampleFile> files;
  auto add = [&](std::string name, SampleKind kind, std::vector<uint8_t> bytes) {
    // The image has to be made before the next statement moves bytes away. QuickTime data goes
    // through the skeleton builder; for the other kinds the image is a plain copy.
    std::vector<uint8_t> image =
        kind == SampleKind::kQuickTime ? qt::Skeleton(Bytes().Append(bytes)).data() : bytes;
    files.push_back(SampleFile{std::move(name), kind, std::move(bytes), std::move(image)});
  };
  CameraJpeg little;
  little.order = kLittle;
  little.app0_first = true;
  // Both pictures come from the same builder: the first with its defaults, the second with the
  // settings changed above.
  add("KIMG0001.JPG", SampleKind::kJpeg, CameraJpeg().Build());
  add("KIMG0002.JPG", SampleKind::kJpeg, little.Build());
  add("KIMG0003.JPG", SampleKind::kJpeg, JpegWithMakerSegments());
  add("KIMG0004.TIF", SampleKind::kTiff, CameraTiff().Build());
  CameraTiff rgb;
  rgb.kind = CameraTiffKind::kRgb;
  rgb.order = kBig;
  add("KIMG0005.TIF", SampleKind::kTiff, rgb.Build());
  add("KIMG0006.WAV", SampleKind::kWave, riff::CameraWave().data());
  add("KIMG0007.AVI", SampleKind::kAvi, riff::CameraAvi().data());
  add("KIMG0008.MOV", SampleKind::kQuickTime,
      qt::CameraMovie(Bytes().Append(JpegBuilder().App1(CameraJpeg().Tiff()).Build())).data());
  // Joins a default camera JPEG and a camera WAVE, made by the same calls as the first sample and
  // the WAVE sample.
  add("KIMG0009.KXW", SampleKind::kCombined,
      combined::File(Bytes().Append(CameraJpeg().Build()), riff::CameraWave()).data());
  return files;
}

}  // namespace

void WriteSampleFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  // Computed at the first call and kept for the rest of the process, so copies written minutes
  // apart still get equal times. It lies 8760 hours before that call; another run of the tests
  // gets another value.
  static const auto kTime = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  WriteFile(name, bytes);
  // Must follow the write, which would set the time to the present again. Without an error_code
  // argument a failure here throws.
  std::filesystem::last_write_time(name, kTime);
}

const std::vector<SampleFile>& SampleFiles() {
  // Built once, at the first call; the language makes this initialisation safe when several
  // threads arrive together. Callers share the one vector by reference, so nothing is rebuilt per
  // test.
  static const std::vector<SampleFile> files = Make();
  return files;
}

}  // namespace molva::test
