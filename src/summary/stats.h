#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "summary/request.h"

namespace tracestat {

// The p-quantile of Student's t distribution with df degrees of freedom
// (df > 0, not necessarily whole; 0 < p < 1). Never throws: an infinite
// quantile (p 0 or 1) is an infinity, one that cannot be computed nan.
double tQuantile(double p, double df);

// Whether intervals at this confidence level have a finite quantile: not so
// for a level so close to 1 that (1 + confidence) / 2 rounds to 1.
bool intervalsAt(double confidence);

// One figure over one group of runs. Only the runs where it is a finite
// number count; every value that cannot be computed is left out.
struct FigureSummary {
  std::size_t n = 0;          // runs where the figure is a finite number
  std::size_t undefined = 0;  // runs where it is inf or nan
  std::optional<double> mean, sd, halfWidth, low, high, min, max;
  // Replications needed for the relative half-width wanted; only when one
  // was asked for.
  std::optional<double> needed;
};

// Mean, sample standard deviation and the Student t interval for the mean
// at the given confidence (0 < confidence < 1); with a precision, the
// replications needed for a half-width H (R |mean| for a relative R, or H
// itself), max(n, ceil(n (h / H)^2)). The interval
// needs two finite values, the mean one. The figures are the same bytes
// whatever the values' order, and every one that is a finite double is
// given, however large or small the values.
FigureSummary summarize(std::span<const double> values, double confidence,
                        std::optional<Precision> precision = std::nullopt);

// The difference b - a of two groups' means and its Welch interval.
struct Difference {
  std::size_t nA = 0, nB = 0;
  std::optional<double> meanA, meanB, diff, halfWidth, low, high;
  std::optional<double> df;     // Welch–Satterthwaite degrees of freedom
  std::optional<bool> differs;  // the interval excludes 0
  // Runs needed in each group for the half-width wanted; only when one was
  // asked for.
  std::optional<double> needed;
};

// The difference needs a finite value in each group, its interval two.
// When neither group varies, the difference is exact: its half-width is 0
// and df has no value. With a precision, the runs needed in each group, n
// alike in both, for a half-width H (R |diff| or H itself):
// max(nA, nB, ceil(t^2 (varA + varB) / H^2)), t the quantile at the
// present degrees of freedom.
Difference compare(std::span<const double> a, std::span<const double> b, double confidence,
                   std::optional<Precision> precision = std::nullopt);

// The difference of two groups paired run by run, a[i] with b[i] (a and b
// of one length): the mean of b[i] - a[i] over the pairs where a[i], b[i]
// and their difference are finite numbers, nA and nB both their number and
// the means each group's over them, and the paired t interval with
// pairs - 1 degrees of freedom. The interval needs two pairs; where every
// pair differs by the same amount its half-width is 0. The pairs needed
// for a precision are those summarize gives for the differences.
Difference comparePaired(std::span<const double> a, std::span<const double> b, double confidence,
                         std::optional<Precision> precision = std::nullopt);

// The lag-1 autocorrelation of values in their order, over the finite ones:
// sum (x[i] - mean)(x[i+1] - mean) / sum (x[i] - mean)^2; none for fewer
// than three or values that do not vary.
std::optional<double> lag1Autocorrelation(std::span<const double> values);

// The lag-1 autocorrelation of each of the first figures figures (the
// report's, then the further ones) over the runs in their order.
std::vector<std::optional<double>> lag1Runs(std::span<const SummaryRun> runs, std::size_t figures);

// Every figure of the report over the runs, in the report's order, and
// the further ones after them up to figures in all (RunFigures::number).
std::vector<FigureSummary> summarizeRuns(std::span<const SummaryRun> runs, double confidence,
                                         std::optional<Precision> precision = std::nullopt,
                                         std::size_t figures = kReportFigures);

// Every figure, up to figures, compared between two groups of runs.
std::vector<Difference> compareRuns(std::span<const SummaryRun> a, std::span<const SummaryRun> b,
                                    double confidence, std::optional<Precision> precision = std::nullopt,
                                    std::size_t figures = kReportFigures);

// Every figure, up to figures, compared between two groups of runs paired
// in their order, which have as many runs.
std::vector<Difference> comparePairedRuns(std::span<const SummaryRun> a, std::span<const SummaryRun> b,
                                          double confidence,
                                          std::optional<Precision> precision = std::nullopt,
                                          std::size_t figures = kReportFigures);

}  // namespace tracestat
