// dcf_names.h - the next free file and folder names of a folder, by the
// numbering rules of the camera line's format types: "KIM" + five digits for
// the earliest cameras, four free characters and four digits for files and
// three digits and five free characters for folders after them.
//
// Every call lists the folder afresh and creates nothing, so two calls with
// no file created in between return the same name. Names are at most 12
// characters; every output is a caller buffer of kDcfNameSize bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "molva.h"

namespace molva {

inline constexpr size_t kDcfNameSize = 13;

// Image kinds, sound kinds and folder kinds of the naming calls.
inline constexpr uint16_t kImageKindNone = 0;
inline constexpr uint16_t kImageKindJpeg = 1;
inline constexpr uint16_t kImageKindTiff = 2;
inline constexpr uint16_t kImageKindMovie = 4;
inline constexpr uint16_t kSoundKindNone = 0;
inline constexpr uint16_t kSoundKindWave = 3;
inline constexpr uint16_t kFolderKindDcf = 1;  // 100KESTO
inline constexpr uint16_t kFolderKindIm = 2;   // IM01KIDX

// Zero-fills a name buffer of kDcfNameSize bytes (nothing when null).
void ClearDcfName(char* name);

// The next "KIMnnnnn.JPG" of the folder (format type 3): the largest number
// from 1 to 65535 among the names "KIM?????.???" + 1. A two-character path
// (a drive) gets a separator appended; a path longer than 4 characters loses
// one trailing separator before it is checked. 21 for null arguments, 43
// when the path is shorter than 2 characters or names no existing folder,
// 39 when 65535 is taken. The name is empty on failure.
ResultCode NextKimFileName(const char* folder, char* name);

// The next free image and/or sound name of the folder for the format type
// (3, 4, 5, 7 or 8) and the kinds. Either output may be null when its name
// is not asked for; asking for a name whose output is null gives 21 and
// writes nothing through it. Results: 21 (null path, both outputs null,
// path of 248 characters or more, kinds that ask for nothing, for a sound
// beside a movie or for a sound alone in format type 5), 43 (empty path, no existing folder), 39 (numbers
// used up), 85 (format type), 86 (kinds that do not fit the format type). Both names are empty on failure.
ResultCode NextFileNames(uint16_t format_type, const char* folder, uint16_t image_kind, uint16_t sound_kind,
                         char* image_name, char* sound_name);

// The next free folder name under the parent for the format type (5, 7 or
// 8) and the folder kind: "nnnKESTO" from 100 to 999 or "IMnnKIDX" from 1 to
// 99. Results: 21 (null argument, path of 252 characters or more), 43 (empty
// path, no existing folder), 39 (numbers used up), 85, 86. The name is empty
// on failure.
ResultCode NextFolderName(const char* parent, uint16_t format_type, uint16_t folder_kind, char* folder_name);

}  // namespace molva
