// record_fields.h - the tag fields of the parse records (core/tag_fields.h)
// formatted for printing.
#pragma once

#include <string>

#include "cli.h"
#include "core/tag_fields.h"

namespace molva::cli {

// The value as text: numbers in decimal, rationals as "n/d (decimal)",
// texts quoted and escaped, raw bytes as hex.
std::string FormatField(const FieldInfo& field, const void* record);
// The value as JSON.
Json JsonField(const FieldInfo& field, const void* record);

}  // namespace molva::cli
