// conversions.h - pictures of the older format types written again as a
// newer one: a format-3 JPEG as a format-4 file, a format-4 JPEG or TIFF
// as a format-5 JPEG at one of the format's frames, and a format-3 JPEG as
// format 5 in both steps. The picture is read at full size (read_dib.h),
// its records brought into the target's shape (templates.h) and written
// again (write_dib.h), with the size class and starting quality chosen
// from the records' CompressedBitsPerPixel (EncoderChoiceFor) and a
// quality search of at most kConversionPasses passes.
//
// The caller's option record is one byte: the progress mode (0 none, 1 the
// callback, 2 and 3 the English and the Japanese dialog), for the read and
// for the write; modes 1 to 3 need the progress record. Anything else is
// refused with 21.
//
// The memory forms hand out a new block on success only. The file forms
// load the source whole and write the target through WriteFileFromBlock
// (a temporary file in the target's folder, flushed and renamed over the
// target), so the target is either replaced by a complete file or left as
// it was; a target that does not exist is created. The source may be the
// target. Every block the conversion makes is freed on every path; a
// cancel from the progress callback or dialog gives 17.
#pragma once

#include <cstdint>

#include "image/write_dib.h"
#include "molva.h"

namespace molva {

// The pass limit of the quality search of every conversion.
inline constexpr uint16_t kConversionPasses = 20;

// What a conversion did, for the tool.
struct ConversionReport {
  uint16_t source_type = 0;    // the format type detected in the source
  uint16_t source_kind = 0;    // its file kind
  bool two_steps = false;      // format 3 to 5 through format 4
  uint8_t size_class = 0;      // the encoder choice of the last step: the class searched for
  uint16_t start_quality = 0;  // and the quality the search started from
  uint8_t written_class = 0;   // the class the file fell into (ClassifyWrittenSize)
  uint32_t width = 0;          // the picture written
  uint32_t height = 0;
  image::WriteReport write;  // of the last step
};

// 21 unless the option record is given and its progress mode is 0 to 3, a
// nonzero mode with a progress record.
ResultCode CheckConversionOptions(const uint8_t* options, const ProgressRecord* progress);

// A format-3 JPEG image to a format-4 file image. Target type 4 only (3, 5
// and 256 give 84, any other 85). The source is identified in detect mode
// (*warnings its warning bits): a failure of the identification is
// returned, a source of any type but 3 gives 84. Then the reader's,
// the template's and the writer's failures. 21 for null outputs.
ResultCode ConvertToFormat4(MemBlock block, uint32_t size, MemBlock* out, uint32_t* out_size,
                            uint16_t target_type, uint32_t* warnings, const uint8_t* options,
                            const ProgressRecord* progress, ConversionReport* report = nullptr);

// A format-4 JPEG or TIFF image to a format-5 JPEG file image, the picture
// fitted into the frame of the code (1 640 x 480, 5 896 x 600, 6 1792 x
// 1200; frame.h). 21 for another target type or code. The identification
// in detect mode (*warnings its bits) must give 0 or 41: other results are
// returned; a source of type 3, 5 or 256 gives 84, one not identified as
// type 4 (41 included) 41. A TIFF source is written in the largest class
// from quality 2500. Then the reader's, the fitting's and the writer's
// failures.
ResultCode ConvertToFormat5(MemBlock block, uint32_t size, MemBlock* out, uint32_t* out_size,
                            uint16_t target_type, uint32_t frame_code, uint32_t* warnings,
                            const uint8_t* options, const ProgressRecord* progress,
                            ConversionReport* report = nullptr);

// The file forms. *warnings is zeroed first; a null target name gives 21
// before the source is loaded; the loader's results (1 for a null source
// name), then the memory form's, then the write's (3, 4, 5, 7, 16).
//
// ConvertFileToFormat4: ConvertToFormat4 with the target type given.
ResultCode ConvertFileToFormat4(const char* source_name, const char* target_name, uint16_t target_type,
                                uint32_t* warnings, const uint8_t* options, const ProgressRecord* progress,
                                ConversionReport* report = nullptr);
// ConvertFileToFormat5: ConvertToFormat5 with the target type and code
// given.
ResultCode ConvertFileToFormat5(const char* source_name, const char* target_name, uint16_t target_type,
                                uint32_t frame_code, uint32_t* warnings, const uint8_t* options,
                                const ProgressRecord* progress, ConversionReport* report = nullptr);

// The conversion to the target type, whatever the source's type: 21 for a
// missing name, a frame code other than 1, 5 and 6 for target 5, or a bad
// option record; target 3 or 256 gives 84, a type outside 3, 4, 5 and 256
// 85. Target 4 is ConvertFileToFormat4. Target 5: the source is identified
// as CheckXIFFileEx does (a result other than 0 and 41 is returned, with
// its warning bits); format type 4 is ConvertFileToFormat5; format type 3
// is converted to format 4 without progress and then to format 5 with the
// caller's, and only the final file is written; 5 and 256 give 84, any
// other type 41.
ResultCode ConvertFile(const char* source_name, const char* target_name, uint16_t target_type,
                       uint32_t frame_code, uint32_t* warnings, const uint8_t* options,
                       const ProgressRecord* progress, ConversionReport* report = nullptr);

}  // namespace molva
