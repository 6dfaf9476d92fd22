// Tests of the AVI walker: the header list and stream lists, INFO, the
// maker's JUNK items with the thumbnail, the end at "idx1", and the bounds
// of chunks and items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/loader.h"
#include "media/avi.h"
#include "platform/platform.h"
#include "support/media_builders.h"

namespace molva {
namespace {

using test::Bytes;
using test::Join;
namespace riff = test::riff;
namespace inject = platform::inject;

// Builds small AVI images in memory, runs WalkAvi over them and compares the result code, flags
// and record with expected values. The builders nest from streams to header list to complete file,
// so a test can swap one part and keep the rest valid. Result, flags and record travel together in
// one struct, which a test creates zeroed with {} because the walk adds to the flags it is given.
// A walk may leave a thumbnail block in the record, so the struct must outlive every look at that
// block.
struct Walked {
  ResultCode result;
  AviFlags flags;
  AviRecord record;
  // Frees the thumbnail block at the end of the scope, also when a failed ASSERT leaves the test
  // early. It runs for records without a thumbnail too, where ThumbnailBlock is 0.
  ~Walked() { ReleaseAviRecord(record); }
};

// Does not clear w first: a second call on the same object continues from the flags of the first,
// which the test of repeated walks relies on.
void WalkInto(const Bytes& image, Walked& w) {
  w.result = WalkAvi(ByteView(image.data().data(), image.size()), w.flags, w.record);
}

Bytes Avi(const Bytes& chunks) { return riff::File("AVI ", chunks); }

Bytes VideoStream() {
  return riff::AviStreamList(
      Join({riff::AviStreamHeader("vids", "MJPG", 15), riff::AviVideoFormat(320, 240, "MJPG")}));
}
// The stream header's rate is taken from the format's sample rate, so the default mu-law format
// gives a Rate of 8000 and the two chunks agree.
Bytes AudioStream(const riff::WaveFormat& format = riff::kMuLaw8k) {
  return riff::AviStreamList(
      Join({riff::AviStreamHeader("auds", "", format.samples_per_sec), riff::AviAudioFormat(format)}));
}
// Puts the video stream before the sound stream and the date behind both; extra chunks go last,
// inside the same list.
Bytes HeaderList(const Bytes& extra = Bytes()) {
  return riff::List("hdrl", Join({riff::AviMainHeader(320, 240, 15), VideoStream(), AudioStream(),
                                  riff::AviIdit("2003:01:05  9: 5: 3"), extra}));
}
Bytes InfoList() {
  return riff::List("INFO", riff::TextItems({{"INAM", "Movie 1"},
                                             {"IGNR", "Memo"},
                                             {"ICMT", "A comment"},
                                             {"IART", "Camera owner"},
                                             {"ICOP", "Copyright 2003"},
                                             {"ISFT", "KESTO QX-7"}}));
}
// The items have no padding behind them. A caller that wants the JUNK walk to meet something other
// than an item has to add it, as PlainAvi does with 16 bytes.
Bytes JunkItems() {
  return Join({riff::CommentItem("ucmt", "ASCII", "movie memo"), riff::Chunk("mnrt", Bytes().Str("Ll2;Ld2:")),
               riff::Chunk("kdc ", Bytes().Str("K1"))});
}
// A camera AVI without the thumbnail item.
Bytes PlainAvi() {
  return Avi(Join({HeaderList(), InfoList(), riff::AviJunk(JunkItems(), 16),
                   riff::AviMovi(test::MinimalJpegStream()), riff::AviIdx1(2)}));
}

TEST(WalkAvi, CameraFileFillsTheHeadersInfoAndJunkItems) {
  Walked w{};
  WalkInto(PlainAvi(), w);
  ASSERT_EQ(w.result, XIF_OK);
  const AviRecord& r = w.record;
  EXPECT_EQ(r.MainHeader.Identifier, FourCc("avih"));
  EXPECT_EQ(r.MainHeader.Size, 56u);
  // 15 frames per second give 1,000,000 / 15 = 66,666 microseconds, with the fraction dropped.
  EXPECT_EQ(r.MainHeader.MicroSecPerFrame, 66666u);
  EXPECT_EQ(r.MainHeader.TotalFrames, 15u);
  EXPECT_EQ(r.MainHeader.Streams, 2u);
  EXPECT_EQ(r.MainHeader.Width, 320u);
  EXPECT_EQ(r.MainHeader.Height, 240u);

  EXPECT_EQ(r.VideoStreamHeader.Identifier, FourCc("strh"));
  EXPECT_EQ(r.VideoStreamHeader.Type, kStreamTypeVideo);
  EXPECT_EQ(r.VideoStreamHeader.Handler, kCompressionMjpg);
  EXPECT_EQ(r.VideoStreamHeader.Rate, 15u);
  EXPECT_EQ(r.VideoStreamHeader.Quality, 0xFFFFFFFFu);
  EXPECT_EQ(r.VideoFormat.Size, 40u);
  EXPECT_EQ(r.VideoFormat.Width, 320);
  EXPECT_EQ(r.VideoFormat.Height, 240);
  EXPECT_EQ(r.VideoFormat.BitCount, 24);
  EXPECT_EQ(r.VideoFormat.Compression, kCompressionMjpg);
  // 24 bits per pixel are 3 bytes, so one frame is 320 * 240 * 3 = 230,400 bytes uncompressed,
  // although the compression is MJPG.
  EXPECT_EQ(r.VideoFormat.SizeImage, 320u * 240u * 3u);

  EXPECT_EQ(r.AudioStreamHeader.Type, kStreamTypeAudio);
  EXPECT_EQ(r.AudioStreamHeader.Handler, 0u);
  EXPECT_EQ(r.AudioStreamHeader.Rate, 8000u);
  EXPECT_EQ(r.AudioFormat.FormatTag, 7);
  EXPECT_EQ(r.AudioFormat.Channels, 1);
  EXPECT_EQ(r.AudioFormat.SamplesPerSec, 8000u);
  EXPECT_EQ(r.AudioFormat.AvgBytesPerSec, 8000u);
  EXPECT_EQ(r.AudioFormat.BlockAlign, 1);
  EXPECT_EQ(r.AudioFormat.BitsPerSample, 8);

  EXPECT_EQ(test::FieldText(r.RecordingDate), "2003:01:05  9: 5: 3");
  EXPECT_EQ(test::FieldText(r.Info.INAM), "Movie 1");
  EXPECT_EQ(test::FieldText(r.Info.ISFT), "KESTO QX-7");
  // The code is a fixed field of eight bytes, "ASCII" and three NULs. Comparing all eight also
  // checks the fill, which a string comparison would stop short of.
  EXPECT_EQ(std::memcmp(r.JunkUserComment.Code, "ASCII\0\0\0", 8), 0);
  EXPECT_EQ(test::FieldText(r.JunkUserComment.Text), "movie memo");
  EXPECT_EQ(test::FieldText(r.JunkMakerNote), "Ll2;Ld2:");
  EXPECT_EQ(test::FieldText(r.JunkKdc), "K1");
  EXPECT_EQ(r.ThumbnailBlock, 0u);

  // A flip flag changes between 0 and 1 at each meeting, so 1 here means that the part was met an
  // odd number of times; in this file each of them occurs once.
  const AviFlags& f = w.flags;
  EXPECT_EQ(f.HdrlFlip, 1u);
  EXPECT_EQ(f.InfoFlip, 1u);
  EXPECT_EQ(f.JunkFlip, 1u);
  EXPECT_EQ(f.MoviFlip, 1u);
  EXPECT_EQ(f.Idx1Found, 1u);
  EXPECT_EQ(f.AvihFlip, 1u);
  EXPECT_EQ(f.VideoBits, stream_bit::kHeader | stream_bit::kFormat);
  EXPECT_EQ(f.AudioBits, stream_bit::kHeader | stream_bit::kFormat);
  EXPECT_EQ(f.IditFlip, 1u);
  EXPECT_EQ(f.HdrlOther, 0u);
  // One bit for each of the six items that InfoList writes. The exact comparison also fails if a
  // bit is set for an item that is not there.
  EXPECT_EQ(f.InfoItems, info_item::kINAM | info_item::kIGNR | info_item::kICMT | info_item::kIART |
                             info_item::kICOP | info_item::kISFT);
  EXPECT_EQ(f.JunkUcmtFlip, 1u);
  EXPECT_EQ(f.JunkMnrtFlip, 1u);
  EXPECT_EQ(f.JunkKdcFlip, 1u);
  EXPECT_EQ(f.JunkOther, 1u);  // the zero padding behind the items ends the JUNK walk
}

// The stream header decides where a following format goes: "vids" sends it to the video record, no
// header at all to the sound record, and another type such as "txts" to neither.
TEST(WalkAvi, StreamListsAndTheHeaderListsOtherChunks) {
  const riff::WaveFormat pcm = riff::kPcm16At11k;
  struct Case {
    const char* name;
    Bytes hdrl_chunks;
    uint32_t video_bits;
    uint32_t audio_bits;
    uint32_t hdrl_other;
    // Tells which sound format reached the record: 1 is the PCM format, 7 would be mu-law, and 0
    // means that no sound format was stored.
    uint16_t audio_format_tag;
  };
  const uint32_t both = stream_bit::kHeader | stream_bit::kFormat;
  // With two video streams each bit is flipped twice, so VideoBits ends at 0 and not at both. In
  // the text stream row the sound stream stores tag 1 first; a tag of 7 afterwards would mean that
  // the text stream's mu-law format had overwritten it.
  const Case cases[] = {
      {"video and sound", Join({VideoStream(), AudioStream(pcm)}), both, both, 0, 1},
      {"a format without a stream header is the sound's", riff::AviStreamList(riff::AviAudioFormat(pcm)), 0,
       stream_bit::kFormat, 0, 1},
      {"another chunk in the video stream",
       riff::AviStreamList(
           Join({riff::AviStreamHeader("vids", "MJPG", 15), riff::Chunk("strd", Bytes().Zeros(4))})),
       stream_bit::kHeader | stream_bit::kOther, 0, 1, 0},
      {"another chunk in the sound stream", riff::AviStreamList(riff::Chunk("strn", Bytes().Cstr("name"))), 0,
       stream_bit::kOther, 1, 0},
      {"a list inside a stream list is another chunk",
       riff::AviStreamList(Join({riff::AviStreamHeader("vids", "MJPG", 15), riff::List("strl", Bytes())})),
       stream_bit::kHeader | stream_bit::kOther, 0, 1, 0},
      {"two video streams flip back", Join({VideoStream(), VideoStream()}), 0, 0, 0, 0},
      {"a text stream's format is not taken for the sound's",
       Join({AudioStream(pcm), riff::AviStreamList(Join({riff::AviStreamHeader("txts", "", 1),
                                                         riff::AviAudioFormat(riff::kMuLaw8k)}))}),
       0, both, 1, 1},
      {"a list of another type in the header list", riff::List("odml", riff::Chunk("dmlh", Bytes().Zeros(4))),
       0, 0, 1, 0},
      {"another chunk in the header list", riff::Chunk("JUNK", Bytes().Zeros(12)), 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    // A new object for each case, since flags left from the row before would flip back or stop the
    // walk at once.
    Walked w{};
    WalkInto(Avi(Join({riff::List("hdrl", c.hdrl_chunks), riff::AviIdx1()})), w);
    ASSERT_EQ(w.result, XIF_OK) << c.name;
    EXPECT_EQ(w.flags.VideoBits, c.video_bits) << c.name;
    EXPECT_EQ(w.flags.AudioBits, c.audio_bits) << c.name;
    EXPECT_EQ(w.flags.HdrlOther, c.hdrl_other) << c.name;
    EXPECT_EQ(w.record.AudioFormat.FormatTag, c.audio_format_tag) << c.name;
  }
}

TEST(WalkAvi, TopLevelListsAndTheEndAtIdx1) {
  struct Case {
    const char* name;
    Bytes image;
    ResultCode result;
  };
  // The RIFX image has the full 12 bytes of a file header, so its signature and not its length is
  // refused. A "rec " list is an error ahead of idx1; the same list behind idx1 gives XIF_OK,
  // which shows that the walk stopped there.
  const Case cases[] = {
      {"not RIFF", Bytes().Str("RIFX").U32LE(4).Str("AVI "), XIF_ERR_FORMAT},
      {"a WAVE file", riff::CameraWave(), XIF_ERR_FORMAT},
      {"a list of another type", Avi(Join({HeaderList(), riff::List("rec ", Bytes())})), XIF_ERR_FORMAT},
      {"a list too small for a type", Avi(riff::Chunk("LIST", Bytes().Str("hd"))), XIF_ERR_FORMAT},
      {"nothing is read behind idx1", Avi(Join({riff::AviIdx1(), riff::List("rec ", Bytes())})), XIF_OK},
      {"other top-level chunks are passed over",
       Avi(Join({riff::Chunk("XXXX", Bytes().Zeros(3)), HeaderList()})), XIF_OK},
  };
  for (const Case& c : cases) {
    Walked w{};
    WalkInto(c.image, w);
    EXPECT_EQ(w.result, c.result) << c.name;
  }

  // Lists and chunks met twice flip back; a walk after idx1 does nothing.
  Bytes twice = Avi(Join({HeaderList(), HeaderList(), riff::AviJunk(JunkItems()), riff::AviJunk(JunkItems()),
                          riff::AviMovi(Bytes()), riff::AviIdx1()}));
  Walked w{};
  WalkInto(twice, w);
  ASSERT_EQ(w.result, XIF_OK);
  EXPECT_EQ(w.flags.HdrlFlip, 0u);
  EXPECT_EQ(w.flags.AvihFlip, 0u);
  EXPECT_EQ(w.flags.IditFlip, 0u);
  EXPECT_EQ(w.flags.JunkFlip, 0u);
  EXPECT_EQ(w.flags.JunkUcmtFlip, 0u);
  EXPECT_EQ(w.flags.MoviFlip, 1u);
  // MoviFlip is what gives this check its force. The lists that occur twice would flip twice more
  // and end at 0 again, but a second reading of the single movi list would turn its flag from 1 to
  // 0.
  AviFlags before = w.flags;
  WalkInto(twice, w);
  EXPECT_EQ(w.result, XIF_OK);
  EXPECT_EQ(std::memcmp(&before, &w.flags, sizeof before), 0);
}

// Each row is a JUNK chunk alone in front of idx1, so the flags and texts come from its items and
// not from a header list or INFO.
TEST(WalkAvi, JunkItems) {
  struct Case {
    const char* name;
    Bytes items;
    uint32_t ucmt, mnrt, kdc, other;
    std::string comment, maker_note, kdc_text;
  };
  const std::string long_note(150, 'n');
  // "kdc2" holds six bytes but its field takes four, hence "ABCD". In the second row the "kdc "
  // item lies behind the unknown "zzzz" and is not reached, so its flag stays 0. "abc" is shorter
  // than the eight-byte character code, so all of it becomes text. The last row has nothing behind
  // its items and leaves JunkOther at 0.
  const Case cases[] = {
      {"kdc2 counts as kdc", riff::Chunk("kdc2", Bytes().Str("ABCDEF")), 0, 0, 1, 0, "", "", "ABCD"},
      {"an unknown item ends the walk",
       Join({riff::Chunk("mnrt", Bytes().Str("x")), riff::Chunk("zzzz", Bytes()),
             riff::Chunk("kdc ", Bytes().Str("K"))}),
       0, 1, 0, 1, "", "x", ""},
      {"a short user comment is text alone", riff::Chunk("ucmt", Bytes().Str("abc")), 1, 0, 0, 0, "abc", "",
       ""},
      {"the maker note is cut at 112 bytes", riff::Chunk("mnrt", Bytes().Str(long_note)), 0, 1, 0, 0, "",
       long_note.substr(0, 112), ""},
      {"items filling the chunk exactly", JunkItems(), 1, 1, 1, 0, "movie memo", "Ll2;Ld2:", "K1"},
  };
  for (const Case& c : cases) {
    Walked w{};
    WalkInto(Avi(Join({riff::AviJunk(c.items), riff::AviIdx1()})), w);
    ASSERT_EQ(w.result, XIF_OK) << c.name;
    EXPECT_EQ(w.flags.JunkUcmtFlip, c.ucmt) << c.name;
    EXPECT_EQ(w.flags.JunkMnrtFlip, c.mnrt) << c.name;
    EXPECT_EQ(w.flags.JunkKdcFlip, c.kdc) << c.name;
    EXPECT_EQ(w.flags.JunkOther, c.other) << c.name;
    EXPECT_EQ(test::FieldText(w.record.JunkUserComment.Text), c.comment) << c.name;
    // The cut note fills all 112 bytes and leaves no room for a terminating NUL, so the length is
    // searched for within the field only.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.record.JunkMakerNote),
                          strnlen(reinterpret_cast<const char*>(w.record.JunkMakerNote), 112)),
              c.maker_note)
        << c.name;
    // The same holds for this field of four bytes: "ABCD" fills it completely.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.record.JunkKdc),
                          strnlen(reinterpret_cast<const char*>(w.record.JunkKdc), 4)),
              c.kdc_text)
        << c.name;
  }
}

