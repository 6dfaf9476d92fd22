// templates.cpp - the default record templates (see templates.h), table by
// table: IFD0, the Exif IFD, then the GPS, interoperability and IFD1 parts.
//
// Words used below: "keep" copies a value with its presence bit when the
// input marks it present; "keep or" does the same and otherwise sets the
// default, with the bit set either way; "copy" takes the input's value
// whatever its bit and sets no bit; "set" puts a value with its bit.
#include "core/templates.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/tag_bits.h"

namespace molva {
namespace {

// Rebuilds a scan state and a record for one target format type: it fills fresh parts from the
// caller's and then overwrites the caller's with them. The two public functions map the format
// number to a kind and call the free Apply, which allocates the parts and runs the Template class
// over them. That class reads the input side and writes the output side, so a field that no step
// mentions ends zero with its bit clear. A type's tag set is the sum of the branches its kind
// passes. TIFF type 4 has its own kind because its tables differ from those of JPEG type 4.
enum class Kind { kJpeg3, kJpeg4, kJpeg5, kJpeg7, kTiff4 };

constexpr char kMakeJpeg[] = "KESTO      ";           // 5 letters, 6 spaces, zero: 12 bytes
constexpr char kMakeTiff[] = "           ";           // 11 spaces, zero
constexpr char kModelType3[] = "MOLVAW32       ";     // 8 letters, 7 spaces, zero: 16 bytes
constexpr char kModelOther[] = "               ";     // 15 spaces, zero
constexpr char kBlankDate[] = "    :  :     :  :  ";  // 19 characters, zero
constexpr char kBlankSoundFile[] = "            ";    // 12 spaces, zero
// The sizes count the terminating zero. SetText is called with these sizeof values, so a space
// lost or added while editing a literal would change the stored field; the assertion stops the
// build instead.
static_assert(sizeof kMakeJpeg == 12 && sizeof kMakeTiff == 12 && sizeof kModelType3 == 16 &&
              sizeof kModelOther == 16 && sizeof kBlankDate == 20 && sizeof kBlankSoundFile == 13);
// Equals sizeof kMakeJpeg and sizeof kMakeTiff, terminator included. Change it together with those
// texts.
constexpr uint16_t kDefaultMakeLength = 12;
constexpr uint16_t kDefaultCopyrightLength = 26;

// A default maker note. The length is the one recorded in the Exif record and is larger than the
// text: "Ll2;Ld2:" has 8 characters but is recorded as 64 bytes.
struct MakerText {
  const char* text;
  uint16_t length;
};
MakerText MakerTextOf(Kind kind) {
  switch (kind) {
    case Kind::kJpeg3:
      return {"Ll2;Ld2:", 64};
    case Kind::kJpeg5:
      return {"Ll2;Ld2;Md6720:", 112};
    case Kind::kJpeg7:
      return {"Ll2;Ld2;Md8820:", 112};
    default:  // JPEG and TIFF type 4
      return {"Ll2;Ld2;Md4920:", 112};
  }
}

// Uses memcpy because T may be an array, which cannot be assigned. The array is bound by
// reference, so sizeof gives all of it: 6 bytes for uint16_t[3]. T must be trivially copyable.
template <class T>
void CopyWhole(T& to, const T& from) {
  std::memcpy(&to, &from, sizeof to);
}

// Copies a zero-terminated text into a zero-filled field of the same size;
// the field's last byte stays zero.
template <size_t N>
void CopyText(char (&to)[N], const char (&from)[N]) {
  for (size_t i = 0; i + 1 < N && from[i] != 0; ++i) to[i] = from[i];
}

// Copies the first length bytes (at most the field) of a text.
template <size_t N>
void CopyLength(char (&to)[N], const char (&from)[N], uint16_t length) {
  // The limit keeps both the read and the write inside the N-byte fields, whatever length was
  // recorded. When length is N or more the whole field is copied, so a terminating zero is not
  // guaranteed.
  std::memcpy(to, from, length < N ? length : N);
}

// The caller passes sizeof the literal, so the terminator is copied too when it fits. At least
// min(size, N) bytes must be readable at text.
template <size_t N>
void SetText(char (&to)[N], const char* text, size_t size) {
  std::memcpy(to, text, size < N ? size : N);
}

// Builds one output from one input; meant for a single Apply on zero-filled output. CopyText
// writes no terminator and skipped tags are not cleared, so leftovers in the output would survive.
// It holds references only, so all four objects must outlive it, and input and output must be
// distinct.
class Template {
 public:
  Template(Kind kind, const TiffScanState& in_scan, const TiffRecord& in, TiffScanState& scan,
           TiffRecord& out)
      : kind_(kind), is_(in_scan), in_(in), s_(scan), out_(out) {}

