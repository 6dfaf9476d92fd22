// options.cpp - a command's options and arguments declared on its CLI11
// subcommand, and their values checked and stored after parsing (see
// cli.h).
//
// CLI11 splits the line: options anywhere, "--opt=value" and "--opt
// value", short options with their value attached, unknown names left
// over. Every option takes all its occurrences here, so that a repeated
// one is refused with a message of our own, and every value is checked by
// the declaration that knows its range.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "cli.h"

namespace molva::cli {

// One declared option. Finish uses exactly one destination: flag_value when flag is set, collected
// when collect is set, and store otherwise.
struct Options::Declared {
  CLI::Option* option = nullptr;
  std::string name;   // the long name (or the short one), for messages
  std::string names;  // as shown in the help
  std::string meta;
  std::string help;
  bool flag = false;
  bool collect = false;
  // May be null when the caller does not need to know whether the option was given.
  bool* given = nullptr;
  bool* flag_value = nullptr;
  std::vector<std::string>* collected = nullptr;
  // Takes the option's name and the text, and returns an error message, or an empty string once
  // the value is stored.
  Store store;
};

// A single argument uses value and a list uses values; the other pointer stays null.
struct Options::Positional {
  enum class Kind { kRequired, kOptional, kList, kOptionalList } kind;
  std::string meta;
  std::string help;
  std::string* value = nullptr;
  bool* given = nullptr;
  std::vector<std::string>* values = nullptr;
};

namespace {

// "-t,--tag" -> "-t, --tag" for the help, and the long name for messages.
std::string ShownNames(const std::string& names) {
  std::string shown = names;
  // The search goes on two places further, behind the inserted comma and space. From the comma
  // itself it would find the same one again and never end.
  for (size_t i = 0; (i = shown.find(',', i)) != std::string::npos; i += 2) shown.replace(i, 1, ", ");
  return shown;
}

std::string MessageName(const std::string& names) {
  // The long name is expected last: "-r,--recursive" gives "--recursive", and a single name such
  // as "-@" is returned whole.
  const size_t comma = names.rfind(',');
  return comma == std::string::npos ? names : names.substr(comma + 1);
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters pass through
// unchanged.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

// The app is not owned and has to outlive this object, because Finish reads the counts and results
// from options that belong to it.
Options::Options(CLI::App* app, std::string command) : app_(app), command_(std::move(command)) {}

// Defined here because Declared is complete only in this file, and destroying the pointers to it
// needs the complete type.
Options::~Options() = default;

// Registers the option with CLI11 without binding a variable, so nothing is stored before Finish.
// The returned reference stays valid when more options are added, since each Declared lives in its
// own allocation.
Options::Declared& Options::Add(const char* names, const char* meta, const char* help, bool flag,
                                bool collect) {
  auto d = std::make_unique<Declared>();
  // With expected(1) each occurrence takes one word, and the words behind it remain arguments.
  d->option = flag ? app_->add_flag(names) : app_->add_option(names)->expected(1);
  // Every occurrence is kept: the count decides here.
  d->option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  d->name = MessageName(names);
  d->names = ShownNames(names);
  d->meta = meta != nullptr ? meta : "";
  d->help = help;
  d->flag = flag;
  d->collect = collect;
  declared_.push_back(std::move(d));
  return *declared_.back();
}

// Finish only ever writes true here, so the caller has to initialize the flag.
void Options::Flag(const char* names, bool* value, const char* help) {
  Add(names, nullptr, help, true, false).flag_value = value;
}

void Options::Value(const char* names, const char* meta, const char* help, bool* given, Store store) {
  Declared& d = Add(names, meta, help, false, false);
  d.given = given;
  d.store = std::move(store);
}

void Options::Text(const char* names, const char* meta, std::string* value, const char* help, bool* given) {
  // Captures the pointer, not the string; the target has to exist until Finish has run. Any text
  // is accepted, the empty one included.
  Value(names, meta, help, given, [value](const std::string&, const std::string& text) {
    *value = text;
    return std::string();
  });
}

std::string Options::NumberValue(const std::string& option, const std::string& text, uint64_t min,
                                 uint64_t max, uint64_t* value) {
  const std::string range = "a number from " + std::to_string(min) + " to " + std::to_string(max);
  char* end = nullptr;
  // strtoull reports overflow through errno but never clears it, so an old ERANGE would make a
  // good number fail.
  errno = 0;
  // A minus sign is refused by hand because strtoull would wrap "-1" to the largest value. Base 0
  // reads 0x10 as 16 and 010 as 8.
  const unsigned long long v = text.empty() || text[0] == '-' ? 0 : std::strtoull(text.c_str(), &end, 0);
  // The first two tests also protect *end, which is still null when strtoull was not called.
  if (text.empty() || text[0] == '-' || *end != '\0' || errno == ERANGE) {
    return option + " takes " + range + ", not \"" + text + "\"";
  }
  if (v < min || v > max) return option + " takes " + range + ", not " + text;
  *value = v;
  return "";
}

void Options::Choice(const char* names, const char* meta, std::string* value, std::vector<std::string> words,
                     const char* help, bool* given) {
  // The words are captured by copy, as the function runs long after this call has returned.
  Value(names, meta, help, given, [value, words](const std::string& option, const std::string& text) {
    for (const std::string& word : words) {
      // Case is ignored, but the declared spelling is what gets stored, so commands can compare
      // the value exactly.
      if (Lower(word) == Lower(text)) {
        *value = word;
        return std::string();
      }
    }
    std::string list;
    for (size_t i = 0; i < words.size(); ++i) {
      // Joins the words for the message: three of them read "a, b or c".
      list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    }
    return option + " is " + list + ", not \"" + text + "\"";
  });
}

void Options::Collect(const char* names, const char* meta, std::vector<std::string>* values,
                      const char* help) {
  Add(names, meta, help, false, true).collected = values;
}

// Checks run at the end of Finish in the order of their declaration, and the first message ends
// it.
void Options::Check(std::function<std::string()> check) { checks_.push_back(std::move(check)); }

void Options::Exclusive(std::vector<std::pair<const char*, const bool*>> options) {
  // The list is copied, but its pointers are followed only when the check runs, after the flags
  // have been set. With three options given, the message names the first two in declared order.
  Check([options] {
    std::vector<const char*> given;
    for (const auto& [name, flag] : options) {
      if (*flag) given.push_back(name);
    }
    if (given.size() < 2) return std::string();
    return std::string(given[0]) + " and " + given[1] + " cannot be given together";
  });
}

void Options::Needs(const char* needing, const bool* given, const char* needed, const bool* needed_given) {
  // Copies the pointers, not the flags behind them, so the check sees the values from the parsed
  // line.
  Check([=] {
    if (*given && !*needed_given) return std::string(needing) + " is given only with " + needed;
    return std::string();
  });
}

std::string Options::ListOf(const std::vector<uint64_t>& numbers) {
  std::string list;
  for (size_t i = 0; i < numbers.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == numbers.size() ? " or " : ", ") + std::to_string(numbers[i]);
  }
  return list;
}

// Arguments are filled in the order of these calls. A list takes all that is left, so it has to be
// declared last: a required argument behind it would be reported as missing.
void Options::Argument(const char* meta, std::string* value, const char* help) {
  positional_.push_back({Positional::Kind::kRequired, meta, help, value, nullptr, nullptr});
}

void Options::OptionalArgument(const char* meta, std::string* value, const char* help, bool* given) {
  positional_.push_back({Positional::Kind::kOptional, meta, help, value, given, nullptr});
}

void Options::Names(const char* meta, std::vector<std::string>* values, const char* help) {
  positional_.push_back({Positional::Kind::kList, meta, help, nullptr, nullptr, values});
}

// The word struct is needed because inside the class the name Inputs means this method.
void Options::Inputs(struct Inputs* inputs) {
  // The names may all come from lists (-@).
  positional_.push_back({Positional::Kind::kOptionalList, "FILE",
                         "files, folders (their files), or - for a list of names on stdin", nullptr, nullptr,
                         &inputs->arguments});
  Flag("-r,--recursive", &inputs->recursive, "also the files in the folders' subfolders");
  Collect("--ext", "EXT", &inputs->extensions,
          "in folders, only files ending in .EXT (may be repeated; * for every file)");
  Collect("-@", "LIST", &inputs->lists,
          "the names in the file LIST, one a line (- for stdin; may be repeated)");
  Check([inputs] {
    // Has to wait for Finish, as only then is it known whether names came as arguments or through
    // -@.
    if (inputs->arguments.empty() && inputs->lists.empty()) return std::string("missing FILE...");
    for (std::string& ext : inputs->extensions) {
      // Drops one leading dot and lowers the case, so ".JPG" and "jpg" both become "jpg". A lone
      // dot ends up empty and is refused below.
      if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
      ext = Lower(ext);
      if (ext.empty() || ext.find('/') != std::string::npos)
        return std::string("--ext takes an extension (jpg)");
    }
    return std::string();
  });
}

void Options::Edits(EditOptions* edit) {
  Flag("--force", &edit->force,
       "accept what the edit would lose (see molva loss): without it a file that would lose data is listed "
       "and "
       "left as it was");
  Flag("--dry-run", &edit->dry_run, "show what the edit would lose and write, and write nothing");
  Flag("--keep-time", &edit->keep_time, "the edited file keeps its modification time");
  Flag("--backup", &edit->backup, "keep the original as NAME_original (an existing one is not replaced)");
}

// Moves the values from CLI11 to the declared targets, then hands out the arguments, then runs the
// checks. It is meant to be called once, after the app has parsed: collected values are appended,
// so a second call would add them again. On an error, targets handled earlier keep their new
// values.
std::string Options::Finish(const std::vector<std::string>& positional) {
  for (const auto& d : declared_) {
    const size_t count = d->option->count();
    // Written for absent options too, which resets it to false; the value itself then keeps its
    // default.
    if (d->given != nullptr) *d->given = count != 0;
    if (count == 0) continue;
    if (count > 1 && !d->collect) {
      return d->name + " is given " + std::to_string(count) + " times: give it once";
    }
    const std::vector<std::string>& results = d->option->results();
    if (d->flag) {
      // CLI11 takes "--flag=value"; a flag has no value.
      for (const std::string& r : results) {
        // CLI11 records a plain flag as a true value, so "=true" cannot be told from the bare flag
        // and passes, while any other text behind = is refused.
        if (!r.empty() && r != "true" && r != "1") return d->name + " takes no value";
      }
      *d->flag_value = true;
    } else if (d->collect) {
      d->collected->insert(d->collected->end(), results.begin(), results.end());
    } else {
      // At this point there is exactly one occurrence, so the front is the only value.
      const std::string error = d->store(d->name, results.empty() ? std::string() : results.front());
      if (!error.empty()) return error;
    }
  }

  // The positional arguments: required, optional, then a list.
  size_t next = 0;
  // next is the index of the first argument not yet handed out. With a required, an optional and a
  // list declared, the words a b c d give a, b and the list c d; with a alone, the optional stays
  // unset and a required list is reported as missing.
  for (const Positional& p : positional_) {
    switch (p.kind) {
      case Positional::Kind::kRequired:
        if (next == positional.size()) return "missing " + p.meta;
        *p.value = positional[next++];
        break;
      case Positional::Kind::kOptional:
        if (p.given != nullptr) *p.given = next < positional.size();
        if (next < positional.size()) *p.value = positional[next++];
        break;
      case Positional::Kind::kList:
      case Positional::Kind::kOptionalList:
        if (next == positional.size() && p.kind == Positional::Kind::kList)
          return "missing " + p.meta + "...";
        // Replaces the old contents, unlike the collecting options above. The iterator range may
        // be empty for an optional list.
        p.values->assign(positional.begin() + static_cast<long>(next), positional.end());
        next = positional.size();
        break;
    }
  }
  // Can only happen when no list was declared, since a list uses up the rest.
  if (next < positional.size()) return "unexpected argument \"" + positional[next] + "\"";
  // Last, because the checks compare options with each other and with the arguments.
  for (const auto& check : checks_) {
    const std::string error = check();
    if (!error.empty()) return error;
  }
  return "";
}

// Arguments appear in declared order, so a command with options and a file list gives "[options]
// FILE...".
std::string Options::UsageLine() const {
  std::string line;
  if (!declared_.empty()) line += "[options]";
  for (const Positional& p : positional_) {
    if (!line.empty()) line += ' ';
    switch (p.kind) {
      case Positional::Kind::kRequired:
        line += p.meta;
        break;
      case Positional::Kind::kOptional:
        line += "[" + p.meta + "]";
        break;
      case Positional::Kind::kList:
      case Positional::Kind::kOptionalList:
        line += p.meta + "...";
        break;
    }
  }
  return line;
}

std::string Options::OptionHelp() const {
  // Two columns: names and values, then the help wrapped at 79.
  struct Row {
    std::string left, help;
  };
  std::vector<Row> rows;
  for (const Positional& p : positional_) rows.push_back({p.meta, p.help});
  for (const auto& d : declared_)
    rows.push_back({d->names + (d->meta.empty() ? "" : " " + d->meta), d->help});
  size_t width = 0;
  for (const Row& r : rows) width = std::max(width, r.left.size());
  // Caps the left column at 22, so that one long option does not push every help text to the
  // right.
  width = std::min<size_t>(width, 22);
  std::string text;
  for (const Row& r : rows) {
    std::string line = "  " + r.left;
    size_t column = 2 + width + 2;
    // A left side longer than the column gets a line of its own, and its help starts on the next
    // one. At the cap the help begins at column 26: a name of 22 characters still fits beside it,
    // one of 23 does not.
    if (line.size() + 2 > column) {
      text += line + "\n";
      line.clear();
    }
    // Pads with spaces up to the help column, for the cleared line as well.
    line.resize(column, ' ');
    // Words of the help, wrapped.
    size_t start = 0;
    bool first = true;
    while (start < r.help.size()) {
      size_t end = r.help.find(' ', start);
      if (end == std::string::npos) end = r.help.size();
      const std::string word = r.help.substr(start, end - start);
      // The first word of a line is placed even if it is too long; without that test, such a word
      // would be preceded by a line holding only blanks.
      if (!first && line.size() + 1 + word.size() > 79) {
        text += line + "\n";
        line.assign(column, ' ');
        first = true;
      }
      line += (first ? "" : " ") + word;
      first = false;
      // Skips the space behind the word. At the end of the text this goes past the size, which
      // ends the loop.
      start = end + 1;
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace molva::cli
