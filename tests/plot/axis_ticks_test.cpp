/*
 * Checks the ticks of a plot's axis: the step between them, their values and the text of each. Two
 * tables hold exact results for linear axes, from 0 and from any low end. A sweep over nearly all
 * sizes of double checks only bounds, and a last test takes logarithmic axes. The tests make an
 * AxisTicks first and then give it back to tickLabel with a value, since the text depends on both:
 * 1 is "1.0" among steps of 0.2 but "1" among steps of 1.
 */
#include "plot/axis_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using tracestat::AxisKind;
using tracestat::AxisTicks;
using tracestat::LastTick;

struct Case {
  const char* name;
  double top;
  int target;
  AxisKind kind;
  LastTick last;
  // For ordinary tops the rows expect the smallest of 1, 2 or 5 times a power of ten that is no
  // less than top / target: 10 / 4 = 2.5 gives 5, and 1 / 8 = 0.125 gives 0.2. A top that is 0,
  // negative, infinite or not a number gives 1, with 0 as the one tick.
  double step;
  // Compared bit for bit, so a row writes a multiple as the product that makes it: 3 * 0.2 is
  // 0.6000000000000001 as a double, and a plain 0.6 would fail.
  std::vector<double> values;
  std::vector<std::string> labels;
};

// With a step of 5e307 the tick after 1.5e308 would be 2e308, which is infinite as a double, so
// here even reachesTop ends below the top.
constexpr double kMax = std::numeric_limits<double>::max();
// No double lies between 0 and this one, so no smaller step exists and the only tick above 0 is
// the top.
constexpr double kTiny = std::numeric_limits<double>::denorm_min();
constexpr double kInf = std::numeric_limits<double>::infinity();

const Case kCases[] = {
    {"a step of 5", 10, 4, AxisKind::measure, LastTick::withinTop, 5, {0, 5, 10}, {"0", "5", "10"}},
    {"a step of 2 tenths, its multiples as doubles make them",
     1,
     8,
     AxisKind::measure,
     LastTick::withinTop,
     0.2,
     {0, 0.2, 0.4, 3 * 0.2, 0.8, 1.0},
     {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
    {"the top's tick, though 3 tenths as a multiple come out above it",
     0.3,
     4,
     AxisKind::measure,
     LastTick::withinTop,
     0.1,
     {0, 0.1, 0.2, 3 * 0.1},
     {"0.0", "0.1", "0.2", "0.3"}},
    {"a step of 5 hundredths",
     0.2,
     4,
     AxisKind::measure,
     LastTick::withinTop,
     0.05,
     {0, 0.05, 0.1, 3 * 0.05, 0.2},
     {"0.00", "0.05", "0.10", "0.15", "0.20"}},
    {"a count steps by 1 at the least", 1, 4, AxisKind::count, LastTick::withinTop, 1, {0, 1}, {"0", "1"}},
    {"a count of 3", 3, 4, AxisKind::count, LastTick::withinTop, 1, {0, 1, 2, 3}, {"0", "1", "2", "3"}},
    {"a measure's thousands set apart",
     2000,
     4,
     AxisKind::measure,
     LastTick::withinTop,
     500,
     {0, 500, 1000, 1500, 2000},
     {"0", "500", "1,000", "1,500", "2,000"}},
    {"a count's thousands as k",
     20000,
     4,
     AxisKind::count,
     LastTick::withinTop,
     5000,
     {0, 5000, 10000, 15000, 20000},
     {"0", "5k", "10k", "15k", "20k"}},
    {"a count's k with the step's decimals",
     800,
     4,
     AxisKind::count,
     LastTick::withinTop,
     200,
     {0, 200, 400, 600, 800},
     {"0", "200", "400", "600", "800"}},
    {"a count of thousands from few ticks",
     5000,
     2,
     AxisKind::count,
     LastTick::withinTop,
     5000,
     {0, 5000},
     {"0", "5k"}},
    {"huge: scientific",
     2.5e7,
     4,
     AxisKind::count,
     LastTick::withinTop,
     1e7,
     {0, 1e7, 2e7},
     {"0", "1e+07", "2e+07"}},
    {"tiny: scientific, no rounding noise",
     7e-9,
     8,
     AxisKind::measure,
     LastTick::withinTop,
     1e-9,
     {0, 1e-9, 2 * 1e-9, 3 * 1e-9, 4 * 1e-9, 5 * 1e-9, 6 * 1e-9, 7 * 1e-9},
     {"0", "1e-09", "2e-09", "3e-09", "4e-09", "5e-09", "6e-09", "7e-09"}},
    {"the largest double: no tick beyond it",
     kMax,
     4,
     AxisKind::measure,
     LastTick::reachesTop,
     5e307,
     {0, 5e307, 1e308, 1.5e308},
     {"0", "5e+307", "1.0e+308", "1.5e+308"}},
    {"the smallest double: the step is the top",
     kTiny,
     4,
     AxisKind::measure,
     LastTick::withinTop,
     kTiny,
     {0, kTiny},
     {"0", "5e-324"}},
    {"a last tick that reaches the top",
     10.5,
     4,
     AxisKind::measure,
     LastTick::reachesTop,
     5,
     {0, 5, 10, 15},
     {"0", "5", "10", "15"}},
    {"a last tick at the top needs none beyond",
     10,
     4,
     AxisKind::measure,
     LastTick::reachesTop,
     5,
     {0, 5, 10},
     {"0", "5", "10"}},
    {"a range of no length", 0, 4, AxisKind::measure, LastTick::reachesTop, 1, {0}, {"0"}},
    {"a count of no length", 0, 4, AxisKind::count, LastTick::withinTop, 1, {0}, {"0"}},
    {"a negative top", -3, 4, AxisKind::measure, LastTick::withinTop, 1, {0}, {"0"}},
    {"an infinite top", kInf, 4, AxisKind::measure, LastTick::withinTop, 1, {0}, {"0"}},
    {"a not-a-number top",
     std::numeric_limits<double>::quiet_NaN(),
     4,
     AxisKind::measure,
     LastTick::withinTop,
     1,
     {0},
     {"0"}},
};

TEST(AxisTicks, StepValuesAndLabelsOfEachRange) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const AxisTicks ticks = tracestat::axisTicks(c.top, c.target, c.kind, c.last);
    EXPECT_EQ(ticks.step, c.step);
    EXPECT_EQ(ticks.values, c.values);
    std::vector<std::string> labels;
    // The computed values go in, noise and all: 0.30000000000000004 must still come out as "0.3".
    for (const double value : ticks.values) {
      labels.push_back(tracestat::tickLabel(ticks, value));
    }
    EXPECT_EQ(labels, c.labels);
  }
}

