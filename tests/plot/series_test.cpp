// The binned counts against an independent computation: random traces of a
// well-kept model go through tracestat-plot's reading, and each bin's least,
// most and time-weighted mean are compared with those of the exact step
// function, worked out from the plain list of events.

#include "plot/series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "plot/reading.h"
#include "support/memory_input.h"

namespace {

using tracestat::PlotRun;
using tracestat::SeriesBin;
using tracestat::Step;
using tracestat::StepSeries;
using tracestat::TimeWindow;

constexpr std::array<const char*, 4> kEnterName{"ured_uni", "ured_pak", "usal_uni", "usal_pak"};
constexpr std::array<const char*, 4> kLeaveName{"izred_uni", "izred_pak", "izsal_uni", "izsal_pak"};

struct Trace {
  std::string text;
  std::array<std::vector<Step>, 4> steps;  // each record's changes, (0, 0) first
  double end = 0.0;
};

// A random run in time order: many events at one instant (values held for
// no time), entities that come and go, an end-of-run line last. Time grows
// by growth a step on average, so a large growth forces many merges.
Trace randomTrace(unsigned seed, int events, double growth) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> record(0, 3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Trace trace;
  std::array<std::vector<int>, 4> inside;
  for (auto& steps : trace.steps) {
    steps.push_back({0.0, 0});
  }
  double time = 0.0;
  int nextId = 1;
  char line[96];
  for (int i = 0; i < events; ++i) {
    if (unit(random) < 0.6) {
      time += unit(random) * growth * (1 + time * (growth > 1 ? 1e-3 : 0));
    }
    // Written and read back as the reader reads it, so both sides have the
    // same double.
    std::snprintf(line, sizeof line, "%.17g", time);
    const double t = std::strtod(line, nullptr);
    const int r = record(random);
    auto& ids = inside[static_cast<std::size_t>(r)];
    const bool enter = ids.empty() || (ids.size() < 19 && unit(random) < 0.55);
    int id = 0;
    if (enter) {
      id = nextId++;
      ids.push_back(id);
    } else {
      const auto at = static_cast<std::size_t>(unit(random) * static_cast<double>(ids.size()));
      id = ids[std::min(at, ids.size() - 1)];
      ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(std::min(at, ids.size() - 1)));
    }
    trace.text += std::string(enter ? kEnterName[static_cast<std::size_t>(r)]
                                    : kLeaveName[static_cast<std::size_t>(r)]) +
                  "," + std::to_string(id) + "," + line + "\n";
    trace.steps[static_cast<std::size_t>(r)].push_back({t, static_cast<std::int64_t>(ids.size())});
    trace.end = t;
  }
  trace.end += 1.0;
  std::snprintf(line, sizeof line, "vsim,0,%.17g\n", trace.end);
  trace.end = std::strtod(line + 7, nullptr);
  trace.text += line;
  return trace;
}

const tracestat::ElementStats& recordOf(const tracestat::RunState& state, int record) {
  const std::array<const tracestat::ElementStats*, 4> records{&state.queueUni, &state.queuePak,
                                                              &state.resourceUni, &state.resourcePak};
  return *records[static_cast<std::size_t>(record)];
}

PlotRun plotOf(const std::string& text, tracestat::TimeWindow window = {}) {
  PlotRun run(window);
  const tracestat::testing_support::MemoryInput in(text);
  EXPECT_EQ(tracestat::readPlotTrace(in.fd(), run), tracestat::ReadStatus::endOfInput);
  return run;
}

struct Expected {
  std::int64_t min = std::numeric_limits<std::int64_t>::max();
  std::int64_t max = std::numeric_limits<std::int64_t>::min();
  double area = 0.0;
  std::array<double, tracestat::kLevels> time{};  // at each level
};

// The exact step function over [start, end): every value set at an instant
// in it (at end too for the last bin), every value held over a part of it
// of some length, and the integral.
Expected exactOver(const std::vector<Step>& steps, double runEnd, double start, double end, bool last) {
  Expected expected;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const double from = steps[i].time;
    const double to = i + 1 < steps.size() ? steps[i + 1].time : runEnd;
    const bool setInside = from >= start && (from < end || (last && from <= end));
    const double overlap = std::min(to, end) - std::max(from, start);
    if (setInside || overlap > 0) {
      expected.min = std::min(expected.min, steps[i].value);
      expected.max = std::max(expected.max, steps[i].value);
    }
    if (overlap > 0) {
      expected.area += overlap * static_cast<double>(steps[i].value);
      expected.time[static_cast<std::size_t>(steps[i].value)] += overlap;
    }
  }
  return expected;
}

