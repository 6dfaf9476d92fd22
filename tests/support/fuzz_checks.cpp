// fuzz_checks.cpp - the properties of the fuzz targets (see fuzz_checks.h).
#include "support/fuzz_checks.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/blocks.h"
#include "core/container.h"
#include "core/exif_values.h"
#include "core/ifd_reader.h"
#include "core/loader.h"
#include "core/records.h"
#include "core/scanner.h"
#include "maker/readers.h"
#include "media/wave.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/export_calls.h"
#include "support/maker_note_builder.h"
#include "support/media_builders.h"
#include "support/mmr_builder.h"
#include "support/parse_support.h"
#include "support/picture_builders.h"
#include "support/sample_files.h"
#include "support/test_support.h"
#include "write/exif_writer.h"
#include "write/splice.h"

namespace molva::test {
namespace {

// A fuzz input's head followed by the file. Sized once: appending the file
// to a vector of the head alone makes GCC 12 at -O2 and -O3 warn about the
// reallocation's copy of the head (a false -Warray-bounds).
std::vector<uint8_t> Prefixed(const std::vector<uint8_t>& head, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> input(head.size() + file.size());
  std::copy(head.begin(), head.end(), input.begin());
  std::copy(file.begin(), file.end(), input.begin() + static_cast<std::ptrdiff_t>(head.size()));
  return input;
}

// One choice byte and eight argument bytes, so the image of a read or edit input starts at byte 9.
constexpr size_t kHead = 1 + CallArgs::kFromBytes;

// The rows of the read and edit targets. The image conversions have a
// target of their own (CheckDibInput), whose fuzzer passes over pictures
// too large to decode in its time.
std::vector<const MemExport*> Rows(Form form) {
  // The pointers refer to entries of the MemExports() table and keep its order. Seeds and checks
  // both index this list, so a choice byte names the same export in both.
  std::vector<const MemExport*> rows;
  for (const MemExport& e : MemExports()) {
    if (e.form == form && !e.converts) rows.push_back(&e);
  }
  return rows;
}

// The checks return an empty string when the property holds and a text of this shape when it does
// not, so callers test empty() to go on.
std::string Fault(const char* name, const std::string& what) { return std::string(name) + ": " + what; }

// A block holding the image and, beyond the stated size, `slack` bytes
// that the export must never look at.
MemBlock BlockWithSlack(const std::vector<uint8_t>& image, size_t slack, uint8_t fill) {
  // The slack lies in the same block behind the image. The caller still states the image's own
  // size, so an export that trusts the block's size instead would read the fill.
  std::vector<uint8_t> bytes = image;
  bytes.insert(bytes.end(), slack, fill);
  return MakeBlock(bytes);
}

// Runs a read-only form and checks that it leaves handle, size and bytes alone, zeroes its outputs
// on failure, ignores the slack and frees what it allocates. The order of the tests matters little
// to the result, as just the first fault is reported.
std::string CheckRead(const MemExport& e, const std::vector<uint8_t>& image, const CallArgs& args) {
  const uint32_t live = platform::MemLiveBlocks();
  const uint32_t stated = static_cast<uint32_t>(image.size());
  std::string fault;
  CallOutcome first;
  // Once in a block of the stated size, once in a larger block whose bytes
  // beyond the stated size differ: the same outcome both times (an empty
  // block cannot be locked, an empty image in a larger block can).
  for (size_t slack : {size_t{0}, size_t{64}}) {
    if (slack != 0 && image.empty()) break;
    const MemBlock block = BlockWithSlack(image, slack, 0xFF);
    MemBlock handle = block;
    uint32_t size = stated;
    const CallOutcome o = e.call(&handle, &size, args);
    // The export works on copies of the handle and size, so a replacement shows as a difference
    // from block and stated.
    if (handle != block || size != stated) {
      fault = "a read-only form replaced the block or its size";
    } else if (BlockBytes(block, stated) != image) {
      fault = "a read-only form changed the block";
    } else if (!IsSuccessOrWarning(o.result) && !e.reports_on_failure && !o.OutputsZero()) {
      // Warnings are let through because they come with outputs, and rows marked
      // reports_on_failure fill some on purpose.
      fault = "non-zero outputs after result " + std::to_string(o.result);
    } else if (slack != 0 && !(o == first)) {
      // The comparison needs the first round's outcome, so it is skipped while slack is 0 and
      // first is still a default value.
      fault = "bytes beyond the stated size changed the outcome";
    }
    // Freed by the original handle and before the early return, so a reported fault does not leave
    // a block that would upset the next input's count.
    platform::MemFree(block);
    if (!fault.empty()) return Fault(e.name, fault);
    first = o;
  }
  if (platform::MemLiveBlocks() != live) return Fault(e.name, "memory blocks left behind");
  return "";
}

// Runs an edit once. A failure must leave the caller's block as it was; a success must free a
// replaced block, state a size that fits the new one and read back the value set.
std::string CheckEdit(const MemExport& e, const std::vector<uint8_t>& image, const CallArgs& args) {
  const uint32_t live = platform::MemLiveBlocks();
  const MemBlock block = MakeBlock(image);
  const uint32_t stated = static_cast<uint32_t>(image.size());
  MemBlock handle = block;
  uint32_t size = stated;
  const CallOutcome o = e.call(&handle, &size, args);
  std::string fault;
  // For an edit just XIF_OK counts as success. A warning goes down this branch too, so with one
  // the block must be unchanged.
  if (o.result != XIF_OK) {
    if (handle != block || size != stated) {
      fault = "a failed edit replaced the block or its size";
    } else if (BlockBytes(block, stated) != image) {
      fault = "a failed edit changed the block";
    } else if (!e.reports_on_failure && !o.OutputsZero()) {
      fault = "non-zero outputs after result " + std::to_string(o.result);
    }
    platform::MemFree(block);
  } else {
    // A size other than 0 for the old handle is taken to mean that it is still allocated. An edit
    // in place keeps the same handle and passes this test.
    if (handle != block && platform::MemSize(block) != 0) {
      fault = "the replaced block was not freed";
      platform::MemFree(block);
    } else if (platform::MemSize(handle) < size) {
      // Tested before read_back, which would otherwise be given a size larger than the block.
      fault = "the new stated size exceeds the new block";
    } else if (e.read_back != nullptr && !e.read_back(handle, size, args)) {
      fault = "the edited image does not read back the value set";
    }
    // The bytes are copied out first, since the handle, now owned by this function, is freed on
    // the next line.
    const std::vector<uint8_t> edited = BlockBytes(handle, size);
    platform::MemFree(handle);
    // The edited image goes through every reader as any input does.
    if (fault.empty()) {
      // CheckRead makes its own blocks from the copy, so its leak count is taken with the edit's
      // block already gone. The first reader at fault ends the loop.
      for (const MemExport* reader : Rows(Form::kRead)) {
        fault = CheckRead(*reader, edited, args);
        if (!fault.empty()) {
          fault = "the edited image: " + fault;
          break;
        }
      }
    }
  }
  if (!fault.empty()) return Fault(e.name, fault);
  // Counted last, when the original or replaced block has been freed on either branch; a
  // difference is then a block the export or a reader left.
  if (platform::MemLiveBlocks() != live) return Fault(e.name, "memory blocks left behind");
  return "";
}

// The memory forms of the queries that the tool reads with the head-only
// loader, and whether the query needs the clip image loaded too.
struct HeadQuery {
  // Must equal the name of a row in MemExports(): CheckHeadOnlyRead passes over a row without a
  // match and reports nothing.
  const char* name;
  bool with_clip;
};
// Just the clip image query asks the loader for the clip as well. A query added with the wrong
// flag would be compared over an image without the data it reads.
constexpr HeadQuery kHeadQueries[] = {
    {"GetXIFMemInfo", false},
    {"GetXIFMemInfoEx", false},
    {"GetXIFDateTimeMem", false},
    {"GetXIFMemoMem", false},
    {"GetXIFRotationMem", false},
    {"GetXIFRelMem", false},
    {"GetXIFGpsMem", false},
    {"GetXIFMakerNoteMem", false},
    {"GetXIFCameraSerialNumMem", false},
    {"GetXIFClipImageMem", true},
    {"GetXIFKMetaRootMem", false},
    {"GetXIFKMetaRootMemEX", false},
    {"GetXIFKMetaRelationMem", false},
    {"GetXIFKMetaRelationMemEX", false},
};

// Compares the characters, not the pointers, as the two tables hold separate literals. Null means
// that the export has no head-only counterpart here.
const HeadQuery* HeadQueryOf(const MemExport& e) {
  for (const HeadQuery& q : kHeadQueries) {
    if (std::strcmp(q.name, e.name) == 0) return &q;
  }
  return nullptr;
}

// What the whole-file loader answers for a file of these bytes (JPEG and
// TIFF are checked for truncation).
ResultCode WholeLoadResult(const std::vector<uint8_t>& file) {
  // A file shorter than 8 bytes is a read error before its container is looked at; a file of 7
  // bytes never reaches CheckTruncation.
  if (file.size() < 8) return XIF_ERR_READ;
  return CheckTruncation(ByteView(file.data(), file.size()));
}

// Loads the file with the head-only loader, then runs the same export over that image and over the
// whole file. Both loaders must accept or refuse alike, and the two outcomes and parsed records
// must be equal.
std::string CheckHead(const MemExport& e, const HeadQuery& query, const std::vector<uint8_t>& file,
                      const CallArgs& args) {
  const uint32_t live = platform::MemLiveBlocks();
  HeadLoadOptions options;
  options.with_clip = query.with_clip;
  options.readers = &kMakerReaders;
  // The read sizes are kept tiny, so that the image holds little the loader did not ask for and a
  // missing piece can show as a different outcome.
  options.first_read = 16;
  options.read_ahead = 0;
  options.tail = 2;
  const ByteView bytes(file.data(), file.size());
  // A QuickTime movie is loaded as its skeleton by the same code in both
  // loaders; a memory form takes a skeleton image too, which is no file.
  if (DetectContainer(bytes) == Container::kQuickTime) return "";
  MemoryFileBytes source(bytes);
  LoadedFile head;
  const ResultCode loaded = LoadHead(source, options, &head);
  const Container container = DetectContainer(bytes);
  std::string fault;
  if (loaded != XIF_OK) {
    // The AVI pieces follow the selective loader, which refuses what the
    // whole-file loader takes.
    const bool avi_refused = container == Container::kAvi && loaded == XIF_ERR_READ;
    // Tested before the results are compared, as a block handed out with a failure is a fault even
    // when both loaders agree on the result.
    if (head.block) {
      fault = "a failed head-only load handed out a block";
    } else if (!avi_refused && loaded != WholeLoadResult(file)) {
      fault = "the head-only loader answers " + std::to_string(loaded) + ", the whole-file loader " +
              std::to_string(WholeLoadResult(file));
    }
  } else if (WholeLoadResult(file) != XIF_OK) {
    fault = "the head-only loader loads what the whole-file loader refuses";
  } else {
    CallOutcome from_head;
    {
      // Tells the parser, for this call alone, whether the scan data is absent from the image. The
      // inner block ends the scope before the whole file is parsed, which must run without it.
      const ScanDataNotRead scope(!head.scan_data_read);
      MemBlock handle = head.block.get();
      uint32_t size = head.size;
      from_head = e.call(&handle, &size, args);
    }
    const MemBlock whole_block = MakeBlock(file);
    MemBlock handle = whole_block;
    uint32_t size = static_cast<uint32_t>(file.size());
    const CallOutcome from_whole = e.call(&handle, &size, args);
    // The block can go before the comparison, because a CallOutcome holds its bytes in vectors of
    // its own.
    platform::MemFree(whole_block);
    if (!(from_head == from_whole)) {
      fault = "over the head-only image the outcome differs (result " + std::to_string(from_head.result) +
              ", over the whole file " + std::to_string(from_whole.result) + ")";
    } else {
      LockedBlock locked(head.block.get());
      // Both parses get the same scan_data_read flag; otherwise the records could differ merely
      // because one side looked at the scan.
      if (ParsedRecords(locked.View(head.size), head.scan_data_read) !=
          ParsedRecords(bytes, head.scan_data_read)) {
        fault = "the parse of the head-only image keeps other records";
      }
    }
  }
  // The loaded image is counted among the live blocks, so it must be released before the count is
  // compared.
  head.block.Reset();
  if (fault.empty() && platform::MemLiveBlocks() != live) fault = "memory blocks left behind";
  return fault.empty() ? "" : Fault(e.name, "head-only: " + fault);
}

}  // namespace

// Parses the image, builds a new Exif head from the parsed records and joins it to the rest of the
// image. JPEG and TIFF are handled, other containers give XIF_ERR_FORMAT, and *out is set just on
// success.
ResultCode Rewrite(const std::vector<uint8_t>& image, std::vector<uint8_t>* out) {
  OwnedBlock source(MakeBlock(image));
  const uint32_t size = static_cast<uint32_t>(image.size());
  LockedBlock locked;
  ResultCode result = LockImage(source.get(), size, &locked);
  if (result != XIF_OK) return result;
  const ByteView view = locked.View(size);
  // All three start at zero, so the owners made at the end can take them even when a step failed
  // or the container has no use for one.
  MemBlock head = 0, extra = 0, rebuilt = 0;
  uint32_t head_size = 0, extra_size = 0, rebuilt_size = 0;
  switch (DetectContainer(view)) {
    case Container::kJpeg: {
      auto parse = std::make_unique<JpegParse>();
      ClearForJpegParse(parse->Scan, parse->Record);
      result = ScanJpeg(view, kMakerReaders, parse->Scan, parse->Record);
      TiffRecord& tiff = parse->Record.Tiff;
      if (result == XIF_OK) {
        // Has to run before ReleaseRecord, since it takes the thumbnail block that the record
        // holds.
        result = BuildExifBlock(&head, &head_size, kExifApp1Mode, parse->Scan.Tiff, tiff, tiff.ThumbnailBlock,
                                tiff.ThumbnailSize);
      }
      // Runs after a failed scan as well, since a scan may have stored blocks in the record before
      // it failed.
      ReleaseRecord(parse->Record);
      // The view ends here. ReplaceJpegHead takes the source by its handle, so the lock is given
      // up first.
      locked.Unlock();
      if (result == XIF_OK) {
        result = ReplaceJpegHead(source.get(), size, head, head_size, 0, &rebuilt, &rebuilt_size);
      }
      break;
    }
    case Container::kTiff: {
      auto parse = std::make_unique<TiffSnapshot>();
      ClearForTiffParse(parse->Scan, parse->Record);
      result = ReadTiffData(view, size, kMakerReaders, parse->Scan, parse->Record);
      TiffRecord& tiff = parse->Record;
      // The strips are copied out while the source is still locked. ReplaceTiffHead gets just this
      // block and the new head, not the source.
      if (result == XIF_OK) result = GatherTiffStrips(view, tiff, &extra, &extra_size);
      if (result == XIF_OK) {
        result = BuildExifBlock(&head, &head_size, kExifTiffHeadMode, parse->Scan, tiff, tiff.ThumbnailBlock,
                                tiff.ThumbnailSize);
      }
      ReleaseRecord(tiff);
      locked.Unlock();
      if (result == XIF_OK)
        result = ReplaceTiffHead(extra, extra_size, head, head_size, &rebuilt, &rebuilt_size);
      break;
    }
    default:
      // Nothing was parsed or built on this path, so the three handles stay zero.
      result = XIF_ERR_FORMAT;
      break;
  }
  // The owners free the intermediate and final blocks on success and failure alike; the result is
  // copied to *out while its owner still lives.
  OwnedBlock head_owned(head), extra_owned(extra), rebuilt_owned(rebuilt);
  if (result == XIF_OK) *out = BlockBytes(rebuilt, rebuilt_size);
  return result;
}

namespace {

// True when the image identifies as the setters require before they
// rewrite a file: 0, or the warning 41 (they refuse 42 and 44 with 37).
bool Identifies(const std::vector<uint8_t>& image) {
  OwnedBlock block(MakeBlock(image));
  uint16_t format_type = 0, file_kind = 0;
  uint32_t warnings = 0;
  const ResultCode r =
      CheckXIFMemEx(block.get(), static_cast<uint32_t>(image.size()), &format_type, &warnings, &file_kind);
  return r == XIF_OK || r == XIF_WARN_JPEG;
}

// An image that does not identify, or that the first rewrite refuses, is no fault. Once rewritten,
// it must go through Rewrite again; only that result is tested, not whether the two images are
// equal.
std::string CheckRewrite(const std::vector<uint8_t>& image) {
  const uint32_t live = platform::MemLiveBlocks();
  std::vector<uint8_t> once, twice;
  std::string fault;
  if (Identifies(image) && Rewrite(image, &once) == XIF_OK) {
    const ResultCode again = Rewrite(once, &twice);
    if (again != XIF_OK) {
      fault = "the rewritten image does not parse and rewrite again (result " + std::to_string(again) + ")";
    }
  }
  if (fault.empty() && platform::MemLiveBlocks() != live) fault = "memory blocks left behind";
  return fault.empty() ? "" : Fault("rewrite", fault);
}

// A file of the process for the WAVE file walk, removed at exit.
const std::string& WaveFileName() {
  // Each WAVE input overwrites this one file, so the check must not run on several threads at
  // once. The directory is declared before the name that is made from it.
  static TempDir dir;
  static const std::string name = dir.File("FUZZ0001.WAV");
  return name;
}

}  // namespace

std::string CheckMemCall(const MemExport& e, const std::vector<uint8_t>& image, const CallArgs& args) {
  return e.form == Form::kRead ? CheckRead(e, image, args) : CheckEdit(e, image, args);
}

// Runs a file form on a copy in a fresh directory. Unless an edit succeeds the file must keep its
// bytes, and in every case it must be the only file left there.
std::string CheckFileCall(const FileExport& e, const std::vector<uint8_t>& file, const CallArgs& args) {
  TempDir dir;
  const std::string name = dir.Write("KIMG0001.JPG", file);
  const uint32_t live = platform::MemLiveBlocks();
  const CallOutcome o = e.call(name.c_str(), args);
  std::string fault;
  // Existence is tested first, so a deleted file is reported as changed without being read.
  if (!e.edits || o.result != XIF_OK) {
    if (!FileExists(name) || ReadFile(name) != file) fault = "the file changed";
  }
  // The whole listing is compared, so a leftover temporary file shows after a successful edit too.
  if (fault.empty() && dir.List() != std::vector<std::string>{"KIMG0001.JPG"}) {
    fault = "files left beside the target";
  }
  if (fault.empty() && !IsSuccessOrWarning(o.result) && !e.reports_on_failure && !o.OutputsZero()) {
    fault = "non-zero outputs after result " + std::to_string(o.result);
  }
  if (fault.empty() && platform::MemLiveBlocks() != live) fault = "memory blocks left behind";
  return fault.empty() ? "" : Fault(e.name, fault);
}

// The eight argument bytes stay zero, so a seed starts from plain arguments unless the caller sets
// them, as the maker note seeds do.
std::vector<uint8_t> FuzzInput(uint8_t choice, const std::vector<uint8_t>& image) {
  std::vector<uint8_t> head(kHead, 0);
  head[0] = choice;
  return Prefixed(head, image);
}

// Exports without an entry in kHeadQueries give an empty string, the same as a check that passed.
std::string CheckHeadOnlyRead(const MemExport& e, const std::vector<uint8_t>& file, const CallArgs& args) {
  const HeadQuery* query = HeadQueryOf(e);
  return query == nullptr ? "" : CheckHead(e, *query, file, args);
}

namespace {

// The reader of the stored tags (what the tool shows of a file's own
// values) over the same image: it keeps no more bytes than its rooms.
std::string CheckStoredTags(const std::vector<uint8_t>& image) {
  std::vector<ExifValue> values;
  ReadExifValues(ByteView(image.data(), image.size()), &values);
  size_t held = 0;
  for (const ExifValue& v : values) {
    // The limit for one value is tested before its size is added; the limit for all values
    // together is tested after the loop.
    if (v.bytes.size() > kExifValueRoom) return "ReadExifValues: a value holds more than its room";
    held += v.bytes.size();
  }
  if (held > kExifValuesRoom) return "ReadExifValues: the values hold more than their room";
  return "";
}

}  // namespace

// The input is a choice byte, eight argument bytes and the image. The later checks run just when
// the earlier ones found nothing, so one fault is reported per input.
std::string CheckReadInput(const uint8_t* data, size_t size) {
  const std::vector<const MemExport*> rows = Rows(Form::kRead);
  // Shorter inputs have no complete head. The test for empty rows keeps the remainder below from
  // dividing by zero.
  if (size < kHead || rows.empty()) return "";
  // The remainder makes every byte a valid choice: with 20 rows, byte 45 would pick row 5.
  const MemExport& e = *rows[data[0] % rows.size()];
  const std::vector<uint8_t> image(data + kHead, data + size);
  // size - 1 counts the image too, but at most kFromBytes bytes are used, so the arguments never
  // reach into it.
  const CallArgs args = CallArgs::FromBytes(data + 1, size - 1);
  std::string fault = CheckRead(e, image, args);
  if (fault.empty()) fault = CheckHeadOnlyRead(e, image, args);
  if (fault.empty()) fault = CheckStoredTags(image);
  return fault;
}

// The order is the choice order of CheckEditInput: the edit rows, then the rewrite last. A name
// added elsewhere would shift the seeds to other checks.
std::vector<std::string> EditNames() {
  std::vector<std::string> names;
  for (const MemExport* e : Rows(Form::kEdit)) names.push_back(e->name);
  names.push_back("rewrite");
  return names;
}

std::string CheckEditInput(const uint8_t* data, size_t size) {
  if (size < kHead) return "";
  const std::vector<const MemExport*> rows = Rows(Form::kEdit);
  // One choice more than there are rows; the extra one, equal to rows.size(), stands for the
  // rewrite and must not be used as an index.
  const size_t choice = data[0] % (rows.size() + 1);
  const std::vector<uint8_t> image(data + kHead, data + size);
  if (choice == rows.size()) return CheckRewrite(image);
  return CheckEdit(*rows[choice], image, CallArgs::FromBytes(data + 1, size - 1));
}

// The first two bytes, low byte first, say how much of the file is loaded in advance: 0x58 0x1B
// asks for 7000. The value is raised to at least 20 and then cut to the file's size, so a file of
// 10 bytes has 10 loaded.
std::string CheckWaveFileInput(const uint8_t* data, size_t size) {
  if (size < 2) return "";
  const std::vector<uint8_t> file(data + 2, data + size);
  const uint32_t file_size = static_cast<uint32_t>(file.size());
  // The loader always loads the RIFF header and the first chunk header
  // when the file has them.
  const uint32_t preload =
      std::min<uint32_t>(file_size, std::max<uint32_t>(data[0] | (uint32_t{data[1]} << 8), 20));
  WriteFile(WaveFileName(), file);
  const uint32_t live = platform::MemLiveBlocks();

  // The selective image: a block of the file's size, its first bytes loaded.
  std::vector<uint8_t> image(file.size(), 0);
  std::copy(file.begin(), file.begin() + preload, image.begin());
  OwnedBlock block(MakeBlock(image));
  auto file_walk = std::make_unique<std::pair<WaveFlags, WaveRecord>>();
  auto memory_walk = std::make_unique<std::pair<WaveFlags, WaveRecord>>();
  // Both pairs are zeroed in full, padding included, because they are compared with memcmp; stray
  // padding bytes would look like differing records.
  std::memset(static_cast<void*>(file_walk.get()), 0, sizeof *file_walk);
  std::memset(static_cast<void*>(memory_walk.get()), 0, sizeof *memory_walk);
  uint32_t loaded = preload;
  ResultCode from_file;
  {
    LockedBlock locked(block.get());
    // An empty file gives a block that cannot be locked, which is expected; for any other file it
    // is a fault.
    if (!locked.ok()) return file.empty() ? "" : "the block cannot be locked";
    // loaded goes in as the preloaded size and comes back as the size the walk has loaded, which
    // the checks below rely on.
    from_file = WalkWaveFile(WaveFileName().c_str(), locked, &loaded, file_walk->first, file_walk->second);
  }
  const ResultCode in_memory =
      WalkWave(ByteView(file.data(), file.size()), memory_walk->first, memory_walk->second);
  // Copied out after the lock has ended, and the block is released here so that the count at the
  // end sees it gone.
  const std::vector<uint8_t> after = BlockBytes(block.get(), file_size);
  block.Reset();
  // Must come first: the next two checks use loaded as an offset into the copies, and a value
  // beyond the file would run past their ends.
  if (loaded < preload || loaded > file_size) return "WalkWaveFile: the loaded size lies outside the file";
  if (!std::equal(after.begin(), after.begin() + loaded, file.begin())) {
    return "WalkWaveFile: the loaded bytes differ from the file's";
  }
  if (!std::all_of(after.begin() + loaded, after.end(), [](uint8_t b) { return b == 0; })) {
    return "WalkWaveFile: bytes written beyond the loaded part";
  }
  // The records are compared just when both walks succeed; a different result alone is not
  // reported.
  if (from_file == XIF_OK && in_memory == XIF_OK &&
      std::memcmp(file_walk.get(), memory_walk.get(), sizeof *file_walk) != 0) {
    return "WalkWaveFile: the file walk and the memory walk give other records";
  }
  if (platform::MemLiveBlocks() != live) return "WalkWaveFile: memory blocks left behind";
  return "";
}

// Makes one seed for each pair of read export and sample file, plus a maker note for each export.
// The row index becomes the choice byte and selects that same row in CheckReadInput.
std::vector<Seed> ReadSeeds() {
  std::vector<Seed> seeds;
  const std::vector<const MemExport*> rows = Rows(Form::kRead);
  for (size_t e = 0; e < rows.size(); ++e) {
    for (const SampleFile& s : SampleFiles()) {
      seeds.push_back(
          {std::string(rows[e]->name) + "-" + s.name, FuzzInput(static_cast<uint8_t>(e), s.image)});
    }
    // A maker note as GetXIFDistortionInfo gets it, 0x2A0 bytes behind the
    // TIFF header (the offset argument).
    std::vector<uint8_t> note =
        FuzzInput(static_cast<uint8_t>(e),
                  TaggedBlock::MakerNote()
                      .Long(3, 1234)
                      .Nested(0x2001, TaggedBlock::CameraInfo().Rational(10, 1000, 3).Shorts(17, 3, 7))
                      .Build(0x2A0)
                      .data());
    // These are the second and third argument bytes. They hold 0x2A0 low byte first and must agree
    // with the offset given to Build, or the note's values would be looked for elsewhere.
    note[2] = 0xA0;
    note[3] = 0x02;
    seeds.push_back({std::string(rows[e]->name) + "-makernote", note});
  }
  return seeds;
}

std::vector<Seed> EditSeeds() {
  std::vector<Seed> seeds;
  const std::vector<std::string> names = EditNames();
  // The index runs over the rewrite as well, so the last group of seeds reaches CheckRewrite.
  for (size_t e = 0; e < names.size(); ++e) {
    for (const SampleFile& s : SampleFiles()) {
      seeds.push_back({names[e] + "-" + s.name, FuzzInput(static_cast<uint8_t>(e), s.image)});
    }
  }
  return seeds;
}

std::vector<Seed> WaveSeeds() {
  std::vector<Seed> seeds;
  // The camera's WAVE file, and one whose lists lie behind a JUNK chunk;
  // loaded whole, and loaded up to the first chunk header only.
  const Bytes camera = riff::CameraWave();
  const Bytes junk_first =
      riff::File("WAVE", Join({riff::WaveFmt(riff::kMuLaw8k), riff::Chunk("JUNK", Bytes().Zeros(300)),
                               riff::CameraInfoList(), riff::CameraExifList(true), riff::WaveData(16)}));
  for (const Bytes* file : {&camera, &junk_first}) {
    for (uint16_t preload : {uint16_t{7000}, uint16_t{20}}) {
      // The comparison prints as 1 for the camera's file and 0 for the other, as in wave-1-7000
      // and wave-0-20. The two head bytes are the preload, low byte first, as CheckWaveFileInput
      // reads them.
      seeds.push_back(
          {"wave-" + std::to_string(file == &camera) + "-" + std::to_string(preload),
           Prefixed({static_cast<uint8_t>(preload), static_cast<uint8_t>(preload >> 8)}, file->data())});
    }
  }
  return seeds;
}

namespace {

// The name has to be one in the table, as an unknown one gives the first row instead of an error.
const MemExport& ExportNamed(const char* name) {
  for (const MemExport& e : MemExports()) {
    if (std::strcmp(e.name, name) == 0) return e;
  }
  return MemExports().front();
}

}  // namespace

// Three option bytes come before the image. The first two make a number from 0 to 8, so 2 and 1
// give 2 + 3 * 1 = 5; the third picks the thumbnail type. The image goes through both reading
// conversions and then, as bare thumbnail data, through ChangeThumbnailDIBFromMem.
std::string CheckDibInput(const uint8_t* data, size_t size) {
  if (size < 3) return "";
  CallArgs args;
  args.number = data[0] % 3u + 3u * (data[1] % 3u);
  const std::vector<uint8_t> image(data + 3, data + size);
  for (const char* name : {"ReadXIFMemToDIB", "ReadThumbnailMemToDIB"}) {
    std::string fault = CheckRead(ExportNamed(name), image, args);
    if (!fault.empty()) return fault;
  }
  static const uint16_t kTypes[] = {4, 5, 7, 8, 256};
  const uint16_t type = kTypes[data[2] % 5];
  // Counted before the input block is made. The inner block below ends the owners' lives before
  // the second count.
  const uint32_t live = platform::MemLiveBlocks();
  std::string fault;
  {
    OwnedBlock block(MakeBlock(image));
    ThumbDesc desc;
    // The pattern makes a field the export leaves untouched show as non-zero after a failure.
    std::memset(&desc, 0xA5, sizeof desc);
    const ResultCode result = ChangeThumbnailDIBFromMem(type, block.get(), &desc);
    // Takes the returned DIB at once, so that it is freed whichever fault is found.
    OwnedBlock dib(desc.Dib);
    // The two must go together: a handle after a failure and a success without a handle are both
    // faults.
    if ((result == XIF_OK) != static_cast<bool>(dib)) {
      fault = "ChangeThumbnailDIBFromMem: a DIB without success or none with it";
    } else if (result != XIF_OK && desc.Orientation != 0) {
      fault = "ChangeThumbnailDIBFromMem: non-zero outputs after result " + std::to_string(result);
    } else if (!image.empty() && BlockBytes(block.get(), static_cast<uint32_t>(image.size())) != image) {
      fault = "ChangeThumbnailDIBFromMem: the thumbnail bytes changed";
    }
  }
  if (fault.empty() && platform::MemLiveBlocks() != live)
    fault = "ChangeThumbnailDIBFromMem: memory blocks left behind";
  return fault;
}

// Builds ten images and crosses each with four option sets, giving 40 seeds. They cover the JPEG,
// TIFF, AVI and combined files, and one image of bare thumbnail samples.
std::vector<Seed> DibSeeds() {
  const std::vector<uint8_t> natural = NaturalDib(32, 16);
  CameraJpeg jpeg;
  jpeg.width = 32;
  jpeg.height = 16;
  jpeg.stream = JpegOfDib(natural);
  CameraJpeg old = CameraJpeg::Format3();
  old.maker_note = "Ll0;Ld0:";
  old.stream = JpegOfDib(Dib24(640, 480, [](uint32_t x, uint32_t) { return Bgr{uint8_t(x), 90, 200}; }), 50);
  CameraJpeg units;
  // The builder's own thumbnail is turned off, so that IFD1 can describe another: 80 x 60,
  // uncompressed (259 is 1) and YCbCr (262 is 6), with the samples in one strip.
  units.thumbnail = false;
  units.extra = [](TiffBuilder& t) {
    t.Ifd1().Long(256, 80).Long(257, 60).Short(259, 1).Short(262, 6).Strips(
        {YccUnitsOfDib(NaturalDib(80, 60))});
  };
  // Height and strip count are fixed at 16 and 3, so the samples passed in must be for 16 rows of
  // the width given.
  auto tiff = [&](CameraTiffKind kind, uint16_t planar, std::vector<uint8_t> samples, uint32_t width) {
    CameraTiff t;
    t.kind = kind;
    t.width = width;
    t.height = 16;
    t.planar = planar;
    t.samples = std::move(samples);
    t.strips = 3;
    return t.Build();
  };
  // Drawn 64 pixels wide, which is why the tiff-mmr entry passes 64 where the colour ones pass 32.
  const std::vector<uint8_t> page =
      EncodeT6(64, 16, [](uint32_t x, uint32_t y) { return DrawnPagePixel(x, y, 64, 16); });
  const Bytes avi =
      riff::CameraAvi(riff::kMuLaw8k, Bytes(WithoutDht(jpeg.stream)), Bytes(JpegOfDib(NaturalDib(16, 16))));
  const struct {
    const char* name;
    std::vector<uint8_t> image;
  } files[] = {
      {"jpeg", jpeg.Build()},
      {"format3-corrected", old.Build()},
      {"jpeg-422-thumbnail", units.Build()},
      {"tiff-ycc", tiff(CameraTiffKind::kYcc, 1, YccUnitsOfDib(natural), 32)},
      {"tiff-rgb", tiff(CameraTiffKind::kRgb, 1, RgbOfDib(natural), 32)},
      {"tiff-rgb-planar", tiff(CameraTiffKind::kRgb, 2, RgbOfDib(natural, true), 32)},
      {"tiff-mmr", tiff(CameraTiffKind::kBilevel, 1, page, 64)},
      {"avi", avi.data()},
      {"combined", combined::File(combined::PadTo1024(Bytes(jpeg.Build())), riff::CameraWave()).data()},
      {"units-80x60", YccUnitsOfDib(NaturalDib(80, 60))},
  };
  std::vector<Seed> seeds;
  // Full size, a quarter, an eighth, and an eighth across by a quarter down.
  const uint8_t kOptions[][3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {2, 1, 3}};
  // The name carries just the first two option bytes, which differ between the four sets, so the
  // names stay distinct. The third byte runs from 0 to 3 and picks the types 4, 5, 7 and 8 in
  // CheckDibInput.
  for (const auto& f : files) {
    for (const auto& o : kOptions) {
      seeds.push_back({std::string("dib-") + f.name + "-" + std::to_string(o[0]) + std::to_string(o[1]),
                       Prefixed({o[0], o[1], o[2]}, f.image)});
    }
  }
  return seeds;
}

}  // namespace molva::test
