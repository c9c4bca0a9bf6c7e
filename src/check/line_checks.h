// The checks of one line on its own: its bytes, its name and its fields, as
// the line's facts tell them.
#pragma once

#include <optional>
#include <string_view>

#include "check/findings.h"
#include "check/line_facts.h"

namespace tracestat {

class LineChecks {
 public:
  // Reports what tracestat makes of the line.
  void check(Findings& findings, const LineFacts& line);
  // Reports a skipped line whose name is no event, given the event name
  // nearest to it: the whole of what check reports of a plain name. Inline:
  // every plain name comes here, and most of its findings are only counted.
  static void checkSkippedName(Findings& findings, std::string_view name, const Suggestion& suggestion) {
    if (suggestion.name.empty()) {
      if (const std::optional<Severity> severity = findings.tally(FindingKind::unknownEvent)) {
        writeUnknownName(findings, *severity, name);
      }
    } else if (const std::optional<Severity> severity = findings.tally(FindingKind::misspeltEvent)) {
      writeMisspeltName(findings, *severity, name, suggestion);
    }
  }

 private:
  // The messages of checkSkippedName's findings, out of line, where the
  // stack frame they need is taken only when one is printed.
  static void writeUnknownName(Findings& findings, Severity severity, std::string_view name);
  static void writeMisspeltName(Findings& findings, Severity severity, std::string_view name,
                                const Suggestion& suggestion);

  bool nonAsciiSeen_ = false;
};

}  // namespace tracestat
