// wildcard.h - the Win32 file-name wildcard semantics, for backends whose
// system has none of its own.
#pragma once

namespace molva::platform {

// True when the name matches the pattern as FindFirstFileA matches it:
// "*" any run of characters, "?" one character (a run of "?" also matches
// nothing in front of a "." or at the end of the name), a "." at the end of
// the name is optional when only wildcards follow it ("*.*" matches every
// name), letters compared without regard to case.
bool WildcardMatch(const char* pattern, const char* name);

}  // namespace molva::platform
