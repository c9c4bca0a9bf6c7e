#include "trace_reader.h"

#include "event_table.h"
#include "trace_line.h"

namespace tracestat {

void applyLine(std::string_view text, RunState& state) {
  TraceLine line;
  if (!readUsualLine(text, line)) {
    line = splitTraceLine(text);
  }
  applyEvent(state, findEvent(line.name), line.id, line.time);
}

ReadStatus readTrace(std::istream& in, RunState& state) {
  return readLines(in, [&state](const LineText& line) { applyLine(line.text, state); });
}

}  // namespace tracestat
