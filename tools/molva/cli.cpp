// cli.cpp - the command registry, results in words, and the reports of the
// items written in order (see cli.h).
#include "cli.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>

namespace molva::cli {
namespace {

// The list is a local static, built on the first call, so a command can register itself from
// another file's static initialiser whatever order those run in.
std::vector<CommandInfo>& Registry() {
  static std::vector<CommandInfo> commands;
  return commands;
}

// Formats into a stack buffer first and uses the heap only for long text. vsnprintf returns the
// full length even when it cuts, so 511 characters still fit the 512-byte buffer, while 512 go to
// the second pass.
std::string Format(const char* format, va_list args) {
  char buffer[512];
  // The first pass consumes a copy because a va_list cannot be walked twice; the second pass uses
  // up args itself. The caller still has to call va_end and must not read args again.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  // One byte more than the text, for the terminator vsnprintf writes; the resize below drops it.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(n));
  return text;
}

// --- stdout and stderr ----------------------------------------------------------

std::atomic<bool> g_output_failed{false};

// A failed write to stderr is not recorded, unlike one to stdout, which ends up in
// g_output_failed.
void WriteErr(const std::string& text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

// A short write is remembered rather than returned, so the many callers need no check of their
// own. The flag is not reset here or in OutputFailed.
void WriteOut(const std::string& text) {
  if (text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) g_output_failed = true;
}

// stdio may accept text into its buffer and fail only when it is written out, on a full disk for
// instance. The flush brings such an error to light, so the answer covers just what was written
// before the call.
bool OutputFailed() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) g_output_failed = true;
  return g_output_failed;
}

// With the command "head" the line begins "molva head:" and points to "molva help head"; with an
// empty command both names drop out. The exit code is returned so that a caller can end with
// "return Usage(...)".
int Usage(const Context& context, const std::string& message) {
  const std::string command = context.command[0] != '\0' ? std::string(" ") + context.command : "";
  std::fprintf(stderr, "molva%s: %s (see molva help%s)\n", command.c_str(), message.c_str(), command.c_str());
  return kExitUsage;
}

// The list is sorted again after each insertion, so it is in name order at any time. Adding a
// command moves the entries, so a pointer from FindCommand does not outlast a later registration.
void RegisterCommand(const CommandInfo& info) {
  auto& commands = Registry();
  commands.push_back(info);
  std::sort(commands.begin(), commands.end(),
            [](const CommandInfo& a, const CommandInfo& b) { return std::strcmp(a.name, b.name) < 0; });
}

const std::vector<CommandInfo>& Commands() { return Registry(); }

// Returns a pointer into the registry, or null when no command has exactly this name.
const CommandInfo* FindCommand(const std::string& name) {
  for (const CommandInfo& c : Registry()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// --- Results in words -------------------------------------------------------------

std::string DescribeResult(ResultCode code) {
  const char* name = tool::ResultName(code);
  const char* meaning = tool::ResultMeaning(code);
  char buffer[64];
  // 64 bytes are ample: a 32-bit code has at most ten digits.
  std::snprintf(buffer, sizeof buffer, "%" PRIu32 " ", code);
  if (name == nullptr) return std::string(buffer) + "(unknown result code)";
  return std::string(buffer) + name + ": " + meaning;
}

// Only the codes about opening, reading, writing or size have a reason to add. For any other code
// the result is empty, so a reason left by some different operation is not attached to it.
std::string FailureReason(ResultCode code) {
  switch (code) {
    case XIF_ERR_OPEN:
    case XIF_ERR_READ:
    case XIF_ERR_CREATE:
    case XIF_ERR_WRITE:
    case XIF_ERR_DISK_FULL:
    case XIF_ERR_TOO_LARGE:
    case XIF_ERR_BUSY:
      return tool::FailureReason();
    default:
      return std::string();
  }
}

// The parts go from general to particular: code, name and meaning, then the reason if there is
// one, then the option that helps when the file was too large.
std::string DescribeFailure(ResultCode code) {
  std::string text = DescribeResult(code);
  const std::string reason = FailureReason(code);
  if (!reason.empty()) text += ": " + reason;
  if (code == XIF_ERR_TOO_LARGE) text += " (--max-file-size raises the limit)";
  return text;
}

// code, name and meaning are present even for an unknown code, so a consumer can rely on them;
// reason appears only when there is one. ReportWriter::Write may add not_handled to this object
// later.
Json ResultJson(ResultCode code) {
  Json result = Json::object();
  result["code"] = code;
  const char* name = tool::ResultName(code);
  result["name"] = name != nullptr ? name : "unknown";
  const char* meaning = tool::ResultMeaning(code);
  result["meaning"] = meaning != nullptr ? meaning : "unknown result code";
  const std::string reason = FailureReason(code);
  if (!reason.empty()) result["reason"] = reason;
  return result;
}

// --- Reports ------------------------------------------------------------------------

Report::Report(const Context& context, std::string subject)
    : context_(&context), subject_(std::move(subject)) {}

// Text is collected in the report and not printed at once, since several items may run at the same
// time; ReportWriter puts it out in item order. No newline is added here, while Error adds one.
void Report::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  out_ += Format(format, args);
  va_end(args);
}

void Report::Error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  err_ += Format(format, args);
  va_end(args);
  err_ += '\n';
}

void Report::Fail(ResultCode code) { Fail(subject_, code); }

namespace {

// The commands that read only some kinds of file, and those kinds.
struct CommandKinds {
  const char* command;
  std::vector<tool::Container> kinds;
  const char* words;
};

// A command without a row here has no restriction by kind, and WhyNotHandled then goes straight on
// to the general explanation.
const CommandKinds kCommandKinds[] = {
    {"head", {tool::Container::kJpeg}, "JPEG files only"},
    {"segorder", {tool::Container::kJpeg}, "JPEG files only"},
    {"modify", {tool::Container::kJpeg}, "JPEG files only"},
    {"create", {tool::Container::kJpeg}, "JPEG files only"},
    {"serial", {tool::Container::kJpeg, tool::Container::kQuickTime}, "JPEG and QuickTime files only"},
    {"clip", {tool::Container::kJpeg, tool::Container::kQuickTime}, "JPEG and QuickTime files only"},
};

const char* ContainerWords(tool::Container container) {
  switch (container) {
    case tool::Container::kJpeg:
      return "a JPEG file";
    case tool::Container::kTiff:
      return "a TIFF file";
    case tool::Container::kWave:
      return "a WAVE file";
    case tool::Container::kAvi:
      return "an AVI file";
    case tool::Container::kRiffOther:
      return "a RIFF file of another form";
    case tool::Container::kQuickTime:
      return "a QuickTime movie";
    case tool::Container::kCombined:
      return "a combined picture-and-sound file";
    case tool::Container::kUnknown:
      break;
  }
  return nullptr;
}

// Why a command's "broken or not of a kind it handles" answer met a
// well-formed file it does not handle (a file of a kind the command does
// not read; a JPEG without Exif data, a progressive JPEG, a TIFF without
// an Exif IFD, a WAVE file without the camera's list), or "" for a file
// that is broken or cannot be read. Asked only after such a failure, so
// the extra read of the file's head costs nothing on the way of files that
// work.
std::string WhyNotHandled(const std::string& command, const std::string& name, ResultCode code) {
  // Just these three codes can mean a sound file of the wrong kind. The others return before the
  // file is loaded again.
  if (code != XIF_ERR_FORMAT && code != XIF_ERR_NO_EXIF && code != XIF_WARN_TIFF) return "";
  tool::Loaded loaded;
  if (tool::LoadFile(name, tool::Load::kHead, &loaded) != XIF_OK) return "";
  const tool::Container container = tool::ContainerOf(loaded.block.get(), loaded.size);
  for (const CommandKinds& c : kCommandKinds) {
    if (command != c.command) continue;
    const char* words = ContainerWords(container);
    // For "head" on a WAVE file the answer is "a WAVE file; molva head reads JPEG files only". An
    // unknown container has no words, and a kind the command does read is no explanation, so both
    // fall through to the check at the end.
    if (words != nullptr && std::find(c.kinds.begin(), c.kinds.end(), container) == c.kinds.end()) {
      return std::string(words) + "; molva " + command + " reads " + c.words;
    }
  }
  return tool::WhyNotHandled(loaded.block.get(), loaded.size);
}

}  // namespace

void Report::Fail(const std::string& name, ResultCode code) {
  // Success is ignored, so a command can hand over any result without testing it first.
  if (code == XIF_OK) return;
  ok_ = false;
  const std::string why = WhyNotHandled(context_->command, name, code);
  if (!why.empty()) {
    err_ += name + ": not handled by this command: " + why + " (" + DescribeResult(code) + ")\n";
    // Only the item itself marks the report as not handled. A failure of another file the item
    // involves adds its message and fails the report, but does not put that file's reason into the
    // item's JSON.
    if (name == subject_) not_handled_ = why;
    return;
  }
  err_ += name + ": " + DescribeFailure(code) + "\n";
}

namespace {

// --- Rows -----------------------------------------------------------------------------

using Fields = std::vector<std::pair<std::string, std::string>>;

// Turns nested JSON into flat name and value pairs: {"a": {"b": [1, 2]}} becomes a.b with the
// value "1 2". An empty object yields no field and an empty array one with empty text.
void Flatten(const Json& value, const std::string& name, Fields* fields) {
  switch (value.type()) {
    case Json::value_t::object:
      for (auto it = value.begin(); it != value.end(); ++it) {
        Flatten(it.value(), name.empty() ? it.key() : name + "." + it.key(), fields);
      }
      return;
    case Json::value_t::array: {
      const bool scalars =
          std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_primitive(); });
      // An array holding objects or arrays has no plain form for one cell, so it is kept whole as
      // JSON text.
      if (!scalars) {
        fields->emplace_back(name, JsonText(value));
        return;
      }
      std::string joined;
      for (const Json& v : value) {
        Fields one;
        Flatten(v, name, &one);
        // Flattening a scalar gives one pair, whose text is joined here; a null gives none and
        // counts as empty text.
        joined += (joined.empty() ? "" : " ") + (one.empty() ? std::string() : one[0].second);
      }
      fields->emplace_back(name, joined);
      return;
    }
    case Json::value_t::string:
      fields->emplace_back(name, value.get_ref<const std::string&>());
      return;
    case Json::value_t::null:
      return;  // absent: an empty cell, "-" in a template
    default:
      fields->emplace_back(name, value.dump());
      return;
  }
}

