// cmd_tags.cpp - "molva tags": every value that the parse of a JPEG or TIFF
// file keeps, IFD by IFD, and the segment-level facts of the scan.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli.h"
#include "library.h"
#include "molva.h"
#include "reading.h"
#include "record_fields.h"
#include "tag_choice.h"

namespace molva::cli {
namespace {

// The number of digits is left to AppendHex's default, unlike the tag numbers in EmitIfd, which
// ask for 4.
std::string HexWord(uint32_t value) {
  std::string text = "0x";
  AppendHex(text, value);
  return text;
}

// The name a tag's value goes by in rows: its tag name, with
// "IFD1." for the thumbnail's IFD (whose tags IFD0 has too).
std::string FieldName(const std::string& section, const std::string& tag) {
  return section == "IFD1" ? "IFD1." + tag : tag;
}

// Writes nested sections of named values either as indented text or as
// JSON objects, and keeps every tag's plain value by its name.
class Emitter final : public tool::ListingSink {
 public:
  explicit Emitter(Report& out) : out_(out), json_mode_(!out.text()) { stack_.push_back(&out.json()); }

  // The tags met, by field name: the first of a name.
  const std::map<std::string, tool::TagEntry>& tags() const { return tags_; }
  const std::vector<std::string>& order() const { return order_; }

  void Begin(const std::string& name) override {
    sections_.push_back(name);
    if (json_mode_) {
      Json& section = Top()[name] = Json::object();
      stack_.push_back(&section);
    } else {
      Line(name + ":");
    }
    ++depth_;
  }
  void End() override {
    sections_.pop_back();
    --depth_;
    if (json_mode_) stack_.pop_back();
  }
  void Number(const std::string& key, uint64_t value) override {
    if (json_mode_) {
      Top()[key] = value;
    } else {
      Line(key + ": " + std::to_string(value));
    }
  }
  // A value the reading left out: null, or "not read".
  void NotRead(const std::string& key) override {
    if (json_mode_) {
      Top()[key] = nullptr;
    } else {
      Line(key + ": not read");
    }
  }
  void Bits(const std::string& key, uint32_t value) override {
    if (json_mode_) {
      Top()[key] = value;
    } else {
      Line(key + ": " + HexWord(value));
    }
  }
  void Text(const std::string& key, const std::string& bytes) override {
    if (json_mode_) {
      Top()[key] = bytes;
    } else {
      Line(key + ": \"" + EscapeBytes(bytes.data(), bytes.size()) + "\"");
    }
  }
  void Words(const std::string& key, const std::vector<uint32_t>& words) override {
    if (json_mode_) {
      Top()[key] = words;
    } else {
      std::string line = "tag words:";
      for (uint32_t w : words) line += " " + HexWord(w);
      Line(line);
    }
  }
  void Tag(const tool::TagEntry& tag) override {
    const std::string name = FieldName(sections_.empty() ? "" : sections_.back(), tag.name);
    if (tags_.emplace(name, tag).second) order_.push_back(name);
    if (json_mode_) {
      Json& list = Top()["tags"];
      if (list.is_null()) list = Json::array();
      list.push_back(
          {{"tag", tag.tag}, {"name", tag.name}, {"present", tag.present}, {"value", JsonField(tag.value)}});
    } else {
      std::string line = "0x";
      AppendHex(line, tag.tag, 4);
      Line(line + " " + tag.name + ": " + FormatField(tag.value) +
           (tag.present ? "" : "  [tag bit clear: met an even number of times]"));
    }
  }
  void Relations(const std::vector<Relation>& relations) override {
    if (json_mode_) {
      Json& list = Top()["relations"] = Json::array();
      for (const Relation& r : relations) {
        list.push_back({{"first_segment", r.first_segment}, {"chunks", r.chunks}, {"word", r.word}});
      }
      return;
    }
    for (size_t i = 0; i < relations.size(); ++i) {
      Line("relation " + std::to_string(i + 1) + ": first segment " +
           std::to_string(relations[i].first_segment) + ", chunks " + std::to_string(relations[i].chunks) +
           ", word " + std::to_string(relations[i].word));
    }
  }

