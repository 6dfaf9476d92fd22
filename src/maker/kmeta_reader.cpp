// kmeta_reader.cpp - reading KMETA segments (first segment, continuation
// segments, gathering of a relation's chunk), KINFO segments and the free
// area of an IFD. Every read goes through the bounded reader; positions
// are offsets into views, and a broken segment is reported, never read
// past.
#include <algorithm>
#include <cstring>

#include "core/blocks.h"
#include "core/tag_bits.h"
#include "maker/free_area_walk.h"
#include "maker/kmeta.h"
#include "maker/kmeta_layout.h"

namespace molva {
namespace {

namespace opt = kmeta_option;
using namespace kmeta_layout;

constexpr uint32_t kUserCommentCodeSize = 8;

bool OrderOfWord(uint16_t word, ByteOrder* order) {
  if (word == kOrderLittle) {
    *order = ByteOrder::kLittle;
  } else if (word == kOrderBig) {
    *order = ByteOrder::kBig;
  } else {
    return false;
  }
  return true;
}

// The byte order word at the start of a segment header; false for anything
// but "II" and "MM".
bool ReadOrderWord(const ByteView& body, uint16_t* word, ByteOrder* order) {
  return body.U16Big(0, word) && OrderOfWord(*word, order);
}

uint16_t CountUp(uint16_t value) { return value == 0xFFFF ? value : static_cast<uint16_t>(value + 1); }

uint32_t AddUp(uint32_t a, uint32_t b) { return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b; }

// Appends the bytes at KMetaCollectPtr of the caller's collect block.
ResultCode AppendToCollectBlock(KMetaArea& area, const ByteView& bytes) {
  if (area.KMetaCollectBlock == 0) return XIF_ERR_PARAM;
  if (bytes.empty()) return XIF_OK;
  LockedBlock block(area.KMetaCollectBlock);
  if (!block.ok()) return XIF_ERR_MEMORY;
  MutableByteView out = block.Bytes();
  if (!out.Contains(area.KMetaCollectPtr, bytes.size())) return XIF_ERR_PARAM;
  out.PutView(area.KMetaCollectPtr, bytes);
  area.KMetaCollectPtr += static_cast<uint32_t>(bytes.size());
  return XIF_OK;
}

// A names, text or long-text entry: its data (length - 2 bytes) goes into
// the room; an entry longer than the room is refused, so that what the
// writer puts back is never a cut copy.
ResultCode KeepBytesEntry(const ByteView& data, uint16_t length, uint32_t& options, uint32_t tag_bits,
                          uint32_t data_bit, uint16_t tag, uint16_t& tag_field, uint16_t& length_field,
                          uint8_t* room, size_t room_size) {
  tag_field = tag;
  options |= tag_bits;
  if (length <= 2) {
    length_field = 0;
    return XIF_OK;
  }
  if (data.size() > room_size) return XIF_ERR_FORMAT;
  data.CopyIfInside(0, data.size(), room);
  length_field = static_cast<uint16_t>(data.size());
  options |= data_bit;
  return XIF_OK;
}

ResultCode ReadWordsEntry(const ByteView& data, uint16_t length, ByteOrder order, uint32_t& options,
                          KMetaArea& area) {
  area.WordsTag = kTagWords;
  options |= opt::kWordsTag | opt::kWordsLength;
  if (length <= 2) {
    area.WordsLength = 0;
    return XIF_OK;
  }
  options |= opt::kWordsData;
  const uint32_t n = area.EntryCount;
  if (data.size() != 2 * n || n > kKMetaMaxEntries) return XIF_ERR_FORMAT;
  for (uint32_t i = 0; i < n; ++i) area.Words[i] = data.U16OrZero(2 * i, order);
  area.WordsLength = static_cast<uint16_t>(data.size());
  return XIF_OK;
}

ResultCode ReadRelationsEntry(const ByteView& data, uint16_t length, ByteOrder order, uint32_t& options,
                              KMetaArea& area) {
  area.RelationsTag = kTagRelations;
  options |= opt::kRelationsTag | opt::kRelationsLength;
  if (length <= 2) {
    area.RelationsLength = 0;
    return XIF_OK;
  }
  options |= opt::kRelationsData;
  const uint32_t n = area.EntryCount;
  if (data.size() != 4 * n || n > kKMetaMaxEntries) return XIF_ERR_FORMAT;
  for (uint32_t i = 0; i < n; ++i) {
    RelationEntry& entry = area.Relations[i];
    entry.FirstSegment = data.U16OrZero(4 * i, order);
    entry.ChunkCount = data.U16OrZero(4 * i + 2, order);
    if (entry.ChunkCount != 0) options |= opt::kRelationDataExists;
    // In relation mode the requested relation's first segment starts the
    // chain to follow.
    if ((options & opt::kCollect) != 0 && i + 1 == area.RequestedRelation) {
      area.NextSegment = entry.FirstSegment;
    }
  }
  area.RelationsLength = static_cast<uint16_t>(data.size());
  return XIF_OK;
}

// The directory of the first segment, at DataOffset from the header start.
ResultCode ReadDirectory(const ByteView& body, ByteOrder order, uint32_t& options, KMetaArea& area) {
  ByteCursor cursor(body, order);
  if (!cursor.Seek(area.DataOffset) || !cursor.ReadU16(&area.EntryCount)) return XIF_ERR_FORMAT;
  options |= opt::kEntryCountRead;
  if (!cursor.Read(sizeof area.CharacterSet, area.CharacterSet)) return XIF_ERR_FORMAT;
  options |= opt::kCharacterSetRead;

  // Each entry takes at least two bytes, so the walk ends at the segment
  // end at the latest.
  for (;;) {
    uint16_t tag = 0;
    if (!cursor.ReadU16(&tag)) return XIF_ERR_FORMAT;
    if (tag == kTagEnd) {
      area.EndTag = tag;
      options |= opt::kEndSeen;
      return XIF_OK;
    }
    const size_t length_at = cursor.position();
    uint16_t length = 0;
    if (!cursor.ReadU16(&length)) return XIF_ERR_FORMAT;
    ByteView data;
    if (!body.Sub(length_at + 2, length > 2 ? length - 2u : 0u, &data)) return XIF_ERR_FORMAT;

    ResultCode result = XIF_OK;
    switch (tag) {
      case kTagNames:
        result = KeepBytesEntry(data, length, options, opt::kNamesTag | opt::kNamesLength, opt::kNamesData,
                                tag, area.NamesTag, area.NamesLength, area.Names, sizeof area.Names);
        break;
      case kTagText:
        result = KeepBytesEntry(data, length, options, opt::kTextTag | opt::kTextLength, opt::kTextData, tag,
                                area.TextTag, area.TextLength, area.Text, sizeof area.Text);
        break;
      case kTagLongText:
        result = KeepBytesEntry(data, length, options, opt::kLongTextTag | opt::kLongTextLength,
                                opt::kLongTextData, tag, area.LongTextTag, area.LongTextLength, area.LongText,
                                sizeof area.LongText);
        break;
      case kTagWords:
        result = ReadWordsEntry(data, length, order, options, area);
        break;
      case kTagRelations:
        result = ReadRelationsEntry(data, length, order, options, area);
        break;
      default:  // passed over by its length
        break;
    }
    if (result != XIF_OK) return result;
    // The next entry starts at the length word + length (a length below 2
    // makes entries overlap, as the format has it).
    cursor.Seek(length_at + length);
  }
}

ResultCode ReadFirstSegment(const ByteView& body, uint32_t& options, KMetaArea& area) {
  ByteOrder order;
  if (!ReadOrderWord(body, &area.ByteOrder, &order)) return XIF_ERR_FORMAT;
  if (order == ByteOrder::kLittle) {
    options |= opt::kLittleEndian;
  } else {
    options &= ~opt::kLittleEndian;
  }
  if (body.size() <= kHeaderSize) return XIF_ERR_FORMAT;
  area.Version = body.U16OrZero(2, order);
  area.SegmentNumber = body.U16OrZero(4, order);
  area.NextSegment = body.U16OrZero(6, order);
  area.DataOffset = body.U16OrZero(8, order);
  options |= opt::kByteOrderRead | opt::kVersionRead | opt::kSegmentNumberRead | opt::kNextSegmentRead |
             opt::kDataOffsetRead;
  if (area.SegmentNumber != 0) return XIF_ERR_FORMAT;

  ResultCode result = ReadDirectory(body, order, options, area);
  if (result != XIF_OK) return result;
  options |= opt::kFirstSegmentRead;
  area.ContinuationCount = 0;
  area.KMetaCollectedBytes = 0;
  area.HighestSegment = 0;
  return XIF_OK;
}

ResultCode ReadContinuationSegment(const ByteView& body, uint32_t options, KMetaArea& area) {
  uint16_t order_word = 0;
  ByteOrder order;
  if (!ReadOrderWord(body, &order_word, &order)) return XIF_ERR_FORMAT;
  if (body.size() <= kHeaderSize) return XIF_ERR_FORMAT;
  uint16_t number = 0;
  uint16_t next = 0;
  number = body.U16OrZero(4, order);
  next = body.U16OrZero(6, order);
  if (number == 0) return XIF_ERR_FORMAT;
  area.HighestSegment = std::max(area.HighestSegment, number);

  constexpr uint32_t kGathering = opt::kRelationDataExists | opt::kCollect;
  if ((options & kGathering) == kGathering && area.RequestedRelation != 0 && area.RequestedChunk != 0 &&
      number == area.NextSegment) {
    // Chunk data starts at the first segment's data offset in every
    // segment; this segment's own data-offset word is not used.
    ResultCode result = GatherChunks(body.FromOrEmpty(area.DataOffset), order, area);
    if (result != XIF_OK) return result;
    area.NextSegment = next;
  }
  area.ContinuationCount = CountUp(area.ContinuationCount);
  return XIF_OK;
}

// One "ucmt" item of a free area: an 8-byte character code and at most 256
// bytes of comment, or, when shorter than 8 bytes, comment alone.
void KeepUserComment(const ByteView& data, FreeAreaItems& items) {
  std::memset(items.UserCommentCode, 0, sizeof items.UserCommentCode);
  std::memset(items.UserComment, 0, sizeof items.UserComment);
  size_t text_start = 0;
  if (data.size() >= kUserCommentCodeSize) {
    data.CopyIfInside(0, kUserCommentCodeSize, items.UserCommentCode);
    text_start = kUserCommentCodeSize;
  }
  items.UserCommentSize = static_cast<uint32_t>(data.CopyUpTo(text_start, kTextRoom, items.UserComment));
}

ResultCode WalkItems(const ByteView& area, size_t start, ByteOrder order, uint32_t* ifd_tags,
                     FreeAreaItems& items) {
  ResultCode result = XIF_OK;
  WalkFreeAreaItems(area, start, order, [&](const FreeItemView& item) {
    switch (item.type) {
      case FreeItemType::kMakerNote:
        FlipBit(ifd_tags, ifd_tag::kFreeAreaMakerNote);
        items.MakerNoteCopyOffset = static_cast<uint32_t>(item.offset + kItemHeader);
        items.MakerNoteCopySize = item.size;
        std::memset(items.MakerNoteCopy, 0, sizeof items.MakerNoteCopy);
        item.data.CopyUpTo(0, kFreeAreaMakerNoteRoom, items.MakerNoteCopy);
        return true;
      case FreeItemType::kUserComment:
        FlipBit(ifd_tags, ifd_tag::kFreeAreaUserComment);
        KeepUserComment(item.data, items);
        return true;
      case FreeItemType::kSegment:
        break;
    }
    const ByteView& segment = item.bytes;
    if (segment.Equals(4, kKMetaId, sizeof kKMetaId)) {
      result = ReadKMetaApp5(segment, ifd_tags[ifd_tag::kFreeAreaKMetaSeenWord],
                             ifd_tags[ifd_tag::kFreeAreaKMetaOptionsWord], items.KMeta);
    } else if (segment.Equals(4, kKInfoId, sizeof kKInfoId)) {
      uint32_t& flags = ifd_tags[ifd_tag::kFreeAreaKInfoFlagsWord];
      segment.CopyIfInside(4, sizeof kKInfoId, items.KMeta.KInfo.KInfoIdentifier);
      flags |= kinfo_flag::kKInfoRead;
      if (order == ByteOrder::kLittle) flags |= kinfo_flag::kLittleEndianTiff;
      ReadKInfoSegment(segment.FromOrEmpty(kIdentifierEnd),
                       static_cast<uint32_t>(item.offset + kIdentifierEnd), order, flags, items.KMeta.KInfo);
    }
    return result == XIF_OK;
  });
  return result;
}

}  // namespace

ResultCode ReadKMetaSegment(const ByteView& body, uint32_t& kmeta_options, KMetaArea& area) {
  if ((kmeta_options & opt::kFirstSegmentRead) == 0) return ReadFirstSegment(body, kmeta_options, area);
  return ReadContinuationSegment(body, kmeta_options, area);
}

ResultCode GatherChunks(const ByteView& data, ByteOrder order, KMetaArea& area) {
  size_t position = 0;
  while (position < data.size()) {
    // Gathering is over once the requested chunk is complete, or the data
    // ended with a zero length.
    if (area.ChunksToGo == 0 && area.PendingBytes == 0) return XIF_OK;
    if (area.PendingBytes == 0) {
      uint32_t length = 0;
      // Fewer than 4 bytes left cannot hold a chunk length: the chain's
      // next segment starts with one.
      if (!data.U32(position, order, &length)) return XIF_OK;
      position += 4;
      if (length == 0) {
        area.ChunksToGo = 0;
        return XIF_OK;
      }
      area.PendingBytes = length;
      area.ChunksToGo = static_cast<uint16_t>(area.ChunksToGo - 1);
    }
    const size_t n = std::min<size_t>(area.PendingBytes, data.size() - position);
    if (area.ChunksToGo == 0) {
      ByteView bytes = data.SubOrEmpty(position, n);
      ResultCode result = AppendToCollectBlock(area, bytes);
      if (result != XIF_OK) return result;
      area.GatheredBytes += static_cast<uint32_t>(n);
    }
    position += n;
    area.PendingBytes -= static_cast<uint32_t>(n);
  }
  return XIF_OK;
}

ResultCode ReadKMetaApp5(const ByteView& segment, uint32_t& kmeta_seen, uint32_t& kmeta_options,
                         KMetaRun& run) {
  uint16_t length = 0;
  if (!segment.Equals(0, kApp5Marker, 2) || !segment.U16Big(2, &length) ||
      !segment.Equals(4, kKMetaId, sizeof kKMetaId)) {
    return XIF_ERR_PARAM;
  }
  const uint32_t size = length + 2u;
  if (size < kIdentifierEnd || size > segment.size()) return XIF_ERR_FORMAT;
  const ByteView whole = segment.FirstUpTo(size);
  KMetaArea& area = run.Area;

  whole.CopyIfInside(4, sizeof run.KMetaIdentifier, run.KMetaIdentifier);
  ResultCode result = ReadKMetaSegment(whole.FromOrEmpty(kIdentifierEnd), kmeta_options, area);
  run.KMetaOptionsCopy = kmeta_options;
  if (result != XIF_OK) return result;

  if (area.KMetaSegmentCount != 0) {
    area.KMetaCollectedBytes = AddUp(area.KMetaCollectedBytes, size);
    if ((kmeta_options & opt::kCollect) != 0 && area.RequestedRelation == 0 && area.RequestedChunk == 0) {
      // The raw copy: FF E5 and the segment's bytes from its length on.
      result = AppendToCollectBlock(area, whole);
      if (result != XIF_OK) return result;
    }
  }
  kmeta_seen = 1;
  area.KMetaSegmentCount = CountUp(area.KMetaSegmentCount);
  area.KMetaTotalBytes = AddUp(area.KMetaTotalBytes, size);
  return XIF_OK;
}

ResultCode ReadKInfoSegment(const ByteView& body, uint32_t body_offset, ByteOrder order,
                            uint32_t& kinfo_flags, KInfoArea& kinfo) {
  WalkKInfoChunks(body, order, [&](const FreeItemView& chunk) {
    if (chunk.type != FreeItemType::kMakerNote) return true;
    kinfo_flags ^= kinfo_flag::kMakerNoteChunks;
    chunk.bytes.CopyIfInside(0, 4, &kinfo.ChunkId);
    kinfo.ChunkSize = chunk.size;
    kinfo.ChunkOffset = body_offset + static_cast<uint32_t>(chunk.offset + kItemHeader);
    std::memset(kinfo.ChunkData, 0, sizeof kinfo.ChunkData);
    chunk.data.CopyUpTo(0, kKInfoChunkRoom, kinfo.ChunkData);
    return true;
  });
  return XIF_OK;
}

ResultCode WalkFreeArea(const ByteView& tiff, uint32_t area_start, uint32_t area_length, ByteOrder order,
                        uint32_t* ifd_tags, FreeAreaItems& items) {
  if (ifd_tags == nullptr) return XIF_ERR_PARAM;
  if (area_start >= tiff.size()) return XIF_OK;
  // Positions stay offsets from the TIFF header; reads end at the area's
  // end or the data's, whichever comes first.
  const ByteView area = tiff.FirstUpTo(area_start + std::min<size_t>(area_length, tiff.size() - area_start));
  ResultCode result = WalkItems(area, area_start, order, ifd_tags, items);
  items.KMeta.KMetaOptionsCopy = ifd_tags[ifd_tag::kFreeAreaKMetaOptionsWord];
  items.KMeta.KInfoFlagsCopy = ifd_tags[ifd_tag::kFreeAreaKInfoFlagsWord];
  return result;
}

namespace {

struct CharsetName {
  char name[8];
  uint16_t code;
};

// Names as they stand in the file, zero-padded to 8 bytes. The first name
// of a code is the one the writer uses.
constexpr CharsetName kCharsets[] = {
    {"ASCII", XIF_CHARSET_ASCII},   {"JIS", XIF_CHARSET_JIS},       {"UNICODE", XIF_CHARSET_UNICODE},
    {"S-JIS", XIF_CHARSET_SJIS},    {"8859-1", XIF_CHARSET_8859_1}, {"8859_1", XIF_CHARSET_8859_1},
    {"Big5", XIF_CHARSET_BIG5},     {"GB2312", XIF_CHARSET_GB2312}, {"KSC5601", XIF_CHARSET_KSC5601},
    {"8859-5", XIF_CHARSET_8859_5},
};

}  // namespace

uint16_t KMetaCharsetOf(const uint8_t (&name)[8]) {
  const ByteView stored(name, sizeof name);
  for (const CharsetName& c : kCharsets) {
    if (stored.Equals(0, c.name, sizeof c.name)) return c.code;
  }
  return XIF_CHARSET_NONE;
}

void KMetaCharsetName(uint16_t code, uint8_t (&name)[8]) {
  MutableByteView out(name, sizeof name);
  out.Fill(0, sizeof name, 0);
  for (const CharsetName& c : kCharsets) {
    if (c.code == code) {
      out.PutBytes(0, c.name, sizeof c.name);
      return;
    }
  }
}

}  // namespace molva
