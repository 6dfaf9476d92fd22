// The loss report against an independent reader: real files of other
// cameras are copied to a temporary folder and written again with
// "molva rewrite --force" (the forced edit through the command-line
// guard), and exiftool lists their tags before and after. Every tag that
// vanished or changed is in the report of the edit, and nothing the
// report says is dropped or cut survived as it was. Skips itself without
// exiftool or the corpus.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/container.h"
#include "items/edit_kinds.h"
#include "support/test_support.h"
#include "write/loss_report.h"

namespace molva {
namespace {

std::string Quote(const std::string& path) { return "'" + path + "'"; }

// One line of "exiftool -a -G1 -H -s": group, tag id, name, value.
struct Tag {
  std::string group;
  int id;  // -1 for tags without one
  std::string name;
  std::string value;
  bool operator<(const Tag& o) const {
    return std::tie(group, id, name, value) < std::tie(o.group, o.id, o.name, o.value);
  }
};

// Groups whose values exiftool makes up (file system, composites) or that
// describe the file rather than its metadata.
bool Derived(const std::string& group) {
  return group == "System" || group == "File" || group == "ExifTool" || group == "Composite";
}

std::vector<Tag> Exiftool(const std::string& file) {
  std::istringstream out(test::RunCommand("exiftool -q -q -a -G1 -H -s " + Quote(file) + " 2>/dev/null"));
  std::vector<Tag> tags;
  for (std::string line; std::getline(out, line);) {
    const size_t close = line.find(']');
    const size_t colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
    Tag tag;
    tag.group = line.substr(1, close - 1);
    if (Derived(tag.group)) continue;
    std::istringstream words(line.substr(close + 1, colon - close - 1));
    std::string id;
    words >> id >> tag.name;
    tag.id = id.rfind("0x", 0) == 0 ? std::stoi(id, nullptr, 16) : -1;
    tag.value = line.substr(colon + 3);
    tags.push_back(tag);
  }
  return tags;
}

// The place of the report that an exiftool group of an IFD stands for.
bool IfdPlace(const std::string& group, LossPlace* place) {
  static const std::map<std::string, LossPlace> kPlaces = {{"IFD0", LossPlace::kIfd0},
                                                           {"IFD1", LossPlace::kIfd1},
                                                           {"ExifIFD", LossPlace::kExif},
                                                           {"GPS", LossPlace::kGps},
                                                           {"InteropIFD", LossPlace::kInterop}};
  auto it = kPlaces.find(group);
  if (it == kPlaces.end()) return false;
  *place = it->second;
  return true;
}

// Directories that exiftool reads out of the value of one tag, and the tag.
bool TagOfDirectory(const std::string& group, uint16_t* tag) {
  if (group.rfind("ICC", 0) == 0) {
    *tag = 0x8773;
  } else if (group.rfind("XMP", 0) == 0) {
    *tag = 0x02BC;
  } else if (group == "PrintIM") {
    *tag = 0xC4A5;
  } else if (group == "IPTC") {
    *tag = 0x83BB;
  } else if (group == "Photoshop") {
    *tag = 0x8649;
  } else {
    return false;
  }
  return true;
}

// Values that every rewrite recomputes: where the thumbnail and the strips
// now lie.
bool Recomputed(const Tag& tag) {
  return tag.id == 0x0111 || tag.id == 0x0201 || tag.id == 0x0120 ||
         (tag.group == "IFD1" && tag.id == 0x0202);
}

bool Reported(const LossReport& report, const Tag& tag) {
  LossPlace place;
  uint16_t directory_tag = 0;
  for (const LossItem& item : report.items) {
    if (IfdPlace(tag.group, &place)) {
      // The tag itself, or its whole IFD.
      if (item.place == place && (item.tag == tag.id || item.tag == 0)) return true;
    } else if (TagOfDirectory(tag.group, &directory_tag)) {
      if (item.tag == directory_tag) return true;
    } else if (item.place == LossPlace::kMakerNote || item.place == LossPlace::kCameraInfo) {
      return true;  // a maker note's own group
    }
  }
  return false;
}

std::vector<std::string> CorpusFiles() {
  return {"Canon_40D.jpg",     "Fujifilm_FinePix_E500.jpg", "Nikon_D70.jpg",      "Olympus_C8080WZ.jpg",
          "Pentax_K10D.jpg",   "gps_DSCN0010.jpg",          "xmp_BlueSquare.jpg", "xmp_no_exif.jpg",
          "tiff_Arbitro.tiff", "tiff_Tless0.tiff"};
}

// A forced edit through the tool, and the tag it sets on purpose.
struct Edit {
  EditKind kind;
  const char* arguments;  // behind "molva COMMAND FILE"
  const char* command;
  const char* group;
  int tag;
};

constexpr Edit kEdits[] = {
    {EditKind::kRewrite, "", "rewrite", "", -1},
    {EditKind::kDate, "--set '2003-01-05 09:05:03'", "date", "ExifIFD", 0x9003},
    {EditKind::kMemo, "--set 'interop memo' --code ascii", "memo", "ExifIFD", 0x9286},
    {EditKind::kKMeta, "--set --names a,b --text interop", "kmeta", "", -1},
    {EditKind::kKMetaLong, "--set --names a,b --text interop --long", "kmeta", "", -1},
};

// Runs the edit on a copy of the corpus file and compares what exiftool
// reads before and after with the report of the edit.
void CompareForcedEdit(const test::TempDir& dir, const std::string& name, const Edit& edit) {
  {
    const std::vector<uint8_t> bytes = test::ReadFile(test::CorpusFile(name));
    const std::string copy = dir.Write(name, bytes);
    const ByteView image(bytes.data(), bytes.size());
    LossReport report;
    ASSERT_EQ(ReportLoss(image, PlanEdit(edit.kind, DetectContainer(image)), &report), XIF_OK);
    std::string lines;
    for (const LossItem& item : report.items) lines += "  " + DescribeLoss(item) + "\n";

    const std::vector<Tag> before = Exiftool(copy);
    int status = -1;
    const std::string target = edit.kind == EditKind::kRewrite ? Quote(copy) : edit.arguments;
    const std::string out = test::RunCommand(
        std::string(MOLVA_CLI) + " " + edit.command + " " + Quote(copy) + " " + target + " --force 2>&1",
        &status);
    if (status != 0) {
      // The edit refuses the file (a TIFF file of another format type for
      // the date): it is left as it was, and nothing was lost.
      EXPECT_EQ(test::ReadFile(copy), bytes) << out;
      return;
    }
    const std::vector<Tag> after = Exiftool(copy);
    const std::set<Tag> after_set(after.begin(), after.end());
    std::set<std::pair<std::string, int>> after_ids;
    std::set<std::string> after_groups;
    for (const Tag& t : after) {
      after_ids.insert({t.group, t.id});
      after_groups.insert(t.group);
    }

    // Every tag that vanished or changed is in the report.
    for (const Tag& t : before) {
      if (after_set.count(t) != 0 || Recomputed(t) || (t.group == edit.group && t.id == edit.tag)) continue;
      EXPECT_TRUE(Reported(report, t)) << "[" << t.group << "] " << t.name << " (" << t.id
                                       << ") = " << t.value << " vanished or changed, but the report says:\n"
                                       << lines;
    }
    // Nothing the report drops or cuts survived as it was.
    for (const LossItem& item : report.items) {
      LossPlace place;
      for (const Tag& t : before) {
        const bool same_tag = IfdPlace(t.group, &place) && place == item.place && t.id == item.tag;
        if (!same_tag) continue;
        if (item.kind == LossKind::kDropped) {
          EXPECT_EQ(after_ids.count({t.group, t.id}), 0u)
              << DescribeLoss(item) << ", yet exiftool still reads it";
        } else if (item.kind == LossKind::kCut) {
          EXPECT_EQ(after_set.count(t), 0u) << DescribeLoss(item) << ", yet exiftool reads the same value";
        }
      }
      if (item.place == LossPlace::kMakerNote && item.kind == LossKind::kCut) {
        // Forced, a maker note that would be cut is dropped: no group of it is left.
        for (const Tag& t : before) {
          LossPlace ignored;
          uint16_t ignored_tag;
          if (!IfdPlace(t.group, &ignored) && !TagOfDirectory(t.group, &ignored_tag)) {
            EXPECT_EQ(after_groups.count(t.group), 0u) << "maker-note group " << t.group << " survived";
          }
        }
      }
    }
  }
}

TEST(LossInterop, TheReportNamesWhatExiftoolSeesVanish) {
  if (!test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  test::TempDir dir;
  for (const Edit& edit : kEdits) {
    for (const std::string& name : CorpusFiles()) {
      SCOPED_TRACE(name + ", " + edit.command);
      CompareForcedEdit(dir, name, edit);
    }
  }
}

}  // namespace
}  // namespace molva
