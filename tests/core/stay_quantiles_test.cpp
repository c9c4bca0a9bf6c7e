/*
 * Checks the percentile sketch StayQuantiles against answers worked out from the values
 * themselves. sketchOf fills a sketch one value at a time, and expectGuarantee compares its
 * percentiles with the exact nearest-rank values of a sorted copy, over generated data sets and
 * over each octave of the doubles. Tables of small cases then pin single results, among them those
 * where the error bound is just reached. The remaining tests cover merging, equality, independence
 * of order and the number of buckets a sketch spans.
 */
#include "core/stay_quantiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

namespace tracestat {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLargest = std::numeric_limits<double>::max();
// min() of a floating type is the smallest positive normal number, not the most negative one.
constexpr double kSmallestNormal = std::numeric_limits<double>::min();
constexpr double kSmallestSubnormal = std::numeric_limits<double>::denorm_min();
// Below this magnitude a subnormal has at most seven significant bits and
// its percentile is exact.
constexpr double kExactBelow = 0x1p-1067;
// Half the width of a bucket relative to its octave's start, with 64 equal buckets to an octave:
// 1024 lies in [1024, 1040), whose midpoint 1032 is off by 8, or 1024 / 128.
constexpr double kRelativeError = 1.0 / 128.0;

StayQuantiles sketchOf(const std::vector<double>& values) {
  StayQuantiles sketch;
  for (const double v : values) {
    sketch.add(v);
  }
  return sketch;
}

// The stays as the percentiles see them: NaN left out, in value order.
std::vector<double> sortedStays(std::vector<double> values) {
  // NaN has to go before the sort, because it compares false with everything and std::sort needs a
  // consistent order.
  std::erase_if(values, [](double v) { return std::isnan(v); });
  std::sort(values.begin(), values.end());
  return values;
}

// Nearest rank, 1-based: ceil(p * n), at least 1 and at most n.
std::size_t nearestRank(double p, std::size_t n) {
  // For p 0.5 and n 4 this is rank 2; p 0 gives 0 and is raised to 1. n must not be 0, as clamp
  // needs its lower bound to be no greater than its upper, so expectGuarantee handles empty data
  // before it calls this.
  return static_cast<std::size_t>(
      std::clamp(std::ceil(p * static_cast<double>(n)), 1.0, static_cast<double>(n)));
}

// Every p against the exact nearest-rank value of the same stays: exact
// where the guarantee says so, within |q| / 128 of q's sign elsewhere,
// between the extremes, and never decreasing as p grows.
void expectGuarantee(const std::vector<double>& values, std::vector<double> ps) {
  const StayQuantiles sketch = sketchOf(values);
  const std::vector<double> sorted = sortedStays(values);
  ASSERT_EQ(sketch.count(), sorted.size());
  ASSERT_EQ(sketch.nanCount(), values.size() - sorted.size());
  // The check against the previous estimate needs the ps in ascending order.
  std::sort(ps.begin(), ps.end());
  double previous = -kInf;
  for (const double p : ps) {
    const std::optional<double> estimate = sketch.quantile(p);
    // With no stays but NaN or none at all, each p must give no value, and there is no rank to
    // look up.
    if (sorted.empty()) {
      EXPECT_FALSE(estimate.has_value()) << "p " << p;
      continue;
    }
    ASSERT_TRUE(estimate.has_value()) << "p " << p;
    const std::size_t rank = nearestRank(p, sorted.size());
    const double exact = sorted[rank - 1];
    const double e = *estimate;
    SCOPED_TRACE(testing::Message() << std::hexfloat << "p " << p << " rank " << rank << " of "
                                    << sorted.size() << ": exact " << exact << ", estimate " << e);
    // These are the cases with an exact answer. Infinities have to be among them for the
    // arithmetic too: the difference of two equal infinities is NaN, which would fail the
    // comparison with the bound.
    if (exact == 0.0 || std::isinf(exact) || std::abs(exact) < kExactBelow || rank == 1 ||
        rank == sorted.size()) {
      EXPECT_EQ(e, exact);
    } else {
      EXPECT_LE(std::abs(e - exact), std::abs(exact) * kRelativeError);
      // exact is not zero here, so this compares the signs. An estimate of zero has already failed
      // the bound above.
      EXPECT_EQ(e > 0.0, exact > 0.0);
    }
    EXPECT_GE(e, sorted.front());
    EXPECT_LE(e, sorted.back());
    EXPECT_GE(e, previous);
    previous = e;
  }
}

// The percentiles the tools report, both ends, and random ones.
std::vector<double> testedPs(std::mt19937_64& random) {
  std::vector<double> ps = {0.0, 0.5, 0.9, 0.95, 0.99, 1.0};
  std::uniform_real_distribution<double> p(0.0, 1.0);
  for (int i = 0; i < 100; ++i) {
    ps.push_back(p(random));
  }
  return ps;
}

// The exponents are decimal and evenly spread, so each power of ten in the range gets about as
// many values as the next. Exponents 0 to log10(16) give values from 1 to 16.
std::vector<double> logUniform(std::mt19937_64& random, int count, double lowExponent, double highExponent) {
  std::uniform_real_distribution<double> exponent(lowExponent, highExponent);
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    values.push_back(std::pow(10.0, exponent(random)));
  }
  return values;
}