  void Apply() {
    Header();
    Ifd0();
    Exif();
    OtherIfds();
    // The maker's segments of a TIFF file travel in IFD0's free area.
    out_.Ifd0.FreeArea.KMeta = in_.Ifd0.FreeArea.KMeta;
    // These words are replaced whole, not merged, so a bit set in them by an earlier step would be
    // lost. They describe the KMeta data copied just above and have to travel with it.
    for (int word : {ifd_tag::kFreeAreaKMetaSeenWord, ifd_tag::kFreeAreaKMetaOptionsWord,
                     ifd_tag::kFreeAreaKInfoFlagsWord}) {
      s_.Ifd0Tags[word] = is_.Ifd0Tags[word];
    }
  }

 private:
  bool Is(Kind k) const { return kind_ == k; }
  bool Type5Or7() const { return Is(Kind::kJpeg5) || Is(Kind::kJpeg7); }
  bool Tiff() const { return Is(Kind::kTiff4); }

  void Header() {
    // Copies four letters without a terminator; the bytes after them stay zero from the fresh
    // record.
    std::memcpy(out_.ExifIdentifier, "Exif", 4);
    out_.TiffByteOrder = 0x4D4D;  // "MM"
    out_.TiffMagic = 42;
    // The first IFD follows the TIFF header directly: 2 bytes of byte order, 2 of magic and 4 of
    // offset make 8.
    out_.Ifd0Offset = 8;
    s_.TiffHeaderBits = header_bit::kByteOrderRead | header_bit::kMagicRead | header_bit::kIfd0OffsetRead;
  }

  // Keep: value and bit when the input has the bit. Returns whether it did.
  template <class T>
  bool Keep(const uint32_t* in_tags, uint32_t* tags, TagBit bit, T& to, const T& from) {
    // The input's bit decides, not its value: a present zero is kept, while an absent value leaves
    // the output field zero and its bit clear.
    if (!HasBit(in_tags, bit)) return false;
    CopyWhole(to, from);
    SetBit(tags, bit);
    return true;
  }
  // T is deduced from the target, the source and the default together, so they must have exactly
  // the same type. That is why callers write uint16_t{1} and not a plain 1; a braced list takes no
  // part in the deduction.
  template <class T>
  void KeepOr(const uint32_t* in_tags, uint32_t* tags, TagBit bit, T& to, const T& from, const T& value) {
    if (!Keep(in_tags, tags, bit, to, from)) {
      CopyWhole(to, value);
      SetBit(tags, bit);
    }
  }
  template <class T>
  void Set(uint32_t* tags, TagBit bit, T& to, const T& value) {
    CopyWhole(to, value);
    SetBit(tags, bit);
  }