// The main header has 12 bytes of data, three numbers, so PaddingGranularity gets the third and
// Flags behind it stays 0. The video format has eight: Size and Width are filled, Height is not,
// although the Size value in the data says 40. The image has no idx1 either; reaching its end is
// still XIF_OK.
TEST(WalkAvi, ShortChunksFillOnlyWhatTheirDataCovers) {
  Bytes hdrl = riff::List(
      "hdrl", Join({riff::Chunk("avih", Bytes().U32LE(1).U32LE(2).U32LE(3)),
                    riff::AviStreamList(Join({riff::Chunk("strh", Bytes().Str("vids")),
                                              riff::Chunk("strf", Bytes().U32LE(40).U32LE(64))}))}));
  Walked w{};
  WalkInto(Avi(hdrl), w);
  ASSERT_EQ(w.result, XIF_OK);
  EXPECT_EQ(w.record.MainHeader.Identifier, FourCc("avih"));
  EXPECT_EQ(w.record.MainHeader.Size, 12u);
  EXPECT_EQ(w.record.MainHeader.PaddingGranularity, 3u);
  EXPECT_EQ(w.record.MainHeader.Flags, 0u);
  EXPECT_EQ(w.record.VideoStreamHeader.Type, kStreamTypeVideo);
  EXPECT_EQ(w.record.VideoStreamHeader.Handler, 0u);
  EXPECT_EQ(w.record.VideoFormat.Width, 64);
  EXPECT_EQ(w.record.VideoFormat.Height, 0);
  EXPECT_EQ(w.flags.VideoBits, stream_bit::kHeader | stream_bit::kFormat);
}

