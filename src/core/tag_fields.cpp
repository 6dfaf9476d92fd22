// tag_fields.cpp - the tags of the IFD records and the names of the
// standard tags (see tag_fields.h).
#include "core/tag_fields.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace molva {
namespace {

using K = FieldKind;

// The number of values of a field of numbers or rationals: the elements of
// an array, 1 for a single value.
template <class Field>
constexpr uint32_t ValuesOf() {
  // remove_all_extents strips every array dimension, so the quotient counts elements of the
  // innermost type: a uint16_t[4] gives 8 / 2 = 4, and a plain uint32_t gives 4 / 4 = 1.
  return static_cast<uint32_t>(sizeof(Field) / sizeof(std::remove_all_extents_t<Field>));
}

// Turns one row of the tag table into a FieldInfo initialiser, with the trailing comma that lets
// rows follow each other in a braced list. Name must be the exact member name of Record, because
// it yields the printed name, the offset and the size together; renaming a member therefore also
// renames the tag in reports and in TagByName. Only the kU16s and kRationals kinds take their
// element count from the member's type; every other kind gets 1, however long its array is. Mark
// is accepted to match the row layout but does not enter the result.
#define MOLVA_FIELD(Record, Tag, Name, Word, Mask, Mark, Read, Kind, Type, Count, Room) \
  FieldInfo{Tag,                                                                        \
            #Name,                                                                      \
            TagBit{Word, Mask},                                                         \
            FieldKind::k##Kind,                                                         \
            offsetof(Record, Name),                                                     \
            sizeof(Record::Name),                                                       \
            FieldKind::k##Kind == K::kU16s || FieldKind::k##Kind == K::kRationals       \
                ? ValuesOf<decltype(Record::Name)>()                                    \
                : 1u,                                                                   \
            ReadRule::Read,                                                             \
            TiffType::Type,                                                             \
            WriteCount::Count,                                                          \
            Room},
// These wrappers bind the record type, so that a row of the table need not name it and one
// MOLVA_FIELD serves all four records. A row placed in the wrong table fails to compile unless
// that record has a member of the same name.
#define MOLVA_IFD_FIELD(...) MOLVA_FIELD(IfdRecord, __VA_ARGS__)
#define MOLVA_EXIF_FIELD(...) MOLVA_FIELD(ExifIfdRecord, __VA_ARGS__)
#define MOLVA_GPS_FIELD(...) MOLVA_FIELD(GpsIfdRecord, __VA_ARGS__)
#define MOLVA_INTEROP_FIELD(...) MOLVA_FIELD(InteropIfdRecord, __VA_ARGS__)

// Copies the value out instead of casting the pointer, so neither the alignment of the offset nor
// the aliasing rules matter. T must be trivially copyable and must match the type of the member at
// that offset; nothing here checks either.
template <class T>
T Read(const void* record, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
  return value;
}

const uint8_t* Bytes(const void* record, size_t offset) {
  return static_cast<const uint8_t*>(record) + offset;
}

}  // namespace

// The vector is built on the first call, and the language makes that initialisation thread-safe.
// It is const and lives until the program ends, so references to it and pointers to its rows, such
// as those FindField hands out, stay valid. The three functions below work the same way.
const std::vector<FieldInfo>& IfdFields() {
  static const std::vector<FieldInfo> fields = {MOLVA_IMAGE_TAGS(MOLVA_IFD_FIELD)};
  return fields;
}

const std::vector<FieldInfo>& ExifFields() {
  static const std::vector<FieldInfo> fields = {MOLVA_EXIF_TAGS(MOLVA_EXIF_FIELD)};
  return fields;
}

const std::vector<FieldInfo>& GpsFields() {
  static const std::vector<FieldInfo> fields = {MOLVA_GPS_TAGS(MOLVA_GPS_FIELD)};
  return fields;
}

const std::vector<FieldInfo>& InteropFields() {
  static const std::vector<FieldInfo> fields = {MOLVA_INTEROP_TAGS(MOLVA_INTEROP_FIELD)};
  return fields;
}

#undef MOLVA_INTEROP_FIELD
#undef MOLVA_GPS_FIELD
#undef MOLVA_EXIF_FIELD
#undef MOLVA_IFD_FIELD
#undef MOLVA_FIELD

