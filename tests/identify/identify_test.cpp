// Tests of identification on whole files built by the fixture builders:
// every container through the memory identification (CheckXIFMemEx and
// CheckXIFLoadableMem), the file forms with their selective loads, and the
// combined and QuickTime paths.
#include "identify/identify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "identify/checks.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/media_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
using test::CameraJpeg;
using test::CameraTiff;
using test::CameraTiffKind;
namespace riff = test::riff;
namespace qt = test::qt;
namespace combined = test::combined;

// Holds all that one identification call gives back, so that detection and a check against a type
// can be compared by the same code. The result alone is not enough: some rows expect a warning
// result with no warning bit set.
struct Verdict {
  ResultCode result;
  uint16_t format_type;
  uint32_t warnings;
  uint16_t kind;
};

// Detection (format type 0) or a check against a format type, on a block.
Verdict IdentifyBytes(const std::vector<uint8_t>& bytes, uint16_t format_type) {
  // The block belongs to this function. It must be freed before the return on both branches,
  // because NoBlockIsLeft runs the whole case table through here and then compares the count of
  // live blocks.
  MemBlock block = test::MakeBlock(bytes);
  // Zeroed first, so an output that a call leaves alone compares as 0 and not as a stray value.
  Verdict v{};
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  // Format type 0 selects detection here and cannot be passed on to the check: CheckXIFLoadableMem
  // refuses it with XIF_ERR_FORMAT_TYPE, as LoadableRefusesDetection tests.
  if (format_type == 0) {
    v.result = CheckXIFMemEx(block, size, &v.format_type, &v.warnings, &v.kind);
  } else {
    // The check has no type output, so the requested type is filled in. That is why a table row
    // with a nonzero format type repeats the same number in its reported column.
    v.format_type = format_type;
    v.result = CheckXIFLoadableMem(block, size, format_type, &v.warnings, &v.kind);
  }
  platform::MemFree(block);
  return v;
}

// Starts from the fixture's default picture and applies the change before building, so a row
// states nothing but its deviation. The function must not be empty: unlike Tiff below, it is
// called without a test, and calling an empty std::function throws.
std::vector<uint8_t> Jpeg(const std::function<void(CameraJpeg&)>& change) {
  CameraJpeg j;
  change(j);
  return j.Build();
}

// The kind is set before the change runs, so a change sees the chosen kind and could still replace
// it. The default argument is an empty function, hence the test before the call.
std::vector<uint8_t> Tiff(CameraTiffKind kind, const std::function<void(CameraTiff&)>& change = {}) {
  CameraTiff t;
  t.kind = kind;
  if (change) change(t);
  return t.Build();
}

// Builds the chunks in a fixed order: format, fact, info list, exif list, data. Clearing fact or
// exif leaves that chunk out and keeps the order of the others; with exif false the exif_list
// argument has no effect. The fact chunk and the data chunk are both built from the count 64, so
// they change together.
Bytes Wave(const riff::WaveFormat& format, bool fact = true, bool exif = true,
           const Bytes& exif_list = riff::CameraExifList()) {
  std::vector<Bytes> parts;
  Bytes chunks = riff::WaveFmtExtended(format, 0);
  if (fact) chunks.Append(riff::WaveFact(64));
  chunks.Append(riff::CameraInfoList());
  if (exif) chunks.Append(exif_list);
  chunks.Append(riff::WaveData(64));
  return riff::File("WAVE", chunks);
}

// Works on a copy, so the shared kMuLaw8k constant stays as it is for the other rows. Changing one
// field at a time lets a row expect exactly one warning bit.
riff::WaveFormat MuLaw(const std::function<void(riff::WaveFormat&)>& change) {
  riff::WaveFormat f = riff::kMuLaw8k;
  change(f);
  return f;
}

// One row of the memory table. Rows are initialized by position, so a new field has to go at the
// end or be added to all the rows.
struct Case {
  const char* name;
  // A function and not the finished bytes: the file is built when a test asks for it, and built
  // anew for each test that walks the table.
  std::function<std::vector<uint8_t>()> bytes;
  // 0 asks for detection; another value is the type the file is checked against.
  uint16_t format_type;
  ResultCode result;
  // Compared for equality, so an extra bit fails the row just as a missing one does.
  uint32_t warnings;
  // For detection, the type found, or 0 when none fits. For a check, the same number as
  // format_type, since IdentifyBytes copies it.
  uint16_t reported;
  // Set independently of the result: a WAVE refused as type 256 still expects XIF_KIND_WAVE, while
  // a JPEG asked for as type 10 expects 0.
  uint16_t kind;
};

