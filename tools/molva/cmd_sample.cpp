// cmd_sample.cpp - "molva sample": makes a small camera-style file with the
// library's own writer, so that the tool can be tried without a camera: a
// 640 x 480 Exif JPEG of format type 7 (DCF) with a 160 x 120 thumbnail,
// its Exif data from the format's default template.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "dates.h"
#include "library.h"
#include "molva.h"

namespace molva::cli {
namespace {

// These sizes feed the encoder, the Exif pixel dimensions and the closing message, but the help
// text of kSample spells them out by hand and has to follow a change.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kThumbWidth = 160;
constexpr int kThumbHeight = 120;

class Sample final : public Command {
  void Define(Options& o) override {
    o.Value("--date", "DATE", "the recording date (YYYY-MM-DD hh:mm:ss; default 2003-01-05 09:05:03)",
            nullptr, [this](const std::string& option, const std::string& text) {
              DateTimeDesc date{};
              const std::string error = ParseDate(text, &date);
              if (!error.empty()) return option + ": " + error;
              // "YYYY:MM:DD hh:mm:ss", the Exif form of the date.
              std::string exif = DateText(date);
              exif[4] = exif[7] = ':';
              exif_date_ = exif;
              return std::string();
            });
    o.Argument("FILE", &file_, "the file to write");
  }

  int Run(Context& context) override {
    return RunOne(context, file_, [&](Report& out) {
      tool::Block block;
      uint32_t size = 0;
      ResultCode result = tool::MakeSample(exif_date_, &block, &size);
      if (result == XIF_OK) result = tool::WriteFile(block.get(), size, file_);
      Json& json = out.json();
      json["file"] = file_;
      json["result"] = ResultJson(result);
      out.Fail(result);
      if (result != XIF_OK) return;
      json["size"] = size;
      out.Print("%s: a %d x %d Exif JPEG of format type 7 with a %d x %d thumbnail, %u bytes\n",
                file_.c_str(), kWidth, kHeight, kThumbWidth, kThumbHeight, size);
    });
  }

  std::string exif_date_ = "2003:01:05 09:05:03";
  std::string file_;
};

const Register<Sample> kSample{"sample", "make a small camera-style sample file (Exif JPEG, format type 7)",
                               "The picture is a test pattern of 640 x 480 pixels with a 160 x 120\n"
                               "thumbnail; its Exif data come from the format type's default template,\n"
                               "with the given recording date (2003-01-05 09:05:03 when none is given)."};

}  // namespace
}  // namespace molva::cli