// The record must be of the type the row was built for, since f.offset is applied to it unchecked.
// The result depends on stored bytes and not on the presence bit: a tag that was present with the
// value 0 gives false. The final comparison sets the field against itself shifted by one byte: for
// 0 0 5 the first byte is 0, but 0 0 differs from 0 5, so the result is true. With a size of 1
// memcmp compares nothing and the first byte decides alone.
bool FieldHasValue(const FieldInfo& f, const void* record) {
  const uint8_t* bytes = Bytes(record, f.offset);
  size_t size = f.size;
  // Only the stored length of the note counts, not the whole buffer, so bytes behind it cannot
  // make the field look filled. A length of 0 ends in false through the size test in the return,
  // which also keeps size - 1 from wrapping round.
  if (f.kind == K::kMakerNote) size = Read<uint16_t>(record, offsetof(ExifIfdRecord, MakerNoteLength));
  // The 8 code bytes and the text are examined as one run, which needs UserComment to lie directly
  // behind UserCommentCode in the record. A character code with an empty text therefore counts as
  // a value.
  if (f.kind == K::kUserComment) {
    bytes = Bytes(record, offsetof(ExifIfdRecord, UserCommentCode));
    size = 8 + sizeof(ExifIfdRecord::UserComment);
  }
  // A strip count other than 0 is enough, even when all entries of the array are zero. With a
  // count of 0 the array's own bytes still decide.
  if (f.kind == K::kStrips && Read<uint32_t>(record, offsetof(IfdRecord, StripCount)) != 0) return true;
  // All bytes are zero when the first is and each equals the one behind it
  // (one vectorised comparison instead of a loop over up to 3 KB of strip
  // arrays for every IFD).
  return size != 0 && (bytes[0] != 0 || std::memcmp(bytes, bytes + 1, size - 1) != 0);
}

