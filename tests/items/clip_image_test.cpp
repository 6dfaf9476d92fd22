// Tests of the clip-image exports: storing, replacing and reading back a
// clip image in JPEG files (behind the multi-picture dependent image when
// there is one) and in QuickTime movies, the maker note's clip tags, and
// the answers for files that cannot hold or give one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "items/drop_maker_note.h"
#include "items/item_test_util.h"
#include "molva.h"
#include "support/jpeg_builder.h"
#include "support/kmeta_builder.h"
#include "support/media_builders.h"

namespace molva {
namespace {

using test::Bytes;
using test::CallerImage;
using test::CameraJpeg;
namespace inject = platform::inject;

std::vector<uint8_t> Clip(size_t size, uint8_t seed) {
  std::vector<uint8_t> clip(size);
  for (size_t i = 0; i < size; ++i) clip[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return clip;
}

std::vector<uint8_t> CameraFile() { return test::CameraJpegWithNote(CameraJpeg(), test::KestoNote()); }

// The segment inserted right behind the first segment after SOI (the Exif
// APP1 of the camera fixtures).
std::vector<uint8_t> InsertBehindApp1(std::vector<uint8_t> jpeg, const std::vector<uint8_t>& segment) {
  const size_t app1_end = 4 + test::Be16(jpeg, 4);
  jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(app1_end), segment.begin(), segment.end());
  return jpeg;
}

// A multi-picture file: an MPF APP2 whose first entry names entry
// `dependent_entry` as its dependent image, and a dependent image of
// `dependent` bytes behind EOI.
// `behind_mpf`: segments between the MPF APP2 and the rest of the head.
std::vector<uint8_t> MultiPictureFile(const std::vector<uint8_t>& dependent, uint16_t dependent_entry = 2,
                                      const std::vector<uint8_t>& behind_mpf = {}) {
  // clang-format off
  const Bytes entries = Bytes()
      .U32BE(0x20030000).U32BE(0).U32BE(0).U16BE(dependent_entry).U16BE(0)
      .U32BE(0x00010001).U32BE(static_cast<uint32_t>(dependent.size())).U32BE(0x1234).U16BE(0).U16BE(0);
  // clang-format on
  const std::vector<uint8_t> mpf = test::TiffBuilder(test::kBig)
                                       .Ifd0()
                                       .Undefined(45056, test::Text("0100"))
                                       .Long(45057, 2)
                                       .Undefined(45058, entries)
                                       .Build();
  std::vector<uint8_t> file =
      InsertBehindApp1(CameraFile(), test::JpegBuilder().Mpf(mpf).Raw(behind_mpf).Build());
  // The second entry locates the dependent image right behind EOI, counted
  // from the MP header.
  const size_t mp_header = test::FindBytes(file, test::Text(std::string("MPF\0", 4))) + 4;
  const size_t field = test::FindBytes(file, Bytes().U32BE(0x1234).data());
  const uint32_t behind_eoi = static_cast<uint32_t>(file.size() - mp_header);
  for (int i = 0; i < 4; ++i) file[field + i] = static_cast<uint8_t>(behind_eoi >> (24 - 8 * i));
  file.insert(file.end(), dependent.begin(), dependent.end());
  return file;
}

// The offset the MPF segment states for the dependent image, and where it
// lies, both from the MP header.
void ExpectMpfFindsTheDependentImage(const std::vector<uint8_t>& file,
                                     const std::vector<uint8_t>& dependent) {
  test::ScannedJpeg scanned(file);
  ASSERT_EQ(scanned.result(), XIF_OK);
  const size_t mp_header = test::FindBytes(file, test::Text(std::string("MPF\0", 4))) + 4;
  const std::vector<uint8_t> second(scanned.record().Mpf.MPEntry[1], scanned.record().Mpf.MPEntry[1] + 16);
  EXPECT_EQ(test::Be32(second, 8), test::FindBytes(file, dependent) - mp_header);
}

std::vector<uint8_t> DependentImage() { return Bytes().U16BE(0xFFD8).Fill(300, 0x44).U16BE(0xFFD9); }

ResultCode Store(CallerImage& image, const std::vector<uint8_t>& clip) {
  uint32_t length = static_cast<uint32_t>(clip.size());
  return PutXIFClipImageMem(image.block(), image.size(), &length, clip.data());
}

// The clip read back: the result, and the clip bytes when it succeeded.
ResultCode ReadClip(CallerImage& image, std::vector<uint8_t>* clip) {
  MemBlock out = 7;
  uint32_t length = 7;
  const ResultCode result = GetXIFClipImageMem(image.block(), image.size(), &out, &length);
  clip->clear();
  if (result == XIF_OK) {
    EXPECT_NE(out, 0u);
    EXPECT_EQ(platform::MemSize(out), image.stated());  // as large as the image
    *clip = test::BlockBytes(out, length);
    platform::MemFree(out);
  } else {
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(length, 0u);
  }
  return result;
}

using ClipImage = test::NoLeakTest;

TEST_F(ClipImage, StoredClipReadsBackAndTheMakerNoteNamesIt) {
  CallerImage image(CameraFile());
  const std::vector<uint8_t> clip = Clip(5000, 1);
  ASSERT_EQ(Store(image, clip), XIF_OK);
  const std::vector<uint8_t> bytes = image.Bytes();
  EXPECT_EQ(bytes.size() % 1024, 0u);

  std::vector<uint8_t> read;
  ASSERT_EQ(ReadClip(image, &read), XIF_OK);
  EXPECT_EQ(read, clip);

  MakerNoteFlags flags{};
  auto note = std::make_unique<MakerNoteRecord>();
  ASSERT_TRUE(test::ReadBackNote(bytes, &flags, note.get()));
  EXPECT_EQ(note->ClipImageLength, 5000u);
  // The offset counts from the TIFF header of the APP1 right behind SOI.
  EXPECT_EQ(test::Slice(bytes, 12 + note->ClipImageOffset, clip.size()), clip);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(note->SerialNumber), 16), test::kSerial);
  // The clip lies right behind EOI, and padding behind it.
  EXPECT_EQ(test::Be16(bytes, 12 + note->ClipImageOffset - 2), 0xFFD9);
}

