// listing.cpp - the parse records of a JPEG or TIFF image listed whole for
// the tool (molva tags; see tools/molva/library.h): section by section,
// every tag field with its value copied out of the records.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/blocks.h"
#include "core/container.h"
#include "core/ifd_reader.h"
#include "core/records.h"
#include "core/scanner.h"
#include "core/tag_bits.h"
#include "core/tag_fields.h"
#include "identify/identify.h"
#include "maker/readers.h"
#include "molva/library.h"

namespace molva::tool {
namespace {

using K = FieldKind;

// The bytes of a record field.
std::string TextOf(const void* bytes, size_t size) {
  // Takes exactly size bytes, zeros included, so it suits fields whose length is known from
  // elsewhere.
  return std::string(static_cast<const char*>(bytes), size);
}
// A zero-terminated field of at most size bytes.
std::string FieldOf(const void* bytes, size_t size) {
  // strnlen stops at size, so a field filled to its last byte with no closing zero gives all size
  // characters and nothing behind the field is read.
  return TextOf(bytes, strnlen(static_cast<const char*>(bytes), size));
}

// A value of the record, read by the field's offset in its IFD record
// through the bounded reader over the record's bytes.
class RecordReader {
 public:
  RecordReader(const void* record, size_t size) : view_(record, size) {}
  template <class T>
  T Get(size_t offset) const {
    // The result of CopyIfInside is not looked at: the value starts at zero, and zero is what the
    // caller gets when nothing is copied.
    T value{};
    view_.CopyIfInside(offset, sizeof value, &value);  // host order: the records are the library's own
    return value;
  }
  std::string Bytes(size_t offset, size_t size) const {
    std::string bytes(size, '\0');
    // A range the view refuses gives an empty string, not size zero bytes, so a caller can tell it
    // from a field that is really all zeros.
    if (!view_.Copy(offset, size, bytes.data())) bytes.clear();
    return bytes;
  }

