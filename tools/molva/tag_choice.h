// tag_choice.h - "molva tags -t TAG": the tags chosen by name or number,
// shown as the file stores them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli.h"
#include "library.h"

namespace molva::cli {

struct TagChoice {
  std::string label;  // the tag's name, or its number ("0x9c9b") when the table names none
  bool by_number = false;
  tool::TagNumbering numbering = tool::TagNumbering::kImage;  // of a name
  uint16_t tag = 0;
};

// The choices of the -t values, in order, each once: a standard name
// ("DateTimeOriginal", exactly as the tag table spells it) or a number
// (0x9003 or 36867), which chooses the tag in every IFD. "" or the usage
// error naming the value that is neither.
std::string ChooseTags(const std::vector<std::string>& given, std::vector<TagChoice>* chosen);

// Shows the chosen tags of the report's file: each where it is stored (a
// tag may stand in IFD0 and IFD1), or "absent".
void ShowChosenTags(Report& report, const std::vector<TagChoice>& chosen);

}  // namespace molva::cli