// Fields the command set itself take precedence; the flattened JSON is used only when there are
// none.
Fields RowOf(Report& report) {
  if (!report.fields().empty()) return report.fields();
  Fields fields;
  Flatten(report.json(), "", &fields);
  return fields;
}

// Quotes a cell only when it needs it: for a comma, a quote, a line break, or a space at either
// end that a reader might strip. A quote inside is doubled, so a"b becomes "a""b".
std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos &&
      (text.empty() || (text.front() != ' ' && text.back() != ' ')))
    return text;
  std::string cell = "\"";
  for (char c : text) {
    if (c == '"') cell += '"';
    cell += c;
  }
  return cell + "\"";
}

// Tabs and line breaks would split a row, so they become two-character escapes. The backslash is
// escaped too, which keeps a literal \t in the text distinct from a tab.
std::string TsvCell(const std::string& text) {
  std::string cell;
  for (char c : text) {
    switch (c) {
      case '\t':
        cell += "\\t";
        break;
      case '\n':
        cell += "\\n";
        break;
      case '\r':
        cell += "\\r";
        break;
      case '\\':
        cell += "\\\\";
        break;
      default:
        cell += c;
    }
  }
  return cell;
}

// The value of a name for -p: a field, or the file name's parts.
bool Lookup(const Fields& fields, const std::string& subject, const std::string& name, std::string* value) {
  // Fields are searched first, so one called FileName or Directory hides the value taken from the
  // path.
  for (const auto& [key, text] : fields) {
    if (key == name) {
      *value = text;
      return true;
    }
  }
  const size_t slash = subject.rfind('/');
  if (name == "FileName") {
    *value = slash == std::string::npos ? subject : subject.substr(slash + 1);
    return true;
  }
  if (name == "Directory") {
    *value = slash == std::string::npos ? "." : slash == 0 ? "/" : subject.substr(0, slash);
    return true;
  }
  return false;
}