std::vector<double> exponential(std::mt19937_64& random, int count, double mean) {
  // The distribution takes a rate, which is one over the mean.
  std::exponential_distribution<double> stay(1.0 / mean);
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    values.push_back(stay(random));
  }
  return values;
}

// make is a plain function pointer, so the lambdas in the table cannot capture anything; what
// randomness they need comes from the generator passed in.
struct StaysCase {
  const char* label;
  std::vector<double> (*make)(std::mt19937_64&);
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the object's
// bytes. It has to stay in the namespace of the type.
void PrintTo(const StaysCase& c, std::ostream* out) { *out << c.label; }

class StayQuantilesGuaranteeTest : public testing::TestWithParam<StaysCase> {};

TEST_P(StayQuantilesGuaranteeTest, EveryPercentileIsWithinTheStatedError) {
  std::mt19937_64 random(20240601);
  // The values are drawn before the ps from one generator with a fixed seed. Swapping the two
  // steps would change the data of the random cases.
  const std::vector<double> values = GetParam().make(random);
  expectGuarantee(values, testedPs(random));
}

const StaysCase kStaysCases[] = {
    {"uniform",
     [](std::mt19937_64& random) {
       std::uniform_real_distribution<double> stay(0.0, 100.0);
       std::vector<double> values;
       for (int i = 0; i < 5000; ++i) {
         values.push_back(stay(random));
       }
       return values;
     }},
    {"exponential", [](std::mt19937_64& random) { return exponential(random, 5000, 3.0); }},
    {"logUniformAcrossTheRange",
     [](std::mt19937_64& random) { return logUniform(random, 5000, -300.0, 300.0); }},
    {"heavyTies",
     [](std::mt19937_64& random) {
       // Neighbours in one bucket and ties across bucket edges.
       const double kChoices[] = {0.0, 1.0, 1.0, 2.5, 2.5000001, 1024.0, std::nextafter(1024.0, 0.0), 1e6};
       // Both ends of this distribution are included, hence the - 1. The value 1.0 stands twice in
       // the list and so is drawn about twice as often as the others.
       std::uniform_int_distribution<std::size_t> pick(0, std::size(kChoices) - 1);
       std::vector<double> values;
       for (int i = 0; i < 5000; ++i) {
         values.push_back(kChoices[pick(random)]);
       }
       return values;
     }},
    {"mostlyZeroWaits",
     [](std::mt19937_64& random) {
       std::vector<double> values = exponential(random, 1000, 2.0);
       // Adds 3000 zeros to the 1000 waits, so the median, rank 2000, falls among the zeros and
       // the 0.9 percentile among the waits.
       values.resize(4000, 0.0);
       std::shuffle(values.begin(), values.end(), random);
       return values;
     }},
    {"allZero",
     [](std::mt19937_64&) {
       return std::vector<double>{0.0, -0.0, 0.0, 0.0, -0.0};
     }},
    {"oneStay", [](std::mt19937_64&) { return std::vector<double>{3.7}; }},
    {"twoStaysInOneBucket",
     [](std::mt19937_64&) {
       // Both lie in the bucket [5, 5.0625), yet they are the first and the last rank and must
       // come back exactly, not as the midpoint 5.03125.
       return std::vector<double>{5.0, 5.01};
     }},
    {"oneValueRepeated", [](std::mt19937_64&) { return std::vector<double>(300, 42.3); }},
    {"negativeAndPositive",
     [](std::mt19937_64& random) {
       std::normal_distribution<double> stay(0.0, 10.0);
       std::vector<double> values = {0.0, 0.0, -0.0};
       for (int i = 0; i < 3000; ++i) {
         values.push_back(stay(random));
       }
       return values;
     }},
    {"allNegative",
     [](std::mt19937_64& random) {
       std::vector<double> values = exponential(random, 2000, 1.0);
       for (double& v : values) {
         v = -v;
       }
       return values;
     }},
    {"infinities",
     [](std::mt19937_64& random) {
       std::vector<double> values = exponential(random, 1000, 5.0);
       values.insert(values.end(), {kInf, kInf, -kInf, kInf, -5.0, 0.0});
       std::shuffle(values.begin(), values.end(), random);
       return values;
     }},
    {"nanAmongStays",
     [](std::mt19937_64& random) {
       std::vector<double> values = exponential(random, 1000, 5.0);
       // NaN of either sign is counted apart: of these 1004 values, count() must give 1001 and
       // nanCount() 3.
       values.insert(values.end(), {kNaN, -kNaN, kNaN, 0.0});
       std::shuffle(values.begin(), values.end(), random);
       return values;
     }},
    {"onlyNaN",
     [](std::mt19937_64&) {
       return std::vector<double>{kNaN, kNaN};
     }},
    {"subnormals",
     [](std::mt19937_64& random) {
       // Bit patterns of every length below the exponent field, so every
       // subnormal octave is met, both signs, and the edge to the normals.
       std::uniform_int_distribution<int> width(1, 52);
       std::vector<double> values = {kSmallestSubnormal, -kSmallestSubnormal, kSmallestNormal,
                                     std::nextafter(kSmallestNormal, 0.0), 0.0};
       for (int i = 0; i < 3000; ++i) {
         // Keeps the top bits of the draw, as many as the width: width 3 gives 1, 3, 5 or 7 once
         // the lowest bit is set, which also rules out zero. At most 52 bits leave the exponent
         // field zero, so the value is subnormal.
         const std::uint64_t bits = (random() >> (64 - width(random))) | 1;
         values.push_back((i % 3 == 0 ? -1.0 : 1.0) * std::bit_cast<double>(bits));
       }
       return values;
     }},
    {"hugeAndTiny",
     [](std::mt19937_64& random) {
       std::uniform_real_distribution<double> fraction(0.5, 1.0);
       std::vector<double> values = {kLargest, -kLargest, kSmallestNormal};
       for (int i = 0; i < 1000; ++i) {
         values.push_back(kLargest * fraction(random));
         // Dividing by at most 1 keeps the value normal, in the lowest normal octave; multiplying
         // would make it subnormal.
         values.push_back(kSmallestNormal / fraction(random));
         values.push_back(-kLargest * fraction(random));
       }
       return values;
     }},
    {"powersOfTwo",
     [](std::mt19937_64&) {
       // A power of two is where a bucket's midpoint is farthest, relatively.
       std::vector<double> values;
       // The step of 3 lands on both ends of the range, as 1023 + 1074 is 3 times 699.
       for (int e = -1074; e <= 1023; e += 3) {
         values.push_back(std::ldexp(1.0, e));
       }
       return values;
     }},
};

// The labels become part of the test names, so within a table they must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Stays, StayQuantilesGuaranteeTest, testing::ValuesIn(kStaysCases),
                         [](const testing::TestParamInfo<StaysCase>& info) { return info.param.label; });

