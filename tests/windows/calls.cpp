// calls.cpp - the table of calls: one program, built for Windows against
// MOLVA32.DLL (run under Wine) and for Linux against libmolva.so, that
// finds every export of the table at run time, runs the same calls on the
// same fixture files and writes one transcript line per call. The two
// transcripts, and the files the calls leave behind, must be identical.
//
//   molva_calls <library> <transcript> [--exports]
//
// The program runs in the work folder: a copy of the fixture folder that
// call_fixtures writes (each side gets its own copy, since rows edit files).
// It first lists every export of the table as "built" or "not built" (on
// Windows it also checks that the ordinal and the name give the same
// function); an export that is not built fails the run, since every row
// of the table is. With --exports it stops there.
//
// Adding a row: one line in kRows,
//
//   ROW(Export, "what the row shows", body),
//
// where body is the statements of the call: `fn` is the export, typed from
// its declaration in molva.h, and `t` the transcript. The body reports the
// result and every output through t (Result, U32, Text, Block; Block also
// frees the block), and makes input blocks with t.BlockOf(file). A row
// whose export the library does not define (yet) is written as "not built"
// on both sides. File names are relative to the work folder; a row that
// changes or creates a file uses a name of its own. Helpers below cover the
// shapes several rows share. The codec rows (below the table) are written
// apart.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "core/records.h"
#include "exports/export_table.h"
#include "host.h"
#include "image/codec/codec.h"
#include "image/dib.h"
#include "image/drivers.h"
#include "image/frame.h"
#include "molva.h"
#include "platform/platform.h"

namespace molva::calls {
namespace {

// Builds the transcript line in pieces: Begin writes the prefix and leaves the line open, Result,
// U32, Text, Record and Block each append a piece starting with a space, and End closes the line.
// The order of calls in a row body is therefore the order of the fields, and changing it changes
// the transcript on both sides. The stream is borrowed: main opens it, and closes it after the
// last row.
class Transcript {
 public:
  explicit Transcript(FILE* out) : out_(out) {}

  // Writes a whole line and ends it, unlike the piecewise methods. Used inside a row, as the
  // progress rows do for their events, it finishes the row's open line, so the End that follows
  // adds an empty line.
  void Line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(out_, format, args);
    va_end(args);
    std::fputc('\n', out_);
  }
  // Leaves the line open on purpose: if a row dies inside the library, its name is the last thing
  // given to the stream. Each Begin needs one End, or a Line that closes the row, as the "not
  // built" branch of RunRows does.
  void Begin(const char* export_name, const char* what) { std::fprintf(out_, "%s | %s:", export_name, what); }
  void End() { std::fputc('\n', out_); }

  // Prints the code as a plain number, with no text for its meaning. A row that makes two calls,
  // such as one that first reads a snapshot, shows two arrows in the order of the calls.
  void Result(ResultCode code) { std::fprintf(out_, " -> %u", static_cast<unsigned>(code)); }
  void U32(const char* name, uint32_t value) {
    std::fprintf(out_, " %s=%u", name, static_cast<unsigned>(value));
  }
  // A zero-terminated text of at most capacity bytes (capacity included),
  // in a buffer of buffer_size bytes that was filled with kGuard before the
  // call: bytes changed beyond the capacity are reported.
  void Text(const char* name, const char* text, size_t capacity, size_t buffer_size) {
    // An output that the call never touched still holds the guard in all its bytes, so it prints
    // as capacity guard characters followed by "(unterminated)": for a name of capacity 13 that is
    // thirteen # signs. This is how a refused call shows that it left the buffer alone.
    std::fprintf(out_, " %s=\"", name);
    size_t n = 0;
    // The capacity is tested before the byte is read, so the loop never looks beyond the capacity
    // for a terminator. "KIM00008.JPG" has 12 characters: n stops at 12 on the zero byte, which is
    // below 13, and the text counts as terminated.
    while (n < capacity && text[n] != '\0') {
      // Without the unsigned type, a byte such as 0x82 could be negative where char is signed; it
      // would then print as FFFFFF82 in the hexadecimal branch below instead of 82.
      auto c = static_cast<unsigned char>(text[n++]);
      if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
        std::fputc(c, out_);
      } else {
        // Quotes and backslashes go through here too, so the closing quote and the escapes stay
        // unambiguous: a quote in the text appears as \x22. The transcript keeps to printable
        // ASCII whatever character set a memo or comment uses.
        std::fprintf(out_, "\\x%02X", c);
      }
    }
    std::fputc('"', out_);
    if (n == capacity) std::fprintf(out_, "(unterminated)");
    // Looks only at the bytes from capacity onward. Changes between the terminator and the
    // capacity are allowed and not shown. One report is enough, so the loop stops at the first
    // changed byte; when capacity equals buffer_size, as for the ImageDesc comment, it does not
    // run at all.
    for (size_t i = capacity; i < buffer_size; ++i) {
      if (text[i] != kGuard) {
        std::fprintf(out_, "(wrote past %zu bytes)", capacity);
        break;
      }
    }
  }
  // An FNV-1a hash of a caller record, so that both sides compare it byte
  // for byte.
  void Record(const char* name, const void* record, size_t size) {
    // Padding bytes and fields the call did not write take part in the hash as well. Callers
    // therefore fill a record or buffer with a fixed byte before the call; otherwise leftover
    // stack contents would make the two transcripts differ.
    const auto* p = static_cast<const unsigned char*>(record);
    uint32_t hash = 2166136261u;
    // The hash starts from the 32-bit FNV offset basis and relies on unsigned arithmetic wrapping
    // modulo 2^32. BlockBytes repeats the same two constants, so equal bytes give equal hashes in
    // both places; a record of no bytes would print 811c9dc5.
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 16777619u;
    std::fprintf(out_, " %s=%08x", name, static_cast<unsigned>(hash));
  }
  // The block's stated size, its real size and an FNV-1a hash of the
  // stated bytes; the block is freed.
  void Block(const char* name, MemBlock block, uint32_t size) {
    // A zero handle has nothing to lock or free, yet the size is still printed, so a failed call
    // that leaves a size behind is visible. Callers often preset the handle to 7 instead of 0:
    // "none" then means that the call itself cleared the output.
    if (block == 0) {
      std::fprintf(out_, " %s=none size=%u", name, static_cast<unsigned>(size));
      return;
    }
    // The block is taken over from the caller, which must not free it again. The real size is
    // asked while the block still exists, the lock is undone only if it was obtained, and the
    // block is freed in both cases.
    const auto* p = static_cast<const unsigned char*>(host::Lock(block));
    BlockBytes(name, size, host::Size(block), p);
    if (p != nullptr) host::Unlock(block);
    host::Free(block);
  }
  // What Block shows of a block whose bytes (null when it cannot be
  // locked) are at p.
  void BlockBytes(const char* name, uint32_t size, uint32_t real, const unsigned char* p) {
    // Shows the stated size, then the real size, then the hash: a stated 10 in a block of 16 bytes
    // gives "10/16:" and the hash of the first 10 bytes. The two sizes are kept apart because an
    // allocator may round a block up while the library still reports the exact length.
    std::fprintf(out_, " %s=%u/%u", name, static_cast<unsigned>(size), static_cast<unsigned>(real));
    if (p != nullptr) {
      uint32_t hash = 2166136261u;
      // Bounded by both sizes, so a stated size larger than the block cannot lead the loop past
      // its end; only the real bytes are hashed then, and the two printed sizes tell of the
      // difference.
      for (uint32_t i = 0; i < size && i < real; ++i) hash = (hash ^ p[i]) * 16777619u;
      std::fprintf(out_, ":%08x", static_cast<unsigned>(hash));
    }
  }

  // A new caller block holding a fixture file (0 when it cannot be read,
  // which the transcript then shows).
  MemBlock BlockOf(const char* file, uint32_t* size) {
    *size = 0;
    // The caller owns the block returned, and either frees it or passes it to Block. Fixture names
    // given here use forward slashes, because they reach fopen directly and a backslash is no
    // separator on Linux. Names passed to the exports may use either, which some rows test
    // deliberately.
    std::vector<unsigned char> bytes;
    if (!Fixture(file, &bytes)) return 0;
    MemBlock block = host::Alloc(static_cast<uint32_t>(bytes.size()));
    void* p = host::Lock(block);
    // The size is set only after the bytes have been copied, so a block that cannot be locked
    // comes back with size 0, still owned by the caller. A zero result means that Fixture has
    // already put the missing name in the transcript or that the allocation gave no block.
    if (p == nullptr) return block;
    // An empty vector may return a null data pointer, and memcpy must not be given one even for a
    // length of zero.
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    host::Unlock(block);
    *size = static_cast<uint32_t>(bytes.size());
    return block;
  }
  // The bytes of a fixture file; false (shown in the transcript) when it
  // cannot be read.
  bool Fixture(const char* file, std::vector<unsigned char>* bytes) {
    // Binary mode matters on Windows, where text mode would change line ends and could stop at a
    // Ctrl-Z byte in the middle of a picture.
    FILE* f = std::fopen(file, "rb");
    if (f == nullptr) {
      std::fprintf(out_, " (fixture %s missing)", file);
      return false;
    }
    // The file is read in pieces of up to 4096 bytes, and each piece is appended to the vector.
    // The caller has to pass an empty vector, since nothing clears it here.
    unsigned char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
  }

  // The fill byte for output buffers, shared by the helpers that set a buffer up and by Text,
  // which checks it afterwards. It must not be zero, or an untouched buffer would look like an
  // empty, terminated text.
  static constexpr char kGuard = '#';

 private:
  FILE* out_;
};

// --- Helpers for the rows -------------------------------------------------

// CreateMemFromFile(name): the result and the block.
void Load(Transcript& t, decltype(&::CreateMemFromFile) fn, const char* name) {
  // The parameter type is taken from the export's declaration in molva.h, here and in the other
  // helpers with a fixed signature. A row that pairs a helper with an export of another shape
  // fails to compile instead of calling through a wrong signature.
  MemBlock block = 0;
  uint32_t size = 0;
  t.Result(fn(&block, name, &size));
  t.Block("image", block, size);
}

// MemToFile of the first count bytes of a fixture's block to a file.
void Write(Transcript& t, decltype(&::MemToFile) fn, const char* fixture, uint32_t count, const char* name) {
  // UINT32_MAX stands for the whole block. Any other count goes through unchanged, even one that
  // does not fit: eight.bin has 8 bytes, and the row that passes 9 asks for one more than the
  // block holds. The export gets the handle by value, so the block is still this function's to
  // free.
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  t.Result(fn(block, count == UINT32_MAX ? size : count, name));
  if (block != 0) host::Free(block);
}

// CreateFileFromMem of a fixture's block over a file.
void Replace(Transcript& t, decltype(&::CreateFileFromMem) fn, const char* fixture, const char* name) {
  // The size passed is the fixture's own. The row that wants a size different from the block's
  // calls the export directly instead of using this helper. The file written stays in the work
  // folder, where the comparison of the two folders picks it up.
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  t.Result(fn(block, name, size));
  if (block != 0) host::Free(block);
}

// Names are at most 12 characters and a zero byte; the buffers are larger
// and guarded, so a longer write shows.
constexpr size_t kNameCapacity = 13;
// Leaves 32 - 13 = 19 guard bytes behind the capacity, which is where Text can notice a name that
// runs too long without the write leaving the buffer.
constexpr size_t kNameBuffer = 32;

// The name is reported even when the result is an error, so the transcript also pins down whether
// a refused call leaves the buffer alone, clears it or writes part of a name.
void FileName(Transcript& t, decltype(&::GetXIFFileName) fn, const char* folder) {
  char name[kNameBuffer];
  std::memset(name, Transcript::kGuard, sizeof name);
  t.Result(fn(folder, name));
  t.Text("name", name, kNameCapacity, sizeof name);
}

// As the rows use them, image kinds are 1 for a JPEG, 2 for a TIFF and 4 for a movie, sound kind 3
// is a sound, and 0 asks for no name of that sort. Both buffers are guarded and shown in every
// case, so the output for a kind of 0 is part of the comparison too.
void FileNameEx(Transcript& t, decltype(&::GetXIFFileNameEx) fn, uint16_t format, const char* folder,
                uint16_t image_kind, uint16_t sound_kind) {
  char image[kNameBuffer], sound[kNameBuffer];
  std::memset(image, Transcript::kGuard, sizeof image);
  std::memset(sound, Transcript::kGuard, sizeof sound);
  t.Result(fn(format, folder, image_kind, sound_kind, image, sound));
  t.Text("image", image, kNameCapacity, sizeof image);
  t.Text("sound", sound, kNameCapacity, sizeof sound);
}

// The format type is 32 bits wide here, while FileNameEx takes 16. One row uses this to pass
// 0x10007, whose low half is 7, and so shows whether the export looks at the whole value or just
// the lower half.
void DirName(Transcript& t, decltype(&::GetXIFDirNameEx) fn, const char* parent, uint32_t format,
             uint32_t kind) {
  char name[kNameBuffer];
  std::memset(name, Transcript::kGuard, sizeof name);
  t.Result(fn(parent, format, kind, name));
  t.Text("name", name, kNameCapacity, sizeof name);
}

// Identification: the result, the format type, the warnings and the kind.
void Detect(Transcript& t, decltype(&::CheckXIFFileEx) fn, const char* name) {
  // The outputs start at 99, so a value the export leaves unset shows as 99 and cannot be mistaken
  // for a zero it wrote. Most scalar outputs in these helpers follow the same pattern.
  uint16_t type = 99, kind = 99;
  uint32_t warnings = 99;
  t.Result(fn(name, &type, &warnings, &kind));
  t.U32("type", type);
  t.U32("warnings", warnings);
  t.U32("kind", kind);
}

// The memory form of Detect. The size is passed beside the handle because the block itself may be
// larger than the image in it. The fields are printed in the same order as for a file, so a file
// row and a memory row can be compared by eye.
void DetectMem(Transcript& t, decltype(&::CheckXIFMemEx) fn, const char* fixture) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  uint16_t type = 99, kind = 99;
  uint32_t warnings = 99;
  t.Result(fn(block, size, &type, &warnings, &kind));
  t.U32("type", type);
  t.U32("warnings", warnings);
  t.U32("kind", kind);
  if (block != 0) host::Free(block);
}

// The type is an input here, the format the caller claims the file has, and not an output as in
// Detect. It is therefore not printed; the row's description has to name it.
void Loadable(Transcript& t, decltype(&::CheckXIFLoadableFile) fn, const char* name, uint16_t type) {
  uint16_t kind = 99;
  uint32_t warnings = 99;
  t.Result(fn(name, type, &warnings, &kind));
  t.U32("warnings", warnings);
  t.U32("kind", kind);
}

void LoadableMem(Transcript& t, decltype(&::CheckXIFLoadableMem) fn, const char* fixture, uint16_t type) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  uint16_t kind = 99;
  uint32_t warnings = 99;
  t.Result(fn(block, size, type, &warnings, &kind));
  t.U32("warnings", warnings);
  t.U32("kind", kind);
  if (block != 0) host::Free(block);
}

