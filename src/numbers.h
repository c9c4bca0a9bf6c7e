#pragma once

#include <cstdint>
#include <string_view>

#include "entity_list.h"

namespace tracestat {

// Decimal integer as atoi reads it: leading white space, an optional sign,
// digits up to the first other character; no digits give 0, values beyond
// the 32-bit range give the nearest limit.
EntityId parseId(std::string_view text) noexcept;

// Decimal number as atof reads it in the "C" locale, whatever the user's:
// leading white space, then the longest prefix that is a number (also
// "inf" and "nan", not hexadecimal); no number gives 0.0.
double parseTime(std::string_view text) noexcept;

// The value of a plain unsigned decimal whose digits the caller has already
// read: significand * 10^exponent, where number is the decimal's whole text
// (digits, an optional point, an optional exponent; nothing else). Equal to
// parseTime(number); cheap when the significand and the power of ten are
// both exact doubles.
double decimalValue(std::uint64_t significand, int exponent, std::string_view number) noexcept;

}  // namespace tracestat