TEST(StayQuantilesTest, EveryOctaveOfEveryMagnitudeKeepsTheBound) {
  // Each octave from the smallest subnormal to the largest normal, at both
  // of its ends and at random inside, between neighbours an octave off on
  // either side so that no value is an extreme of the data.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> fraction(1.0, 2.0);
  for (int e = -1074; e <= 1023; ++e) {
    const double sign = e % 2 == 0 ? 1.0 : -1.0;
    const double octave = std::ldexp(1.0, e);
    // In the top octave the doubling overflows to infinity, and the next double towards zero is
    // then the largest finite one, which is still the octave's upper end.
    std::vector<double> values = {octave, std::nextafter(2.0 * octave, 0.0)};
    for (int i = 0; i < 24; ++i) {
      values.push_back(octave * fraction(random));
    }
    for (double& v : values) {
      v *= sign;
    }
    const std::size_t inside = values.size();
    // At the two ends of the range the neighbours leave the finite nonzero numbers: half the
    // smallest subnormal rounds to 0, and four times 2^1022 or 2^1023 is infinity. They still lie
    // outside the octave, which is what the ranks below rely on.
    values.push_back(sign * octave / 2);
    values.push_back(sign * octave * 4);
    std::vector<double> ps;
    for (std::size_t rank = 2; rank <= inside + 1; ++rank) {
      // Aims half a rank low, so that rounding in p cannot move the result to another rank: for
      // rank 2 of 28, p * 28 is about 1.5 and its ceiling is 2. Ranks 1 and 28 are the neighbours
      // and are left out.
      ps.push_back((static_cast<double>(rank) - 0.5) / static_cast<double>(values.size()));
    }
    SCOPED_TRACE(testing::Message() << "octave 2^" << e);
    expectGuarantee(values, ps);
    // An ASSERT in expectGuarantee returns from that function alone, so the loop has to look for
    // the failure itself. Stopping at the first bad octave keeps the output short.
    if (testing::Test::HasFailure()) {
      return;
    }
  }
}