TEST_F(ClipImage, ASecondClipReplacesTheFirst) {
  CallerImage image(CameraFile());
  const std::vector<uint8_t> first = test::AsBytes(test::Text("FIRST-CLIP-MARKER")).Append(Clip(4000, 1));
  ASSERT_EQ(Store(image, first), XIF_OK);
  const std::vector<uint8_t> second = Clip(3000, 99);
  ASSERT_EQ(Store(image, second), XIF_OK);
  std::vector<uint8_t> read;
  ASSERT_EQ(ReadClip(image, &read), XIF_OK);
  EXPECT_EQ(read, second);
  const std::vector<uint8_t> bytes = image.Bytes();
  EXPECT_EQ(test::FindBytes(bytes, test::Text("FIRST-CLIP-MARKER")), std::string::npos);
}

// Another edit rebuilds the head at another size (the Orientation tag is
// added): the clip stays findable.
TEST_F(ClipImage, TheClipSurvivesOtherEdits) {
  CallerImage image(test::CameraJpegWithNote(CameraJpeg::Format3(), test::KestoNote()));
  const std::vector<uint8_t> clip = Clip(400, 3);
  ASSERT_EQ(Store(image, clip), XIF_OK);
  const uint32_t before = test::Be16(image.Bytes(), 4);
  ASSERT_EQ(PutXIFRotationMem(image.block(), image.size(), 8), XIF_OK);
  EXPECT_NE(test::Be16(image.Bytes(), 4), before);
  std::vector<uint8_t> read;
  ASSERT_EQ(ReadClip(image, &read), XIF_OK);
  EXPECT_EQ(read, clip);
}