// The dot belongs to a name because flattened fields use it, as in a.b. A template therefore needs
// braces before a literal dot: $a.txt asks for a field "a.txt", ${a}.txt for "a".
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// One line from the template: $NAME or ${NAME} is the value ("-" when the
// item has none), $$ a dollar sign.
std::string FillTemplate(const std::string& form, const Fields& fields, const std::string& subject) {
  std::string line;
  for (size_t i = 0; i < form.size(); ++i) {
    // A dollar sign at the very end of the template has no name behind it and is copied like any
    // other character.
    if (form[i] != '$' || i + 1 == form.size()) {
      line += form[i];
      continue;
    }
    if (form[i + 1] == '$') {
      line += '$';
      ++i;
      continue;
    }
    std::string name;
    size_t end = i + 1;
    if (form[end] == '{') {
      const size_t close = form.find('}', end);
      if (close == std::string::npos) {
        // Without a closing brace there is no name to look up, so the rest of the template is
        // copied as it stands.
        line += form.substr(i);
        break;
      }
      name = form.substr(end + 1, close - end - 1);
      end = close + 1;
    } else {
      while (end < form.size() && IsNameChar(form[end])) ++end;
      name = form.substr(i + 1, end - i - 1);
    }
    // No name followed, as in "$-" or "${}". Only the dollar sign is written, and the loop goes on
    // with the next character, so what follows it appears unchanged.
    if (name.empty()) {
      line += '$';
      continue;
    }
    std::string value;
    line += Lookup(fields, subject, name, &value) ? value : "-";
    // end is the first character behind the reference; one is taken off because the loop adds it
    // back.
    i = end - 1;
  }
  return line + "\n";
}

}  // namespace

