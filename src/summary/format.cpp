/*
 * Writes a summary of runs to a stream as text, CSV or JSON. writeSummary builds one Table, of a
 * single group or of two compared, and hands it to the writer of the format asked for; cells keep
 * values and not strings, so each writer spells undefined, yes and no in its own way. The writers
 * pair table rows by position with the figures of an empty RunState, which serve only for keys and
 * labels, so both must run in the same order. Values of the single runs, when asked for, follow
 * the table in text and JSON but take its place in CSV.
 */
#include "summary/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

#include "core/numbers.h"
#include "summary/stats.h"

namespace tracestat {
namespace {

// One field of a figure's row: a count, a number, a yes or no, or nothing
// where the value cannot be computed.
struct Cell {
  enum class Kind : std::uint8_t { undefined, count, number, flag };
  Kind kind = Kind::undefined;
  // Read according to kind: the number itself for a count or a number, 1.0 or 0.0 for a flag, and
  // left unread when undefined.
  double value = 0.0;
};

Cell count(double n) { return {Cell::Kind::count, n}; }
// Keeps a missing value apart from a real 0: the empty optional turns into a default Cell, which
// is undefined, while 0.0 stays a number.
Cell number(const std::optional<double>& x) { return x ? Cell{Cell::Kind::number, *x} : Cell{}; }
Cell flag(const std::optional<bool>& b) { return b ? Cell{Cell::Kind::flag, *b ? 1.0 : 0.0} : Cell{}; }
// For counts that may not exist, such as needed; one that does is printed whole and not with three
// decimals.
Cell optionalCount(const std::optional<double>& n) { return n ? count(*n) : Cell{}; }

// The fields of every figure's row after its key and label, with their
// names, for one summary.
struct Table {
  // Views of string literals, which live as long as the program. A name built at run time would
  // have to outlive the table.
  std::vector<std::string_view> fields;
  // Each row holds one cell for each entry of fields, in the same order; writeJson indexes a row
  // by field and would run past the end of a shorter one.
  std::vector<std::vector<Cell>> rows;  // one per figure, in the report's order
  std::string legend;                   // what an undefined cell means, for the text
};

// The statistics take the figures alone, so they are first copied out of the runs, leaving the
// file names behind. The rows then come in the order in which summarizeRuns gives its figures.
Table singleTable(const SummaryRequest& request) {
  std::vector<ReportFigures> runs;
  for (const SummaryRun& run : request.runs) {
    runs.push_back(run.figures);
  }
  Table table;
  table.fields = {"n", "undefined", "mean", "sd", "half_width", "low", "high", "min", "max"};
  table.legend =
      "-: undefined: a mean needs a run where the figure is a finite number, a standard deviation and an "
      "interval two";
  // The field and its cell, pushed in the loop below, hang on the same condition, so header and
  // rows keep equal lengths.
  if (request.precision) {
    table.fields.push_back("needed");
    table.legend += ", needed a mean other than 0";
  }
  for (const FigureSummary& s : summarizeRuns(runs, request.confidence, request.precision)) {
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
    table.rows.push_back(std::move(row));
  }
  return table;
}

// The two groups are copied apart and may differ in size; their order matters, as runs is group a
// and versus is group b, and the sign of diff follows from it.
Table comparisonTable(const SummaryRequest& request) {
  std::vector<ReportFigures> a;
  std::vector<ReportFigures> b;
  for (const SummaryRun& run : request.runs) {
    a.push_back(run.figures);
  }
  for (const SummaryRun& run : request.versus) {
    b.push_back(run.figures);
  }
  Table table;
  table.fields = {"n_a", "mean_a", "n_b", "mean_b", "diff", "half_width", "low", "high", "df", "differs"};
  table.legend =
      "-: undefined: a mean needs a run where the figure is a finite number, an interval two in each "
      "group; df where neither group varies";
  for (const Difference& d : compareRuns(a, b, request.confidence)) {
    // The order is that of table.fields above: changing one list without the other would put
    // values under the wrong names.
    table.rows.push_back({count(static_cast<double>(d.nA)), number(d.meanA), count(static_cast<double>(d.nB)),
                          number(d.meanB), number(d.diff), number(d.halfWidth), number(d.low), number(d.high),
                          number(d.df), flag(d.differs)});
  }
  return table;
}

// The report's label without the ": " that separates it from the value.
std::string_view labelOf(const Figure& figure) {
  std::string_view label = figure.label;
  if (label.ends_with(": ")) {
    label.remove_suffix(2);
  }
  return label;
}

std::string charsOf(double x, std::chars_format format, int precision) {
  // Room for any double in the fixed forms used here: at most 309 digits before the point, and a
  // sign, a point and three decimals, 314 characters in all.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, format, precision);
  // to_chars adds no terminating zero, so the end of the text has to come from result.ptr.
  return std::string(buffer, result.ptr);
}

// A number as a person reads it in the table: three decimals, as in the
// report.
std::string textNumber(double x) { return charsOf(x, std::chars_format::fixed, 3); }
// No decimals and no point, so a count of 12 held as 12.0 reads 12.
std::string wholeNumber(double x) { return charsOf(x, std::chars_format::fixed, 0); }

std::string cellText(const Cell& cell) {
  switch (cell.kind) {
    case Cell::Kind::undefined:
      return "-";
    case Cell::Kind::count:
      return wholeNumber(cell.value);
    case Cell::Kind::number:
      return textNumber(cell.value);
    case Cell::Kind::flag:
      return cell.value != 0.0 ? "yes" : "no";
  }
  // Only a kind outside the enumerators gets here; the switch has no default, so that a compiler
  // can point out a kind left unhandled.
  return {};
}

// Unlike cellText it does not round numbers to three decimals, and it leaves the words to the
// caller: CSV passes an empty field for undefined, JSON passes null.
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

// A run's figure as data: a count as an integer, a double in its shortest
// form.
std::string figureData(const Figure& figure) {
  // A figure keeps its value in one of two members, and isCount tells which one to read.
  return figure.isCount ? std::to_string(figure.count) : shortestNumber(figure.value);
}

// --- text ---

// Rows under one header, the first columns (names) left-aligned and every
// other (numbers) right-aligned, two blanks apart; a plain row (a heading,
// an empty line) stands outside the columns.
class TextTable {
 public:
  explicit TextTable(std::size_t leftColumns) : leftColumns_(leftColumns) {}
  // Rows are only stored here. A column's width depends on its longest cell, which is not known
  // until the last row is in, so nothing is printed before write.
  void addRow(std::vector<std::string> cells) { rows_.push_back({false, std::move(cells)}); }
  void addPlain(std::string text) { rows_.push_back({true, {std::move(text)}}); }