namespace {

// One row of the name tables below. Each table must stay in ascending tag order, because Lookup
// searches it by halving; a row inserted out of order can make itself or its neighbours impossible
// to find. The names are string literals, so the pointers that TagName returns never expire.
struct TagNameEntry {
  uint16_t tag;
  const char* name;
};

// The tags of TIFF 6.0 and its extensions, of Exif 2.32 (IFD0, IFD1 and the
// Exif IFD share one numbering) and the private tags that other writers
// commonly put there, in ascending order; the tags of the tag table are
// named by their rows.
constexpr TagNameEntry kImageAndExifNames[] = {
    {0x00FE, "NewSubfileType"},
    {0x00FF, "SubfileType"},
    {0x0107, "Threshholding"},
    {0x0108, "CellWidth"},
    {0x0109, "CellLength"},
    {0x010A, "FillOrder"},
    {0x010D, "DocumentName"},
    {0x0118, "MinSampleValue"},
    {0x0119, "MaxSampleValue"},
    {0x011D, "PageName"},
    {0x011E, "XPosition"},
    {0x011F, "YPosition"},
    {0x0122, "GrayResponseUnit"},
    {0x0123, "GrayResponseCurve"},
    {0x0124, "T4Options"},
    {0x0125, "T6Options"},
    {0x0129, "PageNumber"},
    {0x012D, "TransferFunction"},
    {0x013C, "HostComputer"},
    {0x013D, "Predictor"},
    {0x0140, "ColorMap"},
    {0x0141, "HalftoneHints"},
    {0x0142, "TileWidth"},
    {0x0143, "TileLength"},
    {0x0144, "TileOffsets"},
    {0x0145, "TileByteCounts"},
    {0x014A, "SubIFDs"},
    {0x014C, "InkSet"},
    {0x014D, "InkNames"},
    {0x014E, "NumberOfInks"},
    {0x0150, "DotRange"},
    {0x0151, "TargetPrinter"},
    {0x0152, "ExtraSamples"},
    {0x0153, "SampleFormat"},
    {0x0154, "SMinSampleValue"},
    {0x0155, "SMaxSampleValue"},
    {0x0156, "TransferRange"},
    {0x015B, "JPEGTables"},
    {0x0200, "JPEGProc"},
    {0x0203, "JPEGRestartInterval"},
    {0x0205, "JPEGLosslessPredictors"},
    {0x0206, "JPEGPointTransforms"},
    {0x0207, "JPEGQTables"},
    {0x0208, "JPEGDCTables"},
    {0x0209, "JPEGACTables"},
    {0x02BC, "XMLPacket"},
    {0x4746, "Rating"},
    {0x4749, "RatingPercent"},
    {0x800D, "ImageID"},
    {0x828D, "CFARepeatPatternDim"},
    {0x828E, "CFAPattern"},
    {0x828F, "BatteryLevel"},
    {0x83BB, "IPTCNAA"},
    {0x8649, "ImageResources"},
    {0x8773, "InterColorProfile"},
    {0x8824, "SpectralSensitivity"},
    {0x8828, "OECF"},
    {0x8829, "Interlace"},
    {0x882A, "TimeZoneOffset"},
    {0x882B, "SelfTimerMode"},
    {0x8830, "SensitivityType"},
    {0x8831, "StandardOutputSensitivity"},
    {0x8832, "RecommendedExposureIndex"},
    {0x8833, "ISOSpeed"},
    {0x8834, "ISOSpeedLatitudeyyy"},
    {0x8835, "ISOSpeedLatitudezzz"},
    {0x9010, "OffsetTime"},
    {0x9011, "OffsetTimeOriginal"},
    {0x9012, "OffsetTimeDigitized"},
    {0x920B, "FlashEnergy"},
    {0x920C, "SpatialFrequencyResponse"},
    {0x920D, "Noise"},
    {0x920E, "FocalPlaneXResolution"},
    {0x920F, "FocalPlaneYResolution"},
    {0x9210, "FocalPlaneResolutionUnit"},
    {0x9211, "ImageNumber"},
    {0x9212, "SecurityClassification"},
    {0x9213, "ImageHistory"},
    {0x9214, "SubjectArea"},
    {0x9215, "ExposureIndex"},
    {0x9216, "TIFFEPStandardID"},
    {0x9217, "SensingMethod"},
    {0x9290, "SubSecTime"},
    {0x9291, "SubSecTimeOriginal"},
    {0x9292, "SubSecTimeDigitized"},
    {0x9400, "Temperature"},
    {0x9401, "Humidity"},
    {0x9402, "Pressure"},
    {0x9403, "WaterDepth"},
    {0x9404, "Acceleration"},
    {0x9405, "CameraElevationAngle"},
    {0x9C9B, "XPTitle"},
    {0x9C9C, "XPComment"},
    {0x9C9D, "XPAuthor"},
    {0x9C9E, "XPKeywords"},
    {0x9C9F, "XPSubject"},
    {0xA20B, "FlashEnergy"},
    {0xA20C, "SpatialFrequencyResponse"},
    {0xA20E, "FocalPlaneXResolution"},
    {0xA20F, "FocalPlaneYResolution"},
    {0xA210, "FocalPlaneResolutionUnit"},
    {0xA214, "SubjectLocation"},
    {0xA302, "CFAPattern"},
    {0xA401, "CustomRendered"},
    {0xA404, "DigitalZoomRatio"},
    {0xA405, "FocalLengthIn35mmFilm"},
    {0xA407, "GainControl"},
    {0xA408, "Contrast"},
    {0xA409, "Saturation"},
    {0xA40B, "DeviceSettingDescription"},
    {0xA40C, "SubjectDistanceRange"},
    {0xA420, "ImageUniqueID"},
    {0xA430, "CameraOwnerName"},
    {0xA431, "BodySerialNumber"},
    {0xA432, "LensSpecification"},
    {0xA433, "LensMake"},
    {0xA434, "LensModel"},
    {0xA435, "LensSerialNumber"},
    {0xA460, "CompositeImage"},
    {0xA461, "SourceImageNumberOfCompositeImage"},
    {0xA462, "SourceExposureTimesOfCompositeImage"},
    {0xA500, "Gamma"},
    {0xC4A5, "PrintImageMatching"},
    {0xC612, "DNGVersion"},
    {0xEA1C, "Padding"},
    {0xEA1D, "OffsetSchema"},
};

// GPS tags behind the ones the table keeps.
constexpr TagNameEntry kGpsNames[] = {
    {0x001F, "GPSHPositioningError"},
};

// A numbering of its own: these numbers are found only under kInterop, and TagName reads this
// table after InteropFields has given no row for the tag.
constexpr TagNameEntry kInteropNames[] = {
    {0x1000, "RelatedImageFileFormat"},
    {0x1001, "RelatedImageWidth"},
    {0x1002, "RelatedImageLength"},
};

// The MP Index IFD and the MP Attribute IFD of the multi-picture format.
constexpr TagNameEntry kMpfNames[] = {
    {0xB000, "MPFVersion"},         {0xB001, "NumberOfImages"},   {0xB002, "MPEntry"},
    {0xB003, "ImageUIDList"},       {0xB004, "TotalFrames"},      {0xB101, "MPIndividualNum"},
    {0xB201, "PanOrientation"},     {0xB202, "PanOverlapH"},      {0xB203, "PanOverlapV"},
    {0xB204, "BaseViewpointNum"},   {0xB205, "ConvergenceAngle"}, {0xB206, "BaselineLength"},
    {0xB207, "VerticalDivergence"}, {0xB208, "AxisDistanceX"},    {0xB209, "AxisDistanceY"},
    {0xB20A, "AxisDistanceZ"},      {0xB20B, "YawAngle"},         {0xB20C, "PitchAngle"},
    {0xB20D, "RollAngle"},
};

// Binary search over a table whose length N is deduced from the array, so adding rows needs no
// other change. In kInteropNames the tag 0x1001 lands on the second row and gives its name.
template <size_t N>
const char* Lookup(const TagNameEntry (&table)[N], uint16_t tag) {
  const TagNameEntry* end = table + N;
  const TagNameEntry* found =
      std::lower_bound(table, end, tag, [](const TagNameEntry& e, uint16_t t) { return e.tag < t; });
  // lower_bound yields the first row that is not below the tag, which need not be the tag itself:
  // 0x001E in kGpsNames lands on 0x001F and must give nullptr. For 0x0020 it yields end, which
  // must not be read, so that test comes first.
  return found != end && found->tag == tag ? found->name : nullptr;
}

}  // namespace

