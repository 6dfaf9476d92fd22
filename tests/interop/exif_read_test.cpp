// Comparisons of what the segment scanner and the IFD reader keep with what
// two independent readers report: exiftool (decimal values, -n) and exiv2
// (raw rationals). Every value that both read must agree; a value that an
// oracle reads from an IFD and the parse misses is a failure. Files: the
// real camera files of the corpus, and files that the test writes with
// exiftool onto a small JPEG made with cjpeg, in both byte orders.
// Each test skips itself when its peer is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/ifd_reader.h"
#include "core/records.h"
#include "core/scanner.h"
#include "core/tag_bits.h"
#include "maker/readers.h"
#include "support/exiftool.h"
#include "support/jpeg_builder.h"
#include "support/test_support.h"

namespace molva {
namespace {

using Values = std::map<std::string, std::string>;
using test::Exiv2Values;

// The single quotes keep spaces and shell characters in the path literal. Nothing inside is
// escaped, so a path passed here must not hold a single quote itself.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// exiftool -args -n -G1: lines "-Group:Tag=value"; the first of duplicates.
Values ExiftoolValues(const std::string& file) {
  // With -a the tool prints duplicate tags too, and the map below settles which one counts. Its
  // error stream is dropped so that messages cannot be taken for values.
  std::string out = test::RunCommand("exiftool -q -q -args -n -G1 -a " + Quote(file) + " 2>/dev/null");
  Values values;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    // A last line without a newline still counts: it runs to the end of the output, and start then
    // passes the size and ends the loop.
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    start = end + 1;
    size_t eq = line.find('=');
    // Anything that is not "-name=value" is skipped. Only the first '=' splits the line, so a
    // value may contain more of them.
    if (line.size() < 2 || line[0] != '-' || eq == std::string::npos) continue;
    // The leading dash is left out: "-IFD1:Compression=6" is stored as "IFD1:Compression" with
    // "6". emplace does nothing when the key exists, which is what makes the first duplicate win.
    values.emplace(line.substr(1, eq - 1), line.substr(eq + 1));
  }
  return values;
}

// Only the end is cut, spaces and NULs alike; leading spaces stay significant. The comparisons
// apply it to both sides, so padding at the end never counts as a difference.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// A value as the parse keeps it.
struct Ours {
  // Selects which of the containers below is filled and how the two Compare functions read it; the
  // others stay empty.
  enum Kind { kNumbers, kRationals, kText, kBytes } kind = kNumbers;
  // Taken from the tag bits of the scan, not from the value, so a tag stored as 0 still differs
  // from a tag that was not found.
  bool present = false;
  bool comparable = true;  // false: the oracles show this value in another form
  std::vector<int64_t> numbers;
  std::vector<std::pair<int64_t, int64_t>> rationals;
  std::string text;
  size_t cap = 0;  // text: bytes the record keeps; numbers: values it keeps (0: all)
  std::vector<uint8_t> bytes;
};

// The cap stays 0 here, so every value the oracle lists must match. A field that keeps only the
// first few values needs its cap set by the caller, as Strips does.
Ours Numbers(bool present, std::vector<int64_t> numbers) {
  Ours o;
  o.present = present;
  o.numbers = std::move(numbers);
  return o;
}
Ours Number(bool present, int64_t n) { return Numbers(present, {n}); }
// The pointer must lead to at least n rationals; pass the address of a single field with n = 1.
Ours Rationals(bool present, const Rational* r, size_t n) {
  Ours o;
  o.kind = Ours::kRationals;
  o.present = present;
  // Both halves are widened to 64 bits, so unsigned and signed rationals share one list and one
  // comparison without changing a value.
  for (size_t i = 0; i < n; ++i) o.rationals.emplace_back(r[i].Numerator, r[i].Denominator);
  return o;
}
Ours Signed(bool present, const SRational& r) {
  Ours o;
  o.kind = Ours::kRationals;
  o.present = present;
  o.rationals.emplace_back(r.Numerator, r.Denominator);
  return o;
}
// room bounds the read and cap bounds the oracle's text. strnlen stops at room, so a field filled
// to its last byte without a NUL is still read within its bounds.
Ours Text(bool present, const void* field, size_t room, size_t cap) {
  Ours o;
  o.kind = Ours::kText;
  o.present = present;
  const char* p = static_cast<const char*>(field);
  o.text = std::string(p, strnlen(p, room));
  o.cap = cap;
  return o;
}
// Copies exactly size bytes, zeros included, because a zero is a value of its own in fields such
// as a component list.
Ours Bytes(bool present, const void* field, size_t size) {
  Ours o;
  o.kind = Ours::kBytes;
  o.present = present;
  const auto* p = static_cast<const uint8_t*>(field);
  o.bytes.assign(p, p + size);
  return o;
}

// How exiftool shows a value with -n where it is not the plain one.
enum class Conv { kPlain, kApexShutter, kApexAperture, kDegrees, kClock, kBytesAsText };

// One row ties a tag's name in each tool to the getter that pulls the same value from the parse.
// conv matters to exiftool only, since exiv2 is compared by the raw value.
struct TagMap {
  std::string exiftool;  // "Group:Tag", or "" when not compared there
  std::string exiv2;     // "Exif.Group.Tag", or ""
  std::function<Ours(const TiffRecord&, const TiffScanState&)> get;
  Conv conv = Conv::kPlain;
};

// The count is limited before the array is read, as the file may name more strips than the record
// holds. The same limit becomes the cap, so a longer list from the oracle is cut to the part that
// was kept.
Ours Strips(bool present, const uint32_t* values, uint32_t count) {
  uint32_t n = count < kMaxStrips ? count : kMaxStrips;
  Ours o = Numbers(present, std::vector<int64_t>(values, values + n));
  o.cap = kMaxStrips;
  return o;
}

// The tags of IFD0 or IFD1.
std::vector<TagMap> IfdMaps(bool ifd1) {
  const std::string g = ifd1 ? "IFD1:" : "IFD0:";
  const std::string e = ifd1 ? "Exif.Thumbnail." : "Exif.Image.";
  // These two helpers choose the record and the tag bits of the same directory. They must stay in
  // step, or a value would be checked against the presence bits of the other directory.
  auto ifd = [ifd1](const TiffRecord& r) -> const IfdRecord& { return ifd1 ? r.Ifd1 : r.Ifd0; };
  auto tags = [ifd1](const TiffScanState& s) -> const uint32_t* { return ifd1 ? s.Ifd1Tags : s.Ifd0Tags; };
  auto name = [](const std::string& s) { return s; };
  namespace t = ifd_tag;
  std::vector<TagMap> maps;
  // The getters capture by value because AllMaps keeps them long after this function has returned;
  // a captured reference would dangle. member is a pointer to member of any integer type, which is
  // why the parameter is auto.
  auto number = [&](const char* tool, const char* exiv, TagBit bit, auto member) {
    maps.push_back({name(g + tool), name(e + exiv), [=](const TiffRecord& r, const TiffScanState& s) {
                      return Number(HasBit(tags(s), bit), ifd(r).*member);
                    }});
  };
  auto rational = [&](const char* tool, const char* exiv, TagBit bit, auto member) {
    maps.push_back({name(g + tool), name(e + exiv), [=](const TiffRecord& r, const TiffScanState& s) {
                      return Rationals(HasBit(tags(s), bit), &(ifd(r).*member), 1);
                    }});
  };
  // The room comes from sizeof the field, so member has to point to a char array; with a pointer
  // field sizeof would give the size of the pointer.
  auto text = [&](const char* tool, const char* exiv, TagBit bit, auto member, size_t cap) {
    maps.push_back({name(g + tool), name(e + exiv), [=](const TiffRecord& r, const TiffScanState& s) {
                      return Text(HasBit(tags(s), bit), ifd(r).*member, sizeof(ifd(r).*member), cap);
                    }});
  };
  number("ImageWidth", "ImageWidth", t::kImageWidth, &IfdRecord::ImageWidth);
  // The two tools name some tags differently. For IFD0 this row pairs "IFD0:ImageHeight" with
  // "Exif.Image.ImageLength", and ModifyDate with DateTime below is another such pair.
  number("ImageHeight", "ImageLength", t::kImageLength, &IfdRecord::ImageLength);
  number("Compression", "Compression", t::kCompression, &IfdRecord::Compression);
  number("PhotometricInterpretation", "PhotometricInterpretation", t::kPhotometricInterpretation,
         &IfdRecord::PhotometricInterpretation);
  number("Orientation", "Orientation", t::kOrientation, &IfdRecord::Orientation);
  number("SamplesPerPixel", "SamplesPerPixel", t::kSamplesPerPixel, &IfdRecord::SamplesPerPixel);
  number("RowsPerStrip", "RowsPerStrip", t::kRowsPerStrip, &IfdRecord::RowsPerStrip);
  number("PlanarConfiguration", "PlanarConfiguration", t::kPlanarConfiguration,
         &IfdRecord::PlanarConfiguration);
  number("ResolutionUnit", "ResolutionUnit", t::kResolutionUnit, &IfdRecord::ResolutionUnit);
  number("YCbCrPositioning", "YCbCrPositioning", t::kYCbCrPositioning, &IfdRecord::YCbCrPositioning);
  rational("XResolution", "XResolution", t::kXResolution, &IfdRecord::XResolution);
  rational("YResolution", "YResolution", t::kYResolution, &IfdRecord::YResolution);
  text("Make", "Make", t::kMake, &IfdRecord::Make, kTextRoom);
  text("Model", "Model", t::kModel, &IfdRecord::Model, kModelRoom);
  text("Software", "Software", t::kSoftware, &IfdRecord::Software, kTextRoom);
  text("Artist", "Artist", t::kArtist, &IfdRecord::Artist, kArtistRoom);
  text("Copyright", "Copyright", t::kCopyright, &IfdRecord::Copyright, kTextRoom);
  text("ImageDescription", "ImageDescription", t::kImageDescription, &IfdRecord::ImageDescription, kTextRoom);
  text("ModifyDate", "DateTime", t::kDateTime, &IfdRecord::DateTime, kDateTimeRoom);
  maps.push_back({name(g + "BitsPerSample"), name(e + "BitsPerSample"),
                  [=](const TiffRecord& r, const TiffScanState& s) {
                    const IfdRecord& i = ifd(r);
                    // The second entry tells one sample from several: 8, 8, 8 gives three numbers,
                    // while 8, 0, 0 gives the single number 8. An oracle's "8 8 8 8" is cut to
                    // three by the cap.
                    std::vector<int64_t> v(i.BitsPerSample,
                                           i.BitsPerSample + (i.BitsPerSample[1] != 0 ? 3 : 1));
                    Ours o = Numbers(HasBit(tags(s), t::kBitsPerSample), v);
                    o.cap = 3;  // a fourth sample's bits are not kept
                    return o;
                  }});
  maps.push_back({name(g + "YCbCrSubSampling"), name(e + "YCbCrSubSampling"),
                  [=](const TiffRecord& r, const TiffScanState& s) {
                    const IfdRecord& i = ifd(r);
                    return Numbers(HasBit(tags(s), t::kYCbCrSubSampling),
                                   {i.YCbCrSubSampling[0], i.YCbCrSubSampling[1]});
                  }});
  maps.push_back(
      {name(g + "StripOffsets"), name(e + "StripOffsets"), [=](const TiffRecord& r, const TiffScanState& s) {
         return Strips(HasBit(tags(s), t::kStripOffsets), ifd(r).StripOffsets, ifd(r).StripCount);
       }});
  // Offsets and byte counts share the one StripCount of the record, so both lists are expected to
  // have the same length.
  maps.push_back({name(g + "StripByteCounts"), name(e + "StripByteCounts"),
                  [=](const TiffRecord& r, const TiffScanState& s) {
                    return Strips(HasBit(tags(s), t::kStripByteCounts), ifd(r).StripByteCounts,
                                  ifd(r).StripCount);
                  }});
  // exiftool shows the thumbnail offset from the file start (checked with
  // the thumbnail bytes); exiv2 shows the value as it stands.
  maps.push_back({"", name(e + "JPEGInterchangeFormat"), [=](const TiffRecord& r, const TiffScanState& s) {
                    return Number(HasBit(tags(s), t::kJPEGInterchangeFormat), ifd(r).JPEGInterchangeFormat);
                  }});
  // A length is the same from any starting point, so unlike the offset above it can be compared
  // with both tools.
  maps.push_back({name(g + "ThumbnailLength"), name(e + "JPEGInterchangeFormatLength"),
                  [=](const TiffRecord& r, const TiffScanState& s) {
                    return Number(HasBit(tags(s), t::kJPEGInterchangeFormatLength),
                                  ifd(r).JPEGInterchangeFormatLength);
                  }});
  return maps;
}

std::vector<TagMap> ExifMaps() {
  namespace t = exif_tag;
  using X = ExifIfdRecord;
  std::vector<TagMap> maps;
  auto bit = [](const TiffScanState& s, TagBit b) { return HasBit(s.ExifTags, b); };
  // Here the callers give both names in full, as the rows of this table come from more than one
  // directory and the tools' group names do not follow one pattern.
  auto number = [&](const char* tool, const char* exiv, TagBit b, auto member) {
    maps.push_back({tool, exiv, [=](const TiffRecord& r, const TiffScanState& s) {
                      return Number(bit(s, b), r.ExifIfd.*member);
                    }});
  };
  auto rational = [&](const char* tool, const char* exiv, TagBit b, auto member, Conv conv = Conv::kPlain) {
    maps.push_back({tool, exiv,
                    [=](const TiffRecord& r, const TiffScanState& s) {
                      return Rationals(bit(s, b), &(r.ExifIfd.*member), 1);
                    },
                    conv});
  };
  // Kept apart from the unsigned helper because these values can be negative: an exposure
  // compensation of -0.7 needs its sign to survive up to the comparison.
  auto srational = [&](const char* tool, const char* exiv, TagBit b, auto member, Conv conv = Conv::kPlain) {
    maps.push_back(
        {tool, exiv,
         [=](const TiffRecord& r, const TiffScanState& s) { return Signed(bit(s, b), r.ExifIfd.*member); },
         conv});
  };
  // Unlike in IfdMaps the room is given by hand. It must not exceed the size of the field, or
  // strnlen could run on into the member that follows.
  auto text = [&](const char* tool, const char* exiv, TagBit b, auto member, size_t room, size_t cap) {
    maps.push_back({tool, exiv, [=](const TiffRecord& r, const TiffScanState& s) {
                      return Text(bit(s, b), r.ExifIfd.*member, room, cap);
                    }});
  };
  // The length is fixed at four, so member has to be an array of at least four bytes.
  auto bytes = [&](const char* tool, const char* exiv, TagBit b, auto member, Conv conv) {
    maps.push_back(
        {tool, exiv,
         [=](const TiffRecord& r, const TiffScanState& s) { return Bytes(bit(s, b), r.ExifIfd.*member, 4); },
         conv});
  };
  rational("ExifIFD:ExposureTime", "Exif.Photo.ExposureTime", t::kExposureTime, &X::ExposureTime);
  rational("ExifIFD:FNumber", "Exif.Photo.FNumber", t::kFNumber, &X::FNumber);
  rational("ExifIFD:CompressedBitsPerPixel", "Exif.Photo.CompressedBitsPerPixel", t::kCompressedBitsPerPixel,
           &X::CompressedBitsPerPixel);
  // The file stores an APEX value while exiftool shows the f-number, so the conversion is needed
  // there; exiv2 still sees the stored rational.
  rational("ExifIFD:ApertureValue", "Exif.Photo.ApertureValue", t::kApertureValue, &X::ApertureValue,
           Conv::kApexAperture);
  rational("ExifIFD:MaxApertureValue", "Exif.Photo.MaxApertureValue", t::kMaxApertureValue,
           &X::MaxApertureValue, Conv::kApexAperture);
  rational("ExifIFD:SubjectDistance", "Exif.Photo.SubjectDistance", t::kSubjectDistance, &X::SubjectDistance);
  rational("ExifIFD:FocalLength", "Exif.Photo.FocalLength", t::kFocalLength, &X::FocalLength);
  rational("ExifIFD:ExposureIndex", "Exif.Photo.ExposureIndex", t::kExposureIndex, &X::ExposureIndex);
  srational("ExifIFD:ShutterSpeedValue", "Exif.Photo.ShutterSpeedValue", t::kShutterSpeedValue,
            &X::ShutterSpeedValue, Conv::kApexShutter);
  srational("ExifIFD:BrightnessValue", "Exif.Photo.BrightnessValue", t::kBrightnessValue,
            &X::BrightnessValue);
  srational("ExifIFD:ExposureCompensation", "Exif.Photo.ExposureBiasValue", t::kExposureBiasValue,
            &X::ExposureBiasValue);
  number("ExifIFD:ExposureProgram", "Exif.Photo.ExposureProgram", t::kExposureProgram, &X::ExposureProgram);
  number("ExifIFD:MeteringMode", "Exif.Photo.MeteringMode", t::kMeteringMode, &X::MeteringMode);
  number("ExifIFD:LightSource", "Exif.Photo.LightSource", t::kLightSource, &X::LightSource);
  number("ExifIFD:Flash", "Exif.Photo.Flash", t::kFlash, &X::Flash);
  number("ExifIFD:ColorSpace", "Exif.Photo.ColorSpace", t::kColorSpace, &X::ColorSpace);
  number("ExifIFD:SensingMethod", "Exif.Photo.SensingMethod", t::kSensingMethod, &X::SensingMethod);
  number("ExifIFD:ExposureMode", "Exif.Photo.ExposureMode", t::kExposureMode, &X::ExposureMode);
  number("ExifIFD:WhiteBalance", "Exif.Photo.WhiteBalance", t::kWhiteBalance, &X::WhiteBalance);
  number("ExifIFD:SceneCaptureType", "Exif.Photo.SceneCaptureType", t::kSceneCaptureType,
         &X::SceneCaptureType);
  number("ExifIFD:Sharpness", "Exif.Photo.Sharpness", t::kSharpness, &X::Sharpness);
  number("ExifIFD:FileSource", "Exif.Photo.FileSource", t::kFileSource, &X::FileSource);
  number("ExifIFD:SceneType", "Exif.Photo.SceneType", t::kSceneType, &X::SceneType);
  number("ExifIFD:ExifImageWidth", "Exif.Photo.PixelXDimension", t::kPixelXDimension, &X::PixelXDimension);
  number("ExifIFD:ExifImageHeight", "Exif.Photo.PixelYDimension", t::kPixelYDimension, &X::PixelYDimension);
  // "2024:05:06 07:08:09" is 19 characters and the field has room for a NUL after them. The cap of
  // 19 leaves out whatever an oracle shows beyond the date.
  text("ExifIFD:DateTimeOriginal", "Exif.Photo.DateTimeOriginal", t::kDateTimeOriginal, &X::DateTimeOriginal,
       20, 19);
  text("ExifIFD:CreateDate", "Exif.Photo.DateTimeDigitized", t::kDateTimeDigitized, &X::DateTimeDigitized, 20,
       19);
  // Room for a name of 12 characters such as "SND_0001.WAV" and one byte more.
  text("ExifIFD:RelatedSoundFile", "Exif.Photo.RelatedSoundFile", t::kRelatedSoundFile, &X::RelatedSoundFile,
       13, 13);
  bytes("ExifIFD:ExifVersion", "Exif.Photo.ExifVersion", t::kExifVersion, &X::ExifVersion,
        Conv::kBytesAsText);
  bytes("ExifIFD:FlashpixVersion", "Exif.Photo.FlashpixVersion", t::kFlashpixVersion, &X::FlashpixVersion,
        Conv::kBytesAsText);
  // These bytes are small numbers rather than digits in ASCII, so they are compared as a list such
  // as "1 2 3 0" and not as text like the versions above.
  bytes("ExifIFD:ComponentsConfiguration", "Exif.Photo.ComponentsConfiguration", t::kComponentsConfiguration,
        &X::ComponentsConfiguration, Conv::kPlain);
  maps.push_back(
      {"ExifIFD:ISO", "Exif.Photo.ISOSpeedRatings", [](const TiffRecord& r, const TiffScanState& s) {
         // Only the first ISOSpeedRatingsCount entries are read as values. The cap cuts a longer
         // list from an oracle to what the record can keep.
         const X& x = r.ExifIfd;
         Ours o =
             Numbers(HasBit(s.ExifTags, t::kISOSpeedRatings),
                     std::vector<int64_t>(x.ISOSpeedRatings, x.ISOSpeedRatings + x.ISOSpeedRatingsCount));
         o.cap = kMaxIsoValues;
         return o;
       }});
  // exiftool decodes the character code; the text is compared for ASCII.
  maps.push_back({"ExifIFD:UserComment", "", [](const TiffRecord& r, const TiffScanState& s) {
                    const X& x = r.ExifIfd;
                    Ours o = Text(HasBit(s.ExifTags, t::kUserComment), x.UserComment, sizeof x.UserComment,
                                  kTextRoom);
                    // Only the five letters are compared, not the padding after them. A comment in
                    // another character code is passed over by CompareFile and does not add to its
                    // count.
                    o.comparable = std::memcmp(x.UserCommentCode, "ASCII", 5) == 0;
                    return o;
                  }});
  maps.push_back({"InteropIFD:InteropIndex", "Exif.Iop.InteroperabilityIndex",
                  [](const TiffRecord& r, const TiffScanState& s) {
                    // The interop and GPS bits each fit in one word, hence the address; the Exif
                    // bits are handed over as an array.
                    return Text(HasBit(&s.InteropTags, interop_tag::kInteroperabilityIndex),
                                r.InteropIfd.InteroperabilityIndex, 4, 4);
                  }});
  maps.push_back({"InteropIFD:InteropVersion", "Exif.Iop.InteroperabilityVersion",
                  [](const TiffRecord& r, const TiffScanState& s) {
                    return Bytes(HasBit(&s.InteropTags, interop_tag::kInteroperabilityVersion),
                                 r.InteropIfd.InteroperabilityVersion, 4);
                  },
                  Conv::kBytesAsText});
  return maps;
}

std::vector<TagMap> GpsMaps() {
  std::vector<TagMap> maps;
  using G = GpsIfdRecord;
  // GPS rows name a tag by its number in the GPS directory, and ForTag turns that number into the
  // bit to test.
  auto bit = [](const TiffScanState& s, uint32_t tag) { return HasBit(&s.GpsTags, gps_tag::ForTag(tag)); };
  // One number serves as both room and cap. For the reference letters it is 2: the letter, such as
  // N, and its NUL.
  auto text = [&](const char* tool, const char* exiv, uint32_t tag, auto member, size_t room) {
    maps.push_back({tool, exiv, [=](const TiffRecord& r, const TiffScanState& s) {
                      return Text(bit(s, tag), r.GpsIfd.*member, room, room);
                    }});
  };
  auto rationals = [&](const char* tool, const char* exiv, uint32_t tag, auto member, size_t n, Conv conv) {
    maps.push_back({tool, exiv,
                    [=](const TiffRecord& r, const TiffScanState& s) {
                      const auto& field = r.GpsIfd.*member;
                      const Rational* first;
                      // A member may be an array of rationals or a single one. The array decays to
                      // a pointer to its first element, while the single one needs its address
                      // taken; both end up as a pointer for Rationals. n must not exceed the
                      // length of the array, and must be 1 for a single field.
                      if constexpr (std::is_array_v<std::remove_reference_t<decltype(field)>>) {
                        first = field;
                      } else {
                        first = &field;
                      }
                      return Rationals(bit(s, tag), first, n);
                    },
                    conv});
  };
  maps.push_back(
      {"GPS:GPSVersionID", "Exif.GPSInfo.GPSVersionID", [=](const TiffRecord& r, const TiffScanState& s) {
         return Bytes(bit(s, 0), r.GpsIfd.GPSVersionID, 4);
       }});
  text("GPS:GPSLatitudeRef", "Exif.GPSInfo.GPSLatitudeRef", 1, &G::GPSLatitudeRef, 2);
  // Three rationals hold degrees, minutes and seconds, which exiftool shows as one decimal number
  // and exiv2 as three fractions.
  rationals("GPS:GPSLatitude", "Exif.GPSInfo.GPSLatitude", 2, &G::GPSLatitude, 3, Conv::kDegrees);
  text("GPS:GPSLongitudeRef", "Exif.GPSInfo.GPSLongitudeRef", 3, &G::GPSLongitudeRef, 2);
  rationals("GPS:GPSLongitude", "Exif.GPSInfo.GPSLongitude", 4, &G::GPSLongitude, 3, Conv::kDegrees);
  maps.push_back(
      {"GPS:GPSAltitudeRef", "Exif.GPSInfo.GPSAltitudeRef", [=](const TiffRecord& r, const TiffScanState& s) {
         return Number(bit(s, 5), r.GpsIfd.GPSAltitudeRef);
       }});
  rationals("GPS:GPSAltitude", "Exif.GPSInfo.GPSAltitude", 6, &G::GPSAltitude, 1, Conv::kPlain);
  // Also three rationals, but exiftool joins hours, minutes and seconds with colons, so they need
  // a conversion of their own.
  rationals("GPS:GPSTimeStamp", "Exif.GPSInfo.GPSTimeStamp", 7, &G::GPSTimeStamp, 3, Conv::kClock);
  text("GPS:GPSSatellites", "Exif.GPSInfo.GPSSatellites", 8, &G::GPSSatellites, kGpsLongTextRoom);
  text("GPS:GPSStatus", "Exif.GPSInfo.GPSStatus", 9, &G::GPSStatus, 2);
  text("GPS:GPSMeasureMode", "Exif.GPSInfo.GPSMeasureMode", 10, &G::GPSMeasureMode, 2);
  rationals("GPS:GPSDOP", "Exif.GPSInfo.GPSDOP", 11, &G::GPSDOP, 1, Conv::kPlain);
  text("GPS:GPSSpeedRef", "Exif.GPSInfo.GPSSpeedRef", 12, &G::GPSSpeedRef, 2);
  rationals("GPS:GPSSpeed", "Exif.GPSInfo.GPSSpeed", 13, &G::GPSSpeed, 1, Conv::kPlain);
  text("GPS:GPSTrackRef", "Exif.GPSInfo.GPSTrackRef", 14, &G::GPSTrackRef, 2);
  rationals("GPS:GPSTrack", "Exif.GPSInfo.GPSTrack", 15, &G::GPSTrack, 1, Conv::kPlain);
  text("GPS:GPSImgDirectionRef", "Exif.GPSInfo.GPSImgDirectionRef", 16, &G::GPSImgDirectionRef, 2);
  rationals("GPS:GPSImgDirection", "Exif.GPSInfo.GPSImgDirection", 17, &G::GPSImgDirection, 1, Conv::kPlain);
  text("GPS:GPSMapDatum", "Exif.GPSInfo.GPSMapDatum", 18, &G::GPSMapDatum, kGpsMapDatumRoom);
  text("GPS:GPSDateStamp", "Exif.GPSInfo.GPSDateStamp", 29, &G::GPSDateStamp, kGpsDateStampRoom);
  maps.push_back({"GPS:GPSDifferential", "Exif.GPSInfo.GPSDifferential",
                  [=](const TiffRecord& r, const TiffScanState& s) {
                    return Number(bit(s, 30), r.GpsIfd.GPSDifferential);
                  }});
  return maps;
}

const std::vector<TagMap>& AllMaps() {
  // The table is built on the first call and then shared by every comparison. The returned
  // reference stays valid for the rest of the run, and so do the getters held in it.
  static const std::vector<TagMap> maps = [] {
    std::vector<TagMap> all;
    // IfdMaps runs twice, since IFD0 and IFD1 have the same tags under different group names and
    // with separate tag bits.
    for (const std::vector<TagMap>& part : {IfdMaps(false), IfdMaps(true), ExifMaps(), GpsMaps()}) {
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }();
  return maps;
}

// The caller has to rule out a zero denominator first, as CompareExiftool does before any
// conversion.
double Ratio(const std::pair<int64_t, int64_t>& r) {
  return static_cast<double>(r.first) / static_cast<double>(r.second);
}

// The number in text, NaN when it is none.
double ToDouble(const std::string& text) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // The whole text must be a number: "1/125" stops at the slash and gives NaN. As NaN compares
  // false with everything, Near then reports a difference instead of accepting half a number.
  return end != text.c_str() && *end == '\0' ? value : std::nan("");
}

bool Near(double a, double b) {
  // The tolerance is absolute for small values and relative above 1: 0.008 may be off by 0.000001,
  // 4000 by 0.004. That absorbs the rounding of printed decimals.
  return std::fabs(a - b) <= 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    // Runs of spaces give no empty words, so "8  8" is two words and the number of words can be
    // compared with the number of values.
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// Compares one value with exiftool's text of it; "" when they agree.
std::string CompareExiftool(const Ours& o, Conv conv, const std::string& tool) {
  // Each branch returns the parse's own value on a mismatch, ready for the failure message, so the
  // caller needs no second formatting.
  switch (o.kind) {
    case Ours::kText: {
      // The oracle's text is cut to what the record keeps before it is trimmed. With 15 bytes
      // kept, "Model With A Long Name" becomes "Model With A Lo" and matches. Cutting first
      // matters, as the cut itself may leave a space at the end.
      std::string expected = Trim(tool.substr(0, std::min(tool.size(), o.cap)));
      return Trim(o.text) == expected ? "" : "\"" + o.text + "\"";
    }
    case Ours::kBytes: {
      if (conv == Conv::kBytesAsText) {
        std::string text(o.bytes.begin(), o.bytes.end());
        return Trim(text) == Trim(tool) ? "" : "\"" + text + "\"";
      }
      std::string joined;
      for (uint8_t b : o.bytes) joined += (joined.empty() ? "" : " ") + std::to_string(b);
      return joined == tool ? "" : joined;
    }
    case Ours::kNumbers: {
      std::vector<std::string> words = Words(tool);
      // A cap of 0 means no limit. The list is cut before the lengths are compared, so only values
      // beyond the cap are forgiven; a missing or extra value below it is a difference.
      if (o.cap != 0 && words.size() > o.cap) words.resize(o.cap);
      bool same = words.size() == o.numbers.size();
      // The loop runs only while the lengths are equal, which keeps the index valid for both
      // lists, and it stops at the first difference.
      for (size_t i = 0; same && i < words.size(); ++i) same = Near(ToDouble(words[i]), double(o.numbers[i]));
      std::string joined;
      for (int64_t n : o.numbers) joined += (joined.empty() ? "" : " ") + std::to_string(n);
      return same ? "" : joined;
    }
    case Ours::kRationals: {
      for (const auto& r : o.rationals) {
        // Such a pair has no decimal to set against exiftool's output and would also break the
        // divisions below. The stored pair itself is still compared with exiv2.
        if (r.second == 0) return "";  // no decimal value to compare
      }
      double ours = 0;
      switch (conv) {
        case Conv::kApexShutter:
          // The stored value is the negative base-2 logarithm of the time in seconds: 7/1 gives 2
          // to the power -7, which is 0.0078125 or 1/128 s.
          ours = std::pow(2.0, -Ratio(o.rationals[0]));
          break;
        case Conv::kApexAperture:
          // The stored value is twice the base-2 logarithm of the f-number: 6/1 gives 2 to the
          // power 3, so f/8.
          ours = std::pow(2.0, Ratio(o.rationals[0]) / 2);
          break;
        case Conv::kDegrees:
          // With 35, 40 and 44.04 this is 35 + 0.666667 + 0.012233 = 35.6789. All three rationals
          // must be there, which the rows with this conversion ensure by asking for 3.
          ours = Ratio(o.rationals[0]) + Ratio(o.rationals[1]) / 60 + Ratio(o.rationals[2]) / 3600;
          break;
        case Conv::kClock: {
          std::vector<double> parts;
          // Splits at the colons. For "12:34:56.5", i is 0, 3 and 6, and the last part runs to the
          // end at 10; i then becomes 11 and the loop stops. The condition uses <= so that an
          // empty last part is still taken, becomes NaN and fails.
          for (size_t i = 0, j; i <= tool.size(); i = j + 1) {
            j = tool.find(':', i);
            if (j == std::string::npos) j = tool.size();
            parts.push_back(ToDouble(tool.substr(i, j - i)));
          }
          bool same = parts.size() == 3;
          // Each part is compared by itself, so fractions of a second count and a wrong hour
          // cannot be made up for by the minutes.
          for (size_t i = 0; same && i < 3; ++i) same = Near(parts[i], Ratio(o.rationals[i]));
          return same ? "" : "clock " + std::to_string(Ratio(o.rationals[0]));
        }
        default:
          ours = Ratio(o.rationals[0]);
          break;
      }
      return Near(ours, ToDouble(tool)) ? "" : std::to_string(ours);
    }
  }
  return "";
}

// Compares one value with exiv2's raw text of it; "" when they agree.
std::string CompareExiv2(const Ours& o, const std::string& tool) {
  // No conversion is needed here, because exiv2 gives the stored values. Bytes and rationals are
  // only formatted in the switch and compared at its end; text and numbers return early because
  // they have a cap to apply.
  std::string ours;
  switch (o.kind) {
    case Ours::kText: {
      std::string expected = Trim(tool.substr(0, std::min(tool.size(), o.cap)));
      return Trim(o.text) == expected ? "" : "\"" + o.text + "\"";
    }
    case Ours::kBytes:
      for (uint8_t b : o.bytes) ours += (ours.empty() ? "" : " ") + std::to_string(b);
      break;
    case Ours::kNumbers: {
      std::vector<std::string> words = Words(tool);
      if (o.cap != 0 && words.size() > o.cap) words.resize(o.cap);
      std::string expected;
      // The words left after the cut are joined again with single spaces, so the spacing of the
      // tool's output does not matter to the text comparison.
      for (const std::string& w : words) expected += (expected.empty() ? "" : " ") + w;
      for (int64_t n : o.numbers) ours += (ours.empty() ? "" : " ") + std::to_string(n);
      return ours == expected ? "" : ours;
    }
    case Ours::kRationals:
      for (const auto& r : o.rationals) {
        // The pair is written as stored and not reduced: 10/1250 and 1/125 differ here although
        // their decimals agree. This catches a wrong numerator or denominator that the exiftool
        // comparison would let through.
        ours += (ours.empty() ? "" : " ") + std::to_string(r.first) + "/" + std::to_string(r.second);
      }
      break;
  }
  return ours == tool ? "" : ours;
}

// One parse of a file's bytes, released at the end.
struct Parse {
  explicit Parse(const std::vector<uint8_t>& bytes) : parse(std::make_unique<JpegParse>()) {
    // The view only borrows the bytes, and one test passes a temporary that is gone after
    // construction. What is read from the record later must therefore not depend on them.
    ByteView image(bytes.data(), bytes.size());
    // A JPEG file starts with the marker FF D8; everything else is read as bare TIFF data. The
    // size is checked first so that an empty or one-byte file is not read past its end.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
      jpeg = true;
      ClearForJpegParse(parse->Scan, parse->Record);
      result = ScanJpeg(image, kMakerReaders, parse->Scan, parse->Record);
    } else {
      // Only the TIFF parts are prepared and filled on this path, so the JPEG fields of the
      // record, such as the frame size, mean nothing for these files.
      ClearForTiffParse(parse->Scan.Tiff, parse->Record.Tiff);
      result = ReadTiffData(image, static_cast<uint32_t>(bytes.size()), kMakerReaders, parse->Scan.Tiff,
                            parse->Record.Tiff);
    }
  }
  // Pointers taken from the record, the thumbnail block among them, are good only while the Parse
  // lives. The unique_ptr member rules out copies, so the record is released once.
  ~Parse() { ReleaseRecord(parse->Record); }
  std::unique_ptr<JpegParse> parse;
  // The constructor does not report a failure itself; whoever uses the record has to look at this
  // first.
  ResultCode result = XIF_OK;
  bool jpeg = false;
};

enum class Oracle { kExiftool, kExiv2 };

// Compares the parse of a file with an oracle; returns how many values
// were compared.
int CompareFile(const std::string& file, Oracle oracle) {
  SCOPED_TRACE(file);
  const std::vector<uint8_t> bytes = test::ReadFile(file);
  Parse p(bytes);
  // A failed parse does not stop the comparison, so the output also shows which values were lost
  // with it.
  EXPECT_EQ(p.result, XIF_OK);
  const TiffRecord& r = p.parse->Record.Tiff;
  const TiffScanState& s = p.parse->Scan.Tiff;
  Values tool = oracle == Oracle::kExiftool ? ExiftoolValues(file) : Exiv2Values(file);
  int compared = 0;
  // The table drives the loop, not the oracle's output: a tag that an oracle shows but that has no
  // row here is not looked at.
  for (const TagMap& m : AllMaps()) {
    const std::string& key = oracle == Oracle::kExiftool ? m.exiftool : m.exiv2;
    if (key.empty()) continue;
    auto it = tool.find(key);
    // A value known only to the parse is passed over too, so the check runs in one direction. For
    // binary values exiftool prints a placeholder starting with these words, which holds nothing
    // to compare.
    if (it == tool.end() || it->second.rfind("(Binary data", 0) == 0) continue;
    // The getter runs before the presence check, so it has to cope with a record in which the tag
    // was never filled.
    Ours ours = m.get(r, s);
    if (!ours.comparable) continue;
    if (!ours.present) {
      ADD_FAILURE() << key << " = \"" << it->second << "\" is read by the oracle, not by the parse";
      continue;
    }
    std::string diff = oracle == Oracle::kExiftool ? CompareExiftool(ours, m.conv, it->second)
                                                   : CompareExiv2(ours, it->second);
    EXPECT_EQ(diff, "") << key << ": oracle \"" << it->second << "\", parse " << diff;
    // Counts values that were compared, whether they agreed or not. The tests require a minimum,
    // as a run in which no key matched would otherwise pass without checking anything.
    ++compared;
  }
  if (oracle == Oracle::kExiftool) {
    // The frame size comes from the JPEG frame header, not from a tag, so it has no row in the
    // table and is checked here for JPEG files only.
    if (p.jpeg) {
      auto width = tool.find("File:ImageWidth");
      auto height = tool.find("File:ImageHeight");
      if (width != tool.end() && height != tool.end()) {
        EXPECT_EQ(std::to_string(p.parse->Record.Jpeg.FrameWidth), width->second);
        EXPECT_EQ(std::to_string(p.parse->Record.Jpeg.FrameHeight), height->second);
        compared += 2;
      }
    }
    // The thumbnail: the bytes exiftool finds at its offset are the copy.
    auto offset = tool.find("IFD1:ThumbnailOffset");
    auto length = tool.find("IFD1:ThumbnailLength");
    if (offset != tool.end() && length != tool.end()) {
      size_t at = std::stoul(offset->second);
      size_t n = std::stoul(length->second);
      // The size must match even when the range lies outside the file; only the comparison of the
      // bytes depends on the range.
      EXPECT_EQ(r.ThumbnailSize, n);
      // at is tested first so that the subtraction cannot wrap around. In a file of 1000 bytes,
      // offset 900 with length 200 fails because 200 exceeds the 100 left.
      if (at <= bytes.size() && n <= bytes.size() - at) {
        EXPECT_EQ(test::BlockBytes(r.ThumbnailBlock, r.ThumbnailSize),
                  std::vector<uint8_t>(bytes.begin() + static_cast<long>(at),
                                       bytes.begin() + static_cast<long>(at + n)));
      }
      ++compared;
    }
  }
  return compared;
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  // An iterator on a missing folder would throw, so without the corpus the list is simply empty.
  if (!test::HaveCorpus()) return files;
  for (const auto& entry : std::filesystem::directory_iterator(test::CorpusFile(""))) {
    std::string ext = entry.path().extension().string();
    // The match is exact in case: names ending in .JPG are not picked up.
    if (ext == ".jpg" || ext == ".tiff" || ext == ".tif") files.push_back(entry.path().string());
  }
  // The order of a directory listing is unspecified; sorting makes the runs and their failure
  // messages repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ExifRead, CorpusAgreesWithExiftool) {
  if (!test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  int total = 0;
  for (const std::string& file : CorpusFiles()) total += CompareFile(file, Oracle::kExiftool);
  // A floor well above zero, so that an oracle whose output format or key names changed fails the
  // test instead of quietly matching nothing.
  EXPECT_GT(total, 200);
}

TEST(ExifRead, CorpusAgreesWithExiv2) {
  if (!test::HaveProgram("exiv2")) GTEST_SKIP() << "exiv2 is not installed";
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  int total = 0;
  // Each file is parsed and read by the tool afresh, so one bad file does not affect the others.
  for (const std::string& file : CorpusFiles()) total += CompareFile(file, Oracle::kExiv2);
  EXPECT_GT(total, 200);
}

// A small JPEG from cjpeg with tags written by exiftool in the given byte
// order, and a thumbnail.
std::string WriteTaggedJpeg(const test::TempDir& dir, const std::string& order) {
  // The header of a binary PPM: "P6", 48 by 32 pixels, and 255 as the highest sample. After it
  // must come exactly 48 * 32 * 3 = 4608 bytes.
  std::vector<uint8_t> ppm = {'P', '6', '\n', '4', '8', ' ', '3', '2', '\n', '2', '5', '5', '\n'};
  for (int i = 0; i < 48 * 32; ++i) {
    // The cast wraps at 256, so i = 52 gives 260 - 256 = 4. The three factors differ, which gives
    // the picture varying colours.
    ppm.push_back(static_cast<uint8_t>(i * 5));
    ppm.push_back(static_cast<uint8_t>(i * 3));
    ppm.push_back(static_cast<uint8_t>(i));
  }
  std::string source = dir.Write("source.ppm", ppm);
  std::string file = dir.File("tagged_" + order + ".jpg");
  std::string thumb = dir.Write("thumb.jpg", test::MinimalJpeg(160, 120));
  int status = -1;
  test::RunCommand("cjpeg -quality 80 " + Quote(source) + " > " + Quote(file), &status);
  EXPECT_EQ(status, 0);
  // A '#' after a tag name makes exiftool take the raw number instead of its wording. The
  // description of 300 characters and the long model name are there to exceed what the record
  // keeps. The thumbnail argument is quoted as a whole, since its '<' would otherwise redirect the
  // shell's input.
  const std::string tags =
      " -ExifByteOrder=" + order +
      " -Make=Testmaker -Model='Model With A Long Name' -Orientation#=6 -Software='Tool 1.0'"
      " -Artist='Some One' -Copyright='(c) nobody' -ImageDescription='" +
      std::string(300, 'd') +
      "'"
      " -ModifyDate='2024:05:06 07:08:10' -XResolution=180 -YResolution=180 -ResolutionUnit#=2"
      " -DateTimeOriginal='2024:05:06 07:08:09' -CreateDate='2024:05:06 07:08:09'"
      " -ExposureTime=1/125 -FNumber=2.8 -ISO=400 -ShutterSpeedValue=1/125 -ApertureValue=2.8"
      " -MaxApertureValue=2.0 -ExposureCompensation=-0.7 -BrightnessValue=-1.5 -FocalLength=35"
      " -Flash#=16 -MeteringMode#=5 -ExposureProgram#=2 -WhiteBalance#=1 -ExposureMode#=1"
      " -ExifImageWidth=48 -ExifImageHeight=32 -UserComment='hello memo' -RelatedSoundFile=SND_0001.WAV"
      " -InteropIndex=R98 -GPSVersionID='2 2 0 0' -GPSLatitude=35.6789 -GPSLatitudeRef=N"
      " -GPSLongitude=139.7 -GPSLongitudeRef=E -GPSAltitude=40.5 -GPSAltitudeRef#=0"
      " -GPSTimeStamp=12:34:56.5 -GPSDateStamp=2024:05:06 -GPSMapDatum=WGS-84 -GPSSatellites=07"
      " '-ThumbnailImage<=" +
      thumb + "'";
  // The file is changed in place without a backup copy beside it. It must already exist at this
  // point, as exiftool only adds tags to the picture that cjpeg made.
  test::RunCommand("exiftool -q -overwrite_original" + tags + " " + Quote(file) + " 2>&1", &status);
  EXPECT_EQ(status, 0);
  return file;
}

TEST(ExifRead, ExiftoolWrittenTagsInBothByteOrders) {
  if (!test::HaveProgram("exiftool") || !test::HaveProgram("cjpeg")) {
    GTEST_SKIP() << "exiftool or cjpeg is not installed";
  }
  test::TempDir dir;
  for (const std::string order : {"II", "MM"}) {
    SCOPED_TRACE(order);
    std::string file = WriteTaggedJpeg(dir, order);
    Values tool = ExiftoolValues(file);
    // Shows that the file really has the byte order asked for; otherwise both rounds might test
    // the same one. Indexing with a missing key gives an empty text, which fails here as well.
    ASSERT_EQ(tool["File:ExifByteOrder"], order);
    EXPECT_GT(CompareFile(file, Oracle::kExiftool), 40);
    // exiv2 is optional in this test: without it the comparison with exiftool and the fixed values
    // below still run.
    if (test::HaveProgram("exiv2")) {
      EXPECT_GT(CompareFile(file, Oracle::kExiv2), 40);
    }
    // The values written, as the parse keeps them.
    Parse p(test::ReadFile(file));
    const TiffRecord& r = p.parse->Record.Tiff;
    // The marks are "II" and "MM", two equal bytes each, so the constants read the same in either
    // byte order.
    EXPECT_EQ(r.TiffByteOrder, order == "II" ? 0x4949 : 0x4D4D);
    EXPECT_EQ(std::string(r.Ifd0.Model), "Model With A Lo");  // 15 bytes kept
    // The 300 characters written are cut to 256, and the length has to tell what was kept, not
    // what the file holds.
    EXPECT_EQ(r.Ifd0.ImageDescriptionLength, 256);
    EXPECT_EQ(r.ExifIfd.ExposureTime.Numerator, 1u);
    EXPECT_EQ(r.ExifIfd.ExposureTime.Denominator, 125u);
    EXPECT_EQ(r.ExifIfd.ISOSpeedRatings[0], 400);
    EXPECT_EQ(std::string(r.ExifIfd.UserComment), "hello memo");
    // Built from exactly 12 bytes, so this check does not rely on a NUL after the name.
    EXPECT_EQ(std::string(r.ExifIfd.RelatedSoundFile, 12), "SND_0001.WAV");
    // Integer division leaves the whole degrees of 35.6789, whatever denominator exiftool chose
    // when it wrote the value.
    EXPECT_EQ(r.GpsIfd.GPSLatitude[0].Numerator / r.GpsIfd.GPSLatitude[0].Denominator, 35u);
    // The width comes from the embedded 160 x 120 JPEG, not from a tag, so it shows that the
    // thumbnail's own header was read.
    EXPECT_EQ(r.ThumbnailTables.FrameWidth, 160);
  }
}

}  // namespace
}  // namespace molva