// Shared by MemoryTable, which judges the verdicts, and NoBlockIsLeft, which runs the same rows
// for their allocations. A row added here is covered by both.
const std::vector<Case>& Cases() {
  // Detection names one type, while a check asks whether the file meets a given one, so the same
  // picture can pass several: the default JPEG detects as 7 and also passes as 5 and as 256.
  // Containers differ too: mu-law sound checked as 8 sets three bits in a WAVE file, but two in an
  // AVI, where the sound format bit is absent.
  static const std::vector<Case> cases = {
      // JPEG: the DCF file and one deviation per warning bit.
      {"dcf jpeg detects as 7", [] { return CameraJpeg().Build(); }, 0, XIF_OK, 0, 7, XIF_KIND_JPEG},
      {"dcf jpeg conforms to 5", [] { return CameraJpeg().Build(); }, 5, XIF_OK, 0, 5, XIF_KIND_JPEG},
      {"dcf jpeg conforms to 256", [] { return CameraJpeg().Build(); }, 256, XIF_OK, 0, 256, XIF_KIND_JPEG},
      {"little-endian exif", [] { return Jpeg([](CameraJpeg& j) { j.order = test::kLittle; }); }, 0, XIF_OK,
       0, 7, XIF_KIND_JPEG},
      {"160 x 112 thumbnail under 256", [] { return Jpeg([](CameraJpeg& j) { j.thumbnail_height = 112; }); },
       256, XIF_WARN_JPEG, XIF_WB_THUMBNAIL, 256, XIF_KIND_JPEG},
      {"160 x 112 thumbnail detected: the format-3 verdict",
       [] {
         // The maker has to change as well as the thumbnail. With the fixture's own maker the same
         // 112-line thumbnail gives XIF_OK and type 3, as the next row shows; with another maker
         // no type fits, and the result is a warning with no bits and type 0.
         return Jpeg([](CameraJpeg& j) {
           j.thumbnail_height = 112;
           j.make = "Other maker";
         });
       },
       0, XIF_WARN_JPEG, 0, 0, XIF_KIND_JPEG},
      {"160 x 112 thumbnail of the maker's camera is a format-3 file",
       [] { return Jpeg([](CameraJpeg& j) { j.thumbnail_height = 112; }); }, 0, XIF_OK, 0, 3, XIF_KIND_JPEG},
      {"no thumbnail", [] { return Jpeg([](CameraJpeg& j) { j.thumbnail = false; }); }, 256, XIF_WARN_JPEG,
       XIF_WB_DCF_TAG | XIF_WB_THUMBNAIL, 256, XIF_KIND_JPEG},
      {"other huffman table", [] { return Jpeg([](CameraJpeg& j) { j.standard_tables = false; }); }, 256,
       XIF_WARN_JPEG, XIF_WB_HUFFMAN, 256, XIF_KIND_JPEG},
      {"4:4:4 sampling", [] { return Jpeg([](CameraJpeg& j) { j.sampling_y = 0x11; }); }, 256, XIF_WARN_JPEG,
       XIF_WB_COLOR_LAYOUT, 256, XIF_KIND_JPEG},
      {"4:2:0 sampling", [] { return Jpeg([](CameraJpeg& j) { j.sampling_y = 0x22; }); }, 256, XIF_OK, 0, 256,
       XIF_KIND_JPEG},
      {"app0 before app1", [] { return Jpeg([](CameraJpeg& j) { j.app0_first = true; }); }, 256,
       XIF_WARN_JPEG, XIF_WB_STRUCTURE, 256, XIF_KIND_JPEG},
      {"interoperability index R03", [] { return Jpeg([](CameraJpeg& j) { j.interop_index = "R03"; }); }, 256,
       XIF_WARN_JPEG, XIF_WB_DCF_TAG, 256, XIF_KIND_JPEG},
      {"no date original", [] { return Jpeg([](CameraJpeg& j) { j.date_time_original.clear(); }); }, 256,
       XIF_WARN_JPEG, XIF_WB_DCF_TAG, 256, XIF_KIND_JPEG},
      {"without user comment: 5 falls back to 256",
       [] { return Jpeg([](CameraJpeg& j) { j.user_comment = false; }); }, 5, XIF_OK, 0, 5, XIF_KIND_JPEG},
      {"without copyright under 7 with a bad thumbnail",
       [] {
         return Jpeg([](CameraJpeg& j) {
           j.copyright = false;
           j.thumbnail_width = 80;
         });
       },
       7, XIF_WARN_JPEG, XIF_WB_THUMBNAIL, 7, XIF_KIND_JPEG},
      {"a tag twice reads as absent",
       [] {
         // Tag 271 is Make in TIFF, which the fixture already writes from its make field. The
         // second entry makes two, and the expected bit is the one for a missing DCF tag.
         return Jpeg([](CameraJpeg& j) { j.extra = [](test::TiffBuilder& t) { t.Ascii(271, "again"); }; });
       },
       256, XIF_WARN_JPEG, XIF_WB_DCF_TAG, 256, XIF_KIND_JPEG},
      {"no exif app1", [] { return Jpeg([](CameraJpeg& j) { j.exif = false; }); }, 256, XIF_ERR_NO_EXIF,
       XIF_WB_STRUCTURE, 256, XIF_KIND_JPEG},
      {"no end of image", [] { return Jpeg([](CameraJpeg& j) { j.end_of_image = false; }); }, 7,
       XIF_ERR_FORMAT, 0, 7, XIF_KIND_JPEG},
      {"format 3 file", [] { return CameraJpeg::Format3().Build(); }, 0, XIF_OK, 0, 3, XIF_KIND_JPEG},
      {"format 4 file", [] { return CameraJpeg::Format4().Build(); }, 0, XIF_OK, 0, 4, XIF_KIND_JPEG},
      {"format 4 file checked as 3: not 640 x 480", [] { return CameraJpeg::Format4().Build(); }, 3,
       XIF_WARN_JPEG, XIF_WB_IMAGE_SIZE, 3, XIF_KIND_JPEG},
      {"jpeg as type 10", [] { return CameraJpeg().Build(); }, 10, XIF_ERR_FORMAT_TYPE, 0, 10, 0},
      {"jpeg as type 2", [] { return CameraJpeg().Build(); }, 2, XIF_ERR_FORMAT_TYPE, 0, 2, 0},

      // TIFF.
      {"ycc tiff detects as 7", [] { return Tiff(CameraTiffKind::kYcc); }, 0, XIF_OK, 0, 7, XIF_KIND_TIFF},
      {"big-endian ycc tiff",
       [] { return Tiff(CameraTiffKind::kYcc, [](CameraTiff& t) { t.order = test::kBig; }); }, 0, XIF_OK, 0,
       7, XIF_KIND_TIFF},
      {"ycc tiff with Md49 as 4", [] { return Tiff(CameraTiffKind::kYcc); }, 4, XIF_OK, 0, 4, XIF_KIND_TIFF},
      {"ycc tiff without exif as 4",
       [] { return Tiff(CameraTiffKind::kYcc, [](CameraTiff& t) { t.exif = false; }); }, 4, XIF_WARN_TIFF, 0,
       4, XIF_KIND_TIFF},
      {"rgb tiff detects as 8", [] { return Tiff(CameraTiffKind::kRgb); }, 0, XIF_OK, 0, 8,
       XIF_KIND_TIFF_RGB},
      {"bilevel tiff detects as 7", [] { return Tiff(CameraTiffKind::kBilevel); }, 0, XIF_OK, 0, 7,
       XIF_KIND_TIFF_BILEVEL},
      {"bilevel tiff as 8", [] { return Tiff(CameraTiffKind::kBilevel); }, 8, XIF_OK, 0, 8,
       XIF_KIND_TIFF_BILEVEL},
      {"rgb tiff as 7 ends in the bilevel rules", [] { return Tiff(CameraTiffKind::kRgb); }, 7, XIF_WARN_TIFF,
       XIF_WB_COLOR_LAYOUT, 7, XIF_KIND_TIFF},
      {"tiff as 5", [] { return Tiff(CameraTiffKind::kYcc); }, 5, XIF_ERR_FORMAT, 0, 5, 0},

      // WAVE.
      {"camera wave detects as 7", [] { return riff::CameraWave().data(); }, 0, XIF_OK, 0, 7, XIF_KIND_WAVE},
      {"pcm wave detects as 8", [] { return Wave(riff::kPcm16At11k).data(); }, 0, XIF_OK, 0, 8,
       XIF_KIND_WAVE},
      {"wave as 9 in memory", [] { return riff::CameraWave().data(); }, 9, XIF_OK, 0, 9, XIF_KIND_WAVE},
      {"wave with erel and Md49 detects as 4",
       [] {
         // The list is spelled out because this row needs both erel and an emnt text containing
         // "Md49". Together they give type 4. The next row has erel without "Md49" and expects a
         // warning and type 0.
         Bytes items = riff::TextItems({{"ever", "0100"},
                                        {"etim", "09:05:02"},
                                        {"ecor", "KESTO"},
                                        {"emdl", "QX-7"},
                                        {"emnt", "Ll2;Md4920:"}});
         // The user comment goes through CommentItem, which takes a character code next to the
         // text, so it splits the plain text items into two calls.
         items.Append(riff::CommentItem("eucm", "ASCII", "memo"));
         items.Append(riff::TextItems({{"erel", "KIMG0001.JPG"}}));
         return Wave(riff::kMuLaw8k, true, true, riff::List("exif", items)).data();
       },
       0, XIF_OK, 0, 4, XIF_KIND_WAVE},
      {"wave with erel but no Md49",
       [] { return Wave(riff::kMuLaw8k, true, true, riff::CameraExifList(true)).data(); }, 0, XIF_WARN_JPEG,
       0, 0, XIF_KIND_WAVE},
      {"wave format tag", [] { return Wave(MuLaw([](riff::WaveFormat& f) { f.format_tag = 6; })).data(); }, 7,
       XIF_WARN_JPEG, XIF_WB_SOUND_FORMAT, 7, XIF_KIND_WAVE},
      {"wave stereo", [] { return Wave(MuLaw([](riff::WaveFormat& f) { f.channels = 2; })).data(); }, 7,
       XIF_WARN_JPEG, XIF_WB_CHANNELS, 7, XIF_KIND_WAVE},
      {"wave rate", [] { return Wave(MuLaw([](riff::WaveFormat& f) { f.samples_per_sec = 11025; })).data(); },
       7, XIF_WARN_JPEG, XIF_WB_SAMPLE_RATE, 7, XIF_KIND_WAVE},
      {"wave bits", [] { return Wave(MuLaw([](riff::WaveFormat& f) { f.bits_per_sample = 16; })).data(); }, 7,
       XIF_WARN_JPEG, XIF_WB_BITS_PER_SAMPLE, 7, XIF_KIND_WAVE},
      {"wave block align", [] { return Wave(MuLaw([](riff::WaveFormat& f) { f.block_align = 0; })).data(); },
       7, XIF_WARN_JPEG, XIF_WB_BLOCK_ALIGN, 7, XIF_KIND_WAVE},
      {"wave without fact", [] { return Wave(riff::kMuLaw8k, false).data(); }, 7, XIF_WARN_JPEG,
       XIF_WB_FACT_LENGTH, 7, XIF_KIND_WAVE},
      {"pcm wave as 8 with mu-law", [] { return riff::CameraWave().data(); }, 8, XIF_WARN_JPEG,
       XIF_WB_SOUND_FORMAT | XIF_WB_SAMPLE_RATE | XIF_WB_BITS_PER_SAMPLE, 8, XIF_KIND_WAVE},
      {"wave without exif list", [] { return Wave(riff::kMuLaw8k, true, false).data(); }, 0, XIF_ERR_FORMAT,
       0, 0, XIF_KIND_WAVE},
      {"wave as 256", [] { return riff::CameraWave().data(); }, 256, XIF_ERR_FORMAT, 0, 256, XIF_KIND_WAVE},
      {"wave as 6", [] { return riff::CameraWave().data(); }, 6, XIF_ERR_FORMAT_TYPE, 0, 6, XIF_KIND_WAVE},

      // AVI.
      {"camera avi detects as 7", [] { return riff::CameraAvi().data(); }, 0, XIF_OK, 0, 7, XIF_KIND_AVI},
      {"pcm avi detects as 8", [] { return riff::CameraAvi(riff::kPcm16At11k).data(); }, 0, XIF_OK, 0, 8,
       XIF_KIND_AVI},
      {"mu-law avi as 8", [] { return riff::CameraAvi().data(); }, 8, XIF_WARN_AVI,
       XIF_WB_SAMPLE_RATE | XIF_WB_BITS_PER_SAMPLE, 8, XIF_KIND_AVI},
      {"avi as 4", [] { return riff::CameraAvi().data(); }, 4, XIF_ERR_FORMAT, 0, 4, XIF_KIND_AVI},
      {"avi as 6", [] { return riff::CameraAvi().data(); }, 6, XIF_ERR_FORMAT_TYPE, 0, 6, XIF_KIND_AVI},

      // Other containers.
      {"midi file", [] { return riff::File("RMID", riff::Chunk("data", Bytes().Zeros(16))).data(); }, 0,
       XIF_ERR_FORMAT, 0, 0, 0},
      {"unknown bytes", [] { return Bytes().Str("GIF89a").Zeros(32).data(); }, 0, XIF_ERR_FORMAT, 0, 0, 0},
      {"quicktime in memory",
       [] { return qt::Skeleton(qt::CameraMovie(Bytes(CameraJpeg().Build()))).data(); }, 0, XIF_ERR_FORMAT, 0,
       0, 0},
  };
  return cases;
}

