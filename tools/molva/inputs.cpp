// inputs.cpp - the files of a command's file list: names as given, the
// files of folders (recursively with -r), and names read from stdin or
// from list files (see cli.h).
#include <algorithm>
#include <fstream>
#include <iostream>
#include <set>
#include <utility>

#include "cli.h"

namespace molva::cli {
namespace {

using tool::FolderEntry;

// The kinds of file the camera line writes, by their extensions: JPEG and
// TIFF pictures, WAVE sounds, AVI and QuickTime movies.
const char* const kCameraExtensions[] = {"jpg", "jpeg", "jpe", "tif", "tiff", "wav", "avi", "mov", "qt"};

// Folders nested deeper than this are not listed (a file system can nest
// folders without end through links the identities do not catch).
constexpr int kMaxFolderDepth = 64;

std::string LowerExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

class Expander {
 public:
  explicit Expander(const Inputs& inputs) : inputs_(inputs) {}

  Expanded Run() {
    for (const std::string& argument : inputs_.arguments) {
      if (argument == "-") {
        ReadList("-", std::cin);
      } else {
        Add(argument);
      }
    }
    for (const std::string& list : inputs_.lists) {
      if (list == "-") {
        ReadList(list, std::cin);
        continue;
      }
      std::ifstream in(list);
      if (!in) {
        out_.failed.emplace_back(list, "the list cannot be read");
        continue;
      }
      ReadList(list, in);
    }
    return std::move(out_);
  }

 private:
  bool Wanted(const std::string& name) const {
    const std::string ext = LowerExtension(name);
    if (inputs_.extensions.empty()) {
      return std::find(std::begin(kCameraExtensions), std::end(kCameraExtensions), ext) !=
             std::end(kCameraExtensions);
    }
    for (const std::string& wanted : inputs_.extensions) {
      if (wanted == "*" || wanted == ext) return true;
    }
    return false;
  }

  void ReadList(const std::string& list, std::istream& in) {
    if (list == "-" && stdin_read_) return;  // stdin holds one list
    if (list == "-") stdin_read_ = true;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) Add(line);
    }
  }

  // A name as given: a folder is listed, anything else is an item (the
  // command tells what is wrong with a name that names nothing).
  void Add(const std::string& name) {
    uint64_t device = 0, inode = 0;
    if (!tool::FolderIdentity(name, &device, &inode)) {
      out_.files.push_back(name);
      return;
    }
    List(name, device, inode, 0);
  }

  void List(const std::string& folder, uint64_t device, uint64_t inode, int depth) {
    if (!visited_.insert({device, inode}).second) return;  // met again through a link
    std::vector<FolderEntry> entries;
    std::string reason;
    if (!tool::ListFolder(folder, &entries, &reason)) {
      out_.failed.emplace_back(folder, "the folder cannot be listed: " + reason);
      return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    for (const FolderEntry& e : entries) {
      if (e.name[0] == '.') {
        if (e.kind != FolderEntry::Kind::kFolder) ++out_.hidden;
        continue;
      }
      if (e.kind == FolderEntry::Kind::kFolder) {
        if (inputs_.recursive && depth < kMaxFolderDepth) List(prefix + e.name, e.device, e.inode, depth + 1);
        continue;
      }
      if (e.kind != FolderEntry::Kind::kFile || !Wanted(e.name)) {
        ++out_.other;
        continue;
      }
      out_.files.push_back(prefix + e.name);
    }
  }

  const Inputs& inputs_;
  Expanded out_;
  std::set<std::pair<uint64_t, uint64_t>> visited_;
  bool stdin_read_ = false;
};

}  // namespace

Expanded ExpandInputs(const Inputs& inputs) { return Expander(inputs).Run(); }

}  // namespace molva::cli