TEST(WalkAvi, SizesBeyondTheContainerAreReadOnlyAsFarAsTheyLieInside) {
  {
    // A stream format claiming more than its stream list holds takes
    // nothing of the chunk behind the list.
    Bytes strl_body = Bytes().Str("strl").Append(riff::Chunk("strh", Bytes().Str("vids").Zeros(52)));
    // Declares 40 bytes but supplies 8, and the stream list ends right there. The 32 bytes claimed
    // beyond it would fall on the 38-byte IDIT chunk that follows, so a reader bounded only by the
    // image would take Height from the letters "IDIT".
    strl_body.Append(riff::ChunkSized("strf", 40, Bytes().U32LE(40).U32LE(320)));
    Bytes hdrl = riff::List(
        "hdrl", Join({riff::Chunk("LIST", strl_body), riff::Chunk("IDIT", Bytes().Fill(30, 0x66))}));
    Walked w{};
    WalkInto(Avi(Join({hdrl, riff::AviIdx1()})), w);
    ASSERT_EQ(w.result, XIF_OK);
    EXPECT_EQ(w.record.VideoFormat.Width, 320);
    EXPECT_EQ(w.record.VideoFormat.Height, 0);  // not the IDIT bytes behind the list
    EXPECT_EQ(w.flags.IditFlip, 1u);            // the header list's walk goes on
    EXPECT_EQ(w.flags.Idx1Found, 1u);
  }
  {
    // IDIT claiming 0xFFFFFFFF bytes at the end of the image.
    Bytes hdrl_body =
        Bytes().Str("hdrl").Append(riff::ChunkSized("IDIT", 0xFFFFFFFF, Bytes().Str("2003:01:05")));
    Walked w{};
    // The list and the IDIT chunk inside it both claim the largest 32-bit size. Adding an offset
    // to it, or rounding it up to an even number, wraps in 32-bit arithmetic (0xFFFFFFFF + 1 = 0),
    // so the bound has to come from the bytes left: ten here, the date.
    WalkInto(Avi(riff::ChunkSized("LIST", 0xFFFFFFFF, hdrl_body)), w);
    ASSERT_EQ(w.result, XIF_OK);
    EXPECT_EQ(test::FieldText(w.record.RecordingDate), "2003:01:05");
    EXPECT_EQ(w.flags.HdrlFlip, 1u);
  }
}

