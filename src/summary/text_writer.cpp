// The summary as text, for a person: a title saying what was computed, the
// table grouped by the report's blocks under its labels, and with perRun
// every run's figures as the report writes them.

#include <algorithm>
#include <string>
#include <vector>

#include "cli/escape.h"
#include "core/numbers.h"
#include "core/records.h"
#include "summary/figure_table.h"
#include "summary/formats.h"
#include "summary/text_table.h"

namespace tracestat {
namespace {

std::string runsText(std::size_t runs) { return std::to_string(runs) + (runs == 1 ? " run" : " runs"); }

std::string textTitle(const SummaryRequest& request) {
  const std::string confidence = shortestNumber(request.confidence);
  if (request.compare) {
    return "group a: " + runsText(request.runs.size()) + ", group b: " + runsText(request.versus.size()) +
           "; diff is mean_b - mean_a, with its interval at confidence " + confidence + " (Welch)";
  }
  std::string title =
      runsText(request.runs.size()) + "; intervals for the mean at confidence " + confidence + " (Student t)";
  if (request.precision) {
    title += "; needed: runs for a half-width of " + shortestNumber(*request.precision) + " of the mean";
  }
  return title;
}

void writeFigures(std::ostream& out, const FigureTable& table) {
  const ReportFigures figures = reportFigures(RunState{});
  TextTable text(1);
  std::vector<std::string> header = {""};
  header.insert(header.end(), table.fields.begin(), table.fields.end());
  text.addRow(std::move(header));
  bool undefinedSeen = false;
  std::string_view record = "";
  for (std::size_t i = 0; i < figures.size(); ++i) {
    if (figures[i].record != record) {
      record = figures[i].record;
      const auto block = std::ranges::find(kRecordInfo, record, &RecordInfo::key);
      text.addPlain("");
      text.addPlain(blockHeading(static_cast<int>(block - kRecordInfo.begin())));
    }
    std::vector<std::string> cells = {std::string(labelOf(figures[i]))};
    for (const Cell& cell : table.rows[i]) {
      undefinedSeen = undefinedSeen || cell.kind == Cell::Kind::undefined;
      cells.push_back(cellText(cell));
    }
    text.addRow(std::move(cells));
  }
  if (undefinedSeen) {
    text.addPlain("");
    text.addPlain(table.legend);
  }
  text.write(out);
}

void writeRuns(std::ostream& out, const SummaryRequest& request) {
  TextTable runs(request.compare ? 3 : 2);
  runs.addRow(request.compare ? std::vector<std::string>{"group", "file", "figure", "value"}
                              : std::vector<std::string>{"file", "figure", "value"});
  forEachRunFigure(request, [&](std::string_view group, const SummaryRun& run, const Figure& figure) {
    std::vector<std::string> cells = {escaped(run.file), figure.key(), formatFigure(figure)};
    if (request.compare) {
      cells.insert(cells.begin(), std::string(group));
    }
    runs.addRow(std::move(cells));
  });
  out << '\n';
  runs.write(out);
}

}  // namespace

void writeTextSummary(std::ostream& out, const SummaryRequest& request) {
  out << textTitle(request) << "\n\n";
  writeFigures(out, figureTable(request));
  if (request.perRun) {
    writeRuns(out, request);
  }
}

}  // namespace tracestat