// A bin's quantile of time against the exact time at each level: the count
// stayed at or below it for at least share of the bin's time, and at or
// below the level under it for less, up to the rounding of sums of times.
void expectQuantile(std::int64_t quantile, const Expected& expected, double share) {
  const double length = std::accumulate(expected.time.begin(), expected.time.end(), 0.0);
  const double slack = 1e-9 * length;
  const auto below = [&](std::int64_t level) {
    double sum = 0.0;
    for (std::int64_t l = 0; l <= level; ++l) {
      sum += expected.time[static_cast<std::size_t>(l)];
    }
    return sum;
  };
  EXPECT_GE(below(quantile), share * length - slack) << "level " << quantile;
  EXPECT_LT(below(quantile - 1), share * length + slack) << "level " << quantile;
  EXPECT_GT(expected.time[static_cast<std::size_t>(quantile)], 0.0) << "a level held for no time";
}

// A bin against the exact step function over its stretch.
void expectExact(const SeriesBin& bin, const std::vector<Step>& steps, double runEnd, bool last) {
  const Expected expected = exactOver(steps, runEnd, bin.start, bin.end, last);
  ASSERT_EQ(bin.min, expected.min);
  ASSERT_EQ(bin.max, expected.max);
  const double mean = expected.area / (bin.end - bin.start);
  ASSERT_NEAR(bin.mean, mean, 1e-9 * std::max(1.0, mean));
  for (std::size_t level = 0; level < expected.time.size(); ++level) {
    ASSERT_NEAR(bin.levels.time[level], expected.time[level], 1e-9 * (bin.end - bin.start))
        << "level " << level;
  }
  expectQuantile(bin.p10, expected, 0.1);
  expectQuantile(bin.p90, expected, 0.9);
}

struct Shape {
  const char* name;
  int events;
  double growth;
};

class BinnedSeries : public ::testing::TestWithParam<Shape> {};

TEST_P(BinnedSeries, EqualsTheExactStepFunctionAndTheReport) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const Trace trace = randomTrace(seed, GetParam().events, GetParam().growth);
    const PlotRun run = plotOf(trace.text);
    ASSERT_EQ(run.endTime(), trace.end);
    for (int record = 0; record < 4; ++record) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", record " << record);
      const std::vector<Step>& steps = trace.steps[static_cast<std::size_t>(record)];
      const std::vector<SeriesBin> bins = run.series(record).bins();
      ASSERT_FALSE(bins.empty());
      ASSERT_LE(bins.size(), static_cast<std::size_t>(StepSeries::kBins));
      EXPECT_EQ(bins.front().start, 0.0);
      EXPECT_EQ(bins.back().end, trace.end);
      std::int64_t most = 0;
      double weighted = 0.0;
      for (std::size_t i = 0; i < bins.size(); ++i) {
        const SeriesBin& bin = bins[i];
        ASSERT_LT(bin.start, bin.end);
        if (i + 1 < bins.size()) {
          ASSERT_EQ(bin.end, bins[i + 1].start) << "a gap after bin " << i;
        }
        SCOPED_TRACE(testing::Message() << "bin " << i);
        expectExact(bin, steps, trace.end, i + 1 == bins.size());
        if (HasFatalFailure()) {
          return;
        }
        most = std::max(most, bin.max);
        weighted += bin.mean * (bin.end - bin.start);
      }
      const tracestat::ElementStats& stats = recordOf(run.state(), record);
      EXPECT_EQ(most, stats.maxContent);
      EXPECT_NEAR(weighted / trace.end, stats.area / stats.endTime,
                  1e-9 * std::max(1.0, stats.area / stats.endTime));
      // Merging the grid's neighbours adds their times: the merged bins are
      // as exact as the grid's.
      const std::vector<SeriesBin> grid = run.series(record).grid();
      for (const std::size_t factor : {2u, 8u, 64u}) {
        const std::vector<SeriesBin> merged = tracestat::coarsened(grid, factor);
        ASSERT_EQ(merged.size(), (grid.size() + factor - 1) / factor);
        for (std::size_t i = 0; i < merged.size(); ++i) {
          SCOPED_TRACE(testing::Message() << factor << " bins in one, bin " << i);
          EXPECT_EQ(merged[i].start, grid[i * factor].start);
          expectExact(merged[i], steps, trace.end, i + 1 == merged.size());
          if (HasFatalFailure()) {
            return;
          }
        }
      }
      if (run.series(record).exact()) {
        ASSERT_EQ(run.series(record).steps().size(), steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
          EXPECT_EQ(run.series(record).steps()[i].time, steps[i].time);
          EXPECT_EQ(run.series(record).steps()[i].value, steps[i].value);
        }
      }
    }
  }
}