// Every range from the tiniest to the largest: about target ticks, none
// beyond the top unless asked for, the last one at the top or beyond it
// when asked for, and labels that stay short.
TEST(AxisTicks, EveryRangeHasAboutTargetTicksWithShortLabels) {
  // Seven binary exponents are a factor of 128, so the tops fall at changing places within their
  // decades. The last exponent reached is 1019.
  for (int exponent = -1074; exponent <= 1023; exponent += 7) {
    for (const double mantissa : {1.0, 1.37, 2.5, 7.9}) {
      // At the lowest exponent ldexp rounds to whole multiples of the smallest double: 1.37
      // becomes 1 of them, 2.5 becomes 2 and 7.9 becomes 8.
      const double top = std::ldexp(mantissa, exponent);
      if (!(top < kInf)) {
        continue;
      }
      for (const AxisKind kind : {AxisKind::measure, AxisKind::count}) {
        SCOPED_TRACE(testing::Message() << top << (kind == AxisKind::count ? " count" : " measure"));
        const AxisTicks within = tracestat::axisTicks(top, 4, kind);
        // Must stop the test, as front() and back() of an empty vector are undefined.
        ASSERT_FALSE(within.values.empty());
        EXPECT_EQ(within.values.front(), 0.0);
        EXPECT_LE(within.values.size(), 10u);
        // A count steps by 1 at the least, so below a top of 1 it has only the tick 0. A measure
        // can always step finely enough for a second tick.
        if (kind == AxisKind::measure) {
          EXPECT_GE(within.values.size(), 2u);
        }
        // The slack lets the top's own tick come out a rounding error above it, as 3 * 0.1 does
        // above 0.3.
        EXPECT_LE(within.values.back(), top * (1 + 1e-9));
        for (const double value : within.values) {
          EXPECT_LE(tracestat::tickLabel(within, value).size(), 9u) << value;  // 9,000,000
        }
        const AxisTicks reaching = tracestat::axisTicks(top, 4, kind, LastTick::reachesTop);
        if (reaching.values.back() * 2 < kMax) {
          EXPECT_GE(reaching.values.back(), top);
        }
      }
    }
  }
}

