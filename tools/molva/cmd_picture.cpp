// cmd_picture.cpp - "molva decode", "molva thumb" and "molva encode":
// camera files to pictures (PNG or BMP) through the library's readers, and
// pictures to JPEG streams through its codec drivers, with a progress bar
// on a terminal and Ctrl-C cancelling cleanly.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli.h"
#include "core/blocks.h"
#include "describe.h"
#include "dib_orient.h"
#include "image/codec/codec.h"
#include "image/drivers.h"
#include "image/frame.h"
#include "image/write_dib.h"
#include "memo_text.h"
#include "molva.h"
#include "number_args.h"
#include "picture_files.h"
#include "platform/platform.h"

namespace molva::cli {
namespace {

// Ctrl-C while a conversion runs: the progress callback answers -1 at its
// next event, the driver releases everything and returns
// XIF_ERR_CANCELLED, and no output file is written.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

class InterruptScope {
 public:
  InterruptScope() {
    g_interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
  }
  ~InterruptScope() { sigaction(SIGINT, &previous_, nullptr); }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  struct sigaction previous_ {};
};

// The progress callback: a bar on stderr when it is a terminal.
struct Bar {
  bool show = false;
  const char* label = "";
  int last = -1;
  uint32_t pass = 0;  // the size search's pass shown, 0 before the first
};
Bar g_bar;

int32_t MOLVA_CALL OnProgress(uint32_t event, uint32_t value, uint32_t) {
  if (g_bar.show) {
    if (event == XIF_PROGRESS_PERCENT && static_cast<int>(value) != g_bar.last) {
      g_bar.last = static_cast<int>(value);
      char bar[41];
      const uint32_t filled = value > 100 ? 40 : value * 40 / 100;
      for (uint32_t i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
      bar[40] = '\0';
      std::fprintf(stderr, "\r%s [%s] %3u%%", g_bar.label, bar, value);
    } else if (event == XIF_PROGRESS_PASS && value != g_bar.pass) {
      g_bar.pass = value;
      g_bar.last = 0;
      std::fprintf(stderr, "\r%s: size search, pass %-4u%*s", g_bar.label, value, 24, "");
    } else if (event == XIF_PROGRESS_END && g_bar.last >= 0) {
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
  g_bar.show = bar && isatty(STDERR_FILENO) != 0;
  g_bar.label = label;
  g_bar.last = -1;
  g_bar.pass = 0;
  ProgressRecord record{};
  record.First.Callback = OnProgress;
  return record;
}

std::vector<uint8_t> BlockBytes(MemBlock block, uint32_t size) {
  LockedBlock locked(block);
  ByteView view = locked.View(size);
  std::vector<uint8_t> bytes(view.size());
  view.Copy(0, view.size(), bytes.data());
  return bytes;
}

MemBlock BlockFrom(const std::vector<uint8_t>& bytes) {
  OwnedBlock block;
  if (!block.Allocate(static_cast<uint32_t>(bytes.size()))) return 0;
  LockedBlock locked(block.get());
  if (!locked.ok() || !locked.Bytes().PutBytes(0, bytes.data(), bytes.size())) return 0;
  locked.Unlock();
  return block.Release();
}

// Writes the bytes through the library's safe replacement (a temporary
// file renamed over the target).
ResultCode WriteOutput(const std::string& name, const std::vector<uint8_t>& bytes) {
  OwnedBlock block(BlockFrom(bytes));
  if (!block) return XIF_ERR_MEMORY;
  return CreateFileFromMem(block.get(), name.c_str(), static_cast<uint32_t>(bytes.size()));
}

void Fail(Context& context, const std::string& file, ResultCode code, const std::string& why = "") {
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(file);
    json.Key("result").Result(code);
    if (!why.empty()) json.Key("error").String(why);
    json.EndObject();
    json.Finish();
    return;
  }
  if (why.empty()) {
    std::fprintf(context.err, "%s: %s\n", file.c_str(), DescribeResult(code).c_str());
  } else {
    std::fprintf(context.err, "%s: %s\n", file.c_str(), why.c_str());
  }
}

void Done(Context& context, const std::string& input, const std::string& output, uint32_t width,
          uint32_t height, uint32_t bytes) {
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(input);
    json.Key("result").Result(XIF_OK);
    json.Key("output").String(output);
    json.Key("width").Unsigned(width);
    json.Key("height").Unsigned(height);
    json.Key("bytes").Unsigned(bytes);
    json.EndObject();
    json.Finish();
    return;
  }
  std::fprintf(context.out, "%s: %u x %u, %u bytes\n", output.c_str(), width, height, bytes);
}

// ---------------------------------------------------------------------------
// decode and thumb
// ---------------------------------------------------------------------------

// What reading one file gave: a plain record, so that the worker processes
// of a batch can hand it to the tool's main process through a pipe.
struct PictureRecord {
  uint32_t index = 0;  // of the file in the batch
  ResultCode result = XIF_OK;
  uint8_t output_failed = 0;  // the failure is the output file's
  char why[160] = {};         // a failure that is not a result code's
  uint16_t format_type = 0;   // as the reader reports it (decode only)
  uint16_t orientation = 0;
  uint8_t oriented = 0;
  uint16_t comment_code = 0;
  char comment[kMemoTextBuffer] = {};
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits = 0;
  uint32_t bytes = 0;
};

// How to read and write.
struct PictureJob {
  bool thumbnail = false;
  bool bar = true;  // the progress bar of one conversion
  ReadOptions options{8, 8, 1};
  bool orient = false;
};

void SetWhy(PictureRecord* record, ResultCode code, const std::string& why) {
  record->result = code;
  record->output_failed = 1;
  std::snprintf(record->why, sizeof record->why, "%s", why.c_str());
}

// The DIB written as the picture file the output's name asks for, turned by
// the orientation when asked.
void WritePicture(const PictureJob& job, MemBlock dib, const std::string& output, PictureRecord* record) {
  std::vector<uint8_t> dib_bytes = BlockBytes(dib, platform::MemSize(dib));
  if (job.orient && record->orientation != 1) {
    std::vector<uint8_t> turned;
    if (!OrientDib(dib_bytes, record->orientation, &turned)) {
      SetWhy(record, XIF_ERR_FORMAT, "not a DIB of 24 or 1 bits");
      return;
    }
    dib_bytes.swap(turned);
    record->oriented = 1;
  }
  std::memcpy(&record->width, dib_bytes.data() + 4, 4);
  std::memcpy(&record->height, dib_bytes.data() + 8, 4);
  record->bits = dib_bytes[14];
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
  record->output_failed = record->result != XIF_OK;
}

// Reads one file through the library's exports and writes its picture.
PictureRecord ReadOne(const PictureJob& job, const std::string& input, const std::string& output) {
  PictureRecord record;
  OwnedBlock dib;
  if (job.thumbnail) {
    ThumbDesc desc{};
    record.result = ReadThumbnailFileToDIB(input.c_str(), &desc);
    dib.Reset(desc.Dib);
    record.orientation = desc.Orientation;
  } else {
    ProgressRecord progress = CallbackRecord("decoding", job.bar);
    ImageDesc desc{};
    record.result = ReadXIFFileToDIB(input.c_str(), &desc, &record.format_type, &job.options, &progress);
    dib.Reset(desc.Dib);
    OwnedBlock snapshot(desc.Snapshot);  // a snapshot comes also with some failures
    record.orientation = desc.Orientation;
    record.comment_code = desc.CommentCode;
    std::memcpy(record.comment, desc.CommentText, sizeof record.comment);
  }
  if (record.result == XIF_OK && g_interrupted) record.result = XIF_ERR_CANCELLED;
  if (record.result == XIF_OK) WritePicture(job, dib.get(), output, &record);
  return record;
}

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

void JsonRecord(Json& json, const PictureJob& job, const std::string& input, const std::string& output,
                const PictureRecord& r) {
  json.BeginObject();
  json.Key("file").String(r.output_failed ? output : input);
  if (r.output_failed) json.Key("input").String(input);
  json.Key("result").Result(r.result);
  if (r.why[0] != 0) json.Key("error").String(r.why);
  if (!job.thumbnail && r.format_type != 0) json.Key("format_type").Unsigned(r.format_type);
  if (r.result == XIF_OK) {
    json.Key("output").String(output);
    json.Key("orientation").Unsigned(r.orientation);
    json.Key("oriented").Bool(r.oriented != 0);
    if (!job.thumbnail) {
      json.Key("comment").BeginObject();
      json.Key("code").String(MemoCodeName(r.comment_code));
      json.Key("text");
      JsonMemoText(json, r.comment_code, r.comment);
      json.EndObject();
    }
    json.Key("width").Unsigned(r.width);
    json.Key("height").Unsigned(r.height);
    json.Key("bits").Unsigned(r.bits);
    json.Key("bytes").Unsigned(r.bytes);
  }
  json.EndObject();
}

void PrintRecord(Context& context, const PictureJob& job, const std::string& input, const std::string& output,
                 const PictureRecord& r) {
  if (r.result != XIF_OK) {
    const std::string& file = r.output_failed ? output : input;
    const std::string what = r.why[0] != 0 ? std::string(r.why) : DescribeResult(r.result);
    if (!job.thumbnail && r.format_type != 0) {
      std::fprintf(context.err, "%s: %s (format type %u)\n", file.c_str(), what.c_str(), r.format_type);
    } else {
      std::fprintf(context.err, "%s: %s\n", file.c_str(), what.c_str());
    }
    return;
  }
  std::string facts;
  if (!job.thumbnail) facts += "format type " + std::to_string(r.format_type) + ", ";
  facts += "orientation " + std::to_string(r.orientation) + " (" + OrientationText(r.orientation) +
           (r.oriented ? ", turned" : "") + ")";
  if (!job.thumbnail && (r.comment_code != 0 || r.comment[0] != 0)) {
    facts += ", comment [" + std::string(MemoCodeName(r.comment_code)) + "] \"" +
             MemoShown(r.comment_code, r.comment) + "\"";
  }
  std::fprintf(context.out, "%s: %u x %u, %u bits, %u bytes; %s\n", output.c_str(), r.width, r.height, r.bits,
               r.bytes, facts.c_str());
}

// "8", "2", "1", or "HxV" with each of H and V one of them.
bool ParseScale(const std::string& text, ReadOptions* options) {
  auto one = [](const std::string& part, uint8_t* value) {
    if (part != "1" && part != "2" && part != "8") return false;
    *value = static_cast<uint8_t>(part[0] - '0');
    return true;
  };
  const size_t x = text.find('x');
  if (x == std::string::npos) {
    if (!one(text, &options->HorizontalScale)) return false;
    options->VerticalScale = options->HorizontalScale;
    return true;
  }
  return one(text.substr(0, x), &options->HorizontalScale) &&
         one(text.substr(x + 1), &options->VerticalScale);
}

// A batch: the outputs' names, the reading in worker processes, the
// results printed in the order of the files.
struct Batch {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

// OUTDIR/<name without its extension>.<kind>; a name met before gets "-2",
// "-3" ... so that no output overwrites another.
std::vector<std::string> OutputNames(const std::vector<std::string>& inputs, const std::string& folder,
                                     const std::string& kind) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const std::string& input : inputs) {
    const std::string stem = std::filesystem::path(input).stem().string();
    std::string name = stem + "." + kind;
    for (int n = 2; taken.count(name) != 0; ++n) name = stem + "-" + std::to_string(n) + "." + kind;
    taken.insert(name);
    names.push_back((std::filesystem::path(folder) / name).string());
  }
  return names;
}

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

// The progress of a batch on a terminal: files done of all.
void ShowBatchProgress(size_t done, size_t total) {
  if (!isatty(STDERR_FILENO)) return;
  std::fprintf(stderr, "\rdecoding %zu of %zu", done, total);
  if (done == total) std::fprintf(stderr, "\r%*s\r", 40, "");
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
  auto take = [&](const PictureRecord& r) {
    if (r.index >= total || have[r.index]) return;
    records[r.index] = r;
    have[r.index] = true;
    while (next < total && have[next]) emit(records[next++]);
    ShowBatchProgress(next, total);
  };
  if (jobs <= 1) {
    for (size_t i = 0; i < total; ++i) {
      PictureRecord r = g_interrupted ? PictureRecord{} : ReadOne(job, batch.inputs[i], batch.outputs[i]);
      if (g_interrupted && r.result == XIF_OK) r.result = XIF_ERR_CANCELLED;
      r.index = static_cast<uint32_t>(i);
      take(r);
    }
    return;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<pollfd> pipes;
  std::vector<pid_t> workers;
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
      for (const pollfd& other : pipes) close(other.fd);
      for (size_t i = w; i < total && !g_interrupted; i += jobs) {
        PictureRecord r = ReadOne(job, batch.inputs[i], batch.outputs[i]);
        r.index = static_cast<uint32_t>(i);
        if (!WriteAll(fds[1], &r, sizeof r)) break;
      }
      _exit(0);
    }
    close(fds[1]);
    pipes.push_back(pollfd{fds[0], POLLIN, 0});
    workers.push_back(pid);
  }
  // Records as they come, each read whole.
  std::vector<std::vector<uint8_t>> partial(pipes.size());
  size_t open_pipes = pipes.size();
  while (open_pipes > 0) {
    if (poll(pipes.data(), pipes.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t p = 0; p < pipes.size(); ++p) {
      if (pipes[p].fd < 0 || pipes[p].revents == 0) continue;
      uint8_t buffer[sizeof(PictureRecord) * 4];
      const ssize_t n = read(pipes[p].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(pipes[p].fd);
        pipes[p].fd = -1;
        --open_pipes;
        continue;
      }
      partial[p].insert(partial[p].end(), buffer, buffer + n);
      while (partial[p].size() >= sizeof(PictureRecord)) {
        PictureRecord r;
        std::memcpy(&r, partial[p].data(), sizeof r);
        partial[p].erase(partial[p].begin(), partial[p].begin() + sizeof r);
        take(r);
      }
    }
  }
  for (pid_t pid : workers) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // What no worker read: cancelled (or the worker could not be started).
  for (size_t i = 0; i < total; ++i) {
    if (have[i]) continue;
    PictureRecord r;
    r.index = static_cast<uint32_t>(i);
    r.result = XIF_ERR_CANCELLED;
    take(r);
  }
}

// The regular files of a folder, by name.
bool FolderFiles(const std::string& folder, std::vector<std::string>* files, std::string* why) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) {
    *why = error.message();
    return false;
  }
  for (const auto& entry : it) {
    std::error_code e;
    if (entry.is_regular_file(e)) files->push_back(entry.path().string());
  }
  std::sort(files->begin(), files->end());
  return true;
}

