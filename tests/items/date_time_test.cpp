// Tests of the date and time accessors: the date check, reading and
// writing in every container, the AVI date chunk inserted and deleted,
// room made in WAVE files, the file forms and their file-time fallback.
#include "items/date_time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "items/item_test_util.h"
#include "maker/maker_note.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/file_times.h"
#include "support/maker_note_builder.h"
#include "support/media_builders.h"
#include "support/parse_support.h"
#include "support/test_support.h"
#include "write/write_test_util.h"

// The caller record lives in the global namespace, where lookup finds
// these.
bool operator==(const DateTimeDesc& a, const DateTimeDesc& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Lets SCOPED_TRACE and failed date comparisons print a readable date instead of raw bytes. It has
// to sit in the record's own namespace, the global one, to be found by argument-dependent lookup
// from inside the test library.
std::ostream& operator<<(std::ostream& out, const DateTimeDesc& d) {
  // The one-byte fields are cast to int because a stream would print them as characters; a Month
  // of 10 would come out as a line feed. Year has 16 bits and prints as a number without a cast.
  return out << d.Year << "-" << int(d.Month) << "-" << int(d.Day) << " " << int(d.Hour) << ":"
             << int(d.Minute) << ":" << int(d.Second) << " (" << int(d.Reserved) << ")";
}

namespace molva {
namespace {

using test::Bytes;
using test::CameraJpeg;
using test::CameraTiff;
using test::CameraTiffKind;
using test::Join;
namespace riff = test::riff;
namespace combined = test::combined;

DateTimeDesc Date(int year, int month, int day, int hour, int minute, int second) {
  // Value-initialised so that Reserved is zero. The comparison above is a memcmp of the whole
  // record, so a leftover byte here would make equal dates compare unequal.
  DateTimeDesc d{};
  // Plain int parameters let the tests pass out-of-range values such as month 13, hour 24 or
  // second 60 without narrowing errors. Those values still fit their fields, so the date check
  // sees them unchanged.
  d.Year = static_cast<uint16_t>(year);
  d.Month = static_cast<uint8_t>(month);
  d.Day = static_cast<uint8_t>(day);
  d.Hour = static_cast<uint8_t>(hour);
  d.Minute = static_cast<uint8_t>(minute);
  d.Second = static_cast<uint8_t>(second);
  return d;
}

// The date expected wherever a read gives none. Readers start from a record filled with 0xCC, so a
// match proves that the call itself cleared the record.
const DateTimeDesc kZero{};

// --- Fixtures --------------------------------------------------------------

Bytes Jpeg(const std::string& original = "2003:01:05 09:05:03") {
  CameraJpeg j;
  j.date_time_original = original;
  return Bytes(j.Build());
}

// A format type 4 TIFF (its maker note holds "Md49"); without it, the same
// file follows only the format-7 rules.
Bytes Tiff4(const std::string& maker_note = "Ll2;Ld2;Md4920:") {
  CameraTiff t;
  t.maker_note = maker_note;
  t.date_time_original = "2003:01:05 09:05:03";
  return Bytes(t.Build());
}

Bytes Tiff8() {
  // No date is set here. The reading test expects 2001-02-03 04:05:06 for this file, which comes
  // from the DateTime that the builder puts into IFD0.
  CameraTiff t;
  t.kind = CameraTiffKind::kRgb;
  return Bytes(t.Build());
}

// A 16-bit PCM WAVE (format type 8) with the given lists.
Bytes Wave8(const Bytes& lists) {
  // The lists stand between "fmt " and "data", so the first one begins at byte 36: 12 bytes of
  // RIFF header, 8 of chunk header and 16 of format. The tests of inserted room count on that
  // position.
  return riff::File("WAVE", Join({riff::WaveFmt(riff::kPcm16At11k), lists, riff::WaveData(8)}));
}

Bytes ExifListWith(const Bytes& items) {
  // The "ever" item is there in any case, so ExifListWith(Bytes()) means an exif list that lacks
  // etim, not a file that lacks the list. Writing treats the two differently: the first gets room
  // for etim, the second is refused.
  return riff::List("exif", Join({riff::TextItems({{"ever", "0100"}}), items}));
}

// A format type 8 AVI (16-bit PCM sound), with or without an IDIT chunk.
Bytes Avi8(const Bytes& idit) {
  const riff::WaveFormat sound = riff::kPcm16At11k;
  // The optional IDIT chunk goes last in the header list, where the library inserts its own. That
  // makes this builder usable both as the input and as the byte-exact expected result of inserting
  // and deleting; empty bytes give the file without the chunk.
  Bytes hdrl = riff::List(
      "hdrl", Join({riff::AviMainHeader(320, 240, 15),
                    riff::AviStreamList(Join(
                        {riff::AviStreamHeader("vids", "MJPG", 15), riff::AviVideoFormat(320, 240, "MJPG")})),
                    riff::AviStreamList(Join({riff::AviStreamHeader("auds", "", sound.samples_per_sec),
                                              riff::AviAudioFormat(sound)})),
                    idit}));
  return riff::File("AVI ", Join({hdrl, riff::AviMovi(test::MinimalJpegStream(320, 240)), riff::AviIdx1(2)}));
}

Bytes Combined() {
  // The two halves carry different dates, 2002-02-02 in the image and 2004-03-07 in the sound, so
  // the date that is read tells which half it came from. Both halves are padded to 1024 bytes
  // before they are joined.
  return combined::File(combined::PadTo1024(Jpeg("2002:02:02 02:02:02")),
                        combined::PadTo1024(riff::CameraWave()));
}

// --- Calls -----------------------------------------------------------------

struct Read {
  ResultCode result;
  DateTimeDesc date;
};

// Runs one read through the memory form on a block of its own and frees it again, so a caller gets
// plain values and has nothing to release, whatever the result was.
Read ReadMem(const std::vector<uint8_t>& bytes) {
  MemBlock block = test::MakeBlock(bytes);
  uint32_t size = static_cast<uint32_t>(bytes.size());
  Read r;
  // The fill tells a record that the call cleared from one that it left alone: an untouched date
  // would show 0xCC in its fields and fail the comparison with kZero.
  std::memset(&r.date, 0xCC, sizeof r.date);
  r.result = GetXIFDateTimeMem(&block, &size, &r.date);
  platform::MemFree(block);
  return r;
}

test::MemEdit Put(const DateTimeDesc& date) {
  // The date is captured by value. The edit is stored and run later, possibly several times, when
  // the temporary passed to Put no longer exists.
  return [date](MemBlock* block, uint32_t* size) { return PutXIFDateTimeMem(block, size, &date); };
}

const test::MemEdit kDelete = [](MemBlock* block, uint32_t* size) { return DelDateTimeMem(block, size); };

// Compares raw bytes, so the text may contain zeros; callers who want a zero matched must build
// the string with an explicit length. Gives the first position, or npos when the text is absent.
size_t Find(const std::vector<uint8_t>& bytes, const std::string& text) {
  // Written as a sum rather than as bytes.size() - text.size(), which would wrap around to a huge
  // limit when the text is longer than the data.
  for (size_t i = 0; i + text.size() <= bytes.size(); ++i) {
    if (std::memcmp(bytes.data() + i, text.data(), text.size()) == 0) return i;
  }
  return std::string::npos;
}

class DateTime : public test::NoLeakTest {};

// --- The date check ----------------------------------------------------------

TEST_F(DateTime, DateCheck) {
  struct Row {
    DateTimeDesc date;
    bool valid;
  };
  // The accepted years run from 1997 to 2099, both included, and the first rows stand on either
  // side of each end. The others cross one limit at a time: February in leap and common years, a
  // month of 30 days, month and day zero, and the first hour, minute and second too many.
  const Row rows[] = {
      {Date(1997, 1, 1, 0, 0, 0), true},       {Date(2099, 12, 31, 23, 59, 59), true},
      {Date(1996, 12, 31, 23, 59, 59), false}, {Date(2100, 1, 1, 0, 0, 0), false},
      {Date(2000, 2, 29, 12, 0, 0), true},  // divisible by 400
      {Date(2004, 2, 29, 12, 0, 0), true},     {Date(2003, 2, 29, 12, 0, 0), false},
      {Date(2004, 2, 30, 12, 0, 0), false},    {Date(2004, 4, 31, 12, 0, 0), false},
      {Date(2004, 4, 30, 12, 0, 0), true},     {Date(2004, 12, 31, 12, 0, 0), true},
      {Date(2004, 0, 10, 12, 0, 0), false},    {Date(2004, 13, 10, 12, 0, 0), false},
      {Date(2004, 5, 0, 12, 0, 0), false},     {Date(2004, 5, 32, 12, 0, 0), false},
      {Date(2004, 5, 1, 24, 0, 0), false},     {Date(2004, 5, 1, 23, 60, 0), false},
      {Date(2004, 5, 1, 23, 0, 60), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.date);
    EXPECT_EQ(IsValidDate(r.date), r.valid);
  }
  // 2100 is not a leap year by the Gregorian rule, but lies outside anyway;
  // the rule itself shows at the century years inside the range.
  EXPECT_TRUE(IsValidDate(Date(2096, 2, 29, 0, 0, 0)));

  // A refused date gives 21 before the image is looked at (this one is no
  // image at all), and nothing is changed.
  const Bytes junk = Bytes().Str("not an image at all");
  // The pair shows the order of the checks. The same junk bytes give XIF_ERR_PARAM with February
  // 30 and XIF_ERR_FORMAT with February 29 of a leap year, so the first answer can only come from
  // the date.
  test::ExpectUnchanged(test::RunEdit(junk, Put(Date(2004, 2, 30, 0, 0, 0))), junk, XIF_ERR_PARAM);
  test::ExpectUnchanged(test::RunEdit(junk, Put(Date(2004, 2, 29, 0, 0, 0))), junk, XIF_ERR_FORMAT);
}

// --- Reading -------------------------------------------------------------------

TEST_F(DateTime, ReadEveryContainer) {
  // Reading does not apply the date check: "xx" becomes month 0 while year and day are kept, and
  // the call still succeeds. In the time, the spaces stand for leading zeros, so " 9: 5: 3" reads
  // as 9, 5 and 3.
  Bytes cut_date = Wave8(Join({riff::List("INFO", riff::TextItems({{"ICRD", "2003-xx-05"}})),
                               ExifListWith(riff::TextItems({{"etim", " 9: 5: 3"}}))}));
  struct Row {
    const char* name;
    Bytes bytes;
    ResultCode result;
    DateTimeDesc date;
  };
  // XIF_OK does not promise a date: a RIFF form that is neither WAVE nor AVI succeeds with zeros.
  // Missing items and unsuitable files are kept apart as well. A JPEG with Exif but no
  // DateTimeOriginal gives XIF_ERR_NO_ITEM, while one without Exif gives XIF_ERR_FORMAT.
  const Row rows[] = {
      {"JPEG", Jpeg(), XIF_OK, Date(2003, 1, 5, 9, 5, 3)},
      {"JPEG without DateTimeOriginal", Jpeg(""), XIF_ERR_NO_ITEM, kZero},
      {"JPEG without Exif", Bytes([] {
         // A lambda called on the spot, since the Exif switch is a field that must be changed
         // before Build and the table needs a finished value.
         CameraJpeg j;
         j.exif = false;
         return j.Build();
       }()),
       XIF_ERR_FORMAT, kZero},
      {"JPEG with a field that is no number", Jpeg("2003:01:05 09:xx:03"), XIF_OK, Date(2003, 1, 5, 9, 0, 3)},
      {"TIFF of format type 4", Tiff4(), XIF_OK, Date(2003, 1, 5, 9, 5, 3)},
      {"TIFF of format type 8: IFD0 DateTime", Tiff8(), XIF_OK, Date(2001, 2, 3, 4, 5, 6)},
      {"combined file: its image", Combined(), XIF_OK, Date(2002, 2, 2, 2, 2, 2)},
      {"WAVE", riff::CameraWave(), XIF_OK, Date(2004, 3, 7, 9, 5, 2)},
      {"WAVE with spaces and a bad month", cut_date, XIF_OK, Date(2003, 0, 5, 9, 5, 3)},
      {"WAVE without ICRD", Wave8(ExifListWith(riff::TextItems({{"etim", "09:05:03"}}))), XIF_ERR_NO_ITEM,
       kZero},
      {"WAVE without etim",
       Wave8(Join({riff::List("INFO", riff::TextItems({{"ICRD", "2003-01-05"}})), ExifListWith(Bytes())})),
       XIF_ERR_NO_ITEM, kZero},
      {"AVI: time fields padded with spaces", riff::CameraAvi(), XIF_OK, Date(2003, 1, 5, 9, 5, 3)},
      {"AVI without IDIT", Avi8(Bytes()), XIF_ERR_NO_ITEM, kZero},
      {"another RIFF form", riff::File("RMID", riff::Chunk("data", Bytes().Zeros(8))), XIF_OK, kZero},
      {"QuickTime (memory form)", test::qt::CameraMovie(Bytes()), XIF_ERR_FORMAT, kZero},
      {"unknown", Bytes().Str("GIF89a").Zeros(32), XIF_ERR_FORMAT, kZero},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Read read = ReadMem(r.bytes);
    EXPECT_EQ(read.result, r.result);
    // Checked for failing rows too: a date must come back cleared, not half filled, when the
    // result is an error.
    EXPECT_EQ(read.date, r.date);
  }
}

TEST_F(DateTime, ReadArguments) {
  const Bytes jpeg = Jpeg();
  MemBlock block = test::MakeBlock(jpeg);
  uint32_t size = static_cast<uint32_t>(jpeg.size());
  DateTimeDesc date;
  // Filled first so that the comparison with kZero below shows the date being cleared even when
  // the block pointer is null.
  std::memset(&date, 0xCC, sizeof date);
  EXPECT_EQ(GetXIFDateTimeMem(nullptr, &size, &date), XIF_ERR_PARAM);
  EXPECT_EQ(date, kZero);
  EXPECT_EQ(GetXIFDateTimeMem(&block, nullptr, &date), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFDateTimeMem(&block, &size, nullptr), XIF_ERR_PARAM);
  // One byte more than the image in the block. A stated size beyond the block is refused as a bad
  // argument before the bytes are read.
  uint32_t too_big = size + 1;
  EXPECT_EQ(GetXIFDateTimeMem(&block, &too_big, &date), XIF_ERR_PARAM);
  // Makes the next lock of a block fail, which has to come back as XIF_ERR_MEMORY and not as a
  // format error.
  platform::inject::FailAt(platform::inject::Point::kLock, 1);
  EXPECT_EQ(GetXIFDateTimeMem(&block, &size, &date), XIF_ERR_MEMORY);
  // The file form answers a null path like a file that cannot be opened. A null date is a bad
  // argument, and it is noticed before the path is tried: the next call names a file that does not
  // exist and still gives XIF_ERR_PARAM.
  EXPECT_EQ(GetXIFDateTimeFile(nullptr, &date), XIF_ERR_OPEN);
  EXPECT_EQ(GetXIFDateTimeFile("/no/such/file.jpg", nullptr), XIF_ERR_PARAM);
  platform::MemFree(block);
}

TEST_F(DateTime, EveryTruncatedPrefix) {
  for (const Bytes& bytes : {Jpeg(), Tiff4(), riff::CameraWave(), riff::CameraAvi(), Combined()}) {
    // Starts at length 0, so the empty image is covered, and stops one byte short of the complete
    // file.
    for (size_t n = 0; n < bytes.size(); ++n) {
      const std::vector<uint8_t> prefix(bytes.data().begin(),
                                        bytes.data().begin() + static_cast<ptrdiff_t>(n));
      const Read read = ReadMem(prefix);
      // A prefix may still hold its whole date and succeed, so no particular result is demanded.
      // What must hold is that a failure returns a cleared date and, for the edit below, the
      // caller's own block with its bytes unchanged.
      if (read.result != XIF_OK) {
        EXPECT_EQ(read.date, kZero) << n;
      }
      const test::Edited e = test::RunEdit(prefix, Put(Date(2004, 1, 1, 0, 0, 0)));
      if (e.result != XIF_OK) {
        EXPECT_FALSE(e.replaced) << n;
        EXPECT_EQ(e.bytes, prefix) << n;
      }
    }
  }
}

// --- Writing ---------------------------------------------------------------------

TEST_F(DateTime, JpegGetsTheExifText) {
  const Bytes jpeg = Jpeg("");  // no DateTimeOriginal yet
  const test::Edited e = test::RunEdit(jpeg, Put(Date(2004, 12, 31, 23, 59, 58)));
  ASSERT_EQ(e.result, XIF_OK);
  EXPECT_TRUE(e.replaced);
  // A rebuilt image is padded to a multiple of 1024 bytes.
  EXPECT_EQ(e.bytes.size() % 1024, 0u);
  // The Exif date is 19 characters and a terminating zero. The explicit length of 20 keeps that
  // zero in the searched text; without it the string would end at the last digit and a missing
  // terminator would go unnoticed.
  EXPECT_NE(Find(e.bytes, std::string("2004:12:31 23:59:58\0", 20)), std::string::npos);
  EXPECT_EQ(ReadMem(e.bytes).date, Date(2004, 12, 31, 23, 59, 58));
  // Written again, the image keeps its size.
  const test::Edited again = test::RunEdit(e.bytes, Put(Date(1997, 1, 1, 0, 0, 0)));
  ASSERT_EQ(again.result, XIF_OK);
  // The second date has the same 19 characters, so the head does not grow. Equal sizes show that
  // padding is not added on top of the earlier padding with each edit.
  EXPECT_EQ(again.bytes.size(), e.bytes.size());
  EXPECT_EQ(ReadMem(again.bytes).date, Date(1997, 1, 1, 0, 0, 0));
}

TEST_F(DateTime, JpegKeepsItsOtherSegments) {
  CameraJpeg j;
  j.app0_first = true;
  Bytes jpeg = Bytes(j.Build());
  // A comment segment and an APP5 segment behind the APP1.
  const size_t app1 = 2 + 18;  // SOI, the APP0 of 18 bytes
  // Guards the arithmetic around it: if the APP0 were not 18 bytes long, the position would not be
  // that of the APP1, and the extra segments would land in the middle of another one.
  ASSERT_EQ(jpeg.data()[app1 + 1], 0xE1);
  // A segment's length field counts itself but not the two marker bytes before it, hence the added
  // 2. The result is the first byte behind the APP1, where the next segment begins.
  const size_t dqt = app1 + 2 + test::Be16(jpeg.data(), app1 + 2);
  // Two complete segments, 14 bytes together. The comment states length 6, its two length bytes
  // and "note"; the APP5 states length 4, its two length bytes and "xy".
  const std::vector<uint8_t> extra = {0xFF, 0xFE, 0x00, 0x06, 'n',  'o', 't',
                                      'e',  0xFF, 0xE5, 0x00, 0x04, 'x', 'y'};
  jpeg.data().insert(jpeg.data().begin() + static_cast<ptrdiff_t>(dqt), extra.begin(), extra.end());
  const test::Edited e = test::RunEdit(jpeg, Put(Date(2004, 12, 31, 23, 59, 58)));
  ASSERT_EQ(e.result, XIF_OK);
  EXPECT_NE(Find(e.bytes, "JFIF"), std::string::npos);
  // Searched as one run, so the test also holds the two segments to their order and to standing
  // next to each other.
  EXPECT_NE(Find(e.bytes, std::string(extra.begin(), extra.end())), std::string::npos);
  // The new APP1 right behind SOI.
  EXPECT_EQ(e.bytes[2], 0xFF);
  // The source had its APP0 first, so the rebuild changes the order: the Exif segment moves to the
  // front and the JFIF segment, still present, comes after it.
  EXPECT_EQ(e.bytes[3], 0xE1);
}

TEST_F(DateTime, FreeAreaTravelsWithTheRebuiltHead) {
  // A "ucmt" chunk in IFD0's free area (its size in the file's byte order):
  // the rebuilt head keeps its bytes, the size written big-endian as the
  // new head is.
  auto area = [](bool little) {
    // The stated size 12 covers the eight-byte character code ("ASCII" and three zeros) and the
    // four letters of "area". The size is the one field here that depends on byte order, so the
    // two variants differ in those four bytes alone.
    return Bytes().Str("ucmt").U32(little, 12).Str("ASCII").Zeros(3).Str("area");
  };
  CameraTiff t;  // little-endian
  t.date_time_original = "2003:01:05 09:05:03";
  t.extra = [&](test::TiffBuilder& b) { b.Ifd0().FreeArea(area(true).data()); };
  const Bytes tiff = Bytes(t.Build());
  CameraJpeg j;  // big-endian
  j.extra = [&](test::TiffBuilder& b) { b.Ifd0().FreeArea(area(false).data()); };
  const Bytes jpeg = Bytes(j.Build());
  // One expected form for both sources. For the JPEG it is the input unchanged; for the
  // little-endian TIFF the size has to be turned from 0C 00 00 00 into 00 00 00 0C.
  const Bytes kept = area(false);
  for (const Bytes& bytes : {tiff, jpeg}) {
    const test::Edited e = test::RunEdit(bytes, Put(Date(2004, 12, 31, 23, 59, 58)));
    ASSERT_EQ(e.result, XIF_OK);
    EXPECT_NE(Find(e.bytes, std::string(kept.data().begin(), kept.data().end())), std::string::npos);
    EXPECT_EQ(ReadMem(e.bytes).date, Date(2004, 12, 31, 23, 59, 58));
  }
  test::ReadTiff parsed(test::RunEdit(tiff, Put(Date(2004, 12, 31, 23, 59, 58))).bytes);
  ASSERT_EQ(parsed.result(), XIF_OK);
  // The parsed comment comes without the eight-byte character code, so finding "area" shows that
  // the converted size is understood and the chunk is not merely copied.
  EXPECT_STREQ(parsed.record().Ifd0.FreeArea.UserComment, "area");
}

TEST_F(DateTime, ClipImageBehindTheScanStaysFindable) {
  // A camera maker note naming a clip image behind EOI; the new head is 32
  // bytes longer (DateTimeOriginal is added), so the clip moves.
  const Bytes clip = Bytes().Str("CLIP").Fill(60, 0xC1);
  // Builds the file for a given clip offset. The offset takes four bytes whatever its value, so
  // the file's length does not depend on it and the builder can be run once to measure and once
  // for real.
  auto build = [&](uint32_t clip_offset) {
    CameraJpeg j;
    j.date_time_original = "";
    j.maker_note = "";
    const Bytes note = test::TaggedBlock::MakerNote()
                           .Long(0x1004, clip_offset)
                           .Long(0x1005, static_cast<uint32_t>(clip.size()))
                           .Build(0);
    j.extra = [note](test::TiffBuilder& t) { t.Exif().Undefined(37500, note.data()); };
    return Bytes(j.Build());
  };
  // Maker note offsets count from the TIFF header: SOI, the APP1 marker and the length take 2
  // bytes each, the "Exif" identifier with its two zeros 6 more.
  const size_t kTiffHeader = 12;
  // The inner build measures the file; the clip will start right at its end, and less 12 that is
  // the offset the outer build writes into the note. The clip is appended afterwards.
  Bytes jpeg = build(static_cast<uint32_t>(build(0).size() - kTiffHeader));
  jpeg.Append(clip);

  // Finds the clip the way a reader would, through the offset and length in the maker note,
  // instead of searching for its bytes. A clip that was moved without its offset being updated
  // would therefore be missed.
  auto clip_of = [&](const std::vector<uint8_t>& image) {
    test::ScannedJpeg parse(image);
    const ExifIfdRecord& exif = parse.tiff().ExifIfd;
    MakerNoteFlags flags;
    MakerNoteRecord note;
    EXPECT_EQ(
        ReadMakerNote(ByteView(exif.MakerNote, exif.MakerNoteLength), exif.MakerNoteOffset, flags, note),
        XIF_OK);
    return test::Slice(image, kTiffHeader + note.ClipImageOffset, note.ClipImageLength);
  };
  // Proves the fixture before the edit, so that a failure further down points to the edit and not
  // to a wrongly built input.
  ASSERT_EQ(clip_of(jpeg.data()), clip.data());
  const test::Edited e = test::RunEdit(jpeg, Put(Date(2004, 12, 31, 23, 59, 58)));
  ASSERT_EQ(e.result, XIF_OK);
  EXPECT_EQ(clip_of(e.bytes), clip.data());
  EXPECT_EQ(ReadMem(e.bytes).date, Date(2004, 12, 31, 23, 59, 58));
}

TEST_F(DateTime, TiffOnlyOfFormatType4) {
  const test::Edited e = test::RunEdit(Tiff4(), Put(Date(2004, 12, 31, 23, 59, 58)));
  ASSERT_EQ(e.result, XIF_OK);
  EXPECT_EQ(e.bytes[0], 'M');  // written big-endian
  EXPECT_EQ(e.bytes.size() % 1024, 0u);
  EXPECT_EQ(ReadMem(e.bytes).date, Date(2004, 12, 31, 23, 59, 58));

  struct Row {
    const char* name;
    Bytes bytes;
  };
  // The date is a good one, so XIF_ERR_FORMAT here comes from the kind of file. Being readable is
  // not enough: the format type 8 TIFF and the combined file both give a date in the reading test
  // but refuse to take one.
  const Row refused[] = {
      {"format type 7 (no Md49)", Tiff4("Ll2;Ld2:")},
      {"format type 8", Tiff8()},
      {"bilevel", Bytes([] {
         CameraTiff t;
         t.kind = CameraTiffKind::kBilevel;
         return t.Build();
       }())},
      {"combined file", Combined()},
      {"QuickTime", test::qt::CameraMovie(Bytes())},
  };
  for (const Row& r : refused) {
    SCOPED_TRACE(r.name);
    test::ExpectUnchanged(test::RunEdit(r.bytes, Put(Date(2004, 12, 31, 23, 59, 58))), r.bytes,
                          XIF_ERR_FORMAT);
  }
}

TEST_F(DateTime, WaveInPlace) {
  const Bytes wave = riff::CameraWave();  // format type 7, ICRD and etim present
  const test::Edited e = test::RunEdit(wave, Put(Date(2003, 1, 5, 9, 5, 3)));
  ASSERT_EQ(e.result, XIF_OK);
  // Both items exist with enough room, so the text is written into the caller's block and no new
  // one takes its place.
  EXPECT_FALSE(e.replaced);
  // The complete file is spelled out instead of just the two changed items, so a stray write into
  // a neighbouring item or a size field would be caught.
  Bytes expected =
      riff::File("WAVE", Join({riff::WaveFmtExtended(riff::kMuLaw8k, 0), riff::WaveFact(64),
                               riff::List("INFO", riff::TextItems({{"INAM", "Sound 1"},
                                                                   {"IGNR", "Memo"},
                                                                   {"ICRD", "2003-01-05"},
                                                                   {"ICMT", "A comment"},
                                                                   {"IART", "Camera owner"},
                                                                   {"ICOP", "Copyright 2004"}})),
                               riff::List("exif", Join({riff::TextItems({{"ever", "0100"},
                                                                         {"etim", "09:05:03"},
                                                                         {"ecor", "KESTO"},
                                                                         {"emdl", "QX-7"},
                                                                         {"emnt", "Ll2;Ld2:"}}),
                                                        riff::CommentItem("eucm", "ASCII", "memo text")})),
                               riff::WaveData(64)}));
  EXPECT_EQ(e.bytes, expected.data());
  EXPECT_EQ(ReadMem(e.bytes).date, Date(2003, 1, 5, 9, 5, 3));

  // Short items receive what fits.
  const Bytes short_items = Wave8(Join({riff::List("INFO", riff::Chunk("ICRD", Bytes().Fill(4, 'x'))),
                                        ExifListWith(riff::Chunk("etim", Bytes().Fill(5, 'x')))}));
  // An item that is too short is not enlarged; the text is cut to its size. Four bytes of ICRD
  // take "2003" and five of etim take "09:05", with no terminating zero, and the call still
  // succeeds.
  const test::Edited cut = test::RunEdit(short_items, Put(Date(2003, 1, 5, 9, 5, 3)));
  ASSERT_EQ(cut.result, XIF_OK);
  EXPECT_EQ(cut.bytes, Wave8(Join({riff::List("INFO", riff::Chunk("ICRD", Bytes().Str("2003"))),
                                   ExifListWith(riff::Chunk("etim", Bytes().Str("09:05")))}))
                           .data());
}

TEST_F(DateTime, WaveOfFormatType8GetsRoom) {
  const Bytes etim = riff::TextItems({{"etim", "00:00:00"}});
  // A new ICRD item holds the ten characters of the date and two zeros, 12 bytes, which makes 20
  // with its header. A list made for it adds 12 more for its own header and type: the 32 bytes of
  // the first row.
  const Bytes icrd12 = riff::Chunk("ICRD", Bytes().Str("2003-01-05").Zeros(2));
  // Eight characters and one zero make 9 bytes, an odd size. RIFF chunks are padded to even
  // length, so with the 8-byte header the item occupies 18 bytes although its size field says 9.
  const Bytes etim9 = riff::Chunk("etim", Bytes().Str("09:05:03").U8(0));
  struct Row {
    const char* name;
    Bytes before, after;
  };
  // The rows differ in what has to be inserted: a whole INFO list, an item in each of the two
  // lists, or etim alone. The enclosing sizes must grow with it, which the comparison of complete
  // files checks.
  const Row rows[] = {
      // No INFO list: 32 bytes behind "fmt ".
      {"no INFO list", Wave8(ExifListWith(etim)),
       Wave8(Join({riff::List("INFO", icrd12), ExifListWith(riff::TextItems({{"etim", "09:05:03"}}))}))},
      // An INFO list without ICRD (20 bytes) and an exif list without
      // etim (18 bytes).
      {"no ICRD, no etim",
       Wave8(Join({riff::List("INFO", riff::TextItems({{"INAM", "x"}})), ExifListWith(Bytes())})),
       Wave8(Join(
           {riff::List("INFO", Join({riff::TextItems({{"INAM", "x"}}), icrd12})), ExifListWith(etim9)}))},
      // Room only for etim.
      {"no etim",
       Wave8(Join({riff::List("INFO", riff::TextItems({{"ICRD", "1999-09-09"}})), ExifListWith(Bytes())})),
       Wave8(Join({riff::List("INFO", riff::TextItems({{"ICRD", "2003-01-05"}})), ExifListWith(etim9)}))},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const test::Edited e = test::RunEdit(r.before, Put(Date(2003, 1, 5, 9, 5, 3)));
    ASSERT_EQ(e.result, XIF_OK);
    EXPECT_EQ(e.bytes, r.after.data());
    EXPECT_EQ(ReadMem(e.bytes).date, Date(2003, 1, 5, 9, 5, 3));
  }
  // The 32 bytes behind "fmt ": the new list with the ten characters of
  // the date, a zero byte and one more.
  const Bytes without_info = Wave8(ExifListWith(etim));
  const test::Edited e = test::RunEdit(without_info, Put(Date(2003, 1, 5, 9, 5, 3)));
  // Asserted before the slice below, whose iterators would run past the end if the file had not
  // grown.
  ASSERT_EQ(e.bytes.size(), without_info.size() + 32);
  // RIFF header 12, chunk header 8, format body 16: the list must start at byte 36.
  const size_t behind_fmt = 12 + 8 + 16;
  // The list size 24 is made up of the 4 bytes of "INFO" and the 20 of the ICRD item; it leaves
  // out the 8 bytes of the list's own header.
  EXPECT_EQ(
      std::vector<uint8_t>(e.bytes.begin() + behind_fmt, e.bytes.begin() + behind_fmt + 32),
      Bytes().Str("LIST").U32LE(24).Str("INFO").Str("ICRD").U32LE(12).Str("2003-01-05").Zeros(2).data());
}

TEST_F(DateTime, WaveRefusals) {
  // A format type 8 file whose INFO list (without ICRD) reaches beyond the
  // image: the room cannot be made, and the caller's image stays as it was.
  Bytes cut_info = riff::File(
      "WAVE", Join({riff::WaveFmt(riff::kPcm16At11k), ExifListWith(riff::TextItems({{"etim", "00:00:00"}})),
                    riff::ChunkSized("LIST", 400, Bytes().Str("INFO"))}));
  riff::WaveFormat stereo = riff::kMuLaw8k;
  stereo.channels = 2;
  struct Row {
    const char* name;
    Bytes bytes;
    ResultCode result;
  };
  // Room is made for missing items, not for a missing exif list, and a file that parses with a
  // mere warning is refused like one that fails to parse.
  const Row rows[] = {
      {"INFO list beyond the image", cut_info, XIF_ERR_FORMAT},
      {"a warning (stereo mu-law)",
       riff::File("WAVE", Join({riff::WaveFmtExtended(stereo, 0), riff::WaveFact(8), riff::CameraInfoList(),
                                riff::CameraExifList(), riff::WaveData(8)})),
       XIF_ERR_FORMAT},
      {"no exif list", riff::File("WAVE", Join({riff::WaveFmt(riff::kPcm16At11k), riff::WaveData(8)})),
       XIF_ERR_FORMAT},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    test::ExpectUnchanged(test::RunEdit(r.bytes, Put(Date(2003, 1, 5, 9, 5, 3))), r.bytes, r.result);
  }
  // Another RIFF form: 0, nothing changed.
  const Bytes midi = riff::File("RMID", riff::Chunk("data", Bytes().Zeros(8)));
  // XIF_OK here means there was nothing to do. A caller cannot take the result as proof that a
  // date was stored; reading this form back gives zeros.
  test::ExpectUnchanged(test::RunEdit(midi, Put(Date(2003, 1, 5, 9, 5, 3))), midi, XIF_OK);
}

TEST_F(DateTime, AviInsertWriteDelete) {
  const Bytes avi = Avi8(Bytes());
  // The inserted chunk is an 8-byte header and 20 bytes of text, 19 characters and a zero, which
  // makes the 28 bytes that deletion later looks for.
  const test::Edited put = test::RunEdit(avi, Put(Date(2003, 1, 5, 9, 5, 3)));
  ASSERT_EQ(put.result, XIF_OK);
  // 28 bytes at the end of the header list; the time with spaces.
  EXPECT_EQ(put.bytes, Avi8(riff::AviIdit("2003:01:05  9: 5: 3")).data());
  EXPECT_EQ(ReadMem(put.bytes).date, Date(2003, 1, 5, 9, 5, 3));
  // Written again: in place, the chunk keeps its size.
  const test::Edited again = test::RunEdit(put.bytes, Put(Date(2010, 10, 10, 10, 10, 10)));
  ASSERT_EQ(again.result, XIF_OK);
  // Both texts have 19 characters, so the second date fits the existing chunk and is written into
  // the caller's block.
  EXPECT_FALSE(again.replaced);
  EXPECT_EQ(again.bytes, Avi8(riff::AviIdit("2010:10:10 10:10:10")).data());
  // Deleted: the exact bytes of before.
  const test::Edited del = test::RunEdit(put.bytes, kDelete);
  ASSERT_EQ(del.result, XIF_OK);
  // Equality with the original means that the sizes of the header list and of the RIFF chunk were
  // taken back too, not just the 28 bytes removed.
  EXPECT_EQ(del.bytes, avi.data());
  EXPECT_EQ(ReadMem(del.bytes).result, XIF_ERR_NO_ITEM);

  // A format type 7 movie: its own IDIT chunk (of another length) is
  // rewritten, cut to its size.
  const Bytes camera = riff::CameraAvi();
  const test::Edited seven = test::RunEdit(camera, Put(Date(2004, 12, 31, 23, 59, 58)));
  ASSERT_EQ(seven.result, XIF_OK);
  EXPECT_EQ(seven.bytes.size(), camera.size());
  // Size 20 in little-endian order, then the text. The literal is split after the zeros on
  // purpose: joined, the last \0 and the digits of the year would be read as one octal escape.
  EXPECT_NE(Find(seven.bytes, std::string("IDIT\x14\0\0\0"
                                          "2004:12:31 23:59:58\0",
                                          28)),
            std::string::npos);
}

TEST_F(DateTime, DeleteRefusals) {
  // An IDIT chunk that is not the last 28 bytes of the header list, or not
  // 20 bytes long: refused rather than cut.
  Bytes idit_first = Avi8(Bytes());
  {
    // Put the IDIT chunk first in the header list, behind its type.
    const Bytes with = Avi8(riff::AviIdit("2003:01:05  9: 5: 3"));
    const size_t at = Find(with.data(), "IDIT");
    // Copied out before the erase, as header and text together: 8 + 20 bytes.
    std::vector<uint8_t> chunk(with.data().begin() + static_cast<ptrdiff_t>(at),
                               with.data().begin() + static_cast<ptrdiff_t>(at + 28));
    idit_first = with;
    idit_first.data().erase(idit_first.data().begin() + static_cast<ptrdiff_t>(at),
                            idit_first.data().begin() + static_cast<ptrdiff_t>(at + 28));
    // The header list's first chunk begins behind the 12-byte RIFF header and the 12 bytes of
    // "LIST", size and "hdrl". This lies before the place the chunk was taken from, so the erase
    // has not shifted it, and moving the chunk inside the list leaves the size fields correct.
    const size_t hdrl_body = 12 + 12;
    idit_first.data().insert(idit_first.data().begin() + static_cast<ptrdiff_t>(hdrl_body), chunk.begin(),
                             chunk.end());
  }
  struct Row {
    const char* name;
    Bytes bytes;
    ResultCode result;
  };
  // Deletion undoes just what the library inserts. The second row's text is 24 characters, a line
  // feed and a zero, 26 bytes, so it is some other writer's chunk, and a format type 7 movie keeps
  // its date chunk as well.
  const Row rows[] = {
      {"IDIT not last", idit_first, XIF_ERR_FORMAT},
      {"IDIT of 26 bytes", Avi8(riff::AviIdit("Sun Jan 05 09:05:03 2003\n")), XIF_ERR_FORMAT},
      {"no IDIT", Avi8(Bytes()), XIF_ERR_FORMAT},
      {"format type 7", riff::CameraAvi(), XIF_ERR_FORMAT},
      {"a WAVE file", riff::CameraWave(), XIF_ERR_FORMAT},
      {"a JPEG file", Jpeg(), XIF_ERR_FORMAT},
  };
  // The moved chunk can still be read, so the refusal in the first row is due to its position and
  // not to a file the test has broken.
  ASSERT_EQ(ReadMem(idit_first).result, XIF_OK);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    test::ExpectUnchanged(test::RunEdit(r.bytes, kDelete), r.bytes, r.result);
  }
  MemBlock block = test::MakeBlock(Jpeg());
  uint32_t size = 0;
  EXPECT_EQ(DelDateTimeMem(nullptr, &size), XIF_ERR_PARAM);
  EXPECT_EQ(DelDateTimeMem(&block, nullptr), XIF_ERR_PARAM);
  // States one mebibyte for a block that holds just the small JPEG fixture, so the size is refused
  // before the contents matter.
  size = 1 << 20;
  EXPECT_EQ(DelDateTimeMem(&block, &size), XIF_ERR_PARAM);
  platform::MemFree(block);
}

TEST_F(DateTime, FailuresLeaveTheCallerImage) {
  const DateTimeDesc date = Date(2003, 1, 5, 9, 5, 3);
  struct Row {
    const char* name;
    Bytes bytes;
    test::MemEdit edit;
  };
  // One row for each way an edit does its work: rebuilding a head, writing in place, inserting and
  // removing. The WAVE with room lacks both the INFO list and etim, so it needs two insertions in
  // a single call.
  const Row rows[] = {
      {"JPEG", Jpeg(""), Put(date)},
      {"TIFF", Tiff4(), Put(date)},
      {"WAVE in place", riff::CameraWave(), Put(date)},
      {"WAVE with room", Wave8(ExifListWith(Bytes())), Put(date)},
      {"AVI insertion", Avi8(Bytes()), Put(date)},
      {"AVI deletion", Avi8(riff::AviIdit("2003:01:05  9: 5: 3")), kDelete},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The undisturbed run comes first: it shows that the edit works at all and supplies the bytes
    // that the failure check compares a completed edit with.
    const test::Edited ok = test::RunEdit(r.bytes, r.edit);
    ASSERT_EQ(ok.result, XIF_OK);
    test::ExpectCleanFailures(r.bytes, r.edit, ok.bytes);
  }
}

// --- File forms ---------------------------------------------------------------

TEST_F(DateTime, FileForms) {
  test::TempDir dir;
  const std::string jpeg = dir.Write("KIMG0001.JPG", Jpeg("").data());
  const DateTimeDesc date = Date(2004, 12, 31, 23, 59, 58);
  ASSERT_EQ(PutXIFDateTimeFile(jpeg.c_str(), &date), XIF_OK);
  DateTimeDesc read{};
  EXPECT_EQ(GetXIFDateTimeFile(jpeg.c_str(), &read), XIF_OK);
  EXPECT_EQ(read, date);
  EXPECT_EQ(test::ReadFile(jpeg).size() % 1024, 0u);

  // A failed edit leaves the file as it was: a refused date, a refused
  // container, a failing write.
  const std::string tiff = dir.Write("KIMG0002.TIF", Tiff4("Ll2;Ld2:").data());
  const DateTimeDesc bad = Date(2004, 2, 30, 0, 0, 0);
  EXPECT_EQ(PutXIFDateTimeFile(jpeg.c_str(), &bad), XIF_ERR_PARAM);
  EXPECT_EQ(PutXIFDateTimeFile(tiff.c_str(), &date), XIF_ERR_FORMAT);
  EXPECT_EQ(test::ReadFile(tiff), Tiff4("Ll2;Ld2:").data());
  const std::vector<uint8_t> written = test::ReadFile(jpeg);
  const DateTimeDesc other = Date(1999, 9, 9, 9, 9, 9);
  using platform::inject::Point;
  // The points cover the stages of saving: creating the new file, writing it, running out of disk
  // space and renaming it. The old contents must survive a failure at each.
  for (Point point : {Point::kCreate, Point::kWrite, Point::kDiskFull, Point::kRename}) {
    platform::inject::FailAt(point, 1);
    // The exact code is left open; what counts is that the failure is reported and the file is
    // untouched.
    EXPECT_NE(PutXIFDateTimeFile(jpeg.c_str(), &other), XIF_OK);
    platform::inject::Reset();
    EXPECT_EQ(test::ReadFile(jpeg), written);
  }
  // An exact listing, so a temporary file left behind by one of the failed saves would show up. It
  // has to run before the AVI file below is added to the directory.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"KIMG0001.JPG", "KIMG0002.TIF"}));
  EXPECT_EQ(PutXIFDateTimeFile("/no/such/file.jpg", &date), XIF_ERR_OPEN);
  EXPECT_EQ(PutXIFDateTimeFile(jpeg.c_str(), nullptr), XIF_ERR_PARAM);

  // The AVI date chunk inserted and deleted through the file forms.
  const std::string avi = dir.Write("KMOV0001.AVI", Avi8(Bytes()).data());
  ASSERT_EQ(PutXIFDateTimeFile(avi.c_str(), &date), XIF_OK);
  // The file grows by the 28 bytes of the chunk and no more: unlike a rebuilt JPEG, an AVI file is
  // not padded to 1024.
  EXPECT_EQ(test::ReadFile(avi).size(), Avi8(Bytes()).size() + 28);
  EXPECT_EQ(GetXIFDateTimeFile(avi.c_str(), &read), XIF_OK);
  EXPECT_EQ(read, date);
  ASSERT_EQ(DelDateTimeFile(avi.c_str()), XIF_OK);
  EXPECT_EQ(test::ReadFile(avi), Avi8(Bytes()).data());
  // With the chunk gone there is nothing to delete, and a second call is refused instead of
  // passing as a success.
  EXPECT_EQ(DelDateTimeFile(avi.c_str()), XIF_ERR_FORMAT);
  EXPECT_EQ(DelDateTimeFile(nullptr), XIF_ERR_OPEN);
}

TEST_F(DateTime, FileTimeStandsInForAMissingRiffDate) {
  test::TempDir dir;
  struct Row {
    const char* name;
    Bytes bytes;
    ResultCode result;
    DateTimeDesc date;
  };
  const DateTimeDesc file_time = Date(2004, 3, 7, 9, 5, 2);
  const Row rows[] = {
      {"AVI without IDIT", Avi8(Bytes()), XIF_ERR_NO_ITEM, file_time},
      {"WAVE without ICRD", Wave8(ExifListWith(riff::TextItems({{"etim", "10:00:00"}}))), XIF_ERR_NO_ITEM,
       file_time},
      {"AVI with IDIT", riff::CameraAvi(), XIF_OK, Date(2003, 1, 5, 9, 5, 3)},
      {"WAVE with its date", riff::CameraWave(), XIF_OK, Date(2004, 3, 7, 9, 5, 2)},
      // No stand-in for pictures.
      {"JPEG without DateTimeOriginal", Jpeg(""), XIF_ERR_NO_ITEM, kZero},
      {"not a camera file", Bytes().Str("GIF89a").Zeros(32), XIF_ERR_FORMAT, kZero},
  };
  int i = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string name = dir.Write("F" + std::to_string(i++), r.bytes.data());
    // Set after the file is written, because writing would move the time again. It is given as
    // local time, which is how the date comes back.
    ASSERT_TRUE(test::SetLocalWriteTime(name, 2004, 3, 7, 9, 5, 2));
    DateTimeDesc date;
    std::memset(&date, 0xCC, sizeof date);
    EXPECT_EQ(GetXIFDateTimeFile(name.c_str(), &date), r.result);
    EXPECT_EQ(date, r.date);
    // The memory form has no file to ask.
    if (r.result == XIF_ERR_NO_ITEM) {
      // The same bytes read from memory give zeros, so the date seen above came from the file
      // system and not from the contents.
      EXPECT_EQ(ReadMem(r.bytes).date, kZero);
    }
  }
  // A WAVE file whose exif list lies beyond the first 7000 bytes: the
  // file walk loads it.
  const Bytes far = Wave8(Join({riff::Chunk("JUNK", Bytes().Zeros(9000)),
                                riff::List("INFO", riff::TextItems({{"ICRD", "2001-02-03"}})),
                                ExifListWith(riff::TextItems({{"etim", "04:05:06"}}))}));
  DateTimeDesc date{};
  // The 9000 zeros push the INFO list to byte 9044 (36 + 8 + 9000). The date differs from the
  // write time set for the other files and the result is XIF_OK, so it was read from the lists and
  // not substituted.
  EXPECT_EQ(GetXIFDateTimeFile(dir.Write("far.wav", far.data()).c_str(), &date), XIF_OK);
  EXPECT_EQ(date, Date(2001, 2, 3, 4, 5, 6));
}

}  // namespace
}  // namespace molva
