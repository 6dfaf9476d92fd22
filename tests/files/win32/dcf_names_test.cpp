// DCF naming on Windows drives: a two-character path such as "C:" is the
// root folder of that drive (the path gets its "\"), not the current folder
// of the drive.
#include <gtest/gtest.h>

#include <string>

#include "molva.h"
#include "platform/platform.h"

namespace molva {
namespace {

TEST(DcfNames, TwoCharacterPathIsTheRootOfTheDrive) {
  // The drive of the folder for temporary files, whose root takes a file.
  std::string temp, drive, rest;
  ASSERT_TRUE(platform::TempPath(&temp));
  ASSERT_TRUE(platform::SplitDrive(temp.c_str(), &drive, &rest));
  ASSERT_EQ(drive.size(), 2u) << drive;
  const std::string marker = drive + "\\KIM65000.JPG";
  platform::FileHandle f = platform::FileCreateAlways(marker.c_str());
  ASSERT_NE(f, platform::kInvalidFile) << "cannot create " << marker;
  platform::FileClose(f);

  for (const std::string& path : {drive, drive + "\\"}) {
    SCOPED_TRACE(path);
    char name[13] = {};
    EXPECT_EQ(GetXIFFileName(path.c_str(), name), XIF_OK);
    EXPECT_STREQ(name, "KIM65001.JPG");
  }
  platform::FileDelete(marker.c_str());
}

}  // namespace
}  // namespace molva