  // Goes over the rows twice: first to find each column's width, then to print each row padded to
  // those widths.
  void write(std::ostream& out) const {
    std::vector<std::size_t> widths;
    for (const Row& row : rows_) {
      // Headings and legends are left out of the measuring, or a long one would widen the first
      // column for all rows.
      if (row.plain) {
        continue;
      }
      // Rows may differ in length: widths grows to the longest so far, new columns starting at 0,
      // and does not shrink for a shorter row.
      widths.resize(std::max(widths.size(), row.cells.size()));
      for (std::size_t i = 0; i < row.cells.size(); ++i) {
        widths[i] = std::max(widths[i], row.cells[i].size());
      }
    }
    for (const Row& row : rows_) {
      if (row.plain) {
        out << row.cells.front() << '\n';
        continue;
      }
      std::string line;
      for (std::size_t i = 0; i < row.cells.size(); ++i) {
        const std::string& cell = row.cells[i];
        // Cannot wrap below zero, since the width is the largest size over these same cells.
        const std::size_t padding = widths[i] - cell.size();
        line.append(i == 0 ? 0 : 2, ' ');
        // In a column 5 wide, the cell ab is followed by three blanks on the left-aligned side and
        // preceded by three on the other.
        if (i < leftColumns_) {
          line += cell;
          line.append(padding, ' ');
        } else {
          line.append(padding, ' ');
          line += cell;
        }
      }
      // Takes off the padding of a left-aligned last cell, and blanks left by empty cells at the
      // end, so that no line ends in blanks.
      while (line.ends_with(' ')) {
        line.pop_back();
      }
      out << line << '\n';
    }
  }

