// cmd_tags.cpp - "molva tags": every value that the parse of a JPEG or TIFF
// file keeps, IFD by IFD, and the segment-level facts of the scan.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "core/blocks.h"
#include "core/container.h"
#include "core/ifd_reader.h"
#include "core/loader.h"
#include "core/records.h"
#include "core/scanner.h"
#include "core/tag_bits.h"
#include "maker/readers.h"
#include "molva.h"
#include "reading.h"
#include "record_fields.h"

namespace molva::cli {
namespace {

std::string HexWord(uint32_t value) {
  std::string text = "0x";
  AppendHex(text, value);
  return text;
}

// Writes nested sections of named values either as indented text or as
// JSON objects.
class Emitter {
 public:
  explicit Emitter(Report& out) : out_(out), json_mode_(!out.text()) { stack_.push_back(&out.json()); }

  bool json() const { return json_mode_; }
  Json& raw() { return *stack_.back(); }

  void Begin(const std::string& name) {
    if (json()) {
      Json& section = raw()[name] = Json::object();
      stack_.push_back(&section);
    } else {
      Line(name + ":");
    }
    ++depth_;
  }
  void End() {
    --depth_;
    if (json()) stack_.pop_back();
  }
  void Number(const std::string& key, uint64_t value) {
    if (json()) {
      raw()[key] = value;
    } else {
      Line(key + ": " + std::to_string(value));
    }
  }
  // A value the reading left out: null, or "not read".
  void NotRead(const std::string& key) {
    if (json()) {
      raw()[key] = nullptr;
    } else {
      Line(key + ": not read");
    }
  }
  void Bits(const std::string& key, uint32_t value) {
    if (json()) {
      raw()[key] = value;
    } else {
      Line(key + ": " + HexWord(value));
    }
  }
  void Text(const std::string& key, const void* bytes, size_t size) {
    if (json()) {
      raw()[key] = std::string(static_cast<const char*>(bytes), size);
    } else {
      Line(key + ": \"" + EscapeBytes(bytes, size) + "\"");
    }
  }
  void String(const std::string& key, const std::string& value) { Text(key, value.data(), value.size()); }
  // A zero-terminated field of at most size bytes.
  void Field(const std::string& key, const void* bytes, size_t size) {
    Text(key, bytes, strnlen(static_cast<const char*>(bytes), size));
  }
  // The text indented by the depth. Written piecewise rather than through
  // a format: a file's listing has a hundred lines or more, and parsing a
  // format for each of them cost more than the parse of the file.
  void Line(const std::string& text) {
    std::string& o = out_.out();
    for (int i = 0; i < depth_; ++i) o += "  ";
    o += text;
    o += '\n';
  }

