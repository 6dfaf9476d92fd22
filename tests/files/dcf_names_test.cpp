// Tests of the DCF naming calls: tables of folder contents and arguments,
// each row in a fresh temporary folder, through the exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/dcf_names.h"
#include "molva.h"
#include "support/test_support.h"

namespace molva {
namespace {

namespace fs = std::filesystem;

// Fills the folder: names ending in "/" become folders, others empty files.
void Populate(const test::TempDir& dir, const std::vector<std::string>& entries) {
  // Entries are made in list order, one level deep: create_directory makes just the last path
  // component, so a nested entry would need its parent earlier in the list.
  for (const std::string& entry : entries) {
    // The emptiness test must come first, because back() on an empty string is undefined.
    if (!entry.empty() && entry.back() == '/') {
      // The closing slash is only the marker and is cut off: "100KESTO/" makes the folder
      // 100KESTO.
      fs::create_directory(dir.File(entry.substr(0, entry.size() - 1)));
    } else {
      dir.Write(entry, {});
    }
  }
}

// A name buffer pre-filled with garbage, so that a test sees what the call
// wrote into all of its 13 bytes.
struct NameBuffer {
  // Room for a full 8.3 name and its terminator: "KIM00001.JPG" is 12 characters, the 13th byte is
  // the zero.
  char bytes[kDcfNameSize];
  // The fill byte is not zero, so a byte the call leaves untouched makes Holds fail even when it
  // lies behind the terminator.
  NameBuffer() { std::memset(bytes, 'X', sizeof bytes); }
  // The expected name followed by zero bytes up to the end of the buffer.
  bool Holds(const std::string& name) const {
    // The array starts as zeros, so the unused tail is part of the expectation: for "100KESTO"
    // bytes 8 to 12 must be zero too.
    char expected[kDcfNameSize] = {};
    // The cap keeps an overlong expected name from writing past the array.
    std::memcpy(expected, name.data(), name.size() < kDcfNameSize ? name.size() : kDcfNameSize);
    // A comparison of all 13 bytes, not of strings. Holds("") therefore demands 13 zero bytes,
    // which is how the tests check that a refused call clears its output.
    return std::memcmp(bytes, expected, sizeof bytes) == 0;
  }
  // The search ends at the end of the buffer when there is no zero byte, so an untouched buffer
  // prints as 13 times "X" instead of reading beyond it.
  std::string Text() const { return std::string(bytes, std::find(bytes, bytes + sizeof bytes, '\0')); }
};

// One call of GetXIFFileNameEx: the folder's contents, the three selectors and what must come
// back. A kind of 0 asks for no name of that sort.
struct FileCase {
  const char* label;
  std::vector<std::string> entries;
  uint16_t format_type;
  uint16_t image_kind;
  uint16_t sound_kind;
  ResultCode result;
  const char* image;  // expected names ("" for none)
  const char* sound;
};

TEST(DcfNames, FileNamesByFolderContent) {
  const std::vector<std::string> kNone;
  // A refused row expects "" twice, so both outputs must be cleared. In "type 4 only its names
  // count" kim00003.jpg alone counts and gives 4; the others fail on the extension, on four or six
  // digits, on the prefix, on a letter among the digits or on a dot inside the name. Past 65535
  // the types differ: type 4 counts KSO70000.WAV and has no number left, type 3 skips KIM70000.JPG
  // and goes on from 2 to 3.
  const FileCase cases[] = {
      // An empty folder starts every scheme at 1.
      {"type 3", kNone, 3, 1, 0, XIF_OK, "KIM00001.JPG", ""},
      {"type 4 jpeg and sound", kNone, 4, 1, 3, XIF_OK, "KIM00001.JPG", "KIM00001.WAV"},
      {"type 4 tiff", kNone, 4, 2, 0, XIF_OK, "KIM00001.TIF", ""},
      {"type 4 sound alone", kNone, 4, 0, 3, XIF_OK, "", "KSO00001.WAV"},
      {"type 5 jpeg and sound", kNone, 5, 1, 3, XIF_OK, "KIMG0001.JPG", "KIMG0001.WAV"},
      {"type 7 jpeg", kNone, 7, 1, 0, XIF_OK, "KIMG0001.JPG", ""},
      {"type 7 tiff and sound", kNone, 7, 2, 3, XIF_OK, "KIMG0001.TIF", "KIMG0001.WAV"},
      {"type 8 movie", kNone, 8, 4, 0, XIF_OK, "KMOV0001.AVI", ""},
      {"type 8 sound alone", kNone, 8, 0, 3, XIF_OK, "", "KSOU0001.WAV"},

      // Format types and kinds that do not fit.
      {"type 0", kNone, 0, 1, 0, XIF_ERR_FORMAT_TYPE, "", ""},
      {"type 2", kNone, 2, 1, 0, XIF_ERR_FORMAT_TYPE, "", ""},
      {"type 6", kNone, 6, 1, 0, XIF_ERR_FORMAT_TYPE, "", ""},
      {"type 9", kNone, 9, 1, 0, XIF_ERR_FORMAT_TYPE, "", ""},
      {"type 3 no image", kNone, 3, 0, 0, XIF_ERR_PARAM, "", ""},
      {"type 3 tiff", kNone, 3, 2, 0, XIF_ERR_FILE_KIND, "", ""},
      {"type 3 with sound", kNone, 3, 1, 3, XIF_ERR_FILE_KIND, "", ""},
      {"type 4 movie", kNone, 4, 4, 0, XIF_ERR_FILE_KIND, "", ""},
      {"type 5 tiff", kNone, 5, 2, 0, XIF_ERR_FILE_KIND, "", ""},
      {"type 5 movie", kNone, 5, 4, 0, XIF_ERR_FILE_KIND, "", ""},
      {"type 5 sound alone", kNone, 5, 0, 3, XIF_ERR_PARAM, "", ""},
      {"type 7 nothing asked", kNone, 7, 0, 0, XIF_ERR_PARAM, "", ""},
      {"type 7 image kind 3", kNone, 7, 3, 0, XIF_ERR_FILE_KIND, "", ""},
      {"type 7 movie with sound", kNone, 7, 4, 3, XIF_ERR_PARAM, "", ""},
      {"type 7 sound kind 5 clears the image", kNone, 7, 1, 5, XIF_ERR_FILE_KIND, "", ""},

      // KIM numbering of format type 4: KIM and KSO, three extensions.
      {"type 4 KIM and KSO",
       {"KIM00007.JPG", "KSO00009.WAV", "notes.txt"},
       4,
       1,
       3,
       XIF_OK,
       "KIM00010.JPG",
       "KIM00010.WAV"},
      {"type 4 only its names count",
       {"kim00003.jpg", "KIM00050.BMP", "KIM0060.JPG", "KIM000070.JPG", "KIX00080.JPG", "KIM0009A.TIF",
        "KIM00.90.WAV"},
       4,
       1,
       0,
       XIF_OK,
       "KIM00004.JPG",
       ""},
      {"type 4 at 65535", {"KIM65535.TIF"}, 4, 1, 0, XIF_ERR_NO_NUMBER, "", ""},
      {"type 4 counts numbers past 65535", {"KSO70000.WAV"}, 4, 1, 0, XIF_ERR_NO_NUMBER, "", ""},
      {"type 4 at 65534", {"KSO65534.WAV"}, 4, 0, 3, XIF_OK, "", "KSO65535.WAV"},

      // Format type 3 lists "KIM?????.???" only.
      {"type 3 ignores KSO",
       {"KIM00007.JPG", "KSO00009.WAV", "notes.txt"},
       3,
       1,
       0,
       XIF_OK,
       "KIM00008.JPG",
       ""},
      {"type 3 any letter case", {"kim00012.jpg"}, 3, 1, 0, XIF_OK, "KIM00013.JPG", ""},
      {"type 3 at 65535", {"KIM65535.JPG"}, 3, 1, 0, XIF_ERR_NO_NUMBER, "", ""},
      {"type 3 at 65534", {"KIM65534.JPG"}, 3, 1, 0, XIF_OK, "KIM65535.JPG", ""},
      {"type 3 ignores numbers past 65535",
       {"KIM70000.JPG", "KIM00002.WAV"},
       3,
       1,
       0,
       XIF_OK,
       "KIM00003.JPG",
       ""},

      // DCF numbering: four free characters, four digits, any extension.
      {"DCF free characters", {"ABCD0042.JPG", "X_YZ0100.WAV"}, 7, 1, 0, XIF_OK, "KIMG0101.JPG", ""},
      {"DCF space and hyphen do not count",
       {"ABCD0042.JPG", "AB D0500.JPG", "AB-D0600.JPG"},
       7,
       1,
       0,
       XIF_OK,
       "KIMG0043.JPG",
       ""},
      {"DCF needs an 8.3 name",
       {"ABCD0042.XYZ", "ABCD0500.J.G", "ABCD0600JPGX", "ABCD06000.JP", "ABC0700.JPG", "ABCDE0800.JPG"},
       7,
       1,
       0,
       XIF_OK,
       "KIMG0043.JPG",
       ""},
      {"DCF any letter case", {"kImG0077.Jpg"}, 8, 1, 3, XIF_OK, "KIMG0078.JPG", "KIMG0078.WAV"},
      {"DCF at 9999 type 5", {"KIMG9999.JPG"}, 5, 1, 0, XIF_ERR_NO_NUMBER, "", ""},
      {"DCF at 9999 type 7", {"KIMG9999.JPG"}, 7, 1, 0, XIF_ERR_NO_NUMBER, "", ""},
      {"DCF at 9999 type 8", {"KIMG9999.JPG"}, 8, 0, 3, XIF_ERR_NO_NUMBER, "", ""},
      {"DCF at 9998", {"ABCD9998.TIF"}, 7, 4, 0, XIF_OK, "KMOV9999.AVI", ""},
  };
  for (const FileCase& c : cases) {
    // Puts the row's label into each failure message of this pass; without it a failed row could
    // not be told from its neighbours.
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    Populate(dir, c.entries);
    // Both outputs are passed even where one name is not asked for, so the row also shows that the
    // unasked one is filled with zeros.
    NameBuffer image;
    NameBuffer sound;
    EXPECT_EQ(GetXIFFileNameEx(c.format_type, dir.path().c_str(), c.image_kind, c.sound_kind, image.bytes,
                               sound.bytes),
              c.result);
    // Checked whatever the result was: an error code with a stale or half-written name is a
    // failure as well.
    EXPECT_TRUE(image.Holds(c.image)) << image.Text();
    EXPECT_TRUE(sound.Holds(c.sound)) << sound.Text();
  }
}

// The format type and the folder kind have 32 bits here, against 16 in FileCase, so that rows can
// set bits above the low 16.
struct FolderCase {
  const char* label;
  std::vector<std::string> entries;
  uint32_t format_type;
  uint32_t folder_kind;
  ResultCode result;
  const char* name;
};

// Each folder kind counts its own shape of name. In a parent with 101kesto and im07kidx, kind 1
// answers 102KESTO and kind 2 answers IM08KIDX.
TEST(DcfNames, FolderNamesByParentContent) {
  const std::vector<std::string> kNone;
  // In "free characters" 120AB_DE alone counts and gives 121: the others have a hyphen, a letter
  // among the three digits, or four or six characters after them. 050ABCDE does not lead to 051;
  // the first number stays 100. Of 0x10007 the low 16 bits are 7, which is accepted, and of
  // 0x10004 they are 4, which is refused like a plain 4.
  const FolderCase cases[] = {
      {"empty, DCF kind", kNone, 7, 1, XIF_OK, "100KESTO"},
      {"empty, IM kind", kNone, 7, 2, XIF_OK, "IM01KIDX"},
      {"largest folder; a file does not count",
       {"100KESTO/", "105ABCDE/", "200KESTO"},
       7,
       1,
       XIF_OK,
       "106KESTO"},
      {"IM folder", {"IM03KIDX/"}, 5, 2, XIF_OK, "IM04KIDX"},
      {"any letter case, DCF kind", {"101kesto/", "im07kidx/"}, 8, 1, XIF_OK, "102KESTO"},
      {"any letter case, IM kind", {"101kesto/", "im07kidx/"}, 8, 2, XIF_OK, "IM08KIDX"},
      {"numbers start above 99", {"050ABCDE/"}, 7, 1, XIF_OK, "100KESTO"},
      {"free characters",
       {"120AB_DE/", "130AB-DE/", "14XABCDE/", "150ABCD/", "160ABCDEF/"},
       7,
       1,
       XIF_OK,
       "121KESTO"},
      {"IM needs its digits and free characters",
       {"IM0AKIDX/", "IM06KI-X/", "IM5KIDX/"},
       7,
       2,
       XIF_OK,
       "IM01KIDX"},
      {"DCF at 999", {"999ABCDE/"}, 7, 1, XIF_ERR_NO_NUMBER, ""},
      {"DCF at 998", {"998ABCDE/"}, 7, 1, XIF_OK, "999KESTO"},
      {"IM at 99", {"IM99KIDX/"}, 7, 2, XIF_ERR_NO_NUMBER, ""},
      {"format type from the low 16 bits", kNone, 0x10007, 1, XIF_OK, "100KESTO"},
      {"folder kind from the low 16 bits", kNone, 7, 0x10002, XIF_OK, "IM01KIDX"},
      {"format type 3", kNone, 3, 1, XIF_ERR_FORMAT_TYPE, ""},
      {"format type 4", kNone, 4, 1, XIF_ERR_FORMAT_TYPE, ""},
      {"format type 6", kNone, 6, 1, XIF_ERR_FORMAT_TYPE, ""},
      {"format type 0x10004", kNone, 0x10004, 1, XIF_ERR_FORMAT_TYPE, ""},
      {"folder kind 0", kNone, 7, 0, XIF_ERR_FILE_KIND, ""},
      {"folder kind 3", kNone, 7, 3, XIF_ERR_FILE_KIND, ""},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    Populate(dir, c.entries);
    NameBuffer name;
    // The path comes first here and the format type second, the other way round than in
    // GetXIFFileNameEx.
    EXPECT_EQ(GetXIFDirNameEx(dir.path().c_str(), c.format_type, c.folder_kind, name.bytes), c.result);
    EXPECT_TRUE(name.Holds(c.name)) << name.Text();
  }
}

// The three calls on one path, each with the arguments that are valid in an
// empty folder.
ResultCode Type3Call(const char* path, NameBuffer* out) { return GetXIFFileName(path, out->bytes); }
// The sound kind is 0, so no sound name is asked for and its output may be null.
ResultCode Type4Call(const char* path, NameBuffer* out) {
  return GetXIFFileNameEx(4, path, 1, 0, out->bytes, nullptr);
}
ResultCode Type7Call(const char* path, NameBuffer* out) {
  return GetXIFFileNameEx(7, path, 1, 0, out->bytes, nullptr);
}
// Folder kind 1 asks for the form with three leading digits, which starts at 100.
ResultCode FolderCall(const char* path, NameBuffer* out) { return GetXIFDirNameEx(path, 7, 1, out->bytes); }

// Brings the exports, whose parameters differ, to one signature, so that PathChecks can run one
// table of paths through each of them.
struct Call {
  const char* label;
  ResultCode (*run)(const char*, NameBuffer*);
  const char* name_in_empty_folder;
};
const Call kCalls[] = {
    {"GetXIFFileName", Type3Call, "KIM00001.JPG"},
    {"GetXIFFileNameEx 4", Type4Call, "KIM00001.JPG"},
    {"GetXIFFileNameEx 7", Type7Call, "KIMG0001.JPG"},
    {"GetXIFDirNameEx", FolderCall, "100KESTO"},
};

// The folder is not quite empty: it holds plain.txt, which fits no naming scheme, so the first
// name of each scheme is still the right answer.
TEST(DcfNames, PathChecks) {
  test::TempDir dir;
  // Write hands back the path of the new file, used below as a path that exists but is no folder.
  std::string file = dir.Write("plain.txt", {});
  struct PathCase {
    const char* label;
    const char* path;
    bool valid;               // an existing folder
    ResultCode invalid_code;  // otherwise
  };
  // These strings are named locals because the table keeps their c_str() pointers; a temporary
  // would be gone before the loop reads it.
  const std::string missing = dir.File("missing");
  const std::string slash = dir.path() + "/";
  const std::string backslash = dir.path() + "\\";
  // Null is a parameter error, while a path that can be read but names no folder is a directory
  // error. One closing separator of either kind is accepted.
  const PathCase cases[] = {
      {"null", nullptr, false, XIF_ERR_PARAM},
      {"empty", "", false, XIF_ERR_DIRECTORY},
      {"one character", "q", false, XIF_ERR_DIRECTORY},
      {"missing", missing.c_str(), false, XIF_ERR_DIRECTORY},
      {"a file", file.c_str(), false, XIF_ERR_DIRECTORY},
      {"folder", dir.path().c_str(), true, XIF_OK},
      {"folder and /", slash.c_str(), true, XIF_OK},
      {"folder and \\", backslash.c_str(), true, XIF_OK},
  };
  // Each call meets each path: 4 calls and 8 paths make 32 checks.
  for (const Call& call : kCalls) {
    for (const PathCase& c : cases) {
      SCOPED_TRACE(std::string(call.label) + ", " + c.label);
      NameBuffer out;
      // The braces make both branches of the conditional a ResultCode.
      EXPECT_EQ(call.run(c.path, &out), c.valid ? ResultCode{XIF_OK} : c.invalid_code);
      EXPECT_TRUE(out.Holds(c.valid ? call.name_in_empty_folder : "")) << out.Text();
    }
  }
}

// A path of exactly `length` bytes that names an existing folder (nested
// inside the temporary folder), or "" when the temporary folder's own path
// is too long for it.
std::string FolderPathOfLength(const test::TempDir& dir, size_t length) {
  std::string path = dir.path();
  // The shortest possible addition is a separator and one character, hence the 2.
  if (path.size() + 2 > length) return "";
  // Adds 101 bytes a time until at most 101 are missing. From a path of 20 bytes to 247 there are
  // 227 missing, then 126, then 25, so the last folder gets a separator and 24 letters.
  while (length - path.size() > 101) {
    path += "/" + std::string(100, 'd');
    // Each level is created before the next one is added, because create_directory makes no
    // missing parents.
    fs::create_directory(path);
  }
  path += "/" + std::string(length - path.size() - 1, 'e');
  // An existing folder is no error for create_directory, so the rows that share a length, such as
  // the two with 247, reuse the same folders.
  fs::create_directory(path);
  return path;
}

// The closing separator counts towards the length. File names accept 247 bytes, so 247 plus a
// separator is refused; folder names accept 251, so 251 plus a separator is refused as well.
TEST(DcfNames, PathLengthLimits) {
  test::TempDir dir;
  struct LengthCase {
    size_t length;
    bool trailing_separator;  // one more byte after the folder's path
    // Also the expectation for format type 7, which has the same limit.
    ResultCode type4;         // GetXIFFileNameEx
    ResultCode folder;        // GetXIFDirNameEx
  };
  const LengthCase cases[] = {
      {247, false, XIF_OK, XIF_OK},
      {247, true, XIF_ERR_PARAM, XIF_OK},
      {248, false, XIF_ERR_PARAM, XIF_OK},
      {251, false, XIF_ERR_PARAM, XIF_OK},
      {251, true, XIF_ERR_PARAM, XIF_ERR_PARAM},
      {252, false, XIF_ERR_PARAM, XIF_ERR_PARAM},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.trailing_separator ? " + separator" : ""));
    std::string path = FolderPathOfLength(dir, c.length);
    // The empty string is FolderPathOfLength's sign that the length cannot be reached. GTEST_SKIP
    // returns from the test, so the rows after this one do not run either.
    if (path.empty()) GTEST_SKIP() << "temporary folder path too long: " << dir.path();
    if (c.trailing_separator) path += "/";
    NameBuffer out;
    EXPECT_EQ(Type4Call(path.c_str(), &out), c.type4);
    EXPECT_EQ(Type7Call(path.c_str(), &out), c.type4);
    EXPECT_EQ(FolderCall(path.c_str(), &out), c.folder);
  }
}