int RunRead(Context& context, Args& args, bool thumbnail) {
  const char* usage = thumbnail
                          ? "usage: molva thumb FILE OUT.png|OUT.bmp [--orient] [--json]\n"
                          : "usage: molva decode FILE OUT.png|OUT.bmp [--scale S] [--orient] [--json]\n"
                            "       molva decode --to OUTDIR [--all DIR] [FILE...] [--bmp] [--scale S]\n"
                            "                    [-j N] [--orient] [--json]\n";
  PictureJob job;
  job.thumbnail = thumbnail;
  job.orient = args.Flag("orient");
  bool have_scale = false, have_to = false, have_all = false, have_jobs = false;
  bool bmp = false;
  std::string scale, to, all, jobs_text;
  if (!thumbnail) {
    scale = args.Value("scale", &have_scale);
    to = args.Value("to", &have_to);
    all = args.Value("all", &have_all);
    jobs_text = args.Value("-j", &have_jobs);
    bmp = args.Flag("bmp");
  }
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  unsigned jobs = 1;
  uint16_t jobs_value = 0;
  const bool batch = have_to;
  if ((have_scale && !ParseScale(scale, &job.options)) ||
      (have_jobs && (!ParseFormatType(jobs_text, &jobs_value) || jobs_value == 0 || jobs_value > 64)) ||
      (!batch && (have_all || have_jobs || bmp || files.size() != 2 ||
                  (!IsPngName(files[1]) && !IsBmpName(files[1])))) ||
      (batch && !have_all && files.empty())) {
    std::fprintf(context.err, "%s", usage);
    return kExitUsage;
  }
  if (have_jobs) jobs = jobs_value;
  InterruptScope interrupt;
  if (!batch) {
    const PictureRecord r = ReadOne(job, files[0], files[1]);
    if (context.json) {
      Json json(context.out);
      JsonRecord(json, job, files[0], files[1], r);
      json.Finish();
    } else {
      PrintRecord(context, job, files[0], files[1], r);
    }
    return r.result == XIF_OK ? kExitOk : kExitFailed;
  }
  Batch work;
  if (have_all) {
    std::string why;
    if (!FolderFiles(all, &work.inputs, &why)) {
      std::fprintf(context.err, "%s: %s\n", all.c_str(), why.c_str());
      return kExitFailed;
    }
  }
  work.inputs.insert(work.inputs.end(), files.begin(), files.end());
  std::error_code error;
  std::filesystem::create_directories(to, error);
  if (error || !std::filesystem::is_directory(to, error)) {
    std::fprintf(context.err, "%s: not a folder the outputs can go to\n", to.c_str());
    return kExitFailed;
  }
  work.outputs = OutputNames(work.inputs, to, bmp ? "bmp" : "png");
  job.bar = false;
  Json json(context.out);
  if (context.json) json.BeginArray();
  bool all_ok = true;
  RunBatch(job, work, jobs, [&](const PictureRecord& r) {
    all_ok = all_ok && r.result == XIF_OK;
    if (context.json) {
      JsonRecord(json, job, work.inputs[r.index], work.outputs[r.index], r);
    } else {
      PrintRecord(context, job, work.inputs[r.index], work.outputs[r.index], r);
      std::fflush(context.out);
    }
  });
  if (context.json) {
    json.EndArray();
    json.Finish();
  }
  return all_ok ? kExitOk : kExitFailed;
}

