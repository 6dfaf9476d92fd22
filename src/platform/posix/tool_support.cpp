// tool_support.cpp - what the tool asks of the system beyond files: the
// terminal, and text between character sets (iconv).
#include <iconv.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace molva::platform {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

bool ConvertText(const char* from, const char* to, const std::string& in, std::string* out) {
  out->clear();
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string source = in;  // iconv takes a pointer to non-const bytes
  char* next = source.data();
  size_t left = source.size();
  char buffer[256];
  bool ok = true, flushing = false;
  // Output in pieces of the buffer; after the input, the bytes that return
  // a stateful set (ISO-2022-JP) to its initial shift state.
  while (true) {
    char* put = buffer;
    size_t room = sizeof buffer;
    const size_t n =
        flushing ? iconv(cd, nullptr, nullptr, &put, &room) : iconv(cd, &next, &left, &put, &room);
    out->append(buffer, static_cast<size_t>(put - buffer));
    if (n == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      ok = false;  // EILSEQ: no place in to, or not text in from; EINVAL: cut short
      break;
    }
    if (flushing) break;
    flushing = true;
  }
  iconv_close(cd);
  if (!ok) out->clear();
  return ok;
}

}  // namespace molva::platform