TEST(Identify, MemoryTable) {
  for (const Case& c : Cases()) {
    // All rows share the same expectation lines, so the name in the trace is what tells which row
    // failed.
    SCOPED_TRACE(c.name);
    Verdict v = IdentifyBytes(c.bytes(), c.format_type);
    // Expectations and not assertions: a wrong result still lets the other three values and the
    // remaining rows be reported.
    EXPECT_EQ(v.result, c.result);
    EXPECT_EQ(v.warnings, c.warnings);
    EXPECT_EQ(v.format_type, c.reported);
    EXPECT_EQ(v.kind, c.kind);
  }
}

// AVI deviations, on the camera AVI with one chunk changed.
TEST(Identify, AviDeviations) {
  struct AviCase {
    const char* name;
    // Both strings must have exactly four characters. The code is overwritten in place, so the
    // chunk sizes and offsets stay valid and nothing but the name changes; that is why "DIB "
    // carries a trailing space.
    std::string find;
    std::string replace;
    ResultCode result;
    uint32_t warnings;
  };
  // A missing JUNK chunk or IDIT leaves the file an AVI with a structure warning, while a missing
  // idx1 refuses it with XIF_ERR_FORMAT and no bits.
  const AviCase cases[] = {
      {"no JUNK chunk", "JUNK", "XUNK", XIF_WARN_AVI, XIF_WB_STRUCTURE},
      {"motion JPEG compression replaced", "MJPG", "DIB ", XIF_WARN_AVI, XIF_WB_COLOR_LAYOUT},
      {"no IDIT", "IDIT", "XDIT", XIF_WARN_AVI, XIF_WB_STRUCTURE},
      {"no idx1", "idx1", "xdx1", XIF_ERR_FORMAT, 0},
  };
  for (const AviCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh file for each row, so one row's replacement does not carry over to the next.
    std::vector<uint8_t> bytes = riff::CameraAvi().data();
    // Every occurrence: the handler and the compression both say MJPG.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
      // The search moves one byte at a time, so a code is found at any offset. The loop condition
      // adds 4 to i and does not subtract 4 from the size, which would wrap around for a file
      // shorter than four bytes.
      if (std::equal(c.find.begin(), c.find.end(), bytes.begin() + static_cast<long>(i))) {
        std::copy(c.replace.begin(), c.replace.end(), bytes.begin() + static_cast<long>(i));
      }
    }
    // 7 is the type the unchanged camera AVI detects as with no warnings, so the bits expected
    // here come from the replaced code alone.
    Verdict v = IdentifyBytes(bytes, 7);
    EXPECT_EQ(v.result, c.result);
    EXPECT_EQ(v.warnings, c.warnings);
  }
}

