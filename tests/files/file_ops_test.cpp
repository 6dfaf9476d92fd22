// Tests of the whole-file operations through their exports: combined files
// made and split (sizes, padding, related-file names, round trips), blocks
// saved and files copied under new DCF names, format-3 copies, Exif files
// made from plain JPEGs, and what each refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/combined_header.h"
#include "files/dcf_names.h"
#include "files/file_ops.h"
#include "items/item_test_util.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/media_builders.h"

namespace molva {
namespace {

using test::Bytes;
using test::CameraJpeg;
using test::CameraTiff;
using test::TempDir;
namespace riff = test::riff;

// What GetXIFRelMem reports for a related-file name that has been blanked: 12 spaces, the length
// of an 8.3 name.
const std::string kSpaces(12, ' ');

// Fills up to the next multiple of 1024 with 0x1A bytes: 4000 bytes become 4096, the last 96 of
// them filler.
std::vector<uint8_t> Padded(const std::vector<uint8_t>& bytes) {
  return test::combined::PadTo1024(Bytes(bytes));
}

// A build of make(n) of exactly `size` bytes, where n payload bytes add
// about n bytes (give or take a pad byte).
std::vector<uint8_t> OfSize(size_t size, const std::function<std::vector<uint8_t>(size_t)>& make) {
  // The size without payload. The requested size must be larger than this, because the difference
  // below is unsigned.
  const size_t base = make(0).size();
  // Tries the exact difference first and then up to two bytes less, which makes room for pad
  // bytes: for a difference of 1000 it tries 1000, 999 and 998. Writing n + 2 on the left avoids a
  // subtraction that could wrap below zero.
  for (size_t n = size - base; n + 2 >= size - base && n > 0; --n) {
    std::vector<uint8_t> bytes = make(n);
    if (bytes.size() == size) return bytes;
  }
  // Marks the test as failed but does not leave it; the caller goes on with an empty vector.
  ADD_FAILURE() << "no fixture of " << size << " bytes";
  return {};
}

// RIFF pads a chunk of odd length to an even one, so the file does not grow by exactly one byte
// for each payload byte. OfSize allows for that.
std::vector<uint8_t> WaveOfSize(size_t size) {
  return OfSize(size, [](size_t n) { return riff::CameraWave(n).data(); });
}

// A format-4 WAVE recording its picture.
std::vector<uint8_t> Wave4(const std::string& erel = "KIM00007.JPG") {
  return riff::CameraWave4(erel).data();
}

// A DCF picture of a later camera (the format-3 rules refuse its model, so
// loading it for a copy leaves its segments as they are).
CameraJpeg Dcf() {
  CameraJpeg jpeg;
  jpeg.model = "QX-7";
  return jpeg;
}

// The builder is taken by value, so the lambda changes the scan length of this copy and not of the
// caller's picture.
std::vector<uint8_t> JpegOfSize(size_t size, CameraJpeg jpeg) {
  return OfSize(size, [&](size_t n) {
    jpeg.scan_bytes = n;
    return jpeg.Build();
  });
}

// A format-4 JPEG recording a sound; its frame segments stand in the order
// DQT, SOF0, DHT, which the copies put into the standard order.
std::vector<uint8_t> Jpeg4() { return CameraJpeg::Format4().Build(); }

// A plain JPEG as the earliest cameras wrote it, without Exif data.
std::vector<uint8_t> PlainJpeg(uint16_t width = 640, uint16_t height = 480) {
  // Without its Exif segment and at 640 x 480 this is the shape that CreateXIFFromJPGMem accepts;
  // OnlyPlainJpegsOfTheEarliestShape changes the size to see it refused.
  CameraJpeg jpeg;
  jpeg.exif = false;
  jpeg.width = width;
  jpeg.height = height;
  return jpeg.Build();
}

std::string Related(const std::vector<uint8_t>& bytes) {
  test::CallerImage image(bytes);
  // Starts as zeros and the call's result is not looked at, so a call that writes nothing yields
  // an empty string, which differs from the 12 spaces of a blanked name.
  char name[13] = {};
  GetXIFRelMem(image.block(), image.size(), name);
  return std::string(name, strnlen(name, sizeof name));
}

struct Format {
  ResultCode result;
  uint16_t format_type;
  uint16_t file_kind;
};
Format Identify(const std::vector<uint8_t>& bytes) {
  // Identify makes and frees its own block, so it can be used on any byte vector without the
  // caller owning anything. The warnings are dropped here.
  const MemBlock block = test::MakeBlock(bytes);
  Format f{};
  uint32_t warnings = 0;
  f.result =
      CheckXIFMemEx(block, static_cast<uint32_t>(bytes.size()), &f.format_type, &warnings, &f.file_kind);
  platform::MemFree(block);
  return f;
}

// The bytes with their head segments in the standard order (ChangeSegOrder).
std::vector<uint8_t> Ordered(const std::vector<uint8_t>& bytes) {
  MemBlock block = test::MakeBlock(bytes);
  // ChangeSegOrder gets the address of the handle, so the block is read and freed through the
  // variable as it stands after the call. The size stays the same, since segments only change
  // places.
  EXPECT_EQ(ChangeSegOrder(&block, static_cast<uint32_t>(bytes.size())), XIF_OK);
  std::vector<uint8_t> ordered = test::BlockBytes(block, static_cast<uint32_t>(bytes.size()));
  platform::MemFree(block);
  return ordered;
}

// A block handed out, as bytes (the block is freed).
std::vector<uint8_t> Take(MemBlock block, uint32_t size) {
  // Zero means that nothing was handed out and there is nothing to free. Otherwise Take owns the
  // block, and the handle must not be used after it.
  if (block == 0) return {};
  std::vector<uint8_t> bytes = test::BlockBytes(block, size);
  platform::MemFree(block);
  return bytes;
}

struct Combined {
  ResultCode result;
  std::vector<uint8_t> bytes;
};
Combined Combine(const TempDir& dir, const char* image, const char* sound) {
  // Preset to 7, which is not a result, so that the checks below can tell outputs set to zero from
  // outputs never written.
  MemBlock block = 7;
  uint32_t size = 7;
  Combined c;
  c.result = CreateMemFromXIF(dir.path().c_str(), image, sound, &block, &size);
  c.bytes = Take(block, size);
  // A refused call must set both outputs to zero, so that a caller cannot mistake leftovers for a
  // block.
  if (c.result != XIF_OK) {
    EXPECT_EQ(block, 0u);
    EXPECT_EQ(size, 0u);
  }
  return c;
}

struct Split {
  ResultCode result;
  std::vector<uint8_t> image, sound;
};
// The stated size is separate from the vector's length, so that a test can claim less or more than
// the block holds.
Split SplitBytes(const std::vector<uint8_t>& file, uint32_t stated) {
  const MemBlock block = test::MakeBlock(file);
  MemBlock image = 7, sound = 7;
  uint32_t image_size = 7, sound_size = 7;
  Split s;
  s.result = ExtractKxWMemFromMem(block, stated, &image, &image_size, &sound, &sound_size);
  s.image = Take(image, image_size);
  s.sound = Take(sound, sound_size);
  if (s.result != XIF_OK) {
    // Both parts fail together: no image is handed out when the sound cannot be.
    EXPECT_TRUE(image == 0 && sound == 0 && image_size == 0 && sound_size == 0);
  }
  // The input block stays the caller's, whether the split succeeded or not.
  platform::MemFree(block);
  return s;
}
Split SplitBytes(const std::vector<uint8_t>& file) {
  return SplitBytes(file, static_cast<uint32_t>(file.size()));
}

using CombinedFiles = test::NoLeakTest;

// A picture of 4000 bytes pads to 4096 and a sound of 3000 to 3072; with the header of 1024 the
// result is 8192 bytes.
TEST_F(CombinedFiles, PartsArePaddedAndTheHeaderHoldsThePaddedSizes) {
  TempDir dir;
  const std::vector<uint8_t> jpeg = JpegOfSize(4000, Dcf());
  const std::vector<uint8_t> wave = WaveOfSize(3000);
  dir.Write("KIMG0001.JPG", jpeg);
  dir.Write("KIMG0001.WAV", wave);
  const Combined c = Combine(dir, "KIMG0001.JPG", "KIMG0001.WAV");
  ASSERT_EQ(c.result, XIF_OK);
  ASSERT_EQ(c.bytes.size(), 1024u + 4096u + 3072u);
  // The header must equal one built from the padded sizes. Unpadded sizes would make a reader look
  // for the sound 96 bytes too early.
  EXPECT_EQ(std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + 1024),
            test::combined::Header(4096, 3072).data());
  EXPECT_EQ(std::vector<uint8_t>(c.bytes.begin() + 1024, c.bytes.begin() + 1024 + 4096), Padded(jpeg));
  EXPECT_EQ(std::vector<uint8_t>(c.bytes.begin() + 1024 + 4096, c.bytes.end()), Padded(wave));
  // Offset 4000 of the picture is its first filler byte, and the last byte of the file is filler
  // of the sound.
  EXPECT_EQ(c.bytes[1024 + 4000], 0x1A);
  EXPECT_EQ(c.bytes.back(), 0x1A);
  const Format f = Identify(c.bytes);
  EXPECT_EQ(f.result, XIF_OK);
  EXPECT_EQ(f.format_type, 7);
  // The combined file takes the format type of its picture; the file kind is what tells it from a
  // single JPEG.
  EXPECT_EQ(f.file_kind, XIF_KIND_COMBINED_JPEG);