  void Ifd0() {
    using namespace ifd_tag;
    const uint32_t* it = is_.Ifd0Tags;
    uint32_t* t = s_.Ifd0Tags;
    const IfdRecord& in = in_.Ifd0;
    IfdRecord& o = out_.Ifd0;
    const Rational k72{72, 1};

    if (Tiff()) {
      // Only the image size can come from the input here. The sample layout below is fixed and
      // overrides what the input says.
      KeepOr(it, t, kImageWidth, o.ImageWidth, in.ImageWidth, uint32_t{1280});
      KeepOr(it, t, kImageLength, o.ImageLength, in.ImageLength, uint32_t{960});
      const uint16_t bits[3] = {8, 8, 8};
      Set(t, kBitsPerSample, o.BitsPerSample, bits);
      Set(t, kCompression, o.Compression, uint16_t{1});
      Set(t, kPhotometricInterpretation, o.PhotometricInterpretation, uint16_t{6});
    }

    // Make: as text in types 3 and 4, with its recorded length in 5 and 7.
    if (HasBit(it, kMake)) {
      // Types 5 and 7 copy by recorded length, so bytes after an embedded zero survive; the other
      // kinds stop at the first zero. MakeLength is carried over unchanged in both cases.
      if (Type5Or7()) {
        CopyLength(o.Make, in.Make, in.MakeLength);
      } else {
        CopyText(o.Make, in.Make);
      }
      o.MakeLength = in.MakeLength;
    } else {
      if (Tiff()) {
        SetText(o.Make, kMakeTiff, sizeof kMakeTiff);
      } else {
        SetText(o.Make, kMakeJpeg, sizeof kMakeJpeg);
      }
      o.MakeLength = kDefaultMakeLength;
    }
    // Outside the branches because the tag belongs to every kind, with either the input's text or
    // the default.
    SetBit(t, kMake);

    if (HasBit(it, kModel)) {
      CopyText(o.Model, in.Model);
    } else if (Is(Kind::kJpeg3)) {
      SetText(o.Model, kModelType3, sizeof kModelType3);
    } else {
      SetText(o.Model, kModelOther, sizeof kModelOther);
    }
    SetBit(t, kModel);

    KeepOr(it, t, kOrientation, o.Orientation, in.Orientation, uint16_t{1});
    if (Tiff()) {
      Set(t, kSamplesPerPixel, o.SamplesPerPixel, uint16_t{3});
      Set(t, kPlanarConfiguration, o.PlanarConfiguration, uint16_t{1});
      const uint16_t subsampling[2] = {2, 1};
      Set(t, kYCbCrSubSampling, o.YCbCrSubSampling, subsampling);
    }
    KeepOr(it, t, kYCbCrPositioning, o.YCbCrPositioning, in.YCbCrPositioning, uint16_t{2});
    // Each of the three resolution tags is decided on its own, so a kept value can stand beside a
    // default one. With all three absent the result is 72/1 in both directions with unit 2, which
    // is 72 dots per inch.
    KeepOr(it, t, kXResolution, o.XResolution, in.XResolution, k72);
    KeepOr(it, t, kYResolution, o.YResolution, in.YResolution, k72);
    KeepOr(it, t, kResolutionUnit, o.ResolutionUnit, in.ResolutionUnit, uint16_t{2});

    if (Tiff()) {
      // 48 strips of 20 rows of 1280 4:2:2 pixels; the serialiser places them.
      o.StripCount = 48;
      // At the default size 1280 pixels x 20 rows x 2 bytes per pixel give 51200 bytes a strip,
      // and 48 strips x 20 rows give the 960 rows.
      for (uint32_t i = 0; i < o.StripCount; ++i) o.StripByteCounts[i] = 51200;
      o.RowsPerStrip = 20;
      // The bit is set while the offsets are still zero, so that the tag is part of the set before
      // its values are known.
      SetBit(t, kStripOffsets);
      SetBit(t, kRowsPerStrip);
      SetBit(t, kStripByteCounts);
    }

    // Types 5 and 7 enter neither branch, so these four tags are dropped even when the input has
    // them. Type 3 carries the values along but leaves their bits clear.
    if (Is(Kind::kJpeg3)) {
      CopyWhole(o.WhitePoint, in.WhitePoint);
      CopyWhole(o.PrimaryChromaticities, in.PrimaryChromaticities);
      CopyWhole(o.YCbCrCoefficients, in.YCbCrCoefficients);
      CopyWhole(o.ReferenceBlackWhite, in.ReferenceBlackWhite);
    } else if (Is(Kind::kJpeg4) || Tiff()) {
      Keep(it, t, kWhitePoint, o.WhitePoint, in.WhitePoint);
      Keep(it, t, kPrimaryChromaticities, o.PrimaryChromaticities, in.PrimaryChromaticities);
      Keep(it, t, kYCbCrCoefficients, o.YCbCrCoefficients, in.YCbCrCoefficients);
      Keep(it, t, kReferenceBlackWhite, o.ReferenceBlackWhite, in.ReferenceBlackWhite);
    }

    Copyright(it, t, in, o);

    // These three tags have no defaults: they appear only when present in the input, and the other
    // kinds drop them.
    if (Type5Or7()) {
      if (HasBit(it, kImageDescription)) {
        CopyLength(o.ImageDescription, in.ImageDescription, in.ImageDescriptionLength);
        o.ImageDescriptionLength = in.ImageDescriptionLength;
        SetBit(t, kImageDescription);
      }
      if (HasBit(it, kDateTime)) {
        CopyText(o.DateTime, in.DateTime);
        SetBit(t, kDateTime);
      }
      if (HasBit(it, kSoftware)) {
        CopyLength(o.Software, in.Software, in.SoftwareLength);
        o.SoftwareLength = in.SoftwareLength;
        SetBit(t, kSoftware);
      }
    }

    // The zero is a placeholder; setting the bit is what puts the pointer into the tag set.
    Set(t, kExifIfdPointer, o.ExifIfdPointer, uint32_t{0});
    // Only the pointer depends on this bit. OtherIfds copies the GPS record and its tag word for
    // these types without looking at it.
    if (Type5Or7() && HasBit(it, kGPSInfoIfdPointer))
      Set(t, kGPSInfoIfdPointer, o.GPSInfoIfdPointer, uint32_t{0});
  }

