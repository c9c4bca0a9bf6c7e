// A run's figures kept as values, and given back with their names.

#include "summary/request.h"

#include <bit>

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
  return namedFigures()[i].isCount ? static_cast<double>(static_cast<std::int64_t>(values_[i]))
                                   : std::bit_cast<double>(values_[i]);
}

}  // namespace tracestat
