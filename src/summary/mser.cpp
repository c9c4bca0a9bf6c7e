// MSER-5 over a series of observations.

#include "summary/mser.h"

#include <vector>

namespace tracestat {

MserCut mser5(std::span<const double> series) {
  const std::size_t m = series.size() / kMserBatch;
  if (m < 2) {
    return {};
  }
  std::vector<double> z(m);
  for (std::size_t j = 0; j < m; ++j) {
    double sum = 0.0;
    for (std::size_t i = 0; i < kMserBatch; ++i) {
      sum += series[j * kMserBatch + i];
    }
    z[j] = sum / static_cast<double>(kMserBatch);
  }
  // Welford's sums from the end, so that each tail's squares come in one
  // pass, and a tail of equal batches has exactly none: a record that stays
  // the same from some batch on is steady from there.
  std::vector<double> statistic(m);
  double mean = 0.0;
  double squares = 0.0;
  for (std::size_t j = m; j-- > 0;) {
    const auto count = static_cast<double>(m - j);
    const double delta = z[j] - mean;
    mean += delta / count;
    squares += delta * (z[j] - mean);
    statistic[j] = squares / (count * count);
  }
  const std::size_t half = m / 2;
  std::size_t best = 0;
  for (std::size_t d = 1; d <= half; ++d) {
    if (statistic[d] < statistic[best]) {
      best = d;
    }
  }
  // A tail without variation is steady wherever it starts.
  return {best * kMserBatch, best < half || statistic[best] == 0.0};
}

}  // namespace tracestat