// A combined file is identified by the memory form, which reports the
// larger of the two types; the file form refuses it.
TEST(Identify, CombinedFile) {
  // The sizes used further down, such as image.size() in the patched header, are those after
  // padding.
  const Bytes image = combined::PadTo1024(Bytes(CameraJpeg().Build()));
  const Bytes sound = combined::PadTo1024(riff::CameraWave());
  const std::vector<uint8_t> file = combined::File(image, sound).data();

  // Picture and sound both detect as 7 on their own, so the larger of the two is 7 as well.
  Verdict v = IdentifyBytes(file, 0);
  EXPECT_EQ(v.result, XIF_OK);
  EXPECT_EQ(v.format_type, 7);
  EXPECT_EQ(v.kind, XIF_KIND_COMBINED_JPEG);
  EXPECT_EQ(IdentifyBytes(file, 7).result, XIF_OK);
  EXPECT_EQ(IdentifyBytes(file, 8).result, XIF_ERR_FORMAT);  // the sound is not type 8
  EXPECT_EQ(IdentifyBytes(file, 4).result, XIF_ERR_FORMAT);
  EXPECT_EQ(IdentifyBytes(file, 5).result, XIF_ERR_FORMAT);
  // Type 9 is accepted for a lone WAVE in memory, but for a combined file it is no possible type.
  // Hence XIF_ERR_FORMAT_TYPE, where 4, 5 and 8 give XIF_ERR_FORMAT.
  EXPECT_EQ(IdentifyBytes(file, 9).result, XIF_ERR_FORMAT_TYPE);

  // A 256-type picture counts as 7, and a type-8 sound wins.
  const Bytes pcm = combined::PadTo1024(Wave(riff::kPcm16At11k));
  const Bytes dcf256 = combined::PadTo1024(Bytes(Jpeg([](CameraJpeg& j) { j.copyright = false; })));
  v = IdentifyBytes(combined::File(dcf256, pcm).data(), 0);
  EXPECT_EQ(v.result, XIF_OK);
  EXPECT_EQ(v.format_type, 8);
  EXPECT_EQ(IdentifyBytes(combined::File(dcf256, pcm).data(), 8).result, XIF_OK);

  // TIFF pictures: kind 5; type 8 needs an RGB picture.
  const Bytes ycc = combined::PadTo1024(Bytes(Tiff(CameraTiffKind::kYcc)));
  // The picture is type 7 and the sound type 8, so detection reports 8. The check against 8 just
  // below still refuses the same file: detection takes the larger type, while the check puts a
  // demand on the picture too.
  v = IdentifyBytes(combined::File(ycc, pcm).data(), 0);
  EXPECT_EQ(v.kind, XIF_KIND_COMBINED_TIFF);
  EXPECT_EQ(v.format_type, 8);
  EXPECT_EQ(IdentifyBytes(combined::File(ycc, pcm).data(), 8).result, XIF_ERR_FORMAT);
  const Bytes rgb = combined::PadTo1024(Bytes(Tiff(CameraTiffKind::kRgb)));
  EXPECT_EQ(IdentifyBytes(combined::File(rgb, pcm).data(), 8).result, XIF_OK);

  // Deviations: the picture's warning is returned; no sound; a bad header;
  // a sound size beyond the file.
  const Bytes bad_thumb = combined::PadTo1024(Bytes(Jpeg([](CameraJpeg& j) {
    // The maker changes along with the thumbnail, for the reason seen in the case table: with the
    // fixture's own maker this picture would be a clean format-3 file and there would be no
    // warning to return.
    j.thumbnail_height = 112;
    j.make = "Other maker";
  })));
  EXPECT_EQ(IdentifyBytes(combined::File(bad_thumb, sound).data(), 0).result, XIF_WARN_JPEG);
  EXPECT_EQ(IdentifyBytes(combined::File(image, Bytes()).data(), 0).result, XIF_ERR_FORMAT);
  // The deviations are made on copies, because the intact file is needed again below for the file
  // forms.
  std::vector<uint8_t> broken = file;
  // A single changed byte inside the header is enough for the whole file to be refused.
  broken[500] = '!';
  EXPECT_EQ(IdentifyBytes(broken, 0).result, XIF_ERR_FORMAT);
  std::vector<uint8_t> long_sound = file;
  // The header now claims one byte of sound more than follows it, which is the smallest possible
  // overrun. Picture and sound stay untouched, so the refusal comes from the stated size.
  Bytes patched(
      combined::Header(static_cast<uint32_t>(image.size()), static_cast<uint32_t>(sound.size() + 1)));
  std::copy(patched.data().begin(), patched.data().end(), long_sound.begin());
  EXPECT_EQ(IdentifyBytes(long_sound, 0).result, XIF_ERR_FORMAT);
  EXPECT_EQ(IdentifyBytes(std::vector<uint8_t>(file.begin(), file.begin() + 1023), 0).result, XIF_ERR_FORMAT);

  // The file form refuses what the memory form identifies.
  test::TempDir dir;
  std::string name = dir.Write("KIMG0001.KXW", file);
  uint16_t type = 0;
  uint32_t warnings = 0;
  uint16_t kind = 0;
  EXPECT_EQ(CheckXIFFileEx(name.c_str(), &type, &warnings, &kind), XIF_ERR_FORMAT);
  // The kind is reported although the result is an error, so a caller can still tell a refused
  // combined file from unknown bytes, whose kind is 0.
  EXPECT_EQ(kind, XIF_KIND_COMBINED_JPEG);
  // The memory form accepts these same bytes as type 7 above, so the refusal belongs to the file
  // form and not to the content.
  EXPECT_EQ(CheckXIFLoadableFile(name.c_str(), 7, &warnings, &kind), XIF_ERR_FORMAT);
}

