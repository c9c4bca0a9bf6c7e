// Axis ticks: where an axis has its ticks, and how each is labelled. Pure
// arithmetic on a range, apart from any picture.

#pragma once

#include <string>
#include <vector>

namespace tracestat {

// A count's axis steps by whole numbers and writes thousands as "k"; a
// measure's (a time, a duration) takes any step.
enum class AxisKind : bool { measure, count };

// Whether the last tick may fall short of the axis' top, must reach it or
// beyond, or is the top itself.
enum class LastTick { withinTop, reachesTop, isTop };

struct AxisTicks {
  AxisKind kind = AxisKind::measure;
  bool logarithmic = false;  // ticks at the powers of ten
  double step = 1;
  int decimals = 0;            // the step's digits after the point
  std::vector<double> values;  // ascending
};

// Ticks from 0 to top, about target of them, the step 1, 2 or 5 times a
// power of ten, and at least 1 for a count. With LastTick::reachesTop one
// more tick follows when the last falls short of top, unless it would be
// beyond the doubles; with LastTick::isTop top itself is the last tick, and
// a multiple of the step too close to it for their labels gives way. At
// the ends of the doubles, where no such step is a double, the step is top
// itself. A top that is not a positive finite number, a range of no
// length, has the one tick 0.
AxisTicks axisTicks(double top, int target, AxisKind kind, LastTick last = LastTick::withinTop);

// The same over [low, top], low at least 0: the multiples of the step from
// low on, the step chosen for the range's length. A range of no length has
// the one tick low.
AxisTicks axisTicksOver(double low, double top, int target, AxisKind kind,
                        LastTick last = LastTick::withinTop);

// A logarithmic count axis from 1 to the first power of ten at or above top
// (at least 10): ticks 1, 10, 100, ...
AxisTicks logarithmicTicks(double top);

// The label of ticks' tick at value: a count's thousands as "k" (15k), a
// whole step's values with their thousands set apart (1,500), a fractional
// step's with its decimals, and far from 1 the scientific form with the
// digits of the step alone (3e-09, 1.5e+15). 0 is "0", or "0.00" with
// the step's decimals. A logarithmic axis writes 1, 10, 100, 1k, 10k,
// 100k, then 1e+06 and on.
std::string tickLabel(const AxisTicks& ticks, double value);

}  // namespace tracestat