// A plain Exif edit carries the MPF segment; when a segment that the
// rebuild drops lay between it and the scan, the dependent image's offset
// is set anew, so that it is still found right behind the main image.
TEST_F(ClipImage, AnExifEditKeepsTheDependentImageFound) {
  const std::vector<uint8_t> dependent = DependentImage();
  // A DNL segment (FF DC) in the head: the rebuild drops it.
  const std::vector<uint8_t> dropped = Bytes().U16BE(0xFFDC).U16BE(4).U16BE(480).data();
  CallerImage image(MultiPictureFile(dependent, 2, dropped));
  const DateTimeDesc date{2004, 3, 7, 9, 5, 2, 0};
  ASSERT_EQ(PutXIFDateTimeMem(image.block(), image.size(), &date), XIF_OK);
  const std::vector<uint8_t> bytes = image.Bytes();
  EXPECT_EQ(test::FindBytes(bytes, dropped), std::string::npos);
  ExpectMpfFindsTheDependentImage(bytes, dependent);
}

TEST_F(ClipImage, InAMultiPictureFileTheClipFollowsTheDependentImage) {
  const std::vector<uint8_t> dependent = DependentImage();
  CallerImage image(MultiPictureFile(dependent));
  for (uint8_t seed : {1, 2}) {  // stored twice: the dependent image stays each time
    const std::vector<uint8_t> clip = Clip(5000, seed);
    ASSERT_EQ(Store(image, clip), XIF_OK);
    const std::vector<uint8_t> bytes = image.Bytes();
    const size_t at = test::FindBytes(bytes, dependent);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(test::Be16(bytes, at - 2), 0xFFD9);  // right behind the main image's EOI
    EXPECT_EQ(test::Slice(bytes, at + dependent.size(), clip.size()), clip);
    std::vector<uint8_t> read;
    ASSERT_EQ(ReadClip(image, &read), XIF_OK);
    EXPECT_EQ(read, clip);
    ExpectMpfFindsTheDependentImage(bytes, dependent);
  }
}

TEST_F(ClipImage, TheClipTagsAreAddedToANoteWithoutThem) {
  CallerImage image(test::CameraJpegWithNote(CameraJpeg(), test::KestoNote(false)));
  MakerNoteFlags before{};
  auto note = std::make_unique<MakerNoteRecord>();
  ASSERT_TRUE(test::ReadBackNote(image.Bytes(), &before, note.get()));
  const uint16_t entries = note->EntryCount;
  const std::vector<uint8_t> clip = Clip(700, 5);
  ASSERT_EQ(Store(image, clip), XIF_OK);
  MakerNoteFlags after{};
  ASSERT_TRUE(test::ReadBackNote(image.Bytes(), &after, note.get()));
  EXPECT_EQ(note->EntryCount, entries + 2);
  EXPECT_EQ(note->ClipImageLength, 700u);
  std::vector<uint8_t> read;
  ASSERT_EQ(ReadClip(image, &read), XIF_OK);
  EXPECT_EQ(read, clip);
}

TEST_F(ClipImage, TheMakerSegmentsAreRebuiltWithTheirRelationData) {
  const Bytes first = test::KMetaSegment().Directory(1).Relations({{1, 1}}).End().Build();
  // A continuation segment of odd size: nothing may stand between it and
  // the next segment.
  const Bytes continuation = test::KMetaSegment().Header(1).Chunk(Bytes().Str("RELATION-DATA")).Build();
  ASSERT_EQ(continuation.size() % 2, 1u);
  CallerImage image(InsertBehindApp1(CameraFile(), Bytes().Append(first).Append(continuation)));
  const std::vector<uint8_t> clip = Clip(100, 3);
  ASSERT_EQ(Store(image, clip), XIF_OK);
  const std::vector<uint8_t> bytes = image.Bytes();
  EXPECT_NE(test::FindBytes(bytes, continuation.data()), std::string::npos);
  std::vector<uint8_t> read;
  ASSERT_EQ(ReadClip(image, &read), XIF_OK);
  EXPECT_EQ(read, clip);
}