  // Split again: both parts byte for byte, padding included.
  const Split s = SplitBytes(c.bytes);
  ASSERT_EQ(s.result, XIF_OK);
  EXPECT_EQ(s.image, Padded(jpeg));
  EXPECT_EQ(s.sound, Padded(wave));
}

TEST_F(CombinedFiles, FormatFourPartsLoseTheirRelatedNamesInBothDirections) {
  TempDir dir;
  dir.Write("KIM00007.JPG", Jpeg4());
  dir.Write("KIM00007.WAV", Wave4());
  // Makes sure the picture names a partner beforehand; otherwise the blank names below would prove
  // nothing.
  ASSERT_EQ(Related(Jpeg4()), "KIMG0001.WAV");
  const Combined c = Combine(dir, "KIM00007.JPG", "KIM00007.WAV");
  ASSERT_EQ(c.result, XIF_OK);
  const Format f = Identify(c.bytes);
  EXPECT_EQ(f.format_type, 4);
  CombinedHeader header{};
  // Fatal on failure, because the sizes from this header serve as offsets at the end of the test.
  ASSERT_EQ(ParseCombinedHeader(ByteView(c.bytes.data(), c.bytes.size()), &header), XIF_OK);
  EXPECT_EQ(header.ImageSize % 1024, 0u);
  EXPECT_EQ(header.SoundSize % 1024, 0u);

  const Split s = SplitBytes(c.bytes);
  ASSERT_EQ(s.result, XIF_OK);
  // The names were blanked when the file was made, and splitting does not bring them back.
  EXPECT_EQ(Related(s.image), kSpaces);
  EXPECT_EQ(Related(s.sound), kSpaces);
  // The parts leave as they went in.
  EXPECT_EQ(s.image, std::vector<uint8_t>(c.bytes.begin() + 1024, c.bytes.begin() + 1024 + header.ImageSize));
  // The sound starts after the header and the padded image and runs to the end of the file, so the
  // two sizes leave no bytes over.
  EXPECT_EQ(s.sound, std::vector<uint8_t>(c.bytes.begin() + 1024 + header.ImageSize, c.bytes.end()));
}

TEST_F(CombinedFiles, OnePartAloneIsHandedOutPadded) {
  TempDir dir;
  const std::vector<uint8_t> jpeg = Dcf().Build();
  const std::vector<uint8_t> wave = riff::CameraWave().data();
  dir.Write("KIMG0001.JPG", jpeg);
  dir.Write("KIMG0001.WAV", wave);
  // A null name means that this part is absent. With one part there is no combined header: the
  // result is the padded file itself.
  const Combined image = Combine(dir, "KIMG0001.JPG", nullptr);
  ASSERT_EQ(image.result, XIF_OK);
  EXPECT_EQ(image.bytes, Padded(jpeg));
  const Combined sound = Combine(dir, nullptr, "KIMG0001.WAV");
  ASSERT_EQ(sound.result, XIF_OK);
  EXPECT_EQ(sound.bytes, Padded(wave));
}

TEST_F(CombinedFiles, CombineRefusals) {
  TempDir dir;
  CameraJpeg foreign = Dcf();  // another maker's picture: content warnings, not only the place
  foreign.make = "Other";
  foreign.thumbnail_height = 112;
  dir.Write("format3.jpg", CameraJpeg::Format3().Build());
  dir.Write("format4.jpg", Jpeg4());
  dir.Write("format7.jpg", Dcf().Build());
  dir.Write("foreign.jpg", foreign.Build());
  dir.Write("plain.jpg", PlainJpeg());
  dir.Write("sound7.wav", riff::CameraWave().data());
  dir.Write("sound8.wav",
            riff::File("WAVE", test::Join({riff::WaveFmt(riff::kPcm16At11k), riff::CameraInfoList(),
                                           riff::CameraExifList(), riff::WaveData(64)}))
                .data());
  // The first length that is refused. One byte less passes the length check and fails later, when
  // the file cannot be opened, which is why the two rows expect different codes.
  const std::string long_folder(kOperationFolderLimit, 'a');
  const std::string longest_folder(kOperationFolderLimit - 1, 'a');
  struct Row {
    const char* what;
    const char* folder;
    const char* image;
    const char* sound;
    ResultCode result;
  };
  const char* here = dir.path().c_str();
  // Three stages of refusal show in the codes: arguments that cannot be used and pairs that do not
  // go together give XIF_ERR_PARAM, a file that is not there gives XIF_ERR_OPEN, and a file whose
  // content does not suit its place gives XIF_ERR_FORMAT.
  const Row rows[] = {
      {"neither part", here, nullptr, nullptr, XIF_ERR_PARAM},
      {"null folder", nullptr, "format7.jpg", nullptr, XIF_ERR_PARAM},
      {"folder of 248 bytes", long_folder.c_str(), "format7.jpg", nullptr, XIF_ERR_PARAM},
      {"folder of 247 bytes: no such file there", longest_folder.c_str(), "format7.jpg", nullptr,
       XIF_ERR_OPEN},
      {"format 3 takes no sound", here, "format3.jpg", "sound7.wav", XIF_ERR_PARAM},
      {"format 4 takes no sound of type 7", here, "format4.jpg", "sound7.wav", XIF_ERR_PARAM},
      {"format 4 takes no sound of type 8", here, "format4.jpg", "sound8.wav", XIF_ERR_PARAM},
      {"missing image", here, "none.jpg", "sound7.wav", XIF_ERR_OPEN},
      {"missing sound", here, "format7.jpg", "none.wav", XIF_ERR_OPEN},
      {"a sound as the image", here, "sound7.wav", nullptr, XIF_ERR_FORMAT},
      {"a picture as the sound", here, nullptr, "format7.jpg", XIF_ERR_FORMAT},
      {"another maker's picture", here, "foreign.jpg", nullptr, XIF_ERR_FORMAT},
      {"a JPEG without Exif", here, "plain.jpg", nullptr, XIF_ERR_FORMAT},
  };
  for (const Row& row : rows) {
    // Set anew for each row, so that zeros left by the row before cannot pass for zeros written by
    // this call.
    MemBlock block = 7;
    uint32_t size = 7;
    EXPECT_EQ(CreateMemFromXIF(row.folder, row.image, row.sound, &block, &size), row.result) << row.what;
    EXPECT_EQ(block, 0u) << row.what;
    EXPECT_EQ(size, 0u) << row.what;
  }
  EXPECT_EQ(Combine(dir, "format7.jpg", "sound8.wav").result, XIF_OK);  // a type 7 picture takes a PCM sound
}

TEST_F(CombinedFiles, SplitRefusesWhatIsNoCombinedFile) {
  const std::vector<uint8_t> good = test::combined::File(Bytes(Dcf().Build()), riff::CameraWave()).data();
  // The unchanged file must split, so that each refusal below comes from the one change made to
  // its copy.
  ASSERT_EQ(SplitBytes(good).result, XIF_OK);
  std::vector<uint8_t> tilde = good;
  tilde[500] = 'x';  // one "~" of the header
  std::vector<uint8_t> image_past_end = good;
  // The header stores sizes with the highest byte first: image at 20 to 23, sound at 28 to 31.
  // Setting byte 20 to 0x7F asks for more than 2,000 MB.
  image_past_end[20] = 0x7F;  // the image size far beyond the file
  std::vector<uint8_t> sound_past_end = good;
  // As the highest of the four bytes, 0x01 adds 0x01000000, which is 16,777,216 bytes.
  sound_past_end[28] = 0x01;  // the sound size 16 MB more than the file holds
  std::vector<uint8_t> sizes_wrap = good;
  // Both sizes become 0xFFFFFFFF. Added to 1024 in 32 bits they give 1022, which is less than the
  // length of the file, so a check on the wrapped sum would accept them.
  for (size_t i : {20, 21, 22, 23, 28, 29, 30, 31}) sizes_wrap[i] = 0xFF;  // 1024 + A + B wraps 32 bits
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t stated;
    ResultCode result;
  };
  // The last two rows lie one byte to each side of the true size. One byte less makes the sound
  // run past the stated end, a fault of the content; one byte more claims memory the block does
  // not have, a fault of the argument.
  const Row rows[] = {
      {"one tilde replaced", tilde, 0, XIF_ERR_NO_KXW},
      {"a plain picture", Dcf().Build(), 0, XIF_ERR_NO_KXW},
      {"a sound", riff::CameraWave().data(), 0, XIF_ERR_NO_KXW},
      {"header only", test::combined::Header(0, 0).data(), 0, XIF_ERR_NO_KXW},
      {"image size past the block", image_past_end, 0, XIF_ERR_NO_KXW},
      {"sound size past the block", sound_past_end, 0, XIF_ERR_NO_KXW},
      {"sizes that wrap", sizes_wrap, 0, XIF_ERR_NO_KXW},
      {"stated size cuts the sound", good, static_cast<uint32_t>(good.size() - 1), XIF_ERR_NO_KXW},
      {"stated size beyond the block", good, static_cast<uint32_t>(good.size() + 1), XIF_ERR_PARAM},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A stated size of 0 in a row stands for the real length.
    const uint32_t stated = row.stated != 0 ? row.stated : static_cast<uint32_t>(row.bytes.size());
    EXPECT_EQ(SplitBytes(row.bytes, stated).result, row.result);
  }
}

