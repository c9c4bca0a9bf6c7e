// The summary as csv, one table a stream so that it reads straight into a
// data frame, with the quoting of its fields.

#include <string>
#include <string_view>

#include "core/numbers.h"
#include "summary/figure_table.h"
#include "summary/formats.h"

namespace tracestat {
namespace {

// Whether a spreadsheet opening the csv would take a cell starting so for a
// formula and run it (a file named "=HYPERLINK(...).trace", "+1+1.trace").
bool startsAFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// A text field: after a leading quote where a spreadsheet would run it as a
// formula, which a spreadsheet shows as text and hides, and quoted where it
// holds a comma, a quote or a line end.
std::string csvField(std::string_view text) {
  std::string field = startsAFormula(text) ? "'" : "";
  field += text;
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    return field;
  }
  std::string quoted = "\"";
  for (const char c : field) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  quoted += '"';
  return quoted;
}

// With --capacity, a last column of every row, list_capacity, says it: a
// comment line would be no csv, and a row of its own no figure's.
std::string_view capacityHeading(const SummaryRequest& request) {
  return request.capacity ? ",list_capacity\n" : "\n";
}

std::string capacityField(const SummaryRequest& request) {
  if (!request.capacity) {
    return "\n";
  }
  std::string field(1, ',');
  field += std::to_string(*request.capacity);
  field += '\n';
  return field;
}

void writeRuns(std::ostream& out, const SummaryRequest& request) {
  out << (request.compare ? "group,file,figure,value" : "file,figure,value") << capacityHeading(request);
  forEachRunFigure(request, [&](std::string_view group, const SummaryRun& run, const Figure& figure) {
    if (request.compare) {
      out << group << ',';
    }
    out << csvField(run.file) << ',' << figure.key() << ',' << figureData(figure) << capacityField(request);
  });
  // Where --warmup auto cut each run: a row of its own kind, named by the
  // rule, for the figures table has no place for it.
  for (const ChosenWarmup& run : request.chosen) {
    if (request.compare) {
      out << run.group << ',';
    }
    out << csvField(run.file) << ",warmup_mser5," << shortestNumber(run.warmup) << '\n';
  }
  // A file left out is a row of its own kind, left_out, with why for its
  // value: a comment would be no csv.
  for (const LeftOutRun& run : request.leftOut) {
    if (request.compare) {
      out << run.group << ',';
    }
    out << csvField(run.file) << ",left_out," << csvField(run.reason) << capacityField(request);
  }
}

void writeFigures(std::ostream& out, const SummaryRequest& request, const FigureTable& table) {
  out << "figure,label";
  for (const std::string_view field : table.fields) {
    out << ',' << field;
  }
  out << capacityHeading(request);
  const std::vector<Figure> figures = figureNames(request);
  for (std::size_t i = 0; i < figures.size(); ++i) {
    if (!request.shown[i]) {
      continue;
    }
    out << figures[i].key() << ',' << csvField(labelOf(figures[i]));
    for (const Cell& cell : table.rows[i]) {
      // The words pandas and R read as booleans.
      out << ',' << cellData(cell, "", "true", "false");
    }
    out << capacityField(request);
  }
}

}  // namespace

void writeCsvSummary(std::ostream& out, const SummaryRequest& request) {
  if (request.perRun) {
    writeRuns(out, request);
  } else {
    writeFigures(out, request, figureTable(request));
  }
}

}  // namespace tracestat