TEST_F(ClipImage, AJpegWithoutExifGetsAnApp1ButNoReadableClip) {
  CameraJpeg plain;
  plain.exif = false;
  CallerImage image(plain.Build());
  const std::vector<uint8_t> clip = Clip(64, 9);
  ASSERT_EQ(Store(image, clip), XIF_OK);
  const std::vector<uint8_t> bytes = image.Bytes();
  EXPECT_EQ(test::Be16(bytes, 2), 0xFFE1);
  EXPECT_EQ(test::Slice(bytes, 6, 6), test::Text(std::string("Exif\0\0", 6)));
  EXPECT_NE(test::FindBytes(bytes, clip), std::string::npos);
  std::vector<uint8_t> read{1};
  EXPECT_EQ(ReadClip(image, &read), XIF_OK);
  EXPECT_TRUE(read.empty());
}

TEST_F(ClipImage, ReadingAnswers) {
  CameraJpeg warning;  // a JPEG whose tables deviate: the warning 41 is not success here
  warning.standard_tables = false;
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    ResultCode result;
  };
  const std::vector<Row> rows = {
      {"no clip stored", CameraFile(), XIF_OK},
      {"another maker's note", CameraJpeg().Build(), XIF_ERR_NO_ITEM},
      {"conformance warning", test::CameraJpegWithNote(warning, test::KestoNote()), XIF_WARN_JPEG},
      {"TIFF", test::CameraTiff().Build(), XIF_ERR_FORMAT},
      {"WAVE", test::riff::CameraWave(), XIF_ERR_FORMAT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CallerImage image(row.bytes);
    std::vector<uint8_t> read{1};
    EXPECT_EQ(ReadClip(image, &read), row.result);
    EXPECT_TRUE(read.empty());
  }
  CallerImage image(CameraFile());
  MemBlock out = 7;
  uint32_t length = 7;
  EXPECT_EQ(GetXIFClipImageMem(image.block(), nullptr, &out, &length), XIF_ERR_PARAM);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(length, 0u);
}

TEST_F(ClipImage, StoringRefusals) {
  const std::vector<uint8_t> clip = Clip(10, 1);
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t length;
    ResultCode result;
  };
  const std::vector<Row> rows = {
      {"empty clip", CameraFile(), 0, XIF_ERR_PARAM},
      {"dependent entry number 3", MultiPictureFile(DependentImage(), 3), 10, XIF_ERR_FORMAT},
      {"TIFF", test::CameraTiff().Build(), 10, XIF_ERR_FORMAT},
      {"combined file", test::combined::File(test::AsBytes(CameraFile()), test::riff::CameraWave()), 10,
       XIF_ERR_FORMAT},
      {"QuickTime skeleton", test::qt::Skeleton(test::qt::CameraMovie(Bytes().U16BE(0xFFE1).U16BE(2))), 10,
       XIF_ERR_FORMAT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CallerImage image(row.bytes);
    const MemBlock old = image.handle();
    uint32_t length = row.length;
    EXPECT_EQ(PutXIFClipImageMem(image.block(), image.size(), &length, clip.data()), row.result);
    EXPECT_EQ(image.handle(), old);
    EXPECT_EQ(image.Bytes(), row.bytes);
  }
  CallerImage image(CameraFile());
  uint32_t length = 10;
  EXPECT_EQ(PutXIFClipImageMem(image.block(), image.size(), &length, nullptr), XIF_ERR_PARAM);
  EXPECT_EQ(PutXIFClipImageMem(image.block(), image.size(), nullptr, clip.data()), XIF_ERR_PARAM);
}