// QuickTime files are identified in the file forms only, from their
// skeleton image.
TEST(Identify, QuickTimeFiles) {
  test::TempDir dir;
  // Has no field for the kind: all the rows expect XIF_KIND_QUICKTIME, the refused ones included.
  struct MovieCase {
    const char* name;
    Bytes movie;
    uint16_t format_type;
    ResultCode result;
    uint32_t warnings;
    uint16_t reported;
  };
  const Bytes kest = Bytes(CameraJpeg().Build());
  // "no user data" and "one track" differ by a single track atom. With two tracks the file is a
  // QuickTime file with a structure warning; with one it is refused. A KEST atom placed directly
  // in moov counts the same as no user data.
  const MovieCase cases[] = {
      {"camera movie", qt::CameraMovie(kest), 0, XIF_OK, 0, 10},
      {"camera movie as 10", qt::CameraMovie(kest), 10, XIF_OK, 0, 10},
      {"camera movie as 7", qt::CameraMovie(kest), 7, XIF_ERR_FORMAT_TYPE, 0, 7},
      {"no user data",
       test::Join({qt::Ftyp(), qt::Mdat(64), qt::Moov(test::Join({qt::Mvhd(), qt::Trak(), qt::Trak()}))}), 0,
       XIF_WARN_QUICKTIME, XIF_WB_STRUCTURE, 0},
      {"KEST outside udta",
       test::Join({qt::Ftyp(), qt::Mdat(64),
                   qt::Moov(test::Join({qt::Mvhd(), qt::Trak(), qt::Trak(), qt::Kest(kest)}))}),
       0, XIF_WARN_QUICKTIME, XIF_WB_STRUCTURE, 0},
      {"one track", test::Join({qt::Ftyp(), qt::Mdat(64), qt::Moov(test::Join({qt::Mvhd(), qt::Trak()}))}), 0,
       XIF_ERR_FORMAT, 0, 0},
      {"free atom at the top", test::Join({qt::Ftyp(), qt::Atom("free"), qt::Mdat(8)}), 0, XIF_ERR_FORMAT, 0,
       0},
  };
  for (const MovieCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows reuse one file name, so each write has to replace the file of the row before.
    std::string name = dir.Write("MOV.MOV", c.movie.data());
    uint16_t type = 0;
    uint32_t warnings = 0;
    uint16_t kind = 0;
    // The same split as in IdentifyBytes, but on the file forms: 0 detects, another value checks.
    ResultCode result = c.format_type == 0
                            ? CheckXIFFileEx(name.c_str(), &type, &warnings, &kind)
                            : CheckXIFLoadableFile(name.c_str(), c.format_type, &warnings, &kind);
    // The check does not report a type, so the requested one is put in its place and the
    // comparison below serves both forms.
    if (c.format_type != 0) type = c.format_type;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(type, c.reported);
    EXPECT_EQ(kind, XIF_KIND_QUICKTIME);
  }
}

// The file form walks a WAVE file from its name (the selective load holds
// only 7000 bytes) and refuses type 9, which the memory form takes.
TEST(Identify, WaveFiles) {
  test::TempDir dir;
  // An unknown chunk of 9000 bytes puts the exif list beyond the first
  // 7000 bytes.
  Bytes chunks = riff::WaveFmtExtended(riff::kMuLaw8k, 0);
  // The body of this one chunk is already longer than 7000 bytes, so shortening it below that
  // limit would let the test pass without the walk through the file.
  chunks.Append(riff::WaveFact(64)).Append(riff::Chunk("JUNK", Bytes().Zeros(9000)));
  chunks.Append(riff::CameraInfoList()).Append(riff::CameraExifList()).Append(riff::WaveData(64));
  std::string name = dir.Write("KSOU0001.WAV", riff::File("WAVE", chunks).data());
  uint16_t type = 0;
  uint32_t warnings = 0;
  uint16_t kind = 0;
  // Success shows that the exif list was reached, since the case table expects XIF_ERR_FORMAT for
  // a WAVE without one. It also shows that a WAVE file is not judged by its place: the same
  // temporary folder earns a JPEG a directory warning.
  EXPECT_EQ(CheckXIFFileEx(name.c_str(), &type, &warnings, &kind), XIF_OK);
  EXPECT_EQ(type, 7);
  EXPECT_EQ(kind, XIF_KIND_WAVE);
  EXPECT_EQ(CheckXIFLoadableFile(name.c_str(), 9, &warnings, &kind), XIF_ERR_FORMAT_TYPE);
  EXPECT_EQ(CheckXIFLoadableFile(name.c_str(), 7, &warnings, &kind), XIF_OK);
  // The same bytes as in the file, so the only difference from the refusal of type 9 above is the
  // form of the call.
  EXPECT_EQ(IdentifyBytes(riff::File("WAVE", chunks).data(), 9).result, XIF_OK);
}

TEST(Identify, LoadableRefusesDetection) {
  std::vector<uint8_t> bytes = CameraJpeg().Build();
  MemBlock block = test::MakeBlock(bytes);
  // Both outputs start at 1, so the zeros expected below prove that the call clears them even when
  // it refuses the type.
  uint32_t warnings = 1;
  uint16_t kind = 1;
  EXPECT_EQ(CheckXIFLoadableMem(block, static_cast<uint32_t>(bytes.size()), 0, &warnings, &kind),
            XIF_ERR_FORMAT_TYPE);
  EXPECT_EQ(warnings, 0u);
  EXPECT_EQ(kind, 0);
  // The type is judged before the file is opened; otherwise this name would give XIF_ERR_OPEN.
  EXPECT_EQ(CheckXIFLoadableFile("no such file", 0, &warnings, &kind), XIF_ERR_FORMAT_TYPE);
  platform::MemFree(block);
}

