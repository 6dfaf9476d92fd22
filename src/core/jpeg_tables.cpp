// jpeg_tables.cpp - the readers of the table and header segments and the
// thumbnail scan (see jpeg_tables.h).
#include "core/jpeg_tables.h"

#include <cstring>

#include "core/blocks.h"
#include "core/jpeg_segments.h"

namespace molva {

namespace {

using namespace jpeg_marker;
using Step = JpegSegmentWalk::Step;

constexpr size_t kQuantTableBytes = 64;
constexpr size_t kSosPayloadBytes = 10;

// The length of the Huffman table at position (16 counts and as many
// symbols as they add up to), counting the counts that lie inside.
size_t HuffmanTableLength(const ByteView& payload, size_t position) {
  size_t length = 16;
  for (size_t i = 0; i < 16; ++i) {
    uint8_t count = 0;
    if (payload.U8(position + i, &count)) length += count;
  }
  return length;
}

}  // namespace

ResultCode ReadDqt(const ByteView& payload, JpegTables& tables, uint32_t& dqt_tables) {
  for (size_t at = 0; payload.size() > 2 && at < payload.size() - 2; at += 1 + kQuantTableBytes) {
    uint8_t id = payload.U8OrZero(at);
    if (id >= kMaxQuantTables) return XIF_ERR_FORMAT;  // 16-bit precision or identifier 3
    std::memset(tables.QuantTables[id], 0, kQuantTableBytes);
    payload.CopyUpTo(at + 1, kQuantTableBytes, tables.QuantTables[id]);
    dqt_tables |= 1u << id;
  }
  return XIF_OK;
}

// Each table is stored with the fixed size of its class (16 counts and 12
// or 162 symbols, the size of the standard tables).
// A table with fewer symbols leaves the rest of its field zero, and the next
// table starts behind its last symbol, so that a segment that holds several
// tables of other sizes is read table by table (identification then tells
// them from the standard tables).
ResultCode ReadDht(const ByteView& payload, JpegTables& tables, uint32_t& dht_tables) {
  for (size_t at = 0; payload.size() > 2 && at < payload.size() - 2;) {
    uint8_t id = payload.U8OrZero(at);
    uint8_t* table = nullptr;
    size_t room = kHuffmanDcBytes;
    uint32_t bit = 0;
    switch (id) {
      case 0x00:
        table = tables.HuffmanDc0;
        bit = 0x1;
        break;
      case 0x10:
        table = tables.HuffmanAc0;
        room = kHuffmanAcBytes;
        bit = 0x2;
        break;
      case 0x01:
        table = tables.HuffmanDc1;
        bit = 0x4;
        break;
      case 0x11:
        table = tables.HuffmanAc1;
        room = kHuffmanAcBytes;
        bit = 0x8;
        break;
      default:
        return XIF_ERR_FORMAT;
    }
    size_t length = HuffmanTableLength(payload, at + 1);
    std::memset(table, 0, room);
    ByteView own = payload.FromOrEmpty(at + 1).FirstUpTo(length);
    own.CopyUpTo(0, room, table);
    dht_tables |= bit;
    at += 1 + length;
  }
  return XIF_OK;
}

ResultCode ReadSof0(const ByteView& payload, JpegTables& tables, uint32_t& sof0_fields) {
  uint8_t precision = 0;
  if (!payload.U8(0, &precision) || precision != 8) return XIF_ERR_FORMAT;
  if (!payload.U16Big(1, &tables.FrameHeight) || !payload.U16Big(3, &tables.FrameWidth)) {
    return XIF_ERR_FORMAT;
  }
  uint8_t components = 0;
  if (!payload.U8(5, &components) || components != 3) return XIF_ERR_FORMAT;
  // Each component: identifier, sampling byte, quantisation table.
  if (!payload.U8(7, &tables.SamplingY) || !payload.U8(10, &tables.SamplingCb) ||
      !payload.U8(13, &tables.SamplingCr)) {
    return XIF_ERR_FORMAT;
  }
  sof0_fields |= 0x1F;
  return XIF_OK;
}

ResultCode ReadSos(const ByteView& payload, JpegTables& tables, uint32_t& sos_fields) {
  if (payload.size() != kSosPayloadBytes) return XIF_ERR_FORMAT;
  payload.CopyIfInside(0, kSosPayloadBytes, tables.ScanHeader);
  sos_fields |= 0x1;
  return XIF_OK;
}

ResultCode ScanThumbnail(const ByteView& thumbnail, JpegScanFlags& flags, JpegTables& tables) {
  if (!thumbnail.Equals(0, "\xFF\xD8", 2)) return XIF_ERR_FORMAT;
  JpegSegmentWalk walk(thumbnail);
  while (flags.SosSeen == 0) {
    JpegSegment s;
    const Step step = walk.Next(&s);
    if (step == Step::kSoi) {
      flags.SoiSeen = 1;
      continue;
    }
    if (step != Step::kSegment) break;
    const uint16_t marker = s.marker;
    ResultCode r = XIF_OK;
    switch (marker) {
      case kDqt:
        r = ReadDqt(s.payload, tables, flags.DqtTables);
        flags.DqtCount ^= 1;
        break;
      case kDht:
        r = ReadDht(s.payload, tables, flags.DhtTables);
        flags.DhtCount ^= 1;
        break;
      case kSof0:
        r = ReadSof0(s.payload, tables, flags.Sof0Fields);
        flags.Sof0Parity ^= 1;
        break;
      case kSos:
        r = ReadSos(s.payload, tables, flags.SosFields);
        flags.SosSeen ^= 1;
        break;
      default:
        flags.OtherSegmentSeen = 1;
        break;
    }
    if (r != XIF_OK) return r;
  }
  if (walk.EoiDistance() != 0) flags.EoiSeen = 1;
  return XIF_OK;
}

ResultCode CopyAndScanThumbnail(const ByteView& thumbnail, JpegScanFlags& flags, JpegTables& tables,
                                MemBlock* block, uint32_t* size) {
  std::memset(&tables, 0, sizeof tables);
  *block = 0;
  *size = 0;
  if (thumbnail.empty()) return XIF_OK;  // nothing to copy (a block of 0 bytes cannot be locked)
  OwnedBlock copy;
  if (!copy.Allocate(static_cast<uint32_t>(thumbnail.size()))) return XIF_ERR_MEMORY;
  {
    LockedBlock locked(copy.get());
    if (!locked.ok() || !locked.Bytes().PutView(0, thumbnail)) return XIF_ERR_MEMORY;
    ScanThumbnail(locked.View(static_cast<uint32_t>(thumbnail.size())), flags, tables);
  }
  *size = static_cast<uint32_t>(thumbnail.size());
  *block = copy.Release();
  return XIF_OK;
}

}  // namespace molva
