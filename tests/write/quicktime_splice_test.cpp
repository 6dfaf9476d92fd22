// Tests of ReplaceQuickTimeExif: the expected image is built with the same
// atom builder from the same tree with the new KEST content, so that every
// enclosing size is checked by comparing the whole image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/media_builders.h"
#include "support/test_support.h"
#include "write/splice.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::Bytes;

using test::qt::Atom;

// Parts are laid end to end with no header of their own, so joined atoms become siblings. An empty
// part adds no bytes, which lets Movie take {} for the places it leaves unused.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.Append(p);
  return b;
}

// Each length field counts its own two bytes but not the marker: 18 covers 2 + 16 and 8 covers 2 +
// 6, so the segments take 20 + 10 = 30 bytes.
const Bytes kOldSegments =
    Bytes().U16BE(0xFFE1).U16BE(18).Fill(16, 0xA1).U16BE(0xFFE5).U16BE(8).Fill(6, 0xA5);
const uint32_t kScanPosition = 30;  // the old APP1 and APP5 segments
const Bytes kOldTail = Bytes().Str("OLD-CLIP");
// 32 bytes against the old 30, so even with the tail kept every enclosing atom has to grow by 2.
// The differing fill bytes make leftover old data show in a comparison.
const Bytes kNewSegments = Bytes().U16BE(0xFFE1).U16BE(30).Fill(28, 0xB1);

Bytes Ftyp() { return Atom("ftyp", Bytes().Str("qt  ").U32BE(0x200).Str("qt  ")); }
// Takes 48 bytes with its header. Movie puts it before moov, so a KEST of another size does not
// move it.
Bytes Mdat() { return Atom("mdat", Bytes().Fill(40, 0x77)); }
Bytes Trak() { return Atom("trak", Atom("tkhd", Bytes().Zeros(12))); }
Bytes Mvhd() { return Atom("mvhd", Bytes().Zeros(20)); }

// The usual camera movie: ftyp, mdat, moov { mvhd, trak, trak, udta { KEST } }.
Bytes Movie(const Bytes& kest_content, const Bytes& udta_before = {}, const Bytes& udta_after = {},
            const Bytes& moov_after = {}) {
  // Sizes are built from the inside out: with the old 38 bytes of content, KEST is 46, udta 54,
  // moov 146 and the whole movie 214 bytes.
  const Bytes udta = Atom("udta", Join({udta_before, Atom("KEST", kest_content), udta_after}));
  return Join({Ftyp(), Mdat(), Atom("moov", Join({Mvhd(), Trak(), Trak(), udta, moov_after}))});
}

// A size that is already a multiple of 1024 gets no padding, and an empty vector stays empty.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes) {
  while (bytes.size() % 1024 != 0) bytes.push_back(0x1A);
  return bytes;
}

struct Result {
  ResultCode result = XIF_OK;
  std::vector<uint8_t> bytes;
};

// An empty clip asks for the old tail to be kept. The payload is fixed to kNewSegments, so a test
// that needs another one makes the call itself.
Result Replace(const std::vector<uint8_t>& image, const std::vector<uint8_t>& clip = {},
               uint32_t scan_position = kScanPosition) {
  test::BlockFree block(test::MakeBlock(image));
  test::BlockFree payload(test::MakeBlock(kNewSegments));
  // Nonzero start values, so that the zero checks after a refusal prove that the call cleared both
  // outputs.
  MemBlock out = 7;
  uint32_t size = 7;
  Result r;
  r.result = ReplaceQuickTimeExif(block.get(), static_cast<uint32_t>(image.size()), payload.get(),
                                  static_cast<uint32_t>(kNewSegments.size()),
                                  ByteView(clip.data(), clip.size()), scan_position, &out, &size);
  // Owns the output until the function returns; the bytes must be copied out before that.
  test::BlockFree out_block(out);
  if (r.result == XIF_OK) {
    r.bytes = test::BlockBytes(out, size);
  } else {
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(size, 0u);
  }
  return r;
}

