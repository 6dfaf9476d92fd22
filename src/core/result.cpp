// result.cpp - names and meanings of the result codes.
#include "core/result.h"

namespace molva {

const char* ResultName(ResultCode code) {
  switch (code) {
// Each row of the table becomes one case, and #name turns the code's identifier into the returned
// text. Two rows with the same value would not compile.
#define MOLVA_RESULT_NAME(value, name, meaning) \
  case value:                                   \
    return #name;
    MOLVA_RESULT_CODES(MOLVA_RESULT_NAME)
#undef MOLVA_RESULT_NAME
    default:
      return nullptr;
  }
}

const char* ResultMeaning(ResultCode code) {
  switch (code) {
#define MOLVA_RESULT_MEANING(value, name, meaning) \
  case value:                                      \
    return meaning;
    MOLVA_RESULT_CODES(MOLVA_RESULT_MEANING)
#undef MOLVA_RESULT_MEANING
    default:
      // Values outside the table end here, so callers must test for nullptr before printing.
      return nullptr;
  }
}

}  // namespace molva
