// cmd_media.cpp - "molva wav" and "molva avi": what the WAVE and AVI
// information exports report, decoded.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "describe.h"
#include "molva.h"

namespace molva::cli {
namespace {

// The caller records hold numbers little-endian.
uint32_t Le32(const uint8_t* p) {
  // Each byte is widened to 32 bits before its shift, so a top byte of 0x80 or more cannot run
  // into the sign bit of an int. The bytes 44 AC 00 00 give 0x0000AC44, which is 44100. Reading
  // byte by byte also lets p point at any offset, aligned or not.
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A four-character code kept as a big-endian number (first character most
// significant), as the AVI records keep identifiers, types and handlers.
std::string FourCcAt(const uint8_t* p) {
  // The characters lie in the record in reverse: "vids" is the number 0x76696473, stored as 73 64
  // 69 76. Le32 restores the number, and the shifts below take 'v' from its top byte first.
  uint32_t v = Le32(p);
  char c[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
               static_cast<char>(v)};
  // The length is passed because c has no zero byte behind its four characters.
  return EscapeBytes(c, 4);
}

// One row of output, made once by WavFields or AviFields and then shown by either Print or
// JsonFields. The name serves as both the printed label and the JSON key; it is a bare pointer, so
// it has to outlive the row, as the string literals used here do.
struct Field {
  const char* name;
  std::string text;  // shown as it stands
  bool number;       // JSON number (value) or string (text)
  // Read only when number is true; text rows leave it at 0.
  uint64_t value;
};

// The callers pass sizeof of the record member, which is the capacity of the field and not the
// length of its text. That holds only while the member is an array; for a pointer it would be the
// pointer's size.
Field Text(const char* name, const uint8_t* bytes, size_t size) {
  return Field{name, EscapeField(bytes, size), false, 0};
}
// Keeps the number twice: as decimal digits for Print and as a value for JsonFields, so neither
// has to convert it.
Field Number(const char* name, uint64_t value) { return Field{name, std::to_string(value), true, value}; }
Field Code(const char* name, const uint8_t* p) { return Field{name, FourCcAt(p), false, 0}; }

// The order of the rows is the order of the output in both forms. The numbers of a WavInfo are
// members that can be used directly, so no offsets are needed here as they are in AviFields.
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

// Picks the values out of raw header bytes by offset. The main and stream headers are kept with
// their identifier and size, so each offset is 8 more than the one within the header itself: the
// total frames, at 16 in the main header, are read at 24. The two format records have no such
// prefix. Rate divided by scale gives the units per second of a stream, so a video rate of 30 with
// a scale of 1 means 30 frames a second.
std::vector<Field> AviFields(const AviInfo& a) {
  const uint8_t* m = a.MainHeader;          // identifier, size, then the main header
  const uint8_t* vs = a.VideoStreamHeader;  // identifier, size, type, handler, ...
  const uint8_t* vf = a.VideoFormat;        // a bitmap information header
  // Laid out like the video stream header, so the type is again at 8 and the rate at 32.
  const uint8_t* as = a.AudioStreamHeader;
  // Begins directly with the format tag, so its offsets count from 0: channels at 2, samples per
  // second at 4.
  const uint8_t* af = a.AudioFormat;
  return {Text("title", a.Title, sizeof a.Title),
          Text("genre", a.Genre, sizeof a.Genre),
          Text("artist", a.Artist, sizeof a.Artist),
          Text("copyright", a.Copyright, sizeof a.Copyright),
          Text("recording_date", a.RecordingDate, sizeof a.RecordingDate),
          Code("main_header", m),
          Number("micro_sec_per_frame", Le32(m + 8)),
          Number("total_frames", Le32(m + 24)),
          Number("streams", Le32(m + 32)),
          Number("width", Le32(m + 40)),
          Number("height", Le32(m + 44)),
          Code("video_stream_type", vs + 8),
          Code("video_handler", vs + 12),
          Number("video_scale", Le32(vs + 28)),
          Number("video_rate", Le32(vs + 32)),
          Number("video_length", Le32(vs + 40)),
          Number("video_width", Le32(vf + 4)),
          Number("video_height", Le32(vf + 8)),
          Number("video_bit_count", Le16(vf + 14)),
          Code("video_compression", vf + 16),
          Code("audio_stream_type", as + 8),
          Number("audio_rate", Le32(as + 32)),
          Number("audio_format_tag", Le16(af)),
          Number("audio_channels", Le16(af + 2)),
          Number("audio_samples_per_sec", Le32(af + 4)),
          Number("audio_avg_bytes_per_sec", Le32(af + 8)),
          Number("audio_block_align", Le16(af + 12)),
          Number("audio_bits_per_sample", Le16(af + 14))};
}

// The result line comes first whatever happened; the indented fields follow only when the caller
// vouches for them.
void Print(Context& context, const std::string& file, ResultCode result, const std::vector<Field>& fields,
           bool fields_valid) {
  PrintResult(context, file, result);
  if (!fields_valid) return;
  for (const Field& f : fields) {
    if (f.number) {
      std::fprintf(context.out, "  %s: %s\n", f.name, f.text.c_str());
    } else {
      std::fprintf(context.out, "  %s: \"%s\"\n", f.name, f.text.c_str());
    }
  }
}

// The JSON counterpart of Print, one object for each file. The fields stand on the same level as
// "file" and "result", so no Field may use one of these two names, or the object would hold a key
// twice.
void JsonFields(Json& json, const std::string& file, ResultCode result, const std::vector<Field>& fields,
                bool fields_valid) {
  json.BeginObject();
  json.Key("file").String(file);
  json.Key("result").Result(result);
  if (fields_valid) {
    for (const Field& f : fields) {
      json.Key(f.name);
      if (f.number) {
        // Written from value, so that the reader gets a JSON number and not a string of digits.
        json.Unsigned(f.value);
      } else {
        json.String(f.text);
      }
    }
  }
  json.EndObject();
}

// The shared body of both commands. file_form is called with a path and an Info to fill, mem_form
// with a block, its size and the Info; describe turns the filled Info into rows. Another record
// type can be added with a describe function and two such calls, leaving this code alone.
template <class Info, class FileForm, class MemForm, class Describe>
int RunMedia(Context& context, Args& args, const char* usage, FileForm file_form, MemForm mem_form,
             Describe describe) {
  // Options are taken before Finish, which hands over the file names and can still reject the
  // command line.
  bool memory = args.Flag("memory");
  std::vector<std::string> files;
  if (!args.Finish(&files)) return kExitUsage;
  if (files.empty()) {
    std::fprintf(context.err, "usage: %s\n", usage);
    return kExitUsage;
  }
  return ForEachFile(context, files, [&](Json& json, const std::string& file) {
    // Made new and zeroed for each file: describe reads it even when loading failed and nothing
    // was filled in, and no value of the file before can show up under this one.
    Info info{};
    ResultCode result;
    if (memory) {
      FileBlock loaded(file);
      // A load error is reported as it is, and mem_form is then not called, so it never sees a
      // block that failed to load.
      result = loaded.result() != XIF_OK ? loaded.result() : mem_form(loaded.block(), loaded.size(), &info);
    } else {
      result = file_form(file.c_str(), &info);
    }
    // What ForEachFile is told about the file, kept apart from whether fields are shown: a failed
    // file form still shows its fields but counts as a failure.
    const bool ok = result == XIF_OK;
    // The file forms fill the date from the file's time even after a
    // failure, so the fields are shown whenever the call got that far.
    const bool valid = result == XIF_OK || !memory;
    const std::vector<Field> fields = describe(info);
    if (context.json) {
      JsonFields(json, file, result, fields, valid);
    } else {
      Print(context, file, result, fields, valid);
    }
    return ok;
  });
}

// WavInfo is named because Info appears in no parameter of RunMedia that it could be deduced from;
// the other template arguments follow from the functions passed.
int RunWav(Context& context, Args& args) {
  return RunMedia<WavInfo>(context, args, "molva wav FILE... [--memory] [--json]", GetXIFWavFileInfo,
                           GetXIFWavMemInfo, WavFields);
}

int RunAvi(Context& context, Args& args) {
  return RunMedia<AviInfo>(context, args, "molva avi FILE... [--memory] [--json]", GetAVIFileInfo,
                           GetAVIMemInfo, AviFields);
}

// The usage line in RunWav is a string of its own, so a new option has to be added in both places.
// The same goes for kAvi and RunAvi.
const Register kWav{{"wav", "FILE... [--memory] [--json]", "show the WAVE information of sound files",
                     "The sound format (\"fmt \"), the sample length (\"fact\"), the INFO texts and\n"
                     "the recording time of the file's \"exif\" list. Without a creation date in\n"
                     "the file, date and time come from the file's last-write time.\n"
                     "  --memory     load each file whole and use the memory form (no file time)",
                     &RunWav}};

const Register kAvi{{"avi", "FILE... [--memory] [--json]", "show the AVI information of movie files",
                     "The INFO texts, the recording date (\"IDIT\", or the file's last-write\n"
                     "time), the main header, the video and sound stream headers and formats.\n"
                     "A file that deviates from its format type (45) shows no fields.\n"
                     "  --memory     load each file whole and use the memory form (no file time)",
                     &RunAvi}};

}  // namespace
}  // namespace molva::cli