// Takes a finished result because the file and memory exports differ in their arguments. The row
// must store the result in a variable before calling this: status and warnings are passed by
// value, and C++ does not fix the order in which arguments are evaluated, so a call written inline
// could have its outputs copied before it ran.
void Dcf98(Transcript& t, ResultCode result, uint16_t status, uint32_t warnings,
           const uint32_t* information) {
  t.Result(result);
  t.U32("status", status);
  t.U32("warnings", warnings);
  t.U32("width", information[0]);
  t.U32("height", information[1]);
  t.U32("sampling", information[2]);
}

// A query of a caller record from a file or from a fixture's block: the
// result and a hash of the record.
template <class Info, class Fn>
void InfoOfFile(Transcript& t, Fn fn, const char* name) {
  // The fill value makes every byte of the record known before the call, padding included. The
  // hash then depends only on what the export wrote and can be compared between the two builds.
  // Info is named by the row, as in InfoOfFile<WavInfo>, while Fn is deduced.
  Info info;
  std::memset(&info, 0x5A, sizeof info);
  t.Result(fn(name, &info));
  t.Record("info", &info, sizeof info);
}

// Serves exports that take the handle and the size by value. GetXIFGpsMem takes pointers to both,
// so its row repeats these steps by hand.
template <class Info, class Fn>
void InfoOfBlock(Transcript& t, Fn fn, const char* fixture) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  Info info;
  std::memset(&info, 0x5A, sizeof info);
  t.Result(fn(block, size, &info));
  t.Record("info", &info, sizeof info);
  if (block != 0) host::Free(block);
}

// A related-file name into a guarded buffer.
template <class Fn, class... Args>
void Related(Transcript& t, Fn fn, Args... args) {
  // The buffer always comes last, after whatever the export needs to find the picture. The same
  // helper thus covers GetXIFRelFile with a single name and GetXIFRelMem with pointers to a block
  // and its size; in the second case the row keeps and frees the block.
  char name[kNameBuffer];
  std::memset(name, Transcript::kGuard, sizeof name);
  t.Result(fn(args..., name));
  t.Text("name", name, kNameCapacity, sizeof name);
}

// An editing memory form on a fixture's block: the result and the block
// the call leaves (the new image on success, the old one otherwise).
template <class Fn, class... Args>
void EditBlock(Transcript& t, Fn fn, const char* fixture, Args... args) {
  // Handle and size go in by address, because an edit may replace the block with another one.
  // Block then shows and frees whichever handle is left, so the function must not free the
  // original itself. Extra arguments follow in the order of the export: uint16_t{8} for an
  // orientation, a length pointer and the bytes for a clip image.
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  t.Result(fn(&block, &size, args...));
  t.Block("image", block, size);
}

// A clip image or maker note handed out as a block, from a file or from a
// fixture's block.
void ClipOfFile(Transcript& t, decltype(&::GetXIFClipImageFile) fn, const char* name) {
  // Handle and length begin at 7, not 0. For the picture without a clip this tells an export that
  // clears its outputs, shown as "none size=0", from one that returns early without touching them.
  MemBlock out = 7;
  uint32_t length = 7;
  t.Result(fn(name, &out, &length));
  t.Block("clip", out, length);
}

// There are two blocks with separate lives here: the clip, which Block shows and frees, and the
// image, which is freed at the end. The image is passed by address, so the handle freed is the one
// the call left in the variable.
void ClipOfBlock(Transcript& t, decltype(&::GetXIFClipImageMem) fn, const char* fixture) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  MemBlock out = 7;
  uint32_t length = 7;
  t.Result(fn(&block, &size, &out, &length));
  t.Block("clip", out, length);
  if (block != 0) host::Free(block);
}

// The clip bytes the rows store.
const uint8_t kClip[] = "a clip image of the table of calls";

// The offset is printed before the block simply because Block ends the use of the handle; the
// value itself is a number and does not depend on the block being alive.
void NoteOfFile(Transcript& t, decltype(&::GetXIFMakerNoteFile) fn, const char* name) {
  MemBlock out = 7;
  uint32_t size = 7, offset = 7;
  t.Result(fn(name, &out, &size, &offset));
  t.U32("offset", offset);
  t.Block("note", out, size);
}

// n is the size of the image that goes in, size the length of the note that comes out. Mixing them
// up would still compile, as both are passed by address with the same type.
void NoteOfBlock(Transcript& t, decltype(&::GetXIFMakerNoteMem) fn, const char* fixture) {
  uint32_t n = 0;
  MemBlock block = t.BlockOf(fixture, &n);
  MemBlock out = 7;
  uint32_t size = 7, offset = 7;
  t.Result(fn(&block, &n, &out, &size, &offset));
  t.U32("offset", offset);
  t.Block("note", out, size);
  if (block != 0) host::Free(block);
}

// ModifyXIFMem on a fixture's block.
void Modify(Transcript& t, decltype(&::ModifyXIFMem) fn, uint32_t mode, const char* fixture) {
  // Unlike the editing forms, this export gets the image by value and hands the result out as a
  // second block, so both are released: the new one by Block, the fixture's here. The flag starts
  // at 9 and the other outputs at 7, to show which of them a refused mode such as 47 leaves alone.
  uint32_t n = 0;
  MemBlock block = t.BlockOf(fixture, &n);
  uint16_t flag = 9;
  MemBlock out = 7;
  uint32_t size = 7;
  t.Result(fn(mode, block, n, &flag, &out, &size));
  t.U32("flag", flag);
  t.Block("image", out, size);
  if (block != 0) host::Free(block);
}

// The result may be produced inside the argument list of this call, as the rows do: only a pointer
// to the 16 bytes is passed, and they are read in the body, after the export has returned.
void Serial(Transcript& t, ResultCode result, const uint8_t* serial) {
  t.Result(result);
  t.Record("serial", serial, 16);
}
// A date record: its six fields and the reserved byte.
void Date(Transcript& t, ResultCode result, const DateTimeDesc& d) {
  t.Result(result);
  t.U32("year", d.Year);
  t.U32("month", d.Month);
  t.U32("day", d.Day);
  t.U32("hour", d.Hour);
  t.U32("minute", d.Minute);
  t.U32("second", d.Second);
  t.U32("reserved", d.Reserved);
}

// Clears the whole record first, so the reserved byte and any padding are zero. The values are not
// checked, which is what lets a row hand February 30 to the export and record how it answers.
DateTimeDesc DateOf(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second) {
  DateTimeDesc d{};
  d.Year = year;
  d.Month = month;
  d.Day = day;
  d.Hour = hour;
  d.Minute = minute;
  d.Second = second;
  return d;
}

// A one-byte field that the call does not write prints as 90, the value of 0x5A, so a partly
// filled record can be told from one with real zeros. The fields are printed one by one instead of
// hashed, which makes a difference in a date readable in the transcript.
void DateOfFile(Transcript& t, decltype(&::GetXIFDateTimeFile) fn, const char* name) {
  DateTimeDesc d;
  std::memset(&d, 0x5A, sizeof d);
  ResultCode r = fn(name, &d);
  Date(t, r, d);
}

// The export takes the handle and the size by address although it only has to read a date. The
// handle freed at the end is the one left in the variable after the call.
void DateOfBlock(Transcript& t, decltype(&::GetXIFDateTimeMem) fn, const char* fixture) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  DateTimeDesc d;
  std::memset(&d, 0x5A, sizeof d);
  ResultCode r = fn(&block, &size, &d);
  Date(t, r, d);
  if (block != 0) host::Free(block);
}

// Memo texts are 257 bytes; the buffer is larger and guarded.
constexpr size_t kMemoCapacity = 257;
// Leaves 300 - 257 = 43 guard bytes after the longest memo, for the check in Text.
constexpr size_t kMemoBuffer = 300;

// The code is printed apart from the text because Text does not interpret it: it escapes bytes
// outside printable ASCII and stops at the first zero byte, whatever character set the code
// announces.
void MemoOfFile(Transcript& t, decltype(&::GetXIFMemoFile) fn, const char* name) {
  uint16_t code = 99;
  char text[kMemoBuffer];
  std::memset(text, Transcript::kGuard, sizeof text);
  t.Result(fn(name, &code, text));
  t.U32("code", code);
  t.Text("text", text, kMemoCapacity, sizeof text);
}

void MemoOfBlock(Transcript& t, decltype(&::GetXIFMemoMem) fn, const char* fixture) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  uint16_t code = 99;
  char text[kMemoBuffer];
  std::memset(text, Transcript::kGuard, sizeof text);
  t.Result(fn(&block, &size, &code, text));
  t.U32("code", code);
  t.Text("text", text, kMemoCapacity, sizeof text);
  if (block != 0) host::Free(block);
}

// An editing memory form on a fixture's block: the result and the block
// it leaves (replaced or not).
template <class Edit>
void EditBlock(Transcript& t, const char* fixture, Edit edit) {
  // This overload takes a callable in place of the extra arguments, for edits that need a record
  // by address or a cast. It is chosen when the fixture name comes second: a function pointer or a
  // lambda with captures does not convert to the const char* which the other overload expects
  // third. DelDateTimeMem passes fn itself, since its two parameters already have the right shape.
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  t.Result(edit(&block, &size));
  t.Block("image", block, size);
}

// A code 3 memo: 16-bit units in the machine's order, a zero unit.
const uint16_t kUnicodeMemo[] = {0x30E1, 0x30E2, 0x0041, 0};

// KMETA roots: the result, the count, the character set, both lengths and
// hashes of the whole guarded buffers (so that a write beyond the bytes
// reported shows too).
struct KMetaBuffers {
  // Each array has 16 bytes more than the size in its first term. An overrun into them changes the
  // hash instead of damaging the neighbouring member. With the four-byte entries that KMetaChunks
  // uses, the 80 bytes for relations hold 20 entries, which is why a row that writes a count of 21
  // is of interest.
  char names[2560 + 16];
  char text[2600 + 16];
  uint8_t relations[80 + 16];
  uint16_t count = 99, charset = 99, names_length = 99, text_length = 99;
  // The members with initializers start at 99 and the arrays are filled here, so a freshly made
  // object has no undefined bytes. That is needed because Report hashes the arrays in full, even
  // when the call failed and wrote nothing.
  KMetaBuffers() {
    std::memset(names, Transcript::kGuard, sizeof names);
    std::memset(text, Transcript::kGuard, sizeof text);
    std::memset(relations, Transcript::kGuard, sizeof relations);
  }
  // Reads the members in its body, after its result argument has been evaluated. The callers can
  // therefore write the export call inside the argument list of Report and still see what it
  // stored.
  void Report(Transcript& t, ResultCode result) {
    t.Result(result);
    t.U32("count", count);
    t.U32("charset", charset);
    t.U32("names", names_length);
    t.U32("text", text_length);
    t.Record("names", names, sizeof names);
    t.Record("text", text, sizeof text);
    t.Record("relations", relations, sizeof relations);
  }
};

// The function type is a template parameter so that the plain export and its EX form share the
// helper; both are called with the same eight arguments. Every output sits in one KMetaBuffers
// object, created anew for each row, so nothing carries over from the row before.
template <class Fn>
void KMetaRootFile(Transcript& t, Fn fn, const char* name) {
  KMetaBuffers b;
  b.Report(t, fn(name, &b.count, &b.charset, &b.names_length, b.names, &b.text_length, b.text, b.relations));
}

// Adds the block and its size in front of the outputs and is otherwise the same as the file form,
// including the fields reported. A file row and a memory row on the same KMETA data should
// therefore show the same numbers and hashes.
template <class Fn>
void KMetaRootMem(Transcript& t, Fn fn, const char* fixture) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  KMetaBuffers b;
  b.Report(t, fn(&block, &size, &b.count, &b.charset, &b.names_length, b.names, &b.text_length, b.text,
                 b.relations));
  if (block != 0) host::Free(block);
}

// Writing a root: count 2, S-JIS, the names "N1" and "N2", the text.
template <class Fn>
void PutKMetaRootFile(Transcript& t, Fn fn, const char* name, uint16_t count, const char* text) {
  // The names take 6 bytes, N 1 0 N 2 0, so names_length counts the zero byte after each name but
  // not the extra one the compiler adds to the literal. The text length leaves its terminator out:
  // "new text" counts 8. The names stay the same when a row passes a count of 1 or 21, which makes
  // the count disagree with the list on purpose.
  uint16_t charset = 4, names_length = 6, text_length = static_cast<uint16_t>(std::strlen(text));
  t.Result(fn(name, &count, &charset, &names_length, "N1\0N2\0", &text_length, text));
}

// The memory form of the same write. The block the call leaves is shown by its sizes and hash and
// then freed, so the change is visible in the transcript without a file being written.
template <class Fn>
void PutKMetaRootMem(Transcript& t, Fn fn, const char* fixture, uint16_t count, const char* text) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  uint16_t charset = 4, names_length = 6, text_length = static_cast<uint16_t>(std::strlen(text));
  t.Result(fn(&block, &size, &count, &charset, &names_length, "N1\0N2\0", &text_length, text));
  t.Block("image", block, size);
}

// The relation and chunk numbers are parameters by value, so passing their addresses gives the
// export variables of its own for each row. Both outputs start at 99, which separates a cleared
// handle from one left alone.
template <class Fn>
void KMetaChunkFile(Transcript& t, Fn fn, const char* name, uint16_t relation, uint16_t chunk) {
  MemBlock out = 99;
  uint32_t out_size = 99;
  t.Result(fn(name, &relation, &chunk, &out, &out_size));
  t.Block("chunk", out, out_size);
}

// Releases two blocks: the chunk handed out, through Block, and the fixture, whose handle is
// passed by address and freed from the variable after the call.
template <class Fn>
void KMetaChunkMem(Transcript& t, Fn fn, const char* fixture, uint16_t relation, uint16_t chunk) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  MemBlock out = 99;
  uint32_t out_size = 99;
  t.Result(fn(&block, &size, &relation, &chunk, &out, &out_size));
  t.Block("chunk", out, out_size);
  if (block != 0) host::Free(block);
}

// The list is the 5 bytes A 0 B C 0, two names that each end in a zero byte. Indexes count from 1,
// so length 5 with index 2 asks for "BC" and index 3 lies beyond the list. Length 4 leaves out the
// last zero byte, so the second name has no terminator within the stated length.
void KMetaName(Transcript& t, decltype(&::GetXIFKMetaStringInfo) fn, uint16_t length, uint16_t index) {
  char name[48];
  std::memset(name, Transcript::kGuard, sizeof name);
  uint16_t name_length = 99;
  t.Result(fn("A\0BC\0", &length, &index, name, &name_length));
  t.U32("length", name_length);
  // Hashes all 48 bytes and not only the name, so a write anywhere behind the terminator shows as
  // well; the length printed before it says how much the export claims to have written.
  t.Record("name", name, sizeof name);
}

void KMetaChunks(Transcript& t, decltype(&::GetXIFKMetaRelationInfo) fn, uint16_t length, uint16_t relation) {
  // Read as 16-bit little-endian numbers the entries are (1, 7) and (3, 9). The four values all
  // differ, so picking the wrong entry or the wrong half of one changes the output. Length 8
  // covers both entries; the rows ask for relation 2, for 3 just beyond the table, and for 0 just
  // below its first.
  const uint8_t table[8] = {1, 0, 7, 0, 3, 0, 9, 0};  // two entries, little-endian host order
  uint16_t chunks = 99;
  t.Result(fn(table, &length, &relation, &chunks));
  t.U32("chunks", chunks);
}

