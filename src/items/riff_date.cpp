// riff_date.cpp - room for the dates of WAVE and AVI files (see
// riff_date.h).
#include "items/riff_date.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/riff_chunks.h"

namespace molva {
namespace {

// "RIFF", the size and the form type; the first top-level chunk starts behind them.
constexpr uint64_t kRiffHeaderSize = 12;
constexpr uint64_t kRiffSizeField = 4;
constexpr uint32_t kListHeaderSize = 12;  // "LIST", size, type

// One change of the old image: remove bytes at an offset, insert others
// there.
struct Splice {
  // An offset in the old image, even when other splices come before it; RebuildWith works out the
  // shift.
  uint64_t at;
  uint32_t remove;
  // Sized for the largest insertion made here, the new INFO list: 12 bytes of list header, 8 of
  // chunk header and 12 of data.
  uint8_t insert[32];
  uint32_t insert_size;
};

// A 32-bit little-endian size field of the old image that changes.
struct SizeChange {
  // Also an offset in the old image. The delta is signed because removing a chunk makes the sizes
  // smaller.
  uint64_t field;
  int64_t delta;
};

// A chunk to insert: identifier, size and zero bytes of data.
Splice InsertChunk(uint64_t at, const char* id, uint32_t size, uint32_t data_bytes) {
  // Zeroing the splice supplies the chunk's data and the upper three bytes of its size. size is
  // the number recorded, data_bytes the room really taken with padding: for "etim" 9 is recorded
  // and 10 are inserted, 18 bytes with the header.
  Splice s{};
  s.at = at;
  std::memcpy(s.insert, id, 4);
  s.insert[4] = static_cast<uint8_t>(size);  // sizes below 256
  s.insert_size = 8 + data_bytes;
  return s;
}

// Builds the new image: the old bytes with the splices made (in order of
// offset) and the size fields changed.
ResultCode RebuildWith(const ByteView& old, std::vector<Splice> splices, const std::vector<SizeChange>& sizes,
                       EditResult& out) {
  // Callers add splices in the order of their requests, not of the file: the INFO list may lie
  // behind the exif list. Both the copying and the shift of size fields rely on rising offsets.
  std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.at < b.at; });
  int64_t new_size = static_cast<int64_t>(old.size());
  for (const Splice& s : splices) {
    // The offset is tested first, so the subtraction after it can't wrap around.
    if (s.at > old.size() || s.remove > old.size() - s.at) return XIF_ERR_FORMAT;
    new_size += int64_t{s.insert_size} - s.remove;
  }
  if (new_size > int64_t{UINT32_MAX}) return XIF_ERR_FORMAT;

  OwnedBlock block;
  if (!block.Allocate(static_cast<uint32_t>(new_size))) return XIF_ERR_MEMORY;
  LockedBlock locked(block.get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  MutableByteView bytes = locked.Bytes();
  ByteWriter w(bytes, ByteOrder::kLittle);
  // The first old byte not yet dealt with. With 100 old bytes and 28 removed at 40, bytes 0 to 39
  // are copied, from becomes 68, and the last copy takes 68 to 99, giving 72 bytes.
  uint64_t from = 0;
  for (const Splice& s : splices) {
    if (s.at < from) return XIF_ERR_FORMAT;  // overlapping splices
    w.View(old.FromOrEmpty(static_cast<size_t>(from)).FirstUpTo(static_cast<size_t>(s.at - from)));
    w.Bytes(s.insert, s.insert_size);
    from = s.at + s.remove;
  }
  w.View(old.FromOrEmpty(static_cast<size_t>(from)));
  if (!w.ok() || w.position() != static_cast<uint64_t>(new_size)) return XIF_ERR_FORMAT;

  for (const SizeChange& c : sizes) {
    uint32_t value = 0;
    // The value is read from the old image and written to the new one, where the field may have
    // moved.
    if (!old.U32Little(static_cast<size_t>(c.field), &value)) return XIF_ERR_FORMAT;
    const int64_t changed = int64_t{value} + c.delta;
    if (changed < 0 || changed > int64_t{UINT32_MAX}) return XIF_ERR_FORMAT;
    int64_t shift = 0;
    // Adds up what the splices at or before the field gained or lost. If 32 bytes go in at 36,
    // where a list starts, that list's size field moves from 40 to 72. The first splice behind the
    // field ends the loop.
    for (const Splice& s : splices) {
      if (s.at > c.field) break;
      if (s.at + s.remove > c.field) return XIF_ERR_FORMAT;  // the field itself is removed
      shift += int64_t{s.insert_size} - s.remove;
    }
    bytes.PutU32(static_cast<size_t>(int64_t(c.field) + shift), ByteOrder::kLittle,
                 static_cast<uint32_t>(changed));
  }
  // The lock is given up before the block changes hands. out is filled only from here on, so a
  // failure above leaves it untouched.
  locked.Unlock();
  out.image = std::move(block);
  out.size = static_cast<uint32_t>(new_size);
  return XIF_OK;
}

// The first top-level "LIST" "hdrl" (before "idx1"), with its body.
bool FindHeaderList(const ByteView& image, RiffChunk* list, ByteView* body) {
  bool found = false;
  ForEachRiffChunk(image, kRiffHeaderSize, [&](const RiffChunk& chunk) -> ResultCode {
    if (chunk.Is("idx1")) return kStopWalk;
    uint8_t type[4];
    // ReadListHead may set *body for a list of another type too, so the body counts only when the
    // function returns true. A list with a bad head is passed over, not reported.
    if (chunk.Is("LIST") && ReadListHead(chunk, type, body) == ListHead::kOk && IdEquals(type, "hdrl")) {
      *list = chunk;
      found = true;
      return kStopWalk;
    }
    return XIF_OK;
  });
  return found;
}

}  // namespace

