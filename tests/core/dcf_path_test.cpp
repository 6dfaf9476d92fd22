// Tests of the DCF path test. The folder test looks at the path below the
// drive that holds the file; the table gives that split directly (a
// splitter that takes everything up to the first separator as the drive),
// so that DCF folders at the root of a drive can be tested without one.
#include "core/dcf_path.h"

#include <gtest/gtest.h>

#include <string>

#include "molva.h"
#include "support/test_support.h"

namespace molva {
namespace {

// "E:\DCIM\..." -> drive "E:", rest "\DCIM\...". "/DCIM/..." -> drive "".
bool SplitAtFirstSeparator(const char* path, std::string* drive, std::string* rest) {
  std::string p = path;
  size_t sep = p.find_first_of("\\/");
  if (sep == std::string::npos) return false;
  *drive = p.substr(0, sep);
  *rest = p.substr(sep);
  return true;
}

bool NeverSplits(const char*, std::string*, std::string*) { return false; }

struct PathCase {
  const char* path;
  uint16_t type;
  uint32_t bits;
};

const PathCase kPaths[] = {
    {"E:\\DCIM\\100ABCDE\\KEST0001.JPG", kDcfDirectory, 0},
    {"E:/DCIM/999_____/KEST9999.JPG", kDcfDirectory, 0},
    {"/dcim/123abcde/kest0042.jpg", kDcfDirectory, 0},  // case is ignored
    {"E:\\DCIM/100ABCDE\\AB_10001.JPG", kDcfDirectory, 0},
    {"E:\\DCIM\\099ABCDE\\KEST0001.JPG", 0, XIF_WB_DCF_DIRECTORY},   // number below 100
    {"E:\\DCIM\\10AABCDE\\KEST0001.JPG", 0, XIF_WB_DCF_DIRECTORY},   // not a digit
    {"E:\\DCIM\\100ABC-E\\KEST0001.JPG", 0, XIF_WB_DCF_DIRECTORY},   // "-" is not allowed
    {"E:\\DCIM\\100ABCD\\KEST0001.JPG", 0, XIF_WB_DCF_DIRECTORY},    // 14 characters
    {"E:\\DCIM\\100ABCDEF\\KEST0001.JPG", 0, XIF_WB_DCF_DIRECTORY},  // 16 characters
    {"E:\\DCIMX100ABCDE\\KEST0001.JPG", 0, XIF_WB_DCF_DIRECTORY},
    {"E:\\X\\DCIM\\100ABCDE\\KEST0001.JPG", 0, XIF_WB_DCF_DIRECTORY},  // not at the root
    {"E:\\KEST0001.JPG", 0, XIF_WB_DCF_DIRECTORY},                     // the root itself
    {"E:\\IM01ABCD\\KEST0001.JPG", kOldStyleDirectory, 0},
    {"E:\\im99____\\KEST0001.JPG", kOldStyleDirectory, 0},
    {"E:\\IM00ABCD\\KEST0001.JPG", 0, XIF_WB_DCF_DIRECTORY},  // number 0
    {"E:\\IM1XABCD\\KEST0001.JPG", 0, XIF_WB_DCF_DIRECTORY},
    {"E:\\IM01ABC\\KEST0001.JPG", 0, XIF_WB_DCF_DIRECTORY},
    {"E:\\DCIM\\100ABCDE\\KEST0000.JPG", kDcfDirectory, XIF_WB_DCF_NAME},  // number 0
    {"E:\\DCIM\\100ABCDE\\KEST001.JPG", kDcfDirectory, XIF_WB_DCF_NAME},   // 7 characters
    {"E:\\DCIM\\100ABCDE\\KEST00001.JPG", kDcfDirectory, XIF_WB_DCF_NAME},
    {"E:\\DCIM\\100ABCDE\\KE-T0001.JPG", kDcfDirectory, XIF_WB_DCF_NAME},
    {"E:\\DCIM\\100ABCDE\\KEST000A.JPG", kDcfDirectory, XIF_WB_DCF_NAME},
    {"E:\\DCIM\\100ABCDE\\KEST0001.TIF", kDcfDirectory, XIF_WB_DCF_NAME},
    {"E:\\DCIM\\100ABCDE\\KEST0001.JPEG", kDcfDirectory, XIF_WB_DCF_NAME},
    {"E:\\DCIM\\100ABCDE\\KEST0001", kDcfDirectory, XIF_WB_DCF_NAME},
    {"E:\\DCIM\\100ABCDE\\KEST0001.JPG.JPG", kDcfDirectory, XIF_WB_DCF_NAME},
    {"E:\\temp\\photo.jpg", 0, XIF_WB_DCF_DIRECTORY | XIF_WB_DCF_NAME},
    // A multibyte character is never a letter of a DCF name.
    {"E:\\DCIM\\100ABC\xC3\xA9\\KEST0001.JPG", 0, XIF_WB_DCF_DIRECTORY},
};

TEST(DcfPath, Table) {
  for (const PathCase& c : kPaths) {
    SCOPED_TRACE(c.path);
    uint16_t type = 77;
    uint32_t bits = 0xFF;
    DcfPathTest(c.path, &SplitAtFirstSeparator, &type, &bits);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(bits, c.bits);
  }
}

// A name the splitter cannot place on a drive has no DCF folder, but its
// name is still judged.
TEST(DcfPath, UnplacedNameHasNoDcfFolder) {
  uint16_t type = 77;
  uint32_t bits = 0;
  DcfPathTest("\\DCIM\\100ABCDE\\KEST0001.JPG", &NeverSplits, &type, &bits);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(bits, XIF_WB_DCF_DIRECTORY);
  DcfPathTest(nullptr, &type, &bits);
  EXPECT_EQ(bits, XIF_WB_DCF_DIRECTORY | XIF_WB_DCF_NAME);
}

// Through the platform: a DCF-looking folder inside a temporary folder is
// not at the root of its drive (the mount point that holds it).
TEST(DcfPath, PlatformSplitFindsNoDcfFolderBelowTheRoot) {
  test::TempDir dir;
  std::string name = dir.path() + "/DCIM/100ABCDE/KEST0001.JPG";
  uint16_t type = 77;
  uint32_t bits = 0;
  DcfPathTest(name.c_str(), &type, &bits);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(bits, XIF_WB_DCF_DIRECTORY);
}

}  // namespace
}  // namespace molva
