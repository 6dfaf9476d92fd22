// Hostile files: structures that loop, offsets and counts near 0xFFFFFFFF,
// sizes past the end, nestings that never end. Every row goes through
// every parsing export, memory and file form: each must answer with a
// result code, leave its outputs zero on failure, leave the caller's block
// and file as they were, and leave nothing allocated (the sanitized build
// adds: no read or write outside a block). One export per row also pins
// the result, so that a refusal cannot silently turn into a success or
// the other way round.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/export_calls.h"
#include "support/fuzz_checks.h"
#include "support/jpeg_builder.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/media_builders.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace molva {
namespace {

using test::Bytes;
using test::CallArgs;
using test::Ifd;
using test::Join;
using test::JpegBuilder;
using test::kBig;
using test::kLittle;
using test::KMetaSegment;
using test::TiffBuilder;
namespace riff = test::riff;
namespace qt = test::qt;
namespace combined = test::combined;

// A camera JPEG stream around the given Exif TIFF data.
std::vector<uint8_t> JpegWith(const std::vector<uint8_t>& tiff) { return test::KMetaJpeg(Bytes(), tiff); }

// A JPEG whose head holds the given segment bytes between SOI and the
// tables.
std::vector<uint8_t> JpegAround(const std::vector<uint8_t>& segments) {
  // The given bytes go in raw, unframed, so a caller passes whole segments with their markers and
  // may string several together, as the KMETA chunk rows do. They stand directly behind SOI,
  // before the tables: a parser that walks the head in order meets them first and can reach the 16
  // x 16 grey picture behind them only by their stated lengths.
  return JpegBuilder()
      .Soi()
      .Raw(segments)
      .StandardDqt()
      .Sof0(16, 16)
      .StandardDht()
      .Sos()
      .GrayScan(16, 16)
      .Eoi()
      .Build();
}

// The camera's Exif data with IFD0, Exif, GPS and IFD1 (and a thumbnail)
// in the given byte order, plus what `more` adds.
std::vector<uint8_t> ExifTiff(ByteOrder order, void (*more)(TiffBuilder&)) {
  // Starts from the fixture's defaults and changes only the byte order and the hook for more
  // entries, so a row differs from an ordinary camera file just in what its callback does.
  test::CameraJpeg camera;
  camera.order = order;
  // Captures `more` by value, because the hook is called later, from inside camera.Tiff(). The GPS
  // altitude entries (tags 5 and 6, 100/1) go in first and the row's own entries last, so a
  // callback finds the other directories already begun. `more` is a plain function pointer, hence
  // the row lambdas cannot capture anything.
  camera.extra = [more](TiffBuilder& t) {
    t.Gps().Byte(5, 0).Rational(6, 100, 1);
    if (more != nullptr) more(t);
  };
  // Only the TIFF data, without the JPEG around it: JpegWith wraps it for the rows that damage the
  // Exif data, while the rows that damage a later segment pass it to App1 themselves.
  return camera.Tiff();
}

// A whole TIFF file of one 16 x 16 grey strip plus what `more` adds (it may
// replace the strip entries).
std::vector<uint8_t> TiffFile(void (*more)(TiffBuilder&)) {
  // Little-endian, unlike many of the camera rows, so a row written here must be read in that byte
  // order when its bytes are looked at.
  TiffBuilder t(kLittle);
  // Width 16, height 16, 8 bits, no compression, one sample per pixel and 16 rows per strip: a
  // single strip of 16 * 16 * 1 = 256 bytes. The strip entries themselves (273 and 279) are not
  // written here, see the branch below.
  t.Ifd0().Long(256, 16).Long(257, 16).Short(258, 8).Short(259, 1).Short(262, 1).Short(277, 1).Long(278, 16);
  if (more != nullptr) {
    // With a callback no strip is added for it: it must call Strips itself or write tags 273 and
    // 279 raw. A callback that does neither yields a file without strip entries, which tests
    // something else than its row name says.
    more(t);
  } else {
    // 256 bytes match the geometry above, so without a callback the file is consistent.
    t.Strips({std::vector<uint8_t>(256, 0x80)});
  }
  return t.Build();
}

// The KMETA first segment with one entry, its bytes as given.
Bytes KMetaWith(void (*edit)(KMetaSegment&)) {
  // The segment starts bare, and the callback decides how it begins: with Directory for the first
  // segment, or with Header(1) and a chunk length for a follow-up chunk built through the same
  // helper.
  KMetaSegment s;
  edit(s);
  return s.Build();
}

// One hostile file with the answer one memory export must give for it. The sweeping tests use only
// the name and the bytes; the last two fields matter to PinnedResults alone, which finds the
// export by comparing names as text, so a misspelt one shows up only when that test runs.
struct Row {
  const char* name;
  // The complete file image. The size handed to the exports is taken from this vector, so lies
  // about sizes must stand inside the bytes.
  std::vector<uint8_t> bytes;
  const char* pinned;  // a memory form whose result the row pins
  // Compared for equality, so a warning such as XIF_WARN_JPEG is not interchangeable with XIF_OK.
  // The code holds for the pinned export with default CallArgs; another export may answer the same
  // bytes differently.
  ResultCode expected;
};

// Builds the whole table anew on each call. A new row is at once run through every export, every
// head-only check and the prefix sweep, so its size in bytes adds to the running time several
// times over.
std::vector<Row> Rows() {
  // Undamaged Exif data for the rows whose fault lies in a later segment: the parser gets past
  // APP1, and the pinned result can be put down to the segment behind it.
  const std::vector<uint8_t> camera_tiff = ExifTiff(kBig, nullptr);
  // Used by the row with the overstated sound size: the picture size in that header is the true
  // size of this file, which leaves the sound size of 0x10000 as the one false number.
  const std::vector<uint8_t> camera_jpeg = test::CameraJpeg().Build();
  // RawEntry takes tag, type, count and the value-or-offset field, written as given. Offsets count
  // from the TIFF header, so 8 names IFD0. The wrapping rows use sums that fold in 32 bits:
  // 0xFFFFFF00 + 0x200 gives 0x100, and 0xFFFFFC00 + 0x800 gives 0x400. A check of the form offset
  // + length <= size would accept both; comparing the length with what remains behind the offset
  // does not.
  std::vector<Row> rows = {
      // IFD chains and pointers.
      {"IFD0 next offset loops to IFD0", JpegWith(ExifTiff(kBig, [](TiffBuilder& t) { t.Ifd0().NextIfd(8); })),
       "GetXIFMemInfo", XIF_OK},
      {"IFD1 next offset loops to IFD0",
       JpegWith(ExifTiff(kLittle, [](TiffBuilder& t) { t.Ifd1().NextIfd(8); })), "GetXIFMemInfo", XIF_OK},
      {"Exif pointer names IFD0",
       JpegWith(ExifTiff(kBig, [](TiffBuilder& t) { t.Ifd0().RawEntry(34665, 4, 1, 8); })), "GetXIFMemInfo",
       XIF_OK},
      {"GPS pointer names IFD0", JpegWith(ExifTiff(kBig, [](TiffBuilder& t) { t.Ifd0().RawEntry(34853, 4, 1, 8); })),
       "GetXIFMemInfo", XIF_OK},
      {"Exif pointer near 0xFFFFFFFF",
       JpegWith(ExifTiff(kBig, [](TiffBuilder& t) { t.Ifd0().RawEntry(34665, 4, 1, 0xFFFFFFF0u); })),
       "CheckXIFMemEx", XIF_WARN_JPEG},
      {"interoperability pointer names the Exif IFD",
       JpegWith(ExifTiff(kLittle,
                         [](TiffBuilder& t) { t.Exif().RawEntry(40965, 4, 1, t.IfdOffset(Ifd::kExif)); })),
       "GetXIFMemInfo", XIF_OK},
      {"IFD0 entry count 0xFFFF", JpegWith(ExifTiff(kBig, [](TiffBuilder& t) { t.Ifd0().EntryCount(0xFFFF); })),
       "GetXIFMemInfo", XIF_OK},
      {"Exif IFD entry count beyond the segment",
       JpegWith(ExifTiff(kLittle, [](TiffBuilder& t) { t.Exif().EntryCount(5000); })), "GetXIFMemInfoEx", XIF_OK},
      // Values at offsets near and past the end.
      {"RATIONAL at 0xFFFFFFFC", JpegWith(ExifTiff(kBig, [](TiffBuilder& t) { t.Ifd0().RawEntry(282, 5, 1, 0xFFFFFFFCu); })),
       "GetXIFMemInfo", XIF_OK},
      {"RATIONAL past the end",
       JpegWith(ExifTiff(kLittle, [](TiffBuilder& t) { t.Exif().RawEntry(33434, 5, 1, 0x00100000u); })),
       "GetXIFMemInfoEx", XIF_OK},
      {"GPS RATIONALs straddling the end",
       JpegWith(ExifTiff(kBig, [](TiffBuilder& t) { t.Gps().RawEntry(2, 5, 3, t.Size() - 8); })), "GetXIFMemInfo",
       XIF_OK},
      {"ASCII of count and offset 0xFFFFFFFF",
       JpegWith(ExifTiff(kBig, [](TiffBuilder& t) { t.Ifd0().RawEntry(305, 2, 0xFFFFFFFFu, 0xFFFFFFFFu); })),
       "GetXIFMemInfo", XIF_OK},
      {"MakerNote of count 0xFFFFFFFF",
       JpegWith(ExifTiff(kLittle, [](TiffBuilder& t) { t.Exif().RawEntry(37500, 7, 0xFFFFFFFFu, 8); })),
       "CheckXIFMemEx", XIF_OK},
      {"UserComment of count 0xFFFFFFF8 at 16",
       JpegWith(ExifTiff(kBig, [](TiffBuilder& t) { t.Exif().RawEntry(37510, 7, 0xFFFFFFF8u, 16); })),
       "GetXIFMemInfo", XIF_OK},
      {"ISOSpeedRatings of count 0xFFFFFFFF",
       JpegWith(ExifTiff(kBig, [](TiffBuilder& t) { t.Exif().RawEntry(34855, 3, 0xFFFFFFFFu, 0xFFFFFF00u); })),
       "GetXIFMemInfoEx", XIF_OK},
      {"StripOffsets of count 0xFFFFFFFF in IFD1",
       JpegWith(ExifTiff(kBig, [](TiffBuilder& t) { t.Ifd1().RawEntry(273, 4, 0xFFFFFFFFu, 8).RawEntry(279, 4, 0xFFFFFFFFu, 12); })),
       "GetXIFMemInfo", XIF_OK},
      {"thumbnail offset past the end",
       JpegWith(ExifTiff(kBig, [](TiffBuilder& t) { t.Ifd1().RawEntry(513, 4, 1, 0x7FFFFFFFu).RawEntry(514, 4, 1, 100); })),
       "CheckXIFMemEx", XIF_WARN_JPEG},
      {"thumbnail length past the end",
       JpegWith(ExifTiff(kLittle, [](TiffBuilder& t) { t.Ifd1().RawEntry(513, 4, 1, 8).RawEntry(514, 4, 1, 0xFFFFFFF0u); })),
       "CheckXIFMemEx", XIF_WARN_JPEG},
      {"thumbnail offset plus length wraps",
       JpegWith(ExifTiff(kBig, [](TiffBuilder& t) { t.Ifd1().RawEntry(513, 4, 1, 0xFFFFFF00u).RawEntry(514, 4, 1, 0x200); })),
       "CheckXIFMemEx", XIF_WARN_JPEG},
      // JPEG segment lengths.
      {"APP1 length 0", JpegAround(Bytes(JpegBuilder().SegmentWithLength(0xFFE1, 0, {}).Build())), "GetXIFMemInfo",
       XIF_ERR_FORMAT},
      {"APP1 length 1", JpegAround(Bytes(JpegBuilder().SegmentWithLength(0xFFE1, 1, {}).Build())), "GetXIFMemInfo",
       XIF_ERR_FORMAT},
      {"APP1 length past the end", JpegBuilder().Soi().SegmentWithLength(0xFFE1, 0xFFFF, {'E', 'x', 'i', 'f', 0, 0}).Build(),
       "GetXIFMemInfo", XIF_ERR_FORMAT},
      {"DQT length 0", JpegBuilder().Soi().App1(camera_tiff).SegmentWithLength(0xFFDB, 0, {}).Sos().Build(),
       "CheckXIFMemEx", XIF_ERR_FORMAT},
      {"DQT length 1 before the end", JpegBuilder().Soi().App1(camera_tiff).SegmentWithLength(0xFFDB, 1, {0}).Build(),
       "CheckXIFMemEx", XIF_ERR_FORMAT},
      {"SOF0 length past the end", JpegBuilder().Soi().App1(camera_tiff).SegmentWithLength(0xFFC0, 0xFFFF, {8, 0, 16}).Build(),
       "CheckXIFMemEx", XIF_ERR_FORMAT},
      {"SOS length 0 and nothing behind", JpegBuilder().Soi().App1(camera_tiff).StandardDqt().SegmentWithLength(0xFFDA, 0, {}).Build(),
       "CheckXIFMemEx", XIF_ERR_FORMAT},
      {"APP1 \"Exif\" and nothing behind", JpegAround(Bytes(JpegBuilder().App(1, {'E', 'x', 'i', 'f'}).Build())),
       "GetXIFMemInfo", XIF_ERR_FORMAT},
      {"APP1 \"Exif\" and two zero bytes", JpegAround(Bytes(JpegBuilder().App(1, {'E', 'x', 'i', 'f', 0, 0}).Build())),
       "GetXIFMemInfo", XIF_ERR_FORMAT},
      {"APP1 TIFF header without IFD0 offset",
       JpegAround(Bytes(JpegBuilder().App(1, {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42}).Build())), "GetXIFMemInfo",
       XIF_ERR_FORMAT},
      {"only SOI and a marker", {0xFF, 0xD8, 0xFF, 0xE1}, "GetXIFMemInfo", XIF_ERR_FORMAT},
      // MPF.
      {"MPEntry offset past the segment",
       JpegAround(Bytes(JpegBuilder()
                        .App1(camera_tiff)
                        .Mpf(TiffBuilder(kBig).Ifd0().Long(45057, 2).RawEntry(45058, 7, 32, 0xFFFFFFF0u).Build())
                        .Build())),
       "CheckXIFMemEx", XIF_OK},
      {"MPEntry straddling the segment end",
       JpegAround(Bytes(JpegBuilder()
                        .App1(camera_tiff)
                        .Mpf(TiffBuilder(kLittle).Ifd0().Long(45057, 2).RawEntry(45058, 7, 32, 26).Build())
                        .Build())),
       "CheckXIFMemEx", XIF_OK},
      {"MPF first IFD offset 0xFFFFFFFF",
       JpegAround(Bytes(JpegBuilder().App1(camera_tiff).Mpf(TiffBuilder(kBig).Ifd0Offset(0xFFFFFFFFu).Build()).Build())),
       "CheckXIFMemEx", XIF_ERR_FORMAT},
      {"MPF entry count beyond the segment",
       JpegAround(Bytes(JpegBuilder().App1(camera_tiff).Mpf(TiffBuilder(kBig).Ifd0().Long(45057, 2).EntryCount(0xFFFF).Build()).Build())),
       "CheckXIFMemEx", XIF_OK},
      // KMETA.
      {"KMETA entry longer than the segment",
       JpegAround(Bytes(JpegBuilder()
                        .App1(camera_tiff)
                        .Raw(KMetaWith([](KMetaSegment& s) { s.Directory(1).EntryWithLength(2, 0xFFFF, Bytes().Str("x")).End(); }))
                        .Build())),
       "CheckXIFMemEx", XIF_ERR_FORMAT},
      {"KMETA data offset past the segment",
       JpegAround(Bytes(JpegBuilder()
                        .App1(camera_tiff)
                        .Raw(KMetaWith([](KMetaSegment& s) { s.Directory(0).End(); }).PatchU16BE(18, 0xFFFF))  // data offset
                        .Build())),
       "CheckXIFMemEx", XIF_ERR_FORMAT},
      {"KMETA chunk length 0xFFFFFFFF",
       JpegAround(Bytes(JpegBuilder()
                        .App1(camera_tiff)
                        .Raw(KMetaWith([](KMetaSegment& s) { s.Directory(1).Relations({{1, 1}}).End(); }))
                        .Raw(KMetaWith([](KMetaSegment& s) { s.Header(1).ChunkLength(0xFFFFFFFFu).Raw(Bytes().Str("ab")); }))
                        .Build())),
       "CheckXIFMemEx", XIF_OK},
      {"KMETA segment length past the image",
       JpegBuilder().Soi().App1(camera_tiff).SegmentWithLength(0xFFE5, 0xFFFF, {'K', 'M', 'E', 'T', 'A', 0, 'M', 'M'}).Build(),
       "CheckXIFMemEx", XIF_ERR_FORMAT},
      {"KMETA identifier and nothing behind", JpegAround(Bytes(JpegBuilder().App(5, {'K', 'M', 'E', 'T', 'A', 0}).Build())),
       "CheckXIFMemEx", XIF_ERR_FORMAT},
      // TIFF files.
      {"TIFF IFD0 next offset loops to IFD0", TiffFile([](TiffBuilder& t) {
         // A proper strip comes first, because TiffFile adds none when it has a callback; the
         // picture data is then in order and only the chain is odd.
         t.Strips({std::vector<uint8_t>(256, 0x80)});
         // IFD0 itself starts at 8, right behind the eight-byte header, so the chain leads back to
         // its own start and a walk that merely waits for a zero offset would never end.
         t.NextIfd(8);
       }),
       "GetXIFMemInfo", XIF_WARN_TIFF},
      {"TIFF IFD0 offset 0xFFFFFFFF", TiffBuilder(kBig).Ifd0Offset(0xFFFFFFFFu).Ifd0().Short(256, 1).Build(),
       "GetXIFMemInfo", XIF_ERR_FORMAT},
      {"TIFF IFD0 entry count 0xFFFF", TiffFile([](TiffBuilder& t) {
         // The real strip keeps the picture entries valid, so that the count alone is out of
         // place.
         t.Strips({std::vector<uint8_t>(256, 0x80)});
         // 65535 entries of 12 bytes would take 786420 bytes, far more than the file holds: a
         // reader has to stop at the end of the data, not at the stated count.
         t.EntryCount(0xFFFF);
       }),
       "GetXIFMemInfo", XIF_WARN_TIFF},
      {"TIFF strip offset 0xFFFFFFFF", TiffFile([](TiffBuilder& t) { t.RawEntry(273, 4, 1, 0xFFFFFFFFu).RawEntry(279, 4, 1, 2); }),
       "GetXIFMemInfo", XIF_WARN_TIFF},
      {"TIFF strip offset plus count wraps",
       TiffFile([](TiffBuilder& t) { t.RawEntry(273, 4, 1, 0xFFFFFF00u).RawEntry(279, 4, 1, 0x200); }), "GetXIFMemInfo",
       XIF_WARN_TIFF},
      {"TIFF 500 strips at an offset past the end",
       TiffFile([](TiffBuilder& t) { t.RawEntry(273, 4, 500, 0x00FFFFF0u).RawEntry(279, 4, 500, 0x00FFFFF0u); }),
       "GetXIFMemInfo", XIF_WARN_TIFF},
      {"TIFF free area near 0xFFFFFFFF", TiffFile([](TiffBuilder& t) {
         // As in the other rows with a callback, the strip has to be supplied here.
         t.Strips({std::vector<uint8_t>(256, 0x80)});
         // Tags 288 and 289 state offset and length of a free area. 0xFFFFFFF0 + 0x20 wraps to
         // 0x10 in 32 bits, so an end computed that way would seem to lie inside the file.
         t.Long(288, 0xFFFFFFF0u).Long(289, 0x20);
       }),
       "GetXIFMemInfo", XIF_WARN_TIFF},
      {"TIFF free area of length 0xFFFFFFFF", TiffFile([](TiffBuilder& t) {
         // The strip is intact here too; just the free area stated next is false.
         t.Strips({std::vector<uint8_t>(256, 0x80)});
         // This time the start is inside the file and the length is the extreme: 8 + 0xFFFFFFFF
         // wraps to 7, an end before the start. The rewrite test further down uses the same pair
         // of values.
         t.Long(288, 8).Long(289, 0xFFFFFFFFu);
       }),
       "GetXIFMemInfo", XIF_WARN_TIFF},
      {"TIFF byte order IM", TiffBuilder(kBig).ByteOrderWord(0x494D).Ifd0().Short(256, 1).Build(), "CheckXIFMemEx",
       XIF_ERR_FORMAT},
      // RIFF WAVE.
      {"WAVE chunk size past the file",
       riff::File("WAVE", Join({riff::WaveFmt(riff::kMuLaw8k), riff::ChunkSized("LIST", 0x1000, Bytes().Str("INFO"))})).data(),
       "GetXIFWavMemInfo", XIF_ERR_FORMAT},
      {"WAVE chunk size 0xFFFFFFFF", riff::File("WAVE", Join({riff::ChunkSized("fmt ", 0xFFFFFFFFu, riff::WaveFmt(riff::kMuLaw8k))})).data(),
       "GetXIFWavMemInfo", XIF_ERR_FORMAT},
      {"WAVE chunk size 0xFFFFFFFE behind fmt",
       riff::File("WAVE", Join({riff::WaveFmt(riff::kMuLaw8k), riff::ChunkSized("JUNK", 0xFFFFFFFEu, Bytes().Zeros(8)), riff::WaveData(8)})).data(),
       "GetXIFWavMemInfo", XIF_ERR_FORMAT},
      {"WAVE RIFF size 0xFFFFFFFF", Bytes().Str("RIFF").U32LE(0xFFFFFFFFu).Str("WAVE").Append(riff::WaveFmt(riff::kMuLaw8k)).data(),
       "GetXIFWavMemInfo", XIF_ERR_FORMAT},
      {"WAVE LIST without a type", riff::File("WAVE", Join({riff::WaveFmt(riff::kMuLaw8k), riff::ChunkSized("LIST", 2, Bytes().Str("IN"))})).data(),
       "GetXIFWavMemInfo", XIF_ERR_FORMAT},
      {"WAVE LIST nested 64 deep", [] {
         // Built in a lambda called on the spot, since the nesting needs a loop inside the
         // initializer list. The innermost content is an ordinary title item.
         Bytes inner = riff::TextItems({{"INAM", "x"}});
         // Each pass wraps the previous list in another one, adding a 12-byte LIST header: 64
         // levels cost only 768 bytes, so a tiny file can drive a reader that recurses per level
         // deep into its stack.
         for (int i = 0; i < 64; ++i) inner = riff::List("INFO", inner);
         return riff::File("WAVE", Join({riff::WaveFmt(riff::kMuLaw8k), inner, riff::WaveData(4)})).data();
       }(),
       "GetXIFWavMemInfo", XIF_ERR_FORMAT},
      {"WAVE item size 0xFFFFFFFF in INFO",
       riff::File("WAVE", Join({riff::WaveFmt(riff::kMuLaw8k), riff::List("INFO", riff::ChunkSized("INAM", 0xFFFFFFFFu, Bytes().Str("title")))})).data(),
       "GetXIFWavMemInfo", XIF_ERR_FORMAT},
      // RIFF AVI.
      {"AVI hdrl size 0xFFFFFFFF",
       riff::File("AVI ", Join({riff::ChunkSized("LIST", 0xFFFFFFFFu, Bytes().Str("hdrl").Append(riff::AviMainHeader(16, 16, 1)))})).data(),
       "GetAVIMemInfo", XIF_ERR_FORMAT},
      {"AVI stream lists nested 64 deep", [] {
         // The same scheme for AVI: the one stream header sits at the bottom, below 64 stream
         // lists.
         Bytes inner = riff::AviStreamHeader("vids", "MJPG", 15);
         // Every level claims to be a stream list, so a reader that descends into each one it
         // meets follows the nesting all the way unless it limits the depth.
         for (int i = 0; i < 64; ++i) inner = riff::AviStreamList(inner);
         return riff::File("AVI ", Join({riff::List("hdrl", Join({riff::AviMainHeader(16, 16, 1), inner}))})).data();
       }(),
       "GetAVIMemInfo", XIF_ERR_FORMAT},
      {"AVI avih of 4 bytes",
       riff::File("AVI ", Join({riff::List("hdrl", riff::ChunkSized("avih", 4, Bytes().Zeros(4)))})).data(), "GetAVIMemInfo",
       XIF_ERR_FORMAT},
      {"AVI movi size past the file",
       riff::File("AVI ", Join({riff::List("hdrl", riff::AviMainHeader(16, 16, 1)), riff::ChunkSized("LIST", 0x7FFFFFF0u, Bytes().Str("movi"))})).data(),
       "GetAVIMemInfo", XIF_ERR_FORMAT},
      {"AVI thum item size 0xFFFFFFFF",
       riff::File("AVI ", Join({riff::List("hdrl", riff::AviMainHeader(16, 16, 1)),
                                riff::Chunk("JUNK", riff::ChunkSized("thum", 0xFFFFFFFFu, Bytes().U8(1).U16BE(0xFFD8)))})).data(),
       "GetAVIMemInfo", XIF_ERR_FORMAT},
      {"AVI idx1 size 0xFFFFFFFF",
       riff::File("AVI ", Join({riff::List("hdrl", riff::AviMainHeader(16, 16, 1)), riff::ChunkSized("idx1", 0xFFFFFFFFu, Bytes().Zeros(16))})).data(),
       "GetAVIMemInfo", XIF_ERR_FORMAT},
      // QuickTime.
      {"QuickTime atom size 0", Join({qt::Ftyp(), qt::AtomSized("mdat", 0), qt::Mdat(8)}).data(), "GetXIFMemInfo",
       XIF_ERR_FORMAT},
      {"QuickTime atom size 1", Join({qt::Ftyp(), qt::AtomSized("mdat", 1, Bytes().U32BE(0).U32BE(64))}).data(),
       "GetXIFMemInfo", XIF_ERR_FORMAT},
      {"QuickTime atom size 7", Join({qt::Ftyp(), qt::AtomSized("moov", 7)}).data(), "GetXIFMemInfo", XIF_ERR_FORMAT},
      {"QuickTime moov size 0xFFFFFFFF", Join({qt::Ftyp(), qt::AtomSized("moov", 0xFFFFFFFFu, qt::Mvhd())}).data(),
       "GetXIFMemInfo", XIF_ERR_FORMAT},
      {"QuickTime child of size 0 in moov", Join({qt::Ftyp(), qt::Moov(Join({qt::Mvhd(), qt::AtomSized("trak", 0)}))}).data(),
       "GetXIFMemInfo", XIF_ERR_FORMAT},
      {"QuickTime child of size 4 in moov", Join({qt::Ftyp(), qt::Moov(Join({qt::AtomSized("trak", 4), qt::Mvhd()}))}).data(),
       "GetXIFMemInfo", XIF_ERR_FORMAT},
      {"QuickTime KEST reaching past moov",
       Join({qt::Ftyp(), qt::Moov(Join({qt::Mvhd(), qt::Trak(), qt::Trak(),
                                         qt::Udta(qt::AtomSized("KEST", 0x10000, Bytes(JpegBuilder().App1(camera_tiff).Build())))}))}).data(),
       "GetXIFMemInfo", XIF_ERR_FORMAT},
      // Combined picture-and-sound files.
      {"combined image size past the file", combined::Header(0x10000, 0).Append(test::MinimalJpeg()).data(),
       "GetXIFMemInfo", XIF_ERR_FORMAT},
      {"combined sound size past the file",
       combined::Header(static_cast<uint32_t>(camera_jpeg.size()), 0x10000).Append(camera_jpeg).data(),
       "CheckXIFMemEx", XIF_ERR_FORMAT},
      {"combined sizes that wrap", combined::Header(0xFFFFFC00u, 0x800).Append(test::MinimalJpeg()).data(),
       "GetXIFMemInfo", XIF_ERR_FORMAT},
      {"combined image size 0", combined::Header(0, 0).Append(test::MinimalJpeg()).data(), "GetXIFMemInfo",
       XIF_ERR_FORMAT},
      {"combined header only", combined::Header(0, 0).data(), "CheckXIFMemEx", XIF_ERR_FORMAT},
      // "II" with another magic number: no TIFF to the truncation check and
      // the container test, one to the file information, which the
      // head-only loader must load as such.
      {"TIFF byte order with magic 0x012A", Bytes(test::CameraTiff().Build()).PatchU16LE(2, 0x012A).data(), "GetXIFMemInfo",
       XIF_OK},
  };
  return rows;
}

// Every row meets every export, also those meant for another kind of file: a WAVE row goes through
// the picture queries and a TIFF row through the AVI ones. The result code is not pinned here,
// since it differs from export to export; the check functions return a fault text, and "" means
// that none was found.
TEST(HostileInput, EveryExportAnswersAndLeavesNothingBehind) {
  for (const Row& row : Rows()) {
    // Names the row in each failure below, because the fault text by itself does not say which
    // file caused it.
    SCOPED_TRACE(row.name);
    for (const test::MemExport& e : test::MemExports()) {
      // EXPECT, not ASSERT: one bad pair of row and export does not hide the remaining ones.
      EXPECT_EQ(test::CheckMemCall(e, row.bytes, CallArgs()), "");
    }
    for (const test::FileExport& e : test::FileExports()) {
      // The file forms get the same bytes, so an export pair that disagrees about them shows up as
      // a fault in one of the two loops.
      EXPECT_EQ(test::CheckFileCall(e, row.bytes, CallArgs()), "");
    }
  }
}

// Complements the sweep above, which would accept a refusal turning into a success as long as the
// outputs and the block stay in order.
TEST(HostileInput, PinnedResults) {
  for (const Row& row : Rows()) {
    // Stays null when no memory export carries the row's name.
    const test::MemExport* pinned = nullptr;
    for (const test::MemExport& e : test::MemExports()) {
      // Compares the text, as both sides are plain character pointers. The address is used after
      // this loop has ended, so MemExports() has to hand out a lasting list and not a temporary
      // one.
      if (std::strcmp(e.name, row.pinned) == 0) pinned = &e;
    }
    // ASSERT ends the test here, leaving the later rows unchecked, because the call below would go
    // through a null pointer.
    ASSERT_NE(pinned, nullptr) << row.pinned;
    // A fresh block for each row. Block and size are passed by address, as an editing export may
    // replace both.
    MemBlock block = test::MakeBlock(row.bytes);
    uint32_t size = static_cast<uint32_t>(row.bytes.size());
    const test::CallOutcome o = pinned->call(&block, &size, CallArgs());
    EXPECT_EQ(o.result, row.expected) << row.name << " (" << row.pinned << ")";
    // Frees whatever block the variable names now, which after an edit need not be the one made
    // above.
    platform::MemFree(block);
  }
}

// Every prefix of every row, through every memory form: cut structures
// must not read past the cut either, and the head-only loader must load
// what the queries read of them.
TEST(HostileInput, EveryPrefixOfEveryRow) {
  // The full file is left to the tests above; the sweep begins with the empty file at n = 0.
  for (const Row& row : Rows()) {
    // The step grows with the length to keep large rows affordable: below 64 bytes every length is
    // tried, at 64 the step is 1 + 1 = 2, at 640 it is 1 + 10 = 11. Headers, where most structure
    // starts, are thus cut at each byte, and later parts about every sixty-fourth of the length.
    for (size_t n = 0; n < row.bytes.size(); n += 1 + n / 64) {
      // A copy of its own, so the bytes behind the cut are not in the same buffer, where a read
      // past the end could find them and go unnoticed.
      const std::vector<uint8_t> prefix(row.bytes.begin(), row.bytes.begin() + static_cast<ptrdiff_t>(n));
      for (const test::MemExport& e : test::MemExports()) {
        // The cut length is part of the message: together with the row name it is enough to
        // rebuild the failing input.
        EXPECT_EQ(test::CheckMemCall(e, prefix, CallArgs()), "") << row.name << ", " << n << " bytes";
        // Run on the same prefix, since a cut can fall between what the head-only loader fetches
        // and what a query then asks for.
        EXPECT_EQ(test::CheckHeadOnlyRead(e, prefix, CallArgs()), "") << row.name << ", " << n << " bytes";
      }
    }
  }
}

// The head-only loader over every row: the queries it serves read the
// same from its image as from the whole file, memory and file forms.
TEST(HostileInput, HeadOnlyReadsAnswerAsTheWholeFile) {
  // Uses whole rows only; the cut ones have had their memory-form check in the prefix sweep.
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    for (const test::MemExport& e : test::MemExports()) {
      EXPECT_EQ(test::CheckHeadOnlyRead(e, row.bytes, CallArgs()), "");
    }
    // A list of its own beside FileExports(), which the first test goes through, but held to the
    // same CheckFileCall.
    for (const test::FileExport& e : test::HeadOnlyFileExports()) {
      EXPECT_EQ(test::CheckFileCall(e, row.bytes, CallArgs()), "");
    }
  }
}