  void Copyright(const uint32_t* it, uint32_t* t, const IfdRecord& in, IfdRecord& o) {
    // Types 3 and 4 use this length, so a recorded 0 becomes 26 and any other value stays. The
    // last branch uses the input's length directly.
    const uint16_t kept_length = in.CopyrightLength != 0 ? in.CopyrightLength : kDefaultCopyrightLength;
    if (Is(Kind::kJpeg3)) {
      CopyWhole(o.Copyright, in.Copyright);
      o.CopyrightLength = kept_length;
    } else if (Is(Kind::kJpeg4)) {
      if (HasBit(it, ifd_tag::kCopyright)) {
        CopyText(o.Copyright, in.Copyright);
        o.CopyrightLength = kept_length;
        SetBit(t, ifd_tag::kCopyright);
      } else {
        // Fills the whole field with spaces but sets neither length nor bit, so type 4 does not
        // mark the tag present.
        std::memset(o.Copyright, ' ', sizeof o.Copyright);
      }
    } else {  // types 5 and 7, TIFF type 4
      if (HasBit(it, ifd_tag::kCopyright)) {
        CopyLength(o.Copyright, in.Copyright, in.CopyrightLength);
        o.CopyrightLength = in.CopyrightLength;
      } else {
        // Writes 26 spaces and no terminator of its own. Unlike in type 4, the blank text counts
        // as present, since the bit is set after both branches.
        std::memset(o.Copyright, ' ', kDefaultCopyrightLength);
        o.CopyrightLength = kDefaultCopyrightLength;
      }
      SetBit(t, ifd_tag::kCopyright);
    }
  }

