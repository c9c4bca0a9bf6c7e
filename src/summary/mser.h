#pragma once

// MSER-5, the marginal standard error rule on batches of five (White 1997,
// "An effective truncation heuristic for bias reduction in simulation
// output"; White, Cobb and Spratt 2000, "A comparison of five steady-state
// truncation heuristics for simulation"): the observations are averaged in
// batches of five, and the warm-up is the first d of those batches for the d
// that minimises the marginal standard error of the mean of the rest,
//
//   MSER(d) = sum over j > d of (Z_j - mean of Z_{d+1..m})^2 / (m - d)^2,
//
// which weighs the bias that deleting removes against the precision that it
// costs.

#include <cstddef>
#include <span>

namespace tracestat {

// Observations to a batch of MSER-5.
inline constexpr std::size_t kMserBatch = 5;

// Where MSER-5 ends a series' warm-up.
struct MserCut {
  std::size_t observations = 0;  // to delete, a whole number of batches
  // Whether the least MSER(d) lies before the first half's end. The rule
  // looks no further than half the series, for near its end MSER(d) is taken
  // over a few batches and is small by chance (a stretch in which a queue
  // stays empty makes it 0); a least statistic still falling at half the
  // series is no steady part found, and the series is cut there.
  bool steady = false;
};

// MSER-5 of series: the smallest d of the least MSER(d) for d up to half
// the batches. Observations after the last whole batch take no part.
MserCut mser5(std::span<const double> series);

}  // namespace tracestat
