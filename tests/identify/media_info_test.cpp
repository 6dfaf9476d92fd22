// Tests of the WAVE and AVI information exports, with the file-time
// fallback of their file forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "molva.h"
#include "platform/platform.h"
#include "support/file_times.h"
#include "support/media_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
namespace riff = test::riff;

template <class T>
bool AllZero(const T& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  for (size_t i = 0; i < sizeof record; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

void SetLocalWriteTime(const std::string& path, int year, int month, int day, int hour, int minute,
                       int second) {
  ASSERT_TRUE(test::SetLocalWriteTime(path, year, month, day, hour, minute, second));
}

WavInfo MemWav(const std::vector<uint8_t>& bytes, ResultCode* result) {
  MemBlock block = test::MakeBlock(bytes);
  WavInfo info;
  std::memset(&info, 0xCC, sizeof info);
  *result = GetXIFWavMemInfo(block, static_cast<uint32_t>(bytes.size()), &info);
  platform::MemFree(block);
  return info;
}

AviInfo MemAvi(const std::vector<uint8_t>& bytes, ResultCode* result) {
  MemBlock block = test::MakeBlock(bytes);
  AviInfo info;
  std::memset(&info, 0xCC, sizeof info);
  *result = GetAVIMemInfo(block, static_cast<uint32_t>(bytes.size()), &info);
  platform::MemFree(block);
  return info;
}

Bytes WaveWithoutDate() {
  return riff::File("WAVE", test::Join({riff::WaveFmtExtended(riff::kMuLaw8k, 0), riff::WaveFact(64),
                                        riff::List("INFO", riff::TextItems({{"INAM", "Sound 1"}})),
                                        riff::CameraExifList(), riff::WaveData(64)}));
}

TEST(WavInfo, CameraWave) {
  ResultCode result = 0;
  WavInfo w = MemWav(riff::CameraWave().data(), &result);
  ASSERT_EQ(result, XIF_OK);
  EXPECT_EQ(w.FormatTag, 7);
  EXPECT_EQ(w.Channels, 1);
  EXPECT_EQ(w.SamplesPerSec, 8000u);
  EXPECT_EQ(w.AvgBytesPerSec, 8000u);
  EXPECT_EQ(w.BlockAlign, 1);
  EXPECT_EQ(w.BitsPerSample, 8);
  EXPECT_EQ(w.ExtraFormatSize, 0);
  EXPECT_EQ(w.SampleLength, 64u);
  EXPECT_EQ(test::FieldText(w.Title), "Sound 1");
  EXPECT_EQ(test::FieldText(w.Genre), "Memo");
  EXPECT_EQ(test::FieldText(w.CreationDate), "2004-03-07");
  EXPECT_EQ(test::FieldText(w.Artist), "Camera owner");
  EXPECT_EQ(test::FieldText(w.Copyright), "Copyright 2004");
  EXPECT_EQ(test::FieldText(w.Time), "09:05:02");
  EXPECT_EQ(w.Reserved1, 0);
  for (uint8_t b : w.Reserved2) ASSERT_EQ(b, 0);

  // A warning (here stereo) still fills the record; a hard failure does
  // not.
  riff::WaveFormat stereo = riff::kMuLaw8k;
  stereo.channels = 2;
  Bytes warned =
      riff::File("WAVE", test::Join({riff::WaveFmtExtended(stereo, 0), riff::WaveFact(64),
                                     riff::CameraInfoList(), riff::CameraExifList(), riff::WaveData(64)}));
  w = MemWav(warned.data(), &result);
  EXPECT_EQ(result, XIF_OK);
  EXPECT_EQ(w.Channels, 2);
  Bytes no_exif = riff::File("WAVE", test::Join({riff::WaveFmt(riff::kMuLaw8k), riff::WaveData(8)}));
  w = MemWav(no_exif.data(), &result);
  EXPECT_EQ(result, XIF_ERR_FORMAT);
  EXPECT_TRUE(AllZero(w));
  w = MemWav(riff::CameraAvi().data(), &result);
  EXPECT_EQ(result, XIF_ERR_FORMAT);
  EXPECT_TRUE(AllZero(w));
}

TEST(WavInfo, FileTimeStandsInForTheDate) {
  test::TempDir dir;
  std::string name = dir.Write("KSOU0001.WAV", WaveWithoutDate().data());
  SetLocalWriteTime(name, 2004, 3, 7, 9, 5, 2);
  WavInfo w{};
  ASSERT_EQ(GetXIFWavFileInfo(name.c_str(), &w), XIF_OK);
  EXPECT_EQ(test::FieldText(w.CreationDate), "2004- 3- 7");
  EXPECT_EQ(test::FieldText(w.Time), " 9: 5: 2");  // the time of the file, not of "etim"
  EXPECT_EQ(test::FieldText(w.Title), "Sound 1");
  // The memory form has no file to ask.
  ResultCode result = 0;
  WavInfo m = MemWav(WaveWithoutDate().data(), &result);
  EXPECT_EQ(result, XIF_OK);
  EXPECT_EQ(m.CreationDate[0], 0);
  EXPECT_EQ(test::FieldText(m.Time), "09:05:02");
  // With a date in the file, the file's time is not used.
  std::string dated = dir.Write("KSOU0002.WAV", riff::CameraWave().data());
  SetLocalWriteTime(dated, 2010, 12, 31, 23, 59, 58);
  ASSERT_EQ(GetXIFWavFileInfo(dated.c_str(), &w), XIF_OK);
  EXPECT_EQ(test::FieldText(w.CreationDate), "2004-03-07");
  EXPECT_EQ(test::FieldText(w.Time), "09:05:02");
  // Also after a failure: a file that is no WAVE file answers 37 and still
  // gets the date of the file.
  std::string other = dir.Write("KIMG0001.GIF", Bytes().Str("GIF89a").Zeros(64).data());
  SetLocalWriteTime(other, 2010, 12, 31, 23, 59, 58);
  EXPECT_EQ(GetXIFWavFileInfo(other.c_str(), &w), XIF_ERR_FORMAT);
  EXPECT_EQ(test::FieldText(w.CreationDate), "2010-12-31");
  EXPECT_EQ(test::FieldText(w.Time), "23:59:58");
  EXPECT_EQ(w.FormatTag, 0);
  EXPECT_EQ(GetXIFWavFileInfo("/no/such/file.wav", &w), XIF_ERR_OPEN);
  EXPECT_TRUE(AllZero(w));
}

// The "exif" list beyond the first 7000 bytes: the file form loads more of
// the file and reads what the memory form reads in the whole file.
TEST(WavInfo, ExifListBeyondTheSelectiveLoad) {
  Bytes chunks = riff::WaveFmtExtended(riff::kMuLaw8k, 0);
  chunks.Append(riff::WaveFact(64)).Append(riff::Chunk("pad ", Bytes().Zeros(8000)));
  chunks.Append(riff::CameraInfoList()).Append(riff::CameraExifList()).Append(riff::WaveData(20000));
  const std::vector<uint8_t> wave = riff::File("WAVE", chunks).data();
  ResultCode result = 0;
  WavInfo memory = MemWav(wave, &result);
  ASSERT_EQ(result, XIF_OK);
  test::TempDir dir;
  std::string name = dir.Write("KSOU0001.WAV", wave);
  WavInfo file{};
  ASSERT_EQ(GetXIFWavFileInfo(name.c_str(), &file), XIF_OK);
  EXPECT_EQ(std::memcmp(&memory, &file, sizeof file), 0);
  EXPECT_EQ(test::FieldText(file.Time), "09:05:02");
  EXPECT_EQ(test::FieldText(file.CreationDate), "2004-03-07");
}

TEST(AviInfo, CameraAvi) {
  ResultCode result = 0;
  AviInfo a = MemAvi(riff::CameraAvi().data(), &result);
  ASSERT_EQ(result, XIF_OK);
  EXPECT_EQ(test::FieldText(a.Title), "Movie 1");
  EXPECT_EQ(test::FieldText(a.Genre), "Memo");
  EXPECT_EQ(test::FieldText(a.Artist), "Camera owner");
  EXPECT_EQ(test::FieldText(a.Copyright), "Copyright 2003");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.RecordingDate), 19), "2003:01:05  9: 5: 3");
  // The records are copied as they stand: numbers little-endian, the
  // four-character codes as big-endian numbers.
  auto le32 = [](const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); };
  EXPECT_EQ(le32(a.MainHeader), 0x61766968u);             // "avih"
  EXPECT_EQ(le32(a.MainHeader + 8), 66666u);              // microseconds per frame
  EXPECT_EQ(le32(a.MainHeader + 40), 320u);               // width
  EXPECT_EQ(le32(a.VideoStreamHeader + 8), 0x76696473u);  // "vids"
  EXPECT_EQ(le32(a.VideoFormat + 16), 0x4D4A5047u);       // "MJPG"
  EXPECT_EQ(le32(a.AudioStreamHeader + 8), 0x61756473u);  // "auds"
  EXPECT_EQ(a.AudioFormat[0], 7);                         // mu-law
  EXPECT_EQ(le32(a.AudioFormat + 4), 8000u);
  EXPECT_EQ(a.Reserved1, 0);
  EXPECT_EQ(a.Reserved2[0] | a.Reserved2[1] | a.Reserved3[0] | a.Reserved3[1], 0);
}

