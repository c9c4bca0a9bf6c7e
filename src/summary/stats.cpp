#include "summary/stats.h"

#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <vector>

namespace tracestat {
namespace {

std::optional<double> finiteOrNothing(double x) {
  return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}

// The finite values and their moments. The mean and the sum of squares are
// the corrected two-pass sums, which stay accurate where the values lie
// close together, and come out the same whatever order the runs finished in
// because the values keep the order of the files.
struct Moments {
  std::size_t n = 0;
  std::size_t undefined = 0;
  double mean = 0.0;
  double variance = 0.0;  // sample variance, for n >= 2
  double min = 0.0;
  double max = 0.0;
};

Moments moments(std::span<const double> values) {
  Moments m;
  std::vector<double> finite;
  for (const double x : values) {
    if (std::isfinite(x)) {
      finite.push_back(x);
    }
  }
  m.n = finite.size();
  m.undefined = values.size() - m.n;
  if (m.n == 0) {
    return m;
  }
  const auto count = static_cast<double>(m.n);
  double sum = 0.0;
  for (const double x : finite) {
    sum += x;
  }
  const double first = sum / count;
  double deviations = 0.0;
  double squares = 0.0;
  for (const double x : finite) {
    deviations += x - first;
    squares += (x - first) * (x - first);
  }
  m.mean = first + deviations / count;
  if (m.n >= 2) {
    m.variance = std::max(0.0, squares - deviations * deviations / count) / (count - 1.0);
  }
  const auto [low, high] = std::ranges::minmax(finite);
  m.min = low;
  m.max = high;
  return m;
}

std::vector<double> figureValues(std::span<const SummaryRun> runs, std::size_t figure) {
  std::vector<double> values;
  values.reserve(runs.size());
  for (const SummaryRun& run : runs) {
    values.push_back(run.figures.number(figure));
  }
  return values;
}

double twoSidedQuantile(double confidence, double df) { return tQuantile((1.0 + confidence) / 2.0, df); }

}  // namespace

double tQuantile(double p, double df) {
  return boost::math::quantile(boost::math::students_t_distribution<double>(df), p);
}

FigureSummary summarize(std::span<const double> values, double confidence, std::optional<double> precision) {
  const Moments m = moments(values);
  FigureSummary s;
  s.n = m.n;
  s.undefined = m.undefined;
  if (m.n == 0) {
    return s;
  }
  s.min = m.min;
  s.max = m.max;
  s.mean = finiteOrNothing(m.mean);
  if (m.n < 2 || !s.mean) {
    return s;
  }
  const auto count = static_cast<double>(m.n);
  s.sd = finiteOrNothing(std::sqrt(m.variance));
  if (!s.sd) {
    return s;
  }
  const double h = twoSidedQuantile(confidence, count - 1.0) * *s.sd / std::sqrt(count);
  s.halfWidth = finiteOrNothing(h);
  if (!s.halfWidth) {
    return s;
  }
  s.low = finiteOrNothing(m.mean - h);
  s.high = finiteOrNothing(m.mean + h);
  if (precision && m.mean != 0.0) {
    const double ratio = h / (*precision * std::fabs(m.mean));
    const double needed = std::ceil(count * ratio * ratio);
    s.needed = finiteOrNothing(std::max(count, needed));
  }
  return s;
}

Difference compare(std::span<const double> a, std::span<const double> b, double confidence) {
  const Moments ma = moments(a);
  const Moments mb = moments(b);
  Difference d;
  d.nA = ma.n;
  d.nB = mb.n;
  if (ma.n > 0) {
    d.meanA = finiteOrNothing(ma.mean);
  }
  if (mb.n > 0) {
    d.meanB = finiteOrNothing(mb.mean);
  }
  if (!d.meanA || !d.meanB) {
    return d;
  }
  d.diff = finiteOrNothing(mb.mean - ma.mean);
  if (ma.n < 2 || mb.n < 2) {
    return d;
  }
  const double va = ma.variance / static_cast<double>(ma.n);
  const double vb = mb.variance / static_cast<double>(mb.n);
  const double se = std::sqrt(va + vb);
  if (!d.diff || !std::isfinite(se)) {
    return d;
  }
  double h = 0.0;
  if (se > 0.0) {
    const double df = (va + vb) * (va + vb) /
                      (va * va / static_cast<double>(ma.n - 1) + vb * vb / static_cast<double>(mb.n - 1));
    d.df = finiteOrNothing(df);
    if (!d.df) {
      return d;
    }
    h = twoSidedQuantile(confidence, df) * se;
  }
  d.halfWidth = finiteOrNothing(h);
  if (!d.halfWidth) {
    return d;
  }
  d.low = finiteOrNothing(*d.diff - h);
  d.high = finiteOrNothing(*d.diff + h);
  if (d.low && d.high) {
    d.differs = *d.low > 0.0 || *d.high < 0.0;
  }
  return d;
}

std::vector<FigureSummary> summarizeRuns(std::span<const SummaryRun> runs, double confidence,
                                         std::optional<double> precision) {
  std::vector<FigureSummary> summaries;
  for (std::size_t figure = 0; figure < kReportFigures; ++figure) {
    summaries.push_back(summarize(figureValues(runs, figure), confidence, precision));
  }
  return summaries;
}

std::vector<Difference> compareRuns(std::span<const SummaryRun> a, std::span<const SummaryRun> b,
                                    double confidence) {
  std::vector<Difference> differences;
  for (std::size_t figure = 0; figure < kReportFigures; ++figure) {
    differences.push_back(compare(figureValues(a, figure), figureValues(b, figure), confidence));
  }
  return differences;
}

}  // namespace tracestat
