#include "summary/stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace tracestat {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

struct QuantileCase {
  double p;
  double df;
  double published;  // from the usual tables, to six decimals
};

TEST(TQuantileTest, MatchesPublishedValues) {
  const std::vector<QuantileCase> cases = {
      {0.975, 1, 12.706205}, {0.975, 2, 4.302653},   {0.975, 9, 2.262157}, {0.975, 30, 2.042272},
      {0.95, 5, 2.015048},   {0.995, 10, 3.169273},  {0.9, 20, 1.325341},  {0.5, 7, 0.0},
      {0.025, 9, -2.262157}, {0.975, 120, 1.979930},
  };
  for (const QuantileCase& c : cases) {
    EXPECT_NEAR(tQuantile(c.p, c.df), c.published, 5e-7) << "t(" << c.p << ", " << c.df << ")";
  }
  // Welch's degrees of freedom are seldom whole: between its neighbours.
  EXPECT_LT(tQuantile(0.975, 4.5), tQuantile(0.975, 4));
  EXPECT_GT(tQuantile(0.975, 4.5), tQuantile(0.975, 5));
}

TEST(TQuantileTest, GivesAValueWhereBoostWouldThrow) {
  EXPECT_EQ(tQuantile(1.0, 3), kInf);
  EXPECT_EQ(tQuantile(0.0, 3), -kInf);
  EXPECT_TRUE(std::isnan(tQuantile(0.975, 0.0)));
  EXPECT_TRUE(std::isnan(tQuantile(kNan, 3)));
  EXPECT_TRUE(std::isnan(tQuantile(0.975, kNan)));
}

TEST(TQuantileTest, ConfidenceLevelsTooCloseTo1HaveNoIntervals) {
  // (1 + C) / 2 rounds to 1 from the largest double below 1 down to
  // 1 - 2^-53 * 3.
  EXPECT_FALSE(intervalsAt(std::nextafter(1.0, 0.0)));
  EXPECT_FALSE(intervalsAt(0.9999999999999999));
  EXPECT_TRUE(intervalsAt(0.999999999999999));
  EXPECT_TRUE(intervalsAt(0.95));
  EXPECT_TRUE(intervalsAt(5e-324));
}

TEST(SummarizeTest, MeanDeviationAndStudentInterval) {
  const std::vector<double> values = {2, 4, 4, 4, 5, 5, 7, 9};
  const FigureSummary s = summarize(values, 0.95);
  EXPECT_EQ(s.n, 8u);
  EXPECT_EQ(s.undefined, 0u);
  EXPECT_EQ(s.mean, 5.0);
  EXPECT_NEAR(*s.sd, std::sqrt(32.0 / 7.0), 1e-15);
  // t(0.975, 7) = 2.364624
  EXPECT_NEAR(*s.halfWidth, 2.364624 * std::sqrt(32.0 / 7.0) / std::sqrt(8.0), 1e-6);
  EXPECT_EQ(*s.low, 5.0 - *s.halfWidth);
  EXPECT_EQ(*s.high, 5.0 + *s.halfWidth);
  EXPECT_EQ(s.min, 2.0);
  EXPECT_EQ(s.max, 9.0);
  EXPECT_FALSE(s.needed);
}

TEST(SummarizeTest, CountsInfinitiesAndNanAsUndefinedAndLeavesThemOut) {
  const std::vector<double> values = {1.0, kInf, kNan, 3.0, -kInf};
  const FigureSummary s = summarize(values, 0.95);
  EXPECT_EQ(s.n, 2u);
  EXPECT_EQ(s.undefined, 3u);
  EXPECT_EQ(s.mean, 2.0);
  EXPECT_EQ(s.min, 1.0);
  EXPECT_EQ(s.max, 3.0);
  EXPECT_NEAR(*s.halfWidth, 12.706205 * std::sqrt(2.0) / std::sqrt(2.0), 1e-6);
}