// --- Writing the reports in order ------------------------------------------------------

ReportWriter::ReportWriter(const Context& context, size_t items)
    : context_(context), items_(items), start_(Clock::now()) {}

void ReportWriter::Write(Report& report) {
  // The progress line has to go first, or the report's text would be appended to it on a terminal.
  EraseProgress();
  if (!report.not_handled().empty()) {
    // The reason goes into the "result" object if the command put one in its JSON. This happens
    // before the switch, so the JSON form and the rows made from that JSON carry it too.
    auto result = report.json().find("result");
    if (result != report.json().end() && result->is_object()) (*result)["not_handled"] = report.not_handled();
  }
  if (!report.ok()) ++failed_;
  // Counted before the output, as the JSON case below takes done_ == 1 as the first item and opens
  // the array there.
  ++done_;
  WriteErr(report.err());
  switch (context_.form) {
    case Form::kText:
      // The item's messages are pushed out before its text is written.
      std::fflush(stderr);
      WriteOut(report.out());
      break;
    case Form::kJson:
      // Three reports give "[a", ",b" and ",c"; Finish adds the closing bracket. The array is thus
      // written piece by piece and is complete only after Finish.
      WriteOut((done_ == 1 ? "[" : ",") + JsonText(report.json()));
      break;
    case Form::kCsv:
    case Form::kTsv:
      // Rows are held back until Finish, because a later item may bring a column that the header
      // must already name.
      rows_.push_back(RowOf(report));
      break;
    case Form::kTemplate:
      WriteOut(FillTemplate(context_.print_template, RowOf(report), report.subject()));
      break;
  }
  Tick();
}

