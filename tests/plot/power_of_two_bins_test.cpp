#include "plot/power_of_two_bins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

// Eight bins, so that a few values show every merge.
constexpr int kBits = 3;
using Counts = tracestat::PowerOfTwoBins<std::uint64_t, kBits, std::plus<>>;
constexpr std::size_t kCount = Counts::kCount;

struct Largest {
  double operator()(double a, double b) const { return std::max(a, b); }
};
using Largests = tracestat::PowerOfTwoBins<double, kBits, Largest>;

// Fits each value, then notes it where it falls, as the series and the
// histograms do.
template <typename Bins, typename Note>
void noteAll(Bins& bins, const std::vector<double>& values, Note note) {
  for (const double value : values) {
    bins.fit(value);
    note(bins[bins.binOf(value)], value);
  }
}

void count(std::uint64_t& slot, double) { ++slot; }
void keepLargest(double& slot, double value) { slot = std::max(slot, value); }

bool isPowerOfTwo(double value) { return value > 0 && value == std::exp2(std::ilogb(value)); }

TEST(PowerOfTwoBins, TheFirstValueSetsAWidthThatPutsItInTheUpperHalf) {
  const double values[] = {
      1.0, 3.0, 0.7, 1e-300, 1e300, std::ldexp(1.0, 1023), std::numeric_limits<double>::max()};
  for (const double value : values) {
    SCOPED_TRACE(value);
    Counts bins;
    EXPECT_EQ(bins.width(), 0.0);
    EXPECT_EQ(bins.binOf(value), 0u);  // unsized: every value is in bin 0
    bins.fit(value);
    EXPECT_TRUE(isPowerOfTwo(bins.width()));
    EXPECT_LT(value, bins.limit());
    EXPECT_GE(value, bins.width() * (kCount / 2));  // limit() / 2, which may be infinite
    EXPECT_GE(bins.binOf(value), kCount / 2);
  }
}

TEST(PowerOfTwoBins, WidthsStopAtTwoToTheMinusThousand) {
  for (const double value : {std::numeric_limits<double>::denorm_min(), std::ldexp(1.0, -1010)}) {
    Counts bins;
    bins.fit(value);
    EXPECT_EQ(bins.width(), std::ldexp(1.0, -1000));
    EXPECT_EQ(bins.binOf(value), 0u);
  }
}

TEST(PowerOfTwoBins, ValuesTheBinsHoldAlreadyChangeNothing) {
  Counts bins;
  noteAll(bins, {1.0, 0.1, 1.99}, count);
  EXPECT_EQ(bins.width(), 0.25);
  EXPECT_EQ(bins.limit(), 2.0);
  EXPECT_EQ(bins[0], 1u);
  EXPECT_EQ(bins[4], 1u);
  EXPECT_EQ(bins[7], 1u);
  // At the limit and beyond is the last bin.
  EXPECT_EQ(bins.binOf(2.0), kCount - 1);
  EXPECT_EQ(bins.binOf(5.0), kCount - 1);
}

TEST(PowerOfTwoBins, AValueBeyondTheLimitMergesNeighboursInPairs) {
  Counts bins;
  noteAll(bins, {1.0, 0.1, 0.3, 0.6, 1.9}, count);  // bins of 0.25: 4, 0, 1, 2, 7
  bins.fit(3.0);                                    // one doubling, to bins of 0.5
  EXPECT_EQ(bins.width(), 0.5);
  EXPECT_EQ(bins.limit(), 4.0);
  const std::uint64_t expected[kCount] = {2, 1, 1, 1, 0, 0, 0, 0};
  for (std::size_t bin = 0; bin < kCount; ++bin) {
    EXPECT_EQ(bins[bin], expected[bin]) << "bin " << bin;
  }
}

TEST(PowerOfTwoBins, MoreDoublingsThanBinBitsLeaveEverythingInTheFirstBin) {
  Counts bins;
  noteAll(bins, {1.0, 0.1, 0.6, 1.9}, count);
  bins.fit(1e6);
  EXPECT_EQ(bins.width(), std::ldexp(1.0, 17));  // 1e6 lies in [2^19, 2^20)
  EXPECT_EQ(bins[0], 4u);
  for (std::size_t bin = 1; bin < kCount; ++bin) {
    EXPECT_EQ(bins[bin], 0u) << "bin " << bin;
  }
}

TEST(PowerOfTwoBins, ReachesTheLargestDoubleWithAFiniteWidth) {
  Counts bins;
  noteAll(bins, {1.0, std::numeric_limits<double>::max()}, count);
  EXPECT_EQ(bins.width(), std::ldexp(1.0, 1021));
  EXPECT_EQ(bins.limit(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(bins[0], 1u);
  EXPECT_EQ(bins[kCount - 1], 1u);
}

// The differential check: in any order, the bins equal those worked out at
// once from the largest value's width, for an added and a kept-largest slot.
TEST(PowerOfTwoBins, DependOnTheValuesAloneNotOnTheirOrder) {
  std::mt19937 random(11);
  std::lognormal_distribution<double> spread(0.0, 6.0);
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<double> values(200);
    for (double& value : values) {
      value = spread(random);
    }
    // Ascending makes the most merges; shuffled, the largest may come early.
    if (trial % 2 == 0) {
      std::sort(values.begin(), values.end());
    }
    Counts counts;
    Largests largests;
    noteAll(counts, values, count);
    noteAll(largests, values, keepLargest);

    const double largest = *std::max_element(values.begin(), values.end());
    const double width = std::ldexp(1.0, std::ilogb(largest) - (kBits - 1));
    ASSERT_EQ(counts.width(), width);
    ASSERT_EQ(largests.width(), width);
    std::uint64_t expectedCounts[kCount] = {};
    double expectedLargests[kCount] = {};
    for (const double value : values) {
      const auto bin = static_cast<std::size_t>(std::floor(value / width));
      ++expectedCounts[bin];
      expectedLargests[bin] = std::max(expectedLargests[bin], value);
    }
    for (std::size_t bin = 0; bin < kCount; ++bin) {
      EXPECT_EQ(counts[bin], expectedCounts[bin]) << "trial " << trial << ", bin " << bin;
      EXPECT_EQ(largests[bin], expectedLargests[bin]) << "trial " << trial << ", bin " << bin;
    }
  }
}

}  // namespace
