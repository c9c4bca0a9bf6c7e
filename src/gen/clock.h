#pragma once

#include <cstdint>

namespace tracestat::gen {

// The clock counts whole thousandths of the time unit: every time is printed
// exactly with three decimals, and an entity that does not wait gets the very
// same time text on its queue entry and exit.
using Ticks = std::int64_t;
inline constexpr int kTimeDecimals = 3;

constexpr Ticks ticksPerUnit(int decimals) {
  Ticks ticks = 1;
  for (int i = 0; i < decimals; ++i) ticks *= 10;
  return ticks;
}
inline constexpr Ticks kTicksPerUnit = ticksPerUnit(kTimeDecimals);

// The clock stops at 4e12 time units at the latest. Below 2^42 units a
// double's step is under half a thousandth, so the times tracestat reads keep
// the trace's order and stay apart where the trace's do; and the clock plus
// the longest time a mean of kMaxMean can draw stays far inside the integer.
inline constexpr Ticks kLastTick = 4'000'000'000'000 * kTicksPerUnit;

// The longest mean time of the model's draws, in time units.
inline constexpr double kMaxMean = 1e9;

}  // namespace tracestat::gen