// A TIFF whose IFD0 states a free area of 4 GB: a rewrite (as every TIFF
// edit does) reserves only the part that lies inside the file, instead of
// asking for gigabytes and writing them out.
TEST(HostileInput, RewriteReservesOnlyTheFreeAreaInsideTheFile) {
  // The free area begins at 8, inside the file, so there is a genuine part to reserve and the
  // rewrite cannot simply drop the entry as out of range.
  const std::vector<uint8_t> tiff = TiffFile([](TiffBuilder& t) {
    t.Strips({std::vector<uint8_t>(256, 0x80)});
    t.Long(288, 8).Long(289, 0xFFFFFFFFu);
  });
  std::vector<uint8_t> rewritten;
  // ASSERT, because the size of the output says nothing when the rewrite has failed.
  ASSERT_EQ(test::Rewrite(tiff, &rewritten), XIF_OK);
  // The part of the free area inside the file is shorter than the file itself, so content plus
  // reserve stay within twice the old size; the 1024 bytes leave room for directories laid out
  // anew.
  EXPECT_LE(rewritten.size(), 2 * tiff.size() + 1024);
}

// A camera AVI without its IDIT chunk, whose sound stream list states
// `sound_list_size` (0: its true size). The date setter inserts an IDIT
// chunk at the end of the header list; when the stream list's size reaches
// beyond that list, the walk ends before the inserted chunk, so the date
// could never be read back: the setter refuses the file instead of
// answering 0.
Bytes AviWithoutDate(uint32_t sound_list_size) {
  // 16-bit sound at 11025 per second: format type 8, the type that gets
  // an IDIT chunk inserted.
  const Bytes sound =
      Join({riff::AviStreamHeader("auds", "", 11025), riff::AviAudioFormat(riff::kPcm16At11k)});
  // The sound list comes last in the header list, so an overstated size reaches straight past the
  // end of that list. The header list keeps its true size in both cases. ChunkSized writes the
  // size it is told, which is why the "strl" type has to be put in front of the body by hand
  // there.
  const Bytes hdrl = riff::List(
      "hdrl", Join({riff::AviMainHeader(320, 240, 15),
                    riff::AviStreamList(Join(
                        {riff::AviStreamHeader("vids", "MJPG", 15), riff::AviVideoFormat(320, 240, "MJPG")})),
                    sound_list_size == 0
                        ? riff::AviStreamList(sound)
                        : riff::ChunkSized("LIST", sound_list_size, Bytes().Str("strl").Append(sound))}));
  // Frames and index follow as in an ordinary file, so the setter's refusal can be put down to the
  // stream list size.
  return riff::File("AVI ", Join({hdrl, riff::AviMovi(test::MinimalJpegStream(320, 240)), riff::AviIdx1(2)}));
}