// The steps of a window [from, to] of a step function: the value at from,
// then the changes in the window.
std::vector<Step> stepsIn(const std::vector<Step>& steps, double from, double to) {
  std::vector<Step> inside{{from, 0}};
  for (const Step& step : steps) {
    if (step.time < from) {
      inside.front().value = step.value;
    } else if (step.time <= to) {
      inside.push_back(step);
    }
  }
  return inside;
}

// A window's bins start at its start and cover it up to its end, or the
// run's if that comes first, and hold what the exact step function does
// there; the changes before the window leave only the value it opens with.
TEST_P(BinnedSeries, AWindowEqualsTheExactStepFunctionInsideIt) {
  for (unsigned seed = 1; seed <= 2; ++seed) {
    const Trace trace = randomTrace(seed, GetParam().events, GetParam().growth);
    // Times between the events' own, where no change falls.
    for (const auto& [from, to] : {std::pair{0.3, 0.7}, std::pair{0.55, 2.0}}) {
      const tracestat::TimeWindow window{from * trace.end + 1e-7, to * trace.end + 1e-7};
      const PlotRun run = plotOf(trace.text, window);
      const double end = std::min(window.to, trace.end);
      for (int record = 0; record < 4; ++record) {
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << ", window " << from << " to " << to << ", record " << record);
        const std::vector<Step> steps =
            stepsIn(trace.steps[static_cast<std::size_t>(record)], window.from, end);
        const std::vector<SeriesBin> bins = run.series(record).bins();
        ASSERT_FALSE(bins.empty());
        EXPECT_EQ(bins.front().start, window.from);
        EXPECT_NEAR(bins.back().end, end, 1e-9 * end);
        for (std::size_t i = 0; i < bins.size(); ++i) {
          SCOPED_TRACE(testing::Message() << "bin " << i);
          if (i + 1 < bins.size()) {
            ASSERT_EQ(bins[i].end, bins[i + 1].start);
          }
          expectExact(bins[i], steps, bins.back().end, i + 1 == bins.size());
          if (HasFatalFailure()) {
            return;
          }
        }
        if (run.series(record).exact()) {
          ASSERT_EQ(run.series(record).steps().size(), steps.size());
          for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_NEAR(run.series(record).steps()[i].time, steps[i].time, 1e-9 * end);
            EXPECT_EQ(run.series(record).steps()[i].value, steps[i].value);
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Traces, BinnedSeries,
                         ::testing::Values(Shape{"a_few_events", 12, 0.5}, Shape{"exact_steps", 3000, 0.5},
                                           Shape{"beyond_the_exact_steps", 40000, 0.5},
                                           Shape{"many_merges_as_times_grow_by_orders_of_magnitude", 40000,
                                                 50.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelTimes, TheQuantileIsTheLeastLevelHeldForThatShareOfTheTime) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, double>> times;  // level, time there
    double share;
    int quantile;
  };
  const Case cases[] = {
      {"nine tenths at 0: its 90th percentile", {{0, 9}, {1, 1}}, 0.9, 0},
      {"just beyond it", {{0, 9}, {1, 1}}, 0.95, 1},
      {"levels held for no time are passed over", {{2, 1}, {5, 0}, {7, 3}}, 0.5, 7},
      {"the top level", {{3, 1}, {20, 1}}, 1.0, 20},
      {"a share of 0: the least level held for some time", {{4, 2}, {6, 2}}, 0.0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tracestat::LevelTimes levels;
    for (const auto& [level, time] : c.times) {
      levels.note(level);
      levels.time[static_cast<std::size_t>(level)] += time;
    }
    EXPECT_EQ(levels.quantile(c.share), c.quantile);
  }
  // No time at all: the least level noted.
  tracestat::LevelTimes instant;
  instant.note(3);
  instant.note(1);
  EXPECT_EQ(instant.quantile(0.9), 1);
}

TEST(StepSeries, MergesInPairsAsTheRunGrows) {
  StepSeries series;
  // A first time of 1 puts the bins at 2^-9; 2^20 and then 2^21 take them to
  // 2^12, so the first bin holds [0, 4096).
  series.change(1.0, 3);
  series.change(std::ldexp(1.0, 20), 1);
  series.holdUntil(std::ldexp(1.0, 21));
  const std::vector<SeriesBin> bins = series.bins();
  ASSERT_EQ(bins.size(), 3u);
  EXPECT_EQ(bins[0].end, 4096.0);
  EXPECT_EQ(bins[0].min, 0);
  EXPECT_EQ(bins[0].max, 3);
  EXPECT_EQ(bins[0].mean, 3.0 * 4095 / 4096);
  // The bins at 3 up to 2^20 are one stretch.
  EXPECT_EQ(bins[1].end, std::ldexp(1.0, 20));
  EXPECT_EQ(bins[1].min, 3);
  EXPECT_EQ(bins[1].mean, 3.0);
  EXPECT_EQ(bins[2].min, 1);
  EXPECT_EQ(bins[2].max, 1);
  EXPECT_EQ(bins[2].end, std::ldexp(1.0, 21));
}

// Onward times, as a run gives them: changeOnward's series is change's,
// inside a window and without one, with times repeated, at bin ends and
// beyond the window.
TEST(StepSeries, ChangeOnwardIsChangeForTimesThatDoNotGoBack) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> value(0, tracestat::kLevels - 1);
  std::uniform_int_distribution<int> choice(0, 3);
  for (const TimeWindow window : {TimeWindow{}, TimeWindow{2.0, 50.0}}) {
    StepSeries changed(window);
    StepSeries onward(window);
    double t = 0.0;
    for (int i = 0; i < 20000; ++i) {
      // Repeated times, whole ones (bin ends), and times in between.
      t += choice(random) == 0 ? 0.0 : choice(random) == 0 ? 1.0 : 0.01 * choice(random);
      const int v = value(random);
      changed.change(t, v);
      onward.changeOnward(t, v);
    }
    changed.holdUntil(t);
    onward.holdUntil(t);
    EXPECT_EQ(onward.now(), changed.now());
    EXPECT_EQ(onward.exact(), changed.exact());
    const std::vector<SeriesBin> a = changed.grid();
    const std::vector<SeriesBin> b = onward.grid();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].start, b[i].start);
      EXPECT_EQ(a[i].end, b[i].end);
      EXPECT_EQ(a[i].levels.time, b[i].levels.time) << "bin " << i;
      EXPECT_EQ(a[i].levels.seen, b[i].levels.seen) << "bin " << i;
    }
  }
}