int RunDecode(Context& context, Args& args) { return RunRead(context, args, false); }
int RunThumb(Context& context, Args& args) { return RunRead(context, args, true); }

// ---------------------------------------------------------------------------
// encode and fit
// ---------------------------------------------------------------------------

// True when the name ends in ".tif" or ".tiff" (any case).
bool IsTiffName(const std::string& name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  auto ends = [&](const std::string& end) {
    return lower.size() >= end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0;
  };
  return ends(".tif") || ends(".tiff");
}

// The picture of an input file as a 24-bit DIB block: a PNG or BMP file
// (BMPs of other bit counts widened), or any file the library's reader
// takes (a JPEG, a camera TIFF). False after saying why.
bool ReadInputPicture(Context& context, const std::string& input, OwnedBlock* dib) {
  if (!IsPngName(input) && !IsBmpName(input)) {
    ImageDesc desc{};
    uint16_t type = 0;
    const ReadOptions options{8, 8, 1};
    InterruptScope interrupt;
    ProgressRecord progress = CallbackRecord("decoding");
    ResultCode result = ReadXIFFileToDIB(input.c_str(), &desc, &type, &options, &progress);
    OwnedBlock snapshot(desc.Snapshot);
    dib->Reset(desc.Dib);
    if (result == XIF_OK && g_interrupted) result = XIF_ERR_CANCELLED;
    if (result != XIF_OK) Fail(context, input, result);
    return result == XIF_OK;
  }
  FileBlock file(input);
  if (file.result() != XIF_OK) {
    Fail(context, input, file.result());
    return false;
  }
  std::vector<uint8_t> picture = BlockBytes(file.block(), file.size());
  std::vector<uint8_t> dib_bytes;
  std::string why;
  if (!(IsPngName(input) ? DibFromPng(picture, &dib_bytes, &why) : DibFromBmp(picture, &dib_bytes, &why))) {
    Fail(context, input, XIF_ERR_FORMAT, why);
    return false;
  }
  dib->Reset(BlockFrom(dib_bytes));
  if (!*dib) {
    Fail(context, input, XIF_ERR_MEMORY);
    return false;
  }
  OwnedBlock full;
  if (image::codec::DibToFullColor(0, dib->get(), full.Receive(), 0, 0) != image::codec::kOk) {
    Fail(context, input, XIF_ERR_FORMAT, "not a DIB of 1, 4, 8, 16, 24 or 32 bits");
    return false;
  }
  if (full) *dib = static_cast<OwnedBlock&&>(full);
  return true;
}