TEST(WalkAvi, EveryPrefixOfAFileWalksSafely) {
  const Bytes whole = PlainAvi();
  for (size_t size = 0; size <= whole.size(); ++size) {
    // Each prefix gets a vector of its own. In a view cut from the whole file, a read past the end
    // would still find valid file bytes and go unnoticed.
    std::vector<uint8_t> prefix(whole.data().begin(),
                                whole.data().begin() + static_cast<std::ptrdiff_t>(size));
    AviFlags flags{};
    AviRecord record{};
    ResultCode r = WalkAvi(ByteView(prefix.data(), prefix.size()), flags, record);
    // The first 12 bytes are "RIFF", the size and "AVI ". From there on any cut is accepted, even
    // in the middle of a chunk header, and though the RIFF size then exceeds the image.
    EXPECT_EQ(r, size < 12 ? XIF_ERR_FORMAT : XIF_OK) << size;
    EXPECT_EQ(record.ThumbnailBlock, 0u);
  }
}

TEST(WalkAvi, TheSelectiveImageWalksAsTheWholeFile) {
  test::TempDir dir;
  const Bytes whole = PlainAvi();
  const std::string path = dir.Write("movie.avi", whole);
  MemBlock block = 0;
  uint32_t size = 0, file_size = 0;
  ASSERT_EQ(LoadSelective(path.c_str(), &block, &size, &file_size), XIF_OK);
  // The bytes are copied out before the block is freed; the walk below runs on the copy.
  std::vector<uint8_t> selective = test::BlockBytes(block, size);
  platform::MemFree(block);
  Walked from_file{}, from_memory{};
  WalkInto(Bytes().Append(selective), from_file);
  WalkInto(whole, from_memory);
  ASSERT_EQ(from_file.result, XIF_OK);
  EXPECT_EQ(std::memcmp(&from_file.flags, &from_memory.flags, sizeof(AviFlags)), 0);
  // Comparing the raw bytes works only because this file has no thumbnail: ThumbnailBlock is 0 on
  // both sides, while two copies would have different block handles.
  EXPECT_EQ(std::memcmp(&from_file.record, &from_memory.record, sizeof(AviRecord)), 0);
}