 private:
  ByteView view_;
};

// Picks the record type by the address of the list, not by its contents. The accessors therefore
// have to hand out the same object on each call, and a copied list would fall through to
// IfdRecord. IFD0 and IFD1 share that last case.
size_t RecordSize(const std::vector<FieldInfo>& fields) {
  if (&fields == &ExifFields()) return sizeof(ExifIfdRecord);
  if (&fields == &GpsFields()) return sizeof(GpsIfdRecord);
  if (&fields == &InteropFields()) return sizeof(InteropIfdRecord);
  return sizeof(IfdRecord);
}

// Turns one field into a value by its kind. f.offset counts from the start of the record that f
// belongs to, so record and f must come from the same pair of type and list. The single-number
// kinds leave v.kind at its default; the others set it before reading.
FieldValue ValueOf(const FieldInfo& f, const void* record, size_t record_size) {
  const RecordReader r(record, record_size);
  FieldValue v;
  switch (f.kind) {
    case K::kU8:
      v.numbers = {r.Get<uint8_t>(f.offset)};
      return v;
    case K::kU16:
      v.numbers = {r.Get<uint16_t>(f.offset)};
      return v;
    case K::kU32:
      v.numbers = {r.Get<uint32_t>(f.offset)};
      return v;
    case K::kU16s:
      v.kind = FieldValue::Kind::kNumbers;
      for (uint32_t i = 0; i < f.count; ++i) v.numbers.push_back(r.Get<uint16_t>(f.offset + 2 * i));
      return v;
    case K::kStrips: {
      v.kind = FieldValue::Kind::kStrips;
      v.count = r.Get<uint32_t>(offsetof(IfdRecord, StripCount));
      // v.count keeps the number of strips the record states, while numbers gets at most
      // kMaxStrips of them. A reader of the value can thus see that the list was cut: with a
      // stated count of kMaxStrips + 5, the last 5 show only in the count.
      const uint32_t n = std::min<uint32_t>(v.count, kMaxStrips);
      for (uint32_t i = 0; i < n; ++i) v.numbers.push_back(r.Get<uint32_t>(f.offset + 4 * i));
      return v;
    }
    case K::kIso: {
      v.kind = FieldValue::Kind::kNumbers;
      const uint16_t n = r.Get<uint16_t>(offsetof(ExifIfdRecord, ISOSpeedRatingsCount));
      for (uint32_t i = 0; i < n; ++i) v.numbers.push_back(r.Get<uint16_t>(f.offset + 2 * i));
      return v;
    }
    case K::kRationals:
      v.kind = FieldValue::Kind::kRationals;
      // Goes by the field's declared count, not by the values found, so a field of three rationals
      // is marked multiple even when all are zero.
      v.multiple = f.count > 1;
      for (uint32_t i = 0; i < f.count; ++i) {
        // A rational is two 32-bit numbers, hence the step of 8 bytes: the third one of a field
        // lies 16 bytes behind its offset.
        const auto q = r.Get<Rational>(f.offset + 8 * i);
        v.rationals.emplace_back(q.Numerator, q.Denominator);
      }
      return v;
    case K::kSRationals: {
      v.kind = FieldValue::Kind::kSRational;
      const auto q = r.Get<SRational>(f.offset);
      v.rationals.emplace_back(q.Numerator, q.Denominator);
      return v;
    }
    case K::kText: {
      v.kind = FieldValue::Kind::kText;
      const std::string bytes = r.Bytes(f.offset, f.size);
      // The whole field is fetched within the record's bounds first and cut at its first zero
      // afterwards. If the fetch fails, bytes is empty and so is the text.
      v.bytes = bytes.substr(0, strnlen(bytes.c_str(), bytes.size()));
      // The room the field has in the record, not the length of the text: "abc" in a field of 20
      // bytes gives a count of 20.
      v.count = static_cast<uint32_t>(f.size);
      return v;
    }
    case K::kBytes:
      v.kind = FieldValue::Kind::kBytes;
      v.bytes = r.Bytes(f.offset, f.size);
      return v;
    case K::kMakerNote: {
      v.kind = FieldValue::Kind::kMakerNote;
      v.count = r.Get<uint16_t>(offsetof(ExifIfdRecord, MakerNoteLength));
      v.offset = r.Get<uint32_t>(offsetof(ExifIfdRecord, MakerNoteOffset));
      // The stated length may be more than the field holds, so the smaller of the two is copied. A
      // length of 500 over a field of 300 bytes gives count 500 and 300 bytes.
      v.bytes = r.Bytes(f.offset, std::min<size_t>(v.count, f.size));
      return v;
    }
    case K::kUserComment: {
      v.kind = FieldValue::Kind::kUserComment;
      // The character code is eight bytes of its own ahead of the comment and is kept whole, zeros
      // included; only the comment text is cut at its first zero.
      v.code = r.Bytes(offsetof(ExifIfdRecord, UserCommentCode), 8);
      const std::string bytes = r.Bytes(f.offset, f.size);
      v.bytes = bytes.substr(0, strnlen(bytes.c_str(), bytes.size()));
      return v;
    }
  }
  // Reached only by a kind that no case names; the value is then left as constructed.
  return v;
}

// Lists one IFD as a section. words is the length of the tags array in 32-bit words, and the array
// must also cover the bit of every field in the list, since HasBit is asked for each. offset and
// next are printed as given, without being followed.
void EmitIfd(ListingSink& out, const std::string& name, uint32_t offset, const std::vector<FieldInfo>& fields,
             const void* ifd, const uint32_t* tags, size_t words, uint32_t next) {
  out.Begin(name);
  out.Number("offset", offset);
  out.Words("tag_words", std::vector<uint32_t>(tags, tags + words));
  for (const FieldInfo& f : fields) {
    const bool present = HasBit(tags, f.bit);
    // A field is skipped only when its tag bit is clear and the record holds no value for it. A
    // value without its bit is still listed, with present false, so the two can be told apart in
    // the output.
    if (!present && !FieldHasValue(f, ifd)) continue;
    out.Tag(TagEntry{f.tag, f.name, present, ValueOf(f, ifd, RecordSize(fields))});
  }
  out.Number("next_ifd_offset", next);
  out.End();
}

// Serves both the KMETA run of the JPEG segments and the one in the IFD0 free area. The options
// come as an argument because they are kept in the scan state, at a different place for each of
// the two, and not in the run.
void EmitKMeta(ListingSink& out, const std::string& name, const KMetaRun& run, uint32_t options) {
  const KMetaArea& a = run.Area;
  out.Begin(name);
  out.Text("identifier", FieldOf(run.KMetaIdentifier, sizeof run.KMetaIdentifier));
  out.Bits("options", options);
  out.Number("segments", a.KMetaSegmentCount);
  out.Number("total_bytes", a.KMetaTotalBytes);
  out.Number("collected_bytes", a.KMetaCollectedBytes);
  out.Bits("byte_order", a.ByteOrder);
  out.Bits("version", a.Version);
  out.Number("data_offset", a.DataOffset);
  out.Number("entry_count", a.EntryCount);
  out.Text("character_set", FieldOf(a.CharacterSet, sizeof a.CharacterSet));
  out.Number("names_length", a.NamesLength);
  // The length is printed above as stated, but the bytes taken stop at the end of the array; the
  // two texts below follow the same rule.
  out.Text("names", TextOf(a.Names, std::min<size_t>(a.NamesLength, sizeof a.Names)));
  out.Number("text_length", a.TextLength);
  out.Text("text", TextOf(a.Text, std::min<size_t>(a.TextLength, sizeof a.Text)));
  out.Number("long_text_length", a.LongTextLength);
  out.Text("long_text", TextOf(a.LongText, std::min<size_t>(a.LongTextLength, sizeof a.LongText)));
  // EntryCount is printed above as stated and is limited here, because Relations and Words are
  // indexed by it. Both arrays run in parallel: entry i of one belongs to entry i of the other.
  uint16_t n = a.EntryCount < kKMetaMaxEntries ? a.EntryCount : static_cast<uint16_t>(kKMetaMaxEntries);
  std::vector<ListingSink::Relation> relations;
  for (uint16_t i = 0; i < n; ++i) {
    relations.push_back({a.Relations[i].FirstSegment, a.Relations[i].ChunkCount, a.Words[i]});
  }
  out.Relations(relations);
  const KInfoArea& k = run.KInfo;
  // A first identifier byte of zero means there is no KInfo to list. The section is opened before
  // the outer one ends, so it nests inside the KMETA section.
  if (k.KInfoIdentifier[0] != 0) {
    out.Begin("kinfo");
    out.Text("identifier", FieldOf(k.KInfoIdentifier, sizeof k.KInfoIdentifier));
    out.Text("chunk_id", TextOf(&k.ChunkId, sizeof k.ChunkId));
    out.Number("chunk_offset", k.ChunkOffset);
    out.Number("chunk_size", k.ChunkSize);
    out.End();
  }
  out.End();
}

// The header fields are already numbers in the record, but the entries are still raw bytes in the
// order of the MPF header, so they are decoded here.
void EmitMpf(ListingSink& out, const ScanState& scan, const ImageRecord& record) {
  const MpfRecord& m = record.Mpf;
  out.Begin("mpf");
  out.Number("segment_size", record.App2SegmentSize);
  out.Text("identifier", FieldOf(m.Identifier, sizeof m.Identifier));
  out.Bits("header_bits", scan.MpfHeaderBits);
  out.Bits("tags", scan.MpfTags);
  out.Bits("byte_order", m.ByteOrder);
  out.Number("magic", m.Magic);
  out.Number("first_ifd_offset", m.FirstIfdOffset);
  out.Text("version", TextOf(m.MPFVersion, sizeof m.MPFVersion));
  out.Number("number_of_images", m.NumberOfImages);
  out.Number("entry_offset", m.MPEntryOffset);
  out.Number("entry_bytes", m.MPEntryCount);
  // 0x4949 is "II", the little-endian mark, and reads the same in either byte order because its
  // two bytes are equal. Any other value is taken as big-endian.
  ByteOrder order = m.ByteOrder == 0x4949 ? ByteOrder::kLittle : ByteOrder::kBig;
  // Every slot of the record is listed, whatever NumberOfImages says.
  for (size_t i = 0; i < kMaxMpEntries; ++i) {
    ByteView entry(m.MPEntry[i], sizeof m.MPEntry[i]);
    // An entry is 16 bytes: three 32-bit numbers at 0, 4 and 8, then two 16-bit ones at 12 and 14.
    // In little-endian order the bytes 10 27 00 00 at 4 give a size of 10000.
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
void EmitSegments(ListingSink& out, const ScanState& scan, const ImageRecord& record, bool scan_data_read) {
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

// Lists the header and IFD0 unconditionally and each further IFD only when the offset that leads
// to it is not zero. It is used for a TIFF file and for the Exif data of a JPEG alike.
void EmitTiff(ListingSink& out, const TiffScanState& scan, const TiffRecord& r) {
  out.Begin("tiff");
  out.Text("identifier", FieldOf(r.ExifIdentifier, sizeof r.ExifIdentifier));
  out.Bits("header_bits", scan.TiffHeaderBits);
  out.Bits("byte_order", r.TiffByteOrder);
  out.Number("magic", r.TiffMagic);
  out.Number("ifd0_offset", r.Ifd0Offset);
  out.End();
  // The number before the last argument is the length of the tag array in words: 9 for IFD0 and
  // IFD1, 2 for the Exif IFD, 1 for the Interoperability and GPS IFDs. It has to match the arrays
  // of TiffScanState, because EmitIfd copies that many words.
  EmitIfd(out, "IFD0", r.Ifd0Offset, IfdFields(), &r.Ifd0, scan.Ifd0Tags, 9, r.Ifd0.NextIfdOffset);
  const FreeAreaItems& free_area = r.Ifd0.FreeArea;
  if (HasBit(scan.Ifd0Tags, ifd_tag::kFreeOffsets)) {
    out.Begin("IFD0 free area");
    if (HasBit(scan.Ifd0Tags, ifd_tag::kFreeAreaUserComment)) {
      out.Text("user_comment_code", TextOf(free_area.UserCommentCode, sizeof free_area.UserCommentCode));
      out.Text("user_comment", FieldOf(free_area.UserComment, sizeof free_area.UserComment));
    }
    if (HasBit(scan.Ifd0Tags, ifd_tag::kFreeAreaMakerNote)) {
      out.Number("maker_note_size", free_area.MakerNoteCopySize);
      out.Number("maker_note_offset", free_area.MakerNoteCopyOffset);
    }
    // This constant and the options one below index a whole word of Ifd0Tags, whereas the
    // constants given to HasBit are bit numbers; the two sorts cannot be exchanged.
    out.Number("kmeta_seen", scan.Ifd0Tags[ifd_tag::kFreeAreaKMetaSeenWord]);
    out.End();
    // Comes after the End above, so the KMETA section stands beside the free area section and not
    // inside it.
    if (scan.Ifd0Tags[ifd_tag::kFreeAreaKMetaSeenWord] != 0) {
      EmitKMeta(out, "IFD0 free area KMETA", free_area.KMeta,
                scan.Ifd0Tags[ifd_tag::kFreeAreaKMetaOptionsWord]);
    }
  }
  if (r.Ifd0.ExifIfdPointer != 0) {
    EmitIfd(out, "Exif IFD", r.Ifd0.ExifIfdPointer, ExifFields(), &r.ExifIfd, scan.ExifTags, 2,
            r.ExifIfd.NextIfdOffset);
  }
  // The pointer is taken from the Exif IFD's record, and InteropTags is a single word, passed by
  // address as an array of one.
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
  // A byte count for the first strip decides for the strip form, even when the JPEG fields are
  // filled as well. Length and offset below are then both taken from that same form, so they
  // always belong together.
  const bool strip = r.Ifd1.StripByteCounts[0] != 0;
  uint32_t length = strip ? r.Ifd1.StripByteCounts[0] : r.Ifd1.JPEGInterchangeFormatLength;
  if (length != 0) {
    const JpegScanFlags& f = scan.ThumbnailScan;
    out.Begin("thumbnail");
    out.Text("from", strip ? "StripOffsets" : "JPEGInterchangeFormat");
    out.Number("offset", strip ? r.Ifd1.StripOffsets[0] : r.Ifd1.JPEGInterchangeFormat);
    out.Number("length", length);
    // The bytes held in the record, listed beside the length the IFD states so that a difference
    // can be seen.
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

}  // namespace

// Locks the image, parses it by its container and passes the records to the sink. Nothing reaches
// the sink when the lock fails or the container is neither JPEG nor TIFF.
ResultCode ListImage(MemBlock block, uint32_t size, bool scan_data_read, ListingSink* sink) {
  // Has to be a named object declared ahead of the parse: it lasts until the function returns,
  // where a temporary would be gone before ScanJpeg runs.
  const molva::ScanDataNotRead scope(!scan_data_read);
  ListingSink& out = *sink;
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  const ByteView image = locked.View(size);
  const molva::Container container = DetectContainer(image);
  auto parse = std::make_unique<JpegParse>();
  if (container == molva::Container::kJpeg) {
    // The result of the parse is not tested before the listing: what the records hold after a
    // failed parse is still listed, and the error is returned at the end.
    ClearForJpegParse(parse->Scan, parse->Record);
    result = ScanJpeg(image, kMakerReaders, parse->Scan, parse->Record);
  } else if (container == molva::Container::kTiff) {
    ClearForTiffParse(parse->Scan.Tiff, parse->Record.Tiff);
    result = ReadTiffData(image, size, kMakerReaders, parse->Scan.Tiff, parse->Record.Tiff);
  } else {
    return XIF_ERR_FORMAT;
  }
  // Declared after parse, so it is destroyed first, while the record it refers to still exists.
  ScopedRelease release(parse->Record);
  out.Text("container", container == molva::Container::kJpeg ? "JPEG" : "TIFF");
  out.Number("size", size);
  if (container == molva::Container::kJpeg) {
    EmitSegments(out, parse->Scan, parse->Record, scan_data_read);
    if (parse->Scan.Jpeg.KMetaSeen != 0)
      EmitKMeta(out, "kmeta", parse->Record.KMeta, parse->Scan.KMetaOptions);
    if (parse->Scan.Jpeg.MpfSeen != 0) EmitMpf(out, parse->Scan, parse->Record);
  }
  // Outside the JPEG branch on purpose of both containers: header bits of zero mean that no TIFF
  // header was found, as in a JPEG without Exif data.
  if (parse->Scan.Tiff.TiffHeaderBits != 0) EmitTiff(out, parse->Scan.Tiff, parse->Record.Tiff);
  return result;
}

// The four lists are joined in this order without merging, so a tag that stands in two lists comes
// out twice.
std::vector<TagName> KnownTags() {
  std::vector<TagName> tags;
  for (const auto* fields : {&IfdFields(), &ExifFields(), &GpsFields(), &InteropFields()}) {
    for (const FieldInfo& f : *fields) tags.push_back({f.tag, f.name});
  }
  return tags;
}

}  // namespace molva::tool