// The width and height in a DIB's header.
void DibSize(MemBlock dib, uint32_t* width, int32_t* height) {
  LockedBlock locked(dib);
  uint32_t h = 0;
  locked.View().U32Little(4, width);
  locked.View().U32Little(8, &h);
  *height = static_cast<int32_t>(h);
}

// The bare JPEG stream of a picture through the codec drivers (encode
// without --format).
int EncodeStream(Context& context, const std::string& input, const std::string& output, uint16_t quality) {
  OwnedBlock dib;
  if (!ReadInputPicture(context, input, &dib)) return kExitFailed;
  uint32_t width = 0;
  int32_t height = 0;
  DibSize(dib.get(), &width, &height);
  if (height < 0) {
    Fail(context, input, XIF_ERR_FORMAT, "a top-down BMP: rows must be stored bottom-up");
    return kExitFailed;
  }
  InterruptScope interrupt;
  const ProgressRecord record = CallbackRecord("encoding");
  WriteOptions options{};
  options.Quality = quality;
  options.ProgressMode = 1;
  OwnedBlock raster;
  ResultCode result = image::DibToEncodeRaster(dib.get(), raster.Receive(), &options, &record);
  dib.Reset();
  OwnedBlock jpeg;
  uint32_t jpeg_size = 0;
  if (result == XIF_OK) {
    result = image::EncodeRasterToJpeg(raster.get(), jpeg.Receive(), &jpeg_size,
                                       image::codec::MakeEncodeParams(quality, 0), &options, &record, width,
                                       static_cast<uint32_t>(height));
  }
  raster.Reset();
  if (result == XIF_OK && g_interrupted) result = XIF_ERR_CANCELLED;
  if (result == XIF_OK) result = CreateFileFromMem(jpeg.get(), output.c_str(), jpeg_size);
  if (result != XIF_OK) {
    Fail(context, result == XIF_ERR_CANCELLED ? input : output, result);
    return kExitFailed;
  }
  Done(context, input, output, width, static_cast<uint32_t>(height), jpeg_size);
  return kExitOk;
}