ResultCode MakeWaveDateRoom(const ByteView& image, const WaveDateRoom& room, EditResult& out) {
  bool have_fmt = false, have_info = false, have_exif = false;
  RiffChunk fmt{}, info{}, exif{};
  ResultCode r = ForEachRiffChunk(image, kRiffHeaderSize, [&](const RiffChunk& chunk) -> ResultCode {
    // Lists behind the sound data are not seen, so a date list there counts as missing.
    if (chunk.Is("data")) return kStopWalk;
    // The first "fmt " chunk is kept, whereas a later INFO or exif list replaces an earlier one.
    if (chunk.Is("fmt ") && !have_fmt) {
      fmt = chunk;
      have_fmt = true;
    }
    if (!chunk.Is("LIST")) return XIF_OK;
    uint8_t type[4];
    ByteView body;
    if (ReadListHead(chunk, type, &body) != ListHead::kOk) return XIF_ERR_FORMAT;
    if (IdEquals(type, "INFO")) {
      info = chunk;
      have_info = true;
    } else if (IdEquals(type, "exif")) {
      exif = chunk;
      have_exif = true;
    } else {
      return XIF_ERR_FORMAT;
    }
    return XIF_OK;
  });
  if (r != XIF_OK) return r;

  std::vector<Splice> splices;
  std::vector<SizeChange> sizes;
  int64_t grown = 0;
  // Puts a chunk at the end of an existing list, which makes two sizes grow: the list's own, 4
  // bytes after its start, and through grown the RIFF size.
  auto append = [&](const RiffChunk& list, const char* id, uint32_t size, uint32_t data_bytes) {
    splices.push_back(InsertChunk(list.DataEnd(), id, size, data_bytes));
    sizes.push_back(SizeChange{list.Start + 4, 8 + data_bytes});
    grown += 8 + data_bytes;
  };
  // A new INFO list already contains its ICRD chunk, so icrd is looked at only when no list is
  // asked for.
  if (room.info_list) {
    if (!have_fmt || fmt.Next > image.size()) return XIF_ERR_FORMAT;
    Splice list{};
    list.at = fmt.Next;
    // The list size 0x18 is 24: 4 bytes for "INFO", 8 for the ICRD header and 12 for its data. The
    // list is new and carries its own size, so only grown changes.
    std::memcpy(list.insert, "LIST\x18\0\0\0INFOICRD\x0C\0\0\0", 20);  // 12 zero bytes follow
    list.insert_size = 32;
    splices.push_back(list);
    grown += 32;
  } else if (room.icrd) {
    if (!have_info || info.DataEnd() > image.size()) return XIF_ERR_FORMAT;
    append(info, "ICRD", 12, 12);
  }
  if (room.etim) {
    if (!have_exif || exif.DataEnd() > image.size()) return XIF_ERR_FORMAT;
    append(exif, "etim", 9, 10);  // 9 bytes and the pad byte
  }
  // With nothing requested the result is XIF_OK and out holds no image.
  if (splices.empty()) return XIF_OK;
  // One change covers all insertions: a new INFO list and an etim item together add 32 + 18 = 50
  // to the RIFF size.
  sizes.push_back(SizeChange{kRiffSizeField, grown});
  return RebuildWith(image, splices, sizes, out);
}

ResultCode InsertAviDateChunk(const ByteView& image, EditResult& out, bool* inserted) {
  *inserted = false;
  RiffChunk hdrl{};
  ByteView body;
  if (!FindHeaderList(image, &hdrl, &body) || hdrl.DataEnd() > image.size()) return XIF_ERR_FORMAT;
  bool has_idit = false;
  ForEachRiffChunk(body, 0, [&](const RiffChunk& chunk) -> ResultCode {
    if (!chunk.Is("IDIT")) return XIF_OK;
    has_idit = true;
    return kStopWalk;
  });
  // Success without a new image; *inserted stays false, which tells the caller that out wasn't
  // filled.
  if (has_idit) return XIF_OK;
  const std::vector<Splice> splices = {InsertChunk(hdrl.DataEnd(), "IDIT", 20, 20)};
  // 28 is the 8-byte chunk header and 20 bytes of data. The chunk lies inside hdrl, so both the
  // file's and the list's size grow by it.
  const std::vector<SizeChange> sizes = {{kRiffSizeField, 28}, {hdrl.Start + 4, 28}};
  ResultCode r = RebuildWith(image, splices, sizes, out);
  *inserted = r == XIF_OK;
  return r;
}

ResultCode RemoveAviDateChunk(const ByteView& image, EditResult& out) {
  RiffChunk hdrl{};
  ByteView body;
  if (!FindHeaderList(image, &hdrl, &body) || hdrl.DataEnd() > image.size()) return XIF_ERR_FORMAT;
  RiffChunk last{};
  bool any = false;
  // Runs through the whole list so that last ends up as its final chunk; a chunk of this kind
  // further forward is not removed.
  ForEachRiffChunk(body, 0, [&](const RiffChunk& chunk) -> ResultCode {
    last = chunk;
    any = true;
    return XIF_OK;
  });
  // The list's last 28 bytes must be exactly that chunk.
  if (!any || !last.Is("IDIT") || last.Size != 20 || last.Next != body.size()) return XIF_ERR_FORMAT;
  Splice cut{};
  // last.Start counts from the list's body, which begins 12 bytes into the list: with hdrl at 12
  // and last.Start at 180 the cut is at 204.
  cut.at = hdrl.Start + kListHeaderSize + last.Start;
  cut.remove = 28;
  const std::vector<SizeChange> sizes = {{kRiffSizeField, -28}, {hdrl.Start + 4, -28}};
  return RebuildWith(image, {cut}, sizes, out);
}

}  // namespace molva