struct ValueCase {
  const char* label;
  std::vector<double> values;
  double p;
  double expected;
};

void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.label; }

class StayQuantilesValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(StayQuantilesValueTest, GivesTheStatedValue) {
  const ValueCase& c = GetParam();
  const std::optional<double> estimate = sketchOf(c.values).quantile(c.p);
  ASSERT_TRUE(estimate.has_value());
  // Compared without tolerance, even where the expected value is a bucket's midpoint, so a change
  // to the bucket layout or to the value chosen within a bucket shows here.
  EXPECT_EQ(*estimate, c.expected) << std::hexfloat << *estimate;
}

// The p picks the rank: in nanLeftOutOfTheRank, 0.3 of the three numbers is 0.9, so rank 1 and
// 2.0, whereas counting the NaNs would give rank 2 and 4.0. In boundReachedAtASubnormal the bucket
// holds 128 and 129 times the smallest subnormal, and the upper one is the answer.
const ValueCase kValueCases[] = {
    {"zeroRank", {0.0, 0.0, -0.0, 5.0}, 0.5, 0.0},
    {"zeroBetweenNegativeAndPositive", {3.0, -2.0, 0.0, 7.0, -1.5}, 0.6, 0.0},
    {"smallestAtPZero", {7.0, 1.2345, 9.0}, 0.0, 1.2345},
    {"smallestNegativeAtFirstRank", {-3.3, 0.0, 0.0, 7.0}, 0.25, -3.3},
    {"largestAtPOne", {1.2345, 7.0, 9.87}, 1.0, 9.87},
    {"largestOfOneBucket", {1.0, 1.001, 1.002}, 1.0, 1.002},
    {"largestOfAllNegative", {-8.0, -1.7, -4.0}, 1.0, -1.7},
    {"oneStay", {123.456}, 0.5, 123.456},
    {"oneValueRepeated", {42.3, 42.3, 42.3, 42.3, 42.3}, 0.6, 42.3},
    {"positiveInfinityInside", {1.0, kInf, kInf, kInf}, 0.5, kInf},
    {"negativeInfinityInside", {-kInf, -kInf, -kInf, 2.0}, 0.5, -kInf},
    {"tinySubnormalInside", {0.0, 5 * kSmallestSubnormal, 1.0}, 0.5, 5 * kSmallestSubnormal},
    {"largestExactSubnormalInside", {0.0, 127 * kSmallestSubnormal, 1.0}, 0.5, 127 * kSmallestSubnormal},
    {"nanLeftOutOfTheRank", {kNaN, 2.0, kNaN, 4.0, 9.0}, 0.3, 2.0},
    // A power of two lies a full 1/128 below its bucket's midpoint: the
    // bound is reached, and nothing looser would be true.
    {"boundReachedAtAPowerOfTwo", {1.0, 1024.0, 1024.0, 1e9}, 0.5, 1024.0 * (1.0 + kRelativeError)},
    {"boundReachedBelowZero", {-1e9, -1024.0, -1024.0, -1.0}, 0.5, -1024.0 * (1.0 + kRelativeError)},
    {"boundReachedAtASubnormal", {0.0, 128 * kSmallestSubnormal, 1.0}, 0.5, 129 * kSmallestSubnormal},
};

