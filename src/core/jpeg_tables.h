// jpeg_tables.h - the readers of the segments that hold a JPEG stream's
// tables and headers (DQT, DHT, SOF0, SOS) into the JpegTables of a record,
// and the scan of a thumbnail's own stream, which reads only those; the
// image scan (scanner.h) and the IFD reader (for IFD1's thumbnail) use
// them.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

// The tables of a DQT segment: identifiers 0, 1, 2 with 8-bit precision
// (37 for another), each marked in dqt_tables. A table cut short by the
// segment end keeps the bytes inside; the rest of it stays zero.
ResultCode ReadDqt(const ByteView& payload, JpegTables& tables, uint32_t& dqt_tables);

// The tables of a DHT segment (37 for a table class and identifier other
// than 0x00, 0x10, 0x01, 0x11), each stored with the fixed size of its
// class and marked in dht_tables.
ResultCode ReadDht(const ByteView& payload, JpegTables& tables, uint32_t& dht_tables);

// The frame header of a baseline 3-component frame with 8-bit precision
// (37 otherwise).
ResultCode ReadSof0(const ByteView& payload, JpegTables& tables, uint32_t& sof0_fields);

// The scan header of a 3-component scan (37 for a payload of another size).
ResultCode ReadSos(const ByteView& payload, JpegTables& tables, uint32_t& sos_fields);

// Scans a thumbnail's own JPEG stream into its flags and tables (37 when it
// does not start with SOI; nothing recorded then).
ResultCode ScanThumbnail(const ByteView& thumbnail, JpegScanFlags& flags, JpegTables& tables);

// Copies the thumbnail bytes into a new block (flags 66) and scans them;
// XIF_ERR_MEMORY when the block cannot be made. The scan's result is not
// used. An empty thumbnail gives no block and 0.
ResultCode CopyAndScanThumbnail(const ByteView& thumbnail, JpegScanFlags& flags, JpegTables& tables,
                                MemBlock* block, uint32_t* size);

}  // namespace molva