// --- Saving a block under new DCF names -----------------------------------

struct Saved {
  ResultCode result;
  std::string image, sound;
};
Saved Save(const std::vector<uint8_t>& bytes, const std::string& folder) {
  const MemBlock block = test::MakeBlock(bytes);
  // The buffers are larger than a name needs and filled with "#", so an output that was not
  // written cannot look like an empty name.
  char image[kDcfNameSize + 3];
  char sound[kDcfNameSize + 3];
  std::memset(image, '#', sizeof image);
  std::memset(sound, '#', sizeof sound);
  Saved s;
  s.result = ExtractXIFFromMem(block, static_cast<uint32_t>(bytes.size()), folder.c_str(), image, sound);
  // The length search stops after kDcfNameSize bytes, so a name without its terminator comes back
  // with garbage behind it and fails the comparison.
  s.image = std::string(image, strnlen(image, kDcfNameSize));
  s.sound = std::string(sound, strnlen(sound, kDcfNameSize));
  platform::MemFree(block);
  return s;
}

using DcfSave = test::NoLeakTest;

TEST_F(DcfSave, EachKindUnderTheNextNameOfItsFormatType) {
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> present;  // files in the folder before
    std::string image, sound;
  };
  // The content picks the scheme and the folder picks the number. After ABCD0041.JPG and
  // X_YZ0007.WAV a format 7 picture gets 42; with KIM00009.WAV present a format 4 picture gets 10,
  // although the two extensions differ.
  const Row rows[] = {
      {"format 7 picture, empty folder", Dcf().Build(), {}, "KIMG0001.JPG", ""},
      {"format 7 picture after others",
       Dcf().Build(),
       {"ABCD0041.JPG", "X_YZ0007.WAV", "notes.txt"},
       "KIMG0042.JPG",
       ""},
      {"format 7 sound", riff::CameraWave().data(), {"KIMG0003.JPG"}, "", "KSOU0004.WAV"},
      {"format 7 TIFF", CameraTiff().Build(), {}, "KIMG0001.TIF", ""},
      {"format 8 RGB TIFF",
       [] {
         // A lambda called on the spot, because changing one field of the builder takes statements
         // and the table needs an expression.
         CameraTiff t;
         t.kind = test::CameraTiffKind::kRgb;
         return t.Build();
       }(),
       {},
       "KIMG0001.TIF",
       ""},
      {"format 7 movie", riff::CameraAvi().data(), {}, "KMOV0001.AVI", ""},
      {"format 4 picture", Jpeg4(), {"KIM00009.WAV"}, "KIM00010.JPG", ""},
      {"format 4 sound", Wave4(), {}, "", "KSO00001.WAV"},
      {"format 3 picture", CameraJpeg::Format3().Build(), {"KIM00002.JPG"}, "KIM00003.JPG", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    // Three arbitrary bytes are enough as content, which shows that the number comes from the
    // names and not from what the files hold.
    for (const std::string& name : row.present) dir.Write(name, {1, 2, 3});
    const Saved s = Save(row.bytes, dir.path());
    ASSERT_EQ(s.result, XIF_OK);
    EXPECT_EQ(s.image, row.image);
    EXPECT_EQ(s.sound, row.sound);
    // Each row expects exactly one name, and the non-empty one tells which file to read.
    const std::vector<uint8_t> written = test::ReadFile(dir.File(row.image.empty() ? row.sound : row.image));
    const Format f = Identify(row.bytes);
    // A format 4 file is not compared byte for byte, since blanking its related name changes it.
    if (f.format_type == 4) {
      EXPECT_EQ(Related(written), kSpaces);  // the old partner's name is gone
    } else {
      EXPECT_EQ(written, row.bytes);  // the block as it is
    }
    // Exactly one file more than before, so nothing temporary stays behind.
    EXPECT_EQ(dir.List().size(), row.present.size() + 1);
  }
}

