#pragma once

// The summary's table, the same for every format: one row of cells a figure
// of the report, over one group of runs or comparing two.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/report.h"
#include "summary/request.h"

namespace tracestat {

// One field of a figure's row: a count, a number, a yes or no, or nothing
// where the value cannot be computed.
struct Cell {
  enum class Kind : std::uint8_t { undefined, count, number, flag };
  Kind kind = Kind::undefined;
  double value = 0.0;
};

// The fields of every figure's row after its key and label, with their
// names, for one summary.
struct FigureTable {
  std::vector<std::string_view> fields;
  std::vector<std::vector<Cell>> rows;  // one per figure, in the report's order
  std::string legend;                   // what an undefined cell means, for the text
};

// The table of one group, or with request.compare the difference of two.
FigureTable figureTable(const SummaryRequest& request);

// The report's label without the ": " that separates it from the value.
std::string_view labelOf(const Figure& figure);

// A cell as a person reads it: "-" undefined, a count whole, a number with
// three decimals as in the report, "yes" or "no".
std::string cellText(const Cell& cell);

// A cell as data: a count whole, a number in its shortest form that reads
// back the same, and the given words for undefined, yes and no.
std::string cellData(const Cell& cell, std::string_view undefined, std::string_view yes, std::string_view no);

// A run's figure as data: a count as an integer, a double in its shortest
// form.
std::string figureData(const Figure& figure);

}  // namespace tracestat