// The whole-file operations: blocks handed out, names written into guarded
// buffers.
void PaddedLoad(Transcript& t, decltype(&::CreateMemFromXIF0) fn, const char* name) {
  // Differs from Load in more than the export: here the name comes first and the two outputs
  // follow, and the handle starts at 7, so a missing file shows whether the outputs are cleared.
  MemBlock block = 7;
  uint32_t size = 7;
  t.Result(fn(name, &block, &size));
  t.Block("image", block, size);
}

// Either file name may be null, which asks for the picture or the sound by itself, and one row
// passes null for both. The folder is given separately, with or without a separator at its end,
// and joining it to the names is left to the export.
void Combine(Transcript& t, decltype(&::CreateMemFromXIF) fn, const char* folder, const char* image,
             const char* sound) {
  MemBlock block = 7;
  uint32_t size = 7;
  t.Result(fn(folder, image, sound, &block, &size));
  t.Block("combined", block, size);
}

// Two blocks come out, and each is shown and freed on its own; a part that the file does not
// contain can be reported as "none" without affecting the other. The combined input remains this
// function's and is freed last.
void Split(Transcript& t, decltype(&::ExtractKxWMemFromMem) fn, const char* fixture) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  MemBlock image = 7, sound = 7;
  uint32_t image_size = 7, sound_size = 7;
  t.Result(fn(block, size, &image, &image_size, &sound, &sound_size));
  t.Block("image", image, image_size);
  t.Block("sound", sound, sound_size);
  if (block != 0) host::Free(block);
}

// The export chooses the file names, so they are read back from guarded buffers. Several rows save
// into the same folder, and a later one runs with the files of the earlier ones already there.
// Adding, removing or moving such a row can therefore change the names that later rows show.
void SaveUnderNames(Transcript& t, decltype(&::ExtractXIFFromMem) fn, const char* fixture,
                    const char* folder) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  char image[kNameBuffer], sound[kNameBuffer];
  std::memset(image, Transcript::kGuard, sizeof image);
  std::memset(sound, Transcript::kGuard, sizeof sound);
  t.Result(fn(block, size, folder, image, sound));
  t.Text("image", image, kNameCapacity, sizeof image);
  t.Text("sound", sound, kNameCapacity, sizeof sound);
  if (block != 0) host::Free(block);
}

// The source folder is fixed, and a null picture or sound name asks for a copy of the other part
// alone. The copies stay in the target folder: the transcript proves the names and warnings, the
// comparison of the work folders the contents.
void CopyEx(Transcript& t, decltype(&::CopyXIFFileEx) fn, const char* image_name, const char* sound_name,
            const char* folder) {
  char image[kNameBuffer], sound[kNameBuffer];
  std::memset(image, Transcript::kGuard, sizeof image);
  std::memset(sound, Transcript::kGuard, sizeof sound);
  uint32_t warnings = 99;
  t.Result(fn("ops\\src", image_name, sound_name, folder, image, sound, &warnings));
  t.Text("image", image, kNameCapacity, sizeof image);
  t.Text("sound", sound, kNameCapacity, sizeof sound);
  t.U32("warnings", warnings);
}

// The picture is passed by value and the result comes back as a new block, so both have to be
// released. The constant 0 is the same third argument that the file form gets in its rows.
void MakeExif(Transcript& t, decltype(&::CreateXIFFromJPGMem) fn, const char* fixture) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  MemBlock out = 7;
  uint32_t out_size = 7;
  t.Result(fn(block, size, 0, &out, &out_size));
  t.Block("image", out, out_size);
  if (block != 0) host::Free(block);
}

// The DIB readers: the result, the format type, the ImageDesc's fields
// and hashes of the DIB and the snapshot (both freed).
void Picture(Transcript& t, ResultCode result, uint16_t type, ImageDesc& d) {
  // The type arrives by value, so the export must have returned before this is called; the rows
  // store its result in a variable first. Both blocks in the description are freed here, and d
  // must not be used for them afterwards.
  t.Result(result);
  t.U32("type", type);
  t.U32("code", d.CommentCode);
  // Capacity and buffer size are equal because the field lies inside the record and has no guard
  // bytes of its own. A comment that the call left at the fill byte prints as a run of Z, the
  // character 0x5A, and is marked unterminated.
  t.Text("comment", reinterpret_cast<const char*>(d.CommentText), sizeof d.CommentText, sizeof d.CommentText);
  t.U32("orientation", d.Orientation);
  t.U32("ld", d.LdDigit);
  t.U32("reserved", d.Reserved1 | (d.Reserved2 << 8));
  // The record has no size field for its blocks, so the block's own size stands in as the stated
  // one: both printed numbers agree and the whole block is hashed. The test for zero keeps
  // host::Size from being asked about a block that does not exist.
  t.Block("dib", d.Dib, d.Dib != 0 ? host::Size(d.Dib) : 0);
  t.Block("snapshot", d.Snapshot, d.Snapshot != 0 ? host::Size(d.Snapshot) : 0);
}

// The progress events a reader reports, as "event:value" in order.
std::string g_events;
// Appends one event with a comma, so event 19 with value 2 becomes "19:2,". The user value must
// come back as the 77 stored in the record; anything else is marked "?,", which shows a record
// passed on wrongly. The text is global because the callback gets just three numbers and no
// pointer to the transcript.
int32_t MOLVA_CALL RecordEvent(uint32_t event, uint32_t value, uint32_t user_value) {
  g_events += std::to_string(event) + ":" + std::to_string(value) + (user_value == 77 ? "," : "?,");
  return 0;
}

// Across and down are eighths of the full size, 8 for full size and 1 for an eighth, and may
// differ, as in the 1 x 2 row. Without progress the record pointer is null and the option byte is
// 0, so one flag controls both and they cannot contradict each other.
void ReadPicture(Transcript& t, decltype(&::ReadXIFMemToDIB) fn, const char* fixture, uint8_t across,
                 uint8_t down, bool progress = false) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  ImageDesc desc;
  std::memset(&desc, 0x5A, sizeof desc);
  uint16_t type = 99;
  const ReadOptions options{across, down, static_cast<uint8_t>(progress ? 1 : 0)};
  ProgressRecord record{};
  record.First.Callback = RecordEvent;
  record.UserValue = 77;
  // The text is shared by all rows; without this the events of an earlier row would appear in this
  // one. It has to be cleared before the export runs, since the callback appends during the call.
  g_events.clear();
  // Kept as a separate statement: type is handed to Picture by value, and inside one argument list
  // it could be copied while it still held 99.
  ResultCode result = fn(block, size, &desc, &type, &options, progress ? &record : nullptr);
  Picture(t, result, type, desc);
  if (progress) t.Line(" events=%s", g_events.c_str());
  if (block != 0) host::Free(block);
}

// The reserved bytes are hashed instead of printed. Their hash is the same in every row where the
// export leaves them at the fill value, so a row in which they were written stands out.
void Thumbnail(Transcript& t, ResultCode result, ThumbDesc& d) {
  t.Result(result);
  t.U32("orientation", d.Orientation);
  t.Record("rest", d.Reserved, sizeof d.Reserved);
  t.Block("dib", d.Dib, d.Dib != 0 ? host::Size(d.Dib) : 0);
}

// The record is filled before the call because its reserved bytes are hashed afterwards. The DIB
// in it is a separate block that Thumbnail frees; the camera file it came from is freed here.
void ThumbnailOfBlock(Transcript& t, decltype(&::ReadThumbnailMemToDIB) fn, const char* fixture) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  ThumbDesc desc;
  std::memset(&desc, 0x5A, sizeof desc);
  ResultCode result = fn(block, size, &desc);
  Thumbnail(t, result, desc);
  if (block != 0) host::Free(block);
}

// The bytes are a bare thumbnail without a file around it, so the format type tells the export how
// to read them: the rows pass 4:2:2 units as type 4, RGB as 8 and a JPEG stream as 7 or 256. The
// export is given no length, so the size read by BlockOf goes unused.
void ThumbnailOfBytes(Transcript& t, decltype(&::ChangeThumbnailDIBFromMem) fn, uint16_t type,
                      const char* fixture) {
  uint32_t size = 0;
  MemBlock block = t.BlockOf(fixture, &size);
  ThumbDesc desc;
  std::memset(&desc, 0x5A, sizeof desc);
  ResultCode result = fn(type, block, &desc);
  Thumbnail(t, result, desc);
  if (block != 0) host::Free(block);
}

// The writers: an ImageDesc of a DIB fixture (its block in d.Dib), the
// result, the options the writer wrote back, the progress events and the
// new file's hash.
ImageDesc DescOf(Transcript& t, const char* fixture, uint16_t orientation = 1) {
  // The caller owns the DIB in the description returned and has to free it after the writer has
  // run. Fields not set here are zero, so there is no comment and no snapshot unless the caller
  // adds one. A missing fixture gives a description whose Dib is 0, which the export then
  // receives.
  ImageDesc d{};
  uint32_t size = 0;
  d.Dib = t.BlockOf(fixture, &size);
  d.Orientation = orientation;
  d.LdDigit = 1;
  return d;
}

// Prints the options after the call, so a class or quality that the writer adjusted appears next
// to the result. They come by reference from the caller's own copy; the values a row asked for are
// known from its description and its braces.
void Written(Transcript& t, ResultCode result, const WriteOptions& o, MemBlock out, uint32_t size) {
  t.Result(result);
  t.U32("class", o.SizeClass);
  t.U32("quality", o.Quality);
  t.Block("file", out, size);
}

// The events recorded, each run of the same event written once with its
// count ("19:2*36,").
std::string Runs(const std::string& events) {
  // Example: "0:1,19:2,19:2," gives "0:1,19:2*2,". The first event sets last with a count of 1,
  // the second differs and flushes "0:1,", the third raises the count to 2, and the final flush
  // writes the open run. Only neighbours are joined, so the order of the events is preserved.
  std::string out, last;
  int count = 0;
  size_t start = 0;
  auto flush = [&] {
    // The count is zero only before the first event, while last is still empty; flushing then
    // would cut a comma off nothing. Afterwards last ends in the comma that RecordEvent wrote,
    // which is removed so that the count can go in front of it.
    if (count > 0)
      out += last.substr(0, last.size() - 1) + (count > 1 ? "*" + std::to_string(count) : "") + ",";
  };
  while (start < events.size()) {
    const size_t end = events.find(',', start);
    // The extra 1 takes the comma along with the event. As both the stored and the new event
    // include it, they can be compared directly.
    const std::string event = events.substr(start, end - start + 1);
    start = end == std::string::npos ? events.size() : end + 1;
    if (event == last) {
      ++count;
      continue;
    }
    flush();
    last = event;
    count = 1;
  }
  // The loop flushes a run only when a different event follows, so the last run of the text is
  // written here.
  flush();
  return out;
}

// Besides making the record this empties the shared event text. Call it after any other export
// that could report events and directly before the call to be observed.
ProgressRecord EventRecord() {
  ProgressRecord record{};
  record.First.Callback = RecordEvent;
  record.UserValue = 77;
  g_events.clear();
  return record;
}

// The options come by value because the writer changes them: the copy is passed to the export and
// then printed. In the braces of the rows the class is first and the quality third, and the fifth
// number is 1 in the rows that ask for progress. The record pointer follows ProgressMode, so the
// callback is given only when the options ask for it.
void WriteMem(Transcript& t, decltype(&::WriteXIFMemFromDIB) fn, const char* fixture, WriteOptions o) {
  ImageDesc d = DescOf(t, fixture);
  ProgressRecord record = EventRecord();
  MemBlock out = 7;
  uint32_t size = 7;
  const ResultCode r = fn(&out, &size, &d, &o, o.ProgressMode != 0 ? &record : nullptr);
  Written(t, r, o, out, size);
  if (o.ProgressMode != 0) t.Line(" events=%s", Runs(g_events).c_str());
  if (d.Dib != 0) host::Free(d.Dib);
}

// The extended form; with a snapshot from the reader of the library when
// snapshot_of names a camera file.
void WriteMemEx(Transcript& t, decltype(&::WriteXIFMemFromDIBEx) fn, uint32_t type, const char* fixture,
                WriteOptions o, const char* snapshot_of = nullptr, const char* comment = nullptr) {
  // Uses orientation 6 where the plain form keeps the default of 1, so the hash of the written
  // file also covers a turned picture's orientation being passed on.
  ImageDesc d = DescOf(t, fixture, 6);
  if (snapshot_of != nullptr) {
    // Takes the reader from the library under test and not from the one linked into this program,
    // because the snapshot has to be a block that the writer being tested can use and that
    // host::Free can release.
    auto read = reinterpret_cast<decltype(&::ReadXIFMemToDIB)>(host::ByName("ReadXIFMemToDIB"));
    uint32_t n = 0;
    MemBlock file = t.BlockOf(snapshot_of, &n);
    ImageDesc source{};
    uint16_t format = 0;
    // An eighth in both directions is the least decoding the reader offers in these rows. It is
    // enough here, since the DIB is thrown away at once and just the snapshot is kept.
    const ReadOptions eighth{1, 1, 0};
    // This result goes into the transcript before that of the writer, so a row with a snapshot has
    // two arrows. If the reader fails, the snapshot stays 0 from the cleared description and the
    // writer runs without one.
    t.Result(read(file, n, &source, &format, &eighth, nullptr));
    if (source.Dib != 0) host::Free(source.Dib);
    if (file != 0) host::Free(file);
    // Ownership moves to d here, and the snapshot is freed with it at the end of the function. It
    // is a block of its own, so it outlives both the DIB and the camera file that were just freed.
    d.Snapshot = source.Snapshot;
  }
  if (comment != nullptr) {
    d.CommentCode = 1;
    // One byte less than the field is copied. DescOf cleared the record, so the last byte remains
    // zero and even a comment that fills the field is terminated.
    std::strncpy(reinterpret_cast<char*>(d.CommentText), comment, sizeof d.CommentText - 1);
  }
  ProgressRecord record = EventRecord();
  MemBlock out = 7;
  uint32_t size = 7;
  const ResultCode r = fn(&out, &size, type, &d, &o, o.ProgressMode != 0 ? &record : nullptr);
  Written(t, r, o, out, size);
  if (o.ProgressMode != 0) t.Line(" events=%s", Runs(g_events).c_str());
  if (d.Dib != 0) host::Free(d.Dib);
  if (d.Snapshot != 0) host::Free(d.Snapshot);
}

// A conversion from the convert folder: the result, the warnings and,
// with progress, the callback's events (the file it writes is compared
// with the folders).
template <class Call>
void Convert(Transcript& t, bool progress, Call call) {
  // The record is prepared for silent rows too, which keeps events of an earlier row out of the
  // text. The callable receives the three trailing arguments shared by the conversion exports: the
  // warnings, the one-byte options and the record or null. The differing arguments in front stay
  // visible in the row.
  ProgressRecord record = EventRecord();
  const uint8_t options[1] = {static_cast<uint8_t>(progress ? 1 : 0)};
  uint32_t warnings = 99;
  t.Result(call(&warnings, options, progress ? &record : nullptr));
  t.U32("warnings", warnings);
  if (progress) t.Line(" events=%s", Runs(g_events).c_str());
}

