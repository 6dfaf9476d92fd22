// call_fixtures.cpp - writes the fixture folder that the table of calls
// (calls.cpp) reads on both sides: small files built byte by byte and the
// folders of the DCF naming rows.
//
//   molva_call_fixtures <folder>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "items/item_test_util.h"
#include "support/camera_files.h"
#include "support/jpeg_builder.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/media_builders.h"
#include "support/mmr_builder.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva::test {
namespace {

namespace fs = std::filesystem;

Bytes Segment(uint16_t marker, const Bytes& body) {
  Bytes b;
  b.U16BE(marker).U16BE(static_cast<uint16_t>(body.size() + 2)).Append(body);
  return b;
}

// SOI, an Exif APP1 with an empty IFD0, DQT, SOF0 (8 x 8, one component),
// SOS, two scan bytes, EOI.
Bytes SmallJpeg() {
  Bytes exif;
  exif.Str("Exif").Zeros(2).Str("MM").U16BE(42).U32BE(8).U16BE(0).U32BE(0);
  Bytes dqt;
  dqt.U8(0).Fill(64, 1);
  Bytes sof;
  sof.U8(8).U16BE(8).U16BE(8).U8(1).U8(1).U8(0x11).U8(0);
  Bytes sos;
  sos.U8(1).U8(1).U8(0).U8(0).U8(63).U8(0);
  Bytes b;
  b.U16BE(0xFFD8)
      .Append(Segment(0xFFE1, exif))
      .Append(Segment(0xFFDB, dqt))
      .Append(Segment(0xFFC0, sof))
      .Append(Segment(0xFFDA, sos))
      .U8(0x12)
      .U8(0x34)
      .U16BE(0xFFD9);
  return b;
}

// A little-endian TIFF whose IFD0 says it has `count` entries and holds
// `present` of them.
Bytes Tiff(uint16_t count, uint16_t present) {
  Bytes b;
  b.Str("II").U16LE(42).U32LE(8).U16LE(count);
  for (uint16_t i = 0; i < present; ++i) b.U16LE(static_cast<uint16_t>(256 + i)).U16LE(3).U32LE(1).U32LE(8);
  b.U32LE(0);
  return b;
}

Bytes Atom(const char* type, const Bytes& body) {
  Bytes b;
  b.U32BE(static_cast<uint32_t>(body.size() + 8)).Str(type).Append(body);
  return b;
}

void Put(const fs::path& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  fs::create_directories((folder / name).parent_path());
  WriteFile((folder / name).string(), bytes);
}

void Files(const fs::path& folder, std::initializer_list<const char*> names) {
  fs::create_directories(folder);
  for (const char* name : names) WriteFile((folder / name).string(), {'x'});
}

void Folders(const fs::path& folder, std::initializer_list<const char*> names) {
  for (const char* name : names) fs::create_directories(folder / name);
}

// Pictures and streams for the codec rows: DIBs of odd sizes (row padding,
// a last half 4:2:2 pair, a last partial block of rows), DIBs of lower bit
// counts, JPEG streams, T.6 pages.
void WriteCodecFixtures(const fs::path& codec) {
  Put(codec, "natural.dib", NaturalDib(61, 43));
  Put(codec, "wide.dib", NaturalDib(333, 21));
  Put(codec, "one.dib", Dib24(1, 1, [](uint32_t, uint32_t) { return Bgr{10, 200, 30}; }));
  std::vector<uint32_t> palette(256);
  for (uint32_t i = 0; i < 256; ++i) palette[i] = (i << 16) | ((255 - i) << 8) | (i * 7 % 256);
  Put(codec, "palette8.dib",
      DibOfBits(37, 19, 8, 0, palette, {}, [](uint32_t x, uint32_t y) { return (x * 11 + y * 5) % 256; }));
  Put(codec, "bitfields16.dib",
      DibOfBits(23, 9, 16, 3, {}, {0xF800, 0x07E0, 0x001F},
                [](uint32_t x, uint32_t y) { return (x * 2897 + y * 611) % 65536; }));
  // Made once, here, so that both sides decode the same bytes.
  const std::vector<uint8_t> photo = JpegOfDib(NaturalDib(160, 120), 3000);
  if (photo.empty()) throw std::runtime_error("the encoder failed on the codec fixture");
  Put(codec, "photo.jpg", photo);
  Put(codec, "photo-cut.jpg", std::vector<uint8_t>(photo.begin(), photo.begin() + photo.size() / 2));
  Put(codec, "flat420.jpg",
      JpegBuilder().Soi().StandardDqt().Sof0(24, 16).StandardDht().Sos().GrayScan(24, 16).Eoi().Build());
  Put(codec, "page.t6",
      EncodeT6(264, 80, [](uint32_t x, uint32_t y) { return DrawnPagePixel(x, y, 264, 80); }));
  Put(codec, "white.t6", WhitePageT6(40, 12));
}

void WriteAll(const fs::path& root) {
  Bytes jpeg = SmallJpeg();
  Put(root, "plain.jpg", jpeg);
  Put(root, "sub/plain.jpg", jpeg);
  Put(root, "with space.jpg", jpeg);
  Put(root, "edit.jpg", jpeg);
  Put(root, "cut.jpg", std::vector<uint8_t>(jpeg.data().begin(), jpeg.data().begin() + 100));
  Put(root, "le.tif", Tiff(2, 2));
  Put(root, "overlong.tif", Tiff(10, 2));
  Bytes mdat;
  mdat.Fill(1000, 0xAB);
  Bytes mvhd;
  mvhd.Zeros(24);
  Bytes movie;
  movie.Append(Atom("ftyp", Bytes().Str("qt  ").U32BE(0)))
      .Append(Atom("mdat", mdat))
      .Append(Atom("moov", Atom("mvhd", mvhd)));
  Put(root, "movie.mov", movie);
  Put(root, "short.bin", {1, 2, 3, 4, 5});
  Put(root, "eight.bin", {1, 2, 3, 4, 5, 6, 7, 8});
  Put(root, "overwritten.bin", std::vector<uint8_t>(100, 0x55));

  // Folders for the DCF naming rows.
  fs::path dcf = root / "dcf";
  fs::create_directories(dcf / "empty");
  Files(dcf / "kim", {"KIM00007.JPG", "KSO00009.WAV", "notes.txt"});
  Files(dcf / "lower", {"kim00012.jpg", "Kim00003.Jpg", "kso00020.wav"});
  // Names that Windows also matches through their 8.3 aliases (KIM0~xxx):
  // they are longer than 12 characters and must not count.
  Files(dcf / "alias",
        {"KIM00004.JPG", "KIM000123.JPG", "KIM00001.JPEG", "KIMG0050.JPG", "KIMG00077.JPG", "KIMG0900.JPEG"});
  Files(dcf / "kimfull", {"KIM65535.JPG"});
  Files(dcf / "free", {"ABCD0042.JPG", "X_YZ0100.WAV", "AB-C0500.JPG", "AB C0600.JPG"});
  Files(dcf / "full", {"KIMG9999.JPG"});
  Folders(dcf / "dirs", {"100KESTO", "105ABCDE", "1X0ABCDE", "IM03KIDX", "IM7AKIDX"});
  Files(dcf / "dirs", {"200KESTO", "IM50KIDX"});
  Folders(dcf / "dirsfull", {"999KESTO", "IM99KIDX"});

  // Files of every container for the identification and information rows.
  fs::path id = root / "id";
  CameraJpeg dcf_jpeg;
  Put(id, "KEST0001.JPG", dcf_jpeg.Build());
  Put(id, "DCIM/100ABCDE/KEST0001.JPG", dcf_jpeg.Build());
  Put(id, "format3.jpg", CameraJpeg::Format3().Build());
  CameraJpeg other;
  other.make = "Other maker";
  Put(id, "other.jpg", other.Build());
  CameraJpeg thumb = other;
  thumb.thumbnail_height = 112;
  Put(id, "thumb.jpg", thumb.Build());
  CameraTiff rgb;
  rgb.kind = CameraTiffKind::kRgb;
  Put(id, "rgb.tif", rgb.Build());
  Put(id, "sound.wav", riff::CameraWave().data());
  Put(id, "movie.avi", riff::CameraAvi().data());
  Bytes kest;
  kest.Append(dcf_jpeg.Build());
  Put(id, "movie.mov", qt::CameraMovie(kest).data());
  Put(id, "both.kxw",
      combined::File(combined::PadTo1024(kest), combined::PadTo1024(riff::CameraWave())).data());

  // Files for the item rows: camera files with the cameras' maker note, a
  // partner sound, GPS data, a movie, heads to reorder and convert.
  fs::path items = root / "items";
  const std::vector<uint8_t> camera = CameraJpegWithNote(CameraJpeg(), KestoNote());
  for (const char* name : {"KIMG0001.JPG", "rot.jpg", "clip.jpg"}) Put(items, name, camera);
  Put(items, "KIMG0001.WAV", riff::CameraWave().data());
  Put(items, "KSOU0002.WAV", riff::CameraWave().data());
  for (const char* name : {"KIMG0004.JPG", "rel.jpg"}) Put(items, name, CameraJpeg::Format4().Build());
  Put(items, "type4.tif", CameraTiff().Build());
  CameraJpeg gps;
  gps.extra = [](TiffBuilder& t) { t.Gps().Ascii(1, "N").Rationals(2, {{35, 1}, {40, 1}, {0, 1}}); };
  Put(items, "gps.jpg", gps.Build());
  const Bytes movie_note = TaggedBlock::MakerNote().Long(0x1004, 0).Long(0x1005, 0).Build(0).Zeros(24);
  const std::vector<uint8_t> movie_tiff =
      TiffBuilder().Ifd0().Ascii(271, "KESTO").Exif().Undefined(37500, movie_note).Build();
  Put(items, "movie.mov", qt::CameraMovie(AsBytes(JpegBuilder().App1(movie_tiff).Build())).data());
  Put(items, "order.jpg",
      JpegBuilder()
          .Soi()
          .StandardDqt()
          .StandardDht()
          .Sof0(480, 640, 0x21)
          .App1(CameraJpeg::Format3().Tiff())
          .Sos()
          .ScanData(std::vector<uint8_t>(20, 0x55))
          .Eoi()
          .Build());
  CameraJpeg old = CameraJpeg::Format4();
  old.width = 640;
  old.height = 480;
  Put(items, "old.jpg", old.Build());

  // Files the date and memo setters change (each row its own).
  Put(items, "date.jpg", dcf_jpeg.Build());
  Put(items, "memo.jpg", dcf_jpeg.Build());
  CameraTiff ycc;  // format type 4: "Md49" in its maker note
  Put(items, "date.tif", ycc.Build());
  Put(items, "memo.wav", riff::CameraWave().data());
  // Format type 8 sound without an INFO list, and a movie without IDIT.
  Put(items, "date8.wav",
      riff::File("WAVE", Join({riff::WaveFmt(riff::kPcm16At11k), riff::CameraExifList(), riff::WaveData(16)}))
          .data());
  const riff::WaveFormat pcm = riff::kPcm16At11k;
  const Bytes hdrl = riff::List(
      "hdrl", Join({riff::AviMainHeader(320, 240, 15),
                    riff::AviStreamList(Join(
                        {riff::AviStreamHeader("vids", "MJPG", 15), riff::AviVideoFormat(320, 240, "MJPG")})),
                    riff::AviStreamList(Join({riff::AviStreamHeader("auds", "", pcm.samples_per_sec),
                                              riff::AviAudioFormat(pcm)}))}));
  Put(items, "date8.avi",
      riff::File("AVI ", Join({hdrl, riff::AviMovi(MinimalJpegStream(320, 240)), riff::AviIdx1(2)})).data());

  // Files with the maker's KMETA segments for the KMETA rows: a first
  // segment (little-endian) with a relation whose two chunks lie in the
  // chain 1 -> 2, and the same in a TIFF free area and a movie.
  fs::path kmeta = root / "kmeta";
  const Bytes segments = Join({
      KMetaSegment(true)
          .Directory(2, "S-JIS")
          .Entry(1, Bytes().Cstr("A").Cstr("BC"))
          .Entry(2, Bytes().Str("text"))
          .Relations({{1, 2}, {0, 0}})
          .End()
          .Build(),
      KMetaSegment(true)
          .Header(1, 2)
          .Chunk(Bytes().Str("first"))
          .ChunkLength(6)
          .Raw(Bytes().Str("sec"))
          .Build(),
      KMetaSegment().Header(2, 0).Raw(Bytes().Str("ond")).ChunkLength(0).Build(),
  });
  const std::vector<uint8_t> kmeta_jpeg = KMetaJpeg(segments);
  Put(kmeta, "root.jpg", kmeta_jpeg);
  Put(kmeta, "edit.jpg", kmeta_jpeg);
  Put(kmeta, "editex.jpg", kmeta_jpeg);
  Put(kmeta, "none.jpg", KMetaJpeg(Bytes()));
  Put(kmeta, "free.tif", KMetaTiff(Join({TiffLeadingSegment(), segments})));
  Put(kmeta, "edit.tif", KMetaTiff(Join({TiffLeadingSegment(), segments})));
  Put(kmeta, "movie.mov", KMetaMovie(segments));
  Put(kmeta, "edit.mov", KMetaMovie(segments));
  std::string long_text;
  for (int i = 0; i < 1300; ++i) long_text += i == 0 ? "a" : "\x82\xA0";
  Put(kmeta, "long.jpg",
      KMetaJpeg(KMetaSegment().Directory(0, "S-JIS").Entry(18, Bytes().Str(long_text)).End().Build()));

  WriteCodecFixtures(root / "codec");

  // Files of the whole-file operations: pictures and sounds to copy and
  // combine (format 3, a format-4 pair, a format-7 pair), a plain JPEG to
  // make an Exif file of, combined files to split, and the folders the
  // copies go into.
  fs::path ops = root / "ops";
  CameraJpeg dcf7;
  dcf7.model = "QX-7";
  Put(ops, "src/F3.JPG", CameraJpeg::Format3().Build());
  Put(ops, "src/P4.JPG", CameraJpeg::Format4().Build());
  const Bytes wave4 = riff::CameraWave4();
  Put(ops, "src/S4.WAV", wave4.data());
  Put(ops, "src/P7.JPG", dcf7.Build());
  Put(ops, "src/S7.WAV", riff::CameraWave(301).data());
  CameraJpeg plain;
  plain.exif = false;
  Put(ops, "src/plain.jpg", plain.Build());
  Put(ops, "out/plain.jpg", plain.Build());
  const Bytes both7 =
      combined::File(combined::PadTo1024(AsBytes(dcf7.Build())), combined::PadTo1024(riff::CameraWave(301)));
  Put(ops, "src/both7.kxw", both7.data());
  Put(ops, "src/both4.kxw",
      combined::File(combined::PadTo1024(AsBytes(CameraJpeg::Format4().Build())), combined::PadTo1024(wave4))
          .data());
  Bytes tilde = both7;
  tilde.data()[100] = '-';
  Put(ops, "src/tilde.kxw", tilde.data());
  for (const char* folder : {"save", "copy"}) fs::create_directories(ops / folder);
  Files(ops / "numbered", {"KIMG0041.JPG", "KIM00007.WAV"});

  // Pictures of every kind the DIB readers take, and thumbnail bytes.
  fs::path dib = root / "dib";
  CameraJpeg picture;
  picture.width = 64;
  picture.height = 48;
  picture.orientation = 6;
  picture.stream = JpegOfDib(NaturalDib(64, 48));
  Put(dib, "pic.jpg", picture.Build());
  CameraJpeg old_camera = CameraJpeg::Format3();
  old_camera.maker_note = "Ll0;Ld1:";
  old_camera.stream = JpegOfDib(NaturalDib(640, 480));
  Put(dib, "old.jpg", old_camera.Build());
  CameraJpeg no_exif = picture;
  no_exif.exif = false;
  Put(dib, "noexif.jpg", no_exif.Build());
  CameraJpeg units_thumbnail;
  units_thumbnail.thumbnail = false;
  const std::vector<uint8_t> units = YccUnitsOfDib(NaturalDib(80, 60));
  units_thumbnail.extra = [&](TiffBuilder& t) {
    t.Ifd1().Long(256, 80).Long(257, 60).Short(259, 1).Short(262, 6).Strips({units});
  };
  Put(dib, "units.jpg", units_thumbnail.Build());
  CameraTiff ycc_tiff;
  ycc_tiff.width = 1000;
  ycc_tiff.height = 16;
  ycc_tiff.strips = 3;
  ycc_tiff.samples = YccUnitsOfDib(NaturalDib(1000, 16));
  Put(dib, "ycc.tif", ycc_tiff.Build());
  CameraTiff rgb_tiff;
  rgb_tiff.kind = CameraTiffKind::kRgb;
  rgb_tiff.width = 1001;
  rgb_tiff.height = 9;
  rgb_tiff.samples = RgbOfDib(NaturalDib(1001, 9));
  Put(dib, "rgb.tif", rgb_tiff.Build());
  rgb_tiff.planar = 2;
  rgb_tiff.samples = RgbOfDib(NaturalDib(1001, 9), true);
  Put(dib, "planar.tif", rgb_tiff.Build());
  CameraTiff mmr_tiff;
  mmr_tiff.kind = CameraTiffKind::kBilevel;
  mmr_tiff.width = 1001;
  mmr_tiff.height = 24;
  mmr_tiff.samples = EncodeT6(1001, 24, [](uint32_t x, uint32_t y) { return (x + y) % 7 < 2; });
  Put(dib, "mmr.tif", mmr_tiff.Build());
  Bytes frame;
  frame.U8(0).U8(0).Append(WithoutDht(JpegOfDib(NaturalDib(48, 32))));  // two stray bytes
  Put(dib, "movie.avi",
      riff::CameraAvi(riff::kMuLaw8k, frame, Bytes(JpegOfDib(NaturalDib(160, 120)))).data());
  Put(dib, "both.kim",
      combined::File(combined::PadTo1024(Bytes(picture.Build())), riff::CameraWave()).data());
  Put(dib, "units.bin", units);
  Put(dib, "rgb.bin", RgbOfDib(NaturalDib(160, 120)));
  Put(dib, "thumb.jpg", JpegOfDib(NaturalDib(160, 120)));

  // Pictures the writers make files of, and the frame changes take.
  fs::path write = root / "write";
  Put(write, "vga.dib", NaturalDib(640, 480));
  Put(write, "qvga.dib", NaturalDib(320, 240));
  Put(write, "small.dib", NaturalDib(64, 48));
  Put(write, "palette.dib",
      DibOfBits(96, 72, 8, 0, {0x000000, 0x3080C0, 0xFFFFFF, 0xC04020}, {},
                [](uint32_t x, uint32_t y) { return (x / 8 + y / 6) % 4; }));
  Put(write, "q7p.dib", NaturalDib(768, 576));
  Put(write, "kmeta.jpg", kmeta_jpeg);

  // Camera files of the older format types for the conversions, with
  // CompressedBitsPerPixel 2/1 (the middle class), and a file a conversion
  // replaces.
  fs::path convert = root / "convert";
  CameraJpeg format3 = CameraJpeg::Format3();
  format3.stream = JpegOfDib(NaturalDib(640, 480));
  format3.extra = [](TiffBuilder& t) { t.Exif().Rational(37122, 2, 1); };
  Put(convert, "F3.JPG", format3.Build());
  CameraJpeg format4 = CameraJpeg::Format4();
  format4.width = 640;
  format4.height = 480;
  format4.user_comment = true;
  format4.stream = JpegOfDib(NaturalDib(640, 480));
  Put(convert, "F4.JPG", format4.Build());
  CameraTiff tiff4;
  tiff4.width = 64;
  tiff4.height = 48;
  tiff4.samples = YccUnitsOfDib(NaturalDib(64, 48));
  Put(convert, "T4.TIF", tiff4.Build());
  Put(convert, "OLD.JPG", {'o', 'l', 'd'});
}

}  // namespace
}  // namespace molva::test

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: molva_call_fixtures <folder>\n");
    return 2;
  }
  try {
    molva::test::WriteAll(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "molva_call_fixtures: %s\n", e.what());
    return 1;
  }
  return 0;
}
