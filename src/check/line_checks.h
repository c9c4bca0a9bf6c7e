// The checks of one line on its own: its bytes, its name and its fields, as
// the line's facts tell them.
#pragma once

#include "check/findings.h"
#include "check/line_facts.h"

namespace tracestat {

class LineChecks {
 public:
  // Reports what tracestat makes of the line.
  void check(Findings& findings, const LineFacts& line);

 private:
  bool nonAsciiSeen_ = false;
};

}  // namespace tracestat