// ---------------------------------------------------------------------------
// The place of a file: the DCF path test in the file forms.
// ---------------------------------------------------------------------------

// Everything up to "/DCIM/" (or "/IM") is the drive: places a file at the
// root of a drive without one.
bool DriveBeforeDcim(const char* path, std::string* drive, std::string* rest) {
  // Passed to the internal file forms in place of the platform's own drive rule. For example,
  // "/tmp/t/DCIM/100ABCDE/KEST0001.JPG" splits into the drive "/tmp/t" and the rest
  // "/DCIM/100ABCDE/KEST0001.JPG", which keeps its leading slash.
  std::string p = path;
  // "/DCIM/" is tried first and "/IM" only when it is absent. The first match counts, so the path
  // of the temporary folder itself must contain neither.
  size_t at = p.find("/DCIM/");
  if (at == std::string::npos) at = p.find("/IM");
  // On failure both outputs are left as they were.
  if (at == std::string::npos) return false;
  *drive = p.substr(0, at);
  *rest = p.substr(at);
  return true;
}

TEST(Identify, DetectFileJudgesThePlace) {
  test::TempDir dir;
  const std::vector<uint8_t> dcf = CameraJpeg().Build();
  // Through the export: a temporary folder is no DCF folder.
  std::string loose = dir.Write("KEST0001.JPG", dcf);
  uint16_t type = 0;
  uint32_t warnings = 0;
  uint16_t kind = 0;
  // A wrong place lowers the result to a warning but does not change the type: the content still
  // detects as 7.
  EXPECT_EQ(CheckXIFFileEx(loose.c_str(), &type, &warnings, &kind), XIF_WARN_JPEG);
  EXPECT_EQ(type, 7);
  EXPECT_EQ(warnings, XIF_WB_DCF_DIRECTORY);
  EXPECT_EQ(kind, XIF_KIND_JPEG);
  // The name now fails as well, since "photo" is not four characters and a four-digit number. The
  // name bit joins the directory bit.
  std::string odd = dir.Write("photo.jpg", dcf);
  EXPECT_EQ(CheckXIFFileEx(odd.c_str(), &type, &warnings, &kind), XIF_WARN_JPEG);
  EXPECT_EQ(warnings, XIF_WB_DCF_DIRECTORY | XIF_WB_DCF_NAME);

  // In a DCF folder at the root of its drive.
  std::filesystem::create_directories(dir.path() + "/DCIM/100ABCDE");
  // The subfolders are created just before, and the path is handed to DetectFile with the splitter
  // above, so the temporary folder plays the root of a drive.
  std::string placed = dir.Write("DCIM/100ABCDE/KEST0001.JPG", dcf);
  EXPECT_EQ(DetectFile(placed.c_str(), &DriveBeforeDcim, &type, &warnings, &kind), XIF_OK);
  EXPECT_EQ(type, 7);
  EXPECT_EQ(warnings, 0u);

  // A format-3 file is not judged by its place.
  std::string old = dir.Write("old.jpg", CameraJpeg::Format3().Build());
  // Neither the folder nor the name "old.jpg" fits DCF, so the clean result depends on the type
  // alone.
  EXPECT_EQ(CheckXIFFileEx(old.c_str(), &type, &warnings, &kind), XIF_OK);
  EXPECT_EQ(type, 3);

  // Checked against a type: the place bits join the content's.
  std::string bad_thumb = dir.Write("KEST0002.JPG", Jpeg([](CameraJpeg& j) { j.thumbnail_height = 112; }));
  // The name is a valid DCF name, so the place adds the directory bit and no name bit. From memory
  // the same picture sets XIF_WB_THUMBNAIL alone.
  EXPECT_EQ(CheckXIFLoadableFile(bad_thumb.c_str(), 256, &warnings, &kind), XIF_WARN_JPEG);
  EXPECT_EQ(warnings, XIF_WB_THUMBNAIL | XIF_WB_DCF_DIRECTORY);
  EXPECT_EQ(CheckXIFLoadableFile(loose.c_str(), 7, &warnings, &kind), XIF_WARN_JPEG);
  EXPECT_EQ(warnings, XIF_WB_DCF_DIRECTORY);
  EXPECT_EQ(CheckLoadableFile(placed.c_str(), &DriveBeforeDcim, 8, &warnings, &kind), XIF_OK);
  // Format 4 (no "Md49", so the format-3 rules decide) is not judged by
  // its place.
  EXPECT_EQ(CheckXIFLoadableFile(loose.c_str(), 4, &warnings, &kind), XIF_OK);
  EXPECT_EQ(warnings, 0u);
  // A file refused for its content stays refused.
  std::string no_exif = dir.Write("KEST0003.JPG", Jpeg([](CameraJpeg& j) { j.exif = false; }));
  EXPECT_EQ(CheckXIFLoadableFile(no_exif.c_str(), 7, &warnings, &kind), XIF_ERR_NO_EXIF);
  // The place bit is added even to an error result. CheckDCF98File behaves differently and returns
  // first, as the end of Dcf98Check shows.
  EXPECT_EQ(warnings, XIF_WB_STRUCTURE | XIF_WB_DCF_DIRECTORY);
}

// ---------------------------------------------------------------------------
// The format-3 check and the DCF check.
// ---------------------------------------------------------------------------

TEST(Identify, Format3Check) {
  // Each row is run twice, from memory and from a file, and must give the same result and bits
  // both times.
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    ResultCode result;
    uint16_t warnings;
  };
  // Two rows expect XIF_WARN_JPEG with no bits, so a caller of this check has to read the result
  // and cannot rely on the warnings alone. The model "MOLVA" is accepted as a file written by the
  // library.
  const Row rows[] = {
      {"format 3 file", CameraJpeg::Format3().Build(), XIF_OK, 0},
      {"dcf file of the maker", CameraJpeg().Build(), XIF_OK, 0},
      {"other maker", Jpeg([](CameraJpeg& j) { j.make = "Other"; }), XIF_WARN_JPEG, 0},
      {"library-written", Jpeg([](CameraJpeg& j) { j.model = "MOLVA"; }), XIF_OK, 0},
      {"other size and tables", Jpeg([](CameraJpeg& j) {
         // Width 1024 breaks the 640 x 480 rule and the other tables break the Huffman rule. Both
         // bits are expected, so the check does not stop at the first deviation.
         j.width = 1024;
         j.standard_tables = false;
       }),
       XIF_WARN_JPEG, XIF_WB_IMAGE_SIZE | XIF_WB_HUFFMAN},
      {"app0 first", Jpeg([](CameraJpeg& j) { j.app0_first = true; }), XIF_WARN_JPEG, 0},
      {"no exif", Jpeg([](CameraJpeg& j) { j.exif = false; }), XIF_ERR_NO_EXIF, 0},
      {"not a jpeg", Tiff(CameraTiffKind::kYcc), XIF_ERR_FORMAT, 0},
  };
  test::TempDir dir;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    MemBlock block = test::MakeBlock(r.bytes);
    // Filled with ones, so a row that expects 0 passes only if the call writes the output.
    uint16_t warnings = 0xFFFF;
    EXPECT_EQ(CheckXIFMem(block, static_cast<uint32_t>(r.bytes.size()), &warnings), r.result);
    EXPECT_EQ(warnings, r.warnings);
    platform::MemFree(block);
    std::string name = dir.Write("F.JPG", r.bytes);
    // Set again, or the value left by the memory form would hide a file form that writes nothing.
    warnings = 0xFFFF;
    // "F.JPG" in a temporary folder is no DCF place, yet the expected bits equal those from
    // memory: this check does not look at the place.
    EXPECT_EQ(CheckXIFFile(name.c_str(), &warnings), r.result);
    EXPECT_EQ(warnings, r.warnings);
  }
}