// Restores the current folder at the end of a test that changes it.
class CurrentFolder {
 public:
  // The old folder is saved in the initialiser, before the body changes it. The current folder
  // belongs to the whole process, so a test that left it changed would affect relative paths in
  // later tests.
  explicit CurrentFolder(const fs::path& folder) : saved_(fs::current_path()) { fs::current_path(folder); }
  // Runs on an early return too, for instance after a failed ASSERT.
  ~CurrentFolder() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// POSIX has no drives: a two-character path gets its separator like a drive
// and is then the folder of that name in the current folder.
TEST(DcfNames, TwoCharacterPathIsListedWithASeparator) {
  test::TempDir dir;
  // Declared after dir and therefore destroyed before it, so the process has left the temporary
  // folder by the time dir goes away.
  CurrentFolder here(dir.path());
  NameBuffer name;
  // No folder of that name exists yet, so the relative path is refused and the output cleared.
  EXPECT_EQ(GetXIFFileName("C:", name.bytes), XIF_ERR_DIRECTORY);
  EXPECT_TRUE(name.Holds(""));

  fs::create_directory(dir.File("C:"));
  dir.Write("C:/KIM00005.JPG", {});
  // All three spellings reach the same folder, where number 5 is taken and 6 is next.
  for (const char* path : {"C:", "C:/", "C:\\"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(GetXIFFileName(path, name.bytes), XIF_OK);
    EXPECT_TRUE(name.Holds("KIM00006.JPG")) << name.Text();
  }
}

TEST(DcfNames, NullOutputs) {
  test::TempDir dir;
  const char* path = dir.path().c_str();
  NameBuffer image;
  NameBuffer sound;
  EXPECT_EQ(GetXIFFileName(path, nullptr), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFDirNameEx(path, 7, 1, nullptr), XIF_ERR_PARAM);
  // Both names are asked for and neither has an output.
  EXPECT_EQ(GetXIFFileNameEx(7, path, 1, 3, nullptr, nullptr), XIF_ERR_PARAM);
  // Null paths are refused before anything else.
  EXPECT_EQ(GetXIFFileNameEx(6, nullptr, 1, 0, image.bytes, nullptr), XIF_ERR_PARAM);
  // Format type 4 would give XIF_ERR_FORMAT_TYPE here, and so would type 6 in the call above.
  // Getting XIF_ERR_PARAM shows that the path is looked at first.
  EXPECT_EQ(GetXIFDirNameEx(nullptr, 4, 1, image.bytes), XIF_ERR_PARAM);

  // One output may be null when its name is not asked for.
  EXPECT_EQ(GetXIFFileNameEx(7, path, 1, 0, image.bytes, nullptr), XIF_OK);
  EXPECT_TRUE(image.Holds("KIMG0001.JPG"));
  EXPECT_EQ(GetXIFFileNameEx(7, path, 0, 3, nullptr, sound.bytes), XIF_OK);
  // A sound asked for alone gets the KSOU prefix, not the KIMG it would share with an image.
  EXPECT_TRUE(sound.Holds("KSOU0001.WAV"));

  // Asking for a name whose output is null is refused, and the other name
  // is left empty.
  struct Asked {
    uint16_t format_type;
    uint16_t image_kind;
    uint16_t sound_kind;
    // True gives the buffer to the image and null to the sound, false the reverse.
    bool image_out;
  };
  for (const Asked& a : {Asked{7, 1, 3, true}, Asked{4, 2, 3, true}, Asked{7, 1, 0, false},
                         Asked{4, 1, 3, false}, Asked{3, 1, 0, false}}) {
    SCOPED_TRACE(std::to_string(a.format_type) + "/" + std::to_string(a.image_kind) + "/" +
                 std::to_string(a.sound_kind));
    NameBuffer other;
    char* image_out = a.image_out ? other.bytes : nullptr;
    char* sound_out = a.image_out ? nullptr : other.bytes;
    EXPECT_EQ(GetXIFFileNameEx(a.format_type, path, a.image_kind, a.sound_kind, image_out, sound_out),
              XIF_ERR_PARAM);
    // The other name could have been formed, yet it must not be handed out when the call as a
    // whole is refused.
    EXPECT_TRUE(other.Holds(""));
  }
}

// Names come from the listing alone: asking twice gives the same name until
// a file with it exists.
TEST(DcfNames, SameNameUntilTheFileExists) {
  test::TempDir dir;
  NameBuffer first;
  NameBuffer second;
  // Fatal on failure, since the steps below use both names.
  ASSERT_EQ(GetXIFFileNameEx(7, dir.path().c_str(), 1, 3, first.bytes, second.bytes), XIF_OK);
  NameBuffer again;
  ASSERT_EQ(GetXIFFileNameEx(7, dir.path().c_str(), 1, 0, again.bytes, nullptr), XIF_OK);
  EXPECT_TRUE(again.Holds(first.Text()));
  // Asking reserves nothing: the folder is still empty after two calls.
  EXPECT_EQ(dir.List(), std::vector<std::string>{});

  dir.Write(second.Text(), {});  // the sound file alone takes the number
  ASSERT_EQ(GetXIFFileNameEx(7, dir.path().c_str(), 1, 0, again.bytes, nullptr), XIF_OK);
  // KIMG0001.WAV has used up number 1 for the picture as well, because the numbering does not look
  // at the extension.
  EXPECT_TRUE(again.Holds("KIMG0002.JPG"));
}

}  // namespace
}  // namespace molva
