// Reads a report back against the layout printReport writes: every line must
// be the one expected there, a label with a value exactly as it is written.

#include "summary/report_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <vector>

#include "core/records.h"

namespace tracestat {
namespace {

// One line of the report's layout: a figure's label followed by its value,
// or, for figure < 0, a line of exactly this text.
struct LayoutLine {
  std::string text;
  int figure;
};

// The lines printReport writes, in order: the simulation time and an empty
// line, then each block's heading, figures and empty line.
std::vector<LayoutLine> reportLayout() {
  const ReportFigures figures = reportFigures(RunState{});
  std::vector<LayoutLine> layout = {{std::string(figures[0].label), 0}, {"", -1}};
  for (int record = 0; record < kRecords; ++record) {
    layout.push_back({blockHeading(record), -1});
    for (std::size_t i = 1; i < figures.size(); ++i) {
      if (figures[i].record == kRecordInfo[record].key) {
        layout.push_back({std::string(figures[i].label), static_cast<int>(i)});
      }
    }
    layout.push_back({"", -1});
  }
  return layout;
}

const std::vector<LayoutLine>& layout() {
  static const std::vector<LayoutLine> lines = reportLayout();
  return lines;
}

// A count as the report writes it: plain decimal digits, no sign, no
// leading zero.
bool parseCount(std::string_view text, std::int64_t& count) {
  const char* const end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, count);
  return result.ec == std::errc() && result.ptr == end && count >= 0 &&
         (text.size() == 1 || text.front() != '0');
}

// Any other figure as the report writes it, with three decimals as printf's
// "%.3f" gives them ("-0.000", "inf" and "-inf" too, and "nan" whatever the
// sign): the text must be the one its value is written as, so that a second
// spelling of a value ("1.00", "1e5", "+1.000", "0001.000", "-nan") is no
// report tracestat wrote.
bool parseNumber(std::string_view text, double& value) {
  if (text == "nan") {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  const char* const end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end || std::isnan(value)) {
    return false;
  }
  // The widest is the largest double: 309 digits, the point and three
  // decimals, and a sign.
  char written[320];
  const auto back = std::to_chars(written, written + sizeof written, value, std::chars_format::fixed, 3);
  return back.ec == std::errc() && std::string_view(written, back.ptr) == text;
}

bool parseValue(std::string_view text, Figure& figure) {
  return figure.isCount ? parseCount(text, figure.count) : parseNumber(text, figure.value);
}

// A line of the layout in double quotes, for a message. Appended piece by
// piece: a quote put in front of a std::string makes g++ 12 warn of an
// overlapping copy inside its own headers.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

}  // namespace

ReportReader::ReportReader() : figures_(reportFigures(RunState{})) {}

void ReportReader::line(const LineText& line) {
  ++lineNumber_;
  if (!problem_.empty()) {
    return;
  }
  if (line.nul || line.cut) {
    fail(line.nul ? "a NUL byte in the line" : "a line longer than 1023 characters");
    return;
  }
  const std::string_view text = line.text;
  if (lineNumber_ > layout().size()) {
    fail("more lines than the report's " + std::to_string(layout().size()));
    return;
  }
  const LayoutLine& expected = layout()[lineNumber_ - 1];
  if (expected.figure < 0) {
    if (text != expected.text) {
      fail(expected.text.empty() ? std::string("an empty line expected")
                                 : quoted(expected.text) + " expected");
    }
    return;
  }
  Figure& figure = figures_[static_cast<std::size_t>(expected.figure)];
  if (!text.starts_with(expected.text) || !parseValue(text.substr(expected.text.size()), figure)) {
    fail(quoted(expected.text) + " and " + (figure.isCount ? "a count" : "a number") + " expected");
  }
}

bool ReportReader::finish() {
  if (problem_.empty() && lineNumber_ < layout().size()) {
    problem_ = "not a report tracestat wrote: it ends after line " + std::to_string(lineNumber_) +
               " of the report's " + std::to_string(layout().size());
  }
  return problem_.empty();
}

void ReportReader::fail(const std::string& what) {
  problem_ = "line " + std::to_string(lineNumber_) + ": not a report tracestat wrote: " + what;
}

}  // namespace tracestat