TEST_F(DcfSave, CombinedFileBecomesAPairThatRecordsItself) {
  {
    TempDir dir;
    const std::vector<uint8_t> jpeg = Dcf().Build();
    const std::vector<uint8_t> wave = riff::CameraWave().data();
    // The parts go in padded, and the files are expected with that padding still on them.
    const Saved s = Save(test::combined::File(Bytes(Padded(jpeg)), Bytes(Padded(wave))), dir.path());
    ASSERT_EQ(s.result, XIF_OK);
    EXPECT_EQ(s.image, "KIMG0001.JPG");
    EXPECT_EQ(s.sound, "KIMG0001.WAV");
    EXPECT_EQ(test::ReadFile(dir.File("KIMG0001.JPG")), Padded(jpeg));
    EXPECT_EQ(test::ReadFile(dir.File("KIMG0001.WAV")), Padded(wave));
    // Format type 7 pairs by the base name.
    char partner[13] = {};
    EXPECT_EQ(GetXIFRelFile(dir.File("KIMG0001.JPG").c_str(), partner), XIF_OK);
    // The file names its partner although nothing was written into it; the pair is recognised by
    // the shared base name KIMG0001.
    EXPECT_STREQ(partner, "KIMG0001.WAV");
  }
  {
    TempDir dir;
    dir.Write("KIM00004.JPG", {1});
    // The parts come in with the names of their old partners, KIMG0001.WAV and KIM00007.JPG.
    const Saved s = Save(test::combined::File(Bytes(Padded(Jpeg4())), Bytes(Padded(Wave4()))), dir.path());
    ASSERT_EQ(s.result, XIF_OK);
    EXPECT_EQ(s.image, "KIM00005.JPG");
    EXPECT_EQ(s.sound, "KIM00005.WAV");
    // Each file must name the other under its new number, 5 after the KIM00004.JPG already there.
    // A stale name would point to a file that is not in this folder.
    EXPECT_EQ(Related(test::ReadFile(dir.File("KIM00005.JPG"))), "KIM00005.WAV");
    EXPECT_EQ(Related(test::ReadFile(dir.File("KIM00005.WAV"))), "KIM00005.JPG");
  }
}

