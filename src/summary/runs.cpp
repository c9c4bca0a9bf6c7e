#include "summary/runs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "core/trace_reader.h"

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

// A value exactly as the report writes it: a count, or a double ("nan" and
// "inf" too); no blank and nothing else on the line.
bool parseValue(std::string_view text, Figure& figure) {
  const char* const end = text.data() + text.size();
  const auto result = figure.isCount ? std::from_chars(text.data(), end, figure.count)
                                     : std::from_chars(text.data(), end, figure.value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Takes a report's lines one by one and fills in its figures, or says at
// which line it stops being one.
class ReportReader {
 public:
  ReportReader() : figures_(reportFigures(RunState{})) {}

  void line(std::string_view text) {
    ++lineNumber_;
    if (!problem_.empty()) {
      return;
    }
    if (lineNumber_ > layout().size()) {
      fail("more lines than the report's " + std::to_string(layout().size()));
      return;
    }
    const LayoutLine& expected = layout()[lineNumber_ - 1];
    if (expected.figure < 0) {
      if (text != expected.text) {
        fail(expected.text.empty() ? std::string("an empty line expected")
                                   : "\"" + std::string(expected.text) + "\" expected");
      }
      return;
    }
    Figure& figure = figures_[static_cast<std::size_t>(expected.figure)];
    if (!text.starts_with(expected.text) || !parseValue(text.substr(expected.text.size()), figure)) {
      fail("\"" + std::string(expected.text) + "\" and " + (figure.isCount ? "a count" : "a number") +
           " expected");
    }
  }

  // The figures, or nothing with problem set.
  void finish(RunReading& reading) {
    if (problem_.empty() && lineNumber_ < layout().size()) {
      problem_ = "not a report tracestat wrote: it ends after line " + std::to_string(lineNumber_) +
                 " of the report's " + std::to_string(layout().size());
    }
    if (!problem_.empty()) {
      reading.outcome = RunReading::Outcome::notARun;
      reading.problem = std::move(problem_);
      return;
    }
    reading.figures = figures_;
  }

 private:
  void fail(const std::string& what) {
    problem_ = "line " + std::to_string(lineNumber_) + ": not a report tracestat wrote: " + what;
  }

  ReportFigures figures_;
  std::size_t lineNumber_ = 0;
  std::string problem_;
};

// The sink for readLines: its first line tells a report from a trace; a
// trace goes down tracestat's own road, guarded against an overflow.
class RunSink {
 public:
  explicit RunSink(RunState& state) : trace_(state) {}

  template <LineScan kScan>
  [[gnu::always_inline]] void operator()(const LineText& text, std::integral_constant<LineScan, kScan> scan) {
    if (kind_ == Kind::trace) [[likely]] {
      trace_(text, scan);
      return;
    }
    if (kind_ == Kind::unknown) {
      kind_ = text.text.starts_with(kReportStart) ? Kind::report : Kind::trace;
      if (kind_ == Kind::trace) {
        trace_(text, scan);
        return;
      }
    }
    report_.line(text.text);
  }

  void finish(RunReading& reading, const RunState& state) {
    reading.fromReport = kind_ == Kind::report;
    if (reading.fromReport) {
      report_.finish(reading);
    } else if (trace_.overflowLine() != 0) {
      reading.outcome = RunReading::Outcome::overflow;
      reading.line = trace_.overflowLine();
      reading.problem = "line " + std::to_string(reading.line) +
                        ": a 21st entity inside one queue or service point, where tracestat stops with "
                        "\"Greska dodaj id\" and writes no report";
    } else if (trace_.events() == 0) {
      reading.outcome = RunReading::Outcome::notARun;
      reading.problem = kind_ == Kind::unknown ? "an empty file, neither a trace nor a report"
                                               : "neither a trace nor a report: no line holds a trace event";
    } else {
      reading.figures = reportFigures(state);
    }
  }

 private:
  enum class Kind : std::uint8_t { unknown, trace, report };

  Kind kind_ = Kind::unknown;
  GuardedRun trace_;
  ReportReader report_;
};

}  // namespace

RunReading readRun(int fd) {
  RunReading reading;
  RunState state;
  RunSink sink(state);
  if (readLines(fd, sink) == ReadStatus::readError) {
    reading.outcome = RunReading::Outcome::readError;
    reading.error = errno;
    return reading;
  }
  sink.finish(reading, state);
  return reading;
}

std::vector<RunReading> readRuns(const std::vector<std::string>& files, unsigned jobs) {
  std::vector<RunReading> readings(files.size());
  std::atomic<std::size_t> next = 0;
  const auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      const int fd = cli::openInput(files[i]);
      if (fd < 0) {
        readings[i].outcome = RunReading::Outcome::openError;
        readings[i].error = errno;
        continue;
      }
      readings[i] = readRun(fd);
      cli::closeInput(fd);
    }
  };
  {
    // Every helper has finished its file when the block ends, before the
    // readings are handed on.
    const std::size_t threads = std::min<std::size_t>(jobs, files.size());
    std::vector<std::jthread> helpers;
    helpers.reserve(threads);
    for (std::size_t i = 1; i < threads; ++i) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        // The system gives no more threads: fewer read at once, and the
        // readings are the same.
        break;
      }
    }
    work();
  }
  return readings;
}

}  // namespace tracestat