TEST(SummarizeTest, FewerThanTwoValuesGiveNoInterval) {
  const FigureSummary one = summarize(std::vector<double>{kNan, 4.5}, 0.95, 0.05);
  EXPECT_EQ(one.n, 1u);
  EXPECT_EQ(one.mean, 4.5);
  EXPECT_EQ(one.min, 4.5);
  EXPECT_FALSE(one.sd || one.halfWidth || one.low || one.high || one.needed);

  const FigureSummary none = summarize(std::vector<double>{kNan, kInf}, 0.95);
  EXPECT_EQ(none.n, 0u);
  EXPECT_EQ(none.undefined, 2u);
  EXPECT_FALSE(none.mean || none.min || none.max || none.sd);

  const FigureSummary empty = summarize({}, 0.95);
  EXPECT_EQ(empty.n + empty.undefined, 0u);
  EXPECT_FALSE(empty.mean);
}

TEST(SummarizeTest, KeepsTheMeanOfValuesCloseTogetherExact) {
  const FigureSummary same = summarize(std::vector<double>(10, 0.1), 0.95, 0.05);
  EXPECT_EQ(same.mean, 0.1);
  EXPECT_EQ(same.sd, 0.0);
  EXPECT_EQ(same.halfWidth, 0.0);
  EXPECT_EQ(same.needed, 10.0);

  const FigureSummary close = summarize(std::vector<double>{1e9 + 0.1, 1e9 + 0.2, 1e9 + 0.3}, 0.95);
  EXPECT_NEAR(*close.mean, 1e9 + 0.2, 1e-6);
  EXPECT_NEAR(*close.sd, 0.1, 1e-6);
}

// Values whose squares overflow or underflow, and the figures they give:
// the spread of {1, 2, 3} (sd 1) times a power of ten.
struct ScaleCase {
  const char* label;
  double scale;
};

TEST(SummarizeTest, GivesTheFiguresOfHugeAndTinyValues) {
  for (const ScaleCase& c : {ScaleCase{"Usual", 1.0}, ScaleCase{"SquaresOverflow", 1e200},
                             ScaleCase{"NearTheLargestDouble", 2e307}, ScaleCase{"SquaresUnderflow", 1e-200},
                             ScaleCase{"Subnormal", 1e-320}}) {
    const std::vector<double> values = {2 * c.scale, 1 * c.scale, 3 * c.scale};
    const FigureSummary s = summarize(values, 0.95, 0.1);
    ASSERT_TRUE(s.mean && s.sd && s.halfWidth && s.low && s.high) << c.label;
    EXPECT_NEAR(*s.mean / c.scale, 2.0, 1e-9) << c.label;
    EXPECT_NEAR(*s.sd / c.scale, 1.0, c.scale < 1e-300 ? 1e-3 : 1e-12) << c.label;
    EXPECT_NEAR(*s.halfWidth / c.scale, 4.302653 / std::sqrt(3.0), c.scale < 1e-300 ? 1e-3 : 1e-6) << c.label;
    EXPECT_EQ(s.needed, 463.0) << c.label;
  }
  const FigureSummary largest = summarize(std::vector<double>{1e308, 1e308}, 0.95);
  EXPECT_EQ(largest.mean, 1e308);
  EXPECT_EQ(largest.sd, 0.0);
  EXPECT_EQ(largest.high, 1e308);
  // Only what is beyond the doubles is left undefined.
  const FigureSummary beyond = summarize(std::vector<double>{-1.7e308, 1.7e308}, 0.95);
  EXPECT_EQ(beyond.mean, 0.0);
  EXPECT_FALSE(beyond.sd);
}

// The bytes of every figure of a summary and of a comparison, to compare
// summaries of the same values in other orders.
std::vector<std::uint64_t> bitsOf(const FigureSummary& s, const Difference& d) {
  std::vector<std::uint64_t> bits = {s.n, s.undefined, d.nA, d.nB};
  for (const std::optional<double>& x : {s.mean, s.sd, s.halfWidth, s.low, s.high, s.min, s.max, s.needed,
                                         d.meanA, d.meanB, d.diff, d.halfWidth, d.low, d.high, d.df}) {
    bits.push_back(x ? std::bit_cast<std::uint64_t>(*x) : 1);
  }
  bits.push_back(d.differs ? *d.differs : 2);
  return bits;
}

