// The checker of one trace, and its sink on the reading road.
#include "check/trace_check.h"

#include <string>
#include <type_traits>

namespace tracestat {

TraceChecker::TraceChecker(std::ostream& out, std::string_view fileName, const CheckOptions& options)
    : findings_(out, fileName, options) {}

template <LineScan kScan>
void TraceChecker::checkUnusualLine(const LineText& line, Event event) {
  const LineFacts facts = readLineFacts<kScan>(line, event, findings_.line() == 1);
  bool examine = true;
  if (facts.firstLine) {
    form_ = checkFirstBytes(findings_, facts);
    examine = form_ == FileForm::text;
  } else if (form_ == FileForm::binary) {
    examine = false;
  } else if (form_ == FileForm::wide) {
    // Every line of wide text reads as its first character, or nothing, up to a NUL.
    examine = !(line.nul && line.text.size() <= 1);
  }
  if (examine) {
    lineChecks_.check(findings_, facts);
    run_.skipped(findings_, facts.looksLike);
  }
  if (facts.fields) {
    const TraceLine& fields = facts.fields->read;
    run_.apply(findings_, facts.event, fields.id, fields.time, fields.timeText);
  }
}

void TraceChecker::checkPlainName(std::string_view name) {
  // A plain name has no white space around it to trim, and one longer than
  // any event name but by one is near none: it looks like no event.
  if (name.size() <= kLongestEventName + 1) {
    checkShortPlainName(name);
    return;
  }
  findings_.atLine(findings_.line() + 1);
  LineChecks::checkSkippedName(findings_, name, Suggestion{});
}

void TraceChecker::checkShortPlainName(std::string_view name) {
  findings_.atLine(findings_.line() + 1);
  const Suggestion suggestion = suggestEvent(name);
  LineChecks::checkSkippedName(findings_, name, suggestion);
  run_.skipped(findings_, suggestion.event);
}

template void TraceChecker::checkUnusualLine<LineScan::portable>(const LineText& line, Event event);
template void TraceChecker::checkUnusualLine<LineScan::avx2>(const LineText& line, Event event);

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
    checker.checkShortLine<kScan>(line);
    return true;
  }
};

}  // namespace

ReadStatus checkTraceLines(int fd, TraceChecker& checker, LineScan scan, LineRoad road) {
  return road == LineRoad::fast ? readLines(fd, CheckEachLine{checker}, scan)
                                : readLines(fd, GeneralRoadOnly<CheckEachLine>{{checker}}, scan);
}

ReadStatus checkTrace(int fd, TraceChecker& checker, LineScan scan, LineRoad road) {
  const ReadStatus status = checkTraceLines(fd, checker, scan, road);
  if (status == ReadStatus::endOfInput) {
    checker.finish();
  }
  return status;
}

}  // namespace tracestat