 private:
  struct Row {
    // Marks a row that addPlain made: it has exactly one cell, which write prints as it stands.
    bool plain;
    std::vector<std::string> cells;
  };
  std::size_t leftColumns_;
  std::vector<Row> rows_;
};

// Only 1 takes the singular; an empty group reads 0 runs.
std::string runsText(std::size_t runs) { return std::to_string(runs) + (runs == 1 ? " run" : " runs"); }

std::string textTitle(const SummaryRequest& request) {
  const std::string confidence = shortestNumber(request.confidence);
  // The direction of the difference is spelled out because the sign depends on it: a mean of 2 in
  // group a and 3 in group b gives a diff of 1.
  if (request.compare) {
    return "group a: " + runsText(request.runs.size()) + ", group b: " + runsText(request.versus.size()) +
           "; diff is mean_b - mean_a, with its interval at confidence " + confidence + " (Welch)";
  }
  std::string title =
      runsText(request.runs.size()) + "; intervals for the mean at confidence " + confidence + " (Student t)";
  if (request.precision) {
    // The precision is a fraction of the mean: at 0.05, a figure with mean 20 asks for a
    // half-width of 1.
    title += "; needed: runs for a half-width of " + shortestNumber(*request.precision) + " of the mean";
  }
  return title;
}

void writeText(std::ostream& out, const SummaryRequest& request, const Table& table) {
  out << textTitle(request) << "\n\n";
  // The values of this empty state are not printed; it supplies the records and labels, in the
  // order that table.rows follows.
  const ReportFigures figures = reportFigures(RunState{});
  TextTable text(1);
  // The empty first cell stands above the labels, so that each field name falls over its own
  // column.
  std::vector<std::string> header = {""};
  header.insert(header.end(), table.fields.begin(), table.fields.end());
  text.addRow(std::move(header));
  bool undefinedSeen = false;
  std::string_view record = "";
  for (std::size_t i = 0; i < figures.size(); ++i) {
    // A heading is added when the record changes from one figure to the next, which gives one
    // block a record as long as its figures are adjacent.
    if (figures[i].record != record) {
      record = figures[i].record;
      // blockHeading takes the record's position in kRecordInfo, not its key. The key must be
      // present there, as the position found is passed on directly.
      const auto block = std::ranges::find(kRecordInfo, record, &RecordInfo::key);
      text.addPlain("");
      text.addPlain(blockHeading(static_cast<int>(block - kRecordInfo.begin())));
    }
    std::vector<std::string> cells = {std::string(labelOf(figures[i]))};
    for (const Cell& cell : table.rows[i]) {
      // Gathered over the whole table, so that the legend is printed once, and only if at least
      // one dash needs explaining.
      undefinedSeen = undefinedSeen || cell.kind == Cell::Kind::undefined;
      cells.push_back(cellText(cell));
    }
    text.addRow(std::move(cells));
  }
  if (undefinedSeen) {
    text.addPlain("");
    text.addPlain(table.legend);
  }
  // The title is already out; the rest was held back in the table until its widths were known.
  text.write(out);
  if (request.perRun) {
    // The names (group when comparing, file, figure) go left and the value right, so the number of
    // left columns follows the header's shape. A table of its own keeps long file names from
    // widening the summary's columns.
    TextTable runs(request.compare ? 3 : 2);
    runs.addRow(request.compare ? std::vector<std::string>{"group", "file", "figure", "value"}
                                : std::vector<std::string>{"file", "figure", "value"});
    const auto addGroup = [&](const std::vector<SummaryRun>& group, const std::string& name) {
      for (const SummaryRun& run : group) {
        for (const Figure& figure : run.figures) {
          std::vector<std::string> cells = {run.file, figure.key(), formatFigure(figure)};
          if (request.compare) {
            // Put in front to match the header, which has a group column only when comparing.
            cells.insert(cells.begin(), name);
          }
          runs.addRow(std::move(cells));
        }
      }
    };
    addGroup(request.runs, "a");
    addGroup(request.versus, "b");
    out << '\n';
    runs.write(out);
  }
}

// --- csv ---

// A field quoted where it holds a comma, a quote or a line end.
std::string csvField(std::string_view text) {
  // Text without these characters goes out bare; any one of them would otherwise end the field or
  // the row early, or open a quoted one.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    return std::string(text);
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    // Inside quotes, a quote is written twice so that it does not close the field: a"b becomes
    // "a""b".
    if (c == '"') {
      quoted += '"';
    }
  }
  quoted += '"';
  return quoted;
}

void writeCsv(std::ostream& out, const SummaryRequest& request, const Table& table) {
  if (request.perRun) {
    // One table a stream, so that it reads straight into a data frame.
    out << (request.compare ? "group,file,figure,value\n" : "file,figure,value\n");
    // The group's name goes on each line, so a line can be read or filtered without the ones
    // around it.
    const auto writeGroup = [&](const std::vector<SummaryRun>& group, std::string_view name) {
      for (const SummaryRun& run : group) {
        for (const Figure& figure : run.figures) {
          if (request.compare) {
            out << name << ',';
          }
          out << csvField(run.file) << ',' << figure.key() << ',' << figureData(figure) << '\n';
        }
      }
    };
    writeGroup(request.runs, "a");
    writeGroup(request.versus, "b");
    // Ends here without the summary table, whose columns would not fit under the header just
    // written.
    return;
  }
  out << "figure,label";
  for (const std::string_view field : table.fields) {
    out << ',' << field;
  }
  out << '\n';
  const ReportFigures figures = reportFigures(RunState{});
  for (std::size_t i = 0; i < figures.size(); ++i) {
    // The label is free text and may need quoting; the key is written as it is.
    out << figures[i].key() << ',' << csvField(labelOf(figures[i]));
    for (const Cell& cell : table.rows[i]) {
      // An undefined cell leaves nothing between its commas, so the columns after it keep their
      // places.
      out << ',' << cellData(cell, "", "yes", "no");
    }
    out << '\n';
  }
}

// --- json ---

std::string jsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // A quote would end the string and a backslash would start an escape, so each gets a backslash
    // before it.
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr std::string_view kHex = "0123456789abcdef";
      quoted += "\\u00";
      quoted += kHex[static_cast<unsigned char>(c) >> 4];
      quoted += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

std::string jsonFigureValue(const Figure& figure) {
  // JSON has no infinity or NaN, so such a value becomes null. A count is settled first, without
  // looking at value, since its number is in the other member.
  return figure.isCount || std::isfinite(figure.value) ? figureData(figure) : "null";
}

void writeJson(std::ostream& out, const SummaryRequest& request, const Table& table) {
  out << "{\n  \"confidence\": " << shortestNumber(request.confidence) << ",\n";
  // The key is left out when no precision was asked for, not written as null.
  if (request.precision) {
    out << "  \"precision\": " << shortestNumber(*request.precision) << ",\n";
  }
  out << "  \"figures\": [";
  const ReportFigures figures = reportFigures(RunState{});
  for (std::size_t i = 0; i < figures.size(); ++i) {
    // The separator goes before each object, a bare line end for the first and a comma for the
    // others, because JSON allows no comma after the last.
    out << (i == 0 ? "\n" : ",\n") << "    {\"figure\": " << jsonString(figures[i].key())
        << ", \"label\": " << jsonString(labelOf(figures[i]));
    // Pairs names and cells by index, so each object has the same keys; an undefined value is
    // present as null and not left out.
    for (std::size_t field = 0; field < table.fields.size(); ++field) {
      out << ", \"" << table.fields[field]
          << "\": " << cellData(table.rows[i][field], "null", "true", "false");
    }
    out << '}';
  }
  out << "\n  ]";
  if (request.perRun) {
    out << ",\n  \"runs\": [";
    // Shared by both groups, as they fill one array: the first run of group b then gets its comma
    // after the last of group a.
    bool first = true;
    const auto writeGroup = [&](const std::vector<SummaryRun>& group, std::string_view name) {
      for (const SummaryRun& run : group) {
        for (const Figure& figure : run.figures) {
          out << (first ? "\n" : ",\n") << "    {";
          first = false;
          if (request.compare) {
            // Present only when comparing; a single group's objects start with the file.
            out << "\"group\": \"" << name << "\", ";
          }
          out << "\"file\": " << jsonString(run.file) << ", \"figure\": " << jsonString(figure.key())
              << ", \"value\": " << jsonFigureValue(figure) << '}';
        }
      }
    };
    writeGroup(request.runs, "a");
    writeGroup(request.versus, "b");
    // Closed without a comma; the one that sets runs apart from figures was written when this
    // array was opened, so both shapes stay valid.
    out << "\n  ]";
  }
  out << "\n}\n";
}

}  // namespace

void writeSummary(std::ostream& out, const SummaryRequest& request) {
  // Built before the format is looked at, so all three formats report the same statistics, and
  // also when writeCsv then prints only the runs.
  const Table table = request.compare ? comparisonTable(request) : singleTable(request);
  switch (request.format) {
    case SummaryFormat::text:
      writeText(out, request, table);
      return;
    case SummaryFormat::csv:
      writeCsv(out, request, table);
      return;
    case SummaryFormat::json:
      writeJson(out, request, table);
      return;
  }
}

}  // namespace tracestat