  void Exif() {
    using namespace exif_tag;
    const uint32_t* it = is_.ExifTags;
    uint32_t* t = s_.ExifTags;
    const ExifIfdRecord& in = in_.ExifIfd;
    ExifIfdRecord& o = out_.ExifIfd;
    const bool jpeg = !Tiff();

    if (Type5Or7()) {
      KeepOr(it, t, kExifVersion, o.ExifVersion, in.ExifVersion, {'0', '2', '2', '1'});
    } else {
      // Four ASCII digits without a terminator: "0110" for type 3, "0200" for JPEG and TIFF type
      // 4. The input's version is ignored for these kinds.
      const uint8_t version[4] = {'0', Is(Kind::kJpeg3) ? uint8_t{'1'} : uint8_t{'2'},
                                  Is(Kind::kJpeg3) ? uint8_t{'1'} : uint8_t{'0'}, '0'};
      Set(t, kExifVersion, o.ExifVersion, version);
    }
    if (!Is(Kind::kJpeg3)) {
      Set(t, kFlashpixVersion, o.FlashpixVersion, {'0', '1', '0', '0'});
      KeepOr(it, t, kColorSpace, o.ColorSpace, in.ColorSpace, uint16_t{1});
    }
    if (jpeg) {
      // The default 1, 2, 3, 0 stands for Y, Cb, Cr and an unused fourth component.
      KeepOr(it, t, kComponentsConfiguration, o.ComponentsConfiguration, in.ComponentsConfiguration,
             {1, 2, 3, 0});
      KeepOr(it, t, kCompressedBitsPerPixel, o.CompressedBitsPerPixel, in.CompressedBitsPerPixel,
             Rational{4, 1});
    }
    if (Is(Kind::kJpeg4) || Type5Or7()) {
      KeepOr(it, t, kPixelXDimension, o.PixelXDimension, in.PixelXDimension, uint32_t{0});
      KeepOr(it, t, kPixelYDimension, o.PixelYDimension, in.PixelYDimension, uint32_t{0});
    }

    if (HasBit(it, kMakerNote)) {
      // Bounds the copy by the room in the record, since the recorded length comes from the input.
      const uint16_t length =
          in.MakerNoteLength < kMakerNoteRoom ? in.MakerNoteLength : uint16_t{kMakerNoteRoom};
      std::memcpy(o.MakerNote, in.MakerNote, length);
      o.MakerNoteLength = in.MakerNoteLength;
      // For the other kinds the offset stays zero.
      if (Is(Kind::kJpeg7)) o.MakerNoteOffset = in.MakerNoteOffset;
    } else {
      const MakerText text = MakerTextOf(kind_);
      // Copies the characters without the terminator. For type 5 that is 15 bytes of a note
      // recorded as 112; the remaining 97 keep the zeros of the fresh record.
      std::memcpy(o.MakerNote, text.text, std::strlen(text.text));
      o.MakerNoteLength = text.length;
    }
    SetBit(t, kMakerNote);

    if (Is(Kind::kJpeg7)) {
      if (HasBit(it, kUserComment)) {
        CopyWhole(o.UserCommentCode, in.UserCommentCode);
        CopyWhole(o.UserComment, in.UserComment);
        SetBit(t, kUserComment);
      }
    } else {
      // The bit is set without looking at the input's, so outside type 7 the tag is in the set
      // even when the comment is empty.
      CopyWhole(o.UserCommentCode, in.UserCommentCode);
      CopyWhole(o.UserComment, in.UserComment);
      SetBit(t, kUserComment);
    }

    if (!Is(Kind::kJpeg3)) {
      // An absent name becomes 12 spaces in types 4 and 5 and in TIFF, while type 7 leaves the tag
      // out. Type 3 never carries it.
      if (HasBit(it, kRelatedSoundFile)) {
        CopyText(o.RelatedSoundFile, in.RelatedSoundFile);
        SetBit(t, kRelatedSoundFile);
      } else if (!Is(Kind::kJpeg7)) {
        SetText(o.RelatedSoundFile, kBlankSoundFile, sizeof kBlankSoundFile);
        SetBit(t, kRelatedSoundFile);
      }
    }

    if (Is(Kind::kJpeg3)) {
      CopyText(o.DateTimeOriginal, in.DateTimeOriginal);
    } else if (HasBit(it, kDateTimeOriginal)) {
      CopyText(o.DateTimeOriginal, in.DateTimeOriginal);
      SetBit(t, kDateTimeOriginal);
    } else {
      SetText(o.DateTimeOriginal, kBlankDate, sizeof kBlankDate);
      if (!Is(Kind::kJpeg4)) SetBit(t, kDateTimeOriginal);  // type 4 leaves the blank date without its bit
    }
    if (Type5Or7()) {
      if (HasBit(it, kDateTimeDigitized)) {
        CopyText(o.DateTimeDigitized, in.DateTimeDigitized);
      } else {
        SetText(o.DateTimeDigitized, kBlankDate, sizeof kBlankDate);
      }
      // Shared by both branches: types 5 and 7 have this tag even when the date is blank.
      SetBit(t, kDateTimeDigitized);
    }

    // The exposure values of every type.
    if (Is(Kind::kJpeg3)) {
      CopyWhole(o.ShutterSpeedValue, in.ShutterSpeedValue);
      CopyWhole(o.ApertureValue, in.ApertureValue);
      CopyWhole(o.BrightnessValue, in.BrightnessValue);
      CopyWhole(o.ExposureBiasValue, in.ExposureBiasValue);
      CopyWhole(o.MaxApertureValue, in.MaxApertureValue);
      CopyWhole(o.LightSource, in.LightSource);
      CopyWhole(o.Flash, in.Flash);
      CopyWhole(o.FocalLength, in.FocalLength);
    } else {
      Keep(it, t, kShutterSpeedValue, o.ShutterSpeedValue, in.ShutterSpeedValue);
      Keep(it, t, kApertureValue, o.ApertureValue, in.ApertureValue);
      Keep(it, t, kBrightnessValue, o.BrightnessValue, in.BrightnessValue);
      Keep(it, t, kExposureBiasValue, o.ExposureBiasValue, in.ExposureBiasValue);
      Keep(it, t, kMaxApertureValue, o.MaxApertureValue, in.MaxApertureValue);
      Keep(it, t, kLightSource, o.LightSource, in.LightSource);
      Keep(it, t, kFlash, o.Flash, in.Flash);
      Keep(it, t, kFocalLength, o.FocalLength, in.FocalLength);
    }
    // The fuller set of types 5 and 7.
    if (Type5Or7()) {
      Keep(it, t, kExposureProgram, o.ExposureProgram, in.ExposureProgram);
      // The count lives in a field of its own that Keep does not copy. Without this step the kept
      // ratings would have a count of 0.
      if (Keep(it, t, kISOSpeedRatings, o.ISOSpeedRatings, in.ISOSpeedRatings)) {
        o.ISOSpeedRatingsCount = in.ISOSpeedRatingsCount;
      }
      Keep(it, t, kMeteringMode, o.MeteringMode, in.MeteringMode);
      Keep(it, t, kExposureTime, o.ExposureTime, in.ExposureTime);
      Keep(it, t, kFNumber, o.FNumber, in.FNumber);
      Keep(it, t, kExposureIndex, o.ExposureIndex, in.ExposureIndex);
      Keep(it, t, kSensingMethod, o.SensingMethod, in.SensingMethod);
      Keep(it, t, kFileSource, o.FileSource, in.FileSource);
      Keep(it, t, kSceneType, o.SceneType, in.SceneType);
      Set(t, kInteroperabilityIfdPointer, o.InteroperabilityIfdPointer, uint32_t{0});
    }
  }

