// Numbers as the picture's words and labels write them.

#pragma once

#include <cstdint>
#include <string>

namespace tracestat {

// value with exactly decimals digits after the point, rounded to nearest.
std::string fixedText(double value, int decimals);

// A count with its thousands set apart by commas: 1,000,003.
std::string groupedText(std::uint64_t count);

}  // namespace tracestat