INSTANTIATE_TEST_SUITE_P(Values, StayQuantilesValueTest, testing::ValuesIn(kValueCases),
                         [](const testing::TestParamInfo<ValueCase>& info) { return info.param.label; });

struct PCase {
  const char* label;
  double p;
  // Empty where the sketch must give no value although it holds stays, as for a p that is NaN.
  std::optional<double> expected;
};

void PrintTo(const PCase& c, std::ostream* out) { *out << c.label; }

class StayQuantilesPTest : public testing::TestWithParam<PCase> {};

TEST_P(StayQuantilesPTest, PBeyondTheRangeIsItsNearerEnd) {
  // In order the stays are 0, 1.5, 3 and 8.25, so a p below 0 must give 0 and one above 1 must
  // give 8.25.
  const StayQuantiles sketch = sketchOf({3.0, 1.5, 8.25, 0.0});
  EXPECT_EQ(sketch.quantile(GetParam().p), GetParam().expected);
}

const PCase kPCases[] = {
    {"belowZero", -0.5, 0.0},     {"minusInfinity", -kInf, 0.0}, {"aboveOne", 1.5, 8.25},
    {"plusInfinity", kInf, 8.25}, {"nan", kNaN, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Ps, StayQuantilesPTest, testing::ValuesIn(kPCases),
                         [](const testing::TestParamInfo<PCase>& info) { return info.param.label; });

TEST(StayQuantilesTest, NothingCountedGivesNoValue) {
  const StayQuantiles empty;
  EXPECT_EQ(empty.count(), 0u);
  EXPECT_EQ(empty.quantile(0.5), std::nullopt);
  EXPECT_EQ(empty.bucketSpan(), 0u);
}

struct MergeCase {
  const char* label;
  std::vector<double> first;
  std::vector<double> second;
};

void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.label; }

class StayQuantilesMergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(StayQuantilesMergeTest, MergingEqualsCountingTheConcatenation) {
  const MergeCase& c = GetParam();
  std::vector<double> both = c.first;
  both.insert(both.end(), c.second.begin(), c.second.end());
  const StayQuantiles whole = sketchOf(both);
  // Merges both ways round, because the receiving sketch may be the narrower one:
  // secondInsideFirst turned round brings 0.001 and 1000 into a sketch that holds just 1 and 1.5.
  for (const bool firstTakesSecond : {true, false}) {
    StayQuantiles merged = sketchOf(firstTakesSecond ? c.first : c.second);
    merged.merge(sketchOf(firstTakesSecond ? c.second : c.first));
    EXPECT_EQ(merged, whole);
    EXPECT_EQ(merged.count(), whole.count());
    EXPECT_EQ(merged.nanCount(), whole.nanCount());
    for (const double p : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 0.99, 1.0}) {
      EXPECT_EQ(merged.quantile(p), whole.quantile(p)) << "p " << p;
    }
  }
}