// Nine zero bytes contain no start of a JPEG stream, so nothing is copied and the walk still
// succeeds. JunkOther at 0 shows that "thum" counts as a known item even then.
TEST(WalkAvi, AThumbnailItemWithoutAStreamMakesNoCopy) {
  Walked w{};
  WalkInto(Avi(Join({riff::AviJunk(riff::Chunk("thum", Bytes().Zeros(9))), riff::AviIdx1()})), w);
  ASSERT_EQ(w.result, XIF_OK);
  EXPECT_EQ(w.record.ThumbnailBlock, 0u);
  EXPECT_EQ(w.flags.JunkOther, 0u);
}

// ---------------------------------------------------------------------------
// The thumbnail, copied and read by the segment scanner's thumbnail scan.
// ---------------------------------------------------------------------------

std::vector<uint8_t> ThumbnailBytes(const AviRecord& record) {
  return test::BlockBytes(record.ThumbnailBlock, record.ThumbnailSize);
}

TEST(WalkAvi, ThumbnailStrayBytesBeforeTheStreamArePassedOver) {
  const Bytes jpeg = test::MinimalJpegStream(160, 120);
  Walked w{};
  WalkInto(
      Avi(Join({riff::AviJunk(Join({riff::AviThumbItem(jpeg, 3), riff::Chunk("kdc ", Bytes().Str("K"))})),
                riff::AviIdx1()})),
      w);
  ASSERT_EQ(w.result, XIF_OK);
  ASSERT_NE(w.record.ThumbnailBlock, 0u);
  // Equality over the full length means that the copy starts at the stream itself: the three stray
  // bytes are not in it, nor is a pad byte at the end.
  EXPECT_EQ(ThumbnailBytes(w.record), jpeg.data());
  EXPECT_EQ(w.record.ThumbnailTables.FrameWidth, 160);
  EXPECT_EQ(w.record.ThumbnailTables.FrameHeight, 120);
  EXPECT_EQ(w.flags.ThumbnailScan.SoiSeen, 1u);
  EXPECT_EQ(w.flags.ThumbnailScan.EoiSeen, 1u);
  EXPECT_EQ(w.flags.JunkKdcFlip, 1u);  // the walk goes on behind the item (odd size, padded)
}

