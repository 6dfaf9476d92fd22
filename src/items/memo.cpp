// memo.cpp - reading and setting the user comment (see memo.h).
#include "items/memo.h"

#include <cstring>
#include <memory>

#include "core/blocks.h"
#include "core/container.h"
#include "core/tag_bits.h"
#include "items/item_edit.h"
#include "items/item_records.h"
#include "write/riff_update.h"

namespace molva {
namespace {

// Counted in bytes, not characters, so a code 3 text has room for 128 units of 16 bits. It is one
// less than kMemoBufferSize, which leaves the last byte of a text field for the closing zero.
constexpr uint32_t kMemoTextRoom = 256;
// MemoCodeOf compares all 8 bytes, padding included: "ASCII" followed by three spaces instead of
// three zeros is read as XIF_MEMO_NONE.
constexpr uint8_t kCodeAscii[8] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
constexpr uint8_t kCodeJis[8] = {'J', 'I', 'S', 0, 0, 0, 0, 0};
constexpr uint8_t kCodeUnicode[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};

// Deliver copies kMemoBufferSize bytes out of whichever of these fields a reader passes. It
// receives untyped pointers and can't check their size itself, so these assertions keep the copy
// inside the field.
static_assert(sizeof(ExifIfdRecord::UserComment) == kMemoBufferSize);
static_assert(sizeof(FreeAreaItems::UserComment) == kMemoBufferSize);
static_assert(sizeof(RiffComment::Text) == kMemoBufferSize);

// What a reader found: the 8 code bytes and the text with its zero byte.
void Deliver(const void* code_bytes, const void* text_bytes, uint16_t* code, char* text) {
  uint8_t bytes[8];
  std::memcpy(bytes, code_bytes, sizeof bytes);
  *code = MemoCodeOf(bytes);
  // The whole field is copied instead of stopping at the first zero byte. A code 3 text holds zero
  // bytes within its units ('A' may be stored as 41 00) and a string copy would cut it there.
  std::memcpy(text, text_bytes, kMemoBufferSize);
}

ResultCode ReadJpegMemo(const ByteView& image, uint16_t* code, char* text) {
  auto r = NewItemRecords();
  ResultCode result = ParseJpeg(image, *r);
  // The warning XIF_WARN_JPEG still leaves a usable record. It is dropped from here on, so the
  // caller gets XIF_OK or XIF_ERR_NO_ITEM.
  if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
  if (!HasBit(r->jpeg.Scan.Tiff.ExifTags, exif_tag::kUserComment)) return XIF_ERR_NO_ITEM;
  const ExifIfdRecord& exif = r->jpeg.Record.Tiff.ExifIfd;
  Deliver(exif.UserCommentCode, exif.UserComment, code, text);
  return XIF_OK;
}

ResultCode ReadTiffMemo(const ByteView& image, uint16_t* code, char* text) {
  auto r = NewItemRecords();
  uint16_t format_type = 0;
  ResultCode result = ParseTiff(image, *r, &format_type);
  if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
  const TiffScanState& scan = r->tiff.Scan;
  // The format type alone chooses the source. A type 8 file without the free-area item ends with
  // XIF_ERR_NO_ITEM even if its Exif IFD has a UserComment; there is no fallback from one to the
  // other.
  if (format_type == 8) {
    if (!HasBit(scan.Ifd0Tags, ifd_tag::kFreeAreaUserComment)) return XIF_ERR_NO_ITEM;
    const FreeAreaItems& area = r->tiff.Record.Ifd0.FreeArea;
    Deliver(area.UserCommentCode, area.UserComment, code, text);
    return XIF_OK;
  }
  if (!HasBit(scan.ExifTags, exif_tag::kUserComment)) return XIF_ERR_NO_ITEM;
  const ExifIfdRecord& exif = r->tiff.Record.ExifIfd;
  Deliver(exif.UserCommentCode, exif.UserComment, code, text);
  return XIF_OK;
}

// file is null when the image came as a memory block and set when it was loaded by name. ParseWave
// receives it, and the QuickTime case refuses to work without it.
ResultCode ReadMemoOf(const ByteView& image, const FileSource* file, uint16_t* code, char* text) {
  switch (DetectContainer(image)) {
    case Container::kJpeg:
      return ReadJpegMemo(image, code, text);
    case Container::kTiff:
      return ReadTiffMemo(image, code, text);
    // The picture is looked at once more by its own container type. The inner switch takes JPEG
    // and TIFF only and doesn't call this function again, so a combined file nested in another
    // ends with XIF_ERR_FORMAT.
    case Container::kCombined: {
      ByteView part;
      ResultCode r = CombinedPicture(image, &part);
      if (r != XIF_OK) return r;
      switch (DetectContainer(part)) {
        case Container::kJpeg:
          return ReadJpegMemo(part, code, text);
        case Container::kTiff:
          return ReadTiffMemo(part, code, text);
        default:
          return XIF_ERR_FORMAT;
      }
    }
    case Container::kWave: {
      auto r = NewItemRecords();
      ResultCode result = ParseWave(image, file, *r);
      if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
      // The presence flag decides, not the text, so that an item with an empty comment gives
      // XIF_OK and a missing item XIF_ERR_NO_ITEM.
      if ((r->wave_flags.ExifItems & exif_item::keucm) == 0) return XIF_ERR_NO_ITEM;
      Deliver(r->wave.Exif.eucm.Code, r->wave.Exif.eucm.Text, code, text);
      return XIF_OK;
    }
    case Container::kAvi: {
      auto r = NewItemRecords();
      ResultCode result = ParseAvi(image, *r);
      // Stricter than the other containers: any result but XIF_OK, warnings included, goes back to
      // the caller and no text is delivered.
      if (result != XIF_OK) return result;
      if (r->avi_flags.JunkUcmtFlip == 0) return XIF_ERR_NO_ITEM;
      Deliver(r->avi.JunkUserComment.Code, r->avi.JunkUserComment.Text, code, text);
      return XIF_OK;
    }
    case Container::kQuickTime: {
      if (file == nullptr) return XIF_ERR_FORMAT;
      auto r = NewItemRecords();
      ResultCode result = ParseMovie(image, *r);
      if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
      if (!HasBit(r->movie.Scan.Tiff.ExifTags, exif_tag::kUserComment)) return XIF_ERR_NO_ITEM;
      const ExifIfdRecord& exif = r->jpeg.Record.Tiff.ExifIfd;
      Deliver(exif.UserCommentCode, exif.UserComment, code, text);
      return XIF_OK;
    }
    case Container::kRiffOther:
      // Success with *code and text untouched. As the caller zeroed both, this reads as code 0
      // with an empty text.
      return XIF_OK;
    default:
      return XIF_ERR_FORMAT;
  }
}

// --- Setting -------------------------------------------------------------

ResultCode WriteWaveMemo(const ByteView& image, MemBlock handle, uint32_t size, uint16_t code,
                         const char* text, uint32_t length) {
  if (!RiffCommentAccepts(code)) return XIF_ERR_FORMAT;
  auto r = NewItemRecords();
  uint16_t format_type = 0;
  ResultCode result = ParseWave(image, nullptr, *r, &format_type);
  // Reading accepts this warning, writing doesn't. The test has to come before the general one
  // below, which would hand the warning itself to the caller.
  if (result == XIF_WARN_JPEG) return XIF_ERR_FORMAT;
  if (result != XIF_OK) return result;
  if (format_type != 4 && format_type != 7) return XIF_ERR_FORMAT;
  RiffComment& comment = r->wave.Exif.eucm;
  // Clearing the item also removes the old text. Without it, "SEA" written over "HOLIDAY" would
  // read back as "SEAIDAY", since only length bytes are copied and no zero byte is added.
  comment = RiffComment{};  // 8 zero code bytes, whatever the caller's code
  std::memcpy(comment.Text, text, length);
  return UpdateRiffChunks(handle, size, 0, exif_item::keucm, r->wave);
}

ResultCode WriteMemoTo(const ByteView& image, MemBlock handle, uint32_t size, uint16_t code, const char* text,
                       EditResult& out) {
  // Taken once, before the container is known, and used by both kinds of writing. It is at most
  // 256, so each copy below leaves at least one zero byte in the cleared 257-byte field.
  const uint32_t length = MemoTextLength(code, text);
  const Container container = DetectContainer(image);
  const EditPlan plan = MemoPlan(container);
  switch (plan.rebuild) {
    case Rebuild::kJpegHead:
    case Rebuild::kTiffHead:
      return EditExifItem(
          plan, image, handle, size,
          [&](TiffRecord& record) {
            ExifIfdRecord& exif = record.ExifIfd;
            MemoCodeBytes(code, exif.UserCommentCode);
            // The copy that follows brings no closing zero, so the field is cleared first; this
            // also wipes the rest of a longer old comment.
            std::memset(exif.UserComment, 0, sizeof exif.UserComment);
            std::memcpy(exif.UserComment, text, length);
          },
          out);
    // The chunk is changed inside the caller's block, so out is not passed on and stays as it
    // came.
    case Rebuild::kRiffInPlace:
      return WriteWaveMemo(image, handle, size, code, text, length);
    default:  // AVI, QuickTime, combined files and the rest; another RIFF form holds no memo
      return container == Container::kRiffOther ? XIF_OK : XIF_ERR_FORMAT;
  }
}

}  // namespace

EditPlan MemoPlan(Container container) {
  EditPlan plan = ExifItemPlan(container);
  // Set before the kind of rebuild is looked at. For WAVE files and for containers without a
  // rebuild the plan is replaced by an empty one below, so the tag bit survives only in plans that
  // write a new head.
  SetBit(plan.exif_tags, exif_tag::kUserComment);
  if (container == Container::kWave) {
    // The eucm item: 8 code bytes, then the text.
    plan = EditPlan();
    plan.rebuild = Rebuild::kRiffInPlace;
    plan.AddRiffTarget("exif", "eucm", 8);
  } else if (plan.rebuild == Rebuild::kNone) {
    plan = EditPlan();
  }
  return plan;
}

uint16_t MemoCodeOf(const uint8_t bytes[8]) {
  if (std::memcmp(bytes, kCodeAscii, 8) == 0) return XIF_MEMO_ASCII;
  if (std::memcmp(bytes, kCodeJis, 8) == 0) return XIF_MEMO_JIS;
  if (std::memcmp(bytes, kCodeUnicode, 8) == 0) return XIF_MEMO_UNICODE;
  return XIF_MEMO_NONE;
}

// The reverse of MemoCodeOf for codes 1 to 3. Any other value is stored as zeros and so doesn't
// come back: code 9 is read again as 0.
void MemoCodeBytes(uint16_t code, uint8_t bytes[8]) {
  switch (code) {
    case XIF_MEMO_ASCII:
      std::memcpy(bytes, kCodeAscii, 8);
      break;
    case XIF_MEMO_JIS:
      std::memcpy(bytes, kCodeJis, 8);
      break;
    case XIF_MEMO_UNICODE:
      std::memcpy(bytes, kCodeUnicode, 8);
      break;
    default:
      std::memset(bytes, 0, 8);
      break;
  }
}

// For code 3 the text ends at a unit whose two bytes are both zero. With 41 00 42 00 00 00 the
// length goes 0, 2, 4 and stops at 4, although byte 1 is already zero. The room is tested before
// the text is touched: with no end mark, the last bytes read are 254 and 255 and the result is
// 256.
uint32_t MemoTextLength(uint16_t code, const char* text) {
  uint32_t length = 0;
  if (code == XIF_MEMO_UNICODE) {
    while (length < kMemoTextRoom && (text[length] != 0 || text[length + 1] != 0)) length += 2;
  } else {
    while (length < kMemoTextRoom && text[length] != 0) ++length;
  }
  return length;
}

ResultCode ReadMemo(MemBlock block, uint32_t size, uint16_t* code, char* text) {
  // The view passed to ReadMemoOf lies in the locked memory, so this object has to live until the
  // text has been copied out.
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  return ReadMemoOf(locked.View(size), nullptr, code, text);
}

ResultCode ReadMemo(const char* file_name, uint16_t* code, char* text, FileReading reading) {
  return QueryLoadedFile(
      file_name,
      [&](const ByteView& image, const FileSource& file) { return ReadMemoOf(image, &file, code, text); },
      reading);
}

ResultCode WriteMemo(MemBlock* block, uint32_t* size, uint16_t code, const char* text) {
  // Tested before any image work, because MemoTextLength reads the text without a check of its
  // own.
  if (text == nullptr) return XIF_ERR_PARAM;
  return EditImageMem(block, size,
                      [&](const ByteView& image, MemBlock handle, uint32_t stated, EditResult& out) {
                        return WriteMemoTo(image, handle, stated, code, text, out);
                      });
}

ResultCode WriteMemo(const char* file_name, uint16_t code, const char* text) {
  // The block form makes the same test, but only once EditImageFile calls it; here a null text
  // fails before the file is touched.
  if (text == nullptr) return XIF_ERR_PARAM;
  return EditImageFile(file_name,
                       [&](MemBlock* block, uint32_t* size) { return WriteMemo(block, size, code, text); });
}

}  // namespace molva