TEST_F(DcfSave, Refusals) {
  TempDir dir;
  const std::vector<uint8_t> jpeg = Dcf().Build();
  CameraJpeg foreign = Dcf();
  foreign.make = "Other";
  foreign.thumbnail_height = 112;
  const std::string longest(kOperationFolderLimit - 1, 'a');
  const std::string too_long(kOperationFolderLimit, 'a');
  EXPECT_EQ(Save(jpeg, too_long).result, XIF_ERR_PARAM);
  EXPECT_EQ(Save(jpeg, longest).result, XIF_ERR_DIRECTORY);  // in range, but no such folder
  EXPECT_EQ(Save(jpeg, dir.File("none")).result, XIF_ERR_DIRECTORY);
  EXPECT_EQ(Save(foreign.Build(), dir.path()).result, XIF_ERR_FORMAT);
  EXPECT_EQ(Save(PlainJpeg(), dir.path()).result, XIF_ERR_FORMAT);
  // Ten bytes that begin with no known signature.
  EXPECT_EQ(Save({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, dir.path()).result, XIF_ERR_FORMAT);
  const MemBlock block = test::MakeBlock(jpeg);
  char name[kDcfNameSize];
  // Both name outputs are required even for a picture that has no sound, unlike GetXIFFileNameEx,
  // which takes null for a name not asked for.
  EXPECT_EQ(ExtractXIFFromMem(block, static_cast<uint32_t>(jpeg.size()), dir.path().c_str(), name, nullptr),
            XIF_ERR_PARAM);
  EXPECT_EQ(ExtractXIFFromMem(block, static_cast<uint32_t>(jpeg.size()), dir.path().c_str(), nullptr, name),
            XIF_ERR_PARAM);
  // One byte more than the block holds is refused before anything is written.
  EXPECT_EQ(ExtractXIFFromMem(block, static_cast<uint32_t>(jpeg.size()) + 1, dir.path().c_str(), name, name),
            XIF_ERR_PARAM);
  platform::MemFree(block);
  // Looks back over all the refusals above: none of them may have left a file in the folder.
  EXPECT_TRUE(dir.List().empty());
}

// --- Copies into a DCF folder ----------------------------------------------

struct Copied {
  ResultCode result;
  std::string image, sound;
  uint32_t warnings;
};
// Image or sound may be null to copy a single file. Both name buffers are passed in every case, so
// the unused one can be checked as well.
Copied CopyEx(const TempDir& from, const char* image, const char* sound, const std::string& to) {
  char image_name[kDcfNameSize + 3];
  char sound_name[kDcfNameSize + 3];
  std::memset(image_name, '#', sizeof image_name);
  std::memset(sound_name, '#', sizeof sound_name);
  Copied c{};
  // Preset to a value that a clean copy must replace with 0.
  c.warnings = 99;
  c.result =
      CopyXIFFileEx(from.path().c_str(), image, sound, to.c_str(), image_name, sound_name, &c.warnings);
  c.image = std::string(image_name, strnlen(image_name, kDcfNameSize));
  c.sound = std::string(sound_name, strnlen(sound_name, kDcfNameSize));
  return c;
}

// The markers of the head segments up to SOS.
std::vector<uint16_t> HeadMarkers(const std::vector<uint8_t>& jpeg) {
  std::vector<uint16_t> markers;
  // Starts behind the two bytes of SOI, a marker without a length field.
  size_t at = 2;
  // Four bytes are needed for a marker and its length, so a truncated file ends the loop instead
  // of being read past its end.
  while (at + 4 <= jpeg.size()) {
    const uint16_t marker = static_cast<uint16_t>(jpeg[at] << 8 | jpeg[at + 1]);
    markers.push_back(marker);
    // Behind SOS comes compressed data, which is not divided into segments with lengths, so the
    // walk has to stop here.
    if (marker == 0xFFDA) break;
    // A segment's length counts its own two bytes but not the marker, hence the extra 2. A length
    // of 67 moves on by 69.
    at += 2 + static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
  }
  return markers;
}

using DcfCopy = test::NoLeakTest;

TEST_F(DcfCopy, PairOfFormatFourRecordsTheNewNames) {
  TempDir from, to;
  from.Write("PIC.JPG", Jpeg4());
  from.Write("SND.WAV", Wave4());
  // Takes number 11, so that the pair must become 12.
  to.Write("KIM00011.JPG", {1});
  const Copied c = CopyEx(from, "PIC.JPG", "SND.WAV", to.path());
  ASSERT_EQ(c.result, XIF_OK);
  EXPECT_EQ(c.image, "KIM00012.JPG");
  EXPECT_EQ(c.sound, "KIM00012.WAV");
  EXPECT_EQ(c.warnings, 0u);
  const std::vector<uint8_t> image = test::ReadFile(to.File(c.image));
  const std::vector<uint8_t> sound = test::ReadFile(to.File(c.sound));
  // Both files are rewritten to name each other. Their old names PIC.JPG and SND.WAV appear
  // nowhere in the target.
  EXPECT_EQ(Related(image), "KIM00012.WAV");
  EXPECT_EQ(Related(sound), "KIM00012.JPG");
  // APP1, DQT, DHT, SOF0, SOS. Jpeg4 has SOF0 before DHT, so this shows that the copy sorts the
  // segments and does not just pass them on.
  EXPECT_EQ(HeadMarkers(image), (std::vector<uint16_t>{0xFFE1, 0xFFDB, 0xFFC4, 0xFFC0, 0xFFDA}));
  EXPECT_EQ(image.size() % 1024, 0u);
  EXPECT_EQ(sound.size() % 1024, 0u);
  EXPECT_EQ(Identify(image).format_type, 4);
  EXPECT_EQ(Identify(sound).format_type, 4);
  // The source folder still lists the same two files: this is a copy and not a move.
  EXPECT_EQ(from.List(), (std::vector<std::string>{"PIC.JPG", "SND.WAV"}));
}

TEST_F(DcfCopy, SingleFiles) {
  CameraJpeg generic = Dcf();  // passes the base DCF rules only: format type 256
  generic.copyright = false;
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    // Selects whether the file is passed as the sound or as the image; the other argument is null.
    bool sound;
    ResultCode result;
    std::string name;
    bool same_bytes;  // the copy is the file padded
  };
  // The format 3 picture is put into the standard order beforehand, because the copy would do so
  // itself and the bytes could not match otherwise. The two format 4 rows cannot keep their bytes,
  // since their partner's name is blanked.
  const Row rows[] = {
      {"format 7 sound", riff::CameraWave().data(), true, XIF_OK, "KSOU0001.WAV", true},
      {"format 4 sound loses its partner's name", Wave4(), true, XIF_OK, "KSO00001.WAV", false},
      {"format 3 picture", Ordered(CameraJpeg::Format3().Build()), false, XIF_OK, "KIM00001.JPG", true},
      {"format 4 picture", Jpeg4(), false, XIF_OK, "KIM00001.JPG", false},
      {"format 256 picture named as 5", generic.Build(), false, XIF_OK, "KIMG0001.JPG", true},
      {"format 7 picture is not copied alone", Dcf().Build(), false, XIF_WARN_JPEG, "", false},
      {"a picture as the sound", Jpeg4(), true, XIF_ERR_PARAM, "", false},
      {"a sound as the picture", riff::CameraWave().data(), false, XIF_WARN_JPEG, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir from, to;
    // The source name has neither the prefix nor the extension of any scheme, so the new name must
    // come from the content.
    from.Write("FILE.BIN", row.bytes);
    const Copied c =
        CopyEx(from, row.sound ? nullptr : "FILE.BIN", row.sound ? "FILE.BIN" : nullptr, to.path());
    ASSERT_EQ(c.result, row.result);
    EXPECT_EQ(row.sound ? c.sound : c.image, row.name);
    // The name of the part that was not copied must be empty, for refused rows as well.
    EXPECT_EQ(row.sound ? c.image : c.sound, "");
    // A refused copy must leave the target folder empty, and there is no copy to look at.
    if (row.result != XIF_OK) {
      EXPECT_TRUE(to.List().empty());
      continue;
    }
    EXPECT_EQ(c.warnings, 0u);
    const std::vector<uint8_t> copy = test::ReadFile(to.File(row.name));
    EXPECT_EQ(copy.size() % 1024, 0u);
    if (row.same_bytes) {
      EXPECT_EQ(copy, Padded(row.bytes));
    } else {
      // Copied alone, a format 4 file has no partner in the new folder, so its related name is
      // blank.
      EXPECT_EQ(Related(copy), kSpaces);
    }
  }
}

TEST_F(DcfCopy, Refusals) {
  TempDir from, to;
  from.Write("PIC.JPG", Jpeg4());
  from.Write("P7.JPG", Dcf().Build());
  from.Write("SND.WAV", Wave4());
  char name[kDcfNameSize];
  uint32_t warnings = 0;
  const char* src = from.path().c_str();
  const char* dst = to.path().c_str();
  // This call and the next four each break one rule on the arguments: no outputs at all, no image
  // output, no sound output, no source file and no place for the warnings.
  EXPECT_EQ(CopyXIFFileEx(src, "PIC.JPG", nullptr, dst, nullptr, nullptr, &warnings), XIF_ERR_PARAM);
  EXPECT_EQ(CopyXIFFileEx(src, "PIC.JPG", nullptr, dst, nullptr, name, &warnings), XIF_ERR_PARAM);
  EXPECT_EQ(CopyXIFFileEx(src, nullptr, "SND.WAV", dst, name, nullptr, &warnings), XIF_ERR_PARAM);
  EXPECT_EQ(CopyXIFFileEx(src, nullptr, nullptr, dst, name, name, &warnings), XIF_ERR_PARAM);
  EXPECT_EQ(CopyXIFFileEx(src, "PIC.JPG", nullptr, dst, name, name, nullptr), XIF_ERR_PARAM);
  EXPECT_EQ(CopyEx(from, "P7.JPG", "SND.WAV", to.path()).result, XIF_ERR_PARAM);  // a pair is format 4
  EXPECT_EQ(CopyEx(from, "none.jpg", "SND.WAV", to.path()).result, XIF_ERR_OPEN);
  EXPECT_EQ(CopyEx(from, "PIC.JPG", "SND.WAV", from.File("none")).result, XIF_ERR_DIRECTORY);
  // Also covers the row where the picture was fine and only its partner was refused: the first
  // half of a pair may not stay behind.
  EXPECT_TRUE(to.List().empty());
}

// --- Format-3 copies --------------------------------------------------------

using Format3Copy = test::NoLeakTest;

TEST_F(Format3Copy, CopyIsPaddedAndReplacesTheTarget) {
  TempDir dir;
  const std::vector<uint8_t> jpeg = CameraJpeg::Format3().Build();
  // Guards the fixture: with a length that is already a multiple of 1024 the padding would not be
  // exercised.
  ASSERT_NE(jpeg.size() % 1024, 0u);
  const std::string source = dir.Write("KIM00001.JPG", jpeg);
  // The target exists already and is shorter than the copy; none of its three bytes may survive.
  const std::string target = dir.Write("KIM00002.JPG", {1, 2, 3});
  uint16_t warnings = 99;
  ASSERT_EQ(CopyXIFFile(source.c_str(), target.c_str(), &warnings), XIF_OK);
  EXPECT_EQ(warnings, 0u);
  // Two changes are expected, the padding and the standard segment order. The source keeps its own
  // bytes.
  EXPECT_EQ(test::ReadFile(target), Ordered(Padded(jpeg)));
  EXPECT_EQ(test::ReadFile(source), jpeg);

  // Another format is the format-3 check's answer, with its bits.
  const std::string other = dir.Write("KIMG0001.JPG", Jpeg4());
  EXPECT_EQ(CopyXIFFile(other.c_str(), dir.File("copy.jpg").c_str(), &warnings), XIF_WARN_JPEG);
  // The warning bits come back along with the refusal, so a caller can see which rule the picture
  // broke.
  EXPECT_EQ(warnings, XIF_WB_IMAGE_SIZE);
  // The check comes before the write, so a refused source does not even create the target.
  EXPECT_FALSE(test::FileExists(dir.File("copy.jpg")));
  EXPECT_EQ(CopyXIFFile(nullptr, target.c_str(), &warnings), XIF_ERR_PARAM);
  EXPECT_EQ(CopyXIFFile(source.c_str(), nullptr, &warnings), XIF_ERR_PARAM);
}

TEST_F(Format3Copy, LoadedBlockIsPaddedAndInOrder) {
  TempDir dir;
  // A format-3 file with its frame segments in another order.
  std::vector<uint8_t> out_of_order = test::JpegBuilder()
                                          .Soi()
                                          .App1(CameraJpeg::Format3().Tiff())
                                          .Sof0(480, 640, 0x21)
                                          .StandardDht()
                                          .StandardDqt()
                                          .Sos()
                                          .ScanData(std::vector<uint8_t>(100, 0x55))
                                          .Eoi()
                                          .Build();
  const std::string wave = dir.Write("KIM00001.WAV", riff::CameraWave().data());
  const std::string jpeg = dir.Write("KIM00001.JPG", out_of_order);
  MemBlock block = 0;
  uint32_t size = 0;
  // The first of two loads into the same variables; Take frees the first block before the second
  // call overwrites the handle.
  ASSERT_EQ(CreateMemFromXIF0(jpeg.c_str(), &block, &size), XIF_OK);
  const std::vector<uint8_t> loaded = Take(block, size);
  EXPECT_EQ(size % 1024, 0u);
  // The file was built as SOF0, DHT, DQT and comes out as DQT, DHT, SOF0 between APP1 and SOS.
  EXPECT_EQ(HeadMarkers(loaded), (std::vector<uint16_t>{0xFFE1, 0xFFDB, 0xFFC4, 0xFFC0, 0xFFDA}));
  EXPECT_EQ(loaded.back(), 0x1A);
  ASSERT_EQ(CreateMemFromXIF0(wave.c_str(), &block, &size), XIF_OK);
  // A sound has no JPEG segments to sort and is just padded.
  EXPECT_EQ(Take(block, size), Padded(riff::CameraWave().data()));
  EXPECT_EQ(CreateMemFromXIF0(dir.File("none").c_str(), &block, &size), XIF_ERR_OPEN);
  EXPECT_EQ(CreateMemFromXIF0(jpeg.c_str(), nullptr, &size), XIF_ERR_PARAM);
}

TEST_F(Format3Copy, ExtractWritesTheStatedBytesOfAFormat3Image) {
  TempDir dir;
  const std::vector<uint8_t> jpeg = CameraJpeg::Format3().Build();
  std::vector<uint8_t> with_tail = jpeg;
  // The block goes on for 100 bytes of 0xEE behind the picture; a call that wrote the whole block
  // instead of the stated size would bring them into the file.
  with_tail.resize(jpeg.size() + 100, 0xEE);
  const MemBlock block = test::MakeBlock(with_tail);
  const std::string target = dir.Write("OUT.JPG", {1});
  EXPECT_EQ(ExtractXIFFromMem0(block, static_cast<uint32_t>(jpeg.size()), target.c_str()), XIF_OK);
  // Written without padding, in contrast to CopyXIFFile, and over the byte that was in the file
  // before.
  EXPECT_EQ(test::ReadFile(target), jpeg);
  platform::MemFree(block);
  // Three kinds of content that are not format 3: a later Exif picture, a JPEG without Exif and a
  // sound.
  for (const std::vector<uint8_t>& refused : {Jpeg4(), PlainJpeg(), riff::CameraWave().data()}) {
    const MemBlock b = test::MakeBlock(refused);
    EXPECT_EQ(ExtractXIFFromMem0(b, static_cast<uint32_t>(refused.size()), target.c_str()), XIF_ERR_FORMAT);
    platform::MemFree(b);
  }
  // The refusals must not have touched the target, which still holds the picture written first.
  EXPECT_EQ(test::ReadFile(target), jpeg);
}

// --- Exif files from plain JPEGs -------------------------------------------

struct Made {
  ResultCode result;
  std::vector<uint8_t> bytes;
};
// A snapshot of 0 means no template. A snapshot that is passed in stays the caller's, who frees it
// after the call.
Made MakeExif(const std::vector<uint8_t>& jpeg, MemBlock snapshot = 0) {
  const MemBlock block = test::MakeBlock(jpeg);
  MemBlock out = 7;
  uint32_t out_size = 7;
  Made m;
  m.result = CreateXIFFromJPGMem(block, static_cast<uint32_t>(jpeg.size()), snapshot, &out, &out_size);
  m.bytes = Take(out, out_size);
  if (m.result != XIF_OK) {
    EXPECT_TRUE(out == 0 && out_size == 0);
  }
  platform::MemFree(block);
  return m;
}

FileInfo InfoOf(const std::vector<uint8_t>& bytes) {
  const MemBlock block = test::MakeBlock(bytes);
  // Starts as zeros, so a call that fills in nothing leaves empty fields and not garbage for the
  // comparisons.
  FileInfo info{};
  GetXIFMemInfo(block, static_cast<uint32_t>(bytes.size()), &info);
  platform::MemFree(block);
  return info;
}

std::string MakerNote(const std::vector<uint8_t>& bytes) {
  test::CallerImage image(bytes);
  MemBlock note = 0;
  uint32_t size = 0, offset = 0;
  if (GetXIFMakerNoteMem(image.block(), image.size(), &note, &size, &offset) != XIF_OK) return "";
  const std::vector<uint8_t> b = Take(note, size);
  // Going through c_str() cuts the text at its first zero byte, so the expected notes can be
  // written as plain strings. An empty result also stands for a failed call.
  return std::string(b.begin(), b.end()).c_str();
}

using ExifFromJpeg = test::NoLeakTest;

TEST_F(ExifFromJpeg, PlainJpegBecomesFormat3) {
  const std::vector<uint8_t> plain = PlainJpeg();
  const Made m = MakeExif(plain);
  ASSERT_EQ(m.result, XIF_OK);
  EXPECT_EQ(m.bytes.size() % 1024, 0u);
  EXPECT_EQ(m.bytes.back(), 0x1A);
  const MemBlock block = test::MakeBlock(m.bytes);
  uint16_t warnings = 99;
  // Two checks must agree: the format-3 check without a single warning bit, and the general one,
  // which has to say type 3.
  EXPECT_EQ(CheckXIFMem(block, static_cast<uint32_t>(m.bytes.size()), &warnings), XIF_OK);
  EXPECT_EQ(warnings, 0u);
  platform::MemFree(block);
  EXPECT_EQ(Identify(m.bytes).format_type, 3);
  const FileInfo info = InfoOf(m.bytes);
  // The length is given because the field ends in a zero byte that counts: 5 letters, 6 spaces and
  // the zero make 12. Without it the string would end before the zero.
  EXPECT_EQ(test::Text(info.Make, 12), std::string("KESTO      \0", 12));
  EXPECT_EQ(test::Text(info.Model, 8), "MOLVAW32");
  EXPECT_EQ(MakerNote(m.bytes), "Ll2;Ld2:");
  EXPECT_EQ(HeadMarkers(m.bytes), (std::vector<uint16_t>{0xFFE1, 0xFFDB, 0xFFC4, 0xFFC0, 0xFFDA}));
  // The scan data is the plain JPEG's.
  const size_t scan = test::FindBytes(plain, {0xFF, 0xDA});
  const size_t made_scan = test::FindBytes(m.bytes, {0xFF, 0xDA});
  // Fatal on failure, because the position is added to an iterator below.
  ASSERT_NE(made_scan, std::string::npos);
  // Compares as many bytes as the plain JPEG has from SOS to its end; the filler behind them in
  // the new file is left out.
  EXPECT_TRUE(std::equal(plain.begin() + static_cast<long>(scan), plain.end(),
                         m.bytes.begin() + static_cast<long>(made_scan)));
}

TEST_F(ExifFromJpeg, OnlyPlainJpegsOfTheEarliestShape) {
  CameraJpeg with_app0;
  with_app0.exif = false;
  with_app0.app0_first = true;
  CameraJpeg subsampled;
  subsampled.exif = false;
  // 0x22 is a sampling factor of 2 in both directions, that is 4:2:0. The format-3 picture built
  // in LoadedBlockIsPaddedAndInOrder uses 0x21.
  subsampled.sampling_y = 0x22;
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    ResultCode result;
  };
  // Each of the three altered pictures breaks one rule, the size, the sampling or the extra
  // segment, while the rest of it matches the JPEG that PlainJpegBecomesFormat3 converts.
  const Row rows[] = {
      {"an Exif JPEG", CameraJpeg::Format3().Build(), XIF_ERR_FORMAT},
      {"1280 x 960", PlainJpeg(1280, 960), XIF_ERR_FORMAT},
      {"4:2:0", subsampled.Build(), XIF_ERR_FORMAT},
      {"a JFIF segment, which a format-3 file cannot hold", with_app0.Build(), XIF_ERR_FORMAT},
      {"a sound", riff::CameraWave().data(), XIF_ERR_FORMAT},
  };
  for (const Row& row : rows) EXPECT_EQ(MakeExif(row.bytes).result, row.result) << row.what;
}

