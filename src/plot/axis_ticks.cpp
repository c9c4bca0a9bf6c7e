#include "plot/axis_ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "plot/number_text.h"

namespace tracestat {
namespace {

// The power of ten of a positive value, with room for the rounding of a
// logarithm of an exact power: floor(log10(1000)) must be 3.
int decimalExponent(double value) { return static_cast<int>(std::floor(std::log10(value) + 1e-9)); }

}  // namespace

AxisTicks axisTicks(double top, int target, AxisKind kind, LastTick last) {
  AxisTicks ticks;
  ticks.kind = kind;
  if (!(top > 0) || !std::isfinite(top)) {
    ticks.values.push_back(0.0);
    return ticks;
  }
  const double raw = top / target;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  ticks.step = 10 * power;
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= raw) {
      ticks.step = factor * power;
      break;
    }
  }
  if (kind == AxisKind::count) {
    ticks.step = std::max(ticks.step, 1.0);
  }
  // At the ends of the doubles a power of ten is 0 or beyond them: the axis
  // then has its ends alone.
  if (!(ticks.step > 0) || !std::isfinite(ticks.step)) {
    ticks.step = top;
  }
  ticks.decimals = std::max(0, -decimalExponent(ticks.step));
  ticks.values.push_back(0.0);
  for (int i = 1; i <= 2 * target + 1; ++i) {
    const double value = i * ticks.step;
    if (!std::isfinite(value) || value > top * (1 + 1e-9)) {
      break;
    }
    ticks.values.push_back(value);
  }
  const double next = static_cast<double>(ticks.values.size()) * ticks.step;
  if (last == LastTick::reachesTop && ticks.values.back() < top && std::isfinite(next)) {
    ticks.values.push_back(next);
  }
  return ticks;
}

std::string tickLabel(const AxisTicks& ticks, double value) {
  if (ticks.kind == AxisKind::count && ticks.step >= 1000 && ticks.step < 1e7 && value != 0) {
    // The step is a whole number of thousands.
    return fixedText(value / 1000, 0) + "k";
  }
  if (ticks.step >= 1e7 || ticks.step < 1e-4) {
    if (value == 0) {
      return "0";
    }
    // A multiple of the step, 1, 2 or 5 times a power of ten, needs its
    // digits down to that power and no more: 3e-09, not 3.0000000000000004e-09.
    const int digits = std::max(0, decimalExponent(value) - decimalExponent(ticks.step));
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits);
    return std::string(text, result.ptr);
  }
  if (ticks.decimals == 0) {
    return groupedText(static_cast<std::uint64_t>(value));
  }
  return fixedText(value, ticks.decimals);
}

}  // namespace tracestat