  void OtherIfds() {
    // GPS data is taken over whole, but the interoperability record is rebuilt and the input's is
    // ignored. "R98" fills its 4 bytes with the terminator, "0100" without one. The other kinds
    // leave both records zero, which drops them.
    if (Type5Or7()) {
      out_.GpsIfd = in_.GpsIfd;
      s_.GpsTags = is_.GpsTags;
      std::memcpy(out_.InteropIfd.InteroperabilityIndex, "R98", 4);
      std::memcpy(out_.InteropIfd.InteroperabilityVersion, "0100", 4);
      s_.InteropTags = interop_tag::kInteroperabilityIndex.mask | interop_tag::kInteroperabilityVersion.mask;
    }

    using namespace ifd_tag;
    uint32_t* t = s_.Ifd1Tags;
    IfdRecord& o = out_.Ifd1;
    const Rational k72{72, 1};
    // Nothing of the input's IFD1 is used in this branch, and type 3 enters neither branch, so its
    // IFD1 has no tags.
    if (Is(Kind::kJpeg4) || Tiff()) {
      // An uncompressed 80 x 60 4:2:2 thumbnail in one strip.
      Set(t, kImageWidth, o.ImageWidth, uint32_t{80});
      Set(t, kImageLength, o.ImageLength, uint32_t{60});
      const uint16_t bits[3] = {8, 8, 8};
      Set(t, kBitsPerSample, o.BitsPerSample, bits);
      Set(t, kCompression, o.Compression, uint16_t{1});
      Set(t, kPhotometricInterpretation, o.PhotometricInterpretation, uint16_t{6});
      Set(t, kSamplesPerPixel, o.SamplesPerPixel, uint16_t{3});
      o.StripCount = 1;
      // 80 x 60 pixels x 2 bytes give 9600. RowsPerStrip is 60 below, so this one strip holds the
      // whole image.
      o.StripByteCounts[0] = 9600;
      SetBit(t, kStripOffsets);
      SetBit(t, kStripByteCounts);
      Set(t, kRowsPerStrip, o.RowsPerStrip, uint32_t{60});
      const uint16_t subsampling[2] = {2, 1};
      Set(t, kYCbCrSubSampling, o.YCbCrSubSampling, subsampling);
      Set(t, kYCbCrPositioning, o.YCbCrPositioning, uint16_t{2});
      Set(t, kXResolution, o.XResolution, k72);
      Set(t, kYResolution, o.YResolution, k72);
      Set(t, kResolutionUnit, o.ResolutionUnit, uint16_t{2});
    } else if (Type5Or7()) {
      // A JPEG thumbnail; the writer fills its length.
      Set(t, kCompression, o.Compression, uint16_t{6});
      Set(t, kXResolution, o.XResolution, k72);
      Set(t, kYResolution, o.YResolution, k72);
      Set(t, kResolutionUnit, o.ResolutionUnit, uint16_t{2});
      Set(t, kJPEGInterchangeFormat, o.JPEGInterchangeFormat, uint32_t{0});
      Set(t, kJPEGInterchangeFormatLength, o.JPEGInterchangeFormatLength, uint32_t{0});
      // The only value taken from the input's IFD1. Unlike in IFD0, an absent orientation gets no
      // default.
      Keep(is_.Ifd1Tags, t, kOrientation, o.Orientation, in_.Ifd1.Orientation);
    }
  }

