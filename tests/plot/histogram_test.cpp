/*
 * Checks a histogram of durations whose bucket width is a power of two and doubles whenever a
 * duration does not fit. Doubling merges buckets in pairs, so the counts must equal those made
 * directly at the final width, in whatever order the durations came. Zeros and values that no
 * bucket can hold are counted apart, yet belong to the total.
 */
#include "plot/histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace {

using tracestat::Histogram;

Histogram histogramOf(const std::vector<double>& durations) {
  Histogram histogram;
  for (const double duration : durations) {
    histogram.add(duration);
  }
  return histogram;
}

TEST(Histogram, CountsEveryDurationInItsBucketWhateverTheOrder) {
  std::mt19937 random(5);
  std::exponential_distribution<double> duration(0.3);
  std::vector<double> durations(20000);
  for (double& value : durations) {
    value = duration(random);
  }
  durations.push_back(1e4);  // an outlier late in the run forces merges
  const Histogram histogram = histogramOf(durations);
  const double largest = *std::max_element(durations.begin(), durations.end());
  // The smallest power-of-two width whose buckets hold the largest duration.
  const double width = histogram.width();
  EXPECT_EQ(width, std::exp2(std::floor(std::log2(width))));
  // Together these pin the width from both sides. For 1e4 and 256 buckets it is 64: they reach
  // 16384, while a width of 32 would reach only 8192.
  EXPECT_LT(largest, width * Histogram::kBuckets);
  EXPECT_GE(largest, width * Histogram::kBuckets / 2);

  std::vector<std::uint64_t> expected(histogram.buckets().size());
  for (const double value : durations) {
    ++expected.at(static_cast<std::size_t>(std::floor(value / width)));
  }
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), histogram.buckets().begin()));
  EXPECT_EQ(histogram.total(), durations.size());

  std::shuffle(durations.begin(), durations.end(), random);
  const Histogram shuffled = histogramOf(durations);
  EXPECT_EQ(shuffled.width(), width);
  // The four-iterator form also compares lengths, which nothing has yet shown to be equal for the
  // shuffled run.
  EXPECT_TRUE(
      std::equal(expected.begin(), expected.end(), shuffled.buckets().begin(), shuffled.buckets().end()));
}

TEST(Histogram, KeepsZerosAndWhatNoBucketHoldsApart) {
  const double inf = std::numeric_limits<double>::infinity();
  const Histogram histogram =
      histogramOf({0.0, -0.0, 0.5, -1.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 0.0});
  // The zeros include -0.0; the others are -1, both infinities and the not-a-number, which leaves
  // 0.5 for the buckets.
  EXPECT_EQ(histogram.zeros(), 3u);
  EXPECT_EQ(histogram.others(), 4u);
  EXPECT_EQ(histogram.total(), 8u);
  EXPECT_EQ(std::accumulate(histogram.buckets().begin(), histogram.buckets().end(), std::uint64_t{0}), 1u);
}

TEST(Histogram, TakesTheExtremesOfTheDoubles) {
  // Starting from the smallest double, the buckets must widen across the whole range of exponents
  // without losing a count.
  const Histogram histogram =
      histogramOf({std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(), 1.0});
  EXPECT_EQ(histogram.others(), 0u);
  EXPECT_EQ(std::accumulate(histogram.buckets().begin(), histogram.buckets().end(), std::uint64_t{0}), 3u);
  EXPECT_EQ(histogram.buckets().back(), 1u);
}

// A first duration of 1 puts the buckets at 2^-7, up to 2; the largest
// double below 2 stays in the last of them, and 2 itself widens them.
TEST(Histogram, ADurationJustBelowTheLimitFitsAndOneAtItWidens) {
  Histogram histogram = histogramOf({1.0, std::nextafter(2.0, 0.0)});
  EXPECT_EQ(histogram.width(), std::ldexp(1.0, -7));
  ASSERT_EQ(histogram.buckets().size(), static_cast<std::size_t>(Histogram::kBuckets));
  EXPECT_EQ(histogram.buckets().back(), 1u);
  histogram.add(2.0);
  EXPECT_EQ(histogram.width(), std::ldexp(1.0, -6));
  // At 2^-6 the earlier duration has moved to bucket 127, and 2 / 2^-6 = 128 opens a new last
  // bucket.
  EXPECT_EQ(histogram.buckets().back(), 1u);
  EXPECT_EQ(histogram.total(), 3u);
}

TEST(Histogram, IsEmptyBeforeAnyPositiveDuration) {
  const Histogram histogram = histogramOf({0.0});
  // A width of 0 means that no bucket exists yet, so it must not be divided by.
  EXPECT_EQ(histogram.width(), 0.0);
  EXPECT_TRUE(histogram.buckets().empty());
}

}  // namespace
