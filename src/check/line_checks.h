#pragma once

#include <string_view>

#include "check/findings.h"
#include "core/event_names.h"
#include "core/line_reader.h"
#include "core/trace_line.h"

namespace tracestat {

// The event name a misspelt name most likely meant, and why it is taken for
// it; an empty name when no event name is near.
struct Suggestion {
  std::string_view name;
  std::string_view why;
};
Suggestion suggestEvent(std::string_view name);

// One substitution, insertion, deletion or swap of neighbours turns a into b.
bool oneEditApart(std::string_view a, std::string_view b);

// One line of the trace as the line checks see it.
struct CheckedLine {
  const LineText& line;   // as readLines handed it out
  std::string_view text;  // the text as it looks: without a byte-order mark on the first line
  std::string_view name;  // the name in that text
  Event event;            // the event tracestat reads from it; none when it skips the line
  const TraceLine& fields;
  bool firstLine;
  bool cutOnlyReturn;  // the cut took off nothing but a carriage return before the newline
};

// The checks of one line on its own: its bytes, its name and its fields.
class LineChecks {
 public:
  // Reports what tracestat makes of the line. Returns the event a skipped
  // line looks like (a misspelt, quoted or otherwise separated event name),
  // none for every other line.
  Event check(Findings& findings, const CheckedLine& line);

 private:
  Event checkName(Findings& findings, std::string_view name, std::string_view text, bool firstLine);
  void checkFields(Findings& findings, Event event, std::string_view text, const TraceLine& fields);

  bool nonAsciiSeen_ = false;
};

}  // namespace tracestat
