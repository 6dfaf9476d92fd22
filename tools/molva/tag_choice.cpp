// tag_choice.cpp - the chosen tags of "molva tags -t" (see tag_choice.h).
#include "tag_choice.h"

#include <algorithm>
#include <cctype>

#include "reading.h"
#include "stored_tags.h"

namespace molva::cli {
namespace {

// 0x9003 or 36867; false for anything else or a number above 0xFFFF.
bool TagNumber(const std::string& text, uint16_t* tag) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // Five digits are enough for 65535 and keep the sum at or below 0xFFFFF, so the 32-bit value
  // cannot overflow before the range check. A bare "0x" does not count as hex and fails below at
  // its 'x'.
  if (digits.empty() || digits.size() > 5) return false;
  uint32_t value = 0;
  for (char c : digits) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : hex && std::isxdigit(static_cast<unsigned char>(c))
                      ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                      : -1;
    if (d < 0) return false;
    value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
  }
  if (value > 0xFFFF) return false;
  *tag = static_cast<uint16_t>(value);
  return true;
}

bool Chooses(const TagChoice& choice, const tool::StoredTag& stored) {
  // A name matches only in IFDs that share its numbering, because the same number can mean another
  // tag elsewhere; a number matches in whichever IFD holds it.
  return stored.tag == choice.tag && (choice.by_number || tool::NumberingOf(stored.ifd) == choice.numbering);
}

}  // namespace

std::string ChooseTags(const std::vector<std::string>& given, std::vector<TagChoice>* chosen) {
  chosen->clear();
  for (const std::string& text : given) {
    TagChoice choice;
    // The number is tried first, so text that parses as one is not looked up as a name. This label
    // serves the field and the "absent" line; stored values print their own name.
    if (TagNumber(text, &choice.tag)) {
      choice.by_number = true;
      choice.label = tool::NameOfTag(tool::TagNumbering::kImage, choice.tag);
      if (choice.label.empty()) {
        choice.label = "0x";
        AppendHex(choice.label, choice.tag, 4);
      }
    } else if (tool::FindTagByName(text, &choice.numbering, &choice.tag)) {
      choice.label = text;
    } else {
      // The choices made before the bad value stay in chosen, so the returned text has to be
      // checked before the list is used.
      return "-t takes a tag's name (as DateTimeOriginal) or number (as 0x9003 or 36867); \"" + text +
             "\" is neither";
    }
    // 0x9003 and 36867 are the same choice and collapse into one. The same tag given once by name
    // and once by number stays as two, since they match different sets of IFDs.
    const bool again = std::any_of(chosen->begin(), chosen->end(), [&](const TagChoice& c) {
      return c.tag == choice.tag && c.by_number == choice.by_number && c.numbering == choice.numbering;
    });
    if (!again) chosen->push_back(choice);
  }
  return "";
}

void ShowChosenTags(Report& report, const std::vector<TagChoice>& chosen) {
  const std::string& name = report.subject();
  std::vector<tool::StoredTag> values;
  const ResultCode result = tool::ReadStoredTags(name, ReadingOf(report.context()), &values);
  report.Fail(result);
  Json& json = report.json();
  json["file"] = name;
  json["result"] = ResultJson(result);
  report.Field("file", name);
  // On failure the JSON item ends with file and result, without a tags member.
  if (result != XIF_OK) return;
  report.Print("%s: %s\n", name.c_str(), DescribeResult(result).c_str());
  Json& tags = json["tags"] = Json::array();
  // The outer loop runs over the choices, so the output follows the order of -t rather than the
  // order in the file.
  for (const TagChoice& choice : chosen) {
    bool found = false;
    for (const tool::StoredTag& v : values) {
      if (!Chooses(choice, v)) continue;
      const std::string tag_name = StoredTagName(v);
      std::string number = "0x";
      AppendHex(number, v.tag, 4);
      report.Print("  %s %s %s: %s\n", v.ifd_name.c_str(), number.c_str(), tag_name.c_str(),
                   StoredText(v).c_str());
      Json item = {{"name", tag_name}, {"tag", v.tag},     {"ifd", v.ifd_name},
                   {"type", v.type},   {"count", v.count}, {"value", StoredJson(v)}};
      if (!v.complete) item["complete"] = false;
      tags.push_back(std::move(item));
      // Only the first match fills the field, giving a choice at most one; further matches, as
      // from IFD1, still reach the text and the JSON.
      if (!found) report.Field(choice.label, StoredCell(v));
      found = true;
    }
    if (!found) {
      report.Print("  %s: absent\n", choice.label.c_str());
      tags.push_back({{"name", choice.label}, {"tag", choice.tag}, {"ifd", nullptr}, {"value", nullptr}});
    }
  }
}

}  // namespace molva::cli
