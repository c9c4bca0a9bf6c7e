#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "event_table.h"
#include "line_reader.h"
#include "run_state.h"
#include "trace_line.h"

namespace tracestat {

enum class Severity : std::uint8_t { error, warning, note };

// What a finding is about. Each kind has its own tag in the output and its
// own count for the per-kind limit.
enum class FindingKind : std::uint8_t {
  // The bytes of the file.
  byteOrderMark,
  wideText,
  binary,
  carriageReturn,
  nonAscii,
  // Lines tracestat skips.
  unknownEvent,
  separator,
  blankLine,
  // Fields tracestat reads differently from how they look.
  missingField,
  noNumber,
  trailingText,
  decimalComma,
  thirdComma,
  idRange,
  specialTime,
  timeRange,
  longLine,
  nul,
  // The run as tracestat counts it.
  leaveAbsent,
  enterInside,
  timeBackwards,
  overChannels,
  overflow,
  afterEnd,
  secondEnd,
  noEnd,
  insideAtEnd,
};

inline constexpr std::size_t kFindingKinds = static_cast<std::size_t>(FindingKind::insideAtEnd) + 1;

// The tag written between brackets at the end of a finding of this kind.
std::string_view kindTag(FindingKind kind) noexcept;

struct CheckOptions {
  std::uint64_t maxPerKind = 10;  // findings of one kind beyond these are only counted
  bool quiet = false;             // count every finding, print none
};

// Checks a trace line by line as tracestat reads it, and writes what will
// not mean what it seems to, one finding a line:
//   FILE:LINE: error|warning|note: message [kind]
// It keeps its own run state, applied exactly as tracestat applies each
// line, except that it stops applying at the first entity that would
// overflow a list (where tracestat ends without a report).
class TraceChecker {
 public:
  // Findings about the trace shown as fileName go to out.
  TraceChecker(std::ostream& out, std::string_view fileName, CheckOptions options = {});

  // Checks the next line of the trace, as readLines hands it out, then
  // applies it. kScan says which instructions the reading may use, as in
  // readLines. The usual line takes an inline road, like tracestat's.
  template <LineScan kScan = LineScan::portable>
  [[gnu::always_inline]] void checkLine(const LineText& line) {
    ++lineNumber_;
    if (overflowLine_ != 0) {
      return;
    }
    // The usual line, with an event name, plain numbers and a time that is
    // neither zero (which might be an underflow) nor beyond a double, holds
    // nothing to report on its own.
    TraceLine fields;
    if (const Event event = findEvent(line); event != Event::none && !line.cut && !line.nul &&
                                             readUsualLine<kScan>(line, fields) &&
                                             std::isfinite(fields.time) && fields.time != 0.0) {
      apply(event, fields.id, fields.time);
      return;
    }
    checkUnusualLine(line);
  }
  // The checks that need the whole trace; call once, after the last line.
  void finish();
  // Writes the summary line: lines, events, findings and the most entities
  // inside each record at once.
  void writeSummary();

  // The run as tracestat leaves it, or, after an overflow, as it stood
  // before the overflowing line.
  const RunState& state() const noexcept { return state_; }
  // Findings of a severity, printed or not.
  std::uint64_t count(Severity severity) const noexcept { return severityCounts_[index(severity)]; }
  // Findings of a kind, printed or not.
  std::uint64_t count(FindingKind kind) const noexcept { return kindCounts_[index(kind)]; }
  // The line whose entity would have overflowed a list; 0 when none did.
  std::uint64_t overflowLine() const noexcept { return overflowLine_; }
  // True when the trace has an error, or a warning and strict is set.
  bool failed(bool strict) const noexcept {
    return count(Severity::error) > 0 || (strict && count(Severity::warning) > 0);
  }

 private:
  class Message;
  enum class FileForm : std::uint8_t { text, wide, binary };

  template <typename Enum>
  static constexpr std::size_t index(Enum value) {
    return static_cast<std::size_t>(value);
  }

  // Counts a finding on the current line (none before the first) and opens
  // its message, or gives an empty message when it is not to be printed.
  Message finding(FindingKind kind, Severity severity);

  void checkUnusualLine(const LineText& line);
  // The file-level findings of the first line; false when the line needs no
  // more. text loses a UTF-8 byte-order mark.
  bool checkFirstLine(const LineText& line, std::string_view& text);
  void examineLine(const LineText& line, std::string_view text, Event event, const TraceLine& fields);
  void checkName(std::string_view name, std::string_view text);
  void checkFields(std::string_view text, const TraceLine& fields);
  void checkId(std::string_view idText, EntityId id);
  void checkTime(std::string_view timeText, double time);
  void apply(Event event, EntityId id, double t);

  std::ostream& out_;
  std::string fileName_;
  CheckOptions options_;
  std::string message_;  // the finding being written, kept to spare an allocation a finding

  RunState state_;
  std::uint64_t lineNumber_ = 0;
  std::uint64_t events_ = 0;
  std::uint64_t overflowLine_ = 0;
  std::uint64_t endLine_ = 0;       // the first end-of-run line
  std::uint64_t lastTimeLine_ = 0;  // the event that set lastTime_
  double lastTime_ = 0.0;           // the latest event's time; the run starts at 0
  FileForm form_ = FileForm::text;
  bool nonAsciiSeen_ = false;
  bool afterEndSeen_ = false;

  std::array<std::uint64_t, kFindingKinds> kindCounts_{};
  std::array<std::uint64_t, 3> severityCounts_{};
  std::uint64_t unshown_ = 0;
};

// Reads fd with readLines, with the given scan, checks every line with
// checker and, when the input was read to its end, runs checker.finish().
ReadStatus checkTrace(int fd, TraceChecker& checker, LineScan scan = bestLineScan());

}  // namespace tracestat
