// cmd_name.cpp - "molva name": the next free file name(s) of a folder.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "files/dcf_names.h"
#include "molva.h"
#include "number_args.h"

namespace molva::cli {
namespace {

bool ParseImageKind(const std::string& text, uint16_t* kind) {
  if (text == "jpg") {
    *kind = kImageKindJpeg;
  } else if (text == "tif") {
    *kind = kImageKindTiff;
  } else if (text == "avi") {
    *kind = kImageKindMovie;
  } else if (text == "none") {
    *kind = kImageKindNone;
  } else {
    return false;
  }
  return true;
}

void JsonName(Json& json, const char* key, const char* name) {
  json.Key(key);
  if (name[0] == '\0') {
    json.Null();
  } else {
    json.String(name);
  }
}

int RunName(Context& context, Args& args) {
  bool has_format = false;
  bool has_image = false;
  std::string format_text = args.Value("format", &has_format);
  std::string image_text = args.Value("image", &has_image);
  bool sound = args.Flag("sound");
  std::vector<std::string> positional;
  if (!args.Finish(&positional)) return kExitUsage;
  uint16_t format_type = 7;
  uint16_t image_kind = kImageKindJpeg;
  if (positional.size() != 1 || (has_format && !ParseFormatType(format_text, &format_type)) ||
      (has_image && !ParseImageKind(image_text, &image_kind))) {
    std::fprintf(context.err,
                 "usage: molva name FOLDER [--format 3|4|5|7|8] [--image jpg|tif|avi|none] [--sound]\n");
    return kExitUsage;
  }
  const std::string& folder = positional[0];
  uint16_t sound_kind = sound ? kSoundKindWave : kSoundKindNone;
  char image_name[kDcfNameSize] = {};
  char sound_name[kDcfNameSize] = {};
  ResultCode result =
      GetXIFFileNameEx(format_type, folder.c_str(), image_kind, sound_kind, image_name, sound_name);

  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("folder").String(folder);
    json.Key("format_type").Unsigned(format_type);
    json.Key("image_kind").Unsigned(image_kind);
    json.Key("sound_kind").Unsigned(sound_kind);
    json.Key("result").Result(result);
    JsonName(json, "image_name", image_name);
    JsonName(json, "sound_name", sound_name);
    json.EndObject();
    json.Finish();
  } else if (result != XIF_OK) {
    PrintResult(context, folder, result);
  } else {
    if (image_name[0] != '\0')
      std::fprintf(context.out, "image: %s\n", EscapeField(image_name, kDcfNameSize).c_str());
    if (sound_name[0] != '\0')
      std::fprintf(context.out, "sound: %s\n", EscapeField(sound_name, kDcfNameSize).c_str());
  }
  return result == XIF_OK ? kExitOk : kExitFailed;
}

const Register kName{{"name", "FOLDER [--format 3|4|5|7|8] [--image jpg|tif|avi|none] [--sound] [--json]",
                      "show the next free file name(s) of a folder",
                      "The folder is listed and the largest number in use found; nothing is created,\n"
                      "so the same names come back until a file with them exists.\n"
                      "  --format N   format type: 3 and 4 number KIM00001.JPG upwards, 5, 7 and 8\n"
                      "               KIMG0001.JPG upwards (default 7)\n"
                      "  --image K    jpg (default), tif, avi (a movie, format types 7 and 8) or none\n"
                      "  --sound      also a sound name (KIM00001.WAV, KIMG0001.WAV; KSO00001.WAV or\n"
                      "               KSOU0001.WAV with --image none)",
                      &RunName}};

}  // namespace
}  // namespace molva::cli