// Runs the setter and then the getter on one block, once with a true sound list size and once with
// an overstated one.
TEST(HostileInput, AviDateIsRefusedWhereItCouldNotBeReadBack) {
  const DateTimeDesc date{2004, 3, 7, 9, 5, 2, 0};
  // 0 selects the true size; 0x40000000 is 1 GiB, far beyond a file of this kind yet small enough
  // that adding it to an offset here does not wrap.
  for (uint32_t sound_list_size : {0u, 0x40000000u}) {
    SCOPED_TRACE(sound_list_size);
    const std::vector<uint8_t> avi = AviWithoutDate(sound_list_size).data();
    MemBlock block = test::MakeBlock(avi);
    uint32_t size = static_cast<uint32_t>(avi.size());
    // May replace block and size, so the getter below is given the same two variables.
    const ResultCode put = PutXIFDateTimeMem(&block, &size, &date);
    DateTimeDesc read{};
    // Called after a refusal as well, to show that no date slipped into the file.
    const ResultCode get = GetXIFDateTimeMem(&block, &size, &read);
    if (sound_list_size == 0) {
      EXPECT_EQ(put, XIF_OK);
      // The inserted chunk accounts for all of the growth: 8 bytes of chunk header and 20 of data.
      EXPECT_EQ(size, avi.size() + 28);
      EXPECT_EQ(get, XIF_OK);
      EXPECT_EQ(read.Year, 2004);
      EXPECT_EQ(read.Second, 2);
    } else {
      EXPECT_EQ(put, XIF_ERR_FORMAT);
      // Reads the block at the size the setter left, so a changed size fails here just as changed
      // bytes do.
      EXPECT_EQ(test::BlockBytes(block, size), avi);
      // "No item" and not a format error: the getter still accepts the file and merely finds no
      // date, although the setter refuses it.
      EXPECT_EQ(get, XIF_ERR_NO_ITEM);
    }
    platform::MemFree(block);
  }
}