const std::vector<FieldInfo>& FieldsOf(IfdKind kind) {
  // Static, because a reference to it is returned. With an empty list callers can loop over the
  // result for every kind without a special case.
  static const std::vector<FieldInfo> none;
  switch (kind) {
    case IfdKind::kImage:
      return IfdFields();
    case IfdKind::kExif:
      return ExifFields();
    case IfdKind::kGps:
      return GpsFields();
    case IfdKind::kInterop:
      return InteropFields();
    // Leaves the switch for the empty list, so FindField gives nullptr for every MPF tag. Without
    // a default label, compilers that warn about unhandled enumerators can point here when IfdKind
    // grows.
    case IfdKind::kMpf:
      break;
  }
  return none;
}

// A linear scan that returns the first match, so unlike Lookup it does not depend on the order of
// the rows. The pointer refers into a static vector; callers may keep it and must not free it.
const FieldInfo* FindField(IfdKind kind, uint16_t tag) {
  for (const FieldInfo& f : FieldsOf(kind)) {
    if (f.tag == tag) return &f;
  }
  return nullptr;
}

// The rows of the kept fields are asked first and the extra name tables second, so a tag that has
// a row is named by its record member even if a name table lists it too.
const char* TagName(IfdKind kind, uint16_t tag) {
  switch (kind) {
    case IfdKind::kImage:
    case IfdKind::kExif: {
      // Writers put Exif tags into IFD0 at times, and IFD0 tags into the
      // Exif IFD: one numbering.
      const FieldInfo* kept = FindField(IfdKind::kImage, tag);
      // The kind passed in makes no difference between kImage and kExif: both search the image
      // rows, then the Exif rows, then the shared name table. If both field tables hold the tag,
      // the image row gives the name.
      if (kept == nullptr) kept = FindField(IfdKind::kExif, tag);
      return kept != nullptr ? kept->name : Lookup(kImageAndExifNames, tag);
    }
    case IfdKind::kGps:
    case IfdKind::kInterop: {
      // These two numberings are kept apart, so only the caller's own kind is searched; the same
      // number can mean different tags in each.
      const FieldInfo* kept = FindField(kind, tag);
      if (kept != nullptr) return kept->name;
      return kind == IfdKind::kGps ? Lookup(kGpsNames, tag) : Lookup(kInteropNames, tag);
    }
    case IfdKind::kMpf:
      // MPF has no field rows, so the name table is the only source.
      return Lookup(kMpfNames, tag);
  }
  // Reached only when kind holds a value outside the enumerators, for instance after a cast from a
  // number.
  return nullptr;
}

// Searches by name in the same order as TagName, kept rows before name tables. All three pointers
// must be valid; the outputs are written only on a match, so after false they hold what the caller
// put there. The MPF names are not searched: "MPFVersion" gives false although TagName can return
// it.
bool TagByName(const char* name, IfdKind* kind, uint16_t* tag) {
  auto named = [&](const char* candidate) {
    return candidate != nullptr && std::strcmp(candidate, name) == 0;
  };
  for (const IfdKind k : {IfdKind::kImage, IfdKind::kExif, IfdKind::kGps, IfdKind::kInterop}) {
    for (const FieldInfo& f : FieldsOf(k)) {
      // A match among the Exif rows is reported as kImage, the one kind that stands for the shared
      // numbering. Passing the result back to TagName still works, because it tries both field
      // tables for kImage.
      if (named(f.name)) {
        *kind = k == IfdKind::kExif ? IfdKind::kImage : k;
        *tag = f.tag;
        return true;
      }
    }
  }
  // Generic over the table because arrays of different lengths are different types. The scan is
  // linear, as the tables are sorted by tag and not by name. Where a name occurs twice in a table
  // the lower tag wins: of the two "CFAPattern" rows, 0x828E comes before 0xA302.
  auto in = [&](const auto& table, IfdKind k) {
    for (const TagNameEntry& e : table) {
      if (named(e.name)) {
        *kind = k;
        *tag = e.tag;
        return true;
      }
    }
    return false;
  };
  // The || stops at the first table that matches, so a later one cannot overwrite the outputs.
  return in(kImageAndExifNames, IfdKind::kImage) || in(kGpsNames, IfdKind::kGps) ||
         in(kInteropNames, IfdKind::kInterop);
}

}  // namespace molva
