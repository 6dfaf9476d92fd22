// dib_orient.h - a packed DIB turned the way the file's Orientation says it
// is to be shown, for "molva decode --orient" and "molva thumb --orient".
#pragma once

#include <cstdint>
#include <vector>

namespace molva::cli {

// The DIB (24 or 1 bits, rows bottom-up or top-down) as it is to be shown
// under an Exif Orientation: 2 mirrored, 3 turned half round, 4 flipped, 5
// transposed, 6 turned a quarter clockwise, 7 transversed, 8 turned a
// quarter anticlockwise. 1 and every other value give the DIB as it is. The
// new DIB is bottom-up with the same header fields and colour table (width
// and height, and the pixels per meter, swapped for 5 to 8). False when the
// bytes are not a DIB of 24 or 1 bits that holds all its rows.
bool OrientDib(const std::vector<uint8_t>& dib, uint16_t orientation, std::vector<uint8_t>* out);

}  // namespace molva::cli
