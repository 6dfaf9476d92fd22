// avi_walk.cpp - the AVI walker (see avi.h).
#include "core/jpeg_tables.h"
#include "media/avi.h"
#include "media/riff_items.h"
#include "platform/platform.h"

namespace molva {
namespace {

// A chunk identifier as a big-endian number.
uint32_t IdNumber(const uint8_t id[4]) {
  uint32_t number = ByteView(id, 4).U32OrZero(0, ByteOrder::kBig);
  return number;
}

// Reads a signed 32-bit field; a failed read leaves it untouched.
void ReadI32(ByteCursor& cursor, int32_t* value) {
  uint32_t raw = 0;
  if (cursor.ReadU32(&raw)) *value = static_cast<int32_t>(raw);
}

void ReadI16(ByteCursor& cursor, int16_t* value) {
  uint16_t raw = 0;
  if (cursor.ReadU16(&raw)) *value = static_cast<int16_t>(raw);
}

// The fields that the chunk's data covers wholly are read; the others
// stay 0.
AviMainHeader ReadMainHeader(const RiffChunk& chunk) {
  AviMainHeader h{};
  h.Identifier = IdNumber(chunk.Id);
  h.Size = chunk.Size;
  ByteCursor c(chunk.Data.FirstUpTo(56), ByteOrder::kLittle);
  uint32_t* fields[] = {
      &h.MicroSecPerFrame, &h.MaxBytesPerSec, &h.PaddingGranularity,  &h.Flags,      &h.TotalFrames,
      &h.InitialFrames,    &h.Streams,        &h.SuggestedBufferSize, &h.Width,      &h.Height,
      &h.Reserved[0],      &h.Reserved[1],    &h.Reserved[2],         &h.Reserved[3]};
  for (uint32_t* field : fields) c.ReadU32(field);
  return h;
}

AviStreamHeader ReadStreamHeader(const RiffChunk& chunk) {
  AviStreamHeader h{};
  h.Identifier = IdNumber(chunk.Id);
  h.Size = chunk.Size;
  ByteCursor c(chunk.Data.FirstUpTo(56), ByteOrder::kBig);
  c.ReadU32(&h.Type);
  c.ReadU32(&h.Handler);
  c.set_order(ByteOrder::kLittle);
  c.ReadU32(&h.Flags);
  c.ReadU16(&h.Priority);
  c.ReadU16(&h.Language);
  uint32_t* fields[] = {&h.InitialFrames,       &h.Scale,   &h.Rate,      &h.Start, &h.Length,
                        &h.SuggestedBufferSize, &h.Quality, &h.SampleSize};
  for (uint32_t* field : fields) c.ReadU32(field);
  ReadI16(c, &h.FrameLeft);
  ReadI16(c, &h.FrameTop);
  ReadI16(c, &h.FrameRight);
  ReadI16(c, &h.FrameBottom);
  return h;
}

AviVideoFormat ReadVideoFormat(const ByteView& data) {
  AviVideoFormat f{};
  ByteCursor c(data.FirstUpTo(40), ByteOrder::kLittle);
  c.ReadU32(&f.Size);
  ReadI32(c, &f.Width);
  ReadI32(c, &f.Height);
  c.ReadU16(&f.Planes);
  c.ReadU16(&f.BitCount);
  c.set_order(ByteOrder::kBig);
  c.ReadU32(&f.Compression);
  c.set_order(ByteOrder::kLittle);
  c.ReadU32(&f.SizeImage);
  ReadI32(c, &f.XPelsPerMeter);
  ReadI32(c, &f.YPelsPerMeter);
  c.ReadU32(&f.ClrUsed);
  c.ReadU32(&f.ClrImportant);
  return f;
}

AviAudioFormat ReadAudioFormat(const ByteView& data) {
  AviAudioFormat f{};
  ByteCursor c(data.FirstUpTo(18), ByteOrder::kLittle);
  c.ReadU16(&f.FormatTag);
  c.ReadU16(&f.Channels);
  c.ReadU32(&f.SamplesPerSec);
  c.ReadU32(&f.AvgBytesPerSec);
  c.ReadU16(&f.BlockAlign);
  c.ReadU16(&f.BitsPerSample);
  c.ReadU16(&f.ExtraSize);
  return f;
}

// The stream list behind the list type "strl". The stream is taken for
// sound until its stream header says otherwise; a stream header of another
// type than "vids" and "auds" makes the rest of the list belong to neither,
// so that its format is not taken for the sound's.
void WalkStreamList(const ByteView& body, AviFlags& flags, AviRecord& record) {
  enum class Stream { kAudio, kVideo, kOther };
  Stream stream = Stream::kAudio;
  ForEachRiffChunk(body, 0, [&](const RiffChunk& chunk) {
    if (chunk.Is("strh")) {
      const AviStreamHeader header = ReadStreamHeader(chunk);
      if (header.Type == kStreamTypeVideo) {
        stream = Stream::kVideo;
        record.VideoStreamHeader = header;
        flags.VideoBits ^= stream_bit::kHeader;
      } else if (header.Type == kStreamTypeAudio) {
        stream = Stream::kAudio;
        record.AudioStreamHeader = header;
        flags.AudioBits ^= stream_bit::kHeader;
      } else {
        stream = Stream::kOther;
        flags.HdrlOther = 1;
      }
    } else if (chunk.Is("strf") && stream == Stream::kVideo) {
      record.VideoFormat = ReadVideoFormat(chunk.Data);
      flags.VideoBits ^= stream_bit::kFormat;
    } else if (chunk.Is("strf") && stream == Stream::kAudio) {
      record.AudioFormat = ReadAudioFormat(chunk.Data);
      flags.AudioBits ^= stream_bit::kFormat;
    } else {
      flags.HdrlOther = 1;
      if (stream == Stream::kVideo) flags.VideoBits |= stream_bit::kOther;
      if (stream == Stream::kAudio) flags.AudioBits |= stream_bit::kOther;
    }
    return XIF_OK;
  });
}

// The header list: "avih", "IDIT" and the stream lists. A list of another
// type than "strl" is another chunk of the header list.
void WalkHeaderList(const ByteView& body, AviFlags& flags, AviRecord& record) {
  ForEachRiffChunk(body, 0, [&](const RiffChunk& chunk) {
    uint8_t type[4];
    ByteView list;
    if (chunk.Is("avih")) {
      record.MainHeader = ReadMainHeader(chunk);
      flags.AvihFlip ^= 1u;
    } else if (chunk.Is("IDIT")) {
      CopyText(chunk.Data, record.RecordingDate, sizeof record.RecordingDate);
      flags.IditFlip ^= 1u;
    } else if (chunk.Is("LIST") && ReadListHead(chunk, type, &list) == ListHead::kOk &&
               IdEquals(type, "strl")) {
      WalkStreamList(list, flags, record);
    } else {
      flags.HdrlOther = 1;
    }
    return XIF_OK;
  });
}

// "thum": the bytes before the first 0xFF are passed over; the rest of the
// item is copied into a new block and scanned as a JPEG stream. A later
// "thum" item replaces the thumbnail, its tables and its scan flags. An
// item without a 0xFF byte holds no stream and leaves the thumbnail as it
// was.
ResultCode CopyJunkThumbnail(const ByteView& data, AviFlags& flags, AviRecord& record) {
  const size_t start = data.Find(0, 0xFF);
  if (start == kNotFound) return XIF_OK;
  ReleaseAviRecord(record);
  flags.ThumbnailScan = JpegScanFlags{};
  MemBlock block = 0;
  uint32_t size = 0;
  ResultCode r = CopyAndScanThumbnail(data.FromOrEmpty(start), flags.ThumbnailScan, record.ThumbnailTables,
                                      &block, &size);
  record.ThumbnailBlock = block;
  record.ThumbnailSize = size;
  return r;
}

// The maker's items in a top-level "JUNK" chunk; the first unknown item
// ends the walk (the rest of the chunk is padding).
ResultCode WalkJunk(const ByteView& junk, AviFlags& flags, AviRecord& record) {
  return ForEachRiffChunk(junk, 0, [&](const RiffChunk& item) -> ResultCode {
    if (item.Is("ucmt")) {
      flags.JunkUcmtFlip ^= 1u;
      CopyComment(item, record.JunkUserComment);
    } else if (item.Is("mnrt")) {
      flags.JunkMnrtFlip ^= 1u;
      CopyText(item.Data, record.JunkMakerNote, sizeof record.JunkMakerNote);
    } else if (item.Is("kdc ") || item.Is("kdc2")) {
      flags.JunkKdcFlip ^= 1u;
      CopyText(item.Data, record.JunkKdc, sizeof record.JunkKdc);
    } else if (item.Is("thum")) {
      return CopyJunkThumbnail(item.Data, flags, record);
    } else {
      flags.JunkOther = 1;
      return kStopWalk;
    }
    return XIF_OK;
  });
}

ResultCode WalkTopLevel(const ByteView& image, AviFlags& flags, AviRecord& record) {
  return ForEachRiffChunk(image, 12, [&](const RiffChunk& chunk) -> ResultCode {
    if (chunk.Is("JUNK")) {
      ResultCode r = WalkJunk(chunk.Data, flags, record);
      flags.JunkFlip ^= 1u;
      return r;
    }
    if (chunk.Is("idx1")) {
      flags.Idx1Found = 1;
      return kStopWalk;
    }
    if (!chunk.Is("LIST")) return XIF_OK;
    uint8_t type[4];
    ByteView body;
    const ResultCode head = ReadListHeadOrStop(chunk, type, &body);
    if (head != XIF_OK) return head;
    if (IdEquals(type, "INFO")) {
      WalkInfoItems(body, flags.InfoItems, record.Info);
      flags.InfoFlip ^= 1u;
    } else if (IdEquals(type, "hdrl")) {
      WalkHeaderList(body, flags, record);
      flags.HdrlFlip ^= 1u;
    } else if (IdEquals(type, "movi")) {
      flags.MoviFlip ^= 1u;
    } else {
      return XIF_ERR_FORMAT;
    }
    return XIF_OK;
  });
}

}  // namespace

ResultCode WalkAvi(const ByteView& image, AviFlags& flags, AviRecord& record) {
  if (!image.Equals(0, "RIFF", 4) || !image.Equals(8, "AVI ", 4)) return XIF_ERR_FORMAT;
  if (flags.Idx1Found != 0) return XIF_OK;
  ResultCode r = WalkTopLevel(image, flags, record);
  if (r != XIF_OK) ReleaseAviRecord(record);
  return r;
}

void ReleaseAviRecord(AviRecord& record) {
  if (record.ThumbnailBlock != 0) platform::MemFree(record.ThumbnailBlock);
  record.ThumbnailBlock = 0;
  record.ThumbnailSize = 0;
}

}  // namespace molva
