// Tests of the QuickTime skeleton walker: the atoms it notes, the maker's
// KEST atom handed to the segment scanner, the atoms it refuses, and the
// bounds of sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/loader.h"
#include "maker/readers.h"
#include "media/movie.h"
#include "platform/platform.h"
#include "support/media_builders.h"

namespace molva {
namespace {

using test::Bytes;
using test::Join;
namespace qt = test::qt;

struct Walked {
  ResultCode result = XIF_OK;
  MovieFlags flags;
  ImageRecord record;
  ~Walked() { ReleaseRecord(record); }
};

// The records are about 43 KB: kept off the stack.
std::unique_ptr<Walked> Walk(const Bytes& image) {
  auto w = std::make_unique<Walked>();
  ClearForMovieWalk(w->flags, w->record);
  w->result = WalkMovie(ByteView(image.data().data(), image.size()), kMakerReaders, w->flags, w->record);
  return w;
}

Bytes Movie(const Bytes& moov_children) {
  return qt::Skeleton(Join({qt::Ftyp(), qt::Mdat(100), qt::Moov(moov_children)}));
}

// A run of marker segments as the KEST atom holds them: here a DQT
// segment, which the scanner stores in the record whatever else it finds.
Bytes KestSegments() {
  Bytes b;
  b.U16BE(0xFFDB).U16BE(67).U8(0);
  for (int i = 0; i < 64; ++i) b.U8(static_cast<uint8_t>(i + 1));
  return b;
}

TEST(WalkMovie, TheSkeletonBuilderMatchesTheLoader) {
  test::TempDir dir;
  const Bytes file =
      Join({qt::Ftyp(), qt::Mdat(5000), qt::Atom("wide"), qt::Moov(Join({qt::Mvhd(), qt::Trak()}))});
  const std::string path = dir.Write("movie.mov", file);
  MemBlock block = 0;
  uint32_t size = 0;
  ASSERT_EQ(LoadFile(path.c_str(), &block, &size), XIF_OK);
  EXPECT_EQ(test::BlockBytes(block, size), qt::Skeleton(file).data());
  platform::MemFree(block);
}

TEST(WalkMovie, MovieAtomsWithoutKest) {
  auto w =
      Walk(Movie(Join({qt::Mvhd(), qt::Trak(), qt::Trak(), qt::Udta(qt::Atom("name", Bytes().Str("x")))})));
  // "name" is not an atom the walk knows inside the movie atom.
  EXPECT_EQ(w->result, XIF_ERR_FORMAT);

  w = Walk(Movie(Join({qt::Mvhd(), qt::Trak(), qt::Trak(), qt::Udta(Bytes())})));
  ASSERT_EQ(w->result, XIF_OK);
  EXPECT_EQ(w->flags.FtypSeen, 1u);
  EXPECT_EQ(w->flags.MdatSeen, 1u);
  EXPECT_EQ(w->flags.MvhdSeen, 1u);
  EXPECT_EQ(w->flags.FirstTrak, 1u);
  EXPECT_EQ(w->flags.SecondTrak, 1u);
  EXPECT_EQ(w->flags.InUserData, 1u);
  EXPECT_EQ(w->flags.MovieDone, 1u);
  EXPECT_EQ(w->flags.KestScanned, 0u);

  w = Walk(Movie(Join({qt::Mvhd(), qt::Trak()})));
  ASSERT_EQ(w->result, XIF_OK);
  EXPECT_EQ(w->flags.FirstTrak, 1u);
  EXPECT_EQ(w->flags.SecondTrak, 0u);
  EXPECT_EQ(w->flags.InUserData, 0u);
  EXPECT_EQ(w->flags.MovieDone, 1u);
}

TEST(WalkMovie, KestOutsideUserDataIsPassedOver) {
  auto w = Walk(Movie(Join({qt::Mvhd(), qt::Kest(KestSegments()), qt::Trak(), qt::Trak()})));
  ASSERT_EQ(w->result, XIF_OK);
  EXPECT_EQ(w->flags.InUserData, 0u);
  EXPECT_EQ(w->flags.KestScanned, 0u);
  EXPECT_EQ(w->flags.SecondTrak, 1u);  // the walk goes on behind it
  EXPECT_EQ(w->flags.MovieDone, 1u);
  // Nothing of its content reached the record.
  EXPECT_EQ(w->flags.Scan.Jpeg.DqtCount, 0u);
  EXPECT_EQ(w->record.Jpeg.QuantTables[0][0], 0);
}

TEST(WalkMovie, RefusedAtoms) {
  struct Case {
    const char* name;
    Bytes image;
  };
  const Case cases[] = {
      {"no ftyp at 4", Join({qt::Mdat(0), qt::Ftyp()})},
      {"free at the top level",
       qt::Skeleton(Join({qt::Ftyp(), qt::Atom("free", Bytes().Zeros(8)), qt::Moov(qt::Mvhd())}))},
      {"an unknown atom in the movie atom", Movie(Join({qt::Mvhd(), qt::Atom("abcd")}))},
      {"a passed-over atom of size 0", Movie(Join({qt::AtomSized("mvhd", 0)}))},
      {"a passed-over atom of size 7", Movie(Join({qt::AtomSized("tkhd", 7)}))},
      {"a KEST before udta of size 4", Movie(Join({qt::AtomSized("KEST", 4)}))},
      {"a movie atom of size 4", Join({qt::AtomSized("ftyp", 20), qt::AtomSized("moov", 4), qt::Mvhd()})},
  };
  for (const Case& c : cases) EXPECT_EQ(Walk(c.image)->result, XIF_ERR_FORMAT) << c.name;
}

TEST(WalkMovie, SizesBeyondTheMovieAtomEndTheWalk) {
  {
    // A passed-over atom reaching beyond the movie atom ends its walk.
    auto w = Walk(Movie(Join({qt::AtomSized("mvhd", 0xFFFFFFFF), qt::Trak()})));
    ASSERT_EQ(w->result, XIF_OK);
    EXPECT_EQ(w->flags.MvhdSeen, 1u);
    EXPECT_EQ(w->flags.FirstTrak, 0u);
    EXPECT_EQ(w->flags.MovieDone, 1u);
  }
  {
    // A movie atom reaching beyond the image is walked up to its end.
    Bytes image =
        Join({qt::AtomSized("ftyp", 20), qt::AtomSized("moov", 0xFFFFFFF0, Join({qt::Mvhd(), qt::Trak()}))});
    auto w = Walk(image);
    ASSERT_EQ(w->result, XIF_OK);
    EXPECT_EQ(w->flags.MvhdSeen, 1u);
    EXPECT_EQ(w->flags.FirstTrak, 1u);
    EXPECT_EQ(w->flags.MovieDone, 1u);
  }
  {
    // Containers are entered whatever their sizes say.
    auto w = Walk(Movie(Join({qt::AtomSized("trak", 8), qt::AtomSized("mdia", 3), qt::Mvhd()})));
    ASSERT_EQ(w->result, XIF_OK);
    EXPECT_EQ(w->flags.MvhdSeen, 1u);
  }
}

TEST(WalkMovie, TheWalkEndsBehindTheMovieAtom) {
  Bytes image = qt::Skeleton(Join({qt::Ftyp(), qt::Moov(qt::Mvhd()), qt::Mdat(10), qt::Atom("free")}));
  auto w = Walk(image);
  ASSERT_EQ(w->result, XIF_OK);
  EXPECT_EQ(w->flags.MovieDone, 1u);
  EXPECT_EQ(w->flags.MdatSeen, 0u);

  // A walk after the movie was done does nothing.
  MovieFlags before = w->flags;
  EXPECT_EQ(WalkMovie(ByteView(image.data().data(), image.size()), kMakerReaders, w->flags, w->record),
            XIF_OK);
  EXPECT_EQ(std::memcmp(&before, &w->flags, sizeof before), 0);
}

TEST(WalkMovie, AnMdatHeaderEndingTheImageIsSeen) {
  // The skeleton of ftyp and a large mdat: 16 bytes.
  auto w = Walk(Join({qt::AtomSized("ftyp", 20), qt::AtomSized("mdat", 100000)}));
  ASSERT_EQ(w->result, XIF_OK);
  EXPECT_EQ(w->flags.MdatSeen, 1u);
  EXPECT_EQ(w->flags.MovieDone, 0u);
}

TEST(WalkMovie, EveryPrefixOfASkeletonWalksSafely) {
  const Bytes whole = Movie(Join({qt::Mvhd(), qt::Trak(), qt::Trak(), qt::Udta(Bytes())}));
  for (size_t size = 0; size <= whole.size(); ++size) {
    Bytes prefix;
    prefix.data().assign(whole.data().begin(), whole.data().begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(Walk(prefix)->result, size < 8 ? XIF_ERR_FORMAT : XIF_OK) << size;
  }
}

// ---------------------------------------------------------------------------
// The KEST content, read by the segment scanner.
// ---------------------------------------------------------------------------

TEST(WalkMovie, KestInsideUserDataIsScannedToTheEndOfTheMovieAtom) {
  // The KEST size covers only its header; the content is taken up to the
  // end of the movie atom.
  Bytes image = Movie(
      Join({qt::Mvhd(), qt::Trak(), qt::Trak(), qt::Udta(Join({qt::AtomSized("KEST", 8), KestSegments()}))}));
  auto w = Walk(image);
  ASSERT_EQ(w->result, XIF_OK);
  EXPECT_EQ(w->flags.KestScanned, 1u);
  EXPECT_EQ(w->flags.MovieDone, 1u);
  EXPECT_EQ(w->flags.InUserData, 1u);
  EXPECT_EQ(w->flags.Scan.Jpeg.DqtCount, 1u);
  EXPECT_EQ(w->record.Jpeg.QuantTables[0][0], 1);
  EXPECT_EQ(w->record.Jpeg.QuantTables[0][63], 64);

  w = Walk(qt::Skeleton(qt::CameraMovie(KestSegments())));
  ASSERT_EQ(w->result, XIF_OK);
  EXPECT_EQ(w->flags.KestScanned, 1u);
  EXPECT_EQ(w->record.Jpeg.QuantTables[0][63], 64);
}

TEST(WalkMovie, TheExifDataOfKestLandsInTheRecord) {
  // APP1 "Exif": a big-endian TIFF header and IFD0 with Orientation 6.
  Bytes tiff;
  tiff.Str("MM").U16BE(42).U32BE(8);
  tiff.U16BE(1).U16BE(274).U16BE(3).U32BE(1).U16BE(6).U16BE(0).U32BE(0);
  Bytes app1;
  app1.U16BE(0xFFE1).U16BE(static_cast<uint16_t>(2 + 6 + tiff.size())).Str("Exif").U16BE(0).Append(tiff);
  auto w = Walk(qt::Skeleton(qt::CameraMovie(Join({app1, KestSegments()}))));
  ASSERT_EQ(w->result, XIF_OK);
  EXPECT_EQ(w->flags.KestScanned, 1u);
  EXPECT_EQ(w->flags.Scan.Jpeg.ExifApp1Parity, 1u);
  EXPECT_EQ(std::memcmp(w->record.Tiff.ExifIdentifier, "Exif", 4), 0);
  EXPECT_EQ(w->record.Tiff.Ifd0.Orientation, 6);
  EXPECT_EQ(w->record.Tiff.App1SegmentSize, app1.size());
}

TEST(WalkMovie, AFailedKestScanIsReturned) {
  Bytes bad = Bytes().U16BE(0xFFDB).U16BE(67).U8(3).Zeros(64);  // DQT table id 3
  auto w = Walk(qt::Skeleton(qt::CameraMovie(bad)));
  EXPECT_EQ(w->result, XIF_ERR_FORMAT);
  EXPECT_EQ(w->flags.InUserData, 0u);
  EXPECT_EQ(w->flags.KestScanned, 0u);
  EXPECT_EQ(w->flags.MovieDone, 0u);
}

}  // namespace
}  // namespace molva