// The frame changes: the result and the new DIB's hash.
template <class Fn, class... Args>
void Frame(Transcript& t, Fn fn, const char* fixture, Args... args) {
  // The output handle is the last argument of these exports, behind any frame code, so one
  // template fits both the plain form, fn(dib, &out), and the extended one, fn(dib, code, &out).
  // The source DIB is passed by value and freed here, whatever the result.
  uint32_t size = 0;
  MemBlock dib = t.BlockOf(fixture, &size);
  MemBlock out = 7;
  const ResultCode r = fn(dib, args..., &out);
  t.Result(r);
  t.Block("dib", out, out != 0 ? host::Size(out) : 0);
  if (dib != 0) host::Free(dib);
}

// --- The table ------------------------------------------------------------

struct Row {
  // The run member is a plain function pointer, so a row body must be a lambda without captures:
  // everything it needs comes in through the address and the transcript or is written in the row.
  // The untyped address is cast to the export's own type inside the body.
  const char* export_name;
  const char* what;
  void (*run)(void* export_address, Transcript& t);
};

// The body is variadic because it contains commas outside parentheses, in declarations and braces
// such as {9, 9, 9}; the preprocessor splits it at them and __VA_ARGS__ puts it together again.
// The name is used twice, as text for the lookup and in decltype for the type of fn, so the two
// cannot drift apart. The casts to void quiet warnings in bodies that use neither.
#define ROW(name, what, ...)                                       \
  Row {                                                            \
#name, what, [](void* export_address, Transcript& t) {           \
      auto fn = reinterpret_cast<decltype(&::name)>(export_address); \
      (void)fn;                                                      \
      (void)t;                                                       \
      __VA_ARGS__;                                                   \
    } \
  }

