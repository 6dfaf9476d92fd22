// tiff_builder.cpp - TIFF data for test fixtures (see tiff_builder.h).
#include "tiff_builder.h"

#include <algorithm>
#include <stdexcept>

namespace molva::test {
namespace {

// The tags come in pairs of offset and length: the builder fills the offset from the layout and
// the length from the data it was given.
constexpr uint16_t kJPEGInterchangeFormat = 513;
constexpr uint16_t kJPEGInterchangeFormatLength = 514;
constexpr uint16_t kStripOffsets = 273;
constexpr uint16_t kStripByteCounts = 279;
constexpr uint16_t kFreeOffsets = 288;
constexpr uint16_t kFreeByteCounts = 289;
// Pointer tags that EffectiveEntries adds by itself when the child IFD is present and the parent
// has no entry with that tag.
constexpr uint16_t kExifIfdPointer = 34665;
constexpr uint16_t kGpsIfdPointer = 34853;
constexpr uint16_t kInteropIfdPointer = 40965;

// ComputeLayout and Build both walk this list, so it alone fixes the order of the IFDs in the
// output.
constexpr Ifd kLayoutOrder[] = {Ifd::k0, Ifd::kExif, Ifd::kInterop, Ifd::kGps, Ifd::k1};

// The enum value indexes the five-element arrays here and in the class, so a new Ifd value needs
// longer arrays.
size_t Index(Ifd ifd) { return static_cast<size_t>(ifd); }
// Rounds up to an even offset: 13 becomes 14, 14 stays.
uint32_t Even(uint32_t position) { return position + (position & 1u); }

}  // namespace

// The result of the first pass, which Build then writes out. Offsets count from the TIFF header.
// entries holds the IFD's entries with the automatic pointers included, and data_offset runs
// parallel to it by index. An IFD that is not present keeps offset 0.
struct TiffBuilder::Layout {
  uint32_t ifd_offset[5] = {};
  std::vector<EntrySpec> entries[5];
  std::vector<uint32_t> data_offset[5];  // per entry; 0 when the value is in the field
  std::vector<uint32_t> blob_offset;
  uint32_t tail_offset = 0;
  uint32_t size = 0;
};

// IFD0 exists from the start, so even a builder without entries yields a header and an empty IFD0.
TiffBuilder::TiffBuilder(ByteOrder order) : order_(order) { ifds_[Index(Ifd::k0)].present = true; }

TiffBuilder& TiffBuilder::Select(Ifd ifd) {
  current_ = ifd;
  ifds_[Index(ifd)].present = true;
  // The interoperability IFD is linked only from the Exif IFD; without this it would be laid out
  // with nothing pointing to it.
  if (ifd == Ifd::kInterop) ifds_[Index(Ifd::kExif)].present = true;
  return *this;
}

std::vector<uint8_t> TiffBuilder::Encode16(uint16_t v) const {
  auto lo = static_cast<uint8_t>(v);
  auto hi = static_cast<uint8_t>(v >> 8);
  return order_ == kLittle ? std::vector<uint8_t>{lo, hi} : std::vector<uint8_t>{hi, lo};
}

std::vector<uint8_t> TiffBuilder::Encode32(uint32_t v) const {
  // Little-endian puts the low half first, big-endian the high half, and Encode16 orders the bytes
  // within each: 0x12345678 becomes 78 56 34 12 or 12 34 56 78.
  std::vector<uint8_t> out =
      order_ == kLittle ? Encode16(static_cast<uint16_t>(v)) : Encode16(static_cast<uint16_t>(v >> 16));
  std::vector<uint8_t> second =
      order_ == kLittle ? Encode16(static_cast<uint16_t>(v >> 16)) : Encode16(static_cast<uint16_t>(v));
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

TiffBuilder& TiffBuilder::Add(EntrySpec entry) {
  // Entries stay in the order of the calls and are not sorted by tag; selecting an IFD again goes
  // on behind its earlier entries.
  ifds_[Index(current_)].entries.push_back(std::move(entry));
  return *this;
}

TiffBuilder& TiffBuilder::Entry(uint16_t tag, uint16_t type, uint32_t count,
                                const std::vector<uint8_t>& data) {
  return Add(EntrySpec{tag, type, count, data, std::nullopt, {}, std::nullopt});
}

TiffBuilder& TiffBuilder::RawEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value_field) {
  // data stays empty because Build encodes the raw value instead. An optional is used so that a
  // raw value of 0 still counts as given.
  return Add(EntrySpec{tag, type, count, {}, value_field, {}, std::nullopt});
}

TiffBuilder& TiffBuilder::Byte(uint16_t tag, uint8_t value) { return Entry(tag, kTypeByte, 1, {value}); }

TiffBuilder& TiffBuilder::Short(uint16_t tag, uint16_t value) { return Shorts(tag, {value}); }

TiffBuilder& TiffBuilder::Shorts(uint16_t tag, const std::vector<uint16_t>& values) {
  std::vector<uint8_t> data;
  for (uint16_t v : values) {
    auto bytes = Encode16(v);
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  // The count is of values, not bytes: two shorts take 4 bytes and fit the value field, three take
  // 6 and go out of line.
  return Entry(tag, kTypeShort, static_cast<uint32_t>(values.size()), data);
}

TiffBuilder& TiffBuilder::Long(uint16_t tag, uint32_t value) { return Longs(tag, {value}); }

TiffBuilder& TiffBuilder::Longs(uint16_t tag, const std::vector<uint32_t>& values) {
  std::vector<uint8_t> data;
  for (uint32_t v : values) {
    auto bytes = Encode32(v);
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  return Entry(tag, kTypeLong, static_cast<uint32_t>(values.size()), data);
}

TiffBuilder& TiffBuilder::Rational(uint16_t tag, uint32_t numerator, uint32_t denominator) {
  return Rationals(tag, {{numerator, denominator}});
}

TiffBuilder& TiffBuilder::Rationals(uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& values) {
  std::vector<uint8_t> data;
  for (const auto& [n, d] : values) {
    // Numerator, then denominator, 4 bytes each. One rational is 8 bytes, so it never fits the
    // value field.
    for (uint32_t v : {n, d}) {
      auto bytes = Encode32(v);
      data.insert(data.end(), bytes.begin(), bytes.end());
    }
  }
  return Entry(tag, kTypeRational, static_cast<uint32_t>(values.size()), data);
}

TiffBuilder& TiffBuilder::SRational(uint16_t tag, int32_t numerator, int32_t denominator) {
  // The cast keeps the two's complement bits: -1 is written as FFFFFFFF.
  std::vector<uint8_t> data = Encode32(static_cast<uint32_t>(numerator));
  auto d = Encode32(static_cast<uint32_t>(denominator));
  data.insert(data.end(), d.begin(), d.end());
  return Entry(tag, kTypeSRational, 1, data);
}

TiffBuilder& TiffBuilder::Ascii(uint16_t tag, const std::string& text) {
  std::vector<uint8_t> data(text.begin(), text.end());
  // The zero is part of the count: "Maker" gives count 6 and lies out of line, while an empty text
  // gives count 1.
  data.push_back(0);
  return Entry(tag, kTypeAscii, static_cast<uint32_t>(data.size()), data);
}

TiffBuilder& TiffBuilder::Undefined(uint16_t tag, const std::vector<uint8_t>& bytes) {
  return Entry(tag, kTypeUndefined, static_cast<uint32_t>(bytes.size()), bytes);
}

TiffBuilder& TiffBuilder::JpegThumbnail(const std::vector<uint8_t>& jpeg) {
  blobs_.push_back(jpeg);
  // The stream's offset is not known until the layout is computed, so the entry keeps the blob's
  // index, which is the last one after the push above.
  Add(EntrySpec{kJPEGInterchangeFormat, kTypeLong, 1, {}, std::nullopt, {blobs_.size() - 1}, std::nullopt});
  return Long(kJPEGInterchangeFormatLength, static_cast<uint32_t>(jpeg.size()));
}

TiffBuilder& TiffBuilder::Strips(const std::vector<std::vector<uint8_t>>& strips) {
  std::vector<size_t> ids;
  std::vector<uint32_t> counts;
  for (const auto& strip : strips) {
    blobs_.push_back(strip);
    ids.push_back(blobs_.size() - 1);
    counts.push_back(static_cast<uint32_t>(strip.size()));
  }
  // One entry refers to all strips. A single strip's offset fits the value field; three make a
  // 12-byte array of offsets that is itself laid out behind the IFD, apart from the strips.
  Add(EntrySpec{
      kStripOffsets, kTypeLong, static_cast<uint32_t>(strips.size()), {}, std::nullopt, ids, std::nullopt});
  return Longs(kStripByteCounts, counts);
}

TiffBuilder& TiffBuilder::FreeArea(const std::vector<uint8_t>& bytes) {
  blobs_.push_back(bytes);
  // Same scheme as the thumbnail: the index is stored now and turned into an offset by Build.
  Add(EntrySpec{kFreeOffsets, kTypeLong, 1, {}, std::nullopt, {blobs_.size() - 1}, std::nullopt});
  return Long(kFreeByteCounts, static_cast<uint32_t>(bytes.size()));
}

TiffBuilder& TiffBuilder::ByteOrderWord(uint16_t word) {
  // Changes only the first two bytes of the output; all other numbers keep the builder's own
  // order.
  byte_order_word_ = word;
  return *this;
}

TiffBuilder& TiffBuilder::Magic(uint16_t magic) {
  magic_ = magic;
  return *this;
}

TiffBuilder& TiffBuilder::Ifd0Offset(uint32_t offset) {
  ifd0_offset_ = offset;
  return *this;
}

TiffBuilder& TiffBuilder::NextIfd(uint32_t offset) {
  // Applies to the IFD selected at the time of the call. Being optional, an explicit 0 differs
  // from no override and can cut IFD1 off from IFD0.
  ifds_[Index(current_)].next = offset;
  return *this;
}

TiffBuilder& TiffBuilder::EntryCount(uint16_t count) {
  // Only the written count changes; the layout still reserves space for the entries really added.
  ifds_[Index(current_)].count = count;
  return *this;
}

TiffBuilder& TiffBuilder::Tail(const std::vector<uint8_t>& bytes) {
  // Repeated calls add up, and no padding is put before or between the pieces.
  tail_.insert(tail_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<TiffBuilder::EntrySpec> TiffBuilder::EffectiveEntries(Ifd ifd) const {
  // Works on a copy, so the automatic pointers never enter the builder's state and Build can be
  // called repeatedly.
  std::vector<EntrySpec> entries = ifds_[Index(ifd)].entries;
  auto link = [&](uint16_t tag, Ifd target) {
    if (!ifds_[Index(target)].present) return;
    // An entry added by the caller with the same tag wins, whatever its type or value, and the
    // child IFD is still laid out.
    bool given =
        std::any_of(entries.begin(), entries.end(), [&](const EntrySpec& e) { return e.tag == tag; });
    if (!given) entries.push_back(EntrySpec{tag, kTypeLong, 1, {}, std::nullopt, {}, target});
  };
  if (ifd == Ifd::k0) {
    link(kExifIfdPointer, Ifd::kExif);
    link(kGpsIfdPointer, Ifd::kGps);
  } else if (ifd == Ifd::kExif) {
    link(kInteropIfdPointer, Ifd::kInterop);
  }
  return entries;
}

namespace {

// Predicts the size of the value that Build will write, before any offset is known. The order of
// the cases must match Build's, or values would land in space reserved for something else.
size_t ValueBytes(const std::vector<uint8_t>& data, bool raw_or_pointer, size_t blobs) {
  if (raw_or_pointer) return 4;
  if (blobs != 0) return 4 * blobs;
  return data.size();
}

}  // namespace

TiffBuilder::Layout TiffBuilder::ComputeLayout() const {
  Layout layout;
  // The header takes 8 bytes: byte order word, magic number and the 4-byte offset of IFD0.
  uint32_t position = 8;
  for (Ifd ifd : kLayoutOrder) {
    size_t i = Index(ifd);
    if (!ifds_[i].present) continue;
    layout.entries[i] = EffectiveEntries(ifd);
    position = Even(position);
    layout.ifd_offset[i] = position;
    // A 2-byte count, 12 bytes per entry and the 4-byte next offset: with three entries an IFD at
    // 8 takes 42 bytes, so its values start at 50.
    position += 2 + 12 * static_cast<uint32_t>(layout.entries[i].size()) + 4;
    for (const EntrySpec& e : layout.entries[i]) {
      size_t bytes = ValueBytes(e.data, e.raw || e.pointer, e.blobs.size());
      if (bytes <= 4) {
        // The placeholder keeps data_offset in step with entries, which Build and DataOffset index
        // together.
        layout.data_offset[i].push_back(0);
        continue;
      }
      position = Even(position);
      layout.data_offset[i].push_back(position);
      position += static_cast<uint32_t>(bytes);
    }
  }
  // Blobs follow the last IFD and its values, in the order they were added, each at an even
  // offset.
  for (const auto& blob : blobs_) {
    position = Even(position);
    layout.blob_offset.push_back(position);
    position += static_cast<uint32_t>(blob.size());
  }
  layout.tail_offset = position;
  layout.size = position + static_cast<uint32_t>(tail_.size());
  return layout;
}

std::vector<uint8_t> TiffBuilder::Build() const {
  const Layout layout = ComputeLayout();
  // The zero fill supplies the padding bytes and the unused end of short value fields, which are
  // not written separately.
  std::vector<uint8_t> out(layout.size, 0);
  auto put = [&](uint32_t at, const std::vector<uint8_t>& bytes) {
    // Catches a disagreement between the layout and the writing pass before the copy could run
    // past the buffer.
    if (at + bytes.size() > out.size()) throw std::logic_error("TiffBuilder: layout fault");
    std::copy(bytes.begin(), bytes.end(), out.begin() + at);
  };

  uint16_t order_word = byte_order_word_.value_or(order_ == kLittle ? 0x4949 : 0x4D4D);
  // Written high byte first without regard to order_. The default words have two equal bytes, so
  // this matters only for an override.
  put(0, {static_cast<uint8_t>(order_word >> 8), static_cast<uint8_t>(order_word)});
  put(2, Encode16(magic_));
  put(4, Encode32(ifd0_offset_.value_or(layout.ifd_offset[Index(Ifd::k0)])));

  for (Ifd ifd : kLayoutOrder) {
    size_t i = Index(ifd);
    if (!ifds_[i].present) continue;
    const auto& entries = layout.entries[i];
    uint32_t at = layout.ifd_offset[i];
    put(at, Encode16(ifds_[i].count.value_or(static_cast<uint16_t>(entries.size()))));
    for (size_t k = 0; k < entries.size(); ++k) {
      const EntrySpec& e = entries[k];
      uint32_t entry = at + 2 + 12 * static_cast<uint32_t>(k);
      put(entry, Encode16(e.tag));
      put(entry + 2, Encode16(e.type));
      put(entry + 4, Encode32(e.count));
      // The literal data is the default; a raw value comes first, then a pointer, then blob
      // offsets, in the same precedence as ValueBytes.
      std::vector<uint8_t> value = e.data;
      if (e.raw) {
        value = Encode32(*e.raw);
      } else if (e.pointer) {
        value = Encode32(layout.ifd_offset[Index(*e.pointer)]);
      } else if (!e.blobs.empty()) {
        value.clear();
        for (size_t b : e.blobs) {
          auto bytes = Encode32(layout.blob_offset[b]);
          value.insert(value.end(), bytes.begin(), bytes.end());
        }
      }
      // Short values start at the first byte of the field: a big-endian SHORT 6 gives 00 06 00 00.
      // The limit of 4 must equal the one in ComputeLayout.
      if (value.size() <= 4) {
        put(entry + 8, value);
      } else {
        put(entry + 8, Encode32(layout.data_offset[i][k]));
        put(layout.data_offset[i][k], value);
      }
    }
    uint32_t next = 0;
    // Only IFD0 gets an automatic successor; the other IFDs end with 0 unless NextIfd set
    // something.
    if (ifd == Ifd::k0 && ifds_[Index(Ifd::k1)].present) next = layout.ifd_offset[Index(Ifd::k1)];
    // Placed behind the entries really written, even when EntryCount made the stored count
    // different.
    put(at + 2 + 12 * static_cast<uint32_t>(entries.size()), Encode32(ifds_[i].next.value_or(next)));
  }
  for (size_t b = 0; b < blobs_.size(); ++b) put(layout.blob_offset[b], blobs_[b]);
  put(layout.tail_offset, tail_);
  return out;
}

std::vector<uint8_t> TiffBuilder::BuildExif() const {
  std::vector<uint8_t> out = {'E', 'x', 'i', 'f', 0, 0};
  std::vector<uint8_t> tiff = Build();
  // The offsets inside still count from the TIFF header, which is six bytes into this result.
  out.insert(out.end(), tiff.begin(), tiff.end());
  return out;
}

// Lays everything out afresh, so the answer holds for the present state; entries added later can
// move the IFDs. An IFD that is not present gives 0.
uint32_t TiffBuilder::IfdOffset(Ifd ifd) const { return ComputeLayout().ifd_offset[Index(ifd)]; }

uint32_t TiffBuilder::DataOffset(Ifd ifd, uint16_t tag) const {
  const Layout layout = ComputeLayout();
  size_t i = Index(ifd);
  for (size_t k = 0; k < layout.entries[i].size(); ++k) {
    const EntrySpec& e = layout.entries[i][k];
    if (e.tag != tag) continue;
    // For several strips this is the first strip's data, not the array of offsets.
    if (!e.blobs.empty()) return layout.blob_offset[e.blobs[0]];
    // Gives 0 for a value that lies in the entry itself.
    return layout.data_offset[i][k];
  }
  // The search covers the automatic pointer entries too, and throws when the IFD is not present or
  // lacks the tag.
  throw std::logic_error("TiffBuilder::DataOffset: no such entry");
}

// Equals the size of what Build returns, tail included, without writing the data.
uint32_t TiffBuilder::Size() const { return ComputeLayout().size; }

}  // namespace molva::test
