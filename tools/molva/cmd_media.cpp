// cmd_media.cpp - "molva wav" and "molva avi": what the WAVE and AVI
// information exports report, decoded.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "describe.h"
#include "library.h"
#include "molva.h"

namespace molva::cli {
namespace {

// Shows the information records of WAVE and AVI files through one shared path. ReadMedia fills an
// Info record by the file or the memory form of a library call, and a describe function turns it
// into a list of Field values. Print and PutJson both work from that list, so a field added there
// appears in text and JSON alike. When a call fails, OtherKind finds out whether the file is
// simply of another kind, which is then reported in place of the fields. The Wav and Avi commands
// only supply the types, calls and names.
struct Field {
  const char* name;
  std::string text;  // shown as it stands
  bool number;       // JSON number (value) or string (raw)
  uint64_t value;
  std::string raw;  // the text without escapes and padding
};

// Takes the full size of the field, and prepares both forms at once: escaped for the text output,
// trimmed for JSON. The 0 is a filler that is not read while number is false.
Field Text(const char* name, const uint8_t* bytes, size_t size) {
  return Field{name, EscapeField(bytes, size), false, 0, Trimmed(bytes, size)};
}
// The decimal text is for printing, while JSON takes value, so the number arrives there as a
// number and not as a string.
Field Number(const char* name, uint64_t value) { return Field{name, std::to_string(value), true, value, ""}; }
// A four-character code, shown escaped.
Field Code(const char* name, const std::string& code) {
  // Passes data and length, not a C string, so a zero byte inside a code does not cut it short.
  return Field{name, EscapeBytes(code.data(), code.size()), false, 0, code};
}

// The order of this list is the order of the printed lines. The sizeof expressions give the room
// of each text only as long as these members are arrays; for a pointer they would give the
// pointer's size.
std::vector<Field> WavFields(const WavInfo& w) {
  return {Number("format_tag", w.FormatTag),
          Number("channels", w.Channels),
          Number("samples_per_sec", w.SamplesPerSec),
          Number("avg_bytes_per_sec", w.AvgBytesPerSec),
          Number("block_align", w.BlockAlign),
          Number("bits_per_sample", w.BitsPerSample),
          Number("extra_format_size", w.ExtraFormatSize),
          Number("sample_length", w.SampleLength),
          Text("title", w.Title, sizeof w.Title),
          Text("genre", w.Genre, sizeof w.Genre),
          Text("creation_date", w.CreationDate, sizeof w.CreationDate),
          Text("artist", w.Artist, sizeof w.Artist),
          Text("copyright", w.Copyright, sizeof w.Copyright),
          Text("time", w.Time, sizeof w.Time)};
}

std::vector<Field> AviFields(const AviInfo& a) {
  // The headers are decoded once, and the numbers and codes below are taken from the result; the
  // five texts come straight from the record.
  const tool::AviHeaders h = tool::ReadAviHeaders(a);
  return {Text("title", a.Title, sizeof a.Title),
          Text("genre", a.Genre, sizeof a.Genre),
          Text("artist", a.Artist, sizeof a.Artist),
          Text("copyright", a.Copyright, sizeof a.Copyright),
          Text("recording_date", a.RecordingDate, sizeof a.RecordingDate),
          Code("main_header", h.main_header),
          Number("micro_sec_per_frame", h.micro_sec_per_frame),
          Number("total_frames", h.total_frames),
          Number("streams", h.streams),
          Number("width", h.width),
          Number("height", h.height),
          Code("video_stream_type", h.video_stream_type),
          Code("video_handler", h.video_handler),
          Number("video_scale", h.video_scale),
          Number("video_rate", h.video_rate),
          Number("video_length", h.video_length),
          Number("video_width", h.video_width),
          Number("video_height", h.video_height),
          Number("video_bit_count", h.video_bit_count),
          Code("video_compression", h.video_compression),
          Code("audio_stream_type", h.audio_stream_type),
          Number("audio_rate", h.audio_rate),
          Number("audio_format_tag", h.audio_format_tag),
          Number("audio_channels", h.audio_channels),
          Number("audio_samples_per_sec", h.audio_samples_per_sec),
          Number("audio_avg_bytes_per_sec", h.audio_avg_bytes_per_sec),
          Number("audio_block_align", h.audio_block_align),
          Number("audio_bits_per_sample", h.audio_bits_per_sample)};
}

void Print(Report& out, const std::vector<Field>& fields) {
  if (out.many()) out.Print("%s:\n", out.subject().c_str());
  for (const Field& f : fields) {
    if (f.number) {
      out.Print("  %s: %s\n", f.name, f.text.c_str());
    } else {
      out.Print("  %s: \"%s\"\n", f.name, f.text.c_str());
    }
  }
}

// The field names become JSON keys, so two fields with the same name in one list would leave only
// the later value.
void PutJson(Json& json, const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    if (f.number) {
      json[f.name] = f.value;
    } else {
      json[f.name] = f.raw;
    }
  }
}

// The kind of a file that is not of the kind a command reads, in words
// ("a JPEG file"), or "" when it is of that kind or cannot be told.
std::string OtherKind(const std::string& file, uint16_t wanted) {
  uint16_t format_type = 0, file_kind = 0;
  uint32_t warnings = 0;
  // The returned code is ignored, since only file_kind counts here. It starts at 0, and a kind
  // still 0 after the call is taken as "cannot be told".
  CheckXIFFileEx(file.c_str(), &format_type, &warnings, &file_kind);
  if (file_kind == 0 || file_kind == wanted) return "";
  const std::string name = FileKindName(file_kind);
  // Starting rfind at position 0 makes it a test for a prefix. A name that begins with "combined"
  // is used as it stands, while others get "file" behind them: "JPEG" gives "it is a JPEG file".
  if (name.rfind("combined", 0) == 0) return "it is a " + name;
  return (file_kind == XIF_KIND_AVI ? "it is an " : "it is a ") + name + " file";
}

// Info cannot be deduced from the arguments, so callers name it and the compiler works out the
// other three types. The kind given must match the two calls, because OtherKind compares the file
// with it to explain a failure.
template <class Info, class FileForm, class MemForm, class Describe>
void ReadMedia(Report& out, bool memory, uint16_t kind, const char* kind_name, FileForm file_form,
               MemForm mem_form, Describe describe) {
  const std::string& file = out.subject();
  // Zeroed because the fields may be shown after a failed call, and whatever that call did not
  // fill must not be stray memory.
  Info info{};
  ResultCode result;
  if (memory) {
    FileBlock loaded(file);
    // A failed load gives its own code and the memory form is not called. The block lives to the
    // end of this scope, which covers the call that reads it.
    result = loaded.result() != XIF_OK ? loaded.result() : mem_form(loaded.block(), loaded.size(), &info);
  } else {
    result = file_form(file.c_str(), &info);
  }
  Json& json = out.json();
  json["file"] = file;
  json["result"] = ResultJson(result);
  // A file of another kind gets no record of zeros.
  const std::string other = result == XIF_OK ? std::string() : OtherKind(file, kind);
  // Only a failed call gets this far with a text in other. The JSON then has "not_handled" beside
  // the result code and no fields, so zeros cannot be mistaken for values read from the file.
  if (!other.empty()) {
    out.Error("%s: not %s %s file: %s (%s)", file.c_str(), kind == XIF_KIND_AVI ? "an" : "a", kind_name,
              other.c_str(), DescribeResult(result).c_str());
    out.Failed();
    json["not_handled"] =
        std::string(kind == XIF_KIND_AVI ? "not an " : "not a ") + kind_name + " file: " + other;
    return;
  }
  out.Fail(result);
  // The file forms fill the date from the file's time even after a
  // failure, so the fields are shown whenever the call got that far.
  if (result != XIF_OK && memory) return;
  // Reached after a success, or after a failure of the file form; a failed memory form has already
  // returned.
  const std::vector<Field> fields = describe(info);
  // Either the text or the JSON fields are produced for a file, not both.
  if (out.text()) {
    Print(out, fields);
  } else {
    PutJson(json, fields);
  }
}

class Wav final : public Command {
  void Define(Options& o) override {
    o.Flag("--memory", &memory_, "load each file whole and use the memory form (no file time)");
    o.Inputs(&inputs_);
  }
  int Run(Context& context) override {
    return RunEach(context, inputs_, [&](Report& out) {
      // Both forms are handed over and memory_ picks one of them at run time. WavFields must
      // accept the same Info type that is named here.
      ReadMedia<WavInfo>(out, memory_, XIF_KIND_WAVE, "WAVE", GetXIFWavFileInfo, GetXIFWavMemInfo, WavFields);
    });
  }
  bool memory_ = false;
  Inputs inputs_;
};

class Avi final : public Command {
  void Define(Options& o) override {
    o.Flag("--memory", &memory_, "load each file whole and use the memory form (no file time)");
    o.Inputs(&inputs_);
  }
  int Run(Context& context) override {
    return RunEach(context, inputs_, [&](Report& out) {
      // Same path as for WAVE files; XIF_KIND_AVI also selects the article, so messages say "an
      // AVI file".
      ReadMedia<AviInfo>(out, memory_, XIF_KIND_AVI, "AVI", GetAVIFileInfo, GetAVIMemInfo, AviFields);
    });
  }
  bool memory_ = false;
  Inputs inputs_;
};

const Register<Wav> kWav{"wav", "show the WAVE information of sound files",
                         "The sound format (\"fmt \"), the sample length (\"fact\"), the INFO texts and\n"
                         "the recording time of the file's \"exif\" list. Without a creation date in\n"
                         "the file, date and time come from the file's last-write time. A file of\n"
                         "another kind is reported as such."};

const Register<Avi> kAvi{"avi", "show the AVI information of movie files",
                         "The INFO texts, the recording date (\"IDIT\", or the file's last-write\n"
                         "time), the main header, the video and sound stream headers and formats.\n"
                         "A file that deviates from its format type (45) shows no fields; a file of\n"
                         "another kind is reported as such."};

}  // namespace
}  // namespace molva::cli
