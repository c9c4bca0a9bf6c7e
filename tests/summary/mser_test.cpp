/*
 * Runs mser5 over a table of series and checks how many observations it cuts from the start and
 * whether it calls the rest steady. Small helpers build the series from constant, alternating and
 * joined pieces.
 */
#include "summary/mser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace tracestat {
namespace {

struct MserCase {
  std::string name;
  std::vector<double> series;
  std::size_t observations;
  bool steady;
};

std::vector<double> repeated(std::size_t n, double value) { return std::vector<double>(n, value); }

std::vector<double> joined(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A series that alternates about its mean: its batches of five vary little.
std::vector<double> alternating(std::size_t n, double mean) {
  std::vector<double> series;
  for (std::size_t i = 0; i < n; ++i) {
    // Five neighbours hold three of one sign and two of the other, so a batch mean stays within
    // 0.2 of the mean, plus at most 0.1 from the sine.
    series.push_back(mean + (i % 2 == 0 ? 1.0 : -1.0) + 0.1 * std::sin(static_cast<double>(i)));
  }
  return series;
}

TEST(MserTest, CutsWhereTheSeriesSettles) {
  std::vector<double> rising;
  for (int i = 0; i < 500; ++i) {
    rising.push_back(i);
  }
  // Cuts fall on whole batches of five. A step after 22 observations lies in the batch from 20 to
  // 24, so 25 are cut; 54 observations make ten batches and leave four out; nine make just one.
  const std::vector<MserCase> cases = {
      {"constant: nothing to delete", repeated(100, 3.0), 0, true},
      {"0.1 a hundred times, whose means are not all 0.1 exactly", repeated(100, 0.1), 0, true},
      {"a high start of four batches", joined(repeated(20, 9.0), alternating(200, 1.0)), 20, true},
      // A batch that straddles the step is cut with the start.
      {"a step inside a batch", joined(repeated(22, 9.0), alternating(198, 1.0)), 25, true},
      {"a stationary series", alternating(400, 2.0), 0, true},
      {"a trend to the end: cut at half, no steady part", rising, 250, false},
      {"observations past the last batch take no part", joined(alternating(50, 1.0), repeated(4, 100.0)), 0,
       true},
      {"too short for two batches", repeated(9, 1.0), 0, false},
      {"empty", {}, 0, false},
  };
  for (const MserCase& c : cases) {
    const MserCut cut = mser5(c.series);
    EXPECT_EQ(cut.observations, c.observations) << c.name;
    EXPECT_EQ(cut.steady, c.steady) << c.name;
  }
}

}  // namespace
}  // namespace tracestat