TEST(SummarizeTest, GivesTheSameBytesWhateverTheValuesOrder) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-330, 308);
  for (int round = 0; round < 20; ++round) {
    // Values of every size, a zero of each sign, and a few undefined.
    std::vector<double> values = {0.0, -0.0, kNan, kInf};
    for (int i = 0; i < 30; ++i) {
      values.push_back(
          std::ldexp(mantissa(random), round % 2 == 0 ? exponent(random) : exponent(random) / 40));
    }
    const std::vector<double> other = {0.1, 0.2, 0.3, 0.1};
    const std::vector<std::uint64_t> first =
        bitsOf(summarize(values, 0.95, 0.05), compare(values, other, 0.95));
    for (int shuffle = 0; shuffle < 10; ++shuffle) {
      std::ranges::shuffle(values, random);
      EXPECT_EQ(bitsOf(summarize(values, 0.95, 0.05), compare(values, other, 0.95)), first) << round;
    }
  }
  // The zeros' signs too.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*summarize(std::vector<double>{0.0, -0.0}, 0.95).min),
            std::bit_cast<std::uint64_t>(*summarize(std::vector<double>{-0.0, 0.0}, 0.95).min));
}

TEST(SummarizeTest, ReplicationsNeededForARelativeHalfWidth) {
  // mean 2, sd 1, n 3: h = 4.302653 / sqrt(3) = 2.484138; 3 (h / 0.2)^2 = 462.9
  const FigureSummary s = summarize(std::vector<double>{1, 3, 2}, 0.95, 0.1);
  EXPECT_EQ(s.needed, 463.0);
  // Never fewer than the runs there are.
  EXPECT_EQ(summarize(std::vector<double>{100, 101, 99}, 0.95, 0.5).needed, 3.0);
  // A mean of 0 has no relative precision.
  EXPECT_FALSE(summarize(std::vector<double>{-1, 1, 0}, 0.95, 0.1).needed);
}

TEST(SummarizeTest, AHigherConfidenceGivesAWiderInterval) {
  const std::vector<double> values = {1, 3, 2, 5};
  EXPECT_LT(*summarize(values, 0.9).halfWidth, *summarize(values, 0.95).halfWidth);
  EXPECT_LT(*summarize(values, 0.95).halfWidth, *summarize(values, 0.99).halfWidth);
}

TEST(CompareTest, WelchIntervalOfTheDifference) {
  // Equal variances 1 and sizes 3: se = sqrt(2/3), df = 4, t(0.975, 4) = 2.776445.
  const Difference d = compare(std::vector<double>{1, 3, 2}, std::vector<double>{5, 6, 7}, 0.95);
  EXPECT_EQ(d.nA, 3u);
  EXPECT_EQ(d.nB, 3u);
  EXPECT_EQ(d.meanA, 2.0);
  EXPECT_EQ(d.meanB, 6.0);
  EXPECT_EQ(d.diff, 4.0);
  EXPECT_NEAR(*d.df, 4.0, 1e-12);
  EXPECT_NEAR(*d.halfWidth, 2.776445 * std::sqrt(2.0 / 3.0), 1e-6);
  EXPECT_EQ(d.differs, true);
}

TEST(CompareTest, UnequalVariancesGiveWelchSatterthwaiteDegrees) {
  // va = 20/3 / 4, vb = 0.5 / 2: df = (va + vb)^2 / (va^2 / 3 + vb^2 / 1)
  const Difference d = compare(std::vector<double>{10, 12, 14, 16}, std::vector<double>{20, 21}, 0.95);
  const double va = 20.0 / 3.0 / 4.0;
  const double vb = 0.25;
  EXPECT_NEAR(*d.df, (va + vb) * (va + vb) / (va * va / 3.0 + vb * vb), 1e-12);
  EXPECT_EQ(d.diff, 7.5);
  EXPECT_NEAR(*d.halfWidth, tQuantile(0.975, *d.df) * std::sqrt(va + vb), 1e-12);
  EXPECT_EQ(d.differs, true);
}