TEST(Identify, Dcf98Check) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    ResultCode result;
    // 1 when the content conforms, 0 when it has a warning or an error.
    uint16_t status;
    uint32_t warnings;
    // The third information value: 422 or 420 for the two samplings DCF allows, 999 for another
    // one, such as 0x11.
    uint32_t sampling;
  };
  const Row rows[] = {
      {"4:2:2", CameraJpeg().Build(), XIF_OK, 1, 0, 422},
      {"4:2:0", Jpeg([](CameraJpeg& j) { j.sampling_y = 0x22; }), XIF_OK, 1, 0, 420},
      {"4:4:4", Jpeg([](CameraJpeg& j) { j.sampling_y = 0x11; }), XIF_WARN_JPEG, 0, XIF_WB_COLOR_LAYOUT, 999},
      {"bad thumbnail", Jpeg([](CameraJpeg& j) { j.thumbnail_height = 112; }), XIF_WARN_JPEG, 0,
       XIF_WB_THUMBNAIL, 422},
      {"no exif", Jpeg([](CameraJpeg& j) { j.exif = false; }), XIF_ERR_NO_EXIF, 0, XIF_WB_STRUCTURE, 422},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    MemBlock block = test::MakeBlock(r.bytes);
    // The outputs start at 7, a value no row expects, so one left unwritten shows up.
    uint16_t status = 7;
    uint32_t warnings = 7;
    uint32_t information[3] = {7, 7, 7};
    EXPECT_EQ(CheckDCF98Mem(block, static_cast<uint32_t>(r.bytes.size()), &status, &warnings, information),
              r.result);
    EXPECT_EQ(status, r.status);
    EXPECT_EQ(warnings, r.warnings);
    // Size and sampling are expected in all rows, even the one without Exif, so they are filled in
    // although that call returns an error.
    EXPECT_EQ(information[0], 640u);
    EXPECT_EQ(information[1], 480u);
    EXPECT_EQ(information[2], r.sampling);
    platform::MemFree(block);
  }

  // The file form adds the place: outside a DCF folder the status stays
  // the content's and the result is 41; inside, the status is the folder's
  // type.
  test::TempDir dir;
  const std::vector<uint8_t> dcf = CameraJpeg().Build();
  std::string loose = dir.Write("KEST0001.JPG", dcf);
  uint16_t status = 0;
  uint32_t warnings = 0;
  uint32_t information[3] = {};
  EXPECT_EQ(CheckDCF98File(loose.c_str(), &status, &warnings, information), XIF_WARN_JPEG);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(warnings, XIF_WB_DCF_DIRECTORY);
  std::filesystem::create_directories(dir.path() + "/DCIM/100ABCDE");
  std::filesystem::create_directories(dir.path() + "/IM01ABCD");
  std::string placed = dir.Write("DCIM/100ABCDE/KEST0001.JPG", dcf);
  // CheckDcf98File takes the drive splitter as an argument; the exported CheckDCF98File, spelled
  // with capitals, does not. The two names are easy to confuse.
  EXPECT_EQ(CheckDcf98File(placed.c_str(), &DriveBeforeDcim, &status, &warnings, information), XIF_OK);
  EXPECT_EQ(status, kDcfDirectory);
  std::string old_style =
      dir.Write("IM01ABCD/KEST0001.JPG", Jpeg([](CameraJpeg& j) { j.thumbnail = false; }));
  warnings = 0;
  EXPECT_EQ(CheckDcf98File(old_style.c_str(), &DriveBeforeDcim, &status, &warnings, information),
            XIF_WARN_JPEG);
  // The status names the folder's type although the content has warnings, so inside such a folder
  // it says nothing about conformity; the result does. The warnings below hold no directory bit,
  // so the old-style folder is accepted as a place.
  EXPECT_EQ(status, kOldStyleDirectory);
  EXPECT_EQ(warnings, XIF_WB_DCF_TAG | XIF_WB_THUMBNAIL);
  std::string no_exif = dir.Write("KEST0009.JPG", Jpeg([](CameraJpeg& j) { j.exif = false; }));
  EXPECT_EQ(CheckDCF98File(no_exif.c_str(), &status, &warnings, information), XIF_ERR_NO_EXIF);
  EXPECT_EQ(warnings, XIF_WB_STRUCTURE);  // returned before the place is looked at
}

// ---------------------------------------------------------------------------
// Arguments, blocks and generic checks.
// ---------------------------------------------------------------------------

