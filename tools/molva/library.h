// library.h - all that the molva tool uses of the library: the exported C
// functions of molva.h, and this small C++ interface in molva::tool for
// what the exports do not give (the parse records listed whole, the loss
// report and the guarded edit, the loaders' modes, the codec drivers...).
//
// The interface is built into libmolva.so under its own version node
// (MOLVA_TOOL_<major>) and is meant for the tool alone: it changes with
// the tool, and nothing else should link against it. Its types hold no
// pointers into the library's records; every value is copied out, read
// through the library's bounded reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "molva.h"

#if defined(__GNUC__)
#define MOLVA_TOOL_API __attribute__((visibility("default")))
#else
#define MOLVA_TOOL_API
#endif

namespace molva::tool {

// ---------------------------------------------------------------------------
// Blocks: a MemBlock owned, freed with the object (over the MemBlock
// functions of molva.h).
// ---------------------------------------------------------------------------
class Block {
 public:
  Block() = default;
  explicit Block(MemBlock block) : block_(block) {}
  ~Block() { Reset(); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  Block(Block&& other) noexcept : block_(other.Release()) {}
  Block& operator=(Block&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  MemBlock get() const { return block_; }
  explicit operator bool() const { return block_ != 0; }
  // The address of the handle, for an export that stores a new block.
  MemBlock* Receive() {
    Reset();
    return &block_;
  }
  MemBlock Release() {
    const MemBlock b = block_;
    block_ = 0;
    return b;
  }
  void Reset(MemBlock block = 0) {
    if (block_ != 0 && block_ != block) MemBlockFree(block_);
    block_ = block;
  }

 private:
  MemBlock block_ = 0;
};

// The first size bytes of a block (all of it for size 0xFFFFFFFF); empty
// when it cannot be locked.
MOLVA_TOOL_API std::vector<uint8_t> BytesOf(MemBlock block, uint32_t size = 0xFFFFFFFFu);
// A new block holding the bytes; 0 when there is no memory.
MOLVA_TOOL_API MemBlock BlockOf(const std::vector<uint8_t>& bytes);

// ---------------------------------------------------------------------------
// Results, limits, the system.
// ---------------------------------------------------------------------------

// The name ("XIF_ERR_FORMAT") and meaning of a result code; nullptr for a
// value outside the table.
MOLVA_TOOL_API const char* ResultName(ResultCode code);
MOLVA_TOOL_API const char* ResultMeaning(ResultCode code);
// The system's words for the last failed load or write on this thread
// ("No space left on device"), or "".
MOLVA_TOOL_API std::string FailureReason();

// The largest file a block holds, and the file size limit of the loaders.
inline constexpr uint64_t kLargestFileSize = 0xFFFFFFFFu;
MOLVA_TOOL_API uint64_t DefaultMaxFileSize();
MOLVA_TOOL_API void SetMaxFileSize(uint64_t bytes);
// Removes the named temporary files of the edits in progress (safe in a
// signal handler).
MOLVA_TOOL_API void RemovePendingTempFiles();
// Whether stderr is a terminal.
MOLVA_TOOL_API bool StderrIsTerminal();
// The number of processors.
MOLVA_TOOL_API unsigned Processors();

// The temporary files that killed edits left in a folder (0 or 43 with the
// reason), and one of them removed (false with the reason).
MOLVA_TOOL_API ResultCode FindStaleTempFiles(const std::string& folder, std::vector<std::string>* names);
MOLVA_TOOL_API bool RemoveTempFile(const std::string& folder, const std::string& name);
// A folder and a name joined by the separator.
MOLVA_TOOL_API std::string JoinPath(const std::string& folder, const std::string& name);

// The entries of a folder (every name but "." and ".."), with what each is
// once links are followed, and for folders an identity that tells a folder
// met again through a link. False with the system's reason.
struct FolderEntry {
  enum class Kind { kFile, kFolder, kOther };
  std::string name;
  Kind kind = Kind::kOther;
  uint64_t device = 0, inode = 0;
};
MOLVA_TOOL_API bool ListFolder(const std::string& folder, std::vector<FolderEntry>* entries,
                               std::string* reason);
MOLVA_TOOL_API bool FolderIdentity(const std::string& folder, uint64_t* device, uint64_t* inode);

// Text converted between character sets by their iconv names (a shift
// state of `to` closed at the end); false when a character has no place in
// `to`, `in` is not text in `from`, or the pair is unknown.
MOLVA_TOOL_API bool ConvertText(const char* from, const char* to, const std::string& in, std::string* out);

// ---------------------------------------------------------------------------
// Loading: the one place where the tool reads a camera file.
// ---------------------------------------------------------------------------
enum class Load {
  kFile,       // every byte, a QuickTime movie as its skeleton (CreateMemFromFile)
  kWhole,      // every byte, movies too
  kSelective,  // what the read-only queries read: WAVE and AVI heads, movie skeletons
  kHead,       // the file's metadata only, read where it lies (a JPEG's scan data left out)
};
struct Loaded {
  Block block;
  uint32_t size = 0;       // of the loaded image
  uint32_t file_size = 0;  // of the file on disk (kSelective and kHead)
  // False when a JPEG's scan data were left out (kHead): parse such an
  // image under a ScanDataNotRead.
  bool scan_data_read = true;
};
// 0, or the loaders' results (1 with the reason for what is not a regular
// file, 6 above the size limit...).
MOLVA_TOOL_API ResultCode LoadFile(const std::string& name, Load mode, Loaded* file);
// While an active scope lives on the calling thread, the parses of JPEG
// images (the memory forms, ListImage) take the images for ones whose scan
// data a head-only load left out: what only the scan data tell
// (ScanDataLength) is then not read. Scopes nest.
class MOLVA_TOOL_API ScanDataNotRead {
 public:
  explicit ScanDataNotRead(bool active);
  ~ScanDataNotRead();
  ScanDataNotRead(const ScanDataNotRead&) = delete;
  ScanDataNotRead& operator=(const ScanDataNotRead&) = delete;

 private:
  void* scope_;
};

// How the read commands read a file: as the export reads it, or only its
// metadata (the head-only loader; the results equal the export's except
// what only a JPEG's scan data tell).
enum class Reading { kAsExport, kHeadOnly };

// The read-only file forms of the exports with that choice; each behaves
// as its export in molva.h otherwise.
MOLVA_TOOL_API ResultCode GetXIFDateTimeFile(const char* file_name, DateTimeDesc* date, Reading reading);
MOLVA_TOOL_API ResultCode GetXIFMemoFile(const char* file_name, uint16_t* code, char* text, Reading reading);
MOLVA_TOOL_API ResultCode GetXIFRotationFile(const char* file_name, uint16_t* orientation, Reading reading);
MOLVA_TOOL_API ResultCode GetXIFRelFile(const char* file_name, char* related_name, Reading reading);
MOLVA_TOOL_API ResultCode GetXIFGpsFile(const char* file_name, GpsDesc* gps, Reading reading);
MOLVA_TOOL_API ResultCode GetXIFMakerNoteFile(const char* file_name, MemBlock* out_block, uint32_t* out_size,
                                              uint32_t* out_offset, Reading reading);
MOLVA_TOOL_API ResultCode GetXIFCameraSerialNumFile(const char* file_name, uint8_t* serial, Reading reading);
MOLVA_TOOL_API ResultCode GetXIFClipImageFile(const char* file_name, MemBlock* out_block,
                                              uint32_t* out_length, Reading reading);
MOLVA_TOOL_API ResultCode GetXIFKMetaRelationFileEX(const char* file_name, uint16_t* relation,
                                                    uint16_t* chunk, MemBlock* out_block, uint32_t* out_size,
                                                    Reading reading);

// Writes the first size bytes of the block to the named file (an existing
// regular file is replaced).
MOLVA_TOOL_API ResultCode WriteFile(MemBlock block, uint32_t size, const std::string& name);

// The container of an image by its first bytes.
enum class Container { kUnknown, kJpeg, kTiff, kWave, kAvi, kRiffOther, kQuickTime, kCombined };
MOLVA_TOOL_API Container ContainerOf(MemBlock block, uint32_t size);

// Why a valid file is one a command does not handle, in words ("a JPEG
// without Exif data", "a progressive JPEG", "a TIFF file without an Exif
// IFD", "a WAVE file without the camera's exif list", "an empty file", "not
// a JPEG, TIFF, RIFF or QuickTime file"), or "" when the file is not such a
// case (it is broken).
MOLVA_TOOL_API std::string WhyNotHandled(MemBlock block, uint32_t size);

// ---------------------------------------------------------------------------
// The parse records listed whole (molva tags).
// ---------------------------------------------------------------------------

// The value of one tag field of the records.
struct FieldValue {
  enum class Kind {
    kNumber,       // numbers[0]
    kNumbers,      // numbers (SHORTs, ISO values)
    kStrips,       // numbers: the strips the records hold; count: the file's strip count
    kRationals,    // rationals, each numerator/denominator; one for a single rational
    kSRational,    // rationals[0], signed
    kText,         // bytes up to the zero byte (the field's room in `room`)
    kBytes,        // bytes, the whole field
    kMakerNote,    // bytes (the kept part), count its length, offset its offset
    kUserComment,  // code (8 bytes) and bytes (the text)
  };
  Kind kind = Kind::kNumber;
  std::vector<uint64_t> numbers;
  std::vector<std::pair<int64_t, int64_t>> rationals;
  std::string bytes;
  std::string code;
  uint32_t count = 0;
  uint32_t offset = 0;
  bool multiple = false;  // kRationals: the field holds several (a list even with one)
};

struct TagEntry {
  uint16_t tag;
  std::string name;
  bool present;  // the tag bit is set (else met an even number of times)
  FieldValue value;
};

// What the listing hands over, in order: named sections holding numbers,
// bit words, texts (bytes), lists of numbers, and tags.
class ListingSink {
 public:
  virtual ~ListingSink() = default;
  virtual void Begin(const std::string& section) = 0;
  virtual void End() = 0;
  virtual void Number(const std::string& key, uint64_t value) = 0;
  // A number the reading left out (ScanDataLength without the scan data).
  virtual void NotRead(const std::string& key) = 0;
  virtual void Bits(const std::string& key, uint32_t value) = 0;
  virtual void Text(const std::string& key, const std::string& bytes) = 0;
  virtual void Words(const std::string& key, const std::vector<uint32_t>& words) = 0;
  virtual void Tag(const TagEntry& tag) = 0;
  // The KMETA directory's relations: first segment, chunk count, word.
  struct Relation {
    uint32_t first_segment, chunks, word;
  };
  virtual void Relations(const std::vector<Relation>& relations) = 0;
};

// Parses a JPEG or TIFF image and lists what the parse keeps: the
// container ("JPEG", "TIFF"), its size, the segments, the KMETA directory,
// the MPF index, the TIFF header and every IFD, the thumbnail. The values
// read before a failure are listed too. Returns the parse's result (37 for
// another container, which lists nothing). Without scan_data_read (a
// head-only load left a JPEG's scan data out) ScanDataLength is listed as
// not read.
MOLVA_TOOL_API ResultCode ListImage(MemBlock block, uint32_t size, bool scan_data_read, ListingSink* sink);

// The tags the records keep, by name or number: each tag's IFDs and names
// (IFD0 and IFD1 share their tags).
struct TagName {
  uint16_t tag;
  std::string name;
};
MOLVA_TOOL_API std::vector<TagName> KnownTags();

// ---------------------------------------------------------------------------
// The tags a file stores (molva info's summary, molva tags -t): every entry
// of IFD0, the Exif, GPS and interoperability IFDs and IFD1 as the file
// stores it, not as the parse records keep it (cut to their room, derived).
// ---------------------------------------------------------------------------
enum class StoredIfd : uint8_t { kIfd0, kExif, kGps, kInterop, kIfd1 };
// The tag numberings: IFD0, IFD1 and the Exif IFD share one.
enum class TagNumbering : uint8_t { kImage, kGps, kInterop };

inline TagNumbering NumberingOf(StoredIfd ifd) {
  return ifd == StoredIfd::kGps       ? TagNumbering::kGps
         : ifd == StoredIfd::kInterop ? TagNumbering::kInterop
                                      : TagNumbering::kImage;
}

struct StoredTag {
  StoredIfd ifd = StoredIfd::kIfd0;
  std::string ifd_name;  // "IFD0", "Exif IFD", "GPS IFD", "Interoperability IFD", "IFD1"
  uint16_t tag = 0;
  std::string name;  // the standard name in the IFD's numbering; "" for a tag the table does not name
  uint16_t type = 0;
  uint32_t count = 0;
  std::string text;               // ASCII: up to the first zero byte, trailing spaces cut
  std::vector<int64_t> integers;  // BYTE, SHORT, LONG and their signed forms
  std::vector<std::pair<int64_t, int64_t>> rationals;  // RATIONAL and SRATIONAL
  std::string bytes;                                   // the value's bytes as read (at most 4 KB)
  uint64_t stored_bytes = 0;                           // what the entry says the value holds
  bool complete = true;  // false when the value lies outside the data or was cut to its room
};

// The stored tags of a JPEG or TIFF file, of a combined file's picture or
// of a QuickTime movie's maker atom, IFD by IFD. Loaded as the reading
// says (kHeadOnly: the heads, with a TIFF file read whole and a movie as
// its skeleton, where the heads need not hold the values). XIF_OK with
// none for a JPEG without Exif data; 37 for a file of another kind.
MOLVA_TOOL_API ResultCode ReadStoredTags(const std::string& file, Reading reading,
                                         std::vector<StoredTag>* tags);

// A tag by its standard name (spelt exactly as the tag table spells it):
// its numbering and number; false for a name the table does not know.
MOLVA_TOOL_API bool FindTagByName(const std::string& name, TagNumbering* numbering, uint16_t* tag);
// The standard name of a tag number in a numbering; "" when none.
MOLVA_TOOL_API std::string NameOfTag(TagNumbering numbering, uint16_t tag);

// ---------------------------------------------------------------------------
// The file information queries (molva info) over one load.
// ---------------------------------------------------------------------------
struct InfoQuery {
  ResultCode result = XIF_OK;
  FileInfo info{};
  bool has_ex = false;  // JPEG and TIFF
  ResultCode ex_result = XIF_OK;
  FileInfoEx ex{};
  // The file's stored tags over the same load (for a file whose
  // information was read).
  ResultCode stored_result = XIF_OK;
  std::vector<StoredTag> stored;
};
// With memory: the memory forms over the whole file; otherwise as the file
// forms load it (selectively, or with kHeadOnly the file's metadata; the
// real size for a movie's size field).
MOLVA_TOOL_API InfoQuery QueryInfo(const std::string& file, bool memory, Reading reading);

// ---------------------------------------------------------------------------
// Edits: what an edit loses, and the guarded edit of a file on disk.
// ---------------------------------------------------------------------------

// The edits the loss report knows, by their names in the tool's words.
enum class Edit : uint8_t {
  kRewrite,
  kDate,
  kDeleteDate,
  kMemo,
  kRotate,
  kRelated,
  kClip,
  kKMeta,
  kKMetaLong,
  kSegmentOrder,
  kModify,
};
MOLVA_TOOL_API const char* EditName(Edit edit);
MOLVA_TOOL_API bool ParseEditName(const std::string& name, Edit* edit);
MOLVA_TOOL_API std::string EditNames();  // "rewrite|date|..."

struct LossItem {
  std::string kind;   // dropped, cut, broken
  std::string place;  // where in the file
  uint16_t tag = 0;
  std::string name;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t kept = 0;
  bool values = false;  // size and kept count values, not bytes
  std::string detail;
  std::string text;  // the item in words: "dropped: Exif IFD tag 0xA420 ..."
};
struct LossReport {
  std::vector<LossItem> items;
  bool maker_note_cut = false;  // the maker note would be written cut
  bool empty() const { return items.empty(); }
};

// What an edit knows of its new text (memo, related file), for the report.
struct NewText {
  bool known = false;
  uint32_t bytes = 0;
  uint16_t code = 0;
};

// The loss report of an edit of the image (0, or why it cannot be told).
MOLVA_TOOL_API ResultCode ReportLoss(MemBlock block, uint32_t size, Edit edit, const NewText& text,
                                     LossReport* report);
// Whether any edit writes a file of this container.
MOLVA_TOOL_API bool EditsWrite(Container container);
// The most bytes of a maker note the records keep.
MOLVA_TOOL_API uint32_t MakerNoteRoom();

// The edit of an image in memory with the contract of an editing memory
// form: on success *block and *size name the new image.
using MemoryEdit = std::function<ResultCode(MemBlock* block, uint32_t* size)>;

// One edit of one file on disk: the file opened and locked against other
// edits from Load to the end of the object, edited in memory, replaced.
class MOLVA_TOOL_API FileEdit {
 public:
  FileEdit();
  ~FileEdit();
  FileEdit(const FileEdit&) = delete;
  FileEdit& operator=(const FileEdit&) = delete;

  // Opens, locks and loads the whole file (7 when another edit held it).
  ResultCode Load(const std::string& name);
  MemBlock image() const { return image_.get(); }
  uint32_t size() const { return size_; }
  // The names (hard links) of the loaded file, and whether a name names it.
  uint32_t LinkCount() const;
  bool IsFile(const std::string& name) const;
  // Runs an edit on the loaded image (which then becomes the new one).
  ResultCode Apply(const MemoryEdit& edit);
  // Drops a maker note the records would cut.
  ResultCode DropMakerNote();
  // Replaces the loaded file by the image; with keep_time the new file keeps
  // the old one's modification time, with a backup suffix the old file
  // stays under its name and the suffix (unless that name exists already:
  // *backup_existed).
  ResultCode Replace(bool keep_time, const std::string& backup_suffix, bool* backup_existed);
  // Writes the image to another file (through a temporary file), the
  // loaded file's lock let go first.
  ResultCode WriteTo(const std::string& name);

 private:
  struct State;
  State* state_;
  Block image_;
  uint32_t size_ = 0;
};

// The file written again as every Exif edit writes it (molva rewrite):
// the new image in *block (the old one freed), its Exif APP1 or TIFF
// head's size and the kind ("jpeg", "tiff").
struct Rewritten {
  const char* kind = "";
  uint32_t exif_size = 0;
  uint32_t size = 0;
};
MOLVA_TOOL_API ResultCode RewriteImage(MemBlock* block, uint32_t* size, Rewritten* facts);

// ---------------------------------------------------------------------------
// The head segments of a JPEG image (molva head).
// ---------------------------------------------------------------------------
struct HeadSegment {
  uint16_t marker = 0;
  std::string name;        // "APP1", "DQT"...
  std::string identifier;  // an APPn payload's identifier (up to 16 bytes), escaped
  uint32_t offset = 0;
  uint32_t size = 0;
  const char* action = "";  // kept, carried, replaced, dropped, scan
};
// The segments and the bytes kept in front of the scan data by an edit
// that brings a new MPF segment (new_mpf) or new KMETA segments.
MOLVA_TOOL_API ResultCode ListHead(MemBlock block, uint32_t size, bool new_mpf, bool new_kmeta,
                                   std::vector<HeadSegment>* segments, uint32_t* kept);

// ---------------------------------------------------------------------------
// Maker notes (molva makernote).
// ---------------------------------------------------------------------------
struct MakerNote {
  std::string signature;  // 8 bytes
  uint16_t entry_count = 0;
  uint32_t flags = 0;  // which of the values below the note has
  bool has_tag1 = false, has_tag2 = false, has_tag3 = false, has_tag4 = false, has_serial = false,
       has_clip_offset = false, has_clip_length = false, has_other_tags = false, has_camera_info = false;
  std::string tag1;  // its bytes
  std::string tag2;  // up to its zero byte
  uint32_t tag3 = 0, tag4 = 0;
  std::string serial_number;  // 16 bytes
  uint32_t clip_offset = 0, clip_length = 0;
  std::string camera_info_header;
  uint16_t camera_info_entries = 0;
  uint32_t camera_info_flags = 0;
};
// Reads the maker-note bytes (lying `offset` bytes behind the TIFF header
// of the file they came from).
MOLVA_TOOL_API ResultCode ReadMakerNote(MemBlock block, uint32_t size, uint32_t offset, MakerNote* note);

// ---------------------------------------------------------------------------
// What the AVI and KMETA exports hand over, read through the bounded reader.
// ---------------------------------------------------------------------------

// The headers of AviInfo: four-character codes as their four characters.
struct AviHeaders {
  std::string main_header;  // "avih"
  uint32_t micro_sec_per_frame = 0, total_frames = 0, streams = 0, width = 0, height = 0;
  std::string video_stream_type, video_handler, video_compression, audio_stream_type;
  uint32_t video_scale = 0, video_rate = 0, video_length = 0, video_width = 0, video_height = 0;
  uint32_t video_bit_count = 0, audio_rate = 0;
  uint32_t audio_format_tag = 0, audio_channels = 0, audio_samples_per_sec = 0, audio_avg_bytes_per_sec = 0,
           audio_block_align = 0, audio_bits_per_sample = 0;
};
MOLVA_TOOL_API AviHeaders ReadAviHeaders(const AviInfo& info);

// The relation table the KMeta root readers fill (entries of first
// segment and chunk count), up to count entries.
MOLVA_TOOL_API std::vector<std::pair<uint16_t, uint16_t>> ReadRelationTable(const uint8_t* table,
                                                                            size_t bytes, uint16_t count);
inline constexpr size_t kRelationTableBytes = 80;  // 20 entries

// ---------------------------------------------------------------------------
// Files made from nothing: the sample file and the templates.
// ---------------------------------------------------------------------------

// A 640 x 480 Exif JPEG of format type 7 with a 160 x 120 thumbnail (a
// test pattern), recorded at the Exif date given ("YYYY:MM:DD hh:mm:ss").
MOLVA_TOOL_API ResultCode MakeSample(const std::string& exif_date, Block* block, uint32_t* size);

struct TemplateEntry {
  uint16_t tag, type;
  uint32_t count, value_offset;  // 0: in the entry
};
struct TemplateIfd {
  bool written = false;
  uint32_t offset = 0, size = 0;
  std::vector<TemplateEntry> entries;
};
struct TemplateBlock {
  uint32_t tiff_header_at = 0;
  TemplateIfd ifds[5];  // IFD0, Exif, GPS, interoperability, IFD1
  uint32_t free_area_size = 0;
};
// The default record template of the format type serialised (an APP1, or
// a TIFF head with tiff).
MOLVA_TOOL_API ResultCode MakeTemplate(uint16_t format_type, bool tiff, Block* block, uint32_t* size,
                                       TemplateBlock* layout);

// ---------------------------------------------------------------------------
// Pictures: the codec drivers beneath the DIB exports.
// ---------------------------------------------------------------------------
// The width, height (negative: rows top-down) and bit count of a packed
// DIB's header; false when the block holds none.
MOLVA_TOOL_API bool DibFacts(MemBlock dib, uint32_t* width, int32_t* height, uint16_t* bits);
inline constexpr uint16_t kQualityMin = 50;
inline constexpr uint16_t kQualityMax = 8067;
// A DIB of 1, 4, 8, 16 or 32 bits widened to 24 (*full stays 0 for a
// 24-bit one); false for another.
MOLVA_TOOL_API bool WidenDib(MemBlock dib, Block* full);
// A 24-bit DIB as a baseline JPEG stream.
MOLVA_TOOL_API ResultCode EncodeDib(MemBlock dib, uint16_t quality, const ProgressRecord* progress,
                                    Block* jpeg, uint32_t* size);
struct CameraFileWritten {
  bool tiff = false;
  uint32_t format_type = 0, file_size = 0, quality = 0, passes = 0, jpeg_size = 0;
};
// A camera file of the format type from the DIB of desc (the writers).
MOLVA_TOOL_API ResultCode WriteCameraFile(const std::string& name, uint16_t format_type, ImageDesc* desc,
                                          WriteOptions* options, const ProgressRecord* progress,
                                          CameraFileWritten* written);
// The frames of the camera line: the size of a code (false for none), and
// a DIB fitted into one.
inline constexpr uint32_t kFrameCodes = 11;
MOLVA_TOOL_API bool FrameSize(uint32_t code, uint32_t* width, uint32_t* height);
MOLVA_TOOL_API ResultCode FitToFrame(MemBlock dib, uint32_t code, Block* fitted);
// A camera file of format type 3 converted to format 4, or of format type
// 3 or 4 to format 5 at the frame of a code (ConvertXIFFileEx, with
// progress when a record is given), and what the conversion chose.
struct Conversion {
  uint16_t source_type = 0;  // the format type found in the source (0: none)
  bool two_steps = false;    // format 3 to 5 through format 4
  uint8_t start_class = 0;   // the size class searched for (WriteOptions::SizeClass)
  uint16_t start_quality = 0;
  uint8_t written_class = 0;  // the class the file fell into
  uint32_t width = 0, height = 0, file_size = 0, quality = 0, passes = 0;
};
MOLVA_TOOL_API ResultCode ConvertCameraFile(const std::string& source, const std::string& target,
                                            uint16_t format_type, uint32_t frame_code, uint32_t* warnings,
                                            const ProgressRecord* progress, Conversion* facts);

// ---------------------------------------------------------------------------
// Whole files (copy, import, split...).
// ---------------------------------------------------------------------------
inline constexpr size_t kDcfNameSize = 13;  // 12 characters and a zero byte
// The kinds of GetXIFFileNameEx and GetXIFDirNameEx.
inline constexpr uint16_t kImageKindNone = 0, kImageKindJpeg = 1, kImageKindTiff = 2, kImageKindMovie = 4;
inline constexpr uint16_t kSoundKindNone = 0, kSoundKindWave = 3;
inline constexpr uint32_t kFolderKindDcf = 1, kFolderKindIm = 2;

// Only the DCF path warnings (name, folder) are set.
MOLVA_TOOL_API bool OnlyDcfPathWarnings(uint32_t warnings);
// A copy of the first size bytes of a block.
MOLVA_TOOL_API ResultCode CopyOfBlock(MemBlock block, uint32_t size, Block* copy);
// The related-file name recorded in a file's image, or cleared (a format-4
// file's tag, a WAVE file's item; others unchanged).
MOLVA_TOOL_API ResultCode SetRelatedName(Block& block, uint32_t* size, const std::string& name);
MOLVA_TOOL_API ResultCode ClearRelatedName(Block& block, uint32_t* size);
// New files written as one: none is written unless all are (none may
// exist).
struct NewFile {
  MemBlock block = 0;
  uint32_t size = 0;
  std::string path;
};
MOLVA_TOOL_API ResultCode WriteNewFiles(const std::vector<NewFile>& files);
// A block written to a new file, or over an existing one with replace.
MOLVA_TOOL_API ResultCode WriteFileFromBlock(MemBlock block, uint32_t size, const std::string& name,
                                             bool replace);
// Gives a regular file a new name on the same file system, never over an
// existing file (the platform's FileMove): kOtherFileSystem when the new
// name lies on another one (the caller copies), kFailed with the system's
// reason (a name taken, a link or special file refused, ...).
enum class Moved { kDone, kOtherFileSystem, kFailed };
MOLVA_TOOL_API Moved MoveFile(const std::string& from, const std::string& to, std::string* reason);
// Removes a file (false with the system's reason).
MOLVA_TOOL_API bool RemoveFile(const std::string& name, std::string* reason);
// The record snapshot of a format type 3 Exif JPEG, for CreateXIFFromJPGFile.
MOLVA_TOOL_API ResultCode SnapshotOfJpeg(MemBlock block, uint32_t size, Block* snapshot);

// ---------------------------------------------------------------------------
// Dates.
// ---------------------------------------------------------------------------
// The years the date setters take.
inline constexpr int kFirstDateYear = 1997;
inline constexpr int kLastDateYear = 2099;

}  // namespace molva::tool
