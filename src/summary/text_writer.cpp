// The summary as text, for a person: a title saying what was computed, the
// table grouped by the report's blocks under the figures' names, and with
// perRun every run's figures as the report writes them. The rows carry the
// figures' names, not the report's labels, whose longest (66 characters)
// would leave too little of a 100-column terminal for the numbers.

#include <algorithm>
#include <string>
#include <vector>

#include "cli/escape.h"
#include "core/entity_list.h"
#include "core/numbers.h"
#include "core/records.h"
#include "summary/figure_table.h"
#include "summary/formats.h"
#include "summary/text_table.h"

namespace tracestat {
namespace {

// The width the title, the legend and the usual figures' table keep within.
constexpr std::size_t kTextWidth = 100;

std::string runsText(std::size_t runs) { return std::to_string(runs) + (runs == 1 ? " run" : " runs"); }

// Text as lines of at most kTextWidth characters, broken at blanks (a word
// longer than that stands alone on its line), each line ended.
std::string wrapped(std::string_view text) {
  std::string out;
  std::size_t lineStart = 0;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > kTextWidth) {
      out += '\n';
      lineStart = out.size();
    } else if (out.size() > lineStart) {
      out += ' ';
    }
    out += word;
    text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
  }
  return out + '\n';
}

// The title's first parts: the runs and the intervals' kind.
std::vector<std::string> titleOfTest(const SummaryRequest& request, const std::string& confidence) {
  if (request.batchMeans) {
    const BatchMeans& b = *request.batchMeans;
    return {escaped(b.file) + ": batch means of one run, " + std::to_string(request.runs.size()) +
                " batches of length " + shortestNumber(b.length) + " (" + std::to_string(b.wanted) + " to " +
                std::to_string(2 * b.wanted) + " asked for; the unfinished last left out)",
            "intervals for the mean at confidence " + confidence +
                " (Student t, batches - 1 df); lag1: "
                "each figure's lag-1 autocorrelation over the batches"};
  }
  if (request.paired) {
    return {"group a: " + runsText(request.runs.size()) + ", group b: " + runsText(request.versus.size()) +
                ", paired in the order named",
            "diff is the mean of b - a over the pairs, with its interval at confidence " + confidence +
                " (paired t)"};
  }
  if (request.compare) {
    return {"group a: " + runsText(request.runs.size()) + ", group b: " + runsText(request.versus.size()),
            "diff is mean_b - mean_a, with its interval at confidence " + confidence + " (Welch)"};
  }
  return {runsText(request.runs.size()) + "; intervals for the mean at confidence " + confidence +
          " (Student t)"};
}

// The title's parts, written on one line joined by "; " where that fits in
// kTextWidth, else each on lines of its own.
std::vector<std::string> titleParts(const SummaryRequest& request) {
  const std::string confidence = shortestNumber(request.confidence);
  std::vector<std::string> parts = titleOfTest(request, confidence);
  if (request.warmup) {
    parts.push_back("warm-up deleted: each run from time " + shortestNumber(*request.warmup) + " on");
  }
  if (request.capacity) {
    parts.push_back("entity lists of capacity " + std::to_string(*request.capacity) +
                    (*request.capacity == EntityList::kCapacity
                         ? ", as tracestat's"
                         : ", where tracestat's hold " + std::to_string(EntityList::kCapacity)));
  }
  if (request.autoWarmup) {
    parts.push_back("warm-up deleted by " + std::string(kAutoWarmupRule) +
                    ": each run from its own T0 on, the latest of its four records' (below)");
  }
  if (request.bonferroni) {
    parts.push_back("Bonferroni: confidence " + shortestNumber(request.bonferroni->asked) + " over " +
                    std::to_string(request.bonferroni->over) +
                    (request.compare ? " comparisons" : " figures") + " jointly, " + confidence + " each");
  }
  if (request.precision) {
    const std::string of = request.compare ? " of the diff" : " of the mean";
    parts.push_back((request.compare ? "needed: runs in each group for a half-width of "
                                     : "needed: runs for a half-width of ") +
                    shortestNumber(request.precision->width) + (request.precision->absolute ? "" : of));
  }
  return parts;
}

std::string textTitle(const SummaryRequest& request) {
  const std::vector<std::string> parts = titleParts(request);
  std::string joined;
  for (const std::string& part : parts) {
    joined += (joined.empty() ? "" : "; ") + part;
  }
  if (joined.size() <= kTextWidth) {
    return joined + '\n';
  }
  std::string lines;
  for (const std::string& part : parts) {
    lines += wrapped(part);
  }
  return lines;
}

