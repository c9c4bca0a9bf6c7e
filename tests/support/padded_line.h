#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/line_text.h"

namespace tracestat::testing_support {

// A line text for a reader of fields, made as readLines makes one but in a
// buffer of its own: kLinePadding bytes of fill on either side of the text,
// which the readers load across the text's ends and must ignore, and the
// commas where readLines finds them. No newline, NUL or carriage return was
// taken off. The fill is one byte, or a pattern repeated over the whole
// buffer, so that a reader that strays beyond the text meets the very bytes
// it looks for.
class PaddedLine {
 public:
  explicit PaddedLine(std::string_view text, char fill = 'x')
      : PaddedLine(text, std::string_view(&fill, 1)) {}
  PaddedLine(std::string_view text, std::string_view fill)
      : bytes_(filled(kLinePadding + text.size() + kLinePadding, fill)),
        line_({placed(text), text.size()}, firstComma(text), secondComma(text), false, false, false) {}
  PaddedLine(const PaddedLine&) = delete;
  PaddedLine& operator=(const PaddedLine&) = delete;

  const LineText& line() const { return line_; }

 private:
  static std::vector<char> filled(std::size_t size, std::string_view fill) {
    std::vector<char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = fill[i % fill.size()];
    }
    return bytes;
  }
  const char* placed(std::string_view text) {
    std::copy(text.begin(), text.end(), bytes_.begin() + kLinePadding);
    return bytes_.data() + kLinePadding;
  }
  static std::size_t firstComma(std::string_view text) { return std::min(text.find(','), text.size()); }
  static std::size_t secondComma(std::string_view text) {
    const std::size_t first = firstComma(text);
    return first == text.size() ? first : std::min(text.find(',', first + 1), text.size());
  }

  std::vector<char> bytes_;
  LineText line_;
};

}  // namespace tracestat::testing_support