 private:
  Json& Top() { return *stack_.back(); }
  // The text indented by the depth. Written piecewise rather than through
  // a format: a file's listing has a hundred lines or more, and parsing a
  // format for each of them cost more than the parse of the file.
  void Line(const std::string& text) {
    std::string& o = out_.out();
    for (int i = 0; i < depth_; ++i) o += "  ";
    o += text;
    o += '\n';
  }

  Report& out_;
  const bool json_mode_;
  std::vector<Json*> stack_;
  std::vector<std::string> sections_;
  std::map<std::string, tool::TagEntry> tags_;
  std::vector<std::string> order_;
  // Starts at 1 because the result line of the file, written by PrintResult, is the heading for
  // everything shown here.
  int depth_ = 1;
};

class Tags final : public Command {
  void Define(Options& o) override {
    o.Collect("-t,--tag", "TAG", &given_,
              "show only this tag, as stored, by name or number (0x9003, 36867); repeatable");
    o.Check([this] { return ChooseTags(given_, &chosen_); });
    o.Inputs(&inputs_);
  }

  int Run(Context& context) override {
    if (!chosen_.empty())
      return RunEach(context, inputs_, [this](Report& out) { ShowChosenTags(out, chosen_); });
    return RunEach(context, inputs_, [&](Report& out) { Show(out); });
  }

  void Show(Report& out) {
    const std::string& name = out.subject();
    Emitter emitter(out);
    out.json()["file"] = name;
    const ReadFile loaded(out.context(), name, tool::Load::kFile);
    ResultCode result = loaded.result();
    const bool read = result == XIF_OK;
    if (read) result = tool::ListImage(loaded.block(), loaded.size(), loaded.scan_data_read(), &emitter);
    out.Fail(result);
    out.json()["result"] = ResultJson(result);
    if (read) {
      // Kept in the JSON object's order: file and result first.
      Json json = Json::object();
      json["file"] = name;
      json["result"] = ResultJson(result);
      for (auto it = out.json().begin(); it != out.json().end(); ++it) {
        if (it.key() != "file" && it.key() != "result") json[it.key()] = it.value();
      }
      out.json() = std::move(json);
      out.out() = name + ": " + DescribeResult(result) + "\n" + out.out();
    }
    // The fields of rows and templates: every tag by its name, its value
    // plain.
    out.Field("file", name);
    out.Field("result", tool::ResultName(result) != nullptr ? tool::ResultName(result) : "");
    for (const std::string& field : emitter.order()) {
      out.Field(field, PlainField(emitter.tags().at(field).value));
    }
  }

  std::vector<std::string> given_;
  std::vector<TagChoice> chosen_;
  Inputs inputs_;
};

const Register<Tags> kTags{"tags", "show every value the parse of a JPEG or TIFF file keeps",
                           "For a JPEG file: the segments seen with their flags, sizes and positions, the\n"
                           "frame, the KMETA directory and the MPF index when present. For JPEG and TIFF\n"
                           "files: the TIFF header and every IFD (IFD0 with its free area, Exif,\n"
                           "interoperability, GPS, IFD1) with tag numbers, names and decoded values\n"
                           "(rationals as n/d with their decimal value, texts escaped), and the\n"
                           "thumbnail. A value whose tag bit is clear (its tag met an even number of\n"
                           "times) is marked. The values read before a failure are shown too.\n"
                           "--csv, --tsv and -p take the tags by their names.\n"
                           "Only the metadata is read, where it lies in the file: ScanDataLength, which\n"
                           "only the entropy-coded data tell, shows as \"not read\" (null in JSON)\n"
                           "unless the global option --full reads the whole file.\n"
                           "With -t only the tags chosen are shown (also of combined files and movies),\n"
                           "each as the file stores it (texts whole, numbers and rationals as they\n"
                           "stand) in every IFD that holds it, or \"absent\". A tag is chosen by its\n"
                           "standard name (DateTimeOriginal, Model, GPSLatitude) or by its number\n"
                           "(0x9003 or 36867), which chooses the tag in every IFD. The rows of --csv,\n"
                           "--tsv and -p hold the file and one column per tag chosen, named by the\n"
                           "tag (-p '$FileName $DateTimeOriginal')."};

}  // namespace
}  // namespace molva::cli
