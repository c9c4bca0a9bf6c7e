// Numbers as the picture's words and labels write them.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tracestat {

// value with exactly decimals digits after the point, rounded to nearest.
std::string fixedText(double value, int decimals);

// value as fixedText writes it with decimals, when that takes at most
// kWidestNumber characters; else, as a figure of 309 digits would run off
// the picture, in scientific form with four significant digits: 1.798e+308.
// Not-a-number is "nan", whatever its sign, as the report writes it.
inline constexpr std::size_t kWidestNumber = 12;
std::string fittedText(double value, int decimals);

// value in its shortest plain form that reads back as the same double
// (100000, 0.1, 1234.5), when that takes at most kWidestNumber characters;
// else as fittedText writes it: for times and widths the analyst gave or
// the picture chose, which need no fixed decimals.
std::string plainText(double value);

// A count with its thousands set apart by commas: 1,000,003.
std::string groupedText(std::uint64_t count);

}  // namespace tracestat