TEST(AviInfo, WarningLeavesTheRecordClear) {
  std::vector<uint8_t> bytes = riff::CameraAvi().data();
  for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], "JUNK", 4) == 0) std::memcpy(&bytes[i], "XUNK", 4);
  }
  ResultCode result = 0;
  AviInfo a = MemAvi(bytes, &result);
  EXPECT_EQ(result, XIF_WARN_AVI);
  EXPECT_TRUE(AllZero(a));
  // The file form: still 45, and the recording date is the file's time.
  test::TempDir dir;
  std::string name = dir.Write("MOV00001.AVI", bytes);
  SetLocalWriteTime(name, 2004, 3, 7, 9, 5, 2);
  AviInfo f{};
  EXPECT_EQ(GetAVIFileInfo(name.c_str(), &f), XIF_WARN_AVI);
  EXPECT_EQ(test::FieldText(f.RecordingDate), "2004: 3: 7  9: 5: 2");
  EXPECT_EQ(f.MainHeader[0], 0);
}

TEST(AviInfo, FileForm) {
  test::TempDir dir;
  std::string name = dir.Write("MOV00001.AVI", riff::CameraAvi().data());
  SetLocalWriteTime(name, 2010, 1, 2, 3, 4, 5);
  AviInfo f{};
  ASSERT_EQ(GetAVIFileInfo(name.c_str(), &f), XIF_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.RecordingDate), 19), "2003:01:05  9: 5: 3");
  ResultCode result = 0;
  AviInfo m = MemAvi(riff::CameraAvi().data(), &result);
  EXPECT_EQ(std::memcmp(&m, &f, sizeof f), 0);

  // Without "IDIT" the file's time stands in. (The AVI-7 rules want the
  // chunk; a 16-bit PCM movie is judged by the AVI-8 rules, which do not.)
  std::vector<uint8_t> bytes = riff::CameraAvi(riff::kPcm16At11k).data();
  for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], "IDIT", 4) == 0) std::memcpy(&bytes[i], "XDIT", 4);
  }
  name = dir.Write("MOV00002.AVI", bytes);
  SetLocalWriteTime(name, 2010, 1, 2, 3, 4, 5);
  EXPECT_EQ(GetAVIFileInfo(name.c_str(), &f), XIF_OK);
  EXPECT_EQ(f.AudioFormat[0], 1);  // the rest is filled
  EXPECT_EQ(test::FieldText(f.RecordingDate), "2010: 1: 2  3: 4: 5");
  EXPECT_EQ(GetAVIFileInfo("/no/such/file.avi", &f), XIF_ERR_OPEN);
  EXPECT_TRUE(AllZero(f));
}