TEST(WalkAvi, CameraFileWithThumbnail) {
  Walked w{};
  WalkInto(riff::CameraAvi(), w);
  ASSERT_EQ(w.result, XIF_OK);
  EXPECT_EQ(ThumbnailBytes(w.record), test::MinimalJpegStream(160, 120).data());
  EXPECT_EQ(w.flags.Idx1Found, 1u);
}

TEST(WalkAvi, ThumbnailBlocksAreNeverLeaked) {
  // The baseline for all three blocks below. Each has its own scope so that the destructor of
  // Walked has run before the next count.
  const uint32_t live = platform::MemLiveBlocks();
  const Bytes thumb = riff::AviThumbItem(test::MinimalJpegStream(80, 60));
  {
    // A second thumbnail replaces the first.
    Walked w{};
    WalkInto(Avi(Join({riff::AviJunk(Join({thumb, riff::AviThumbItem(test::MinimalJpegStream(160, 120))})),
                       riff::AviIdx1()})),
             w);
    ASSERT_EQ(w.result, XIF_OK);
    EXPECT_EQ(w.record.ThumbnailTables.FrameWidth, 160);
    EXPECT_EQ(w.flags.ThumbnailScan.SosSeen, 1u);
    // Both streams pass through the same scan flags. A count of 1 and not 2 shows that the scan
    // starts afresh for the second thumbnail.
    EXPECT_EQ(w.flags.ThumbnailScan.DqtCount, 1u);
    // One block and not two: the copy of the 80 x 60 thumbnail was freed when the 160 x 120 one
    // took its place.
    EXPECT_EQ(platform::MemLiveBlocks(), live + 1);
  }
  EXPECT_EQ(platform::MemLiveBlocks(), live);
  {
    // A failure behind the thumbnail frees it.
    Walked w{};
    WalkInto(Avi(Join({riff::AviJunk(thumb), riff::List("rec ", Bytes())})), w);
    EXPECT_EQ(w.result, XIF_ERR_FORMAT);
    EXPECT_EQ(w.record.ThumbnailBlock, 0u);
    // Counted while w still exists, so the walk itself freed the copy and not the destructor.
    EXPECT_EQ(platform::MemLiveBlocks(), live);
  }
  {
    // The copy cannot be made.
    Walked w{};
    // Makes the first platform allocation fail, which in this walk is the thumbnail copy.
    inject::FailAt(inject::Point::kAlloc, 1);
    WalkInto(Avi(Join({riff::AviJunk(thumb), riff::AviIdx1()})), w);
    // Cleared before the checks, so that the injected failure cannot reach a later allocation or
    // another test.
    inject::Reset();
    EXPECT_EQ(w.result, XIF_ERR_MEMORY);
    EXPECT_EQ(w.record.ThumbnailBlock, 0u);
    EXPECT_EQ(platform::MemLiveBlocks(), live);
  }
}

}  // namespace
}  // namespace molva
