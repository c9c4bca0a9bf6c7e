#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/element_stats.h"
#include "core/run_state.h"

namespace tracestat {

// One figure of the report: the record it belongs to, its stable name, the
// report's label and its value. Counts are exact integers; every other
// figure is a double, written with three decimals.
struct Figure {
  std::string_view record;  // "queue_uni", "queue_pak", "resource_uni", "resource_pak"; empty for sim_time
  std::string_view name;    // "entries", "mean_wait", ...
  std::string_view label;   // as the report writes it, trailing blank included
  bool isCount = false;
  std::int64_t count = 0;  // when isCount
  double value = 0.0;      // when not

  // "sim_time", "queue_uni.mean_wait", ...
  std::string key() const;
  // The figure as a double, counts included.
  double number() const { return isCount ? static_cast<double>(count) : value; }
};

inline constexpr std::size_t kQueueFigures = 8;
inline constexpr std::size_t kResourceFigures = 6;
inline constexpr std::size_t kReportFigures = 1 + 2 * kQueueFigures + 2 * kResourceFigures;

// A record's block heading: "STATISTIKE REDA CEKANJA - UNIVERZALNI", ...
std::string blockHeading(int record);

// Every figure of the report, in the report's order: the simulation time,
// then each block's. The one place their formulas live. For a run of
// either kind of list (RunStateOf).
using ReportFigures = std::array<Figure, kReportFigures>;
template <class List>
ReportFigures reportFigures(const RunStateOf<List>& state);
extern template ReportFigures reportFigures(const RunState& state);
extern template ReportFigures reportFigures(const RunStateOf<WideEntityList>& state);

// A figure's value as the report writes it, without the label: a count in
// plain decimal, a double with three decimals ("nan" whatever its sign).
std::string formatFigure(const Figure& figure);

// Sets out to three fixed decimals, then writes the simulation time and the
// four blocks, flushing after every line. Never looks at the stream's state.
void printReport(std::ostream& out, const RunState& state);

}  // namespace tracestat