// The rows run from top to bottom in one work folder, and some depend on earlier ones: rot.jpg is
// turned to 6 and then read, date8.avi gets a date that is read, deleted and deleted again, and
// out\plain.jpg is converted twice. Keep such groups together and in order, and give a new row
// that writes a file a name no other row reads.
const Row kRows[] = {
    // The unsupported exports: any arguments, 84 (nothing is written through them).
    ROW(WriteAPP1Mem, "stub", t.Result(fn(1, 2, 3))),
    ROW(GetXIFDirPrefix, "stub", t.Result(fn(1, 2, 3))),
    ROW(ReadAPP1Mem, "stub", t.Result(fn(1, 2, 3, 4))),
    ROW(GetXIFFilePrefix, "stub", t.Result(fn(1, 2, 3, 4))),
    ROW(PutXIFFilePrefix, "stub", t.Result(fn(1, 2, 3, 4))),
    ROW(WriteXIFFileFromDIB0, "stub", t.Result(fn(1, 2, 3, 4))),
    ROW(GetMaxDCF98DirNumber, "stub", t.Result(fn(1, 2, 3, 4))),
    ROW(WriteHeadMem, "stub", t.Result(fn(1, 2, 3, 4, 5))),
    ROW(GetMaxDCF98FileNumber, "stub", t.Result(fn(1, 2, 3, 4, 5))),
    ROW(WriteXIFFileFromDIB1, "stub", t.Result(fn(1, 2, 3, 4, 5))),
    ROW(WriteXIFMemFromDIB0, "stub", t.Result(fn(1, 2, 3, 4, 5))),
    ROW(ReadHeadMem, "stub", t.Result(fn(1, 2, 3, 4, 5, 6))),
    ROW(PutXIFKMetaRelationMem, "stub", t.Result(fn(1, 2, 3, 4, 5, 6))),
    ROW(WriteXIFMemFromDIB1, "stub", t.Result(fn(1, 2, 3, 4, 5, 6))),

    // Loading whole files.
    ROW(CreateMemFromFile, "JPEG", Load(t, fn, "plain.jpg")),
    ROW(CreateMemFromFile, "JPEG in a subfolder, backslash", Load(t, fn, "sub\\plain.jpg")),
    ROW(CreateMemFromFile, "JPEG in a subfolder, slash", Load(t, fn, "sub/plain.jpg")),
    ROW(CreateMemFromFile, "name with a space", Load(t, fn, "with space.jpg")),
    ROW(CreateMemFromFile, "JPEG cut before its scan", Load(t, fn, "cut.jpg")),
    ROW(CreateMemFromFile, "TIFF", Load(t, fn, "le.tif")),
    ROW(CreateMemFromFile, "TIFF whose IFD runs past the end", Load(t, fn, "overlong.tif")),
    ROW(CreateMemFromFile, "QuickTime skeleton", Load(t, fn, "movie.mov")),
    ROW(CreateMemFromFile, "5 bytes", Load(t, fn, "short.bin")),
    ROW(CreateMemFromFile, "8 bytes", Load(t, fn, "eight.bin")),
    ROW(CreateMemFromFile, "missing file", Load(t, fn, "missing.jpg")),
    ROW(CreateMemFromFile, "a folder", Load(t, fn, "sub")),
    ROW(CreateMemFromFile, "null name", Load(t, fn, nullptr)),
    ROW(CreateMemFromFile, "null results", uint32_t n = 9; t.Result(fn(nullptr, "plain.jpg", &n));
        t.U32("size", n)),

    // Writing the first bytes of a block.
    ROW(MemToFile, "whole block", Write(t, fn, "plain.jpg", UINT32_MAX, "written.jpg")),
    ROW(MemToFile, "first 10 bytes", Write(t, fn, "plain.jpg", 10, "first10.bin")),
    ROW(MemToFile, "over an existing file", Write(t, fn, "eight.bin", UINT32_MAX, "overwritten.bin")),
    ROW(MemToFile, "more than the block", Write(t, fn, "eight.bin", 9, "toolong.bin")),
    ROW(MemToFile, "null name", Write(t, fn, "eight.bin", 8, nullptr)),
    ROW(MemToFile, "missing folder", Write(t, fn, "eight.bin", 8, "none\\x.bin")),
    ROW(MemToFile, "no block", t.Result(fn(0, 0, "noblock.bin"))),

    // Replacing a file through a temporary file.
    ROW(CreateFileFromMem, "over an existing file", Replace(t, fn, "le.tif", "edit.jpg")),
    ROW(CreateFileFromMem, "new file in a subfolder", Replace(t, fn, "plain.jpg", "sub\\fresh.jpg")),
    ROW(CreateFileFromMem, "size argument differs", uint32_t n = 0; MemBlock b = t.BlockOf("eight.bin", &n);
        t.Result(fn(b, "sized.bin", 3)); host::Free(b)),
    ROW(CreateFileFromMem, "name ends in a backslash", Replace(t, fn, "eight.bin", "sub\\")),
    ROW(CreateFileFromMem, "name ends in a colon", Replace(t, fn, "eight.bin", "x:")),
    ROW(CreateFileFromMem, "empty name", Replace(t, fn, "eight.bin", "")),
    ROW(CreateFileFromMem, "null name", Replace(t, fn, "eight.bin", nullptr)),
    ROW(CreateFileFromMem, "missing folder", Replace(t, fn, "eight.bin", "none\\x.jpg")),

    // DCF names: format type 3.
    ROW(GetXIFFileName, "empty folder", FileName(t, fn, "dcf\\empty")),
    ROW(GetXIFFileName, "KIM and KSO files", FileName(t, fn, "dcf\\kim")),
    ROW(GetXIFFileName, "trailing separator", FileName(t, fn, "dcf\\kim\\")),
    ROW(GetXIFFileName, "lower-case names", FileName(t, fn, "dcf\\lower")),
    ROW(GetXIFFileName, "names that fit the pattern only by an 8.3 alias", FileName(t, fn, "dcf\\alias")),
    ROW(GetXIFFileName, "number 65535 in use", FileName(t, fn, "dcf\\kimfull")),
    ROW(GetXIFFileName, "one character", FileName(t, fn, "d")),
    ROW(GetXIFFileName, "missing folder", FileName(t, fn, "dcf\\none")),
    ROW(GetXIFFileName, "a file, not a folder", FileName(t, fn, "plain.jpg")),
    ROW(GetXIFFileName, "null folder", FileName(t, fn, nullptr)),
    ROW(GetXIFFileName, "null output", t.Result(fn("dcf\\empty", nullptr))),

    // DCF names: the extended form.
    ROW(GetXIFFileNameEx, "3, image", FileNameEx(t, fn, 3, "dcf\\kim", 1, 0)),
    ROW(GetXIFFileNameEx, "4, image and sound", FileNameEx(t, fn, 4, "dcf\\kim", 1, 3)),
    ROW(GetXIFFileNameEx, "4, TIFF and sound", FileNameEx(t, fn, 4, "dcf\\empty", 2, 3)),
    ROW(GetXIFFileNameEx, "4, sound alone", FileNameEx(t, fn, 4, "dcf\\lower", 0, 3)),
    ROW(GetXIFFileNameEx, "4, number 65535 in use", FileNameEx(t, fn, 4, "dcf\\kimfull", 1, 0)),
    ROW(GetXIFFileNameEx, "5, image", FileNameEx(t, fn, 5, "dcf\\free", 1, 0)),
    ROW(GetXIFFileNameEx, "5, sound alone", FileNameEx(t, fn, 5, "dcf\\free", 0, 3)),
    ROW(GetXIFFileNameEx, "7, free characters", FileNameEx(t, fn, 7, "dcf\\free", 1, 3)),
    ROW(GetXIFFileNameEx, "7, 8.3 aliases", FileNameEx(t, fn, 7, "dcf\\alias", 1, 0)),
    ROW(GetXIFFileNameEx, "7, movie", FileNameEx(t, fn, 7, "dcf\\empty", 4, 0)),
    ROW(GetXIFFileNameEx, "7, movie and sound", FileNameEx(t, fn, 7, "dcf\\empty", 4, 3)),
    ROW(GetXIFFileNameEx, "8, sound alone", FileNameEx(t, fn, 8, "dcf\\empty", 0, 3)),
    ROW(GetXIFFileNameEx, "8, number 9999 in use", FileNameEx(t, fn, 8, "dcf\\full", 1, 0)),
    ROW(GetXIFFileNameEx, "8, unknown image kind", FileNameEx(t, fn, 8, "dcf\\empty", 9, 0)),
    ROW(GetXIFFileNameEx, "8, unknown sound kind", FileNameEx(t, fn, 8, "dcf\\empty", 1, 2)),
    ROW(GetXIFFileNameEx, "format type 6", FileNameEx(t, fn, 6, "dcf\\empty", 1, 0)),
    ROW(GetXIFFileNameEx, "format type 9", FileNameEx(t, fn, 9, "dcf\\empty", 1, 0)),
    ROW(GetXIFFileNameEx, "missing folder", FileNameEx(t, fn, 7, "dcf\\none", 1, 0)),
    ROW(GetXIFFileNameEx, "empty folder name", FileNameEx(t, fn, 7, "", 1, 0)),
    ROW(GetXIFFileNameEx, "null folder", FileNameEx(t, fn, 7, nullptr, 1, 0)),
    ROW(GetXIFFileNameEx, "both outputs null", t.Result(fn(7, "dcf\\empty", 1, 0, nullptr, nullptr))),

    // DCF folder names.
    ROW(GetXIFDirNameEx, "7, numbered folders", DirName(t, fn, "dcf\\dirs", 7, 1)),
    ROW(GetXIFDirNameEx, "7, index folders", DirName(t, fn, "dcf\\dirs", 7, 2)),
    ROW(GetXIFDirNameEx, "5, empty parent", DirName(t, fn, "dcf\\empty", 5, 1)),
    ROW(GetXIFDirNameEx, "8, empty parent, index", DirName(t, fn, "dcf\\empty", 8, 2)),
    ROW(GetXIFDirNameEx, "8, numbers used up", DirName(t, fn, "dcf\\dirsfull", 8, 1)),
    ROW(GetXIFDirNameEx, "8, index numbers used up", DirName(t, fn, "dcf\\dirsfull", 8, 2)),
    ROW(GetXIFDirNameEx, "format type 4", DirName(t, fn, "dcf\\dirs", 4, 1)),
    ROW(GetXIFDirNameEx, "unknown folder kind", DirName(t, fn, "dcf\\dirs", 7, 3)),
    ROW(GetXIFDirNameEx, "format type in the high half", DirName(t, fn, "dcf\\dirs", 0x10007, 1)),
    ROW(GetXIFDirNameEx, "missing parent", DirName(t, fn, "dcf\\none", 7, 1)),
    ROW(GetXIFDirNameEx, "null parent", DirName(t, fn, nullptr, 7, 1)),
    ROW(GetXIFDirNameEx, "null output", t.Result(fn("dcf\\dirs", 7, 1, nullptr))),

    // Identification and validation.
    ROW(CheckXIFFile, "format-3 JPEG", uint16_t w = 99; t.Result(fn("id\\format3.jpg", &w));
        t.U32("warnings", w)),
    ROW(CheckXIFFile, "missing file", uint16_t w = 99; t.Result(fn("id\\none.jpg", &w));
        t.U32("warnings", w)),
    ROW(CheckXIFMem, "another maker's JPEG", uint32_t n = 0; MemBlock b = t.BlockOf("id/other.jpg", &n);
        uint16_t w = 99; t.Result(fn(b, n, &w)); t.U32("warnings", w); host::Free(b)),
    ROW(CheckXIFFileEx, "DCF JPEG outside a DCF folder", Detect(t, fn, "id\\KEST0001.JPG")),
    ROW(CheckXIFFileEx, "DCF-looking folder below the root",
        Detect(t, fn, "id\\DCIM\\100ABCDE\\KEST0001.JPG")),
    ROW(CheckXIFFileEx, "RGB TIFF", Detect(t, fn, "id/rgb.tif")),
    ROW(CheckXIFFileEx, "WAVE", Detect(t, fn, "id\\sound.wav")),
    ROW(CheckXIFFileEx, "AVI", Detect(t, fn, "id\\movie.avi")),
    ROW(CheckXIFFileEx, "QuickTime", Detect(t, fn, "id\\movie.mov")),
    ROW(CheckXIFFileEx, "combined file", Detect(t, fn, "id\\both.kxw")),
    ROW(CheckXIFFileEx, "missing file", Detect(t, fn, "id\\none.jpg")),
    ROW(CheckXIFMemEx, "combined file", DetectMem(t, fn, "id/both.kxw")),
    ROW(CheckXIFMemEx, "QuickTime", DetectMem(t, fn, "id/movie.mov")),
    ROW(CheckXIFLoadableFile, "bad thumbnail as 256", Loadable(t, fn, "id\\thumb.jpg", 256)),
    ROW(CheckXIFLoadableFile, "WAVE as 9", Loadable(t, fn, "id\\sound.wav", 9)),
    ROW(CheckXIFLoadableFile, "type 0", Loadable(t, fn, "id\\sound.wav", 0)),
    ROW(CheckXIFLoadableMem, "WAVE as 9", LoadableMem(t, fn, "id/sound.wav", 9)),
    ROW(CheckXIFLoadableMem, "TIFF as 5", LoadableMem(t, fn, "id/rgb.tif", 5)),
    ROW(CheckDCF98File, "DCF JPEG outside a DCF folder", uint16_t s = 99; uint32_t w = 99;
        uint32_t i[3] = {9, 9, 9}; ResultCode r = fn("id\\KEST0001.JPG", &s, &w, i); Dcf98(t, r, s, w, i)),
    ROW(CheckDCF98Mem, "bad thumbnail", uint32_t n = 0; MemBlock b = t.BlockOf("id/thumb.jpg", &n);
        uint16_t s = 99; uint32_t w = 99; uint32_t i[3] = {9, 9, 9}; ResultCode r = fn(b, n, &s, &w, i);
        Dcf98(t, r, s, w, i); host::Free(b)),

    // File information.
    ROW(GetXIFFileInfo, "DCF JPEG", InfoOfFile<FileInfo>(t, fn, "id\\KEST0001.JPG")),
    ROW(GetXIFFileInfo, "QuickTime", InfoOfFile<FileInfo>(t, fn, "id\\movie.mov")),
    ROW(GetXIFFileInfo, "WAVE", InfoOfFile<FileInfo>(t, fn, "id\\sound.wav")),
    ROW(GetXIFMemInfo, "combined file", InfoOfBlock<FileInfo>(t, fn, "id/both.kxw")),
    ROW(GetXIFMemInfo, "RGB TIFF", InfoOfBlock<FileInfo>(t, fn, "id/rgb.tif")),
    ROW(GetXIFFileInfoEx, "DCF JPEG", InfoOfFile<FileInfoEx>(t, fn, "id\\KEST0001.JPG")),
    ROW(GetXIFMemInfoEx, "RGB TIFF", InfoOfBlock<FileInfoEx>(t, fn, "id/rgb.tif")),

    // WAVE and AVI information (files with their own dates: no file time).
    ROW(GetXIFWavFileInfo, "camera WAVE", InfoOfFile<WavInfo>(t, fn, "id\\sound.wav")),
    ROW(GetXIFWavMemInfo, "camera WAVE", InfoOfBlock<WavInfo>(t, fn, "id/sound.wav")),
    ROW(GetAVIFileInfo, "camera AVI", InfoOfFile<AviInfo>(t, fn, "id\\movie.avi")),
    ROW(GetAVIMemInfo, "camera AVI", InfoOfBlock<AviInfo>(t, fn, "id/movie.avi")),
    ROW(GetAVIMemInfo, "a WAVE block", InfoOfBlock<AviInfo>(t, fn, "id/sound.wav")),

    // Orientation.
    ROW(GetXIFRotationFile, "camera JPEG", uint16_t o = 99; t.Result(fn("items\\KIMG0001.JPG", &o));
        t.U32("o", o)),
    ROW(GetXIFRotationFile, "missing file", uint16_t o = 99; t.Result(fn("items\\none.jpg", &o));
        t.U32("o", o)),
    ROW(GetXIFRotationMem, "format-4 TIFF", uint32_t n = 0; MemBlock b = t.BlockOf("items/type4.tif", &n);
        uint16_t o = 99; t.Result(fn(&b, &n, &o)); t.U32("o", o); host::Free(b)),
    ROW(PutXIFRotationFile, "a copy of a camera JPEG", t.Result(fn("items\\rot.jpg", 6))),
    ROW(GetXIFRotationFile, "the copy after the edit", uint16_t o = 99; t.Result(fn("items\\rot.jpg", &o));
        t.U32("o", o)),
    ROW(PutXIFRotationFile, "orientation 9", t.Result(fn("items\\rot.jpg", 9))),
    ROW(PutXIFRotationMem, "format-4 TIFF", EditBlock(t, fn, "items/type4.tif", uint16_t{8})),
    ROW(PutXIFRotationMem, "WAVE", EditBlock(t, fn, "items/KIMG0001.WAV", uint16_t{8})),

    // Related files.
    ROW(GetXIFRelFile, "type 7 picture beside its sound", Related(t, fn, "items\\KIMG0001.JPG")),
    ROW(GetXIFRelFile, "type 7 sound alone", Related(t, fn, "items\\KSOU0002.WAV")),
    ROW(GetXIFRelFile, "type 4 picture", Related(t, fn, "items\\KIMG0004.JPG")),
    ROW(GetXIFRelMem, "camera JPEG", uint32_t n = 0; MemBlock b = t.BlockOf("items/KIMG0001.JPG", &n);
        Related(t, fn, &b, &n); host::Free(b)),
    ROW(PutXIFRelFile, "a copy of a format-4 JPEG", t.Result(fn("items\\rel.jpg", "KSOU0042.WAV"))),
    ROW(GetXIFRelFile, "the copy after the edit", Related(t, fn, "items\\rel.jpg")),
    ROW(PutXIFRelMem, "format-7 JPEG", EditBlock(t, fn, "items/KIMG0001.JPG", "KSOU0042.WAV")),

    // GPS.
    ROW(GetXIFGpsFile, "JPEG with GPS", InfoOfFile<GpsDesc>(t, fn, "items\\gps.jpg")),
    ROW(GetXIFGpsFile, "JPEG without GPS", InfoOfFile<GpsDesc>(t, fn, "items\\KIMG0001.JPG")),
    ROW(GetXIFGpsMem, "JPEG with GPS", uint32_t n = 0; MemBlock b = t.BlockOf("items/gps.jpg", &n); GpsDesc g;
        std::memset(&g, 0x5A, sizeof g); t.Result(fn(&b, &n, &g)); t.Record("gps", &g, sizeof g);
        host::Free(b)),

    // Clip images.
    ROW(GetXIFClipImageFile, "JPEG without a clip", ClipOfFile(t, fn, "items\\clip.jpg")),
    ROW(PutXIFClipImageFile, "a copy of a camera JPEG", uint32_t n = sizeof kClip;
        t.Result(fn("items\\clip.jpg", &n, kClip))),
    ROW(GetXIFClipImageFile, "the copy after the edit", ClipOfFile(t, fn, "items\\clip.jpg")),
    ROW(GetXIFClipImageMem, "the copy after the edit", ClipOfBlock(t, fn, "items/clip.jpg")),
    ROW(PutXIFClipImageFile, "QuickTime movie", uint32_t n = sizeof kClip;
        t.Result(fn("items\\movie.mov", &n, kClip))),
    ROW(GetXIFClipImageFile, "the movie after the edit", ClipOfFile(t, fn, "items\\movie.mov")),
    ROW(PutXIFClipImageMem, "format-4 TIFF", uint32_t n = sizeof kClip;
        EditBlock(t, fn, "items/type4.tif", &n, kClip)),

    // Maker note and serial number.
    ROW(GetXIFMakerNoteFile, "camera JPEG", NoteOfFile(t, fn, "items\\KIMG0001.JPG")),
    ROW(GetXIFMakerNoteFile, "format-4 TIFF", NoteOfFile(t, fn, "items\\type4.tif")),
    ROW(GetXIFMakerNoteMem, "camera JPEG", NoteOfBlock(t, fn, "items/KIMG0001.JPG")),
    ROW(GetXIFCameraSerialNumFile, "camera JPEG", uint8_t s[16]; Serial(t, fn("items\\KIMG0001.JPG", s), s)),
    ROW(GetXIFCameraSerialNumFile, "TIFF", uint8_t s[16]; Serial(t, fn("items\\type4.tif", s), s)),
    ROW(GetXIFCameraSerialNumMem, "camera JPEG", uint32_t n = 0;
        MemBlock b = t.BlockOf("items/KIMG0001.JPG", &n); uint8_t s[16]; Serial(t, fn(b, n, s), s);
        host::Free(b)),

    // Whole-file transformations.
    ROW(ChangeSegOrder, "APP1 behind the frame", uint32_t n = 0;
        MemBlock b = t.BlockOf("items/order.jpg", &n); t.Result(fn(&b, n)); t.Block("image", b, n)),
    ROW(ChangeSegOrder, "size 0: the whole block", uint32_t n = 0;
        MemBlock b = t.BlockOf("items/order.jpg", &n); t.Result(fn(&b, 0)); t.Block("image", b, n)),
    ROW(ChangeSegOrder, "no Huffman tables", uint32_t n = 0; MemBlock b = t.BlockOf("plain.jpg", &n);
        t.Result(fn(&b, n)); t.Block("image", b, n)),
    ROW(ModifyXIFMem, "format 4 to 3", Modify(t, fn, 48, "items/old.jpg")),
    ROW(ModifyXIFMem, "mode 47", Modify(t, fn, 47, "items/old.jpg")),
    // Dates: read, set on copies (the files left behind are compared), deleted.
    ROW(GetXIFDateTimeFile, "camera JPEG", DateOfFile(t, fn, "id\\KEST0001.JPG")),
    ROW(GetXIFDateTimeFile, "AVI: spaces in the time", DateOfFile(t, fn, "id\\movie.avi")),
    ROW(GetXIFDateTimeFile, "combined file", DateOfFile(t, fn, "id\\both.kxw")),
    ROW(GetXIFDateTimeFile, "QuickTime", DateOfFile(t, fn, "id\\movie.mov")),
    ROW(GetXIFDateTimeFile, "null record", t.Result(fn("id\\KEST0001.JPG", nullptr))),
    ROW(GetXIFDateTimeMem, "camera WAVE", DateOfBlock(t, fn, "id/sound.wav")),
    ROW(GetXIFDateTimeMem, "RGB TIFF: IFD0 DateTime", DateOfBlock(t, fn, "id/rgb.tif")),
    ROW(PutXIFDateTimeFile, "JPEG copy", DateTimeDesc d = DateOf(2010, 11, 12, 13, 14, 15);
        t.Result(fn("items\\date.jpg", &d))),
    ROW(PutXIFDateTimeFile, "February 30", DateTimeDesc d = DateOf(2004, 2, 30, 0, 0, 0);
        t.Result(fn("items\\date.jpg", &d))),
    ROW(PutXIFDateTimeFile, "format type 8 WAVE without INFO", DateTimeDesc d = DateOf(2003, 1, 5, 9, 5, 3);
        t.Result(fn("items\\date8.wav", &d))),
    ROW(PutXIFDateTimeFile, "format type 8 AVI without IDIT", DateTimeDesc d = DateOf(2003, 1, 5, 9, 5, 3);
        t.Result(fn("items\\date8.avi", &d))),
    ROW(GetXIFDateTimeFile, "the inserted IDIT", DateOfFile(t, fn, "items\\date8.avi")),
    ROW(DelDateTimeFile, "the inserted IDIT", t.Result(fn("items\\date8.avi"))),
    ROW(DelDateTimeFile, "again", t.Result(fn("items\\date8.avi"))),
    ROW(PutXIFDateTimeMem, "format type 4 TIFF block", DateTimeDesc d = DateOf(1997, 1, 1, 0, 0, 0);
        EditBlock(t, "items/date.tif", [&](MemBlock* b, uint32_t* n) { return fn(b, n, &d); })),
    ROW(PutXIFDateTimeMem, "RGB TIFF block", DateTimeDesc d = DateOf(1997, 1, 1, 0, 0, 0);
        EditBlock(t, "id/rgb.tif", [&](MemBlock* b, uint32_t* n) { return fn(b, n, &d); })),
    ROW(DelDateTimeMem, "format type 7 AVI block", EditBlock(t, "id/movie.avi", fn)),

    // Memos.
    ROW(GetXIFMemoFile, "camera JPEG", MemoOfFile(t, fn, "id\\KEST0001.JPG")),
    ROW(GetXIFMemoFile, "camera AVI", MemoOfFile(t, fn, "id\\movie.avi")),
    ROW(GetXIFMemoFile, "QuickTime", MemoOfFile(t, fn, "id\\movie.mov")),
    ROW(GetXIFMemoFile, "missing file", MemoOfFile(t, fn, "id\\none.jpg")),
    ROW(GetXIFMemoMem, "camera WAVE", MemoOfBlock(t, fn, "id/sound.wav")),
    ROW(GetXIFMemoMem, "RGB TIFF without a free-area memo", MemoOfBlock(t, fn, "id/rgb.tif")),
    ROW(PutXIFMemoFile0, "code 2 into a JPEG copy", t.Result(fn("items\\memo.jpg", 2, "new memo"))),
    ROW(GetXIFMemoFile, "the memo written", MemoOfFile(t, fn, "items\\memo.jpg")),
    ROW(PutXIFMemoFile, "WAVE copy", t.Result(fn("items\\memo.wav", "sound memo"))),
    ROW(PutXIFMemoFile, "null text", t.Result(fn("items\\memo.wav", nullptr))),
    ROW(PutXIFMemoMem0, "code 3 into a JPEG block",
        EditBlock(t, "id/KEST0001.JPG",
                  [&](MemBlock* b, uint32_t* n) {
                    // The parameter is a byte pointer for all memo codes, so the 16-bit units are
                    // passed by their address. No length goes with them: the array ends in a whole
                    // zero unit, since a single zero byte already occurs inside 0x0041.
                    return fn(b, n, 3, reinterpret_cast<const char*>(kUnicodeMemo));
                  })),
    ROW(PutXIFMemoMem0, "code 3 into a WAVE block",
        EditBlock(t, "id/sound.wav",
                  [&](MemBlock* b, uint32_t* n) {
                    // Sends the same units to another container, so the two rows differ in nothing
                    // but how a sound file and a picture deal with code 3.
                    return fn(b, n, 3, reinterpret_cast<const char*>(kUnicodeMemo));
                  })),
    ROW(PutXIFMemoMem, "AVI block",
        EditBlock(t, "id/movie.avi", [&](MemBlock* b, uint32_t* n) { return fn(b, n, "x"); })),

    // The maker's KMETA root and relations.
    ROW(GetXIFKMetaRootFile, "JPEG with continuation segments", KMetaRootFile(t, fn, "kmeta\\root.jpg")),
    ROW(GetXIFKMetaRootFile, "JPEG without KMETA", KMetaRootFile(t, fn, "kmeta\\none.jpg")),
    ROW(GetXIFKMetaRootFile, "QuickTime", KMetaRootFile(t, fn, "kmeta\\movie.mov")),
    ROW(GetXIFKMetaRootFile, "missing file", KMetaRootFile(t, fn, "kmeta\\none.tif")),
    ROW(GetXIFKMetaRootMem, "TIFF free area", KMetaRootMem(t, fn, "kmeta/free.tif")),
    ROW(GetXIFKMetaRootMem, "S-JIS long text, cut", KMetaRootMem(t, fn, "kmeta/long.jpg")),
    ROW(GetXIFKMetaRootFileEX, "QuickTime", KMetaRootFile(t, fn, "kmeta\\movie.mov")),
    ROW(GetXIFKMetaRootMemEX, "S-JIS long text, whole", KMetaRootMem(t, fn, "kmeta/long.jpg")),
    ROW(PutXIFKMetaRootFile, "JPEG", PutKMetaRootFile(t, fn, "kmeta\\edit.jpg", 2, "new text")),
    ROW(PutXIFKMetaRootFile, "count 21: file unchanged", PutKMetaRootFile(t, fn, "kmeta\\edit.jpg", 21, "x")),
    ROW(PutXIFKMetaRootFile, "TIFF", PutKMetaRootFile(t, fn, "kmeta\\edit.tif", 2, "tiff text")),
    ROW(PutXIFKMetaRootFile, "missing file", PutKMetaRootFile(t, fn, "kmeta\\none.tif", 2, "x")),
    ROW(PutXIFKMetaRootMem, "JPEG", PutKMetaRootMem(t, fn, "kmeta/root.jpg", 2, "memory")),
    ROW(PutXIFKMetaRootMem, "QuickTime", PutKMetaRootMem(t, fn, "kmeta/movie.mov", 2, "movie")),
    ROW(PutXIFKMetaRootFileEX, "JPEG", PutKMetaRootFile(t, fn, "kmeta\\editex.jpg", 2, "long text")),
    ROW(PutXIFKMetaRootFileEX, "QuickTime, loaded whole",
        PutKMetaRootFile(t, fn, "kmeta\\edit.mov", 2, "movie text")),
    ROW(PutXIFKMetaRootMemEX, "QuickTime", PutKMetaRootMem(t, fn, "kmeta/movie.mov", 1, "ex")),
    ROW(GetXIFKMetaRootFileEX, "QuickTime after the edit", KMetaRootFile(t, fn, "kmeta\\edit.mov")),
    ROW(GetXIFKMetaRelationFile, "relation 1, chunk 2", KMetaChunkFile(t, fn, "kmeta\\root.jpg", 1, 2)),
    ROW(GetXIFKMetaRelationFile, "after a root rewrite", KMetaChunkFile(t, fn, "kmeta\\edit.jpg", 1, 2)),
    ROW(GetXIFKMetaRelationFile, "relation without chunks", KMetaChunkFile(t, fn, "kmeta\\root.jpg", 2, 1)),
    ROW(GetXIFKMetaRelationMem, "relation 1, chunk 1", KMetaChunkMem(t, fn, "kmeta/root.jpg", 1, 1)),
    ROW(GetXIFKMetaRelationMem, "chunk 0", KMetaChunkMem(t, fn, "kmeta/root.jpg", 1, 0)),
    ROW(GetXIFKMetaRelationFileEX, "QuickTime", KMetaChunkFile(t, fn, "kmeta\\movie.mov", 1, 2)),
    ROW(GetXIFKMetaRelationMemEX, "TIFF free area", KMetaChunkMem(t, fn, "kmeta/free.tif", 1, 1)),
    ROW(PutXIFKMetaRelationFile, "existing file", uint16_t r = 1; uint16_t c = 1; MemBlock b = 0;
        uint32_t n = 0; t.Result(fn("kmeta\\root.jpg", &r, &c, &b, &n))),
    ROW(PutXIFKMetaRelationFile, "missing file", uint16_t r = 1; uint16_t c = 1; MemBlock b = 0;
        uint32_t n = 0; t.Result(fn("kmeta\\none.tif", &r, &c, &b, &n))),
    ROW(GetXIFKMetaStringInfo, "second name", KMetaName(t, fn, 5, 2)),
    ROW(GetXIFKMetaStringInfo, "beyond the list", KMetaName(t, fn, 5, 3)),
    ROW(GetXIFKMetaStringInfo, "list without its last zero byte", KMetaName(t, fn, 4, 2)),
    ROW(GetXIFKMetaRelationInfo, "second relation", KMetaChunks(t, fn, 8, 2)),
    ROW(GetXIFKMetaRelationInfo, "beyond the table", KMetaChunks(t, fn, 8, 3)),
    ROW(GetXIFKMetaRelationInfo, "relation 0", KMetaChunks(t, fn, 8, 0)),

    // Whole-file operations; the files they write stay for the comparison.
    ROW(CreateMemFromXIF0, "format-3 JPEG", PaddedLoad(t, fn, "ops\\src\\F3.JPG")),
    ROW(CreateMemFromXIF0, "WAVE", PaddedLoad(t, fn, "ops/src/S7.WAV")),
    ROW(CreateMemFromXIF0, "missing file", PaddedLoad(t, fn, "ops\\src\\none.jpg")),
    ROW(CopyXIFFile, "format-3 JPEG", uint16_t w = 99;
        t.Result(fn("ops\\src\\F3.JPG", "ops\\out\\copy3.jpg", &w)); t.U32("warnings", w)),
    ROW(CopyXIFFile, "format-7 JPEG", uint16_t w = 99;
        t.Result(fn("ops\\src\\P7.JPG", "ops\\out\\copy7.jpg", &w)); t.U32("warnings", w)),
    ROW(CopyXIFFile, "null target", uint16_t w = 99; t.Result(fn("ops\\src\\F3.JPG", nullptr, &w));
        t.U32("warnings", w)),
    ROW(ExtractXIFFromMem0, "format-3 block", uint32_t n = 0; MemBlock b = t.BlockOf("ops/src/F3.JPG", &n);
        t.Result(fn(b, n, "ops\\out\\extract3.jpg")); host::Free(b)),
    ROW(ExtractXIFFromMem0, "format-7 block", uint32_t n = 0; MemBlock b = t.BlockOf("ops/src/P7.JPG", &n);
        t.Result(fn(b, n, "ops\\out\\extract7.jpg")); host::Free(b)),
    ROW(ExtractXIFFromMem, "format-7 picture", SaveUnderNames(t, fn, "ops/src/P7.JPG", "ops\\numbered")),
    ROW(ExtractXIFFromMem, "format-7 combined file", SaveUnderNames(t, fn, "ops/src/both7.kxw", "ops\\save")),
    ROW(ExtractXIFFromMem, "format-4 combined file",
        SaveUnderNames(t, fn, "ops/src/both4.kxw", "ops\\save\\")),
    ROW(ExtractXIFFromMem, "format-4 sound", SaveUnderNames(t, fn, "ops/src/S4.WAV", "ops/numbered")),
    ROW(ExtractXIFFromMem, "header with a tilde replaced",
        SaveUnderNames(t, fn, "ops/src/tilde.kxw", "ops\\save")),
    ROW(ExtractXIFFromMem, "missing folder", SaveUnderNames(t, fn, "ops/src/P7.JPG", "ops\\none")),
    ROW(CreateMemFromXIF, "format-7 pair", Combine(t, fn, "ops\\src", "P7.JPG", "S7.WAV")),
    ROW(CreateMemFromXIF, "format-4 pair, folder with a separator",
        Combine(t, fn, "ops/src/", "P4.JPG", "S4.WAV")),
    ROW(CreateMemFromXIF, "picture alone", Combine(t, fn, "ops\\src", "P7.JPG", nullptr)),
    ROW(CreateMemFromXIF, "format-4 picture, format-7 sound", Combine(t, fn, "ops\\src", "P4.JPG", "S7.WAV")),
    ROW(CreateMemFromXIF, "neither", Combine(t, fn, "ops\\src", nullptr, nullptr)),
    ROW(ExtractKxWMemFromMem, "format-7 combined file", Split(t, fn, "ops/src/both7.kxw")),
    ROW(ExtractKxWMemFromMem, "format-4 combined file", Split(t, fn, "ops/src/both4.kxw")),
    ROW(ExtractKxWMemFromMem, "header with a tilde replaced", Split(t, fn, "ops/src/tilde.kxw")),
    ROW(ExtractKxWMemFromMem, "plain JPEG", Split(t, fn, "plain.jpg")),
    ROW(CopyXIFFileEx, "format-4 pair", CopyEx(t, fn, "P4.JPG", "S4.WAV", "ops\\copy")),
    ROW(CopyXIFFileEx, "format-7 sound", CopyEx(t, fn, nullptr, "S7.WAV", "ops\\copy")),
    ROW(CopyXIFFileEx, "format-3 picture", CopyEx(t, fn, "F3.JPG", nullptr, "ops\\copy")),
    ROW(CopyXIFFileEx, "format-7 picture alone", CopyEx(t, fn, "P7.JPG", nullptr, "ops\\copy")),
    ROW(CopyXIFFileEx, "format-7 picture with a sound", CopyEx(t, fn, "P7.JPG", "S7.WAV", "ops\\copy")),
    ROW(CreateXIFFromJPGMem, "plain JPEG", MakeExif(t, fn, "ops/src/plain.jpg")),
    ROW(CreateXIFFromJPGMem, "Exif JPEG", MakeExif(t, fn, "ops/src/F3.JPG")),
    ROW(CreateXIFFromJPGFile, "to a new file", t.Result(fn("ops\\src\\plain.jpg", "ops\\out\\made.jpg", 0))),
    ROW(CreateXIFFromJPGFile, "over its source", t.Result(fn("ops\\out\\plain.jpg", nullptr, 0))),
    ROW(CreateXIFFromJPGFile, "again: now an Exif file", t.Result(fn("ops\\out\\plain.jpg", nullptr, 0))),

    // Pictures and thumbnails to DIBs.
    ROW(ReadXIFMemToDIB, "JPEG, full size", ReadPicture(t, fn, "dib/pic.jpg", 8, 8)),
    ROW(ReadXIFMemToDIB, "JPEG, 1 x 2, with progress", ReadPicture(t, fn, "dib/pic.jpg", 1, 2, true)),
    ROW(ReadXIFMemToDIB, "JPEG of format 3, corrected", ReadPicture(t, fn, "dib/old.jpg", 2, 2)),
    ROW(ReadXIFMemToDIB, "JPEG without Exif", ReadPicture(t, fn, "dib/noexif.jpg", 8, 8)),
    ROW(ReadXIFMemToDIB, "TIFF YCbCr 1000 wide, a quarter", ReadPicture(t, fn, "dib/ycc.tif", 2, 2)),
    ROW(ReadXIFMemToDIB, "TIFF YCbCr, full size, with progress",
        ReadPicture(t, fn, "dib/ycc.tif", 8, 8, true)),
    ROW(ReadXIFMemToDIB, "TIFF RGB 1001 wide, an eighth", ReadPicture(t, fn, "dib/rgb.tif", 1, 1)),
    ROW(ReadXIFMemToDIB, "TIFF RGB planar, full size", ReadPicture(t, fn, "dib/planar.tif", 8, 8)),
    ROW(ReadXIFMemToDIB, "TIFF MMR, full size, with progress", ReadPicture(t, fn, "dib/mmr.tif", 8, 8, true)),
    ROW(ReadXIFMemToDIB, "TIFF MMR 1001 wide, an eighth", ReadPicture(t, fn, "dib/mmr.tif", 1, 1)),
    ROW(ReadXIFMemToDIB, "AVI frame behind two stray bytes", ReadPicture(t, fn, "dib/movie.avi", 8, 8)),
    ROW(ReadXIFMemToDIB, "combined file", ReadPicture(t, fn, "dib/both.kim", 2, 8)),
    ROW(ReadXIFMemToDIB, "WAVE", ReadPicture(t, fn, "id/sound.wav", 8, 8)),
    ROW(ReadXIFMemToDIB, "scale 4", ReadPicture(t, fn, "dib/pic.jpg", 4, 4)),
    ROW(ReadXIFFileToDIB, "JPEG", ImageDesc d; uint16_t type = 99; const ReadOptions o{2, 2, 0};
        ResultCode r = fn("dib\\pic.jpg", &d, &type, &o, nullptr); Picture(t, r, type, d)),
    ROW(ReadXIFFileToDIB, "missing file", ImageDesc d; uint16_t type = 99; const ReadOptions o{8, 8, 0};
        ResultCode r = fn("dib\\none.jpg", &d, &type, &o, nullptr); Picture(t, r, type, d)),
    ROW(ReadThumbnailMemToDIB, "JPEG thumbnail", ThumbnailOfBlock(t, fn, "dib/pic.jpg")),
    ROW(ReadThumbnailMemToDIB, "4:2:2 thumbnail", ThumbnailOfBlock(t, fn, "dib/units.jpg")),
    ROW(ReadThumbnailMemToDIB, "TIFF RGB thumbnail", ThumbnailOfBlock(t, fn, "id/rgb.tif")),
    ROW(ReadThumbnailMemToDIB, "AVI thumbnail", ThumbnailOfBlock(t, fn, "dib/movie.avi")),
    ROW(ReadThumbnailMemToDIB, "combined file", ThumbnailOfBlock(t, fn, "dib/both.kim")),
    ROW(ReadThumbnailMemToDIB, "JPEG without Exif", ThumbnailOfBlock(t, fn, "dib/noexif.jpg")),
    ROW(ReadThumbnailMemToDIB, "TIFF without thumbnail", ThumbnailOfBlock(t, fn, "dib/ycc.tif")),
    ROW(ReadThumbnailFileToDIB, "JPEG", ThumbDesc d; ResultCode r = fn("dib\\pic.jpg", &d);
        Thumbnail(t, r, d)),
    ROW(ReadThumbnailFileToDIB, "missing file", ThumbDesc d; ResultCode r = fn("dib\\none.jpg", &d);
        Thumbnail(t, r, d)),
    ROW(ChangeThumbnailDIBFromMem, "type 4, 4:2:2 units", ThumbnailOfBytes(t, fn, 4, "dib/units.bin")),
    ROW(ChangeThumbnailDIBFromMem, "type 8, RGB", ThumbnailOfBytes(t, fn, 8, "dib/rgb.bin")),
    ROW(ChangeThumbnailDIBFromMem, "type 7, a JPEG stream", ThumbnailOfBytes(t, fn, 7, "dib/thumb.jpg")),
    ROW(ChangeThumbnailDIBFromMem, "type 256, a JPEG stream", ThumbnailOfBytes(t, fn, 256, "dib/thumb.jpg")),
    ROW(ChangeThumbnailDIBFromMem, "type 3", ThumbnailOfBytes(t, fn, 3, "dib/thumb.jpg")),
    ROW(ChangeThumbnailDIBFromMem, "type 6", ThumbnailOfBytes(t, fn, 6, "dib/thumb.jpg")),

    // New camera files from DIBs (the local time fixed on both sides), and
    // the frame changes.
    ROW(WriteXIFMemFromDIB, "640 x 480, middle class, 3 passes, progress",
        WriteMem(t, fn, "write/vga.dib", {0, 0, 1000, 3, 1, 0})),
    ROW(WriteXIFMemFromDIB, "640 x 480, quality 30 given",
        WriteMem(t, fn, "write/vga.dib", {2, 0, 30, 1, 0, 0})),
    ROW(WriteXIFMemFromDIB, "640 x 480 as TIFF: 1280 x 960 only",
        WriteMem(t, fn, "write/vga.dib", {3, 0, 0, 0, 0, 0})),
    ROW(WriteXIFMemFromDIB, "64 x 48: not a size of format type 4",
        WriteMem(t, fn, "write/small.dib", {0, 0, 1000, 0, 0, 0})),
    ROW(WriteXIFMemFromDIB, "class 4", WriteMem(t, fn, "write/vga.dib", {4, 0, 1000, 0, 0, 0})),
    ROW(WriteXIFMemFromDIBEx, "7, 320 x 240, smallest class, 4 passes, progress",
        WriteMemEx(t, fn, 7, "write/qvga.dib", {1, 0, 1000, 4, 1, 0})),
    ROW(WriteXIFMemFromDIBEx, "5, an 8-bit DIB fitted for its thumbnail",
        WriteMemEx(t, fn, 5, "write/palette.dib", {2, 0, 2500, 0, 0, 0})),
    ROW(WriteXIFMemFromDIBEx, "8, written as 7",
        WriteMemEx(t, fn, 8, "write/small.dib", {0, 0, 3000, 0, 0, 0})),
    ROW(WriteXIFMemFromDIBEx, "256 TIFF with a comment, progress",
        WriteMemEx(t, fn, 256, "write/small.dib", {3, 0, 0, 0, 1, 0}, nullptr, "memo")),
    ROW(WriteXIFMemFromDIBEx, "256 with the records of a camera JPEG",
        WriteMemEx(t, fn, 256, "write/small.dib", {0, 0, 3000, 0, 0, 0}, "dib/pic.jpg")),
    ROW(WriteXIFMemFromDIBEx, "4 TIFF with the records of a camera JPEG: 1280 x 960 only",
        WriteMemEx(t, fn, 4, "write/small.dib", {3, 0, 0, 0, 0, 0}, "dib/pic.jpg")),
    ROW(WriteXIFMemFromDIBEx, "3", WriteMemEx(t, fn, 3, "write/small.dib", {0, 0, 3000, 0, 0, 0})),
    ROW(WriteXIFMemFromDIBEx, "7 as TIFF", WriteMemEx(t, fn, 7, "write/small.dib", {3, 0, 3000, 0, 0, 0})),
    ROW(WriteXIFMemFromDIBEx, "9", WriteMemEx(t, fn, 9, "write/small.dib", {0, 0, 3000, 0, 0, 0})),
    ROW(WriteXIFFileFromDIB, "a new file", ImageDesc d = DescOf(t, "write/vga.dib");
        WriteOptions o{1, 0, 2000, 0, 0, 0}; t.Result(fn("write\\new.jpg", &d, &o, nullptr));
        t.U32("class", o.SizeClass); host::Free(d.Dib)),
    ROW(WriteXIFFileFromDIBEx, "over a file with KMETA data, which it keeps",
        ImageDesc d = DescOf(t, "write/small.dib");
        WriteOptions o{0, 0, 2000, 0, 0, 0}; t.Result(fn("write\\kmeta.jpg", 7, &d, &o, nullptr));
        host::Free(d.Dib)),
    ROW(WriteXIFFileFromDIBEx, "a TIFF file", ImageDesc d = DescOf(t, "write/small.dib");
        WriteOptions o{3, 0, 0, 0, 0, 0}; t.Result(fn("write\\new.tif", 256, &d, &o, nullptr));
        host::Free(d.Dib)),
    ROW(ChangeXIFDIBFromQ7P, "768 x 576", Frame(t, fn, "write/q7p.dib")),
    ROW(ChangeXIFDIBFromQ7P, "640 x 480", Frame(t, fn, "write/vga.dib")),
    ROW(ChangeXIFDIBToQ7P, "320 x 240", Frame(t, fn, "write/qvga.dib")),
    ROW(ChangeXIFDIBToQ7P, "8 bits", Frame(t, fn, "write/palette.dib")),
    ROW(ChangeXIFDIBFromQ7PEx, "768 x 576 into code 5", Frame(t, fn, "write/q7p.dib", 5u)),
    ROW(ChangeXIFDIBFromQ7PEx, "code 8", Frame(t, fn, "write/q7p.dib", 8u)),

    // The conversions (the local time fixed on both sides).
    ROW(ConvertXIFFile, "format 3 to 4, progress",
        Convert(t, true,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  // The arguments are source, target and target format type, followed by the three
                  // that Convert supplies. A4.JPG stays in the work folder, so the transcript
                  // shows the result, warnings and events while the folder comparison checks the
                  // picture written.
                  return fn("convert\\F3.JPG", "convert\\A4.JPG", 4, w, o, p);
                })),
    ROW(ConvertXIFFile, "over an existing file",
        Convert(t, false,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  // OLD.JPG exists beforehand with just the three bytes "old", so what remains of
                  // it after the call shows whether the file was replaced as a whole.
                  return fn("convert\\F3.JPG", "convert\\OLD.JPG", 4, w, o, p);
                })),
    ROW(ConvertXIFFile, "a format-4 source",
        Convert(t, false,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  return fn("convert\\F4.JPG", "convert\\X.JPG", 4, w, o, p);
                })),
    ROW(ConvertXIFFile, "target 5",
        Convert(t, false,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  return fn("convert\\F3.JPG", "convert\\X.JPG", 5, w, o, p);
                })),
    ROW(ConvertXIFFile, "no options", uint32_t w = 99;
        t.Result(fn("convert\\F3.JPG", "convert\\X.JPG", 4, &w, nullptr, nullptr)); t.U32("warnings", w)),
    ROW(ConvertQX4ToQX5, "format 4 to 5 at 1792 x 1200",
        Convert(t, false,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  // The number after the target type selects the frame. By the descriptions of the
                  // rows, 6 is 1792 x 1200, 5 is 896 x 600 and 1 is 640 x 480; the last agrees
                  // with code 1 in the FitDibToFrame row below.
                  return fn("convert\\F4.JPG", "convert\\B5.JPG", 5, 6, w, o, p);
                })),
    ROW(ConvertQX4ToQX5, "frame 4",
        Convert(t, false,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  return fn("convert\\F4.JPG", "convert\\X.JPG", 5, 4, w, o, p);
                })),
    ROW(ConvertQX4ToQX5, "a format-3 source",
        Convert(t, false,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  return fn("convert\\F3.JPG", "convert\\X.JPG", 5, 1, w, o, p);
                })),
    ROW(ConvertQX4ToQX5, "a missing source",
        Convert(t, false,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  // Here the warnings are worth watching: they start at 99 in Convert, so the line
                  // shows whether the export sets them even though there is no source to read.
                  return fn("convert\\NONE.JPG", "convert\\X.JPG", 5, 1, w, o, p);
                })),
    ROW(ConvertXIFFileEx, "format 3 to 5 at 896 x 600 in two steps, progress",
        Convert(t, true,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  // Starts from a format-3 source, where the ConvertQX4ToQX5 row with the same
                  // target type starts from format 4. Progress is on, so the events of both steps
                  // end up in one sequence, in the order they were reported.
                  return fn("convert\\F3.JPG", "convert\\C5.JPG", 5, 5, w, o, p);
                })),
    ROW(ConvertXIFFileEx, "a format-4 TIFF to 5 at 640 x 480",
        Convert(t, false,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  return fn("convert\\T4.TIF", "convert\\D5.JPG", 5, 1, w, o, p);
                })),
    ROW(ConvertXIFFileEx, "target 4",
        Convert(t, false,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  return fn("convert\\F3.JPG", "convert\\E4.JPG", 4, 0, w, o, p);
                })),
    ROW(ConvertXIFFileEx, "target 5 at frame 2",
        Convert(t, false,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  return fn("convert\\F4.JPG", "convert\\X.JPG", 5, 2, w, o, p);
                })),
    ROW(ConvertXIFFileEx, "target 256",
        Convert(t, false,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  return fn("convert\\F4.JPG", "convert\\X.JPG", 256, 1, w, o, p);
                })),
    ROW(ConvertXIFFileEx, "target 7",
        Convert(t, false,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  return fn("convert\\F4.JPG", "convert\\X.JPG", 7, 1, w, o, p);
                })),
    ROW(ConvertXIFFileEx, "no target name",
        Convert(t, false,
                [&](uint32_t* w, const uint8_t* o, auto p) {
                  // Passes a null target with arguments that are otherwise ordinary, so the
                  // missing name is the one thing that sets this row apart.
                  return fn("convert\\F4.JPG", nullptr, 5, 1, w, o, p);
                })),
};

