// record_fields.h - the values of the parse records' tag fields
// (tool::FieldValue) formatted for printing.
#pragma once

#include <string>

#include "cli.h"
#include "library.h"

namespace molva::cli {

// The value as text: numbers in decimal, rationals as "n/d (decimal)",
// texts quoted and escaped, raw bytes as hex.
std::string FormatField(const tool::FieldValue& value);
// The value as JSON.
Json JsonField(const tool::FieldValue& value);
// The value plain, for rows and templates: numbers, rationals as n/d, texts
// as they stand, raw bytes as hex.
std::string PlainField(const tool::FieldValue& value);

}  // namespace molva::cli
