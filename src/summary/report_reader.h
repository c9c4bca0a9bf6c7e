#pragma once

// A report that tracestat wrote, parsed line by line against the layout
// printReport writes, back into its figures.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/line_reader.h"
#include "core/report.h"

namespace tracestat {

// The first line of every report tracestat writes starts so; a file whose
// first line does is read as a report, any other as a trace.
inline constexpr std::string_view kReportStart = "Vreme simulacije: ";

// Takes a report's lines one by one and fills in its figures, or says at
// which line it stops being one. A line is taken only as printReport writes
// it, each value in the one form it is written in, ended by a newline or a
// carriage return and a newline.
class ReportReader {
 public:
  ReportReader();

  void line(const LineText& line);

  // After the last line: whether the lines were a whole report, with every
  // figure in figures(); if not, problem() says why, for a message.
  [[nodiscard]] bool finish();

  const ReportFigures& figures() const { return figures_; }
  const std::string& problem() const { return problem_; }

 private:
  void fail(const std::string& what);

  ReportFigures figures_;
  std::size_t lineNumber_ = 0;
  std::string problem_;
};

}  // namespace tracestat
