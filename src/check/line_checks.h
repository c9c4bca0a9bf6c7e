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
  // nearest to it: the whole of what check reports of a plain name.
  static void checkSkippedName(Findings& findings, std::string_view name, const Suggestion& suggestion);

 private:
  bool nonAsciiSeen_ = false;
};

}  // namespace tracestat
