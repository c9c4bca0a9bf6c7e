#include "core/numbers.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/line_text.h"

namespace tracestat {
namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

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

NumberStart numberStart(std::string_view text) noexcept {
  std::size_t sign = 0;
  while (sign != text.size() && isNumberSpace(text[sign])) {
    ++sign;
  }
  const bool hasSign = sign != text.size() && (text[sign] == '+' || text[sign] == '-');
  return {sign, sign + (hasSign ? 1 : 0), hasSign && text[sign] == '-'};
}

EntityId parseId(std::string_view text) noexcept {
  const NumberStart start = numberStart(text);
  const bool negative = start.negative;
  const char* const end = text.data() + text.size();
  const char* p = text.data() + start.digits;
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
  const NumberStart start = numberStart(text);
  const bool negative = start.negative;
  const char* const end = text.data() + text.size();
  const char* const p = text.data() + start.digits;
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

std::string shortestNumber(double x) {
  if (std::isnan(x)) {
    return "nan";
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

}  // namespace tracestat
