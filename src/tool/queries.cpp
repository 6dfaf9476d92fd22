// queries.cpp - what the tool reads beyond the exports (tools/molva/
// library.h): the head segments of a JPEG image, the file information over
// one load, maker notes, and the AVI and KMETA data the exports hand over,
// read through the bounded reader.
#include <cstdio>
#include <cstring>

#include "core/blocks.h"
#include "core/bytes.h"
#include "core/jpeg_segments.h"
#include "core/loader.h"
#include "core/scanner.h"
#include "exports/guard.h"
#include "identify/file_info.h"
#include "items/kmeta_access.h"
#include "maker/maker_note.h"
#include "molva/library.h"
#include "tool/stored_tags.h"
#include "write/splice.h"

namespace molva::tool {
namespace {

const char* ActionName(HeadAction action) {
  switch (action) {
    case HeadAction::kKept:
      return "kept";
    case HeadAction::kCarried:
      return "carried";
    case HeadAction::kReplaced:
      return "replaced";
    case HeadAction::kDropped:
      return "dropped";
    case HeadAction::kScan:
      return "scan";
  }
  return "";
}

std::string Escaped(const char* text, size_t size) {
  std::string s;
  for (size_t i = 0; i < size && text[i] != 0; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      s += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      s += hex;
    }
  }
  return s;
}

// The identifier at the start of an APPn payload (up to its zero byte, at
// most 16 bytes), shown escaped.
std::string Identifier(const ByteView& image, const molva::HeadSegment& s) {
  if (!jpeg_marker::IsApp(s.marker)) return "";
  ByteView payload;
  if (!image.Sub(s.offset + 4, s.size - 4, &payload)) return "";
  char id[16] = {};
  const size_t n = payload.CopyUpTo(0, sizeof id, id);
  return Escaped(id, n);
}

// A four-character code kept as a little-endian 32-bit number whose first
// character is the most significant byte, as the AVI records keep
// identifiers, types and handlers.
std::string FourCc(const ByteView& record, size_t offset) {
  const uint32_t v = record.U32OrZero(offset, ByteOrder::kLittle);
  const char c[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  return std::string(c, 4);
}

uint32_t Le32(const ByteView& record, size_t offset) { return record.U32OrZero(offset, ByteOrder::kLittle); }

uint32_t Le16(const ByteView& record, size_t offset) { return record.U16OrZero(offset, ByteOrder::kLittle); }

}  // namespace

ResultCode ListHead(MemBlock block, uint32_t size, bool new_mpf, bool new_kmeta,
                    std::vector<HeadSegment>* segments, uint32_t* kept) {
  segments->clear();
  *kept = 0;
  const uint32_t replaced = (new_mpf ? new_segment::kMpf : 0) | (new_kmeta ? new_segment::kKMeta : 0);
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  const ByteView image = locked.View(size);
  std::vector<molva::HeadSegment> found;
  result = ListHeadSegments(image, replaced, &found);
  for (const molva::HeadSegment& s : found) {
    segments->push_back(
        {s.marker, MarkerName(s.marker), Identifier(image, s), s.offset, s.size, ActionName(s.action)});
  }
  if (result == XIF_OK) result = KeptHeadSize(image, replaced, kept);
  return result;
}

InfoQuery QueryInfo(const std::string& file, bool memory, Reading reading) {
  InfoQuery r;
  // The second set exists for JPEG and TIFF only.
  auto second_set = [&] { return r.result == XIF_OK && r.info.FormatCode != 9; };
  if (memory) {
    MemBlock block = 0;
    uint32_t size = 0;
    r.result = CreateMemFromFile(&block, file.c_str(), &size);
    const Block owned(block);
    if (r.result == XIF_OK) r.result = GetXIFMemInfo(block, size, &r.info);
    r.has_ex = second_set();
    if (r.has_ex) r.ex_result = GetXIFMemInfoEx(block, size, &r.ex);
    if (r.result == XIF_OK) r.stored_result = StoredTagsOf(file, block, size, true, &r.stored);
    return r;
  }
  // What the two file forms do (the selective load, or the head-only one;
  // the real file size for a movie's size field), with the load made once.
  LoadedFile loaded;
  const LoadMode mode = reading == Reading::kHeadOnly ? LoadMode::kHead : LoadMode::kSelective;
  r.result = Guard([&] { return molva::Load(file.c_str(), mode, &loaded); });
  const molva::ScanDataNotRead scope(!loaded.scan_data_read);
  if (r.result == XIF_OK) {
    r.result =
        Guard([&] { return ReadFileInfo(loaded.block.get(), loaded.size, loaded.file_size, &r.info); });
  }
  r.has_ex = second_set();
  if (r.has_ex) r.ex_result = Guard([&] { return ReadFileInfoEx(loaded.block.get(), loaded.size, &r.ex); });
  // The selective load holds a JPEG or TIFF file whole, a movie as its
  // skeleton.
  if (r.result == XIF_OK) {
    r.stored_result =
        StoredTagsOf(file, loaded.block.get(), loaded.size, reading == Reading::kAsExport, &r.stored);
  }
  return r;
}

ResultCode ReadMakerNote(MemBlock block, uint32_t size, uint32_t offset, MakerNote* note) {
  *note = MakerNote{};
  LockedBlock locked;
  const ResultCode locked_result = LockImage(block, size, &locked);
  if (locked_result != XIF_OK) return locked_result;
  MakerNoteFlags flags{};
  MakerNoteRecord r{};
  const ResultCode result = molva::ReadMakerNote(locked.View(size), offset, flags, r);
  if (result != XIF_OK) return result;
  namespace mn = maker_note_bit;
  const uint32_t bits = flags.MakerNote;
  note->signature.assign(reinterpret_cast<const char*>(r.Signature), sizeof r.Signature);
  note->entry_count = r.EntryCount;
  note->flags = bits;
  note->has_tag1 = (bits & mn::kTag1) != 0;
  note->has_tag2 = (bits & mn::kTag2) != 0;
  note->has_tag3 = (bits & mn::kDistortionValueA) != 0;
  note->has_tag4 = (bits & mn::kTag4) != 0;
  note->has_serial = (bits & mn::kSerialNumber) != 0;
  note->has_clip_offset = (bits & mn::kClipImageOffset) != 0;
  note->has_clip_length = (bits & mn::kClipImageLength) != 0;
  note->has_other_tags = (bits & mn::kOtherTag) != 0;
  note->has_camera_info = (bits & mn::kCameraInfo) != 0;
  note->tag1.assign(reinterpret_cast<const char*>(r.Tag1), sizeof r.Tag1);
  note->tag2.assign(reinterpret_cast<const char*>(r.Tag2),
                    strnlen(reinterpret_cast<const char*>(r.Tag2), sizeof r.Tag2));
  note->tag3 = r.DistortionValueA;
  note->tag4 = r.Tag4;
  note->serial_number.assign(reinterpret_cast<const char*>(r.SerialNumber), sizeof r.SerialNumber);
  note->clip_offset = r.ClipImageOffset;
  note->clip_length = r.ClipImageLength;
  const CameraInfoRecord& c = r.CameraInfo;
  note->camera_info_header.assign(reinterpret_cast<const char*>(c.Header),
                                  strnlen(reinterpret_cast<const char*>(c.Header), sizeof c.Header));
  note->camera_info_entries = c.EntryCount;
  note->camera_info_flags = flags.CameraInfo;
  return XIF_OK;
}

AviHeaders ReadAviHeaders(const AviInfo& a) {
  // Each header as the record holds it: identifier, size, then its fields.
  const ByteView m(a.MainHeader, sizeof a.MainHeader);
  const ByteView vs(a.VideoStreamHeader, sizeof a.VideoStreamHeader);  // ..., type, handler, ...
  const ByteView vf(a.VideoFormat, sizeof a.VideoFormat);              // a bitmap information header
  const ByteView as(a.AudioStreamHeader, sizeof a.AudioStreamHeader);
  const ByteView af(a.AudioFormat, sizeof a.AudioFormat);
  AviHeaders h;
  h.main_header = FourCc(m, 0);
  h.micro_sec_per_frame = Le32(m, 8);
  h.total_frames = Le32(m, 24);
  h.streams = Le32(m, 32);
  h.width = Le32(m, 40);
  h.height = Le32(m, 44);
  h.video_stream_type = FourCc(vs, 8);
  h.video_handler = FourCc(vs, 12);
  h.video_scale = Le32(vs, 28);
  h.video_rate = Le32(vs, 32);
  h.video_length = Le32(vs, 40);
  h.video_width = Le32(vf, 4);
  h.video_height = Le32(vf, 8);
  h.video_bit_count = Le16(vf, 14);
  h.video_compression = FourCc(vf, 16);
  h.audio_stream_type = FourCc(as, 8);
  h.audio_rate = Le32(as, 32);
  h.audio_format_tag = Le16(af, 0);
  h.audio_channels = Le16(af, 2);
  h.audio_samples_per_sec = Le32(af, 4);
  h.audio_avg_bytes_per_sec = Le32(af, 8);
  h.audio_block_align = Le16(af, 12);
  h.audio_bits_per_sample = Le16(af, 14);
  return h;
}

std::vector<std::pair<uint16_t, uint16_t>> ReadRelationTable(const uint8_t* table, size_t bytes,
                                                             uint16_t count) {
  static_assert(kRelationTableBytes == kKMetaRelationsBuffer);
  std::vector<std::pair<uint16_t, uint16_t>> entries;
  // The readers fill the table in the machine's byte order.
  const ByteView view(table, bytes);
  for (uint16_t i = 0; i < count && 4u * i + 4 <= bytes; ++i) {
    const uint16_t first = view.U16OrZero(4u * i, kHostOrder),
                   chunks = view.U16OrZero(4u * i + 2, kHostOrder);
    entries.emplace_back(first, chunks);
  }
  return entries;
}

}  // namespace molva::tool