#undef ROW

// --- The codec rows ---------------------------------------------------------
//
// No export reads or writes pixels yet. These rows call the codec drivers,
// the DIB tools and the frame fitting of the library linked into this
// program (its static library: the same sources and the same libjpeg-turbo
// and libtiff sources as the library above, built by the same compiler), so
// that both sides put the same DIBs, JPEG streams and T.6 pages through
// them; every raster, DIB and stream they make is shown by its hash. Their
// blocks are those of the linked library. A row is
//
//   {"Entry", "what the row shows", [](Transcript& t) { body }},
//
// and is written as "codec Entry | what: ...".

struct CodecRow {
  // Has no export address, unlike Row, because these bodies call the linked functions directly.
  // The entry is only a label for the transcript and is not looked up anywhere, so a wrong name
  // here would not be noticed by the compiler.
  const char* entry;
  const char* what;
  void (*run)(Transcript& t);
};

// A block of the linked library holding a fixture file (0 when it cannot
// be read).
MemBlock LinkedBlockOf(Transcript& t, const char* file, uint32_t* size = nullptr) {
  // The counterpart of Transcript::BlockOf for the linked library. The two kinds of block are kept
  // apart: these go through OwnedBlock, LockedPixels and platform::MemSize, those of the loaded
  // library through the host functions. A missing file is noted by Fixture, and the row then goes
  // on with a zero handle.
  std::vector<unsigned char> bytes;
  if (!t.Fixture(file, &bytes)) return 0;
  OwnedBlock block;
  if (!block.Allocate(static_cast<uint32_t>(bytes.size()))) return 0;
  image::LockedPixels pixels(block.get());
  if (!pixels.ok()) return 0;
  if (!bytes.empty()) std::memcpy(pixels.data(), bytes.data(), bytes.size());
  if (size != nullptr) *size = static_cast<uint32_t>(bytes.size());
  // The lock is undone before the handle leaves, so the caller gets an unlocked block. Until
  // Release the block belongs to the local owner, which covers the early returns above.
  pixels.Unlock();
  return block.Release();
}