TEST(CompareTest, OneConstantGroupLeavesTheOthersDegrees) {
  const Difference d = compare(std::vector<double>{2, 2, 2}, std::vector<double>{1, 2, 3}, 0.95);
  EXPECT_NEAR(*d.df, 2.0, 1e-12);
  EXPECT_NEAR(*d.halfWidth, 4.302653 / std::sqrt(3.0), 1e-6);
  EXPECT_EQ(d.differs, false);
}

TEST(CompareTest, GroupsThatDoNotVaryDifferExactly) {
  const Difference differ = compare(std::vector<double>{1, 1}, std::vector<double>{3, 3}, 0.95);
  EXPECT_EQ(differ.halfWidth, 0.0);
  EXPECT_FALSE(differ.df);
  EXPECT_EQ(differ.differs, true);
  EXPECT_EQ(compare(std::vector<double>{2, 2}, std::vector<double>{2, 2}, 0.95).differs, false);
}

TEST(CompareTest, WeighsBothGroupsVariancesHoweverLargeOrSmall) {
  // A difference of half the spread of a, which varies, from b, which does
  // not: within the interval at every scale.
  for (const double scale : {1.0, 1e200, 1e-170, 1e-320}) {
    const Difference d = compare(std::vector<double>{1 * scale, 3 * scale},
                                 std::vector<double>{2.5 * scale, 2.5 * scale}, 0.95);
    ASSERT_TRUE(d.df && d.halfWidth) << scale;
    EXPECT_NEAR(*d.df, 1.0, 1e-9) << scale;
    EXPECT_NEAR(*d.halfWidth / scale, 12.706205, 1e-3) << scale;
    EXPECT_EQ(d.differs, false) << scale;
  }
  // Groups far apart in size: the tiny group's spread counts beside the
  // constant huge one's.
  const Difference apart =
      compare(std::vector<double>{1e-200, 3e-200}, std::vector<double>{1e200, 1e200}, 0.95);
  EXPECT_EQ(apart.diff, 1e200);
  ASSERT_TRUE(apart.df && apart.halfWidth);
  EXPECT_NEAR(*apart.df, 1.0, 1e-9);
  EXPECT_NEAR(*apart.halfWidth / 1e-200, 12.706205, 1e-3);
  EXPECT_EQ(apart.differs, true);
  // Means of opposite sign near the largest double differ by more than any
  // double: the difference is undefined, the means are not.
  const Difference beyond = compare(std::vector<double>{-1.7e308}, std::vector<double>{1.7e308}, 0.95);
  EXPECT_EQ(beyond.meanA, -1.7e308);
  EXPECT_FALSE(beyond.diff);
}

TEST(CompareTest, AGroupWithFewerThanTwoValuesGivesTheDifferenceWithoutInterval) {
  const Difference d = compare(std::vector<double>{1, kNan}, std::vector<double>{5, 6, 7}, 0.95);
  EXPECT_EQ(d.nA, 1u);
  EXPECT_EQ(d.meanA, 1.0);
  EXPECT_EQ(d.meanB, 6.0);
  EXPECT_EQ(d.diff, 5.0);
  EXPECT_FALSE(d.halfWidth || d.low || d.high || d.df || d.differs);
}

struct PairedCase {
  std::vector<double> a, b;
  std::size_t pairs;
  double diff;
  double halfWidth;  // by hand: t(0.975, pairs - 1) sd(b - a) / sqrt(pairs)
  bool differs;
};

