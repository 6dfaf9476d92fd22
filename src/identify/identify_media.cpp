// identify_media.cpp - the WAVE, AVI, QuickTime and combined-file rule sets
// and their dispatch, and the memory and file identification (see
// identify.h).
#include <cstring>
#include <memory>

#include "core/combined_header.h"
#include "core/container.h"
#include "core/scanner.h"
#include "identify/identify.h"
#include "maker/readers.h"
#include "media/riff_items.h"

namespace molva {
namespace {

// True only when every bit of wanted is set. Extra bits in items do not matter here, so rule sets
// that forbid additional items test for them separately.
bool HasItems(uint32_t items, uint32_t wanted) { return (items & wanted) == wanted; }

// ---------------------------------------------------------------------------
// WAVE
// ---------------------------------------------------------------------------

// The sound format of WAVE-4 and WAVE-7: mu-law, mono, 8 kHz, 8 bits, with
// a sample length.
uint32_t MuLawBits(const WaveRecord& record) {
  // Every mismatch is collected instead of stopping at the first, so the caller sees all of them
  // at once. For example, mu-law, stereo, 11025 Hz, 8 bits gives the channel and the sample rate
  // bit together.
  uint32_t bits = 0;
  if (record.FormatTag != 7) bits |= XIF_WB_SOUND_FORMAT;
  if (record.Channels != 1) bits |= XIF_WB_CHANNELS;
  if (record.SamplesPerSec != 8000) bits |= XIF_WB_SAMPLE_RATE;
  if (record.BitsPerSample != 8) bits |= XIF_WB_BITS_PER_SAMPLE;
  // Block alignment and sample length are only required to be non-zero; their actual values are
  // not compared with anything.
  if (record.BlockAlign == 0) bits |= XIF_WB_BLOCK_ALIGN;
  if (record.SampleLength == 0) bits |= XIF_WB_FACT_LENGTH;
  return bits;
}

// INFO items that WAVE-4 and WAVE-7 both demand. Wave47 also refuses a list with an item outside
// the known ones.
constexpr uint32_t kWaveInfoItems = info_item::kINAM | info_item::kIGNR | info_item::kICRD |
                                    info_item::kICMT | info_item::kIART | info_item::kICOP;
// The exif items common to WAVE-4 and WAVE-7. erel is left out because it is what separates the
// two: WAVE-4 requires it and WAVE-7 forbids it.
constexpr uint32_t kWave7ExifItems = exif_item::kever | exif_item::ketim | exif_item::kecor |
                                     exif_item::kemdl | exif_item::kemnt | exif_item::keucm;

// Judges in stages: sound format, INFO items, then exif items, and the first failing stage
// decides. The result is 41 in each case, but only the sound stage sets bits, so a file with wrong
// items returns 41 with a warning word of 0. Callers must therefore look at the result and not
// take empty bits for success.
ResultCode Wave47(bool format4, const WaveFlags& flags, const WaveRecord& record, uint32_t* warnings) {
  uint32_t bits = MuLawBits(record);
  *warnings = bits;
  if (bits != 0) return XIF_WARN_JPEG;
  if (!HasItems(flags.InfoItems, kWaveInfoItems) || (flags.InfoItems & info_item::kOther) != 0) {
    return XIF_WARN_JPEG;
  }
  if (format4) {
    if (!HasItems(flags.ExifItems, kWave7ExifItems | exif_item::kerel) ||
        (flags.ExifItems & exif_item::kOther) != 0) {
      return XIF_WARN_JPEG;
    }
    // The last WAVE-4 condition is the text inside the emnt item. Passing the field size keeps the
    // search within the field even when no terminating zero is present.
    return TextContains(record.Exif.emnt, sizeof record.Exif.emnt, "Md49") ? XIF_OK : XIF_WARN_JPEG;
  }
  if (!HasItems(flags.ExifItems, kWave7ExifItems) ||
      (flags.ExifItems & (exif_item::kerel | exif_item::kOther)) != 0) {
    return XIF_WARN_JPEG;
  }
  return XIF_OK;
}

// Expects PCM (tag 1), mono, 11025 Hz, 16 bits. Unlike Wave47 it looks at neither the INFO and
// exif items nor the sample length, so here a 41 always comes with at least one bit.
ResultCode Wave8(const WaveRecord& record, uint32_t* warnings) {
  uint32_t bits = 0;
  if (record.FormatTag != 1) bits |= XIF_WB_SOUND_FORMAT;
  if (record.Channels != 1) bits |= XIF_WB_CHANNELS;
  if (record.SamplesPerSec != 11025) bits |= XIF_WB_SAMPLE_RATE;
  if (record.BitsPerSample != 16) bits |= XIF_WB_BITS_PER_SAMPLE;
  if (record.BlockAlign == 0) bits |= XIF_WB_BLOCK_ALIGN;
  *warnings = bits;
  return bits != 0 ? XIF_WARN_JPEG : XIF_OK;
}

}  // namespace

ResultCode ApplyWaveRules(uint16_t rule_set, const WaveFlags& flags, const WaveRecord& record,
                          uint32_t* warnings) {
  *warnings = 0;
  // Tested before the rule set number, so a file lacking either part gives 37 even for a number
  // that would otherwise give 85.
  if (flags.FmtFlip == 0 || flags.ExifFlip == 0) return XIF_ERR_FORMAT;
  switch (rule_set) {
    case 4:
      return Wave47(true, flags, record, warnings);
    case 7:
      return Wave47(false, flags, record, warnings);
    case 8:
      return Wave8(record, warnings);
    default:
      return XIF_ERR_FORMAT_TYPE;
  }
}

namespace {

// The FormatTypes a WAVE file may be asked for: 0 (go on), 37 or 85.
ResultCode CheckWaveFormatType(uint16_t format_type, IdentifyForm form) {
  switch (format_type) {
    case 0:
    case 4:
    case 7:
    case 8:
      return XIF_OK;
    // WAVE-7 rules serve FormatType 9 too, but only for images in memory. JudgeWave accepts 9 in
    // either case, so the refusal for the file form rests on this check alone.
    case 9:
      return form == IdentifyForm::kMemory ? XIF_OK : XIF_ERR_FORMAT_TYPE;
    // These types are known but do not apply to WAVE, hence 37; numbers outside the list give 85.
    case 3:
    case 5:
    case 256:
      return XIF_ERR_FORMAT;
    default:
      return XIF_ERR_FORMAT_TYPE;
  }
}

}  // namespace

ResultCode JudgeWave(const WaveFlags& flags, const WaveRecord& record, uint16_t* format_type,
                     uint32_t* warnings) {
  *warnings = 0;
  // Each call rewrites *warnings from zero, so after a fallback the bits of the first attempt are
  // gone.
  auto apply = [&](uint16_t rules) { return ApplyWaveRules(rules, flags, record, warnings); };
  switch (*format_type) {
    case 0:
      // No file can pass two of these sets: WAVE-8 needs format tag 1 and the others tag 7, and
      // WAVE-7 forbids the erel item that WAVE-4 requires. The order therefore does not change
      // which type is detected, only whose result is returned when all fail.
      for (uint16_t rules : {8, 7, 4}) {
        ResultCode result = apply(rules);
        if (result == XIF_OK) {
          *format_type = rules;
          return XIF_OK;
        }
        if (rules == 4) return result;
      }
      return XIF_ERR_FORMAT;
    case 3:
    case 5:
    case 256:
      return XIF_ERR_FORMAT;
    case 4:
      // Because of the fallback, 0 for a requested 4 may mean that the file met the WAVE-7 rules,
      // and *format_type still reads 4. A caller that needs the exact type has to ask with 0.
      return apply(4) == XIF_OK ? ResultCode{XIF_OK} : apply(7);
    case 7:
    case 9:
      return apply(7) == XIF_OK ? ResultCode{XIF_OK} : apply(4);
    case 8:
      return apply(8);
    default:
      return XIF_ERR_FORMAT_TYPE;
  }
}

// ---------------------------------------------------------------------------
// AVI
// ---------------------------------------------------------------------------

namespace {

// A stream counts as complete when both its header and its format were seen. Other content is
// ignored here; Avi7 refuses it through kOther, while Avi8 lets it pass.
bool StreamComplete(uint32_t bits) {
  return (bits & stream_bit::kHeader) != 0 && (bits & stream_bit::kFormat) != 0;
}

// Any compression other than kCompressionMjpg is reported through the colour layout bit. Both AVI
// rule sets share this test.
uint32_t AviVideoBits(const AviRecord& record) {
  return record.VideoFormat.Compression == kCompressionMjpg ? 0 : XIF_WB_COLOR_LAYOUT;
}

ResultCode Avi7(const AviFlags& flags, const AviRecord& record, uint32_t* warnings) {
  // Without these parts the file is refused outright with 37 and no bits; lesser deviations
  // further down become bits under result 45.
  if (flags.HdrlFlip == 0 || flags.InfoFlip == 0 || flags.MoviFlip == 0 || flags.Idx1Found == 0) {
    return XIF_ERR_FORMAT;
  }
  uint32_t bits = 0;
  // Differs from the WAVE list: ISFT is required and ICRD is not. Since unknown items are refused
  // as well, changing this set changes which files conform.
  constexpr uint32_t kInfo = info_item::kINAM | info_item::kIGNR | info_item::kICMT | info_item::kIART |
                             info_item::kICOP | info_item::kISFT;
  // All layout deviations share one bit, so a missing JUNK chunk and an unexpected INFO item look
  // the same to the caller.
  if (flags.JunkFlip == 0 || flags.AvihFlip == 0 || flags.IditFlip == 0 || flags.HdrlOther != 0 ||
      !StreamComplete(flags.VideoBits) || !StreamComplete(flags.AudioBits) ||
      (flags.VideoBits & stream_bit::kOther) != 0 || (flags.AudioBits & stream_bit::kOther) != 0 ||
      !HasItems(flags.InfoItems, kInfo) || (flags.InfoItems & info_item::kOther) != 0) {
    bits |= XIF_WB_STRUCTURE;
  }
  bits |= AviVideoBits(record);
  const AviAudioFormat& sound = record.AudioFormat;
  if (sound.FormatTag != 7) bits |= XIF_WB_SOUND_FORMAT;
  if (sound.Channels != 1) bits |= XIF_WB_CHANNELS;
  if (sound.SamplesPerSec != 8000) bits |= XIF_WB_SAMPLE_RATE;
  if (sound.BitsPerSample != 8) bits |= XIF_WB_BITS_PER_SAMPLE;
  if (sound.BlockAlign == 0) bits |= XIF_WB_BLOCK_ALIGN;
  *warnings = bits;
  return bits != 0 ? XIF_WARN_AVI : XIF_OK;
}

// Looser than Avi7 about layout: INFO, JUNK and IDIT may be missing, and additional items or
// stream content are accepted. The sound format tag is not examined either, so XIF_WB_SOUND_FORMAT
// is never set here.
ResultCode Avi8(const AviFlags& flags, const AviRecord& record, uint32_t* warnings) {
  if (flags.HdrlFlip == 0 || flags.MoviFlip == 0 || flags.Idx1Found == 0) return XIF_ERR_FORMAT;
  uint32_t bits = 0;
  if (flags.AvihFlip == 0 || !StreamComplete(flags.VideoBits) || !StreamComplete(flags.AudioBits)) {
    bits |= XIF_WB_STRUCTURE;
  }
  bits |= AviVideoBits(record);
  const AviAudioFormat& sound = record.AudioFormat;
  if (sound.Channels != 1) bits |= XIF_WB_CHANNELS;
  // Two rates are valid: 16-bit mono at 11025 or 32000 Hz passes, while 8000 Hz, the AVI-7 rate,
  // sets the bit. The rates do not overlap, so no file can meet both AVI rule sets.
  if (sound.SamplesPerSec != 11025 && sound.SamplesPerSec != 32000) bits |= XIF_WB_SAMPLE_RATE;
  if (sound.BitsPerSample != 16) bits |= XIF_WB_BITS_PER_SAMPLE;
  if (sound.BlockAlign == 0) bits |= XIF_WB_BLOCK_ALIGN;
  *warnings = bits;
  return bits != 0 ? XIF_WARN_AVI : XIF_OK;
}

}  // namespace

ResultCode IdentifyWave(const ByteView& image, uint16_t* format_type, uint32_t* warnings, WaveFlags& flags,
                        WaveRecord& record) {
  *warnings = 0;
  ResultCode result = CheckWaveFormatType(*format_type, IdentifyForm::kMemory);
  if (result != XIF_OK) return result;
  flags = WaveFlags{};
  record = WaveRecord{};
  result = WalkWave(image, flags, record);
  if (result != XIF_OK) return result;
  return JudgeWave(flags, record, format_type, warnings);
}

ResultCode IdentifyWaveFile(const char* file_name, LockedBlock& block, uint32_t* loaded,
                            uint16_t* format_type, uint32_t* warnings, WaveFlags& flags, WaveRecord& record) {
  *warnings = 0;
  ResultCode result = CheckWaveFormatType(*format_type, IdentifyForm::kFile);
  if (result != XIF_OK) return result;
  flags = WaveFlags{};
  record = WaveRecord{};
  result = WalkWaveFile(file_name, block, loaded, flags, record);
  if (result != XIF_OK) return result;
  return JudgeWave(flags, record, format_type, warnings);
}

ResultCode ApplyAviRules(uint16_t rule_set, const AviFlags& flags, const AviRecord& record,
                         uint32_t* warnings) {
  *warnings = 0;
  switch (rule_set) {
    case 7:
      return Avi7(flags, record, warnings);
    case 8:
      return Avi8(flags, record, warnings);
    default:
      return XIF_ERR_FORMAT_TYPE;
  }
}

namespace {

ResultCode CheckAviFormatType(uint16_t format_type) {
  switch (format_type) {
    case 0:
    case 7:
    case 8:
    // 9 is accepted for AVI whatever the source, unlike WAVE, where the file form refuses it.
    case 9:
      return XIF_OK;
    case 3:
    case 4:
    case 5:
    case 256:
      return XIF_ERR_FORMAT;
    default:
      return XIF_ERR_FORMAT_TYPE;
  }
}

}  // namespace

ResultCode JudgeAvi(const AviFlags& flags, const AviRecord& record, uint16_t* format_type,
                    uint32_t* warnings) {
  *warnings = 0;
  // IdentifyAvi has already made this check, but JudgeAvi can also be called directly on walked
  // records. The default branch below relies on it, as it applies the AVI-7 rules to whatever is
  // left.
  ResultCode result = CheckAviFormatType(*format_type);
  if (result != XIF_OK) return result;
  switch (*format_type) {
    case 0:
      if (ApplyAviRules(8, flags, record, warnings) == XIF_OK) {
        *format_type = 8;
        return XIF_OK;
      }
      result = ApplyAviRules(7, flags, record, warnings);
      if (result == XIF_OK) *format_type = 7;
      return result;
    case 8:
      return ApplyAviRules(8, flags, record, warnings);
    default:  // 7, 9
      return ApplyAviRules(7, flags, record, warnings);
  }
}

ResultCode IdentifyAvi(const ByteView& image, uint16_t* format_type, uint32_t* warnings, AviFlags& flags,
                       AviRecord& record) {
  *warnings = 0;
  // On refusal the function returns before the record is reset. As the caller releases the record
  // on every path, it must pass in one that is already initialised.
  ResultCode result = CheckAviFormatType(*format_type);
  if (result != XIF_OK) return result;
  flags = AviFlags{};
  record = AviRecord{};
  result = WalkAvi(image, flags, record);
  if (result != XIF_OK) return result;
  return JudgeAvi(flags, record, format_type, warnings);
}

// ---------------------------------------------------------------------------
// QuickTime
// ---------------------------------------------------------------------------

ResultCode JudgeMovie(const MovieFlags& flags, uint16_t* format_type, uint32_t* warnings) {
  *warnings = 0;
  if (*format_type != 0 && *format_type != 10) return XIF_ERR_FORMAT_TYPE;
  // Each of these flags stands for a part the file cannot do without, and two tracks are needed: a
  // movie with a single "trak" gives 37, not a warning.
  if (flags.FtypSeen == 0 || flags.MdatSeen == 0 || flags.MvhdSeen == 0 || flags.FirstTrak == 0 ||
      flags.SecondTrak == 0) {
    return XIF_ERR_FORMAT;
  }
  uint32_t bits = 0;
  // A missing user data atom and one without scanned "KEST" content set the same bit, so the two
  // cases cannot be told apart from the warning word.
  if (flags.InUserData == 0 || flags.KestScanned == 0) bits |= XIF_WB_STRUCTURE;
  *warnings = bits;
  if (bits != 0) return XIF_WARN_QUICKTIME;
  *format_type = 10;
  return XIF_OK;
}

ResultCode IdentifyMovie(const ByteView& image, uint16_t* format_type, uint32_t* warnings, MovieFlags& flags,
                         ImageRecord& record) {
  *warnings = 0;
  ClearForMovieWalk(flags, record);
  // The walk runs before the FormatType is examined, so a damaged file asked for as type 7 returns
  // the walk's failure and an intact one returns 85.
  ResultCode result = WalkMovie(image, kMakerReaders, flags, record);
  if (result != XIF_OK) return result;
  return JudgeMovie(flags, format_type, warnings);
}

// ---------------------------------------------------------------------------
// Combined files
// ---------------------------------------------------------------------------

namespace {

// The working records of one identification, allocated once per call.
struct Records {
  // Used for JPEG images and also as the record of the QuickTime walk; one identification never
  // needs both.
  JpegParse jpeg;
  TiffSnapshot tiff;
  WaveFlags wave_flags;
  WaveRecord wave;
  AviFlags avi_flags;
  AviRecord avi;
  MovieFlags movie_flags;
};

// Releases every block the records may own.
struct RecordsReleaser {
  // Holds a reference, so it must be declared after the owner of the records. Locals are destroyed
  // in reverse order, which runs this destructor while the records still exist.
  Records& r;
  ~RecordsReleaser() {
    // All three are released whichever container was parsed. The zero fill of NewRecords gives the
    // unused ones a defined state.
    ReleaseRecord(r.jpeg.Record);
    ReleaseRecord(r.tiff.Record);
    ReleaseAviRecord(r.avi);
  }
};

// Zero-filled (value-initialised) records.
std::unique_ptr<Records> NewRecords() { return std::make_unique<Records>(); }

// The image part of a combined file in detect mode: its type and kind.
ResultCode IdentifyCombinedImage(const ByteView& image, Records& r, uint16_t* type, uint32_t* warnings,
                                 uint16_t* file_kind) {
  *type = 0;
  // *file_kind is set before the image is judged, so it stays 4 or 5 even when the image then
  // fails. For any other container it is left as the caller had it.
  switch (DetectContainer(image)) {
    case Container::kJpeg:
      *file_kind = XIF_KIND_COMBINED_JPEG;
      return IdentifyJpeg(image, type, warnings, r.jpeg.Scan, r.jpeg.Record);
    case Container::kTiff: {
      *file_kind = XIF_KIND_COMBINED_TIFF;
      // IdentifyTiff may report kind 7 or 8 for its rule sets. That goes into a local and is
      // dropped, so it cannot overwrite the combined kind.
      uint16_t tiff_kind = 0;
      return IdentifyTiff(image, type, warnings, &tiff_kind, r.tiff.Scan, r.tiff.Record);
    }
    default:
      return XIF_ERR_FORMAT;
  }
}

}  // namespace

ResultCode IdentifyCombined(const ByteView& file, uint16_t* format_type, uint32_t* warnings,
                            uint16_t* file_kind) {
  *warnings = 0;
  CombinedHeader header{};
  ResultCode result = ParseCombinedHeader(file, &header);
  if (result != XIF_OK) return result;
  ByteView image;
  ByteView sound;
  if (!CombinedImage(file, header, &image)) return XIF_ERR_FORMAT;
  auto records = NewRecords();
  RecordsReleaser release{*records};
  uint16_t image_type = 0;
  result = IdentifyCombinedImage(image, *records, &image_type, warnings, file_kind);
  // Even a mere warning on the image, such as 41, ends the call here, and the sound is not looked
  // at.
  if (result != XIF_OK) return result;
  // The order of the two tests matters: sound is only filled when CombinedSound succeeds.
  if (!CombinedSound(file, header, &sound) || DetectContainer(sound) != Container::kWave) {
    return XIF_ERR_FORMAT;
  }
  uint16_t sound_type = 0;
  // Uses the memory form, since the sound part lies wholly in the file view. This also overwrites
  // the warning word left by the image.
  result = IdentifyWave(sound, &sound_type, warnings, records->wave_flags, records->wave);
  if (result != XIF_OK) return result;

  const bool tiff = *file_kind == XIF_KIND_COMBINED_TIFF;
  // The requested type is examined only now, so an unsupported number gives 85 only if both parts
  // identified without a warning; otherwise their result comes back.
  switch (*format_type) {
    case 0: {
      // 256 is a JPEG type outside the numeric ranking and would win every comparison. Counted as
      // 7, it gives 7 with sound type 4 and 8 with sound type 8.
      const uint16_t counted = image_type == 256 ? 7 : image_type;
      *format_type = counted > sound_type ? counted : sound_type;
      return XIF_OK;
    }
    case 3:
    case 5:
    case 256:
      return XIF_ERR_FORMAT;
    case 4:
      return image_type == 4 || sound_type == 4 ? ResultCode{XIF_OK} : ResultCode{XIF_ERR_FORMAT};
    case 7:
      // The sound type plays no part here. Image type 256 also satisfies the comparison, as do 5,
      // 7 and 8.
      return image_type >= 5 ? ResultCode{XIF_OK} : ResultCode{XIF_ERR_FORMAT};
    case 8:
      // With sound type 8, a JPEG of type 5, 7 or 256 is enough, but a TIFF of type 7 is refused
      // because it must itself be type 8.
      return image_type >= 5 && sound_type == 8 && (!tiff || image_type == 8) ? ResultCode{XIF_OK}
                                                                              : ResultCode{XIF_ERR_FORMAT};
    default:
      return XIF_ERR_FORMAT_TYPE;
  }
}

// ---------------------------------------------------------------------------
// Whole files
// ---------------------------------------------------------------------------

namespace {

// Shared body of the memory and file forms. A null block marks the memory form, in which file_name
// and loaded are null too and must not be used.
ResultCode Identify(const ByteView& image, const char* file_name, LockedBlock* block, uint32_t* loaded,
                    uint16_t* format_type, uint32_t* warnings, uint16_t* file_kind) {
  *warnings = 0;
  *file_kind = 0;
  const bool file_form = block != nullptr;
  const Container container = DetectContainer(image);
  // Handled before the allocation below because IdentifyCombined creates and releases its own set
  // of records.
  if (container == Container::kCombined) return IdentifyCombined(image, format_type, warnings, file_kind);
  if (container == Container::kUnknown || container == Container::kRiffOther ||
      (container == Container::kQuickTime && !file_form)) {
    return XIF_ERR_FORMAT;
  }
  auto records = NewRecords();
  RecordsReleaser release{*records};
  Records& r = *records;
  switch (container) {
    case Container::kJpeg: {
      // Checked before the scan, so for a refused type *file_kind stays 0 although the container
      // was recognised.
      if (!IsJpegFormatType(*format_type)) return XIF_ERR_FORMAT_TYPE;
      // As IdentifyJpeg, with the kind reported once the scan succeeded.
      ClearForJpegParse(r.jpeg.Scan, r.jpeg.Record);
      ResultCode result = ScanJpeg(image, kMakerReaders, r.jpeg.Scan, r.jpeg.Record);
      if (result != XIF_OK) return result;
      *file_kind = XIF_KIND_JPEG;
      return JudgeJpeg(r.jpeg.Scan, r.jpeg.Record, format_type, warnings);
    }
    case Container::kTiff:
      return IdentifyTiff(image, format_type, warnings, file_kind, r.tiff.Scan, r.tiff.Record);
    case Container::kWave:
      *file_kind = XIF_KIND_WAVE;
      if (file_form) {
        // The walker gets the block and the file name, not the image view, because it may load
        // more than the view covers and then raises *loaded.
        return IdentifyWaveFile(file_name, *block, loaded, format_type, warnings, r.wave_flags, r.wave);
      }
      return IdentifyWave(image, format_type, warnings, r.wave_flags, r.wave);
    case Container::kAvi:
      *file_kind = XIF_KIND_AVI;
      return IdentifyAvi(image, format_type, warnings, r.avi_flags, r.avi);
    case Container::kQuickTime:
      *file_kind = XIF_KIND_QUICKTIME;
      return IdentifyMovie(image, format_type, warnings, r.movie_flags, r.jpeg.Record);
    default:
      return XIF_ERR_FORMAT;
  }
}

}  // namespace

ResultCode IdentifyMemory(const ByteView& image, uint16_t* format_type, uint32_t* warnings,
                          uint16_t* file_kind) {
  return Identify(image, nullptr, nullptr, nullptr, format_type, warnings, file_kind);
}

ResultCode IdentifyFile(const char* file_name, LockedBlock& block, uint32_t* loaded, uint16_t* format_type,
                        uint32_t* warnings, uint16_t* file_kind) {
  // The view covers only the bytes loaded at the time of the call. Apart from WAVE, every
  // container is identified from these alone.
  return Identify(block.View(*loaded), file_name, &block, loaded, format_type, warnings, file_kind);
}

}  // namespace molva