  const Kind kind_;
  const TiffScanState& is_;
  const TiffRecord& in_;
  TiffScanState& s_;
  TiffRecord& out_;
};

// Joins both parts in one allocation, so a single null test covers them.
struct TiffParts {
  TiffScanState scan;
  TiffRecord record;
};

ResultCode Apply(Kind kind, TiffScanState& scan, TiffRecord& record) {
  // About 33 KB: off the stack.
  std::unique_ptr<TiffParts> fresh(new (std::nothrow) TiffParts());
  if (!fresh) return XIF_ERR_MEMORY;
  Template(kind, scan, record, fresh->scan, fresh->record).Apply();
  // The caller's parts are the template's input, so they are replaced only after it has finished
  // reading them.
  scan = fresh->scan;
  record = fresh->record;
  return XIF_OK;
}

}  // namespace

ResultCode ApplyJpegTemplate(uint16_t format_type, TiffScanState& scan, TiffRecord& record) {
  switch (format_type) {
    case XIF_FORMAT_3:
      return Apply(Kind::kJpeg3, scan, record);
    case XIF_FORMAT_4:
      return Apply(Kind::kJpeg4, scan, record);
    case XIF_FORMAT_5:
      return Apply(Kind::kJpeg5, scan, record);
    case XIF_FORMAT_7:
      return Apply(Kind::kJpeg7, scan, record);
    case XIF_FORMAT_256:
      // Counts as success although nothing is built, so a caller cannot tell from the result
      // whether a template was applied.
      return XIF_OK;
    default:
      return XIF_ERR_PARAM;
  }
}

ResultCode ApplyTiffTemplate(uint16_t format_type, TiffScanState& scan, TiffRecord& record) {
  if (format_type != XIF_FORMAT_4) return XIF_ERR_PARAM;
  return Apply(Kind::kTiff4, scan, record);
}

}  // namespace molva
