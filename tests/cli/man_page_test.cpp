// The manual page (doc/molva.1.in) and the tool agree: every command that
// "molva --help" lists has its own subsection under COMMANDS and the other
// way round, every option the tool shows is described, and the page
// renders without warnings.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace molva {
namespace {

// Compares names taken from the tool's help output with names taken from the roff source of the
// page. HelpCommands and OptionsIn collect the names, while ReadManPage passes the source through
// PlainText and cuts it into the OPTIONS text and one text per command. Commands are compared in
// both directions, options only from the tool to the page. The last test leaves the parsing aside
// and gives the same file to groff.
const char kManPage[] = "doc/molva.1.in";

// A failed run is reported here without stopping the test, and its output is still returned, so
// callers have to cope with a text that lacks what they look for.
std::string Molva(const std::string& args) {
  int status = -1;
  std::string out = test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", &status);
  EXPECT_EQ(status, 0) << "molva " << args << ":\n" << out;
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The command names of the "commands:" block of "molva --help".
std::set<std::string> HelpCommands() {
  std::set<std::string> names;
  bool in_block = false;
  for (const std::string& line : Lines(Molva("--help"))) {
    if (line == "commands:") {
      in_block = true;
    } else if (in_block && line.empty()) {
      // The first empty line closes the block, which keeps later paragraphs of the help from being
      // read as commands.
      break;
    } else if (in_block) {
      // Only the first word counts, and >> skips the indent. Each command must therefore keep to
      // one line: the first word of a continuation line would be taken for another command.
      std::istringstream words(line);
      std::string name;
      words >> name;
      names.insert(name);
    }
  }
  return names;
}

// Text of the manual page with the roff escapes that hide option names
// undone: "\-" is a hyphen, "\fB" and its kind switch fonts.
std::string PlainText(const std::string& roff) {
  std::string text;
  for (size_t i = 0; i < roff.size(); ++i) {
    // Turns "\-\-json" into "--json", the form the help output uses. The extra step skips the
    // hyphen already added.
    if (roff[i] == '\\' && i + 1 < roff.size() && roff[i + 1] == '-') {
      text += '-';
      ++i;
    } else if (roff.compare(i, 2, "\\f") == 0 && i + 2 < roff.size() &&
               std::string_view("BIRP").find(roff[i + 2]) != std::string_view::npos) {
      // Skips the letter f and the font letter; the loop itself steps over the backslash. "\fB" is
      // dropped this way, while an escape with a letter outside B, I, R and P stays in the text.
      i += 2;
    } else {
      text += roff[i];
    }
  }
  return text;
}

struct ManPage {
  std::map<std::string, std::string> commands;  // ".SS name" under COMMANDS -> its text
  std::string options;                          // the OPTIONS section
};

ManPage ReadManPage() {
  std::vector<uint8_t> bytes = test::ReadFile(std::string(MOLVA_SOURCE_DIR) + "/" + kManPage);
  ManPage page;
  std::string section;
  // Where the next text line goes: the OPTIONS text, the text of one command, or nowhere while
  // null.
  std::string* current = nullptr;
  for (const std::string& line : Lines(PlainText(std::string(bytes.begin(), bytes.end())))) {
    if (line.rfind(".SH ", 0) == 0) {
      section = line.substr(4);
      // A new section always ends the previous target. Under COMMANDS it stays null until the
      // first .SS, so introductory text there belongs to no command.
      current = section == "OPTIONS" ? &page.options : nullptr;
    } else if (section == "COMMANDS" && line.rfind(".SS ", 0) == 0) {
      std::string name = line.substr(4);
      // A quoted heading and a bare one give the same key, so both match the name in the help.
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
      // The entry is created by the heading alone, so a command with an empty subsection still
      // counts as present; its options are then reported as missing.
      current = &page.commands[name];
    } else if (current != nullptr) {
      *current += line + "\n";
    }
  }
  return page;
}

// The "--name" options in a text.
std::set<std::string> OptionsIn(const std::string& text) {
  auto is_lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto is_name = [&](char c) { return is_lower(c) || (c >= '0' && c <= '9') || c == '-'; };
  std::set<std::string> options;
  for (size_t i = 0; (i = text.find("--", i)) != std::string::npos;) {
    size_t end = i + 2;
    // A lower-case letter must follow the two hyphens, so a bare "--" or a row of dashes is no
    // option. The name ends at the first other character: "--to=DIR" gives "--to".
    if (end < text.size() && is_lower(text[end])) {
      while (end < text.size() && is_name(text[end])) ++end;
      options.insert(text.substr(i, end - i));
    }
    // At least two past the match, so the search moves on even when no name was found.
    i = end;
  }
  return options;
}

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

TEST(ManPage, HasASectionForEveryCommandAndNoOther) {
  std::set<std::string> listed = HelpCommands();
  // With an empty list the check for undocumented commands would pass without comparing anything,
  // so the test stops here.
  ASSERT_FALSE(listed.empty()) << "no commands found in the output of molva --help";
  ManPage page = ReadManPage();
  std::vector<std::string> undocumented;
  for (const std::string& name : listed) {
    if (page.commands.count(name) == 0) undocumented.push_back(name);
  }
  std::vector<std::string> unknown;
  for (const auto& [name, text] : page.commands) {
    if (listed.count(name) == 0) unknown.push_back(name);
  }
  EXPECT_TRUE(undocumented.empty())
      << "molva --help lists commands that " << kManPage << " does not describe: " << Join(undocumented)
      << ".\nAdd a \".SS NAME\" subsection under \".SH COMMANDS\" for each, with "
         "its usage, options, output and an example where it helps.";
  EXPECT_TRUE(unknown.empty()) << kManPage
                               << " describes commands that molva --help does not list: " << Join(unknown)
                               << ".\nRemove or rename their \".SS\" subsections.";
}

// The options of a help text that a part of the manual page leaves out.
std::vector<std::string> MissingOptions(const std::string& help, const std::string& manual) {
  std::vector<std::string> missing;
  for (const std::string& option : OptionsIn(help)) {
    // The manual text must have been through PlainText, as the texts from ReadManPage have;
    // otherwise escaped hyphens would hide the options.
    if (manual.find(option) == std::string::npos) missing.push_back(option);
  }
  return missing;
}

TEST(ManPage, DescribesEveryOptionTheToolShows) {
  ManPage page = ReadManPage();
  std::vector<std::string> missing = MissingOptions(Molva("--help"), page.options);
  EXPECT_TRUE(missing.empty()) << "molva --help shows options that the OPTIONS section of " << kManPage
                               << " does not describe: " << Join(missing);
  for (const std::string& name : HelpCommands()) {
    auto section = page.commands.find(name);
    if (section == page.commands.end()) continue;  // reported by the test above
    // Checked against the command's own subsection alone: an option described only under OPTIONS
    // is still reported here.
    missing = MissingOptions(Molva("help " + name), section->second);
    EXPECT_TRUE(missing.empty()) << "molva help " << name << " shows options that the \"" << name
                                 << "\" subsection of " << kManPage
                                 << " does not describe: " << Join(missing);
  }
}

TEST(ManPage, RendersWithoutWarnings) {
  if (!test::HaveProgram("groff")) GTEST_SKIP() << "groff is not installed";
  int status = -1;
  // -z suppresses the formatted page and -ww turns on all warnings, so with stderr joined in, any
  // output at all is a complaint.
  std::string out = test::RunCommand(
      "groff -man -ww -z '" + std::string(MOLVA_SOURCE_DIR) + "/" + kManPage + "' 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "") << "groff warns about " << kManPage;
}

}  // namespace
}  // namespace molva