// The two table helpers read caller buffers of stated lengths: names
// lists without a terminator, names longer than the 40-byte output, indexes
// and relations beyond the table. Each buffer is allocated at exactly its
// stated length, so that the sanitized build reports any read past it.
TEST(HostileInput, KMetaTableHelpersStayInsideTheCallerBuffers) {
  // Names are split by zero bytes and counted from 1. Lists with a zero byte inside are built with
  // an explicit length, as std::string would otherwise stop at the first zero. A name of 40 bytes
  // fills the output completely, leaving no room for a terminator, so the returned length is what
  // marks its end.
  const struct {
    const char* name;
    std::string names;
    uint16_t index;
    ResultCode expected;
  } names_rows[] = {
      {"no zero byte at all", "ABCDEFGH", 1, XIF_ERR_PARAM},
      {"the last name unterminated", std::string("AB\0CD", 5), 2, XIF_ERR_PARAM},
      {"index beyond the names", std::string("AB\0", 3), 7, XIF_ERR_PARAM},
      {"a name of 40 bytes", std::string(40, 'x') + std::string(1, '\0'), 1, XIF_OK},
      {"a name of 41 bytes", std::string(41, 'x') + std::string(1, '\0'), 1, XIF_ERR_PARAM},
      {"an empty list", "", 1, XIF_ERR_PARAM},
      {"index 0", std::string("AB\0", 3), 0, XIF_OK},
  };
  for (const auto& row : names_rows) {
    SCOPED_TRACE(row.name);
    // The empty list alone gets one byte more than it states, so that it has a real address while
    // its length is 0.
    std::unique_ptr<char[]> names(new char[row.names.size() + (row.names.empty() ? 1 : 0)]);
    std::memcpy(names.get(), row.names.data(), row.names.size());
    // Length and index are passed by address, hence the copies: the rows are const.
    uint16_t names_length = static_cast<uint16_t>(row.names.size());
    uint16_t index = row.index;
    std::unique_ptr<char[]> name(new char[40]);
    std::memset(name.get(), 0xA5, 40);
    // 0xA5A5 is 42405, far above 40, so a call that leaves the length untouched fails the checks
    // below.
    uint16_t name_length = 0xA5A5;
    EXPECT_EQ(GetXIFKMetaStringInfo(names.get(), &names_length, &index, name.get(), &name_length),
              row.expected);
    // Holds for successes too: a larger length would send the caller past the end of its 40-byte
    // buffer.
    EXPECT_LE(name_length, 40);
    if (row.expected != XIF_OK) {
      EXPECT_EQ(name_length, 0);
    }
  }

  // An entry takes four bytes: a table of 8 bytes holds relations 1 and 2 and refuses 3, and one
  // of 2 bytes holds none. For 0xFFFF the byte offset of the entry no longer fits 16 bits, so a
  // check done in that width could come out inside the 80-byte table.
  const struct {
    const char* name;
    uint16_t length;
    uint16_t relation;
    ResultCode expected;
  } relation_rows[] = {
      {"relation inside", 8, 2, XIF_OK},
      {"relation beyond the table", 8, 3, XIF_ERR_PARAM},
      {"table shorter than one entry", 2, 1, XIF_ERR_PARAM},
      {"relation 0xFFFF", 80, 0xFFFF, XIF_ERR_PARAM},
  };
  for (const auto& row : relation_rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<uint8_t[]> relations(new uint8_t[row.length]);
    // Every byte is 1, so a count read from the table cannot be 0, and a zero after a failure was
    // put there by the call.
    std::memset(relations.get(), 1, row.length);
    uint16_t length = row.length;
    uint16_t relation = row.relation;
    // Starts non-zero for the same reason: an output the call never wrote would fail the check for
    // 0.
    uint16_t chunk_count = 0xA5A5;
    EXPECT_EQ(GetXIFKMetaRelationInfo(relations.get(), &length, &relation, &chunk_count), row.expected);
    if (row.expected != XIF_OK) {
      EXPECT_EQ(chunk_count, 0);
    }
  }
}

}  // namespace
}  // namespace molva
