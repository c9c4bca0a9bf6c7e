#pragma once

#include <cstdint>
#include <string_view>

#include "check/findings.h"
#include "core/event_names.h"

namespace tracestat {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// What the first bytes of a file say it holds.
enum class FileForm : std::uint8_t {
  text,    // lines to examine one by one
  wide,    // UTF-16 or UTF-32: every line reads as its first character or nothing
  binary,  // no trace at all: its lines are not examined
};

// The findings about the whole file that its first line's bytes give, and the
// file's form. text is the first line's text as tracestat reads it, nul tells
// whether a NUL ended it, and markedEvent is the event that the text after a
// UTF-8 byte-order mark names (none when there is no mark or no event).
FileForm checkFirstBytes(Findings& findings, std::string_view text, bool nul, Event markedEvent);

}  // namespace tracestat
