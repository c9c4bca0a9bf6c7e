// The checks of one line on its own: its bytes, its name and its fields, as
// the line's facts tell them.
#pragma once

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
  // the reading loop calls it for every such line, and most of its findings
  // are only counted.
  static void checkSkippedName(Findings& findings, std::string_view name, const Suggestion& suggestion) {
    if (suggestion.name.empty()) {
      if (auto m = findings.open(FindingKind::unknownEvent)) {
        writeSkippedName(m, name);
      }
    } else if (auto m = findings.open(FindingKind::misspeltEvent)) {
      writeSkippedName(m, name);
      writeSuggestion(m, suggestion);
    }
  }

 private:
  static void writeSkippedName(Findings::Message& m, std::string_view name);
  static void writeSuggestion(Findings::Message& m, const Suggestion& suggestion);

  bool nonAsciiSeen_ = false;
};

}  // namespace tracestat