// A block of the linked library: its stated size (the whole block when
// size is UINT32_MAX), its real size and the hash of its stated bytes.
void Show(Transcript& t, const char* name, MemBlock block, uint32_t size = UINT32_MAX) {
  // A missing block prints as "name=0" without a hash, so a failed step can be told from an empty
  // result. Ownership does not change here: the caller keeps the block and may go on using it, as
  // Decode does with its raster.
  if (block == 0) {
    t.U32(name, 0);
    return;
  }
  const uint32_t real = platform::MemSize(block);
  image::LockedPixels pixels(block);
  t.BlockBytes(name, size == UINT32_MAX ? real : size, real, pixels.data());
}

// The result of a call, and the block it made, freed.
void Made(Transcript& t, ResultCode result, const char* name, MemBlock block, uint32_t size = UINT32_MAX) {
  // Takes ownership first, so the block is released when the function returns, after Show has read
  // it. A failed call may pass 0 for the block; the line then has the result and a zero.
  OwnedBlock owned(block);
  t.Result(result);
  Show(t, name, block, size);
}

// The width and height of a DIB's header.
void DibSize(MemBlock dib, uint32_t* width, uint32_t* height) {
  // Both outputs are set to zero before the header is looked at, so a block that cannot be locked
  // or is no DIB gives 0 x 0 and no leftover values.
  image::LockedPixels pixels(dib);
  image::DibHeader header;
  *width = *height = 0;
  if (pixels.ok() && image::ReadDibHeader(pixels.view(), &header)) {
    *width = static_cast<uint32_t>(header.width);
    *height = static_cast<uint32_t>(header.height);
  }
}

// A DIB through DibToEncodeRaster and EncodeRasterToJpeg.
void Encode(Transcript& t, const char* file, uint16_t quality) {
  // Two steps, each with its own result in the line: DIB to raster, then raster to JPEG. The
  // picture's size is read from the DIB first and passed along to the second step. If the first
  // step fails the row ends there, with one arrow and no stream.
  OwnedBlock dib(LinkedBlockOf(t, file)), raster;
  uint32_t width = 0, height = 0;
  DibSize(dib.get(), &width, &height);
  ResultCode r = image::DibToEncodeRaster(dib.get(), raster.Receive(), nullptr, nullptr);
  t.Result(r);
  if (r != XIF_OK) return;
  MemBlock jpeg = 0;
  uint32_t size = 0;
  r = image::EncodeRasterToJpeg(raster.get(), &jpeg, &size, image::codec::MakeEncodeParams(quality, 0),
                                nullptr, nullptr, width, height);
  Made(t, r, "jpeg", jpeg, size);
}

// A JPEG stream through JpegToYccRaster at the scales and YccRasterToDib.
void Decode(Transcript& t, const char* file, uint8_t across, uint8_t down) {
  // Scales are in eighths, so 2 turns 160 x 120 into 40 x 30. The line holds the result and raster
  // of the decoder and then the result and DIB of the conversion, which tells in which of the two
  // steps a difference begins.
  uint32_t size = 0;
  OwnedBlock jpeg(LinkedBlockOf(t, file, &size)), raster;
  const ReadOptions options{across, down, 0};
  ResultCode r = image::JpegToYccRaster(jpeg.get(), size, raster.Receive(), &options, nullptr);
  t.Result(r);
  // Shown before the result is tested, so the row for a damaged stream also records what raster,
  // if any, the decoder left behind.
  Show(t, "raster", raster.get());
  if (r != XIF_OK) return;
  MemBlock dib = 0;
  r = image::YccRasterToDib(raster.get(), &dib, nullptr, nullptr);
  Made(t, r, "dib", dib);
}

// A T.6 page of width x height through MmrToBilevelRaster.
void DecodeMmr(Transcript& t, const char* file, uint32_t width, uint32_t height, uint8_t scale) {
  // T.6 data carries no dimensions of its own, so the width and height come from the row and must
  // be those the fixture was made with: 264 x 80 for the drawn page and 40 x 12 for the white one.
  uint32_t size = 0;
  OwnedBlock strips(LinkedBlockOf(t, file, &size));
  IfdRecord ifd0{};
  ifd0.ImageWidth = width;
  ifd0.ImageLength = height;
  // The whole file is described as a single strip, whose byte count is the file size. The other
  // fields stay zero from the initialization, so the decoder works with nothing but the width, the
  // length and this count.
  ifd0.StripByteCounts[0] = size;
  const ReadOptions options{scale, scale, 0};
  MemBlock raster = 0;
  uint32_t raster_size = 0;
  const ResultCode r =
      image::MmrToBilevelRaster(strips.get(), size, &raster, &raster_size, &options, nullptr, ifd0);
  Made(t, r, "raster", raster, raster_size);
}

