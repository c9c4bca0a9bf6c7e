// The summary's table: its fields and the cells of every figure's row, and
// how a cell reads as text and as data.

#include "summary/figure_table.h"

#include <charconv>
#include <optional>

#include "core/numbers.h"
#include "summary/stats.h"

namespace tracestat {
namespace {

// A count is held as a double, like the other kinds, so that one value field serves all cells;
// whole numbers stay exact in it up to 2 to the 53rd.
Cell count(double n) { return {Cell::Kind::count, n}; }
// An empty optional gives the default cell, of kind undefined, so a computed 0.0 stays distinct
// from a value that could not be computed.
Cell number(const std::optional<double>& x) { return x ? Cell{Cell::Kind::number, *x} : Cell{}; }
// Three outcomes fit in one cell: true is stored as 1.0, false as 0.0, and no answer as an
// undefined cell instead of a no.
Cell flag(const std::optional<bool>& b) { return b ? Cell{Cell::Kind::flag, *b ? 1.0 : 0.0} : Cell{}; }
Cell optionalCount(const std::optional<double>& n) { return n ? count(*n) : Cell{}; }

// Cells carry no field name, so each row must push them in the order of fields, with needed and
// then lag1 last, each under the same condition as its field.
FigureTable singleTable(const SummaryRequest& request) {
  FigureTable table;
  table.fields = {"n", "undefined", "mean", "sd", "half_width", "low", "high", "min", "max"};
  table.legend =
      "-: undefined: a mean needs a run where the figure is a finite number, a standard deviation and an "
      "interval two";
  if (request.precision) {
    table.fields.push_back("needed");
    // A relative precision is a share of the mean, which gives no half-width to aim for when the
    // mean is 0; an absolute one does not depend on the mean, so the legend leaves the condition
    // out.
    if (!request.precision->absolute) {
      table.legend += ", needed a mean other than 0";
    }
  }
  if (request.batchMeans) {
    table.fields.push_back("lag1");
    table.legend += ", lag1 three batches that vary";
  }
  // Worked out once for all figures, one entry a figure. Without batchMeans it stays empty, and
  // the loop below then doesn't index it.
  const std::vector<std::optional<double>> lags = request.batchMeans
                                                      ? lag1Runs(request.runs, request.figureCount())
                                                      : std::vector<std::optional<double>>{};
  for (const FigureSummary& s :
       summarizeRuns(request.runs, request.confidence, request.precision, request.figureCount())) {
    std::vector<Cell> row = {count(static_cast<double>(s.n)),
                             count(static_cast<double>(s.undefined)),
                             number(s.mean),
                             number(s.sd),
                             number(s.halfWidth),
                             number(s.low),
                             number(s.high),
                             number(s.min),
                             number(s.max)};
    if (request.precision) {
      row.push_back(optionalCount(s.needed));
    }
    if (request.batchMeans) {
      // The row under construction is not yet in the table, so the number of rows already there is
      // this figure's index: 0 for the first, 1 for the second. Pushing the row earlier would
      // shift each lag by one figure.
      row.push_back(number(lags[table.rows.size()]));
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

// Paired and separate groups share the fields and the row code; only the legend and the function
// that computes the differences depend on request.paired.
FigureTable comparisonTable(const SummaryRequest& request) {
  FigureTable table;
  table.fields = {"n_a", "mean_a", "n_b", "mean_b", "diff", "half_width", "low", "high", "df", "differs"};
  table.legend = request.paired ? "-: undefined: a mean needs a pair where the figure is a finite number in "
                                  "both runs, an interval two pairs"
                                : "-: undefined: a mean needs a run where the figure is a finite number, an "
                                  "interval two in each group; df where neither group varies";
  if (request.precision) {
    table.fields.push_back("needed");
    if (!request.precision->absolute) {
      table.legend += ", needed a diff other than 0";
    }
  }
  // Both calls give the same type, one Difference a figure, so the loop need not know how the runs
  // were matched.
  const std::vector<Difference> differences =
      request.paired ? comparePairedRuns(request.runs, request.versus, request.confidence, request.precision,
                                         request.figureCount())
                     : compareRuns(request.runs, request.versus, request.confidence, request.precision,
                                   request.figureCount());
  for (const Difference& d : differences) {
    std::vector<Cell> row = {count(static_cast<double>(d.nA)),
                             number(d.meanA),
                             count(static_cast<double>(d.nB)),
                             number(d.meanB),
                             number(d.diff),
                             number(d.halfWidth),
                             number(d.low),
                             number(d.high),
                             number(d.df),
                             flag(d.differs)};
    // Goes last, as its field does, and only when that field was added; otherwise the row and the
    // header would differ in length.
    if (request.precision) {
      row.push_back(optionalCount(d.needed));
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

// The largest double has 309 digits before the point, so in fixed form with a sign, a point and
// three decimals it takes at most 314 characters, within the buffer. The text's length comes from
// result.ptr, as to_chars writes no terminating zero.
std::string charsOf(double x, std::chars_format format, int precision) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, format, precision);
  return std::string(buffer, result.ptr);
}

std::string wholeNumber(double x) { return charsOf(x, std::chars_format::fixed, 0); }

}  // namespace

FigureTable figureTable(const SummaryRequest& request) {
  return request.compare ? comparisonTable(request) : singleTable(request);
}

// The view points into the label's own characters and copies nothing, so it holds only as long as
// they do. A label without the ending comes back whole.
std::string_view labelOf(const Figure& figure) {
  std::string_view label = figure.label;
  if (label.ends_with(": ")) {
    label.remove_suffix(2);
  }
  return label;
}

std::string cellText(const Cell& cell) {
  switch (cell.kind) {
    case Cell::Kind::undefined:
      return "-";
    case Cell::Kind::count:
      return wholeNumber(cell.value);
    case Cell::Kind::number:
      return charsOf(cell.value, std::chars_format::fixed, 3);
    case Cell::Kind::flag:
      return cell.value != 0.0 ? "yes" : "no";
  }
  // Reached only by a kind outside the four above. With no default case, a compiler can warn when
  // a new kind is added and not handled here.
  return {};
}

// The caller passes the words, since formats differ in how they spell a missing value or a yes;
// counts and numbers read the same in all of them.
std::string cellData(const Cell& cell, std::string_view undefined, std::string_view yes,
                     std::string_view no) {
  switch (cell.kind) {
    case Cell::Kind::undefined:
      return std::string(undefined);
    case Cell::Kind::count:
      return wholeNumber(cell.value);
    case Cell::Kind::number:
      return shortestNumber(cell.value);
    case Cell::Kind::flag:
      return std::string(cell.value != 0.0 ? yes : no);
  }
  return {};
}

std::string figureData(const Figure& figure) {
  return figure.isCount ? std::to_string(figure.count) : shortestNumber(figure.value);
}

}  // namespace tracestat