TEST(ComparePairedTest, PairedTIntervalOfTheMeanDifference) {
  const std::vector<PairedCase> cases = {
      // b - a = 1, 2, 2: sd sqrt(1/3), h = 4.302653 sqrt(1/3) / sqrt(3).
      {{1, 2, 3}, {2, 4, 5}, 3, 5.0 / 3.0, 4.302653 / 3.0, true},
      // b - a = 2, 1: sd sqrt(1/2), h = 12.706205 / 2.
      {{10, 20}, {12, 21}, 2, 1.5, 12.706205 / 2.0, false},
      // Every pair alike: no spread, the difference exact.
      {{1, 5, 9}, {1, 5, 9}, 3, 0.0, 0.0, false},
      {{1, 5, 9}, {3, 7, 11}, 3, 2.0, 0.0, true},
      // A pair with a figure undefined in either run is left out whole.
      {{1, kNan, 3, 4}, {2, 5, kInf, 6}, 2, 1.5, 12.706205 / 2.0, false},
  };
  for (const PairedCase& c : cases) {
    const Difference d = comparePaired(c.a, c.b, 0.95);
    EXPECT_EQ(d.nA, c.pairs);
    EXPECT_EQ(d.nB, c.pairs);
    ASSERT_TRUE(d.diff && d.halfWidth && d.df && d.differs);
    EXPECT_NEAR(*d.diff, c.diff, 1e-12);
    EXPECT_NEAR(*d.halfWidth, c.halfWidth, 1e-6);
    EXPECT_EQ(*d.df, static_cast<double>(c.pairs - 1));
    EXPECT_EQ(*d.differs, c.differs);
  }
}

TEST(ComparePairedTest, PairingNarrowsWhatWelchFindsTooWide) {
  // A shared spread between runs that the pairs cancel.
  const std::vector<double> a = {10, 20, 30, 40};
  const std::vector<double> b = {11, 21, 31, 41.5};
  const Difference paired = comparePaired(a, b, 0.95);
  const Difference welch = compare(a, b, 0.95);
  EXPECT_TRUE(*paired.differs);
  EXPECT_FALSE(*welch.differs);
  EXPECT_EQ(*paired.meanA, 25.0);
  EXPECT_EQ(*paired.meanB, 26.125);
}

TEST(ComparePairedTest, OnePairGivesTheDifferenceWithoutInterval) {
  const Difference d = comparePaired(std::vector<double>{1}, std::vector<double>{3}, 0.95);
  EXPECT_EQ(d.diff, 2.0);
  EXPECT_FALSE(d.halfWidth || d.low || d.high || d.df || d.differs);
}

TEST(CompareTest, RunsNeededInEachGroupForTheDifferencesHalfWidth) {
  // Variances 2 and 8, two runs each: the means' variances 1 and 4, df
  // 25/17; with n runs in each group h = t sqrt(10 / n), so a half-width of
  // 0.5 needs 40 t^2 runs in each.
  const std::vector<double> a = {1, 3};
  const std::vector<double> b = {2, 6};
  const double t = tQuantile(0.975, 25.0 / 17.0);
  const double expected = std::ceil(40.0 * t * t);
  EXPECT_EQ(compare(a, b, 0.95, Precision(0.5, true)).needed, expected);
  // The difference is 2: a relative 0.25 is the same half-width.
  EXPECT_EQ(compare(a, b, 0.95, Precision(0.25)).needed, expected);
  // Never fewer than the runs there are; none asked, none given.
  EXPECT_EQ(compare(a, b, 0.95, Precision(1000.0, true)).needed, 2.0);
  EXPECT_FALSE(compare(a, b, 0.95).needed);
  // A difference of 0 has no relative precision.
  EXPECT_FALSE(compare(a, std::vector<double>{0, 4}, 0.95, Precision(0.1)).needed);
}

TEST(SummarizeTest, ReplicationsNeededForAnAbsoluteHalfWidth) {
  // mean 2, sd 1, n 3: h = 2.484138; 3 (h / 0.5)^2 = 74.06
  EXPECT_EQ(summarize(std::vector<double>{1, 3, 2}, 0.95, Precision(0.5, true)).needed, 75.0);
  // A mean of 0 still has an absolute one.
  EXPECT_EQ(summarize(std::vector<double>{-1, 1, 0}, 0.95, Precision(0.5, true)).needed, 75.0);
}

TEST(ComparePairedTest, PairsNeededAreThoseOfTheDifferences) {
  const std::vector<double> a = {1, 2, 3};
  const std::vector<double> b = {2, 3, 5};
  const std::vector<double> differences = {1, 1, 2};
  EXPECT_EQ(comparePaired(a, b, 0.95, Precision(0.1, true)).needed,
            summarize(differences, 0.95, Precision(0.1, true)).needed);
}

}  // namespace
}  // namespace tracestat
