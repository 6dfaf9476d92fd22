// Tests of the "date" and "memo" commands: reading, setting file by file,
// JSON output, exit status and usage errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "molva.h"
#include "support/camera_files.h"
#include "support/file_times.h"
#include "support/media_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

namespace riff = test::riff;

std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

TEST(DateCli, ReadSetDelete) {
  test::TempDir dir;
  const std::string jpeg = dir.Write("KIMG0001.JPG", test::CameraJpeg().Build());
  const std::string wave = dir.Write("KSOU0001.WAV", riff::CameraWave().data());
  const std::string avi = dir.Write("KMOV0001.AVI", riff::CameraAvi().data());
  int status = -1;
  std::string out = Molva("date " + jpeg + " " + wave + " " + avi, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "KIMG0001.JPG: 2004-03-07 09:05:02")) << out;
  EXPECT_TRUE(Has(out, "KSOU0001.WAV: 2004-03-07 09:05:02")) << out;
  EXPECT_TRUE(Has(out, "KMOV0001.AVI: 2003-01-05 09:05:03")) << out;

  // Set file by file: the AVI file of format type 7 takes it, a text file
  // does not, and the status says so.
  const std::string text = dir.Write("notes.txt", {'h', 'i', '!', '\n', 0, 0, 0, 0, 0, 0});
  out = Molva("date --set \"2010-11-12 13:14:15\" " + jpeg + " " + text + " " + avi, &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "KIMG0001.JPG: date set to 2010-11-12 13:14:15")) << out;
  EXPECT_TRUE(
      Has(out, "notes.txt: not handled by this command: not a JPEG, TIFF, RIFF or QuickTime file (37"))
      << out;
  EXPECT_TRUE(Has(out, "KMOV0001.AVI: date set to 2010-11-12 13:14:15")) << out;
  out = Molva("--json date " + jpeg + " " + avi, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "\"date\":\"2010-11-12 13:14:15\",\"from_file_time\":false")) << out;

  // The delete of a date it did not add.
  out = Molva("date --delete " + avi, &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "37 XIF_ERR_FORMAT")) << out;

  // A sound file without a date shows the time of its file.
  const std::string bare =
      dir.Write("KSOU0002.WAV", riff::File("WAVE", test::Join({riff::WaveFmt(riff::kPcm16At11k),
                                                               riff::CameraExifList(), riff::WaveData(8)}))
                                    .data());
  ASSERT_TRUE(test::SetLocalWriteTime(bare, 2005, 6, 7, 8, 9, 10));
  out = Molva("date " + bare, &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "34 XIF_ERR_NO_ITEM")) << out;
  EXPECT_TRUE(Has(out, "KSOU0002.WAV: file time 2005-06-07 08:09:10")) << out;
  out = Molva("--json date " + bare, &status);
  EXPECT_TRUE(Has(out, "\"date\":\"2005-06-07 08:09:10\",\"from_file_time\":true")) << out;
}

TEST(DateCli, Usage) {
  int status = -1;
  for (const char* args : {"date", "date --set", "date --set \"2004-1-5 10:00:00\" x.jpg",
                           "date --set \"2004-01-05 10:00:00\" --delete x.jpg", "date --bogus x.jpg"}) {
    SCOPED_TRACE(args);
    Molva(args, &status);
    EXPECT_EQ(status, 2);
  }
}