class QuickTimeSplice : public test::NoLeakTest {};

TEST_F(QuickTimeSplice, NewPayloadKeepsTheOldTail) {
  // The content goes from 38 to 40 bytes, so KEST becomes 48, udta 56 and moov 148. A size left
  // stale at any level fails the comparison.
  Result r = Replace(Movie(Join({kOldSegments, kOldTail})));
  ASSERT_EQ(r.result, XIF_OK);
  EXPECT_EQ(r.bytes, Padded(Movie(Join({kNewSegments, kOldTail}))));
}

TEST_F(QuickTimeSplice, ClipTakesThePlaceOfTheOldTail) {
  // 16 bytes in place of the 8-byte tail: the content becomes 32 + 16 = 48, ten more than before.
  const std::vector<uint8_t> clip = test::Text("A-NEW-CLIP-IMAGE");
  Result r = Replace(Movie(Join({kOldSegments, kOldTail})), clip);
  ASSERT_EQ(r.result, XIF_OK);
  EXPECT_EQ(r.bytes, Padded(Movie(Join({kNewSegments, Bytes().Append(clip)}))));
}

TEST_F(QuickTimeSplice, AtomsAroundAndBehindKestAreKept) {
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
  // "da" of "day" would become part of it.
  const Bytes before = Atom(
      "\xA9"
      "day",
      Bytes().Str("2024"));
  const Bytes after = Atom("meta", Bytes().Zeros(6));
  const Bytes moov_after = Atom("free", Bytes().Zeros(4));
  const Bytes top_after = Atom("wide", {});
  // The four extra atoms sit before and behind KEST in udta, behind udta in moov, and behind moov
  // at the top level, so a copy that stops early at any level loses one.
  Result r = Replace(Join({Movie(Join({kOldSegments, kOldTail}), before, after, moov_after), top_after}));
  ASSERT_EQ(r.result, XIF_OK);
  EXPECT_EQ(r.bytes,
            Padded(Join({Movie(Join({kNewSegments, kOldTail}), before, after, moov_after), top_after})));
}

TEST_F(QuickTimeSplice, OldPaddingIsNotCarriedOver) {
  // The 214-byte movie arrives with 810 bytes of 0x1A. Kept, they would make 216 + 810 = 1026
  // bytes and push the result to 2048; dropped, it stays at 1024.
  const Bytes image = Bytes().Append(Padded(Movie(Join({kOldSegments, kOldTail}))));
  Result r = Replace(image);
  ASSERT_EQ(r.result, XIF_OK);
  EXPECT_EQ(r.bytes, Padded(Movie(Join({kNewSegments, kOldTail}))));
}

TEST_F(QuickTimeSplice, OnlyTheKestAtomInUserDataIsRewritten) {
  // A KEST atom before any udta is not the one the movie walk reads.
  const Bytes stray = Atom("KEST", Bytes().Str("stray"));
  // The stray atom comes first in moov, so a plain search for the name would find it before the
  // right one.
  const Bytes image =
      Join({Ftyp(), Mdat(),
            Atom("moov", Join({Mvhd(), stray, Atom("udta", Atom("KEST", Join({kOldSegments, kOldTail})))}))});
  Result r = Replace(image);
  ASSERT_EQ(r.result, XIF_OK);
  EXPECT_EQ(r.bytes,
            Padded(Join({Ftyp(), Mdat(),
                         Atom("moov", Join({Mvhd(), stray,
                                            Atom("udta", Atom("KEST", Join({kNewSegments, kOldTail})))}))})));

  // Only that one: the edit would be lost.
  EXPECT_EQ(Replace(Join({Ftyp(), Mdat(), Atom("moov", Join({Mvhd(), stray, Atom("udta", {})}))})).result,
            XIF_ERR_FORMAT);
}

