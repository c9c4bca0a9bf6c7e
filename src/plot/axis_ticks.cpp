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
  return axisTicksOver(0.0, top, target, kind, last);
}

AxisTicks axisTicksOver(double low, double top, int target, AxisKind kind, LastTick last) {
  AxisTicks ticks;
  ticks.kind = kind;
  const double range = top - low;
  if (!(range > 0) || !std::isfinite(range)) {
    ticks.values.push_back(low);
    return ticks;
  }
  const double raw = range / target;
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
    ticks.step = range;
  }
  ticks.decimals = std::max(0, -decimalExponent(ticks.step));
  // Multiples of the step, as i * step makes them: 3 * 0.1, not 0.1 + 0.1 + 0.1.
  const double first = std::ceil(low / ticks.step * (1 - 1e-9));
  for (int i = 0; i <= 2 * target + 1; ++i) {
    const double value = (first + i) * ticks.step;
    if (!std::isfinite(value) || value > top * (1 + 1e-9)) {
      break;
    }
    ticks.values.push_back(value);
  }
  if (ticks.values.empty()) {
    ticks.values.push_back(low);
  }
  const double next = (first + static_cast<double>(ticks.values.size())) * ticks.step;
  if (last == LastTick::reachesTop && ticks.values.back() < top && std::isfinite(next)) {
    ticks.values.push_back(next);
  }
  if (last == LastTick::isTop && ticks.values.back() < top) {
    // Labels are centred on their ticks: two closer than about half a step
    // would run into each other.
    constexpr double kRoom = 0.6;
    if (ticks.values.size() > 1 && top - ticks.values.back() < kRoom * ticks.step) {
      ticks.values.pop_back();
    }
    ticks.values.push_back(top);
  }
  return ticks;
}

AxisTicks logarithmicTicks(double top) {
  AxisTicks ticks;
  ticks.kind = AxisKind::count;
  ticks.logarithmic = true;
  ticks.step = 10;
  ticks.values.push_back(1.0);
  do {
    ticks.values.push_back(ticks.values.back() * 10);
  } while (ticks.values.back() < top && std::isfinite(ticks.values.back() * 10));
  return ticks;
}

std::string tickLabel(const AxisTicks& ticks, double value) {
  if (ticks.logarithmic) {
    constexpr double kThousand = 1e3;
    constexpr double kMillion = 1e6;
    if (value < kThousand) {
      return fixedText(value, 0);
    }
    if (value < kMillion) {
      return fixedText(value / kThousand, 0) + "k";
    }
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 0);
    return std::string(text, result.ptr);
  }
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
    return groupedText(static_cast<std::uint64_t>(std::round(value)));
  }
  return fixedText(value, ticks.decimals);
}

}  // namespace tracestat
