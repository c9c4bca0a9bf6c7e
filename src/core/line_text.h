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

class ReadLoop;

}  // namespace detail

namespace testing_support {

class PaddedLine;

}  // namespace testing_support

// The text of one line, cut by the line rules, what the cutting took off,
// and where the fields are. Only readLines makes one, in its read block,
// which has kLinePadding bytes on each side of every text; the fields are
// constant, so that no text without them can take the place of one.
class LineText {
 public:
  const std::string_view text;  // no newline; ends at a NUL or after 1023 characters; no trailing CR
  const std::size_t comma1;     // position of the first comma in text, or text.size()
  const std::size_t comma2;     // position of the second comma in text, or text.size()
  const bool cut;               // the line ran on beyond 1023 characters before any NUL
  const bool nul;               // a NUL ended the text
  const bool carriageReturn;    // one carriage return was taken off the end of the text

  // The characters before the first comma: the event name.
  std::string_view name() const { return text.substr(0, comma1); }

 private:
  constexpr LineText(std::string_view text, std::size_t comma1, std::size_t comma2, bool cut, bool nul,
                     bool carriageReturn) noexcept
      : text(text), comma1(comma1), comma2(comma2), cut(cut), nul(nul), carriageReturn(carriageReturn) {}

  // The reader, and the tests' maker, which pads its own buffer alike.
  friend class detail::ReadLoop;
  friend class testing_support::PaddedLine;
};

}  // namespace tracestat