TEST_F(QuickTimeSplice, MediaDataBehindTheMovieAtom) {
  // Fast-start layout: mdat behind moov. A KEST that changes size would
  // move the media data under the tracks' chunk offsets; one that keeps
  // its size is fine.
  const Bytes image =
      Join({Ftyp(), Atom("moov", Atom("udta", Atom("KEST", Join({kOldSegments, kOldTail})))), Mdat()});
  // The new content is 40 bytes against 38, which would shift mdat by 2.
  EXPECT_EQ(Replace(image).result, XIF_ERR_FORMAT);

  const Bytes same_size = Bytes().U16BE(0xFFE1).U16BE(28).Fill(26, 0xB1);  // as long as the old 30 bytes
  test::BlockFree block(test::MakeBlock(image));
  test::BlockFree payload(test::MakeBlock(same_size));
  MemBlock out = 0;
  uint32_t size = 0;
  ASSERT_EQ(ReplaceQuickTimeExif(block.get(), static_cast<uint32_t>(image.size()), payload.get(), 30,
                                 ByteView(), kScanPosition, &out, &size),
            XIF_OK);
  test::BlockFree out_free(out);
  EXPECT_EQ(
      test::BlockBytes(out, size),
      Padded(Join({Ftyp(), Atom("moov", Atom("udta", Atom("KEST", Join({same_size, kOldTail})))), Mdat()})));
}

TEST_F(QuickTimeSplice, Refusals) {
  const Bytes good = Movie(Join({kOldSegments, kOldTail}));
  Bytes short_atom = good;
  // The offset is 20 + 48 + 8 + 28 = 104, where the 8 is moov's own header. A size of 4 cannot
  // cover the 8-byte header, and a walk that trusted it would step into the middle of the atom.
  short_atom.PatchU32BE(Ftyp().size() + Mdat().size() + 8 + Mvhd().size(), 4);  // the first trak's size
  Bytes long_atom = good;
  // 4096 bytes reach far beyond the 146-byte moov and the image itself.
  long_atom.PatchU32BE(Ftyp().size() + Mdat().size() + 8 + Mvhd().size(), 0x1000);
  // A skeleton image: the mdat atom's header only.
  Bytes skeleton = Join(
      {Ftyp(), Bytes().U32BE(100000).Str("mdat"), Atom("moov", Atom("udta", Atom("KEST", kOldSegments)))});
  struct Row {
    const char* name;
    std::vector<uint8_t> image;
    uint32_t scan_position;
  };
  // The payload is 38 bytes long, so position 39 is the first one outside it. The empty image goes
  // with position 0, so that its position is not past the end as well.
  const std::vector<Row> rows = {
      {"AtomShorterThanItsHeader", short_atom, kScanPosition},
      {"AtomBeyondItsContainer", long_atom, kScanPosition},
      {"SkeletonImage", skeleton, kScanPosition},
      {"NoKest", Join({Ftyp(), Mdat(), Atom("moov", Mvhd())}), kScanPosition},
      {"ScanPositionBeyondThePayload", good, kScanPosition + 9},
      {"Empty", {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Replace(row.image, {}, row.scan_position).result, XIF_ERR_FORMAT);
  }
}

TEST_F(QuickTimeSplice, EveryTruncatedPrefix) {
  const Bytes image = Movie(Join({kOldSegments, kOldTail}));
  // The full length is left out, since it would succeed. Below 69 bytes no part of moov is
  // present; from there on its header is cut or its size exceeds what is left.
  for (size_t n = 0; n < image.size(); ++n) {
    const std::vector<uint8_t> prefix(image.data().begin(), image.data().begin() + static_cast<ptrdiff_t>(n));
    EXPECT_EQ(Replace(prefix).result, XIF_ERR_FORMAT) << n;  // the movie atom, last, is always cut
  }
}

}  // namespace
}  // namespace molva