// An axis over a window of time, and the top as the last tick.
TEST(AxisTicks, RangesFromAnyLowAndTheTopAsTheLastTick) {
  struct RangeCase {
    const char* name;
    double low;
    double top;
    LastTick last;
    std::vector<double> values;
    std::vector<std::string> labels;
  };
  // withinTop starts at the first multiple of the step inside the window, so 1234.5 begins at
  // 1300. isTop ends on the top itself, multiple or not, and drops a multiple that would crowd it:
  // with steps of 200, 1000 stays below 1130 but goes below 1050. Only the label of such a top is
  // rounded; its value stays 249802.731.
  const RangeCase cases[] = {
      {"a window on multiples of the step",
       1000,
       2000,
       LastTick::withinTop,
       {1000, 1200, 1400, 1600, 1800, 2000},
       {"1,000", "1,200", "1,400", "1,600", "1,800", "2,000"}},
      {"a window between multiples",
       1234.5,
       1900,
       LastTick::withinTop,
       {1300, 1400, 1500, 1600, 1700, 1800, 1900},
       {"1,300", "1,400", "1,500", "1,600", "1,700", "1,800", "1,900"}},
      {"the top as the last tick",
       0,
       1130,
       LastTick::isTop,
       {0, 200, 400, 600, 800, 1000, 1130},
       {"0", "200", "400", "600", "800", "1,000", "1,130"}},
      {"a multiple too close to the top gives way",
       0,
       1050,
       LastTick::isTop,
       {0, 200, 400, 600, 800, 1050},
       {"0", "200", "400", "600", "800", "1,050"}},
      {"the top rounded to the step's digits",
       0,
       249802.731,
       LastTick::isTop,
       {0, 50000, 100000, 150000, 200000, 249802.731},
       {"0", "50,000", "100,000", "150,000", "200,000", "249,803"}},
      {"a top on a multiple is its own tick",
       0,
       6,
       LastTick::isTop,
       {0, 1, 2, 3, 4, 5, 6},
       {"0", "1", "2", "3", "4", "5", "6"}},
      {"a window of no length", 5, 5, LastTick::isTop, {5}, {"5"}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The target of 8 sets the steps of the rows: 1000 / 8 = 125 goes up to 200, and 665.5 / 8 =
    // 83.2 goes up to 100.
    const AxisTicks ticks = tracestat::axisTicksOver(c.low, c.top, 8, AxisKind::measure, c.last);
    EXPECT_EQ(ticks.values, c.values);
    std::vector<std::string> labels;
    for (const double value : ticks.values) {
      labels.push_back(tracestat::tickLabel(ticks, value));
    }
    EXPECT_EQ(labels, c.labels);
  }
}

// The ticks run from 1 to the first power of ten at or above the top, so 63352 ends at 1e5 and
// 1000 at itself. A top of 1 still gets 10, or the axis would have no length.
TEST(AxisTicks, LogarithmicTicksReachTheTopByPowersOfTen) {
  const AxisTicks ticks = tracestat::logarithmicTicks(63352);
  EXPECT_EQ(ticks.values, (std::vector<double>{1, 10, 100, 1e3, 1e4, 1e5}));
  std::vector<std::string> labels;
  for (const double value : ticks.values) {
    labels.push_back(tracestat::tickLabel(ticks, value));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"1", "10", "100", "1k", "10k", "100k"}));
  // tickLabel also takes a value that is not among the ticks.
  EXPECT_EQ(tracestat::tickLabel(ticks, 1e7), "1e+07");
  EXPECT_EQ(tracestat::logarithmicTicks(1).values, (std::vector<double>{1, 10}));
  EXPECT_EQ(tracestat::logarithmicTicks(1000).values.back(), 1000);
  // 1e20 is more than 64 bits of integer can hold, yet exact as a double.
  EXPECT_EQ(tracestat::logarithmicTicks(1.8e19).values.back(), 1e20);
}

}  // namespace
