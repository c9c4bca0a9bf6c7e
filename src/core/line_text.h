#pragma once

// The text of one line as readLines hands it out: its cut, its fields' commas
// and the padding around it that the readers of its fields rely on.

#include <cstddef>
#include <string_view>

namespace tracestat {

// A line's text is at most kLineBufferSize - 1 characters; the rest of a
// longer line is skipped.
inline constexpr std::size_t kLineBufferSize = 1024;

// How many bytes at a line's start the reader scans in one go; a line that
// ends inside them may take a sink's fast road.
inline constexpr std::size_t kLineWindow = 64;

// Every line text has this many readable bytes before and after it, so that
// a reader of its fields may load whole words, and a whole window, across its
// ends and mask off what lies outside.
inline constexpr std::size_t kLinePadding = 64;
static_assert(kLinePadding >= kLineWindow);

namespace detail {

constexpr std::size_t kMaxLineLength = kLineBufferSize - 1;

}  // namespace detail

// The text of one line, cut by the line rules, what the cutting took off,
// and where the fields are.
struct LineText {
  std::string_view text;        // no newline; ends at a NUL or after 1023 characters; no trailing CR
  std::size_t comma1 = 0;       // position of the first comma in text, or text.size()
  std::size_t comma2 = 0;       // position of the second comma in text, or text.size()
  bool cut = false;             // the line ran on beyond 1023 characters before any NUL
  bool nul = false;             // a NUL ended the text
  bool carriageReturn = false;  // one carriage return was taken off the end of the text

  // The characters before the first comma: the event name.
  std::string_view name() const { return text.substr(0, comma1); }
};

}  // namespace tracestat