// The size classes by name: the writer's SizeClass byte.
struct ClassName {
  const char* name;
  uint8_t size_class;
};
constexpr ClassName kClassNames[] = {{"small", 1}, {"middle", 0}, {"large", 2}};

const char* NameOfClass(uint8_t size_class) {
  for (const ClassName& c : kClassNames) {
    if (c.size_class == size_class) return c.name;
  }
  return "middle";
}

// What encode --format asks for.
struct CameraEncode {
  std::string input, output, from;
  uint16_t format_type = 0;
  WriteOptions options{0, 0, 1000, 20, 1, 0};
};

// A camera file written from the picture (encode --format), with the
// metadata of --from's file when given.
int EncodeCameraFile(Context& context, CameraEncode& job) {
  OwnedBlock dib;
  if (!ReadInputPicture(context, job.input, &dib)) return kExitFailed;
  ImageDesc desc{};
  desc.Orientation = 1;
  desc.LdDigit = 2;
  OwnedBlock snapshot;
  if (!job.from.empty()) {
    // The records only: the picture is read at an eighth of its size.
    uint16_t type = 0;
    const ReadOptions eighth{1, 1, 0};
    const ResultCode result = ReadXIFFileToDIB(job.from.c_str(), &desc, &type, &eighth, nullptr);
    OwnedBlock small(desc.Dib);
    snapshot.Reset(desc.Snapshot);
    if (result != XIF_OK || desc.Snapshot == 0) {
      Fail(context, job.from, result != XIF_OK ? result : ResultCode{XIF_ERR_FORMAT},
           result != XIF_OK ? "" : "--from: the file has no records to take (an AVI file)");
      return kExitFailed;
    }
  }
  desc.Dib = dib.get();
  desc.Snapshot = snapshot.get();
  InterruptScope interrupt;
  const ProgressRecord record = CallbackRecord("encoding");
  image::WriteReport report;
  WriteOptions options = job.options;
  ResultCode result =
      image::WritePictureFile(job.output.c_str(), true, job.format_type, &desc, &options, &record, &report);
  // The write may have replaced the snapshot block (the KMETA data of the
  // replaced file taken over).
  snapshot.Release();
  snapshot.Reset(desc.Snapshot);
  // A Ctrl-C that came after the last progress event (the thumbnail is
  // encoded without one) did not stop the write: the file is complete.
  uint32_t width = 0;
  int32_t height = 0;
  DibSize(dib.get(), &width, &height);
  if (result != XIF_OK) {
    std::string why;
    if (result == XIF_ERR_PARAM && !job.from.empty() && options.SizeClass != 3) {
      why =
          "the records of --from do not fit (a TIFF file's records go only into a TIFF file, or the "
          "maker-note text leaves no room for the format type's codes), or the options do not";
    }
    Fail(context, result == XIF_ERR_CANCELLED ? job.input : job.output, result, why);
    return kExitFailed;
  }
  const bool tiff = report.tiff;
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(job.input);
    json.Key("result").Result(XIF_OK);
    json.Key("output").String(job.output);
    json.Key("format_type").Unsigned(report.format_type);
    json.Key("container").String(tiff ? "TIFF" : "JPEG");
    json.Key("width").Unsigned(width);
    json.Key("height").Unsigned(static_cast<uint32_t>(height < 0 ? -height : height));
    json.Key("bytes").Unsigned(report.file_size);
    if (!job.from.empty()) json.Key("from").String(job.from);
    if (!tiff) {
      json.Key("class").String(NameOfClass(options.SizeClass));
      json.Key("quality").Unsigned(report.quality);
      json.Key("passes").Unsigned(report.passes);
      json.Key("stream_bytes").Unsigned(report.jpeg_size);
    }
    json.EndObject();
    json.Finish();
    return kExitOk;
  }
  std::fprintf(context.out, "%s: format type %u %s, %u x %u, %u bytes", job.output.c_str(),
               report.format_type, tiff ? "TIFF" : "JPEG", width,
               static_cast<uint32_t>(height < 0 ? -height : height), report.file_size);
  if (!tiff) {
    std::fprintf(context.out, "; class %s, quality %u", NameOfClass(options.SizeClass), report.quality);
    if (report.passes > 0) std::fprintf(context.out, " after %u passes", report.passes);
  }
  std::fprintf(context.out, "\n");
  return kExitOk;
}