TEST_F(ExifFromJpeg, TemplateSnapshotGivesTheRecords) {
  CameraJpeg source = CameraJpeg::Format3();
  // Model, date and maker note are set so that they can be recognised; the model and the note
  // differ from what a run without a template writes.
  source.model = "QX-3 camera";
  source.date_time_original = "1998:07:06 05:04:03";
  source.maker_note = "Ld1;Ll0:";
  const std::vector<uint8_t> old = source.Build();
  const MemBlock old_block = test::MakeBlock(old);
  MemBlock snapshot = 0;
  ASSERT_EQ(SnapshotOfJpeg(old_block, static_cast<uint32_t>(old.size()), &snapshot), XIF_OK);
  // The old picture's block goes before the snapshot is used, so the snapshot has to hold its
  // records itself.
  platform::MemFree(old_block);
  const Made m = MakeExif(PlainJpeg(), snapshot);
  platform::MemFree(snapshot);
  ASSERT_EQ(m.result, XIF_OK);
  EXPECT_EQ(test::Text(InfoOf(m.bytes).Model, 11), "QX-3 camera");
  DateTimeDesc date{};
  test::CallerImage image(m.bytes);
  ASSERT_EQ(GetXIFDateTimeMem(image.block(), image.size(), &date), XIF_OK);
  EXPECT_EQ(date.Year, 1998);
  // The template's note goes in as "Ld1;Ll0:". Its two entries keep their order, but both numbers
  // become 2. Without a template the order is the reverse, "Ll2;Ld2:".
  EXPECT_EQ(MakerNote(m.bytes), "Ld2;Ll2:");

  // A template that is not of format type 3, and one too short.
  const std::vector<uint8_t> dcf = Dcf().Build();
  const MemBlock dcf_block = test::MakeBlock(dcf);
  // The variable is free for reuse, since the first snapshot was released right after its call.
  ASSERT_EQ(SnapshotOfJpeg(dcf_block, static_cast<uint32_t>(dcf.size()), &snapshot), XIF_OK);
  platform::MemFree(dcf_block);
  EXPECT_EQ(MakeExif(PlainJpeg(), snapshot).result, XIF_ERR_FORMAT);
  platform::MemFree(snapshot);
  const MemBlock short_block = test::MakeBlock(std::vector<uint8_t>(100));
  // A block of 100 bytes is too small to be a snapshot, which is an error of the argument and not
  // of the format.
  EXPECT_EQ(MakeExif(PlainJpeg(), short_block).result, XIF_ERR_PARAM);
  platform::MemFree(short_block);
}