TEST(MemoCli, ReadAndSet) {
  test::TempDir dir;
  const std::string jpeg = dir.Write("KIMG0001.JPG", test::CameraJpeg().Build());
  const std::string wave = dir.Write("KSOU0001.WAV", riff::CameraWave().data());
  int status = -1;
  std::string out = Molva("memo " + jpeg + " " + wave, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "KIMG0001.JPG: [ascii] \"memo text\"")) << out;
  EXPECT_TRUE(Has(out, "KSOU0001.WAV: [ascii] \"memo text\"")) << out;

  out = Molva("memo --set \"new memo\" --code ascii " + jpeg + " " + wave, &status);
  EXPECT_EQ(status, 0) << out;
  out = Molva("memo " + jpeg + " " + wave, &status);
  EXPECT_TRUE(Has(out, "KIMG0001.JPG: [ascii] \"new memo\"")) << out;
  EXPECT_TRUE(Has(out, "KSOU0001.WAV: [none] \"new memo\"")) << out;  // zero code bytes in WAVE files

  // Unicode: UTF-8 in, 16-bit units in the file, UTF-8 out (text and
  // JSON, with the units' bytes in hex); a WAVE file refuses it.
  out = Molva("memo --set \"h\xC3\xA9 \xF0\x9F\x98\x80\" --code unicode " + jpeg + " " + wave, &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Has(out, "KSOU0001.WAV: 37 XIF_ERR_FORMAT")) << out;
  out = Molva("memo " + jpeg, &status);
  EXPECT_TRUE(Has(out, "[unicode] \"h\xC3\xA9 \xF0\x9F\x98\x80\"")) << out;
  out = Molva("--json memo " + jpeg, &status);
  EXPECT_TRUE(Has(
      out, "\"code\":\"unicode\",\"text\":\"h\xC3\xA9 \xF0\x9F\x98\x80\",\"hex\":\"6800e90020003dd800de\""))
      << out;

  // Without --code the code follows the text: ASCII text as ascii, any
  // other as unicode; --code none writes eight zero code bytes.
  const struct {
    const char* args;
    const char* json;
  } codes[] = {
      {"--set plain", "\"code\":\"ascii\",\"text\":\"plain\""},
      {"--set \"caf\xC3\xA9\"", "\"code\":\"unicode\",\"text\":\"caf\xC3\xA9\""},
      {"--set plain --code none", "\"code\":\"none\",\"text\":\"plain\""},
  };
  for (const auto& row : codes) {
    SCOPED_TRACE(row.args);
    out = Molva("memo " + std::string(row.args) + " " + jpeg, &status);
    EXPECT_EQ(status, 0) << out;
    out = Molva("--json memo " + jpeg, &status);
    EXPECT_TRUE(Has(out, row.json)) << out;
  }
}

// The command line's UTF-8 stored in the code's characters (jis as JIS X
// 0208 codes, two 7-bit bytes a character) and shown again as given; a text
// the code cannot hold is refused with the file left byte for byte.
TEST(MemoCli, TextInItsCharacterCode) {
  test::TempDir dir;
  const std::string jpeg = dir.Write("KIMG0001.JPG", test::CameraJpeg().Build());
  const struct {
    const char* code;
    uint16_t number;
    std::string text;    // UTF-8
    std::string stored;  // the bytes of the memo
  } stored[] = {
      {"jis", XIF_MEMO_JIS, "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xE6\xBC\xA2\xE5\xAD\x97", "%F%9%H4A;z"},
      // The ideographic space and a full-width digit.
      {"jis", XIF_MEMO_JIS, "\xE3\x82\xA2\xE3\x80\x80\xEF\xBC\x91", "%\"!!#1"},
      {"ascii", XIF_MEMO_ASCII, "plain text", "plain text"},
  };
  for (const auto& row : stored) {
    SCOPED_TRACE(row.stored);
    int status = -1;
    std::string out = Molva("memo --set '" + row.text + "' --code " + row.code + " " + jpeg, &status);
    EXPECT_EQ(status, 0) << out;
    uint16_t code = 0;
    char text[257] = {};
    ASSERT_EQ(GetXIFMemoFile(jpeg.c_str(), &code, text), XIF_OK);
    EXPECT_EQ(code, row.number);
    EXPECT_EQ(std::string(text), row.stored);
    out = Molva("memo " + jpeg, &status);
    EXPECT_TRUE(Has(out, "KIMG0001.JPG: [" + std::string(row.code) + "] \"" + row.text + "\"\n")) << out;
    out = Molva("--json memo " + jpeg, &status);
    // JSON holds the text decoded, as UTF-8.
    EXPECT_TRUE(Has(out, "\"code\":\"" + std::string(row.code) + "\",\"text\":\"" + row.text + "\"")) << out;
  }

  const struct {
    const char* code;
    std::string text;
  } refused[] = {
      {"ascii", "caf\xC3\xA9"}, {"jis", "new memo"},  // ASCII: not JIS X 0208
      {"jis", "\xEF\xBD\xB1"},                        // half-width katakana
      {"jis", "\xE4\xB8\x82"},                        // a JIS X 0212 ideograph
      {"jis", "\xED\x95\x9C"},                        // Hangul
      {"jis", "\xFF"},                                // not UTF-8
  };
  const std::vector<uint8_t> before = test::ReadFile(jpeg);
  for (const auto& row : refused) {
    SCOPED_TRACE(row.text);
    int status = -1;
    const std::string out = Molva("memo --set '" + row.text + "' --code " + row.code + " " + jpeg, &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_TRUE(Has(out, "the text has characters that " + std::string(row.code) + " cannot hold")) << out;
    EXPECT_EQ(test::ReadFile(jpeg), before);
  }
}

// A jis memo whose bytes are not JIS X 0208 codes is shown as bytes.
TEST(MemoCli, ShowsAJisMemoThatIsNotJisAsBytes) {
  test::TempDir dir;
  const std::string jpeg = dir.Write("KIMG0001.JPG", test::CameraJpeg().Build());
  const struct {
    const char* bytes;
    std::string shown;
  } rows[] = {
      {"new memo", "new memo"},        // a space among the bytes
      {"%F%", "%F%"},                  // an odd count
      {"%F\xA5\xB9", "%F\\xa5\\xb9"},  // 8-bit bytes
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shown);
    ASSERT_EQ(PutXIFMemoFile0(jpeg.c_str(), XIF_MEMO_JIS, row.bytes), XIF_OK);
    int status = -1;
    const std::string out = Molva("memo " + jpeg, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, "[jis] \"" + row.shown + "\"\n")) << out;
  }
}

