#include "summary/stats.h"

#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>
#include <vector>

namespace tracestat {
namespace {

namespace policies = boost::math::policies;

// Every error Boost.Math can find gives a value instead of an exception: an
// overflow infinity, a domain or an evaluation error not-a-number, which
// the summary shows as undefined.
using QuantilePolicy = policies::policy<
    policies::domain_error<policies::ignore_error>, policies::pole_error<policies::ignore_error>,
    policies::overflow_error<policies::ignore_error>, policies::underflow_error<policies::ignore_error>,
    policies::denorm_error<policies::ignore_error>, policies::evaluation_error<policies::ignore_error>,
    policies::rounding_error<policies::ignore_error>,
    policies::indeterminate_result_error<policies::ignore_error>>;

std::optional<double> finiteOrNothing(double x) {
  return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}

// An order of doubles with -0 before +0, so that sorted values are one
// sequence, bit for bit, whatever order they came in.
bool before(double a, double b) { return a < b || (a == b && std::signbit(a) && !std::signbit(b)); }

// The moments of one figure's finite values, sorted so that they come out
// the same bytes whatever order the files were named in, and computed on the
// values scaled by 2^-exponent into [-1, 1], where no square overflows or
// underflows however large or small the values are. A power of two scales
// exactly, so in the usual range the figures are those of the values
// themselves. The mean and the sum of squares are the corrected two-pass
// sums, which stay accurate where the values lie close together.
struct Moments {
  std::size_t n = 0;
  std::size_t undefined = 0;
  int exponent = 0;
  double mean = 0.0;      // of the scaled values
  double variance = 0.0;  // sample variance of the scaled values, for n >= 2
  double min = 0.0;       // unscaled
  double max = 0.0;       // unscaled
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
  std::ranges::sort(finite, before);
  m.min = finite.front();
  m.max = finite.back();
  const double largest = std::max(std::fabs(m.min), std::fabs(m.max));
  if (largest != 0.0) {
    std::frexp(largest, &m.exponent);
  }
  for (double& x : finite) {
    x = std::ldexp(x, -m.exponent);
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

// The variance of a group's mean, variance / n, as a scaled value and the
// power of two it is scaled by.
struct ScaledVariance {
  double value;
  int exponent;
};

ScaledVariance meanVariance(const Moments& m) {
  return {m.variance / static_cast<double>(m.n), 2 * m.exponent};
}

// The even exponent that takes the larger of two nonzero variances into
// [1/4, 1): the sum of the two scaled by it, and its square, neither
// overflow nor underflow, and its square root scales back exactly.
int commonExponent(const ScaledVariance& a, const ScaledVariance& b) {
  int exponent = std::numeric_limits<int>::min();
  for (const ScaledVariance& v : {a, b}) {
    if (v.value != 0.0) {
      int own = 0;
      std::frexp(v.value, &own);
      exponent = std::max(exponent, own + v.exponent);
    }
  }
  return exponent % 2 == 0 ? exponent : exponent + 1;
}

}  // namespace

double tQuantile(double p, double df) {
  return boost::math::quantile(boost::math::students_t_distribution<double, QuantilePolicy>(df), p);
}

bool intervalsAt(double confidence) { return std::isfinite(twoSidedQuantile(confidence, 1.0)); }

FigureSummary summarize(std::span<const double> values, double confidence,
                        std::optional<Precision> precision) {
  const Moments m = moments(values);
  FigureSummary s;
  s.n = m.n;
  s.undefined = m.undefined;
  if (m.n == 0) {
    return s;
  }
  const auto unscaled = [&](double x) { return finiteOrNothing(std::ldexp(x, m.exponent)); };
  s.min = m.min;
  s.max = m.max;
  s.mean = unscaled(m.mean);
  if (m.n < 2 || !s.mean) {
    return s;
  }
  const auto count = static_cast<double>(m.n);
  const double sd = std::sqrt(m.variance);
  s.sd = unscaled(sd);
  if (!s.sd) {
    return s;
  }
  const double h = twoSidedQuantile(confidence, count - 1.0) * sd / std::sqrt(count);
  s.halfWidth = unscaled(h);
  if (!s.halfWidth) {
    return s;
  }
  s.low = unscaled(m.mean - h);
  s.high = unscaled(m.mean + h);
  if (precision) {
    // Both h and the mean are scaled by 2^-exponent; an absolute width is
    // scaled alike.
    const double wanted = precision->absolute ? std::ldexp(precision->width, -m.exponent)
                                              : precision->width * std::fabs(m.mean);
    if (wanted != 0.0) {
      const double ratio = h / wanted;
      s.needed = finiteOrNothing(std::max(count, std::ceil(count * ratio * ratio)));
    }
  }
  return s;
}

Difference compare(std::span<const double> a, std::span<const double> b, double confidence,
                   std::optional<Precision> precision) {
  const Moments ma = moments(a);
  const Moments mb = moments(b);
  Difference d;
  d.nA = ma.n;
  d.nB = mb.n;
  if (ma.n > 0) {
    d.meanA = finiteOrNothing(std::ldexp(ma.mean, ma.exponent));
  }
  if (mb.n > 0) {
    d.meanB = finiteOrNothing(std::ldexp(mb.mean, mb.exponent));
  }
  if (!d.meanA || !d.meanB) {
    return d;
  }
  const int exponent = std::max(ma.exponent, mb.exponent);
  d.diff = finiteOrNothing(std::ldexp(
      std::ldexp(mb.mean, mb.exponent - exponent) - std::ldexp(ma.mean, ma.exponent - exponent), exponent));
  if (ma.n < 2 || mb.n < 2 || !d.diff) {
    return d;
  }
  const ScaledVariance va = meanVariance(ma);
  const ScaledVariance vb = meanVariance(mb);
  const double most = static_cast<double>(std::max(ma.n, mb.n));
  double h = 0.0;
  if (va.value == 0.0 && vb.value == 0.0 && precision) {
    d.needed = most;
  }
  if (va.value != 0.0 || vb.value != 0.0) {
    const int common = commonExponent(va, vb);
    const double sa = std::ldexp(va.value, va.exponent - common);
    const double sb = std::ldexp(vb.value, vb.exponent - common);
    const double df = (sa + sb) * (sa + sb) /
                      (sa * sa / static_cast<double>(ma.n - 1) + sb * sb / static_cast<double>(mb.n - 1));
    d.df = finiteOrNothing(df);
    if (!d.df) {
      return d;
    }
    const double t = twoSidedQuantile(confidence, df);
    h = std::ldexp(t * std::sqrt(sa + sb), common / 2);
    const double wanted = !precision            ? 0.0
                          : precision->absolute ? precision->width
                                                : precision->width * std::fabs(*d.diff);
    if (wanted != 0.0) {
      // With n runs in each group the half-width is t sqrt((varA + varB) / n).
      const double ratio =
          t *
          std::ldexp(std::sqrt(sa * static_cast<double>(ma.n) + sb * static_cast<double>(mb.n)), common / 2) /
          wanted;
      d.needed = finiteOrNothing(std::max(most, std::ceil(ratio * ratio)));
    }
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

Difference comparePaired(std::span<const double> a, std::span<const double> b, double confidence,
                         std::optional<Precision> precision) {
  std::vector<double> usedA;
  std::vector<double> usedB;
  std::vector<double> differences;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const double difference = b[i] - a[i];
    if (std::isfinite(a[i]) && std::isfinite(b[i]) && std::isfinite(difference)) {
      usedA.push_back(a[i]);
      usedB.push_back(b[i]);
      differences.push_back(difference);
    }
  }
  const FigureSummary s = summarize(differences, confidence, precision);
  Difference d;
  d.nA = d.nB = s.n;
  if (s.n == 0) {
    return d;
  }
  d.meanA = summarize(usedA, confidence).mean;
  d.meanB = summarize(usedB, confidence).mean;
  d.diff = s.mean;
  d.halfWidth = s.halfWidth;
  d.low = s.low;
  d.high = s.high;
  d.needed = s.needed;
  if (s.halfWidth) {
    d.df = static_cast<double>(s.n - 1);
  }
  if (d.low && d.high) {
    d.differs = *d.low > 0.0 || *d.high < 0.0;
  }
  return d;
}

std::optional<double> lag1Autocorrelation(std::span<const double> values) {
  std::vector<double> finite;
  for (const double x : values) {
    if (std::isfinite(x)) {
      finite.push_back(x);
    }
  }
  if (finite.size() < 3) {
    return std::nullopt;
  }
  const std::optional<double> mean = summarize(finite, 0.5).mean;
  if (!mean) {
    return std::nullopt;
  }
  double lagged = 0.0;
  double squares = 0.0;
  for (std::size_t i = 0; i < finite.size(); ++i) {
    const double d = finite[i] - *mean;
    squares += d * d;
    if (i + 1 < finite.size()) {
      lagged += d * (finite[i + 1] - *mean);
    }
  }
  return squares > 0.0 ? finiteOrNothing(lagged / squares) : std::nullopt;
}

std::vector<std::optional<double>> lag1Runs(std::span<const SummaryRun> runs, std::size_t figures) {
  std::vector<std::optional<double>> lags;
  for (std::size_t figure = 0; figure < figures; ++figure) {
    lags.push_back(lag1Autocorrelation(figureValues(runs, figure)));
  }
  return lags;
}

std::vector<FigureSummary> summarizeRuns(std::span<const SummaryRun> runs, double confidence,
                                         std::optional<Precision> precision, std::size_t figures) {
  std::vector<FigureSummary> summaries;
  for (std::size_t figure = 0; figure < figures; ++figure) {
    summaries.push_back(summarize(figureValues(runs, figure), confidence, precision));
  }
  return summaries;
}

std::vector<Difference> compareRuns(std::span<const SummaryRun> a, std::span<const SummaryRun> b,
                                    double confidence, std::optional<Precision> precision,
                                    std::size_t figures) {
  std::vector<Difference> differences;
  for (std::size_t figure = 0; figure < figures; ++figure) {
    differences.push_back(compare(figureValues(a, figure), figureValues(b, figure), confidence, precision));
  }
  return differences;
}

std::vector<Difference> comparePairedRuns(std::span<const SummaryRun> a, std::span<const SummaryRun> b,
                                          double confidence, std::optional<Precision> precision,
                                          std::size_t figures) {
  std::vector<Difference> differences;
  for (std::size_t figure = 0; figure < figures; ++figure) {
    differences.push_back(
        comparePaired(figureValues(a, figure), figureValues(b, figure), confidence, precision));
  }
  return differences;
}

}  // namespace tracestat
