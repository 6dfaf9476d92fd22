// cmd_name.cpp - "molva name": the next free file name(s) of a folder.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "molva.h"

namespace molva::cli {
namespace {

// Asks the library for the next free image and sound name in each folder and shows them. The
// options are turned into kind codes once, and each folder then gets its own pair of name buffers.
// An empty buffer stands for "no such name": NameJson gives it as an empty JSON value, and the
// text output leaves its line out.
uint16_t ImageKindOf(const std::string& text) {
  if (text == "tif") return tool::kImageKindTiff;
  if (text == "avi") return tool::kImageKindMovie;
  if (text == "none") return tool::kImageKindNone;
  // Takes "jpg" and whatever else is not matched above, so a new choice for --image needs its own
  // line here or it is treated as JPEG.
  return tool::kImageKindJpeg;
}

// Trimmed is given the full buffer size, so name must point to at least kDcfNameSize bytes.
Json NameJson(const char* name) { return name[0] == '\0' ? Json() : Json(Trimmed(name, tool::kDcfNameSize)); }

class Name final : public Command {
  void Define(Options& o) override {
    o.OneOf("--format", "N", &format_type_, {3, 4, 5, 7, 8},
            "format type: 3 and 4 number KIM00001.JPG upwards, 5, 7 and 8 KIMG0001.JPG upwards (default 7)");
    o.Choice("--image", "KIND", &image_, {"jpg", "tif", "avi", "none"},
             "jpg (default), tif, avi (a movie, format types 7 and 8) or none");
    o.Flag("--sound", &sound_,
           "also a sound name (KIM00001.WAV, KIMG0001.WAV; KSO00001.WAV or KSOU0001.WAV with --image none)");
    o.Names("FOLDER", &folders_, "the folders to look into");
  }

  int Run(Context& context) override {
    const uint16_t image_kind = ImageKindOf(image_);
    const uint16_t sound_kind = sound_ ? tool::kSoundKindWave : tool::kSoundKindNone;
    return RunEach(context, folders_, [&](Report& out) {
      const std::string& folder = out.subject();
      // Both start as zeros because the tests below look at the first character, also for a name
      // that was not asked for.
      char image_name[tool::kDcfNameSize] = {};
      char sound_name[tool::kDcfNameSize] = {};
      const ResultCode result =
          GetXIFFileNameEx(format_type_, folder.c_str(), image_kind, sound_kind, image_name, sound_name);
      Json& json = out.json();
      json["folder"] = folder;
      json["format_type"] = format_type_;
      json["image_kind"] = image_kind;
      json["sound_kind"] = sound_kind;
      json["result"] = ResultJson(result);
      // The names are recorded before the result is tested, so a failed folder has the same JSON
      // keys as a good one.
      json["image_name"] = NameJson(image_name);
      json["sound_name"] = NameJson(sound_name);
      out.Fail(result);
      if (result != XIF_OK) return;
      if (out.many()) out.Print("%s:\n", folder.c_str());
      if (image_name[0] != '\0')
        out.Print("image: %s\n", EscapeField(image_name, tool::kDcfNameSize).c_str());
      if (sound_name[0] != '\0')
        out.Print("sound: %s\n", EscapeField(sound_name, tool::kDcfNameSize).c_str());
    });
  }

  // The defaults here and in image_ apply when the options are absent and must agree with their
  // help texts.
  uint16_t format_type_ = 7;
  std::string image_ = "jpg";
  bool sound_ = false;
  std::vector<std::string> folders_;
};

const Register<Name> kName{"name", "show the next free file name(s) of a folder",
                           "The folder is listed and the largest number in use found; nothing is created,\n"
                           "so the same names come back until a file with them exists."};

}  // namespace
}  // namespace molva::cli