// The interval's ends, which the text leaves to mean (or diff) plus and
// minus half_width, so that a table of five-digit figures still fits in
// kTextWidth; csv and json give them.
bool shownInText(std::string_view field) { return field != "low" && field != "high"; }

// Where batch means are taken, the figures whose batches are too short to be
// taken for independent: their lag-1 autocorrelation above kLargeLag.
std::string lagWarning(const SummaryRequest& request, const FigureTable& table) {
  constexpr double kLargeLag = 0.2;
  if (!request.batchMeans) {
    return {};
  }
  const auto field = static_cast<std::size_t>(std::ranges::find(table.fields, "lag1") - table.fields.begin());
  const std::vector<Figure> figures = figureNames(request);
  std::string large;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const Cell& cell = table.rows[i][field];
    if (request.shown[i] && cell.kind == Cell::Kind::number && cell.value > kLargeLag) {
      large += (large.empty() ? "" : ", ") + figures[i].key();
    }
  }
  if (large.empty()) {
    return {};
  }
  return "warning: lag1 above 0.2 for " + large +
         ": the batches are too short to be taken for independent, and those intervals too narrow; ask "
         "fewer batches or make the run longer";
}

void writeFigures(std::ostream& out, const SummaryRequest& request, const FigureTable& table) {
  const std::vector<Figure> figures = figureNames(request);
  TextTable text(1);
  std::vector<std::string> header = {""};
  for (const std::string_view field : table.fields) {
    if (shownInText(field)) {
      header.emplace_back(field);
    }
  }
  text.addRow(std::move(header));
  bool undefinedSeen = false;
  std::string_view record = "";
  bool further = false;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    if (!request.shown[i]) {
      continue;
    }
    // The further figures come after the report's, under headings of their
    // own, since the report's blocks' headings are the report's words.
    if (figures[i].record != record || (i >= kReportFigures) != further) {
      record = figures[i].record;
      further = i >= kReportFigures;
      const auto block = std::ranges::find(kRecordInfo, record, &RecordInfo::key);
      text.addPlain("");
      text.addPlain(std::string(record) + ": " +
                    (further ? std::string(block->words) + ", further figures"
                             : blockHeading(static_cast<int>(block - kRecordInfo.begin()))));
    }
    std::vector<std::string> cells = {std::string(figures[i].name)};
    for (std::size_t field = 0; field < table.fields.size(); ++field) {
      if (shownInText(table.fields[field])) {
        const Cell& cell = table.rows[i][field];
        undefinedSeen = undefinedSeen || cell.kind == Cell::Kind::undefined;
        cells.push_back(cellText(cell));
      }
    }
    text.addRow(std::move(cells));
  }
  text.write(out);
  if (const std::string warning = lagWarning(request, table); !warning.empty()) {
    out << '\n' << wrapped(warning);
  }
  if (undefinedSeen) {
    out << '\n' << wrapped(table.legend);
  }
}

// The files left out, under the title, so that nobody takes the figures for
// those of every run named.
void writeLeftOut(std::ostream& out, const SummaryRequest& request) {
  const std::size_t left = request.leftOut.size();
  out << wrapped("left out: " + std::to_string(left) + " of " + std::to_string(request.named) +
                 (request.named == 1 ? " run" : " runs") + " named; the figures describe the other " +
                 std::to_string(request.named - left) + " alone:");
  for (const LeftOutRun& run : request.leftOut) {
    out << wrapped("- " + (request.compare ? std::string(run.group) + ": " : std::string()) +
                   escaped(run.file) + ": " + run.reason);
  }
  out << '\n';
}

// Where --warmup auto cut each run, of how long a run, and where the rule
// found no steady part.
void writeChosen(std::ostream& out, const SummaryRequest& request) {
  out << wrapped("warm-up chosen by " + std::string(kAutoWarmupRule) + ", of each run:");
  for (const ChosenWarmup& run : request.chosen) {
    out << wrapped("- " + (request.compare ? std::string(run.group) + ": " : std::string()) +
                   escaped(run.file) + ": T0 = " + shortestNumber(run.warmup) + " of " +
                   shortestNumber(run.end) +
                   (run.steady ? ""
                               : "; warning: no steady part found in the first half of the run, so cut "
                                 "there: make the run longer"));
  }
  out << '\n';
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
  out << textTitle(request) << '\n';
  if (!request.leftOut.empty()) {
    writeLeftOut(out, request);
  }
  if (request.autoWarmup) {
    writeChosen(out, request);
  }
  writeFigures(out, request, figureTable(request));
  if (request.perRun) {
    writeRuns(out, request);
  }
}

}  // namespace tracestat
