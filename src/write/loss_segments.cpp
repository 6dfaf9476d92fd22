// loss_segments.cpp - the segments an edit rebuilds, in the loss report
// (see loss_walk.h): the MPF APP2 segment (written again from the two MP
// entries of the record, without an MP Attribute IFD) and the KMETA and
// KINFO segments (written again from the KMETA run: only the directory
// entries and chunks the reader keeps).
#include <algorithm>

#include "core/ifd_reader.h"
#include "core/tag_bits.h"
#include "core/tag_fields.h"
#include "maker/free_area_walk.h"
#include "maker/kmeta_layout.h"
#include "write/loss_walk.h"

namespace molva::loss {
namespace {

using namespace kmeta_layout;

constexpr uint16_t kMpfVersion = 45056;
constexpr uint16_t kNumberOfImages = 45057;
constexpr uint16_t kMpEntry = 45058;
constexpr uint32_t kMpEntryBytes = 16;
// MPEntry's count is in bytes, so this limit is too: the two kept entries make 32, and a count of
// 48, three entries, goes over it.
constexpr uint32_t kKeptMpEntryBytes = kMaxMpEntries * kMpEntryBytes;

// The TIFF data of an MPF APP2 segment (from its marker): behind "MPF" and
// its zero byte when they are there, as the MPF reader takes it.
bool MpfTiff(const ByteView& segment, ByteView* tiff, ByteOrder* order, uint32_t* ifd) {
  // The four bytes skipped are the marker and the segment length. A segment too short for them
  // gives an empty payload, and the read of the byte-order word then fails.
  ByteView payload = segment.FromOrEmpty(4);
  // The compared length of 4 takes in the literal's closing zero byte.
  if (payload.Equals(0, "MPF", 4)) payload = payload.FromOrEmpty(4);
  uint16_t word = 0;
  if (!payload.U16Big(0, &word)) return false;
  // Each mark is one letter twice (II or MM), so it can be read big-endian before the order is
  // known.
  if (word == 0x4949) {
    *order = ByteOrder::kLittle;
  } else if (word == 0x4D4D) {
    *order = ByteOrder::kBig;
  } else {
    return false;
  }
  *tiff = payload;
  // The header's offset of the first IFD stands at byte 4. When this read fails, *tiff and *order
  // are already set, so callers may use the outputs only after true.
  return payload.U32(4, *order, ifd);
}

}  // namespace

void CheckMpfRebuild(const ByteView& segment, uint64_t offset, Sink& sink) {
  ByteView tiff;
  ByteOrder order;
  uint32_t ifd = 0;
  if (!MpfTiff(segment, &tiff, &order, &ifd)) return;
  // The TIFF data runs to the segment's end, so the difference in size is what lies in front of
  // it: 8 bytes with the identifier, 4 without.
  const uint64_t base = offset + (segment.size() - tiff.size());
  std::vector<IfdEntry> entries;
  // The entries are gathered before one is judged, because whether a tag reads as present depends
  // on how often the whole IFD repeats it.
  const uint32_t next = WalkIfd(tiff, order, ifd, [&](const IfdEntry& e) { entries.push_back(e); });
  std::vector<uint16_t> seen;
  for (const IfdEntry& e : entries) {
    if (std::find(seen.begin(), seen.end(), e.tag) != seen.end()) continue;
    seen.push_back(e.tag);
    const uint32_t times = static_cast<uint32_t>(
        std::count_if(entries.begin(), entries.end(), [&](const IfdEntry& o) { return o.tag == e.tag; }));
    const char* name = TagName(IfdKind::kMpf, e.tag);
    // Tag, type and count take 2 + 2 + 4 bytes in front of the value field, so 8 back from it is
    // the entry's start.
    const uint64_t at = base + e.field - 8;
    const std::string shape = EntryShape(e.type, e.count);
    if (e.tag != kMpfVersion && e.tag != kNumberOfImages && e.tag != kMpEntry) {
      sink.Add(LossKind::kDropped, LossPlace::kMpf, e.tag, name, at, ValueBytes(e.type, e.count),
               shape + ": the rebuilt MP index holds MPFVersion, NumberOfImages and MPEntry only");
    } else if (times % 2 == 0) {
      sink.Add(LossKind::kDropped, LossPlace::kMpf, e.tag, name, at, ValueBytes(e.type, e.count),
               shape + ": met " + std::to_string(times) + " times, so it reads as absent and is not written");
    } else if (e.tag == kMpEntry && e.count > kKeptMpEntryBytes) {
      // Size and kept are numbers of MP entries here, not bytes, hence the true flag: a count of
      // 80 is reported as 5.
      sink.Add(LossKind::kCut, LossPlace::kMpf, e.tag, name, at, e.count / kMpEntryBytes, kMaxMpEntries, true,
               std::to_string(e.count / kMpEntryBytes) + " MP entries, the first " +
                   std::to_string(kMaxMpEntries) + " written (NumberOfImages with them)");
    }
  }
  uint16_t count = 0;
  // A next offset of 0 means that no second IFD follows, and one whose entries run past the data
  // is passed over. Three entries give a size of 2 + 36 + 4 = 42, the last 4 being the link to a
  // further IFD.
  if (next != 0 && tiff.U16(next, order, &count) && count != 0 &&
      tiff.Contains(size_t{next} + 2, size_t{12} * count)) {
    sink.Add(LossKind::kDropped, LossPlace::kMpf, 0, "MP Attribute IFD", base + next, 2 + 12u * count + 4,
             Count(count, "entry", "entries") + ": no MP Attribute IFD is written");
  }
}

uint32_t DependentImages(const ByteView& segment) {
  ByteView tiff;
  ByteOrder order;
  uint32_t ifd = 0;
  if (!MpfTiff(segment, &tiff, &order, &ifd)) return 0;
  uint32_t images = 0;
  WalkIfd(tiff, order, ifd, [&](const IfdEntry& e) {
    if (e.tag != kMpEntry) return;
    // A repeated MPEntry starts the count again, so the last one decides.
    images = 0;
    for (uint32_t i = 0; i < e.count / kMpEntryBytes; ++i) {
      uint32_t image_offset = 0;
      // The image offset is at byte 8 of an entry, behind its attributes and size. An entry
      // outside the data fails the read and is not counted.
      if (tiff.U32(size_t{e.value} + i * kMpEntryBytes + 8, order, &image_offset) && image_offset != 0)
        ++images;
    }
  });
  return images;
}

void CheckKMetaRebuild(const ByteView& segment, uint64_t offset, Sink& sink) {
  const ByteView body = segment.FromOrEmpty(kIdentifierEnd);
  uint16_t word = 0;
  if (!body.U16Big(0, &word) || (word != kOrderLittle && word != kOrderBig)) return;
  const ByteOrder order = word == kOrderLittle ? ByteOrder::kLittle : ByteOrder::kBig;
  uint16_t data_offset = 0;
  if (!body.U16(8, order, &data_offset)) return;
  const uint64_t body_at = offset + kIdentifierEnd;
  if (data_offset > kHeaderSize &&
      HoldsData(body.FromOrEmpty(kHeaderSize).FirstUpTo(data_offset - kHeaderSize))) {
    sink.Add(LossKind::kDropped, LossPlace::kKMeta, 0, "KMETA header", body_at + kHeaderSize,
             data_offset - kHeaderSize,
             "bytes between the segment header and the directory are written as zeros");
  }
  // The directory: count, character set, then tagged entries up to the end
  // tag; each entry moves the walk forward by at least two bytes.
  ByteCursor cursor(body, order);
  // The walk relies on the end tag, not on the directory's count, which is skipped here with the
  // character set (2 + 8 bytes).
  if (!cursor.Seek(size_t{data_offset} + 2 + 8)) return;
  for (;;) {
    const size_t tag_at = cursor.position();
    uint16_t tag = 0;
    uint16_t length = 0;
    if (!cursor.ReadU16(&tag)) return;
    // The end tag has no length, so the cursor now stands right behind it, where the check of the
    // remaining bytes starts. A directory that runs out earlier returns without that check.
    if (tag == kTagEnd) break;
    if (!cursor.ReadU16(&length)) return;
    // The length counts its own two bytes: 10 means 8 bytes of data and a next tag at tag_at + 12.
    // The test keeps a length below 2 from wrapping around.
    const uint32_t data = length > 2 ? length - 2u : 0;
    if (tag != kTagNames && tag != kTagText && tag != kTagWords && tag != kTagRelations &&
        tag != kTagLongText) {
      sink.Add(
          LossKind::kDropped, LossPlace::kKMeta, tag, "KMETA directory entry", body_at + tag_at, data,
          Count(data, "byte", "bytes") + ": the rebuilt first segment holds entries 1, 2, 3, 16 and 18 only");
    }
    if (!cursor.Seek(tag_at + 2 + length)) return;
  }
  const ByteView rest = body.FromOrEmpty(cursor.position());
  if (HoldsData(rest)) {
    sink.Add(LossKind::kDropped, LossPlace::kKMeta, 0, "KMETA first segment", body_at + cursor.position(),
             rest.size(), Count(rest.size(), "byte", "bytes") + " behind the directory's end entry");
  }
}

void CheckKMetaContinuations(uint32_t kmeta_options, const KMetaArea& area, uint64_t offset, Sink& sink) {
  if ((kmeta_options & kmeta_option::kFirstSegmentRead) == 0 || area.ContinuationCount == 0) return;
  // With relation data present the rebuild carries the continuation segments, so there is nothing
  // to report.
  if ((kmeta_options & kmeta_option::kRelationDataExists) != 0) return;
  sink.Add(LossKind::kDropped, LossPlace::kKMeta, 0, "KMETA continuation segments", offset,
           area.KMetaCollectedBytes,
           std::to_string(area.ContinuationCount) +
               " segments: no relation refers to relation data, so the rebuilt KMETA segments carry none");
}

void CheckKInfoRebuild(const ByteView& body, ByteOrder order, uint64_t offset, Sink& sink) {
  struct Chunk {
    size_t at;
    uint32_t size;
  };
  // Collected first, since the fate of each maker-note chunk depends on how many there are.
  std::vector<Chunk> maker_notes;
  const size_t q = WalkKInfoChunks(body, order, [&](const FreeItemView& chunk) {
    if (chunk.type == FreeItemType::kMakerNote) {
      maker_notes.push_back(Chunk{chunk.offset, chunk.size});
    } else {
      sink.Add(
          LossKind::kDropped, LossPlace::kKMeta, 0, "KINFO user comment (\"ucmt\")", offset + chunk.offset,
          chunk.size,
          Count(chunk.size, "byte", "bytes") + ": the rebuilt KINFO segment holds one maker-note chunk only");
    }
    return true;
  });
  // q is where the chunk walk stopped. Bytes behind it that are mere padding are not reported.
  if (q < body.size() && HoldsData(body.FromOrEmpty(q))) {
    sink.Add(LossKind::kDropped, LossPlace::kKMeta, 0, "KINFO segment", offset + q, body.size() - q,
             Count(body.size() - q, "byte", "bytes") + " behind its last chunk");
  }
  // The maker-note chunks flip their presence bit: an even number of them
  // reads as none, an odd number keeps the last.
  const bool none = maker_notes.size() % 2 == 0;
  // With two chunks both are dropped; with three the first two are dropped and the third is
  // written. Only that survivor is tested for length, so a chunk gives at most one item.
  for (size_t i = 0; i < maker_notes.size(); ++i) {
    const Chunk& c = maker_notes[i];
    if (none || i + 1 < maker_notes.size()) {
      sink.Add(LossKind::kDropped, LossPlace::kKMeta, 0, "KINFO maker note (\"mnrt\")", offset + c.at, c.size,
               std::to_string(maker_notes.size()) + " maker-note chunks: " +
                   (none ? "an even number reads as none" : "only the last is written"));
    } else if (c.size > kKInfoChunkRoom) {
      // Size and kept are bytes here: a chunk of 1500 is reported with 1280 kept.
      sink.Add(
          LossKind::kCut, LossPlace::kKMeta, 0, "KINFO maker note (\"mnrt\")", offset + c.at, c.size,
          kKInfoChunkRoom, false,
          Count(c.size, "byte", "bytes") + ", of which the record holds " + std::to_string(kKInfoChunkRoom));
    }
  }
}

}  // namespace molva::loss