// A maker note without room for the clip tags: the clip is stored all the
// same, and cannot be found again.
TEST_F(ClipImage, ANoteWithoutRoomKeepsItsOldContent) {
  CallerImage image(test::CameraJpegWithNote(CameraJpeg(), test::KestoNote(false), 0));
  const std::vector<uint8_t> clip = Clip(50, 4);
  ASSERT_EQ(Store(image, clip), XIF_OK);
  EXPECT_NE(test::FindBytes(image.Bytes(), clip), std::string::npos);
  std::vector<uint8_t> read{1};
  EXPECT_EQ(ReadClip(image, &read), XIF_OK);
  EXPECT_TRUE(read.empty());
}

// --- QuickTime --------------------------------------------------------------

// A maker note whose values all lie in its entries (so it reads the same at
// any offset), with room for rebuilding.
Bytes MovieNote() {
  return test::TaggedBlock::MakerNote().Long(3, 77).Long(0x1004, 0).Long(0x1005, 0).Build(0).Zeros(24);
}

// A camera movie whose KEST atom holds an Exif APP1 (with the maker note)
// and a KMETA segment.
Bytes CameraMovie() {
  const std::vector<uint8_t> tiff =
      test::TiffBuilder().Ifd0().Ascii(271, "KESTO").Exif().Undefined(37500, MovieNote()).Build();
  const Bytes kmeta = test::KMetaSegment().Directory(0).Entry(2, Bytes().Cstr("movie text")).End().Build();
  return test::qt::CameraMovie(test::AsBytes(test::JpegBuilder().App1(tiff).Raw(kmeta).Build()));
}

TEST_F(ClipImage, MovieStoresAndReadsBack) {
  CallerImage image(CameraMovie());
  std::vector<uint8_t> read{1};
  EXPECT_EQ(ReadClip(image, &read), XIF_ERR_NO_ITEM);  // no clip yet
  const std::vector<uint8_t> clip = Clip(5000, 6);
  ASSERT_EQ(Store(image, clip), XIF_OK);
  EXPECT_EQ(image.stated() % 1024, 0u);
  ASSERT_EQ(ReadClip(image, &read), XIF_OK);
  EXPECT_EQ(read, clip);
  EXPECT_NE(test::FindBytes(image.Bytes(), test::Text("movie text")), std::string::npos);
  // And from the skeleton the file form loads.
  CallerImage skeleton(test::qt::Skeleton(test::AsBytes(image.Bytes())));
  ASSERT_EQ(ReadClip(skeleton, &read), XIF_OK);
  EXPECT_EQ(read, clip);
  const std::vector<uint8_t> second = Clip(99, 7);
  ASSERT_EQ(Store(image, second), XIF_OK);
  ASSERT_EQ(ReadClip(image, &read), XIF_OK);
  EXPECT_EQ(read, second);
}

// A clip image is any run of bytes, and the segment scan of the KEST atom
// cannot tell where bytes of no format end: every edit that rewrites the
// atom finds the clip by the maker note's offset and length and keeps it.
TEST_F(ClipImage, AMovieKeepsAClipOfAnyBytesThroughEveryEdit) {
  const std::vector<uint8_t> clips[] = {
      Clip(5000, 6),
      // Bytes that read as a comment segment and a KMETA APP5 segment.
      Bytes().U16BE(0xFFFE).U16BE(6).Str("note").U16BE(0xFFE5).U16BE(10).Str("KMETA").Zeros(3).Fill(40, 0x11),
      test::MinimalJpeg(8, 8),
  };
  uint16_t count = 1, charset = XIF_CHARSET_ASCII, names_length = 1, text_length = 4;
  for (const std::vector<uint8_t>& clip : clips) {
    SCOPED_TRACE(testing::Message() << "clip of " << clip.size() << " bytes");
    CallerImage image(CameraMovie());
    ASSERT_EQ(Store(image, clip), XIF_OK);
    std::vector<uint8_t> read;
    // The KMETA root written twice, the second time over the clip as the
    // first left it.
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(PutXIFKMetaRootMemEX(image.block(), image.size(), &count, &charset, &names_length, "n",
                                     &text_length, "text"),
                XIF_OK);
      ASSERT_EQ(ReadClip(image, &read), XIF_OK);
      EXPECT_EQ(read, clip);
    }
    // Another clip in its place.
    const std::vector<uint8_t> second = Clip(99, 7);
    ASSERT_EQ(Store(image, second), XIF_OK);
    ASSERT_EQ(ReadClip(image, &read), XIF_OK);
    EXPECT_EQ(read, second);
    // Without its maker note, nothing locates the clip, but its bytes stay.
    ASSERT_EQ(Store(image, clip), XIF_OK);
    ASSERT_EQ(DropMakerNote(image.block(), image.size()), XIF_OK);
    EXPECT_NE(test::FindBytes(image.Bytes(), clip), std::string::npos);
  }
}