void ReportWriter::Tick() {
  // Whether stderr is a terminal is asked once the first item is done.
  if (progress_ < 0 && done_ > 0) progress_ = !context_.quiet && items_ > 1 && tool::StderrIsTerminal();
  if (progress_ != 1) return;
  const auto now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // Nothing is drawn in the first second, so short runs stay quiet and the division below has no
  // tiny divisor. After that the line is redrawn at most ten times a second.
  if (seconds < 1.0 || now - drawn_ < std::chrono::milliseconds(100)) return;
  drawn_ = now;
  std::fprintf(stderr, "\r\033[Kmolva %s: %zu/%zu files, %.0f files/s, %zu failed", context_.command, done_,
               items_, static_cast<double>(done_) / seconds, failed_);
  std::fflush(stderr);
  shown_ = true;
}

// Must be called once, after the last Write. With no items at all the opening bracket was not
// written either, so the whole empty array is printed here.
int ReportWriter::Finish() {
  EraseProgress();
  if (context_.form == Form::kJson) WriteOut(done_ == 0 ? "[]\n" : "]\n");
  if (context_.form == Form::kCsv || context_.form == Form::kTsv) WriteRows();
  return failed_ == 0 ? kExitOk : kExitFailed;
}

// Returns the cursor to the start of the line and clears it, but only if a line is showing, so
// that no control characters reach stderr otherwise.
void ReportWriter::EraseProgress() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  shown_ = false;
}

void ReportWriter::WriteRows() {
  // The columns: every name, in the order first met.
  std::vector<std::string> columns;
  for (const Fields& row : rows_) {
    for (const auto& [name, value] : row) {
      // A linear search keeps the columns in the order they were met, which a sorted set would
      // lose.
      if (std::find(columns.begin(), columns.end(), name) == columns.end()) columns.push_back(name);
    }
  }
  const bool csv = context_.form == Form::kCsv;
  const char separator = csv ? ',' : '\t';
  auto cell = [&](const std::string& text) { return csv ? CsvCell(text) : TsvCell(text); };
  std::string text;
  for (size_t i = 0; i < columns.size(); ++i)
    text += (i == 0 ? "" : std::string(1, separator)) + cell(columns[i]);
  text += '\n';
  for (const Fields& row : rows_) {
    // Cells are looked up by name, since rows may lack fields or have them in another order. A
    // missing one leaves an empty cell, and the separators keep the later columns in place.
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i != 0) text += separator;
      for (const auto& [name, value] : row) {
        if (name == columns[i]) {
          text += cell(value);
          break;
        }
      }
    }
    text += '\n';
    // The header is still in text at the first row and goes out with it. When there are no rows,
    // the check behind the loop writes it.
    WriteOut(text);
    text.clear();
  }
  if (!text.empty()) WriteOut(text);
}

namespace {

// One failing item must not end the run: on a worker thread an exception that left the thread
// function would terminate the process. What the report had gathered up to then is kept.
void RunGuarded(const std::function<void(Report&)>& one, Report& report) {
  try {
    one(report);
  } catch (const std::exception& e) {
    report.Error("%s: the tool failed on this item: %s", report.subject().c_str(), e.what());
    report.Failed();
  }
}

unsigned ThreadCount(const Context& context, size_t items, Threads threads) {
  if (threads == Threads::kOne || items < 2) return 1;
  unsigned n = context.jobs;
  // Without a given job count, threads are used only above kManyFiles items. The result lies
  // between 1 and the number of items, so no thread is started without work.
  if (!context.jobs_given) n = items > kManyFiles ? tool::Processors() : 1;
  if (n == 0) n = 1;
  return static_cast<unsigned>(std::min<size_t>(n, items));
}

}  // namespace

