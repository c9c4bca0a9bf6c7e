/*
 * Turns doubles and counts into label text. fittedText and plainText try a fixed form first and
 * fall back when it is wider than kWidestNumber; plainText falls back to fittedText, which may in
 * turn choose scientific form.
 */
#include "plot/number_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace tracestat {

std::string fixedText(double value, int decimals) {
  // Room for the largest double in full, 309 digits, and the few decimals
  // the picture asks for.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

std::string fittedText(double value, int decimals) {
  if (std::isnan(value)) {
    return "nan";
  }
  std::string text = fixedText(value, decimals);
  if (text.size() <= kWidestNumber) {
    return text;
  }
  constexpr int kDigitsAfterThePoint = 3;
  char scientific[32];
  const auto result = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific, kDigitsAfterThePoint);
  return std::string(scientific, result.ptr);
}

std::string plainText(double value) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  const std::string plain(text, result.ptr);
  // The fallback rounds: 1.0 / 3 needs 18 characters in full, so it becomes 0.333 and no longer
  // reads back as the same double.
  return plain.size() <= kWidestNumber ? plain : fittedText(value, 3);
}

std::string groupedText(std::uint64_t count) {
  std::string digits = std::to_string(count);
  // Signed, so that numbers under three digits start below 0 and skip the loop. Going from the
  // right keeps the remaining positions valid: 1000003 gets commas at 4, then at 1.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  }
  return digits;
}

}  // namespace tracestat
