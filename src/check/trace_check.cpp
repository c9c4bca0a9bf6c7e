#include "check/trace_check.h"

#include <string>
#include <type_traits>

namespace tracestat {

TraceChecker::TraceChecker(std::ostream& out, std::string_view fileName, const CheckOptions& options)
    : findings_(out, fileName, options) {}

void TraceChecker::checkUnusualLine(const LineText& line) {
  std::string_view text = line.text;
  const TraceLine fields = splitTraceLine(line.text);
  const Event event = findEvent(fields.name);
  std::string_view name = fields.name;
  bool examine = true;
  if (findings_.line() == 1) {
    Event marked = Event::none;
    if (text.starts_with(kUtf8ByteOrderMark)) {
      text.remove_prefix(kUtf8ByteOrderMark.size());
      name = splitTraceLine(text).name;
      marked = findEvent(name);
    }
    form_ = checkFirstBytes(findings_, line.text, line.nul, marked);
    examine = form_ == FileForm::text;
  } else if (form_ == FileForm::binary) {
    examine = false;
  } else if (form_ == FileForm::wide) {
    // Every line of wide text reads as its first character, or nothing, up to a NUL.
    examine = !(line.nul && text.size() <= 1);
  }
  if (examine) {
    // A line cut after 1023 characters, whose 1024th is a carriage return
    // and 1025th its newline, lost only what tracestat drops anyway. A cut
    // line's bytes after its text up to its end are still the block's data,
    // but where the carriage return is the block's last byte the newline is
    // not read yet, and the line gets its long-line warning.
    const bool cutOnlyReturn = line.cut && line.text.data()[line.text.size()] == '\r' &&
                               line.text.data()[line.text.size() + 1] == '\n';
    const Event looksLike =
        lineChecks_.check(findings_, {line, text, name, event, fields, findings_.line() == 1, cutOnlyReturn});
    run_.skipped(findings_, looksLike);
  }
  run_.apply(findings_, event, fields.id, fields.time, fields.timeText);
}

void TraceChecker::writeSummary() {
  std::string text = "summary: ";
  appendCount(text, findings_.line(), "line", "lines");
  text += " read, ";
  appendCount(text, run_.events(), "event", "events");
  text += " applied, ";
  appendCount(text, count(Severity::error), "error", "errors");
  text += ", ";
  appendCount(text, count(Severity::warning), "warning", "warnings");
  text += ", ";
  appendCount(text, count(Severity::note), "note", "notes");
  if (findings_.unshown() > 0 && !findings_.options().quiet) {
    text += " (";
    appendCount(text, findings_.unshown(), "finding", "findings");
    text += " beyond the first ";
    appendNumber(text, findings_.options().maxPerKind);
    text += " of a kind not shown)";
  }
  text += "; most inside at once:";
  for (int record = 0; record < kRecords; ++record) {
    text += record == 0 ? " " : ", ";
    text += kRecordInfo[record].words;
    text += ' ';
    appendNumber(text, run_.mostInside(record));
  }
  findings_.writeLine(text);
}

namespace {

// The checker's sink for readLines, inlined into the reading loop like
// tracestat's, so that the usual line's road is built for the loop's processor.
struct CheckEachLine {
  TraceChecker& checker;

  template <LineScan kScan>
  [[gnu::always_inline]] void operator()(const LineText& line,
                                         std::integral_constant<LineScan, kScan>) const {
    checker.checkLine<kScan>(line);
  }

  template <LineScan kScan>
  [[gnu::always_inline]] bool fast(const LineText& line, std::integral_constant<LineScan, kScan>) const {
    return checker.checkUsualLine<kScan>(line);
  }
};

}  // namespace

ReadStatus checkTrace(int fd, TraceChecker& checker, LineScan scan) {
  const ReadStatus status = readLines(fd, CheckEachLine{checker}, scan);
  if (status == ReadStatus::endOfInput) {
    checker.finish();
  }
  return status;
}

}  // namespace tracestat
