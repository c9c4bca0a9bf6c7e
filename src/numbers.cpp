#include "numbers.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "line_reader.h"

namespace tracestat {
namespace {

constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct NumberStart {
  const char* first;  // after the leading white space and the sign
  const char* end;
  bool negative;
};

// Leading white space and one optional sign, as atoi and atof take them.
NumberStart numberStart(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && isBlank(*p)) {
    ++p;
  }
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '+' || *p == '-')) {
    ++p;
  }
  return {p, end, negative};
}

// from_chars reports a number beyond double's range without a value, where
// atof gives infinity or zero; strtod decides which. Rare, so the copy that
// strtod's terminator needs does not matter.
double convertOutOfRange(const char* first, const char* last) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  std::array<char, kLineBufferSize> copy;
  const std::size_t length = std::min<std::size_t>(last - first, copy.size() - 1);
  std::memcpy(copy.data(), first, length);
  copy[length] = '\0';
  return cLocale == nullptr ? 0.0 : strtod_l(copy.data(), nullptr, cLocale);
}

// The number at first, without blanks or sign, as from_chars reads it (which
// is the "C" locale's strtod, without hexadecimal forms); false when there
// is none.
bool convertUnsigned(const char* first, const char* end, double& value) {
  const auto [last, error] = std::from_chars(first, end, value);
  if (error == std::errc::result_out_of_range) {
    value = convertOutOfRange(first, last);
  }
  return error != std::errc::invalid_argument;
}

}  // namespace

EntityId parseId(std::string_view text) noexcept {
  const auto [first, end, negative] = numberStart(text);
  const char* p = first;
  while (p != end && *p == '0') {
    ++p;
  }
  // Eleven significant digits already lie beyond the 32-bit range, so the
  // value is formed from at most eleven and saturated once.
  constexpr std::ptrdiff_t kMaxDigits = 11;
  const char* const stop = p + std::min(end - p, kMaxDigits);
  std::int64_t magnitude = 0;
  for (; p != stop && isDigit(*p); ++p) {
    magnitude = magnitude * 10 + (*p - '0');
  }
  if (p == stop && stop != end && isDigit(*stop)) {
    magnitude = std::numeric_limits<std::int64_t>::max();
  }
  constexpr std::int64_t kMin = std::numeric_limits<EntityId>::min();
  constexpr std::int64_t kMax = std::numeric_limits<EntityId>::max();
  return static_cast<EntityId>(negative ? std::max(-magnitude, kMin) : std::min(magnitude, kMax));
}

double parseTime(std::string_view text) noexcept {
  const auto [p, end, negative] = numberStart(text);
  // from_chars takes no '+' and would read a second sign itself.
  if (p == end || *p == '+' || *p == '-') {
    return 0.0;
  }
  double value = 0.0;
  if (!convertUnsigned(p, end, value)) {
    return 0.0;
  }
  return negative ? -value : value;
}

double detail::convertDecimal(std::string_view number) noexcept {
  double value = 0.0;
  convertUnsigned(number.data(), number.data() + number.size(), value);
  return value;
}

}  // namespace tracestat