TEST(StepSeries, TimeNeverRunsBackwards) {
  StepSeries series;
  series.change(4.0, 1);
  series.change(2.0, 2);  // earlier: counts at 4
  series.change(std::numeric_limits<double>::infinity(), 3);
  series.change(std::numeric_limits<double>::quiet_NaN(), 0);
  series.holdUntil(8.0);
  EXPECT_EQ(series.now(), 8.0);
  ASSERT_EQ(series.steps().size(), 5u);
  for (std::size_t i = 1; i < 5; ++i) {
    EXPECT_EQ(series.steps()[i].time, 4.0);
  }
  const std::vector<SeriesBin> bins = series.bins();
  EXPECT_EQ(bins.back().end, 8.0);
  EXPECT_EQ(bins.back().min, 0);
  EXPECT_EQ(bins.back().max, 0);
}

// Its mean is the value it ends with, as a series that never changed has 0.
TEST(StepSeries, ARunThatEndsAtZeroIsOneBinOfNoLength) {
  StepSeries series;
  series.change(0.0, 1);
  series.change(0.0, 3);
  series.change(0.0, 2);
  const std::vector<SeriesBin> bins = series.bins();
  ASSERT_EQ(bins.size(), 1u);
  EXPECT_EQ(bins[0].start, 0.0);
  EXPECT_EQ(bins[0].end, 0.0);
  EXPECT_EQ(bins[0].min, 0);
  EXPECT_EQ(bins[0].max, 3);
  EXPECT_EQ(bins[0].mean, 2.0);
}

TEST(StepSeries, AValueAtTheVeryEndCountsInTheLastBin) {
  // The end falls on a bin's start: the peak at that instant must not be lost.
  StepSeries series;
  series.change(1.0, 0);
  series.change(2.0, 5);
  series.change(2.0, 0);
  const std::vector<SeriesBin> bins = series.bins();
  EXPECT_EQ(bins.back().end, 2.0);
  EXPECT_EQ(bins.back().max, 5);
}

}  // namespace