TEST(Identify, ArgumentsAndBlocks) {
  std::vector<uint8_t> bytes = CameraJpeg().Build();
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  MemBlock block = test::MakeBlock(bytes);
  uint16_t type = 0;
  uint16_t kind = 0;
  uint16_t w16 = 0;
  uint32_t warnings = 0;
  uint16_t status = 0;
  uint32_t information[3] = {};
  // A stated size beyond the block.
  EXPECT_EQ(CheckXIFMem(block, size + 1, &w16), XIF_ERR_PARAM);
  EXPECT_EQ(CheckXIFMemEx(block, size + 1, &type, &warnings, &kind), XIF_ERR_PARAM);
  EXPECT_EQ(CheckXIFLoadableMem(block, size + 1, 7, &warnings, &kind), XIF_ERR_PARAM);
  EXPECT_EQ(CheckDCF98Mem(block, size + 1, &status, &warnings, information), XIF_ERR_PARAM);
  // Missing outputs.
  EXPECT_EQ(CheckXIFMem(block, size, nullptr), XIF_ERR_PARAM);
  EXPECT_EQ(CheckXIFMemEx(block, size, &type, nullptr, &kind), XIF_ERR_PARAM);
  // No file "x" is needed: a missing output is found before the file is opened.
  EXPECT_EQ(CheckXIFFileEx("x", nullptr, &warnings, &kind), XIF_ERR_PARAM);
  EXPECT_EQ(CheckDCF98Mem(block, size, &status, &warnings, nullptr), XIF_ERR_PARAM);
  // No file.
  EXPECT_EQ(CheckXIFFile(nullptr, &w16), XIF_ERR_OPEN);
  EXPECT_EQ(CheckXIFFileEx("/no/such/file.jpg", &type, &warnings, &kind), XIF_ERR_OPEN);
  EXPECT_EQ(CheckDCF98File("/no/such/file.jpg", &status, &warnings, information), XIF_ERR_OPEN);
  // A block that cannot be locked.
  platform::inject::FailAt(platform::inject::Point::kLock, 1);
  // The injected fault makes the first lock fail, which must come back as an error code and not as
  // a verdict on the content.
  EXPECT_EQ(CheckXIFMemEx(block, size, &type, &warnings, &kind), XIF_ERR_MEMORY);
  // The injection is global to the platform layer, so it has to be cleared before the next call
  // that locks a block.
  platform::inject::Reset();
  // A stated size below the block is honoured: the first bytes alone do
  // not hold the end of the image.
  EXPECT_EQ(CheckXIFLoadableMem(block, size - 2, 7, &warnings, &kind), XIF_ERR_FORMAT);
  platform::MemFree(block);
}

// Every prefix of a file gives a result without reading outside the block
// (the memory forms look only at the stated size), a failed information
// query leaves its record zero, and no call leaves a block allocated. A
// JPEG prefix always lacks its end of image.
TEST(Identify, EveryTruncatedPrefix) {
  const std::vector<std::vector<uint8_t>> files = {
      CameraJpeg().Build(), Tiff(CameraTiffKind::kRgb), riff::CameraWave().data(), riff::CameraAvi().data(),
      combined::File(combined::PadTo1024(Bytes(CameraJpeg().Build())),
                     combined::PadTo1024(riff::CameraWave()))
          .data()};
  // Taken before the first block is made and compared after the last is freed, so the count covers
  // both the test's own blocks and those the calls make inside.
  const uint32_t live = platform::MemLiveBlocks();
  for (const std::vector<uint8_t>& bytes : files) {
    // One block holding the whole file serves all the prefixes; the stated size alone shortens it.
    MemBlock block = test::MakeBlock(bytes);
    // Runs from the empty prefix to one byte short of the whole file. The full size is left out
    // because the whole JPEG does identify.
    for (uint32_t size = 0; size < bytes.size(); ++size) {
      uint16_t type = 0;
      uint32_t warnings = 0;
      uint16_t kind = 0;
      ResultCode result = CheckXIFMemEx(block, size, &type, &warnings, &kind);
      // A JPEG starts with FF, while TIFF and RIFF files start with letters. No result is demanded
      // for the other containers.
      if (bytes[0] == 0xFF) {
        EXPECT_NE(result, XIF_OK) << size;
      }
      FileInfo info;
      // Any result but XIF_OK counts as a failure here, warnings included, and requires a record
      // of zeros.
      if (GetXIFMemInfo(block, size, &info) != XIF_OK) {
        const FileInfo zero{};
        // Compares the raw bytes, padding between fields included, so the record has to be cleared
        // as a whole and not field by field.
        EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0) << size;
      }
    }
    platform::MemFree(block);
  }
  EXPECT_EQ(platform::MemLiveBlocks(), live);
}

TEST(Identify, NoBlockIsLeft) {
  const uint32_t live = platform::MemLiveBlocks();
  // The verdicts are dropped, since MemoryTable judges them. The rows that end in an error matter
  // most here, because an early return must release its blocks as well.
  for (const Case& c : Cases()) IdentifyBytes(c.bytes(), c.format_type);
  EXPECT_EQ(platform::MemLiveBlocks(), live);
}

// The real camera files: every one gives a defined result, and those with
// Exif data are JPEG or TIFF files.
TEST(Identify, Corpus) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  const char* names[] = {"Canon_40D.jpg",       "Fujifilm_FinePix_E500.jpg", "Nikon_D70.jpg",
                         "Olympus_C8080WZ.jpg", "Pentax_K10D.jpg",           "gps_DSCN0010.jpg",
                         "xmp_BlueSquare.jpg",  "xmp_no_exif.jpg",           "invalid_image01551.jpg",
                         "tiff_Arbitro.tiff",   "tiff_Tless0.tiff"};
  for (const char* n : names) {
    SCOPED_TRACE(n);
    std::string file = test::CorpusFile(n);
    uint16_t type = 0;
    uint32_t warnings = 0;
    uint16_t kind = 0;
    ResultCode result = CheckXIFFileEx(file.c_str(), &type, &warnings, &kind);
    // These are the results a readable or damaged picture may give. XIF_ERR_OPEN is not among
    // them, so a corpus file that is missing fails the test instead of passing as unreadable.
    EXPECT_TRUE(result == XIF_OK || result == XIF_WARN_JPEG || result == XIF_WARN_TIFF ||
                result == XIF_ERR_NO_EXIF || result == XIF_ERR_FORMAT || result == XIF_ERR_READ)
        << result;
    std::string name = n;
    // The expected kind follows from the file's extension. A TIFF may be any of the three TIFF
    // kinds; for the rest, a read error is exempt, as the kind may not be known by then.
    if (name.find(".tiff") != std::string::npos) {
      EXPECT_TRUE(kind == XIF_KIND_TIFF || kind == XIF_KIND_TIFF_RGB || kind == XIF_KIND_TIFF_BILEVEL);
    } else if (result != XIF_ERR_READ) {
      EXPECT_EQ(kind, XIF_KIND_JPEG);
    }
  }
  // The camera files of other makers are no format-3 files, and none of
  // them uses the standard tables at 640 x 480.
  uint32_t warnings = 0;
  uint16_t kind = 0;
  EXPECT_EQ(CheckXIFLoadableFile(test::CorpusFile("Canon_40D.jpg").c_str(), 3, &warnings, &kind),
            XIF_WARN_JPEG);
}

}  // namespace
}  // namespace molva