TEST(MediaInfo, Arguments) {
  const std::vector<uint8_t> wave = riff::CameraWave().data();
  MemBlock block = test::MakeBlock(wave);
  const uint32_t size = static_cast<uint32_t>(wave.size());
  WavInfo w;
  AviInfo a;
  EXPECT_EQ(GetXIFWavMemInfo(block, size + 1, &w), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFWavMemInfo(block, size, nullptr), XIF_ERR_PARAM);
  EXPECT_EQ(GetAVIMemInfo(block, size + 1, &a), XIF_ERR_PARAM);
  EXPECT_EQ(GetAVIMemInfo(block, size, &a), XIF_ERR_FORMAT);  // a WAVE file
  EXPECT_TRUE(AllZero(a));
  EXPECT_EQ(GetAVIFileInfo(nullptr, nullptr), XIF_ERR_PARAM);
  platform::inject::FailAt(platform::inject::Point::kLock, 1);
  EXPECT_EQ(GetXIFWavMemInfo(block, size, &w), XIF_ERR_MEMORY);
  platform::inject::Reset();
  platform::MemFree(block);

  // Nothing stays allocated (the AVI thumbnail copy is freed).
  const uint32_t live = platform::MemLiveBlocks();
  ResultCode result = 0;
  MemAvi(riff::CameraAvi().data(), &result);
  EXPECT_EQ(result, XIF_OK);
  EXPECT_EQ(platform::MemLiveBlocks(), live);
}

}  // namespace
}  // namespace molva
