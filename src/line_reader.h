#pragma once

#include <cstddef>
#include <cstring>
#include <istream>
#include <string_view>

namespace tracestat {

// A line's text is at most kLineBufferSize - 1 characters; the rest of a
// longer line is skipped.
inline constexpr std::size_t kLineBufferSize = 1024;

// The text of one line, cut by the line rules, and what the cutting took off.
struct LineText {
  std::string_view text;  // no newline; ends at a NUL or after 1023 characters; no trailing CR
  bool cut = false;       // the line ran on beyond 1023 characters before any NUL
  bool nul = false;       // a NUL ended the text
  bool carriageReturn = false;  // one carriage return was taken off the end of the text
};

enum class ReadStatus { endOfInput, readError };

namespace detail {

constexpr std::size_t kMaxLineLength = kLineBufferSize - 1;
constexpr std::size_t kReadBlockSize = 256 * 1024;

// The read block: fixed storage, so that no allocation can fail on the way,
// with a NUL after the data for strchrnul. One reading at a time.
char* readBlock() noexcept;

// The text of the line at p whose first newline or NUL is at p + length;
// nul tells which.
inline LineText lineText(const char* p, std::size_t length, bool nul) {
  LineText line;
  line.cut = length > kMaxLineLength;
  line.nul = nul && !line.cut;
  line.text = {p, line.cut ? kMaxLineLength : length};
  line.carriageReturn = !line.text.empty() && line.text.back() == '\r';
  if (line.carriageReturn) {
    line.text.remove_suffix(1);
  }
  return line;
}

}  // namespace detail

// Reads in until it leaves its good state and hands the text of every line,
// in order, to sink(const LineText&). A line's text ends at its newline, at
// a NUL or after kLineBufferSize - 1 characters, the rest of such a line is
// skipped, and one trailing carriage return is taken off. A last line
// without a newline is a line too. Returns readError when the stream went
// bad (a failed read, not the end of input).
template <typename Sink>
ReadStatus readLines(std::istream& in, Sink&& sink) {
  using detail::kMaxLineLength;
  using detail::kReadBlockSize;
  // Lines are handed out where they lie in the block; only an unfinished line
  // at the block's end, of at most kMaxLineLength characters, moves to the front.
  char* const buffer = detail::readBlock();
  std::size_t kept = 0;
  bool skipping = false;  // inside the part of a line beyond its text
  while (in.good()) {
    in.read(buffer + kept, static_cast<std::streamsize>(kReadBlockSize - kept));
    if (in.bad()) {
      return ReadStatus::readError;
    }
    char* const end = buffer + kept + in.gcount();
    *end = '\0';
    const char* p = buffer;
    while (p != end) {
      if (skipping) {
        const auto* newline = static_cast<const char*>(std::memchr(p, '\n', end - p));
        skipping = newline == nullptr;
        p = skipping ? end : newline + 1;
        continue;
      }
      const char* const stop = strchrnul(p, '\n');
      const auto length = static_cast<std::size_t>(stop - p);
      // Up to its 1024th character a line may still turn out whole.
      if (stop == end && length <= kMaxLineLength) {
        break;
      }
      const LineText line = detail::lineText(p, length, stop != end && *stop == '\0');
      sink(line);
      skipping = line.cut || line.nul;
      p = skipping ? stop : stop + 1;
    }
    kept = static_cast<std::size_t>(end - p);
    std::memmove(buffer, p, kept);
  }
  if (kept > 0) {
    sink(detail::lineText(buffer, kept, false));
  }
  return ReadStatus::endOfInput;
}

}  // namespace tracestat
