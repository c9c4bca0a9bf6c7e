// The summary as csv, one table a stream so that it reads straight into a
// data frame, with the quoting of its fields.

#include <string>
#include <string_view>

#include "summary/figure_table.h"
#include "summary/formats.h"

namespace tracestat {
namespace {

// A field quoted where it holds a comma, a quote or a line end.
std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    return std::string(text);
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  quoted += '"';
  return quoted;
}

void writeRuns(std::ostream& out, const SummaryRequest& request) {
  out << (request.compare ? "group,file,figure,value\n" : "file,figure,value\n");
  forEachRunFigure(request, [&](std::string_view group, const SummaryRun& run, const Figure& figure) {
    if (request.compare) {
      out << group << ',';
    }
    out << csvField(run.file) << ',' << figure.key() << ',' << figureData(figure) << '\n';
  });
}

void writeFigures(std::ostream& out, const FigureTable& table) {
  out << "figure,label";
  for (const std::string_view field : table.fields) {
    out << ',' << field;
  }
  out << '\n';
  const ReportFigures figures = reportFigures(RunState{});
  for (std::size_t i = 0; i < figures.size(); ++i) {
    out << figures[i].key() << ',' << csvField(labelOf(figures[i]));
    for (const Cell& cell : table.rows[i]) {
      out << ',' << cellData(cell, "", "yes", "no");
    }
    out << '\n';
  }
}

}  // namespace

void writeCsvSummary(std::ostream& out, const SummaryRequest& request) {
  if (request.perRun) {
    writeRuns(out, request);
  } else {
    writeFigures(out, figureTable(request));
  }
}

}  // namespace tracestat