TEST_F(ExifFromJpeg, FileFormWritesTheTargetOrTheSource) {
  TempDir dir;
  const std::vector<uint8_t> plain = PlainJpeg();
  // The result of the memory form serves as the expectation, so both forms must produce the same
  // bytes.
  const Made expected = MakeExif(plain);
  const std::string source = dir.Write("plain.jpg", plain);
  ASSERT_EQ(CreateXIFFromJPGFile(source.c_str(), dir.File("KIM00001.JPG").c_str(), 0), XIF_OK);
  EXPECT_EQ(test::ReadFile(dir.File("KIM00001.JPG")), expected.bytes);
  EXPECT_EQ(test::ReadFile(source), plain);
  // A null target replaces the source file itself.
  ASSERT_EQ(CreateXIFFromJPGFile(source.c_str(), nullptr, 0), XIF_OK);
  EXPECT_EQ(test::ReadFile(source), expected.bytes);
  // Now an Exif file: refused, and left as it is.
  EXPECT_EQ(CreateXIFFromJPGFile(source.c_str(), nullptr, 0), XIF_ERR_FORMAT);
  EXPECT_EQ(test::ReadFile(source), expected.bytes);
  // Two files and nothing else: neither the rewrite in place nor the refusal left a temporary
  // file.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"KIM00001.JPG", "plain.jpg"}));
}

// --- Failures at every step ----------------------------------------------

// Every file of a folder with its bytes.
std::map<std::string, std::vector<uint8_t>> Contents(const TempDir& dir) {
  // A map from name to bytes, so comparing two of them finds added, missing and changed files at
  // once, whatever the order of the listing.
  std::map<std::string, std::vector<uint8_t>> files;
  for (const std::string& name : dir.List()) files[name] = test::ReadFile(dir.File(name));
  return files;
}

// One operation that writes into the target folder: `prepare` brings the
// folder into its state before the call, `run` makes the call (on a caller
// block holding `block`, made before a failure is armed) and returns its
// result; names it hands out go into *names.
struct CallerBlock {
  MemBlock block;
  uint32_t size;
};
struct WritingOperation {
  const char* what;
  // Empty for operations that read their input from files; these get a block handle of 0.
  std::vector<uint8_t> block;
  std::function<ResultCode(const TempDir& source, const TempDir& target, CallerBlock in, std::string* names)>
      run;
};

// The bar keeps the two names apart, so a picture alone and a sound alone cannot look the same.
// Two empty names give "|".
std::string NameOutputs(const char* image, const char* sound) {
  return std::string(image, strnlen(image, kDcfNameSize)) + "|" +
         std::string(sound, strnlen(sound, kDcfNameSize));
}

// Brings both folders to one fixed state. KIM00002.JPG is the file some operations overwrite, and
// for the others it makes 3 the next KIM number; plain.jpg in the target is for the conversion in
// place.
void PrepareFolders(const TempDir& source, const TempDir& target) {
  source.Write("F3.JPG", CameraJpeg::Format3().Build());
  source.Write("PIC.JPG", Jpeg4());
  source.Write("SND.WAV", Wave4());
  source.Write("plain.jpg", PlainJpeg());
  target.Write("KIM00002.JPG", {'o', 'l', 'd'});
  target.Write("plain.jpg", PlainJpeg());
}