// Text in the JSON output: what is UTF-8 goes out as it is, so that a
// script reads the names and memos it stored; every byte that is not
// UTF-8 goes out as \udcXX (U+DC00 plus the byte), from which the bytes
// can be restored; control characters as \u00XX.
TEST(MemoCli, JsonTextIsUtf8AndBytesThatAreNotAreEscaped) {
  const struct {
    const char* name;
    std::string file;  // its name
    std::string memo;  // the bytes stored, code none
    std::string json_file, json_memo;
  } rows[] = {
      {"UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E_\xC3\xBC.jpg",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x98\x80",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E_\xC3\xBC.jpg",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x98\x80"},
      {"Latin-1", "caf\xE9.jpg", "caf\xE9 \xFF", "caf\\udce9.jpg", "caf\\udce9 \\udcff"},
      {"a stray continuation byte, an overlong form", "a\x80.jpg", "\xC0\xAF/", "a\\udc80.jpg",
       "\\udcc0\\udcaf/"},
      {"a surrogate, a code point beyond U+10FFFF", "s.jpg", "\xED\xA0\x80 \xF4\x90\x80\x80", "s.jpg",
       "\\udced\\udca0\\udc80 \\udcf4\\udc90\\udc80\\udc80"},
      {"a sequence cut short, control characters", "c.jpg", "\x01\t\xE6\x97", "c.jpg",
       "\\u0001\\t\\udce6\\udc97"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempDir dir;
    const std::string jpeg = dir.Write(row.file, test::CameraJpeg().Build());
    ASSERT_EQ(PutXIFMemoFile0(jpeg.c_str(), XIF_MEMO_NONE, row.memo.c_str()), XIF_OK);
    int status = -1;
    const std::string out = Molva("--json memo '" + jpeg + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, "/" + row.json_file + "\",\"result\"")) << out;
    EXPECT_TRUE(Has(out, "\"code\":\"none\",\"text\":\"" + row.json_memo + "\"")) << out;
    const std::string dated = Molva("--json date '" + jpeg + "'", &status);
    EXPECT_TRUE(Has(dated, "/" + row.json_file + "\",")) << dated;
  }
}

TEST(MemoCli, Usage) {
  int status = -1;
  for (const char* args : {"memo", "memo --code ascii x.jpg", "memo --set x --code latin x.jpg",
                           "memo --set \"\xFF\" --code unicode x.jpg"}) {
    SCOPED_TRACE(args);
    Molva(args, &status);
    EXPECT_EQ(status, 2);
  }
}

}  // namespace
}  // namespace molva
