// cmd_picture.cpp - "molva decode", "molva thumb", "molva encode", "molva
// fit" and "molva convert": camera files to pictures (PNG or BMP) through
// the library's readers, pictures to JPEG streams through its codec
// drivers or to camera files through its writers, and camera files of the
// older format types converted to a newer one, with a progress bar on a
// terminal and Ctrl-C cancelling cleanly.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli.h"
#include "describe.h"
#include "dib_orient.h"
#include "library.h"
#include "memo_text.h"
#include "molva.h"
#include "picture_files.h"

namespace molva::cli {
namespace {

// Ctrl-C while a conversion runs: the progress callback answers -1 at its
// next event, the driver releases everything and returns
// XIF_ERR_CANCELLED, and no output file is written.
volatile std::sig_atomic_t g_interrupted = 0;

// Sets the flag and nothing more, which is what a signal handler may portably do. The stopping
// happens elsewhere: OnProgress turns the flag into -1 during a conversion, and the code after the
// library calls tests it again before it writes an output.
void OnInterrupt(int) { g_interrupted = 1; }

// Catches SIGINT for as long as the object lives. Commands open one around a conversion, and
// RunBatch forks inside one, so the workers inherit the handler. Copying is forbidden because a
// second destructor would restore the old action once more, at the wrong time.
class InterruptScope {
 public:
  InterruptScope() {
    // Cleared before the handler is installed: in the other order, a Ctrl-C arriving between the
    // two steps would be wiped out.
    g_interrupted = 0;
    // The zeroed structure leaves sa_flags without SA_RESTART, so a blocking read, write or
    // waitpid ends with EINTR when the signal comes. WriteAll and RunBatch have their EINTR
    // branches for this.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
  }
  ~InterruptScope() { sigaction(SIGINT, &previous_, nullptr); }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  // The SIGINT action found at construction, which the destructor puts back.
  struct sigaction previous_ {};
};

// The progress callback: a bar on stderr when it is a terminal.
struct Bar {
  bool show = false;
  // Borrowed, not copied: the text must outlive the conversion. The callers pass string literals.
  const char* label = "";
  // The percentage last drawn. -1 means that nothing is on the line, so a first 0% is drawn and
  // the END event has nothing to wipe.
  int last = -1;
  uint32_t pass = 0;  // the size search's pass shown, 0 before the first
};
// Global because the callback receives three numbers and no pointer to a state of its own. One bar
// is enough as a process runs one conversion at a time; CallbackRecord resets it before each.
Bar g_bar;

// Called by the library during a conversion. The drawing depends on g_bar.show, the answer does
// not: with the bar hidden, as in a batch, a Ctrl-C still cancels through the -1 returned at the
// end.
int32_t MOLVA_CALL OnProgress(uint32_t event, uint32_t value, uint32_t) {
  if (g_bar.show) {
    // An event that repeats the percentage already shown draws nothing, which spares the terminal
    // needless rewrites.
    if (event == XIF_PROGRESS_PERCENT && static_cast<int>(value) != g_bar.last) {
      g_bar.last = static_cast<int>(value);
      char bar[41];
      // Integer arithmetic on 40 cells: 50 fills 20, 99 fills 39, 100 fills 40. Values above 100
      // are held at 40 so that the marks stay within the array.
      const uint32_t filled = value > 100 ? 40 : value * 40 / 100;
      for (uint32_t i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
      bar[40] = '\0';
      std::fprintf(stderr, "\r%s [%s] %3u%%", g_bar.label, bar, value);
    } else if (event == XIF_PROGRESS_PASS && value != g_bar.pass) {
      g_bar.pass = value;
      // A new pass counts as 0% already shown, so its text stays until a percentage other than 0
      // arrives, and the END event still knows that there is a line to wipe.
      g_bar.last = 0;
      // The 24 blanks make this text exactly as long as the bar line, the label plus 48
      // characters, so no end of the bar stays visible. With "encoding" both are 56 long.
      std::fprintf(stderr, "\r%s: size search, pass %-4u%*s", g_bar.label, value, 24, "");
    } else if (event == XIF_PROGRESS_END && g_bar.last >= 0) {
      // Wipes the line with 60 blanks and returns to its start. The longest label in use,
      // "converting", gives a line of 58; a label of more than 12 characters would leave a rest
      // behind.
      std::fprintf(stderr, "\r%*s\r", 60, "");
      g_bar.last = -1;
      g_bar.pass = 0;
    }
  }
  return g_interrupted ? -1 : 0;
}

// The callback's record; the bar shows on a terminal unless bar is false
// (a batch shows its own progress).
ProgressRecord CallbackRecord(const char* label, bool bar = true) {
  // The shared bar is set up afresh here, so the record has to be made just before its conversion:
  // making a second one while a conversion runs would change the label and state of the first.
  g_bar.show = bar && isatty(STDERR_FILENO) != 0;
  g_bar.label = label;
  g_bar.last = -1;
  g_bar.pass = 0;
  ProgressRecord record{};
  record.First.Callback = OnProgress;
  return record;
}

// Writes the bytes through the library's safe replacement (a temporary
// file renamed over the target).
ResultCode WriteOutput(const std::string& name, const std::vector<uint8_t>& bytes) {
  // CreateFileFromMem takes a library block, not a pointer, so the bytes go into one first. The
  // block has to stay owned here until the call has returned.
  const tool::Block block(tool::BlockOf(bytes));
  if (!block) return XIF_ERR_MEMORY;
  return CreateFileFromMem(block.get(), name.c_str(), static_cast<uint32_t>(bytes.size()));
}

// A failure of a file: the result, or what is wrong with a picture file.
void Fail(Report& out, const std::string& file, ResultCode code, const std::string& why = "") {
  // Both forms put the file and the result code into the JSON. Without a reason the report words
  // the code itself; with one, the sentence is printed here and the report is marked as failed by
  // a separate call.
  out.json()["file"] = file;
  out.json()["result"] = ResultJson(code);
  if (why.empty()) {
    out.Fail(file, code);
    return;
  }
  out.json()["error"] = why;
  out.Error("%s: %s", file.c_str(), why.c_str());
  out.Failed();
}

// ---------------------------------------------------------------------------
// decode and thumb
// ---------------------------------------------------------------------------

// What reading one file gave: a plain record, so that the worker processes
// of a batch can hand it to the tool's main process through a pipe.
struct PictureRecord {
  // Set by RunBatch after ReadOne, which does not know the file's place. It is what puts records
  // from several workers back into the order of the inputs.
  uint32_t index = 0;  // of the file in the batch
  ResultCode result = XIF_OK;
  uint8_t output_failed = 0;  // the failure is the output file's
  // A fixed array, not a std::string, because the record crosses the pipe as raw bytes: a pointer
  // into a worker's memory would mean nothing in the main process. The same holds for every member
  // added here.
  char why[160] = {};         // a failure that is not a result code's
  // May be set even when the reading failed, in which case ReportRecord adds it to the error
  // message.
  uint16_t format_type = 0;   // as the reader reports it (decode only)
  uint16_t orientation = 0;
  uint8_t oriented = 0;
  uint16_t comment_code = 0;
  // ReadOne fills it by copying this array's whole size from the library's CommentText, so it must
  // not be larger than that field.
  char comment[kMemoTextBuffer] = {};
  // The size as written: when the picture is turned, width and height are those after the turn.
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits = 0;
  uint32_t bytes = 0;
};

// How to read and write.
struct PictureJob {
  bool thumbnail = false;
  bool bar = true;  // the progress bar of one conversion
  // The two 8s are full size across and down, in the numbers --scale uses; ParseScale overwrites
  // them.
  ReadOptions options{8, 8, 1};
  bool orient = false;
};

// For failures found while the output is made: output_failed makes ReportRecord name the output
// file instead of the input. A reason longer than 159 characters is cut to fit the array with its
// terminating zero.
void SetWhy(PictureRecord* record, ResultCode code, const std::string& why) {
  record->result = code;
  record->output_failed = 1;
  std::snprintf(record->why, sizeof record->why, "%s", why.c_str());
}

// A BMP file straight from the DIB's block: the block grown by the file
// header (in place for blocks of this size), the DIB moved behind it, and
// written through the library's replacement. The pictures are large, so no
// copy of them is made.
ResultCode WriteBmpOfBlock(tool::Block& dib, const std::string& output, uint32_t* bytes) {
  // After success the caller's block holds a whole BMP file, no longer a bare DIB, so it must not
  // be used as a picture again. WritePicture returns right after the call.
  const uint32_t size = MemBlockSize(dib.get());
  // The sum is formed in 32 bits; without this test a size close to 4 GB would wrap round to a
  // tiny block, and the move below would run past its end.
  if (size > 0xFFFFFFFFu - kBmpFileHeaderSize) return XIF_ERR_MEMORY;
  const MemBlock grown = MemBlockReAlloc(dib.get(), size + kBmpFileHeaderSize, 0);
  if (grown == 0) return XIF_ERR_MEMORY;
  // The reallocation has already disposed of the old handle, so the owner lets go of it without
  // freeing before it takes the new one. Reset alone would free a block that is gone, or the very
  // block just grown.
  dib.Release();
  dib.Reset(grown);
  auto* file = static_cast<uint8_t*>(MemBlockLock(dib.get()));
  if (file == nullptr) return XIF_ERR_MEMORY;
  // Source and target overlap, being the same block shifted by the header's size, so memcpy would
  // be undefined here.
  std::memmove(file + kBmpFileHeaderSize, file, size);
  // Has to follow the move: the header is written over the place where the DIB began, and it is
  // worked out from the DIB at its new position.
  BmpFileHeader(file + kBmpFileHeaderSize, size, file);
  // The pointer is given up before the block is passed on by its handle.
  MemBlockUnlock(dib.get());
  *bytes = size + kBmpFileHeaderSize;
  return CreateFileFromMem(dib.get(), output.c_str(), *bytes);
}

// The DIB written as the picture file the output's name asks for, turned by
// the orientation when asked.
void WritePicture(const PictureJob& job, tool::Block& dib, const std::string& output, PictureRecord* record) {
  {
    // The facts are read first because the BMP path below changes the block into a file, after
    // which it no longer starts with a DIB header.
    int32_t height = 0;
    uint16_t bits = 0;
    if (!tool::DibFacts(dib.get(), &record->width, &height, &bits)) {
      SetWhy(record, XIF_ERR_MEMORY, "the DIB cannot be read");
      return;
    }
    record->height = static_cast<uint32_t>(height);
    record->bits = bits;
  }
  // Orientation 1 is upright already, and a value outside 1 to 8 gives no turn to make, so both
  // leave the picture as stored: with --orient, 6 turns it, 0 and 9 do not.
  const bool turn =
      job.orient && record->orientation != 1 && record->orientation >= 2 && record->orientation <= 8;
  // The path without a copy suits a BMP written as it is. Turning and PNG both work on byte
  // vectors, so they take the longer way below.
  if (IsBmpName(output) && !turn) {
    record->result = WriteBmpOfBlock(dib, output, &record->bytes);
    record->output_failed = record->result != XIF_OK;
    return;
  }
  std::vector<uint8_t> dib_bytes = tool::BytesOf(dib.get());
  if (turn) {
    std::vector<uint8_t> turned;
    // The turn goes into a second buffer, since a quarter turn changes the row length and cannot
    // be written over its own source row by row.
    if (!OrientDib(dib_bytes, record->orientation, &turned)) {
      SetWhy(record, XIF_ERR_FORMAT, "not a DIB of 24 or 1 bits");
      return;
    }
    dib_bytes.swap(turned);
    record->oriented = 1;
    // Width and height stand at offsets 4 and 8 of the DIB header. They are read back because
    // orientations 5 to 8 exchange them: 640 x 480 with orientation 6 becomes 480 x 640. memcpy
    // avoids any demand on the alignment of the bytes.
    std::memcpy(&record->width, dib_bytes.data() + 4, 4);
    std::memcpy(&record->height, dib_bytes.data() + 8, 4);
  }
  std::vector<uint8_t> bytes;
  std::string why;
  if (IsBmpName(output)) {
    bytes = BmpFromDib(dib_bytes);
  } else if (!PngFromDib(dib_bytes, &bytes, &why)) {
    SetWhy(record, XIF_ERR_WRITE, "PNG: " + why);
    return;
  }
  record->bytes = static_cast<uint32_t>(bytes.size());
  record->result = WriteOutput(output, bytes);
  // A failed write is charged to the output file, so that the report names the file that could not
  // be written.
  record->output_failed = record->result != XIF_OK;
}

// Reads one file through the library's exports and writes its picture.
PictureRecord ReadOne(const PictureJob& job, const std::string& input, const std::string& output) {
  // A failure up to the end of the reading leaves output_failed at 0 and so is reported on the
  // input; from WritePicture on, the output is named. The same function serves the single command,
  // the batch in one process and the workers.
  PictureRecord record;
  tool::Block dib;
  if (job.thumbnail) {
    ThumbDesc desc{};
    record.result = ReadThumbnailFileToDIB(input.c_str(), &desc);
    // Taken over before the result is looked at, so that a block handed out along with a failure
    // is released too.
    dib.Reset(desc.Dib);
    record.orientation = desc.Orientation;
  } else {
    ProgressRecord progress = CallbackRecord("decoding", job.bar);
    ImageDesc desc{};
    record.result = ReadXIFFileToDIB(input.c_str(), &desc, &record.format_type, &job.options, &progress);
    dib.Reset(desc.Dib);
    // The snapshot is not used for a picture; it is owned here just to be released when the branch
    // ends.
    tool::Block snapshot(desc.Snapshot);  // a snapshot comes also with some failures
    record.orientation = desc.Orientation;
    record.comment_code = desc.CommentCode;
    std::memcpy(record.comment, desc.CommentText, sizeof record.comment);
  }
  // Catches a Ctrl-C that came after the last progress event, when the library has already
  // reported success. For a thumbnail this is the sole test, as its read takes no progress record.
  // The picture is dropped before a file is written.
  if (record.result == XIF_OK && g_interrupted) record.result = XIF_ERR_CANCELLED;
  if (record.result == XIF_OK) WritePicture(job, dib, output, &record);
  return record;
}

// The numbers are the Exif orientation values. For 6 and 8 the words give the turn that makes the
// picture upright, not the way it lies in the file.
const char* OrientationText(uint16_t orientation) {
  switch (orientation) {
    case 1:
      return "upright";
    case 2:
      return "mirrored";
    case 3:
      return "upside down";
    case 4:
      return "flipped";
    case 5:
      return "transposed";
    case 6:
      return "to be turned a quarter clockwise";
    case 7:
      return "transversed";
    case 8:
      return "to be turned a quarter anticlockwise";
    default:
      return "not a valid orientation";
  }
}

// The report of one file read.
void ReportRecord(Report& out, const PictureJob& job, const std::string& input, const std::string& output,
                  const PictureRecord& r) {
  Json& json = out.json();
  // The file at fault comes first. If a.jpg is read but a.png cannot be written, "file" is a.png
  // and "input" is a.jpg; on a read failure or a success "file" is the input.
  json["file"] = r.output_failed ? output : input;
  if (r.output_failed) json["input"] = input;
  json["result"] = ResultJson(r.result);
  if (r.why[0] != 0) json["error"] = r.why;
  if (!job.thumbnail && r.format_type != 0) json["format_type"] = r.format_type;
  if (r.result != XIF_OK) {
    const std::string& file = r.output_failed ? output : input;
    // A reason stored in the record is more exact than the general text for the code, so it is
    // preferred.
    std::string what = r.why[0] != 0 ? std::string(r.why) : DescribeFailure(r.result);
    if (!job.thumbnail && r.format_type != 0) what += " (format type " + std::to_string(r.format_type) + ")";
    out.Error("%s: %s", file.c_str(), what.c_str());
    out.Failed();
    return;
  }
  json["output"] = output;
  json["orientation"] = r.orientation;
  json["oriented"] = r.oriented != 0;
  if (!job.thumbnail) {
    // Handed over in three forms because the text alone may not show what was stored: the code's
    // name, the readable text and the bytes in hex.
    json["comment"] = {{"code", MemoCodeName(r.comment_code)},
                       {"text", MemoText(r.comment_code, r.comment)},
                       {"hex", MemoHex(r.comment_code, r.comment)}};
  }
  json["width"] = r.width;
  json["height"] = r.height;
  json["bits"] = r.bits;
  json["bytes"] = r.bytes;
  std::string facts;
  if (!job.thumbnail) facts += "format type " + std::to_string(r.format_type) + ", ";
  facts += "orientation " + std::to_string(r.orientation) + " (" + OrientationText(r.orientation) +
           (r.oriented ? ", turned" : "") + ")";
  // A comment with code 0 and no first character counts as absent and is left out of the printed
  // line; the JSON still carries its entry.
  if (!job.thumbnail && (r.comment_code != 0 || r.comment[0] != 0)) {
    facts += ", comment [" + std::string(MemoCodeName(r.comment_code)) + "] \"" +
             MemoShown(r.comment_code, r.comment) + "\"";
  }
  out.Print("%s: %u x %u, %u bits, %u bytes; %s\n", output.c_str(), r.width, r.height, r.bits, r.bytes,
            facts.c_str());
}

// "8", "2", "1", or "HxV" with each of H and V one of them.
bool ParseScale(const std::string& text, ReadOptions* options) {
  // Comparing the whole part, not its first character, refuses "16", "2 " and an empty part such
  // as the one after the x in "8x".
  auto one = [](const std::string& part, uint8_t* value) {
    if (part != "1" && part != "2" && part != "8") return false;
    *value = static_cast<uint8_t>(part[0] - '0');
    return true;
  };
  // "1x2" gives 1 across and 2 down; a text without an x sets both directions. "1x2x8" is split at
  // the first x, and its rest "2x8" is refused.
  const size_t x = text.find('x');
  if (x == std::string::npos) {
    if (!one(text, &options->HorizontalScale)) return false;
    options->VerticalScale = options->HorizontalScale;
    return true;
  }
  // With "2x3" the horizontal value is already stored when the vertical one is refused, so the
  // options are not to be used after false. The --scale handler answers with an error text then.
  return one(text.substr(0, x), &options->HorizontalScale) &&
         one(text.substr(x + 1), &options->VerticalScale);
}

// A batch: the outputs' names, the reading in worker processes, the
// results printed in the order of the files.
struct Batch {
  std::vector<std::string> inputs;
  // Parallel to inputs: outputs[i] is written from inputs[i], so both have the same length.
  std::vector<std::string> outputs;
};

// OUTDIR/<name without its extension>.<kind>; a name met before gets "-2",
// "-3" ... so that no output overwrites another.
std::vector<std::string> OutputNames(const std::vector<std::string>& inputs, const std::string& folder,
                                     const std::string& kind) {
  // Files from different folders, or of different extensions, can share a stem: a/x.jpg and
  // b/x.tif become x.png and x-2.png. Comparison is with the names given out in this run, not with
  // files already in the folder.
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const std::string& input : inputs) {
    const std::string stem = std::filesystem::path(input).stem().string();
    std::string name = stem + "." + kind;
    // Each candidate is tested against the names taken, so an input really called x-2 is kept
    // apart as well: after x.jpg and x.tif, x-2.jpg finds x-2.png in use and becomes x-2-2.png.
    for (int n = 2; taken.count(name) != 0; ++n) name = stem + "-" + std::to_string(n) + "." + kind;
    taken.insert(name);
    names.push_back((std::filesystem::path(folder) / name).string());
  }
  return names;
}

// A write to a pipe may take part of the data or be interrupted by Ctrl-C; the loop goes on from
// where it stopped, because a record cut short would shift all that follow it in the stream. A
// write of 0 bytes counts as a failure, which keeps the loop from spinning.
bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads the files of the batch in jobs worker processes (the library runs
// one image conversion at a time in a process), each taking every jobs-th
// file, and hands the records to emit in the order of the files. Files not
// read because of a cancel get 17.
void RunBatch(const PictureJob& job, const Batch& batch, unsigned jobs,
              const std::function<void(const PictureRecord&)>& emit) {
  const size_t total = batch.inputs.size();
  std::vector<PictureRecord> records(total);
  std::vector<bool> have(total, false);
  size_t next = 0;  // the first record not emitted yet
  // Stores a record and emits the unbroken run that begins at next. If records arrive as 1, 0, 3,
  // 2, the first waits, 0 releases 0 and 1, 3 waits, and 2 releases 2 and 3. An index out of range
  // or already present is ignored, so no file is reported twice.
  auto take = [&](const PictureRecord& r) {
    if (r.index >= total || have[r.index]) return;
    records[r.index] = r;
    have[r.index] = true;
    while (next < total && have[next]) emit(records[next++]);
  };
  // A count of 0 comes here too; std::thread::hardware_concurrency may return it when the number
  // of processors is unknown.
  if (jobs <= 1) {
    for (size_t i = 0; i < total; ++i) {
      PictureRecord r = g_interrupted ? PictureRecord{} : ReadOne(job, batch.inputs[i], batch.outputs[i]);
      // The empty record of a file skipped after a Ctrl-C still says XIF_OK, its default, and
      // becomes a cancelled one here.
      if (g_interrupted && r.result == XIF_OK) r.result = XIF_ERR_CANCELLED;
      r.index = static_cast<uint32_t>(i);
      take(r);
    }
    return;
  }
  // fork copies the stdio buffers as well. Text still waiting in them could otherwise be put out a
  // second time by a worker.
  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<pollfd> pipes;
  std::vector<pid_t> workers;
  // No more workers than files: three files with -j 8 start three processes.
  for (unsigned w = 0; w < jobs && w < total; ++w) {
    int fds[2];
    if (pipe(fds) != 0) break;
    const pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      break;
    }
    if (pid == 0) {
      close(fds[0]);
      // The worker inherits the main process's read ends of the earlier pipes. Closing them leaves
      // the main process as the one reader, so an earlier worker's write can fail once that reader
      // is gone.
      for (const pollfd& other : pipes) close(other.fd);
      // The files are dealt out by stride, with no talk between workers: 7 files and 3 jobs give
      // 0, 3, 6 to the first, 1, 4 to the second and 2, 5 to the third. The stride is jobs even if
      // fewer workers start; nobody takes over the missing share.
      for (size_t i = w; i < total && !g_interrupted; i += jobs) {
        PictureRecord r = ReadOne(job, batch.inputs[i], batch.outputs[i]);
        r.index = static_cast<uint32_t>(i);
        // When a record cannot be handed over nobody is listening, so further conversions would be
        // wasted.
        if (!WriteAll(fds[1], &r, sizeof r)) break;
      }
      // Leaves without running destructors, exit handlers or stdio flushes, which belong to the
      // main process this one was copied from.
      _exit(0);
    }
    // The main process must drop its write end, or read would not report the end of the stream
    // when the worker exits. Done before the next fork, so later workers do not inherit it either.
    close(fds[1]);
    pipes.push_back(pollfd{fds[0], POLLIN, 0});
    workers.push_back(pid);
  }
  // Records as they come, each read whole.
  std::vector<std::vector<uint8_t>> partial(pipes.size());
  // Counts the pipes not yet at their end; the loop finishes when each worker has closed its side,
  // by exiting or by dying.
  size_t open_pipes = pipes.size();
  bool forwarded = false;
  while (open_pipes > 0) {
    // A Ctrl-C from a terminal reaches the workers too; one that reached
    // this process alone is passed on, so that they cancel as well.
    if (g_interrupted && !forwarded) {
      for (pid_t pid : workers) kill(pid, SIGINT);
      forwarded = true;
    }
    // Waits without a time limit. A Ctrl-C ends the wait with EINTR, and the loop returns to the
    // test of the flag above it.
    if (poll(pipes.data(), pipes.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t p = 0; p < pipes.size(); ++p) {
      // Any event leads to a read, not just POLLIN: a worker's exit may show as a hang-up alone,
      // and it is the read returning 0 that settles the end.
      if (pipes[p].fd < 0 || pipes[p].revents == 0) continue;
      uint8_t buffer[sizeof(PictureRecord) * 4];
      const ssize_t n = read(pipes[p].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // End of stream or a read error. Bytes of a record that was not finished stay unused in
      // partial, and its file is treated below as not read.
      if (n <= 0) {
        close(pipes[p].fd);
        // The entry stays in place so that index p keeps matching partial[p]; poll passes over
        // negative descriptors.
        pipes[p].fd = -1;
        --open_pipes;
        continue;
      }
      // A pipe carries bytes, not records, so a read may end in the middle of one. A read of two
      // and a half records yields two now and keeps the half until the rest arrives.
      partial[p].insert(partial[p].end(), buffer, buffer + n);
      while (partial[p].size() >= sizeof(PictureRecord)) {
        PictureRecord r;
        // Copied into a real PictureRecord, because the vector's bytes need not be aligned for
        // one.
        std::memcpy(&r, partial[p].data(), sizeof r);
        partial[p].erase(partial[p].begin(), partial[p].begin() + sizeof r);
        take(r);
      }
    }
  }
  // Collects the exit of each worker so that none stays behind as a zombie. The exit status is not
  // used: what counts is which records arrived.
  for (pid_t pid : workers) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // What no worker read: cancelled (or the worker could not be started).
  for (size_t i = 0; i < total; ++i) {
    // Filling a gap also releases the finished records held back behind it, so after this loop
    // emit has been called exactly once for each file, in order.
    if (have[i]) continue;
    PictureRecord r;
    r.index = static_cast<uint32_t>(i);
    r.result = XIF_ERR_CANCELLED;
    take(r);
  }
}

// "decode" and "thumb": one file into one picture, or many (--to) into a
// folder by worker processes.
class ReadCommand : public Command {
 public:
  // Set at construction because Define, called later, already chooses the options and arguments by
  // it.
  explicit ReadCommand(bool thumbnail) { job_.thumbnail = thumbnail; }

  void Define(Options& o) override {
    o.Flag("--orient", &job_.orient, "turn the picture as its orientation says it is to be shown");
    if (!job_.thumbnail) {
      o.Value(
          "--scale", "S",
          "8 full size (the default), 2 a quarter, 1 an eighth across and down, or HxV for each direction "
          "alone (1x2: an eighth across, a quarter down)",
          nullptr, [this](const std::string& option, const std::string& text) {
            return ParseScale(text, &job_.options)
                       ? std::string()
                       : option + " is 1, 2, 8 or HxV of them, not \"" + text + "\"";
          });
      o.Text(
          "--to", "OUTDIR", &to_,
          "decode every FILE (folders: their camera files) into OUTDIR/NAME.png (--bmp: NAME.bmp), in their "
          "order, by -j worker processes",
          &batch_);
      o.Flag("--bmp", &bmp_, "with --to: BMP pictures");
    }
    if (job_.thumbnail) {
      o.Argument("FILE", &input_, "a camera file");
      o.Argument("OUT", &output_, "the picture to write: OUT.png or OUT.bmp");
      o.Check([this] {
        return IsPngName(output_) || IsBmpName(output_) ? std::string()
                                                        : "OUT ends in .png or .bmp, not \"" + output_ + "\"";
      });
      return;
    }
    // decode takes a free list of inputs, since --to allows many. The form FILE OUT is therefore
    // checked by hand below: exactly two plain arguments, with no list, recursion or extension
    // filter.
    o.Inputs(&inputs_);
    o.Check([this] {
      if (batch_) return std::string();
      if (bmp_) return std::string("--bmp goes with --to");
      if (inputs_.arguments.size() != 2 || !inputs_.lists.empty() || inputs_.recursive ||
          !inputs_.extensions.empty()) {
        return std::string(job_.thumbnail ? "thumb takes FILE OUT.png|OUT.bmp"
                                          : "decode takes FILE OUT.png|OUT.bmp, or --to OUTDIR FILE...");
      }
      const std::string& output = inputs_.arguments[1];
      return IsPngName(output) || IsBmpName(output) ? std::string()
                                                    : "OUT ends in .png or .bmp, not \"" + output + "\"";
    });
  }

  int Run(Context& context) override {
    // thumb has no --to, so batch_ stays false there and -j is refused for it as well.
    if (!batch_ && context.jobs_given) return Usage(context, "-j goes with --to");
    // Opened before RunBatch forks, so that the workers start with the handler in place and can
    // cancel their own conversions.
    InterruptScope interrupt;
    if (!batch_) {
      const std::string& input = job_.thumbnail ? input_ : inputs_.arguments[0];
      const std::string& output = job_.thumbnail ? output_ : inputs_.arguments[1];
      return RunOne(context, input, [&](Report& out) {
        ReportRecord(out, job_, input, output, ReadOne(job_, input, output));
      });
    }
    const Expanded expanded = ExpandInputs(inputs_);
    // Inputs that could not be expanded are reported at once and the others are still decoded, but
    // the exit status at the end is a failure even if all of those succeed.
    for (const auto& [name, reason] : expanded.failed)
      std::fprintf(stderr, "%s: %s\n", name.c_str(), reason.c_str());
    std::error_code error;
    std::filesystem::create_directories(to_, error);
    // A folder that already exists is no error for create_directories; the second test makes sure
    // that the path really is a folder.
    if (error || !std::filesystem::is_directory(to_, error)) {
      std::fprintf(stderr, "%s: not a folder the outputs can go to\n", to_.c_str());
      return kExitFailed;
    }
    Batch work;
    work.inputs = expanded.files;
    work.outputs = OutputNames(work.inputs, to_, bmp_ ? "bmp" : "png");
    // Several workers would draw their bars over one another on the same terminal line.
    job_.bar = false;
    // One image conversion at a time in a process: -j workers are processes.
    unsigned jobs = context.jobs_given ? context.jobs : 1;
    // Without -j, up to kManyFiles files are read one after another in this process; above that,
    // there is one worker for each processor the system reports.
    if (!context.jobs_given && work.inputs.size() > kManyFiles) jobs = std::thread::hardware_concurrency();
    ReportWriter writer(context, work.inputs.size());
    // Runs in the main process, in the order of the files, so reports need no locking between
    // workers. The flush shows each result when it is ready, even when stdout goes to a file or
    // pipe.
    RunBatch(job_, work, jobs, [&](const PictureRecord& r) {
      Report out(context, work.inputs[r.index]);
      out.set_many(true);
      ReportRecord(out, job_, work.inputs[r.index], work.outputs[r.index], r);
      writer.Write(out);
      std::fflush(stdout);
    });
    const int status = writer.Finish();
    return expanded.failed.empty() ? status : kExitFailed;
  }

 private:
  PictureJob job_;
  // input_ and output_ belong to thumb; decode finds its two names in inputs_.arguments. Define
  // stores the addresses of these members, so the command object must stay where it is until Run.
  std::string to_, input_, output_;
  bool batch_ = false, bmp_ = false;
  Inputs inputs_;
};

class Decode final : public ReadCommand {
 public:
  Decode() : ReadCommand(false) {}
};

class Thumb final : public ReadCommand {
 public:
  Thumb() : ReadCommand(true) {}
};

// True when the name ends in ".tif" or ".tiff" (any case).
bool IsTiffName(const std::string& name) {
  std::string lower(name);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes of non-ASCII names are where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  auto ends = [&](const std::string& end) {
    // The length is tested first, since the subtraction would wrap round for a name shorter than
    // the ending.
    return lower.size() >= end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0;
  };
  return ends(".tif") || ends(".tiff");
}

// The picture of an input file as a 24-bit DIB block: a PNG or BMP file
// (BMPs of other bit counts widened), or any file the library's reader
// takes (a JPEG, a camera TIFF). False after saying why.
bool ReadInputPicture(Report& out, const std::string& input, tool::Block* dib) {
  // The name alone decides the way in: .png and .bmp go to the tool's own decoders, everything
  // else to the library's reader.
  if (!IsPngName(input) && !IsBmpName(input)) {
    ImageDesc desc{};
    uint16_t type = 0;
    const ReadOptions options{8, 8, 1};
    // Closed again when this function returns, so callers open a scope of their own for the
    // encoding that follows. Nesting them would clear the flag of the outer one.
    InterruptScope interrupt;
    ProgressRecord progress = CallbackRecord("decoding");
    ResultCode result = ReadXIFFileToDIB(input.c_str(), &desc, &type, &options, &progress);
    tool::Block snapshot(desc.Snapshot);
    dib->Reset(desc.Dib);
    // As in ReadOne, a Ctrl-C too late for the reader still counts, so the caller does not go on
    // to encode.
    if (result == XIF_OK && g_interrupted) result = XIF_ERR_CANCELLED;
    if (result != XIF_OK) Fail(out, input, result);
    return result == XIF_OK;
  }
  FileBlock file(input);
  if (file.result() != XIF_OK) {
    Fail(out, input, file.result());
    return false;
  }
  std::vector<uint8_t> picture = tool::BytesOf(file.block(), file.size());
  std::vector<uint8_t> dib_bytes;
  std::string why;
  if (!(IsPngName(input) ? DibFromPng(picture, &dib_bytes, &why) : DibFromBmp(picture, &dib_bytes, &why))) {
    Fail(out, input, XIF_ERR_FORMAT, why);
    return false;
  }
  dib->Reset(tool::BlockOf(dib_bytes));
  if (!*dib) {
    Fail(out, input, XIF_ERR_MEMORY);
    return false;
  }
  tool::Block full;
  if (!tool::WidenDib(dib->get(), &full)) {
    Fail(out, input, XIF_ERR_FORMAT, "not a DIB of 1, 4, 8, 16, 24 or 32 bits");
    return false;
  }
  // An empty block after success means that nothing had to be widened; the DIB already held is
  // kept then.
  if (full) *dib = std::move(full);
  return true;
}

// The width and height in a DIB's header.
void DibSize(MemBlock dib, uint32_t* width, int32_t* height) {
  // A negative height marks rows stored top-down and is passed on as it is: EncodeStream refuses
  // it, while EncodeCameraFile and Fit report its absolute value.
  uint16_t bits = 0;
  tool::DibFacts(dib, width, height, &bits);
}

// The bare JPEG stream of a picture through the codec drivers (encode
// without --format).
void EncodeStream(Report& out, const std::string& input, const std::string& output, uint16_t quality) {
  tool::Block dib;
  if (!ReadInputPicture(out, input, &dib)) return;
  uint32_t width = 0;
  int32_t height = 0;
  DibSize(dib.get(), &width, &height);
  if (height < 0) {
    Fail(out, input, XIF_ERR_FORMAT, "a top-down BMP: rows must be stored bottom-up");
    return;
  }
  InterruptScope interrupt;
  const ProgressRecord record = CallbackRecord("encoding");
  tool::Block jpeg;
  uint32_t jpeg_size = 0;
  ResultCode result = tool::EncodeDib(dib.get(), quality, &record, &jpeg, &jpeg_size);
  // The uncompressed picture is no longer needed once encoded, so its memory goes back before the
  // file is written.
  dib.Reset();
  // Nothing is on disk yet at this point, so a late Ctrl-C can still prevent the file, unlike in
  // EncodeCameraFile, where the write is part of the library call.
  if (result == XIF_OK && g_interrupted) result = XIF_ERR_CANCELLED;
  if (result == XIF_OK) result = CreateFileFromMem(jpeg.get(), output.c_str(), jpeg_size);
  if (result != XIF_OK) {
    // A cancel is reported on the input, an encoding or write failure on the output.
    Fail(out, result == XIF_ERR_CANCELLED ? input : output, result);
    return;
  }
  Json& json = out.json();
  json["file"] = input;
  json["result"] = ResultJson(XIF_OK);
  json["output"] = output;
  json["width"] = width;
  json["height"] = height;
  json["bytes"] = jpeg_size;
  out.Print("%s: %u x %d, %u bytes\n", output.c_str(), width, height, jpeg_size);
}

// The size classes by name: the writer's SizeClass byte.
struct ClassName {
  const char* name;
  uint8_t size_class;
};
// Ordered by size for the reader; the bytes do not follow that order, since middle is 0. The names
// are repeated in the --class choice and have to match it.
constexpr ClassName kClassNames[] = {{"small", 1}, {"middle", 0}, {"large", 2}};

const char* NameOfClass(uint8_t size_class) {
  for (const ClassName& c : kClassNames) {
    if (c.size_class == size_class) return c.name;
  }
  // A byte outside the table reads as "middle". The value 3 that Run sets for a TIFF is not in the
  // table, and EncodeCameraFile asks for no name in that case.
  return "middle";
}

// What encode --format asks for.
struct CameraEncode {
  std::string input, output, from;
  uint16_t format_type = 0;
  // 1000 and 20 are the default quality and pass limit the help texts give. Run sets SizeClass,
  // Quality and PassLimit again from the command line.
  WriteOptions options{0, 0, 1000, 20, 1, 0};
};

// A camera file written from the picture (encode --format), with the
// metadata of --from's file when given.
void EncodeCameraFile(Report& out, CameraEncode& job) {
  tool::Block dib;
  if (!ReadInputPicture(out, job.input, &dib)) return;
  ImageDesc desc{};
  // Describes a picture with no source records, which is what the writer gets when --from is not
  // given.
  desc.Orientation = 1;
  desc.LdDigit = 2;
  tool::Block snapshot;
  if (!job.from.empty()) {
    // The records only: the picture is read at an eighth of its size.
    uint16_t type = 0;
    const ReadOptions eighth{1, 1, 0};
    const ResultCode result = ReadXIFFileToDIB(job.from.c_str(), &desc, &type, &eighth, nullptr);
    // Owns the reduced picture so that it is freed at the end of this block. desc.Dib still holds
    // that handle afterwards and must not be used until it is replaced by the input picture's
    // below.
    tool::Block small(desc.Dib);
    // Held by the outer variable because the writer needs the records after this block has ended.
    snapshot.Reset(desc.Snapshot);
    // A successful read without a snapshot is refused too: going on would silently write a file
    // without the metadata asked for.
    if (result != XIF_OK || desc.Snapshot == 0) {
      Fail(out, job.from, result != XIF_OK ? result : ResultCode{XIF_ERR_FORMAT},
           result != XIF_OK ? "" : "--from: the file has no records to take (an AVI file)");
      return;
    }
  }
  // desc borrows both handles; dib and snapshot stay the owners while the writer runs.
  desc.Dib = dib.get();
  desc.Snapshot = snapshot.get();
  InterruptScope interrupt;
  const ProgressRecord record = CallbackRecord("encoding");
  tool::CameraFileWritten report;
  // The writer is given the address of a copy, and the class reported below is read from that
  // copy; the job keeps its own settings.
  WriteOptions options = job.options;
  ResultCode result = tool::WriteCameraFile(job.output, job.format_type, &desc, &options, &record, &report);
  // The write may have replaced the snapshot block (the KMETA data of the
  // replaced file taken over).
  snapshot.Release();
  // The owner has let go of its old handle without freeing it, so a block the writer replaced is
  // not freed twice. If nothing was replaced, the same handle is simply taken back.
  snapshot.Reset(desc.Snapshot);
  // A Ctrl-C that came after the last progress event (the thumbnail is
  // encoded without one) did not stop the write: the file is complete.
  uint32_t width = 0;
  int32_t height = 0;
  DibSize(dib.get(), &width, &height);
  if (result != XIF_OK) {
    std::string why;
    // The general code is explained further when records from --from went into a JPEG; size class
    // 3 stands for TIFF output.
    if (result == XIF_ERR_PARAM && !job.from.empty() && options.SizeClass != 3) {
      why =
          "the records of --from do not fit (a TIFF file's records go only into a TIFF file, or the "
          "maker-note text leaves no room for the format type's codes), or the options do not";
    }
    Fail(out, result == XIF_ERR_CANCELLED ? job.input : job.output, result, why);
    return;
  }
  const bool tiff = report.tiff;
  const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
  Json& json = out.json();
  json["file"] = job.input;
  json["result"] = ResultJson(XIF_OK);
  json["output"] = job.output;
  json["format_type"] = report.format_type;
  json["container"] = tiff ? "TIFF" : "JPEG";
  json["width"] = width;
  json["height"] = rows;
  json["bytes"] = report.file_size;
  if (!job.from.empty()) json["from"] = job.from;
  if (!tiff) {
    json["class"] = NameOfClass(options.SizeClass);
    json["quality"] = report.quality;
    json["passes"] = report.passes;
    json["stream_bytes"] = report.jpeg_size;
  }
  out.Print("%s: format type %u %s, %u x %u, %u bytes", job.output.c_str(), report.format_type,
            tiff ? "TIFF" : "JPEG", width, rows, report.file_size);
  if (!tiff) {
    out.Print("; class %s, quality %u", NameOfClass(options.SizeClass), report.quality);
    if (report.passes > 0) out.Print(" after %u passes", report.passes);
  }
  out.Print("\n");
}

class EncodeCommand final : public Command {
  void Define(Options& o) override {
    o.Number(
        "--quality", "Q", &quality_, tool::kQualityMin, tool::kQualityMax,
        "50 (smallest file) to 8067 (every quantisation step 1): the standard tables scaled continuously, a "
        "larger value never giving a smaller file; with --format the search's starting quality (1000 by "
        "default), given without --passes the quality used",
        &have_quality_);
    o.OneOf("--format", "N", &format_type_, {4, 5, 7, 256},
            "write a camera file of format type 4, 5, 7 or 256 (OUT.tif: an uncompressed TIFF of 4 or 256)",
            &have_format_);
    o.Choice("--class", "C", &class_, {"small", "middle", "large"},
             "the size class the JPEG's size is searched for: small, middle (the default) or large",
             &have_class_);
    o.Number("--passes", "N", &passes_, 0, 65535,
             "the quality search's pass limit (20 by default); 0 or 1 use the quality as given",
             &have_passes_);
    o.Text("--from", "FILE", &from_,
           "the metadata of an existing camera file (its records, comment, orientation); the KMETA data of a "
           "file "
           "OUT replaces is carried over",
           &have_from_);
    o.Argument("IN", &input_, "a PNG or BMP picture, or a file the library's reader takes");
    o.Argument("OUT", &output_, "the JPEG stream, or with --format the camera file, to write");
    // Without --format a bare stream is written, for which a quality is required and the
    // camera-file options have no meaning. The have_ flags tell a value that was given from a
    // default.
    o.Check([this]() -> std::string {
      if (!have_format_) {
        if (have_class_ || have_passes_ || have_from_) return "--class, --passes and --from go with --format";
        if (!have_quality_) return "--quality or --format is needed";
        return "";
      }
      // EncodeCameraFile takes an empty name to mean that --from was not given, so an empty
      // argument would be ignored without a word if it passed here.
      if (have_from_ && from_.empty()) return "--from takes a file name";
      if (IsTiffName(output_) && have_class_)
        return "--class is for JPEG files (a TIFF file is not compressed)";
      return "";
    });
  }

  int Run(Context& context) override {
    return RunOne(context, input_, [&](Report& out) {
      if (!have_format_) {
        EncodeStream(out, input_, output_, quality_);
        return;
      }
      CameraEncode job;
      job.input = input_;
      job.output = output_;
      job.from = from_;
      job.format_type = format_type_;
      const bool tiff = IsTiffName(output_);
      job.options.SizeClass = tiff ? 3 : 0;
      for (const ClassName& c : kClassNames) {
        // Reached with a class for JPEG names alone, as the check above refuses --class for a
        // TIFF; the 3 set before therefore stays.
        if (have_class_ && class_ == c.name) job.options.SizeClass = c.size_class;
      }
      job.options.Quality = have_quality_ ? quality_ : 1000;
      // An explicit --passes wins. Otherwise --quality alone means one pass, so --quality 3000 is
      // used as given, and with neither the search starts at 1000 with up to 20 passes.
      job.options.PassLimit = have_passes_ ? passes_ : have_quality_ ? 1 : 20;
      EncodeCameraFile(out, job);
    });
  }

  uint16_t quality_ = 1000, format_type_ = 0, passes_ = 20;
  std::string class_, from_, input_, output_;
  bool have_quality_ = false, have_format_ = false, have_class_ = false, have_passes_ = false,
       have_from_ = false;
};

// fit: a picture fitted into one of the camera line's frames.
class Fit final : public Command {
  void Define(Options& o) override {
    o.Value(
        "--frame", "F",
        "a frame size code: 0 320x240, 1 640x480, 2 1024x768, 4 1280x960, 5 896x600, 6 1792x1200, 7 768x576, "
        "8 "
        "160x120, 9 2048x1536, 10 3072x2304; or the size itself (640x480)",
        &have_frame_, [this](const std::string& option, const std::string& text) {
          // A frame size code, or the frame's width and height.
          code_ = tool::kFrameCodes;
          // With at most two characters, testing the first and last covers them all, so std::stoul
          // gets digits only and cannot throw. "10" is tested in both places, "7" twice in the
          // same one.
          if (!text.empty() && text.size() <= 2 && std::isdigit(static_cast<unsigned char>(text[0])) &&
              std::isdigit(static_cast<unsigned char>(text.back()))) {
            code_ = static_cast<uint32_t>(std::stoul(text));
          } else {
            for (uint32_t c = 0; c < tool::kFrameCodes; ++c) {
              uint32_t w = 0, h = 0;
              // Codes without a frame, such as 3, make FrameSize fail and are passed over. The
              // text has to be written exactly like the size: "640X480" does not match.
              if (tool::FrameSize(c, &w, &h) && text == std::to_string(w) + "x" + std::to_string(h)) {
                code_ = c;
              }
            }
          }
          // The final test for both forms: it refuses the code 3 and unknown numbers, and stores
          // the frame's size, which Run reports later.
          if (tool::FrameSize(code_, &frame_width_, &frame_height_)) return std::string();
          return option +
                 " takes a frame size code (0 to 10 but 3) or one of 320x240, 640x480, 768x576, 1024x768, "
                 "1280x960, 896x600, 1792x1200, 160x120, 2048x1536, 3072x2304, not \"" +
                 text + "\"";
        });
    o.Argument("IN", &input_, "a PNG or BMP picture, or a file the library's reader takes");
    o.Argument("OUT", &output_, "the picture to write: OUT.png or OUT.bmp");
    o.Check([this]() -> std::string {
      if (!have_frame_) return "--frame is needed";
      return IsPngName(output_) || IsBmpName(output_) ? ""
                                                      : "OUT ends in .png or .bmp, not \"" + output_ + "\"";
    });
  }

  int Run(Context& context) override {
    return RunOne(context, input_, [&](Report& out) {
      tool::Block dib;
      if (!ReadInputPicture(out, input_, &dib)) return;
      uint32_t width = 0;
      int32_t height = 0;
      DibSize(dib.get(), &width, &height);
      tool::Block fitted;
      const ResultCode result = tool::FitToFrame(dib.get(), code_, &fitted);
      if (result != XIF_OK) {
        Fail(out, input_, result);
        return;
      }
      // The default job asks for no turning, so the fitted picture is written as it is, as BMP or
      // PNG by the output's name.
      PictureJob job;
      PictureRecord record;
      WritePicture(job, fitted, output_, &record);
      if (record.result != XIF_OK) {
        Fail(out, output_, record.result, record.why);
        return;
      }
      // The source height can be negative for a top-down BMP; the report gives the number of rows.
      const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
      Json& json = out.json();
      json["file"] = input_;
      json["result"] = ResultJson(XIF_OK);
      json["output"] = output_;
      json["frame"] = code_;
      json["source_width"] = width;
      json["source_height"] = rows;
      json["width"] = frame_width_;
      json["height"] = frame_height_;
      json["bytes"] = record.bytes;
      out.Print("%s: %u x %u fitted into frame %u (%u x %u), %u bytes\n", output_.c_str(), width, rows, code_,
                frame_width_, frame_height_, record.bytes);
    });
  }

  uint32_t code_ = 0;
  uint32_t frame_width_ = 0, frame_height_ = 0;
  bool have_frame_ = false;
  std::string input_, output_;
};

// convert: a format-3 file as format 4, a format-3 or format-4 file as
// format 5 at one of its frames.
struct Format5Frame {
  uint32_t code;
  const char* size;
};
// Has to stay in rising order of size: DefaultFormat5Frame keeps the last entry that fits and
// falls back on the first.
constexpr Format5Frame kFormat5Frames[] = {{1, "640x480"}, {5, "896x600"}, {6, "1792x1200"}};

// The largest frame of format 5 that does not enlarge the picture (640 x
// 480 for a smaller one, or when its size cannot be read).
uint32_t DefaultFormat5Frame(const std::string& source) {
  FileInfo info{};
  uint32_t chosen = kFormat5Frames[0].code;
  // An unreadable source still gets a frame; the conversion is tried all the same, and its result
  // is the one reported.
  if (GetXIFFileInfo(source.c_str(), &info) != XIF_OK) return chosen;
  for (const Format5Frame& f : kFormat5Frames) {
    uint32_t width = 0, height = 0;
    // Both directions must fit. A picture of 1280 x 960 passes the first two frames but not 1792 x
    // 1200 and gets code 5; one of 1024 x 480 is too low for 896 x 600 and gets code 1.
    if (tool::FrameSize(f.code, &width, &height) && width <= info.Width && height <= info.Height) {
      chosen = f.code;
    }
  }
  return chosen;
}

// What a refusal means for this command.
std::string WhyNotConverted(ResultCode result, uint16_t target, const tool::Conversion& report) {
  const std::string type = "format type " + std::to_string(report.source_type);
  if (result == XIF_ERR_UNSUPPORTED) {
    return target == XIF_FORMAT_4
               ? "only a format-3 picture converts to format 4; this is " + type
               : "only a format-3 or format-4 picture converts to format 5; this is " + type;
  }
  if (result == XIF_WARN_JPEG) {
    // Source type 0 means that no format type was found out, so the sentence names none.
    return report.source_type == 0 ? "not a picture of format type 3 or 4: it does not pass their rules"
                                   : "not a picture of format type 3 or 4 (this is " + type + ")";
  }
  // No sentence for other results; Run then leaves it at the general text for the code.
  return "";
}

class Convert final : public Command {
  void Define(Options& o) override {
    o.OneOf("--to", "N", &target_, {4, 5},
            "the format type to write: 4 (from a format-3 picture) or 5 (from a format-3 or format-4 "
            "picture)",
            &have_target_);
    o.Value("--frame", "F",
            "the frame of a format-5 file: 1 (640x480), 5 (896x600) or 6 (1792x1200), by code or size; by "
            "default the largest that does not enlarge the picture",
            &have_frame_, [this](const std::string& option, const std::string& text) {
              for (const Format5Frame& f : kFormat5Frames) {
                // Code and size are equally good: "5" and "896x600" both give frame 5.
                if (text == std::to_string(f.code) || text == f.size) {
                  frame_ = f.code;
                  return std::string();
                }
              }
              return option + " is 1 (640x480), 5 (896x600) or 6 (1792x1200), not \"" + text + "\"";
            });
    o.Argument("SRC", &source_, "the camera file to convert");
    o.Argument("DST", &target_name_, "the file to write (replaced when it exists; it may be SRC)");
    o.Check([this]() -> std::string {
      if (!have_target_) return "--to 4 or --to 5 is needed";
      if (have_frame_ && target_ != XIF_FORMAT_5) return "--frame goes with --to 5";
      return "";
    });
  }

  int Run(Context& context) override {
    return RunOne(context, source_, [&](Report& out) {
      // 0 stands for no frame when the target is format 4, and it also keeps "frame" out of the
      // JSON below.
      const uint32_t frame = target_ != XIF_FORMAT_5 ? 0
                             : have_frame_           ? frame_
                                                     : DefaultFormat5Frame(source_);
      InterruptScope interrupt;
      ProgressRecord record = CallbackRecord("converting");
      uint32_t warnings = 0;
      tool::Conversion report;
      // A Ctrl-C after the last progress event (the file is written after
      // it) does not stop the conversion: the file is complete.
      const ResultCode result =
          tool::ConvertCameraFile(source_, target_name_, target_, frame, &warnings, &record, &report);
      // Filled before the result is tested, so a failed conversion also reports its source type
      // and warnings where they are known.
      Json& json = out.json();
      json["file"] = source_;
      json["result"] = ResultJson(result);
      json["output"] = target_name_;
      if (report.source_type != 0) json["source_format_type"] = report.source_type;
      if (warnings != 0) json["warnings"] = warnings;
      if (result != XIF_OK) {
        // The general message comes first and the reason is a second one, which then also goes
        // into the JSON as the error.
        out.Fail(source_, result);
        const std::string why = WhyNotConverted(result, target_, report);
        if (!why.empty()) {
          json["error"] = why;
          out.Error("%s: %s", source_.c_str(), why.c_str());
        }
        return;
      }
      json["format_type"] = target_;
      json["two_steps"] = report.two_steps;
      if (frame != 0) json["frame"] = frame;
      json["width"] = report.width;
      json["height"] = report.height;
      json["bytes"] = report.file_size;
      json["class"] = NameOfClass(report.written_class);
      json["start_class"] = NameOfClass(report.start_class);
      json["start_quality"] = report.start_quality;
      json["quality"] = report.quality;
      json["passes"] = report.passes;
      out.Print("%s: format type %u JPEG from format type %u%s, %u x %u, %u bytes; class %s, quality %u",
                target_name_.c_str(), target_, report.source_type,
                report.two_steps ? " (through format 4)" : "", report.width, report.height, report.file_size,
                NameOfClass(report.written_class), report.quality);
      // A conversion that reports no passes leaves this part out.
      if (report.passes > 0) out.Print(" after %u passes", report.passes);
      out.Print("\n");
    });
  }

  uint16_t target_ = 0;
  uint32_t frame_ = 0;
  bool have_target_ = false, have_frame_ = false;
  std::string source_, target_name_;
};

// Ties the command's name, its one-line summary and its help text to the class that carries it
// out. The objects at the end of the file have namespace scope, so they are constructed in the
// program's static initialisation, without a call from elsewhere.
const Register<Convert> kConvert{
    "convert", "convert a picture of an older format type to format 4 or 5",
    "Converts SRC with ConvertXIFFileEx and writes DST through a temporary file\n"
    "renamed over it, so DST is either the complete new file or as it was.\n"
    "--to 4: a format-3 picture (640 x 480) as a format-4 file. --to 5: a format-4\n"
    "picture (JPEG, or 1280 x 960 TIFF) fitted into the frame as a format-5 file; a\n"
    "format-3 picture is converted to format 4 first, in memory. The picture is\n"
    "decoded and encoded again: the size class and starting quality come from its\n"
    "CompressedBitsPerPixel (below 2 small from 400, 2 middle from 1000, 3 and more\n"
    "large from 2500; a TIFF picture large), and the quality is searched in at most\n"
    "20 passes. The metadata go over in the new format type's shape. Prints the\n"
    "size, class and quality of the new file.\n"
    "On a terminal a progress bar runs on stderr; Ctrl-C cancels (result 17) and\n"
    "writes nothing."};

const Register<Decode> kDecode{
    "decode", "decode a camera file's picture into a PNG or BMP picture",
    "Reads the picture of FILE with ReadXIFFileToDIB: an Exif JPEG (with or without\n"
    "Exif data), an uncompressed Exif TIFF (YCbCr 4:2:2 or RGB), an MMR bilevel TIFF,\n"
    "the first frame of a motion-JPEG AVI, or the image of a combined file, and\n"
    "writes it as PNG (8-bit RGB, 1-bit grey for bilevel pictures) or as BMP (the\n"
    "DIB the library makes), by the output name's end. Prints the picture's size,\n"
    "the format type the reader reports, the orientation and the user comment.\n"
    "With --to the library runs one image conversion at a time in a process, so\n"
    "-j N gives N worker processes. On a terminal a progress bar runs on stderr;\n"
    "Ctrl-C cancels (result 17) and writes nothing more."};

const Register<Thumb> kThumb{"thumb", "write a camera file's thumbnail as a PNG or BMP picture",
                             "Reads the thumbnail of FILE with ReadThumbnailFileToDIB, without decoding\n"
                             "the main picture: the JPEG or uncompressed thumbnail of an Exif JPEG or\n"
                             "TIFF file (of a combined file's image too), the thumbnail of an AVI file.\n"
                             "Prints its size and the orientation."};

const Register<EncodeCommand> kEncode{
    "encode", "encode a picture as a JPEG stream, or write it as a camera file",
    "IN is a PNG or BMP picture (BMPs of 1, 4, 8, 16 and 32 bits are widened to 24\n"
    "bits) or a file the library's reader takes (a JPEG, a camera TIFF).\n"
    "Without --format: a baseline JPEG stream (YCbCr 4:2:2, the standard Huffman\n"
    "tables, no JFIF or Exif segment) through the library's encoder.\n"
    "With --format: a camera file of that format type written by\n"
    "WriteXIFFileFromDIBEx: an Exif JPEG (4, 5, 7, 256) or, for OUT.tif, an\n"
    "uncompressed YCbCr 4:2:2 Exif TIFF (4 at 1280 x 960, 256), with its\n"
    "thumbnail, the date and the maker-note codes. Prints the class the file fell\n"
    "into and the quality used.\n"
    "On a terminal a progress bar (and the search's pass) runs on stderr; Ctrl-C\n"
    "cancels (result 17) and writes nothing."};

const Register<Fit> kFit{"fit", "fit a picture into one of the camera line's frame sizes",
                         "Scales the picture of IN (a PNG or BMP picture, or a file the library's\n"
                         "reader takes) by the smaller of the two ratios to the frame, keeping its\n"
                         "aspect ratio, and centres it on white in a picture of the frame's size."};

}  // namespace
}  // namespace molva::cli