int RunEach(Context& context, const std::vector<std::string>& items, const std::function<void(Report&)>& one,
            Threads threads) {
  ReportWriter writer(context, items.size());
  const unsigned n = ThreadCount(context, items.size(), threads);
  // With one thread, each report is written and dropped before the next item starts, so neither
  // slots nor locks are needed.
  if (n <= 1) {
    for (const std::string& item : items) {
      Report report(context, item);
      report.set_many(items.size() > 1);
      RunGuarded(one, report);
      writer.Write(report);
    }
    return writer.Finish();
  }

  // Workers take the items in order; the reports wait in their slots until
  // the ones before them are written. A worker runs at most `window`
  // items ahead of the writer, so that the reports held stay few.
  const size_t window = 4 * static_cast<size_t>(n) + 16;
  // Sized once and not resized, so each index keeps its place while the threads run. The mutex
  // guards the slots, next_item and written.
  std::vector<std::unique_ptr<Report>> slots(items.size());
  std::mutex mutex;
  std::condition_variable ready, room;
  size_t next_item = 0, written = 0;
  auto work = [&] {
    while (true) {
      size_t i;
      {
        std::unique_lock<std::mutex> lock(mutex);
        // A waiting worker wakes when there is room or when no items are left. The item the writer
        // waits for is always within the window, so the workers cannot all be held back by a
        // report that nobody has started.
        room.wait(lock, [&] { return next_item >= items.size() || next_item < written + window; });
        if (next_item >= items.size()) return;
        i = next_item++;
      }
      auto report = std::make_unique<Report>(context, items[i]);
      report->set_many(true);
      // The item runs without the lock, so workers hold each other up only while they take an item
      // or store a report.
      RunGuarded(one, *report);
      {
        std::lock_guard<std::mutex> lock(mutex);
        slots[i] = std::move(report);
      }
      // One wake-up is enough, since only the writing thread waits on this condition.
      ready.notify_one();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < n; ++t) workers.emplace_back(work);
  for (size_t i = 0; i < items.size(); ++i) {
    std::unique_ptr<Report> report;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // The wait gives up every 100 ms so that the progress line moves on during a slow item. The
      // lock is released around Tick, so that workers can store reports while it writes to the
      // terminal.
      while (!ready.wait_for(lock, std::chrono::milliseconds(100), [&] { return slots[i] != nullptr; })) {
        lock.unlock();
        writer.Tick();
        lock.lock();
      }
      report = std::move(slots[i]);
    }
    // ReportWriter has no lock of its own, so only this thread calls it. Writing is done outside
    // the mutex and does not stall the workers.
    writer.Write(*report);
    {
      std::lock_guard<std::mutex> lock(mutex);
      written = i + 1;
    }
    // Several workers may be waiting for room, and after the last item all of them must wake to
    // see that nothing is left, or the joins below would hang.
    room.notify_all();
  }
  for (std::thread& t : workers) t.join();
  return writer.Finish();
}

int RunEach(Context& context, const Inputs& inputs, const std::function<void(Report&)>& one,
            Threads threads) {
  const Expanded expanded = ExpandInputs(inputs);
  for (const auto& [name, reason] : expanded.failed)
    std::fprintf(stderr, "%s: %s\n", name.c_str(), reason.c_str());
  // Skipped files are mentioned but do not count as failures. One hidden and two others read
  // "skipped 1 hidden and 2 non-camera files".
  if (!context.quiet && (expanded.hidden != 0 || expanded.other != 0)) {
    std::string what;
    if (expanded.hidden != 0) what = std::to_string(expanded.hidden) + " hidden";
    if (expanded.other != 0) {
      what += (what.empty() ? "" : " and ") + std::to_string(expanded.other) + " non-camera";
    }
    std::fprintf(stderr, "molva %s: skipped %s file%s in the folders (--ext chooses the kinds of file)\n",
                 context.command, what.c_str(), expanded.hidden + expanded.other == 1 ? "" : "s");
  }
  const int status = RunEach(context, expanded.files, one, threads);
  // An input that could not be expanded has no report and is missing from the writer's count, so
  // it turns the exit code into a failure here.
  return expanded.failed.empty() ? status : kExitFailed;
}