// TIFF RGB data of 7 x 5 pixels behind its 40-byte DIB header, chunky or
// in planes, through RgbRasterToDib.
void RgbToDib(Transcript& t, uint16_t planar) {
  // The data is 7 x 5 x 3 = 105 bytes behind the 40-byte header, without row padding. A row of the
  // resulting 24-bit DIB needs 24 bytes for its 21 bytes of pixels, so a width of 7 makes the
  // conversion add padding. Planar 1 means samples side by side, 2 means separate planes; the same
  // bytes serve for both.
  const uint32_t width = 7, height = 5;
  OwnedBlock raw;
  if (!raw.Allocate(image::kDibHeaderSize + width * height * 3)) return;
  {
    image::LockedPixels pixels(raw.get());
    image::DibHeader header;
    header.width = width;
    header.height = height;
    image::WriteDibHeader(pixels.bytes(), header);
    for (uint32_t i = 0; i < width * height * 3; ++i) {
      // The factor 37 is odd, so the pattern repeats only after 256 bytes and the 105 bytes used
      // are all different: 11, 48, 85 and so on. Any two bytes swapped or taken from the wrong
      // plane change the hash.
      pixels.data()[image::kDibHeaderSize + i] = static_cast<uint8_t>(i * 37 + 11);
    }
  }
  MemBlock dib = 0;
  uint32_t size = 0;
  const ResultCode r = image::RgbRasterToDib(raw.get(), planar, &dib, &size, nullptr, nullptr);
  Made(t, r, "dib", dib, size);
}

// A 160 x 120 stream decoded at full size and corrected as the 640 x 480
// camera's picture decoded at 2/8.
void Correct(Transcript& t) {
  // The full-size fixture has the same size as the camera's picture at two eighths, 640 x 2/8 =
  // 160 and 480 x 2/8 = 120. The small stream can therefore stand in for the large one, and the
  // decoding and the description of the correction use different scales on purpose.
  uint32_t size = 0;
  OwnedBlock jpeg(LinkedBlockOf(t, "codec/photo.jpg", &size)), raster;
  const ReadOptions options{8, 8, 0};
  ResultCode r = image::JpegToYccRaster(jpeg.get(), size, raster.Receive(), &options, nullptr);
  t.Result(r);
  if (r != XIF_OK) return;
  const image::codec::CorrectDesc desc = image::codec::MakeCorrectDesc(2, 2);
  uint32_t status = 99;
  {
    image::LockedPixels pixels(raster.get());
    // The pixels begin behind the DIB header, and the same pointer and description are passed as
    // source and target, so the correction runs in place. The size given at the end leaves the
    // header out as well; the two have to be changed together.
    uint8_t* rows = pixels.data() + image::kDibHeaderSize;
    status = image::codec::RasterCorrect(rows, &desc, rows, &desc, 0, 0, desc.width, desc.height, 1,
                                         pixels.size() - image::kDibHeaderSize);
  }
  t.U32("status", status);
  // Runs after the inner scope has closed, because Show takes a lock of its own on the raster. The
  // hash covers the header too, so damage to it would show along with changed pixels.
  Show(t, "raster", raster.get());
}

// A DIB tool or the frame fitting on a DIB fixture: its status or result
// and the DIB it made.
template <class Tool>
void OnDib(Transcript& t, const char* file, Tool tool) {
  // The tool gets the source handle and the address for the new one. Codec functions return a
  // status and FitDibToFrame a result code; both are printed with the same arrow, so the numbers
  // have to be read according to the entry's name.
  OwnedBlock dib(LinkedBlockOf(t, file));
  MemBlock out = 0;
  const uint32_t status = tool(dib.get(), &out);
  Made(t, status, "dib", out);
}

// DibToFile into a file of the work folder (compared with the folders).
void ToFile(Transcript& t, const char* file, const char* target, uint16_t quality) {
  // Nothing but the status appears in the transcript, since the output is a file and not a block.
  // The target must be a name that no fixture and no other row uses, or the folder comparison
  // would see just the last writer's bytes.
  OwnedBlock dib(LinkedBlockOf(t, file));
  const image::codec::FileWriteParams write = image::codec::MakeFileWriteParams(false);
  const image::codec::EncodeParams params = image::codec::MakeEncodeParams(quality, 1);
  t.U32("status", image::codec::DibToFile(target, dib.get(), 7, 8, &write, &params));
}

// The sizes are chosen for their edges: 61 and 333 are odd, so the last pair of pixels is half
// full, 43 is 5 x 8 + 3, so the last row of blocks is partial, and 1 x 1 is the smallest picture.
// The quality values run from 50 to 8067 over the same picture, so differences among those rows
// come from the quality alone.
const CodecRow kCodecRows[] = {
    {"DibToEncodeRaster", "61 x 43",
     [](Transcript& t) {
       // Stops at the raster that Encode passes on without showing. When the JPEG rows for this
       // DIB differ between the two sides, this row tells whether the raster already did.
       OwnedBlock dib(LinkedBlockOf(t, "codec/natural.dib")), raster;
       t.Result(image::DibToEncodeRaster(dib.get(), raster.Receive(), nullptr, nullptr));
       Show(t, "raster", raster.get());
     }},
    {"EncodeRasterToJpeg", "61 x 43 at 50", [](Transcript& t) { Encode(t, "codec/natural.dib", 50); }},
    {"EncodeRasterToJpeg", "61 x 43 at 1500", [](Transcript& t) { Encode(t, "codec/natural.dib", 1500); }},
    {"EncodeRasterToJpeg", "61 x 43 at 4000", [](Transcript& t) { Encode(t, "codec/natural.dib", 4000); }},
    {"EncodeRasterToJpeg", "61 x 43 at 8067", [](Transcript& t) { Encode(t, "codec/natural.dib", 8067); }},
    {"EncodeRasterToJpeg", "333 x 21 at 3000", [](Transcript& t) { Encode(t, "codec/wide.dib", 3000); }},
    {"EncodeRasterToJpeg", "1 x 1 at 3000", [](Transcript& t) { Encode(t, "codec/one.dib", 3000); }},
    {"DibToFile", "24 bits", [](Transcript& t) { ToFile(t, "codec/natural.dib", "codec/file24.jpg", 2000); }},
    {"DibToFile", "8 bits with a palette",
     [](Transcript& t) { ToFile(t, "codec/palette8.dib", "codec/file8.jpg", 2000); }},
    {"JpegToYccRaster", "160 x 120 at 8/8", [](Transcript& t) { Decode(t, "codec/photo.jpg", 8, 8); }},
    {"JpegToYccRaster", "160 x 120 at 2/8", [](Transcript& t) { Decode(t, "codec/photo.jpg", 2, 2); }},
    {"JpegToYccRaster", "160 x 120 at 1/8", [](Transcript& t) { Decode(t, "codec/photo.jpg", 1, 1); }},
    {"JpegToYccRaster", "160 x 120 at 8/8 across, 1/8 down",
     [](Transcript& t) { Decode(t, "codec/photo.jpg", 8, 1); }},
    {"JpegToYccRaster", "160 x 120 at 2/8 across, 8/8 down",
     [](Transcript& t) { Decode(t, "codec/photo.jpg", 2, 8); }},
    {"JpegToYccRaster", "stream cut in half", [](Transcript& t) { Decode(t, "codec/photo-cut.jpg", 8, 8); }},
    {"JpegToYccRaster", "4:2:0 flat grey at 8/8",
     [](Transcript& t) { Decode(t, "codec/flat420.jpg", 8, 8); }},
    {"JpegToYccRaster", "4:2:0 flat grey at 1/8",
     [](Transcript& t) { Decode(t, "codec/flat420.jpg", 1, 1); }},
    {"RasterCorrect", "160 x 120 as 2/8 of the camera's picture", [](Transcript& t) { Correct(t); }},
    {"MmrToBilevelRaster", "drawn page at 8/8",
     [](Transcript& t) { DecodeMmr(t, "codec/page.t6", 264, 80, 8); }},
    {"MmrToBilevelRaster", "drawn page at 2/8",
     [](Transcript& t) { DecodeMmr(t, "codec/page.t6", 264, 80, 2); }},
    {"MmrToBilevelRaster", "drawn page at 1/8",
     [](Transcript& t) { DecodeMmr(t, "codec/page.t6", 264, 80, 1); }},
    {"MmrToBilevelRaster", "white page at 1/8",
     [](Transcript& t) { DecodeMmr(t, "codec/white.t6", 40, 12, 1); }},
    {"RgbRasterToDib", "chunky", [](Transcript& t) { RgbToDib(t, 1); }},
    {"RgbRasterToDib", "planes", [](Transcript& t) { RgbToDib(t, 2); }},
    {"DibScale", "61 x 43 by 5/6",
     [](Transcript& t) {
       // The four scale numbers are two fractions, numerator before denominator, first across and
       // then down: 5, 6, 5, 6 shrinks both directions to five sixths, which does not divide 61 or
       // 43 evenly.
       OnDib(t, "codec/natural.dib", [](MemBlock dib, MemBlock* out) {
         return image::codec::DibScale(0, dib, out, 5, 6, 5, 6, 0, 0);
       });
     }},
    {"DibScale", "61 x 43 by 3 across, 1/2 down",
     [](Transcript& t) {
       OnDib(t, "codec/natural.dib", [](MemBlock dib, MemBlock* out) {
         // The fractions are 3/1 across and 1/2 down, so one call enlarges in one direction and
         // reduces in the other. Swapped pairs would change the DIB's size and be noticed at once.
         return image::codec::DibScale(0, dib, out, 3, 1, 1, 2, 0, 0);
       });
     }},
    {"DibToFullColor", "8 bits with a palette",
     [](Transcript& t) {
       // A palette DIB has to be looked up color by color, while the 16-bit row below takes its
       // colors from bit masks; together the two cover different source layouts for one function.
       OnDib(t, "codec/palette8.dib",
             [](MemBlock dib, MemBlock* out) { return image::codec::DibToFullColor(0, dib, out, 0, 0); });
     }},
    {"DibToFullColor", "16 bits with bit fields",
     [](Transcript& t) {
       OnDib(t, "codec/bitfields16.dib",
             [](MemBlock dib, MemBlock* out) { return image::codec::DibToFullColor(0, dib, out, 0, 0); });
     }},
    {"FitDibToFrame", "61 x 43 into 160 x 120",
     [](Transcript& t) {
       // Frame code 8 stands for 160 x 120. The source of 61 x 43 is smaller than the frame and
       // has other proportions, so the row exercises both enlarging and fitting.
       OnDib(t, "codec/natural.dib",
             [](MemBlock dib, MemBlock* out) { return image::FitDibToFrame(dib, 8, out); });
     }},
    {"FitDibToFrame", "333 x 21 into 640 x 480",
     [](Transcript& t) {
       // Frame code 1 stands for 640 x 480. A source of 333 x 21 is far wider in proportion than
       // the frame, the opposite extreme to a picture that nearly fills it.
       OnDib(t, "codec/wide.dib",
             [](MemBlock dib, MemBlock* out) { return image::FitDibToFrame(dib, 1, out); });
     }},
};

// Uses the same Begin and End frame as RunRows, but without a lookup, so a codec row cannot end up
// as "not built". The prefix keeps these entries distinct from export names; the string has to
// live until Begin has written it.
void RunCodecRows(Transcript& t) {
  for (const CodecRow& row : kCodecRows) {
    std::string entry = std::string("codec ") + row.entry;
    t.Begin(entry.c_str(), row.what);
    row.run(t);
    t.End();
  }
}

struct Export {
  const char* name;
  int ordinal;
};

// Expanded from the shared export table, so an export added there is listed and checked here
// without further changes. The third column of the table, the count, is not needed and is dropped
// by the macro.
const Export kExports[] = {
#define MOLVA_CALLS_EXPORT(name, ordinal, count) {#name, ordinal},
    MOLVA_EXPORT_TABLE(MOLVA_CALLS_EXPORT)
#undef MOLVA_CALLS_EXPORT
};

// Lists every export of the table; false when one is not built (every row
// of the table is) or its ordinal and its name give different functions.
bool ListExports(Transcript& t) {
  // One failure does not end the loop: every export is listed, and a single run reports all that
  // are absent or inconsistent. The flag can only go from true to false and becomes the program's
  // exit code.
  bool consistent = true;
  for (const Export& e : kExports) {
    void* by_name = host::ByName(e.name);
    if (by_name == nullptr) {
      std::fprintf(stderr, "export %d %s is not built\n", e.ordinal, e.name);
      consistent = false;
    }
    // Skipped where the library format has no ordinals. The outcome changes the return value and
    // standard error but not the transcript, which keeps the transcripts of the two sides alike.
    // Where an export is absent by name but present by ordinal, both complaints are given.
    if (host::HasOrdinals()) {
      void* by_ordinal = host::ByOrdinal(e.ordinal);
      if (by_ordinal != by_name) {
        // The addresses go to standard error only; they differ from one system and run to the next
        // and would make the transcripts unequal.
        std::fprintf(stderr, "export %d %s: the ordinal gives %p, the name %p\n", e.ordinal, e.name,
                     by_ordinal, by_name);
        consistent = false;
      }
    }
    t.Line("export %d %s: %s", e.ordinal, e.name, by_name != nullptr ? "built" : "not built");
  }
  return consistent;
}

// An export that is absent costs just its own rows: each of them writes " not built" and the loop
// goes on, so the other rows are still recorded. The address is looked up anew for every row,
// which lets rows stand in any order with regard to their export.
void RunRows(Transcript& t) {
  for (const Row& row : kRows) {
    t.Begin(row.export_name, row.what);
    if (void* address = host::ByName(row.export_name)) {
      row.run(address, t);
      t.End();
    } else {
      t.Line(" not built");
    }
  }
}

}  // namespace
}  // namespace molva::calls

// Exit codes: 2 for wrong arguments, 1 when the library cannot be loaded, the transcript cannot be
// written or the export list is inconsistent, otherwise 0. The results of the rows do not affect
// the code; a difference in them shows only when the two transcripts and folders are compared.
int main(int argc, char** argv) {
  using namespace molva::calls;
  if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--exports") != 0)) {
    std::fprintf(stderr, "usage: molva_calls <library> <transcript> [--exports]\n");
    return 2;
  }
  std::string error;
  // The library is opened before the transcript is created, so a failed load leaves no empty
  // transcript that could pass for a finished run.
  if (!host::Open(argv[1], &error)) {
    std::fprintf(stderr, "molva_calls: cannot load %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  FILE* out = std::fopen(argv[2], "wb");  // binary: the same bytes on both sides
  if (out == nullptr) {
    std::fprintf(stderr, "molva_calls: cannot write %s\n", argv[2]);
    return 1;
  }
  // Holds the stream without owning it, so the fclose at the end must come after the last use of
  // t. The local time is fixed before any export runs; January 5, 09:05:03 also has one-digit
  // parts throughout, which makes missing leading zeros in a stamped date visible.
  Transcript t(out);
  // The writers stamp the local time into the files they make.
  if (!host::FixLocalTime(2003, 1, 5, 9, 5, 3)) t.Line("the local time could not be fixed");
  // The result is kept and not acted on at once: the rows run even after an inconsistency, so the
  // transcript is complete, and the failure is reported through the exit code.
  bool consistent = ListExports(t);
  // Exactly three arguments means a full run, as the check at the top admits a fourth only if it
  // is --exports. The export rows come before the codec rows, which write into the same work
  // folder.
  if (argc == 3) {
    RunRows(t);
    RunCodecRows(t);
  }
  std::fclose(out);
  return consistent ? 0 : 1;
}
