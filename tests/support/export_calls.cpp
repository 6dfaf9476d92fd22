// export_calls.cpp - the table of exports behind adapters of one shape
// (see export_calls.h). One row per export; an export that is not built
// yet has no row.
#include "support/export_calls.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/platform.h"

namespace molva::test {
namespace {

void (*g_after_export)() = nullptr;

// An output the export must overwrite (zero it at entry, or fill it).
template <class T>
void Poison(T& value) {
  std::memset(static_cast<void*>(&value), 0xA5, sizeof value);
}

template <class T>
void Put(CallOutcome& outcome, const T& value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  outcome.outputs.insert(outcome.outputs.end(), bytes, bytes + sizeof value);
}

// Records a block handed out and frees it.
void PutBlock(CallOutcome& outcome, MemBlock block, uint32_t size) {
  Put(outcome, static_cast<uint8_t>(block != 0 ? 1 : 0));
  Put(outcome, size);
  if (block == 0) return;
  const uint32_t readable = std::min(size, platform::MemSize(block));
  if (const auto* bytes = static_cast<const uint8_t*>(platform::MemLock(block))) {
    outcome.returned.assign(bytes, bytes + readable);
    platform::MemUnlock(block);
  }
  platform::MemFree(block);
}

// Read-only memory forms.

CallOutcome CheckMem(MemBlock* block, uint32_t* size, const CallArgs&) {
  uint16_t warnings;
  Poison(warnings);
  CallOutcome o;
  o.result = CheckXIFMem(*block, *size, &warnings);
  AfterExport();
  Put(o, warnings);
  return o;
}

CallOutcome CheckMemEx(MemBlock* block, uint32_t* size, const CallArgs&) {
  uint16_t format_type, file_kind;
  uint32_t warnings;
  Poison(format_type);
  Poison(file_kind);
  Poison(warnings);
  CallOutcome o;
  o.result = CheckXIFMemEx(*block, *size, &format_type, &warnings, &file_kind);
  AfterExport();
  Put(o, format_type);
  Put(o, warnings);
  Put(o, file_kind);
  return o;
}

CallOutcome CheckLoadableMem(MemBlock* block, uint32_t* size, const CallArgs& args) {
  uint16_t file_kind;
  uint32_t warnings;
  Poison(file_kind);
  Poison(warnings);
  CallOutcome o;
  o.result = CheckXIFLoadableMem(*block, *size, args.format_type, &warnings, &file_kind);
  AfterExport();
  Put(o, warnings);
  Put(o, file_kind);
  return o;
}

CallOutcome CheckDcf98Mem(MemBlock* block, uint32_t* size, const CallArgs&) {
  uint16_t status;
  uint32_t warnings, information[3];
  Poison(status);
  Poison(warnings);
  Poison(information);
  CallOutcome o;
  o.result = CheckDCF98Mem(*block, *size, &status, &warnings, information);
  AfterExport();
  Put(o, status);
  Put(o, warnings);
  Put(o, information);
  return o;
}

template <class Info, ResultCode(MOLVA_CALL* Export)(MemBlock, uint32_t, Info*)>
CallOutcome RecordMem(MemBlock* block, uint32_t* size, const CallArgs&) {
  Info info;
  Poison(info);
  CallOutcome o;
  o.result = Export(*block, *size, &info);
  AfterExport();
  Put(o, info);
  return o;
}

CallOutcome DistortionInfo(MemBlock* block, uint32_t* size, const CallArgs& args) {
  uint32_t offset = args.offset;
  ::DistortionInfo info;
  Poison(info);
  CallOutcome o;
  o.result = GetXIFDistortionInfo(block, size, &offset, &info);
  AfterExport();
  Put(o, info);
  return o;
}

// Read-only file forms.

CallOutcome CheckFile(const char* name, const CallArgs&) {
  uint16_t warnings;
  Poison(warnings);
  CallOutcome o;
  o.result = CheckXIFFile(name, &warnings);
  AfterExport();
  Put(o, warnings);
  return o;
}

CallOutcome CheckFileEx(const char* name, const CallArgs&) {
  uint16_t format_type, file_kind;
  uint32_t warnings;
  Poison(format_type);
  Poison(file_kind);
  Poison(warnings);
  CallOutcome o;
  o.result = CheckXIFFileEx(name, &format_type, &warnings, &file_kind);
  AfterExport();
  Put(o, format_type);
  Put(o, warnings);
  Put(o, file_kind);
  return o;
}

CallOutcome CheckLoadableFile(const char* name, const CallArgs& args) {
  uint16_t file_kind;
  uint32_t warnings;
  Poison(file_kind);
  Poison(warnings);
  CallOutcome o;
  o.result = CheckXIFLoadableFile(name, args.format_type, &warnings, &file_kind);
  AfterExport();
  Put(o, warnings);
  Put(o, file_kind);
  return o;
}

CallOutcome CheckDcf98File(const char* name, const CallArgs&) {
  uint16_t status;
  uint32_t warnings, information[3];
  Poison(status);
  Poison(warnings);
  Poison(information);
  CallOutcome o;
  o.result = CheckDCF98File(name, &status, &warnings, information);
  AfterExport();
  Put(o, status);
  Put(o, warnings);
  Put(o, information);
  return o;
}

template <class Info, ResultCode(MOLVA_CALL* Export)(const char*, Info*)>
CallOutcome RecordFile(const char* name, const CallArgs&) {
  Info info;
  Poison(info);
  CallOutcome o;
  o.result = Export(name, &info);
  AfterExport();
  Put(o, info);
  return o;
}

CallOutcome LoadFile(const char* name, const CallArgs&) {
  MemBlock block;
  uint32_t size;
  Poison(block);
  Poison(size);
  CallOutcome o;
  o.result = CreateMemFromFile(&block, name, &size);
  AfterExport();
  PutBlock(o, block, size);
  return o;
}

// Building blocks for the rows of the editing exports and of the readers
// that take the block by pointer, so that each such export is one row, as
// the rotation will be once it is built:
//
//   {"GetXIFRotationMem", Form::kRead, false, &ReadThroughPointer<uint16_t, GetXIFRotationMem>, nullptr},
//   {"PutXIFRotationMem", Form::kEdit, false, &Edit<PutXIFRotationMem, RotationOf>,
//    &ReadsBack<GetXIFRotationMem, uint16_t, SameRotation>},
//   {"PutXIFRotationFile", true, false, &EditFile<PutXIFRotationFile, RotationOf>},

// The address of an output variable, or of an array's first element.
template <class T>
auto OutArg(T& value) {
  if constexpr (std::is_array_v<T>) {
    return &value[0];
  } else {
    return &value;
  }
}

// A reader of one output that takes the caller's block by pointer.
template <class Out, auto Export>
CallOutcome ReadThroughPointer(MemBlock* block, uint32_t* size, const CallArgs&) {
  Out out;
  Poison(out);
  CallOutcome o;
  o.result = Export(block, size, OutArg(out));
  AfterExport();
  Put(o, out);
  return o;
}

// Edit arguments drawn from CallArgs: each maker returns a holder whose
// get() is the argument as the export takes it.
struct NumberArg {
  uint16_t value;
  uint16_t get() const { return value; }
};
struct TextArg {
  std::string text;  // with two zero bytes behind it, so that it ends as a 16-bit text too
  const char* get() const { return text.c_str(); }
};
struct DateArg {
  DateTimeDesc date;
  const DateTimeDesc* get() const { return &date; }
};

[[maybe_unused]] NumberArg RotationOf(const CallArgs& args) {
  return {static_cast<uint16_t>(1 + args.number % 8)};
}
TextArg TextOf(const CallArgs& args) { return {args.text + std::string(2, '\0')}; }
// A memo code of 0 to 3 (none, ASCII, JIS, 16-bit).
uint16_t MemoCodeOf(const CallArgs& args) { return static_cast<uint16_t>(args.number % 4); }
DateArg DateOf(const CallArgs& args) {
  DateTimeDesc d{};
  d.Year = static_cast<uint16_t>(1997 + args.number % 103);
  d.Month = static_cast<uint8_t>(1 + args.offset % 12);
  d.Day = static_cast<uint8_t>(1 + (args.offset >> 4) % 28);
  d.Hour = static_cast<uint8_t>((args.offset >> 8) % 24);
  d.Minute = static_cast<uint8_t>((args.offset >> 16) % 60);
  d.Second = static_cast<uint8_t>((args.offset >> 24) % 60);
  return {d};
}

// An edit of one argument, and an edit of none.
template <auto Export, auto Make>
CallOutcome Edit(MemBlock* block, uint32_t* size, const CallArgs& args) {
  const auto arg = Make(args);
  CallOutcome o;
  o.result = Export(block, size, arg.get());
  AfterExport();
  return o;
}

template <auto Export>
CallOutcome EditPlain(MemBlock* block, uint32_t* size, const CallArgs&) {
  CallOutcome o;
  o.result = Export(block, size);
  AfterExport();
  return o;
}

// The file forms of the same edits.
template <auto Export, auto Make>
CallOutcome EditFile(const char* name, const CallArgs& args) {
  const auto arg = Make(args);
  CallOutcome o;
  o.result = Export(name, arg.get());
  AfterExport();
  return o;
}

template <auto Export>
CallOutcome EditFilePlain(const char* name, const CallArgs&) {
  CallOutcome o;
  o.result = Export(name);
  AfterExport();
  return o;
}

// True when the getter succeeds on the edited image and Same accepts what
// it reads for the edit's arguments.
template <auto Getter, class Out, auto Same>
bool ReadsBack(MemBlock block, uint32_t size, const CallArgs& args) {
  Out out{};
  MemBlock handle = block;
  uint32_t stated = size;
  return Getter(&handle, &stated, OutArg(out)) == XIF_OK && handle == block && stated == size &&
         Same(out, args);
}

[[maybe_unused]] bool SameRotation(const uint16_t& read, const CallArgs& args) {
  return read == RotationOf(args).value;
}
// The date set, or (a RIFF form that keeps no date, where the setter
// changes nothing) a zero date.
bool SameDate(const DateTimeDesc& read, const CallArgs& args) {
  const DateTimeDesc want = DateOf(args).date;
  const bool same = read.Year == want.Year && read.Month == want.Month && read.Day == want.Day &&
                    read.Hour == want.Hour && read.Minute == want.Minute && read.Second == want.Second;
  return same || (read.Year == 0 && read.Month == 0 && read.Day == 0);
}

// After DelDateTimeMem the file holds no date.
bool NoDate(MemBlock block, uint32_t size, const CallArgs&) {
  DateTimeDesc date{};
  MemBlock handle = block;
  uint32_t stated = size;
  return GetXIFDateTimeMem(&handle, &stated, &date) == XIF_ERR_NO_ITEM;
}

// The memo reads back as a prefix of the text set (a WAVE comment item
// cuts it to its size; at most 256 bytes are kept), with the code set or,
// where the container keeps none (WAVE), code 0. A container that keeps no
// memo at all (another RIFF form, where the setter changes nothing) reads
// with 37.
bool MemoReadsBack(MemBlock block, uint32_t size, uint16_t code, const std::string& text) {
  uint16_t read_code = 0;
  char read[257] = {};
  MemBlock handle = block;
  uint32_t stated = size;
  const ResultCode r = GetXIFMemoMem(&handle, &stated, &read_code, read);
  if (r == XIF_ERR_FORMAT) return true;
  if (r != XIF_OK || handle != block || stated != size) return false;
  if (read_code != code && read_code != 0) return false;
  size_t n = 0;
  if (read_code == XIF_MEMO_UNICODE) {
    while (n + 1 < 256 && (read[n] != 0 || read[n + 1] != 0)) n += 2;
  } else {
    while (n < 256 && read[n] != 0) ++n;
  }
  return n <= text.size() && std::memcmp(read, text.data(), n) == 0;
}

bool MemoTextReadsBack(MemBlock block, uint32_t size, const CallArgs& args) {
  return MemoReadsBack(block, size, XIF_MEMO_NONE, args.text);
}

bool MemoCodeAndTextReadBack(MemBlock block, uint32_t size, const CallArgs& args) {
  return MemoReadsBack(block, size, MemoCodeOf(args), args.text);
}

CallOutcome MemoMem(MemBlock* block, uint32_t* size, const CallArgs&) {
  uint16_t code;
  char text[257];
  Poison(code);
  Poison(text);
  CallOutcome o;
  o.result = GetXIFMemoMem(block, size, &code, text);
  AfterExport();
  Put(o, code);
  Put(o, text);
  return o;
}

CallOutcome MemoFile(const char* name, const CallArgs&) {
  uint16_t code;
  char text[257];
  Poison(code);
  Poison(text);
  CallOutcome o;
  o.result = GetXIFMemoFile(name, &code, text);
  AfterExport();
  Put(o, code);
  Put(o, text);
  return o;
}

CallOutcome PutMemoMem0(MemBlock* block, uint32_t* size, const CallArgs& args) {
  const TextArg text = TextOf(args);
  CallOutcome o;
  o.result = PutXIFMemoMem0(block, size, MemoCodeOf(args), text.get());
  AfterExport();
  return o;
}

CallOutcome PutMemoFile0(const char* name, const CallArgs& args) {
  const TextArg text = TextOf(args);
  CallOutcome o;
  o.result = PutXIFMemoFile0(name, MemoCodeOf(args), text.get());
  AfterExport();
  return o;
}

}  // namespace

CallArgs CallArgs::FromBytes(const uint8_t* bytes, size_t size) {
  uint8_t b[kFromBytes] = {};
  if (bytes != nullptr) std::memcpy(b, bytes, std::min(size, kFromBytes));
  static constexpr uint16_t kFormatTypes[] = {7, 0, 3, 4, 5, 8, 9, 10, 256, 1, 6, 0xFFFF};
  static const char* const kTexts[] = {"",
                                       "memo",
                                       "KIMG0001.WAV",
                                       "KIMG0001.JPG",
                                       "\xFF\xFE\x81\x5C",
                                       "a text longer than every field of the records it could land in, "
                                       "repeated: a text longer than every field of the records it could "
                                       "land in, repeated: a text longer than every field of the records "
                                       "it could land in, repeated: a text longer than every field of the "
                                       "records it could land in"};
  CallArgs args;
  args.format_type = kFormatTypes[b[0] % (sizeof kFormatTypes / sizeof kFormatTypes[0])];
  args.offset = b[1] | (uint32_t{b[2]} << 8) | (uint32_t{b[3]} << 16) | (uint32_t{b[4]} << 24);
  args.number = b[5] | (uint32_t{b[6]} << 8);
  args.text = kTexts[b[7] % (sizeof kTexts / sizeof kTexts[0])];
  return args;
}

void SetAfterExportHook(void (*hook)()) { g_after_export = hook; }

void AfterExport() {
  if (g_after_export != nullptr) g_after_export();
}

bool CallOutcome::OutputsZero() const {
  return std::all_of(outputs.begin(), outputs.end(), [](uint8_t b) { return b == 0; }) && returned.empty();
}

bool IsSuccessOrWarning(ResultCode result) {
  return result == XIF_OK || result == XIF_WARN_JPEG || result == XIF_WARN_TIFF || result == XIF_WARN_AVI ||
         result == XIF_WARN_QUICKTIME;
}

const std::vector<MemExport>& MemExports() {
  static const std::vector<MemExport> table = {
      {"CheckXIFMem", Form::kRead, true, &CheckMem, nullptr},
      {"CheckXIFMemEx", Form::kRead, true, &CheckMemEx, nullptr},
      {"CheckXIFLoadableMem", Form::kRead, true, &CheckLoadableMem, nullptr},
      {"CheckDCF98Mem", Form::kRead, true, &CheckDcf98Mem, nullptr},
      {"GetXIFMemInfo", Form::kRead, false, &RecordMem<FileInfo, GetXIFMemInfo>, nullptr},
      {"GetXIFMemInfoEx", Form::kRead, false, &RecordMem<FileInfoEx, GetXIFMemInfoEx>, nullptr},
      {"GetXIFWavMemInfo", Form::kRead, false, &RecordMem<WavInfo, GetXIFWavMemInfo>, nullptr},
      {"GetAVIMemInfo", Form::kRead, false, &RecordMem<AviInfo, GetAVIMemInfo>, nullptr},
      {"GetXIFDistortionInfo", Form::kRead, false, &DistortionInfo, nullptr},
      {"GetXIFDateTimeMem", Form::kRead, false, &ReadThroughPointer<DateTimeDesc, GetXIFDateTimeMem>,
       nullptr},
      {"GetXIFMemoMem", Form::kRead, false, &MemoMem, nullptr},
      {"PutXIFDateTimeMem", Form::kEdit, false, &Edit<PutXIFDateTimeMem, DateOf>,
       &ReadsBack<GetXIFDateTimeMem, DateTimeDesc, SameDate>},
      {"DelDateTimeMem", Form::kEdit, false, &EditPlain<DelDateTimeMem>, &NoDate},
      {"PutXIFMemoMem", Form::kEdit, false, &Edit<PutXIFMemoMem, TextOf>, &MemoTextReadsBack},
      {"PutXIFMemoMem0", Form::kEdit, false, &PutMemoMem0, &MemoCodeAndTextReadBack},
  };
  return table;
}

const std::vector<FileExport>& FileExports() {
  static const std::vector<FileExport> table = {
      {"CheckXIFFile", false, true, &CheckFile},
      {"CheckXIFFileEx", false, true, &CheckFileEx},
      {"CheckXIFLoadableFile", false, true, &CheckLoadableFile},
      {"CheckDCF98File", false, true, &CheckDcf98File},
      {"GetXIFFileInfo", false, false, &RecordFile<FileInfo, GetXIFFileInfo>},
      {"GetXIFFileInfoEx", false, false, &RecordFile<FileInfoEx, GetXIFFileInfoEx>},
      {"GetXIFWavFileInfo", false, true, &RecordFile<WavInfo, GetXIFWavFileInfo>},
      {"GetAVIFileInfo", false, true, &RecordFile<AviInfo, GetAVIFileInfo>},
      {"CreateMemFromFile", false, false, &LoadFile},
      {"GetXIFDateTimeFile", false, true, &RecordFile<DateTimeDesc, GetXIFDateTimeFile>},
      {"GetXIFMemoFile", false, false, &MemoFile},
      {"PutXIFDateTimeFile", true, false, &EditFile<PutXIFDateTimeFile, DateOf>},
      {"DelDateTimeFile", true, false, &EditFilePlain<DelDateTimeFile>},
      {"PutXIFMemoFile", true, false, &EditFile<PutXIFMemoFile, TextOf>},
      {"PutXIFMemoFile0", true, false, &PutMemoFile0},
  };
  return table;
}

}  // namespace molva::test
