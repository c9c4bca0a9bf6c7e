#pragma once

#include <cstddef>
#include <iosfwd>
#include <string_view>

#include "element_stats.h"

namespace tracestat {

// A line's text is at most kLineBufferSize - 1 characters; the rest of a
// longer line is skipped.
inline constexpr std::size_t kLineBufferSize = 1024;

// The whole state of one run, owned by main for the process's lifetime.
struct RunState {
  QueueStats queueUni;
  QueueStats queuePak;
  ResourceStats resourceUni;
  ResourceStats resourcePak;
  double simTime = 0.0;

  friend bool operator==(const RunState&, const RunState&) = default;
};

// One trace line cut into its fields. The views point into the line's text.
struct TraceLine {
  std::string_view name;
  std::string_view idText;
  std::string_view timeText;
  EntityId id = 0;
  double time = 0.0;
};

// Decimal integer as atoi reads it: leading white space, an optional sign,
// digits up to the first other character; no digits give 0, values beyond
// the 32-bit range give the nearest limit.
EntityId parseId(std::string_view text) noexcept;

// Decimal number as atof reads it in the "C" locale, whatever the user's:
// leading white space, then the longest prefix that is a number (also
// "inf" and "nan"); no number gives 0.0.
double parseTime(std::string_view text) noexcept;

// Cuts the text of one line (as readTrace cuts it: no newline, no NUL, at
// most kLineBufferSize - 1 characters) into name, identifier text and time
// text, and converts the last two. One trailing carriage return is dropped first.
// Without a comma every field is the whole text; with one, the time text is.
TraceLine splitTraceLine(std::string_view text) noexcept;

// Applies the text of one line, cut as readTrace cuts it, to the run state;
// a line whose name is not an event is skipped.
void applyLine(std::string_view text, RunState& state);

enum class ReadStatus { endOfInput, readError };

// Reads in until it leaves its good state and applies every line. A line's
// text ends at its newline, at a NUL or after kLineBufferSize - 1
// characters; the rest of such a line is skipped. Returns readError when
// the stream went bad (a failed read, not the end of input).
ReadStatus readTrace(std::istream& in, RunState& state);

}  // namespace tracestat