TEST_F(ClipImage, MovieFileFormKeepsTheMediaData) {
  test::TempDir dir;
  const Bytes movie = CameraMovie();
  const std::string file = dir.Write("KMOV0001.MOV", movie);
  const std::vector<uint8_t> clip = Clip(5000, 8);
  uint32_t length = static_cast<uint32_t>(clip.size());
  ASSERT_EQ(PutXIFClipImageFile(file.c_str(), &length, clip.data()), XIF_OK);
  const std::vector<uint8_t> written = test::ReadFile(file);
  const Bytes mdat = test::qt::Mdat(256);
  const size_t old_at = test::FindBytes(movie.data(), mdat.data());
  ASSERT_NE(old_at, std::string::npos);
  EXPECT_EQ(test::FindBytes(written, mdat.data()), old_at);  // in its place: the chunk offsets hold
  MemBlock out = 0;
  uint32_t out_length = 0;
  ASSERT_EQ(GetXIFClipImageFile(file.c_str(), &out, &out_length), XIF_OK);
  EXPECT_EQ(test::BlockBytes(out, out_length), clip);
  platform::MemFree(out);
}

// --- Failures ---------------------------------------------------------------

TEST_F(ClipImage, StoringFailsCleanlyAtEveryStep) {
  for (bool movie : {false, true}) {
    const std::vector<uint8_t> bytes = movie ? CameraMovie().data() : MultiPictureFile(DependentImage());
    const std::vector<uint8_t> clip = Clip(500, 2);
    for (inject::Point point : {inject::Point::kAlloc, inject::Point::kLock}) {
      for (uint32_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << (movie ? "movie" : "JPEG") << " point " << static_cast<int>(point)
                                        << " call " << nth);
        CallerImage image(bytes);
        const MemBlock old = image.handle();
        const uint32_t live = platform::MemLiveBlocks();
        inject::FailAt(point, nth);
        const ResultCode result = Store(image, clip);
        inject::Reset();
        if (result == XIF_OK) break;
        EXPECT_EQ(result, XIF_ERR_MEMORY);
        EXPECT_EQ(image.handle(), old);
        EXPECT_EQ(image.Bytes(), bytes);
        EXPECT_EQ(platform::MemLiveBlocks(), live);
        ASSERT_LT(nth, 200u);
      }
    }
  }
}

TEST_F(ClipImage, ReadingFailsCleanlyAtEveryStep) {
  CallerImage image(CameraFile());
  ASSERT_EQ(Store(image, Clip(300, 1)), XIF_OK);
  for (inject::Point point : {inject::Point::kAlloc, inject::Point::kLock}) {
    for (uint32_t nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message() << "point " << static_cast<int>(point) << " call " << nth);
      const uint32_t live = platform::MemLiveBlocks();
      MemBlock out = 0;
      uint32_t length = 0;
      inject::FailAt(point, nth);
      const ResultCode result = GetXIFClipImageMem(image.block(), image.size(), &out, &length);
      inject::Reset();
      if (result == XIF_OK) {
        platform::MemFree(out);
        break;
      }
      EXPECT_EQ(result, XIF_ERR_MEMORY);
      EXPECT_EQ(out, 0u);
      EXPECT_EQ(platform::MemLiveBlocks(), live);
      ASSERT_LT(nth, 100u);
    }
  }
}

}  // namespace
}  // namespace molva