int RunOne(Context& context, const std::string& item, const std::function<void(Report&)>& one) {
  return RunEach(context, std::vector<std::string>{item}, one, Threads::kOne);
}

// --- JSON and text helpers -----------------------------------------------------------------

namespace {

// The length of the UTF-8 sequence that starts at p (1 to 4), or 0 when
// the bytes there are not one (a stray continuation byte, an overlong
// form, a surrogate, a code point beyond U+10FFFF, a sequence cut short).
size_t Utf8SequenceLength(const unsigned char* p, size_t left) {
  const unsigned char c = p[0];
  // The caller must have at least one byte left. ASCII returns at once; C0 and C1 could only begin
  // overlong forms and match no range below.
  if (c < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;   // no overlong forms
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;   // no overlong forms
    if (c == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  // The length is tested first, so p[1] is not read beyond the end. ED A0 80, an encoded
  // surrogate, stops here because the second byte may be at most 9F; E2 82 AC passes and gives 3.
  if (left < length || p[1] < low || p[1] > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return length;
}

void AppendJsonString(std::string& out, const std::string& value) {
  const auto* p = reinterpret_cast<const unsigned char*>(value.data());
  const size_t size = value.size();
  out += '"';
  for (size_t i = 0; i < size;) {
    const unsigned char c = p[i];
    if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(p + i, size - i);
      if (length == 0) {
        out += "\\udc";
        AppendHex(out, c, 2);
        ++i;
      } else {
        out.append(value, i, length);
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // JSON requires the escape below 0x20; DEL is escaped as well to keep it off a terminal.
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          AppendHex(out, c, 2);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

// Walks the value itself and leaves only the scalars to dump(), so keys and strings at any depth
// pass through AppendJsonString and its treatment of bytes that are not UTF-8.
void AppendJson(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        AppendJsonString(out, it.key());
        out += ':';
        AppendJson(out, it.value());
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& v : value) {
        if (!first) out += ',';
        first = false;
        AppendJson(out, v);
      }
      out += ']';
      return;
    }
    case Json::value_t::string:
      AppendJsonString(out, value.get_ref<const std::string&>());
      return;
    default:
      // Numbers (integers as they are, reals in their shortest exact form;
      // a real that is not finite as null), true, false and null as the
      // library writes them.
      out += value.dump();
      return;
  }
}

}  // namespace

std::string JsonText(const Json& value) {
  std::string out;
  AppendJson(out, value);
  return out;
}

// For fixed-size text fields that need not end in a zero: reading stops at the first zero or at
// size, then trailing spaces are dropped. Leading spaces stay, and a field of spaces gives empty
// text.
std::string Trimmed(const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  while (n > 0 && p[n - 1] == ' ') --n;
  return std::string(p, n);
}

std::string HexBytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  std::string text;
  text.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) AppendHex(text, p[i], 2);
  return text;
}

void AppendHex(std::string& text, uint32_t value, int min_digits) {
  // Eight digits hold any 32-bit value. They are produced lowest first and added in reverse.
  // min_digits pads but does not cut: 5 with two digits gives "05", 0x1a3 gives "1a3".
  char digits[8];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  for (int i = n; i < min_digits; ++i) text += '0';
  while (n > 0) text += digits[--n];
}

std::string EscapeBytes(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::string s;
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = p[i];
    // The backslash is doubled so that a literal \x in the data cannot be mistaken for an escaped
    // byte. The bytes 41 00 5C come out as A\x00\\.
    if (c == '\\') {
      s += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      s += "\\x";
      AppendHex(s, c, 2);
    }
  }
  return s;
}

// Like EscapeBytes, but it stops at the first zero byte if there is one. Trailing spaces are kept,
// which Trimmed would remove.
std::string EscapeField(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return EscapeBytes(data, n);
}

}  // namespace molva::cli
