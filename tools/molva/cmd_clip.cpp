// cmd_clip.cpp - "molva clip": the clip image of a JPEG or QuickTime file:
// its length, extracted into a file, or stored from one.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli.h"
#include "edit_guard.h"
#include "molva.h"
#include "reading.h"

namespace molva::cli {
namespace {

// Shows, extracts or stores a file's clip image. Run takes one of two paths: with --store the
// bytes of IN are loaded by ReadBytes and written through GuardedEdit, otherwise Read fetches the
// image and may save it to OUT. Both paths leave their result, length and action in a ClipReport,
// from which the JSON and the closing text line are made.
bool ReadBytes(const std::string& name, std::vector<uint8_t>* bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

struct ClipReport {
  ResultCode result = XIF_OK;
  uint32_t length = 0;
  const char* action = "read";
};

ClipReport Read(const Context& context, const std::string& file, const std::string& extract_to) {
  ClipReport r;
  MemBlock block = 0;
  r.result = tool::GetXIFClipImageFile(file.c_str(), &block, &r.length, ReadingOf(context));
  if (r.result == XIF_OK && !extract_to.empty()) {
    // Set before the write, so that Run can tell a failure to write OUT from a failure to read
    // FILE by the action alone.
    r.action = "extracted";
    r.result = MemToFile(block, r.length, extract_to.c_str());
  }
  // Released only after MemToFile has used it, and also when that write failed.
  if (block != 0) MemBlockFree(block);
  return r;
}

class Clip final : public Command {
  void Define(Options& o) override {
    o.Text("--extract", "OUT", &out_, "write the clip image's bytes to OUT", &extract_);
    o.Text("--store", "IN", &in_,
           "store the bytes of IN as the clip image, replacing the one the file had (FILE is written back "
           "only on "
           "success)",
           &store_);
    o.Edits(&edit_);
    o.Argument("FILE", &file_, "a JPEG or QuickTime file");
    o.Exclusive({{"--extract", &extract_}, {"--store", &store_}});
    o.Check([this] {
      // Reading and extracting do not change FILE, so an edit option without --store is refused
      // instead of being silently ignored.
      if ((edit_.force || edit_.dry_run || edit_.keep_time || edit_.backup) && !store_)
        return std::string("the edit options go with --store");
      return std::string();
    });
  }

  int Run(Context& context) override {
    std::vector<uint8_t> clip;
    // IN is read before the report is opened: an unreadable IN is a usage error and FILE is not
    // touched.
    if (store_ && !ReadBytes(in_, &clip)) return Usage(context, "cannot read " + in_);
    return RunOne(context, file_, [&](Report& report) {
      const std::string& file = report.subject();
      ClipReport r;
      EditOutcome edit;
      if (store_) {
        r.action = "stored";
        r.length = static_cast<uint32_t>(clip.size());
        // Through the guard, with the memory form of the setter.
        const EditRequest request(EditKind::kClip,
                                  "a clip image of " + std::to_string(r.length) + " bytes from " + in_,
                                  [&](MemBlock* block, uint32_t* size) {
                                    // The setter takes the length by pointer, so it gets a copy
                                    // and r.length keeps the size of IN for the report.
                                    uint32_t length = r.length;
                                    return PutXIFClipImageMem(block, size, &length, clip.data());
                                  });
        edit = GuardedEdit(report, edit_, file, request);
        r.result = edit.result;
      } else {
        r = Read(context, file, extract_ ? out_ : std::string());
        report.Fail(std::string(r.action) == "extracted" ? out_ : file, r.result);
      }
      Json& json = report.json();
      json["file"] = file;
      json["action"] = r.action;
      if (store_) {
        JsonEditOutcome(json, edit);
      } else {
        json["result"] = ResultJson(r.result);
      }
      json["length"] = r.result == XIF_OK ? r.length : 0;
      // A dry run can have an OK result without being done, so the result alone would not keep the
      // "stored" line from being printed.
      if ((store_ && !edit.Done()) || r.result != XIF_OK) return;  // the guard or Fail has said why
      if (r.length == 0) {
        report.Print("%s: no clip image\n", file.c_str());
      } else {
        const std::string done = store_ ? " stored" : extract_ ? " extracted to " + out_ : "";
        report.Print("%s: clip image of %u bytes%s\n", file.c_str(), r.length, done.c_str());
      }
    });
  }

  std::string out_, in_, file_;
  bool extract_ = false, store_ = false;
  EditOptions edit_;
};

const Register<Clip> kClip{"clip", "show, extract or store the clip image of a JPEG or QuickTime file",
                           "The clip image is found through the maker note's tags 0x1004 and 0x1005; a\n"
                           "JPEG file without one shows \"no clip image\", a QuickTime file gives 34."};

}  // namespace
}  // namespace molva::cli
