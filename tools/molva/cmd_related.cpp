// cmd_related.cpp - "molva related": the file that belongs with a picture
// or a sound, read or recorded file by file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "edit_guard.h"
#include "molva.h"
#include "reading.h"

namespace molva::cli {
namespace {

constexpr size_t kNameSize = 13;  // 12 characters and a zero byte

class Related final : public Command {
  void Define(Options& o) override {
    o.Value("--set", "NAME",
            "record NAME (1 to 12 characters) in every file; only files of format type 4 record it, each is "
            "written "
            "back only on success",
            &set_, [this](const std::string& option, const std::string& text) {
              if (text.empty() || text.size() >= kNameSize) {
                return option + " takes a name of 1 to 12 characters, not \"" + text + "\"";
              }
              value_ = text;
              return std::string();
            });
    o.Edits(&edit_);
    o.Inputs(&inputs_);
  }

  int Run(Context& context) override {
    char wanted[kNameSize] = {};
    std::memcpy(wanted, value_.data(), value_.size());
    return RunEach(context, inputs_, [&](Report& out) {
      const std::string& file = out.subject();
      Json& json = out.json();
      json["file"] = file;
      char name[kNameSize] = {};
      if (set_) {
        // Through the guard, with the memory form of the setter.
        EditRequest request(EditKind::kRelated, "\"" + value_ + "\"", [&](MemBlock* block, uint32_t* size) {
          return PutXIFRelMem(block, size, wanted);
        });
        request.new_text_known = true;
        request.new_text_bytes = static_cast<uint32_t>(value_.size());
        const EditOutcome edit = GuardedEdit(out, edit_, file, request);
        JsonEditOutcome(json, edit);
        json["related"] = value_;
        // The guard has told of a refusal, a dry run or a failure.
        if (edit.Done())
          out.Print("%s: related file set to \"%s\"\n", file.c_str(), EscapeField(wanted, kNameSize).c_str());
        return;
      }
      const ResultCode result = tool::GetXIFRelFile(file.c_str(), name, ReadingOf(context));
      json["result"] = ResultJson(result);
      // Without a name the library answers 81 with 12 spaces.
      json["related"] = Trimmed(name, sizeof name);
      json["related_hex"] = HexBytes(name, strnlen(name, sizeof name));
      out.Fail(result);
      if (result == XIF_OK) out.Print("%s: \"%s\"\n", file.c_str(), EscapeField(name, sizeof name).c_str());
    });
  }

  std::string value_;
  bool set_ = false;
  EditOptions edit_;
  Inputs inputs_;
};

const Register<Related> kRelated{
    "related", "show or record the file that belongs with a picture or sound",
    "JPEG and TIFF files record the name in their RelatedSoundFile tag, WAVE files in\n"
    "the erel item of their exif list; for files of format types 7 and 8 the partner\n"
    "in the same folder is found by the base name (.WAV for a picture, .JPG or .TIF\n"
    "for a sound). Without a name the result is 81 and the name is 12 spaces."};

}  // namespace
}  // namespace molva::cli