 private:
  Report& out_;
  const bool json_mode_;
  std::vector<Json*> stack_;
  int depth_ = 1;
};

void EmitIfd(Emitter& out, const std::string& name, uint32_t offset, const std::vector<FieldInfo>& fields,
             const void* ifd, const uint32_t* tags, size_t words, uint32_t next) {
  out.Begin(name);
  out.Number("offset", offset);
  Json* list = nullptr;
  if (out.json()) {
    Json& word_list = out.raw()["tag_words"] = Json::array();
    for (size_t i = 0; i < words; ++i) word_list.push_back(tags[i]);
    list = &(out.raw()["tags"] = Json::array());
  } else {
    std::string line = "tag words:";
    for (size_t i = 0; i < words; ++i) line += " " + HexWord(tags[i]);
    out.Line(line);
  }
  for (const FieldInfo& f : fields) {
    bool present = HasBit(tags, f.bit);
    if (!present && !FieldHasValue(f, ifd)) continue;
    if (list != nullptr) {
      list->push_back({{"tag", f.tag}, {"name", f.name}, {"present", present}, {"value", JsonField(f, ifd)}});
    } else {
      std::string line = "0x";
      AppendHex(line, f.tag, 4);
      out.Line(line + " " + f.name + ": " + FormatField(f, ifd) +
               (present ? "" : "  [tag bit clear: met an even number of times]"));
    }
  }
  out.Number("next_ifd_offset", next);
  out.End();
}

void EmitKMeta(Emitter& out, const std::string& name, const KMetaRun& run, uint32_t options) {
  const KMetaArea& a = run.Area;
  out.Begin(name);
  out.Field("identifier", run.KMetaIdentifier, sizeof run.KMetaIdentifier);
  out.Bits("options", options);
  out.Number("segments", a.KMetaSegmentCount);
  out.Number("total_bytes", a.KMetaTotalBytes);
  out.Number("collected_bytes", a.KMetaCollectedBytes);
  out.Bits("byte_order", a.ByteOrder);
  out.Bits("version", a.Version);
  out.Number("data_offset", a.DataOffset);
  out.Number("entry_count", a.EntryCount);
  out.Field("character_set", a.CharacterSet, sizeof a.CharacterSet);
  out.Number("names_length", a.NamesLength);
  out.Text("names", a.Names, std::min<size_t>(a.NamesLength, sizeof a.Names));
  out.Number("text_length", a.TextLength);
  out.Text("text", a.Text, std::min<size_t>(a.TextLength, sizeof a.Text));
  out.Number("long_text_length", a.LongTextLength);
  out.Text("long_text", a.LongText, std::min<size_t>(a.LongTextLength, sizeof a.LongText));
  uint16_t n = a.EntryCount < kKMetaMaxEntries ? a.EntryCount : static_cast<uint16_t>(kKMetaMaxEntries);
  if (out.json()) {
    Json& relations = out.raw()["relations"] = Json::array();
    for (uint16_t i = 0; i < n; ++i) {
      relations.push_back({{"first_segment", a.Relations[i].FirstSegment},
                           {"chunks", a.Relations[i].ChunkCount},
                           {"word", a.Words[i]}});
    }
  } else {
    for (uint16_t i = 0; i < n; ++i) {
      out.Line("relation " + std::to_string(i + 1) + ": first segment " +
               std::to_string(a.Relations[i].FirstSegment) + ", chunks " +
               std::to_string(a.Relations[i].ChunkCount) + ", word " + std::to_string(a.Words[i]));
    }
  }
  const KInfoArea& k = run.KInfo;
  if (k.KInfoIdentifier[0] != 0) {
    out.Begin("kinfo");
    out.Field("identifier", k.KInfoIdentifier, sizeof k.KInfoIdentifier);
    out.Text("chunk_id", &k.ChunkId, sizeof k.ChunkId);
    out.Number("chunk_offset", k.ChunkOffset);
    out.Number("chunk_size", k.ChunkSize);
    out.End();
  }
  out.End();
}

void EmitMpf(Emitter& out, const ScanState& scan, const ImageRecord& record) {
  const MpfRecord& m = record.Mpf;
  out.Begin("mpf");
  out.Number("segment_size", record.App2SegmentSize);
  out.Field("identifier", m.Identifier, sizeof m.Identifier);
  out.Bits("header_bits", scan.MpfHeaderBits);
  out.Bits("tags", scan.MpfTags);
  out.Bits("byte_order", m.ByteOrder);
  out.Number("magic", m.Magic);
  out.Number("first_ifd_offset", m.FirstIfdOffset);
  out.Text("version", m.MPFVersion, sizeof m.MPFVersion);
  out.Number("number_of_images", m.NumberOfImages);
  out.Number("entry_offset", m.MPEntryOffset);
  out.Number("entry_bytes", m.MPEntryCount);
  ByteOrder order = m.ByteOrder == 0x4949 ? ByteOrder::kLittle : ByteOrder::kBig;
  for (size_t i = 0; i < kMaxMpEntries; ++i) {
    ByteView entry(m.MPEntry[i], sizeof m.MPEntry[i]);
    const uint32_t attribute = entry.U32OrZero(0, order), size = entry.U32OrZero(4, order),
                   offset = entry.U32OrZero(8, order);
    const uint16_t first = entry.U16OrZero(12, order), second = entry.U16OrZero(14, order);
    out.Begin("entry " + std::to_string(i + 1));
    out.Bits("attribute", attribute);
    out.Number("size", size);
    out.Number("offset", offset);
    out.Number("dependent_1", first);
    out.Number("dependent_2", second);
    out.End();
  }
  out.Number("next_ifd_offset", m.NextIfdOffset);
  out.End();
}

// scan_data_read: false when the scan data were not read (ScanDataLength
// is then not known).
void EmitSegments(Emitter& out, const ScanState& scan, const ImageRecord& record, bool scan_data_read) {
  const JpegScanFlags& f = scan.Jpeg;
  out.Begin("segments");
  out.Number("SoiSeen", f.SoiSeen);
  out.Number("DqtCount", f.DqtCount);
  out.Bits("DqtTables", f.DqtTables);
  out.Number("DhtCount", f.DhtCount);
  out.Bits("DhtTables", f.DhtTables);
  out.Number("Sof0Parity", f.Sof0Parity);
  out.Bits("Sof0Fields", f.Sof0Fields);
  out.Number("SosSeen", f.SosSeen);
  out.Bits("SosFields", f.SosFields);
  out.Number("EoiSeen", f.EoiSeen);
  out.Number("ExifApp1Parity", f.ExifApp1Parity);
  out.Number("App1FollowsSoi", f.App1FollowsSoi);
  out.Number("App1SegmentSize", record.Tiff.App1SegmentSize);
  out.Number("KMetaSeen", f.KMetaSeen);
  out.Number("App5SegmentSize", record.App5SegmentSize);
  out.Number("MpfSeen", f.MpfSeen);
  out.Number("OtherSegmentSeen", f.OtherSegmentSeen);
  out.Number("ScanPosition", record.ScanPosition);
  out.Number("CopiedSegmentBytes", record.CopiedSegmentBytes);
  if (scan_data_read) {
    out.Number("ScanDataLength", record.ScanDataLength);
  } else {
    out.NotRead("ScanDataLength");
  }
  out.End();
  const JpegTables& t = record.Jpeg;
  out.Begin("frame");
  out.Number("height", t.FrameHeight);
  out.Number("width", t.FrameWidth);
  out.Bits("sampling_y", t.SamplingY);
  out.Bits("sampling_cb", t.SamplingCb);
  out.Bits("sampling_cr", t.SamplingCr);
  out.End();
}

void EmitTiff(Emitter& out, const TiffScanState& scan, const TiffRecord& r) {
  out.Begin("tiff");
  out.Field("identifier", r.ExifIdentifier, sizeof r.ExifIdentifier);
  out.Bits("header_bits", scan.TiffHeaderBits);
  out.Bits("byte_order", r.TiffByteOrder);
  out.Number("magic", r.TiffMagic);
  out.Number("ifd0_offset", r.Ifd0Offset);
  out.End();
  EmitIfd(out, "IFD0", r.Ifd0Offset, IfdFields(), &r.Ifd0, scan.Ifd0Tags, 9, r.Ifd0.NextIfdOffset);
  const FreeAreaItems& free_area = r.Ifd0.FreeArea;
  if (HasBit(scan.Ifd0Tags, ifd_tag::kFreeOffsets)) {
    out.Begin("IFD0 free area");
    if (HasBit(scan.Ifd0Tags, ifd_tag::kFreeAreaUserComment)) {
      out.Text("user_comment_code", free_area.UserCommentCode, sizeof free_area.UserCommentCode);
      out.Field("user_comment", free_area.UserComment, sizeof free_area.UserComment);
    }
    if (HasBit(scan.Ifd0Tags, ifd_tag::kFreeAreaMakerNote)) {
      out.Number("maker_note_size", free_area.MakerNoteCopySize);
      out.Number("maker_note_offset", free_area.MakerNoteCopyOffset);
    }
    out.Number("kmeta_seen", scan.Ifd0Tags[ifd_tag::kFreeAreaKMetaSeenWord]);
    out.End();
    if (scan.Ifd0Tags[ifd_tag::kFreeAreaKMetaSeenWord] != 0) {
      EmitKMeta(out, "IFD0 free area KMETA", free_area.KMeta,
                scan.Ifd0Tags[ifd_tag::kFreeAreaKMetaOptionsWord]);
    }
  }
  if (r.Ifd0.ExifIfdPointer != 0) {
    EmitIfd(out, "Exif IFD", r.Ifd0.ExifIfdPointer, ExifFields(), &r.ExifIfd, scan.ExifTags, 2,
            r.ExifIfd.NextIfdOffset);
  }
  if (r.ExifIfd.InteroperabilityIfdPointer != 0) {
    EmitIfd(out, "Interoperability IFD", r.ExifIfd.InteroperabilityIfdPointer, InteropFields(), &r.InteropIfd,
            &scan.InteropTags, 1, r.InteropIfd.NextIfdOffset);
  }
  if (r.Ifd0.GPSInfoIfdPointer != 0) {
    EmitIfd(out, "GPS IFD", r.Ifd0.GPSInfoIfdPointer, GpsFields(), &r.GpsIfd, &scan.GpsTags, 1,
            r.GpsIfd.NextIfdOffset);
  }
  if (r.Ifd0.NextIfdOffset != 0) {
    EmitIfd(out, "IFD1", r.Ifd0.NextIfdOffset, IfdFields(), &r.Ifd1, scan.Ifd1Tags, 9, r.Ifd1.NextIfdOffset);
  }
  const bool strip = r.Ifd1.StripByteCounts[0] != 0;
  uint32_t length = strip ? r.Ifd1.StripByteCounts[0] : r.Ifd1.JPEGInterchangeFormatLength;
  if (length != 0) {
    const JpegScanFlags& f = scan.ThumbnailScan;
    out.Begin("thumbnail");
    out.String("from", strip ? "StripOffsets" : "JPEGInterchangeFormat");
    out.Number("offset", strip ? r.Ifd1.StripOffsets[0] : r.Ifd1.JPEGInterchangeFormat);
    out.Number("length", length);
    out.Number("copied", r.ThumbnailSize);
    out.Number("SoiSeen", f.SoiSeen);
    out.Number("DqtCount", f.DqtCount);
    out.Number("DhtCount", f.DhtCount);
    out.Number("Sof0Parity", f.Sof0Parity);
    out.Number("SosSeen", f.SosSeen);
    out.Number("EoiSeen", f.EoiSeen);
    out.Number("height", r.ThumbnailTables.FrameHeight);
    out.Number("width", r.ThumbnailTables.FrameWidth);
    out.End();
  }
}

// Loads and parses one file and shows what the parse kept.
void ShowTags(Report& report) {
  const std::string& name = report.subject();
  Emitter out(report);
  const ReadFile loaded(report.context(), name, LoadMode::kFile);
  ResultCode result = loaded.result();
  const uint32_t size = loaded.size();
  LockedBlock locked;
  if (result == XIF_OK) {
    locked = LockedBlock(loaded.block());
    if (!locked.ok()) result = XIF_ERR_MEMORY;
  }
  ByteView image = locked.ok() ? locked.View(size) : ByteView();
  Container container = DetectContainer(image);
  auto parse = std::make_unique<JpegParse>();
  if (result == XIF_OK) {
    if (container == Container::kJpeg) {
      ClearForJpegParse(parse->Scan, parse->Record);
      result = ScanJpeg(image, kMakerReaders, parse->Scan, parse->Record);
    } else if (container == Container::kTiff) {
      ClearForTiffParse(parse->Scan.Tiff, parse->Record.Tiff);
      result = ReadTiffData(image, size, kMakerReaders, parse->Scan.Tiff, parse->Record.Tiff);
    } else {
      result = XIF_ERR_FORMAT;
    }
  }
  report.Fail(result);
  if (out.json()) {
    out.raw()["file"] = name;
    out.raw()["result"] = ResultJson(result);
  } else if (locked.ok()) {
    report.Print("%s: %s\n", name.c_str(), DescribeResult(result).c_str());
  }
  if (locked.ok() && (container == Container::kJpeg || container == Container::kTiff)) {
    out.String("container", container == Container::kJpeg ? "JPEG" : "TIFF");
    out.Number("size", size);
    if (container == Container::kJpeg) {
      EmitSegments(out, parse->Scan, parse->Record, loaded.scan_data_read());
      if (parse->Scan.Jpeg.KMetaSeen != 0)
        EmitKMeta(out, "kmeta", parse->Record.KMeta, parse->Scan.KMetaOptions);
      if (parse->Scan.Jpeg.MpfSeen != 0) EmitMpf(out, parse->Scan, parse->Record);
    }
    if (parse->Scan.Tiff.TiffHeaderBits != 0) EmitTiff(out, parse->Scan.Tiff, parse->Record.Tiff);
  }
  ReleaseRecord(parse->Record);
}

class Tags final : public Command {
  void Define(Options& o) override { o.Inputs(&inputs_); }
  int Run(Context& context) override { return RunEach(context, inputs_, ShowTags); }
  Inputs inputs_;
};

const Register<Tags> kTags{"tags", "show every value the parse of a JPEG or TIFF file keeps",
                           "For a JPEG file: the segments seen with their flags, sizes and positions, the\n"
                           "frame, the KMETA directory and the MPF index when present. For JPEG and TIFF\n"
                           "files: the TIFF header and every IFD (IFD0 with its free area, Exif,\n"
                           "interoperability, GPS, IFD1) with tag numbers, names and decoded values\n"
                           "(rationals as n/d with their decimal value, texts escaped), and the\n"
                           "thumbnail. A value whose tag bit is clear (its tag met an even number of\n"
                           "times) is marked. The values read before a failure are shown too.\n"
                           "Only the metadata is read, where it lies in the file: ScanDataLength, which\n"
                           "only the entropy-coded data tell, shows as \"not read\" (null in JSON)\n"
                           "unless the global option --full reads the whole file."};

}  // namespace
}  // namespace molva::cli
