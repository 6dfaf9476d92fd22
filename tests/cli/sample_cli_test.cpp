// The sample file the tool makes is a conforming camera file: it detects as
// format type 7 without a warning bit, and it carries the date asked for.
#include <gtest/gtest.h>

#include <string>

#include "core/blocks.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace molva {
namespace {

TEST(SampleCli, MakesAConformingFormatSevenJpeg) {
  test::TempDir dir;
  std::string file = dir.File("KIMG0001.JPG");
  int status = -1;
  std::string out = test::RunCommand(
      std::string(MOLVA_CLI) + " sample " + file + " --date '2004-03-07 09:05:02' 2>&1", &status);
  ASSERT_EQ(status, 0) << out;

  MemBlock block = 0;
  uint32_t size = 0;
  ASSERT_EQ(CreateMemFromFile(&block, file.c_str(), &size), XIF_OK);
  OwnedBlock owned(block);
  EXPECT_EQ(size % 1024, 0u);
  uint16_t format_type = 0, kind = 0;
  uint32_t warnings = 0xFFFF;
  EXPECT_EQ(CheckXIFMemEx(block, size, &format_type, &warnings, &kind), XIF_OK);
  EXPECT_EQ(format_type, 7);
  EXPECT_EQ(warnings, 0u);
  EXPECT_EQ(kind, 1);
  FileInfo info{};
  ASSERT_EQ(GetXIFMemInfo(block, size, &info), XIF_OK);
  EXPECT_EQ(info.Width, 640);
  EXPECT_EQ(info.Height, 480);
  EXPECT_EQ(info.Year, 2004);
  EXPECT_EQ(info.Month, 3);
  EXPECT_EQ(info.Day, 7);
  EXPECT_EQ(info.Hour, 9);
  EXPECT_EQ(info.Second, 2);
}

TEST(SampleCli, RefusesABadDate) {
  test::TempDir dir;
  int status = -1;
  test::RunCommand(std::string(MOLVA_CLI) + " sample " + dir.File("x.jpg") + " --date 2004-13-01 2>&1",
                   &status);
  EXPECT_EQ(status, 2);
  EXPECT_FALSE(test::FileExists(dir.File("x.jpg")));
}

}  // namespace
}  // namespace molva
