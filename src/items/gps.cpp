// gps.cpp - the GPS IFD for the caller (see gps.h).
#include "items/gps.h"

#include <cstring>

#include "core/blocks.h"
#include "core/container.h"
#include "core/tag_bits.h"
#include "items/item_records.h"

namespace molva {

namespace {

// Reads the GPS data of a picture or movie and hands it over as one flat struct. The file form
// loads the file and runs the memory form on the block, which locks it, picks a parser by
// container, checks for the GPS pointer in IFD0 and only then copies the fields. The parsed
// records live for one call, so values are copied out, not referenced.
template <size_t N>
void CopyBytes(uint8_t (&to)[N], const uint8_t (&from)[N]) {
  // N is deduced from both arrays, so fields of different length do not compile and the copy
  // cannot overrun.
  std::memcpy(to, from, N);
}
// Keeps the fraction undivided, so 1/2 becomes {1, 2} and a zero denominator passes through for
// the caller to handle.
void CopyRational(uint32_t (&to)[2], const Rational& from) {
  to[0] = from.Numerator;
  to[1] = from.Denominator;
}
void CopyRationals(uint32_t (&to)[3][2], const Rational (&from)[3]) {
  for (int i = 0; i < 3; ++i) CopyRational(to[i], from[i]);
}

}  // namespace

// Copies without checking which tags were present; a field the file lacks arrives as the record
// holds it.
void FillGpsDesc(const GpsIfdRecord& gps, GpsDesc* desc) {
  CopyBytes(desc->GPSVersionID, gps.GPSVersionID);
  CopyBytes(desc->GPSLatitudeRef, gps.GPSLatitudeRef);
  CopyRationals(desc->GPSLatitude, gps.GPSLatitude);
  CopyBytes(desc->GPSLongitudeRef, gps.GPSLongitudeRef);
  CopyRationals(desc->GPSLongitude, gps.GPSLongitude);
  desc->GPSAltitudeRef = gps.GPSAltitudeRef;
  CopyRational(desc->GPSAltitude, gps.GPSAltitude);
  CopyRationals(desc->GPSTimeStamp, gps.GPSTimeStamp);
  CopyBytes(desc->GPSSatellites, gps.GPSSatellites);
  CopyBytes(desc->GPSStatus, gps.GPSStatus);
  CopyBytes(desc->GPSMeasureMode, gps.GPSMeasureMode);
  CopyRational(desc->GPSDOP, gps.GPSDOP);
  CopyBytes(desc->GPSSpeedRef, gps.GPSSpeedRef);
  CopyRational(desc->GPSSpeed, gps.GPSSpeed);
  CopyBytes(desc->GPSTrackRef, gps.GPSTrackRef);
  CopyRational(desc->GPSTrack, gps.GPSTrack);
  CopyBytes(desc->GPSImgDirectionRef, gps.GPSImgDirectionRef);
  CopyRational(desc->GPSImgDirection, gps.GPSImgDirection);
  CopyBytes(desc->GPSMapDatum, gps.GPSMapDatum);
  CopyBytes(desc->GPSDestLatitudeRef, gps.GPSDestLatitudeRef);
  CopyRationals(desc->GPSDestLatitude, gps.GPSDestLatitude);
  CopyBytes(desc->GPSDestLongitudeRef, gps.GPSDestLongitudeRef);
  CopyRationals(desc->GPSDestLongitude, gps.GPSDestLongitude);
  CopyBytes(desc->GPSDestBearingRef, gps.GPSDestBearingRef);
  CopyRational(desc->GPSDestBearing, gps.GPSDestBearing);
  CopyBytes(desc->GPSDestDistanceRef, gps.GPSDestDistanceRef);
  CopyRational(desc->GPSDestDistance, gps.GPSDestDistance);
  CopyBytes(desc->GPSProcessingMethod, gps.GPSProcessingMethod);
  CopyBytes(desc->GPSAreaInformation, gps.GPSAreaInformation);
  CopyBytes(desc->GPSDateStamp, gps.GPSDateStamp);
  desc->GPSDifferential = gps.GPSDifferential;
}

ResultCode GetGpsMem(MemBlock block, uint32_t size, GpsDesc* desc) {
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  const ByteView image = locked.View(size);
  auto r = NewItemRecords();
  const TiffScanState* scan = nullptr;
  // Both pointers lead into *r, which must therefore outlive the copy at the end.
  const TiffRecord* record = nullptr;
  if (DetectContainer(image) == Container::kQuickTime) {
    result = ParseMovieImage(image, *r);
    // For a movie the presence bits come from the movie's scan state, but the values from the JPEG
    // record.
    scan = &r->movie.Scan.Tiff;
    record = &r->jpeg.Record.Tiff;
  } else {
    result = ParsePicture(image, *r, &scan, &record);  // 37 for anything but JPEG and TIFF
  }
  // Has to precede the use of scan, which starts null and is set by the parse branch.
  if (result != XIF_OK && result != XIF_WARN_JPEG) return result;
  // Until this test passes *desc is not written, so each early return leaves it as it was.
  if (!HasBit(scan->Ifd0Tags, ifd_tag::kGPSInfoIfdPointer)) return XIF_ERR_NO_ITEM;
  FillGpsDesc(record->GpsIfd, desc);
  return XIF_OK;
}

ResultCode GetGpsFile(const char* file_name, GpsDesc* desc, FileReading reading) {
  return QueryFile(file_name, ReadingMode(reading, LoadMode::kFile),
                   [&](MemBlock block, uint32_t size) { return GetGpsMem(block, size, desc); });
}

}  // namespace molva