constexpr const char* kEncodeUsage =
    "usage: molva encode IN OUT.jpg --quality 50..8067 [--json]\n"
    "       molva encode IN OUT.jpg|OUT.tif --format 4|5|7|256 [--class small|middle|large]\n"
    "                    [--quality Q] [--passes N] [--from FILE] [--json]\n";

int RunEncode(Context& context, Args& args) {
  bool have_quality = false, have_format = false, have_class = false, have_passes = false, have_from = false;
  const std::string quality_text = args.Value("quality", &have_quality);
  const std::string format_text = args.Value("format", &have_format);
  const std::string class_text = args.Value("class", &have_class);
  const std::string passes_text = args.Value("passes", &have_passes);
  const std::string from = args.Value("from", &have_from);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  auto usage = [&](const char* why) {
    std::fprintf(context.err, "molva encode: %s\n%s", why, kEncodeUsage);
    return kExitUsage;
  };
  if (files.size() != 2) return usage("an input and an output file are needed");
  uint16_t quality = 1000;
  if (have_quality && (!ParseFormatType(quality_text, &quality) || quality < image::codec::kQualityMin ||
                       quality > image::codec::kQualityMax)) {
    return usage("--quality takes a number from 50 to 8067");
  }
  if (!have_format) {
    if (have_class || have_passes || have_from) return usage("--class, --passes and --from go with --format");
    if (!have_quality) return usage("--quality or --format is needed");
    return EncodeStream(context, files[0], files[1], quality);
  }
  CameraEncode job;
  job.input = files[0];
  job.output = files[1];
  job.from = from;
  if (!ParseFormatType(format_text, &job.format_type) ||
      (job.format_type != 4 && job.format_type != 5 && job.format_type != 7 && job.format_type != 256)) {
    return usage("--format takes 4, 5, 7 or 256");
  }
  if (have_from && from.empty()) return usage("--from takes a file name");
  const bool tiff = IsTiffName(job.output);
  if (tiff && have_class) return usage("--class is for JPEG files (a TIFF file is not compressed)");
  job.options.SizeClass = tiff ? 3 : 0;
  if (have_class) {
    bool known = false;
    for (const ClassName& c : kClassNames) {
      if (class_text == c.name) job.options.SizeClass = c.size_class, known = true;
    }
    if (!known) return usage("--class takes small, middle or large");
  }
  uint16_t passes = have_quality ? 1 : 20;
  if (have_passes && !ParseFormatType(passes_text, &passes))
    return usage("--passes takes a number from 0 to 65535");
  job.options.Quality = quality;
  job.options.PassLimit = passes;
  return EncodeCameraFile(context, job);
}

