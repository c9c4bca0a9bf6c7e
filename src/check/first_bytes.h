// What the first bytes of a file say it holds: text, wide text or no text at
// all, and the findings that say so.
#pragma once

#include <cstdint>
#include <string_view>

#include "check/findings.h"
#include "check/line_facts.h"

namespace tracestat {

// What the first bytes of a file say it holds.
enum class FileForm : std::uint8_t {
  text,    // lines to examine one by one
  wide,    // UTF-16 or UTF-32: every line reads as its first character or nothing
  binary,  // no trace at all: its lines are not examined
};

// The findings about the whole file that its first line's bytes give, and the
// file's form.
FileForm checkFirstBytes(Findings& findings, const LineFacts& firstLine);

}  // namespace tracestat