// Between them the cases meet ranges that overlap, lie apart or contain one another, an empty
// side, and the values with no ordinary bucket position: zeros, NaN and infinities. 0x1p-1050 is
// subnormal, as the normals start at 2^-1022.
const MergeCase kMergeCases[] = {
    {"overlapping", {1.0, 2.0, 3.0, 2.5}, {2.0, 2.2, 40.0}},
    {"farApart", {1e-300, 2e-300}, {1e300, -1e300}},
    {"secondInsideFirst", {0.001, 1000.0}, {1.0, 1.5}},
    {"emptyWithStays", {}, {4.0, 0.0, kNaN}},
    {"zerosNansAndInfinities", {0.0, kNaN, kInf}, {-0.0, -kInf, kNaN, 3.0}},
    {"subnormalsAndNormals", {kSmallestSubnormal, 3 * kSmallestSubnormal}, {-kSmallestNormal, 0x1p-1050}},
    {"bothEmpty", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Pairs, StayQuantilesMergeTest, testing::ValuesIn(kMergeCases),
                         [](const testing::TestParamInfo<MergeCase>& info) { return info.param.label; });

TEST(StayQuantilesTest, OrderOfTheStaysChangesNothing) {
  std::mt19937_64 random(11);
  std::vector<double> values = logUniform(random, 3000, -20.0, 20.0);
  values.insert(values.end(), {0.0, -3.0, kNaN, -1e-10, kInf});
  // Built from the order of generation, before the sorting below rearranges values.
  const StayQuantiles first = sketchOf(values);
  std::vector<std::vector<double>> orders;
  std::sort(values.begin(), values.end(),
            [](double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
  orders.push_back(values);
  std::reverse(values.begin(), values.end());
  orders.push_back(values);
  std::shuffle(values.begin(), values.end(), random);
  orders.push_back(values);
  for (const std::vector<double>& order : orders) {
    const StayQuantiles other = sketchOf(order);
    EXPECT_EQ(other, first);
    for (const double p : {0.0, 0.3, 0.5, 0.9, 0.95, 0.99, 1.0}) {
      EXPECT_EQ(other.quantile(p), first.quantile(p)) << "p " << p;
    }
  }
}

struct DifferenceCase {
  const char* label;
  std::vector<double> first;
  std::vector<double> second;
};

void PrintTo(const DifferenceCase& c, std::ostream* out) { *out << c.label; }

class StayQuantilesDifferenceTest : public testing::TestWithParam<DifferenceCase> {};

TEST_P(StayQuantilesDifferenceTest, DifferentStaysAreNotEqual) {
  EXPECT_FALSE(sketchOf(GetParam().first) == sketchOf(GetParam().second));
}

// Each pair differs in one respect that equality has to notice. In anotherSmallestInTheBucket the
// bucket counts agree, since 1.0, 1.0005 and 1.001 share [1, 1.015625), and just the exact
// smallest stay differs.
const DifferenceCase kDifferenceCases[] = {
    {"anotherBucket", {1.0, 2.0}, {1.0, 3.0}},
    {"oneMoreInABucket", {1.0, 2.0}, {1.0, 2.0, 2.0}},
    {"anotherSmallestInTheBucket", {1.0, 1.001, 5.0}, {1.0005, 1.001, 5.0}},
    {"oneMoreZero", {0.0, 1.0}, {0.0, 0.0, 1.0}},
    {"oneMoreNaN", {kNaN, 1.0}, {kNaN, kNaN, 1.0}},
    {"theMirroredBucket", {-1.0}, {1.0}},
    {"emptyAndZero", {}, {0.0}},
};

INSTANTIATE_TEST_SUITE_P(Pairs, StayQuantilesDifferenceTest, testing::ValuesIn(kDifferenceCases),
                         [](const testing::TestParamInfo<DifferenceCase>& info) { return info.param.label; });

TEST(StayQuantilesTest, StaysOfAFewOctavesTakeAFewKilobytes) {
  std::mt19937_64 random(3);
  // Four octaves, [1, 16): 256 buckets.
  const StayQuantiles sketch = sketchOf(logUniform(random, 100000, 0.0, std::log10(16.0)));
  // 256 buckets of 8 bytes are 2048 bytes, well under the limit. The size follows from the octaves
  // spanned and not from the 100000 stays.
  EXPECT_LE(sketch.bucketSpan() * sizeof(std::uint64_t), 8u * 1024u);
}

TEST(StayQuantilesTest, TheMostExtremeStaysFitTheStatedBound) {
  // The extremes in the order that widens most often: inward from both
  // ends, then outward.
  std::vector<double> values;
  for (int e = 1023; e >= -1074; --e) {
    values.push_back(std::ldexp(1.0, e));
    values.push_back(-std::ldexp(1.0, e));
  }
  // 2^1023 lies in the first bucket of the top octave and the largest double in its last, so the
  // full span is not reached without these two.
  values.push_back(kLargest);
  values.push_back(-kLargest);
  values.push_back(kInf);
  values.push_back(-kInf);
  StayQuantiles sketch = sketchOf(values);
  EXPECT_EQ(sketch.bucketSpan(), StayQuantiles::kMaxBuckets);
  // From here the infinities come first and the finite values grow outward from the smallest.
  // sketch was filled before the reversal and keeps its contents.
  std::reverse(values.begin(), values.end());
  EXPECT_LE(sketchOf(values).bucketSpan(), StayQuantiles::kMaxBuckets);
  EXPECT_EQ(sketch.quantile(0.0), -kInf);
  EXPECT_EQ(sketch.quantile(1.0), kInf);
}

}  // namespace
}  // namespace tracestat
