// A run's figures kept as values, and given back with their names.

#include "summary/request.h"

#include <bit>
#include <limits>

namespace tracestat {
namespace {

// The figures' names, labels and kinds, the same for every run.
const ReportFigures& namedFigures() {
  static const ReportFigures figures = reportFigures(RunState{});
  return figures;
}

}  // namespace

RunFigures::RunFigures(const ReportFigures& figures) {
  for (std::size_t i = 0; i < kReportFigures; ++i) {
    values_[i] = figures[i].isCount ? static_cast<std::uint64_t>(figures[i].count)
                                    : std::bit_cast<std::uint64_t>(figures[i].value);
  }
}

Figure RunFigures::figure(std::size_t i) const {
  Figure figure = namedFigures()[i];
  if (figure.isCount) {
    figure.count = static_cast<std::int64_t>(values_[i]);
  } else {
    figure.value = std::bit_cast<double>(values_[i]);
  }
  return figure;
}

double RunFigures::number(std::size_t i) const {
  if (i >= kReportFigures) {
    const std::size_t extra = i - kReportFigures;
    return extra < extra_.size() ? extra_[extra] : std::numeric_limits<double>::quiet_NaN();
  }
  return namedFigures()[i].isCount ? static_cast<double>(static_cast<std::int64_t>(values_[i]))
                                   : std::bit_cast<double>(values_[i]);
}

Figure figureOf(const SummaryRequest& request, const RunFigures& figures, std::size_t i) {
  if (i < kReportFigures) {
    return figures.figure(i);
  }
  const ExtraFigure& extra = request.extra[i - kReportFigures];
  Figure figure{extra.record, extra.name, extra.label, false, 0, figures.number(i)};
  // A count the run has; nan, a run from a report's, stays a number.
  if (extra.isCount && figure.value == figure.value) {
    figure.isCount = true;
    figure.count = static_cast<std::int64_t>(figure.value);
  }
  return figure;
}

std::vector<Figure> figureNames(const SummaryRequest& request) {
  std::vector<Figure> figures;
  const RunFigures none;
  for (std::size_t i = 0; i < request.figureCount(); ++i) {
    figures.push_back(figureOf(request, none, i));
  }
  return figures;
}

}  // namespace tracestat