// fit: a picture fitted into one of the camera line's frames.
int RunFit(Context& context, Args& args) {
  bool have_frame = false;
  const std::string frame_text = args.Value("frame", &have_frame);
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  auto usage = [&](const char* why) {
    std::fprintf(context.err,
                 "molva fit: %s\nusage: molva fit IN OUT.png|OUT.bmp --frame CODE|WxH [--json]\n", why);
    return kExitUsage;
  };
  if (files.size() != 2) return usage("an input and an output file are needed");
  if (!have_frame) return usage("--frame is needed");
  // A frame size code, or the frame's width and height.
  uint32_t code = image::kFrameCodeCount;
  image::FrameSize frame{};
  uint16_t number = 0;
  if (ParseFormatType(frame_text, &number)) {
    code = number;
  } else {
    for (uint32_t c = 0; c < image::kFrameCodeCount; ++c) {
      if (image::FrameSizeOf(c, &frame) &&
          frame_text == std::to_string(frame.width) + "x" + std::to_string(frame.height)) {
        code = c;
      }
    }
  }
  if (!image::FrameSizeOf(code, &frame)) {
    return usage(
        "--frame takes a frame size code (0 to 10 but 3) or one of 320x240, 640x480, 768x576, "
        "1024x768, 1280x960, 896x600, 1792x1200, 160x120, 2048x1536, 3072x2304");
  }
  const std::string& input = files[0];
  const std::string& output = files[1];
  if (!IsPngName(output) && !IsBmpName(output)) return usage("the output is a .png or .bmp file");
  OwnedBlock dib;
  if (!ReadInputPicture(context, input, &dib)) return kExitFailed;
  uint32_t width = 0;
  int32_t height = 0;
  DibSize(dib.get(), &width, &height);
  OwnedBlock fitted;
  ResultCode result = image::FitDibToFrame(dib.get(), code, fitted.Receive());
  if (result != XIF_OK) {
    Fail(context, input, result);
    return kExitFailed;
  }
  PictureJob job;
  PictureRecord record;
  WritePicture(job, fitted.get(), output, &record);
  if (record.result != XIF_OK) {
    Fail(context, output, record.result, record.why);
    return kExitFailed;
  }
  if (context.json) {
    Json json(context.out);
    json.BeginObject();
    json.Key("file").String(input);
    json.Key("result").Result(XIF_OK);
    json.Key("output").String(output);
    json.Key("frame").Unsigned(code);
    json.Key("source_width").Unsigned(width);
    json.Key("source_height").Unsigned(static_cast<uint32_t>(height < 0 ? -height : height));
    json.Key("width").Unsigned(frame.width);
    json.Key("height").Unsigned(frame.height);
    json.Key("bytes").Unsigned(record.bytes);
    json.EndObject();
    json.Finish();
    return kExitOk;
  }
  std::fprintf(context.out, "%s: %u x %u fitted into frame %u (%u x %u), %u bytes\n", output.c_str(), width,
               static_cast<uint32_t>(height < 0 ? -height : height), code, frame.width, frame.height,
               record.bytes);
  return kExitOk;
}