std::vector<WritingOperation> WritingOperations() {
  auto save = [](const TempDir&, const TempDir& target, CallerBlock in, std::string* names) {
    char image[kDcfNameSize], sound[kDcfNameSize];
    // The result is kept until the names have been recorded, so that a failed call's names can be
    // checked too.
    const ResultCode r = ExtractXIFFromMem(in.block, in.size, target.path().c_str(), image, sound);
    *names = NameOutputs(image, sound);
    return r;
  };
  auto copy_ex = [](const char* image_name, const char* sound_name) {
    // Captured by value: the lambda outlives copy_ex, and the pointers it copies lead to string
    // literals, which last for the whole run.
    return [=](const TempDir& source, const TempDir& target, CallerBlock, std::string* names) {
      char image[kDcfNameSize], sound[kDcfNameSize];
      uint32_t warnings = 0;
      const ResultCode r = CopyXIFFileEx(source.path().c_str(), image_name, sound_name, target.path().c_str(),
                                         image, sound, &warnings);
      *names = NameOutputs(image, sound);
      return r;
    };
  };
  const std::vector<uint8_t> combined4 =
      test::combined::File(Bytes(Padded(Jpeg4())), Bytes(Padded(Wave4()))).data();
  const std::vector<uint8_t> combined7 =
      test::combined::File(Bytes(Padded(Dcf().Build())), Bytes(Padded(riff::CameraWave().data()))).data();
  // The rows cover writing over an existing file, a new file, a pair of files and a source
  // replaced in place, since each has a different state to return to after a failure.
  return {
      {"CopyXIFFile over an existing file",
       {},
       [](const TempDir& source, const TempDir& target, CallerBlock, std::string*) {
         uint16_t warnings = 0;
         return CopyXIFFile(source.File("F3.JPG").c_str(), target.File("KIM00002.JPG").c_str(), &warnings);
       }},
      {"ExtractXIFFromMem0", CameraJpeg::Format3().Build(),
       [](const TempDir&, const TempDir& target, CallerBlock in, std::string*) {
         return ExtractXIFFromMem0(in.block, in.size, target.File("KIM00002.JPG").c_str());
       }},
      {"ExtractXIFFromMem of a picture", Dcf().Build(), save},
      {"ExtractXIFFromMem of a format-4 combined file", combined4, save},
      {"ExtractXIFFromMem of a format-7 combined file", combined7, save},
      {"CopyXIFFileEx of a pair", {}, copy_ex("PIC.JPG", "SND.WAV")},
      {"CopyXIFFileEx of a sound", {}, copy_ex(nullptr, "SND.WAV")},
      {"CopyXIFFileEx of a picture", {}, copy_ex("PIC.JPG", nullptr)},
      {"CreateXIFFromJPGFile to a new file",
       {},
       [](const TempDir& source, const TempDir& target, CallerBlock, std::string*) {
         return CreateXIFFromJPGFile(source.File("plain.jpg").c_str(), target.File("KIM00001.JPG").c_str(),
                                     0);
       }},
      {"CreateXIFFromJPGFile over its source",
       {},
       [](const TempDir&, const TempDir& target, CallerBlock, std::string*) {
         // Works inside the target folder, so a failed write here would cost the only copy of the
         // picture.
         return CreateXIFFromJPGFile(target.File("plain.jpg").c_str(), nullptr, 0);
       }},
  };
}

// Indexed by the numeric value of the point in the test below, so the order must follow the
// enumerators of platform::inject::Point.
const char* const kPointNames[] = {"alloc", "lock", "open", "create", "read", "write", "disk full", "rename"};

// The n-th step of each kind fails, n = 1, 2, ... until the operation makes
// fewer such steps: a failure leaves the target folder exactly as it was
// (nothing written, nothing half-written, no temporary file, the first
// file of a pair removed again), no name handed out and no block behind; a
// step the operation can do without gives the outcome of the run without a
// failure.
using WritingFailures = test::NoLeakTest;

TEST_F(WritingFailures, EveryFailingStepLeavesTheTargetFolderAsItWas) {
  using platform::inject::Point;
  const Point points[] = {Point::kAlloc, Point::kLock,  Point::kOpen,     Point::kCreate,
                          Point::kRead,  Point::kWrite, Point::kDiskFull, Point::kRename};
  for (const WritingOperation& op : WritingOperations()) {
    TempDir source, target;
    // Every attempt starts from the same files. Without this, what one attempt wrote would change
    // the numbers given in the next.
    auto reset = [&] {
      for (const std::string& name : source.List()) std::remove(source.File(name).c_str());
      for (const std::string& name : target.List()) std::remove(target.File(name).c_str());
      PrepareFolders(source, target);
    };
    // The caller's block is made before the failure is armed; a failed
    // call leaves it as it was.
    // Fails the n-th step at the point (none when n is 0); *fired tells
    // whether the failure happened.
    auto call = [&](Point point, uint32_t n, std::string* names, bool* fired) {
      const MemBlock block = op.block.empty() ? 0 : test::MakeBlock(op.block);
      if (n != 0) platform::inject::FailAt(point, n);
      const ResultCode r =
          op.run(source, target, CallerBlock{block, static_cast<uint32_t>(op.block.size())}, names);
      *fired = n != 0 && platform::inject::Pending(point) == 0;
      // Disarmed before the test goes on, so that a failure that has not happened yet cannot hit
      // the test's own reading and allocating.
      platform::inject::Reset();
      if (block != 0) {
        EXPECT_EQ(test::BlockBytes(block, static_cast<uint32_t>(op.block.size())), op.block);
        // Freed inside the helper, so that the count of live blocks afterwards shows just what the
        // operation left behind.
        platform::MemFree(block);
      }
      return r;
    };
    reset();
    const auto before = Contents(target);
    std::string success_names;
    bool fired = false;
    // With n = 0 nothing is armed and fired is false, so the point passed here has no effect. This
    // run gives the names and files that a successful call must produce.
    ASSERT_EQ(call(Point::kCount, 0, &success_names, &fired), XIF_OK) << op.what;
    const auto success = Contents(target);
    // The operation must change the folder; if it did not, "as before" and "as after success"
    // would be the same state and the checks below could not tell them apart.
    ASSERT_NE(success, before) << op.what;
    for (Point point : points) {
      // The loop normally ends at the break below; 200 is just an upper bound in case a failure
      // fires every time.
      for (uint32_t n = 1; n < 200; ++n) {
        SCOPED_TRACE(testing::Message()
                     << op.what << ", " << kPointNames[static_cast<int>(point)] << " step " << n);
        reset();
        // Counted after the folders are rebuilt and before the call makes its block, so the
        // comparison covers exactly one attempt.
        const uint32_t live = platform::MemLiveBlocks();
        std::string names;
        const ResultCode r = call(point, n, &names, &fired);
        EXPECT_EQ(platform::MemLiveBlocks(), live);
        // Success has two causes: the failure was never reached, or it hit a step the operation
        // can do without. Either way files and names must equal those of the undisturbed run.
        if (r == XIF_OK) {
          EXPECT_EQ(Contents(target), success);
          EXPECT_EQ(names, success_names);
        } else {
          EXPECT_EQ(Contents(target), before);
          // Operations without name outputs leave the string empty; the others must give "|", two
          // empty names.
          EXPECT_TRUE(names.empty() || names == "|") << names;
        }
        // A failure that did not fire means fewer than n steps of this kind, so a larger n would
        // not fire either and the next point follows.
        if (!fired) break;
      }
    }
  }
}

}  // namespace
}  // namespace molva
