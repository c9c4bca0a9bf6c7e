// The summary as one json object, with the quoting of its strings.

#include <cmath>
#include <string>
#include <string_view>

#include "core/numbers.h"
#include "summary/figure_table.h"
#include "summary/formats.h"

namespace tracestat {
namespace {

// A json string of text that holds no control byte, so that a quote and a
// backslash are all that take a backslash: a run's file arrives escaped for
// showing (cli/escape.h), which writes every control byte as letters, and
// the keys and labels are the report's own.
std::string jsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string jsonFigureValue(const Figure& figure) {
  return figure.isCount || std::isfinite(figure.value) ? figureData(figure) : "null";
}

void writeFigures(std::ostream& out, const FigureTable& table) {
  out << "  \"figures\": [";
  const ReportFigures figures = reportFigures(RunState{});
  for (std::size_t i = 0; i < figures.size(); ++i) {
    out << (i == 0 ? "\n" : ",\n") << "    {\"figure\": " << jsonString(figures[i].key())
        << ", \"label\": " << jsonString(labelOf(figures[i]));
    for (std::size_t field = 0; field < table.fields.size(); ++field) {
      out << ", \"" << table.fields[field]
          << "\": " << cellData(table.rows[i][field], "null", "true", "false");
    }
    out << '}';
  }
  out << "\n  ]";
}

void writeRuns(std::ostream& out, const SummaryRequest& request) {
  out << ",\n  \"runs\": [";
  bool first = true;
  forEachRunFigure(request, [&](std::string_view group, const SummaryRun& run, const Figure& figure) {
    out << (first ? "\n" : ",\n") << "    {";
    first = false;
    if (request.compare) {
      out << "\"group\": \"" << group << "\", ";
    }
    out << "\"file\": " << jsonString(run.file) << ", \"figure\": " << jsonString(figure.key())
        << ", \"value\": " << jsonFigureValue(figure) << '}';
  });
  out << "\n  ]";
}

}  // namespace

void writeJsonSummary(std::ostream& out, const SummaryRequest& request) {
  out << "{\n  \"confidence\": " << shortestNumber(request.confidence) << ",\n";
  if (request.precision) {
    out << "  \"precision\": " << shortestNumber(*request.precision) << ",\n";
  }
  writeFigures(out, figureTable(request));
  if (request.perRun) {
    writeRuns(out, request);
  }
  out << "\n}\n";
}

}  // namespace tracestat
