// fixtures.cpp - writes a folder of generated files for tool_outputs.sh:
// the sample files, camera files with the deviations the rule sets look
// at, maker notes of the cameras and of other makers, files with the
// maker's APP5 segments, foreign head segments and trailing data, and
// prefixes of each sample cut at several lengths (the error paths).
//
//   molva_compare_fixtures OUT
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/camera_files.h"
#include "support/foreign_files.h"
#include "support/jpeg_builder.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/maker_note_builder.h"
#include "support/media_builders.h"
#include "support/sample_files.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace fs = std::filesystem;
using namespace molva::test;

namespace {

// A maker note of the cameras: distortion values, a serial number, the
// clip-image tags and a camera-information block, with room behind it.
TaggedBlock CameraNote() {
  return TaggedBlock::MakerNote()
      .Long(3, 1234)
      .Data(5, 7, Bytes().Str("SN-0123456789ABC"))
      .Long(0x1004, 0)
      .Long(0x1005, 0)
      .Nested(0x2001, TaggedBlock::CameraInfo().Rational(10, 1000, 3).Shorts(17, 3, 7));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: molva_compare_fixtures OUT\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);
  size_t written = 0;
  auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteSampleFile((out / name).string(), bytes);
    ++written;
  };

  for (const SampleFile& s : SampleFiles()) {
    put(s.name, s.bytes);
    // Prefixes: inside the first header, inside the first structure, and
    // a few cuts through the rest.
    const size_t n = s.bytes.size();
    for (size_t cut : {size_t{2}, size_t{11}, size_t{40}, size_t{150}, n / 3, n / 2, n - n / 8, n - 3}) {
      if (cut == 0 || cut >= n) continue;
      put("cut" + std::to_string(cut) + "-" + s.name,
          std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    }
  }

  // Camera JPEGs of the other format types and with single deviations.
  put("fmt3.jpg", CameraJpeg::Format3().Build());
  put("fmt4.jpg", CameraJpeg::Format4().Build());
  {
    CameraJpeg j;
    j.exif = false;
    put("noexif.jpg", j.Build());
    j = CameraJpeg();
    j.thumbnail = false;
    j.standard_tables = false;
    j.end_of_image = false;
    put("nothumb.jpg", j.Build());
    j = CameraJpeg();
    j.thumbnail_height = 112;
    j.sampling_y = 0x22;
    j.date_time_original = "";
    j.interop_index = "THM";
    put("deviations.jpg", j.Build());
    j = CameraJpeg::Format4();
    j.width = 320;
    j.height = 240;
    put("fmt4-small.jpg", j.Build());
    j = CameraJpeg();
    j.extra = [](TiffBuilder& t) { t.Exif().Short(0xA402, 1).Ascii(0x9290, "12"); };
    put("extra.jpg", j.Build());
  }
  put("note.jpg", JpegWithMakerNote(CameraJpeg(), [](uint32_t at) { return CameraNote().Build(at); }));
  put("note-le.jpg",
      JpegWithMakerNote(CameraJpeg::Format4(), [](uint32_t at) { return CameraNote().Build(at).Zeros(64); }));
  put("note.bin", CameraNote().Build(0x2A0).data());
  int foreign = 0;
  for (NoteOffsets offsets :
       {NoteOffsets::kFromTiffHeader, NoteOffsets::kFromNoteStart, NoteOffsets::kOwnTiffHeader}) {
    for (molva::ByteOrder order : {kBig, kLittle}) {
      put("foreign" + std::to_string(foreign++) + ".jpg",
          JpegWithMakerNote(CameraJpeg(), [&](uint32_t at) { return ForeignMakerNote(at, order, offsets); }));
    }
  }

  // TIFF files of every kind.
  {
    CameraTiff t;
    t.order = kBig;
    t.date_time_original = "2002:03:04 05:06:07";
    put("ycc-be.tif", t.Build());
    t = CameraTiff();
    t.kind = CameraTiffKind::kBilevel;
    put("bilevel.tif", t.Build());
    t = CameraTiff();
    t.kind = CameraTiffKind::kRgb;
    t.exif = false;
    put("rgb-noexif.tif", t.Build());
    t = CameraTiff();
    t.strips = 400;
    put("strips.tif", t.Build());
  }

  // The maker's APP5 segments, foreign head segments, data behind EOI.
  put("kmeta-full.jpg", KMetaJpeg(Join({FullFirstSegment(false).Build(),
                                        KMetaSegment().Header(1, 2).Chunk(Bytes().Str("first chunk")).Build(),
                                        KMetaSegment().Header(2).Chunk(Bytes().Str("second")).Build()})));
  put("kmeta-le.jpg", KMetaJpeg(Join({FullFirstSegment(true).Build(),
                                      KInfoSegment(FreeItem(true, "KINF", Bytes().Str("info")))})));
  put("kmeta.tif", KMetaTiff(Join({TiffLeadingSegment(), FullFirstSegment(false).Build()})));
  put("kmeta.mov", KMetaMovie(FullFirstSegment(false).Build()));
  put("segments.jpg", JpegWithSegments(SmallExif(),
                                       {Segment(0xFFE0, Bytes().Str("JFIF").Zeros(10)),
                                        Segment(0xFFFE, Bytes().Str("a comment")),
                                        Segment(0xFFE2, Bytes().Str("ICC_PROFILE").Zeros(20)),
                                        Segment(0xFFED, Bytes().Str("Photoshop 3.0").Zeros(4))},
                                       Bytes().Str("trailing data")));
  put("segments-noexif.jpg",
      JpegWithSegments({}, {Segment(0xFFE1, Bytes().Str("http://ns.example/").Zeros(8))}));
  put("combined-le.kxw",
      combined::File(Bytes().Append(CameraJpeg::Format4().Build()), riff::CameraWave(200)).data());
  put("avi-pcm.avi", riff::CameraAvi(riff::kPcm16At11k).data());

  std::printf("%zu files in %s\n", written, out.string().c_str());
  return 0;
}