const Register kDecode{
    {"decode",
     "FILE OUT.png|OUT.bmp [--scale S] [--orient] [--json] | --to OUTDIR [--all DIR] [FILE...] [--bmp] "
     "[--scale S] [-j N] [--orient] [--json]",
     "decode a camera file's picture into a PNG or BMP picture",
     "Reads the picture of FILE with ReadXIFFileToDIB: an Exif JPEG (with or without\n"
     "Exif data), an uncompressed Exif TIFF (YCbCr 4:2:2 or RGB), an MMR bilevel TIFF,\n"
     "the first frame of a motion-JPEG AVI, or the image of a combined file, and\n"
     "writes it as PNG (8-bit RGB, 1-bit grey for bilevel pictures) or as BMP (the\n"
     "DIB the library makes), by the output name's end. Prints the picture's size,\n"
     "the format type the reader reports, the orientation and the user comment.\n"
     "  --scale S    8 full size (the default), 2 a quarter, 1 an eighth across and\n"
     "               down, or HxV for each direction alone (1x2: an eighth across, a\n"
     "               quarter down)\n"
     "  --orient     turn the picture as its orientation says it is to be shown\n"
     "  --to OUTDIR  decode many files (the FILEs, and with --all DIR every file of\n"
     "               DIR by name) into OUTDIR/NAME.png (--bmp: NAME.bmp), printed in\n"
     "               their order\n"
     "  -j N         with --to: N worker processes (the library runs one image\n"
     "               conversion at a time in a process)\n"
     "On a terminal a progress bar runs on stderr; Ctrl-C cancels (result 17)\n"
     "and writes nothing more.",
     &RunDecode}};

const Register kThumb{{"thumb", "FILE OUT.png|OUT.bmp [--orient] [--json]",
                       "write a camera file's thumbnail as a PNG or BMP picture",
                       "Reads the thumbnail of FILE with ReadThumbnailFileToDIB, without decoding\n"
                       "the main picture: the JPEG or uncompressed thumbnail of an Exif JPEG or\n"
                       "TIFF file (of a combined file's image too), the thumbnail of an AVI file.\n"
                       "Prints its size and the orientation.\n"
                       "  --orient     turn the thumbnail as the file's orientation says",
                       &RunThumb}};

const Register kEncode{
    {"encode",
     "IN OUT.jpg --quality 50..8067 | IN OUT.jpg|OUT.tif --format 4|5|7|256 [--class small|middle|large] "
     "[--quality Q] [--passes N] [--from FILE] [--json]",
     "encode a picture as a JPEG stream, or write it as a camera file",
     "IN is a PNG or BMP picture (BMPs of 1, 4, 8, 16 and 32 bits are widened to 24\n"
     "bits) or a file the library's reader takes (a JPEG, a camera TIFF).\n"
     "Without --format: a baseline JPEG stream (YCbCr 4:2:2, the standard Huffman\n"
     "tables, no JFIF or Exif segment) through the library's encoder.\n"
     "  --quality Q  50 (smallest file) to 8067 (every quantisation step 1): the\n"
     "               standard tables scaled continuously, a larger value never\n"
     "               giving a smaller file\n"
     "With --format: a camera file of that format type written by\n"
     "WriteXIFFileFromDIBEx: an Exif JPEG (4, 5, 7, 256) or, for OUT.tif, an\n"
     "uncompressed YCbCr 4:2:2 Exif TIFF (4 at 1280 x 960, 256), with its\n"
     "thumbnail, the date and the maker-note codes. Prints the class the file fell\n"
     "into and the quality used.\n"
     "  --class C    the size class the JPEG's size is searched for: small, middle\n"
     "               (the default) or large, the sizes the cameras write\n"
     "  --passes N   the quality search's pass limit (20 by default); 0 or 1 use\n"
     "               the quality as given\n"
     "  --quality Q  the search's starting quality (1000 by default); given without\n"
     "               --passes, the quality used\n"
     "  --from FILE  the metadata of an existing camera file (its records, comment,\n"
     "               orientation), so that a picture read and edited elsewhere keeps\n"
     "               them. The KMETA data of a file OUT replaces is carried over.\n"
     "On a terminal a progress bar (and the search's pass) runs on stderr; Ctrl-C\n"
     "cancels (result 17) and writes nothing.",
     &RunEncode}};

const Register kFit{{"fit", "IN OUT.png|OUT.bmp --frame CODE|WxH [--json]",
                     "fit a picture into one of the camera line's frame sizes",
                     "Scales the picture of IN (a PNG or BMP picture, or a file the library's\n"
                     "reader takes) by the smaller of the two ratios to the frame, keeping its\n"
                     "aspect ratio, and centres it on white in a picture of the frame's size.\n"
                     "  --frame F    a frame size code: 0 320x240, 1 640x480, 2 1024x768,\n"
                     "               4 1280x960, 5 896x600, 6 1792x1200, 7 768x576, 8 160x120,\n"
                     "               9 2048x1536, 10 3072x2304; or the size itself (640x480)",
                     &RunFit}};

}  // namespace
}  // namespace molva::cli
