// export_calls.cpp - the table of exports behind adapters of one shape
// (see export_calls.h). One row per export; an export that is not built
// yet has no row.
#include "support/export_calls.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "core/blocks.h"
#include "exports/file_reads.h"
#include "platform/platform.h"
#include "support/test_support.h"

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

// The address of an output variable, or of an array's first element.
template <class T>
auto OutArg(T& value) {
  if constexpr (std::is_array_v<T>) {
    return &value[0];
  } else {
    return &value;
  }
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

template <class Info, auto Export>
CallOutcome RecordMem(MemBlock* block, uint32_t* size, const CallArgs&) {
  Info info;
  Poison(info);
  CallOutcome o;
  o.result = Export(*block, *size, OutArg(info));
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

template <class Info, auto Export>
CallOutcome RecordFile(const char* name, const CallArgs&) {
  Info info;
  Poison(info);
  CallOutcome o;
  o.result = Export(name, OutArg(info));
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
// that take the block by pointer, so that most exports are one row (see
// the rotation's rows below).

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

NumberArg RotationOf(const CallArgs& args) { return {static_cast<uint16_t>(1 + args.number % 8)}; }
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

bool SameRotation(const uint16_t& read, const CallArgs& args) { return read == RotationOf(args).value; }
// The date set. An item or chunk shorter than the date text keeps its
// size and receives the text cut (in-place RIFF updates): then the fields
// before the cut read as set and those behind it as 0. A RIFF form that
// keeps no date (the setter changes nothing) reads as a zero date.
bool SameDate(const DateTimeDesc& read, const CallArgs& args) {
  const DateTimeDesc want = DateOf(args).date;
  const unsigned got[] = {read.Year, read.Month, read.Day, read.Hour, read.Minute, read.Second};
  const unsigned set[] = {want.Year, want.Month, want.Day, want.Hour, want.Minute, want.Second};
  size_t cut = 0;
  while (cut < 6 && got[cut] == set[cut]) ++cut;
  for (size_t i = cut + 1; i < 6; ++i) {
    if (got[i] != 0) return false;
  }
  return true;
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

template <auto Export>
CallOutcome MemoFile(const char* name, const CallArgs&) {
  uint16_t code;
  char text[257];
  Poison(code);
  Poison(text);
  CallOutcome o;
  o.result = Export(name, &code, text);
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

// The related file's name: 12 characters and a zero byte.
TextArg RelatedNameOf(const CallArgs& args) {
  static const char* const kNames[] = {"KIMG0001.WAV", "KIMG0002.JPG", "SND00001.WAV", "ABCDEFGHIJKL"};
  return {kNames[args.number % 4]};
}

bool SameRelatedName(const char (&read)[13], const CallArgs& args) {
  return std::memcmp(read, RelatedNameOf(args).text.c_str(), 13) == 0;
}

// The first `count` bytes of an output buffer that an export fills only as
// far as a length it reports (the KMETA readers).
void PutReported(CallOutcome& o, const char* bytes, size_t count, size_t room) {
  const size_t n = std::min(count, room);
  o.outputs.insert(o.outputs.end(), bytes, bytes + n);
}

// The KMETA root readers (plain and EX, memory and file forms): count,
// character set, the names, the text and the relation entries, each as far
// as the reported lengths go (the readers write no further).
struct KMetaRoot {
  uint16_t count, charset, names_length, text_length;
  char names[2560];
  char text[2600];
  uint8_t relations[80];
};

CallOutcome RecordKMetaRoot(ResultCode result, const KMetaRoot& root) {
  CallOutcome o;
  o.result = result;
  Put(o, root.count);
  Put(o, root.charset);
  Put(o, root.names_length);
  Put(o, root.text_length);
  PutReported(o, root.names, root.names_length, sizeof root.names);
  PutReported(o, root.text, root.text_length, sizeof root.text);
  PutReported(o, reinterpret_cast<const char*>(root.relations), size_t{root.count} * 4,
              sizeof root.relations);
  return o;
}

template <auto Export>
CallOutcome KMetaRootMem(MemBlock* block, uint32_t* size, const CallArgs&) {
  auto root = std::make_unique<KMetaRoot>();
  Poison(*root);
  const ResultCode r = Export(block, size, &root->count, &root->charset, &root->names_length, root->names,
                              &root->text_length, root->text, root->relations);
  AfterExport();
  return RecordKMetaRoot(r, *root);
}

template <auto Export>
CallOutcome KMetaRootFile(const char* name, const CallArgs&) {
  auto root = std::make_unique<KMetaRoot>();
  Poison(*root);
  const ResultCode r = Export(name, &root->count, &root->charset, &root->names_length, root->names,
                              &root->text_length, root->text, root->relations);
  AfterExport();
  return RecordKMetaRoot(r, *root);
}

// The root a KMETA edit writes: a few relations, a character set, a names
// list of one name and a text, both from the argument text.
struct KMetaRootArg {
  uint16_t count, charset, names_length, text_length;
  std::string names, text;
};

KMetaRootArg KMetaRootOf(const CallArgs& args) {
  KMetaRootArg a;
  a.count = static_cast<uint16_t>(args.number % 4);
  a.charset = static_cast<uint16_t>(args.offset % 10);
  a.names = args.text + std::string(1, '\0');
  a.text = args.text;
  a.names_length = static_cast<uint16_t>(a.names.size());
  a.text_length = static_cast<uint16_t>(a.text.size());
  return a;
}

template <auto Export>
CallOutcome PutKMetaRootMem(MemBlock* block, uint32_t* size, const CallArgs& args) {
  KMetaRootArg a = KMetaRootOf(args);
  CallOutcome o;
  o.result = Export(block, size, &a.count, &a.charset, &a.names_length, a.names.data(), &a.text_length,
                    a.text.data());
  AfterExport();
  return o;
}

template <auto Export>
CallOutcome PutKMetaRootFile(const char* name, const CallArgs& args) {
  KMetaRootArg a = KMetaRootOf(args);
  CallOutcome o;
  o.result =
      Export(name, &a.count, &a.charset, &a.names_length, a.names.data(), &a.text_length, a.text.data());
  AfterExport();
  return o;
}

// The root reads back as it was written, through the reader of the same
// form: count, character set (as its code) and names; the text only where
// the reader takes the entry the writer wrote (the EX form with a text:
// the plain writer changes the text entry while the plain reader prefers
// a long text the file already has, and the EX reader falls back to the
// text entry when the long text written is empty).
template <auto Getter, bool kCompareText>
bool KMetaRootReadsBack(MemBlock block, uint32_t size, const CallArgs& args) {
  const KMetaRootArg want = KMetaRootOf(args);
  auto root = std::make_unique<KMetaRoot>();
  std::memset(root.get(), 0, sizeof *root);
  MemBlock handle = block;
  uint32_t stated = size;
  if (Getter(&handle, &stated, &root->count, &root->charset, &root->names_length, root->names,
             &root->text_length, root->text, root->relations) != XIF_OK) {
    return false;
  }
  const bool same_text = !kCompareText || want.text.empty() ||
                         (root->text_length == want.text_length &&
                          std::memcmp(root->text, want.text.data(), want.text_length) == 0);
  return handle == block && stated == size && root->count == want.count && root->charset == want.charset &&
         root->names_length == want.names_length &&
         std::memcmp(root->names, want.names.data(), want.names_length) == 0 && same_text;
}

// A KMETA relation's chunk (relation and chunk 1 to 3).
template <auto Export>
CallOutcome KMetaRelationMem(MemBlock* block, uint32_t* size, const CallArgs& args) {
  uint16_t relation = static_cast<uint16_t>(1 + args.number % 3);
  uint16_t chunk = static_cast<uint16_t>(1 + (args.number >> 8) % 3);
  MemBlock out;
  uint32_t out_size;
  Poison(out);
  Poison(out_size);
  CallOutcome o;
  o.result = Export(block, size, &relation, &chunk, &out, &out_size);
  AfterExport();
  PutBlock(o, out, out_size);
  return o;
}

template <auto Export>
CallOutcome KMetaRelationFile(const char* name, const CallArgs& args) {
  uint16_t relation = static_cast<uint16_t>(1 + args.number % 3);
  uint16_t chunk = static_cast<uint16_t>(1 + (args.number >> 8) % 3);
  MemBlock out;
  uint32_t out_size;
  Poison(out);
  Poison(out_size);
  CallOutcome o;
  o.result = Export(name, &relation, &chunk, &out, &out_size);
  AfterExport();
  PutBlock(o, out, out_size);
  return o;
}

CallOutcome PutKMetaRelationFile(const char* name, const CallArgs& args) {
  uint16_t relation = static_cast<uint16_t>(1 + args.number % 3);
  uint16_t chunk = 1;
  MemBlock handle = 0;  // relation data is never written: no data is looked at
  uint32_t data_size = 0;
  CallOutcome o;
  o.result = PutXIFKMetaRelationFile(name, &relation, &chunk, &handle, &data_size);
  AfterExport();
  return o;
}

// The maker note, the clip image and the serial number.
CallOutcome MakerNoteMem(MemBlock* block, uint32_t* size, const CallArgs&) {
  MemBlock out;
  uint32_t out_size, out_offset;
  Poison(out);
  Poison(out_size);
  Poison(out_offset);
  CallOutcome o;
  o.result = GetXIFMakerNoteMem(block, size, &out, &out_size, &out_offset);
  AfterExport();
  PutBlock(o, out, out_size);
  Put(o, out_offset);
  return o;
}

template <auto Export>
CallOutcome MakerNoteFile(const char* name, const CallArgs&) {
  MemBlock out;
  uint32_t out_size, out_offset;
  Poison(out);
  Poison(out_size);
  Poison(out_offset);
  CallOutcome o;
  o.result = Export(name, &out, &out_size, &out_offset);
  AfterExport();
  PutBlock(o, out, out_size);
  Put(o, out_offset);
  return o;
}

CallOutcome ClipImageMem(MemBlock* block, uint32_t* size, const CallArgs&) {
  MemBlock out;
  uint32_t length;
  Poison(out);
  Poison(length);
  CallOutcome o;
  o.result = GetXIFClipImageMem(block, size, &out, &length);
  AfterExport();
  PutBlock(o, out, length);
  return o;
}

template <auto Export>
CallOutcome ClipImageFile(const char* name, const CallArgs&) {
  MemBlock out;
  uint32_t length;
  Poison(out);
  Poison(length);
  CallOutcome o;
  o.result = Export(name, &out, &length);
  AfterExport();
  PutBlock(o, out, length);
  return o;
}

// The clip a clip edit stores: the argument text's bytes, or a few bytes
// when it is empty.
std::vector<uint8_t> ClipOf(const CallArgs& args) {
  const std::string bytes = args.text.empty() ? std::string("\xFF\xD8\xFF\xD9", 4) : args.text;
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

CallOutcome PutClipImageMem(MemBlock* block, uint32_t* size, const CallArgs& args) {
  const std::vector<uint8_t> clip = ClipOf(args);
  uint32_t length = static_cast<uint32_t>(clip.size());
  CallOutcome o;
  o.result = PutXIFClipImageMem(block, size, &length, clip.data());
  AfterExport();
  return o;
}

CallOutcome PutClipImageFile(const char* name, const CallArgs& args) {
  const std::vector<uint8_t> clip = ClipOf(args);
  uint32_t length = static_cast<uint32_t>(clip.size());
  CallOutcome o;
  o.result = PutXIFClipImageFile(name, &length, clip.data());
  AfterExport();
  return o;
}

// The clip reads back as stored, or is not found at all where the maker
// note cannot hold its tags (another maker's note, no room in it). The
// getter wants a parse result of 0 where the setter also takes 41 and 42:
// such a file cannot be asked.
bool ClipReadsBack(MemBlock block, uint32_t size, const CallArgs& args) {
  MemBlock handle = block;
  uint32_t stated = size;
  MemBlock out = 0;
  uint32_t length = 0;
  const ResultCode r = GetXIFClipImageMem(&handle, &stated, &out, &length);
  const std::vector<uint8_t> read = out != 0 ? BlockBytes(out, length) : std::vector<uint8_t>();
  if (out != 0) platform::MemFree(out);
  if (r == XIF_ERR_NO_ITEM || r == XIF_WARN_JPEG || r == XIF_ERR_NO_EXIF || (r == XIF_OK && length == 0)) {
    return true;
  }
  return r == XIF_OK && read == ClipOf(args);
}

// The two whole-image transformations of JPEG images: the head in the
// recommended order (in place of the caller's block, of the same size) and
// format type 4 turned into 3 (a new block; the source stays).
CallOutcome SegmentOrder(MemBlock* block, uint32_t* size, const CallArgs&) {
  CallOutcome o;
  o.result = ChangeSegOrder(block, *size);
  AfterExport();
  return o;
}

CallOutcome ModifyToFormat3(MemBlock* block, uint32_t* size, const CallArgs& args) {
  uint16_t flag;
  MemBlock out;
  uint32_t out_size;
  Poison(flag);
  Poison(out);
  Poison(out_size);
  CallOutcome o;
  o.result = ModifyXIFMem(args.number % 8 == 7 ? args.number : 48, *block, *size, &flag, &out, &out_size);
  AfterExport();
  Put(o, flag);
  PutBlock(o, out, out_size);
  return o;
}

// Pictures and thumbnails to DIBs (image conversions: one at a time per
// process). The scales come from the number: 8, 2 or 1 across and down.
ReadOptions ReadOptionsOf(const CallArgs& args) {
  static const uint8_t kScales[] = {8, 2, 1};
  return {kScales[args.number % 3], kScales[(args.number / 3) % 3], 0};
}

void PutImageDesc(CallOutcome& o, uint16_t format_type, ImageDesc& desc) {
  Put(o, format_type);
  const MemBlock dib = desc.Dib, snapshot = desc.Snapshot;
  desc.Dib = desc.Snapshot = 0;
  Put(o, desc);
  // `returned` holds the DIB's bytes and then the snapshot's.
  PutBlock(o, dib, dib != 0 ? platform::MemSize(dib) : 0);
  std::vector<uint8_t> bytes = std::move(o.returned);
  o.returned.clear();
  PutBlock(o, snapshot, snapshot != 0 ? platform::MemSize(snapshot) : 0);
  bytes.insert(bytes.end(), o.returned.begin(), o.returned.end());
  o.returned = std::move(bytes);
}

void PutThumbDesc(CallOutcome& o, ThumbDesc& desc) {
  const MemBlock dib = desc.Dib;
  desc.Dib = 0;
  Put(o, desc);
  PutBlock(o, dib, dib != 0 ? platform::MemSize(dib) : 0);
}

CallOutcome ReadDibMem(MemBlock* block, uint32_t* size, const CallArgs& args) {
  ImageDesc desc;
  uint16_t format_type;
  Poison(desc);
  Poison(format_type);
  const ReadOptions options = ReadOptionsOf(args);
  CallOutcome o;
  o.result = ReadXIFMemToDIB(*block, *size, &desc, &format_type, &options, nullptr);
  AfterExport();
  PutImageDesc(o, format_type, desc);
  return o;
}

CallOutcome ReadDibFile(const char* name, const CallArgs& args) {
  ImageDesc desc;
  uint16_t format_type;
  Poison(desc);
  Poison(format_type);
  const ReadOptions options = ReadOptionsOf(args);
  CallOutcome o;
  o.result = ReadXIFFileToDIB(name, &desc, &format_type, &options, nullptr);
  AfterExport();
  PutImageDesc(o, format_type, desc);
  return o;
}

CallOutcome ThumbnailMem(MemBlock* block, uint32_t* size, const CallArgs&) {
  ThumbDesc desc;
  Poison(desc);
  CallOutcome o;
  o.result = ReadThumbnailMemToDIB(*block, *size, &desc);
  AfterExport();
  PutThumbDesc(o, desc);
  return o;
}

CallOutcome ThumbnailFile(const char* name, const CallArgs&) {
  ThumbDesc desc;
  Poison(desc);
  CallOutcome o;
  o.result = ReadThumbnailFileToDIB(name, &desc);
  AfterExport();
  PutThumbDesc(o, desc);
  return o;
}

// The two parts of a combined file; `returned` holds the image's bytes and
// then the sound's.
CallOutcome SplitCombined(MemBlock* block, uint32_t* size, const CallArgs&) {
  MemBlock image, sound;
  uint32_t image_size, sound_size;
  Poison(image);
  Poison(image_size);
  Poison(sound);
  Poison(sound_size);
  CallOutcome o;
  o.result = ExtractKxWMemFromMem(*block, *size, &image, &image_size, &sound, &sound_size);
  AfterExport();
  PutBlock(o, image, image_size);
  std::vector<uint8_t> image_bytes = std::move(o.returned);
  PutBlock(o, sound, sound_size);
  image_bytes.insert(image_bytes.end(), o.returned.begin(), o.returned.end());
  o.returned = std::move(image_bytes);
  return o;
}

CallOutcome CreateExifFromJpeg(MemBlock* block, uint32_t* size, const CallArgs&) {
  MemBlock out;
  uint32_t out_size;
  Poison(out);
  Poison(out_size);
  CallOutcome o;
  o.result = CreateXIFFromJPGMem(*block, *size, 0, &out, &out_size);
  AfterExport();
  PutBlock(o, out, out_size);
  return o;
}

CallOutcome LoadPaddedFile(const char* name, const CallArgs&) {
  MemBlock block;
  uint32_t size;
  Poison(block);
  Poison(size);
  CallOutcome o;
  o.result = CreateMemFromXIF0(name, &block, &size);
  AfterExport();
  PutBlock(o, block, size);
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
      {"GetXIFRotationMem", Form::kRead, false, &ReadThroughPointer<uint16_t, GetXIFRotationMem>, nullptr},
      {"PutXIFRotationMem", Form::kEdit, false, &Edit<PutXIFRotationMem, RotationOf>,
       &ReadsBack<GetXIFRotationMem, uint16_t, SameRotation>},
      // The related-file getters fill the name with spaces before anything else.
      {"GetXIFRelMem", Form::kRead, true, &ReadThroughPointer<char[13], GetXIFRelMem>, nullptr},
      {"PutXIFRelMem", Form::kEdit, false, &Edit<PutXIFRelMem, RelatedNameOf>,
       &ReadsBack<GetXIFRelMem, char[13], SameRelatedName>},
      {"GetXIFGpsMem", Form::kRead, false, &ReadThroughPointer<GpsDesc, GetXIFGpsMem>, nullptr},
      {"GetXIFMakerNoteMem", Form::kRead, false, &MakerNoteMem, nullptr},
      {"GetXIFCameraSerialNumMem", Form::kRead, false, &RecordMem<uint8_t[16], GetXIFCameraSerialNumMem>,
       nullptr},
      {"GetXIFClipImageMem", Form::kRead, false, &ClipImageMem, nullptr},
      {"PutXIFClipImageMem", Form::kEdit, false, &PutClipImageMem, &ClipReadsBack},
      {"GetXIFKMetaRootMem", Form::kRead, false, &KMetaRootMem<GetXIFKMetaRootMem>, nullptr},
      {"GetXIFKMetaRootMemEX", Form::kRead, false, &KMetaRootMem<GetXIFKMetaRootMemEX>, nullptr},
      {"PutXIFKMetaRootMem", Form::kEdit, false, &PutKMetaRootMem<PutXIFKMetaRootMem>,
       &KMetaRootReadsBack<GetXIFKMetaRootMem, false>},
      {"PutXIFKMetaRootMemEX", Form::kEdit, false, &PutKMetaRootMem<PutXIFKMetaRootMemEX>,
       &KMetaRootReadsBack<GetXIFKMetaRootMemEX, true>},
      {"GetXIFKMetaRelationMem", Form::kRead, false, &KMetaRelationMem<GetXIFKMetaRelationMem>, nullptr},
      {"GetXIFKMetaRelationMemEX", Form::kRead, false, &KMetaRelationMem<GetXIFKMetaRelationMemEX>, nullptr},
      {"ChangeSegOrder", Form::kEdit, false, &SegmentOrder, nullptr},
      {"ModifyXIFMem", Form::kRead, false, &ModifyToFormat3, nullptr},
      // The picture reader reports the format type and keeps its snapshot
      // with some failures.
      {"ReadXIFMemToDIB", Form::kRead, true, &ReadDibMem, nullptr, true},
      {"ReadThumbnailMemToDIB", Form::kRead, false, &ThumbnailMem, nullptr, true},
      {"ExtractKxWMemFromMem", Form::kRead, false, &SplitCombined, nullptr},
      {"CreateXIFFromJPGMem", Form::kRead, false, &CreateExifFromJpeg, nullptr},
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
      {"CreateMemFromXIF0", false, false, &LoadPaddedFile},
      {"GetXIFDateTimeFile", false, true, &RecordFile<DateTimeDesc, GetXIFDateTimeFile>},
      {"GetXIFMemoFile", false, false, &MemoFile<GetXIFMemoFile>},
      {"PutXIFDateTimeFile", true, false, &EditFile<PutXIFDateTimeFile, DateOf>},
      {"DelDateTimeFile", true, false, &EditFilePlain<DelDateTimeFile>},
      {"PutXIFMemoFile", true, false, &EditFile<PutXIFMemoFile, TextOf>},
      {"PutXIFMemoFile0", true, false, &PutMemoFile0},
      {"GetXIFRotationFile", false, false, &RecordFile<uint16_t, GetXIFRotationFile>},
      {"PutXIFRotationFile", true, false, &EditFile<PutXIFRotationFile, RotationOf>},
      {"GetXIFRelFile", false, true, &RecordFile<char[13], GetXIFRelFile>},
      {"PutXIFRelFile", true, false, &EditFile<PutXIFRelFile, RelatedNameOf>},
      {"GetXIFGpsFile", false, false, &RecordFile<GpsDesc, GetXIFGpsFile>},
      {"GetXIFMakerNoteFile", false, false, &MakerNoteFile<GetXIFMakerNoteFile>},
      {"GetXIFCameraSerialNumFile", false, false, &RecordFile<uint8_t[16], GetXIFCameraSerialNumFile>},
      {"GetXIFClipImageFile", false, false, &ClipImageFile<GetXIFClipImageFile>},
      {"PutXIFClipImageFile", true, false, &PutClipImageFile},
      {"GetXIFKMetaRootFile", false, false, &KMetaRootFile<GetXIFKMetaRootFile>},
      {"GetXIFKMetaRootFileEX", false, false, &KMetaRootFile<GetXIFKMetaRootFileEX>},
      {"PutXIFKMetaRootFile", true, false, &PutKMetaRootFile<PutXIFKMetaRootFile>},
      {"PutXIFKMetaRootFileEX", true, false, &PutKMetaRootFile<PutXIFKMetaRootFileEX>},
      {"GetXIFKMetaRelationFile", false, false, &KMetaRelationFile<GetXIFKMetaRelationFile>},
      {"GetXIFKMetaRelationFileEX", false, false, &KMetaRelationFile<GetXIFKMetaRelationFileEX>},
      {"PutXIFKMetaRelationFile", true, false, &PutKMetaRelationFile},
      {"ReadXIFFileToDIB", false, true, &ReadDibFile, true},
      {"ReadThumbnailFileToDIB", false, false, &ThumbnailFile, true},
  };
  return table;
}

namespace {

// A file form of file_reads.h with the head-only loader, in the shape of
// its export.
template <class... Args>
struct HeadOnly {
  template <ResultCode (*Read)(Args..., FileReading)>
  static ResultCode Call(Args... args) {
    return Read(args..., FileReading::kHeadOnly);
  }
};

}  // namespace

const std::vector<FileExport>& HeadOnlyFileExports() {
  namespace r = file_reads;
  using Block = HeadOnly<const char*, MemBlock*, uint32_t*>;
  using Root = HeadOnly<const char*, uint16_t*, uint16_t*, uint16_t*, char*, uint16_t*, char*, uint8_t*>;
  using Relation = HeadOnly<const char*, uint16_t*, uint16_t*, MemBlock*, uint32_t*>;
  static const std::vector<FileExport> table = {
      {"GetXIFFileInfo", false, false,
       &RecordFile<FileInfo, HeadOnly<const char*, FileInfo*>::Call<r::GetXIFFileInfo>>},
      {"GetXIFFileInfoEx", false, false,
       &RecordFile<FileInfoEx, HeadOnly<const char*, FileInfoEx*>::Call<r::GetXIFFileInfoEx>>},
      {"GetXIFDateTimeFile", false, true,
       &RecordFile<DateTimeDesc, HeadOnly<const char*, DateTimeDesc*>::Call<r::GetXIFDateTimeFile>>},
      {"GetXIFMemoFile", false, false,
       &MemoFile<HeadOnly<const char*, uint16_t*, char*>::Call<r::GetXIFMemoFile>>},
      {"GetXIFRotationFile", false, false,
       &RecordFile<uint16_t, HeadOnly<const char*, uint16_t*>::Call<r::GetXIFRotationFile>>},
      {"GetXIFRelFile", false, true,
       &RecordFile<char[13], HeadOnly<const char*, char*>::Call<r::GetXIFRelFile>>},
      {"GetXIFGpsFile", false, false,
       &RecordFile<GpsDesc, HeadOnly<const char*, GpsDesc*>::Call<r::GetXIFGpsFile>>},
      {"GetXIFMakerNoteFile", false, false,
       &MakerNoteFile<HeadOnly<const char*, MemBlock*, uint32_t*, uint32_t*>::Call<r::GetXIFMakerNoteFile>>},
      {"GetXIFCameraSerialNumFile", false, false,
       &RecordFile<uint8_t[16], HeadOnly<const char*, uint8_t*>::Call<r::GetXIFCameraSerialNumFile>>},
      {"GetXIFClipImageFile", false, false, &ClipImageFile<Block::Call<r::GetXIFClipImageFile>>},
      {"GetXIFKMetaRootFile", false, false, &KMetaRootFile<Root::Call<r::GetXIFKMetaRootFile>>},
      {"GetXIFKMetaRootFileEX", false, false, &KMetaRootFile<Root::Call<r::GetXIFKMetaRootFileEX>>},
      {"GetXIFKMetaRelationFile", false, false,
       &KMetaRelationFile<Relation::Call<r::GetXIFKMetaRelationFile>>},
      {"GetXIFKMetaRelationFileEX", false, false,
       &KMetaRelationFile<Relation::Call<r::GetXIFKMetaRelationFileEX>>},
  };
  return table;
}

}  // namespace molva::test
